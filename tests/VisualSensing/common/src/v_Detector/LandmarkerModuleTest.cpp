/*
 * Runs the landmarker module with stub parts on small synthetic frames and checks what it leaves
 * in the carrier: the refined graph, the toolkit graph, pose, box, light, surface and confidences.
 * A test fills the module's references, passes a carrier to in(), which writes the results into
 * that same carrier, and then takes the approved result once from out(). The stub parts note their
 * calls in a shared log that must be cleared before a run whose calls are compared. Expected
 * numbers come from the fixtures or from small graphs that can be worked out by hand. Later tests
 * cover assignment, the text and binary forms, and allocations on repeated use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Basic/KeyedSet.h"
#include "Basic/Memory.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "Basic/ValueObj.h"
#include "GraphPoints/SpatialGraph.h"
#include "Image/ImageInfo.h"
#include "Processing/GeneralModule.h"
#include "Tensor/FloatVec.h"
#include "Tensor/Rect.h"
#include "fixtures/LandmarkerFixtures.h"
#include "support/ErrorText.h"
#include "support/Graphs.h"
#include "support/MemStreams.h"
#include "support/TestDetectors.h"
#include "support/VisionTestLibs.h"
#include "v_Detector/BoxParam.h"
#include "v_Detector/LandmarkerModule.h"
#include "v_Detector/TrackerModule.h"
#include "v_Operator/ScriptSclOp.h"

namespace
{

// Registers the test libraries and empties the part log before each test. The log is shared, so
// calls left by one test would break the exact comparisons of the next.
class LandmarkerModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vlfTestInit();
        vyp_partLog().clear();
    }
};

// epi_Module::in wraps an error raised during processing, so each expected message is this text
// followed by the inner one.
const std::string inPrefix = "ert_Error const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In "
                             "module 'vde_LandmarkerModule':\n-> ert_Error ";

// An approved carrier of a grey widthA x heightA frame.
epi_CommonDCR frameCarrier( int32 widthA, int32 heightA, bool colourA = false )
{
    // One byte per pixel for Y, then half as many for the chroma: 320 x 240 takes 76800 + 38400
    // bytes. The sizes used here are even, so the division loses nothing.
    std::vector< uint8 > frameL( size_t( widthA * heightA * 3 / 2 ), 77 );
    epi_CommonDCR carrierL;
    const uint8* vuL = frameL.data() + widthA * heightA;
    // NV21 interleaves V and U with V first, so U starts one byte later and both step by two
    // bytes. The same planes are passed for a grey frame; only the format differs.
    carrierL.putImage( widthA, heightA, frameL.data(), 1, widthA, vuL + 1, 2, widthA, vuL, 2, widthA,
                       colourA ? epi_YUV_420_888_NV21 : epi_GRAY_BYTE );
    // A module skips carriers that are not approved unless it is told otherwise, so without this
    // most tests would process nothing.
    carrierL.approved( true );
    return carrierL;
}

// Needs nine floats at mA, passed on in the order in which the matrix constructor takes them.
ets_Float3DMat matOf( const float* mA )
{
    return ets_Float3DMat( mA[ 0 ], mA[ 1 ], mA[ 2 ], mA[ 3 ], mA[ 4 ], mA[ 5 ], mA[ 6 ], mA[ 7 ], mA[ 8 ] );
}

// Positions are flat x, y, z triples, so node 2 takes the elements 6, 7 and 8. The caller must
// give nA ids and 3 * nA coordinates.
egp_SpatialGraph fixtureGraph( const int* idsA, const float* positionsA, int nA )
{
    egp_SpatialGraph graphL;
    for( int iL = 0; iL < nA; ++iL )
    {
        egp_SpatialNode& nodeL = graphL.newNode();
        nodeL.idE = idsA[ iL ];
        nodeL.positionE = ets_Float3DVec( positionsA[ 3 * iL ], positionsA[ 3 * iL + 1 ], positionsA[ 3 * iL + 2 ] );
    }
    return graphL;
}

egp_SpatialGraph inputGraph( const vde_LandmarkerFixture& fixtureA )
{
    // The principal matrix matters to the pose: without a pose estimator the module derives the
    // angles from it, and with one it has to be replaced.
    egp_SpatialGraph graphL = fixtureGraph( fixtureA.ids, fixtureA.positions, landmarkerNodes );
    graphL.principalMatE = matOf( fixtureA.principal );
    return graphL;
}

// The stub moves each node by the fixture's shift and answers confidenceA, whatever the image
// shows.
vyp_ShiftLocalDetector shiftOf( const vde_LandmarkerFixture& fixtureA, float confidenceA )
{
    return vyp_ShiftLocalDetector( ets_Float3DVec( fixtureA.shift[ 0 ], fixtureA.shift[ 1 ], fixtureA.shift[ 2 ] ),
                                   confidenceA );
}

// Returns a reference into the carrier, so the carrier must outlive it. The cast is unchecked; a
// missing pose raises in object().
const ebs_FloatArr& poseOf( const epi_CommonDCR& carrierA )
{
    return static_cast< const ebs_FloatArr& >( carrierA.object( epi_POSE_INFO ) );
}

float lmConf( const epi_CommonDCR& carrierA )
{
    const ebs_ObjectSSet& attributesL = static_cast< const ebs_ObjectSSet& >( carrierA.object( epi_ATTRIBUTES ) );
    // The typed object() call raises if the entry is not a float object, so the cast behind it is
    // checked, unlike the one on the attribute set above.
    return static_cast< const ebs_FloatObj& >( attributesL.objectRef( "lm-conf" ).object( ebs_FloatObj::staticClassId() ) )
        .value();
}

// The tolerance of a value that went through a float rigid fit.
double near( double valueA )
{
    // A relative tolerance with a floor: 0.02 for the value 0 and 0.04 for 100. The added 100
    // keeps it from shrinking to nothing near zero.
    return 2e-4 * ( std::fabs( valueA ) + 100 );
}

// The part log's calls by name only.
std::vector< std::string > callNames()
{
    // For tests that fix the order of the calls but look at the arguments separately, or not at
    // all.
    std::vector< std::string > namesL;
    for( const vyp_PartCall& callL : vyp_partLog() ) namesL.push_back( callL.call );
    return namesL;
}

// A module with every part and flag set, for the stored forms.
vde_LandmarkerModule fullModule()
{
    vde_LandmarkerModule moduleL;
    moduleL.moduleId( 5 );
    moduleL.allowColorE = true;
    // Other tests depend on the numbers chosen here: the order test works out positions from the
    // shift and the factor 2, and expects the confidence 0.25 and the light value 0.75.
    moduleL.localDetectorE = vyp_ShiftLocalDetector( ets_Float3DVec( 1, 2, 3 ), 0.25f );
    moduleL.graphOperatorE = vyp_ScaleGraphOperator( 2 );
    // A quarter turn in the image plane, which the order test expects to see as a roll of 90
    // degrees.
    moduleL.poseEstimatorE = vyp_FixedPoseEstimator( ets_Float3DMat( 0, -1, 0, 1, 0, 0, 0, 0, 1 ) );
    moduleL.lightEstimatorE = vyp_CentreLightEstimator( 0.75f );
    moduleL.surfaceEstimatorE = vyp_NormalSurfaceEstimator();
    vop_ScriptSclOp confL;
    confL = ebs_StringObj( "x*2" );
    // The reference is given the finished operator, after its expression was set from the string
    // object.
    moduleL.confMapE = confL;
    moduleL.sdkGraphE = graphOf( { { 3, 1, 2, 0 }, { 4, 5, 6, 0 } } );
    vde_BoxParam boxL;
    boxL.scale( 1.5f );
    moduleL.boxParamE = boxL;
    return moduleL;
}

// Which of the references (in stored order) hold an object.
std::vector< bool > held( const vde_LandmarkerModule& moduleA )
{
    // The order must stay that of the stored form, since the version test compares this list with
    // its table by position.
    return { !moduleA.localDetectorE.isNull(),    !moduleA.graphOperatorE.isNull(), !moduleA.poseEstimatorE.isNull(),
             !moduleA.lightEstimatorE.isNull(),   !moduleA.surfaceEstimatorE.isNull(),
             !moduleA.confMapE.isNull(),          !moduleA.sdkGraphE.isNull(),      !moduleA.boxParamE.isNull() };
}

} // namespace

// With no other part set, this fixes the smallest useful run: which items are written, which are
// left out, and that the caller's graph object is changed and not replaced.
TEST_F( LandmarkerModuleTest, OnlyALocalDetectorRefinesTheCallersGraphInPlace )
{
    for( const vde_LandmarkerFixture& fixtureL : landmarkerFixtures )
    {
        vyp_partLog().clear();
        vde_LandmarkerModule moduleL;
        moduleL.moduleId( 42 );
        moduleL.localDetectorE = shiftOf( fixtureL, 0.3f );
        epi_CommonDCR carrierL = frameCarrier( 320, 240 );
        carrierL.set( epi_MAIN_SPATIAL_GRAPH, inputGraph( fixtureL ) );
        // Taken after set(), so it is the address of the object the carrier holds. Comparing it
        // after the run proves that the refinement happened in place.
        const ebs_Object* graphObjectL = &carrierL.object( epi_MAIN_SPATIAL_GRAPH );
        moduleL.in( carrierL );

        // The caller's graph itself, each node moved by the shift (the
        // library adds in float as the test does).
        ASSERT_EQ( &carrierL.object( epi_MAIN_SPATIAL_GRAPH ), graphObjectL );
        const egp_SpatialGraph& graphL = carrierL.spatialGraph( epi_MAIN_SPATIAL_GRAPH );
        // Stops here on a wrong count, as the loop below would otherwise read nodes that do not
        // exist.
        ASSERT_EQ( graphL.nodeCount(), landmarkerNodes );
        for( int iL = 0; iL < landmarkerNodes; ++iL )
        {
            EXPECT_EQ( graphL.nodeArr()[ iL ]->idE, fixtureL.ids[ iL ] );
            EXPECT_EQ( graphL.position( iL ),
                       ets_Float3DVec( fixtureL.positions[ 3 * iL ] + fixtureL.shift[ 0 ],
                                       fixtureL.positions[ 3 * iL + 1 ] + fixtureL.shift[ 1 ],
                                       fixtureL.positions[ 3 * iL + 2 ] + fixtureL.shift[ 2 ] ) );
        }
        // The whole log is compared, so an extra call fails the test as well. The first two
        // arguments are the frame size.
        EXPECT_EQ( vyp_partLog(), ( std::vector< vyp_PartCall >{ { "local.process", { 320, 240, 1, 1 } } } ) );
        // 45599 a copy of it, 45077 the pose of its principal matrix as a
        // float vector (numpy), no box without box parameters.
        EXPECT_TRUE( carrierL.spatialGraph( epi_TOOLKIT_GRAPH ) == graphL );
        // Equal in content but a separate object, so a later change to one graph does not show in
        // the other.
        EXPECT_NE( &carrierL.object( epi_TOOLKIT_GRAPH ), graphObjectL );
        EXPECT_EQ( &carrierL.object( epi_POSE_INFO ).classId(), &ets_FloatVec::staticClassId() );
        const ebs_FloatArr& poseL = poseOf( carrierL );
        ASSERT_EQ( poseL.size(), 3 );
        for( int iL = 0; iL < 3; ++iL ) EXPECT_NEAR( poseL[ iL ], fixtureL.inputPose[ iL ], 2e-3 ) << iL;
        EXPECT_FALSE( carrierL.contains( epi_TOOLKIT_BOUNDING_BOX ) );
        // Confidence c in 45074, the image information and "lm-conf"; the
        // module id; approved.
        EXPECT_EQ( carrierL.confidence(), 0.3f );
        // Brought back to float before the comparison, as 0.3 is not exact and a wider type could
        // otherwise differ from 0.3f.
        EXPECT_EQ( float( carrierL.imageInfo( epi_MAIN_IMAGE_INFO ).confidenceE ), 0.3f );
        EXPECT_EQ( lmConf( carrierL ), 0.3f );
        EXPECT_EQ( static_cast< const ebs_IntObj& >( carrierL.object( epi_LM_ID ) ).value(), 42 );
        // One landmarked carrier, then one that is not approved.
        const epi_CommonDCR firstL = moduleL.out();
        EXPECT_TRUE( firstL.approved() );
        // The result shares its set of items with the input carrier: the addresses are equal, so
        // no items were copied on the way out.
        EXPECT_EQ( &firstL.items(), &carrierL.items() );
        // The first out() used up the result; a second call must not hand out the same landmarks
        // again as new.
        EXPECT_FALSE( moduleL.out().approved() );
    }
}

// Covers the longer path: the estimator sets the matrix, the reference graph is fitted to the
// refined graph, and the box is computed from the fitted reference.
TEST_F( LandmarkerModuleTest, ReferenceGraphPoseAndBoxAgainstNumpy )
{
    for( const vde_LandmarkerFixture& fixtureL : landmarkerFixtures )
    {
        vyp_partLog().clear();
        vde_LandmarkerModule moduleL;
        moduleL.localDetectorE = shiftOf( fixtureL, 0.6f );
        moduleL.poseEstimatorE = vyp_FixedPoseEstimator( matOf( fixtureL.estimated ) );
        // The reference holds more nodes than the input graph. The extra ones have no partner
        // there and can only be placed by the fit.
        moduleL.sdkGraphE = fixtureGraph( fixtureL.refIds, fixtureL.refPositions, landmarkerRefNodes );
        vde_BoxParam paramL;
        paramL.aspectRatio( fixtureL.aspect );
        paramL.scale( fixtureL.scale );
        paramL.offset( ets_Float2DVec( fixtureL.offset[ 0 ], fixtureL.offset[ 1 ] ) );
        paramL.poseOffset( ets_Float3DVec( fixtureL.poseOffset[ 0 ], fixtureL.poseOffset[ 1 ], fixtureL.poseOffset[ 2 ] ) );
        // The box parameters are what makes the module write a box at all; the test above has none
        // and expects no box.
        moduleL.boxParamE = paramL;
        epi_CommonDCR carrierL = frameCarrier( 64, 48 );
        carrierL.set( epi_MAIN_SPATIAL_GRAPH, inputGraph( fixtureL ) );
        moduleL.in( carrierL );

        // The estimator got the zero matrix; its matrix is the graph's.
        ASSERT_EQ( callNames(), ( std::vector< std::string >{ "local.process", "pose.estimate" } ) );
        // Index 1 is the pose call, which the assertion above has made sure of. Its first nine
        // arguments are the matrix it was handed.
        const std::vector< double >& handedL = vyp_partLog()[ 1 ].args;
        // The input graph came with the fixture's principal matrix, so zeros here mean that the
        // module cleared it before asking the estimator.
        EXPECT_EQ( std::vector< double >( handedL.begin(), handedL.begin() + 9 ), std::vector< double >( 9, 0.0 ) );
        const egp_SpatialGraph& graphL = carrierL.spatialGraph( epi_MAIN_SPATIAL_GRAPH );
        EXPECT_EQ( graphL.principalMatE, matOf( fixtureL.estimated ) );
        const ebs_FloatArr& poseL = poseOf( carrierL );
        for( int iL = 0; iL < 3; ++iL ) EXPECT_NEAR( poseL[ iL ], fixtureL.estimatedPose[ iL ], 2e-3 ) << iL;

        // The reference graph carried back by the inverse similarity, extra
        // nodes included, in its own order, with the graph's matrix. The
        // kernel part puts the common nodes onto the graph; the extra nodes
        // follow the rigid fit, which in float is good to about 1e-4 of the
        // coordinates.
        const egp_SpatialGraph& toolkitL = carrierL.spatialGraph( epi_TOOLKIT_GRAPH );
        ASSERT_EQ( toolkitL.nodeCount(), landmarkerRefNodes );
        for( int iL = 0; iL < landmarkerRefNodes; ++iL )
        {
            SCOPED_TRACE( iL );
            EXPECT_EQ( toolkitL.nodeArr()[ iL ]->idE, fixtureL.refIds[ iL ] );
            const ets_Float3DVec& pL = toolkitL.position( iL );
            const double* backL = fixtureL.back + 3 * iL;
            // Relies on the fixture's order: the nodes shared with the input graph come first in
            // the reference, the extra ones after them.
            const bool commonL = iL < landmarkerNodes;
            EXPECT_NEAR( pL.xE, backL[ 0 ], commonL ? 1e-3 : near( backL[ 0 ] ) );
            EXPECT_NEAR( pL.yE, backL[ 1 ], commonL ? 1e-3 : near( backL[ 1 ] ) );
            EXPECT_NEAR( pL.zE, backL[ 2 ], commonL ? 1e-3 : near( backL[ 2 ] ) );
        }
        // The matrix comes from the refined graph, not from the reference, which was built without
        // setting one.
        EXPECT_EQ( toolkitL.principalMatE, graphL.principalMatE );
        // The reference of the module is untouched.
        EXPECT_TRUE( moduleL.sdkGraphE.object( egp_SpatialGraph::staticClassId() ) ==
                     fixtureGraph( fixtureL.refIds, fixtureL.refPositions, landmarkerRefNodes ) );

        // The box of the carried-back graph.
        const ets_FloatRect& boxL = static_cast< const ets_FloatRect& >( carrierL.object( epi_TOOLKIT_BOUNDING_BOX ) );
        // The wider tolerance is needed because the box depends on the extra nodes too, and those
        // are only as exact as the rigid fit.
        EXPECT_NEAR( boxL.vecMinE.xE, fixtureL.rect[ 0 ], near( fixtureL.rect[ 0 ] ) );
        EXPECT_NEAR( boxL.vecMinE.yE, fixtureL.rect[ 1 ], near( fixtureL.rect[ 1 ] ) );
        EXPECT_NEAR( boxL.vecMaxE.xE, fixtureL.rect[ 2 ], near( fixtureL.rect[ 2 ] ) );
        EXPECT_NEAR( boxL.vecMaxE.yE, fixtureL.rect[ 3 ], near( fixtureL.rect[ 3 ] ) );
        EXPECT_TRUE( moduleL.out().approved() );
    }
}

TEST_F( LandmarkerModuleTest, ReferenceGraphWithFewCommonNodes )
{
    // The graph's nodes 1, 2 and 3; the reference's fit reduces with the
    // pairs it has: none leave it as it is, one moves it, two move and scale
    // it. Negative ids never pair.
    const egp_SpatialGraph faceL = graphOf( { { 1, 10, 20, 0 }, { 2, 30, 20, 0 }, { 3, 20, 40, 0 }, { -1, 0, 0, 0 } } );
    struct Case
    {
        const char* name;
        egp_SpatialGraph reference;
        std::vector< ets_Float3DVec > expected;
    };
    // In "one", node 2 at the origin pairs with (30, 20, 0), so node 9 moves by the same amount to
    // (31, 21, 1). In "two", the pair is 10 apart in the reference and 20 in the face, a scale of
    // 2, so node 9 goes from (5, 5, 0) to (10 + 10, 20 + 10, 0) = (20, 30, 0).
    const std::vector< Case > casesL = {
        { "none", graphOf( { { 7, 1, 2, 3 }, { -1, 4, 5, 6 } } ), { { 1, 2, 3 }, { 4, 5, 6 } } },
        { "one", graphOf( { { 2, 0, 0, 0 }, { 9, 1, 1, 1 } } ), { { 30, 20, 0 }, { 31, 21, 1 } } },
        { "two", graphOf( { { 1, 0, 0, 0 }, { 2, 10, 0, 0 }, { 9, 5, 5, 0 } } ),
          { { 10, 20, 0 }, { 30, 20, 0 }, { 20, 30, 0 } } },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.name );
        vde_LandmarkerModule moduleL;
        // A zero shift, so the face keeps the coordinates from which the expected values were
        // worked out.
        moduleL.localDetectorE = vyp_ShiftLocalDetector( ets_Float3DVec(), 1 );
        moduleL.sdkGraphE = caseL.reference;
        epi_CommonDCR carrierL = frameCarrier( 8, 8 );
        egp_SpatialGraph graphL( faceL );
        // Set only on the face, so finding it on the toolkit graph shows where that graph's matrix
        // comes from, even with no common node.
        graphL.principalMatE = ets_Float3DMat( 0, -1, 0, 1, 0, 0, 0, 0, 1 );
        carrierL.set( epi_MAIN_SPATIAL_GRAPH, graphL );
        moduleL.in( carrierL );
        const egp_SpatialGraph& toolkitL = carrierL.spatialGraph( epi_TOOLKIT_GRAPH );
        // Nodes without a partner are kept: the count is that of the reference, not the number of
        // pairs.
        ASSERT_EQ( toolkitL.nodeCount(), int32( caseL.expected.size() ) );
        for( int32 iL = 0; iL < toolkitL.nodeCount(); ++iL )
        {
            EXPECT_NEAR( toolkitL.position( iL ).xE, caseL.expected[ size_t( iL ) ].xE, 1e-4 ) << iL;
            EXPECT_NEAR( toolkitL.position( iL ).yE, caseL.expected[ size_t( iL ) ].yE, 1e-4 ) << iL;
            EXPECT_NEAR( toolkitL.position( iL ).zE, caseL.expected[ size_t( iL ) ].zE, 1e-4 ) << iL;
        }
        EXPECT_EQ( toolkitL.principalMatE, graphL.principalMatE );
    }
}

TEST_F( LandmarkerModuleTest, PartsRunInOrderOnTheRefinedGraph )
{
    vde_LandmarkerModule moduleL = fullModule();
    // The parts cleared below would change what is checked here: without the conf map the
    // confidence stays at the detector's 0.25, and without the reference the toolkit graph is a
    // plain copy.
    moduleL.allowColorE = false;
    moduleL.confMapE.clear();
    moduleL.sdkGraphE.clear();
    moduleL.boxParamE.clear();
    epi_CommonDCR carrierL = frameCarrier( 40, 30 );
    carrierL.set( epi_MAIN_SPATIAL_GRAPH, graphOf( { { 0, 2, 4, 0 }, { 1, 6, 8, 1 } } ) );
    // A result of an earlier pass under the attributes stays beside "lm-conf".
    ebs_ObjectSSet attributesL;
    // An entry that this module does not write, to show that the attribute set is extended and not
    // replaced.
    attributesL.setObject( "age", ebs_IntObj( 30 ) );
    carrierL.set( epi_ATTRIBUTES, attributesL );
    moduleL.in( carrierL );

    // Shifted by ( 1, 2, 3 ), then scaled by 2 by the operator, which every
    // later part sees.
    const egp_SpatialGraph& graphL = carrierL.spatialGraph( epi_MAIN_SPATIAL_GRAPH );
    // Shift first, then scale: (2 + 1) * 2 = 6, (4 + 2) * 2 = 12 and (0 + 3) * 2 = 6. The other
    // order would give 5 for x, so the values prove the sequence.
    EXPECT_EQ( graphL.position( 0 ), ets_Float3DVec( 6, 12, 6 ) );
    EXPECT_EQ( graphL.position( 1 ), ets_Float3DVec( 14, 20, 8 ) );
    EXPECT_EQ( callNames(), ( std::vector< std::string >{ "local.process", "operator.process", "pose.estimate",
                                                          "light.estimate", "surface.estimate" } ) );
    // 6 is the first node's x after both steps; a part that ran before the operator would have
    // seen 3.
    for( size_t iL : { 2u, 3u, 4u } ) EXPECT_EQ( vyp_partLog()[ iL ].args.back(), 6.0 ) << iL;
    // The light vector (centre, frame width, ambient) and the surface graph.
    const ebs_FloatArr& lightL = static_cast< const ebs_FloatArr& >( carrierL.object( epi_LIGHT_INFO ) );
    EXPECT_EQ( &carrierL.object( epi_LIGHT_INFO ).classId(), &ets_FloatVec::staticClassId() );
    ASSERT_EQ( lightL.size(), 4 );
    // The centre is the mean of the two refined nodes, (6 + 14) / 2 = 10 and (12 + 20) / 2 = 16,
    // followed by the frame width 40 and the stub's 0.75.
    EXPECT_EQ( std::vector< float >( lightL.begin(), lightL.end() ), ( std::vector< float >{ 10, 16, 40, 0.75f } ) );
    const egp_SpatialGraph& surfaceL = carrierL.spatialGraph( epi_SURFACE_GRAPH );
    ASSERT_EQ( surfaceL.nodeCount(), 2 );
    EXPECT_EQ( surfaceL.position( 1 ), ets_Float3DVec( 0, 0, 1 ) );
    // The estimator's quarter turn in the image plane: roll 90 in the pose,
    // and the principal matrix of 45599 too.
    EXPECT_EQ( graphL.principalMatE, ets_Float3DMat( 0, -1, 0, 1, 0, 0, 0, 0, 1 ) );
    EXPECT_NEAR( poseOf( carrierL )[ 2 ], 90, 1e-4 );
    EXPECT_TRUE( carrierL.spatialGraph( epi_TOOLKIT_GRAPH ) == graphL );
    // "lm-conf" joins the attributes there.
    EXPECT_EQ( lmConf( carrierL ), 0.25f );
    const ebs_ObjectSSet& afterL = static_cast< const ebs_ObjectSSet& >( carrierL.object( epi_ATTRIBUTES ) );
    // Exactly two entries, "age" and "lm-conf": nothing lost and nothing else added.
    EXPECT_EQ( afterL.size(), 2 );
    EXPECT_EQ( afterL.toDouble( "age" ), 30 );
}

TEST_F( LandmarkerModuleTest, ConfMapSetsBothConfidences )
{
    // A conf map to 0.5, read from a model, whatever the detector answers.
    struct Case
    {
        const char* expression;
        float detected;
        float expected;
    };
    // The constant expression must win even over answers outside 0 to 1, such as -3 and 12. The
    // last case shows that x is the detector's answer: (0.2 + 1) * 0.5 = 0.6.
    const Case casesL[] = {
        { "0.5", -3, 0.5f }, { "0.5", 0, 0.5f }, { "0.5", 0.7f, 0.5f }, { "0.5", 12, 0.5f }, { "(x+1)*0.5", 0.2f, 0.6f },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.detected );
        vde_LandmarkerModule moduleL;
        // The text leaves out the epi_Module header lines that the written form has, so this also
        // shows that the reader accepts a model without them.
        readInto( moduleL,
                  std::string( "vde_LandmarkerModule\n1.03\n{\nconf map = vop_ScriptSclOp 1.00 { string = \"" ) +
                      caseL.expression + "\" }\n}\n",
                  esm_IO_ASCII );
        // Must follow the read, which resets to null each reference that the text does not name.
        moduleL.localDetectorE = vyp_ShiftLocalDetector( ets_Float3DVec(), caseL.detected );
        moduleL.processApprovedOnly( false );
        epi_CommonDCR carrierL = frameCarrier( 8, 8 );
        // The carrier is processed only because of the setting above, and the result comes out
        // approved although the input was not.
        carrierL.approved( false );
        carrierL.set( epi_MAIN_SPATIAL_GRAPH, graphOf( { { 0, 1, 1, 0 } } ) );
        moduleL.in( carrierL );
        EXPECT_FLOAT_EQ( carrierL.confidence(), caseL.expected );
        EXPECT_FLOAT_EQ( float( carrierL.imageInfo( epi_MAIN_IMAGE_INFO ).confidenceE ), caseL.expected );
        EXPECT_FLOAT_EQ( lmConf( carrierL ), caseL.expected );
        EXPECT_TRUE( moduleL.out().approved() );
    }
}

TEST_F( LandmarkerModuleTest, ColourFrameOnlyWhenAllowedAndPresent )
{
    struct Case
    {
        bool allowColor, colourCarrier;
        double imageType;
    };
    // Either condition alone is not enough: a colour carrier without permission and permission
    // with a grey carrier both give the detector image type 1. Only both together give type 9.
    const Case casesL[] = { { false, true, 1 }, { true, false, 1 }, { true, true, 9 } };
    for( const Case& caseL : casesL )
    {
        vyp_partLog().clear();
        vde_LandmarkerModule moduleL;
        moduleL.allowColorE = caseL.allowColor;
        moduleL.localDetectorE = vyp_ShiftLocalDetector();
        epi_CommonDCR carrierL = frameCarrier( 16, 8, caseL.colourCarrier );
        carrierL.set( epi_MAIN_SPATIAL_GRAPH, graphOf( { { 0, 1, 1, 0 } } ) );
        moduleL.in( carrierL );
        EXPECT_EQ( vyp_partLog(), ( std::vector< vyp_PartCall >{ { "local.process", { 16, 8, caseL.imageType, 1 } } } ) );
    }
}

// Each case breaks one thing in an otherwise working setup and fixes the full message, which also
// fixes the order of the checks. A failed run must not leave a result behind.
TEST_F( LandmarkerModuleTest, RefusalsComeWrappedAndNeverApprove )
{
    const std::string missingL = "void vqk_VdeLandmarker::inProcess() const:\ndetector is missing";
    const std::string castL = "const ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ) const: cannot cast "
                              "'ebs_IntObj&' to '";
    struct Case
    {
        const char* name;
        bool detector, image, graph;
        // Names the reference that is to hold an object of the wrong class, or is null when the
        // case is about something missing.
        ebs_ObjectRef vde_LandmarkerModule::*wrong;
        std::string message;
    };
    // Cases with two things missing show which check comes first: without image and detector it is
    // the image that is reported, without detector and graph the detector.
    const std::vector< Case > casesL = {
        // The frame comes first, then the detector, then the graph.
        { "no image, no detector", false, false, true, nullptr,
          "ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '45057' is not contained" },
        { "no detector", false, true, true, nullptr, missingL },
        { "no detector, no graph", false, true, false, nullptr, missingL },
        { "no graph", true, true, false, nullptr,
          "ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '45061' is not contained" },
        { "local detector", true, true, true, &vde_LandmarkerModule::localDetectorE, castL + "vde_LocalDetector&'" },
        { "graph operator", true, true, true, &vde_LandmarkerModule::graphOperatorE, castL + "egp_GraphOperator&'" },
        { "pose estimator", true, true, true, &vde_LandmarkerModule::poseEstimatorE, castL + "vde_PoseEstimator&'" },
        { "light estimator", true, true, true, &vde_LandmarkerModule::lightEstimatorE, castL + "vde_LightEstimator&'" },
        { "surface estimator", true, true, true, &vde_LandmarkerModule::surfaceEstimatorE,
          castL + "vde_SurfaceEstimator&'" },
        { "conf map", true, true, true, &vde_LandmarkerModule::confMapE, castL + "ets_ScalarOperator&'" },
        { "sdk graph", true, true, true, &vde_LandmarkerModule::sdkGraphE, castL + "egp_SpatialGraph&'" },
        { "box param", true, true, true, &vde_LandmarkerModule::boxParamE, castL + "vde_BoxParam&'" },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.name );
        vde_LandmarkerModule moduleL;
        if( caseL.detector ) moduleL.localDetectorE = vyp_ShiftLocalDetector();
        // Runs after the detector was set, so in the "local detector" case it replaces the good
        // one.
        if( caseL.wrong != nullptr ) moduleL.*caseL.wrong = ebs_IntObj( 1 );
        epi_CommonDCR carrierL;
        if( caseL.image ) carrierL = frameCarrier( 8, 8 );
        if( caseL.graph ) carrierL.set( epi_MAIN_SPATIAL_GRAPH, graphOf( { { 0, 1, 1, 0 } } ) );
        // Set here for the empty carrier as well, which would otherwise be skipped without an
        // error.
        carrierL.approved( true );
        EXPECT_EQ( errorText( [ & ] { moduleL.in( carrierL ); } ), inPrefix + caseL.message );
        // The approved input does not come out as a result.
        EXPECT_FALSE( moduleL.out().approved() );
        // The refusal shows only in out(); the caller's carrier keeps its approval.
        EXPECT_TRUE( carrierL.approved() );
    }
    // 45061 of another class: the typed reader's message.
    vde_LandmarkerModule moduleL;
    moduleL.localDetectorE = vyp_ShiftLocalDetector();
    epi_CommonDCR carrierL = frameCarrier( 8, 8 );
    // The id is present but holds an integer, so the error comes from the typed reader and not
    // from the lookup.
    carrierL.set( epi_MAIN_SPATIAL_GRAPH, ebs_IntObj( 3 ) );
    EXPECT_EQ( errorText( [ & ] { moduleL.in( carrierL ); } ),
               inPrefix + "const egp_SpatialGraph& epi_CommonDCR::spatialGraph( uint32 dcrIDA ) const: inproper object "
                          "pid 'ebs_IntObj' does not match" );
    // A colour frame needs its Y plane too.
    moduleL.allowColorE = true;
    carrierL = frameCarrier( 8, 8, true );
    // Takes away only the grey plane and leaves the colour image. The new carrier has no graph
    // either, but the missing plane is reported first.
    carrierL.remove( epi_MAIN_BYTE_IMAGE );
    EXPECT_EQ( errorText( [ & ] { moduleL.in( carrierL ); } ),
               inPrefix + "ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '45057' is not contained" );
    // A carrier that is not approved is not processed.
    carrierL.set( epi_MAIN_SPATIAL_GRAPH, graphOf( { { 0, 1, 1, 0 } } ) );
    carrierL.approved( false );
    vyp_partLog().clear();
    // The Y plane is still missing, so processing this carrier would raise. That the call returns
    // and the log stays empty shows that it was skipped.
    moduleL.in( carrierL );
    EXPECT_TRUE( vyp_partLog().empty() );
    EXPECT_FALSE( moduleL.out().approved() );

    // The node count of the carrier's graph drives the warp's cubic solve:
    // one pair beyond the warp's limit is refused before anything is solved.
    egp_SpatialGraph faceL;
    // The bound is inclusive on purpose: ids 0 to 512 make 513 nodes, one more than the limit.
    for( int32 iL = 0; iL <= ege_RBF_MAX_POINTS; ++iL )
    {
        egp_SpatialNode& nodeL = faceL.newNode();
        nodeL.idE = iL;
        // Column and row together are different for each id, for example 30 gives (7, 1), so no
        // two points coincide and the count is the only reason for a refusal.
        nodeL.positionE = ets_Float3DVec( float( iL % 23 ), float( iL / 23 ), float( iL % 7 ) );
    }
    vde_LandmarkerModule bigL;
    bigL.localDetectorE = vyp_ShiftLocalDetector();
    // The same graph serves as reference and as face, so each node finds its partner and the
    // number of pairs equals the number of nodes.
    bigL.sdkGraphE = faceL;
    carrierL = frameCarrier( 8, 8 );
    carrierL.set( epi_MAIN_SPATIAL_GRAPH, faceL );
    EXPECT_EQ( errorText( [ & ] { bigL.in( carrierL ); } ),
               inPrefix + "void ege_RBFMap3D::init() const:\n513 point pairs are more than the 512 a warp fits" );
    EXPECT_FALSE( bigL.out().approved() );
}

TEST_F( LandmarkerModuleTest, NoCommandsAndTypedAssignment )
{
    vde_LandmarkerModule moduleL = fullModule();
    const float argsL[] = { 1, 2, 3, 4 };
    // The module supports none of these: canExecute must say so beforehand, and execute must raise
    // and name the command.
    for( const char* commandL : { "set range", "set scale range", "set roll", "set roll range", "set pan range",
                                  "set tilt range", "set region", "set sensitivity", "set max objects",
                                  "set conf thresh", "set hw result", "set smoothness", "set quality" } )
    {
        EXPECT_FALSE( moduleL.canExecute( commandL ) ) << commandL;
        EXPECT_EQ( errorText( [ & ] { moduleL.execute( commandL, argsL ); } ),
                   std::string( "ert_Error virtual void* epi_Module::execute( const ebs_String& commandA, void* ): no "
                                "function matches command '" ) +
                       commandL + "'" );
    }

    // The typed assignment (through epi_Module too) clones every part.
    ebs_ObjectPtr cloneL = moduleL.clone();
    vde_LandmarkerModule assignedL;
    // Goes through the base class on purpose; the derived module must still copy its own parts and
    // not just the epi_Module fields.
    static_cast< epi_Module& >( assignedL ) = moduleL;
    // The clone and the assigned module must pass the same checks. ebs_cast may give null, which
    // the assertion in the loop catches.
    for( const vde_LandmarkerModule* copyL : { &assignedL, ebs_cast< vde_LandmarkerModule >( cloneL.ptr() ) } )
    {
        ASSERT_NE( copyL, nullptr );
        EXPECT_EQ( copyL->moduleId(), 5 );
        EXPECT_TRUE( copyL->allowColorE );
        EXPECT_EQ( held( *copyL ), std::vector< bool >( 8, true ) );
        // Different addresses mean that the copy has its own detector; the equal bytes below show
        // that the contents were kept.
        EXPECT_NE( copyL->localDetectorE.objectPtr(), moduleL.localDetectorE.objectPtr() );
        EXPECT_EQ( writeToString( *copyL, esm_IO_BINARY ), writeToString( moduleL, esm_IO_BINARY ) );
    }
    // Assigning a module without parts empties them.
    assignedL = vde_LandmarkerModule();
    EXPECT_EQ( held( assignedL ), std::vector< bool >( 8, false ) );
    EXPECT_FALSE( assignedL.allowColorE );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( assignedL ) = ebs_IntObj( 1 ); } ),
               "ert_Error ebs_Object& vde_LandmarkerModule::operator=( const ebs_Object& objectA ) : cannot convert "
               "class 'ebs_IntObj&' into 'vde_LandmarkerModule&'" );
    // Also an epi_Module, so the call compiles, but the wrong kind: the check has to be made at
    // run time by the actual class.
    vde_TrackerModule trackerL;
    EXPECT_EQ( errorText( [ & ] { static_cast< epi_Module& >( assignedL ) = trackerL; } ),
               "ert_Error ebs_Object& vde_LandmarkerModule::operator=( const ebs_Object& objectA ) : cannot convert "
               "class 'vde_TrackerModule&' into 'vde_LandmarkerModule&'" );
}

TEST_F( LandmarkerModuleTest, TextFormAnyOrderAnySubset )
{
    // Fixes the text form to the character, including the padding, the tabs and the way a null
    // reference is written.
    EXPECT_EQ( writeToString( vde_LandmarkerModule(), esm_IO_ASCII ),
               "vde_LandmarkerModule \n"
               "epi_Module version =    2.01\n"
               "module id =             0\n"
               "process approved only = true\n"
               "1.03\n"
               "{\n"
               "\tallow color =       false\n"
               "\tlocal detector =    ebs_ObjectRef to NULL \n"
               "\tgraph operator =    ebs_ObjectRef to NULL \n"
               "\tpose estimator =    ebs_ObjectRef to NULL \n"
               "\tlight estimator =   ebs_ObjectRef to NULL \n"
               "\tsurface estimator = ebs_ObjectRef to NULL \n"
               "\tconf map =          ebs_ObjectRef to NULL \n"
               "\tsdk graph =         ebs_ObjectRef to NULL \n"
               "\tbox param =         ebs_ObjectRef to NULL \n"
               "}\n" );

    const std::string headL = "vde_LandmarkerModule\nepi_Module version = 2.01\nmodule id = 9\n"
                              "process approved only = true\n1.03\n";
    const std::string detectorL = "local detector = vyp_ShiftLocalDetector 1.00 shift = ( 1, 2, 3 ) confidence = 0.5\n";
    const std::string boxL = "box param = vde_BoxParam 1.01 aspect ratio = 2 scale = 3 offset = ( 0, 0 )\n";
    vde_LandmarkerModule inOrderL, reversedL;
    readInto( inOrderL, headL + "{\nallow color = true\n" + detectorL + boxL + "}\n", esm_IO_ASCII );
    // The fields stand in reverse and the closing brace shares a line with the last one: neither
    // order nor line breaks may matter.
    readInto( reversedL, headL + "{\n" + boxL + detectorL + "  allow color = true }", esm_IO_ASCII );
    // Writing both back gives a fixed order, so equal text means that the two modules hold the
    // same.
    EXPECT_EQ( writeToString( reversedL, esm_IO_ASCII ), writeToString( inOrderL, esm_IO_ASCII ) );
    EXPECT_EQ( held( reversedL ), ( std::vector< bool >{ true, false, false, false, false, false, false, true } ) );
    EXPECT_TRUE( reversedL.allowColorE );
    EXPECT_EQ( reversedL.moduleId(), 9 );
    EXPECT_EQ( static_cast< const vde_BoxParam& >( reversedL.boxParamE.object( vde_BoxParam::staticClassId() ) )
                   .aspectRatio(),
               2.0f );

    // A subset: what the text leaves out is the default, also when the module
    // held it before.
    vde_LandmarkerModule reusedL = fullModule();
    // Starts from a module with eight parts; seven of them must be gone afterwards, as reading
    // replaces the state and does not merge into it.
    readInto( reusedL, headL + "{\n" + detectorL + "}\n", esm_IO_ASCII );
    EXPECT_EQ( held( reusedL ), ( std::vector< bool >{ true, false, false, false, false, false, false, false } ) );
    EXPECT_FALSE( reusedL.allowColorE );
    vde_LandmarkerModule emptyL;
    readInto( emptyL, headL + "{ }", esm_IO_ASCII );
    vde_LandmarkerModule defaultL;
    defaultL.moduleId( 9 );
    // The module id is the one value in the header that differs from a default module, so it is
    // set there before comparing.
    EXPECT_EQ( writeToString( emptyL, esm_IO_BINARY ), writeToString( defaultL, esm_IO_BINARY ) );

    // A missing "}" and an unknown field raise the parse error, in the line
    // where the pass found nothing.
    struct Bad
    {
        std::string text;
        int line;
    };
    const Bad badsL[] = {
        { headL + "{\n" + detectorL, 8 },
        { headL + "{\nallow colour = true\n}\n", 7 },
        { headL + "{\n" + boxL + "box = 1\n}\n", 8 },
    };
    for( const Bad& badL : badsL )
    {
        vde_LandmarkerModule badModuleL;
        EXPECT_EQ( errorText( [ & ] { readInto( badModuleL, badL.text, esm_IO_ASCII ); } ),
                   "ert_Error esm_InStream parse error in line " + std::to_string( badL.line ) + ":\n'}' expected\n" );
    }
    // No part interface is created from data.
    for( const char* interfaceL : { "vde_LocalDetector", "egp_GraphOperator", "vde_PoseEstimator",
                                    "vde_LightEstimator", "vde_SurfaceEstimator" } )
    {
        vde_LandmarkerModule partL;
        const std::string errorL = errorText(
            [ & ] { readInto( partL, headL + "{\nlocal detector = " + interfaceL + " 1.00\n}\n", esm_IO_ASCII ); } );
        // Only the core of the message is searched for, so the text around it may change.
        EXPECT_NE( errorL.find( std::string( "creation of class '" ) + interfaceL + "' is disabled or not implemented" ),
                   std::string::npos )
            << errorL;
    }
    // A module without the opening brace is refused at the brace.
    vde_LandmarkerModule bareL;
    const std::string braceL = errorText( [ & ] { readInto( bareL, headL + detectorL, esm_IO_ASCII ); } );
    EXPECT_NE( braceL.find( "expected '{'" ), std::string::npos ) << braceL;

    // Both forms of a full module read back to the same bytes.
    const vde_LandmarkerModule fullL = fullModule();
    // Compares written forms and not objects, so the parts need no equality of their own.
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        vde_LandmarkerModule backL;
        readInto( backL, writeToString( fullL, modeL ), modeL );
        EXPECT_EQ( writeToString( backL, modeL ), writeToString( fullL, modeL ) );
        EXPECT_EQ( held( backL ), std::vector< bool >( 8, true ) );
    }
}

// Builds the binary form of each version by hand, as the module itself writes only the newest. The
// reader must know which references a version has, since a field read too many or too few would
// shift the rest.
TEST_F( LandmarkerModuleTest, BinaryVersionGatesByTable )
{
    // The references each version stores, in stored order: local detector,
    // graph operator, pose, light and surface estimators, conf map, sdk
    // graph, box param.
    struct Case
    {
        int32 version;
        std::vector< bool > stored;
    };
    // Version 101 adds the light estimator, 102 the surface estimator and 103 the graph operator.
    // The last one added stands second in the stored order, so a reader cannot treat new fields as
    // an appendix.
    const Case casesL[] = {
        { 100, { true, false, true, false, false, true, true, true } },
        { 101, { true, false, true, true, false, true, true, true } },
        { 102, { true, false, true, true, true, true, true, true } },
        { 103, { true, true, true, true, true, true, true, true } },
    };
    const vde_LandmarkerModule fullL = fullModule();
    // Pointers to the members in stored order, so writing, checking and comparing can all go by
    // one index.
    const ebs_ObjectRef vde_LandmarkerModule::*refsL[] = {
        &vde_LandmarkerModule::localDetectorE, &vde_LandmarkerModule::graphOperatorE,
        &vde_LandmarkerModule::poseEstimatorE, &vde_LandmarkerModule::lightEstimatorE,
        &vde_LandmarkerModule::surfaceEstimatorE, &vde_LandmarkerModule::confMapE,
        &vde_LandmarkerModule::sdkGraphE,      &vde_LandmarkerModule::boxParamE,
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.version );
        // The stored form of that version, composed field by field.
        esm_OutMemStream outL( esm_IO_BINARY );
        // The qualified name calls the base class version directly and so writes the header alone,
        // without the module's own fields.
        fullL.epi_Module::write( outL );
        outL.write( caseL.version );
        // The allowColorE flag, which follows the version number in each of the four versions.
        outL.write( true );
        for( size_t iL = 0; iL < 8; ++iL )
            if( caseL.stored[ iL ] ) ( fullL.*refsL[ iL ] ).write( outL );
        // Read into a module that holds every part: the ones the version
        // lacks come out null, the others as stored.
        vde_LandmarkerModule moduleL = fullModule();
        // fullModule() sets the flag, so it is cleared here; the true found after reading then has
        // to come from the stream.
        moduleL.allowColorE = false;
        readInto( moduleL, contents( outL ), esm_IO_BINARY );
        EXPECT_EQ( held( moduleL ), caseL.stored );
        EXPECT_TRUE( moduleL.allowColorE );
        EXPECT_EQ( moduleL.moduleId(), 5 );
        for( size_t iL = 0; iL < 8; ++iL )
        {
            if( caseL.stored[ iL ] )
            {
                EXPECT_TRUE( moduleL.*refsL[ iL ] == fullL.*refsL[ iL ] ) << iL;
            }
        }
        // The box is stored in each version and comes last, so its bytes match only if the reader
        // stayed in step through the fields before it.
        EXPECT_EQ( writeToString( moduleL.boxParamE.object( vde_BoxParam::staticClassId() ), esm_IO_BINARY ),
                   writeToString( fullL.boxParamE.object( vde_BoxParam::staticClassId() ), esm_IO_BINARY ) );
    }
    // A newer version is refused.
    std::string newerL = writeToString( fullL, esm_IO_BINARY );
    // Makes sure that the version really stands at byte 15 before it is changed: 0x67 is 103,
    // lowest byte first. If the header changes its length, the test stops here and does not alter
    // some other field.
    ASSERT_EQ( newerL.substr( 15, 4 ), std::string( "\x67\0\0\0", 4 ) );
    newerL[ 15 ] = 104;
    vde_LandmarkerModule moduleL;
    EXPECT_EQ( errorText( [ & ] { readInto( moduleL, newerL, esm_IO_BINARY ); } ),
               "ert_Error int32 ebs_version( ebs_InStream& inA, const ebs_ClassId& cidA, int32 versionA ):\n"
               "reading stream data into class 'vde_LandmarkerModule'\n"
               "version number '104' of stream data is newer than version number '103' of class" );
}

TEST_F( LandmarkerModuleTest, GeneralModuleAndAWarmCarrierAllocateNothing )
{
    // In model data a general module is its header and a landmarker module,
    // which is what it writes.
    vde_LandmarkerModule innerL;
    innerL.localDetectorE = vyp_ShiftLocalDetector( ets_Float3DVec( 1, 0, 0 ), 0.8f );
    innerL.boxParamE = vde_BoxParam();
    // The default box parameters and the detector go through the text form once, so the general
    // module below owns parts of its own and shares none with innerL.
    const std::string modelL = writeToString( innerL, esm_IO_ASCII );
    epi_GeneralModule generalL;
    // Only the class name is put in front; the rest is the landmarker's own text, header included.
    readInto( generalL, "epi_GeneralModule " + modelL, esm_IO_ASCII );
    ASSERT_FALSE( generalL.module().isNull() );
    EXPECT_EQ( writeToString( generalL, esm_IO_ASCII ), modelL );
    epi_CommonDCR carrierL = frameCarrier( 32, 24 );
    carrierL.set( epi_MAIN_SPATIAL_GRAPH, graphOf( { { 0, 4, 4, 0 }, { 1, 12, 4, 0 } } ) );
    generalL.in( carrierL );
    // The detector's shift of 1 in x takes the first node from 4 to 5.
    EXPECT_EQ( carrierL.spatialGraph( epi_MAIN_SPATIAL_GRAPH ).position( 0 ), ets_Float3DVec( 5, 4, 0 ) );
    EXPECT_TRUE( generalL.out().approved() );
    // The wrapper follows the same rule as the module inside: a result is handed out once.
    EXPECT_FALSE( generalL.out().approved() );

    // Landmarking the same carrier again reuses every item it wrote.
    innerL.in( carrierL );
    const int64 blocksL = ert_blockAllocations();
    for( int32 iL = 0; iL < 3; ++iL ) innerL.in( carrierL );
    EXPECT_EQ( ert_blockAllocations(), blocksL );
    // The graph is refined in place on each pass, so the shifts add up: 5 after the general
    // module, 6 after the warm-up and 9 after three more. This also shows that the passes without
    // allocations did their work.
    EXPECT_EQ( carrierL.spatialGraph( epi_MAIN_SPATIAL_GRAPH ).position( 0 ), ets_Float3DVec( 9, 4, 0 ) );
}
