// Reads one object of any registered class from arbitrary bytes (automatic
// mode, so text, binary and legacy headers are all reached), writes it back
// in every mode and checks the written forms: reading a binary form and
// writing it again gives the same bytes; a text form reads back (text keeps
// six digits of a float and reads tiny values through pow, so it is not
// byte-stable for every value). Every bad input must end in an ert_Error.
// Each input is also read through a pipe, a sequential stream that cannot
// tell its length: both reads must end alike (an error, or objects that write
// the same bytes). A read that takes more than 256 MiB of the library's
// memory or more than 5 s is a finding; libFuzzer's own limits (scripts/
// fuzz.sh) stop what the harness cannot see.
// Each class becomes reachable through its library's registry; classes that
// model data holds as members but that are not created by id (polygons,
// track records, reference distances), and the value types of the vector
// library (points, lines, the double matrix), are selected by a class header
// naming them and read directly. Vector maps and compact vectors that were
// read are also evaluated, clusters are fitted onto a moved copy of
// themselves with every fit kind, warps map points, spatial graphs are
// moved, copied and fitted onto moved copies, and detection records are
// applied to graphs.
// Hit loggers cluster hits with the parameters they were read with, hits are
// clustered and measured, way points reset, and tracers and features (the
// test ones stand in for the networks) run on a small image; tiled
// detectors scan it under lowered scan limits. Scalar filters take a few
// measurements, graph filters smooth a small moving graph, and revisors drive
// the recording detector on a small image. Cues are compared with
// themselves; template cues export their records, which must import again.
// Graphs are painted and take depth, object graphs are copied, cue graphs
// and graph-image relators relate (GraphCueFuzz.cpp). Networks run on images
// of their areas, network images are cut and quantised. Images and bitmaps
// that were read become every image kind and are rescaled, warped and halved.
// Perceptrons recall an input of their width, take a training step and
// paint; a layered network is also read back as a compact one.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/FStream.h"
#include "Basic/Memory.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "Basic/ReadBudget.h"
#include "FuzzSupport.h"
#include "GraphCueFuzz.h"

extern "C" int __real_open( const char* pathA, int flagsA, ... );
#include "Tensor/ClassRegistry.h"
#include "Tensor/CompactVec.h"
#include "Tensor/FloatAlt.h"
#include "Tensor/Line.h"
#include "Tensor/SmallMat.h"
#include "Tensor/SparseMat.h"
#include "Tensor/VecArr.h"
#include "Tensor/VectorMapArr.h"
#include "Geometry/ClassRegistry.h"
#include "Geometry/ClusterFit.h"
#include "Geometry/RBFMap.h"
#include "Graphics/Bitmap.h"
#include "Graphics/ClassRegistry.h"
#include "Image/ByteImage.h"
#include "Image/ClassRegistry.h"
#include "Image/FloatImage.h"
#include "Image/PyramidalImage.h"
#include "Image/RGBByteImage.h"
#include "Image/SegmLCByteImage.h"
#include "GraphPoints/ClassRegistry.h"
#include "GraphPoints/GraphFit.h"
#include "GraphPoints/GraphMetric.h"
#include "Graphics/Graphics.h"
#include "NeuralNet/BoostedClassifier.h"
#include "NeuralNet/FastMlpNet.h"
#include "NeuralNet/LearnParam.h"
#include "NeuralNet/MlpNet.h"
#include "GaborConv/ClassRegistry.h"
#include "VisualCue/CompactCue.h"
#include "VisualCue/CueArr.h"
#include "v_Detector/BoxParam.h"
#include "v_Detector/ClassRegistry.h"
#include "v_Detector/DetInfo.h"
#include "v_Detector/Pose.h"
#include "v_Detector/RefDistance.h"
#include "v_Detector/TrackInfo.h"
#include "support/VisionTestLibs.h"
#include "v_LocalFeature/Feature.h"
#include "v_LocalFeature/HitLogger.h"
#include "v_LocalFeature/Specs.h"
#include "v_LocalFeature/TiledDetector.h"
#include "v_LocalFeature/Tracer.h"
#include "v_LocalFeature/TracerRevisor.h"
#include "v_LocalFeature/WayPoint.h"
#include "support/TestDetectors.h"
#include "v_Tracker/Filter.h"
#include "v_Tracker/Flow.h"
#include "v_Tracker/MultiTracker.h"
#include "v_Tracker/PlainSim.h"
#include "v_Tracker/Range.h"
#include "v_Tracker/Revisor.h"
#include "v_Tracker/ScalarFilter.h"
#include "v_Tracker/StdTracker.h"
#include "v_Tracker/Track.h"
#include "v_IntNet/BundledConvLayer.h"
#include "v_IntNet/Image.h"
#include "v_IntNet/Int8Image.h"
#include "v_IntNet/Net.h"
#include "v_IntNet/NetStack.h"
#include "Processing/CommonDCR.h"
#include "Processing/Module.h"
#include "Tensor/ScalarOperator.h"
#include "v_LandmarkDetector/Detection.h"
#include "v_IntNet/BundledConvInt8Layer.h"
#include "v_IntNet/Int8Net.h"
#include "v_IntNet/Int8NetDetector.h"
#include "v_IntNet/PoolNormFullInt8Layer.h"
#include "v_IntNet/PoolNormFullLayer.h"
#include "v_IntNet/HmsTileMergeScanInt8Tracer.h"
#include "v_IntNet/TileMergeScanTracer.h"
#include "v_IntNet/TracerSequence.h"

namespace
{

// A name the harness lets the library open: relative, no "..", no device.
bool allowedPath( const char* pathA )
{
    return pathA != nullptr && pathA[ 0 ] != '/' && pathA[ 0 ] != '\\' && std::strstr( pathA, ".." ) == nullptr &&
           std::strchr( pathA, ':' ) == nullptr;
}

int guardedOpen( const char* pathA, int flagsA, va_list argsA )
{
    if( !allowedPath( pathA ) )
    {
        errno = EACCES;
        return -1;
    }
    const mode_t modeL = ( flagsA & O_CREAT ) != 0 ? mode_t( va_arg( argsA, int ) ) : 0;
    // Non-blocking, so that nothing but a regular file or directory is
    // waited for.
    return __real_open( pathA, flagsA | O_NONBLOCK, modeL );
}

std::string scratchS;

void removeScratch()
{
    std::error_code errorL;
    if( !scratchS.empty() ) std::filesystem::remove_all( scratchS, errorL );
}

// The scratch directory with the files that inputs may name; made on the
// first input, after the driver has read its command line.
bool setUp()
{
    std::string templL = ( std::filesystem::temp_directory_path() / "kmx_fuzz_object_XXXXXX" ).string();
    if( ::mkdtemp( templL.data() ) == nullptr || ::chdir( templL.c_str() ) != 0 )
    {
        std::perror( "fuzz_object: scratch directory" );
        std::abort();
    }
    scratchS = templL;
    std::atexit( removeScratch );
    ::unsetenv( "KMX_PATH" );
    // A reader that stops early closes the pipe under the writer.
    std::signal( SIGPIPE, SIG_IGN );
    struct File
    {
        std::string name;
        std::string content;
    };
    std::vector< File > filesL = {
        { "a.txt", "ebs_IntArr size = 2 ( 1, 2 )\n" },
        { "names.lst", "a.txt\nx1.txt\n./a.txt\n" },
        { "empty.txt", "" },
        // An image file, read by the image class its extension names.
        { "face.pgm", "P5\n2 2\n255\n\x01\x02\x03\x04" },
    };
    // Files that name files many times: x<k> holds eight references to
    // x<k-1>, so that naming x6 asks for 8^6 loads; and one larger file.
    filesL.push_back( { "x0.txt", "ebs_IntObj 1\n" } );
    for( int kL = 1; kL <= 6; ++kL )
    {
        std::string contentL = "ebs_ObjectArr size = 8\n";
        for( int iL = 0; iL < 8; ++iL ) contentL += "\"./x" + std::to_string( kL - 1 ) + ".txt\"\n";
        filesL.push_back( { "x" + std::to_string( kL ) + ".txt", contentL } );
    }
    std::string bigL = "ebs_IntArr size = 4000 (";
    for( int iL = 0; iL < 4000; ++iL ) bigL += iL > 0 ? ", 15" : " 15";
    filesL.push_back( { "big.txt", bigL + " )\n" } );
    std::filesystem::create_directory( "d" );
    for( const File& fileL : filesL )
        for( const char* dirL : { "", "d/" } )
        {
            FILE* fL = std::fopen( ( std::string( dirL ) + fileL.name ).c_str(), "wb" );
            if( fL == nullptr ) std::abort();
            std::fwrite( fileL.content.data(), 1, fileL.content.size(), fL );
            std::fclose( fL );
        }
    // Every library linked here: the image library's init runs those of
    // the bitmap, vector and kernel libraries first, the detection
    // library's those of the graph, module and vision basic libraries.
    eim_init();
    ege_init();
    egp_init();
    // The Gabor library's runs those of the cue and perceptron libraries.
    egc_init();
    vde_init();
    // The tracking library and the detection framework with the test
    // tracers, features and detector.
    vlfTestInit();
    // The network library.
    vinTestInit();
    ert_setWarningSink( []( const char* ) {} );
    // Lower floors than the standard ones refuse heavy inputs sooner, which
    // keeps the runs fast; work that the budget does not count still shows.
    ebs_ReadLimits limitsL = ebs_ReadLimits::standard();
    limitsL.objectFloor = 1 << 16;
    limitsL.byteFloor = 16 << 20;
    limitsL.fileFloor = 256;
    limitsL.fileByteFloor = 4 << 20;
    ebs_setReadLimits( limitsL );
    // Likewise scans: a detector whose plan on the small image goes beyond
    // these is refused before it evaluates anything.
    vlf_setScanLimits( { 4096, 1 << 16 } );
    return true;
}


template< class T >
std::string written( const T& valueA, esm_IOType modeA )
{
    esm_OutMemStream outL( modeA );
    valueA.write( outL );
    return std::string( reinterpret_cast< const char* >( outL.data() ), size_t( outL.size() ) );
}

// Objects that stored data holds but that their library does not create by
// id; null for every other class.
ebs_Object* makeMember( uint32 idA )
{
    switch( idA )
    {
    case ets_ID_FLOAT_POLYGON: return new ets_FloatPolygon();
    case ets_ID_INT_POLYGON: return new ets_IntPolygon();
    case vde_ID_TRACK_INFO: return new vde_TrackInfo();
    case vde_ID_REF_DISTANCE: return new vde_RefDistance();
    case vlf_ID_PATCH_SIZE: return new vlf_PatchSize();
    case vlf_ID_OPINION: return new vlf_Opinion();
    case vlf_ID_PATCH: return new vlf_Patch();
    default: return nullptr;
    }
}

// One object from the stream, as the class header says.
ebs_ObjectPtr readObject( esm_InStream& inA )
{
    ebs_ObjectPtr objectL;
    ebs_ClassId headerL;
    if( ebs_Object* memberL = makeMember( headerL.peek( inA ).id() ) )
    {
        objectL.adopt( memberL );
        inA >> *objectL;
        return objectL;
    }
    objectL.load( inA );
    return objectL;
}

ebs_ObjectPtr readBack( const std::string& bytesA )
{
    esm_InMemStream inL( bytesA.data(), int64( bytesA.size() ), esm_IO_AUTO );
    return readObject( inL );
}

// The same bytes through a pipe: a stream that learns its length only at its
// end. Small inputs fit the pipe; larger ones come from a writer thread.
ebs_ObjectPtr readSequential( const uint8_t* dataA, size_t sizeA )
{
    int fdsL[ 2 ];
    if( ::pipe2( fdsL, O_CLOEXEC ) != 0 ) std::abort();
    const bool fitsL = sizeA <= 65536 || ::fcntl( fdsL[ 1 ], F_SETPIPE_SZ, int( sizeA ) ) >= int( sizeA );
    std::thread writerL;
    auto writeAllL = [ dataA, sizeA, fdL = fdsL[ 1 ] ] {
        size_t doneL = 0;
        while( doneL < sizeA )
        {
            const ssize_t nL = ::write( fdL, dataA + doneL, sizeA - doneL );
            if( nL <= 0 ) break;
            doneL += size_t( nL );
        }
        ::close( fdL );
    };
    if( fitsL )
        writeAllL();
    else
        writerL = std::thread( writeAllL );
    struct Cleanup
    {
        int readEnd;
        std::thread& writer;
        ~Cleanup()
        {
            ::close( readEnd ); // a writer still waiting gets EPIPE
            if( writer.joinable() ) writer.join();
        }
    } cleanupL{ fdsL[ 0 ], writerL };
    esm_InFStream inL( fdsL[ 0 ], esm_IO_AUTO );
    return readObject( inL );
}

// Reads through readA, checking the limits of one read; the error of a bad
// input is kept in errorA (empty when the read succeeded).
template< class Read >
ebs_ObjectPtr limitedRead( Read readA, std::string& errorA )
{
    constexpr int64 memoryLimitL = int64( 256 ) << 20;
    constexpr double secondsLimitL = 5.0;
    const int64 baseL = ert_blockBytes();
    ert_resetPeakBlockBytes();
    const auto startL = std::chrono::steady_clock::now();
    ebs_ObjectPtr objectL;
    errorA.clear();
    try
    {
        objectL = readA();
    }
    catch( const ert_Error& errorL )
    {
        fuzzExpectBadInput( errorL );
        errorA = errorL.message();
        if( errorA.empty() ) errorA = "(empty message)";
    }
    const double secondsL = std::chrono::duration< double >( std::chrono::steady_clock::now() - startL ).count();
    const int64 peakL = ert_peakBlockBytes() - baseL;
    if( peakL > memoryLimitL || secondsL > secondsLimitL )
    {
        std::fprintf( stderr, "the read took %lld bytes and %.2f s (limits %lld bytes, %.0f s)\n", (long long)peakL, secondsL,
                      (long long)memoryLimitL, secondsLimitL );
        std::abort();
    }
    return objectL;
}

[[noreturn]] void finding( const char* whatA, const char* classA, const std::string& firstA, const std::string& secondA )
{
    std::fprintf( stderr, "%s (%s):\n--- first (%zu bytes)\n%s\n--- second (%zu bytes)\n%s\n", whatA, classA,
                  firstA.size(), firstA.c_str(), secondA.size(), secondA.c_str() );
    std::abort();
}

// A value type after its class header: read it, then write it in every mode
// and read that back; a binary form must read back and write the same bytes.
template< class V >
void checkValue( esm_InStream& inA )
{
    V valueL;
    valueL.read( inA );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY, esm_IO_BINARY_2 } )
    {
        const std::string firstL = written( valueL, modeL );
        V backL;
        try
        {
            esm_InMemStream inL( firstL.data(), int64( firstL.size() ), modeL );
            backL.read( inL );
        }
        catch( const ert_Error& errorL )
        {
            fuzzExpectBadInput( errorL );
            if( modeL == esm_IO_ASCII ) continue;
            std::fprintf( stderr, "binary form does not read back: %s\n", errorL.message() );
            finding( "binary read-back failed", valueL.classId().name(), firstL, "" );
        }
        const std::string secondL = written( backL, modeL );
        if( modeL != esm_IO_ASCII && secondL != firstL )
            finding( "binary is no fixed point", valueL.classId().name(), firstL, secondL );
    }
}

struct ValueReader
{
    uint32 id;
    void ( *check )( esm_InStream& );
};

const ValueReader valueReadersS[] = {
    { ets_ID_FLOAT_2D_VEC, checkValue< ets_Float2DVec > }, { ets_ID_FLOAT_3D_VEC, checkValue< ets_Float3DVec > },
    { ets_ID_INT_2D_VEC, checkValue< ets_Int2DVec > },     { ets_ID_INT_3D_VEC, checkValue< ets_Int3DVec > },
    { ets_ID_DOUBLE_2D_VEC, checkValue< ets_Double2DVec > }, { ets_ID_DOUBLE_3D_MAT, checkValue< ets_Double3DMat > },
    { ets_ID_LINE, checkValue< ets_Line > },
};

// True when the input starts with the class header of a value type; that
// value is then checked.
bool checkedAsValue( const uint8_t* dataA, size_t sizeA )
{
    esm_InMemStream inL( dataA, int64( sizeA ), esm_IO_AUTO );
    ebs_ClassId headerL;
    headerL.peek( inL );
    for( const ValueReader& readerL : valueReadersS )
    {
        if( readerL.id != headerL.id() ) continue;
        headerL.read( inL );
        readerL.check( inL );
        return true;
    }
    return false;
}

// A written form that the object cannot produce (a string its form cannot
// carry) is an ert_Error, not a finding.
bool tryWrite( const ebs_Object& objectA, esm_IOType modeA, std::string& bytesA )
{
    try
    {
        bytesA = written( objectA, modeA );
        return true;
    }
    catch( const ert_Error& errorL )
    {
        fuzzExpectBadInput( errorL );
        return false;
    }
}

void checkFixedPoint( const ebs_Object& objectA, esm_IOType modeA )
{
    std::string firstL;
    if( !tryWrite( objectA, modeA, firstL ) ) return;
    ebs_ObjectPtr backL;
    try
    {
        backL = readBack( firstL );
    }
    catch( const ert_Error& errorL )
    {
        fuzzExpectBadInput( errorL );
        // Text cannot carry every float (inf, nan); binary must read back.
        if( modeA != esm_IO_ASCII )
        {
            std::fprintf( stderr, "binary form does not read back: %s\n", errorL.message() );
            finding( "binary read-back failed", objectA.classId().name(), firstL, "" );
        }
        return;
    }
    if( backL.isNull() ) finding( "read back as nothing", objectA.classId().name(), firstL, "" );
    std::string secondL;
    if( !tryWrite( *backL, modeA, secondL ) )
        finding( "read-back object cannot be written", objectA.classId().name(), firstL, "" );
    if( modeA == esm_IO_ASCII ) return;
    if( secondL != firstL ) finding( "binary is no fixed point", objectA.classId().name(), firstL, secondL );
}

// The input size a vector map reads, as far as its class tells; -1 when it
// does not.
int32 mapWidth( const ebs_Object& objectA )
{
    if( const ets_FloatMat* matL = ebs_cast< ets_FloatMat >( &objectA ) ) return matL->width();
    if( const ets_SparseMat* sparseL = ebs_cast< ets_SparseMat >( &objectA ) ) return sparseL->width();
    if( const ets_CompactMat* compactL = ebs_cast< ets_CompactMat >( &objectA ) ) return compactL->width();
    if( const ets_FloatAlt* altL = ebs_cast< ets_FloatAlt >( &objectA ) ) return altL->matE.width();
    if( const ets_SparseAlt* altL = ebs_cast< ets_SparseAlt >( &objectA ) ) return altL->matE.width();
    if( const ets_CompactAlt* altL = ebs_cast< ets_CompactAlt >( &objectA ) ) return altL->matE.width();
    if( const ets_VectorMapArr* chainL = ebs_cast< ets_VectorMapArr >( &objectA ) )
        return chainL->mapCount() > 0 ? mapWidth( chainL->maps()->object( 0 ) ) : 3;
    return -1;
}

// Every fit kind (and numbers beside them) of a cluster onto a moved copy
// of itself; bad kinds end in ert_Error.
template< class C, class Alt >
void fitEveryKind( const C& clusterA, const Alt& moveA )
{
    C movedL( clusterA );
    movedL.transform( moveA );
    for( int32 kindL = 0; kindL <= 10; ++kindL )
    {
        try
        {
            clusterA.alt( movedL, ets_AltType( kindL ) );
        }
        catch( const ert_Error& errorL )
        {
            fuzzExpectBadInput( errorL );
        }
    }
}

// Clusters are fitted (a ball cluster also mirrored), and a warp maps a
// point, fitting itself first; its kernel system grows as the cube of its
// points, so only small warps are run, and those beyond the warp's limit
// (which refuses them at once).
bool evaluateGeometry( const ebs_Object& objectA )
{
    constexpr int32 largestFitL = 1 << 16;
    constexpr int32 largestWarpL = 64;
    if( const ege_Cluster2D* clusterL = ebs_cast< ege_Cluster2D >( &objectA ) )
    {
        if( clusterL->size() > largestFitL ) return true;
        fitEveryKind( *clusterL, ets_Float2DAlt( ets_Float2DVec( 3, -1 ), ets_Float2DMat( 0.5f, -1, 1, 0.5f ) ) );
        if( ebs_cast< ege_BallCluster2D >( clusterL ) != nullptr )
        {
            ege_BallCluster2D mirroredL;
            mirroredL = *clusterL;
            mirroredL.transform( ets_Float2DMat( -2, 0, 0, 1 ) );
            mirroredL.append( mirroredL );
        }
        return true;
    }
    if( const ege_Cluster3D* clusterL = ebs_cast< ege_Cluster3D >( &objectA ) )
    {
        if( clusterL->size() > largestFitL ) return true;
        ets_Float3DAlt moveL;
        moveL.matE = ets_Float3DMat( 0, -1, 0, 1, 0, 0, 0, 0, 2 );
        moveL.vecE = ets_Float3DVec( 1, 2, 3 );
        fitEveryKind( *clusterL, moveL );
        ege_rigidAlt( *clusterL, ege_Cluster2D( *clusterL ) );
        return true;
    }
    if( const ege_RBFMap2D* warpL = ebs_cast< ege_RBFMap2D >( &objectA ) )
    {
        if( warpL->srcClusterE.size() <= largestWarpL || warpL->srcClusterE.size() > ege_RBF_MAX_POINTS )
            warpL->map( ets_Float2DVec( 0.5f, -2 ) );
        return true;
    }
    if( const ege_RBFMap3D* warpL = ebs_cast< ege_RBFMap3D >( &objectA ) )
    {
        if( warpL->srcClusterE.size() <= largestWarpL || warpL->srcClusterE.size() > ege_RBF_MAX_POINTS )
            warpL->map( ets_Float3DVec( 0.5f, -2, 1 ) );
        return true;
    }
    return false;
}

// A few hits around three positions, of 2 or 10 elements (the second
// clustering step's), weights falling and tied.
void addHits( vlf_HitLogger& loggerA, int32 sizeA )
{
    for( int32 iL = 0; iL < 24; ++iL )
    {
        ets_FloatVec vL;
        vL.size( sizeA );
        vL.fill( 0.5f );
        vL[ 0 ] = float( ( iL % 3 ) * 10 + iL % 2 );
        vL[ 1 ] = float( ( iL % 3 ) * 5 - iL % 4 );
        loggerA.add( vlf_Hit( vL, float( 4 - iL / 6 ) ) );
    }
}

// A call that bad input may make raise.
template< class F >
void mayRaise( F callA )
{
    fuzzMayRaise( callA );
}

// Every cluster's average; members of different lengths may raise.
void averageAll( const vlf_HitLogger& loggerA )
{
    for( int32 cL = 0; cL < loggerA.clusterCount(); ++cL ) mayRaise( [ & ] { loggerA.avgHit( cL ); } );
}

// Loggers of the detection framework cluster with the parameters they were
// read with (in both measures), hits join a batch and are measured, way points are reset and
// tracers and features run: whatever stored data say must be safe to run.
bool evaluateScan( const ebs_Object& objectA )
{
    if( const vlf_HitLogger* loggerL = ebs_cast< vlf_HitLogger >( &objectA ) )
    {
        vlf_HitLogger copyL( *loggerL );
        addHits( copyL, 2 );
        copyL.cluster();
        averageAll( copyL );
        copyL.distanceFunction( vlf_globalDev );
        addHits( copyL, 10 );
        copyL.cluster();
        averageAll( copyL );
        return true;
    }
    if( const vlf_Hit* hitL = ebs_cast< vlf_Hit >( &objectA ) )
    {
        vlf_HitLogger loggerL;
        loggerL.collectDistanceE = 100;
        loggerL.pruneDistanceE = 50;
        addHits( loggerL, 2 );
        loggerL.add( *hitL );
        loggerL.add( *hitL );
        loggerL.cluster();
        averageAll( loggerL );
        mayRaise( [ & ] { vlf_globalDev( *hitL, *hitL ); } );
        return true;
    }
    if( const vlf_WayPoint* pointL = ebs_cast< vlf_WayPoint >( &objectA ) )
    {
        vlf_WayPoint copyL( *pointL );
        copyL.reset( copyL.posE );
        return true;
    }
    eim_ByteImage imageL( 32, 24 );
    for( int32 yL = 6; yL < 18; ++yL )
        for( int32 xL = 10; xL < 22; ++xL ) imageL.row( yL )[ xL ] = yL < 8 && xL >= 15 && xL < 17 ? 0 : 220;
    if( const vlf_Tracer* tracerL = ebs_cast< vlf_Tracer >( &objectA ) )
    {
        vlf_WayPoint pointL;
        pointL.reset( ets_Float2DVec( 12, 10 ) );
        mayRaise( [ & ] { tracerL->evaluate( imageL, pointL ); } );
        vlf_Specs specsL;
        egp_SpatialGraph graphL;
        mayRaise( [ & ] { tracerL->getSpecs( specsL ); } );
        mayRaise( [ & ] { tracerL->getRefGraph( graphL ); } );
        mayRaise( [ & ] { tracerL->sampleSize(); } );
        return true;
    }
    if( const vlf_TiledDetector* detectorL = ebs_cast< vlf_TiledDetector >( &objectA ) )
    {
        // A copy scans the small image in every quarter, whole, in a section
        // and in a region outside it; the scan limits refuse what is too
        // much work.
        vlf_TiledDetector copyL( *detectorL );
        copyL.setRollRange( -180, 360 );
        vde_DetInfoArr infoL;
        egp_SpatialGraph graphL;
        for( const ets_IntRect& regionL : { ets_IntRect(), ets_IntRect( 4, 2, 30, 22 ), ets_IntRect( 40, 40, 50, 50 ) } )
        {
            mayRaise( [ & ] { copyL.process( imageL, regionL, infoL ); } );
            for( int32 iL = 0; iL < infoL.size(); ++iL )
                mayRaise( [ & ] { copyL.detectionToGraph( infoL[ iL ], graphL ); } );
        }
        mayRaise( [ & ] { copyL.adjustConfidence( 0.5f, 0.0f, 1.0f ); } );
        return true;
    }
    if( const vlf_Feature* featureL = ebs_cast< vlf_Feature >( &objectA ) )
    {
        const vlf_Patch patchL( imageL.row( 4 ) + 8, 16, 16, imageL.width() );
        mayRaise( [ & ] { featureL->decide( patchL ); } );
        mayRaise( [ & ] { featureL->scanStep(); } );
        return true;
    }
    return false;
}

// The products a network's pass computes (at most 2^40); element-wise layers
// compute one value per output.
int64 networkWork( const ebs_Object& netA )
{
    // The product of the non-negative factors, at most 2^40.
    const auto productL = []( std::initializer_list< int64 > factorsA ) {
        int64 resultL = 1;
        for( int64 fL : factorsA )
            resultL = fL <= 0 ? 0 : ( resultL > ( int64( 1 ) << 40 ) / fL ? int64( 1 ) << 40 : resultL * fL );
        return resultL;
    };
    if( const vin_BundledConvLayer* convL = ebs_cast< vin_BundledConvLayer >( &netA ) )
        return productL( { convL->rSizeE.wE, convL->rSizeE.hE, convL->rBundleE, convL->patchSize().area() } );
    if( const vin_BundledConvPoolFwdLayer* poolL = ebs_cast< vin_BundledConvPoolFwdLayer >( &netA ) )
        return productL( { poolL->poolStepsE.wE, poolL->poolStepsE.hE, poolL->poolSizeE.wE, poolL->poolSizeE.hE,
                           poolL->rBundleE, poolL->patchSize().area() } );
    if( const vin_BundledConvInt8Layer* convL = ebs_cast< vin_BundledConvInt8Layer >( &netA ) )
        return productL( { convL->rSizeE.wE, convL->rSizeE.hE, convL->rBundleE, convL->patchSize().area() } );
    if( const vin_BundledConvPoolInt8Layer* poolL = ebs_cast< vin_BundledConvPoolInt8Layer >( &netA ) )
        return productL( { poolL->poolStepsE.wE, poolL->poolStepsE.hE, poolL->poolSizeE.wE, poolL->poolSizeE.hE,
                           poolL->rBundleE, poolL->patchSize().area() } );
    const auto poolWorkL = [ & ]( const vin_MaxPoolFields& maxA ) {
        return productL( { maxA.stepsE.wE, maxA.stepsE.hE, maxA.fBundleE, maxA.poolAreaE.wE, maxA.poolAreaE.hE } );
    };
    if( const vin_BundledMaxPoolLayer* maxL = ebs_cast< vin_BundledMaxPoolLayer >( &netA ) ) return poolWorkL( *maxL );
    if( const vin_BundledMaxPoolInt8Layer* maxL = ebs_cast< vin_BundledMaxPoolInt8Layer >( &netA ) ) return poolWorkL( *maxL );
    if( const vin_FullLayer* fullL = ebs_cast< vin_FullLayer >( &netA ) )
        return productL( { fullL->rAreaE.wE, fullL->rAreaE.hE, fullL->fAreaE.wE, fullL->fAreaE.hE } );
    if( const vin_FullInt8Layer* fullL = ebs_cast< vin_FullInt8Layer >( &netA ) )
        return productL( { fullL->rAreaE.wE, fullL->rAreaE.hE, fullL->fAreaE.wE, fullL->fAreaE.hE } );
    // A stack costs what its layers cost (its layers were checked when it was read).
    const ebs_ObjectArr* layersL = nullptr;
    if( const vin_NetStack* stackL = ebs_cast< vin_NetStack >( &netA ) ) layersL = &stackL->layerArrE;
    if( const vin_Int8NetStack* stackL = ebs_cast< vin_Int8NetStack >( &netA ) ) layersL = &stackL->layerArrE;
    if( layersL != nullptr )
    {
        int64 sumL = 0;
        for( int32 iL = 0; iL < layersL->size(); ++iL )
        {
            const int64 layerL = networkWork( layersL->object( iL ) );
            sumL = sumL + layerL > ( int64( 1 ) << 40 ) ? int64( 1 ) << 40 : sumL + layerL;
        }
        return sumL;
    }
    if( const vin_Net* netL = ebs_cast< vin_Net >( &netA ) ) return netL->rArea().area();
    return ebs_cast< vin_Int8Net >( &netA )->rArea().area();
}

// A stack without layers has no areas; its pass does nothing.
bool emptyStack( const ebs_Object& netA )
{
    const vin_NetStack* floatL = ebs_cast< vin_NetStack >( &netA );
    const vin_Int8NetStack* int8L = ebs_cast< vin_Int8NetStack >( &netA );
    if( ( floatL == nullptr || floatL->layers() > 0 ) && ( int8L == nullptr || int8L->layers() > 0 ) ) return false;
    mayRaise( [ & ] {
        if( floatL != nullptr )
            floatL->fArea();
        else
            int8L->fArea();
    } );
    return true;
}

// An 8-bit network on an image of its input area (and the fixed pair at
// offsets, in place too, with one stack), when its fields keep the work
// small.
void runInt8Network( const vin_Int8Net& netA )
{
    constexpr int64 largestL = 1 << 16;
    if( emptyStack( netA ) ) return;
    const vin_ImageSize fAreaL = netA.fArea(), rAreaL = netA.rArea();
    const int64 workL = networkWork( netA );
    if( workL > ( int64( 1 ) << 22 ) || fAreaL.area() > largestL || rAreaL.area() > largestL ) return;
    ebs_ObjectStack stackL;
    mayRaise( [ & ] {
        vin_Int8Image inL, outL;
        inL.init( fAreaL.wE, fAreaL.hE, -128, -7 );
        for( int32 iL = 0; iL < inL.size(); iL += 3 ) inL.data()[ iL ] = 127;
        outL.init( rAreaL.wE, rAreaL.hE, 0, 0 );
        netA.map( inL, outL, stackL );
        netA.activity( inL );
    } );
    vin_Int8Image inL, outL;
    inL.init( 24, 9, 5, -3 );
    outL.init( 40, 12, 0, 0 );
    mayRaise( [ & ] { netA.fwdMap( vin_Offset( 1, 2 ), vin_Offset( 3, 1 ), inL, outL, stackL ); } );
    mayRaise( [ & ] { netA.fwdMap( vin_Offset(), vin_Offset(), outL, outL, stackL ); } );
    // Every pass gives its temporaries back, also when it raises.
    if( stackL.size() != 0 )
    {
        std::fprintf( stderr, "an 8-bit pass left %i objects on the stack\n", stackL.size() );
        std::abort();
    }
}

// Networks run on images of their areas and on a fixed pair at offsets, when
// their fields keep the work small (a limit of the harness, not of the
// layers): the checks of the readers and of the passes must make every
// stored network safe to run. A float network's 8-bit twin runs too.
// Network images are cut, quantised and compared.
bool evaluateNetwork( const ebs_Object& objectA )
{
    constexpr int64 largestL = 1 << 16;
    if( const vin_Net* netL = ebs_cast< vin_Net >( &objectA ) )
    {
        mayRaise( [ & ] { netL->minWeight(); } );
        mayRaise( [ & ] { netL->maxWeight(); } );
        netL->hasNaN();
        ebs_ObjectRef twinL;
        mayRaise( [ & ] { twinL = netL->convertToInt8(); } );
        if( const vin_Int8Net* int8L = ebs_cast< vin_Int8Net >( twinL.objectPtr() ) ) runInt8Network( *int8L );
        if( emptyStack( *netL ) ) return true;
        const vin_ImageSize fAreaL = netL->fArea(), rAreaL = netL->rArea();
        const int64 workL = networkWork( *netL );
        if( workL > ( int64( 1 ) << 22 ) || fAreaL.area() > largestL || rAreaL.area() > largestL ) return true;
        mayRaise( [ & ] {
            const vin_Image inL( fAreaL, 0.5f );
            vin_Image outL( rAreaL, 0.0f );
            netL->map( inL, outL );
            ets_FloatVec vecL;
            inL.toVec( vecL );
            netL->map( vecL );
            netL->activity( inL );
        } );
        vin_Image inL( vin_ImageSize( 24, 9 ), -0.25f ), outL( vin_ImageSize( 40, 12 ), 0.0f );
        mayRaise( [ & ] { netL->fwdMap( vin_Offset( 1, 2 ), vin_Offset( 3, 1 ), inL, outL ); } );
        mayRaise( [ & ] { netL->fwdMap( vin_Offset(), vin_Offset(), outL, outL ); } );
        return true;
    }
    if( const vin_Int8Net* int8NetL = ebs_cast< vin_Int8Net >( &objectA ) )
    {
        runInt8Network( *int8NetL );
        return true;
    }
    if( const vin_Image* imageL = ebs_cast< vin_Image >( &objectA ) )
    {
        vin_Image windowL;
        mayRaise( [ & ] { imageL->getSubImage( vin_Offset( 1, 1 ), vin_ImageSize( 2, 2 ), windowL ); } );
        mayRaise( [ & ] { imageL->getSubImage( vin_Offset( 0, 1 ), ets_Int2DVec( 2, 1 ), vin_ImageSize( 2, 2 ), 2, windowL ); } );
        imageL->dot( *imageL );
        vin_Int8Image int8L;
        mayRaise( [ & ] { int8L.import( *imageL ); } );
        int8L.import( *imageL, -7 );
        return true;
    }
    if( const vin_Int8Image* int8L = ebs_cast< vin_Int8Image >( &objectA ) )
    {
        ets_FloatVec vecL;
        int8L->toFloat( vecL );
        int8L->dot( *int8L );
        vin_Int8Image windowL;
        mayRaise( [ & ] { int8L->getSubImage( vin_Offset( 1, 0 ), ets_Int2DVec( 1, 2 ), vin_ImageSize( 2, 2 ), 1, windowL ); } );
        int8 maximaL[ 1 ];
        if( int8L->width() >= 3 && int8L->height() >= 3 ) int8L->maxAt3x3( vin_Offset(), 1, maximaL );
        return true;
    }
    if( const vin_ImageArr* arrL = ebs_cast< vin_ImageArr >( &objectA ) )
    {
        arrL->min();
        arrL->max();
        arrL->hasNaN();
        vin_Int8ImageArr int8L;
        mayRaise( [ & ] { arrL->toInt8( int8L ); } );
        return true;
    }
    return ebs_cast< vin_Int8ImageArr >( &objectA ) != nullptr || ebs_cast< vin_ImageSize >( &objectA ) != nullptr;
}

// An image that was read (or a bitmap, as images take it) becomes each of
// the kinds the system works in, a pyramid of two levels, a rescaled and a
// warped copy and a mirror, and goes back into a bitmap: every such
// operation must cost what its pixels cost (an image without pixels
// nothing, whatever its other side).
bool evaluateImage( const ebs_Object& objectA )
{
    const eim_Image* imageL = ebs_cast< eim_Image >( &objectA );
    const egr_BitmapObj* bitmapL = ebs_cast< egr_BitmapObj >( &objectA );
    if( imageL == nullptr && bitmapL == nullptr ) return false;
    eim_ImagePtr kindsL[ 4 ];
    const eim_ImageType typesL[ 4 ] = { eim_BYTE_IMAGE, eim_FLOAT_IMAGE, eim_RGB_BYTE_IMAGE, eim_SEGM_LC_BYTE_IMAGE };
    for( int32 kL = 0; kL < 4; ++kL )
    {
        kindsL[ kL ].create( typesL[ kL ] );
        mayRaise( [ & ] { *kindsL[ kL ] = objectA; } );
    }
    ets_Float2DAlt altL;
    altL.setIdentity();
    altL.matE = ets_Float2DMat( 0.5f, 0.25f, -0.25f, 0.5f );
    for( const eim_ImagePtr& kindL : kindsL )
    {
        eim_ImagePtr outL;
        outL.create( kindL->classId() );
        mayRaise( [ & ] { outL->rescale( *kindL, 8, 8 ); } );
        mayRaise( [ & ] { outL->warp( *kindL, altL, 8, 8 ); } );
        mayRaise( [ & ] { outL->copy( *kindL, ets_IntRect( -2, -2, 6, 6 ) ); } );
        mayRaise( [ & ] { kindL->mirrorX(); } );
        eim_PyramidalImage pyramidL;
        pyramidL.depth( 2 );
        mayRaise( [ & ] { pyramidL = *kindL; } );
        egr_Bitmap backL;
        backL.size( egr_LONG_RGB, 0, 0, 2 );
        mayRaise( [ & ] { kindL->convertTo( backL ); } );
    }
    return true;
}

// A spatial graph that was read is moved by every group operation, copied
// into a graph of the same layout and of another, and fitted onto a moved
// copy of itself by every fit: its reader must make every stored graph safe
// to work on.
bool evaluateGraph( const ebs_Object& objectA )
{
    constexpr int32 largestGraphL = 1 << 12;
    const egp_SpatialGraph* graphL = ebs_cast< egp_SpatialGraph >( &objectA );
    if( graphL == nullptr ) return false;
    if( graphL->nodeCount() > largestGraphL ) return true;
    ets_Float3DAlt moveL;
    moveL.matE = ets_Float3DMat( 0, -1, 0, 1, 0, 0, 0, 0, 2 );
    moveL.vecE = ets_Float3DVec( 1, 2, 3 );
    egp_SpatialGraph movedL;
    movedL.transform( moveL, *graphL );
    movedL.transformAround( moveL.matE, graphL->center(), *graphL, ebs_BitField( 1 ) );
    movedL.scaleAround( 0.5f, movedL.center( ebs_BitField( 2 ) ), movedL );
    movedL.map( moveL, ebs_BitField( 0x80000000u ) );
    movedL.translate( ets_Float3DVec( -1, 0, 1 ) );
    movedL.boundingBoxXY();
    egp_SpatialGraph sameL( *graphL );
    sameL = movedL;
    egp_RawGraph rawL;
    rawL = *graphL;
    rawL.equal( movedL, egp_EQUAL_TOPOLOGY );
    for( int32 kindL = 0; kindL <= 10; ++kindL )
    {
        try
        {
            egp_commonNodeFit( *graphL, movedL, ets_AltType( kindL ) );
            egp_commonNodeFit3D( *graphL, movedL, ets_AltType( kindL ) );
        }
        catch( const ert_Error& errorL )
        {
            fuzzExpectBadInput( errorL );
        }
    }
    egp_graphSim( *graphL, movedL );
    // The warp over the common nodes: small ones fit, those beyond the
    // warp's limit are refused at once.
    if( graphL->nodeCount() <= 64 || graphL->nodeCount() > ege_RBF_MAX_POINTS )
    {
        ege_RBFMap3D warpL;
        mayRaise( [ & ] { egp_commonNodeRBFMap( *graphL, movedL, warpL, ets_RIGID, ege_RBF_THIN_PLATE_SPLINE ); } );
    }
    egp_StdRigidFit rigidL;
    for( bool dstL : { false, true } )
    {
        rigidL.limitSrcToXYE = dstL;
        rigidL.limitDstToXYE = dstL;
        rigidL.alt( *graphL, movedL );
        rigidL.limitSrcToXYE = false;
        rigidL.alt( *graphL, movedL );
    }
    return true;
}

// Detection records measure a graph: detections are ordered, tracks boxed
// and measured with their pose decomposed, box parameters and reference
// distances applied to a small graph.
bool evaluateDetection( const ebs_Object& objectA )
{
    static const egp_SpatialGraph graphS = []
    {
        egp_SpatialGraph graphL;
        for( int32 iL = 0; iL < 3; ++iL ) graphL.newNode().positionE = ets_Float3DVec( float( iL ), float( iL * iL ), 1 );
        graphL.node( 2 ).idE = 1;
        return graphL;
    }();
    auto measureL = []( const egp_SpatialGraph& graphA, const vde_BoxParam& paramA, const vde_RefDistance& distanceA )
    {
        paramA.box( graphA );
        distanceA.distance( graphA );
        for( vde_EulerConvention conventionL : { vde_EULER_ROLL_PAN_TILT, vde_EULER_ROLL_TILT_PAN } )
            vde_poseMat( vde_poseVec( graphA.principalMatE, conventionL ), conventionL );
    };
    if( const vde_DetInfoArr* arrL = ebs_cast< vde_DetInfoArr >( &objectA ) )
    {
        for( int32 orderL : { 0, 1 } ) arrL->sortedIndices( orderL );
        return true;
    }
    if( const vde_TrackInfoArr* arrL = ebs_cast< vde_TrackInfoArr >( &objectA ) )
    {
        for( const vde_TrackInfo& trackL : *arrL ) measureL( trackL.graphE, vde_BoxParam(), vde_RefDistance() );
        return true;
    }
    if( const vde_TrackInfo* trackL = ebs_cast< vde_TrackInfo >( &objectA ) )
    {
        measureL( trackL->graphE, vde_BoxParam(), vde_RefDistance() );
        return true;
    }
    if( const vde_BoxParam* paramL = ebs_cast< vde_BoxParam >( &objectA ) )
    {
        measureL( graphS, *paramL, vde_RefDistance() );
        return true;
    }
    if( const vde_RefDistance* distanceL = ebs_cast< vde_RefDistance >( &objectA ) )
    {
        measureL( graphS, vde_BoxParam(), *distanceL );
        return true;
    }
    return false;
}

// Tracking parts run as a track runs them: a scalar filter over a few
// measurements (a repeated time, a step back, a reset), a graph filter over
// a small graph that moves, collapses and turns over (its reference graph,
// when it has one of at most 4096 nodes, also against itself by plain
// similarity), a revisor with the recording detector on a small image, a
// flow started on a small textured frame and stepped on a moved one, a
// track started, stepped, injected and stepped again with the recording
// detector, and a tracker, its detector replaced by the recording one (two
// detections), through frames with hardware rectangles, without time
// stamps and with one that goes back. Flows beyond a 128-pixel patch, 8
// steps per point, 64 points or 4096 reference nodes are only read, and so
// are trackers whose parts hold one. The recording scalar filters' log, the
// scripted parts' log and the recording tracks' log are emptied after each
// input.
bool lightFlow( const ebs_Object* objectA )
{
    const vtr_GaborFlow* flowL = ebs_cast< vtr_GaborFlow >( objectA );
    if( flowL == nullptr ) return true;
    const egp_SpatialGraph* refL = ebs_cast< egp_SpatialGraph >( flowL->refGraphE.objectPtr() );
    return flowL->workWidthE <= 128 && flowL->dispIterationsE <= 8 && flowL->initClusterE.size() <= 64 &&
           ( refL == nullptr || refL->nodeCount() <= 1 << 12 );
}

// A 96 x 72 frame of texture, the second one moved by 2 pixels.
eim_ByteImage texture( int32 shiftA )
{
    eim_ByteImage imageL( 96, 72 );
    for( int32 yL = 0; yL < 72; ++yL )
        for( int32 xL = 0; xL < 96; ++xL )
        {
            const int32 uL = xL + shiftA;
            imageL.row( yL )[ xL ] = uint8( ( uL * 37 + yL * 91 + uL * yL ) % 251 );
        }
    return imageL;
}

const eim_ByteImage& texturedFrame( int32 indexA )
{
    static const eim_ByteImage framesS[ 2 ] = { texture( 0 ), texture( 2 ) };
    return framesS[ indexA ];
}

bool evaluateTracking( const ebs_Object& objectA )
{
    static const egp_SpatialGraph graphS = []
    {
        egp_SpatialGraph graphL;
        for( int32 iL = 0; iL < 5; ++iL )
        {
            egp_SpatialNode& nodeL = graphL.newNode();
            nodeL.idE = iL;
            nodeL.positionE = ets_Float3DVec( float( 10 + 7 * ( iL % 3 ) ), float( 8 + 5 * iL ), float( iL % 2 ) );
        }
        return graphL;
    }();
    if( const vtr_ScalarFilter* scalarL = ebs_cast< vtr_ScalarFilter >( &objectA ) )
    {
        ebs_ObjectPtr copyL = scalarL->clone();
        vtr_ScalarFilter& filterL = *ebs_cast< vtr_ScalarFilter >( &*copyL );
        const double timesL[] = { 0, 1, 1, 0.5, 3 };
        for( int32 iL = 0; iL < 5; ++iL )
        {
            filterL.update( timesL[ iL ], float( iL ), iL % 2 == 0 ? 1.0f : 0.25f );
            filterL.predict( timesL[ iL ] + 0.5 );
            if( iL == 2 ) filterL.reset();
        }
        vyp_RecordingScalarFilter::log().clear();
        return true;
    }
    if( const vtr_Filter* filterL = ebs_cast< vtr_Filter >( &objectA ) )
    {
        const ebs_ObjectRef* refL = nullptr;
        if( const vtr_RigidFilter* rigidL = ebs_cast< vtr_RigidFilter >( &objectA ) ) refL = &rigidL->refGraphE;
        if( const vtr_RigidPlanarFilter* planarL = ebs_cast< vtr_RigidPlanarFilter >( &objectA ) ) refL = &planarL->refGraphE;
        const egp_SpatialGraph* referenceL = refL != nullptr ? ebs_cast< egp_SpatialGraph >( refL->objectPtr() ) : nullptr;
        if( referenceL != nullptr && referenceL->nodeCount() > 1 << 12 ) return true;
        if( referenceL != nullptr ) vtr_plainSim( *referenceL, *referenceL );
        const ebs_ObjectPtr copyL = filterL->clone();
        const vtr_Filter& runL = *ebs_cast< vtr_Filter >( &*copyL );
        egp_SpatialGraph inL( graphS ), outL;
        for( int32 tL = 0; tL < 6; ++tL )
        {
            ets_Float3DAlt moveL;
            moveL.matE = tL == 3 ? ets_Float3DMat() : ets_Float3DMat( 1, -0.1f * tL, 0, 0.1f * tL, tL == 4 ? -1 : 1, 0, 0, 0, 1 );
            moveL.vecE = ets_Float3DVec( float( tL ), 2, 0 );
            inL.transform( moveL, graphS );
            mayRaise( [ & ] { runL.process( tL == 2 ? 0.0f : 0.9f, double( tL ), inL, outL ); } );
            mayRaise( [ & ] { runL.predict( double( tL ) + 0.5, outL ); } );
        }
        mayRaise( [ & ] { runL.process( 1, 7, inL, inL ); } );
        vyp_RecordingScalarFilter::log().clear();
        return true;
    }
    if( const vtr_Flow* flowL = ebs_cast< vtr_Flow >( &objectA ) )
    {
        if( !lightFlow( flowL ) ) return true;
        const ebs_ObjectPtr copyL = flowL->clone();
        const vtr_Flow& runL = *ebs_cast< vtr_Flow >( &*copyL );
        egp_SpatialGraph outL;
        mayRaise( [ & ] { runL.process( texturedFrame( 0 ), outL ); } );
        mayRaise( [ & ] { runL.init( texturedFrame( 0 ), graphS ); } );
        mayRaise( [ & ] { runL.process( texturedFrame( 1 ), outL ); } );
        mayRaise( [ & ] { runL.process( texturedFrame( 1 ), outL ); } );
        return true;
    }
    if( const vtr_Track* trackL = ebs_cast< vtr_Track >( &objectA ) )
    {
        if( const vtr_StdTrack* stdL = ebs_cast< vtr_StdTrack >( &objectA ) )
            if( !lightFlow( stdL->flowE.objectPtr() ) ) return true;
        const ebs_ObjectPtr copyL = trackL->clone();
        vtr_Track& runL = *ebs_cast< vtr_Track >( &*copyL );
        vyp_RecordingDetector detectorL;
        detectorL.answersE.append( vde_DetInfo( ets_Float3DVec( 20, 16, 2 ), 0.5f, 0, 0, 10, 0, 1 ) );
        const vtr_Range sharedL;
        runL.attachSharedData( sharedL );
        mayRaise( [ & ] { runL.init( &detectorL, texturedFrame( 0 ), graphS, 0.8f, 0, 1 ); } );
        mayRaise( [ & ] { runL.process( texturedFrame( 1 ), 1 ); } );
        mayRaise( [ & ] { runL.process( texturedFrame( 1 ), 4 ); } );
        mayRaise( [ & ] { runL.inject( texturedFrame( 0 ), graphS, -0.5f, 5 ); } );
        mayRaise( [ & ] { runL.process( texturedFrame( 0 ), 6 ); } );
        vde_TrackInfo infoL;
        mayRaise( [ & ] { runL.trackInfo( infoL ); } );
        runL.detachSharedData( sharedL );
        vyp_partLog().clear();
        vyp_RecordingScalarFilter::log().clear();
        return true;
    }
    if( const vde_Tracker* trackerL = ebs_cast< vde_Tracker >( &objectA ) )
    {
        if( const vtr_StdTracker* stdL = ebs_cast< vtr_StdTracker >( &objectA ) )
            if( !lightFlow( stdL->flowE.objectPtr() ) ) return true;
        if( const vtr_MultiTracker* multiL = ebs_cast< vtr_MultiTracker >( &objectA ) )
            if( const vtr_StdTrack* prototypeL = ebs_cast< vtr_StdTrack >( multiL->trackE.objectPtr() ) )
                if( !lightFlow( prototypeL->flowE.objectPtr() ) ) return true;
        const ebs_ObjectPtr copyL = trackerL->clone();
        vde_Tracker& runL = *ebs_cast< vde_Tracker >( &*copyL );
        vyp_RecordingDetector detectorL;
        detectorL.answersE.append( vde_DetInfo( ets_Float3DVec( 20, 16, 2 ), 0.7f, 0, 0, 10, 0, 1 ) );
        detectorL.answersE.append( vde_DetInfo( ets_Float3DVec( 60, 30, 1 ), 0.5f, 0, 0, -5, 0, 1 ) );
        if( vtr_StdTracker* stdL = ebs_cast< vtr_StdTracker >( &runL ) ) stdL->detectorE = detectorL;
        if( vtr_MultiTracker* multiL = ebs_cast< vtr_MultiTracker >( &runL ) ) multiL->detectorE = detectorL;
        const float blockL[] = { 0, 16, 10, 5, 50, 45, 10, 0, 0, 0, 50, 20, 90, 60, 190, 0, 0, 0 };
        runL.setHwResult( blockL );
        mayRaise( [ & ] { runL.setSmoothness( 0.5f ); } );
        mayRaise( [ & ] { runL.setQuality( 0.25f ); } );
        const vtr_Range sharedL;
        mayRaise( [ & ] { runL.attachSharedData( sharedL ); } );
        vde_TrackInfoArr infosL;
        const double stampsL[] = { -1, -1, 0.5, 0.75, -1, 0.25, 1, -1, -1 };
        for( int32 iL = 0; iL < 9; ++iL )
        {
            if( iL == 6 ) runL.setHwResult( nullptr );
            mayRaise( [ & ] { runL.process( texturedFrame( iL % 2 ), stampsL[ iL ], infosL ); } );
        }
        mayRaise( [ & ] { runL.detachSharedData( sharedL ); } );
        runL.reset();
        vyp_partLog().clear();
        vyp_RecordingTrack::log().clear();
        vyp_RecordingTrack::script().clear();
        vyp_RecordingScalarFilter::log().clear();
        return true;
    }
    if( const vtr_Revisor* revisorL = ebs_cast< vtr_Revisor >( &objectA ) )
    {
        const ebs_ObjectPtr copyL = revisorL->clone();
        vtr_Revisor& runL = *ebs_cast< vtr_Revisor >( &*copyL );
        vyp_RecordingDetector detectorL;
        detectorL.answersE.append( vde_DetInfo( ets_Float3DVec( 4, 4, 0.5f ), 0.5f, 0, 0, 10, 0, 1 ) );
        detectorL.answersE.append( vde_DetInfo( ets_Float3DVec( 6, 2, 1 ), 0.75f, 0, 5, 0, 0, 1 ) );
        runL.setDetector( &detectorL );
        runL.needsDetector();
        runL.setSensitivity( 0.5f );
        const eim_ByteImage imageL( 24, 16 );
        egp_SpatialGraph outL;
        mayRaise( [ & ] { runL.process( imageL, graphS, outL ); } );
        detectorL.answersE[ 0 ].actE = -1;
        mayRaise( [ & ] { runL.process( imageL, graphS, outL ); } );
        vyp_partLog().clear();
        return true;
    }
    return false;
}

// A painting target of 64 x 64 pixels that draws nothing.
class NullGraphics : public egr_Graphics
{
public:
    ebs_ObjectPtr clone() const override
    {
        ebs_ObjectPtr ptrL;
        ptrL.adopt( new NullGraphics() );
        return ptrL;
    }
    void drawBitmap( int32, int32, int32, int32, const egr_Bitmap&, int32, int32, int32, int32 ) const override {}
    void setColor( uint8, uint8, uint8 ) override {}
    void markPoint( int32, int32, int32 ) const override {}
    void drawCircle( int32, int32, int32 ) const override {}
    int32 width() const override { return 64; }
    int32 height() const override { return 64; }
};

ebs_FloatArr halves( int64 sizeA )
{
    ebs_FloatArr arrL;
    arrL.size( int32( sizeA ) );
    arrL.fill( 0.5f );
    return arrL;
}

// The weights a network's recall may create: those of the layers without
// their nodes.
int64 createdWeights( const enn_MlpNet& netA )
{
    int64 countL = 0;
    for( int32 lL = 0; lL < netA.layerCount(); ++lL )
        if( netA.layer( lL ).nodeCount() != netA.layer( lL ).outNodes() )
            countL += int64( netA.layer( lL ).inNodes() ) * netA.layer( lL ).outNodes();
    return countL;
}

// Perceptrons that were read recall an input of their width, take one
// training step and paint (when the weights their recall creates keep the
// work small: a limit of the harness); a layered network is also read back
// as a compact one, the boosted classifier votes.
bool evaluateNet( const ebs_Object& objectA )
{
    constexpr int64 largestL = 1 << 18;
    const enn_MlpLearnParam stepL( 0.5f, 0.01f, 0.5f );
    const NullGraphics graphicsL;
    if( const enn_MlpNode* nodeL = ebs_cast< enn_MlpNode >( &objectA ) )
    {
        enn_MlpNode copyL( *nodeL );
        const ebs_FloatArr inL = halves( copyL.inNodes() );
        mayRaise( [ & ] { copyL.learn( inL, 0.9f, stepL ); } );
        mayRaise( [ & ] { copyL.paint( graphicsL, 0, 0 ); } );
        return true;
    }
    if( const enn_MlpLayer* layerL = ebs_cast< enn_MlpLayer >( &objectA ) )
    {
        if( int64( layerL->inNodes() ) * layerL->outNodes() > largestL || layerL->inNodes() > largestL ||
            layerL->outNodes() > largestL )
            return true;
        enn_MlpLayer copyL( *layerL );
        const ebs_FloatArr inL = halves( copyL.inNodes() );
        mayRaise( [ & ] { copyL.recall( inL ); } );
        mayRaise( [ & ] { copyL.adapt( inL, halves( copyL.outNodes() ), 0.5f, 0.01f, 0.5f ); } );
        mayRaise( [ & ] { copyL.paint( graphicsL, 0, 0 ); } );
        return true;
    }
    if( const enn_MlpNet* netL = ebs_cast< enn_MlpNet >( &objectA ) )
    {
        if( createdWeights( *netL ) > largestL || netL->inNodes() > largestL || netL->outNodes() > largestL ) return true;
        enn_MlpNet copyL( *netL );
        const ebs_FloatArr inL = halves( copyL.inNodes() );
        mayRaise( [ & ] { copyL.recall( inL ); } );
        if( copyL.outNodes() == 1 )
            mayRaise( [ & ] { copyL.learn( inL, 0.9f, stepL ); } );
        else
            mayRaise( [ & ] { copyL.learn( inL, halves( copyL.outNodes() ), stepL ); } );
        mayRaise( [ & ] { copyL.paint( graphicsL, 0, 0 ); } );
        mayRaise( [ & ] {
            const std::string bytesL = written( *netL, esm_IO_BINARY );
            esm_InMemStream inL2( bytesL.data(), int64( bytesL.size() ), esm_IO_BINARY );
            enn_FastMlpNet fastL;
            inL2 >> fastL;
            fastL.recall( halves( fastL.inNodes() ) );
        } );
        return true;
    }
    if( const enn_FastMlpNet* fastL = ebs_cast< enn_FastMlpNet >( &objectA ) )
    {
        if( fastL->inNodes() > largestL ) return true;
        mayRaise( [ & ] { fastL->recall( halves( fastL->inNodes() ) ); } );
        mayRaise( [ & ] { fastL->paint( graphicsL, 0, 0 ); } );
        return true;
    }
    if( const enn_BoostedClassifier* boostL = ebs_cast< enn_BoostedClassifier >( &objectA ) )
    {
        mayRaise( [ & ] { boostL->floatRecall( halves( 4 ) ); } );
        return true;
    }
    return false;
}

// A tracer revisor that was read re-checks a notched square with the
// tracers it was read with: tracked where it is, off by a few pixels and
// turned, and collapsed to one point; it hands shared data to its tracers.
// Samples beyond 256 x 256 pixels are skipped (a limit of the harness, not
// of the revisor).
bool evaluateTracerRevisor( const ebs_Object& objectA )
{
    const vlf_TracerRevisor* readL = ebs_cast< vlf_TracerRevisor >( &objectA );
    if( readL == nullptr ) return false;
    const vlf_TracerRevisor revisorL( *readL );
    if( const vlf_Tracer* mainL = ebs_cast< vlf_Tracer >( revisorL.mainTracerRefE.objectPtr() ) )
    {
        vlf_PatchSize sizeL;
        mayRaise( [ & ] { sizeL = mainL->sampleSize(); } );
        if( int64( sizeL.widthE ) * sizeL.heightE > 256 * 256 ) return true;
    }
    eim_ByteImage imageL( 48, 40 );
    for( int32 yL = 12; yL < 28; ++yL )
        for( int32 xL = 16; xL < 32; ++xL ) imageL.row( yL )[ xL ] = yL < 16 && xL >= 22 && xL < 26 ? 0 : 220;
    egp_SpatialGraph inL;
    for( int32 iL = 0; iL < 3; ++iL )
    {
        egp_SpatialNode& nodeL = inL.newNode();
        nodeL.idE = iL;
        nodeL.positionE = ets_Float3DVec( float( 20 + 8 * iL ), 20, float( iL ) );
    }
    egp_SpatialGraph outL;
    mayRaise( [ & ] { revisorL.process( imageL, inL, outL ); } );
    ets_Float3DAlt moveL;
    moveL.matE = ets_Float3DMat( 0.9f, -0.3f, 0, 0.3f, 0.9f, 0, 0, 0, 1 );
    moveL.vecE = ets_Float3DVec( 3, -2, 0 );
    egp_SpatialGraph movedL;
    movedL.transform( moveL, inL );
    movedL.principalMatE = vde_poseMat( ets_Float3DVec( 10, -20, 30 ), vde_EULER_ROLL_TILT_PAN );
    mayRaise( [ & ] { revisorL.process( imageL, movedL, movedL ); } );
    for( int32 iL = 0; iL < inL.nodeCount(); ++iL ) inL.position( iL ) = ets_Float3DVec( 24, 20, 0 );
    mayRaise( [ & ] { revisorL.process( imageL, inL, outL ); } );
    vlf_TracerRevisor sharingL( revisorL );
    const vlf_HitLogger sharedL;
    mayRaise( [ & ] { sharingL.attachSharedData( sharedL ); } );
    mayRaise( [ & ] { sharingL.detachSharedData( sharedL ); } );
    return true;
}

// The scan step a tile-merge tracer tiles with (the f area, else its tile
// net's front area), 0 x 0 without one; a sequence takes its first member's.
vin_ImageSize tilingStep( const ebs_Object& tracerA )
{
    vin_ImageSize stepL;
    mayRaise( [ & ] {
        if( const auto* floatL = ebs_cast< vin_TileMergeScanTracer >( &tracerA ) )
        {
            if( const vin_Net* netL = ebs_cast< vin_Net >( floatL->tileNetE.objectPtr() ) ) stepL = netL->fArea();
        }
        else if( const auto* int8L = ebs_cast< vin_TileMergeScanInt8Tracer >( &tracerA ) )
        {
            if( int8L->tileNet() != nullptr ) stepL = int8L->tileNet()->fArea();
        }
        else if( const auto* hmsL = ebs_cast< vin_HmsTileMergeScanInt8Tracer >( &tracerA ) )
        {
            if( hmsL->fAreaE.wE != 0 )
                stepL = hmsL->fAreaE;
            else if( hmsL->tileNet() != nullptr )
                stepL = hmsL->tileNet()->fArea();
        }
        else if( const auto* sequenceL = ebs_cast< vin_TracerSequence >( &tracerA ) )
            for( int32 iL = 0; iL < sequenceL->tracerArrE.size() && stepL.area() == 0; ++iL )
                if( const ebs_Object* memberL = sequenceL->tracerArrE[ iL ].objectPtr() ) stepL = tilingStep( *memberL );
    } );
    return stepL;
}

// The products of a network's pass, 0 without one.
int64 workOf( const ebs_Object* netA )
{
    return netA != nullptr && !emptyStack( *netA ) ? networkWork( *netA ) : 0;
}

// A bound of the products the harness makes a tracer compute: every member
// of a sequence, each tiling at most 34 x 26 tiles (steps of 1 on the small
// image) twice, 24 evaluations of four tiles and a merge; at most 2^40.
int64 tilingWork( const ebs_Object& tracerA )
{
    const ebs_Object *tileL = nullptr, *mergeL = nullptr;
    if( const auto* floatL = ebs_cast< vin_TileMergeScanTracer >( &tracerA ) )
    {
        tileL = ebs_cast< vin_Net >( floatL->tileNetE.objectPtr() );
        mergeL = ebs_cast< vin_Net >( floatL->mergeNetE.objectPtr() );
    }
    else if( const auto* int8L = ebs_cast< vin_TileMergeScanInt8Tracer >( &tracerA ) )
    {
        tileL = int8L->tileNet();
        mergeL = int8L->mergeNet();
    }
    else if( const auto* hmsL = ebs_cast< vin_HmsTileMergeScanInt8Tracer >( &tracerA ) )
    {
        tileL = hmsL->tileNet();
        mergeL = hmsL->mergeNet();
    }
    else if( const auto* sequenceL = ebs_cast< vin_TracerSequence >( &tracerA ) )
    {
        int64 sumL = 0;
        for( int32 iL = 0; iL < sequenceL->tracerArrE.size(); ++iL )
            if( const ebs_Object* memberL = sequenceL->tracerArrE[ iL ].objectPtr() )
                sumL = std::min( sumL + tilingWork( *memberL ), int64( 1 ) << 40 );
        return sumL;
    }
    return std::min( workOf( tileL ) * ( 2 * 34 * 26 + 96 ) + 24 * workOf( mergeL ), int64( 1 ) << 40 );
}

// Tracers that tile a scan (and sequences of them) are tiled for the grid of
// their step over a small image, with regions of interest and without, and
// evaluated at corner and inner grid points, off the grid and at a position
// that is no number; a tiling of the wrong step must fail and leave
// evaluations raising, never reading old or missing tiles.
bool evaluateTiling( const ebs_Object& objectA )
{
    if( ebs_cast< vin_TileMergeScanTracer >( &objectA ) == nullptr &&
        ebs_cast< vin_TileMergeScanInt8Tracer >( &objectA ) == nullptr &&
        ebs_cast< vin_HmsTileMergeScanInt8Tracer >( &objectA ) == nullptr &&
        ebs_cast< vin_TracerSequence >( &objectA ) == nullptr )
        return false;
    const ebs_ObjectPtr copyL = objectA.clone();
    vlf_Tracer& tracerL = static_cast< vlf_Tracer& >( *copyL );
    eim_ByteImage imageL( 32, 24 );
    for( int32 yL = 0; yL < 24; ++yL )
        for( int32 xL = 0; xL < 32; ++xL ) imageL.row( yL )[ xL ] = uint8( 7 * xL + 13 * yL );
    const vin_ImageSize stepL = tilingStep( tracerL );
    const int32 wL = stepL.wE > 0 ? stepL.wE : 4, hL = stepL.hE > 0 ? stepL.hE : 4;
    const int32 nxL = wL <= 32 ? 32 / wL : 1, nyL = hL <= 24 ? 24 / hL : 1;
    // The harness bounds the work, not the tracer.
    const bool affordableL = tilingWork( tracerL ) <= ( int64( 1 ) << 25 );
    ets_IntRectArr noRegionsL, regionsL;
    regionsL.size( 1 );
    regionsL[ 0 ] = ets_IntRect( 4, 2, 20, 14 );
    const float nanL = std::numeric_limits< float >::quiet_NaN();
    const ets_Float2DVec pointsL[] = {
        ets_Float2DVec( 0, 0 ),
        ets_Float2DVec( float( wL * nxL ), float( hL * nyL ) ),
        ets_Float2DVec( float( wL * ( nxL / 2 ) ), float( hL * ( nyL / 2 ) ) ),
        ets_Float2DVec( float( -wL ), 0 ),
        ets_Float2DVec( 0, float( hL * ( nyL + 1 ) ) ),
        ets_Float2DVec( nanL, 4 ),
    };
    const auto evaluateAllL = [ & ] {
        for( const ets_Float2DVec& posL : pointsL )
        {
            vlf_WayPoint pointL;
            pointL.reset( posL );
            mayRaise( [ & ] { tracerL.evaluate( imageL, pointL ); } );
        }
    };
    if( affordableL )
    {
        evaluateAllL();
        for( const ets_IntRectArr* listL : { &regionsL, &noRegionsL } )
        {
            mayRaise( [ & ] { tracerL.initTiling( imageL, -wL, -hL, wL, hL, nxL + 1, nyL + 1, 0, *listL ); } );
            evaluateAllL();
        }
        mayRaise( [ & ] { tracerL.initTiling( imageL, 0, 0, wL + 1, hL, nxL, nyL, 0, regionsL ); } );
        evaluateAllL();
    }
    vlf_Specs specsL;
    egp_SpatialGraph graphL;
    mayRaise( [ & ] { tracerL.getSpecs( specsL ); } );
    mayRaise( [ & ] { tracerL.getRefGraph( graphL ); } );
    mayRaise( [ & ] { tracerL.sampleSize(); } );
    return true;
}

// A landmark detector that was read places its nodes on a small frame with
// face graphs made of its reference graph: where it is, moved, turned and
// mirrored, with its first node missing and collapsed onto one point; into
// a detection of its ids and into one that lacks the last. Networks whose
// areas or work go beyond the harness's limits are skipped (not a limit of
// the detector).
bool evaluateLandmarkDetector( const ebs_Object& objectA )
{
    const vtp_Detector* detectorL = ebs_cast< vtp_Detector >( &objectA );
    if( detectorL == nullptr ) return false;
    detectorL->allowMirroring();
    eim_ByteImage imageL( 48, 40 );
    for( int32 yL = 0; yL < imageL.height(); ++yL )
        for( int32 xL = 0; xL < imageL.width(); ++xL ) imageL.row( yL )[ xL ] = uint8( ( xL * 7 + yL * 13 ) & 0xff );
    const vin_Int8NetDetector* readL = ebs_cast< vin_Int8NetDetector >( detectorL );
    if( readL == nullptr )
    {
        vtp_Detection detectionL;
        mayRaise( [ & ] { detectorL->process( imageL, egp_SpatialGraph(), detectionL ); } );
        return true;
    }
    const vin_Int8NetDetector copyL( *readL );
    if( copyL.idCount() > 256 ) return true;
    if( const vin_Int8Net* netL = ebs_cast< vin_Int8Net >( copyL.netE.objectPtr() ) )
    {
        constexpr int64 largestL = 1 << 16;
        bool smallL = false;
        mayRaise( [ & ] {
            smallL = netL->fArea().area() <= largestL && netL->rArea().area() <= largestL &&
                     networkWork( *netL ) <= ( int64( 1 ) << 22 );
        } );
        if( !smallL ) return true;
    }
    egp_SpatialGraph faceL;
    if( const egp_SpatialGraph* refL = ebs_cast< egp_SpatialGraph >( copyL.refGraphE.objectPtr() ) ) faceL = *refL;
    vtp_Detection detectionL, lackingL;
    for( int32 iL = 0; iL < copyL.idCount(); ++iL )
    {
        detectionL.idArrE.append( copyL.id( iL ) );
        if( iL + 1 < copyL.idCount() ) lackingL.idArrE.append( copyL.id( iL ) );
    }
    detectionL.detArrE.size( detectionL.idArrE.size() );
    lackingL.detArrE.size( lackingL.idArrE.size() );
    mayRaise( [ & ] { copyL.process( imageL, faceL, detectionL ); } );
    ets_Float3DAlt moveL;
    moveL.matE = ets_Float3DMat( 1.8f, -0.6f, 0, 0.6f, 1.8f, 0, 0, 0, 2 );
    moveL.vecE = ets_Float3DVec( 24, 20, 0 );
    egp_SpatialGraph movedL;
    movedL.transform( moveL, faceL );
    movedL.principalMatE = vde_poseMat( ets_Float3DVec( 10, -20, 30 ), vde_EULER_ROLL_TILT_PAN );
    mayRaise( [ & ] { copyL.process( imageL, movedL, detectionL ); } );
    mayRaise( [ & ] { copyL.process( imageL, movedL, lackingL ); } );
    moveL.matE = ets_Float3DMat( -1.5f, 0, 0, 0, 1.5f, 0, 0, 0, 1.5f );
    egp_SpatialGraph mirroredL;
    mirroredL.transform( moveL, faceL );
    mayRaise( [ & ] { copyL.process( imageL, mirroredL, detectionL ); } );
    egp_SpatialGraph partL;
    for( int32 iL = 0; iL < movedL.nodeCount(); ++iL )
    {
        if( copyL.idCount() > 0 && movedL.node( iL ).idE == copyL.id( 0 ) ) continue;
        egp_SpatialNode& nodeL = partL.newNode();
        nodeL.idE = movedL.node( iL ).idE;
        nodeL.positionE = movedL.position( iL );
    }
    mayRaise( [ & ] { copyL.process( imageL, partL, detectionL ); } );
    for( int32 iL = 0; iL < movedL.nodeCount(); ++iL ) movedL.position( iL ) = ets_Float3DVec( 24, 20, 0 );
    mayRaise( [ & ] { copyL.process( imageL, movedL, detectionL ); } );
    const eim_FloatImage floatL( 4, 4 );
    mayRaise( [ & ] { copyL.process( floatL, faceL, detectionL ); } );
    return true;
}

// A cue that was read is compared with itself (directly and through the
// compact cue relator); a compact cue or cue array also exports its record,
// which must import again and compare with itself.
bool evaluateCue( const ebs_Object& objectA )
{
    const evc_Cue* cueL = ebs_cast< evc_Cue >( &objectA );
    if( cueL == nullptr ) return false;
    mayRaise( [ & ] { cueL->sim( *cueL ); } );
    mayRaise( [ & ] { evc_CompactCueRelator().sim( *cueL, *cueL ); } );
    if( ebs_cast< evc_CompactCue >( cueL ) == nullptr && ebs_cast< evc_CueArr >( cueL ) == nullptr ) return true;
    std::vector< uint32 > recordL;
    try
    {
        recordL.resize( size_t( cueL->exportSize() ) );
        cueL->exportArr( recordL.data(), int32( recordL.size() ) );
    }
    catch( const ert_Error& errorL )
    {
        // An array may hold cues without a record.
        fuzzExpectBadInput( errorL );
        return true;
    }
    ebs_ObjectPtr backL;
    backL.create( cueL->classId() );
    try
    {
        static_cast< evc_Cue& >( *backL ).importArr( recordL.data(), int32( recordL.size() ) );
    }
    catch( const ert_Error& errorL )
    {
        fuzzExpectBadInput( errorL );
        finding( "an exported record does not import", cueL->classId().name(), errorL.message(), "" );
    }
    mayRaise( [ & ] { evc_sim( recordL.data(), int32( recordL.size() ), recordL.data(), int32( recordL.size() ) ); } );
    return true;
}

// The module framework: a carrier that was read goes through its memory
// image, which must read back and write the same bytes, is copied and asked
// for its values; a module that was read (a clone) takes every command it
// accepts with argument blocks of the commands' layouts, then a small grey
// and a small colour carrier holding a face graph (which the landmarker
// refines), and hands out results until one is not approved (at most 64).
bool evaluateModule( const ebs_Object& objectA )
{
    if( const epi_CommonDCR* carrierL = ebs_cast< epi_CommonDCR >( &objectA ) )
    {
        std::vector< uint8 > memL;
        try
        {
            memL.resize( size_t( carrierL->writeMemSize() ) );
            carrierL->writeToMem( memL.data(), int32( memL.size() ) );
        }
        catch( const ert_Error& errorL )
        {
            fuzzExpectBadInput( errorL );
            return true;
        }
        epi_CommonDCR backL;
        try
        {
            backL.readFromMem( memL.data(), int32( memL.size() ) );
        }
        catch( const ert_Error& errorL )
        {
            fuzzExpectBadInput( errorL );
            finding( "a carrier's memory image does not read back", "epi_CommonDCR", errorL.message(), "" );
        }
        std::vector< uint8 > againL( size_t( backL.writeMemSize() ) );
        backL.writeToMem( againL.data(), int32( againL.size() ) );
        if( againL != memL ) finding( "a carrier's memory image is no fixed point", "epi_CommonDCR", "", "" );
        epi_CommonDCR copyL;
        mayRaise( [ & ] { copyL.copy( backL ); } );
        mayRaise( [ & ] { backL.imageID(); } );
        mayRaise( [ & ] { backL.imageTag(); } );
        mayRaise( [ & ] { backL.classConfidence( 1 ); } );
        return true;
    }
    const epi_Module* moduleL = ebs_cast< epi_Module >( &objectA );
    if( moduleL == nullptr ) return false;
    const ebs_ObjectPtr copyL = moduleL->clone();
    epi_Module& runL = *ebs_cast< epi_Module >( &*copyL );
    const float floatsL[] = { 0, 8, 2, 3, 14, 7, 10, 0, 0, 0 };
    const int32 regionL[] = { 1, 1, 12, 6 };
    for( const char* commandL : { "set range", "set scale range", "set roll", "set roll range", "set pan range",
                                  "set tilt range", "set region", "set sensitivity", "set conf thresh", "set hw result",
                                  "set smoothness", "set quality", "set max objects" } )
        if( runL.canExecute( commandL ) )
        {
            const bool intsL = commandL == std::string( "set region" ) || commandL == std::string( "set max objects" );
            mayRaise( [ & ] { runL.execute( commandL, intsL ? static_cast< const void* >( regionL ) : floatsL ); } );
        }
    static const std::vector< uint8 > frameS( 16 * 8 * 3 / 2, 100 );
    for( epi_ImageFormatType formatL : { epi_GRAY_BYTE, epi_YUV_420_888_NV21 } )
    {
        epi_CommonDCR carrierL;
        const uint8* vuL = frameS.data() + 16 * 8;
        carrierL.putImage( 16, 8, frameS.data(), 1, 16, vuL + 1, 2, 16, vuL, 2, 16, formatL );
        carrierL.setAcquisitionTime( 0.5 );
        egp_SpatialGraph& faceL =
            static_cast< egp_SpatialGraph& >( carrierL.set( epi_MAIN_SPATIAL_GRAPH, egp_SpatialGraph::staticClassId() ) );
        for( int32 iL = 0; iL < 5; ++iL )
        {
            egp_SpatialNode& nodeL = faceL.newNode();
            nodeL.idE = iL;
            nodeL.positionE = ets_Float3DVec( float( 3 + 2 * iL ), float( 2 + ( iL * iL ) % 5 ), float( iL % 2 ) );
        }
        carrierL.approved( true );
        mayRaise( [ & ] {
            runL.in( carrierL );
            for( int32 iL = 0; iL < 64 && runL.out().approved(); ++iL ) {}
        } );
    }
    return true;
}

// Scalar operators map a few values, through any reading of their tables or
// expressions; a landmark detection takes a candidate in every row (and
// refuses one outside them).
bool evaluateOperators( const ebs_Object& objectA )
{
    if( const ets_ScalarOperator* opL = ebs_cast< ets_ScalarOperator >( &objectA ) )
    {
        for( float xL : { 0.0f, 1.0f, -2.5f, 1e30f, -1e-30f, std::numeric_limits< float >::infinity(),
                          std::numeric_limits< float >::quiet_NaN() } )
            mayRaise( [ & ] { opL->map( xL ); } );
        return true;
    }
    const vtp_Detection* detectionL = ebs_cast< vtp_Detection >( &objectA );
    if( detectionL == nullptr ) return false;
    vtp_Detection copyL( *detectionL );
    const int32 rowsL = copyL.detArrE.size() < 64 ? copyL.detArrE.size() : 64;
    for( int32 iL = -1; iL <= rowsL; ++iL ) mayRaise( [ & ] { copyL.add( iL, 1, 2, 3, 4, 5 ); } );
    return true;
}

// Maps and compact vectors read from the input are evaluated as well: the
// checks of their readers must make every stored one safe to run.
void evaluate( const ebs_Object& objectA )
{
    constexpr int32 largestL = 1 << 16; // input vectors the harness is willing to build
    try
    {
        // One row per family of classes, the first that takes the object
        // works on it; a new family is one more row.
        static bool ( *const evaluatorsL[] )( const ebs_Object& ) = {
            evaluateTracerRevisor,
            evaluateTiling,
            evaluateLandmarkDetector,
            fuzzEvaluateGraphsAndCues,
            evaluateGeometry,
            evaluateGraph,
            evaluateDetection,
            evaluateScan,
            evaluateTracking,
            evaluateCue,
            evaluateNetwork,
            evaluateImage,
            evaluateNet,
            evaluateModule,
            evaluateOperators,
        };
        for( bool ( *evaluatorL )( const ebs_Object& ) : evaluatorsL )
            if( evaluatorL( objectA ) ) return;
        if( const ets_CompactVec* compactL = ebs_cast< ets_CompactVec >( &objectA ) )
        {
            if( compactL->size() > largestL ) return;
            ets_FloatVec xL;
            xL.size( compactL->size() );
            xL.fill( 0.25f );
            compactL->dot( xL.data() );
            ets_FloatVec decodedL;
            decodedL = objectA;
            return;
        }
        if( const ets_VectorMap2D* map2L = ebs_cast< ets_VectorMap2D >( &objectA ) )
        {
            map2L->map( ets_Float2DVec( 0.5f, -2 ) );
            return;
        }
        if( const ets_VectorMap3D* map3L = ebs_cast< ets_VectorMap3D >( &objectA ) )
        {
            map3L->map( ets_Float3DVec( 0.5f, -2, 1 ) );
            return;
        }
        const ets_VectorMap* mapL = ebs_cast< ets_VectorMap >( &objectA );
        if( mapL == nullptr ) return;
        const int32 widthL = mapWidth( objectA );
        for( int32 sizeL : { widthL, 0, 3 } )
        {
            if( sizeL < 0 || sizeL > largestL ) continue;
            ets_FloatVec inL;
            inL.size( sizeL );
            inL.fill( 0.5f );
            try
            {
                mapL->map( inL );
            }
            catch( const ert_Error& errorL )
            {
                fuzzExpectBadInput( errorL );
            }
        }
    }
    catch( const ert_Error& errorL )
    {
        fuzzExpectBadInput( errorL );
    }
}

} // namespace

extern "C" int __wrap_open( const char* pathA, int flagsA, ... )
{
    va_list argsL;
    va_start( argsL, flagsA );
    const int fdL = guardedOpen( pathA, flagsA, argsL );
    va_end( argsL );
    return fdL;
}

// The same guard under the large-file name (on 64-bit hosts the same call).
extern "C" int __wrap_open64( const char* pathA, int flagsA, ... ) __attribute__( ( alias( "__wrap_open" ) ) );

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* dataA, size_t sizeA )
{
    static const bool setUpS = setUp();
    (void)setUpS;
    try
    {
        if( checkedAsValue( dataA, sizeA ) ) return 0;
    }
    catch( const ert_Error& errorL )
    {
        fuzzExpectBadInput( errorL );
        return 0;
    }
    const std::string inputL( reinterpret_cast< const char* >( dataA ), sizeA );
    std::string errorL;
    ebs_ObjectPtr objectL = limitedRead( [ & ] { return readBack( inputL ); }, errorL );
    std::string sequentialErrorL;
    ebs_ObjectPtr sequentialL = limitedRead( [ & ] { return readSequential( dataA, sizeA ); }, sequentialErrorL );
    // The two reads end alike. The read budget counts blocks, and a stream
    // of unknown length grows its arrays step by step, so near its limits
    // one read may be refused where the other is not.
    const bool budgetL = errorL.find( "ebs_ReadBudget::check" ) != std::string::npos ||
                         sequentialErrorL.find( "ebs_ReadBudget::check" ) != std::string::npos;
    if( budgetL && errorL.empty() != sequentialErrorL.empty() ) return 0;
    if( errorL.empty() != sequentialErrorL.empty() )
        finding( "memory and sequential reads differ", errorL.empty() ? "sequential read failed" : "memory read failed",
                 errorL, sequentialErrorL );
    if( objectL.isNull() != sequentialL.isNull() ) finding( "one read gives no object", "", "", "" );
    if( objectL.isNull() ) return 0;
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        std::string memoryBytesL;
        std::string sequentialBytesL;
        const bool memoryWrittenL = tryWrite( *objectL, modeL, memoryBytesL );
        const bool sequentialWrittenL = tryWrite( *sequentialL, modeL, sequentialBytesL );
        if( memoryWrittenL != sequentialWrittenL || memoryBytesL != sequentialBytesL )
            finding( "memory and sequential reads write differently", objectL->classId().name(), memoryBytesL,
                     sequentialBytesL );
    }
    try
    {
        // Named files are loaded so that what is written is what was read.
        objectL->embed();
    }
    catch( const ert_Error& errorL )
    {
        fuzzExpectBadInput( errorL );
        return 0;
    }
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY, esm_IO_BINARY_2 } ) checkFixedPoint( *objectL, modeL );
    evaluate( *objectL );
    return 0;
}
