// Reading a model as the engine loads one: 40 modules, each an object array
// of a keyed parameter set (value objects of six classes), an id set of ten
// layers (each an object array of weights, bias, shape, name and scale), a
// list of 40 small objects and an int-keyed lookup: 5481 objects of 13
// classes, nested four deep, with 10 MB of float weights. Read in binary and
// in text from memory and from a file, beside memcpy of the same bytes (the
// floor); the counters give MB/s and objects/s, elements are bytes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "Basic/ClassRegistry.h"
#include "Basic/FStream.h"
#include "Basic/KeyedSet.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectList.h"
#include "Basic/ObjectPtr.h"
#include "Basic/ObjectSet.h"
#include "Basic/TypedArr.h"
#include "Basic/ValueObj.h"

namespace
{

// Builds one fixed model, writes it once per stream form and times reading those bytes back.
// makeModel() fills it from a constant seed, and model() and bytesOf() keep the results in
// function statics, so a benchmark has its input before its timed loop starts. read() loads from
// memory or from a ModelFile and then compares a rewrite with the input, while memcpyFloor()
// copies the same bytes. finish() has to come after the loop, because it uses the final iteration
// count. initS runs ebs_init() during static initialization, ahead of the benchmarks.
const bool initS = ( ebs_init(), true );

constexpr int32 moduleCount = 40;
constexpr int32 layerCount = 10;
constexpr int32 weightCount = 6554; // 40 * 10 * 6554 floats: 10 MB

uint32 nextRandom( uint32& stateA )
{
    stateA = stateA * 1664525u + 1013904223u;
    return stateA;
}

float randomWeight( uint32& stateA )
{
    // The top 24 bits, shifted to -2^23 .. 2^23 - 1, fit a float exactly, and the divisor is a
    // power of two from 2^20 to 2^27, so the result lies within -8 .. 8. For example 12582912 -
    // 8388608 = 4194304 gives 4.0 over 2^20 and 0.03125 over 2^27.
    return float( int32( nextRandom( stateA ) >> 8 ) - ( 1 << 23 ) ) / float( 1 << ( 20 + ( stateA & 7 ) ) );
}

struct Model
{
    ebs_ObjectArr root;
    // Starts at 1 for the root array; each module adds 137, so 40 modules give 1 + 5480 = 5481.
    int32 objects = 1;
};

Model makeModel()
{
    Model modelL;
    uint32 stateL = 77;
    modelL.root.size( moduleCount );
    for( int32 mL = 0; mL < moduleCount; ++mL )
    {
        ebs_ObjectArr moduleL;
        moduleL.size( 4 );

        ebs_ObjectSSet paramsL;
        for( int32 pL = 0; pL < 12; ++pL )
        {
            // 7 and 12 share no factor, so the twelve keys are distinct but arrive out of order:
            // 0, 7, 2, 9, 4, 11 and so on. A repeated key would make the object count wrong.
            const ebs_String keyL( ( "param" + std::to_string( ( pL * 7 ) % 12 ) ).c_str() );
            switch( pL % 6 )
            {
                case 0: paramsL.setObject( keyL, ebs_IntObj( int32( nextRandom( stateL ) ) ) ); break;
                case 1: paramsL.setObject( keyL, ebs_DoubleObj( randomWeight( stateL ) * 1e3 ) ); break;
                case 2: paramsL.setObject( keyL, ebs_StringObj( ( "module " + std::to_string( mL ) ).c_str() ) ); break;
                // Takes the low bit of the current state without drawing a new number.
                case 3: paramsL.setObject( keyL, ebs_BoolObj( ( stateL & 1 ) != 0 ) ); break;
                case 4: paramsL.setObject( keyL, ebs_FloatObj( randomWeight( stateL ) ) ); break;
                // The shift carries the value beyond 32 bits, yet it stays below 2^52 and is not
                // negative.
                default: paramsL.setObject( keyL, ebs_Int64Obj( int64( nextRandom( stateL ) ) << 20 ) ); break;
            }
        }
        moduleL.set( 0, paramsL );

        ebs_ObjectSet layersL;
        for( int32 lL = 0; lL < layerCount; ++lL )
        {
            ebs_ObjectArr layerL;
            layerL.size( 5 );
            ebs_FloatArr weightsL;
            weightsL.size( weightCount );
            for( int32 iL = 0; iL < weightCount; ++iL ) weightsL[ iL ] = randomWeight( stateL );
            ebs_FloatArr biasL;
            biasL.size( 64 );
            for( int32 iL = 0; iL < 64; ++iL ) biasL[ iL ] = randomWeight( stateL );
            ebs_IntArr shapeL;
            shapeL.size( 4 );
            for( int32 iL = 0; iL < 4; ++iL ) shapeL[ iL ] = 1 + int32( nextRandom( stateL ) % 64 );
            layerL.set( 0, weightsL );
            layerL.set( 1, biasL );
            layerL.set( 2, shapeL );
            layerL.set( 3, ebs_StringObj( ( "layer" + std::to_string( lL ) ).c_str() ) );
            layerL.set( 4, ebs_DoubleObj( 1.0 / ( 1 + lL ) ) );
            // Ids are spread and unsorted: 0, 37, 74, 10, 47, 84, 20, 57, 94, 30. They cannot
            // collide, as 101 is prime and there are fewer layers than that.
            layersL.add( ( lL * 37 ) % 101 ) = layerL;
        }
        moduleL.set( 1, layersL );

        ebs_ObjectList graphL;
        for( int32 gL = 0; gL < 40; ++gL )
        {
            // The remainder picks the class, which gives 14 int objects, 13 float objects and 13
            // int arrays of three.
            if( gL % 3 == 0 )
                graphL.append() = ebs_IntObj( gL );
            else if( gL % 3 == 1 )
                graphL.append() = ebs_FloatObj( randomWeight( stateL ) );
            else
            {
                ebs_IntArr edgeL;
                edgeL.size( 3 );
                for( int32 iL = 0; iL < 3; ++iL ) edgeL[ iL ] = int32( nextRandom( stateL ) % 1000 );
                graphL.append() = edgeL;
            }
        }
        moduleL.set( 2, graphL );

        ebs_ObjectISet lookupL;
        // 13 and 20 share no factor, so the keys are 20 different multiples of 1000, in the order
        // 0, 13000, 6000, 19000 and so on.
        for( int32 kL = 0; kL < 20; ++kL ) lookupL.setObject( int64( ( kL * 13 ) % 20 ) * 1000, ebs_FloatObj( float( kL ) ) );
        moduleL.set( 3, lookupL );

        modelL.root.set( mL, moduleL );
        // The module, its four parts, their elements and the layers' five.
        modelL.objects += 1 + 4 + 12 + layerCount * 6 + 40 + 20;
    }
    return modelL;
}

const Model& model()
{
    static const Model modelS = makeModel();
    return modelS;
}

const std::string& bytesOf( esm_IOType ioTypeA )
{
    // One slot per stream form, indexed by the enum value, which must be below 8. An empty slot
    // means not written yet, and the returned reference stays good because the array is static.
    static std::string bytesS[ 8 ];
    std::string& bytesL = bytesS[ ioTypeA ];
    if( bytesL.empty() )
    {
        esm_OutMemStream outL( ioTypeA );
        outL << model().root;
        // The bytes are copied out because outL and its buffer end with this block.
        bytesL.assign( reinterpret_cast< const char* >( outL.data() ), size_t( outL.size() ) );
    }
    return bytesL;
}

// The model in a file of the system's temporary directory.
class ModelFile
{
public:
    explicit ModelFile( const std::string& bytesA )
        : pathE( ( std::filesystem::temp_directory_path() / "kmx_bench_model_XXXXXX" ).string() )
    {
        // mkstemp() replaces the six X in pathE itself, so pathE then names the file that was
        // created and the destructor can remove it.
        const int fdL = ::mkstemp( pathE.data() );
        if( fdL < 0 || ::write( fdL, bytesA.data(), bytesA.size() ) != ssize_t( bytesA.size() ) ) std::abort();
        ::close( fdL );
    }
    ~ModelFile() { std::remove( pathE.c_str() ); }
    const std::string& path() const { return pathE; }

private:
    std::string pathE;
};

void finish( benchmark::State& stateA, const std::string& bytesA )
{
    stateA.SetBytesProcessed( stateA.iterations() * int64( bytesA.size() ) );
    // The benchmark library multiplies this by the iterations and divides by the time: 100 passes
    // in 2 s give 5481 * 100 / 2 = 274050 objects/s.
    stateA.counters[ "objects/s" ] =
        benchmark::Counter( double( model().objects ), benchmark::Counter::kIsIterationInvariantRate );
    stateA.counters[ "elements" ] = double( bytesA.size() );
}

// Reads the model and checks once that it writes back the same bytes.
void read( benchmark::State& stateA, esm_IOType ioTypeA, bool fileA )
{
    const std::string& bytesL = bytesOf( ioTypeA );
    // Memory runs make a file too, but an empty one; making and removing it is outside the timed
    // loop.
    const ModelFile fileL( fileA ? bytesL : std::string() );
    // Declared outside the loop so that the last model read is still there for the check after it.
    ebs_ObjectPtr objectL;
    for( auto _ : stateA )
    {
        if( fileA )
        {
            // Opening the file is part of the timed work. The stream gets esm_IO_AUTO instead of
            // ioTypeA, here and in the memory branch.
            esm_InFStream inL( fileL.path().c_str(), esm_IO_AUTO );
            objectL.load( inL );
        }
        else
        {
            esm_InMemStream inL( bytesL.data(), int64( bytesL.size() ), esm_IO_AUTO );
            objectL.load( inL );
        }
    }
    esm_OutMemStream outL( ioTypeA );
    outL << *objectL;
    // Sizes are compared first, so memcmp() runs only over two blocks of equal length.
    if( outL.size() != int64( bytesL.size() ) || std::memcmp( outL.data(), bytesL.data(), bytesL.size() ) != 0 )
        stateA.SkipWithError( "the model read writes other bytes" );
    finish( stateA, bytesL );
}

void memcpyFloor( benchmark::State& stateA, esm_IOType ioTypeA )
{
    const std::string& bytesL = bytesOf( ioTypeA );
    // Allocated and zero-filled before the loop, so the copies do not pay for first use of the
    // pages.
    std::vector< char > dstL( bytesL.size() );
    for( auto _ : stateA )
    {
        std::memcpy( dstL.data(), bytesL.data(), bytesL.size() );
        // Together with ClobberMemory() this keeps the compiler from dropping a copy whose result
        // nobody reads.
        benchmark::DoNotOptimize( dstL.data() );
        benchmark::ClobberMemory();
    }
    finish( stateA, bytesL );
}

// Whichever of these runs first for a form fills its bytesOf() slot, so they can be filtered or
// reordered freely.
void BM_ModelReadBinary( benchmark::State& stateA ) { read( stateA, esm_IO_BINARY, false ); }
void BM_ModelFileReadBinary( benchmark::State& stateA ) { read( stateA, esm_IO_BINARY, true ); }
void BM_ModelMemcpyBinary( benchmark::State& stateA ) { memcpyFloor( stateA, esm_IO_BINARY ); }
void BM_ModelReadText( benchmark::State& stateA ) { read( stateA, esm_IO_ASCII, false ); }
void BM_ModelFileReadText( benchmark::State& stateA ) { read( stateA, esm_IO_ASCII, true ); }
void BM_ModelMemcpyText( benchmark::State& stateA ) { memcpyFloor( stateA, esm_IO_ASCII ); }

BENCHMARK( BM_ModelReadBinary )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_ModelFileReadBinary )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_ModelMemcpyBinary )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_ModelReadText )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_ModelFileReadText )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_ModelMemcpyText )->Unit( benchmark::kMillisecond );

} // namespace
