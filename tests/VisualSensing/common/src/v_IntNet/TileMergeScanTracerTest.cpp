#include "v_IntNet/TileMergeScanTracer.h"

#include <cmath>
#include <string>

#include "Basic/Memory.h"
#include "Basic/ValueObj.h"
#include "GraphPoints/SpatialGraph.h"
#include "IntNetTest.h"
#include "TracerTest.h"
#include "support/ErrorText.h"
#include "v_LocalFeature/Specs.h"

namespace
{

using TileMergeScanTracerTest = IntNetTest;

// A 5 x 4 image of distinct bytes.
eim_ByteImage smallImage()
{
    eim_ByteImage imageL( 5, 4 );
    for( int32 yL = 0; yL < 4; ++yL )
        for( int32 xL = 0; xL < 5; ++xL ) imageL.row( yL )[ xL ] = uint8( 7 + 40 * yL + 9 * xL );
    return imageL;
}

// The byte at the nearest position inside the image.
int32 replicated( const eim_ByteImage& imageA, int64 xA, int64 yA )
{
    const int64 xL = xA < 0 ? 0 : xA >= imageA.width() ? imageA.width() - 1 : xA;
    const int64 yL = yA < 0 ? 0 : yA >= imageA.height() ? imageA.height() - 1 : yA;
    return imageA.row( int32( yL ) )[ xL ];
}

} // namespace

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
        EXPECT_EQ( int8L.expE, -7 );
        for( int32 yL = 0; yL < caseL.h; ++yL )
            for( int32 xL = 0; xL < caseL.w; ++xL )
            {
                const int32 byteL = replicated( imageL, caseL.x + xL, caseL.y + yL );
                EXPECT_EQ( int8L.row( yL )[ xL ], byteL - 128 ) << xL << ", " << yL;
                EXPECT_EQ( floatL.row( yL )[ xL ], ( float( byteL ) - 128.0f ) * 0.0078f ) << xL << ", " << yL;
            }
    }

    // An image without pixels: zeros (exponent -7), and the warp's zeros.
    vin_Int8Image int8L;
    int8L.init( 2, 2, 5, 0 );
    vin_cutInt8Tile( eim_ByteImage(), -1, -1, 3, 2, int8L );
    EXPECT_EQ( int8L.expE, -7 );
    for( int32 iL = 0; iL < 6; ++iL ) EXPECT_EQ( int8L.data()[ iL ], 0 );
    vin_Image floatL;
    vin_cutFloatTile( eim_ByteImage(), 0, 0, 2, 2, floatL, warpL, bufL );
    for( int32 iL = 0; iL < 4; ++iL ) EXPECT_EQ( floatL.data()[ iL ], -128.0f * 0.0078f );
}

// ---------------------------------------------------------------- float tracer

namespace
{

const char* const floatTilingS = "void vin_TileMergeScanTracer::initTiling( const eim_ByteImage& srcA, int32 x0A, int32 "
                                 "y0A, int32 xStepA, int32 yStepA, int32 xStepsA, int32 yStepsA )";
const char* const floatEvaluateS =
    "int32 vin_TileMergeScanTracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const";

// A float tracer of recording nets: tiles of 4 x 4 into 2 x 2 corners, a
// merge net of 4 x 4 into one value (its window's top-left), act index 0.
struct FloatRig
{
    FloatRig()
    {
        tileE = &ert_holdNew< RecordingNet >( tracerE.tileNetE.ptr(), vin_ImageSize( 4, 4 ), vin_ImageSize( 2, 2 ) );
        mergeE = &ert_holdNew< RecordingNet >( tracerE.mergeNetE.ptr(), vin_ImageSize( 4, 4 ), vin_ImageSize( 1, 1 ) );
        tracerE.actIndexE = 0;
        tracerE.rejThrE = -0.5f;
    }
    vin_TileMergeScanTracer tracerE;
    RecordingNet* tileE;
    RecordingNet* mergeE;
};

} // namespace

TEST_F( TileMergeScanTracerTest, FloatTilesAndMergesPinned )
{
    FloatRig rigL;
    const eim_ByteImage imageL = positionImage( 14, 11 );
    // The detector's grid: 3 x 2 tiles of 4 fit (x0 1, y0 1), the origin one
    // step before, one more position each way.
    const int32 x0L = 1 - 4, y0L = 1 - 4, xStepsL = 4, yStepsL = 3;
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
            const RecordingNet::Pass& passL = rigL.tileE->passesE[ size_t( tyL * 5 + txL ) ];
            EXPECT_EQ( passL.fOff, vin_Offset() );
            EXPECT_EQ( passL.rOff, vin_Offset( 2 * txL, 2 * tyL ) );
            EXPECT_EQ( passL.width, 4 );
            EXPECT_EQ( passL.height, 4 );
            // The corners of the tile's rectangle, border tiles warped with
            // the edge pixels.
            const int32 xL = x0L + 4 * txL, yL = y0L + 4 * tyL;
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
            pointL.reset( ets_Float2DVec( float( x0L + 4 * ( iL + 1 ) ), float( y0L + 4 * ( jL + 1 ) ) ) );
            pointL.rollE = 7;
            const ets_Float2DVec posL = pointL.posE;
            rigL.mergeE->passesE.clear();
            const int32 statusL = rigL.tracerE.evaluate( imageL, pointL );
            ASSERT_EQ( rigL.mergeE->passesE.size(), 1u );
            EXPECT_EQ( rigL.mergeE->passesE[ 0 ].fOff, vin_Offset( 2 * iL, 2 * jL ) );
            EXPECT_EQ( rigL.mergeE->passesE[ 0 ].rOff, vin_Offset() );
            EXPECT_EQ( rigL.mergeE->passesE[ 0 ].width, 10 );
            const float aL = inputAt( imageL, x0L + 4 * iL, y0L + 4 * jL );
            EXPECT_EQ( pointL.activityE, aL );
            EXPECT_EQ( statusL, aL - -0.5f > 0.0f ? 0 : -1 );
            EXPECT_EQ( pointL.stageE, statusL == 0 ? 1 : 0 );
            EXPECT_EQ( pointL.posE, posL );
            EXPECT_EQ( pointL.rollE, 7.0f );
            EXPECT_EQ( pointL.objectStack().size(), 0 );
        }
}

TEST_F( TileMergeScanTracerTest, FloatTilingChecksAndTheGrid )
{
    const eim_ByteImage imageL = positionImage( 12, 8 );
    const ets_IntRectArr noRegionsL;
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
        rigL.tileE->frontE = caseL.tileFront;
        rigL.tileE->rAreaE = caseL.tileRear;
        rigL.mergeE->frontE = caseL.mergeFront;
        EXPECT_EQ( errorText( [ & ] {
                       rigL.tracerE.initTiling( imageL, -4, -4, caseL.xStep, caseL.yStep, caseL.xSteps, caseL.ySteps, 0,
                                                noRegionsL );
                   } ),
                   std::string( "ert_Error " ) + floatTilingS + caseL.expected );
        EXPECT_FALSE( rigL.tracerE.tiled() );
        vlf_WayPoint pointL;
        pointL.reset( ets_Float2DVec( 0, 0 ) );
        EXPECT_EQ( errorText( [ & ] { rigL.tracerE.evaluate( imageL, pointL ); } ),
                   std::string( "ert_Error " ) + floatEvaluateS + ":\ntiling has not been initialized" );
    }

    // Missing networks raise the reference's error.
    vin_TileMergeScanTracer emptyL;
    EXPECT_NE( errorText( [ & ] { emptyL.initTiling( imageL, -4, -4, 4, 4, 1, 1, 0, noRegionsL ); } )
                   .find( "no object is referenced" ),
               std::string::npos );

    // Way points off the grid of 2 x 1 positions (4 and 8, at y 4) raise.
    FloatRig rigL;
    rigL.tracerE.initTiling( imageL, 0, 0, 4, 4, 2, 1, 0, noRegionsL );
    for( ets_Float2DVec posL : { ets_Float2DVec( 12, 4 ), ets_Float2DVec( 1.5f, 4 ), ets_Float2DVec( 4, 8 ),
                                 ets_Float2DVec( 4, -1e30f ), ets_Float2DVec( std::nanf( "" ), 4 ) } )
    {
        vlf_WayPoint pointL;
        pointL.reset( posL );
        EXPECT_NE( errorText( [ & ] { rigL.tracerE.evaluate( imageL, pointL ); } )
                       .find( ":\nway point (" ),
                   std::string::npos );
        EXPECT_EQ( pointL.objectStack().size(), 0 );
    }
    // A point near a grid position takes it: x 9.9 rounds to position 1 (x 8).
    vlf_WayPoint pointL;
    pointL.reset( ets_Float2DVec( 9.9f, 4.4f ) );
    rigL.mergeE->passesE.clear();
    rigL.tracerE.evaluate( imageL, pointL );
    EXPECT_EQ( rigL.mergeE->passesE.at( 0 ).fOff, vin_Offset( 2, 0 ) );
    EXPECT_EQ( std::string( errorText( [ & ] {
                   vlf_WayPoint offL;
                   offL.reset( ets_Float2DVec( 12, 4 ) );
                   rigL.tracerE.evaluate( imageL, offL );
               } ) ),
               std::string( "ert_Error " ) + floatEvaluateS + ":\nway point (12, 4) lies off the tiling grid of 2 x 1 "
                                                               "positions" );
}

TEST_F( TileMergeScanTracerTest, FloatStoredFormsCopiesAndWarmEvaluations )
{
    vin_TileMergeScanTracer tracerL;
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
    copyL.getSpecs( specsL );
    egp_SpatialGraph graphL;
    EXPECT_EQ( errorText( [ & ] { copyL.getRefGraph( graphL ); } ),
               "ert_Error void vin_TileMergeScanTracer::getRefGraph( egp_SpatialGraph& graphA ) const:\nno ref graph "
               "specified" );
    copyL = rigL.tracerE;
    EXPECT_FALSE( copyL.tiled() );
    EXPECT_EQ( errorText( [ & ] { copyL = ebs_IntObj( 3 ); } ),
               "ert_Error ebs_Object& vin_TileMergeScanTracer::operator=( const ebs_Object& objectA ) : cannot convert "
               "class 'ebs_IntObj&' into 'vin_TileMergeScanTracer&'" );

    // Both modes read what they write (the recording nets are written as the
    // layers they are classed as).
    vin_TileMergeScanTracer storedL;
    storedL.tileNetE = vin_RlinActLayer();
    storedL.actIndexE = 3;
    storedL.rejThrE = 0.25f;
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
        EXPECT_EQ( writeToString( roundTrip( storedL, modeL ), modeL ), writeToString( storedL, modeL ) );

    // After the first evaluation nothing is allocated.
    vlf_WayPoint pointL;
    pointL.reset( ets_Float2DVec( 4, 4 ) );
    rigL.tracerE.evaluate( imageL, pointL );
    rigL.mergeE->passesE.reserve( 16 );
    const int64 blocksL = ert_blockAllocations();
    for( int32 iL = 0; iL < 3; ++iL )
    {
        pointL.reset( ets_Float2DVec( float( 4 * iL ), 0 ) );
        rigL.tracerE.evaluate( imageL, pointL );
    }
    EXPECT_EQ( ert_blockAllocations(), blocksL );
}
