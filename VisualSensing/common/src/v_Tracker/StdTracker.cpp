/*
 * Follows a single face from frame to frame, choosing for each image between cheap motion
 * following, a revision of the known graph and a full detection. graphE holds the face and
 * confidenceE says whether it is held (above 0) or lost; workE receives the candidates of the
 * revisor, detector and filter, which are copied to graphE only after a similarity test. The state
 * is mutable because process is const, so one tracker serves one image sequence at a time.
 * Settings are read anew on each frame, so a setter takes effect at the next process.
 */
#include "v_Tracker/StdTracker.h"

#include <cmath>
#include <utility>

#include "GraphPoints/GraphFit.h"
#include "v_Tracker/Fields.h"

namespace
{

constexpr int32 stdTrackerVersion = 100;
// Lies so far back that clock minus this exceeds any ordinary interval, which makes the first
// revision and detection due at once. The header initialises both time fields with the same
// literal, so the two must change together.
constexpr double noTime = -3.4028234663852886e38;

const char* const readSignatureS = "esm_InStream& vtr_StdTracker::read( esm_InStream& inA )";

} // namespace

vtr_StdTracker::vtr_StdTracker( const vtr_StdTracker& trackerA ) : ert_RefCounter(), vtr_ScanTracker()
{
    operator=( trackerA );
}

vtr_StdTracker& vtr_StdTracker::operator=( const vtr_StdTracker& trackerA )
{
    if( &trackerA == this ) return *this;
    detectorE = trackerA.detectorE;
    revisorE = trackerA.revisorE;
    flowE = trackerA.flowE;
    filterE = trackerA.filterE;
    assignValues( trackerA );
    // Kept out of assignValues because read uses that too: conf thresh is not stored, and a read
    // would overwrite it with the default.
    confThreshE = trackerA.confThreshE;
    return *this;
}

// Leaves out the references because its two callers treat them differently: the assignment copies
// them, read moves them.
void vtr_StdTracker::assignValues( const vtr_StdTracker& trackerA )
{
    graphSimThrE = trackerA.graphSimThrE;
    detectionIntervalE = trackerA.detectionIntervalE;
    revisionIntervalE = trackerA.revisionIntervalE;
    assignSettings( trackerA );
}

esm_OutStream& vtr_StdTracker::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), stdTrackerVersion );
    vtr_writeRef( outA, "detector =            ", detectorE );
    vtr_writeRef( outA, "revisor =             ", revisorE );
    vtr_writeRef( outA, "flow =                ", flowE );
    vtr_writeRef( outA, "filter =              ", filterE );
    vtr_writeObject( outA, "graph sim thr =       ", graphSimThrE );
    vtr_writeObject( outA, "detection interval =  ", detectionIntervalE );
    vtr_writeObject( outA, "revision interval =   ", revisionIntervalE );
    vtr_writeObject( outA, "region =              ", regionE );
    writeSettings( outA, 22 );
    return outA;
}

esm_InStream& vtr_StdTracker::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), stdTrackerVersion );
    // Into a copy, so that a refused read leaves the tracker as it was.
    vtr_StdTracker readL;
    // Preset so that text without a region line ends up with the present region when the settings
    // are taken over below.
    readL.regionE = regionE;
    vtr_expectLabel( inA, "detector =" );
    readL.detectorE.read( inA );
    vtr_expectLabel( inA, "revisor =" );
    readL.revisorE.read( inA );
    vtr_expectLabel( inA, "flow =" );
    readL.flowE.read( inA );
    vtr_expectLabel( inA, "filter =" );
    readL.filterE.read( inA );
    vtr_expectLabel( inA, "graph sim thr =" );
    inA >> readL.graphSimThrE;
    vtr_expectLabel( inA, "detection interval =" );
    inA >> readL.detectionIntervalE;
    vtr_expectLabel( inA, "revision interval =" );
    inA >> readL.revisionIntervalE;
    // Binary data has no labels to test, so there the region is read unconditionally.
    if( !inA.ascii() || inA.accept( "region =" ) ) inA >> readL.regionE;
    readL.readSettings( inA );
    // The negated comparison also refuses NaN, which a plain test for 0 or below would let
    // through.
    if( !( readL.frameRateE > 0 ) || !std::isfinite( readL.frameRateE ) )
        inA.parseError( "%s:\nframe rate %g is not a positive finite number", readSignatureS,
                        double( readL.frameRateE ) );
    // Done before the moves below, so that an error raised here still leaves the tracker
    // unchanged.
    vtr_Filter* filterL = vtr_part< vtr_Filter >( readL.filterE );
    if( filterL != nullptr ) filterL->smoothness( readL.smoothnessE );
    detectorE = std::move( readL.detectorE );
    revisorE = std::move( readL.revisorE );
    flowE = std::move( readL.flowE );
    filterE = std::move( readL.filterE );
    assignValues( readL );
    return inA;
}

// ---------------------------------------------------------------- setters

void vtr_StdTracker::reset()
{
    clear();
}

// The graph is not emptied; the confidence of -1 alone marks the face as lost and makes a
// detection due.
void vtr_StdTracker::clear() const
{
    clockE = 0;
    lastDetectionTimeE = noTime;
    lastRevisionTimeE = noTime;
    confidenceE = -1.0;
    if( vtr_Filter* filterL = vtr_part< vtr_Filter >( filterE ) ) filterL->reset();
}

bool vtr_StdTracker::setSmoothness( float smoothnessA )
{
    // The value is kept even when false is returned for want of a filter, since process also
    // derives the similarity threshold from it.
    smoothnessE = checkedUnit( smoothnessA, "smoothness", "bool vtr_StdTracker::setSmoothness( float smoothnessA )" );
    vtr_Filter* filterL = vtr_part< vtr_Filter >( filterE );
    if( filterL == nullptr ) return false;
    filterL->smoothness( smoothnessA );
    return true;
}

bool vtr_StdTracker::setQuality( float qualityA )
{
    qualityE = checkedUnit( qualityA, "quality", "bool vtr_StdTracker::setQuality( float qualityA )" );
    return true;
}

// ---------------------------------------------------------------- one frame

double vtr_StdTracker::detect( vde_Detector& detectorA, const eim_Image& imageA ) const
{
    detectorA.setDistanceRange( scaleRangeE.minE, scaleRangeE.maxE );
    handWindows( detectorA );
    // Emptied first, so that the records examined below stem from this image.
    detectionsE.size( 0 );
    detectorA.process( imageA, regionE, detectionsE );
    if( detectionsE.size() == 0 || detectionsE[ 0 ].actE < 0 ) return 0;
    // The strict comparison keeps the earliest of equals: values 0.4, 0.9, 0.9 select index 1.
    int32 bestL = 0;
    for( int32 iL = 1; iL < detectionsE.size(); ++iL )
        if( detectionsE[ iL ].actE > detectionsE[ bestL ].actE ) bestL = iL;
    float confidenceL = 0;
    if( !detectorA.detectionToGraph( detectionsE[ bestL ], imageA, workE, &confidenceL ) ) return 0;
    return double( confidenceL );
}

int32 vtr_StdTracker::process( const eim_Image& imageA, double timeStampA, vde_TrackInfoArr& infoArrA ) const
{
    vde_Detector* detectorL = detectorOf( detectorE );
    if( detectorL == nullptr ) return 0;

    if( timeStampA >= 0 )
    {
        if( timeStampA < clockE ) clear();
        clockE = timeStampA;
    }
    else clockE += 1.0 / double( frameRateE );

    const float thresholdL = graphSimThrE.between( smoothnessE );
    const double detectionIntervalL = double( detectionIntervalE.between( qualityE ) );
    const double revisionIntervalL = double( revisionIntervalE.between( qualityE ) );
    // Decided before the flow can change the confidence, so a face lost later in this frame needs
    // the second test at the detection step.
    const bool detectionDueL = confidenceE <= 0 || detectionIntervalL < clockE - lastDetectionTimeE;
    vtr_Flow* flowL = vtr_part< vtr_Flow >( flowE );
    vtr_Revisor* revisorL = vtr_part< vtr_Revisor >( revisorE );
    vtr_Filter* filterL = vtr_part< vtr_Filter >( filterE );

    // Motion, then what is due: a revision, a detection or neither.
    bool reviseL = false;
    bool detectL = false;
    if( confidenceE > 0 && flowL != nullptr )
    {
        confidenceE = double( flowL->process( imageA, graphE ) );
        reviseL = !( confidenceE > 0 );
    }
    else if( confidenceE > 0 ) reviseL = true;
    if( !reviseL )
    {
        if( revisionIntervalL < clockE - lastRevisionTimeE ) reviseL = true;
        else detectL = detectionDueL;
    }
    if( reviseL )
    {
        // The confidence of -1 forces the detection below in the same frame, whatever the interval
        // says.
        if( revisorL == nullptr || graphE.nodeCount() == 0 ) confidenceE = -1.0;
        else
        {
            if( revisorL->needsDetector() ) revisorL->setDetector( detectorL );
            confidenceE = double( revisorL->process( imageA, graphE, workE ) );
            // A failed revision leaves its output untouched: nothing to adopt.
            if( confidenceE > 0 && egp_graphSim( workE, graphE ) < thresholdL ) graphE.copySpatial( workE );
        }
        // Set after a failed revision too, so the interval counts from the last attempt.
        lastRevisionTimeE = clockE;
        // Needed even when no detection follows: the block below also restarts the flow on the
        // revised graph.
        detectL = true;
    }
    if( detectL )
    {
        if( detectionDueL || !( confidenceE > 0 ) )
        {
            // The confidence as flow and revision left it. When it is not positive, graphE no
            // longer shows a face, so the detected graph is taken without comparing the two.
            const double beforeL = confidenceE;
            if( filterL != nullptr ) filterL->reset();
            confidenceE = detect( *detectorL, imageA );
            if( confidenceE > 0 && ( !( beforeL > 0 ) || egp_graphSim( workE, graphE ) < thresholdL ) )
            {
                graphE.copySpatial( workE );
                lastRevisionTimeE = clockE;
            }
            lastDetectionTimeE = clockE;
        }
        // Runs even if graphE was not replaced, so the flow continues from this image.
        if( confidenceE > 0 && flowL != nullptr ) flowL->init( imageA, graphE );
    }

    // Smoothing and the report.
    if( confidenceE > 0 )
    {
        if( filterL != nullptr )
        {
            filterL->process( float( confidenceE ), clockE, graphE, workE );
            // The test runs opposite to those above: with a threshold of 0.9, a smoothed graph of
            // similarity 0.95 is adopted, while one of 0.8 strays too far, so the unsmoothed graph
            // stays and the filter starts again.
            if( egp_graphSim( workE, graphE ) > thresholdL ) graphE.copySpatial( workE );
            else filterL->reset();
        }
        infoArrA.size( 1 );
        infoArrA[ 0 ].graphE.copySpatial( graphE );
        infoArrA[ 0 ].idE = 0;
        infoArrA[ 0 ].confE = float( confidenceE );
    }
    else
    {
        if( filterL != nullptr ) filterL->reset();
        confidenceE = 0;
        infoArrA.size( 0 );
    }
    return infoArrA.size();
}
