#include "v_IntNet/HmsTileMergeScanInt8Tracer.h"

#include <cmath>
#include <random>
#include <string>

#include "Basic/Memory.h"
#include "Basic/ValueObj.h"
#include "IntNetTest.h"
#include "TracerTest.h"
#include "support/ErrorText.h"
#include "v_LocalFeature/ScaleByteImage.h"

namespace
{

using HmsTileMergeScanInt8TracerTest = IntNetTest;

const char* const tilingS = "void vin_HmsTileMergeScanInt8Tracer::initTiling( const eim_ByteImage& srcA, int32 x0A, "
                            "int32 y0A, int32 xStepA, int32 yStepA, int32 xStepsA, int32 yStepsA )";
const char* const evaluateS =
    "int32 vin_HmsTileMergeScanInt8Tracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const";

ets_IntRectArr rectsOf( std::initializer_list< ets_IntRect > rectsA )
{
    ets_IntRectArr arrL;
    arrL.size( int32( rectsA.size() ) );
    int32 iL = 0;
    for( const ets_IntRect& rL : rectsA ) arrL[ iL++ ] = rL;
    return arrL;
}

// Recording nets: tiles of 4 x 4 into their 2 x 2 corners, the merge net
// copying its 4 x 4 window (the corners of the 2 x 2 tiles) as the heat map.
struct Rig
{
    Rig()
    {
        tileE = &ert_holdNew< RecordingInt8Net >( tracerE.tileNetE.ptr(), vin_ImageSize( 4, 4 ), vin_ImageSize( 2, 2 ) );
        mergeE = &ert_holdNew< RecordingInt8Net >( tracerE.mergeNetE.ptr(), vin_ImageSize( 4, 4 ), vin_ImageSize( 4, 4 ) );
        tracerE.resolve();
    }
    vin_HmsTileMergeScanInt8Tracer tracerE;
    RecordingInt8Net* tileE;
    RecordingInt8Net* mergeE;
};

// Heat-map tile-merge tracers of convolutions: tiles of 4 x 4 into 2 x 2
// positions of two channels, merged by one 2 x 3 kernel into a heat map of
// 3 columns and 2 rows.
vin_HmsTileMergeScanInt8Tracer convTracer( std::mt19937& randomA )
{
    vin_HmsTileMergeScanInt8Tracer tracerL;
    tracerL.tileNetE = randomConv( randomA, 1, 2, vin_ImageSize( 2, 2 ), ets_Int2DVec( 2, 2 ), vin_ImageSize( 2, 2 ) );
    tracerL.mergeNetE = randomConv( randomA, 2, 1, vin_ImageSize( 2, 3 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 3, 2 ) );
    tracerL.rejThrE = 0.5f;
    tracerL.resolve();
    return tracerL;
}

} // namespace

TEST_F( HmsTileMergeScanInt8TracerTest, RegionsChooseTheTiles )
{
    const eim_ByteImage imageL = positionImage( 16, 12 );
    // Tiles of the grid from ( -4, -4 ): 5 x 4 of 4 x 4.
    const struct
    {
        const char* what;
        ets_IntRectArr regions;
        std::vector< vin_Offset > computed; // rear offsets, in order
    } casesL[] = {
        { "no region", ets_IntRectArr(), {} },
        { "exactly tile (2, 1): its neighbours only touch it", rectsOf( { ets_IntRect( 4, 0, 8, 4 ) } ), { { 4, 2 } } },
        { "a region without area", rectsOf( { ets_IntRect( 4, 0, 4, 4 ) } ), {} },
        { "one pixel over the corner of four tiles", rectsOf( { ets_IntRect( 3, 3, 5, 5 ) } ),
          { { 2, 2 }, { 4, 2 }, { 2, 4 }, { 4, 4 } } },
        { "two regions, one outside the image", rectsOf( { ets_IntRect( 13, 9, 14, 10 ), ets_IntRect( -40, 0, -30, 4 ) } ),
          { { 8, 6 } } },
    };
    for( const auto& caseL : casesL )
    {
        SCOPED_TRACE( caseL.what );
        Rig rigL;
        rigL.tracerE.initTiling( imageL, -4, -4, 4, 4, 4, 3, 0, caseL.regions );
        ASSERT_TRUE( rigL.tracerE.tiled() );
        std::vector< vin_Offset > doneL;
        for( const RecordingInt8Net::Pass& passL : rigL.tileE->passesE )
        {
            doneL.push_back( passL.rOff );
            // The tile's rectangle in the image, from its rear offset.
            const int32 xL = -4 + 4 * ( passL.rOff.xE / 2 ), yL = -4 + 4 * ( passL.rOff.yE / 2 );
            EXPECT_EQ( passL.first, elementAt( imageL, xL, yL ) );
            EXPECT_EQ( passL.last, elementAt( imageL, xL + 3, yL + 3 ) );
        }
        EXPECT_EQ( doneL, caseL.computed );
        // The tiles no region touches stay 0.
        const vin_Int8Image& outL = rigL.tracerE.tiling().output();
        int32 nonZeroL = 0;
        for( int8 qL : outL ) nonZeroL += qL != 0;
        EXPECT_LE( nonZeroL, 4 * int32( caseL.computed.size() ) );
    }

    // No tile: the merge net sees zeros, every estimate 0, the total four
    // ground acts.
    Rig rigL;
    rigL.tracerE.groundActE = 0.25f;
    rigL.tracerE.rejThrE = 0.5f;
    rigL.tracerE.initTiling( imageL, -4, -4, 4, 4, 4, 3, 0, ets_IntRectArr() );
    vlf_WayPoint pointL;
    pointL.reset( ets_Float2DVec( 4, 4 ) );
    EXPECT_EQ( rigL.tracerE.evaluate( imageL, pointL ), 0 );
    EXPECT_EQ( pointL.activityE, 1.0f );
    EXPECT_EQ( pointL.confidenceE, 2.0f );
    EXPECT_EQ( pointL.posE, ets_Float2DVec( 4, 4 ) );
    EXPECT_EQ( pointL.lScaleE, 0.0f );
}

TEST_F( HmsTileMergeScanInt8TracerTest, RowsMoveTheWayPoint )
{
    // One bright pixel at the top-left corner of tiles (1, 1) and (1, 2):
    // rows 0 and 2 of the merge window at grid position (1, 1) peak at
    // column 0 (position -1), rows 1 and 3 stay 0.
    eim_ByteImage imageL( 16, 12 );
    imageL.fill( 128 );
    imageL.row( 0 )[ 0 ] = 255;
    imageL.row( 4 )[ 0 ] = 255;
    Rig rigL;
    rigL.tracerE.diagE = vecOf( { 8.0f, 8.0f, 1.0f, 90.0f } );
    rigL.tracerE.offsE = vecOf( { 0.5f, 0.0f, 0.0f, 0.0f } );
    const ets_IntRectArr allL = rectsOf( { ets_IntRect( -100, -100, 100, 100 ) } );
    rigL.tracerE.initTiling( imageL, -4, -4, 4, 4, 4, 3, 0, allL );
    vlf_WayPoint pointL;
    pointL.reset( ets_Float2DVec( 4, 4 ) );
    pointL.lScaleE = 3;
    pointL.rollE = 40;
    rigL.tracerE.evaluate( imageL, pointL );
    ASSERT_EQ( rigL.mergeE->passesE.size(), 1u );
    EXPECT_EQ( rigL.mergeE->passesE[ 0 ].fOff, vin_Offset( 2, 2 ) );
    const double vL = 127.0 / 128.0;
    const float eL = float( -vL / ( double( 0.1f ) + vL ) );
    EXPECT_EQ( pointL.posE, ets_Float2DVec( 4 + ( eL * 8.0f + 0.5f ), 4 ) );
    // l scale and roll replaced, never added.
    EXPECT_EQ( pointL.lScaleE, eL );
    EXPECT_EQ( pointL.rollE, 0.0f );
    EXPECT_EQ( pointL.objectStack().size(), 0 );
}

TEST_F( HmsTileMergeScanInt8TracerTest, AnFAreaUnlikeTheFrontArea )
{
    // Tiles of 4 x 4 for a scan step of 8: the image is halved once, the
    // regions meet the tiles where they lie in the scanned image.
    std::mt19937 randomL( 3 );
    const eim_ByteImage imageL = randomImage( randomL, 32, 24 );
    eim_ByteImage halvedL;
    vlf_scaleByteImage( imageL, 2.0, halvedL );
    Rig rigL;
    rigL.tracerE.fAreaE = vin_ImageSize( 8, 8 );
    // Tile (2, 1) of the grid from ( -8, -8 ) covers ( 8, 0 ) to ( 16, 8 ).
    rigL.tracerE.initTiling( imageL, -8, -8, 8, 8, 3, 2, 0, rectsOf( { ets_IntRect( 9, 1, 15, 7 ) } ) );
    ASSERT_EQ( rigL.tileE->passesE.size(), 1u );
    const RecordingInt8Net::Pass& passL = rigL.tileE->passesE[ 0 ];
    EXPECT_EQ( passL.rOff, vin_Offset( 4, 2 ) );
    // Cut from the halved image at ( -4 + 4 x 2, -4 + 4 x 1 ).
    EXPECT_EQ( passL.first, elementAt( halvedL, 4, 0 ) );
    EXPECT_EQ( passL.last, elementAt( halvedL, 7, 3 ) );
    // The grid counts in scanned pixels: grid position (1, 0) is at ( 8, 0 ).
    vlf_WayPoint pointL;
    pointL.reset( ets_Float2DVec( 8, 0 ) );
    rigL.tracerE.evaluate( imageL, pointL );
    EXPECT_EQ( rigL.mergeE->passesE.at( 0 ).fOff, vin_Offset( 2, 0 ) );

    // Per point: the window of 16 x 16 at lrintf( pos ) - 8, halved, gives
    // the four tiles.
    Rig perPointL;
    perPointL.tracerE.fAreaE = vin_ImageSize( 8, 8 );
    perPointL.tracerE.optimizedTilingE = false;
    pointL.reset( ets_Float2DVec( 12.4f, 9.6f ) );
    perPointL.tracerE.evaluate( imageL, pointL );
    ASSERT_EQ( perPointL.tileE->passesE.size(), 4u );
    eim_ByteImage windowL, windowHalvedL;
    windowL.copy( imageL, ets_IntRect( 4, 2, 20, 18 ) );
    vlf_scaleByteImage( windowL, 2.0, windowHalvedL );
    for( int32 kL = 0; kL < 4; ++kL )
    {
        const RecordingInt8Net::Pass& tileL = perPointL.tileE->passesE[ size_t( kL ) ];
        EXPECT_EQ( tileL.first, elementAt( windowHalvedL, 4 * ( kL % 2 ), 4 * ( kL / 2 ) ) ) << kL;
        EXPECT_EQ( tileL.last, elementAt( windowHalvedL, 4 * ( kL % 2 ) + 3, 4 * ( kL / 2 ) + 3 ) ) << kL;
    }
}

TEST_F( HmsTileMergeScanInt8TracerTest, TilingModesAgreeAtEveryGridPoint )
{
    std::mt19937 randomL( 17 );
    const vin_HmsTileMergeScanInt8Tracer tiledL = convTracer( randomL );
    vin_HmsTileMergeScanInt8Tracer perPointL( tiledL );
    perPointL.optimizedTilingE = false;
    vin_HmsTileMergeScanInt8Tracer& tilingL = const_cast< vin_HmsTileMergeScanInt8Tracer& >( tiledL );
    for( const vin_ImageSize& sizeL : { vin_ImageSize( 21, 14 ), vin_ImageSize( 5, 9 ) } )
    {
        const eim_ByteImage imageL = randomImage( randomL, sizeL.wE, sizeL.hE );
        const int32 nxL = sizeL.wE / 4, nyL = sizeL.hE / 4;
        const int32 x0L = ( sizeL.wE - 4 * nxL ) / 2, y0L = ( sizeL.hE - 4 * nyL ) / 2;
        // A region over every tile, the border ones outside the image too.
        tilingL.initTiling( imageL, x0L - 4, y0L - 4, 4, 4, nxL + 1, nyL + 1, 0,
                            rectsOf( { ets_IntRect( -8, -8, sizeL.wE + 8, sizeL.hE + 8 ) } ) );
        for( int32 tyL = 0; tyL <= nyL; ++tyL )
            for( int32 txL = 0; txL <= nxL; ++txL )
            {
                vlf_WayPoint aL, bL;
                aL.reset( ets_Float2DVec( float( x0L + 4 * txL ), float( y0L + 4 * tyL ) ) );
                bL.reset( aL.posE );
                EXPECT_EQ( tiledL.evaluate( imageL, aL ), perPointL.evaluate( imageL, bL ) );
                EXPECT_EQ( aL.activityE, bL.activityE ) << txL << ", " << tyL;
                EXPECT_EQ( aL.posE, bL.posE );
                EXPECT_EQ( aL.lScaleE, bL.lScaleE );
                EXPECT_EQ( aL.confidenceE, bL.confidenceE );
            }
    }
}

TEST_F( HmsTileMergeScanInt8TracerTest, ChecksStoredFormsAndWarmEvaluations )
{
    const eim_ByteImage imageL = positionImage( 8, 8 );
    const ets_IntRectArr allL = rectsOf( { ets_IntRect( 0, 0, 8, 8 ) } );
    vin_HmsTileMergeScanInt8Tracer emptyL;
    vlf_WayPoint pointL;
    pointL.reset( ets_Float2DVec( 4, 4 ) );
    EXPECT_EQ( errorText( [ & ] { emptyL.initTiling( imageL, 0, 0, 4, 4, 1, 1, 0, allL ); } ),
               std::string( "ert_Error " ) + tilingS + ": tile-net missing\n" );
    EXPECT_EQ( errorText( [ & ] { emptyL.evaluate( imageL, pointL ); } ),
               std::string( "ert_Error " ) + evaluateS + ": merge-net missing\n" );
    Rig rigL;
    EXPECT_EQ( errorText( [ & ] { rigL.tracerE.evaluate( imageL, pointL ); } ),
               std::string( "ert_Error " ) + evaluateS + ":\ntiling has not been initialized" );
    // Off the grid of the one position: raised, nothing read.
    rigL.tracerE.initTiling( imageL, 0, 0, 4, 4, 1, 1, 0, allL );
    vlf_WayPoint offL;
    offL.reset( ets_Float2DVec( 4, 0 ) );
    EXPECT_EQ( errorText( [ & ] { rigL.tracerE.evaluate( imageL, offL ); } ),
               std::string( "ert_Error " ) + evaluateS + ":\nway point (4, 0) lies off the tiling grid of 1 x 1 positions" );
    EXPECT_EQ( offL.objectStack().size(), 0 );
    // The f area is the step: a tile net of 4 x 4 with an f area of 8 x 8.
    rigL.tracerE.fAreaE = vin_ImageSize( 8, 8 );
    EXPECT_EQ( errorText( [ & ] { rigL.tracerE.initTiling( imageL, 0, 0, 4, 4, 1, 1, 0, allL ); } ),
               std::string( "ert_Error " ) + tilingS + ": x-tile mismatch( 8 vs. 4)\n" );
    // A rescale beyond what a tiling may hold is refused before it is made.
    rigL.tracerE.fAreaE = vin_ImageSize( 1, 1 );
    rigL.tileE->frontE = vin_ImageSize( 4, 4 );
    EXPECT_EQ( errorText( [ & ] { rigL.tracerE.initTiling( eim_ByteImage( 2048, 2048 ), 0, 0, 1, 1, 1, 1, 0, allL ); } ),
               std::string( "ert_Error " ) + tilingS + ":\nthe image rescaled by 4 holds more than 16777216 pixels" );
    EXPECT_FALSE( rigL.tracerE.tiled() );

    vin_HmsTileMergeScanInt8Tracer tracerL;
    EXPECT_EQ( writeToString( tracerL, esm_IO_ASCII ), "vin_HmsTileMergeScanInt8Tracer 1.01\n"
                                                       "{\n"
                                                       "\ttile net =         ebs_ObjectRef to NULL \n"
                                                       "\tmerge net =        ebs_ObjectRef to NULL \n"
                                                       "\tref graph ref =    ebs_ObjectRef to NULL \n"
                                                       "\tspecs ref =        ebs_ObjectRef to NULL \n"
                                                       "\trej thr =          0\n"
                                                       "\toptimized tiling = true\n"
                                                       "\tone act =          1\n"
                                                       "\tzero act =         0\n"
                                                       "\tground act =       0.1\n"
                                                       "\twpa scl =          1\n"
                                                       "\tdiag =             ets_FloatVec size = 0 (  )\n"
                                                       "\toffs =             ets_FloatVec size = 0 (  )\n"
                                                       "\tf area =           vin_ImageSize 1.00\n"
                                                       "\t{\n"
                                                       "\t\tw = 0\n"
                                                       "\t\th = 0\n"
                                                       "\t}\n"
                                                       "}\n" );
    tracerL.fAreaE = vin_ImageSize( 6, 6 );
    tracerL.optimizedTilingE = false;
    tracerL.diagE = vecOf( { 2.0f } );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
        EXPECT_EQ( writeToString( roundTrip( tracerL, modeL ), modeL ), writeToString( tracerL, modeL ) );
    // Binary data of version 1.00 end before the f area.
    std::string oldL = writeToString( tracerL, esm_IO_BINARY );
    oldL.resize( oldL.size() - writeToString( tracerL.fAreaE, esm_IO_BINARY ).size() );
    oldL[ 6 ] = 100;
    vin_HmsTileMergeScanInt8Tracer oldTracerL;
    oldTracerL.fAreaE = vin_ImageSize( 3, 3 );
    readInto( oldTracerL, oldL, esm_IO_BINARY );
    EXPECT_EQ( oldTracerL.fAreaE.wE, 0 );
    EXPECT_FALSE( oldTracerL.optimizedTilingE );
    EXPECT_EQ( oldTracerL.diagE.size(), 1 );

    // A warm evaluation allocates nothing, in either mode and with an f area
    // unlike the front area (per point and tiled), nor does the tiling of the
    // next frame of the same size.
    std::mt19937 randomL( 23 );
    const eim_ByteImage sceneL = randomImage( randomL, 24, 16 );
    const ets_IntRectArr regionsL = rectsOf( { ets_IntRect( 0, 0, 24, 16 ) } );
    for( int32 modeL = 0; modeL < 4; ++modeL )
    {
        vin_HmsTileMergeScanInt8Tracer warmL = convTracer( randomL );
        warmL.optimizedTilingE = modeL == 0 || modeL == 3;
        if( modeL >= 2 ) warmL.fAreaE = vin_ImageSize( 8, 8 );
        // The step is the f area.
        const int32 stepL = modeL == 3 ? 8 : 4;
        const auto tileL = [ & ] {
            warmL.initTiling( sceneL, -stepL, -stepL, stepL, stepL, 24 / stepL, 16 / stepL, 0, regionsL );
        };
        tileL();
        vlf_WayPoint warmPointL;
        warmPointL.reset( ets_Float2DVec( 0, 8 ) );
        warmL.evaluate( sceneL, warmPointL );
        const int64 blocksL = ert_blockAllocations();
        for( int32 iL = 0; iL < 4; ++iL )
        {
            tileL();
            warmPointL.reset( ets_Float2DVec( float( stepL * ( iL % 3 ) ), 8 ) );
            warmL.evaluate( sceneL, warmPointL );
        }
        EXPECT_EQ( ert_blockAllocations(), blocksL ) << modeL;
    }
}
