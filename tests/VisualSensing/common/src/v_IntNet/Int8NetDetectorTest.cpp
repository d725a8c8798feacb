/*
 * Exercises vin_Int8NetDetector, which cuts a sample out of a grey frame under a face graph, runs
 * an 8 bit network on it and fits a position with an information matrix for each node id. The
 * helpers turn a fixture case into a detector, a face graph, a frame and a detection, and the
 * tests pass these to createSample, process and fitNode. Numeric results are compared with fixture
 * values or fractions worked by hand, refusals with the full error text. A detection must list its
 * ids and own one row per id before process runs, because process looks the rows up by id. The
 * later tests cover the conversion to network input, the settings taken from a keyed set,
 * assignment, and the stored form in text and binary.
 */
#include "v_IntNet/Int8NetDetector.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Basic/KeyedSet.h"
#include "Basic/Memory.h"
#include "Basic/ValueObj.h"
#include "Image/FloatImage.h"
#include "IntNetTest.h"
#include "Tensor/SmallMat.h"
#include "fixtures/DetectorFixtures.h"
#include "support/ErrorText.h"
#include "support/Graphs.h"
#include "support/MemStreams.h"
#include "v_Detector/Pose.h"

namespace
{

using Int8NetDetectorTest = IntNetTest;

constexpr double pi = 3.14159265358979323846;
// Put into maps, thresholds and positions to show that the checks refuse NaN too, for which every
// ordered comparison is false.
constexpr float nanS = std::numeric_limits< float >::quiet_NaN();

// The signatures open the expected error texts word for word, so a changed parameter name or type
// in the detector has to be changed here as well.
constexpr const char* processS = "float vin_Int8NetDetector::process( const eim_Image& imageA, const "
                                 "egp_SpatialGraph& graphA, vtp_Detection& detectionA ) const";
constexpr const char* sampleS =
    "ets_Float2DAlt vin_Int8NetDetector::createSample( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
    "const vin_ImageSize& sizeA, const ets_Float2DMat& matA, eim_ByteImage& sampleA, ege_Cluster2D& clusterA ) const";

// Takes the matrix row by row and then the offset, the order in which the fixtures list a map,
// while the ets_Float2DAlt constructor wants the offset first. Swapping the two groups would still
// compile in a caller, as all six are floats.
ets_Float2DAlt altOf( float xxA, float xyA, float yxA, float yyA, float xA, float yA )
{
    return ets_Float2DAlt( ets_Float2DVec( xA, yA ), ets_Float2DMat( xxA, xyA, yxA, yyA ) );
}

ets_Float2DAlt altOf( const fixtures::DetAlt& altA )
{
    return altOf( altA.xx, altA.xy, altA.yx, altA.yy, altA.x, altA.y );
}

// Nodes are appended in array order, so a node's index is its place in the fixture and need not
// equal its id. The count is passed separately because a case may fill only part of its array, as
// when nodes are missing.
egp_SpatialGraph graphOf( const fixtures::DetNode* nodesA, int32 countA )
{
    egp_SpatialGraph graphL;
    for( int32 iL = 0; iL < countA; ++iL )
    {
        egp_SpatialNode& nodeL = graphL.newNode();
        nodeL.idE = nodesA[ iL ].id;
        nodeL.positionE = ets_Float3DVec( nodesA[ iL ].x, nodesA[ iL ].y, nodesA[ iL ].z );
    }
    return graphL;
}

// A face is the plain node graph plus the principal matrix of the case, whose nine values are
// handed over in fixture order. A graph from graphOf alone keeps the matrix it was constructed
// with.
egp_SpatialGraph faceOf( const fixtures::DetectorCase& caseA )
{
    egp_SpatialGraph graphL = graphOf( caseA.graph, caseA.graphCount );
    const float* mL = caseA.principal;
    graphL.principalMatE = ets_Float3DMat( mL[ 0 ], mL[ 1 ], mL[ 2 ], mL[ 3 ], mL[ 4 ], mL[ 5 ], mL[ 6 ], mL[ 7 ], mL[ 8 ] );
    return graphL;
}

// The number of heat maps, of entries in alts and of cluster points alike: entry i of each belongs
// to detIds[ i ].
constexpr int32 idCountS = int32( std::size( fixtures::detIds ) );

// The detector of a fixture case: the biased tanh layer whose bias draws the
// heat maps (its r area, idCount maps side by side, is the sample size too).
vin_Int8NetDetector detectorOf( const fixtures::DetectorCase& caseA )
{
    vin_Int8NetDetector detectorL;
    // The pair and its value set the scale of the sample: value divided by the pair's distance in
    // the reference graph gives sample pixels per reference unit. Both ids therefore have to be
    // nodes of detRef at different places.
    detectorL.refGraphE = graphOf( fixtures::detRef, int32( std::size( fixtures::detRef ) ) );
    detectorL.refDistanceE.set( fixtures::detRefId1, fixtures::detRefId2, fixtures::detRefValue );
    vin_BiasedTanhInt8Layer layerL;
    const int32 widthL = idCountS * fixtures::detMapWidth, heightL = fixtures::detMapHeight;
    layerL.rAreaE = vin_ImageSize( widthL, heightL );
    layerL.biasE.init( widthL, heightL, 0, fixtures::detBiasExp );
    // Copies widthL * heightL bytes in one go, which relies on the image's rows lying without gaps
    // and on the case's bias holding that many bytes. The image must have been given its size by
    // init before.
    std::memcpy( layerL.biasE.data(), caseA.bias, size_t( widthL * heightL ) );
    // The layer is complete before it is handed over. Later changes have to go through
    // netE.objectPtr(), as the output width fault below does, since layerL ends with this
    // function.
    detectorL.netE = layerL;
    for( int32 idL : fixtures::detIds ) detectorL.idArrE.append( idL );
    detectorL.altArrE.size( idCountS );
    // Map i is stored under the index of id i. Reordering the ids without the maps would fit each
    // node in the wrong coordinates, with no error to show it, since only the counts and the
    // single maps are checked.
    for( int32 iL = 0; iL < idCountS; ++iL ) detectorL.altArrE.set( iL, altOf( caseA.alts[ iL ] ) );
    detectorL.oneActE = caseA.oneAct;
    detectorL.zeroActE = caseA.zeroAct;
    detectorL.inputStdDevE = caseA.inputStdDev;
    detectorL.inputActivityE = caseA.inputActivity;
    detectorL.precisionE = caseA.precision;
    return detectorL;
}

// The uniform frame: every sample of it is uniform, every network input 0.
eim_ByteImage greyFrame()
{
    // Byte 128 becomes 0 in createFImage, which subtracts 128. With an input of 0 everywhere the
    // tanh layer's output depends on its bias alone, so the heat maps are the same wherever the
    // sample lies in the frame.
    eim_ByteImage frameL( fixtures::detFrameWidth, fixtures::detFrameHeight );
    frameL.fill( 128 );
    return frameL;
}

// A detection with one empty row per id.
vtp_Detection detectionFor( std::initializer_list< int32 > idsA )
{
    // The rows start with size 0, and process fills five numbers into the row of each id it
    // detects. A row still at size 0 afterwards thus tells that its id was not stored.
    vtp_Detection detectionL;
    for( int32 idL : idsA ) detectionL.idArrE.append( idL );
    detectionL.detArrE.size( int32( idsA.size() ) );
    return detectionL;
}

vtp_Detection detectionOfTheFixtures()
{
    // Rows in another order than the detector's ids, with one more.
    return detectionFor( { 12, 40, 9, 1, 7 } );
}

void expectNear( double actualA, double expectedA, double relA, double absA, const char* whatA )
{
    // The two tolerances add up: with relA 1e-5 and absA 2e-3 an expected 100 may be missed by
    // 1e-3 + 2e-3 = 3e-3. With absA 0 an expected 0 has to be met exactly.
    EXPECT_NEAR( actualA, expectedA, absA + relA * std::fabs( expectedA ) ) << whatA;
}

} // namespace

// ================================================================ the fit against numpy

// The numpy fixtures (gen_detector.py): the sample maps and cluster points of
// createSample with a case's matrix, under known similarities of the posed
// reference, mirrored, and with listed nodes missing.
TEST_F( Int8NetDetectorTest, SampleMapsAndClusterMatchNumpy )
{
    for( const fixtures::DetectorCase& caseL : fixtures::detectorCases )
    {
        SCOPED_TRACE( caseL.name );
        const vin_Int8NetDetector detectorL = detectorOf( caseL );
        eim_ByteImage sampleL;
        ege_Cluster2D clusterL;
        const ets_Float2DMat matL( caseL.mat[ 0 ], caseL.mat[ 1 ], caseL.mat[ 2 ], caseL.mat[ 3 ] );
        // The same size as the layer's r area in detectorOf, so that the sample made directly here
        // is as large as the one process would ask for.
        const vin_ImageSize sizeL( idCountS * fixtures::detMapWidth, fixtures::detMapHeight );
        // The returned map leads from frame pixels to sample pixels. The sample and the cluster
        // come back through the last two arguments.
        const ets_Float2DAlt gL = detectorL.createSample( greyFrame(), faceOf( caseL ), sizeL, matL, sampleL, clusterL );
        const fixtures::DetAlt& wantL = caseL.sampleAlt;
        expectNear( gL.matE.xxE, wantL.xx, 1e-5, 1e-7, "xx" );
        expectNear( gL.matE.xyE, wantL.xy, 1e-5, 1e-7, "xy" );
        expectNear( gL.matE.yxE, wantL.yx, 1e-5, 1e-7, "yx" );
        expectNear( gL.matE.yyE, wantL.yy, 1e-5, 1e-7, "yy" );
        // The offset is measured in sample pixels and gets 1e-4 on top of the relative part, where
        // the matrix entries get 1e-7.
        expectNear( gL.vecE.xE, wantL.x, 1e-5, 1e-4, "x" );
        expectNear( gL.vecE.yE, wantL.y, 1e-5, 1e-4, "y" );
        // An assertion and not an expectation, because the loop below indexes the cluster up to
        // idCountS.
        ASSERT_EQ( clusterL.size(), idCountS );
        for( int32 iL = 0; iL < idCountS; ++iL )
        {
            expectNear( clusterL[ iL ].xE, caseL.cluster[ iL ][ 0 ], 0, 1e-4, "cluster x" );
            expectNear( clusterL[ iL ].yE, caseL.cluster[ iL ][ 1 ], 0, 1e-4, "cluster y" );
        }
        ASSERT_EQ( sampleL.width(), sizeL.wE );
        ASSERT_EQ( sampleL.height(), sizeL.hE );
        // Resampling a uniform frame has to give the same byte everywhere, so this finds rounding
        // errors or unfilled pixels but says nothing about where a frame pixel lands.
        // SampleShowsTheFrameAtTheClusterPoints checks that with a bright pixel.
        for( int32 iL = 0; iL < sampleL.size(); ++iL ) ASSERT_EQ( sampleL.data()[ iL ], 128 );
    }
}

// process: every node's position, information matrix and weight, and the
// total, as numpy fits the heat maps the layer's bias draws.
TEST_F( Int8NetDetectorTest, ProcessMatchesNumpy )
{
    for( const fixtures::DetectorCase& caseL : fixtures::detectorCases )
    {
        SCOPED_TRACE( caseL.name );
        const vin_Int8NetDetector detectorL = detectorOf( caseL );
        // The ids here are 12, 40, 9, 1 and 7, an order of their own, so a detector that wrote row
        // i for its own id i would put the results into the wrong rows.
        vtp_Detection detectionL = detectionOfTheFixtures();
        const float totalL = detectorL.process( greyFrame(), faceOf( caseL ), detectionL );
        // With an absolute part of 0 the returned total is compared to one part in a million.
        expectNear( totalL, caseL.total, 1e-6, 0, "total" );
        EXPECT_EQ( detectionL.detectionsE, idCountS );
        EXPECT_EQ( detectionL.positionsE, idCountS );
        EXPECT_EQ( detectionL.detArrE[ 1 ].size(), 0 ); // id 40 is not detected
        for( const fixtures::DetResult& wantL : caseL.results )
        {
            SCOPED_TRACE( wantL.id );
            // The row is found by id, as the fixture results do not follow the detection's order
            // either. Its five numbers are x, y and then the xx, xy and yy entries of the
            // symmetric information matrix.
            const ets_FloatVec& rowL = detectionL.detArrE[ detectionL.idArrE.find( wantL.id ) ];
            ASSERT_EQ( rowL.size(), 5 );
            expectNear( rowL[ 0 ], wantL.x, 1e-5, 2e-3, "x" );
            expectNear( rowL[ 1 ], wantL.y, 1e-5, 2e-3, "y" );
            // All three matrix entries share one tolerance taken from the diagonal. With xx = 3
            // and yy = 5 each may be off by 8e-4, so an xy close to 0 is not held to a relative
            // accuracy that rounding cannot meet.
            const double scaleL = std::fabs( wantL.xx ) + std::fabs( wantL.yy );
            expectNear( rowL[ 2 ], wantL.xx, 0, 1e-4 * scaleL, "xx" );
            expectNear( rowL[ 3 ], wantL.xy, 0, 1e-4 * scaleL, "xy" );
            expectNear( rowL[ 4 ], wantL.yy, 0, 1e-4 * scaleL, "yy" );
        }
    }
}

// A bright dot on a dark frame, seen through a tanh layer: wherever the face
// graph puts the face (turned, scaled, mirrored), the detected node is the
// dot's centre in the frame, so the maps into the sample and back agree.
TEST_F( Int8NetDetectorTest, FindsADotWhereverTheFaceIs )
{
    struct Place
    {
        const char* name;
        // The scale, the turn in degrees and the frame position to which the reference's origin
        // goes.
        double k, angle, tx, ty;
        bool mirrored;
    } placesL[] = {
        { "upright", 1.0, 0.0, 60.0, 50.0, false },
        { "turned and scaled", 1.6, 30.0, 70.0, 55.0, false },
        { "mirrored", 0.8, -50.0, 64.0, 48.0, true },
    };
    // The reference: the node to detect (id 2) below the middle of two eyes.
    const egp_SpatialGraph refL = graphOf( { { 0, -10, -5, 0 }, { 1, 10, -5, 0 }, { 2, 1.5, 4, 0 } } );
    for( const Place& placeL : placesL )
    {
        SCOPED_TRACE( placeL.name );
        const double cL = std::cos( placeL.angle * pi / 180 ), sL = std::sin( placeL.angle * pi / 180 );
        // The mirroring flips x in the reference, before the turn. Flipping after the turn would
        // give another face for any angle but a multiple of 180 degrees.
        const double mxL = placeL.mirrored ? -1 : 1;
        egp_SpatialGraph faceL = refL;
        for( int32 iL = 0; iL < faceL.nodeCount(); ++iL )
        {
            ets_Float3DVec& pL = faceL.position( iL );
            const double xL = mxL * pL.xE, yL = pL.yE;
            // Scale and turn come first, then the shift. For the turned place node 2 at (1.5, 4)
            // goes to 1.6 * (0.866 * 1.5 - 0.5 * 4) + 70 = 68.88 and 1.6 * (0.5 * 1.5 + 0.866 * 4)
            // + 55 = 61.74.
            pL = ets_Float3DVec( float( placeL.k * ( cL * xL - sL * yL ) + placeL.tx ),
                                 float( placeL.k * ( sL * xL + cL * yL ) + placeL.ty ), 0 );
        }
        // The dot: a Gaussian of radius 2.5 frame pixels, 3 pixels off the
        // node the face graph gives.
        const ets_Float3DVec nodeL = faceL.position( 2 );
        // The dot is moved off the node so that returning the face graph's own position would
        // fail. In the upright place the node is at (61.5, 54) and the dot at (64.5, 52).
        const double dotXL = nodeL.xE + 3.0, dotYL = nodeL.yE - 2.0;
        eim_ByteImage frameL( 128, 100 );
        for( int32 yL = 0; yL < frameL.height(); ++yL )
            for( int32 xL = 0; xL < frameL.width(); ++xL )
            {
                // The squared distance in units of the radius: the byte is 255 at the centre, 155
                // at 2.5 pixels (rL = 1) and 35 at 5 pixels (rL = 4). The centre falls between
                // pixels in general, so the brightest byte may be below 255.
                const double rL = ( ( xL - dotXL ) * ( xL - dotXL ) + ( yL - dotYL ) * ( yL - dotYL ) ) / ( 2.5 * 2.5 );
                frameL.row( yL )[ xL ] = uint8( std::lround( 255 * std::exp( -0.5 * rL ) ) );
            }

        vin_Int8NetDetector detectorL;
        detectorL.refGraphE = refL;
        detectorL.refDistanceE.set( 0, 1, 20 ); // sample pixels as reference units
        vin_TanhInt8Layer layerL;
        // One id alone, so the whole width of 40 is a single heat map, and the width check in
        // process is met.
        layerL.rAreaE = vin_ImageSize( 40, 40 );
        detectorL.netE = layerL;
        detectorL.idArrE.append( 2 );
        detectorL.altArrE.size( 1 );
        detectorL.altArrE.set( 0, altOf( 1, 0, 0, 1, 0, 0 ) ); // the heat map is the sample
        // Only the dot weighs (the dark frame is tanh( -1 )); a faint prior.
        detectorL.zeroActE = -0.5f;
        // The prior counts like one more point with this weight. At the default of 1 it would draw
        // the fitted position visibly towards itself; at 1e-4 the pull is lost in the tolerance of
        // 0.1 pixels once the dot's weight is about 1 or more.
        detectorL.inputActivityE = 1e-4f;
        vtp_Detection detectionL = detectionFor( { 2 } );
        EXPECT_GT( detectorL.process( frameL, faceL, detectionL ), 1.0f );
        const ets_FloatVec& rowL = detectionL.detArrE[ 0 ];
        ASSERT_EQ( rowL.size(), 5 );
        // The result is compared in frame pixels although the fit is made in the heat map, so an
        // error in either direction of the mapping shows here.
        EXPECT_NEAR( rowL[ 0 ], dotXL, 0.1 );
        EXPECT_NEAR( rowL[ 1 ], dotYL, 0.1 );
        // A round dot stays round: the information is the same on both axes.
        EXPECT_NEAR( rowL[ 2 ], rowL[ 4 ], 0.05 * rowL[ 2 ] );
    }
}

// Earlier nodes stay stored when a later id is missing from the detection.
TEST_F( Int8NetDetectorTest, AnIdTheDetectionLacksStopsAfterTheEarlierNodes )
{
    const fixtures::DetectorCase& caseL = fixtures::detectorCases[ 0 ];
    const vin_Int8NetDetector detectorL = detectorOf( caseL );
    // The detector works through its own ids in order: 7 and 1 come before 9, and 12 after it.
    // Hence two rows are filled, the error names 9, and the row of 12 stays empty although its id
    // is present.
    vtp_Detection detectionL = detectionFor( { 7, 1, 12 } ); // 9, the third id, is missing
    EXPECT_EQ( errorText( [ & ] { detectorL.process( greyFrame(), faceOf( caseL ), detectionL ); } ),
               std::string( "ert_Error " ) + processS + ":\nnode id '9' not part of topology\n" );
    EXPECT_EQ( detectionL.detectionsE, 2 );
    EXPECT_EQ( detectionL.detArrE[ 0 ].size(), 5 );
    EXPECT_EQ( detectionL.detArrE[ 1 ].size(), 5 );
    EXPECT_EQ( detectionL.detArrE[ 2 ].size(), 0 );
}

// A warm detector runs a frame without allocating.
TEST_F( Int8NetDetectorTest, WarmRunsAllocateNothing )
{
    const fixtures::DetectorCase& caseL = fixtures::detectorCases[ 1 ];
    const vin_Int8NetDetector detectorL = detectorOf( caseL );
    // The frame and the face are built once and kept, so that their own allocations cannot fall
    // between the two readings of the counter.
    const eim_ByteImage frameL = greyFrame();
    const egp_SpatialGraph faceL = faceOf( caseL );
    vtp_Detection detectionL = detectionOfTheFixtures();
    // The first run may allocate: it gives the detection's rows their memory and brings any
    // working memory to its size. Only the second run is measured.
    const float firstL = detectorL.process( frameL, faceL, detectionL );
    // The rows keep their blocks.
    for( int32 iL = 0; iL < detectionL.detArrE.size(); ++iL ) detectionL.detArrE[ iL ].size( 0 );
    // Read after the rows were emptied and directly before the second run, so the difference
    // covers the run and nothing else.
    const int64 blocksL = ert_blockAllocations();
    // The same input must also give the same float exactly, which shows that nothing left over
    // from the first run enters the second.
    EXPECT_EQ( detectorL.process( frameL, faceL, detectionL ), firstL );
    EXPECT_EQ( ert_blockAllocations(), blocksL );
}

// ================================================================ model data and failures

// Each fault of the model data or the input, with the smallest change of a
// working case; none stores a node.
TEST_F( Int8NetDetectorTest, RefusedModelDataAndInputs )
{
    const fixtures::DetectorCase& caseL = fixtures::detectorCases[ 0 ];
    // A refusal carries the signature of the method that found the fault: processL for the checks
    // on the model data, sampleL for those made while the sample is cut out.
    const std::string processL = std::string( "ert_Error " ) + processS + ":\n";
    const std::string sampleL = std::string( "ert_Error " ) + sampleS + ":\n";
    struct Fault
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table may not capture anything. Each
        // gets a fresh detector and face and leaves unused arguments unnamed.
        void ( *change )( vin_Int8NetDetector& detectorA, egp_SpatialGraph& faceA );
        // The complete expected text. For a missing net or reference graph it names
        // ebs_ObjectRef::object, as the error comes from resolving the empty reference.
        std::string message;
    } faultsL[] = {
        { "no net", []( vin_Int8NetDetector& dA, egp_SpatialGraph& ) { dA.netE.clear(); },
          "ert_Error const ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ) const: cidA = vin_Int8Net no "
          "object is referenced" },
        { "no ref graph", []( vin_Int8NetDetector& dA, egp_SpatialGraph& ) { dA.refGraphE.clear(); },
          "ert_Error const ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ) const: cidA = egp_SpatialGraph "
          "no object is referenced" },
        { "no ids",
          []( vin_Int8NetDetector& dA, egp_SpatialGraph& ) {
              // Both arrays are emptied so that their counts agree. With the ids alone gone, the
              // number of maps would be a second fault.
              dA.idArrE.size( 0 );
              dA.altArrE.size( 0 );
          },
          processL + "id arr is empty" },
        { "a map short", []( vin_Int8NetDetector& dA, egp_SpatialGraph& ) { dA.altArrE.size( 3 ); },
          processL + "alt arr holds 3 maps for 4 ids" },
        { "a map of another class",
          []( vin_Int8NetDetector& dA, egp_SpatialGraph& ) { dA.altArrE.set( 2, ets_Float2DMat( 1, 0, 0, 1 ) ); },
          processL + "entry 2 of alt arr (ets_Float2DMat) is not an ets_Float2DAlt" },
        { "an empty entry", []( vin_Int8NetDetector& dA, egp_SpatialGraph& ) { dA.altArrE.ref( 3 ).clear(); },
          processL + "entry 3 of alt arr (no object) is not an ets_Float2DAlt" },
        { "a zero map", []( vin_Int8NetDetector& dA, egp_SpatialGraph& ) { dA.altArrE.set( 1, altOf( 0, 0, 0, 0, 4, 4 ) ); },
          processL + "entry 1 of alt arr is singular or not finite" },
        { "a map of NaN",
          []( vin_Int8NetDetector& dA, egp_SpatialGraph& ) { dA.altArrE.set( 0, altOf( 1, 0, 0, 1, nanS, 0 ) ); },
          processL + "entry 0 of alt arr is singular or not finite" },
        { "an id not in the reference", []( vin_Int8NetDetector& dA, egp_SpatialGraph& ) { dA.idArrE[ 2 ] = 77; },
          processL + "node id '77' is not part of the reference graph" },
        { "output width not a multiple",
          []( vin_Int8NetDetector& dA, egp_SpatialGraph& ) {
              // 63 = 15 * 4 + 3 cannot be split among four ids. The change is made in the object
              // the detector holds, and the bias keeps its former width, so the expected text also
              // shows that the width is checked before the bias could matter.
              ebs_cast< vin_BiasedTanhInt8Layer >( dA.netE.objectPtr() )->rAreaE.wE = 63;
          },
          processL + "the net's output width (63) is not a multiple of the id count (4)" },
        { "one act at zero act",
          []( vin_Int8NetDetector& dA, egp_SpatialGraph& ) {
              // Equal values are refused because the weights divide by one act minus zero act. The
              // NaN fault that follows expects the same text: the check has to ask whether one act
              // is above zero act and refuse otherwise, as the reverse test "at or below" is false
              // for NaN.
              dA.oneActE = 0.5f;
              dA.zeroActE = 0.5f;
          },
          processL + "one act (0.5) is not above zero act (0.5)" },
        { "one act NaN", []( vin_Int8NetDetector& dA, egp_SpatialGraph& ) { dA.oneActE = nanS; },
          processL + "one act (nan) is not above zero act (-0.6)" },
        { "a reference pair at distance 0",
          []( vin_Int8NetDetector& dA, egp_SpatialGraph& ) {
              // Adds a node 8 on the very place of node 3 and makes the two the reference pair.
              // Their distance is 0, and a scale of 18 / 0 does not exist. For an id the graph
              // lacks, the next fault expects the measured distance to be -1.
              egp_SpatialGraph& refL = *ebs_cast< egp_SpatialGraph >( dA.refGraphE.objectPtr() );
              egp_SpatialNode& twinL = refL.newNode();
              twinL.idE = 8;
              twinL.positionE = refL.position( refL.nodeIndex( 3 ) );
              dA.refDistanceE.set( 3, 8, 18 );
          },
          sampleL + "the reference graph measures 0 between nodes 3 and 8, which cannot be scaled to 18" },
        { "a reference pair missing", []( vin_Int8NetDetector& dA, egp_SpatialGraph& ) { dA.refDistanceE.set( 3, 42, 18 ); },
          sampleL + "the reference graph measures -1 between nodes 3 and 42, which cannot be scaled to 18" },
        { "a reference distance of 0", []( vin_Int8NetDetector& dA, egp_SpatialGraph& ) { dA.refDistanceE.valueE = 0; },
          sampleL + "the reference graph measures 20 between nodes 3 and 7, which cannot be scaled to 0" },
        { "a pose estimator",
          []( vin_Int8NetDetector& dA, egp_SpatialGraph& ) { dA.poseEstimatorE = ebs_IntObj( 1 ); },
          sampleL + "the pose estimator (ebs_IntObj) cannot be run: the library implements no pose estimator" },
        { "coinciding face nodes",
          []( vin_Int8NetDetector&, egp_SpatialGraph& fA ) {
              // With all nodes at one point the face has no extent, so no scale or turn can be
              // derived from it.
              for( int32 iL = 0; iL < fA.nodeCount(); ++iL ) fA.position( iL ) = ets_Float3DVec( 50, 60, 0 );
          },
          sampleL + "the graph's nodes coincide or do not map onto the reference graph" },
        { "a face node of NaN",
          []( vin_Int8NetDetector&, egp_SpatialGraph& fA ) { fA.position( 0 ).xE = nanS; },
          sampleL + "the graph's nodes coincide or do not map onto the reference graph" },
        // The sample map is tiny (a face 10^10 times the reference) and so
        // is a node's map, each invertible: their product is not.
        { "a singular map into a heat map",
          []( vin_Int8NetDetector& dA, egp_SpatialGraph& fA ) {
              // The map into the sample scales by roughly 1e-10 and the node's map by 1e-18, with
              // determinants near 1e-20 and 1e-36 that a float can hold. The product scales by
              // about 1e-28, and its determinant near 1e-56 is below the smallest float and
              // becomes 0. Checking the single maps is therefore not enough.
              for( int32 iL = 0; iL < fA.nodeCount(); ++iL ) fA.position( iL ) *= 1e10f;
              dA.altArrE.set( 1, altOf( 1e-18f, 0, 0, 1e-18f, 0, 0 ) );
          },
          processL + "the map of node 1 from the image into its heat map is singular or not finite" },
    };
    for( const Fault& faultL : faultsL )
    {
        SCOPED_TRACE( faultL.name );
        // Built anew for each fault, since the changes reach into the objects the detector refers
        // to and would otherwise add up.
        vin_Int8NetDetector detectorL = detectorOf( caseL );
        egp_SpatialGraph faceL = faceOf( caseL );
        faultL.change( detectorL, faceL );
        vtp_Detection detectionL = detectionOfTheFixtures();
        EXPECT_EQ( errorText( [ & ] { detectorL.process( greyFrame(), faceL, detectionL ); } ), faultL.message );
        // The detection must be untouched by a refused run, in contrast to a missing id, where the
        // nodes stored before it remain.
        EXPECT_EQ( detectionL.detectionsE, 0 );
    }
    // The frame must be grey bytes.
    const vin_Int8NetDetector detectorL = detectorOf( caseL );
    vtp_Detection detectionL = detectionOfTheFixtures();
    eim_FloatImage floatL;
    floatL.size( 4, 4 );
    EXPECT_EQ( errorText( [ & ] { detectorL.process( floatL, faceOf( caseL ), detectionL ); } ),
               sampleL + "imageA (eim_FloatImage) must be eim_ByteImage" );
}

// ================================================================ node fit

// The heat maps of three nodes interleaved in a 9 x 2 image (node i's value
// at column c and row r is element r 9 + c 3 + i), each case checked against
// values worked out by hand (fractions where the weights make them).
TEST_F( Int8NetDetectorTest, FitNodeByHand )
{
    // Each fit is a weighted mean of pixel positions, with the prior as one more point of weight
    // activity and variance stdDev squared. The worked weights follow ( v - zero ) / ( one - zero
    // ) x 9 / 16 for a value v above zero act. The information matrix is the precision times the
    // inverse of the covariance about the mean.
    struct Case
    {
        const char* name;
        // One element set (index, value q at exponent expA), -1 for none.
        int32 element;
        int8 q;
        int32 exp;
        int32 node;
        // The prior's position and spread come first, in heat map pixels, then its weight, the
        // precision and the two activity limits. In "prior only" the covariance is 2 * 2 = 4 on
        // both axes, so the matrix has 3 / 4 = 0.75; the weight 0.5 cancels out of it.
        float px, py, stdDev, activity, precision, one, zero;
        // The expected mean, then the matrix entries xx, xy and yy, then the sum of all weights
        // with the prior's included. Without spread the covariance has no inverse, and the fit
        // reports zeros for the matrix but still the weight.
        double mx, my, a, b, d, weight;
    } casesL[] = {
        // Nothing above zero act: the prior, weight a0, p / s^2 on both axes.
        { "prior only", -1, 0, -7, 1, 2.5f, -1, 2, 0.5f, 3, 0.6f, -0.6f, 2.5, -1, 0.75, 0, 0.75, 0.5 },
        // Exactly at and below zero act weigh nothing.
        { "at zero act", 1 * 9 + 2 * 3 + 1, -64, -7, 1, 0, 0, 1, 1, 1, 0.5f, -0.5f, 0, 0, 1, 0, 1, 1 },
        { "below zero act", 1 * 9 + 2 * 3 + 1, -100, -7, 1, 0, 0, 1, 1, 1, 0.5f, -0.5f, 0, 0, 1, 0, 1, 1 },
        // Another node's value does not reach this one.
        { "a neighbour's value", 1 * 9 + 2 * 3 + 2, 127, -7, 1, 0, 0, 1, 1, 1, 0.6f, -0.6f, 0, 0, 1, 0, 1, 1 },
        // 0.5 with one act 0.5 and zero act -0.5 weighs 1 x 9 / 16; at
        // column 2 and row 1 beside the prior (0, 0) of variance 1: S = 25 /
        // 16, mean (18 / 25, 9 / 25), cxx = 976 / 625, cyy = 544 / 625, cxy =
        // 288 / 625, det = 448000 / 390625.
        { "one value", 1 * 9 + 2 * 3 + 1, 64, -7, 1, 0, 0, 1, 1, 1, 0.5f, -0.5f, 18.0 / 25, 9.0 / 25, 544.0 * 625 / 448000,
          -288.0 * 625 / 448000, 976.0 * 625 / 448000, 25.0 / 16 },
        // The same value at exponent -6.
        { "exponent -6", 1 * 9 + 2 * 3 + 1, 32, -6, 1, 0, 0, 1, 1, 1, 0.5f, -0.5f, 18.0 / 25, 9.0 / 25, 544.0 * 625 / 448000,
          -288.0 * 625 / 448000, 976.0 * 625 / 448000, 25.0 / 16 },
        // The defaults: 0.5 weighs 1.1 x 9 / 19.2 = 0.515625 (within the
        // float rounding of 0.6) at the prior itself, which adds no spread.
        { "defaults", 0 * 9 + 0 * 3 + 0, 64, -7, 0, 0, 0, 1, 1, 1, 0.6f, -0.6f, 0, 0, 97.0 / 64, 0, 97.0 / 64, 97.0 / 64 },
        // No spread (s = 0, no values): no information.
        { "no spread", -1, 0, -7, 2, 1, 1, 0, 1, 1, 0.6f, -0.6f, 1, 1, 0, 0, 0, 1 },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.name );
        vin_Int8NetDetector detectorL;
        // Only the number of ids matters to fitNode: three ids split the width of 9 into 3 columns
        // per node.
        for( int32 idL : { 4, 5, 6 } ) detectorL.idArrE.append( idL );
        detectorL.inputStdDevE = caseL.stdDev;
        detectorL.inputActivityE = caseL.activity;
        detectorL.precisionE = caseL.precision;
        detectorL.oneActE = caseL.one;
        detectorL.zeroActE = caseL.zero;
        vin_Int8Image heatL;
        // Every element starts at -128, which is -1 at exponent -7 and -2 at exponent -6. Both lie
        // below each zero act in the table, so the background adds no weight and the one element
        // set next stands alone.
        heatL.init( 9, 2, -128, caseL.exp );
        if( caseL.element >= 0 ) heatL.data()[ caseL.element ] = caseL.q;
        const vin_NodeFit fitL = detectorL.fitNode( heatL, caseL.node, ets_Float2DVec( caseL.px, caseL.py ) );
        // 0.6 and -0.6 are floats.
        const double toleranceL = caseL.one == 0.6f ? 1e-7 : 1e-12;
        EXPECT_NEAR( fitL.meanXE, caseL.mx, toleranceL );
        EXPECT_NEAR( fitL.meanYE, caseL.my, toleranceL );
        EXPECT_NEAR( fitL.aE, caseL.a, toleranceL );
        EXPECT_NEAR( fitL.bE, caseL.b, toleranceL );
        EXPECT_NEAR( fitL.dE, caseL.d, toleranceL );
        EXPECT_NEAR( fitL.weightE, caseL.weight, toleranceL );
    }
    // A detector with defaults and three ids for the refusals: the valid indices are 0 to 2, so 3
    // is the first one too high and -1 the first too low.
    vin_Int8NetDetector detectorL;
    for( int32 idL : { 4, 5, 6 } ) detectorL.idArrE.append( idL );
    vin_Int8Image heatL;
    heatL.init( 9, 2, 0, -7 );
    const std::string fitL = "ert_RangeError vin_NodeFit vin_Int8NetDetector::fitNode( const vin_Int8Image& heatMapsA, "
                             "int32 indexA, const ets_Float2DVec& priorA ) const:\n";
    EXPECT_EQ( errorText( [ & ] { detectorL.fitNode( heatL, 3, ets_Float2DVec() ); } ),
               fitL + "index 3 is outside the 3 ids" );
    EXPECT_EQ( errorText( [ & ] { detectorL.fitNode( heatL, -1, ets_Float2DVec() ); } ),
               fitL + "index -1 is outside the 3 ids" );
    // 10 = 3 * 3 + 1 leaves one column over. Index 0 is valid, so only the width can be at fault.
    heatL.init( 10, 2, 0, -7 );
    EXPECT_EQ( errorText( [ & ] { detectorL.fitNode( heatL, 0, ets_Float2DVec() ); } ),
               fitL + "the heat maps' width (10) is not a multiple of the id count (3)" );
}

// ================================================================ network input

TEST_F( Int8NetDetectorTest, CreateFImage )
{
    eim_ByteImage sampleL( 4, 3 );
    const uint8 bytesL[] = { 0, 1, 127, 128, 129, 255, 7, 8, 9, 10, 11, 12 };
    std::memcpy( sampleL.data(), bytesL, sizeof( bytesL ) );
    vin_Int8Image imageL;
    // The window starts at column 1 and is 3 of 4 columns wide, so a copy that ignored the row
    // length of the sample would go wrong in the second row. The function returns the image it was
    // given, which the addresses prove.
    EXPECT_EQ( &vin_NetDetector::createFImage( sampleL, 1, 0, vin_ImageSize( 3, 2 ), imageL ), &imageL );
    // A byte b is stored as b - 128 at exponent -7, that is ( b - 128 ) / 128: 0 becomes -1, 128
    // becomes 0 and 255 becomes 127 / 128.
    EXPECT_EQ( imageL.expE, -7 );
    ASSERT_EQ( imageL.width(), 3 );
    ASSERT_EQ( imageL.height(), 2 );
    const int8 wantL[] = { -127, -1, 0, 127, -121, -120 };
    for( int32 iL = 0; iL < 6; ++iL ) EXPECT_EQ( imageL.data()[ iL ], wantL[ iL ] ) << iL;
    // The whole sample goes into the image that held 3 x 2 before, so the image has to be resized
    // by the call.
    vin_NetDetector::createFImage( sampleL, 0, 0, vin_ImageSize( 4, 3 ), imageL );
    EXPECT_EQ( imageL.data()[ 0 ], -128 );
    EXPECT_EQ( imageL.data()[ 11 ], 12 - 128 );

    const std::string signatureL = "ert_Error vin_Int8Image& vin_NetDetector::createFImage( const eim_ByteImage& sampleA, "
                                   "int32 xOffsA, int32 yOffsA, const vin_ImageSize& sizeA, vin_Int8Image& fImageA ):\n";
    // Each window breaks one limit of the 4 x 3 sample: columns 2 + 3 = 5 exceed 4, rows 2 + 2 = 4
    // exceed 3. For the offset 2147483647 the sum with a width of 1 does not fit into an int32, so
    // the range check must not depend on that sum.
    struct Window
    {
        int32 x, y, w, h;
        const char* message;
    } windowsL[] = {
        { -1, 0, 2, 2, "offset (-1,0) out of range" },
        { 0, -1, 2, 2, "offset (0,-1) out of range" },
        { 2, 0, 3, 1, "offset (2,0) out of range" },
        { 0, 2, 1, 2, "offset (0,2) out of range" },
        { 2147483647, 0, 1, 1, "offset (2147483647,0) out of range" },
        { 0, 0, -1, 2, "size (-1,2) is negative" },
    };
    for( const Window& windowL : windowsL )
    {
        // Starts with a size and an exponent that no successful call in the table would leave, so
        // that a refusal which had already resized or rescaled the output is noticed.
        vin_Int8Image keptL;
        keptL.init( 1, 1, 5, 3 );
        EXPECT_EQ( errorText( [ & ] {
                       vin_NetDetector::createFImage( sampleL, windowL.x, windowL.y, vin_ImageSize( windowL.w, windowL.h ),
                                                      keptL );
                   } ),
                   signatureL + windowL.message );
        EXPECT_EQ( keptL.width(), 1 );
        EXPECT_EQ( keptL.expE, 3 );
    }
}

// ================================================================ sample

// The sample shows the frame where the map G puts it: a bright pixel under
// the face graph's node lands at that node's cluster point.
TEST_F( Int8NetDetectorTest, SampleShowsTheFrameAtTheClusterPoints )
{
    vin_Int8NetDetector detectorL;
    // The pair 0 and 1 is 20 apart here and shall be 10 apart in the sample, which makes half a
    // sample pixel per reference unit.
    detectorL.refGraphE = graphOf( { { 0, -10, -6, 0 }, { 1, 10, -6, 0 }, { 2, 0, 8, 0 } } );
    detectorL.refDistanceE.set( 0, 1, 10 );
    // The cluster follows this order and not that of the graph: clusterL[ 0 ] belongs to node 2,
    // whose place in the face is (34, 50).
    for( int32 idL : { 2, 0, 1 } ) detectorL.idArrE.append( idL );
    // The face at twice the reference distance, turned by 90 degrees.
    const egp_SpatialGraph faceL = graphOf( { { 0, 62, 30, 0 }, { 1, 62, 70, 0 }, { 2, 34, 50, 0 } } );
    eim_ByteImage frameL( 100, 100 );
    frameL.fill( 0 );
    // row() takes y and the index is x, so this is the pixel at (34, 50), exactly under node 2.
    frameL.row( 50 )[ 34 ] = 255;
    eim_ByteImage sampleL;
    ege_Cluster2D clusterL;
    // An identity matrix adds no change of its own, so the sample's scale comes from the graphs
    // alone.
    ets_Float2DMat identityL;
    identityL.setIdentity();
    const ets_Float2DAlt gL =
        detectorL.createSample( frameL, faceL, vin_ImageSize( 32, 24 ), identityL, sampleL, clusterL );
    // The nodes' centre is the sample's centre; the scale a quarter.
    EXPECT_NEAR( ( clusterL[ 0 ].xE + clusterL[ 1 ].xE + clusterL[ 2 ].xE ) / 3, 16, 1e-4 );
    EXPECT_NEAR( ( clusterL[ 0 ].yE + clusterL[ 1 ].yE + clusterL[ 2 ].yE ) / 3, 12, 1e-4 );
    // The root of the determinant is the length scale of a similarity, and fabs admits a mirrored
    // one. Nodes 0 and 1 are 40 apart in the face and 10 in the sample: 10 / 40 = 0.25.
    EXPECT_NEAR( std::sqrt( std::fabs( gL.matE.det() ) ), 0.25, 1e-6 );
    const ets_Float2DVec pointL = gL.map( ets_Float2DVec( 34, 50 ) );
    EXPECT_NEAR( pointL.xE, clusterL[ 0 ].xE, 1e-4 );
    EXPECT_NEAR( pointL.yE, clusterL[ 0 ].yE, 1e-4 );
    int32 brightestL = 0;
    for( int32 iL = 1; iL < sampleL.size(); ++iL )
        if( sampleL.data()[ iL ] > sampleL.data()[ brightestL ] ) brightestL = iL;
    // At a quarter of the frame's scale a single pixel may lose much of its brightness, so the
    // test asks for more than 0 and not for 255.
    EXPECT_GT( sampleL.data()[ brightestL ], 0 );
    // The index is split into column and row by the sample width of 32. One pixel of tolerance
    // allows for the cluster point lying between pixels.
    EXPECT_NEAR( brightestL % 32, pointL.xE, 1.0 );
    EXPECT_NEAR( brightestL / 32, pointL.yE, 1.0 );

    const std::string sampleErrorL = std::string( "ert_Error " ) + sampleS + ":\n";
    EXPECT_EQ( errorText( [ & ] {
                   detectorL.createSample( frameL, faceL, vin_ImageSize( -1, 24 ), identityL, sampleL, clusterL );
               } ),
               sampleErrorL + "the sample size (-1,24) is negative" );
}

// ================================================================ configuration

TEST_F( Int8NetDetectorTest, SettingsFromAKeyedSet )
{
    struct Setting
    {
        const char* name;
        // The entries to put into the set. A setting that is not listed is expected to stay at its
        // default of 1.
        std::vector< std::pair< const char*, float > > numbers;
        int32 mirroring; // -1 not in the set
        float stdDev, activity, precision;
        bool allow;
    } settingsL[] = {
        { "precision only", { { "precision", 4 } }, -1, 1, 1, 4, false },
        { "all", { { "input std dev", 2 }, { "input activity", 0.25f }, { "precision", 8 } }, 1, 2, 0.25f, 8, true },
        { "other keys", { { "one act", 0.1f }, { "zero act", 0.05f } }, 0, 1, 1, 1, false },
    };
    for( const Setting& settingL : settingsL )
    {
        SCOPED_TRACE( settingL.name );
        vin_Int8NetDetector detectorL;
        // The flag starts at the opposite of the value in the set: true for 0, false for 1.
        // Otherwise an assignment that ignored the key could pass. Without the key it starts false
        // and has to stay so.
        detectorL.allowMirroringE = settingL.mirroring == 0;
        ebs_ObjectSSet setL;
        for( const auto& [ keyL, valueL ] : settingL.numbers ) setL.setObject( ebs_String( keyL ), ebs_FloatObj( valueL ) );
        if( settingL.mirroring >= 0 ) setL.setObject( ebs_String( "allow mirroring" ), ebs_IntObj( settingL.mirroring ) );
        // The cast selects the assignment from any ebs_Object, which looks at the class of the
        // right side at run time.
        static_cast< ebs_Object& >( detectorL ) = setL;
        EXPECT_EQ( detectorL.inputStdDevE, settingL.stdDev );
        EXPECT_EQ( detectorL.inputActivityE, settingL.activity );
        EXPECT_EQ( detectorL.precisionE, settingL.precision );
        EXPECT_EQ( detectorL.allowMirroring(), settingL.allow );
        // The activity limits belong to the model and not to the settings: the last row offers
        // both keys, and they must have no effect.
        EXPECT_EQ( detectorL.oneActE, 0.6f );
        EXPECT_EQ( detectorL.zeroActE, -0.6f );
    }
    // A number given as text; a value the set cannot convert changes nothing.
    vin_Int8NetDetector detectorL;
    ebs_ObjectSSet setL;
    setL.setObject( ebs_String( "input activity" ), ebs_StringObj( ebs_String( "0.5" ) ) );
    static_cast< ebs_Object& >( detectorL ) = setL;
    EXPECT_EQ( detectorL.inputActivityE, 0.5f );
    // The set now holds a good precision of 9 beside a std dev that cannot be converted. The
    // precision staying at 1 shows that every value is converted before the first one is stored.
    setL.setObject( ebs_String( "precision" ), ebs_FloatObj( 9 ) );
    setL.setObject( ebs_String( "input std dev" ), ebs_IntArr() );
    EXPECT_NE( errorText( [ & ] { static_cast< ebs_Object& >( detectorL ) = setL; } ), "(no error)" );
    EXPECT_EQ( detectorL.precisionE, 1.0f );
    EXPECT_EQ( detectorL.inputActivityE, 0.5f );
    // Any other class.
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( detectorL ) = ebs_IntArr(); } ),
               "ert_Error ebs_Object& vin_Int8NetDetector::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_IntArr&' into 'vin_Int8NetDetector&'" );
}

// The typed assignment copies the configuration, the references' objects
// cloned; the queries answer from it.
TEST_F( Int8NetDetectorTest, AssignmentAndQueries )
{
    vin_Int8NetDetector sourceL = detectorOf( fixtures::detectorCases[ 2 ] );
    // These three members differ from their defaults, so a copy that left one out would write
    // other bytes than its source.
    sourceL.nameE = ebs_String( "face" );
    sourceL.allowMirroringE = true;
    sourceL.filterWarpCoordAdjustE = true;
    vin_Int8NetDetector copyL;
    static_cast< ebs_Object& >( copyL ) = sourceL;
    // The stored form serves as the comparison of two detectors, as it covers the references'
    // objects too. Equal bytes with different object addresses then prove a deep copy.
    EXPECT_EQ( writeToString( copyL, esm_IO_BINARY ), writeToString( sourceL, esm_IO_BINARY ) );
    EXPECT_NE( copyL.netE.objectPtr(), sourceL.netE.objectPtr() );
    EXPECT_NE( copyL.refGraphE.objectPtr(), sourceL.refGraphE.objectPtr() );
    EXPECT_NE( copyL.altArrE[ 0 ].objectPtr(), sourceL.altArrE[ 0 ].objectPtr() );
    EXPECT_TRUE( copyL.allowMirroring() );
    EXPECT_EQ( copyL.idCount(), idCountS );
    for( int32 iL = 0; iL < idCountS; ++iL ) EXPECT_EQ( copyL.id( iL ), fixtures::detIds[ iL ] );
    // idCountS is the first index past the end, so this pins the upper bound of id().
    EXPECT_EQ( errorText( [ & ] { copyL.id( idCountS ); } ),
               "ert_RangeError int32 vin_Int8NetDetector::id( int32 indexA ) const:\nindex 4 is outside the 4 ids" );
    const vin_Int8NetDetector clonedL( sourceL );
    EXPECT_EQ( writeToString( clonedL, esm_IO_ASCII ), writeToString( sourceL, esm_IO_ASCII ) );
    // Defaults.
    const vin_Int8NetDetector defaultL;
    EXPECT_FALSE( defaultL.allowMirroring() );
    EXPECT_EQ( defaultL.idCount(), 0 );
    // The default pair is 0 and 1 at value 0. As process refuses a distance of 0, the pair's value
    // has to be set before a detector can run.
    EXPECT_EQ( defaultL.refDistanceE.id1E, 0 );
    EXPECT_EQ( defaultL.refDistanceE.id2E, 1 );
    EXPECT_EQ( defaultL.refDistanceE.valueE, 0.0f );
}

// ================================================================ stored form

TEST_F( Int8NetDetectorTest, StoredForm )
{
    vin_Int8NetDetector detectorL;
    // Some members are set and others left alone, so that the text below shows given values and
    // defaults side by side. The comparison is exact, down to the spaces and the empty lines.
    detectorL.nameE = ebs_String( "eyes" );
    detectorL.refDistanceE.set( 3, 7, 18 );
    detectorL.idArrE.append( 7 );
    detectorL.oneActE = 0.75f;
    detectorL.filterWarpCoordAdjustE = true;
    const std::string textL = writeToString( detectorL, esm_IO_ASCII );
    EXPECT_EQ( textL, "vin_Int8NetDetector 1.01\n"
                      "name = \"eyes\"\n"
                      "pose estimator =  ebs_ObjectRef to NULL \n"
                      "ref graph =       ebs_ObjectRef to NULL \n"
                      "ref distance =    vde_RefDistance 1.00\n"
                      "id1 =  3\n"
                      "id2 =  7\n"
                      "value = 18\n"
                      "\n"
                      "net =             ebs_ObjectRef to NULL \n"
                      "one act =         0.75\n"
                      "zero act =        -0.6\n"
                      "id arr =          ebs_IntArr size = 1 ( 7 )\n"
                      "alt arr =         ebs_ObjectArr size = 0\n"
                      "\n"
                      "input std dev =   1\n"
                      "input activity =  1\n"
                      "precision =       1\n"
                      "allow mirroring = false\n"
                      "filter warp coord adjust = true\n" );

    // A whole detector back from both forms, byte for byte.
    vin_Int8NetDetector fullL = detectorOf( fixtures::detectorCases[ 1 ] );
    // This detector has its net, reference graph and maps filled, unlike the one above, so nested
    // objects take part in the round trip.
    fullL.nameE = ebs_String( "full" );
    fullL.allowMirroringE = true;
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        const std::string bytesL = writeToString( fullL, modeL );
        // loadFrom is given bytes alone and returns a general object, so the class has to come
        // from the stored header; the cast after it checks that.
        const ebs_ObjectPtr backL = loadFrom( bytesL );
        ASSERT_NE( ebs_cast< vin_Int8NetDetector >( backL.ptr() ), nullptr );
        EXPECT_EQ( writeToString( *backL, modeL ), bytesL );
    }

    // Version 1.00 ends after "allow mirroring": the flag is false.
    std::string oldTextL = textL.substr( 0, textL.find( "filter warp" ) );
    // find returns the first match, which is the version in the header line. The later "= false"
    // is unambiguous because the text was already cut before the last flag.
    oldTextL.replace( oldTextL.find( "1.01" ), 4, "1.00" );
    oldTextL.replace( oldTextL.find( "0.75" ), 4, "0.5" );
    oldTextL.replace( oldTextL.find( "= false" ), 7, "= true" );
    vin_Int8NetDetector oldL;
    // Set to true beforehand, so that reading the older form has to reset the flag and not merely
    // leave it alone.
    oldL.filterWarpCoordAdjustE = true;
    readInto( oldL, oldTextL, esm_IO_ASCII );
    EXPECT_STREQ( oldL.nameE.cStr(), "eyes" );
    EXPECT_EQ( oldL.oneActE, 0.5f );
    EXPECT_EQ( oldL.refDistanceE.id2E, 7 );
    ASSERT_EQ( oldL.idCount(), 1 );
    EXPECT_TRUE( oldL.allowMirroring() );
    EXPECT_FALSE( oldL.filterWarpCoordAdjustE );
    // In binary, the same bytes as version 1.01 without the last bool.
    std::string binaryL = writeToString( detectorL, esm_IO_BINARY );
    // The version is stored in binary as a 4 byte integer of 101 for 1.01. The pattern is taken
    // from memory in the machine's byte order and matches where the writer uses the same order.
    const int32 version101L = 101, version100L = 100;
    const size_t atL = binaryL.find( std::string( reinterpret_cast< const char* >( &version101L ), 4 ) );
    ASSERT_NE( atL, std::string::npos );
    binaryL.replace( atL, 4, std::string( reinterpret_cast< const char* >( &version100L ), 4 ) );
    // The last member written is the flag, a single byte. Removing it without changing the version
    // would leave the reader one byte short.
    binaryL.pop_back();
    // Read over the detector filled from text: one act goes from 0.5 back to 0.75 and the
    // mirroring from true to false, so the new content fully replaces the old.
    readInto( oldL, binaryL, esm_IO_BINARY );
    EXPECT_STREQ( oldL.nameE.cStr(), "eyes" );
    EXPECT_EQ( oldL.oneActE, 0.75f );
    EXPECT_FALSE( oldL.filterWarpCoordAdjustE );
    EXPECT_FALSE( oldL.allowMirroring() );

    // A refused read leaves the detector as it was.
    vin_Int8NetDetector keptL = detectorOf( fixtures::detectorCases[ 0 ] );
    // The bytes before the read are the reference, since they cover every stored member at once.
    const std::string beforeL = writeToString( keptL, esm_IO_BINARY );
    // The text breaks off before "id arr", after the name, the distance and both activity limits
    // could be read. None of these may reach the detector, so a read has to complete before it
    // stores anything.
    EXPECT_NE( errorText( [ & ] { readInto( keptL, textL.substr( 0, textL.find( "id arr" ) ), esm_IO_ASCII ); } ),
               "(no error)" );
    EXPECT_EQ( writeToString( keptL, esm_IO_BINARY ), beforeL );
}
