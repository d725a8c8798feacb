/*
 * Checks scan tracers that evaluate an image in two stages: a tile net runs once over each tile of
 * a regular grid, and a merge net then reads the 2 x 2 tile outputs around a grid position and
 * yields the activity. The float tests tile first and evaluate afterwards, since evaluation reads
 * the stored tile outputs; the 8-bit tracer can also cut its four tiles per point and then needs
 * no tiling. Recording nets log their passes, so offsets, window sizes and pixel values can be
 * pinned exactly. Later tests compare the split nets with an equivalent whole net and run the
 * tracer inside the tiled detector, where both tiling modes must give the same results.
 */
#include "v_IntNet/TileMergeScanTracer.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "Basic/KeyedSet.h"
#include "Basic/Memory.h"
#include "Basic/ValueObj.h"
#include "GraphPoints/SpatialGraph.h"
#include "IntNetTest.h"
#include "TracerTest.h"
#include "support/ErrorText.h"
#include "support/TestTracers.h"
#include "v_Detector/DetInfo.h"
#include "v_IntNet/BundledConvLayer.h"
#include "v_IntNet/NetStack.h"
#include "v_IntNet/NetTracer.h"
#include "v_IntNet/TracerSequence.h"
#include "v_LocalFeature/TiledDetector.h"
#include "v_LocalFeature/Specs.h"

namespace
{

using TileMergeScanTracerTest = IntNetTest;

// A 5 x 4 image of distinct bytes.
eim_ByteImage smallImage()
{
    // The largest byte is 7 + 40 * 3 + 9 * 4 = 163, so nothing wraps. A row spans 36 while rows
    // lie 40 apart, so no value repeats and a tile read from a wrong position shows up.
    eim_ByteImage imageL( 5, 4 );
    for( int32 yL = 0; yL < 4; ++yL )
        for( int32 xL = 0; xL < 5; ++xL ) imageL.row( yL )[ xL ] = uint8( 7 + 40 * yL + 9 * xL );
    return imageL;
}

// The byte at the nearest position inside the image.
int32 replicated( const eim_ByteImage& imageA, int64 xA, int64 yA )
{
    // Clamping happens in 64 bits before the narrowing below, so a coordinate such as -2^40
    // becomes 0 rather than wrapping to some inner pixel. The image must have pixels: with a width
    // of 0 the result would be -1.
    const int64 xL = xA < 0 ? 0 : xA >= imageA.width() ? imageA.width() - 1 : xA;
    const int64 yL = yA < 0 ? 0 : yA >= imageA.height() ? imageA.height() - 1 : yA;
    return imageA.row( int32( yL ) )[ xL ];
}

} // namespace

// Cuts the same rectangles as 8-bit and as float tiles and compares each element with a separately
// computed border replication. The rectangles cover each way a tile can meet the border, then an
// image without pixels is tried.
TEST_F( TileMergeScanTracerTest, TileInputsReplicateTheBorder )
{
    const eim_ByteImage imageL = smallImage();
    const struct
    {
        int64 x, y;
        int32 w, h;
    } casesL[] = {
        { 1, 1, 3, 2 },     // inside
        { 0, 0, 5, 4 },     // the whole image
        { -2, -1, 4, 3 },   // over the top-left corner
        { 3, 2, 4, 4 },     // over the bottom-right corner
        { -1, 1, 7, 2 },    // wider than the image
        { 9, -6, 2, 2 },    // entirely outside
        { -( int64( 1 ) << 40 ), 1, 2, 1 }, // far outside: no wrap into the image
    };
    // The warp image and the buffer are handed to one cut after another of differing size, so
    // leftovers of an earlier, larger tile must not reach a later one.
    eim_ByteImage warpL;
    ebs_ByteArr bufL;
    for( const auto& caseL : casesL )
    {
        SCOPED_TRACE( testing::Message() << caseL.x << ", " << caseL.y << ", " << caseL.w << " x " << caseL.h );
        vin_Int8Image int8L;
        vin_Image floatL;
        vin_cutInt8Tile( imageL, caseL.x, caseL.y, caseL.w, caseL.h, int8L );
        vin_cutFloatTile( imageL, caseL.x, caseL.y, caseL.w, caseL.h, floatL, warpL, bufL );
        ASSERT_EQ( int8L.width(), caseL.w );
        ASSERT_EQ( int8L.height(), caseL.h );
        ASSERT_EQ( floatL.width(), caseL.w );
        ASSERT_EQ( floatL.height(), caseL.h );
        // The exponent -7 means an element stands for its value / 128, so byte 7, stored as -121,
        // represents about -0.945.
        EXPECT_EQ( int8L.expE, -7 );
        for( int32 yL = 0; yL < caseL.h; ++yL )
            for( int32 xL = 0; xL < caseL.w; ++xL )
            {
                const int32 byteL = replicated( imageL, caseL.x + xL, caseL.y + yL );
                EXPECT_EQ( int8L.row( yL )[ xL ], byteL - 128 ) << xL << ", " << yL;
                // Exact equality holds because the expectation is computed in float with the same
                // subtraction and factor; reordering the arithmetic could change the last bit.
                EXPECT_EQ( floatL.row( yL )[ xL ], ( float( byteL ) - 128.0f ) * 0.0078f ) << xL << ", " << yL;
            }
    }

    // An image without pixels: zeros (exponent -7), and the warp's zeros.
    vin_Int8Image int8L;
    // The image is initialised beforehand with another size and other settings, so the size and
    // exponent checked after the cut must come from the cut itself.
    int8L.init( 2, 2, 5, 0 );
    vin_cutInt8Tile( eim_ByteImage(), -1, -1, 3, 2, int8L );
    EXPECT_EQ( int8L.expE, -7 );
    // Six elements are the 3 x 2 tile asked for. Zero here is the middle of the range, as byte 128
    // would give, whereas the float tile below takes the missing pixels as byte 0.
    for( int32 iL = 0; iL < 6; ++iL ) EXPECT_EQ( int8L.data()[ iL ], 0 );
    vin_Image floatL;
    vin_cutFloatTile( eim_ByteImage(), 0, 0, 2, 2, floatL, warpL, bufL );
    // Byte 0 maps to ( 0 - 128 ) * 0.0078, about -0.9984, so the float result for an empty image
    // differs from the 8-bit one.
    for( int32 iL = 0; iL < 4; ++iL ) EXPECT_EQ( floatL.data()[ iL ], -128.0f * 0.0078f );
}

// ---------------------------------------------------------------- float tracer

namespace
{

// The signatures are matched literally as the start of the error texts, so they are kept as plain
// strings and have to follow the messages, not the argument lists used in the calls here.
const char* const floatTilingS = "void vin_TileMergeScanTracer::initTiling( const eim_ByteImage& srcA, int32 x0A, int32 "
                                 "y0A, int32 xStepA, int32 yStepA, int32 xStepsA, int32 yStepsA )";
const char* const floatEvaluateS =
    "int32 vin_TileMergeScanTracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const";

// A float tracer of recording nets: tiles of 4 x 4 into 2 x 2 corners, a
// merge net of 4 x 4 into one value (its window's top-left), act index 0.
struct FloatRig
{
    // The nets are created inside the tracer's own references, which own them. The two raw
    // pointers let a test read the recorded passes or change the areas, and stay valid while the
    // tracer keeps these nets.
    FloatRig()
    {
        tileE = &ert_holdNew< RecordingNet >( tracerE.tileNetE.ptr(), vin_ImageSize( 4, 4 ), vin_ImageSize( 2, 2 ) );
        mergeE = &ert_holdNew< RecordingNet >( tracerE.mergeNetE.ptr(), vin_ImageSize( 4, 4 ), vin_ImageSize( 1, 1 ) );
        // A new tracer has index -1; index 0 selects the single value that the merge net produces.
        tracerE.actIndexE = 0;
        // A negative threshold lets both outcomes occur with image values around zero: an activity
        // above -0.5 is accepted, one at or below it is rejected.
        tracerE.rejThrE = -0.5f;
    }
    vin_TileMergeScanTracer tracerE;
    RecordingNet* tileE;
    RecordingNet* mergeE;
};

} // namespace

// Pins which pixels each tile reads, where its output lands in the shared output image, and which
// window of that image the merge net sees for each grid position.
TEST_F( TileMergeScanTracerTest, FloatTilesAndMergesPinned )
{
    FloatRig rigL;
    const eim_ByteImage imageL = positionImage( 14, 11 );
    // The detector's grid: 3 x 2 tiles of 4 fit (x0 1, y0 1), the origin one
    // step before, one more position each way.
    const int32 x0L = 1 - 4, y0L = 1 - 4, xStepsL = 4, yStepsL = 3;
    // A grid of n positions needs n + 1 tiles along that axis, as each position lies between two
    // tiles. Here 4 x 3 positions need 5 x 4 = 20 tiles, and with 2 x 2 outputs each the output
    // image becomes 10 x 8.
    rigL.tracerE.initTiling( imageL, x0L, y0L, 4, 4, xStepsL, yStepsL, 0, ets_IntRectArr() );
    ASSERT_TRUE( rigL.tracerE.tiled() );
    const vin_Image& outL = rigL.tracerE.tileOutput();
    ASSERT_EQ( outL.width(), 10 );
    ASSERT_EQ( outL.height(), 8 );
    ASSERT_EQ( rigL.tileE->passesE.size(), 20u );
    for( int32 tyL = 0; tyL <= yStepsL; ++tyL )
        for( int32 txL = 0; txL <= xStepsL; ++txL )
        {
            SCOPED_TRACE( testing::Message() << "tile " << txL << ", " << tyL );
            // Tiles run row by row with 5 to a row, so tile ( 2, 1 ) is pass 7.
            const RecordingNet::Pass& passL = rigL.tileE->passesE[ size_t( tyL * 5 + txL ) ];
            // The front offset stays zero because each tile is cut into an image of its own; the
            // rear offset alone tells the tiles apart and places the output.
            EXPECT_EQ( passL.fOff, vin_Offset() );
            EXPECT_EQ( passL.rOff, vin_Offset( 2 * txL, 2 * tyL ) );
            EXPECT_EQ( passL.width, 4 );
            EXPECT_EQ( passL.height, 4 );
            // The corners of the tile's rectangle, border tiles warped with
            // the edge pixels.
            const int32 xL = x0L + 4 * txL, yL = y0L + 4 * tyL;
            // The recording net copies the corners of its input, so four output values are enough
            // to prove the position and extent of the cut. Tile ( 0, 0 ) starts at ( -3, -3 ) and
            // therefore takes replicated border pixels.
            EXPECT_EQ( outL.row( 2 * tyL )[ 2 * txL ], inputAt( imageL, xL, yL ) );
            EXPECT_EQ( outL.row( 2 * tyL )[ 2 * txL + 1 ], inputAt( imageL, xL + 3, yL ) );
            EXPECT_EQ( outL.row( 2 * tyL + 1 )[ 2 * txL ], inputAt( imageL, xL, yL + 3 ) );
            EXPECT_EQ( outL.row( 2 * tyL + 1 )[ 2 * txL + 1 ], inputAt( imageL, xL + 3, yL + 3 ) );
        }

    // Every grid position reads its 2 x 2 tiles; pose and position stay.
    for( int32 jL = 0; jL < yStepsL; ++jL )
        for( int32 iL = 0; iL < xStepsL; ++iL )
        {
            vlf_WayPoint pointL;
            // Position i sits on the corner where tiles i and i + 1 meet, one step past the origin
            // of tile i: for i = 0 this is -3 + 4 = 1.
            pointL.reset( ets_Float2DVec( float( x0L + 4 * ( iL + 1 ) ), float( y0L + 4 * ( jL + 1 ) ) ) );
            pointL.rollE = 7;
            const ets_Float2DVec posL = pointL.posE;
            // Passes accumulate in the recorder, so it is emptied before each evaluation to let
            // exactly one merge pass be counted.
            rigL.mergeE->passesE.clear();
            const int32 statusL = rigL.tracerE.evaluate( imageL, pointL );
            ASSERT_EQ( rigL.mergeE->passesE.size(), 1u );
            // One tile contributes two output values per axis, so position ( 1, 2 ) reads the 4 x
            // 4 window at ( 2, 4 ).
            EXPECT_EQ( rigL.mergeE->passesE[ 0 ].fOff, vin_Offset( 2 * iL, 2 * jL ) );
            EXPECT_EQ( rigL.mergeE->passesE[ 0 ].rOff, vin_Offset() );
            // A width of 10 shows that the merge net reads the whole output image through an
            // offset, rather than a block copied out for the point.
            EXPECT_EQ( rigL.mergeE->passesE[ 0 ].width, 10 );
            const float aL = inputAt( imageL, x0L + 4 * iL, y0L + 4 * jL );
            EXPECT_EQ( pointL.activityE, aL );
            // The comparison is strict: an activity equal to the threshold gives 0 > 0, which is
            // false, and the point is rejected with -1.
            EXPECT_EQ( statusL, aL - -0.5f > 0.0f ? 0 : -1 );
            EXPECT_EQ( pointL.stageE, statusL == 0 ? 1 : 0 );
            EXPECT_EQ( pointL.posE, posL );
            EXPECT_EQ( pointL.rollE, 7.0f );
            // Whatever an evaluation puts on the point's object stack must be gone when it
            // returns, or later users of the point would find it there.
            EXPECT_EQ( pointL.objectStack().size(), 0 );
        }
}

// Covers tilings that must be refused, what remains of an earlier tiling after a refusal, and how
// a way point is assigned to a grid position or turned away.
TEST_F( TileMergeScanTracerTest, FloatTilingChecksAndTheGrid )
{
    const eim_ByteImage imageL = positionImage( 12, 8 );
    const ets_IntRectArr noRegionsL;
    // Each row breaks one condition and satisfies those reported before it. The row with step 0
    // also gives the tile net a 0 x 0 front area, as otherwise the mismatch check would raise
    // first. In the last row ( 4095 + 1 ) * 2 = 8192 values per axis make 67108864 in all, above
    // the limit.
    const struct
    {
        vin_ImageSize tileFront, tileRear, mergeFront;
        int32 xStep, yStep, xSteps, ySteps;
        const char* expected;
    } casesL[] = {
        { { 5, 4 }, { 2, 2 }, { 4, 4 }, 4, 4, 2, 1, ": x-tile mismatch( 5 vs. 4)\n" },
        { { 4, 3 }, { 2, 2 }, { 4, 4 }, 4, 4, 2, 1, ": y-tile mismatch( 3 vs. 4)\n" },
        { { 4, 4 }, { 2, 2 }, { 4, 5 }, 4, 4, 2, 1, ": tile-merge area mismatch\n" },
        { { 4, 4 }, { 2, 2 }, { 4, 4 }, 4, 4, 0, 1, ":\nsteps below 1 (step 4 x 4, 0 x 1 steps)" },
        { { 0, 0 }, { 2, 2 }, { 4, 4 }, 0, 0, 1, 1, ":\nsteps below 1 (step 0 x 0, 1 x 1 steps)" },
        { { 4, 4 }, { 2, 2 }, { 4, 4 }, 4, 4, 4095, 4095,
          ":\nthe tile-output image of 8192 x 8192 values holds more than 16777216" },
    };
    for( const auto& caseL : casesL )
    {
        SCOPED_TRACE( caseL.expected );
        // A tiling that worked, then the failing one: no tiling is left.
        FloatRig rigL;
        rigL.tracerE.initTiling( imageL, -4, -4, 4, 4, 1, 1, 0, noRegionsL );
        ASSERT_TRUE( rigL.tracerE.tiled() );
        // The areas are changed in the nets the tracer already holds, so the second tiling must
        // read them anew instead of relying on what the first one found.
        rigL.tileE->frontE = caseL.tileFront;
        rigL.tileE->rAreaE = caseL.tileRear;
        rigL.mergeE->frontE = caseL.mergeFront;
        EXPECT_EQ( errorText( [ & ] {
                       rigL.tracerE.initTiling( imageL, -4, -4, caseL.xStep, caseL.yStep, caseL.xSteps, caseL.ySteps, 0,
                                                noRegionsL );
                   } ),
                   std::string( "ert_Error " ) + floatTilingS + caseL.expected );
        // A refused tiling must drop the earlier output as well; otherwise evaluations would go on
        // with results of the previous image.
        EXPECT_FALSE( rigL.tracerE.tiled() );
        vlf_WayPoint pointL;
        pointL.reset( ets_Float2DVec( 0, 0 ) );
        EXPECT_EQ( errorText( [ & ] { rigL.tracerE.evaluate( imageL, pointL ); } ),
                   std::string( "ert_Error " ) + floatEvaluateS + ":\ntiling has not been initialized" );
    }

    // Missing networks raise the reference's error.
    vin_TileMergeScanTracer emptyL;
    // Just a part of the message is compared, because the error is raised by the empty reference
    // and not by the tracer's own checks.
    EXPECT_NE( errorText( [ & ] { emptyL.initTiling( imageL, -4, -4, 4, 4, 1, 1, 0, noRegionsL ); } )
                   .find( "no object is referenced" ),
               std::string::npos );

    // Way points off the grid of 2 x 1 positions (4 and 8, at y 4) raise.
    FloatRig rigL;
    rigL.tracerE.initTiling( imageL, 0, 0, 4, 4, 2, 1, 0, noRegionsL );
    // With the origin at 0 and steps of 4, x 12 is one position too far and x 1.5 rounds to the
    // tile origin, which is no position. The values -1e30 and NaN do not fit an integer, so the
    // range has to be checked before any conversion.
    for( ets_Float2DVec posL : { ets_Float2DVec( 12, 4 ), ets_Float2DVec( 1.5f, 4 ), ets_Float2DVec( 4, 8 ),
                                 ets_Float2DVec( 4, -1e30f ), ets_Float2DVec( std::nanf( "" ), 4 ) } )
    {
        vlf_WayPoint pointL;
        pointL.reset( posL );
        EXPECT_NE( errorText( [ & ] { rigL.tracerE.evaluate( imageL, pointL ); } )
                       .find( ":\nway point (" ),
                   std::string::npos );
        // The stack must be empty after an error too, so raising must not leave entries behind on
        // a point the caller still holds.
        EXPECT_EQ( pointL.objectStack().size(), 0 );
    }
    // A point near a grid position takes it: x 9.9 rounds to position 1 (x 8).
    vlf_WayPoint pointL;
    // 9.9 / 4 = 2.475 rounds to 2, and taking off the one step between origin and first position
    // gives index 1. In the same way 4.4 / 4 = 1.1 gives row 0, so the merge window starts at ( 2,
    // 0 ).
    pointL.reset( ets_Float2DVec( 9.9f, 4.4f ) );
    rigL.mergeE->passesE.clear();
    rigL.tracerE.evaluate( imageL, pointL );
    EXPECT_EQ( rigL.mergeE->passesE.at( 0 ).fOff, vin_Offset( 2, 0 ) );
    // The loop above compares a prefix; here the whole text is pinned, with the point's
    // coordinates and the size of the grid.
    EXPECT_EQ( std::string( errorText( [ & ] {
                   vlf_WayPoint offL;
                   offL.reset( ets_Float2DVec( 12, 4 ) );
                   rigL.tracerE.evaluate( imageL, offL );
               } ) ),
               std::string( "ert_Error " ) + floatEvaluateS + ":\nway point (12, 4) lies off the tiling grid of 2 x 1 "
                                                               "positions" );
}

// Covers the state a tracer carries over when it is written, copied or assigned, and the
// allocations of repeated evaluations.
TEST_F( TileMergeScanTracerTest, FloatStoredFormsCopiesAndWarmEvaluations )
{
    vin_TileMergeScanTracer tracerL;
    // The text pins field order, spacing and defaults. The tiling does not appear in it, so a
    // tracer read back has to be tiled before it can evaluate.
    EXPECT_EQ( writeToString( tracerL, esm_IO_ASCII ), "vin_TileMergeScanTracer 1.00\n"
                                                       "{\n"
                                                       "\ttile net =      ebs_ObjectRef to NULL \n"
                                                       "\tmerge net =     ebs_ObjectRef to NULL \n"
                                                       "\tvec map =       ebs_ObjectRef to NULL \n"
                                                       "\tref graph ref = ebs_ObjectRef to NULL \n"
                                                       "\tspecs ref =     ebs_ObjectRef to NULL \n"
                                                       "\tact index =     -1\n"
                                                       "\trej thr =       0\n"
                                                       "}\n" );
    FloatRig rigL;
    rigL.tracerE.specsRefE = vlf_Specs();
    const eim_ByteImage imageL = positionImage( 12, 8 );
    rigL.tracerE.initTiling( imageL, -4, -4, 4, 4, 3, 2, 0, ets_IntRectArr() );

    // Typed assignment copies the fields, never the tiling.
    vin_TileMergeScanTracer copyL( rigL.tracerE );
    EXPECT_FALSE( copyL.tiled() );
    EXPECT_EQ( copyL.actIndexE, 0 );
    EXPECT_EQ( copyL.rejThrE, -0.5f );
    vlf_Specs specsL;
    // This call succeeds because the specs reference was set before copying, which shows that the
    // copy took it over. The graph reference was left empty and must raise instead.
    copyL.getSpecs( specsL );
    egp_SpatialGraph graphL;
    EXPECT_EQ( errorText( [ & ] { copyL.getRefGraph( graphL ); } ),
               "ert_Error void vin_TileMergeScanTracer::getRefGraph( egp_SpatialGraph& graphA ) const:\nno ref graph "
               "specified" );
    copyL = rigL.tracerE;
    EXPECT_FALSE( copyL.tiled() );
    // Assignment through the base class accepts any object at compile time, so a wrong class has
    // to be found at run time and reported with both class names.
    EXPECT_EQ( errorText( [ & ] { copyL = ebs_IntObj( 3 ); } ),
               "ert_Error ebs_Object& vin_TileMergeScanTracer::operator=( const ebs_Object& objectA ) : cannot convert "
               "class 'ebs_IntObj&' into 'vin_TileMergeScanTracer&'" );

    // Both modes read what they write (the recording nets are written as the
    // layers they are classed as).
    vin_TileMergeScanTracer storedL;
    storedL.tileNetE = vin_RlinActLayer();
    storedL.actIndexE = 3;
    storedL.rejThrE = 0.25f;
    // Comparing the written forms checks all stored fields at once; both sides use the same mode,
    // so any field lost or changed in reading shows as a difference.
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
        EXPECT_EQ( writeToString( roundTrip( storedL, modeL ), modeL ), writeToString( storedL, modeL ) );

    // After the first evaluation nothing is allocated.
    vlf_WayPoint pointL;
    pointL.reset( ets_Float2DVec( 4, 4 ) );
    // The first evaluation may still set up storage that later ones reuse, so it runs before the
    // counter is read.
    rigL.tracerE.evaluate( imageL, pointL );
    // Room for 16 passes keeps the recorder's own growth out of the measurement; one recorded pass
    // and the three of the loop fit easily.
    rigL.mergeE->passesE.reserve( 16 );
    const int64 blocksL = ert_blockAllocations();
    for( int32 iL = 0; iL < 3; ++iL )
    {
        // The grid has positions 0, 4 and 8 along x, so each round evaluates a different valid
        // point and not merely the same one again.
        pointL.reset( ets_Float2DVec( float( 4 * iL ), 0 ) );
        rigL.tracerE.evaluate( imageL, pointL );
    }
    EXPECT_EQ( ert_blockAllocations(), blocksL );
}

// ---------------------------------------------------------------- 8-bit tracer

namespace
{

const char* const int8TilingS = "void vin_TileMergeScanInt8Tracer::initTiling( const eim_ByteImage& srcA, int32 x0A, "
                                "int32 y0A, int32 xStepA, int32 yStepA, int32 xStepsA, int32 yStepsA )";
const char* const int8EvaluateS =
    "int32 vin_TileMergeScanInt8Tracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const";

// Tiles of 4 x 4 by a convolution of two 2 x 2 kernels at step 2 (2 x 2
// positions, rear area 4 x 2), merged by three kernels over the whole
// 8 x 4 block.
vin_TileMergeScanInt8Tracer convTracer( std::mt19937& randomA, bool optimizedA )
{
    // The nets draw from the generator one after the other, so results depend on its state at the
    // call and on this order. resolve() comes after the nets are set, as it makes them available
    // through tileNet() and mergeNet().
    vin_TileMergeScanInt8Tracer tracerL;
    tracerL.tileNetE = randomConv( randomA, 1, 2, vin_ImageSize( 2, 2 ), ets_Int2DVec( 2, 2 ), vin_ImageSize( 2, 2 ) );
    // The areas must fit: a tile gives 2 positions * 2 kernels = 4 values by 2 rows, four tiles
    // give 8 x 4, and a 4 x 4 kernel over bundles of 2 covers just that.
    tracerL.mergeNetE = randomConv( randomA, 2, 3, vin_ImageSize( 4, 4 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 1, 1 ) );
    tracerL.optimizedTilingE = optimizedA;
    tracerL.rejThrE = -1.0f;
    tracerL.resolve();
    return tracerL;
}

} // namespace

// Runs two tracers with identical weights, one reading stored tile outputs and one computing its
// tiles at each point, and requires bit-equal results for each of the three outputs.
TEST_F( TileMergeScanTracerTest, Int8TilingModesAgreeAtEveryGridPoint )
{
    std::mt19937 randomL( 37 );
    vin_TileMergeScanInt8Tracer tiledL = convTracer( randomL, true );
    // Copying keeps the weights and the resolved nets, so the second tracer is used without
    // another resolve() and differs in the mode alone.
    vin_TileMergeScanInt8Tracer perPointL( tiledL );
    perPointL.optimizedTilingE = false;
    ASSERT_EQ( tiledL.tileNet()->fArea(), vin_ImageSize( 4, 4 ) );
    ASSERT_EQ( tiledL.mergeNet()->fArea(), vin_ImageSize( 8, 4 ) );
    // The sizes cover an image with a margin (22 = 5 * 4 + 2), one that tiles exactly, and one
    // narrower than a tile, where nxL is 0 and a single column of positions remains.
    for( const vin_ImageSize& sizeL : { vin_ImageSize( 22, 17 ), vin_ImageSize( 8, 8 ), vin_ImageSize( 3, 5 ) } )
    {
        SCOPED_TRACE( testing::Message() << sizeL.wE << " x " << sizeL.hE );
        const eim_ByteImage imageL = randomImage( randomL, sizeL.wE, sizeL.hE );
        // The tiled detector's grid: every position, border ones included.
        const int32 nxL = sizeL.wE / 4, nyL = sizeL.hE / 4;
        const int32 x0L = ( sizeL.wE - 4 * nxL ) / 2, y0L = ( sizeL.hE - 4 * nyL ) / 2;
        // The origin lies one step before the first position. For width 22, x0L is 1, the tiles
        // start at -3 and the positions run from 1 to 21.
        tiledL.initTiling( imageL, x0L - 4, y0L - 4, 4, 4, nxL + 1, nyL + 1, 0, ets_IntRectArr() );
        perPointL.initTiling( imageL, x0L - 4, y0L - 4, 4, 4, nxL + 1, nyL + 1, 0, ets_IntRectArr() );
        EXPECT_FALSE( perPointL.tiled() );
        for( int32 tyL = 0; tyL <= nyL; ++tyL )
            for( int32 txL = 0; txL <= nxL; ++txL )
                for( int32 kL = 0; kL < 3; ++kL )
                {
                    // The output index may change between evaluations without a new tiling,
                    // because it picks from the merge net's result and does not affect the tile
                    // outputs.
                    tiledL.actIndexE = perPointL.actIndexE = kL;
                    vlf_WayPoint aL, bL;
                    aL.reset( ets_Float2DVec( float( x0L + 4 * txL ), float( y0L + 4 * tyL ) ) );
                    bL.reset( aL.posE );
                    // Each tracer gets its own point, since evaluating writes the activity,
                    // confidence and stage that are compared next.
                    EXPECT_EQ( tiledL.evaluate( imageL, aL ), perPointL.evaluate( imageL, bL ) );
                    EXPECT_EQ( aL.activityE, bL.activityE ) << txL << ", " << tyL << " output " << kL;
                    EXPECT_EQ( aL.confidenceE, bL.confidenceE );
                    EXPECT_EQ( aL.stageE, bL.stageE );
                }
    }
}

// Pins the four tiles that are cut around a single point when no tiling is used, including their
// order and the pixels taken beyond the border.
TEST_F( TileMergeScanTracerTest, Int8PerPointTilesPinned )
{
    // Recording nets: tiles of 3 x 2 into 1 x 1, the merge net reading the
    // 2 x 2 block into one value (its first), act index 0.
    vin_TileMergeScanInt8Tracer tracerL;
    RecordingInt8Net& tileL =
        ert_holdNew< RecordingInt8Net >( tracerL.tileNetE.ptr(), vin_ImageSize( 3, 2 ), vin_ImageSize( 1, 1 ) );
    RecordingInt8Net& mergeL =
        ert_holdNew< RecordingInt8Net >( tracerL.mergeNetE.ptr(), vin_ImageSize( 2, 2 ), vin_ImageSize( 1, 1 ) );
    tracerL.optimizedTilingE = false;
    tracerL.actIndexE = 0;
    tracerL.resolve();
    const eim_ByteImage imageL = positionImage( 9, 5 );
    // No tiling call: a point at the right border, rounded to (8, 1).
    vlf_WayPoint pointL;
    pointL.reset( ets_Float2DVec( 7.6f, 1.2f ) );
    tracerL.evaluate( imageL, pointL );
    ASSERT_EQ( tileL.passesE.size(), 4u );
    const vin_Offset rOffsL[] = { vin_Offset( 0, 0 ), vin_Offset( 1, 0 ), vin_Offset( 0, 1 ), vin_Offset( 1, 1 ) };
    for( int32 kL = 0; kL < 4; ++kL )
    {
        const RecordingInt8Net::Pass& passL = tileL.passesE[ size_t( kL ) ];
        // The tile size acts as the step: the tiles start 3 left of and 2 above the point and at
        // the point itself, giving origins ( 5, -1 ), ( 8, -1 ), ( 5, 1 ) and ( 8, 1 ). Those at x
        // 8 reach to x 10 in an image 9 wide, so their last columns are replicated.
        const int32 xL = 8 - 3 + 3 * ( kL % 2 ), yL = 1 - 2 + 2 * ( kL / 2 );
        EXPECT_EQ( passL.rOff, rOffsL[ kL ] );
        EXPECT_EQ( passL.width, 3 );
        EXPECT_EQ( passL.height, 2 );
        EXPECT_EQ( passL.first, elementAt( imageL, xL, yL ) ) << kL;
        EXPECT_EQ( passL.last, elementAt( imageL, xL + 2, yL + 1 ) ) << kL;
    }
    ASSERT_EQ( mergeL.passesE.size(), 1u );
    // A width of 2 means that the merge net gets a block holding just this point's four results,
    // unlike the image-wide output of a tiling.
    EXPECT_EQ( mergeL.passesE[ 0 ].width, 2 );
    // The merge net passes on its first value, which is the first element of the top-left tile at
    // ( 5, -1 ). Dividing by 128 applies the exponent -7 of the 8-bit values.
    EXPECT_EQ( pointL.activityE, float( elementAt( imageL, 5, -1 ) ) / 128.0f );
    EXPECT_EQ( pointL.objectStack().size(), 0 );

    // A position that is no number is rejected without a pass.
    pointL.reset( ets_Float2DVec( std::nanf( "" ), 1 ) );
    // Such a point cannot be rounded to a pixel. This mode answers with a plain rejection, whereas
    // a tiled evaluation raises because the point is off its grid.
    EXPECT_EQ( tracerL.evaluate( imageL, pointL ), -1 );
    EXPECT_EQ( tileL.passesE.size(), 4u );
}

// Follows the 8-bit tracer through its failure paths: evaluation before tiling, points off the
// grid, a net that raises in the middle, and nets given by name that are absent or of the wrong
// kind.
TEST_F( TileMergeScanTracerTest, Int8MissingNetsFailedTilingsAndSharedNets )
{
    const eim_ByteImage imageL = positionImage( 8, 8 );
    const ets_IntRectArr noRegionsL;
    std::mt19937 randomL( 5 );
    vin_TileMergeScanInt8Tracer tracerL = convTracer( randomL, true );
    vlf_WayPoint pointL;
    pointL.reset( ets_Float2DVec( 4, 4 ) );
    EXPECT_EQ( errorText( [ & ] { tracerL.evaluate( imageL, pointL ); } ),
               std::string( "ert_Error " ) + int8EvaluateS + ":\ntiling has not been initialized" );
    // With origin 0, step 4 and one position per axis, ( 4, 4 ) is the single point this tiling
    // can serve.
    tracerL.initTiling( imageL, 0, 0, 4, 4, 1, 1, 0, noRegionsL );
    EXPECT_EQ( tracerL.evaluate( imageL, pointL ), 0 );
    // Off the grid of the one position the merge net would read past the
    // tile-output image.
    vlf_WayPoint offL;
    offL.reset( ets_Float2DVec( 8, 4 ) );
    EXPECT_EQ( errorText( [ & ] { tracerL.evaluate( imageL, offL ); } ),
               std::string( "ert_Error " ) + int8EvaluateS + ":\nway point (8, 4) lies off the tiling grid of 1 x 1 positions" );
    EXPECT_EQ( offL.objectStack().size(), 0 );

    // Without optimized tiling no tiling is needed and none is made.
    vin_TileMergeScanInt8Tracer perPointL( tracerL );
    perPointL.optimizedTilingE = false;
    perPointL.initTiling( imageL, 0, 0, 3, 3, 1, 1, 0, noRegionsL ); // would fail the checks
    EXPECT_FALSE( perPointL.tiled() );
    // The same point as above is accepted without a tiling, as the four tiles are cut from the
    // image passed to evaluate().
    EXPECT_EQ( perPointL.evaluate( imageL, pointL ), 0 );

    // A tile net that raises: the error passes, no tiling is left.
    vin_TileMergeScanInt8Tracer failingL;
    RecordingInt8Net& tileL =
        ert_holdNew< RecordingInt8Net >( failingL.tileNetE.ptr(), vin_ImageSize( 4, 4 ), vin_ImageSize( 1, 1 ) );
    ert_holdNew< RecordingInt8Net >( failingL.mergeNetE.ptr(), vin_ImageSize( 2, 2 ), vin_ImageSize( 1, 1 ) );
    failingL.resolve();
    failingL.initTiling( imageL, 0, 0, 4, 4, 1, 1, 0, noRegionsL );
    ASSERT_TRUE( failingL.tiled() );
    // The net starts to fail after a good tiling, and the second call uses the same arguments. The
    // old output would thus look usable if it were not given up before the passes begin.
    tileL.failE = true;
    EXPECT_EQ( errorText( [ & ] { failingL.initTiling( imageL, 0, 0, 4, 4, 1, 1, 0, noRegionsL ); } ),
               "ert_Error failing pass" );
    EXPECT_FALSE( failingL.tiled() );
    EXPECT_EQ( errorText( [ & ] { failingL.evaluate( imageL, pointL ); } ),
               std::string( "ert_Error " ) + int8EvaluateS + ":\ntiling has not been initialized" );

    // Named networks: only 8-bit ones are taken from a shared set.
    vin_TileMergeScanInt8Tracer namedL;
    // A string in a net field is a name to be looked up. Until shared data are attached there is
    // nothing to find, so resolve() leaves both nets null.
    namedL.tileNetE = ebs_StringObj( "tile" );
    namedL.mergeNetE = ebs_StringObj( "merge" );
    namedL.resolve();
    EXPECT_EQ( errorText( [ & ] { namedL.initTiling( imageL, 0, 0, 4, 4, 1, 1, 0, noRegionsL ); } ),
               std::string( "ert_Error " ) + int8TilingS + ": tile-net missing\n" );
    // Evaluation looks for the merge net before it asks for a tiling, so this message comes first
    // although no tiling exists either; initTiling() above reports the tile net first.
    EXPECT_EQ( errorText( [ & ] { namedL.evaluate( imageL, pointL ); } ),
               std::string( "ert_Error " ) + int8EvaluateS + ": merge-net missing\n" );
    ebs_ObjectSSet sharedL;
    sharedL.setObject( ebs_String( "tile" ), tracerL.tileNetE.object( vin_Int8Net::staticClassId() ) );
    // The entry exists under the right name but holds a float layer, so the lookup must end in
    // null rather than in a pointer of the wrong type.
    sharedL.setObject( ebs_String( "merge" ), vin_RlinActLayer() );
    namedL.attachSharedData( sharedL );
    // Equal pointers show that the tracer refers to the object in the set and makes no copy, so
    // the set has to outlive the attachment.
    EXPECT_EQ( namedL.tileNet(), sharedL.objectRef( ebs_String( "tile" ) ).objectPtr() );
    EXPECT_EQ( namedL.mergeNet(), nullptr );
    EXPECT_EQ( errorText( [ & ] { namedL.initTiling( imageL, 0, 0, 4, 4, 1, 1, 0, noRegionsL ); } ),
               std::string( "ert_Error " ) + int8TilingS + ": merge-net missing\n" );
    // Detaching clears the borrowed pointers. It is needed here because sharedL is declared after
    // namedL and is therefore destroyed first.
    namedL.detachSharedData( sharedL );
    EXPECT_EQ( namedL.tileNet(), nullptr );
    // A float network in a field is no 8-bit one.
    vin_TileMergeScanInt8Tracer floatL;
    floatL.tileNetE = vin_RlinActLayer();
    floatL.resolve();
    EXPECT_EQ( floatL.tileNet(), nullptr );
}

// Covers the 8-bit tracer's stored form, reading data of its earlier version, and allocations over
// repeated frames in both modes.
TEST_F( TileMergeScanTracerTest, Int8StoredFormsAndWarmEvaluations )
{
    vin_TileMergeScanInt8Tracer tracerL;
    EXPECT_EQ( writeToString( tracerL, esm_IO_ASCII ), "vin_TileMergeScanInt8Tracer 1.01\n"
                                                       "{\n"
                                                       "\ttile net =      ebs_ObjectRef to NULL \n"
                                                       "\tmerge net =     ebs_ObjectRef to NULL \n"
                                                       "\tvec map =       ebs_ObjectRef to NULL \n"
                                                       "\tref graph ref = ebs_ObjectRef to NULL \n"
                                                       "\tspecs ref =     ebs_ObjectRef to NULL \n"
                                                       "\tact index =     -1\n"
                                                       "\trej thr =       0\n"
                                                       "\toptimized tiling = true\n"
                                                       "}\n" );
    // Binary data of version 1.00 end before "optimized tiling", which keeps
    // its default.
    tracerL.optimizedTilingE = false;
    tracerL.actIndexE = 2;
    // The older data are made from current ones by lowering the version number and cutting off the
    // last byte, which holds the added flag.
    std::string oldL = writeToString( tracerL, esm_IO_BINARY );
    // Checks that the version sits at byte 6 as a four-byte value of 101, lowest byte first,
    // before it is changed. The explicit length is needed because the literal contains zero bytes.
    ASSERT_EQ( oldL.substr( 6, 4 ), std::string( "\x65\0\0\0", 4 ) );
    oldL[ 6 ] = 100;
    oldL.resize( oldL.size() - 1 );
    vin_TileMergeScanInt8Tracer oldTracerL;
    // The flag is set against its default first, so finding true afterwards proves that reading
    // restores the default and does not just leave the field alone.
    oldTracerL.optimizedTilingE = false;
    readInto( oldTracerL, oldL, esm_IO_BINARY );
    EXPECT_TRUE( oldTracerL.optimizedTilingE );
    EXPECT_EQ( oldTracerL.actIndexE, 2 );
    // In the current version the flag is stored, so false must survive both modes instead of
    // falling back to true.
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
        EXPECT_FALSE( roundTrip( tracerL, modeL ).optimizedTilingE );

    // A warm evaluation allocates nothing in either mode, nor does the
    // tiling of the next frame of the same size.
    std::mt19937 randomL( 11 );
    const eim_ByteImage imageL = randomImage( randomL, 16, 12 );
    for( bool optimizedL : { true, false } )
    {
        vin_TileMergeScanInt8Tracer warmL = convTracer( randomL, optimizedL );
        warmL.actIndexE = 1;
        // With tiling optimized this fills the output image; otherwise it makes no tiling. The
        // calls are the same for both modes, as a detector need not know which one is in use.
        warmL.initTiling( imageL, -4, -4, 4, 4, 4, 3, 0, ets_IntRectArr() );
        vlf_WayPoint pointL;
        pointL.reset( ets_Float2DVec( 4, 4 ) );
        warmL.evaluate( imageL, pointL );
        const int64 blocksL = ert_blockAllocations();
        for( int32 iL = 0; iL < 4; ++iL )
        {
            warmL.initTiling( imageL, -4, -4, 4, 4, 4, 3, 0, ets_IntRectArr() );
            // The points x 0, 4, 8 and 12 at y 8 all lie on the grid of 4 x 3 positions, the last
            // ones touching the right and bottom tiles.
            pointL.reset( ets_Float2DVec( float( 4 * iL ), 8 ) );
            warmL.evaluate( imageL, pointL );
        }
        EXPECT_EQ( ert_blockAllocations(), blocksL ) << optimizedL;
    }
}

// ---------------------------------------------------------------- a split network

namespace
{

// A float convolution of random kernels in [-1, 1] over bundles of bundleA
// values, kernelsA outputs per position at positions stepA apart.
vin_BundledConvLayer floatConv( std::mt19937& randomA, int32 bundleA, int32 kernelsA, const vin_ImageSize& kernelA,
                                int32 stepA, const vin_ImageSize& rSizeA )
{
    // The areas have to agree with kernels, steps and bundles. The merge layer used below, with
    // bundles of 4, 2 x 2 kernels and one position, gets a front area of 8 x 2, which equals the
    // outputs of four tiles of 4 x 1 each.
    vin_BundledConvLayer layerL;
    layerL.fBundleE = bundleA;
    layerL.rBundleE = kernelsA;
    layerL.kernelSizeE = kernelA;
    layerL.stepE = ets_Int2DVec( stepA, stepA );
    layerL.rSizeE = rSizeA;
    layerL.rAreaE = vin_ImageSize( rSizeA.wE * kernelsA, rSizeA.hE );
    // Moving by one position skips stepA whole bundles along x but stepA single rows along y, so
    // bundleA enters the width alone.
    layerL.fAreaE = vin_ImageSize( ( rSizeA.wE - 1 ) * stepA * bundleA + bundleA * kernelA.wE,
                                   ( rSizeA.hE - 1 ) * stepA + kernelA.hE );
    std::uniform_real_distribution< float > weightL( -1.0f, 1.0f );
    // One kernel image per output, each as wide as kernelA.wE bundles.
    layerL.weightImageArrE.size( kernelsA );
    for( vin_Image& kernelL : layerL.weightImageArrE )
    {
        kernelL = vin_Image( vin_ImageSize( bundleA * kernelA.wE, kernelA.hE ), 0.0f );
        for( float& vL : kernelL ) vL = weightL( randomA );
    }
    return layerL;
}

} // namespace

TEST_F( TileMergeScanTracerTest, SplitNetworkEqualsTheWholeNetAtInnerGridPoints )
{
    // A net whose first convolution is tile-aligned (kernels of 4 x 4 at
    // steps of 4 over an 8 x 8 input) followed by one over the 2 x 2 results:
    // split into that convolution on one tile and the second on four tiles'
    // outputs, the tile-merge tracers decide as the net tracer running the
    // whole net, in float and in 8 bits, wherever the net's input window lies
    // inside the image.
    std::mt19937 randomL( 53 );
    const vin_BundledConvLayer tileL = floatConv( randomL, 1, 4, vin_ImageSize( 4, 4 ), 4, vin_ImageSize( 1, 1 ) );
    const vin_BundledConvLayer mergeL = floatConv( randomL, 4, 3, vin_ImageSize( 2, 2 ), 1, vin_ImageSize( 1, 1 ) );
    // The copy keeps the tile layer's weights and just applies them at 2 x 2 positions. All three
    // size fields change together: 2 * 4 = 8 values by 2 rows at the rear, and 4 + 4 = 8 pixels
    // each way at the front.
    vin_BundledConvLayer firstL( tileL );
    firstL.rSizeE = vin_ImageSize( 2, 2 );
    firstL.rAreaE = vin_ImageSize( 8, 2 );
    firstL.fAreaE = vin_ImageSize( 8, 8 );
    vin_NetStack wholeL;
    wholeL.layerArrE.append() = firstL;
    wholeL.layerArrE.append() = mergeL;
    const eim_ByteImage imageL = randomImage( randomL, 40, 28 );
    for( bool int8L : { false, true } )
    {
        SCOPED_TRACE( int8L ? "8-bit" : "float" );
        vin_NetTracer netL;
        vin_TileMergeScanTracer floatL;
        vin_TileMergeScanInt8Tracer splitL;
        if( int8L )
        {
            // The stack is converted as a whole and the two parts on their own, so the comparison
            // also requires that both ways give the same 8-bit weights and scaling.
            netL.netE = wholeL.convertToInt8();
            splitL.tileNetE = tileL.convertToInt8();
            splitL.mergeNetE = mergeL.convertToInt8();
            splitL.resolve();
        }
        else
        {
            netL.netE = wholeL;
            floatL.tileNetE = tileL;
            floatL.mergeNetE = mergeL;
        }
        netL = vin_NetTracer( netL );
        // The cast gives both branches the common base type, so the reference binds to one of the
        // existing tracers and the loop below serves both without a copy.
        vlf_Tracer& tiledL = int8L ? static_cast< vlf_Tracer& >( splitL ) : floatL;
        // The detector's grid: positions 0, 4, ... 40 and 0, 4, ... 28.
        tiledL.initTiling( imageL, -4, -4, 4, 4, 11, 8, 0, ets_IntRectArr() );
        std::vector< float > activitiesL;
        for( int32 kL = 0; kL < 3; ++kL )
        {
            // The index and threshold are set on all three tracers, which spares a case
            // distinction; the one not in use is unaffected by it.
            netL.actIndexE = floatL.actIndexE = splitL.actIndexE = kL;
            netL.rejThrE = floatL.rejThrE = splitL.rejThrE = 0.0f;
            // The 8 x 8 window reaches 4 pixels to either side. Positions 4 to 36 and 4 to 24
            // therefore use pixels 0 to 39 and 0 to 27, exactly the 40 x 28 image, and no border
            // handling enters the comparison.
            for( int32 yL = 4; yL <= 24; yL += 4 )
                for( int32 xL = 4; xL <= 36; xL += 4 )
                {
                    vlf_WayPoint wholePointL, tiledPointL;
                    wholePointL.reset( ets_Float2DVec( float( xL ), float( yL ) ) );
                    tiledPointL.reset( wholePointL.posE );
                    const int32 statusL = netL.evaluate( imageL, wholePointL );
                    EXPECT_EQ( tiledL.evaluate( imageL, tiledPointL ), statusL ) << xL << ", " << yL << " output " << kL;
                    EXPECT_EQ( tiledPointL.activityE, wholePointL.activityE ) << xL << ", " << yL << " output " << kL;
                    EXPECT_EQ( tiledPointL.confidenceE, wholePointL.confidenceE );
                    EXPECT_EQ( tiledPointL.stageE, wholePointL.stageE );
                    activitiesL.push_back( wholePointL.activityE );
                }
        }
        // The tiling of the next frame of the same size allocates nothing.
        const ets_IntRectArr noRegionsL;
        const int64 blocksL = ert_blockAllocations();
        tiledL.initTiling( imageL, -4, -4, 4, 4, 11, 8, 0, noRegionsL );
        EXPECT_EQ( ert_blockAllocations(), blocksL );
        // The outputs differ from point to point and either way of the threshold.
        const auto [ lowL, highL ] = std::minmax_element( activitiesL.begin(), activitiesL.end() );
        EXPECT_LT( *lowL, 0.0f );
        EXPECT_GT( *highL, 0.0f );
    }
}

// ---------------------------------------------------------------- in the tiled detector

TEST_F( TileMergeScanTracerTest, TiledDetectorScansWithEitherTiling )
{
    // The detector tiles every reduced, turned image before its grid. In a
    // sequence between two recording tracers the first logs every grid point
    // and the tilings handed on, the second the points the tile-merge member
    // accepted: both tilings accept the same points and detect the same.
    std::mt19937 randomL( 41 );
    eim_ByteImage imageL = randomImage( randomL, 64, 48 );
    vin_TileMergeScanInt8Tracer tracerL = convTracer( randomL, true );
    tracerL.actIndexE = 0;
    // The threshold is high enough to turn most points away, so the last recorder in the sequence
    // sees a real selection; the size checks below rely on this.
    tracerL.rejThrE = 1.0f;
    vlf_Specs specsL;
    specsL.refDistanceE.set( 0, 1, 4.0f );
    tracerL.specsRefE = specsL;
    // The point lists and the tiling count are filled for runs with a sequence; the other runs
    // carry just their detections, written as text so they can be compared whole.
    struct Run
    {
        std::vector< vyp_RecordingTracer::Evaluation > grid, accepted;
        size_t tilings;
        std::string detections;
    };
    std::vector< Run > runsL;
    // The order fixes the indices used below: 0 is tiled alone, 1 tiled in the sequence, 2 per
    // point alone, 3 per point in the sequence.
    for( bool optimizedL : { true, false } )
        for( bool sequenceL : { false, true } )
        {
            vlf_TiledDetector detectorL;
            detectorL.tileSizeE = vlf_PatchSize( 4, 4 );
            detectorL.minDistanceE = 4.0f;
            // The full circle of rolls makes the detector scan turned images as well, so tilings
            // of differing contents follow one another in the same tracer.
            detectorL.setRollRange( -180, 360 );
            vin_TileMergeScanInt8Tracer memberL( tracerL );
            memberL.optimizedTilingE = optimizedL;
            if( sequenceL )
            {
                vin_TracerSequence cascadeL;
                cascadeL.tracerArrE.append() = vyp_RecordingTracer();
                cascadeL.tracerArrE.append() = memberL;
                cascadeL.tracerArrE.append() = vyp_RecordingTracer();
                cascadeL.specsRefE = specsL;
                detectorL.scanTracerE = cascadeL;
            }
            else
                detectorL.scanTracerE = memberL;
            detectorL.localTracerE = vyp_RecordingTracer();
            vde_DetInfoArr infoL;
            detectorL.process( imageL, ets_IntRect(), infoL );
            Run runL{ {}, {}, 0, writeToString( infoL, esm_IO_ASCII ) };
            if( sequenceL )
            {
                // The recorders are read from the tracer the detector holds, since the local
                // cascade was assigned into it and is not the one that ran. The casts depend on
                // the member order set above.
                const auto& cascadeL = static_cast< const vin_TracerSequence& >( *detectorL.scanTracerE.objectPtr() );
                const auto& firstL = static_cast< const vyp_RecordingTracer& >( cascadeL.tracerArrE.object( 0 ) );
                const auto& lastL = static_cast< const vyp_RecordingTracer& >( cascadeL.tracerArrE.object( 2 ) );
                runL.grid = firstL.evaluationsE;
                runL.accepted = lastL.evaluationsE;
                runL.tilings = firstL.tilingsE.size();
                // The last member must receive as many tilings as the first, so the sequence hands
                // each tiling to its members whatever they accept.
                EXPECT_EQ( lastL.tilingsE.size(), runL.tilings );
            }
            runsL.push_back( runL );
        }
    ASSERT_EQ( runsL.size(), 4u );
    // Several reduced, turned images, each tiled; some points pass, not all.
    EXPECT_GT( runsL[ 1 ].tilings, 4u );
    EXPECT_GT( runsL[ 1 ].accepted.size(), 0u );
    // Fewer than half of the grid points may pass; otherwise the lists of accepted points would
    // say little about the tracer's decisions.
    EXPECT_LT( runsL[ 1 ].accepted.size(), runsL[ 1 ].grid.size() / 2 );
    // At least one detection must exist, or the text comparisons at the end would hold for empty
    // results.
    EXPECT_NE( runsL[ 0 ].detections.find( "vde_DetInfo" ), std::string::npos );
    // Points are compared in order and with exact coordinates, together with the size of the image
    // they were evaluated on, so equal positions on differently reduced images do not pass for the
    // same point.
    const auto samePointsL = []( const std::vector< vyp_RecordingTracer::Evaluation >& aA,
                                 const std::vector< vyp_RecordingTracer::Evaluation >& bA )
    {
        if( aA.size() != bA.size() ) return false;
        for( size_t iL = 0; iL < aA.size(); ++iL )
            if( aA[ iL ].pos.xE != bA[ iL ].pos.xE || aA[ iL ].pos.yE != bA[ iL ].pos.yE ||
                aA[ iL ].width != bA[ iL ].width || aA[ iL ].height != bA[ iL ].height )
                return false;
        return true;
    };
    // Equal grids come first: they show that both modes were offered the same points, which gives
    // the comparison of the accepted ones its meaning.
    EXPECT_TRUE( samePointsL( runsL[ 1 ].grid, runsL[ 3 ].grid ) );
    EXPECT_TRUE( samePointsL( runsL[ 1 ].accepted, runsL[ 3 ].accepted ) );
    EXPECT_EQ( runsL[ 3 ].tilings, runsL[ 1 ].tilings );
    // The recorders set stage and confidence, so only runs alike in the
    // sequence are compared.
    EXPECT_EQ( runsL[ 2 ].detections, runsL[ 0 ].detections );
    EXPECT_EQ( runsL[ 3 ].detections, runsL[ 1 ].detections );
}
