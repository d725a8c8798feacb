// The first face model (models/face/): its networks against numpy, its
// quantisation against the library's conversion, and its detector on real
// photographs and on scenes of held-out faces.

#include <cmath>
#include <cstring>
#include <ostream>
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
#include "Tensor/VectorMap.h"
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

// The detections with an activity above the threshold, in the list's order.
constexpr float thresholdS = 0.5f;

struct Found
{
    float x, y, side, activity, roll;
};

// Upright faces unless rollA says otherwise.
std::vector< Found > detections( const vlf_TiledDetector& detectorA, const eim_ByteImage& imageA, float rollA = 0 )
{
    vlf_TiledDetector copyL( detectorA );
    copyL.setRollRange( rollA - 45.0f, 90.0f );
    copyL.setConfThresh( thresholdS );
    vde_DetInfoArr infoL;
    copyL.process( imageA, ets_IntRect(), infoL );
    std::vector< Found > foundL;
    for( int32 iL = 0; iL < infoL.size(); ++iL )
    {
        const vde_DetInfo& dL = infoL[ iL ];
        if( dL.actE <= thresholdS ) continue;
        const float sideL = float( fx::patchSide ) * dL.ulsE.zE;
        foundL.push_back( { dL.ulsE.xE + sideL / 2, dL.ulsE.yE + sideL / 2, sideL, dL.actE, dL.rollE } );
    }
    return foundL;
}

bool matches( const Found& foundA, float xA, float yA, float sideA )
{
    return std::fabs( foundA.x - xA ) <= sideA / 4 && std::fabs( foundA.y - yA ) <= sideA / 4 &&
           std::fabs( foundA.side - sideA ) <= sideA / 4;
}

std::string describe( const std::vector< Found >& foundA )
{
    std::string textL;
    for( const Found& fL : foundA )
    {
        char bufL[ 96 ];
        std::snprintf( bufL, sizeof( bufL ), "(%.1f, %.1f) side %.1f act %.3f roll %.1f; ", fL.x, fL.y, fL.side, fL.activity,
                       fL.roll );
        textL += bufL;
    }
    return textL;
}

// The image turned by quartersA quarter turns clockwise.
eim_ByteImage turned( const eim_ByteImage& imageA, int32 quartersA )
{
    const int32 wL = imageA.width(), hL = imageA.height();
    const bool swapL = quartersA % 2 != 0;
    eim_ByteImage outL( swapL ? hL : wL, swapL ? wL : hL );
    for( int32 yL = 0; yL < hL; ++yL )
    {
        for( int32 xL = 0; xL < wL; ++xL )
        {
            int32 uL = xL, vL = yL;
            if( quartersA == 1 ) uL = hL - 1 - yL, vL = xL;
            if( quartersA == 2 ) uL = wL - 1 - xL, vL = hL - 1 - yL;
            if( quartersA == 3 ) uL = yL, vL = wL - 1 - xL;
            outL.data()[ int64( vL ) * outL.width() + uL ] = imageA.data()[ int64( yL ) * wL + xL ];
        }
    }
    return outL;
}

// A point of a wA x hA image (pixel edges at integers) after the same turn.
void turnPoint( float& xA, float& yA, int32 wA, int32 hA, int32 quartersA )
{
    const float xL = xA, yL = yA;
    if( quartersA == 1 ) xA = float( hA ) - yL, yA = xL;
    if( quartersA == 2 ) xA = float( wA ) - xL, yA = float( hA ) - yL;
    if( quartersA == 3 ) xA = yL, yA = float( wA ) - xL;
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

// The held-out crops (20 faces, 20 non-faces, 120 augmented copies) as the
// networks and their vector maps classify them at activity 0, float and
// 8-bit: the figures numpy gives (the generator's log).
TEST_F( FaceModelTest, HeldOutAccuracy )
{
    struct Row
    {
        bool local, int8;
        int32 faces, nonFaces, augmented;
    };
    const Row rowsL[] = {
        { false, false, 20, 20, 115 },
        { false, true, 20, 20, 116 },
        { true, false, 20, 20, 118 },
        { true, true, 20, 20, 118 },
    };
    for( const Row& rowL : rowsL )
    {
        SCOPED_TRACE( std::string( rowL.local ? "local" : "scan" ) + ( rowL.int8 ? " 8-bit" : " float" ) );
        const ets_VectorMap& mapL =
            static_cast< const ets_VectorMap& >( tracer( rowL.local ).vecMapE.object( ets_VectorMap::staticClassId() ) );
        const int8* int8OutL = rowL.local ? fx::localInt8Outputs : fx::scanInt8Outputs;
        const uint32* floatBitsL = rowL.local ? fx::localFloatOutputBits : fx::scanFloatOutputBits;
        int32 rightL[ 3 ] = { 0, 0, 0 };
        ets_FloatVec outL, mappedL;
        outL.size( fx::outputCount );
        for( int32 pL = 0; pL < fx::patchCount; ++pL )
        {
            for( int32 kL = 0; kL < fx::outputCount; ++kL )
            {
                float vL;
                if( rowL.int8 ) vL = std::ldexp( float( int8OutL[ pL * fx::outputCount + kL ] ), fx::outputExp );
                else std::memcpy( &vL, floatBitsL + pL * fx::outputCount + kL, 4 );
                outL[ kL ] = vL;
            }
            mapL.map( outL, mappedL );
            const bool rightOneL = ( mappedL[ 0 ] > 0.0f ) == ( fx::labels[ pL ] == 1 );
            rightL[ pL < 20 ? 0 : pL < 40 ? 1 : 2 ] += rightOneL;
        }
        EXPECT_EQ( rightL[ 0 ], rowL.faces );
        EXPECT_EQ( rightL[ 1 ], rowL.nonFaces );
        EXPECT_EQ( rightL[ 2 ], rowL.augmented );
    }
}

// The face of each photograph, upright and turned: found once (centre
// within a quarter of the box, side within a quarter), beside the other
// detections above the threshold this first model makes there (the
// astronaut's flag, suit and helmet). The boxes were read off the
// photographs: the eyes' distance times 20 / 9.5, centred below the eyes as
// in the training crops. One case a scan, so that the scans run side by side.
struct PhotoRow
{
    const char* name;
    int32 quarters;
    float x, y, side;
    size_t others;
};

void PrintTo( const PhotoRow& rowA, std::ostream* osA )
{
    *osA << rowA.name << " turned " << rowA.quarters * 90;
}

class FaceModelPhotoTest : public IntNetTest, public ::testing::WithParamInterface< PhotoRow >
{
};

TEST_P( FaceModelPhotoTest, FindsTheFaceOnce )
{
    const PhotoRow& rowL = GetParam();
    const eim_ByteImage uprightL = photo( rowL.name );
    float xL = rowL.x, yL = rowL.y;
    turnPoint( xL, yL, uprightL.width(), uprightL.height(), rowL.quarters );
    const std::vector< Found > foundL =
        detections( detector(), turned( uprightL, rowL.quarters ), float( rowL.quarters ) * 90.0f );
    size_t onFaceL = 0;
    for( const Found& fL : foundL ) onFaceL += matches( fL, xL, yL, rowL.side );
    EXPECT_EQ( onFaceL, 1u ) << describe( foundL );
    EXPECT_EQ( foundL.size() - onFaceL, rowL.others ) << describe( foundL );
}

INSTANTIATE_TEST_SUITE_P( Photographs, FaceModelPhotoTest,
                          ::testing::Values( PhotoRow{ "astronaut.pgm", 0, 224, 120, 88, 8 },
                                             PhotoRow{ "astronaut.pgm", 1, 224, 120, 88, 9 },
                                             PhotoRow{ "astronaut.pgm", 2, 224, 120, 88, 7 },
                                             PhotoRow{ "astronaut.pgm", 3, 224, 120, 88, 8 },
                                             PhotoRow{ "camera.pgm", 0, 228, 160, 63, 0 },
                                             PhotoRow{ "camera.pgm", 1, 228, 160, 63, 0 },
                                             PhotoRow{ "camera.pgm", 2, 228, 160, 63, 1 },
                                             PhotoRow{ "camera.pgm", 3, 228, 160, 63, 1 } ),
                          []( const ::testing::TestParamInfo< PhotoRow >& infoA )
                          {
                              return std::string( infoA.param.name, std::strlen( infoA.param.name ) - 4 ) + "_turned_" +
                                     std::to_string( infoA.param.quarters * 90 );
                          } );

// Held-out faces pasted onto held-out photographs: each face found once;
// above the threshold the model also finds a few patches of the
// photographs, above 0.85 only the faces. The binary form of the model
// gives the same detections.
class FaceModelSceneTest : public IntNetTest, public ::testing::WithParamInterface< int32 >
{
};

TEST_P( FaceModelSceneTest, FindsEachFaceOnce )
{
    constexpr float strongS = 0.85f;
    const size_t othersL[ 4 ] = { 2, 5, 1, 1 };
    const int32 sceneL = GetParam();
    vlf_TiledDetector binaryL;
    readInto( binaryL, writeToString( detector(), esm_IO_BINARY ), esm_IO_BINARY );
    const eim_ByteImage imageL = photo( ( "scene" + std::to_string( sceneL ) + ".pgm" ).c_str() );
    const std::vector< Found > foundL = detections( detector(), imageL );
    std::vector< int32 > hitsL( foundL.size(), 0 );
    size_t facesL = 0;
    for( const fx::SceneFace& faceL : fx::sceneFaces )
    {
        if( faceL.scene != sceneL ) continue;
        ++facesL;
        int32 countL = 0;
        for( size_t iL = 0; iL < foundL.size(); ++iL )
        {
            if( !matches( foundL[ iL ], faceL.x, faceL.y, faceL.side ) ) continue;
            ++countL;
            ++hitsL[ iL ];
            EXPECT_GT( foundL[ iL ].activity, strongS ) << describe( { foundL[ iL ] } );
        }
        EXPECT_EQ( countL, 1 ) << "face at (" << faceL.x << ", " << faceL.y << "): " << describe( foundL );
    }
    size_t othersFoundL = 0;
    for( size_t iL = 0; iL < foundL.size(); ++iL )
    {
        EXPECT_LE( hitsL[ iL ], 1 );
        if( hitsL[ iL ] > 0 ) continue;
        ++othersFoundL;
        EXPECT_LE( foundL[ iL ].activity, strongS ) << describe( { foundL[ iL ] } );
    }
    EXPECT_EQ( othersFoundL, othersL[ sceneL ] ) << describe( foundL );
    EXPECT_EQ( foundL.size(), facesL + othersL[ sceneL ] );
    EXPECT_EQ( describe( detections( binaryL, imageL ) ), describe( foundL ) );
}

INSTANTIATE_TEST_SUITE_P( Scenes, FaceModelSceneTest, ::testing::Range( 0, 4 ) );

// The photographs without faces (reduced to at most 256 pixels a side):
// the model finds nothing in them above the threshold.
class FaceModelFaceFreeTest : public IntNetTest, public ::testing::WithParamInterface< const char* >
{
};

TEST_P( FaceModelFaceFreeTest, FindsNothing )
{
    const std::vector< Found > foundL = detections( detector(), photo( GetParam() ) );
    EXPECT_EQ( foundL.size(), 0u ) << describe( foundL );
}

INSTANTIATE_TEST_SUITE_P( Photographs, FaceModelFaceFreeTest,
                          ::testing::Values( "brick.pgm", "grass.pgm", "coffee.pgm", "rocket.pgm", "gravel.pgm",
                                             "moon.pgm", "text.pgm", "coins.pgm", "chelsea.pgm" ),
                          []( const ::testing::TestParamInfo< const char* >& infoA )
                          { return std::string( infoA.param, std::strlen( infoA.param ) - 4 ); } );
