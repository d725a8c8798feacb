// The keyed collections on the paths that build and search them: an
// ebs_ObjectSet's element of an id (objectRef) beside its own position of
// the id, for 10 to 100000 ids; ids added in shuffled order beside
// std::map; the keyed sets built from shuffled keys (set) beside std::map
// and std::unordered_map holding a counted pointer per key. Elements are
// lookups or insertions.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Basic/ClassRegistry.h"
#include "Basic/KeyedSet.h"
#include "Basic/ObjectSet.h"
#include "Basic/ValueObj.h"

namespace
{

// Measures searching and building of the keyed collections through two shared drivers, each given
// the operation as a callable. One driver fills a set once and times single lookups; the other
// times whole builds from one shuffled order. Fixed seeds give a collection and its peer the same
// keys in the same order, and the "elements" counter turns both kinds of run into time per lookup
// or per key. The initialiser here calls ebs_init before main starts, ahead of the first object
// made by a benchmark.
const bool initS = ( ebs_init(), true );

// A permutation of 0 to countA - 1, so no number repeats or is left out; the same count and seed
// give the same order on each call.
std::vector< int32 > shuffled( int32 countA, uint32 seedA )
{
    std::vector< int32 > orderL( static_cast< size_t >( countA ) );
    for( int32 iL = 0; iL < countA; ++iL ) orderL[ size_t( iL ) ] = iL;
    std::shuffle( orderL.begin(), orderL.end(), std::mt19937( seedA ) );
    return orderL;
}

// Lookups of every id in a shuffled order, each id 7 apart.
template< class Lookup >
void lookups( benchmark::State& stateA, Lookup lookupA )
{
    const int32 sizeL = int32( stateA.range( 0 ) );
    ebs_ObjectSet setL;
    // The set is filled in ascending order, outside the timed loop. For size 10 the ids are 0, 7,
    // ... 63, so an id differs from its index everywhere but at 0.
    for( int32 iL = 0; iL < sizeL; ++iL ) setL.add( iL * 7 ) = ebs_IntObj( iL );
    const std::vector< int32 > orderL = shuffled( sizeL, 5 );
    size_t nextL = 0;
    for( auto _ : stateA )
    {
        // Each id looked up is present, so only successful searches are timed.
        lookupA( setL, orderL[ nextL ] * 7 );
        // Starts the order again when it is used up, since the library picks the iteration count
        // without regard to the set's size. Both lookups carry this same small cost.
        if( ++nextL == orderL.size() ) nextL = 0;
    }
    // One lookup per iteration, so the time per element is the time per iteration.
    stateA.counters[ "elements" ] = 1;
}

void BM_ObjectSetObjectRef( benchmark::State& stateA )
{
    lookups( stateA, []( ebs_ObjectSet& setA, int32 idA ) { benchmark::DoNotOptimize( setA.objectRef( idA ).objectPtr() ); } );
}
BENCHMARK( BM_ObjectSetObjectRef )->RangeMultiplier( 10 )->Range( 10, 100000 );

void BM_ObjectSetPosition( benchmark::State& stateA )
{
    lookups( stateA, []( ebs_ObjectSet& setA, int32 idA ) { benchmark::DoNotOptimize( setA.position( idA ) ); } );
}
BENCHMARK( BM_ObjectSetPosition )->RangeMultiplier( 10 )->Range( 10, 100000 );

// ---------------------------------------------------------------- building

// Builds a fresh collection from countA shuffled keys per iteration; the
// shuffled order is made once.
template< class Build >
void building( benchmark::State& stateA, Build buildA )
{
    const int32 countL = int32( stateA.range( 0 ) );
    const std::vector< int32 > orderL = shuffled( countL, 9 );
    // The callable's collection is local to it, so its destruction is timed along with its
    // construction, on both sides of a pair.
    for( auto _ : stateA ) buildA( orderL );
    stateA.counters[ "elements" ] = countL;
}

// Objects are shared, as the keyed sets hold them, so both sides count a
// pointer per key and no object per key.
const ebs_ObjectPtr& sharedObject()
{
    // Created on the first call and kept until the program ends, so the builds allocate no further
    // value objects.
    static const ebs_ObjectPtr objectS( new ebs_IntObj( 1 ) );
    return objectS;
}

void BM_ObjectSetAddShuffled( benchmark::State& stateA )
{
    building( stateA, []( const std::vector< int32 >& orderA ) {
        ebs_ObjectSet setL;
        // At 100000 keys the largest id is 99999 * 7 = 699993, well inside int32.
        for( int32 idL : orderA ) setL.add( idL * 7 ).ptr() = sharedObject();
        benchmark::DoNotOptimize( setL.count() );
    } );
}

void BM_StdMapIntShuffled( benchmark::State& stateA )
{
    building( stateA, []( const std::vector< int32 >& orderA ) {
        std::map< int32, ebs_ObjectPtr > mapL;
        for( int32 idL : orderA ) mapL.emplace( idL * 7, sharedObject() );
        benchmark::DoNotOptimize( mapL.size() );
    } );
}

// The factor spreads the numbers while keeping the keys distinct: 0, 1, 2 give "key0", "key7919",
// "key15838". The largest product, 99999 * 7919 = 791892081, still fits int32.
std::vector< std::string > names( const std::vector< int32 >& orderA )
{
    std::vector< std::string > namesL;
    for( int32 iL : orderA ) namesL.push_back( "key" + std::to_string( iL * 7919 ) );
    return namesL;
}

void BM_ObjectSSetSetShuffled( benchmark::State& stateA )
{
    // Declared outside the callable so that the first iteration makes the keys and the later ones
    // reuse them, timing the set and not the text conversion.
    std::vector< ebs_String > keysL;
    building( stateA, [ & ]( const std::vector< int32 >& orderA ) {
        if( keysL.empty() )
            for( const std::string& nameL : names( orderA ) ) keysL.emplace_back( nameL.c_str() );
        ebs_ObjectSSet setL;
        for( const ebs_String& keyL : keysL ) setL.set( keyL ).ptr() = sharedObject();
        benchmark::DoNotOptimize( setL.size() );
    } );
}

void BM_StdMapStringShuffled( benchmark::State& stateA )
{
    std::vector< std::string > keysL;
    building( stateA, [ & ]( const std::vector< int32 >& orderA ) {
        if( keysL.empty() ) keysL = names( orderA );
        std::map< std::string, ebs_ObjectPtr > mapL;
        // The key is passed as a const reference, so the map stores its own copy and keysL stays
        // intact for the next iteration.
        for( const std::string& keyL : keysL ) mapL.emplace( keyL, sharedObject() );
        benchmark::DoNotOptimize( mapL.size() );
    } );
}

// The hashed peer keeps no key order, so it shows the cost of insertion without sorting.
void BM_UnorderedMapStringShuffled( benchmark::State& stateA )
{
    std::vector< std::string > keysL;
    building( stateA, [ & ]( const std::vector< int32 >& orderA ) {
        if( keysL.empty() ) keysL = names( orderA );
        std::unordered_map< std::string, ebs_ObjectPtr > mapL;
        for( const std::string& keyL : keysL ) mapL.emplace( keyL, sharedObject() );
        benchmark::DoNotOptimize( mapL.size() );
    } );
}

void BM_ObjectISetSetShuffled( benchmark::State& stateA )
{
    building( stateA, []( const std::vector< int32 >& orderA ) {
        ebs_ObjectISet setL;
        // Widened before the multiplication, giving the same 64-bit keys as the std::map peer
        // below.
        for( int32 idL : orderA ) setL.set( int64( idL ) * 7919 ).ptr() = sharedObject();
        benchmark::DoNotOptimize( setL.size() );
    } );
}

void BM_StdMapInt64Shuffled( benchmark::State& stateA )
{
    building( stateA, []( const std::vector< int32 >& orderA ) {
        std::map< int64, ebs_ObjectPtr > mapL;
        for( int32 idL : orderA ) mapL.emplace( int64( idL ) * 7919, sharedObject() );
        benchmark::DoNotOptimize( mapL.size() );
    } );
}

// Peers need the same arguments, as the size is part of the run name that the ratio table matches.
// The unit changes only the printed table: 500 microseconds for 10000 keys still becomes 50 ns per
// element.
BENCHMARK( BM_ObjectSetAddShuffled )->Arg( 1000 )->Arg( 10000 )->Arg( 100000 )->Unit( benchmark::kMicrosecond );
BENCHMARK( BM_StdMapIntShuffled )->Arg( 1000 )->Arg( 10000 )->Arg( 100000 )->Unit( benchmark::kMicrosecond );
BENCHMARK( BM_ObjectSSetSetShuffled )->Arg( 10000 )->Arg( 100000 )->Unit( benchmark::kMicrosecond );
BENCHMARK( BM_StdMapStringShuffled )->Arg( 10000 )->Arg( 100000 )->Unit( benchmark::kMicrosecond );
BENCHMARK( BM_UnorderedMapStringShuffled )->Arg( 10000 )->Arg( 100000 )->Unit( benchmark::kMicrosecond );
BENCHMARK( BM_ObjectISetSetShuffled )->Arg( 10000 )->Arg( 100000 )->Unit( benchmark::kMicrosecond );
BENCHMARK( BM_StdMapInt64Shuffled )->Arg( 10000 )->Arg( 100000 )->Unit( benchmark::kMicrosecond );

} // namespace
