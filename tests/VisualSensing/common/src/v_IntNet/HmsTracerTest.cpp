/*
 * Tests the steps by which a heat-map tracer turns an image into a moved way point, first one by
 * one and then as a whole. The order is that of an evaluation: a window is cut at the way point,
 * the network makes a heat map of it, the soft argmax gives one estimate per row, and the
 * estimates are scaled and written to the way point with the activity and status. The whole-tracer
 * tests share a hand-built image and a network without weights, matched so that the expected
 * numbers follow from a short formula. The last test covers the stored forms, including older
 * versions.
 */
#include "v_IntNet/HmsTracer.h"

#include <string>

#include "Basic/KeyedSet.h"
#include "Basic/Memory.h"
#include "Basic/ValueObj.h"
#include "GraphPoints/SpatialGraph.h"
#include "IntNetTest.h"
#include "TracerTest.h"
#include "fixtures/SoftArgmaxFixtures.h"
#include "support/ErrorText.h"

namespace
{

using HmsTracerTest = IntNetTest;

} // namespace

// Compares exactly, without a tolerance, so a change in summation order or in float and double
// rounding inside vin_softArgmax shows up here even when the result is numerically close.
TEST_F( HmsTracerTest, SoftArgmaxMatchesNumpyBitForBit )
{
    for( const fixtures::SoftArgmaxCase& caseL : fixtures::softArgmaxCases )
    {
        SCOPED_TRACE( testing::Message() << caseL.width << " x " << caseL.height << " exp " << caseL.exp );
        ets_FloatVec resultL;
        double totalL;
        // A case holds either float values or 8-bit elements with an exponent; a null values
        // pointer selects the 8-bit overload. Both branches feed the same checks below.
        if( caseL.values != nullptr )
        {
            vin_Image mapL( vin_ImageSize( caseL.width, caseL.height ) );
            for( int32 iL = 0; iL < caseL.width * caseL.height; ++iL ) mapL.data()[ iL ] = caseL.values[ iL ];
            totalL = vin_softArgmax( mapL, caseL.zeroAct, caseL.groundAct, resultL );
        }
        else
        {
            vin_Int8Image mapL;
            mapL.init( caseL.width, caseL.height, 0, caseL.exp );
            for( int32 iL = 0; iL < caseL.width * caseL.height; ++iL ) mapL.data()[ iL ] = caseL.elements[ iL ];
            totalL = vin_softArgmax( mapL, caseL.zeroAct, caseL.groundAct, resultL );
        }
        EXPECT_EQ( totalL, caseL.total );
        // Stops the test on a wrong size, since the loop below indexes one estimate per row of the
        // map.
        ASSERT_EQ( resultL.size(), caseL.height );
        for( int32 rL = 0; rL < caseL.height; ++rL ) EXPECT_EQ( resultL[ rL ], caseL.estimates[ rL ] ) << "row " << rL;
    }
}

// Each value above the zero act counts by its excess v - z, and the columns lie evenly from -1 to
// 1. The estimate is the sum of excess times position over the ground act plus the sum of
// excesses. For the row 0, 0, 2.25 the excess is 2 at position 1, which gives 2 / 2.1 and a total
// of 2.1.
TEST_F( HmsTracerTest, SoftArgmaxByHand )
{
    // Ground act 0.1, zero act 0.25.
    const struct
    {
        int32 width;
        std::initializer_list< float > row;
        float estimate;
        // The expected totals use double( 0.1f ), not 0.1: the ground act is passed as a float and
        // its widened value differs from the double 0.1, which an exact comparison would notice.
        double total;
    } casesL[] = {
        // Nothing above the zero act: estimate 0, the total just the ground act.
        { 3, { 0.25f, -1.0f, 0.0f }, 0.0f, double( 0.1f ) },
        // One column: its position is 0.
        { 1, { 3.25f }, 0.0f, double( 0.1f ) + 3.0 },
        // v at the last of W >= 2 columns: ( v - z ) / ( g + v - z ).
        { 3, { 0.0f, 0.0f, 2.25f }, float( 2.0 / ( double( 0.1f ) + 2.0 ) ), double( 0.1f ) + 2.0 },
        // Two columns at -1 and 1 of equal weight.
        { 2, { 1.25f, 1.25f }, 0.0f, double( 0.1f ) + 2.0 },
        { 5, { 1.25f, 0.0f, 0.0f, 0.0f, 0.0f }, float( -1.0 / ( double( 0.1f ) + 1.0 ) ), double( 0.1f ) + 1.0 },
    };
    for( const auto& caseL : casesL )
    {
        vin_Image mapL = imageOf( caseL.width, 1, caseL.row );
        ets_FloatVec resultL;
        EXPECT_EQ( vin_softArgmax( mapL, 0.25f, 0.1f, resultL ), caseL.total );
        ASSERT_EQ( resultL.size(), 1 );
        EXPECT_EQ( resultL[ 0 ], caseL.estimate );
    }

    // An 8-bit map: 64 at exponent -6 is 1.0; a ground act of -2 leaves a
    // sum below 0, and the estimate is acc itself: 1 x ( 1 - 0.25 ).
    vin_Int8Image int8L;
    int8L.init( 3, 1, 0, -6 );
    // Only the last column, at position 1, contributes: its excess is 0.75, so the total is -2 +
    // 0.75 = -1.25. Dividing by that total would give -0.6, with the sign turned round; the
    // expected 0.75 shows that the division is left out.
    int8L.data()[ 2 ] = 64;
    ets_FloatVec resultL;
    EXPECT_EQ( vin_softArgmax( int8L, 0.25f, -2.0f, resultL ), -1.25 );
    EXPECT_EQ( resultL[ 0 ], 0.75f );
}

// Each estimate becomes e x diag + offs, in place: 1 x 10 + 0.5 = 10.5 and -0.5 x 4 + 1 = -1. The
// arrays may be longer than the estimates; the third diag entry, 99, has no effect.
TEST_F( HmsTracerTest, EstimatesScaledAndMoved )
{
    ets_FloatVec eL = vecOf( { 1.0f, -0.5f } );
    vin_scaleEstimates( eL, vecOf( { 10.0f, 4.0f, 99.0f } ), vecOf( { 0.5f, 1.0f } ), "sig" );
    EXPECT_EQ( eL[ 0 ], 10.5f );
    EXPECT_EQ( eL[ 1 ], -1.0f );
    // Empty arrays stand for a factor of 1 and an offset of 0, so the estimates stay as they are.
    vin_scaleEstimates( eL, ets_FloatVec(), ets_FloatVec(), "sig" );
    EXPECT_EQ( eL[ 0 ], 10.5f );

    // Arrays shorter than the estimates are refused before anything changes.
    const struct
    {
        ets_FloatVec diag, offs;
        const char* expected;
    } badL[] = {
        { vecOf( { 2.0f } ), ets_FloatVec(), "ert_Error sig:\ndiag holds 1 entries for 2 estimates" },
        { vecOf( { 2.0f, 2.0f } ), vecOf( { 1.0f } ), "ert_Error sig:\noffs holds 1 entries for 2 estimates" },
    };
    for( const auto& caseL : badL )
    {
        EXPECT_EQ( errorText( [ & ] { vin_scaleEstimates( eL, caseL.diag, caseL.offs, "sig" ); } ), caseL.expected );
        // In the second case diag fits and only offs is too short. Had the scaling begun before
        // offs was checked, this estimate would already be 21.
        EXPECT_EQ( eL[ 0 ], 10.5f );
    }
}

// The activity grows by total x wpa scl, and the status is 0 only if the new activity lies
// strictly above the threshold. The confidence grows by the new activity over the threshold, or by
// 1 when the threshold is 0. Third case: 1 + 4 x 0.5 = 3, and 3 / 2 = 1.5 is added.
TEST_F( HmsTracerTest, ActivityStatusAndConfidence )
{
    const struct
    {
        float activity, confidence;
        double total;
        float wpaScl, rejThr;
        int32 status;
        float newActivity, newConfidence;
    } casesL[] = {
        // rej thr 0: every evaluation adds 1.
        { 0.0f, 0.5f, 2.0, 1.0f, 0.0f, 0, 2.0f, 1.5f },
        { 0.0f, 0.0f, -2.0, 1.0f, 0.0f, -1, -2.0f, 1.0f },
        // rej thr 2, activity 3: adds 1.5.
        { 1.0f, 0.0f, 4.0, 0.5f, 2.0f, 0, 3.0f, 1.5f },
        // At the threshold: rejected, the ratio still added.
        { 0.0f, 1.0f, 2.0, 1.0f, 2.0f, -1, 2.0f, 2.0f },
    };
    for( const auto& caseL : casesL )
    {
        vlf_WayPoint pointL;
        pointL.activityE = caseL.activity;
        pointL.confidenceE = caseL.confidence;
        EXPECT_EQ( vin_heatMapActivity( caseL.total, caseL.wpaScl, caseL.rejThr, pointL ), caseL.status );
        EXPECT_EQ( pointL.statusE, caseL.status );
        EXPECT_EQ( pointL.activityE, caseL.newActivity );
        EXPECT_EQ( pointL.confidenceE, caseL.newConfidence );
        // The stage stays 0 even for accepted points: advancing it is left to the tracer's
        // evaluate, where an accepted point ends at stage 1.
        EXPECT_EQ( pointL.stageE, 0 );
    }
}

// ---------------------------------------------------------------- input cutting

TEST_F( HmsTracerTest, InputCutting )
{
    const eim_ByteImage imageL = positionImage( 16, 12 );
    // The front area, the size of the network input. A window starts half its size before the
    // position: at ( 6, 5 ) that is ( 6 - 2, 5 - 1 ) = ( 4, 4 ), and an f area of 8 x 4 at ( 8, 6
    // ) also starts at ( 4, 4 ).
    const int32 wL = 4, hL = 2;
    // Each case: the input's pixel ( x, y ) is the image's at ( xA + sx x,
    // yA + sy y ) (the edge replicated).
    const struct
    {
        const char* what;
        int32 fw, fh;
        bool warp;
        // The l scale is a base 10 logarithm, so 0.30103 doubles the sampling step. At roll 180
        // the window runs backwards: x goes from 10 down to 7 and y from 7 to 6 around ( 8, 6 ).
        float lScale, roll;
        ets_Float2DVec pos;
        int32 x, y, sx, sy;
        // True if the result must point into the image itself. That works only for an unscaled,
        // unwarped window wholly inside the image; the other cases need a buffer.
        bool view;
    } casesL[] = {
        { "inside: the window itself", 0, 0, false, 0, 0, { 6, 5 }, 4, 4, 1, 1, true },
        { "an f area equal to the front area", 4, 2, false, 0, 0, { 6, 5 }, 4, 4, 1, 1, true },
        { "over the border: translated", 0, 0, false, 0, 0, { 1, 0 }, -1, -1, 1, 1, false },
        { "f area twice the front area: rescaled by 2", 8, 4, false, 0, 0, { 8, 6 }, 4, 4, 2, 2, false },
        { "the same over the corner", 8, 4, false, 0, 0, { 15, 11 }, 11, 9, 2, 2, false },
        { "warped at l scale log10 2", 0, 0, true, 0.30103f, 0, { 8, 6 }, 4, 4, 2, 2, false },
        { "warped with k = 1 / 2", 8, 4, true, 0, 0, { 8, 6 }, 4, 4, 2, 2, false },
        { "warped at roll 180", 0, 0, true, 0, 180, { 8, 6 }, 10, 7, -1, -1, false },
    };
    for( const auto& caseL : casesL )
    {
        SCOPED_TRACE( caseL.what );
        vin_SampleCut cutL;
        cutL.wE = wL;
        cutL.hE = hL;
        // A size of 0 x 0 gives the same window as an f area equal to the front area, as the first
        // two cases show.
        cutL.fwE = caseL.fw;
        cutL.fhE = caseL.fh;
        cutL.warpE = caseL.warp;
        cutL.lScaleE = caseL.lScale;
        cutL.rollE = caseL.roll;
        eim_ByteImage dstL, cropL;
        ebs_ByteArr bufL;
        int32 stepL = 0;
        // The returned bytes may belong to the image or to one of the buffers, so these must
        // outlive their use, and rows have to be stepped by stepL rather than by the window width.
        const uint8* bytesL = vin_cutAreaSample( imageL, caseL.pos, cutL, dstL, cropL, bufL, stepL, "sig" );
        EXPECT_EQ( bytesL >= imageL.data() && bytesL < imageL.data() + imageL.size(), caseL.view );
        for( int32 yL = 0; yL < hL; ++yL )
            for( int32 xL = 0; xL < wL; ++xL )
                EXPECT_EQ( int32( bytesL[ yL * stepL + xL ] ),
                           elementAt( imageL, caseL.x + caseL.sx * xL, caseL.y + caseL.sy * yL ) + 128 )
                    << xL << ", " << yL;
    }

    // An f area off the front area's aspect cannot give the front area.
    vin_SampleCut cutL;
    cutL.wE = wL;
    cutL.hE = hL;
    // 8 / 4 is 2 but 6 / 2 is 3, so no single factor turns this f area into the front area.
    cutL.fwE = 8;
    cutL.fhE = 6;
    eim_ByteImage dstL, cropL;
    ebs_ByteArr bufL;
    int32 stepL = 0;
    EXPECT_EQ( errorText( [ & ] { vin_cutAreaSample( imageL, ets_Float2DVec( 8, 6 ), cutL, dstL, cropL, bufL, stepL, "sig" ); } ),
               "ert_Error sig:\nthe f area (8 x 6) rescaled by 2 gives 4 x 3 values, not the front area 4 x 2" );
}

// ---------------------------------------------------------------- the tracer

namespace
{

// The signature that evaluate puts at the head of its error texts; the tests append the part that
// differs.
const char* const evaluateS = "int32 vin_HmsTracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const";

// A 5 x 2 heat map straight from the image: the rectified-linear layer over
// the input, float or 8-bit; row 0 peaks at its last column, row 1 at its
// first.
vin_HmsTracer heatTracer( bool int8A )
{
    vin_HmsTracer tracerL;
    if( int8A )
    {
        vin_RlinActInt8Layer layerL;
        // Five columns lie at -1, -0.5, 0, 0.5 and 1, and the two rows give two estimates. The
        // window cut from the image has this same size.
        layerL.rAreaE = vin_ImageSize( 5, 2 );
        tracerL.netE = layerL;
    }
    else
    {
        vin_RlinActLayer layerL;
        layerL.rAreaE = vin_ImageSize( 5, 2 );
        tracerL.netE = layerL;
    }
    tracerL.resolve();
    return tracerL;
}

eim_ByteImage heatImage()
{
    eim_ByteImage imageL( 9, 6 );
    // 128 maps to 0 in the network input, so the background adds nothing to the heat map and each
    // row has a single peak of 255 - 128 = 127 steps.
    imageL.fill( 128 );
    imageL.row( 2 )[ 6 ] = 255; // the window of a way point at ( 4.5, 3 ) starts at ( 2, 2 )
    // The second row of that window is image row 3, and column 2 is its first column, so this peak
    // lies at position -1 and the one above at 1.
    imageL.row( 3 )[ 2 ] = 255;
    return imageL;
}

ebs_IntArr intsOf( std::initializer_list< int32 > valuesA )
{
    ebs_IntArr arrL;
    arrL.size( int32( valuesA.size() ) );
    int32 iL = 0;
    for( int32 vL : valuesA ) arrL[ iL++ ] = vL;
    return arrL;
}

} // namespace

// The entries of net row idx arr belong, in order, to x, y, l scale, roll, pan and tilt, and each
// names the heat-map row whose scaled estimate it takes. Row 0 estimates e and row 1 estimates -e,
// so after diag and offs they give 10 e + 1 and -20 e.
TEST_F( HmsTracerTest, EvaluationReadsRowsIntoTheWayPoint )
{
    const eim_ByteImage imageL = heatImage();
    // The peaks: float (255 - 128) 0.0078, 8-bit 127 / 128.
    for( bool int8L : { false, true } )
    {
        SCOPED_TRACE( int8L ? "8-bit" : "float" );
        // The float peak is multiplied in float and only then widened, to get the same rounding as
        // the layer; 127 / 128 is exact either way.
        const double vL = int8L ? 127.0 / 128.0 : double( 127.0f * 0.0078f );
        const double gL = double( 0.1f );
        const float eL = float( vL / ( gL + vL ) );
        vin_HmsTracer tracerL = heatTracer( int8L );
        tracerL.diagE = vecOf( { 10.0f, 20.0f } );
        tracerL.offsE = vecOf( { 1.0f, 0.0f } );
        tracerL.rejThrE = 2.0f;
        tracerL.wpaSclE = 1.5f;
        const struct
        {
            std::initializer_list< int32 > rows;
            float x, y, lScale, roll, pan, tilt;
        } casesL[] = {
            // Two entries move only the position: x += 10 e + 1, y += -20 e.
            { { 0, 1 }, 4.5f + ( eL * 10.0f + 1.0f ), 3 + -eL * 20.0f, 0.5f, 7, 0, 0 },
            // l scale and roll replaced, pan and tilt set; -1 unused.
            { { -1, -1, 1, 0, 1, 0 }, 4.5f, 3, -eL * 20.0f, eL * 10.0f + 1.0f, -eL * 20.0f, eL * 10.0f + 1.0f },
        };
        // Each of the two rows has a total of ground act plus peak, about 1.09, so the sum is
        // about 2.18. Times 1.5 and added to the earlier activity of 0.25 this gives about 3.52,
        // above the threshold of 2, so both networks accept the point.
        const double aL = 0.25 + ( 2 * gL + 2 * vL ) * 1.5;
        for( const auto& caseL : casesL )
        {
            tracerL.netRowIdxArrE = intsOf( caseL.rows );
            vlf_WayPoint pointL;
            pointL.reset( ets_Float2DVec( 4.5f, 3 ) );
            // Starting values unlike 0 show the difference between a field left alone, as in the
            // first case, and one replaced, as in the second.
            pointL.lScaleE = 0.5f;
            pointL.rollE = 7;
            pointL.activityE = 0.25f;
            const int32 statusL = tracerL.evaluate( imageL, pointL );
            EXPECT_EQ( statusL, aL > 2.0 ? 0 : -1 );
            EXPECT_EQ( pointL.activityE, float( aL ) );
            EXPECT_EQ( pointL.confidenceE, float( aL / 2.0 ) );
            EXPECT_EQ( pointL.stageE, statusL == 0 ? 1 : 0 );
            EXPECT_EQ( pointL.posE, ets_Float2DVec( caseL.x, caseL.y ) );
            EXPECT_EQ( pointL.lScaleE, caseL.lScale );
            EXPECT_EQ( pointL.rollE, caseL.roll );
            EXPECT_EQ( pointL.panE, caseL.pan );
            EXPECT_EQ( pointL.tiltE, caseL.tilt );
            EXPECT_EQ( pointL.objectStack().size(), 0 );
        }
        // With warp input the roll is added: a full turn samples the same
        // window.
        tracerL.warpInputE = true;
        // The row indices are still those of the second case, so roll takes row 0 and l scale row
        // 1. Starting from 360 rather than 0 tells adding from replacing.
        vlf_WayPoint pointL;
        pointL.reset( ets_Float2DVec( 4.5f, 3 ) );
        pointL.rollE = 360;
        tracerL.evaluate( imageL, pointL );
        EXPECT_EQ( pointL.rollE, 360 + ( eL * 10.0f + 1.0f ) );
        EXPECT_EQ( pointL.lScaleE, -eL * 20.0f );
    }
}

TEST_F( HmsTracerTest, WarmEvaluationsAllocateNothing )
{
    // Each cutting (window copy, translation past the border, warp input,
    // crop and rescale of an f area) and both kinds of network: after the
    // first evaluation of a way point the rest take everything from its
    // object stack.
    const eim_ByteImage imageL = heatImage();
    // At ( 0.5, 0 ) the 5 x 2 window starts at ( -2, -1 ), over the border. The f area of 10 x 4
    // is twice the front area and wider than the 9-pixel image, so it needs both cropping and
    // rescaling.
    const struct
    {
        bool warp;
        vin_ImageSize fArea;
        float x, y;
    } casesL[] = {
        { false, vin_ImageSize(), 4.5f, 3 },
        { false, vin_ImageSize(), 0.5f, 0 },
        { true, vin_ImageSize(), 4.5f, 3 },
        { false, vin_ImageSize( 10, 4 ), 4.5f, 3 },
    };
    for( bool int8L : { false, true } )
        for( const auto& caseL : casesL )
        {
            SCOPED_TRACE( testing::Message() << ( int8L ? "8-bit" : "float" ) << " warp " << caseL.warp << " f area "
                                             << caseL.fArea.wE << " at " << caseL.x << ", " << caseL.y );
            vin_HmsTracer tracerL = heatTracer( int8L );
            tracerL.warpInputE = caseL.warp;
            tracerL.fAreaE = caseL.fArea;
            tracerL.netRowIdxArrE = intsOf( { 0, 1 } );
            vlf_WayPoint pointL;
            pointL.reset( ets_Float2DVec( caseL.x, caseL.y ) );
            pointL.rollE = 30;
            tracerL.evaluate( imageL, pointL );
            // Counted only after the first evaluation, which may allocate while the object stack
            // of the way point grows.
            const int64 blocksL = ert_blockAllocations();
            for( int32 iL = 0; iL < 3; ++iL )
            {
                // An evaluation moves the point, so it is put back to cut the same window again.
                // The count can hold only if reset() keeps the memory of the object stack.
                pointL.reset( ets_Float2DVec( caseL.x, caseL.y ) );
                pointL.rollE = 30;
                tracerL.evaluate( imageL, pointL );
            }
            EXPECT_EQ( ert_blockAllocations(), blocksL );
        }
}

TEST_F( HmsTracerTest, RowsArraysAndNetworksThatDoNotFit )
{
    const eim_ByteImage imageL = heatImage();
    // With two estimates the valid indices are 0 and 1, besides -1 for an unused entry; -2 is an
    // error and not another way to say unused.
    const struct
    {
        std::initializer_list< int32 > rows;
        ets_FloatVec diag;
        const char* expected;
    } casesL[] = {
        { { 0, 2 }, ets_FloatVec(), ":\nrow index 2 of 'net row idx arr' lies outside the 2 estimates" },
        { { -2 }, ets_FloatVec(), ":\nrow index -2 of 'net row idx arr' lies outside the 2 estimates" },
        { { 0, 1 }, vecOf( { 1.0f } ), ":\ndiag holds 1 entries for 2 estimates" },
    };
    for( const auto& caseL : casesL )
    {
        vin_HmsTracer tracerL = heatTracer( true );
        tracerL.netRowIdxArrE = intsOf( caseL.rows );
        tracerL.diagE = caseL.diag;
        vlf_WayPoint pointL;
        pointL.reset( ets_Float2DVec( 4.5f, 3 ) );
        EXPECT_EQ( errorText( [ & ] { tracerL.evaluate( imageL, pointL ); } ),
                   std::string( "ert_Error " ) + evaluateS + caseL.expected );
        // Nothing of the way point changed.
        EXPECT_EQ( pointL.activityE, 0.0f );
        // The position and activity are still those set before the call, so the indices and array
        // sizes must be checked before the first write to the way point. The stack must also be
        // empty after an exception.
        EXPECT_EQ( pointL.posE, ets_Float2DVec( 4.5f, 3 ) );
        EXPECT_EQ( pointL.objectStack().size(), 0 );
    }

    // Networks: none, of another class, a name supplied by a shared set.
    vin_HmsTracer tracerL;
    // Used again for the failing calls below and the successful one after them. The final
    // confidence of exactly 1 also shows that the failed calls added nothing.
    vlf_WayPoint pointL;
    pointL.reset( ets_Float2DVec( 4.5f, 3 ) );
    EXPECT_EQ( errorText( [ & ] { tracerL.evaluate( imageL, pointL ); } ),
               std::string( "ert_Error " ) + evaluateS + ":\nmissing network" );
    // An object that is not a network gets its own message, apart from the one for an empty
    // reference.
    tracerL.netE = ebs_IntObj( 2 );
    tracerL.resolve();
    EXPECT_EQ( errorText( [ & ] { tracerL.evaluate( imageL, pointL ); } ),
               std::string( "ert_Error " ) + evaluateS + ":\ninvalid network" );
    // A string in place of the network is a name to look up: it becomes usable once a shared set
    // holding an object under that name is attached.
    tracerL.netE = ebs_StringObj( "heat" );
    tracerL.resolve();
    ebs_ObjectSSet sharedL;
    sharedL.setObject( ebs_String( "heat" ), heatTracer( false ).netE.object( vin_Net::staticClassId() ) );
    tracerL.attachSharedData( sharedL );
    EXPECT_EQ( tracerL.evaluate( imageL, pointL ), 0 ); // rej thr 0: a positive total passes, confidence + 1
    EXPECT_EQ( pointL.confidenceE, 1.0f );
    // sharedL is declared after tracerL and so destroyed before it. Detaching leaves the tracer
    // without a network instead of one that refers to the set.
    tracerL.detachSharedData( sharedL );
    EXPECT_EQ( tracerL.network(), nullptr );
    // An f area beyond the images the tracer makes is refused before it
    // allocates.
    vin_HmsTracer hugeL = heatTracer( false );
    // 16384 x 16384 is 2 to the power of 28 pixels. Only a part of the message is compared here.
    hugeL.fAreaE = vin_ImageSize( 1 << 14, 1 << 14 );
    EXPECT_NE( errorText( [ & ] { hugeL.evaluate( imageL, pointL ); } ).find( ":\nthe f area (16384 x 16384) is no image" ),
               std::string::npos );
}

TEST_F( HmsTracerTest, StoredForms )
{
    vin_HmsTracer tracerL;
    // Fixes the names, order and defaults of the stored fields; renaming or moving one changes the
    // text form.
    EXPECT_EQ( writeToString( tracerL, esm_IO_ASCII ), "vin_HmsTracer 1.02\n"
                                                       "{\n"
                                                       "\twarp input =      false\n"
                                                       "\tnet =             ebs_ObjectRef to NULL \n"
                                                       "\tone act =         1\n"
                                                       "\tzero act =        0\n"
                                                       "\tground act =      0.1\n"
                                                       "\twpa scl =         1\n"
                                                       "\tref graph ref =   ebs_ObjectRef to NULL \n"
                                                       "\tspecs ref =       ebs_ObjectRef to NULL \n"
                                                       "\tdiag =            ets_FloatVec size = 0 (  )\n"
                                                       "\toffs =            ets_FloatVec size = 0 (  )\n"
                                                       "\tnet row idx arr = ebs_IntArr size = 0 (  )\n"
                                                       "\trej thr =         0\n"
                                                       "\tf area =          vin_ImageSize 1.00\n"
                                                       "\t{\n"
                                                       "\t\tw = 0\n"
                                                       "\t\th = 0\n"
                                                       "\t}\n"
                                                       "\tfilter warp coord adjust = false\n"
                                                       "}\n" );
    // Values unlike the defaults, so that a field lost in writing or reading changes the text
    // compared below.
    tracerL.fAreaE = vin_ImageSize( 3, 4 );
    tracerL.filterWarpCoordAdjustE = true;
    tracerL.rejThrE = 0.5f;
    tracerL.netRowIdxArrE = intsOf( { 0, -1, 1 } );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
        EXPECT_EQ( writeToString( roundTrip( tracerL, modeL ), modeL ), writeToString( tracerL, modeL ) );

    // Binary data of version 1.01 end after the f area, of 1.00 after rej
    // thr; the fields they lack take their defaults.
    const std::string bytesL = writeToString( tracerL, esm_IO_BINARY );
    const size_t sizeBytesL = writeToString( vin_ImageSize( 3, 4 ), esm_IO_BINARY ).size();
    for( int32 versionL : { 101, 100 } )
    {
        // Builds older data by cutting the tail: one byte for the last flag, and for 1.00 the
        // bytes of the f area before it. This relies on these two being the last fields, so a
        // field added after them needs a longer cut here.
        std::string oldL = bytesL.substr( 0, bytesL.size() - 1 - ( versionL == 100 ? sizeBytesL : 0 ) );
        // The byte at index 6 holds the version as 100 x major + minor, so 1.01 is 101.
        oldL[ 6 ] = char( versionL );
        vin_HmsTracer oldTracerL;
        // Set away from the defaults before reading, so that the 0 and false expected below must
        // come from the reader and not from the constructor.
        oldTracerL.fAreaE = vin_ImageSize( 9, 9 );
        oldTracerL.filterWarpCoordAdjustE = true;
        readInto( oldTracerL, oldL, esm_IO_BINARY );
        // The last field that version 1.00 holds: reading it correctly shows that the cut removed
        // no more than the later fields.
        EXPECT_EQ( oldTracerL.rejThrE, 0.5f );
        EXPECT_FALSE( oldTracerL.filterWarpCoordAdjustE );
        EXPECT_EQ( oldTracerL.fAreaE.wE, versionL == 101 ? 3 : 0 );
        EXPECT_EQ( oldTracerL.netRowIdxArrE.size(), 3 );
    }
    // The assignment takes any ebs_Object, so a wrong class is found only at run time and raises
    // an error.
    EXPECT_EQ( errorText( [ & ] { tracerL = ebs_IntObj( 1 ); } ),
               "ert_Error ebs_Object& vin_HmsTracer::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_IntObj&' into 'vin_HmsTracer&'" );
    egp_SpatialGraph graphL;
    // The error comes from the base class function, which still reports the object's own class.
    EXPECT_EQ( errorText( [ & ] { tracerL.getRefGraph( graphL ); } ),
               "ert_Error void vlf_Tracer::getRefGraph( egp_SpatialGraph& graphA ) const:\nFunction is not available "
               "in vin_HmsTracer\n" );
}
