#include "Tensor/CompactDot.h"

#include <bit>
#include <cstring>

#include "Basic/Error.h"

namespace
{

constexpr int32 groupSize = 16;
constexpr int32 tileSize = 256; // a multiple of groupSize
constexpr int32 lanes = 8;

// Field iA of a run of fields of bitsA bits; reads the second word only when
// the field reaches into it.
inline int16 fieldAt( const uint16* wordsA, int64 iA, int32 bitsA )
{
    const int64 bitL = iA * bitsA;
    const int64 wordL = bitL >> 4;
    const int32 shiftL = int32( bitL & 15 );
    uint32 rawL = uint32( wordsA[ wordL ] ) >> shiftL;
    if( shiftL + bitsA > 16 ) rawL |= uint32( wordsA[ wordL + 1 ] ) << ( 16 - shiftL );
    // The field's bits go to the top of the int16; what lay above them drops out.
    return int16( uint16( rawL << ( 16 - bitsA ) ) );
}

// Sixteen fields from BitsA words, every shift a constant. The words are
// read as the little-endian bytes they are on every target: 16 bits copy,
// 8 and 4 bits take bytes and nibbles (loops the compiler vectorises), the
// other widths go field by field.
template< int32 BitsA >
inline void unpackGroup( const uint16* wordsA, int16* valuesA )
{
    static_assert( std::endian::native == std::endian::little, "fields are unpacked from little-endian words" );
    const unsigned char* bytesL = reinterpret_cast< const unsigned char* >( wordsA );
    if constexpr( BitsA == 16 )
    {
        for( int32 kL = 0; kL < groupSize; ++kL ) valuesA[ kL ] = int16( wordsA[ kL ] );
    }
    else if constexpr( BitsA == 8 )
    {
        for( int32 kL = 0; kL < groupSize; ++kL ) valuesA[ kL ] = int16( uint16( bytesL[ kL ] << 8 ) );
    }
    else if constexpr( BitsA == 4 )
    {
        for( int32 jL = 0; jL < groupSize / 2; ++jL )
        {
            valuesA[ 2 * jL ] = int16( uint16( bytesL[ jL ] << 12 ) );
            valuesA[ 2 * jL + 1 ] = int16( uint16( ( bytesL[ jL ] & 0xF0 ) << 8 ) );
        }
    }
    else
    {
#pragma GCC unroll 16
        for( int32 kL = 0; kL < groupSize; ++kL ) valuesA[ kL ] = fieldAt( wordsA, kL, BitsA );
    }
}

// Sixteen fields of 9 to 15 bits, most of which straddle two words, out of
// 64-bit windows read straight from the words: up to three words past the
// group are read, which the caller guarantees to exist.
template< int32 BitsA >
inline void unpackGroupWide( const uint16* wordsA, int16* valuesA )
{
    constexpr int32 windowsL = ( 2 * BitsA + 7 ) / 8;
    uint64 windowL[ windowsL + 1 ];
    for( int32 wL = 0; wL < windowsL; ++wL )
        std::memcpy( &windowL[ wL ], reinterpret_cast< const unsigned char* >( wordsA ) + 8 * wL, 8 );
    windowL[ windowsL ] = 0;
#pragma GCC unroll 16
    for( int32 kL = 0; kL < groupSize; ++kL )
    {
        const int32 bitL = kL * BitsA;
        const int32 shiftL = bitL & 63;
        uint64 rawL = windowL[ bitL >> 6 ] >> shiftL;
        if( shiftL + BitsA > 64 ) rawL |= windowL[ ( bitL >> 6 ) + 1 ] << ( 64 - shiftL );
        valuesA[ kL ] = int16( uint16( uint32( rawL ) << ( 16 - BitsA ) ) );
    }
}

// Fields firstA .. firstA + countA - 1 by the generic reader.
inline void unpackGeneric( const uint16* wordsA, int64 firstA, int32 countA, int32 bitsA, int16* valuesA )
{
    for( int32 kL = 0; kL < countA; ++kL ) valuesA[ kL ] = fieldAt( wordsA, firstA + kL, bitsA );
}

// Calls fA.template operator()< bits >() for a width of 2 to 16 bits.
template< class F >
auto forWidth( int32 bitsA, const char* signatureA, F&& fA )
{
    switch( bitsA )
    {
    case 2: return fA.template operator()< 2 >();
    case 3: return fA.template operator()< 3 >();
    case 4: return fA.template operator()< 4 >();
    case 5: return fA.template operator()< 5 >();
    case 6: return fA.template operator()< 6 >();
    case 7: return fA.template operator()< 7 >();
    case 8: return fA.template operator()< 8 >();
    case 9: return fA.template operator()< 9 >();
    case 10: return fA.template operator()< 10 >();
    case 11: return fA.template operator()< 11 >();
    case 12: return fA.template operator()< 12 >();
    case 13: return fA.template operator()< 13 >();
    case 14: return fA.template operator()< 14 >();
    case 15: return fA.template operator()< 15 >();
    case 16: return fA.template operator()< 16 >();
    default: throw ert_InternalError( "%s:\nfields of %i bits", signatureA, bitsA );
    }
}

void checkWidth( int32 bitsA, const char* signatureA )
{
    if( bitsA < 2 || bitsA > 16 ) throw ert_InternalError( "%s:\nfields of %i bits", signatureA, bitsA );
}

// The dot product's eight partial sums take element i at sum i % 8, each
// product formed in float and added in double. Over a tile of countA
// values (a multiple of sixteen) with the sums in registers, which the
// compiler vectorises; kept apart from the unpacking, whose stores it would
// otherwise forward into scalar code.
[[gnu::noinline]] void addTile( double* __restrict sumsA, const int16* __restrict valuesA, const float* __restrict xA,
                                int32 countA )
{
    double sL[ lanes ];
    for( int32 lL = 0; lL < lanes; ++lL ) sL[ lL ] = sumsA[ lL ];
    for( int32 gL = 0; gL < countA; gL += groupSize )
    {
        float productsL[ groupSize ];
        for( int32 kL = 0; kL < groupSize; ++kL ) productsL[ kL ] = float( valuesA[ gL + kL ] ) * xA[ gL + kL ];
        for( int32 lL = 0; lL < lanes; ++lL ) sL[ lL ] += double( productsL[ lL ] );
        for( int32 lL = 0; lL < lanes; ++lL ) sL[ lL ] += double( productsL[ lanes + lL ] );
    }
    for( int32 lL = 0; lL < lanes; ++lL ) sumsA[ lL ] = sL[ lL ];
}

// Fewer than sixteen elements, from a multiple of sixteen on.
inline void addTail( double* sumsA, const int16* valuesA, const float* xA, int32 countA )
{
    for( int32 kL = 0; kL < countA; ++kL ) sumsA[ kL % lanes ] += double( float( valuesA[ kL ] ) * xA[ kL ] );
}

inline double total( const double* sumsA )
{
    return ( ( sumsA[ 0 ] + sumsA[ 1 ] ) + ( sumsA[ 2 ] + sumsA[ 3 ] ) ) +
           ( ( sumsA[ 4 ] + sumsA[ 5 ] ) + ( sumsA[ 6 ] + sumsA[ 7 ] ) );
}

// The whole groups of fields up to a tile from firstA on: how many fields.
inline int32 tileCount( int32 sizeA, int32 firstA )
{
    const int32 countL = ( sizeA - firstA ) / groupSize * groupSize;
    return countL < tileSize ? countL : tileSize;
}

// The tiles unpacked sixteen fields at a time from BitsA words, the last
// fields by the generic reader.
template< int32 BitsA >
double dotWordWise( const uint16* wordsA, int32 sizeA, const float* xA )
{
    double sumsL[ lanes ] = {};
    alignas( 16 ) int16 valuesL[ tileSize ];
    int32 iL = 0;
    for( int32 countL = tileCount( sizeA, iL ); countL > 0; iL += countL, countL = tileCount( sizeA, iL ) )
    {
        const uint16* tileWordsL = wordsA + int64( iL / groupSize ) * BitsA;
        constexpr bool wideL = BitsA > 8 && BitsA < 16;
        // Groups followed by at least three more words of the vector.
        const int64 wordsL = ( int64( sizeA ) * BitsA + 15 ) / 16;
        for( int32 gL = 0; gL < countL / groupSize; ++gL )
        {
            const int64 endL = int64( iL / groupSize + gL + 1 ) * BitsA;
            if( wideL && endL + 3 <= wordsL )
                unpackGroupWide< BitsA >( tileWordsL + gL * BitsA, valuesL + gL * groupSize );
            else
                unpackGroup< BitsA >( tileWordsL + gL * BitsA, valuesL + gL * groupSize );
        }
        addTile( sumsL, valuesL, xA + iL, countL );
    }
    unpackGeneric( wordsA, iL, sizeA - iL, BitsA, valuesL );
    addTail( sumsL, valuesL, xA + iL, sizeA - iL );
    return total( sumsL );
}

} // namespace

int16 ets_compactField( const uint16* wordsA, int64 indexA, int32 bitsA )
{
    checkWidth( bitsA, "int16 ets_compactField( const uint16* wordsA, int64 indexA, int32 bitsA )" );
    return fieldAt( wordsA, indexA, bitsA );
}

double ets_compactDotSum( const uint16* wordsA, int32 sizeA, int32 bitsA, const float* xA )
{
    return forWidth( bitsA, "double ets_compactDotSum( const uint16* wordsA, int32 sizeA, int32 bitsA, const float* xA )",
                     [ & ]< int32 BitsA >() { return dotWordWise< BitsA >( wordsA, sizeA, xA ); } );
}

double ets_compactDotSumGeneric( const uint16* wordsA, int32 sizeA, int32 bitsA, const float* xA )
{
    checkWidth( bitsA,
                "double ets_compactDotSumGeneric( const uint16* wordsA, int32 sizeA, int32 bitsA, const float* xA )" );
    double sumsL[ lanes ] = {};
    int16 valuesL[ tileSize ];
    int32 iL = 0;
    for( int32 countL = tileCount( sizeA, iL ); countL > 0; iL += countL, countL = tileCount( sizeA, iL ) )
    {
        unpackGeneric( wordsA, iL, countL, bitsA, valuesL );
        addTile( sumsL, valuesL, xA + iL, countL );
    }
    unpackGeneric( wordsA, iL, sizeA - iL, bitsA, valuesL );
    addTail( sumsL, valuesL, xA + iL, sizeA - iL );
    return total( sumsL );
}

void ets_compactDecode( const uint16* wordsA, int32 sizeA, int32 bitsA, float factorA, float* outA )
{
    forWidth( bitsA, "void ets_compactDecode( const uint16* wordsA, int32 sizeA, int32 bitsA, float factorA, float* outA )",
              [ & ]< int32 BitsA >() {
                  int16 valuesL[ groupSize ];
                  int32 iL = 0;
                  for( ; sizeA - iL >= groupSize; iL += groupSize )
                  {
                      unpackGroup< BitsA >( wordsA + int64( iL / groupSize ) * BitsA, valuesL );
                      for( int32 kL = 0; kL < groupSize; ++kL ) outA[ iL + kL ] = float( valuesL[ kL ] ) * factorA;
                  }
                  unpackGeneric( wordsA, iL, sizeA - iL, BitsA, valuesL );
                  for( int32 kL = 0; kL < sizeA - iL; ++kL ) outA[ iL + kL ] = float( valuesL[ kL ] ) * factorA;
              } );
}
