// An object array of 100000 small objects (ebs_FloatObj) read from memory in
// binary and in text and written in binary, beside minimal code for exactly
// the same bytes: a parser that checks each header and builds the same
// kernel objects (created through the registry, held by the same array),
// and a writer that puts the same bytes into a block. Elements are objects.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "Basic/ClassRegistry.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectCollection.h"
#include "Basic/ValueObj.h"

namespace
{

// Times the kernel's streams on one array of float objects against hand-written loops over the
// same bytes. objects() builds the array once and bytesOf() keeps its written form per stream
// type, which serves as input to the readers and as the expected result of the writers. The
// hand-written parsers move a pointer through the bytes with header() or word(), and the writer
// lays down the same headers with put(). Checks inside or after the loops mark a run as failed
// through SkipWithError(), and finish() then sets the rates.
const bool initS = ( ebs_init(), true );

constexpr int32 objectCount = 100000;

const ebs_ObjectArr& objects()
{
    static const ebs_ObjectArr arrS = [] {
        ebs_ObjectArr arrL;
        arrL.size( objectCount );
        // Values repeat every 1000 elements and run from -7.5 to 242.25 in steps of 0.25, which a
        // float holds exactly; element 33 gets 8.25 - 7.5 = 0.75.
        for( int32 iL = 0; iL < objectCount; ++iL ) arrL[ iL ] = ebs_FloatObj( float( iL % 1000 ) * 0.25f - 7.5f );
        return arrL;
    }();
    return arrS;
}

const std::string& bytesOf( esm_IOType ioTypeA )
{
    // Indexed by the enum value, which must be below 8; a slot is filled on first use and then
    // left alone, so references to it stay good.
    static std::string bytesS[ 8 ];
    std::string& bytesL = bytesS[ ioTypeA ];
    if( bytesL.empty() )
    {
        esm_OutMemStream outL( ioTypeA );
        outL << objects();
        bytesL.assign( reinterpret_cast< const char* >( outL.data() ), size_t( outL.size() ) );
    }
    return bytesL;
}

// bytesA is the size of one pass; the iteration count is multiplied in here, so call this after
// the loop.
void finish( benchmark::State& stateA, int64 bytesA )
{
    stateA.counters[ "elements" ] = objectCount;
    stateA.SetItemsProcessed( stateA.iterations() * objectCount );
    stateA.SetBytesProcessed( stateA.iterations() * bytesA );
}

void read( benchmark::State& stateA, esm_IOType ioTypeA )
{
    const std::string& bytesL = bytesOf( ioTypeA );
    for( auto _ : stateA )
    {
        esm_InMemStream inL( bytesL.data(), int64( bytesL.size() ), ioTypeA );
        // Made anew in each pass, so allocating and destroying the objects is timed, as it is in
        // the two hand-written parsers.
        ebs_ObjectArr readL;
        inL >> readL;
        if( readL.size() != objectCount ) stateA.SkipWithError( "short read" );
    }
    finish( stateA, int64( bytesL.size() ) );
}

void BM_ObjectArrReadBinary( benchmark::State& stateA ) { read( stateA, esm_IO_BINARY ); }
void BM_ObjectArrReadText( benchmark::State& stateA ) { read( stateA, esm_IO_ASCII ); }

// ---------------------------------------------------------------- minimal binary

uint32 idAt( const uint8* pA )
{
    uint32 idL;
    // Copied with memcpy() because the id need not be aligned. It reads bytes 2 to 5, so the
    // caller must have checked that they are there.
    std::memcpy( &idL, pA + 2, 4 );
    return idL;
}

// The header of a class: 0, the mode, the id; false for anything else.
bool header( const uint8*& pA, const uint8* endA, uint32 idA )
{
    // The length test comes first and guards the reads after it. pA moves only on a match, so a
    // failed call leaves it at the header.
    if( endA - pA < 6 || pA[ 0 ] != 0 || idAt( pA ) != idA ) return false;
    pA += 6;
    return true;
}

void BM_MinimalBinaryParser( benchmark::State& stateA )
{
    // The layout is a 6-byte header and a 4-byte count, then 17 bytes per element: reference
    // header 6, flag 1, object header 6, float 4. For 100000 elements that is 1700010 bytes.
    const std::string& bytesL = bytesOf( esm_IO_BINARY );
    const uint32 arrIdL = ebs_ObjectArr::staticClassId().id();
    const uint32 refIdL = ebs_classRow( ebs_ID_OBJECT_REF ).id();
    const uint32 floatIdL = ebs_FloatObj::staticClassId().id();
    for( auto _ : stateA )
    {
        const uint8* pL = reinterpret_cast< const uint8* >( bytesL.data() );
        const uint8* endL = pL + bytesL.size();
        int32 countL = 0;
        if( !header( pL, endL, arrIdL ) || endL - pL < 4 ) stateA.SkipWithError( "header" );
        std::memcpy( &countL, pL, 4 );
        pL += 4;
        ebs_ObjectArr readL;
        readL.size( countL );
        for( int32 iL = 0; iL < countL; ++iL )
        {
            // The flag byte is 1 when an object follows. Leaving the loop while records remain
            // keeps pL short of endL, which the test after the loop reports.
            if( !header( pL, endL, refIdL ) || pL == endL || *pL++ != 1 ) break;
            // 10 is the object's header plus its float. The id is checked for validity before it
            // is used to look up the class entry.
            if( endL - pL < 10 || pL[ 0 ] != 0 || !ebs_classIdValid( idAt( pL ) ) ) break;
            const ebs_ClassId& classL = ebs_classIdEntry( idAt( pL ) );
            // The cast below is right only for this class, so the id is compared before anything
            // is created.
            if( classL.id() != floatIdL ) break;
            ebs_FloatObj* objectL = static_cast< ebs_FloatObj* >( classL.create() );
            // The array element takes the object at once; objectL is only borrowed from here on.
            readL[ iL ].ptr().adopt( objectL );
            float valueL;
            // pL still stands at the object's header, so the value is 6 bytes on; the step of 10
            // then passes both.
            std::memcpy( &valueL, pL + 6, 4 );
            objectL->setValue( valueL );
            pL += 10;
        }
        if( pL != endL ) stateA.SkipWithError( "short parse" );
    }
    finish( stateA, int64( bytesL.size() ) );
}

// ---------------------------------------------------------------- minimal text

// Skips white space, then the word; false when it is not there.
bool word( const char*& pA, const char* endA, const char* wordA )
{
    while( pA < endA && ( *pA == ' ' || *pA == '\n' || *pA == '\t' || *pA == '\r' ) ) ++pA;
    const size_t nL = std::strlen( wordA );
    // Only a prefix is compared, so "to" would also match the start of a longer word. White space
    // already skipped stays skipped when the match fails.
    if( size_t( endA - pA ) < nL || std::memcmp( pA, wordA, nL ) != 0 ) return false;
    pA += nL;
    return true;
}

void BM_MinimalTextParser( benchmark::State& stateA )
{
    const std::string& textL = bytesOf( esm_IO_ASCII );
    for( auto _ : stateA )
    {
        const char* pL = textL.data();
        const char* endL = pL + textL.size();
        int32 countL = 0;
        if( !word( pL, endL, "ebs_ObjectArr" ) || !word( pL, endL, "size =" ) ) stateA.SkipWithError( "header" );
        while( *pL == ' ' ) ++pL;
        // from_chars() does not skip blanks, hence the loop before it. If no number is there,
        // countL stays 0 and no element is read.
        pL = std::from_chars( pL, endL, countL ).ptr;
        ebs_ObjectArr readL;
        readL.size( countL );
        for( int32 iL = 0; iL < countL; ++iL )
        {
            if( !word( pL, endL, "ebs_ObjectRef" ) || !word( pL, endL, "to" ) ) break;
            // The class by its name, as a reader that knows no other finds it.
            while( *pL == ' ' ) ++pL;
            const char* nameL = pL;
            while( pL < endL && *pL != ' ' && *pL != '\n' ) ++pL;
            uint32 idL = 0;
            // The name is not null-terminated inside the text, so a temporary string supplies the
            // terminator for the lookup.
            if( !ebs_findClassId( std::string( nameL, pL ).c_str(), &idL ) ) break;
            // The cast relies on the text holding ebs_FloatObj elements only, which is all that
            // objects() puts in.
            ebs_FloatObj* objectL = static_cast< ebs_FloatObj* >( ebs_classIdEntry( idL ).create() );
            readL[ iL ].ptr().adopt( objectL );
            while( *pL == ' ' ) ++pL;
            float valueL = 0;
            pL = std::from_chars( pL, endL, valueL ).ptr;
            objectL->setValue( valueL );
        }
        while( pL < endL && ( *pL == ' ' || *pL == '\n' ) ) ++pL;
        if( pL != endL ) stateA.SkipWithError( "short parse" );
    }
    finish( stateA, int64( textL.size() ) );
}

// ---------------------------------------------------------------- binary write

void BM_ObjectArrWriteBinary( benchmark::State& stateA )
{
    const std::string& bytesL = bytesOf( esm_IO_BINARY );
    // Exactly the size of the expected bytes, so the stream writes into a fixed block and does not
    // grow one of its own.
    std::vector< uint8 > blockL( bytesL.size() );
    for( auto _ : stateA )
    {
        esm_OutMemStream outL( blockL.data(), int64( blockL.size() ), esm_IO_BINARY );
        outL << objects();
        benchmark::DoNotOptimize( blockL.data() );
        benchmark::ClobberMemory();
    }
    // Compares what the last pass left in the block, outside the timing.
    if( std::memcmp( blockL.data(), bytesL.data(), bytesL.size() ) != 0 ) stateA.SkipWithError( "other bytes" );
    finish( stateA, int64( bytesL.size() ) );
}

void put( uint8*& pA, uint32 idA )
{
    // Writes the 6 bytes that header() steps over, and moves pA past them.
    pA[ 0 ] = 0;
    pA[ 1 ] = uint8( esm_IO_BINARY );
    std::memcpy( pA + 2, &idA, 4 );
    pA += 6;
}

void BM_PlainBinaryWriter( benchmark::State& stateA )
{
    const std::string& bytesL = bytesOf( esm_IO_BINARY );
    std::vector< uint8 > blockL( bytesL.size() );
    const ebs_ObjectArr& arrL = objects();
    const uint32 refIdL = ebs_classRow( ebs_ID_OBJECT_REF ).id();
    for( auto _ : stateA )
    {
        uint8* pL = blockL.data();
        put( pL, arrL.classId().id() );
        const int32 sizeL = arrL.size();
        std::memcpy( pL, &sizeL, 4 );
        pL += 4;
        for( int32 iL = 0; iL < sizeL; ++iL )
        {
            const ebs_Object* objectL = arrL[ iL ].objectPtr();
            put( pL, refIdL );
            *pL++ = objectL != nullptr;
            // A null element ends after its flag, 7 bytes instead of 17.
            if( objectL == nullptr ) continue;
            // The class id is asked of each object, but the cast to ebs_FloatObj below still needs
            // every element to be one.
            put( pL, objectL->classId().id() );
            const float valueL = static_cast< const ebs_FloatObj* >( objectL )->value();
            std::memcpy( pL, &valueL, 4 );
            pL += 4;
        }
        benchmark::DoNotOptimize( blockL.data() );
        benchmark::ClobberMemory();
    }
    if( std::memcmp( blockL.data(), bytesL.data(), bytesL.size() ) != 0 ) stateA.SkipWithError( "other bytes" );
    finish( stateA, int64( bytesL.size() ) );
}

// Each stream benchmark is followed by its hand-written counterpart, so the pairs stand together
// in the report.
BENCHMARK( BM_ObjectArrReadBinary )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_MinimalBinaryParser )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_ObjectArrReadText )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_MinimalTextParser )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_ObjectArrWriteBinary )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_PlainBinaryWriter )->Unit( benchmark::kMillisecond );

} // namespace
