/*
 * Gives tests tracers and features with predictable answers. One tracer returns a preset status
 * and logs its calls, another measures a bright notched square by counting pixels, and the
 * features score a patch by its mean grey value. Their streams share one layout: base part,
 * version, then any fields, with text labels that write emits and read expects, so each pair must
 * change together. The logs and the features' recorded angles are not stored.
 */
#include "support/TestTracers.h"

#include <cmath>

#include "Basic/ClassRegistry.h"
#include "Basic/InStream.h"
#include "Basic/Once.h"
#include "Basic/OutStream.h"
#include "support/TestDetectors.h"
#include "v_LocalFeature/HitLogger.h"
#include "v_LocalFeature/Specs.h"

EBS_DEFINE_CLASS_TABLE( VYP_CLASSES, vyp_ClassNumber, vyp_create, vyp_CLASS_COUNT );

namespace
{

constinit ebs_Once registerS;

constexpr int32 tracerVersion = 100;

constexpr double degreesPerRadian = 57.295779513082320876798;

} // namespace

void testTracersRegister()
{
    registerS.run( [] { registerClassTable( vbs_registerLib ); } );
}

// ---------------------------------------------------------------- vyp_RecordingTracer

vyp_RecordingTracer::vyp_RecordingTracer( const vyp_RecordingTracer& tracerA ) : ert_RefCounter(), ebs_Class()
{
    operator=( tracerA );
}

// Leaves the target's own logs as they are; only the status is taken over.
vyp_RecordingTracer& vyp_RecordingTracer::operator=( const vyp_RecordingTracer& tracerA )
{
    statusE = tracerA.statusE;
    return *this;
}

bool vyp_RecordingTracer::operator==( const ebs_Object& objectA ) const
{
    // The cast result is tested for null before use, so an object it cannot convert compares
    // unequal. The logs play no part in equality.
    const vyp_RecordingTracer* otherL = ebs_cast< vyp_RecordingTracer >( &objectA );
    return otherL != nullptr && otherL->statusE == statusE;
}

esm_OutStream& vyp_RecordingTracer::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), tracerVersion );
    if( outA.ascii() ) outA.write( "status = " );
    outA.write( statusE );
    if( outA.ascii() ) outA.write( "\n" );
    return outA;
}

esm_InStream& vyp_RecordingTracer::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), tracerVersion );
    if( inA.ascii() ) inA.expect( "status =" );
    inA.read( statusE );
    return inA;
}

int32 vyp_RecordingTracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const
{
    // The position is logged as it came in. The call is const, so the log has to be mutable.
    evaluationsE.push_back( { wayPointA.posE, imageA.width(), imageA.height() } );
    wayPointA.objectStack().push( ebs_classRow( vlf_ID_HIT ) );
    // Each push needs its pop, or the way point's stack would grow with every evaluated position.
    wayPointA.objectStack().pop();
    wayPointA.statusE = statusE;
    wayPointA.stageE = statusE == 0 ? 1 : 0;
    wayPointA.confidenceE = statusE == 0 ? 1.0f : 0.0f;
    wayPointA.activityE = wayPointA.confidenceE;
    return statusE;
}

void vyp_RecordingTracer::initTiling( const eim_ByteImage& srcA, int32 x0A, int32 y0A, int32 xStepA, int32 yStepA,
                                      int32 xStepsA, int32 yStepsA, int32 flagA, const ets_IntRectArr& regionsA )
{
    // The regions are copied into the record, so it stays valid after the caller's array has gone.
    tilingsE.push_back( { srcA.width(), srcA.height(), x0A, y0A, xStepA, yStepA, xStepsA, yStepsA, flagA,
                          std::vector< ets_IntRect >( regionsA.begin(), regionsA.end() ) } );
}

// ---------------------------------------------------------------- vyp_BlobTracer

bool vyp_BlobTracer::operator==( const ebs_Object& objectA ) const
{
    const vyp_BlobTracer* otherL = ebs_cast< vyp_BlobTracer >( &objectA );
    return otherL != nullptr && otherL->patchSizeE.widthE == patchSizeE.widthE &&
           otherL->patchSizeE.heightE == patchSizeE.heightE && otherL->thresholdE == thresholdE &&
           otherL->searchRadiusE == searchRadiusE && otherL->minPixelsE == minPixelsE;
}

esm_OutStream& vyp_BlobTracer::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), tracerVersion );
    const bool textL = outA.ascii();
    if( textL ) outA.write( "patch size = " );
    outA << patchSizeE;
    const struct
    {
        const char* label;
        int32 value;
    } fieldsL[] = { { "threshold = ", thresholdE }, { "search radius = ", searchRadiusE }, { "min pixels = ", minPixelsE } };
    // The table order is the stored order, and read takes the values back in the same sequence.
    for( const auto& fieldL : fieldsL )
    {
        if( textL ) outA.write( fieldL.label );
        outA.write( fieldL.value );
        if( textL ) outA.write( "\n" );
    }
    return outA;
}

esm_InStream& vyp_BlobTracer::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), tracerVersion );
    const bool textL = inA.ascii();
    if( textL ) inA.expect( "patch size =" );
    inA >> patchSizeE;
    if( textL ) inA.expect( "threshold =" );
    inA.read( thresholdE );
    if( textL ) inA.expect( "search radius =" );
    inA.read( searchRadiusE );
    if( textL ) inA.expect( "min pixels =" );
    inA.read( minPixelsE );
    return inA;
}

// Works in two steps: the bright pixels give the centre, then the dark pixels around it give the
// side and the direction of the notch. On rejection pos, scale and roll keep the values they came
// with.
int32 vyp_BlobTracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const
{
    const int32 widthL = imageA.width();
    const int32 heightL = imageA.height();
    const int32 cxL = int32( std::lround( wayPointA.posE.xE ) );
    const int32 cyL = int32( std::lround( wayPointA.posE.yE ) );
    // Clamps the radius to 0..maxSearchRadius: -3 becomes 0 and 40 becomes 24.
    const int32 rL = searchRadiusE < 0 ? 0 : searchRadiusE < maxSearchRadius ? searchRadiusE : maxSearchRadius;
    const int32 x0L = cxL - rL < 0 ? 0 : cxL - rL;
    const int32 y0L = cyL - rL < 0 ? 0 : cyL - rL;
    // The window is half-open and cut to the image. With centre 5, radius 12 and width 16 it
    // covers columns 0 to 15. A centre far outside gives an end at or below the start, so the
    // loops find nothing.
    const int32 x1L = cxL + rL + 1 > widthL ? widthL : cxL + rL + 1;
    const int32 y1L = cyL + rL + 1 > heightL ? heightL : cyL + rL + 1;

    // The bright pixels of the window: count and centroid.
    const uint8* pixelsL = imageA.data();
    int64 countL = 0;
    double sxL = 0, syL = 0;
    for( int32 yL = y0L; yL < y1L; ++yL )
        for( int32 xL = x0L; xL < x1L; ++xL )
            if( pixelsL[ int64( yL ) * widthL + xL ] >= thresholdE )
            {
                ++countL;
                sxL += xL;
                syL += yL;
            }
    // The separate test for zero matters when minPixelsE is 0 or negative, since the centroid
    // divides by the count.
    if( countL < minPixelsE || countL == 0 )
    {
        wayPointA.statusE = -1;
        wayPointA.stageE = 0;
        wayPointA.confidenceE = 0;
        // A rejected position still reports how many bright pixels it saw.
        wayPointA.activityE = float( countL );
        return -1;
    }
    const double mxL = sxL / double( countL );
    const double myL = syL / double( countL );

    // The notch: the dark pixels within half a side of the centroid, seen
    // from the centroid. The side comes from the bright area and the notch.
    double sideL = std::sqrt( double( countL ) );
    int64 darkL = 0;
    double dxL = 0, dyL = 0;
    for( int32 passL = 0; passL < 2; ++passL )
    {
        // Starts afresh, otherwise the second pass would count the notch twice.
        darkL = 0;
        dxL = dyL = 0;
        const double halfL = sideL / 2;
        for( int32 yL = y0L; yL < y1L; ++yL )
            for( int32 xL = x0L; xL < x1L; ++xL )
            {
                const double ddxL = xL - mxL;
                const double ddyL = yL - myL;
                // The half pixel keeps only pixels that lie wholly inside the estimated square,
                // which holds the dark background beyond its edges out of the sum.
                if( std::fabs( ddxL ) > halfL - 0.5 || std::fabs( ddyL ) > halfL - 0.5 ) continue;
                if( pixelsL[ int64( yL ) * widthL + xL ] >= thresholdE ) continue;
                ++darkL;
                dxL += ddxL;
                dyL += ddyL;
            }
        sideL = std::sqrt( double( countL + darkL ) );
    }
    wayPointA.posE = ets_Float2DVec( float( mxL ), float( myL ) );
    // A side equal to the patch width gives 0, twice the width about 0.301. A width of zero or
    // less counts as 1, which keeps the division defined.
    wayPointA.lScaleE = float( std::log10( sideL / double( patchSizeE.widthE > 0 ? patchSizeE.widthE : 1 ) ) );
    // Image y grows downwards, hence the minus sign. A notch at the bottom gives 180, one at the
    // left -90; without dark pixels the roll is 0.
    wayPointA.rollE = darkL > 0 ? float( std::atan2( dxL, -dyL ) * degreesPerRadian ) : 0.0f;
    wayPointA.statusE = 0;
    wayPointA.stageE = 1;
    wayPointA.confidenceE = 1;
    wayPointA.activityE = float( countL );
    return 0;
}

void vyp_BlobTracer::getRefGraph( egp_SpatialGraph& graphA ) const
{
    // Clears nodes left from earlier use, so the graph ends with exactly two.
    graphA = egp_SpatialGraph();
    const float wL = float( patchSizeE.widthE );
    const float hL = float( patchSizeE.heightE );
    for( int32 iL = 0; iL < 2; ++iL )
    {
        egp_SpatialNode& nodeL = graphA.newNode();
        nodeL.idE = iL;
        // A 16 by 16 patch puts the nodes at ( 4, 8 ) and ( 12, 8 ).
        nodeL.positionE = ets_Float3DVec( wL * ( iL == 0 ? 0.25f : 0.75f ), hL * 0.5f, 0 );
    }
}

void vyp_BlobTracer::getSpecs( vlf_Specs& specsA ) const
{
    specsA = vlf_Specs();
    specsA.transDevE = float( searchRadiusE ) / 2;
    // Has to agree with getRefGraph, whose nodes lie 0.75 - 0.25 = 0.5 patch widths apart.
    specsA.refDistanceE.set( 0, 1, float( patchSizeE.widthE ) / 2 );
}

// ---------------------------------------------------------------- vyp_MeanFeature

esm_OutStream& vyp_MeanFeature::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), tracerVersion );
    return outA;
}

esm_InStream& vyp_MeanFeature::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), tracerVersion );
    return inA;
}

float vyp_MeanFeature::activity( const vlf_Patch& patchA ) const
{
    // An empty patch scores 0, which also avoids dividing by a zero area.
    if( patchA.widthE <= 0 || patchA.heightE <= 0 || patchA.pixelsE == nullptr ) return 0;
    int64 sumL = 0;
    for( int32 yL = 0; yL < patchA.heightE; ++yL )
        for( int32 xL = 0; xL < patchA.widthE; ++xL ) sumL += patchA.pixelsE[ int64( yL ) * patchA.rowStepE + xL ];
    // The area is multiplied in double, so large patches cannot overflow int32. Two pixels of 255
    // and two of 0 give 510 / 1020 = 0.5, just enough for opinion to accept.
    return float( double( sumL ) / ( double( patchA.widthE ) * patchA.heightE * 255.0 ) );
}

// Adds to the activity, confidence and stage counts already in the opinion, so the caller must
// start from cleared values to get this feature's alone. The status is overwritten, and the stage
// count rises even on rejection.
int32 vyp_MeanFeature::opinion( const vlf_Patch& patchA, vlf_Opinion& opinionA ) const
{
    const float activityL = activity( patchA );
    opinionA.activityE += activityL;
    opinionA.confidenceE += activityL;
    opinionA.stageE += 1;
    opinionA.stagesE += 1;
    opinionA.statusE = activityL >= 0.5f ? 0 : -1;
    return opinionA.statusE;
}

// ---------------------------------------------------------------- vyp_SpecsFeature

esm_OutStream& vyp_SpecsFeature::write( esm_OutStream& outA ) const
{
    // Calls the root class directly and not vyp_MeanFeature::write, so the stream holds a single
    // version, the one of this class.
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), tracerVersion );
    if( outA.ascii() ) outA.write( "specs = " );
    outA << specsE;
    return outA;
}

esm_InStream& vyp_SpecsFeature::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), tracerVersion );
    if( inA.ascii() ) inA.expect( "specs =" );
    inA >> specsE;
    return inA;
}
