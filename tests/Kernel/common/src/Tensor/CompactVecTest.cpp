#include "Tensor/CompactVec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Basic/Dot.h"
#include "Tensor/CompactDot.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/WarningCapture.h"
#include "TensorTest.h"

namespace
{

using CompactVecTest = TensorTest;

std::vector< int16 > words( const ets_CompactVec& vecA )
{
    return std::vector< int16 >( vecA.data().begin(), vecA.data().end() );
}

// A small generator of its own, so that the cases do not depend on the
// library's.
struct Lcg
{
    uint32 next()
    {
        stateE = stateE * 1664525u + 1013904223u;
        return stateE;
    }
    // Uniform in [-1, 1).
    float uniform() { return float( int32( next() >> 8 ) - ( 1 << 23 ) ) / float( 1 << 23 ); }
    uint32 stateE;
};

// Fields packed bit by bit, least significant bit first: the packing rule
// written out independently of the library.
std::vector< uint16 > packBits( const std::vector< int32 >& fieldsA, int32 bitsA, size_t wordsA )
{
    std::vector< uint16 > wordsL( wordsA, 0 );
    for( size_t iL = 0; iL < fieldsA.size(); ++iL )
        for( int32 bL = 0; bL < bitsA; ++bL )
            if( ( uint32( fieldsA[ iL ] ) >> bL ) & 1u )
            {
                const size_t bitL = iL * size_t( bitsA ) + size_t( bL );
                wordsL[ bitL / 16 ] = uint16( wordsL[ bitL / 16 ] | ( 1u << ( bitL % 16 ) ) );
            }
    return wordsL;
}

// The value of a signed field of bitsA bits at the int16 scale.
int32 scaled( int32 fieldA, int32 bitsA )
{
    return fieldA * ( 1 << ( 16 - bitsA ) );
}

} // namespace

TEST_F( CompactVecTest, QuantisesTheWorkedExample )
{
    // (1, -0.5, 0.25) at 8 bits: forward factor 127, fields 127, -64 (-63.5
    // to even) and 32, two words LSB first.
    const ets_CompactVec cL( vec( { 1, -0.5f, 0.25f } ), 8 );
    EXPECT_EQ( cL.size(), 3 );
    EXPECT_EQ( cL.bits(), 8 );
    EXPECT_EQ( words( cL ), ( std::vector< int16 >{ int16( 0xC07F ), 0x0020 } ) );
    EXPECT_EQ( cL.bwdFactor(), 1.0f / float( 127 * 256 ) );
    ets_FloatVec decodedL;
    decodedL = asObject( cL );
    ASSERT_EQ( decodedL.size(), 3 );
    EXPECT_FLOAT_EQ( decodedL[ 0 ], 1.0f );
    EXPECT_FLOAT_EQ( decodedL[ 1 ], -64.0f / 127 );
    EXPECT_FLOAT_EQ( decodedL[ 2 ], 32.0f / 127 );

    // Sixteen bits: two elements take three words, the last one zero.
    const ets_CompactVec wideL( vec( { -2, 1 } ), 16 );
    EXPECT_EQ( words( wideL ), ( std::vector< int16 >{ -32767, 16384, 0 } ) );
    // The word count is bits * size / 16 + 1 (rounded down first), the
    // bits past the last field zero.
    WarningCapture emptyWarningsL;
    for( int32 bitsL = 2; bitsL <= 16; ++bitsL )
        for( int32 sizeL = 0; sizeL < 40; ++sizeL )
        {
            std::vector< float > valuesL( size_t( sizeL ), -1.0f );
            const ets_CompactVec packedL( vec( valuesL ), bitsL );
            ASSERT_EQ( packedL.data().size(), bitsL * sizeL / 16 + 1 ) << bitsL << " bits, " << sizeL;
            const int32 usedL = bitsL * sizeL;
            const uint16 lastL = uint16( packedL.data()[ usedL / 16 ] );
            EXPECT_EQ( lastL >> ( usedL % 16 ), 0 ) << bitsL << " bits, " << sizeL;
        }

    // A zero vector: backward factor 0, zeros back.
    const ets_CompactVec zeroL( vec( { 0, 0, 0 } ), 5 );
    EXPECT_EQ( zeroL.bwdFactor(), 0.0f );
    decodedL = asObject( zeroL );
    EXPECT_EQ( decodedL[ 0 ], 0.0f );
    EXPECT_EQ( decodedL[ 2 ], 0.0f );
}

TEST_F( CompactVecTest, PackingAgreesWithABitByBitPacker )
{
    // Fields recomputed from the rule (round to nearest even of
    // 2^(bits-1) - 1 over m times v, in float) and packed bit by bit.
    Lcg lcgL{ 7 };
    for( int32 bitsL = 2; bitsL <= 16; ++bitsL )
    {
        std::vector< float > valuesL( 37 );
        for( float& vL : valuesL ) vL = lcgL.uniform() * 3.0f;
        const ets_CompactVec cL( vec( valuesL ), bitsL );
        float mL = 0;
        for( float vL : valuesL ) mL = std::fmax( mL, std::fabs( vL ) );
        const int32 largestL = ( 1 << ( bitsL - 1 ) ) - 1;
        const float forwardL = float( largestL ) / mL;
        std::vector< int32 > fieldsL;
        for( float vL : valuesL ) fieldsL.push_back( int32( std::nearbyint( forwardL * vL ) ) );
        const std::vector< uint16 > expectedL = packBits( fieldsL, bitsL, size_t( bitsL * 37 / 16 + 1 ) );
        ASSERT_EQ( size_t( cL.data().size() ), expectedL.size() );
        for( size_t iL = 0; iL < expectedL.size(); ++iL )
            EXPECT_EQ( uint16( cL.data()[ int32( iL ) ] ), expectedL[ iL ] ) << bitsL << " bits, word " << iL;
        EXPECT_EQ( cL.bwdFactor(), mL / float( largestL * ( 1 << ( 16 - bitsL ) ) ) );
        // The largest magnitude comes back as m, every value within m / 2q.
        ets_FloatVec backL;
        backL = asObject( cL );
        for( size_t iL = 0; iL < valuesL.size(); ++iL )
            EXPECT_NEAR( backL[ int32( iL ) ], valuesL[ iL ], mL / ( 2 * largestL ) * 1.0001f + 1e-7f );
    }
}

TEST_F( CompactVecTest, RefusesWidthsAndValuesItCannotHold )
{
    ets_CompactVec cL( vec( { 1, 2 } ), 4 );
    const std::vector< int16 > beforeL = words( cL );
    for( int32 bitsL : { 1, 17, 0, -3 } )
        EXPECT_EQ( errorText( [ & ] { cL.create( vec( { 1 } ), bitsL ); } ),
                   "ert_Error void ets_CompactVec::create( const ets_FloatVec& vecA, int32 bitsA )\nbitsA > 16 or bitsA < 2 "
                   "not supported" );
    // Values that are not finite have no field; the vector stays as it was.
    for( float badL : { std::numeric_limits< float >::quiet_NaN(), std::numeric_limits< float >::infinity() } )
        EXPECT_EQ( errorText( [ & ] { cL.create( vec( { 1, badL } ), 8 ); } ),
                   "ert_Error void ets_CompactVec::create( const ets_FloatVec& vecA, int32 bitsA )\nelement 1 is not finite" );
    EXPECT_EQ( cL.size(), 2 );
    EXPECT_EQ( cL.bits(), 4 );
    EXPECT_EQ( words( cL ), beforeL );

    // An empty vector: the float array warns about its maximum and minimum;
    // the result is the empty vector of one zero word.
    WarningCapture warningsL;
    cL.create( ets_FloatVec(), 8 );
    EXPECT_EQ( warningsL.texts(), ( std::vector< std::string >{ "float ebs_FloatArr::max() const: array is empty",
                                                                 "float ebs_FloatArr::min() const: array is empty" } ) );
    EXPECT_EQ( cL.size(), 0 );
    EXPECT_EQ( words( cL ), ( std::vector< int16 >{ 0 } ) );
    EXPECT_EQ( cL.dot( nullptr ), 0.0f );

    // m so small that 127 / m overflows: the fields still follow the values.
    const float tinyL = std::ldexp( 1.0f, -130 );
    const ets_CompactVec smallL( vec( { tinyL, -tinyL / 2, 0 } ), 8 );
    EXPECT_EQ( words( smallL ), ( std::vector< int16 >{ int16( 0xC07F ), 0x0000 } ) );
}

TEST_F( CompactVecTest, WordWisePathsGiveTheGenericReadersBits )
{
    // Raw words of every bit pattern (the most negative field included),
    // every width and sizes around the sixteen-field runs; the words hold
    // exactly the fields' bits, so a read past them shows under the
    // sanitizers.
    Lcg lcgL{ 11 };
    std::vector< float > xL( 1100 );
    for( float& vL : xL ) vL = lcgL.uniform() * 100.0f;
    for( int32 bitsL = 2; bitsL <= 16; ++bitsL )
        for( int32 sizeL : { 0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 100, 1024, 1031 } )
        {
            std::vector< uint16 > wordsL( size_t( ( sizeL * bitsL + 15 ) / 16 ) );
            for( uint16& wL : wordsL ) wL = uint16( lcgL.next() >> 16 );
            const double fastL = ets_compactDotSum( wordsL.data(), sizeL, bitsL, xL.data() );
            const double genericL = ets_compactDotSumGeneric( wordsL.data(), sizeL, bitsL, xL.data() );
            EXPECT_EQ( fastL, genericL ) << bitsL << " bits, " << sizeL;
            std::vector< float > decodedL( size_t( sizeL ) + 1, -7.0f );
            ets_compactDecode( wordsL.data(), sizeL, bitsL, 1.0f, decodedL.data() );
            EXPECT_EQ( decodedL.back(), -7.0f );
            // The generic reader itself against the bits.
            for( int32 iL = 0; iL < sizeL; ++iL )
            {
                int32 fieldL = 0;
                for( int32 bL = 0; bL < bitsL; ++bL )
                {
                    const int32 bitL = iL * bitsL + bL;
                    fieldL |= int32( ( wordsL[ size_t( bitL / 16 ) ] >> ( bitL % 16 ) ) & 1 ) << bL;
                }
                if( fieldL >= ( 1 << ( bitsL - 1 ) ) ) fieldL -= 1 << bitsL;
                ASSERT_EQ( ets_compactField( wordsL.data(), iL, bitsL ), scaled( fieldL, bitsL ) )
                    << bitsL << " bits, field " << iL;
                ASSERT_EQ( decodedL[ size_t( iL ) ], float( scaled( fieldL, bitsL ) ) );
            }
        }
    EXPECT_NE( errorText( [] { ets_compactDotSum( nullptr, 0, 17, nullptr ); } ).find( "fields of 17 bits" ),
               std::string::npos );
}

TEST_F( CompactVecTest, DotEqualsTheDecodedDot )
{
    // For every width: the dot product without decompressing against an
    // exact sum of the decoded elements times x (long double holds every
    // product of a decoded float and a float exactly). Its products are
    // rounded to float and summed in double, the decoded elements are
    // rounded once, and so is the result: |error| <= 3u sum |v x|. The
    // float dot product of the decoded vector adds each product in float:
    // |error| <= gamma_(n+1) sum |v x|.
    Lcg lcgL{ 3 };
    for( int32 bitsL = 2; bitsL <= 16; ++bitsL )
        for( int32 sizeL : { 5, 16, 37, 300 } )
        {
            std::vector< float > valuesL( static_cast< size_t >( sizeL ) ), xL( static_cast< size_t >( sizeL ) );
            for( float& vL : valuesL ) vL = lcgL.uniform() * 4.0f;
            for( float& vL : xL ) vL = lcgL.uniform() * 10.0f;
            const ets_CompactVec cL( vec( valuesL ), bitsL );
            ets_FloatVec decodedL;
            decodedL = asObject( cL );
            long double exactL = 0;
            long double magnitudeL = 0;
            for( int32 iL = 0; iL < sizeL; ++iL )
            {
                exactL += ( long double )( decodedL[ iL ] ) * xL[ size_t( iL ) ];
                magnitudeL += std::fabs( ( long double )( decodedL[ iL ] ) * xL[ size_t( iL ) ] );
            }
            const float dotL = cL.dot( xL.data() );
            const float decodedDotL = ebs_dotFloat( decodedL.data(), xL.data(), sizeL );
            EXPECT_NEAR( double( dotL ), double( exactL ), 3 * unitRoundoff * double( magnitudeL ) )
                << bitsL << " bits, " << sizeL;
            EXPECT_NEAR( double( decodedDotL ), double( exactL ), gamma( sizeL + 1 ) * double( magnitudeL ) )
                << bitsL << " bits, " << sizeL;
        }
}

TEST_F( CompactVecTest, StoredForms )
{
    const ets_CompactVec cL( vec( { 1, -0.5f, 0.25f } ), 8 );
    const std::string textL = writeToString( cL, esm_IO_ASCII );
    EXPECT_EQ( textL, "ets_CompactVec 1.00\nsize =       3\nbits =       8\nbwd factor = 3.07579e-05\ndata arr =   "
                      "ebs_ShortArr size = 2 ( -16257, 32 )\n" );
    const std::string binL = writeToString( cL, esm_IO_BINARY );
    EXPECT_EQ( binL, header( 4134 ) + le( int32( 100 ) ) + le( int32( 3 ) ) + le( int32( 8 ) ) + le( cL.bwdFactor() ) +
                         header( ebs_ID_SHORT_ARR ) + le( int32( 2 ) ) + le( int16( -16257 ) ) + le( int16( 32 ) ) );
    ebs_ObjectPtr backL = loadFrom( binL );
    ASSERT_NE( ebs_cast< ets_CompactVec >( backL.ptr() ), nullptr );
    EXPECT_TRUE( *backL == cL );
    backL = loadFrom( textL );
    EXPECT_EQ( words( *ebs_cast< ets_CompactVec >( backL.ptr() ) ), words( cL ) );
    // Equality: exactly the same factor.
    EXPECT_FALSE( asObject( *backL ) == asObject( cL ) ); // six digits in text
    EXPECT_FALSE( asObject( cL ) == asObject( ets_FloatVec() ) );
    ets_CompactVec copyL;
    copyL = asObject( cL );
    EXPECT_TRUE( copyL == cL );
    copyL.free();
    EXPECT_EQ( copyL.size(), 0 );
    EXPECT_EQ( copyL.data().size(), 0 );

    // A zero vector stores the factor 0, not -0 (the negated minimum of 0):
    // no sign in text, no sign bit in binary.
    for( int32 bitsL : { 2, 8 } )
    {
        const ets_CompactVec zeroL( vec( { 0 } ), bitsL );
        EXPECT_EQ( writeToString( zeroL, esm_IO_ASCII ),
                   "ets_CompactVec 1.00\nsize =       1\nbits =       " + std::to_string( bitsL ) +
                       "\nbwd factor = 0\ndata arr =   ebs_ShortArr size = 1 ( 0 )\n" );
        EXPECT_EQ( writeToString( zeroL, esm_IO_BINARY ).substr( header( 4134 ).size() + 12, 4 ), std::string( 4, '\0' ) );
    }

    // Assignment: a float vector is quantised at the current width.
    ets_CompactVec fourL( vec( { 1 } ), 4 );
    fourL = asObject( vec( { 0.5f, -1 } ) );
    EXPECT_EQ( fourL.bits(), 4 );
    EXPECT_EQ( words( fourL ), ( std::vector< int16 >{ int16( 0x94 ) } ) ); // 4, -7
    EXPECT_EQ( errorText( [ & ] { fourL = asObject( ebs_FloatArr() ); } ),
               "ert_Error ebs_Object& ets_CompactVec::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_FloatArr&' into 'ets_CompactVec&'" );
}

TEST_F( CompactVecTest, StoredVectorsMustBeEvaluable )
{
    // Widths outside 2..16, negative sizes and too few words for the fields
    // are refused; the vector is left empty. Exactly enough words (fewer
    // than the creator writes) are accepted.
    struct Case
    {
        const char* text;
        const char* fault; // null: accepted
    };
    const Case casesL[] = {
        { "size = 3 bits = 17 bwd factor = 1 data arr = ebs_ShortArr size = 4 ( 1, 2, 3, 4 )",
          "fields of 17 bits are not supported" },
        { "size = 1 bits = 1 bwd factor = 1 data arr = ebs_ShortArr size = 1 ( 1 )", "fields of 1 bits are not supported" },
        { "size = -1 bits = 8 bwd factor = 1 data arr = ebs_ShortArr size = 1 ( 1 )", "negative size -1" },
        { "size = 17 bits = 16 bwd factor = 1 data arr = ebs_ShortArr size = 16 ( 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
          "0, 0, 0 )",
          "17 fields of 16 bits need 17 words, the data holds 16" },
        { "size = 3 bits = 6 bwd factor = 1 data arr = ebs_ShortArr size = 1 ( 1 )",
          "3 fields of 6 bits need 2 words, the data holds 1" },
        { "size = 2 bits = 8 bwd factor = 0.5 data arr = ebs_ShortArr size = 1 ( 258 )", nullptr },
        { "size = 0 bits = 8 bwd factor = 0 data arr = ebs_ShortArr size = 0 ( )", nullptr },
    };
    for( const Case& cL : casesL )
    {
        ets_CompactVec vecL( vec( { 1, 2, 3 } ), 8 );
        const std::string messageL =
            errorText( [ & ] { readInto( vecL, std::string( "ets_CompactVec 1.00 " ) + cL.text, esm_IO_ASCII ); } );
        if( cL.fault == nullptr )
        {
            EXPECT_EQ( messageL, "(no error)" ) << cL.text;
            continue;
        }
        EXPECT_NE( messageL.find( cL.fault ), std::string::npos ) << messageL;
        EXPECT_EQ( vecL.size(), 0 );
        EXPECT_EQ( vecL.data().size(), 0 );
    }
    ets_CompactVec twoL;
    readInto( twoL, "ets_CompactVec 1.00 size = 2 bits = 8 bwd factor = 0.5 data arr = ebs_ShortArr size = 1 ( 258 )",
              esm_IO_ASCII );
    const float xL[] = { 1, 1 };
    EXPECT_EQ( twoL.dot( xL ), ( 512.0f + 256.0f ) * 0.5f ); // fields 2 and 1 at the int16 scale
    EXPECT_NE( errorText( [ & ] { readInto( twoL, "ets_CompactVec 1.01 size = 0", esm_IO_ASCII ); } ).find( "newer" ),
               std::string::npos );
}
