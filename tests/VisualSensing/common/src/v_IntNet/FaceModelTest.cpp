// The first face model (models/face/): its networks against numpy, its
// quantisation against the library's conversion, and its detector on real
// photographs and on scenes of held-out faces.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Basic/FStream.h"
#include "Basic/Memory.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "Image/ByteImage.h"
#include "IntNetTest.h"
#include "fixtures/FaceModelFixtures.h"
#include "v_IntNet/Int8Net.h"
#include "v_IntNet/NetStack.h"
#include "v_IntNet/NetTracer.h"
#include "v_LocalFeature/ScanGeometry.h"
#include "v_LocalFeature/Specs.h"
#include "v_LocalFeature/TiledDetector.h"

namespace
{

using FaceModelTest = IntNetTest;
namespace fx = faceModelFixtures;

std::string modelFile( const char* nameA )
{
    return std::string( KMX_FACE_MODEL_DIR ) + "/" + nameA;
}

std::string fileBytes( const std::string& pathA )
{
    std::string bytesL;
    if( std::FILE* fL = std::fopen( pathA.c_str(), "rb" ) )
    {
        char bufL[ 65536 ];
        for( size_t nL; ( nL = std::fread( bufL, 1, sizeof( bufL ), fL ) ) > 0; ) bytesL.append( bufL, nL );
        std::fclose( fL );
    }
    return bytesL;
}

template< class T >
T readModel( const char* nameA )
{
    T objectL;
    readInto( objectL, fileBytes( modelFile( nameA ) ), esm_IO_ASCII );
    return objectL;
}

const vlf_TiledDetector& detector()
{
    static const vlf_TiledDetector detectorS = readModel< vlf_TiledDetector >( "face_detector.txt" );
    return detectorS;
}

const vin_NetTracer& tracer( bool localA )
{
    const ebs_ObjectRef& refL = localA ? detector().localTracerE : detector().scanTracerE;
    return static_cast< const vin_NetTracer& >( refL.object( vin_NetTracer::staticClassId() ) );
}

// The float detector the generator trained, before quantisation.
const vlf_TiledDetector& floatDetector()
{
    static const vlf_TiledDetector detectorS = readModel< vlf_TiledDetector >( "face_detector_float.txt" );
    return detectorS;
}

const vin_NetStack& floatNet( bool localA )
{
    const ebs_ObjectRef& refL = localA ? floatDetector().localTracerE : floatDetector().scanTracerE;
    const vin_NetTracer& tracerL = static_cast< const vin_NetTracer& >( refL.object( vin_NetTracer::staticClassId() ) );
    return static_cast< const vin_NetStack& >( tracerL.netE.object( vin_NetStack::staticClassId() ) );
}

const vin_Int8Net& int8Net( bool localA )
{
    return static_cast< const vin_Int8Net& >( tracer( localA ).netE.object( vin_Int8Net::staticClassId() ) );
}

eim_ByteImage photo( const char* nameA )
{
    eim_ByteImage imageL;
    imageL.readFile( modelFile( ( std::string( "images/" ) + nameA ).c_str() ).c_str() );
    return imageL;
}

// The held-out patch i as the tracer feeds an 8-bit and a float network.
const uint8* patchBytes( int32 iA )
{
    static const eim_ByteImage patchesS = photo( "heldout_patches.pgm" );
    return patchesS.data() + int64( iA ) * fx::patchSide * fx::patchSide;
}

} // namespace

// Both 8-bit networks give numpy's elements for every held-out patch, the
// float networks numpy's bits.
TEST_F( FaceModelTest, NetworksMatchNumpyBitForBit )
{
    for( bool localL : { false, true } )
    {
        SCOPED_TRACE( localL ? "local network" : "scan network" );
        const vin_Int8Net& netL = int8Net( localL );
        const vin_NetStack& floatL = floatNet( localL );
        const int8* int8OutL = localL ? fx::localInt8Outputs : fx::scanInt8Outputs;
        const uint32* floatBitsL = localL ? fx::localFloatOutputBits : fx::scanFloatOutputBits;
        ebs_ObjectStack stackL;
        vin_Int8Image inL, outL;
        vin_Image floatInL( vin_ImageSize( fx::patchSide, fx::patchSide ) );
        vin_Image floatOutL( floatL.rArea(), 0.0f );
        inL.init( fx::patchSide, fx::patchSide, 0, -7 );
        outL.init( fx::outputCount, 1, 0, 0 );
        int32 int8DiffL = 0, floatDiffL = 0;
        for( int32 pL = 0; pL < fx::patchCount; ++pL )
        {
            const uint8* bytesL = patchBytes( pL );
            for( int32 iL = 0; iL < fx::patchSide * fx::patchSide; ++iL )
            {
                inL.data()[ iL ] = int8( int32( bytesL[ iL ] ) - 128 );
                floatInL.data()[ iL ] = ( float( bytesL[ iL ] ) - 128.0f ) * 0.0078f;
            }
            netL.map( inL, outL, stackL );
            floatL.map( floatInL, floatOutL );
            EXPECT_EQ( outL.expE, fx::outputExp );
            for( int32 kL = 0; kL < fx::outputCount; ++kL )
            {
                int8DiffL += outL.data()[ kL ] != int8OutL[ pL * fx::outputCount + kL ];
                uint32 bitsL;
                std::memcpy( &bitsL, floatOutL.data() + kL, 4 );
                floatDiffL += bitsL != floatBitsL[ pL * fx::outputCount + kL ];
            }
        }
        EXPECT_EQ( int8DiffL, 0 );
        EXPECT_EQ( floatDiffL, 0 );
    }
}

// The library's conversion of the float networks gives the model's 8-bit
// networks byte for byte.
TEST_F( FaceModelTest, FloatNetworksQuantiseToTheModel )
{
    for( bool localL : { false, true } )
    {
        const ebs_ObjectRef convertedL = floatNet( localL ).convertToInt8();
        EXPECT_EQ( writeToString( *convertedL.objectPtr(), esm_IO_BINARY ),
                   writeToString( int8Net( localL ), esm_IO_BINARY ) )
            << ( localL ? "local network" : "scan network" );
    }
}

// The 8-bit model text is the library's own (it writes it back unchanged;
// the float one keeps nine digits, so that its weights read back exactly),
// the binary forms read back to the same models, and the tracers carry what
// the detector's users read: specs with a reference distance, the graph of
// eyes, nose and mouth, the patch size.
TEST_F( FaceModelTest, ModelFormsAgree )
{
    const std::string textL = fileBytes( modelFile( "face_detector.txt" ) );
    EXPECT_EQ( writeToString( detector(), esm_IO_ASCII ), textL );
    for( const vlf_TiledDetector* detectorL : { &detector(), &floatDetector() } )
    {
        vlf_TiledDetector backL;
        readInto( backL, writeToString( *detectorL, esm_IO_BINARY ), esm_IO_BINARY );
        EXPECT_EQ( writeToString( backL, esm_IO_ASCII ), writeToString( *detectorL, esm_IO_ASCII ) );
    }
    for( bool localL : { false, true } )
    {
        vlf_Specs specsL;
        tracer( localL ).getSpecs( specsL );
        EXPECT_GT( specsL.refDistanceE.valueE, 0.0f );
        egp_SpatialGraph graphL;
        tracer( localL ).getRefGraph( graphL );
        EXPECT_EQ( graphL.nodeCount(), 4 );
        EXPECT_EQ( tracer( localL ).sampleSize().widthE, fx::patchSide );
        EXPECT_EQ( tracer( localL ).warpInputE, localL );
    }
}
