/*
 * Checks how vin_NetTracer updates a way point from an image: it cuts a sample around the
 * position, runs the network and an optional vector map, then applies the outputs selected by
 * index. The helpers build tiny networks with known sizes and outputs, so that expected numbers
 * can be worked out by hand. A tracer evaluates only once its network is resolved, which the tests
 * bring about by copying, reading or attaching a shared set. The way point carries the object
 * stack for temporaries, which must be empty again after results and errors alike.
 */
#include "v_IntNet/NetTracer.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Basic/KeyedSet.h"
#include "Basic/Memory.h"
#include "Basic/ValueObj.h"
#include "IntNetTest.h"
#include "Tensor/FloatAlt.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/Graphs.h"
#include "v_IntNet/Int8Net.h"
#include "v_IntNet/NetStack.h"
#include "v_LocalFeature/Specs.h"

namespace
{

using NetTracerTest = IntNetTest;

// Error texts open with the signature of the throwing method. The cases below append just the
// message and compare whole strings, which also shows that the error comes from evaluate itself.
constexpr const char* evaluateS = "ert_Error int32 vin_NetTracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& "
                                  "wayPointA ) const:\n";
constexpr float nanS = std::numeric_limits< float >::quiet_NaN();

// A 12 x 12 image whose pixel ( x, y ) is x + 10 y.
eim_ByteImage gradient()
{
    eim_ByteImage imageL( 12, 12 );
    // The largest value is 11 + 110 = 121, so nothing wraps in a uint8 and an expected byte
    // follows directly from its coordinates.
    for( int32 yL = 0; yL < 12; ++yL )
        for( int32 xL = 0; xL < 12; ++xL ) imageL.row( yL )[ xL ] = uint8( xL + 10 * yL );
    return imageL;
}

// One layer with only its r area set is network enough here: sampleSize() reports that area and
// evaluate() cuts samples of that size.
vin_ClinActLayer clamp( int32 wA, int32 hA )
{
    vin_ClinActLayer layerL;
    layerL.rAreaE = vin_ImageSize( wA, hA );
    return layerL;
}

// A tracer whose 4 x 4 network feeds a vector map that answers fixed
// values: the outputs do not depend on the image.
vin_NetTracer fixedOutputs( const std::vector< float >& valuesA )
{
    ets_FloatAlt mapL;
    // The 16 columns take the 4 x 4 network outputs and each row yields one output value. With
    // zero weights the product vanishes and only the offsets in vecE remain.
    mapL.matE.size( 16, int32( valuesA.size() ) );
    for( int32 rL = 0; rL < mapL.matE.height(); ++rL )
        for( int32 cL = 0; cL < 16; ++cL ) mapL.matE[ rL ][ cL ] = 0.0f;
    mapL.vecE.size( int32( valuesA.size() ) );
    for( int32 iL = 0; iL < int32( valuesA.size() ); ++iL ) mapL.vecE[ iL ] = valuesA[ iL ];
    vin_NetTracer tracerL;
    tracerL.netE = clamp( 4, 4 );
    tracerL.vecMapE = mapL;
    // After netE was set by hand, copying the tracer resolves network() to the object in that
    // field. Index, limit and threshold fields can be changed later without another copy, as the
    // cases below do.
    tracerL = vin_NetTracer( tracerL );
    return tracerL;
}

std::vector< uint8 > cut( const eim_ByteImage& imageA, float xA, float yA, bool warpA, float lScaleA, float rollA )
{
    eim_ByteImage warpedL;
    ebs_ByteArr bufferL;
    int32 stepL = 0;
    // The result is a pointer plus a row step, so rows need not be adjacent and must be addressed
    // through stepL. The bytes are copied out while imageA, warpedL and bufferL are still alive,
    // since the pointer may lead into them.
    const uint8* bytesL = vin_cutSample( imageA, ets_Float2DVec( xA, yA ), warpA, lScaleA, rollA, 4, 4, warpedL, bufferL, stepL );
    std::vector< uint8 > valuesL;
    for( int32 yL = 0; yL < 4; ++yL )
        for( int32 xL = 0; xL < 4; ++xL ) valuesL.push_back( bytesL[ yL * stepL + xL ] );
    return valuesL;
}

} // namespace

TEST_F( NetTracerTest, StoredForms )
{
    // Only some fields are set, so the expected text also fixes the defaults: -1 in an index means
    // that the output is not used, -1 in a limit that nothing is checked.
    vin_NetTracer tracerL;
    tracerL.warpInputE = true;
    tracerL.netE = ebs_StringObj( "face" );
    tracerL.actIndexE = 0;
    tracerL.rejThrE = 0.5f;
    tracerL.cosRollLimitE = 0.25f;
    EXPECT_EQ( writeToString( tracerL, esm_IO_ASCII ), "vin_NetTracer 1.00\n"
                                                       "{\n"
                                                       "\twarp input =     true\n"
                                                       "\tnet =            ebs_ObjectRef to ebs_StringObj \"face\"\n"
                                                       "\tvec map =        ebs_ObjectRef to NULL \n"
                                                       "\tref graph ref =  ebs_ObjectRef to NULL \n"
                                                       "\tspecs ref =      ebs_ObjectRef to NULL \n"
                                                       "\tact index =      0\n"
                                                       "\tx index =        -1\n"
                                                       "\ty index =        -1\n"
                                                       "\tl scale index =  -1\n"
                                                       "\troll index =     -1\n"
                                                       "\ttilt index =     -1\n"
                                                       "\tpan index =      -1\n"
                                                       "\trej thr =        0.5\n"
                                                       "\ttrans limit =    -1\n"
                                                       "\tl scale limit =  -1\n"
                                                       "\troll limit =     -1\n"
                                                       "\tcos roll index = -1\n"
                                                       "\tcos roll limit = 0.25\n"
                                                       "}\n" );
    const std::string binaryL = writeToString( tracerL, esm_IO_BINARY );
    // The front holds the type header, the version 1.00 as the integer 100 and one byte for warp
    // input.
    EXPECT_EQ( binaryL.substr( 0, 11 ), header( 0x432020 ) + le( int32( 100 ) ) + '\1' );
    // The tail is 13 values of 4 bytes, 52 in all, from act index to cos roll limit. The indices
    // are integers and the threshold and limits floats, so the -1 of an index and the -1 of a
    // limit differ in their bytes.
    EXPECT_EQ( binaryL.substr( binaryL.size() - 52 ),
               le( int32( 0 ) ) + le( int32( -1 ) ) + le( int32( -1 ) ) + le( int32( -1 ) ) + le( int32( -1 ) ) +
                   le( int32( -1 ) ) + le( int32( -1 ) ) + le( 0.5f ) + le( -1.0f ) + le( -1.0f ) + le( -1.0f ) +
                   le( int32( -1 ) ) + le( 0.25f ) );
    // Comparing the binary form of what was read back covers the stored fields at once, also after
    // a trip through text.
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
        EXPECT_EQ( writeToString( roundTrip( tracerL, modeL ), esm_IO_BINARY ), binaryL );
    // Text input may name a few fields only, and in another order than they are written: roll
    // index stands before net here. The sample size is available right after reading, so reading
    // resolves the network without a further copy.
    const ebs_ObjectPtr readL = loadFrom( "vin_NetTracer 1.00 { roll index = 3 net = vin_ClinActLayer 1.00 { r area = "
                                          "vin_ImageSize 1.00 { w = 2 h = 3 } } }" );
    const vin_NetTracer& backL = static_cast< const vin_NetTracer& >( *readL );
    EXPECT_EQ( backL.rollIndexE, 3 );
    EXPECT_EQ( backL.sampleSize().widthE, 2 );
    EXPECT_EQ( backL.sampleSize().heightE, 3 );
    // A field name must match in full: "act" is just the beginning of "act index", so the reader
    // takes it for no field and expects the closing brace.
    EXPECT_NE( errorText( [] { loadFrom( "vin_NetTracer 1.00 { act = 3 }" ); } ).find( "'}' expected" ), std::string::npos );
}

// The network from the field, or by name from the owner's shared set.
TEST_F( NetTracerTest, NetworksResolve )
{
    // A tracer without a network object throws here, whereas one that holds only a name, further
    // below, answers 0 x 0 until a set supplies the network.
    vin_NetTracer emptyL;
    EXPECT_EQ( errorText( [ & ] { emptyL.sampleSize(); } ),
               "ert_Error vlf_PatchSize vin_NetTracer::sampleSize() const:\nno network specified" );

    vin_NetTracer ownL;
    ownL.netE = clamp( 3, 2 );
    ownL = vin_NetTracer( ownL );
    ASSERT_NE( ownL.network(), nullptr );
    EXPECT_EQ( ownL.network(), ownL.netE.objectPtr() );
    // The copy must point to the network in its own netE. If it kept the pointer of the source, it
    // would dangle once the source was freed.
    const vin_NetTracer copyL( ownL );
    EXPECT_EQ( copyL.network(), copyL.netE.objectPtr() );
    EXPECT_NE( copyL.network(), ownL.network() );
    EXPECT_EQ( copyL.sampleSize().widthE, 3 );

    vin_NetTracer namedL;
    namedL.netE = ebs_StringObj( "face net" );
    namedL = vin_NetTracer( namedL );
    EXPECT_EQ( namedL.network(), nullptr );
    EXPECT_EQ( namedL.sampleSize().widthE, 0 );
    EXPECT_EQ( namedL.sampleSize().heightE, 0 );
    const eim_ByteImage imageL = gradient();
    vlf_WayPoint pointL;
    pointL.reset( ets_Float2DVec( 6, 6 ) );
    // An unresolved name is no error for sampleSize() but is one for evaluate(), which cannot run
    // without a network.
    EXPECT_EQ( errorText( [ & ] { namedL.evaluate( imageL, pointL ); } ), std::string( evaluateS ) + "missing network" );
    // What the tracer took went back: the way point resets.
    EXPECT_EQ( pointL.objectStack().size(), 0 );
    EXPECT_EQ( errorText( [ & ] { pointL.reset( ets_Float2DVec( 6, 6 ) ); } ), "(no error)" );

    // Both sets hold an equal network under the same name, so name and size cannot tell them
    // apart. Only the identity of the object decides which set a tracer is attached to.
    ebs_ObjectSSet sharedL, otherL;
    sharedL.set( ebs_String( "face net" ) ) = clamp( 4, 5 );
    sharedL.set( ebs_String( "other" ) ) = clamp( 1, 1 );
    otherL.set( ebs_String( "face net" ) ) = clamp( 4, 5 );
    // An attached object that is no set is passed over without an error and leaves the name
    // unresolved.
    namedL.attachSharedData( vin_Image() );
    EXPECT_EQ( namedL.network(), nullptr );
    namedL.attachSharedData( sharedL );
    // The tracer points to the object inside the set and makes no copy, so the set has to stay
    // alive until it is detached.
    EXPECT_EQ( namedL.network(), sharedL.objectRef( ebs_String( "face net" ) ).objectPtr() );
    EXPECT_EQ( namedL.sampleSize().heightE, 5 );
    // Only the set it came from takes it back.
    namedL.detachSharedData( otherL );
    EXPECT_NE( namedL.network(), nullptr );
    // A copy holds the name again, not the network of the set.
    const vin_NetTracer namedCopyL( namedL );
    EXPECT_EQ( namedCopyL.network(), nullptr );
    namedL.detachSharedData( sharedL );
    EXPECT_EQ( namedL.network(), nullptr );
    // A tracer with its own network ignores the set.
    ownL.attachSharedData( sharedL );
    EXPECT_EQ( ownL.network(), ownL.netE.objectPtr() );
    // Freeing drops the tracer's own network as well, and network() must not keep pointing to it.
    ownL.free();
    EXPECT_EQ( ownL.network(), nullptr );
}

TEST_F( NetTracerTest, SpecsAndReferenceGraph )
{
    vin_NetTracer tracerL;
    vlf_Specs specsL;
    egp_SpatialGraph graphL;
    // Both getters throw when nothing was given, instead of leaving the target silently as it was.
    EXPECT_EQ( errorText( [ & ] { tracerL.getSpecs( specsL ); } ),
               "ert_Error void vin_NetTracer::getSpecs( vlf_Specs& specsA ) const:\nno specs specified" );
    EXPECT_EQ( errorText( [ & ] { tracerL.getRefGraph( graphL ); } ),
               "ert_Error void vin_NetTracer::getRefGraph( egp_SpatialGraph& graphA ) const:\nno ref graph specified" );
    vlf_Specs givenL;
    givenL.refDistanceE.valueE = 9.5f;
    tracerL.specs( givenL );
    // The change comes after the hand-over. Reading back 9.5 and not 1 shows that the tracer keeps
    // its own copy of the specs.
    givenL.refDistanceE.valueE = 1.0f;
    tracerL.getSpecs( specsL );
    EXPECT_EQ( specsL.refDistanceE.valueE, 9.5f );
    tracerL.refGraph( graphOf( { { 7, 5, 6, 0 } } ) );
    tracerL.getRefGraph( graphL );
    ASSERT_EQ( graphL.nodeCount(), 1 );
    EXPECT_EQ( graphL.node( 0 ).idE, 7 );
}

// Without warp input a window inside the image is copied; elsewhere, or
// with warp input, the image is warped onto the input centre.
TEST_F( NetTracerTest, InputCutting )
{
    const eim_ByteImage imageL = gradient();
    // Inside: the window at lrint( pos - 2 ), the image's own bytes.
    const std::vector< uint8 > insideL = cut( imageL, 5.5f, 7.0f, false, 0, 0 );
    // The corner is ( 5.5 - 2, 7 - 2 ) = ( 3.5, 5 ). lrint takes 3.5 to the even 4, so the first
    // byte is pixel ( 4, 5 ) = 4 + 50 = 54.
    const std::vector< uint8 > expectedInsideL = { 54, 55, 56, 57, 64, 65, 66, 67, 74, 75, 76, 77, 84, 85, 86, 87 };
    EXPECT_EQ( insideL, expectedInsideL );
    // The same window through the warp (warp input, no roll, no scale).
    EXPECT_EQ( cut( imageL, 6.0f, 7.0f, true, 0, 0 ), expectedInsideL );
    // Past the border: translation only, the edge pixels repeat.
    const std::vector< uint8 > borderL = { 0, 0, 1, 2, 0, 0, 1, 2, 10, 10, 11, 12, 20, 20, 21, 22 };
    // The corner is ( -1, -1 ), so column -1 repeats column 0 and row -1 repeats row 0. That is
    // why the first two rows are equal and each begins with a doubled value.
    EXPECT_EQ( cut( imageL, 1.0f, 1.0f, false, 0, 0 ), borderL );
    // A corner beyond the int32 range stays outside the image: cut in 32
    // bits, -4294967042 would wrap to 254, inside a 300 pixel wide image.
    eim_ByteImage wideL( 300, 12 );
    // Column 0 holds the row number, so the expected rows 4 to 7 read 4, 5, 6, 7. A window wrapped
    // to column 254 would begin with ( 254 * 7 + 4 ) % 251 = 25 and be noticed.
    for( int32 yL = 0; yL < 12; ++yL )
        for( int32 xL = 0; xL < 300; ++xL ) wideL.row( yL )[ xL ] = uint8( ( xL * 7 + yL ) % 251 );
    EXPECT_EQ( cut( wideL, -4294967040.0f, 6.0f, false, 0, 0 ),
               std::vector< uint8 >( { 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7 } ) );
    // Roll 90: input ( i, j ) shows the image at ( 8 - j, 4 + i ).
    std::vector< uint8 > turnedL;
    // The offset ( i - 2, j - 2 ) from the input centre turns into ( 2 - j, i - 2 ) around ( 6, 6
    // ). Input ( 0, 0 ) thus shows pixel ( 8, 4 ) = 48, and the turned window stays inside the
    // image.
    for( int32 jL = 0; jL < 4; ++jL )
        for( int32 iL = 0; iL < 4; ++iL ) turnedL.push_back( uint8( 8 - jL + 10 * ( 4 + iL ) ) );
    EXPECT_EQ( cut( imageL, 6.0f, 6.0f, true, 0, 90.0f ), turnedL );
}

// The steps of an evaluation, with outputs fixed by the vector map:
// out = ( 1.5, 2, -1, 0.25, 10, 5, 7, 0.5 ).
TEST_F( NetTracerTest, EvaluationSteps )
{
    const eim_ByteImage imageL = gradient();
    const vin_NetTracer baseL = fixedOutputs( { 1.5f, 2.0f, -1.0f, 0.25f, 10.0f, 5.0f, 7.0f, 0.5f } );
    // Each row changes a few fields of a copy of baseL and lists the way point expected
    // afterwards. The start is position ( 6, 6 ), status -3, activity 0.25, l scale 0.5 and roll
    // 3, so values that stay are recognisable.
    struct Case
    {
        const char* name;
        void ( *setup )( vin_NetTracer& );
        // 0 is accepted and -1 rejected. Without an act index nothing is decided and the -3 from
        // the start stays, even when other outputs are applied.
        int32 status;
        // The activity adds up: 0.25 + 1.5 = 1.75. With d as activity minus threshold, acceptance
        // gives the confidence 1 + d, so threshold 1 yields 1.75. Rejection gives 1 / ( 1 - d ),
        // so threshold 2.75 yields 0.5. A rejection by a limit leaves the confidence as it was.
        float x, y, activity, confidence, lScale, roll;
        // The stage goes up by one on acceptance only.
        int32 stage;
    } casesL[] = {
        { "nothing used: the status stays", []( vin_NetTracer& ) {}, -3, 6, 6, 0.25f, 0, 0.5f, 3, 0 },
        { "activity accepted", []( vin_NetTracer& tA ) { tA.actIndexE = 0; tA.rejThrE = 1.0f; }, 0, 6, 6, 1.75f, 1.75f,
          0.5f, 3, 1 },
        { "activity rejected", []( vin_NetTracer& tA ) { tA.actIndexE = 0; tA.rejThrE = 2.75f; }, -1, 6, 6, 1.75f, 0.5f,
          0.5f, 3, 0 },
        { "shift: the point moves, the stage counts", []( vin_NetTracer& tA ) { tA.xIndexE = 1; tA.yIndexE = 2; }, -3, 8,
          5, 0.25f, 0, 0.5f, 3, 0 },
        { "shift beyond the limit still moves", []( vin_NetTracer& tA ) { tA.actIndexE = 0; tA.rejThrE = 0; tA.xIndexE = 1;
              // The shift ( 2, -1 ) is sqrt( 5 ) = 2.236 long: too far for the limit 2, but within
              // 2.25 in the next row.
              tA.yIndexE = 2; tA.transLimitE = 2.0f; }, -1, 8, 5, 1.75f, 2.75f, 0.5f, 3, 0 },
        { "shift within the limit", []( vin_NetTracer& tA ) { tA.actIndexE = 0; tA.rejThrE = 0; tA.xIndexE = 1;
              tA.yIndexE = 2; tA.transLimitE = 2.25f; }, 0, 8, 5, 1.75f, 2.75f, 0.5f, 3, 1 },
        { "an x index alone moves nothing", []( vin_NetTracer& tA ) { tA.xIndexE = 1; }, -3, 6, 6, 0.25f, 0, 0.5f, 3, 0 },
        { "l scale replaced", []( vin_NetTracer& tA ) { tA.lScaleIndexE = 3; }, -3, 6, 6, 0.25f, 0, 0.25f, 3, 0 },
        { "l scale and roll added with warp input", []( vin_NetTracer& tA ) { tA.warpInputE = true; tA.lScaleIndexE = 3;
              // With warp input the sample was already cut at the old scale and roll, so the
              // outputs are corrections: 0.5 + 0.25 = 0.75 and 3 + 10 = 13. Without it they
              // replace the old values.
              tA.rollIndexE = 4; }, -3, 6, 6, 0.25f, 0, 0.75f, 13, 0 },
        { "roll limit 0 rejects a non-zero roll", []( vin_NetTracer& tA ) { tA.actIndexE = 0; tA.rejThrE = 0;
              tA.rollIndexE = 4; tA.rollLimitE = 0; }, -1, 6, 6, 1.75f, 2.75f, 0.5f, 10, 0 },
        { "the limit is on the output, not the sum", []( vin_NetTracer& tA ) { tA.warpInputE = true; tA.actIndexE = 0;
              // The output 0.25 is within 0.3 although the sum 0.75 is not.
              tA.rejThrE = 0; tA.lScaleIndexE = 3; tA.lScaleLimitE = 0.3f; }, 0, 6, 6, 1.75f, 2.75f, 0.75f, 3, 1 },
        { "cos roll below its limit", []( vin_NetTracer& tA ) { tA.actIndexE = 0; tA.rejThrE = 0; tA.cosRollIndexE = 7;
              tA.cosRollLimitE = 0.6f; }, -1, 6, 6, 1.75f, 2.75f, 0.5f, 3, 0 },
        { "cos roll limit -1 checks nothing", []( vin_NetTracer& tA ) { tA.actIndexE = 0; tA.rejThrE = 0;
              tA.cosRollIndexE = 7; }, 0, 6, 6, 1.75f, 2.75f, 0.5f, 3, 1 },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.name );
        // A fresh copy for each row keeps the settings of one case out of the next.
        vin_NetTracer tracerL = baseL;
        caseL.setup( tracerL );
        vlf_WayPoint pointL;
        pointL.reset( ets_Float2DVec( 6, 6 ) );
        pointL.statusE = -3;
        pointL.activityE = 0.25f;
        pointL.lScaleE = 0.5f;
        pointL.rollE = 3.0f;
        EXPECT_EQ( tracerL.evaluate( imageL, pointL ), caseL.status );
        EXPECT_EQ( pointL.statusE, caseL.status );
        EXPECT_EQ( pointL.posE.xE, caseL.x );
        EXPECT_EQ( pointL.posE.yE, caseL.y );
        EXPECT_EQ( pointL.activityE, caseL.activity );
        // The confidence is compared with a tolerance because it is computed, while the other
        // expected values are exact in binary.
        EXPECT_FLOAT_EQ( pointL.confidenceE, caseL.confidence );
        EXPECT_EQ( pointL.lScaleE, caseL.lScale );
        EXPECT_EQ( pointL.rollE, caseL.roll );
        EXPECT_EQ( pointL.stageE, caseL.stage );
        EXPECT_EQ( pointL.objectStack().size(), 0 );
    }
    // Tilt and pan take their outputs; a rejection adds 1 / (1 - d).
    vin_NetTracer poseL = baseL;
    poseL.tiltIndexE = 5;
    poseL.panIndexE = 6;
    poseL.actIndexE = 3;
    // The activity starts at 0 after the reset, so d = 0.25 - 1.25 = -1 and the confidence is 1 /
    // 2.
    poseL.rejThrE = 1.25f;
    vlf_WayPoint pointL;
    pointL.reset( ets_Float2DVec( 6, 6 ) );
    EXPECT_EQ( poseL.evaluate( imageL, pointL ), -1 );
    EXPECT_EQ( pointL.tiltE, 5.0f );
    EXPECT_EQ( pointL.panE, 7.0f );
    EXPECT_FLOAT_EQ( pointL.confidenceE, 0.5f );
}

TEST_F( NetTracerTest, RefusalsLeaveTheWayPointAndItsStack )
{
    const eim_ByteImage imageL = gradient();
    // Indices beyond the output are refused before the way point changes.
    struct Case
    {
        // Some rows pair a valid index with a bad one. The act index 0 alone would change the
        // activity, so an activity still at 0 shows that the indices are checked before the first
        // output is applied. -1 means unused, but -2 is an error.
        void ( *setup )( vin_NetTracer& );
        const char* error;
    } casesL[] = {
        { []( vin_NetTracer& tA ) { tA.actIndexE = 3; }, "output index 3 of 'act index' lies outside the 3 output values" },
        { []( vin_NetTracer& tA ) { tA.actIndexE = 0; tA.panIndexE = -2; },
          "output index -2 of 'pan index' lies outside the 3 output values" },
        { []( vin_NetTracer& tA ) { tA.xIndexE = 0; tA.yIndexE = 7; }, "output index 7 of 'y index' lies outside the 3 output values" },
        { []( vin_NetTracer& tA ) { tA.cosRollIndexE = 3; tA.cosRollLimitE = 0.5f; },
          "output index 3 of 'cos roll index' lies outside the 3 output values" },
    };
    for( const Case& caseL : casesL )
    {
        vin_NetTracer tracerL = fixedOutputs( { 1.0f, 1.0f, 1.0f } );
        caseL.setup( tracerL );
        vlf_WayPoint pointL;
        pointL.reset( ets_Float2DVec( 6, 6 ) );
        EXPECT_EQ( errorText( [ & ] { tracerL.evaluate( imageL, pointL ); } ), std::string( evaluateS ) + caseL.error );
        EXPECT_EQ( pointL.activityE, 0.0f );
        EXPECT_EQ( pointL.posE.xE, 6.0f );
        EXPECT_EQ( pointL.objectStack().size(), 0 );
    }
    vin_NetTracer invalidL;
    // The field holds an object that is there but is no network, which is told apart from an
    // unresolved name by its own message.
    invalidL.netE = vin_ImageSize( 4, 4 );
    invalidL = vin_NetTracer( invalidL );
    vlf_WayPoint pointL;
    pointL.reset( ets_Float2DVec( 6, 6 ) );
    EXPECT_EQ( errorText( [ & ] { invalidL.evaluate( imageL, pointL ); } ), std::string( evaluateS ) + "invalid network" );
    EXPECT_EQ( pointL.objectStack().size(), 0 );

    // Areas the tracer would make images of are bounded.
    vin_NetTracer hugeL;
    // The area is 2^24 + 1 values, one more than allowed.
    hugeL.netE = clamp( 1, 16777217 );
    hugeL = vin_NetTracer( hugeL );
    EXPECT_EQ( errorText( [ & ] { hugeL.evaluate( imageL, pointL ); } ),
               std::string( evaluateS ) + "the network's front area (1 x 16777217) is no image of at most 16777216 values" );
    EXPECT_EQ( pointL.objectStack().size(), 0 );

    // A position, l scale or roll that is no number (as a float network's NaN
    // output leaves it) rejects the way point without cutting.
    vin_NetTracer tracerL = fixedOutputs( { 2.0f, 1.0f, 1.0f } );
    tracerL.actIndexE = 0;
    tracerL.rejThrE = 0;
    // The activity output is 2 with threshold 0, so a point that does get evaluated is accepted.
    // Status -1 can therefore come only from the unusable position, scale or roll.
    struct Bad
    {
        bool warp;
        float x, lScale, roll;
        int32 status;
    } badL[] = {
        { false, nanS, 0, 0, -1 },
        { false, std::numeric_limits< float >::infinity(), 0, 0, -1 },
        { true, 6, nanS, 0, -1 },
        { true, 6, 0, nanS, -1 },
        // Without warp input the log scale does not enter the cut.
        { false, 6, nanS, 0, 0 },
    };
    for( const Bad& caseL : badL )
    {
        tracerL.warpInputE = caseL.warp;
        vlf_WayPoint badPointL;
        badPointL.reset( ets_Float2DVec( caseL.x, 6 ) );
        badPointL.lScaleE = caseL.lScale;
        badPointL.rollE = caseL.roll;
        EXPECT_EQ( tracerL.evaluate( imageL, badPointL ), caseL.status ) << caseL.x << " " << caseL.lScale;
        // An untouched activity of 0 shows that no output was applied to the rejected point.
        EXPECT_EQ( badPointL.activityE, caseL.status == 0 ? 2.0f : 0.0f );
        EXPECT_EQ( badPointL.stageE, caseL.status == 0 ? 1 : 0 );
    }
}

TEST_F( NetTracerTest, WarmEvaluationsAllocateNothing )
{
    const eim_ByteImage imageL = gradient();
    vin_NetTracer tracerL = fixedOutputs( { 2.0f, 0.5f, -0.5f } );
    tracerL.actIndexE = 0;
    tracerL.xIndexE = 1;
    tracerL.yIndexE = 2;
    // The point lives outside the loops because its object stack is what keeps the memory from one
    // evaluation to the next.
    vlf_WayPoint pointL;
    for( bool warpL : { false, true } )
    {
        tracerL.warpInputE = warpL;
        // Inside (copied) and at the border (warped).
        for( float xL : { 6.0f, 0.5f } )
        {
            // The first evaluation may allocate what this kind of cut needs. Sample corners are at
            // column 4 for x = 6 and at column -2 for x = 0.5, so both the copy and the warp are
            // covered.
            pointL.reset( ets_Float2DVec( xL, 6 ) );
            tracerL.evaluate( imageL, pointL );
            const int64 blocksL = ert_blockAllocations();
            // The outputs have moved the point by ( 0.5, -0.5 ), so it goes back to the same place
            // before the counted run.
            pointL.reset( ets_Float2DVec( xL, 6 ) );
            tracerL.evaluate( imageL, pointL );
            EXPECT_EQ( ert_blockAllocations(), blocksL ) << warpL << " " << xL;
        }
    }
}

// An 8-bit network gets byte - 128 with exponent -7; its outputs are
// dequantised.
TEST_F( NetTracerTest, Int8Networks )
{
    const eim_ByteImage imageL = gradient();
    vin_ClinActInt8Layer clampL;
    clampL.rAreaE = vin_ImageSize( 4, 4 );
    vin_Int8NetStack stackL;
    stackL.layerArrE.append() = clampL;
    stackL.layerArrE.append() = clampL;
    vin_NetTracer tracerL;
    tracerL.netE = stackL;
    tracerL = vin_NetTracer( tracerL );
    tracerL.actIndexE = 5;
    // The expected activity is about -0.57. The threshold lies below it, so that the evaluation is
    // accepted.
    tracerL.rejThrE = -1.0f;
    EXPECT_EQ( tracerL.sampleSize().widthE, 4 );
    vlf_WayPoint pointL;
    // The first round warms the stack and the second is counted. The reset matters for the value
    // too: the activity adds up, and without it the second round would give -146 / 128.
    for( int32 roundL = 0; roundL < 2; ++roundL )
    {
        pointL.reset( ets_Float2DVec( 6, 6 ) );
        const int64 blocksL = ert_blockAllocations();
        EXPECT_EQ( tracerL.evaluate( imageL, pointL ), 0 );
        if( roundL == 1 )
        {
            EXPECT_EQ( ert_blockAllocations(), blocksL );
        }
        // Element 5 of the window at ( 4, 4 ): pixel ( 5, 5 ) = 55, so
        // ( 55 - 128 ) / 128.
        EXPECT_EQ( pointL.activityE, -73.0f / 128.0f );
        EXPECT_EQ( pointL.objectStack().size(), 0 );
    }
}
