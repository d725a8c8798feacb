/*
 * Keeps one face followed after someone else has found it: init, initDormant or inject supplies
 * the graph and confidence, and process then moves, revises and smooths that graph on each image.
 * baseConfidenceE is the confidence to return to while the face is held, and currentConfidenceE is
 * the reported one, with 0 or below meaning lost. process runs no detection itself but requires
 * the detector given at the start, which is also handed to the revisor. The base class raises an
 * error for nearly every operation, so a concrete track must override what its callers use.
 */
#include "v_Tracker/Track.h"

#include <cmath>
#include <utility>

#include "GraphPoints/GraphFit.h"
#include "v_Tracker/Fields.h"

namespace
{

constexpr int32 stdTrackVersion = 101;
// A track is revised within this time of its last start.
constexpr double revisionSpan = 2.0;

const char* const initSignatureS = "void vtr_StdTrack::init( vde_Detector* detectorPtrA, const eim_Image& imageA, const "
                                   "egp_SpatialGraph& graphA, float confidenceA, double timeA, int32 idA )";
const char* const dormantSignatureS = "void vtr_StdTrack::initDormant( vde_Detector* detectorPtrA, const eim_Image& "
                                      "imageA, const egp_SpatialGraph& graphA, float confidenceA, double timeA, int32 "
                                      "idA )";
const char* const injectSignatureS = "void vtr_StdTrack::inject( const eim_Image& imageA, const egp_SpatialGraph& "
                                     "graphA, float confidenceA, double timeA )";
const char* const processSignatureS = "float vtr_StdTrack::process( const eim_Image& imageA, double timeA )";

// Names the class of the actual object, so the message shows which derived class lacks the
// override. Being noreturn, it lets the value-returning methods below end without a return
// statement.
[[noreturn]] void notImplemented( const char* signatureA, const ebs_Object& objectA )
{
    throw ert_Error( "%s:\nfunction is not implemented in %s", signatureA, objectA.classId().name() );
}

} // namespace

// ================================================================ vtr_Track

const egp_SpatialGraph& vtr_Track::graph() const
{
    notImplemented( "const egp_SpatialGraph& vtr_Track::graph() const", *this );
}

float vtr_Track::confidence() const
{
    notImplemented( "float vtr_Track::confidence() const", *this );
}

float vtr_Track::timestamp() const
{
    notImplemented( "float vtr_Track::timestamp() const", *this );
}

int32 vtr_Track::trackId() const
{
    notImplemented( "int32 vtr_Track::trackId() const", *this );
}

vde_TrackInfo vtr_Track::trackInfo() const
{
    notImplemented( "vde_TrackInfo vtr_Track::trackInfo() const", *this );
}

void vtr_Track::quality( float )
{
    notImplemented( "void vtr_Track::quality( float qualityA )", *this );
}

void vtr_Track::smoothness( float )
{
    notImplemented( "void vtr_Track::smoothness( float smoothnessA )", *this );
}

void vtr_Track::timestamp( float )
{
    notImplemented( "void vtr_Track::timestamp( float timeA )", *this );
}

void vtr_Track::init( vde_Detector*, const eim_Image&, const egp_SpatialGraph&, float, double, int32 )
{
    notImplemented( "void vtr_Track::init( vde_Detector* detectorPtrA, const eim_Image& imageA, const "
                    "egp_SpatialGraph& graphA, float confidenceA, double timeA, int32 idA )",
                    *this );
}

void vtr_Track::initDormant( vde_Detector*, const eim_Image&, const egp_SpatialGraph&, float, double, int32 )
{
    notImplemented( "void vtr_Track::initDormant( vde_Detector* detectorPtrA, const eim_Image& imageA, const "
                    "egp_SpatialGraph& graphA, float confidenceA, double timeA, int32 idA )",
                    *this );
}

float vtr_Track::process( const eim_Image&, double )
{
    notImplemented( "float vtr_Track::process( const eim_Image& imageA, double timeA )", *this );
}

void vtr_Track::inject( const eim_Image&, const egp_SpatialGraph&, float, double )
{
    notImplemented( "void vtr_Track::inject( const eim_Image& imageA, const egp_SpatialGraph& graphA, float "
                    "confidenceA, double timeA )",
                    *this );
}

// Does nothing instead of raising an error, so a track without parts that share data need not
// override it.
void vtr_Track::attachSharedData( const ebs_Object& )
{
}

void vtr_Track::detachSharedData( const ebs_Object& )
{
}

void vtr_Track::trackInfo( vde_TrackInfo& infoA ) const
{
    // Goes through the returning overload, while vtr_StdTrack does the reverse and fills from this
    // one. A derived class must implement at least one of the two itself, or the calls end in an
    // error or in each other.
    infoA = trackInfo();
}

// ================================================================ vtr_StdTrack

vtr_StdTrack::vtr_StdTrack( const vtr_StdTrack& trackA ) : ert_RefCounter(), vde_Kind()
{
    operator=( trackA );
}

// Copies settings and parts only. The detector, graph, confidences, id and start time are left
// alone, so a copy must be started with init or initDormant before process can follow a face.
vtr_StdTrack& vtr_StdTrack::operator=( const vtr_StdTrack& trackA )
{
    if( &trackA == this ) return *this;
    revisorE = trackA.revisorE;
    flowE = trackA.flowE;
    filterE = trackA.filterE;
    graphSimThrE = trackA.graphSimThrE;
    revisionIntervalE = trackA.revisionIntervalE;
    qualityE = trackA.qualityE;
    smoothnessE = trackA.smoothnessE;
    return *this;
}

esm_OutStream& vtr_StdTrack::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), stdTrackVersion );
    vtr_writeRef( outA, "revisor =           ", revisorE );
    vtr_writeRef( outA, "flow =              ", flowE );
    vtr_writeRef( outA, "filter =            ", filterE );
    vtr_writeObject( outA, "graph sim thr =     ", graphSimThrE );
    vtr_writeObject( outA, "revision interval = ", revisionIntervalE );
    vtr_writeField( outA, "quality =           ", qualityE );
    vtr_writeField( outA, "smoothness =        ", smoothnessE );
    return outA;
}

esm_InStream& vtr_StdTrack::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    const int32 versionL = ebs_version( inA, classId(), stdTrackVersion );
    // Binary data of version 100 carries a second version header; it is consumed here so that the
    // revisor is read from the right position. Text of that version has none.
    if( versionL == 100 && !inA.ascii() ) ebs_version( inA, classId(), stdTrackVersion );
    // Into fresh fields, so that a refused read leaves the track as it was.
    ebs_ObjectRef revisorL, flowL, filterL;
    vtr_Range thresholdL, intervalL;
    float qualityL = 0, smoothnessL = 0;
    vtr_expectLabel( inA, "revisor =" );
    revisorL.read( inA );
    vtr_expectLabel( inA, "flow =" );
    flowL.read( inA );
    vtr_expectLabel( inA, "filter =" );
    filterL.read( inA );
    vtr_expectLabel( inA, "graph sim thr =" );
    inA >> thresholdL;
    vtr_expectLabel( inA, "revision interval =" );
    inA >> intervalL;
    vtr_expectLabel( inA, "quality =" );
    inA.read( qualityL );
    vtr_expectLabel( inA, "smoothness =" );
    inA.read( smoothnessL );
    // Looked up before the first move, so that an error raised here leaves the track unchanged.
    // The pointer is used again after the move, which hands the same filter on to filterE.
    vtr_Filter* readFilterL = vtr_part< vtr_Filter >( filterL );
    revisorE = std::move( revisorL );
    flowE = std::move( flowL );
    filterE = std::move( filterL );
    graphSimThrE = thresholdL;
    revisionIntervalE = intervalL;
    qualityE = qualityL;
    smoothnessE = smoothnessL;
    if( readFilterL != nullptr ) readFilterL->smoothness( smoothnessE );
    return inA;
}

// Looked up on each call and not cached, so a part exchanged between frames is used from the next
// call on. A null result means that no revisor is set, which callers must test for or use
// neededRevisor.
vtr_Revisor* vtr_StdTrack::revisor() const
{
    return vtr_part< vtr_Revisor >( revisorE );
}

vtr_Flow* vtr_StdTrack::flow() const
{
    return vtr_part< vtr_Flow >( flowE );
}

vtr_Filter* vtr_StdTrack::filter() const
{
    return vtr_part< vtr_Filter >( filterE );
}

// The caller passes its own signature so that the error names the public method that was called,
// not this helper.
vtr_Revisor& vtr_StdTrack::neededRevisor( const char* signatureA ) const
{
    vtr_Revisor* revisorL = revisor();
    if( revisorL == nullptr ) throw ert_Error( "%s:\nno revisor\n", signatureA );
    return *revisorL;
}

vtr_Flow& vtr_StdTrack::neededFlow( const char* signatureA ) const
{
    vtr_Flow* flowL = flow();
    if( flowL == nullptr ) throw ert_Error( "%s:\nno flow\n", signatureA );
    return *flowL;
}

vde_TrackInfo vtr_StdTrack::trackInfo() const
{
    vde_TrackInfo infoL;
    // Calls the filling overload of this class, which does not call back, so the two cannot
    // recurse.
    trackInfo( infoL );
    return infoL;
}

void vtr_StdTrack::trackInfo( vde_TrackInfo& infoA ) const
{
    infoA.graphE.copySpatial( graphE );
    infoA.idE = idE;
    infoA.confE = currentConfidenceE;
}

void vtr_StdTrack::smoothness( float smoothnessA )
{
    // Kept here as well as passed on, so that write stores it and a later read can hand it to the
    // filter again.
    smoothnessE = smoothnessA;
    if( vtr_Filter* filterL = filter() ) filterL->smoothness( smoothnessA );
}

void vtr_StdTrack::start( vde_Detector* detectorPtrA, const eim_Image& imageA, const egp_SpatialGraph& graphA,
                          float confidenceA, double timeA, int32 idA, bool followA, const char* signatureA )
{
    // Both parts are demanded before any field changes, so a missing one raises its error with the
    // previous track still intact.
    vtr_Revisor& revisorL = neededRevisor( signatureA );
    vtr_Flow& flowL = neededFlow( signatureA );
    revisorL.setDetector( detectorPtrA );
    detectorE = detectorPtrA;
    initTimeE = timeA;
    graphE.copySpatial( graphA );
    baseConfidenceE = confidenceA;
    currentConfidenceE = confidenceA;
    idE = idA;
    // A dormant start skips this, and imageA then goes unused. The flow gets its first image
    // later, when inject or a revision in process replaces the graph.
    if( followA ) flowL.init( imageA, graphE );
}

void vtr_StdTrack::init( vde_Detector* detectorPtrA, const eim_Image& imageA, const egp_SpatialGraph& graphA,
                         float confidenceA, double timeA, int32 idA )
{
    start( detectorPtrA, imageA, graphA, confidenceA, timeA, idA, true, initSignatureS );
}

void vtr_StdTrack::initDormant( vde_Detector* detectorPtrA, const eim_Image& imageA, const egp_SpatialGraph& graphA,
                                float confidenceA, double timeA, int32 idA )
{
    start( detectorPtrA, imageA, graphA, confidenceA, timeA, idA, false, dormantSignatureS );
}

void vtr_StdTrack::inject( const eim_Image& imageA, const egp_SpatialGraph& graphA, float confidenceA, double timeA )
{
    // Demanded before the comparison, so a missing flow is reported even when the graph would have
    // been ignored.
    vtr_Flow& flowL = neededFlow( injectSignatureS );
    // A track that is not negative keeps its own graph when the offered one is similar enough:
    // with a threshold of 0.8, a similarity of 0.85 returns here and 0.7 goes on. A confidence of
    // exactly 0 still counts as alive, unlike in process.
    if( currentConfidenceE >= 0 && egp_graphSim( graphA, graphE ) >= threshold() ) return;
    // Reopens the span in which process revises every frame. The id and the detector stay, so it
    // remains the same track.
    initTimeE = timeA;
    graphE.copySpatial( graphA );
    baseConfidenceE = confidenceA;
    currentConfidenceE = confidenceA;
    flowL.init( imageA, graphE );
    // The filter's past belongs to the replaced graph and would pull the new one back towards it.
    if( vtr_Filter* filterL = filter() ) filterL->reset();
}

float vtr_StdTrack::process( const eim_Image& imageA, double timeA )
{
    if( detectorE == nullptr ) throw ert_Error( "%s:\nno detector pointer set", processSignatureS );
    const float thresholdL = threshold();

    // Motion.
    bool flowRanL = false;
    if( currentConfidenceE > 0 )
    {
        float motionL = neededFlow( processSignatureS ).process( imageA, graphE );
        // NaN passes no test: it would keep a lost face followed for good.
        if( !std::isfinite( motionL ) ) motionL = 0;
        // Only the sign of the motion result matters while the face is held: with a base of 0.8, a
        // result of 0.3 still gives 0.8. A result of -0.5 gives -0.4, and 0 gives 0, both of which
        // count as lost.
        currentConfidenceE = baseConfidenceE;
        if( motionL <= 0 ) currentConfidenceE = baseConfidenceE * motionL;
        flowRanL = true;
    }

    // Revision, when the flow lost the face or the track started lately.
    if( ( flowRanL && currentConfidenceE <= 0 ) || timeA - initTimeE <= revisionSpan )
    {
        // A track started at 10 is revised on every frame up to and including 12, and later only
        // on the frame in which the flow loses it. One already lost before an image arrives is not
        // revised after that span.
        const float revisedL = neededRevisor( processSignatureS ).process( imageA, graphE, workE );
        if( revisedL > 0 )
        {
            // A success restores the base; the revisor's own value serves only as a yes or no.
            currentConfidenceE = baseConfidenceE;
            if( egp_graphSim( workE, graphE ) < thresholdL )
            {
                graphE.copySpatial( workE );
                // The flow must follow from the new positions. When the graph was similar enough
                // to stay, the flow simply carries on.
                neededFlow( processSignatureS ).init( imageA, graphE );
            }
        }
        else
        {
            // The base is overwritten too, so a later successful revision has no positive value to
            // restore. The track stays lost until a new start or an accepted inject sets a fresh
            // base.
            baseConfidenceE = revisedL;
            currentConfidenceE = revisedL;
        }
    }

    // Smoothing.
    vtr_Filter* filterL = filter();
    if( filterL != nullptr )
    {
        if( currentConfidenceE > 0 )
        {
            // The filter writes to workE, so graphE still holds the unsmoothed result if the
            // smoothed one is refused.
            filterL->process( currentConfidenceE, timeA, graphE, workE );
            if( egp_graphSim( workE, graphE ) > thresholdL ) graphE.copySpatial( workE );
            else filterL->reset();
        }
        else filterL->reset();
    }
    return currentConfidenceE;
}

void vtr_StdTrack::attachSharedData( const ebs_Object& sharedA )
{
    // Parts that are not set are skipped without an error, and the filter is not offered the data.
    if( vtr_Revisor* revisorL = revisor() ) revisorL->attachSharedData( sharedA );
    if( vtr_Flow* flowL = flow() ) flowL->attachSharedData( sharedA );
}

// Reaches the parts set at this moment, so exchanging the revisor or flow between attaching and
// detaching would leave the old part attached.
void vtr_StdTrack::detachSharedData( const ebs_Object& sharedA )
{
    if( vtr_Revisor* revisorL = revisor() ) revisorL->detachSharedData( sharedA );
    if( vtr_Flow* flowL = flow() ) flowL->detachSharedData( sharedA );
}
