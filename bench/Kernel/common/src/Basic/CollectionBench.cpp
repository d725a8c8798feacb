// The collections on the paths that repeat: typed pushes and pops on an
// object stack (after the first round nothing is allocated; the "allocs"
// counter shows the kernel's counted allocations per round), lookups in the
// keyed sets with 10 to 100000 keys, and reading a large object array of
// small objects from binary memory.

#include <benchmark/benchmark.h>

#include <string>

#include "Basic/ClassRegistry.h"
#include "Basic/KeyedSet.h"
#include "Basic/Memory.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectSet.h"
#include "Basic/ObjectStack.h"
#include "Basic/TypedArr.h"
#include "Basic/ValueObj.h"

namespace
{

const bool initS = ( ebs_init(), true );

// One round of a computation that takes four scratch objects of three
// classes, as the network code does per evaluation.
void stackRound( ebs_ObjectStack& stackA )
{
    stackA.push( ebs_FloatArr::staticClassId() );
    stackA.push( ebs_IntArr::staticClassId() );
    stackA.push( ebs_FloatArr::staticClassId() );
    stackA.push( ebs_DoubleObj::staticClassId() );
    stackA.pop( 4 );
}

void BM_ObjectStackPushPop( benchmark::State& stateA )
{
    ebs_ObjectStack stackL;
    stackRound( stackL ); // the first round creates the objects
    const long long beforeL = ert_blockAllocations();
    for( auto _ : stateA ) stackRound( stackL );
    stateA.counters[ "allocs" ] =
        benchmark::Counter( double( ert_blockAllocations() - beforeL ), benchmark::Counter::kAvgIterations );
}
BENCHMARK( BM_ObjectStackPushPop );

void BM_ObjectSetLookup( benchmark::State& stateA )
{
    const int32 sizeL = int32( stateA.range( 0 ) );
    ebs_ObjectSet setL;
    for( int32 iL = 0; iL < sizeL; ++iL ) setL.add( iL * 7 ) = ebs_IntObj( iL );
    int32 keyL = 0;
    for( auto _ : stateA )
    {
        benchmark::DoNotOptimize( setL.position( keyL ) );
        keyL = ( keyL + 7 * 31 ) % ( sizeL * 7 );
    }
}
BENCHMARK( BM_ObjectSetLookup )->RangeMultiplier( 10 )->Range( 10, 100000 );

void BM_ObjectSSetLookup( benchmark::State& stateA )
{
    const int32 sizeL = int32( stateA.range( 0 ) );
    ebs_ObjectSSet setL;
    std::string nameL;
    for( int32 iL = 0; iL < sizeL; ++iL )
    {
        nameL = "key" + std::to_string( iL * 7919 % sizeL );
        setL.set( ebs_String( nameL.c_str() ) ) = ebs_IntObj( iL );
    }
    const ebs_String probeL( ( "key" + std::to_string( sizeL / 2 ) ).c_str() );
    for( auto _ : stateA ) benchmark::DoNotOptimize( setL.index( probeL ) );
}
BENCHMARK( BM_ObjectSSetLookup )->RangeMultiplier( 10 )->Range( 10, 100000 );

void BM_ReadObjectArrBinary( benchmark::State& stateA )
{
    ebs_ObjectArr arrL;
    arrL.size( 100000 );
    for( int32 iL = 0; iL < arrL.size(); ++iL ) arrL[ iL ] = ebs_FloatObj( float( iL ) );
    esm_OutMemStream outL( esm_IO_BINARY );
    outL << arrL;
    const int64 sizeL = outL.size();
    const uint8* bytesL = outL.data();
    for( auto _ : stateA )
    {
        esm_InMemStream inL( bytesL, sizeL, esm_IO_BINARY );
        ebs_ObjectArr readL;
        inL >> readL;
        benchmark::DoNotOptimize( readL.size() );
    }
    stateA.SetBytesProcessed( stateA.iterations() * sizeL );
    stateA.SetItemsProcessed( stateA.iterations() * arrL.size() );
}
BENCHMARK( BM_ReadObjectArrBinary );

} // namespace
