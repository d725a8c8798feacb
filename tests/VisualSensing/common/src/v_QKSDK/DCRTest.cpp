// The exported carrier against the items of the carrier it holds: colours
// against numpy, results of modules placed by hand, image files.

#include "v_QKSDK/DCR.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Basic/Memory.h"
#include "Basic/ObjectSet.h"
#include "Basic/TypedArr.h"
#include "Basic/ValueObj.h"
#include "GraphPoints/SpatialGraph.h"
#include "Image/ByteImage.h"
#include "Image/FloatImage.h"
#include "Image/UVByteImage.h"
#include "Processing/CommonDCR.h"
#include "Tensor/FloatVec.h"
#include "Tensor/Rect.h"
#include "CarrierCases.h"
#include "api/VtkErrorText.h"
#include "fixtures/ColourFixtures.h"
#include "support/Graphs.h"
#include "support/ScratchDir.h"
#include "v_QKSDK/ClassRegistry.h"
#include "v_Detector/Pose.h"

namespace
{

// The carrier's items are built before the first carrier initialises the
// libraries.
class VtkDCRTest : public ::testing::Test
{
protected:
    void SetUp() override { vtk_init(); }
};

// The array gets its size before the loop, which then assigns by index. An empty list gives an
// array of size 0.
ebs_FloatArr floats( std::initializer_list< float > valuesA )
{
    ebs_FloatArr arrL;
    arrL.size( int32( valuesA.size() ) );
    int32 iL = 0;
    for( float vL : valuesA ) arrL[ iL++ ] = vL;
    return arrL;
}

// The ids of the graph's nodes, in order.
std::vector< int32 > nodeIds( const egp_SpatialGraph& graphA )
{
    std::vector< int32 > idsL;
    for( int32 iL = 0; iL < graphA.nodeCount(); ++iL ) idsL.push_back( graphA.node( iL ).idE );
    return idsL;
}

// Picks one component out of interleaved data: stride 3 and offset 1 read bytes 1, 4, 7 and so on.
// The data must reach at least to byte ( pixelsA - 1 ) * strideA + offsetA.
std::vector< uint8 > channel( const uint8_t* bytesA, int32 pixelsA, int32 strideA, int32 offsetA )
{
    std::vector< uint8 > channelL;
    for( int32 iL = 0; iL < pixelsA; ++iL ) channelL.push_back( bytesA[ iL * strideA + offsetA ] );
    return channelL;
}

// These begin the expected messages of the image methods. They are matched character for
// character, parameter names included.
const std::string getImageSignature = "vtk_Error void vtk_DCR::getImage( vtk_ImageType typeA, int* widthPtrA, int* "
                                      "heightPtrA, void* bufferPtrA, int bufferSizeA ) const:\n";
const std::string imageSizeSignature =
    "vtk_Error int vtk_DCR::imageSize( vtk_ImageType typeA, int* widthPtrA, int* heightPtrA ) const:\n";

} // namespace

TEST_F( VtkDCRTest, ColoursAgainstNumpy )
{
    constexpr int32 pixelsL = fixtures::colourWidth * fixtures::colourHeight;
    vtk_DCR dcrL;
    dcrL.putImage( fixtures::forwardRgb, fixtures::colourWidth, fixtures::colourHeight, vtk_RGB_BYTE );
    // The references point at items inside the carrier and are used before the next putImage()
    // call, which supplies new image data.
    const eim_ByteImage& yL = static_cast< const eim_ByteImage& >( dcrL.dcr().object( epi_MAIN_BYTE_IMAGE ) );
    const eim_UVByteImage& uvL = static_cast< const eim_UVByteImage& >( dcrL.dcr().object( epi_MAIN_UV_IMAGE ) );
    // A wrong size ends the test here, because the comparisons below read pixelsL pixels through
    // raw pointers.
    ASSERT_EQ( yL.width(), fixtures::colourWidth );
    ASSERT_EQ( uvL.height(), fixtures::colourHeight );
    // The chroma image holds its two components side by side, so its bytes are read with stride 2:
    // offset 0 is compared with the second numpy component, offset 1 with the third.
    const uint8* uvBytesL = reinterpret_cast< const uint8* >( uvL.data() );
    EXPECT_EQ( std::vector< uint8 >( yL.data(), yL.data() + pixelsL ), channel( fixtures::forwardYuv, pixelsL, 3, 0 ) );
    EXPECT_EQ( channel( uvBytesL, pixelsL, 2, 0 ), channel( fixtures::forwardYuv, pixelsL, 3, 1 ) );
    EXPECT_EQ( channel( uvBytesL, pixelsL, 2, 1 ), channel( fixtures::forwardYuv, pixelsL, 3, 2 ) );

    // Back from planes of the numpy values (interleaved Y, U, V: pixel
    // stride 3), so that every clamp is reached.
    const std::vector< uint8 > yuvL( fixtures::backwardYuv, fixtures::backwardYuv + 3 * pixelsL );
    // The three plane pointers lead into the same buffer, one byte apart. With pixel stride 3 and
    // a row stride of three times the width, each plane picks out its own component without a
    // copy.
    dcrL.putImage( fixtures::colourWidth, fixtures::colourHeight, yuvL.data(), 3, 3 * fixtures::colourWidth,
                   yuvL.data() + 1, 3, 3 * fixtures::colourWidth, yuvL.data() + 2, 3, 3 * fixtures::colourWidth,
                   vtk_YUV_444_888_NATIVE );
    std::vector< uint8 > rgbL( size_t( 3 * pixelsL ) );
    // Width and height may be null when the caller knows them already. The buffer is exactly three
    // bytes per pixel.
    dcrL.getImage( vtk_RGB_BYTE, nullptr, nullptr, rgbL.data(), int( rgbL.size() ) );
    EXPECT_EQ( rgbL, std::vector< uint8 >( fixtures::backwardRgb, fixtures::backwardRgb + 3 * pixelsL ) );
}

TEST_F( VtkDCRTest, ColourFramesInAndOutAllocateNothingOnceWarm )
{
    std::vector< uint8 > rgbL( 64 * 48 * 3, 77 );
    std::vector< uint8 > outL( rgbL.size() );
    // The carrier lives outside the lambda, so what the first frame allocated is still there for
    // the later ones.
    vtk_DCR dcrL;
    const auto frameL = [ & ] {
        dcrL.putImage( rgbL.data(), 64, 48, vtk_RGB_BYTE );
        dcrL.getImage( vtk_RGB_BYTE, nullptr, nullptr, outL.data(), int( outL.size() ) );
    };
    // The first frame may allocate. The counter is read after it, when the buffers and the two
    // vectors exist.
    frameL();
    const int64 beforeL = ert_blockAllocations();
    for( int32 iL = 0; iL < 3; ++iL ) frameL();
    // Three more frames of the same size, stored and fetched, must leave the counter unchanged. An
    // allocation in either direction of the colour conversion would show here.
    EXPECT_EQ( ert_blockAllocations(), beforeL );
}

TEST_F( VtkDCRTest, NewImagesAndFaceCoordinatesRemoveTheResultsOfTheFrameBefore )
{
    // Six bytes cover the largest use below, a 2 by 1 colour image. The 2 by 2 planes need four
    // bytes for Y and one for each chroma plane.
    const uint8 pixelsL[ 6 ] = {};
    struct Case
    {
        const char* what;
        std::function< void( vtk_DCR& ) > call;
        // Tells whether the carrier counts as approved after the call: accepted images approve it,
        // a refused image and face coordinates do not.
        bool approves;
    } const casesL[] = {
        { "grey bytes", [ & ]( vtk_DCR& dA ) { dA.putImage( pixelsL, 2, 1, vtk_GRAY_BYTE ); }, true },
        { "colour bytes", [ & ]( vtk_DCR& dA ) { dA.putImage( pixelsL, 2, 1, vtk_RGB_BYTE ); }, true },
        { "planes", [ & ]( vtk_DCR& dA ) { dA.putImage( 2, 2, pixelsL, 1, 2, pixelsL, 1, 1, pixelsL, 1, 1, vtk_YUV_420_888_NV21 ); },
          true },
        // Refused after the removal.
        { "bytes of another type", [ & ]( vtk_DCR& dA ) { vtkErrorText( [ & ] { dA.putImage( pixelsL, 2, 1, vtk_ImageType( 3 ) ); } ); },
          false },
        { "face coordinates", []( vtk_DCR& dA ) { dA.setFaceCoordinates( 1, 2, 3, 4, 5, 6 ); }, false },
    };
    for( const Case& caseL : casesL )
    {
        // A new carrier for each case, so that an approval or removal from the case before cannot
        // carry over.
        vtk_DCR dcrL;
        epi_CommonDCR& carrierL = dcrL.dcr();
        carrierL.set( epi_TOOLKIT_GRAPH, graphOf( { { 3, 1, 1, 1 } } ) );
        carrierL.set( epi_POSE_INFO, floats( { 1, 2, 3 } ) );
        carrierL.set( epi_AGE, ebs_FloatObj( 30 ) );
        carrierL.set( epi_TRACK_ID, ebs_IntObj( 4 ) );
        carrierL.set( epi_TOOLKIT_BOUNDING_BOX, ets_FloatRect( 0, 0, 1, 1 ) );
        // The refused image type catches its own error inside the call, so the checks below run
        // for it as well.
        caseL.call( dcrL );
        // Graph, pose and age describe the previous frame and must go, whereas the track id and
        // the bounding box stay.
        EXPECT_FALSE( carrierL.contains( epi_TOOLKIT_GRAPH ) ) << caseL.what;
        EXPECT_FALSE( carrierL.contains( epi_POSE_INFO ) ) << caseL.what;
        EXPECT_FALSE( carrierL.contains( epi_AGE ) ) << caseL.what;
        EXPECT_TRUE( carrierL.contains( epi_TRACK_ID ) ) << caseL.what;
        EXPECT_TRUE( carrierL.contains( epi_TOOLKIT_BOUNDING_BOX ) ) << caseL.what;
        EXPECT_EQ( dcrL.approved(), caseL.approves ) << caseL.what;
    }
}

TEST_F( VtkDCRTest, LandmarksOfAResultByIndexAndById )
{
    vtk_DCR dcrL;
    // Id 7 occurs twice, at index 0 and index 2, so that a lookup by index and one by id give
    // different nodes.
    dcrL.dcr().set( epi_TOOLKIT_GRAPH, graphOf( { { 7, 1, 2, 3 }, { 45, 4, 5, 6 }, { 7, 8, 9, 10 } } ) );
    EXPECT_EQ( dcrL.numberOfNodes(), 3 );
    EXPECT_EQ( dcrL.nodeXPosition( 1 ), 4.0f );
    EXPECT_EQ( dcrL.nodeYPosition( 1 ), 5.0f );
    EXPECT_EQ( dcrL.nodeZPosition( 2 ), 10.0f );
    EXPECT_EQ( dcrL.nodeID( 2 ), 7 );
    // By id the first node with it.
    float xL = 0, yL = 0, zL = 0;
    // The search by id stops at index 0 with ( 1, 2, 3 ). The second node with id 7, at ( 8, 9, 10
    // ), can be reached by index alone.
    EXPECT_TRUE( dcrL.getNodePosition( 7, &xL, &yL, &zL ) );
    EXPECT_EQ( ets_Float3DVec( xL, yL, zL ), ets_Float3DVec( 1, 2, 3 ) );
    // Null pointers stand for coordinates the caller does not want.
    EXPECT_TRUE( dcrL.getNodePosition( 45, nullptr, &yL, nullptr ) );
    EXPECT_EQ( yL, 5.0f );
    // An unknown id is an ordinary outcome and returns false, whereas an index out of range is an
    // error.
    EXPECT_FALSE( dcrL.getNodePosition( 8, &xL, &yL, &zL ) );
    // An index outside the graph names itself; the lookup stays inside.
    struct Case
    {
        std::function< void() > call;
        const char* message;
    } const casesL[] = {
        { [ & ] { dcrL.nodeXPosition( 3 ); },
          "vtk_BoundsError float vtk_DCR::nodeXPosition( int32 indexA ) const:\nnode index 3 is out of range (3 nodes)" },
        { [ & ] { dcrL.nodeYPosition( -1 ); },
          "vtk_BoundsError float vtk_DCR::nodeYPosition( int32 indexA ) const:\nnode index -1 is out of range (3 nodes)" },
        { [ & ] { dcrL.nodeZPosition( 1 << 30 ); },
          "vtk_BoundsError float vtk_DCR::nodeZPosition( int32 indexA ) const:\nnode index 1073741824 is out of range (3 "
          "nodes)" },
        { [ & ] { dcrL.nodeID( -2147483647 - 1 ); },
          "vtk_BoundsError int32 vtk_DCR::nodeID( int32 indexA ) const:\nnode index -2147483648 is out of range (3 nodes)" },
    };
    // The cases are the first index past the end, a negative one, 2 to the power of 30 and the
    // smallest int32. The last two would wrap around if they were scaled to a byte offset in 32
    // bits before the check.
    for( const Case& caseL : casesL ) EXPECT_EQ( vtkErrorText( caseL.call ), caseL.message );
    // An empty graph: every index is outside.
    dcrL.dcr().set( epi_TOOLKIT_GRAPH, egp_SpatialGraph() );
    // An empty graph is a valid result with no nodes, so asking for the count raises nothing.
    EXPECT_EQ( dcrL.numberOfNodes(), 0 );
    EXPECT_EQ( vtkErrorText( [ & ] { dcrL.nodeID( 0 ); } ),
               "vtk_BoundsError int32 vtk_DCR::nodeID( int32 indexA ) const:\nnode index 0 is out of range (0 nodes)" );

    // Surface normals from their own graph; another object there is none.
    EXPECT_FALSE( dcrL.getSurfaceNormal( 7, &xL, &yL, &zL ) );
    // The normal has length one, as 0.36 + 0.64 = 1. The query before this line found no surface
    // graph and returned false, although the landmark graph item was present.
    dcrL.dcr().set( epi_SURFACE_GRAPH, graphOf( { { 7, 0, 0.6f, 0.8f } } ) );
    EXPECT_TRUE( dcrL.getSurfaceNormal( 7, &xL, &yL, &zL ) );
    EXPECT_EQ( ets_Float3DVec( xL, yL, zL ), ets_Float3DVec( 0, 0.6f, 0.8f ) );
    // An object of another class here counts as no normal. The landmark methods raise an error in
    // the same situation.
    dcrL.dcr().set( epi_SURFACE_GRAPH, ebs_IntObj( 7 ) );
    EXPECT_FALSE( dcrL.getSurfaceNormal( 7, &xL, &yL, &zL ) );
}

TEST_F( VtkDCRTest, PoseAnglesFromTheirItemFirstThenFromTheGraph )
{
    // The order is tilt, pan, roll, the same as that of the output pointers.
    const ets_Float3DVec poseL( 10, -20, 30 );
    egp_SpatialGraph graphL = graphOf( { { 0, 1, 1, 0 } } );
    // The pose is stored as a matrix in the graph. The angles are recovered only if
    // getPoseAngles() decomposes it with the same rotation order.
    graphL.principalMatE = vde_poseMat( poseL, vde_EULER_ROLL_TILT_PAN );
    vtk_DCR dcrL;
    dcrL.dcr().set( epi_MAIN_SPATIAL_GRAPH, graphL );
    float tL = 0, pL = 0, rL = 0;
    // There is no pose item yet, so these angles come from the matrix of the graph.
    EXPECT_TRUE( dcrL.getPoseAngles( &tL, &pL, &rL ) );
    // The angles went into a matrix and back, which costs some precision, hence the tolerance.
    // Angles from the pose item are compared exactly further down.
    EXPECT_NEAR( tL, 10, 1e-3 );
    EXPECT_NEAR( pL, -20, 1e-3 );
    EXPECT_NEAR( rL, 30, 1e-3 );
    struct Case
    {
        const char* what;
        ebs_FloatArr angles;
        bool found;
    } const casesL[] = {
        { "three angles", floats( { 1, 2, 3 } ), true },
        { "more than three", floats( { 4, 5, 6, 7 } ), true },
        // Too few: none, though the graph has a pose.
        { "two angles", floats( { 1, 2 } ), false },
    };
    for( const Case& caseL : casesL )
    {
        // The graph stays in the carrier throughout the loop, so the case with two angles shows
        // that a pose item that is too short is not replaced by the graph's pose.
        dcrL.dcr().set( epi_POSE_INFO, caseL.angles );
        tL = pL = rL = -1;
        EXPECT_EQ( dcrL.getPoseAngles( &tL, &pL, &rL ), caseL.found ) << caseL.what;
        if( caseL.found )
        {
            // The first three values count and further ones are ignored: { 4, 5, 6, 7 } gives tilt
            // 4, pan 5 and roll 6.
            EXPECT_EQ( ets_Float3DVec( tL, pL, rL ), ets_Float3DVec( caseL.angles[ 0 ], caseL.angles[ 1 ], caseL.angles[ 2 ] ) );
        }
    }
    // A float vector is a float array too.
    ets_FloatVec vecL( ets_Float3DVec( 8, 9, 10 ) );
    dcrL.dcr().set( epi_POSE_INFO, vecL );
    EXPECT_TRUE( dcrL.getPoseAngles( &tL, nullptr, nullptr ) );
    EXPECT_EQ( tL, 8.0f );
    // An object that cannot be converted to a float vector raises an error, whereas an array that
    // is too short just returns false.
    dcrL.dcr().set( epi_POSE_INFO, ebs_IntObj( 3 ) );
    EXPECT_EQ( vtkErrorText( [ & ] { dcrL.getPoseAngles( &tL, &pL, &rL ); } ),
               "vtk_Error bool vtk_DCR::getPoseAngles( float* tiltPtrA, float* panPtrA, float* rollPtrA ) const:\n"
               "Internal Error\nert_Error ets_FloatVec& ets_FloatVec::operator=( const ebs_Object& objectA ): cannot "
               "convert class 'ebs_IntObj&' into 'ets_FloatVec&'" );
}

// The matrix is divided by the cube root of the absolute determinant. The first case has
// determinant 2 * ( 0 * 0 + 2 * 2 ) = 8, so its entries are halved. A zero matrix comes back
// unchanged instead of being divided by zero.
TEST_F( VtkDCRTest, PoseMatrixIsScaledToDeterminantOne )
{
    struct Case
    {
        ets_Float3DMat principal;
        ets_Float3DMat expected;
    } const casesL[] = {
        { ets_Float3DMat( 2, 0, 0, 0, 0, -2, 0, 2, 0 ), ets_Float3DMat( 1, 0, 0, 0, 0, -1, 0, 1, 0 ) },
        { ets_Float3DMat( 0, 0, 0, 0, 0, 0, 0, 0, 0 ), ets_Float3DMat( 0, 0, 0, 0, 0, 0, 0, 0, 0 ) },
        // |det| 1/8: scaled by 2.
        { ets_Float3DMat( 0, 0.5f, 0, -0.5f, 0, 0, 0, 0, 0.5f ), ets_Float3DMat( 0, 1, 0, -1, 0, 0, 0, 0, 1 ) },
    };
    for( const Case& caseL : casesL )
    {
        egp_SpatialGraph graphL;
        graphL.principalMatE = caseL.principal;
        vtk_DCR dcrL;
        dcrL.dcr().set( epi_MAIN_SPATIAL_GRAPH, graphL );
        float mL[ 9 ];
        // The result is true even for the zero matrix and for a graph without nodes; it does not
        // say whether the pose is usable.
        EXPECT_TRUE( dcrL.getPoseMatrix( &mL[ 0 ], &mL[ 1 ], &mL[ 2 ], &mL[ 3 ], &mL[ 4 ], &mL[ 5 ], &mL[ 6 ], &mL[ 7 ], &mL[ 8 ] ) );
        const ets_Float3DMat& eL = caseL.expected;
        // The outputs come row by row, in the order of the parameters xx, xy, xz, yx and so on.
        const float expectedL[ 9 ] = { eL.xxE, eL.xyE, eL.xzE, eL.yxE, eL.yyE, eL.yzE, eL.zxE, eL.zyE, eL.zzE };
        // Scaling by a root may round, so the entries are compared to within a few units in the
        // last place.
        for( int32 iL = 0; iL < 9; ++iL ) EXPECT_FLOAT_EQ( mL[ iL ], expectedL[ iL ] ) << iL;
    }
}

TEST_F( VtkDCRTest, BoundingBoxBothForms )
{
    vtk_DCR dcrL;
    dcrL.dcr().set( epi_TOOLKIT_BOUNDING_BOX, ets_FloatRect( 1.5f, 2, 30, 40.25f ) );
    float vL[ 4 ] = {};
    // This form takes references and fills four values; the form below takes pointers and skips
    // those that are null.
    dcrL.getBoundingBox( vL[ 0 ], vL[ 1 ], vL[ 2 ], vL[ 3 ] );
    EXPECT_EQ( std::vector< float >( vL, vL + 4 ), ( std::vector< float >{ 1.5f, 2, 30, 40.25f } ) );
    float yMaxL = 0;
    dcrL.getBoundingBox( nullptr, nullptr, nullptr, &yMaxL );
    EXPECT_EQ( yMaxL, 40.25f );
    dcrL.getBoundingBox( nullptr, nullptr, nullptr, nullptr );
    dcrL.dcr().set( epi_TOOLKIT_BOUNDING_BOX, ebs_IntObj( 1 ) );
    // The class of the item is checked even if no value is asked for. The signature appears twice
    // because the error raised inside the method is caught there and wrapped in the exported error
    // class.
    EXPECT_EQ( vtkErrorText( [ & ] { dcrL.getBoundingBox( nullptr, nullptr, nullptr, nullptr ); } ),
               "vtk_Error void vtk_DCR::getBoundingBox( float* xMinPtrA, float* yMinPtrA, float* xMaxPtrA, float* "
               "yMaxPtrA ) const:\nert_Error void vtk_DCR::getBoundingBox( float* xMinPtrA, float* yMinPtrA, float* "
               "xMaxPtrA, float* yMaxPtrA ) const:\ndata carrier contains invalid bounding box (ebs_IntObj)" );
}

TEST_F( VtkDCRTest, FaceCoordinatesMakeTheGraphOfThePointsGiven )
{
    // The first value lies above the limit for a coordinate, the second is not a number. Either
    // one marks a point as not given.
    const float absentL = 1e11f, nanL = std::nanf( "" );
    struct Case
    {
        const char* what;
        // Three x, y pairs, which become the nodes 0, 1 and 45 in that order. One unusable
        // coordinate drops its whole pair, as in the case with NaN in the first pair.
        float coordinates[ 6 ];
        std::vector< int32 > ids;
    } const casesL[] = {
        { "all three", { 10, 20, 30, 20, 20, 40 }, { 0, 1, 45 } },
        { "no mouth", { 10, 20, 30, 20, absentL, 0 }, { 0, 1 } },
        { "a left eye of NaN", { 10, nanL, 30, 20, 20, 40 }, { 1, 45 } },
        { "1e10 is still a coordinate", { 1e10f, 1e10f, absentL, 0, -1e30f, 40 }, { 0, 45 } },
    };
    // The last case fixes the limit from both sides: 1e10 is accepted, 1e11 is not, and a large
    // negative value such as -1e30 still counts as a coordinate.
    for( const Case& caseL : casesL )
    {
        vtk_DCR dcrL;
        const float* cL = caseL.coordinates;
        dcrL.setFaceCoordinates( cL[ 0 ], cL[ 1 ], cL[ 2 ], cL[ 3 ], cL[ 4 ], cL[ 5 ] );
        const egp_SpatialGraph& graphL = dcrL.dcr().spatialGraph( epi_MAIN_SPATIAL_GRAPH );
        EXPECT_EQ( nodeIds( graphL ), caseL.ids ) << caseL.what;
        for( int32 iL = 0; iL < graphL.nodeCount(); ++iL )
        {
            // Leads from the node id back to its pair: ids 0 and 1 are their own pair numbers,
            // while 45 belongs to the third pair, at index 2.
            const int32 pointL = graphL.node( iL ).idE == 45 ? 2 : graphL.node( iL ).idE;
            // The points are flat, so z is 0. The coordinates are stored unchanged and can be
            // compared exactly.
            EXPECT_EQ( graphL.position( iL ), ets_Float3DVec( cL[ 2 * pointL ], cL[ 2 * pointL + 1 ], 0 ) ) << caseL.what;
        }
    }
    // Too few points: the carrier keeps its graph and its results.
    vtk_DCR dcrL;
    dcrL.dcr().set( epi_MAIN_SPATIAL_GRAPH, graphOf( { { 9, 1, 1, 1 } } ) );
    dcrL.dcr().set( epi_AGE, ebs_FloatObj( 30 ) );
    // One usable point is left here, ( 1, 1 ), and the case without a mouth shows that two are
    // enough.
    EXPECT_NE( vtkErrorText( [ & ] { dcrL.setFaceCoordinates( 1, 1, nanL, 1, absentL, absentL ); } ), "(no error)" );
    EXPECT_EQ( nodeIds( dcrL.dcr().spatialGraph( epi_MAIN_SPATIAL_GRAPH ) ), std::vector< int32 >{ 9 } );
    // The refusal comes before the removal of results, unlike that of an unknown image type, which
    // has already cleared them.
    EXPECT_TRUE( dcrL.dcr().contains( epi_AGE ) );
}

// Items of another class raise inside the carrier; each method passes the
// inner message on in its own format.
TEST_F( VtkDCRTest, InnerErrorsArriveInTheMethodsFormat )
{
    // The graph methods below end in this text because they all fetch their graph through
    // spatialGraph(). The wording is compared as it stands.
    const std::string graphL = "ert_Error const egp_SpatialGraph& epi_CommonDCR::spatialGraph( uint32 dcrIDA ) const: "
                               "inproper object pid 'ebs_IntObj' does not match";
    // The landmark methods read the toolkit graph and the pose methods the main graph, so two
    // fillers are needed to make both kinds fail.
    const auto resultL = []( epi_CommonDCR& cA ) { cA.set( epi_TOOLKIT_GRAPH, ebs_IntObj( 1 ) ); };
    const auto faceL = []( epi_CommonDCR& cA ) { cA.set( epi_MAIN_SPATIAL_GRAPH, ebs_IntObj( 1 ) ); };
    float vL[ 9 ];
    // The methods differ in how they pass the message on: the two pose methods put "Internal
    // Error" in front of it, the others append it directly to their signature.
    expectCarrierMessages( {
        { "numberOfNodes", resultL, []( vtk_DCR& dA ) { dA.numberOfNodes(); },
          "vtk_Error int32 vtk_DCR::numberOfNodes() const:\n" + graphL },
        { "nodeXPosition", resultL, []( vtk_DCR& dA ) { dA.nodeXPosition( 0 ); },
          "vtk_Error float vtk_DCR::nodeXPosition( int32 indexA ) const:\n" + graphL },
        { "nodeZPosition", resultL, []( vtk_DCR& dA ) { dA.nodeZPosition( 0 ); },
          "vtk_Error float vtk_DCR::nodeZPosition( int32 indexA ) const:\n" + graphL },
        { "nodeID", resultL, []( vtk_DCR& dA ) { dA.nodeID( 0 ); },
          "vtk_Error int32 vtk_DCR::nodeID( int32 indexA ) const:\n" + graphL },
        { "getNodePosition", resultL, [ & ]( vtk_DCR& dA ) { dA.getNodePosition( 0, &vL[ 0 ], &vL[ 1 ], &vL[ 2 ] ); },
          "vtk_Error bool vtk_DCR::getNodePosition( int32 nodeIdA, float* xPtrA, float* yPtrA, float* zPtrA ) const:\n" +
              graphL },
        // The signature text as it is spelled ("foat").
        { "getPoseMatrix", faceL,
          [ & ]( vtk_DCR& dA )
          { dA.getPoseMatrix( &vL[ 0 ], &vL[ 1 ], &vL[ 2 ], &vL[ 3 ], &vL[ 4 ], &vL[ 5 ], &vL[ 6 ], &vL[ 7 ], &vL[ 8 ] ); },
          "vtk_Error bool vtk_DCR::getPoseMatrix( float* xxA, float* xyA, float* xzA, float* yxA, float* yyA, float* "
          "yzA, foat* zxA, float* zyA, float* zzA ) const:\nInternal Error\n" +
              graphL },
        { "getPoseAngles from the face graph", faceL,
          [ & ]( vtk_DCR& dA ) { dA.getPoseAngles( &vL[ 0 ], &vL[ 1 ], &vL[ 2 ] ); },
          "vtk_Error bool vtk_DCR::getPoseAngles( float* tiltPtrA, float* panPtrA, float* rollPtrA ) const:\n"
          "Internal Error\n" +
              graphL },
        { "classConfidence", []( epi_CommonDCR& cA ) { cA.set( epi_CLASS_INFO, ebs_IntObj( 1 ) ); },
          []( vtk_DCR& dA ) { dA.classConfidence( 2 ); },
          "vtk_Error float vtk_DCR::classConfidence( vtk_ObjectClassType classTypeA ) const:\nert_Error float "
          "epi_CommonDCR::classConfidence( epi_ObjectClassId classTypeA ):\nThe associated object to epi_CLASS_INFO is "
          "'ebs_IntObj' but must be ebs_ObjectSet" },
    } );
}

TEST_F( VtkDCRTest, AgeLightAndClassConfidence )
{
    vtk_DCR dcrL;
    epi_CommonDCR& carrierL = dcrL.dcr();
    carrierL.set( epi_AGE, ebs_FloatObj( 31.5f ) );
    EXPECT_EQ( dcrL.age(), 31.5f );
    // The age must be a float object; an integer is refused and not converted.
    carrierL.set( epi_AGE, ebs_IntObj( 31 ) );
    EXPECT_EQ( vtkErrorText( [ & ] { dcrL.age(); } ),
               "vtk_Error float vtk_DCR::age() const:\nInvalid age object in data carrier.\n" );

    // The four values are x, y, z and ambient. The call below leaves out y by passing null.
    carrierL.set( epi_LIGHT_INFO, floats( { 0.5f, -0.5f, 0.7f, 0.2f } ) );
    float xL = 0, zL = 0, ambientL = 0;
    EXPECT_TRUE( dcrL.getLightInfo( &xL, nullptr, &zL, &ambientL ) );
    EXPECT_EQ( std::vector< float >( { xL, zL, ambientL } ), ( std::vector< float >{ 0.5f, 0.7f, 0.2f } ) );
    // Three values are one too few and raise an error, whereas a pose item that is too short makes
    // getPoseAngles() return false.
    carrierL.set( epi_LIGHT_INFO, floats( { 1, 2, 3 } ) );
    const std::string lightL =
        "vtk_Error bool vtk_DCR::getLightInfo( float* xA, float* yA, float* zA, float* ambientA ) const:\n";
    EXPECT_EQ( vtkErrorText( [ & ] { dcrL.getLightInfo( &xL, &xL, &xL, &xL ); } ), lightL + "Light info is invalid\n" );
    // A string fails earlier, at the conversion into a vector, and so gives a different message
    // from a vector of the wrong length.
    carrierL.set( epi_LIGHT_INFO, ebs_StringObj( "light" ) );
    EXPECT_EQ( vtkErrorText( [ & ] { dcrL.getLightInfo( &xL, &xL, &xL, &xL ); } ),
               lightL + "Internal Error\nert_Error ets_FloatVec& ets_FloatVec::operator=( const ebs_Object& objectA ): "
                        "cannot convert class 'ebs_StringObj&' into 'ets_FloatVec&'" );

    ebs_ObjectSet classesL;
    // The class id is the key in the set and the confidence is its value.
    classesL.set( 2 ) = ebs_FloatObj( 0.75f );
    carrierL.set( epi_CLASS_INFO, classesL );
    EXPECT_EQ( dcrL.classConfidence( 2 ), 0.75f );
    // A class missing from the set gives -1 and no error, so callers have to tell it apart from a
    // real confidence.
    EXPECT_EQ( dcrL.classConfidence( 3 ), -1.0f );
}

TEST_F( VtkDCRTest, ImagesOfAnotherClassAreNamed )
{
    // The calls pass null buffers of size 0 and still get messages about the items, so the images
    // are checked before the buffer. The expected texts keep the spelling that the methods use.
    expectCarrierMessages( {
        { "getImage of a float image",
          []( epi_CommonDCR& cA ) { cA.set( epi_MAIN_BYTE_IMAGE, eim_FloatImage::staticClassId() ); },
          []( vtk_DCR& dA ) { dA.getImage( vtk_GRAY_BYTE, nullptr, nullptr, nullptr, 0 ); },
          getImageSignature + "Data carrier contains invalid y-image (eim_FloatImage).\n" },
        { "getImage of a chroma item of another class",
          []( epi_CommonDCR& cA )
          {
              cA.set( epi_MAIN_BYTE_IMAGE, eim_ByteImage( 2, 2 ) );
              // The request is for grey, which needs no chroma, and still fails: the chroma item
              // is checked whenever it is present.
              cA.set( epi_MAIN_UV_IMAGE, ebs_IntObj( 1 ) );
          },
          []( vtk_DCR& dA ) { dA.getImage( vtk_GRAY_BYTE, nullptr, nullptr, nullptr, 0 ); },
          getImageSignature + "Data carrier contains invalid uv-image (ebs_IntObj).\n" },
        { "getImage of chroma of another size",
          []( epi_CommonDCR& cA )
          {
              cA.set( epi_MAIN_BYTE_IMAGE, eim_ByteImage( 2, 2 ) );
              // The chroma image is one row shorter than the grey one. Both have the right class,
              // so the size check is what fails.
              cA.set( epi_MAIN_UV_IMAGE, eim_UVByteImage( 2, 1 ) );
          },
          []( vtk_DCR& dA ) { dA.getImage( vtk_RGB_BYTE, nullptr, nullptr, nullptr, 0 ); },
          getImageSignature + "Size mismatch between y-image and uv-image.\n" },
        { "imageSize of a float image, an internal error",
          []( epi_CommonDCR& cA ) { cA.set( epi_MAIN_BYTE_IMAGE, eim_FloatImage::staticClassId() ); },
          []( vtk_DCR& dA ) { dA.imageSize( vtk_GRAY_BYTE, nullptr, nullptr ); },
          imageSizeSignature + "Internal Error\nert_Error int vtk_DCR::imageSize( vtk_ImageType typeA, int* widthPtrA, "
                               "int* heightPtrA ) const:\ndata carrier contains invalid image (eim_FloatImage)" },
        // No class of the system is a pre-template.
        { "imageSize of a pre-template",
          []( epi_CommonDCR& cA ) { cA.set( epi_PRE_CUE, ebs_IntObj( 1 ) ); },
          []( vtk_DCR& dA ) { dA.imageSize( vtk_GRAY_BYTE, nullptr, nullptr ); },
          imageSizeSignature + "data carrier contains invalid pretremplate (ebs_IntObj)" },
        { "getImage of a pre-template",
          []( epi_CommonDCR& cA ) { cA.set( epi_PRE_CUE ); },
          []( vtk_DCR& dA ) { dA.getImage( vtk_GRAY_BYTE, nullptr, nullptr, nullptr, 0 ); },
          getImageSignature + "data carrier contains invalid pretremplate (NULL)\n" },
        { "the width of a float image, the carrier's message",
          []( epi_CommonDCR& cA ) { cA.set( epi_TOOLKIT_IMAGE, ebs_IntObj( 1 ) ); },
          []( vtk_DCR& dA ) { dA.imageWidth(); },
          "vtk_Error int32 vtk_DCR::imageWidth() const:\nert_Error const eim_Image& epi_CommonDCR::image( uint32 dcrIDA ) "
          "const: inproper object pid 'ebs_IntObj' does not match" },
    } );
    // The image the library leaves for the interface counts when there is
    // no grey image.
    vtk_DCR dcrL;
    eim_ByteImage imageL( 5, 3 );
    imageL.fill( 9 );
    // The main grey image is absent, so the size and the bytes below can come from this item
    // alone.
    dcrL.dcr().set( epi_TOOLKIT_IMAGE, imageL );
    EXPECT_EQ( dcrL.imageWidth(), 5 );
    EXPECT_EQ( dcrL.imageHeight(), 3 );
    uint8 bytesL[ 20 ] = {};
    // The return value is the number of bytes written, 5 * 3 = 15, not the 20 the buffer offers.
    EXPECT_EQ( dcrL.getGrayByteImage( bytesL, 20 ), 15u );
    // Index 14 is the last pixel of the image, so the copy is complete.
    EXPECT_EQ( bytesL[ 14 ], 9 );
}

TEST_F( VtkDCRTest, ImageFilesAlongTheSearchPath )
{
    ScratchDir dirL;
    const std::string imagesL = dirL.mkdir( "images" );
    // A binary grey map, 3 wide and 2 high. The pixel bytes are passed with their length, which
    // the red pixel on the next line needs because its zero bytes would otherwise end the string.
    dirL.put( "images/grey.pgm", std::string( "P5\n3 2\n255\n" ) + std::string( "\x01\x02\x03\x04\x05\x06", 6 ) );
    dirL.put( "images/red.ppm", std::string( "P6\n1 1\n255\n" ) + std::string( "\xFF\x00\x00", 3 ) );
    // The first directory in the list does not exist, so the search must go on to the second
    // instead of giving up. The variable stays set for the rest of the process.
    setenv( "KMX_PATH", ( dirL.name( "none" ) + ";" + imagesL ).c_str(), 1 );
    vtk_DCR dcrL;
    dcrL.dcr().set( epi_AGE, ebs_FloatObj( 30 ) );
    dcrL.readGrayByteImage( "grey.pgm" );
    // Reading a file counts as a new image, so it removes the earlier results and approves the
    // carrier just as putImage() does.
    EXPECT_FALSE( dcrL.dcr().contains( epi_AGE ) );
    EXPECT_TRUE( dcrL.approved() );
    uint8 greyL[ 6 ] = {};
    dcrL.getImage( vtk_GRAY_BYTE, nullptr, nullptr, greyL, 6 );
    EXPECT_EQ( std::vector< uint8 >( greyL, greyL + 6 ), ( std::vector< uint8 >{ 1, 2, 3, 4, 5, 6 } ) );
    // A grey file leaves no chroma item behind.
    EXPECT_FALSE( dcrL.dcr().contains( epi_MAIN_UV_IMAGE ) );
    dcrL.readImage( "red.ppm" );
    uint8 rgbL[ 3 ] = {};
    dcrL.getImage( vtk_RGB_BYTE, nullptr, nullptr, rgbL, 3 );
    // Pure red comes back as 220, 17, 0 because the carrier keeps luma and chroma bytes, and
    // converting there and back does not restore the original values.
    EXPECT_EQ( std::vector< uint8 >( rgbL, rgbL + 3 ), ( std::vector< uint8 >{ 220, 17, 0 } ) );
    // A file that is not there leaves the carrier as it was.
    dcrL.dcr().set( epi_AGE, ebs_FloatObj( 30 ) );
    // This file is in none of the listed directories. The age set just before shows whether the
    // failed read had already cleared results.
    const std::string textL = vtkErrorText( [ & ] { dcrL.readImage( "blue.ppm" ); } );
    // The prefix stops inside the name of the inner error class, so the check does not depend on
    // which of the stream errors is raised.
    const std::string prefixL = "vtk_Error void vtk_DCR::readImage( const char* fileA ):\nesm_";
    EXPECT_EQ( textL.substr( 0, prefixL.size() ), prefixL );
    EXPECT_NE( textL.find( "blue.ppm" ), std::string::npos ) << textL;
    EXPECT_TRUE( dcrL.dcr().contains( epi_AGE ) );
    // The width is still that of the red image, so the earlier picture has survived along with the
    // age.
    EXPECT_EQ( dcrL.imageWidth(), 1 );
    // A null name is caught up front with a message of its own, without a search along the path.
    EXPECT_EQ( vtkErrorText( [ & ] { dcrL.readGrayByteImage( nullptr ); } ),
               "vtk_Error void vtk_DCR::readGrayByteImage( const char* fileA ):\nfileA == NULL" );
}
