/*
 * Gives tests configurable detection and tracking parts that note the calls they receive and
 * answer with preset results instead of analysing images. The detector and the tracker log into
 * their own callsE, scalar filters and tracks into one static log per class, and the smaller parts
 * into the common vyp_partLog(), which shows how their calls interleave. The static logs outlive
 * the objects, so a test has to clear them before it counts entries. Copies take over settings but
 * neither logs nor progress, and the stored forms of several parts leave the settings out too.
 */
#include "support/TestDetectors.h"

#include <algorithm>
#include <utility>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"
#include "v_Detector/Pose.h"

namespace
{

// Common to all stored forms here: each write hands it to ebs_writeVersion and each read to
// ebs_version, so a change touches all the classes at once.
constexpr int32 detectorVersion = 100;

} // namespace

// The base classes are default-constructed, so the copy starts a reference count of its own. The
// assignment operator holds the one list of copied members, and a new setting has to be added
// there.
vyp_RecordingDetector::vyp_RecordingDetector( const vyp_RecordingDetector& detectorA ) : ert_RefCounter(), ebs_Class()
{
    operator=( detectorA );
}

// callsE is left out: a copy does not show the calls of its source, and an assigned detector keeps
// the log it had.
vyp_RecordingDetector& vyp_RecordingDetector::operator=( const vyp_RecordingDetector& detectorA )
{
    answersE = detectorA.answersE;
    refuseGraphsE = detectorA.refuseGraphsE;
    return *this;
}

// Labels and line breaks go out in text mode alone; binary holds just the values after the
// version. refuseGraphsE is not stored, so a test has to set it again on a detector that was read.
esm_OutStream& vyp_RecordingDetector::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), detectorVersion );
    if( outA.ascii() ) outA.write( "answers = " );
    outA << answersE;
    if( outA.ascii() ) outA.write( "\n" );
    return outA;
}

esm_InStream& vyp_RecordingDetector::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), detectorVersion );
    // The label is expected without the blank that write puts after it, which is left to the
    // reading of the value.
    if( inA.ascii() ) inA.expect( "answers =" );
    inA >> answersE;
    return inA;
}

// Appends to the array without clearing it and returns the number of answers, not the array's
// size: with 2 entries already there and 3 answers, the array ends with 5 and the result is 3.
int32 vyp_RecordingDetector::process( const eim_Image& imageA, const ets_IntRect& regionA,
                                      vde_DetInfoArr& infoArrA ) const
{
    callsE.push_back( { "process",
                        { double( imageA.width() ), double( imageA.height() ), double( regionA.vecMinE.xE ),
                          double( regionA.vecMinE.yE ), double( regionA.vecMaxE.xE ), double( regionA.vecMaxE.yE ) } } );
    for( const vde_DetInfo& infoL : answersE ) infoArrA.append( infoL );
    return answersE.size();
}

// Like the other setters of this class, it records its arguments and returns true. The values have
// no influence on process, which goes on giving answersE.
bool vyp_RecordingDetector::setDistanceRange( float minA, float maxA )
{
    callsE.push_back( { "setDistanceRange", { minA, maxA } } );
    return true;
}

bool vyp_RecordingDetector::setRollRange( float startA, float widthA )
{
    callsE.push_back( { "setRollRange", { startA, widthA } } );
    return true;
}

bool vyp_RecordingDetector::setPanRange( float startA, float widthA )
{
    callsE.push_back( { "setPanRange", { startA, widthA } } );
    return true;
}

bool vyp_RecordingDetector::setTiltRange( float startA, float widthA )
{
    callsE.push_back( { "setTiltRange", { startA, widthA } } );
    return true;
}

bool vyp_RecordingDetector::setQuadrant( int32 quadrantA )
{
    callsE.push_back( { "setQuadrant", { double( quadrantA ) } } );
    return true;
}

// Logs how many regions and rolls came, not their contents, so two lists of equal length look the
// same in the log.
bool vyp_RecordingDetector::setHwRegions( const ert_TmplList< ets_IntRect >& regionsA, const ert_TmplList< int32 >& rollsA )
{
    callsE.push_back( { "setHwRegions", { double( regionsA.count() ), double( rollsA.count() ) } } );
    return true;
}

bool vyp_RecordingDetector::setSensitivity( float sensitivityA )
{
    callsE.push_back( { "setSensitivity", { sensitivityA } } );
    return true;
}

bool vyp_RecordingDetector::setConfThresh( float threshA )
{
    callsE.push_back( { "setConfThresh", { threshA } } );
    return true;
}

bool vyp_RecordingDetector::setMaxObjects( int32 maxObjectsA )
{
    callsE.push_back( { "setMaxObjects", { double( maxObjectsA ) } } );
    return true;
}

bool vyp_RecordingDetector::addExclusion( const ets_IntRect& regionA )
{
    callsE.push_back( { "addExclusion",
                        { double( regionA.vecMinE.xE ), double( regionA.vecMinE.yE ), double( regionA.vecMaxE.xE ),
                          double( regionA.vecMaxE.yE ) } } );
    return true;
}

// Earlier addExclusion entries stay in callsE, since the log is a history of calls and not the
// current set of exclusions.
bool vyp_RecordingDetector::clearExclusions()
{
    callsE.push_back( { "clearExclusions", {} } );
    return true;
}

// Makes a graph of two nodes that lie 16 units apart at scale 1. For ulsE = (10, 20, 2) the nodes
// are at (10, 20, 0) and (10 + 16 * 2, 20, 0) = (42, 20, 0). A refusal is logged as well, but
// leaves graphA as it was.
bool vyp_RecordingDetector::detectionToGraph( const vde_DetInfo& infoA, egp_SpatialGraph& graphA ) const
{
    callsE.push_back( { "detectionToGraph", { infoA.ulsE.xE, infoA.ulsE.yE, infoA.ulsE.zE, infoA.actE } } );
    if( refuseGraphsE ) return false;
    // Drops whatever the caller's graph held, so that the result has exactly the two nodes added
    // below.
    graphA = egp_SpatialGraph();
    for( int32 iL = 0; iL < 2; ++iL )
    {
        egp_SpatialNode& nodeL = graphA.newNode();
        nodeL.idE = iL;
        nodeL.positionE = ets_Float3DVec( infoA.ulsE.xE + float( 16 * iL ) * infoA.ulsE.zE, infoA.ulsE.yE, 0 );
    }
    // The angles go in as tilt, pan, roll, although the constant names roll first; the order in
    // the vector is not the order of rotation.
    graphA.principalMatE =
        vde_poseMat( ets_Float3DVec( infoA.tiltE, infoA.panE, infoA.rollE ), vde_EULER_ROLL_TILT_PAN );
    return true;
}

// ---------------------------------------------------------------- vyp_RecordingScalarFilter

std::vector< vyp_RecordingScalarFilter::Entry >& vyp_RecordingScalarFilter::log()
{
    // Built on the first call and shared by all filters of this class, which is why each entry
    // carries the tagE of its filter. Callers get a reference and can clear the list through it.
    static std::vector< Entry > logS;
    return logS;
}

vyp_RecordingScalarFilter::vyp_RecordingScalarFilter( const vyp_RecordingScalarFilter& filterA )
    : ert_RefCounter(), ebs_Class()
{
    operator=( filterA );
}

// lastE stays behind, so a fresh copy does not predict from a value that only its source has seen.
vyp_RecordingScalarFilter& vyp_RecordingScalarFilter::operator=( const vyp_RecordingScalarFilter& filterA )
{
    tagE = filterA.tagE;
    offsetE = filterA.offsetE;
    return *this;
}

esm_OutStream& vyp_RecordingScalarFilter::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), detectorVersion );
    if( outA.ascii() ) outA.write( "tag = " );
    outA.write( tagE );
    if( outA.ascii() ) outA.write( "\noffset = " );
    outA.write( offsetE );
    if( outA.ascii() ) outA.write( "\n" );
    return outA;
}

esm_InStream& vyp_RecordingScalarFilter::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), detectorVersion );
    if( inA.ascii() ) inA.expect( "tag =" );
    inA.read( tagE );
    if( inA.ascii() ) inA.expect( "offset =" );
    inA.read( offsetE );
    return inA;
}

// Only logs the call: lastE keeps its value, and a predict that follows still answers from the
// last update.
void vyp_RecordingScalarFilter::reset()
{
    log().push_back( { tagE, "reset", 0, 0, 0 } );
}

// Logged with weight 1, the value an unweighted update stands for. With offsetE 0.5 and valueA 3
// it returns 3.5 and keeps 3 in lastE, so the next predict gives 3.5 too; the offset is never
// added twice.
float vyp_RecordingScalarFilter::update( double timeA, float valueA )
{
    log().push_back( { tagE, "update", timeA, valueA, 1 } );
    lastE = valueA;
    return valueA + offsetE;
}

// The weight reaches the log but not the result, which is the same as for the unweighted update.
// The different call name tells a test which overload was used.
float vyp_RecordingScalarFilter::update( double timeA, float valueA, float weightA )
{
    log().push_back( { tagE, "weighted update", timeA, valueA, weightA } );
    lastE = valueA;
    return valueA + offsetE;
}

// The entry holds lastE without the offset, while the result includes it. The time is recorded but
// does not change the prediction.
float vyp_RecordingScalarFilter::predict( double timeA ) const
{
    log().push_back( { tagE, "predict", timeA, lastE, 0 } );
    return lastE + offsetE;
}

// ---------------------------------------------------------------- vyp_RecordingTracker

vyp_RecordingTracker::vyp_RecordingTracker( const vyp_RecordingTracker& trackerA ) : ert_RefCounter(), ebs_Class()
{
    operator=( trackerA );
}

// The frame counter framesE is not copied along with the scripts, so the target's place in them
// does not follow the source.
vyp_RecordingTracker& vyp_RecordingTracker::operator=( const vyp_RecordingTracker& trackerA )
{
    scriptsE = trackerA.scriptsE;
    return *this;
}

// Nested counts give the layout: the number of frames, then for each frame its number of tracks
// and the tracks themselves. In text, one frame with two tracks takes a frames line, a tracks line
// and two track lines.
esm_OutStream& vyp_RecordingTracker::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), detectorVersion );
    const bool textL = outA.ascii();
    if( textL ) outA.write( "frames = " );
    outA.write( int32( scriptsE.size() ) );
    if( textL ) outA.write( "\n" );
    for( const std::vector< Track >& scriptL : scriptsE )
    {
        if( textL ) outA.write( "tracks = " );
        outA.write( int32( scriptL.size() ) );
        if( textL ) outA.write( "\n" );
        for( const Track& trackL : scriptL )
        {
            if( textL ) outA.write( "track = " );
            outA.write( trackL.id );
            // The order conf, x, y, roll has to match the pointer list in read, because the binary
            // form has no labels that would reveal a mix-up.
            for( float valueL : { trackL.conf, trackL.x, trackL.y, trackL.roll } )
            {
                if( textL ) outA.write( " " );
                outA.write( valueL );
            }
            if( textL ) outA.write( "\n" );
        }
    }
    return outA;
}

esm_InStream& vyp_RecordingTracker::read( esm_InStream& inA )
{
    const char* signatureL = "esm_InStream& vyp_RecordingTracker::read( esm_InStream& inA )";
    ebs_Object::read( inA );
    ebs_version( inA, classId(), detectorVersion );
    // Reading replaces the old scripts instead of adding to them. A frame is appended only once
    // all its tracks are in, so an exception part way leaves whole frames behind but not the full
    // script.
    scriptsE.clear();
    if( inA.ascii() ) inA.expect( "frames =" );
    const int32 framesL = esm_readCount( inA, 4, signatureL );
    for( int32 fL = 0; fL < framesL; ++fL )
    {
        if( inA.ascii() ) inA.expect( "tracks =" );
        const int32 tracksL = esm_readCount( inA, 16, signatureL );
        std::vector< Track > scriptL;
        for( int32 tL = 0; tL < tracksL; ++tL )
        {
            Track trackL{};
            if( inA.ascii() ) inA.expect( "track =" );
            inA.read( trackL.id );
            for( float* valueL : { &trackL.conf, &trackL.x, &trackL.y, &trackL.roll } ) inA.read( *valueL );
            scriptL.push_back( trackL );
        }
        scriptsE.push_back( scriptL );
    }
    return inA;
}

// Takes the playback back to the first frame. The log is kept, with the reset as an entry of its
// own, so a test can tell the calls before it from those after.
void vyp_RecordingTracker::reset()
{
    callsE.push_back( { "reset", {} } );
    framesE = 0;
}

// Plays one scripted frame per call and starts over at the end: with 3 frames, successive calls
// give frames 0, 1, 2, 0, 1. The result is the size of the whole array, including entries the
// caller had in it, unlike the detector's process, which counts its own answers.
int32 vyp_RecordingTracker::process( const eim_Image& imageA, double timeStampA, vde_TrackInfoArr& infoArrA ) const
{
    callsE.push_back( { "process",
                        { double( imageA.width() ), double( imageA.height() ), double( imageA.imageType() ), timeStampA } } );
    const int32 frameL = framesE++;
    // Without this test the modulo below would divide by zero. The frame has been counted by then,
    // so calls with an empty script advance framesE too.
    if( scriptsE.empty() ) return infoArrA.size();
    for( const Track& trackL : scriptsE[ size_t( frameL ) % scriptsE.size() ] )
    {
        vde_TrackInfo infoL;
        infoL.idE = trackL.id;
        infoL.confE = trackL.conf;
        // The two nodes lie 8 to either side of the scripted position: x = 100 gives nodes at 92
        // and 108, and their middle is the track's x.
        for( int32 iL = 0; iL < 2; ++iL )
        {
            egp_SpatialNode& nodeL = infoL.graphE.newNode();
            nodeL.idE = iL;
            nodeL.positionE = ets_Float3DVec( trackL.x + float( 16 * iL - 8 ), trackL.y, 0 );
        }
        infoL.graphE.principalMatE = vde_poseMat( ets_Float3DVec( 0, 0, trackL.roll ), vde_EULER_ROLL_TILT_PAN );
        infoArrA.append( infoL );
    }
    return infoArrA.size();
}

bool vyp_RecordingTracker::setRegion( const ets_IntRect& regionA )
{
    callsE.push_back( { "setRegion",
                        { double( regionA.vecMinE.xE ), double( regionA.vecMinE.yE ), double( regionA.vecMaxE.xE ),
                          double( regionA.vecMaxE.yE ) } } );
    return true;
}

bool vyp_RecordingTracker::setDistanceRange( float minA, float maxA )
{
    callsE.push_back( { "setDistanceRange", { minA, maxA } } );
    return true;
}

bool vyp_RecordingTracker::setRollRange( float startA, float widthA )
{
    callsE.push_back( { "setRollRange", { startA, widthA } } );
    return true;
}

bool vyp_RecordingTracker::setPanRange( float startA, float widthA )
{
    callsE.push_back( { "setPanRange", { startA, widthA } } );
    return true;
}

bool vyp_RecordingTracker::setTiltRange( float startA, float widthA )
{
    callsE.push_back( { "setTiltRange", { startA, widthA } } );
    return true;
}

bool vyp_RecordingTracker::setSensitivity( float sensitivityA )
{
    callsE.push_back( { "setSensitivity", { sensitivityA } } );
    return true;
}

bool vyp_RecordingTracker::setConfThresh( float threshA )
{
    callsE.push_back( { "setConfThresh", { threshA } } );
    return true;
}

// Logs the count from blockA[ 1 ] and then the values from blockA[ 2 ] on; blockA[ 0 ] is not
// recorded. The block must hold as many values as it announces, up to 800. A null block gives an
// entry without arguments, which differs from a count of 0, logged as one argument.
bool vyp_RecordingTracker::setHwResult( const float* blockA )
{
    Call callL{ "setHwResult", {} };
    if( blockA != nullptr )
    {
        const float countL = blockA[ 1 ];
        // The cap comes before the conversion, so a huge count cannot overflow the int32. A count
        // of 1000 is logged as 1000 but followed by 800 values, 2.7 gives 2 values, and a negative
        // count or NaN gives none.
        const int32 valuesL = countL > 0 ? int32( std::min( countL, 800.0f ) ) : 0;
        callL.args.push_back( countL );
        for( int32 iL = 0; iL < valuesL; ++iL ) callL.args.push_back( blockA[ 2 + iL ] );
    }
    callsE.push_back( callL );
    return true;
}

bool vyp_RecordingTracker::setSmoothness( float smoothnessA )
{
    callsE.push_back( { "setSmoothness", { smoothnessA } } );
    return true;
}

bool vyp_RecordingTracker::setQuality( float qualityA )
{
    callsE.push_back( { "setQuality", { qualityA } } );
    return true;
}

// Notes the class id of the object and keeps no reference to it, so this tracker does not depend
// on how long the shared data lives.
void vyp_RecordingTracker::attachSharedData( const ebs_Object& sharedA )
{
    callsE.push_back( { "attachSharedData", { double( sharedA.classId().id() ) } } );
}

void vyp_RecordingTracker::detachSharedData( const ebs_Object& sharedA )
{
    callsE.push_back( { "detachSharedData", { double( sharedA.classId().id() ) } } );
}

// ---------------------------------------------------------------- the scripted parts of a track

std::vector< vyp_PartCall >& vyp_partLog()
{
    // One list for parts of different classes keeps the order between them, such as a flow step
    // before a revisor step. The prefix of the call name gives the kind of part; two objects of
    // one class cannot be told apart.
    static std::vector< vyp_PartCall > logS;
    return logS;
}

namespace
{

// The next of a script's answers.
float answer( const std::vector< float >& resultsA, size_t& answeredA )
{
    // An empty script means a constant 1. The test also guards size() - 1 below, which would wrap
    // around for an empty vector.
    if( resultsA.empty() ) return 1;
    // The last answer repeats once the script is used up: { 0.9, 0.2 } gives 0.9, 0.2, 0.2 and so
    // on. The counter runs on past the end; only the index is limited.
    const float resultL = resultsA[ std::min( answeredA, resultsA.size() - 1 ) ];
    ++answeredA;
    return resultL;
}

void shiftX( egp_SpatialGraph& graphA, float shiftA )
{
    graphA.translate( ets_Float3DVec( shiftA, 0, 0 ) );
}

double firstX( const egp_SpatialGraph& graphA )
{
    // An empty graph counts as 0, so a logged 0 may mean no nodes or a first node at x = 0.
    return graphA.nodeCount() > 0 ? double( graphA.position( 0 ).xE ) : 0.0;
}

// The stored form of the scripted parts: header and version.
template< class T >
esm_OutStream& writeBare( const T& partA, esm_OutStream& outA )
{
    // The qualified name calls the base version directly. A plain partA.write( outA ) would reach
    // the part's own write, which calls writeBare again, and never end.
    partA.ebs_Object::write( outA );
    ebs_writeVersion( outA, partA.classId(), detectorVersion );
    return outA;
}

template< class T >
esm_InStream& readBare( T& partA, esm_InStream& inA )
{
    // Qualified for the same reason as in writeBare: the part's own read leads back here.
    partA.ebs_Object::read( inA );
    ebs_version( inA, partA.classId(), detectorVersion );
    return inA;
}

} // namespace

vyp_ScriptedFlow::vyp_ScriptedFlow( const vyp_ScriptedFlow& flowA ) : ert_RefCounter(), ebs_Class()
{
    operator=( flowA );
}

vyp_ScriptedFlow& vyp_ScriptedFlow::operator=( const vyp_ScriptedFlow& flowA )
{
    resultsE = flowA.resultsE;
    shiftE = flowA.shiftE;
    return *this;
}

// Neither resultsE nor shiftE is stored, so a test that reads a flow back has to script it again.
esm_OutStream& vyp_ScriptedFlow::write( esm_OutStream& outA ) const
{
    return writeBare( *this, outA );
}

esm_InStream& vyp_ScriptedFlow::read( esm_InStream& inA )
{
    return readBare( *this, inA );
}

// Restarts the motion from a copy of the given graph. answeredE is not reset, so the scripted
// answers carry on where they were across a new init.
void vyp_ScriptedFlow::init( const eim_Image&, const egp_SpatialGraph& inGraphA ) const
{
    vyp_partLog().push_back( { "flow.init", { firstX( inGraphA ) } } );
    startE.copySpatial( inGraphA );
    startedE = true;
    stepsE = 0;
}

// The output is computed afresh from startE on every call, so what the caller does to outGraphA
// does not add up. With shiftE 2 and a start at x = 10, the third call puts the node at 10 + 2 * 3
// = 16. Before any init the graph stays untouched, yet an answer is still used up.
float vyp_ScriptedFlow::process( const eim_Image&, egp_SpatialGraph& outGraphA ) const
{
    vyp_partLog().push_back( { "flow.process", {} } );
    if( startedE )
    {
        ++stepsE;
        outGraphA.copySpatial( startE );
        shiftX( outGraphA, shiftE * float( stepsE ) );
    }
    return answer( resultsE, answeredE );
}

vyp_ScriptedRevisor::vyp_ScriptedRevisor( const vyp_ScriptedRevisor& revisorA ) : ert_RefCounter(), ebs_Class()
{
    operator=( revisorA );
}

// detectorE is not taken over, so a copy needs a setDetector call of its own.
vyp_ScriptedRevisor& vyp_ScriptedRevisor::operator=( const vyp_ScriptedRevisor& revisorA )
{
    resultsE = revisorA.resultsE;
    shiftE = revisorA.shiftE;
    needsDetectorE = revisorA.needsDetectorE;
    return *this;
}

esm_OutStream& vyp_ScriptedRevisor::write( esm_OutStream& outA ) const
{
    return writeBare( *this, outA );
}

esm_InStream& vyp_ScriptedRevisor::read( esm_InStream& inA )
{
    return readBare( *this, inA );
}

void vyp_ScriptedRevisor::setDetector( vde_Detector* detectorA )
{
    // The log gets 1 for a detector and 0 for null, since an address would differ from run to run.
    vyp_partLog().push_back( { "revisor.setDetector", { detectorA != nullptr ? 1.0 : 0.0 } } );
    detectorE = detectorA;
}

// The answer decides whether there is an output: with answers { 1, 0 } and shiftE 3, the first
// call turns x = 10 into 13 and the second leaves outGraphA as the caller passed it.
float vyp_ScriptedRevisor::process( const eim_Image&, const egp_SpatialGraph& inGraphA,
                                    egp_SpatialGraph& outGraphA ) const
{
    vyp_partLog().push_back( { "revisor.process", {} } );
    const float resultL = answer( resultsE, answeredE );
    if( resultL > 0 )
    {
        outGraphA.copySpatial( inGraphA );
        shiftX( outGraphA, shiftE );
    }
    return resultL;
}

vyp_ScriptedFilter::vyp_ScriptedFilter( const vyp_ScriptedFilter& filterA ) : ert_RefCounter(), ebs_Class()
{
    operator=( filterA );
}

vyp_ScriptedFilter& vyp_ScriptedFilter::operator=( const vyp_ScriptedFilter& filterA )
{
    shiftE = filterA.shiftE;
    return *this;
}

esm_OutStream& vyp_ScriptedFilter::write( esm_OutStream& outA ) const
{
    return writeBare( *this, outA );
}

esm_InStream& vyp_ScriptedFilter::read( esm_InStream& inA )
{
    return readBare( *this, inA );
}

void vyp_ScriptedFilter::reset()
{
    vyp_partLog().push_back( { "filter.reset", {} } );
}

// Passes the confidence through unchanged and moves the graph by shiftE from the input of this
// call. No state is kept, so the shift does not grow over time.
float vyp_ScriptedFilter::process( float confidenceA, double timeStampA, const egp_SpatialGraph& inGraphA,
                                   egp_SpatialGraph& outGraphA ) const
{
    vyp_partLog().push_back( { "filter.process", { double( confidenceA ), timeStampA } } );
    outGraphA.copySpatial( inGraphA );
    shiftX( outGraphA, shiftE );
    return confidenceA;
}

// Leaves the graph alone, returns 0 and, unlike the other calls of this filter, adds no log entry.
float vyp_ScriptedFilter::predict( double, egp_SpatialGraph& ) const
{
    return 0;
}

void vyp_ScriptedFilter::smoothness( float smoothnessA )
{
    vyp_partLog().push_back( { "filter.smoothness", { double( smoothnessA ) } } );
}

// ---------------------------------------------------------------- vyp_RecordingTrack

std::vector< vyp_RecordingTrack::Entry >& vyp_RecordingTrack::log()
{
    static std::vector< Entry > logS;
    return logS;
}

std::vector< std::pair< int32, float > >& vyp_RecordingTrack::script()
{
    // Pairs of track id and confidence that process looks up. All tracks use the same list, so one
    // test can steer several tracks that it did not create itself.
    static std::vector< std::pair< int32, float > > scriptS;
    return scriptS;
}

vyp_RecordingTrack::vyp_RecordingTrack( const vyp_RecordingTrack& trackA ) : ert_RefCounter(), ebs_Class()
{
    operator=( trackA );
}

// Id, graph, confidence and detector are not copied; a copy gets them from its own init.
vyp_RecordingTrack& vyp_RecordingTrack::operator=( const vyp_RecordingTrack& trackA )
{
    shiftE = trackA.shiftE;
    return *this;
}

esm_OutStream& vyp_RecordingTrack::write( esm_OutStream& outA ) const
{
    return writeBare( *this, outA );
}

esm_InStream& vyp_RecordingTrack::read( esm_InStream& inA )
{
    return readBare( *this, inA );
}

// Takes id, confidence and first x from the members, so callers have to update those before they
// call it, or the entry shows the old state.
void vyp_RecordingTrack::note( const char* callA, double timeA ) const
{
    log().push_back( { callA, idE, timeA, confidenceE, float( firstX( graphE ) ) } );
}

vde_TrackInfo vyp_RecordingTrack::trackInfo() const
{
    vde_TrackInfo infoL;
    trackInfo( infoL );
    return infoL;
}

// Hands out the current state without a log entry, so queries do not disturb the sequence a test
// compares.
void vyp_RecordingTrack::trackInfo( vde_TrackInfo& infoA ) const
{
    infoA.graphE.copySpatial( graphE );
    infoA.idE = idE;
    infoA.confE = confidenceE;
}

void vyp_RecordingTrack::quality( float qualityA )
{
    // qualityA goes into the field where note puts the confidence; the track does not use it
    // otherwise. The time and x fields are 0.
    log().push_back( { "quality", idE, 0, qualityA, 0 } );
}

void vyp_RecordingTrack::smoothness( float smoothnessA )
{
    log().push_back( { "smoothness", idE, 0, smoothnessA, 0 } );
}

void vyp_RecordingTrack::init( vde_Detector* detectorPtrA, const eim_Image&, const egp_SpatialGraph& graphA,
                               float confidenceA, double timeA, int32 idA )
{
    detectorE = detectorPtrA;
    graphE.copySpatial( graphA );
    confidenceE = confidenceA;
    timeE = timeA;
    idE = idA;
    note( "init", timeA );
}

void vyp_RecordingTrack::initDormant( vde_Detector* detectorPtrA, const eim_Image& imageA,
                                      const egp_SpatialGraph& graphA, float confidenceA, double timeA, int32 idA )
{
    init( detectorPtrA, imageA, graphA, confidenceA, timeA, idA );
    // Renames the entry that init has just appended, so a dormant start shows up as one call and
    // not two. This relies on init logging last.
    log().back().call = "initDormant";
}

// The shift adds up in graphE, so after three calls with shiftE 2 a node from x = 10 is at 16,
// unless inject replaces the graph in between.
float vyp_RecordingTrack::process( const eim_Image&, double timeA )
{
    shiftX( graphE, shiftE );
    // The loop runs through the whole list, so the last pair for an id wins: { 1, 0.5 } and { 1,
    // 0.2 } give track 1 the confidence 0.2. Without a pair the track keeps the confidence it had.
    for( const auto& [ idL, confidenceL ] : script() )
        if( idL == idE ) confidenceE = confidenceL;
    note( "process", timeA );
    return confidenceE;
}

// Replaces graph and confidence but keeps the id, so the track continues as the same one from the
// new position.
void vyp_RecordingTrack::inject( const eim_Image&, const egp_SpatialGraph& graphA, float confidenceA, double timeA )
{
    graphE.copySpatial( graphA );
    confidenceE = confidenceA;
    timeE = timeA;
    note( "inject", timeA );
}

void vyp_RecordingTrack::attachSharedData( const ebs_Object& )
{
    note( "attachSharedData", 0 );
}

void vyp_RecordingTrack::detachSharedData( const ebs_Object& )
{
    note( "detachSharedData", 0 );
}

// ---------------------------------------------------------------- the landmarker's parts

namespace
{

// The stored form of a part with one float: header and version, then text
// the label, the float and a line break, binary the float.
template< class T >
esm_OutStream& writeWithFloat( const T& partA, esm_OutStream& outA, const char* labelA, float valueA )
{
    writeBare( partA, outA );
    if( outA.ascii() ) outA.write( labelA );
    outA.write( valueA );
    if( outA.ascii() ) outA.write( "\n" );
    return outA;
}

template< class T >
esm_InStream& readWithFloat( T& partA, esm_InStream& inA, const char* labelA, float& valueA )
{
    // The header and version come first, as writeBare wrote them. Callers pass the label without
    // its trailing blank, "scale =" here against "scale = " for writing.
    readBare( partA, inA );
    if( inA.ascii() ) inA.expect( labelA );
    inA.read( valueA );
    return inA;
}

} // namespace

// The line break before the confidence label ends the shift's line, so the text form has one value
// per line. read takes the two in the same order.
esm_OutStream& vyp_ShiftLocalDetector::write( esm_OutStream& outA ) const
{
    writeBare( *this, outA );
    if( outA.ascii() ) outA.write( "shift = " );
    outA << shiftE;
    if( outA.ascii() ) outA.write( "\nconfidence = " );
    outA.write( confidenceE );
    if( outA.ascii() ) outA.write( "\n" );
    return outA;
}

esm_InStream& vyp_ShiftLocalDetector::read( esm_InStream& inA )
{
    readBare( *this, inA );
    if( inA.ascii() ) inA.expect( "shift =" );
    inA >> shiftE;
    if( inA.ascii() ) inA.expect( "confidence =" );
    inA.read( confidenceE );
    return inA;
}

// Works in place as well as from one graph to another, and the fourth logged argument is 1 when
// both are the same object. A shift of (1, 2, 0) moves a node at (5, 5, 0) to (6, 7, 0) either
// way.
float vyp_ShiftLocalDetector::process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                                       egp_SpatialGraph& outGraphA ) const
{
    vyp_partLog().push_back( { "local.process",
                               { double( imageA.width() ), double( imageA.height() ), double( imageA.imageType() ),
                                 &inGraphA == &outGraphA ? 1.0 : 0.0 } } );
    if( &inGraphA != &outGraphA ) outGraphA.copySpatial( inGraphA );
    outGraphA.translate( shiftE );
    return confidenceE;
}

esm_OutStream& vyp_ScaleGraphOperator::write( esm_OutStream& outA ) const
{
    return writeWithFloat( *this, outA, "scale = ", scaleE );
}

esm_InStream& vyp_ScaleGraphOperator::read( esm_InStream& inA )
{
    return readWithFloat( *this, inA, "scale =", scaleE );
}

void vyp_ScaleGraphOperator::process( egp_SpatialGraph& graphA ) const
{
    vyp_partLog().push_back( { "operator.process", { double( graphA.nodeCount() ) } } );
    // Scales about the origin and not about the graph's centre: with scaleE 2 a node at (3, 4, 0)
    // goes to (6, 8, 0), so the graph moves as well as grows.
    for( int32 iL = 0; iL < graphA.nodeCount(); ++iL ) graphA.position( iL ) *= scaleE;
}

esm_OutStream& vyp_FixedPoseEstimator::write( esm_OutStream& outA ) const
{
    writeBare( *this, outA );
    if( outA.ascii() ) outA.write( "matrix = " );
    outA << matE;
    if( outA.ascii() ) outA.write( "\n" );
    return outA;
}

esm_InStream& vyp_FixedPoseEstimator::read( esm_InStream& inA )
{
    readBare( *this, inA );
    if( inA.ascii() ) inA.expect( "matrix =" );
    inA >> matE;
    return inA;
}

void vyp_FixedPoseEstimator::estimate( const eim_Image&, const egp_SpatialGraph& graphA, ets_Float3DMat& matA ) const
{
    // The matrix is logged before it is overwritten, which shows a test what the caller passed in:
    // nine elements from xx to zz, then the x of the first node.
    vyp_partLog().push_back( { "pose.estimate",
                               { matA.xxE, matA.xyE, matA.xzE, matA.yxE, matA.yyE, matA.yzE, matA.zxE, matA.zyE,
                                 matA.zzE, firstX( graphA ) } } );
    matA = matE;
}

esm_OutStream& vyp_CentreLightEstimator::write( esm_OutStream& outA ) const
{
    return writeWithFloat( *this, outA, "ambient = ", ambientE );
}

esm_InStream& vyp_CentreLightEstimator::read( esm_InStream& inA )
{
    return readWithFloat( *this, inA, "ambient =", ambientE );
}

// Builds four values that reveal the inputs: the graph's centre x and y, the image width and the
// configured ambientE. A test can so check that the right graph and image got here.
ets_FloatVec vyp_CentreLightEstimator::estimate( const eim_Image& imageA, const egp_SpatialGraph& graphA ) const
{
    vyp_partLog().push_back( { "light.estimate", { firstX( graphA ) } } );
    const ets_Float3DVec centreL = graphA.center();
    ets_FloatVec lightL;
    lightL.size( 4 );
    lightL[ 0 ] = centreL.xE;
    lightL[ 1 ] = centreL.yE;
    lightL[ 2 ] = float( imageA.width() );
    lightL[ 3 ] = ambientE;
    return lightL;
}

esm_OutStream& vyp_NormalSurfaceEstimator::write( esm_OutStream& outA ) const
{
    return writeBare( *this, outA );
}

esm_InStream& vyp_NormalSurfaceEstimator::read( esm_InStream& inA )
{
    return readBare( *this, inA );
}

egp_SpatialGraph vyp_NormalSurfaceEstimator::estimate( const egp_SpatialGraph& graphA ) const
{
    vyp_partLog().push_back( { "surface.estimate", { firstX( graphA ) } } );
    // Works on a copy, so the caller's graph keeps its positions. The result has as many nodes as
    // the input, each at (0, 0, 1), and none for an empty graph.
    egp_SpatialGraph normalsL( graphA );
    for( int32 iL = 0; iL < normalsL.nodeCount(); ++iL ) normalsL.position( iL ) = ets_Float3DVec( 0, 0, 1 );
    return normalsL;
}
