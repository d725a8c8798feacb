// Numbers in text: a float array and an int array of 1M elements read from
// and written to memory in the stored form "size = n ( v, v, ... )", beside
// std::from_chars and std::to_chars doing the same numbers on the same text
// (to_chars( general, 6 ) writes the bytes of "%g"). Elements are values.
// The writers' output is checked against the peer's bytes once; the readers
// count, as "differ", the values that are not from_chars's (the stored
// conversion is older than correctly rounded parsing: a few may differ in
// the last bit, and that must stay so).

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "Basic/ClassRegistry.h"
#include "Basic/MemStream.h"
#include "Basic/TypedArr.h"

namespace
{

const bool initS = ( ebs_init(), true );

constexpr int32 valueCount = 1 << 20;

// Floats with fractions of both signs over many magnitudes, as weights and
// coordinates are; ints over the whole range.
const std::vector< float >& floats()
{
    static const std::vector< float > valuesS = [] {
        std::vector< float > valuesL( valueCount );
        uint32 stateL = 12345;
        for( float& vL : valuesL )
        {
            stateL = stateL * 1664525u + 1013904223u;
            vL = float( int32( stateL >> 8 ) - ( 1 << 23 ) ) / float( 1 << ( stateL & 31 ) );
        }
        return valuesL;
    }();
    return valuesS;
}

const std::vector< int32 >& ints()
{
    static const std::vector< int32 > valuesS = [] {
        std::vector< int32 > valuesL( valueCount );
        uint32 stateL = 54321;
        for( int32& vL : valuesL )
        {
            stateL = stateL * 1664525u + 1013904223u;
            vL = int32( stateL ) >> ( stateL & 15 );
        }
        return valuesL;
    }();
    return valuesS;
}

template< class Arr, class T >
Arr makeArr( const std::vector< T >& valuesA )
{
    Arr arrL;
    arrL.size( int32( valuesA.size() ) );
    for( int32 iL = 0; iL < arrL.size(); ++iL ) arrL[ iL ] = valuesA[ size_t( iL ) ];
    return arrL;
}

// The array's text form, as the stream writes it.
template< class Arr >
const std::string& textOf( const Arr& arrA )
{
    static std::string textS;
    if( textS.empty() )
    {
        esm_OutMemStream outL( esm_IO_ASCII );
        outL << arrA;
        textS.assign( reinterpret_cast< const char* >( outL.data() ), size_t( outL.size() ) );
    }
    return textS;
}

const ebs_FloatArr& floatArr()
{
    static const ebs_FloatArr arrS = makeArr< ebs_FloatArr >( floats() );
    return arrS;
}

const ebs_IntArr& intArr()
{
    static const ebs_IntArr arrS = makeArr< ebs_IntArr >( ints() );
    return arrS;
}

// The peer's reader: the values between "( " and " )", separated by ", ".
template< class T >
int32 parseValues( const std::string& textA, T* valuesA )
{
    const char* pL = textA.data() + textA.find( "( " ) + 2;
    const char* endL = textA.data() + textA.size();
    int32 nL = 0;
    for( ;; )
    {
        const std::from_chars_result resultL = std::from_chars( pL, endL, valuesA[ nL ] );
        if( resultL.ec != std::errc() ) break;
        ++nL;
        pL = resultL.ptr;
        if( pL[ 0 ] != ',' ) break;
        pL += 2;
    }
    return nL;
}

// The peer's writer: the same stored form with to_chars.
template< class T >
size_t formatValues( const std::vector< T >& valuesA, char* bufA )
{
    char* pL = bufA;
    pL += std::snprintf( pL, 32, "%s size = %i ( ", std::is_same_v< T, float > ? "ebs_FloatArr" : "ebs_IntArr",
                         int32( valuesA.size() ) );
    for( size_t iL = 0; iL < valuesA.size(); ++iL )
    {
        if( iL > 0 )
        {
            pL[ 0 ] = ',';
            pL[ 1 ] = ' ';
            pL += 2;
        }
        if constexpr( std::is_same_v< T, float > )
            pL = std::to_chars( pL, pL + 32, double( valuesA[ iL ] ), std::chars_format::general, 6 ).ptr;
        else
            pL = std::to_chars( pL, pL + 32, valuesA[ iL ] ).ptr;
    }
    std::memcpy( pL, " )", 2 );
    return size_t( pL + 2 - bufA );
}

template< class Arr >
void readArr( benchmark::State& stateA, const Arr& arrA )
{
    const std::string& textL = textOf( arrA );
    Arr readL;
    for( auto _ : stateA )
    {
        esm_InMemStream inL( textL.data(), int64( textL.size() ), esm_IO_ASCII );
        inL >> readL;
        benchmark::DoNotOptimize( readL.data() );
    }
    std::vector< typename Arr::ElementType > peerL( valueCount );
    parseValues( textL, peerL.data() );
    int32 differL = readL.size() == valueCount ? 0 : valueCount;
    for( int32 iL = 0; iL < readL.size() && iL < valueCount; ++iL )
        if( std::memcmp( &readL[ iL ], &peerL[ size_t( iL ) ], sizeof( peerL[ 0 ] ) ) != 0 ) ++differL;
    stateA.counters[ "differ" ] = differL;
    stateA.counters[ "elements" ] = valueCount;
    stateA.SetBytesProcessed( stateA.iterations() * int64( textL.size() ) );
}

template< class T >
void fromChars( benchmark::State& stateA, const std::string& textA )
{
    std::vector< T > valuesL( valueCount );
    for( auto _ : stateA )
    {
        if( parseValues( textA, valuesL.data() ) != valueCount ) stateA.SkipWithError( "short parse" );
        benchmark::DoNotOptimize( valuesL.data() );
    }
    stateA.counters[ "elements" ] = valueCount;
    stateA.SetBytesProcessed( stateA.iterations() * int64( textA.size() ) );
}

template< class Arr, class T >
void writeArr( benchmark::State& stateA, const Arr& arrA, const std::vector< T >& valuesA )
{
    int64 bytesL = 0;
    for( auto _ : stateA )
    {
        esm_OutMemStream outL( esm_IO_ASCII );
        outL << arrA;
        benchmark::DoNotOptimize( outL.data() );
        bytesL = outL.size();
    }
    std::string peerL( size_t( valueCount ) * 24 + 64, '\0' );
    peerL.resize( formatValues( valuesA, peerL.data() ) );
    if( peerL != textOf( arrA ) ) stateA.SkipWithError( "the stream's text is not to_chars's" );
    stateA.counters[ "elements" ] = valueCount;
    stateA.SetBytesProcessed( stateA.iterations() * bytesL );
}

template< class T >
void toChars( benchmark::State& stateA, const std::vector< T >& valuesA )
{
    std::string bufL( size_t( valueCount ) * 24 + 64, '\0' );
    size_t bytesL = 0;
    for( auto _ : stateA )
    {
        bytesL = formatValues( valuesA, bufL.data() );
        benchmark::DoNotOptimize( bufL.data() );
    }
    stateA.counters[ "elements" ] = valueCount;
    stateA.SetBytesProcessed( stateA.iterations() * int64( bytesL ) );
}

void BM_TextReadFloat( benchmark::State& stateA ) { readArr( stateA, floatArr() ); }
void BM_FromCharsFloat( benchmark::State& stateA ) { fromChars< float >( stateA, textOf( floatArr() ) ); }
void BM_TextReadInt( benchmark::State& stateA ) { readArr( stateA, intArr() ); }
void BM_FromCharsInt( benchmark::State& stateA ) { fromChars< int32 >( stateA, textOf( intArr() ) ); }
void BM_TextWriteFloat( benchmark::State& stateA ) { writeArr( stateA, floatArr(), floats() ); }
void BM_ToCharsFloat( benchmark::State& stateA ) { toChars( stateA, floats() ); }
void BM_TextWriteInt( benchmark::State& stateA ) { writeArr( stateA, intArr(), ints() ); }
void BM_ToCharsInt( benchmark::State& stateA ) { toChars( stateA, ints() ); }

BENCHMARK( BM_TextReadFloat )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_FromCharsFloat )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_TextReadInt )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_FromCharsInt )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_TextWriteFloat )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_ToCharsFloat )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_TextWriteInt )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_ToCharsInt )->Unit( benchmark::kMillisecond );

} // namespace
