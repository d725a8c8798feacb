/*
 * Keeps a list of face tracks up to date from frame to frame and decides when the detector has to
 * run. In process the tracks first follow their faces, then cover marks the hardware rectangles
 * they explain, schedule chooses whether and how to detect, run calls the detector, update matches
 * its detections to the tracks, and report fills the caller's array. The steps hand over through
 * mutable members such as coveredE and detectionsE, so their order matters and one tracker serves
 * one thread at a time. The rectangles come from setHwResult and stay in force until its next
 * call.
 */
#include "v_Tracker/MultiTracker.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Basic/Functions.h"
#include "GraphPoints/GraphFit.h"
#include "v_Tracker/Fields.h"
#include "v_Tracker/PlainSim.h"

namespace
{

constexpr int32 multiTrackerVersion = 100;
// The clock's step for a frame without a time stamp.
constexpr double untimedStep = 1.0 / 15.0;
// The overlap a track needs to cover a hardware rectangle.
constexpr float coverRatio = 0.2f;
// Urgent runs lie at least this many frames apart.
constexpr int32 urgentGap = 4;
// A scan cell narrower or lower than this is dropped.
constexpr int32 smallestCell = 50;

const char* const readSignatureS = "esm_InStream& vtr_MultiTracker::read( esm_InStream& inA )";

int64 widthOf( const ets_IntRect& rectA )
{
    return int64( rectA.vecMaxE.xE ) - rectA.vecMinE.xE;
}

int64 heightOf( const ets_IntRect& rectA )
{
    return int64( rectA.vecMaxE.yE ) - rectA.vecMinE.yE;
}

float areaOf( const ets_IntRect& rectA )
{
    return float( widthOf( rectA ) ) * float( heightOf( rectA ) );
}

// A value of the hardware block as int32, or false when it has none.
bool blockValue( float valueA, int32& outA )
{
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too. The upper bound is exclusive because 2147483648 is the first float beyond the
    // int32 range, and converting it would be undefined.
    if( !( valueA >= -2147483648.0f && valueA < 2147483648.0f ) ) return false;
    outA = int32( valueA );
    return true;
}

} // namespace

vtr_MultiTracker::vtr_MultiTracker( const vtr_MultiTracker& trackerA ) : ert_RefCounter(), vtr_ScanTracker()
{
    operator=( trackerA );
}

vtr_MultiTracker& vtr_MultiTracker::operator=( const vtr_MultiTracker& trackerA )
{
    if( &trackerA == this ) return *this;
    detectorE = trackerA.detectorE;
    trackE = trackerA.trackE;
    blindRegionE = trackerA.blindRegionE;
    assignValues( trackerA );
    confThreshE = trackerA.confThreshE;
    // The tracks borrow the detector that was just replaced.
    clear();
    return *this;
}

void vtr_MultiTracker::assignValues( const vtr_MultiTracker& trackerA )
{
    matchGraphSimThrE = trackerA.matchGraphSimThrE;
    identityGraphSimThrE = trackerA.identityGraphSimThrE;
    detectionIntervalE = trackerA.detectionIntervalE;
    assignSettings( trackerA );
}

esm_OutStream& vtr_MultiTracker::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), multiTrackerVersion );
    vtr_writeRef( outA, "detector =                    ", detectorE );
    vtr_writeRef( outA, "track =                       ", trackE );
    vtr_writeField( outA, "match graph sim thr =         ", matchGraphSimThrE );
    vtr_writeField( outA, "identity graph sim thr =      ", identityGraphSimThrE );
    vtr_writeObject( outA, "detection interval =          ", detectionIntervalE );
    vtr_writeObject( outA, "region =                      ", regionE );
    vtr_writeRef( outA, "blind region =                ", blindRegionE );
    writeSettings( outA, 30 );
    return outA;
}

esm_InStream& vtr_MultiTracker::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), multiTrackerVersion );
    // Into a copy, so that a refused read leaves the tracker as it was.
    vtr_MultiTracker readL;
    // A text stream may leave the region out; the copy then still holds this tracker's own.
    readL.regionE = regionE;
    vtr_expectLabel( inA, "detector =" );
    readL.detectorE.read( inA );
    vtr_expectLabel( inA, "track =" );
    readL.trackE.read( inA );
    vtr_expectLabel( inA, "match graph sim thr =" );
    inA.read( readL.matchGraphSimThrE );
    vtr_expectLabel( inA, "identity graph sim thr =" );
    inA.read( readL.identityGraphSimThrE );
    vtr_expectLabel( inA, "detection interval =" );
    inA >> readL.detectionIntervalE;
    if( !inA.ascii() || inA.accept( "region =" ) ) inA >> readL.regionE;
    vtr_expectLabel( inA, "blind region =" );
    readL.blindRegionE.read( inA );
    readL.readSettings( inA );
    // Checked before anything of this tracker changes. The prototype then gets the quality and
    // smoothness just read, because new tracks are cloned from it.
    vtr_Track* prototypeL = readL.prototype();
    if( prototypeL == nullptr ) throw ert_Error( "%s:\nthe prototype track is required", readSignatureS );
    prototypeL->quality( readL.qualityE );
    prototypeL->smoothness( readL.smoothnessE );
    // The tracks go with the old detector.
    clear();
    detectorE = std::move( readL.detectorE );
    trackE = std::move( readL.trackE );
    blindRegionE = std::move( readL.blindRegionE );
    assignValues( readL );
    return inA;
}

// ---------------------------------------------------------------- setters

void vtr_MultiTracker::reset()
{
    clear();
}

void vtr_MultiTracker::clear() const
{
    // The frame counter and the frame of the last detector run are left alone, so the spacing of
    // urgent runs holds across a restart, while track ids begin at 0 again.
    clockE = 0;
    tracksE.clear();
    nextIdE = 0;
}

bool vtr_MultiTracker::setHwResult( const float* blockA )
{
    // Emptied first, so a null block or an unusable count removes the earlier rectangles instead
    // of leaving them in force.
    hwRectsE.size( 0 );
    hwRollsE.size( 0 );
    if( blockA == nullptr ) return true;
    int32 valuesL = 0;
    if( !blockValue( blockA[ 1 ], valuesL ) || valuesL < 0 ) return true;
    // Index 1 holds the number of values, and records of 8 values start at index 2. A count of 17
    // gives 17 / 8 = 2 records, at indexes 2 and 10; the caller's array must reach that far.
    const int32 countL = valuesL / 8;
    // Counted first, so that the arrays are sized once.
    int32 keptL = 0;
    for( int32 passL = 0; passL < 2; ++passL )
    {
        if( passL == 1 )
        {
            hwRectsE.size( keptL );
            hwRollsE.size( keptL );
            keptL = 0;
        }
        for( int32 kL = 0; kL < countL; ++kL )
        {
            const float* valuesAtL = blockA + 2 + 8 * int64( kL );
            int32 vL[ 5 ];
            bool validL = true;
            for( int32 iL = 0; iL < 5 && validL; ++iL ) validL = blockValue( valuesAtL[ iL ], vL[ iL ] );
            // validL has to be tested first, as a failed conversion leaves the rest of vL unset.
            // Empty and inverted rectangles are skipped, so those kept have a positive width and
            // height, on which the ratios in cover and the widths in run rely.
            if( !validL || vL[ 2 ] <= vL[ 0 ] || vL[ 3 ] <= vL[ 1 ] ) continue;
            if( passL == 1 )
            {
                hwRectsE[ keptL ].set( vL[ 0 ], vL[ 1 ], vL[ 2 ], vL[ 3 ] );
                hwRollsE[ keptL ] = vL[ 4 ];
            }
            ++keptL;
        }
    }
    return true;
}

bool vtr_MultiTracker::setSmoothness( float smoothnessA )
{
    // Tracks already running are not told; the prototype passes the value on to those cloned
    // later.
    smoothnessE = checkedUnit( smoothnessA, "smoothness", "bool vtr_MultiTracker::setSmoothness( float smoothnessA )" );
    if( vtr_Track* prototypeL = prototype() ) prototypeL->smoothness( smoothnessA );
    return true;
}

bool vtr_MultiTracker::setQuality( float qualityA )
{
    qualityE = checkedUnit( qualityA, "quality", "bool vtr_MultiTracker::setQuality( float qualityA )" );
    if( vtr_Track* prototypeL = prototype() ) prototypeL->quality( qualityA );
    return true;
}

void vtr_MultiTracker::attachSharedData( const ebs_Object& sharedA )
{
    if( vde_Detector* detectorL = vtr_part< vde_Detector >( detectorE ) ) detectorL->attachSharedData( sharedA );
    if( vtr_Track* prototypeL = prototype() ) prototypeL->attachSharedData( sharedA );
    // Only the address is kept, for tracks that update starts later, so the object must stay alive
    // until it is detached.
    sharedE = &sharedA;
}

void vtr_MultiTracker::detachSharedData( const ebs_Object& sharedA )
{
    if( vde_Detector* detectorL = vtr_part< vde_Detector >( detectorE ) ) detectorL->detachSharedData( sharedA );
    if( vtr_Track* prototypeL = prototype() ) prototypeL->detachSharedData( sharedA );
    if( sharedE == &sharedA ) sharedE = nullptr;
}

// ---------------------------------------------------------------- parts

vtr_Track* vtr_MultiTracker::prototype() const
{
    return vtr_part< vtr_Track >( trackE );
}

const vde_BoxParam* vtr_MultiTracker::blindRegion() const
{
    return vtr_part< vde_BoxParam >( blindRegionE );
}

vtr_Track& vtr_MultiTracker::trackAt( int32 indexA ) const
{
    // The cast holds because update appends nothing but clones of the prototype track. The index
    // is not checked here; track does that for outside callers.
    return static_cast< vtr_Track& >( *tracksE[ indexA ] );
}

const vtr_Track& vtr_MultiTracker::track( int32 indexA ) const
{
    if( indexA < 0 || indexA >= tracksE.count() )
        throw ert_RangeError( "const vtr_Track& vtr_MultiTracker::track( int32 indexA ) const:\nindex %i is outside "
                              "[0, %i)",
                              indexA, tracksE.count() );
    return trackAt( indexA );
}

ets_IntRect vtr_MultiTracker::faceBox( const vde_BoxParam& blindA, const egp_SpatialGraph& graphA ) const
{
    return ets_IntRect( blindA.box( graphA ) );
}

// ---------------------------------------------------------------- one frame

int32 vtr_MultiTracker::process( const eim_Image& imageA, double timeStampA, vde_TrackInfoArr& infoArrA ) const
{
    vde_Detector* detectorL = detectorOf( detectorE );
    // Without a detector neither the clock nor infoArrA changes and the answer is 0; otherwise it
    // is at least 1, even with no track.
    if( detectorL == nullptr ) return 0;

    if( timeStampA >= 0 )
    {
        // Time running backwards drops the tracks: after 5.0, a stamp of 2.0 clears them and sets
        // the clock to 2.0. An equal stamp keeps them.
        if( timeStampA < clockE ) clear();
        clockE = timeStampA;
    }
    else clockE += untimedStep;
    ++frameCounterE;
    const double frameL = double( frameCounterE );
    // The tracks move first, since cover and the exclusions in run use their graphs as of this
    // frame.
    for( int32 kL = 0; kL < tracksE.count(); ++kL ) trackAt( kL ).process( imageA, frameL );

    const int32 coveredL = cover();
    const int32 quadrantL = schedule( coveredL );
    // From schedule, -2 means no run, -1 an urgent run without a chosen quadrant, and 0 to 3 a run
    // on that quadrant.
    if( quadrantL >= -1 )
    {
        const bool exclusionsL = run( *detectorL, imageA, quadrantL, coveredL );
        update( *detectorL, imageA, exclusionsL );
    }
    report( *detectorL, imageA, infoArrA );
    return tracksE.count() > 0 ? tracksE.count() : 1;
}

int32 vtr_MultiTracker::cover() const
{
    const int32 hwCountL = hwRectsE.size();
    coveredE.size( hwCountL );
    // Cleared before the early return, because schedule and run read a flag for each rectangle.
    for( int32 jL = 0; jL < hwCountL; ++jL ) coveredE[ jL ] = false;
    const vde_BoxParam* blindL = blindRegion();
    if( hwCountL == 0 || blindL == nullptr ) return 0;
    int32 coveredL = 0;
    ets_IntRect unionL, overlapL;
    for( int32 kL = 0; kL < tracksE.count(); ++kL )
    {
        const vtr_Track& trackL = trackAt( kL );
        if( !( trackL.confidence() > 0 ) ) continue;
        const ets_IntRect faceL = faceBox( *blindL, trackL.graph() );
        const int64 cxL = ( int64( faceL.vecMinE.xE ) + faceL.vecMaxE.xE ) >> 1;
        const int64 cyL = ( int64( faceL.vecMinE.yE ) + faceL.vecMaxE.yE ) >> 1;
        const double dxL = 0.3 * double( widthOf( faceL ) );
        const double dyL = 0.3 * double( heightOf( faceL ) );
        // The core is the middle 60 percent of the face box in each direction. A box from (100,
        // 100) to (200, 200) gives (120, 120) to (180, 180); against a rectangle from (110, 110)
        // to (190, 190) the overlap is 3600, the union 6400 and the ratio 0.5625, above the 0.2
        // required.
        const ets_IntRect coreL( ebs_toInt32( double( cxL ) - dxL ), ebs_toInt32( double( cyL ) - dyL ),
                                 ebs_toInt32( double( cxL ) + dxL ), ebs_toInt32( double( cyL ) + dyL ) );
        float bestL = coverRatio;
        int32 chosenL = -1;
        for( int32 jL = 0; jL < hwCountL; ++jL )
        {
            unionL.unite( coreL, hwRectsE[ jL ] );
            overlapL.intersection( coreL, hwRectsE[ jL ] );
            const float unionAreaL = areaOf( unionL );
            if( unionAreaL > 0 && areaOf( overlapL ) / unionAreaL > bestL )
            {
                bestL = areaOf( overlapL ) / unionAreaL;
                chosenL = jL;
            }
        }
        // Two tracks may choose the same rectangle. It counts once, so the result equals the
        // number of set flags, which lets schedule tell whether a rectangle is left uncovered.
        if( chosenL >= 0 && !coveredE[ chosenL ] )
        {
            coveredE[ chosenL ] = true;
            ++coveredL;
        }
    }
    return coveredL;
}

int32 vtr_MultiTracker::schedule( int32 coveredA ) const
{
    const int32 hwCountL = hwRectsE.size();
    if( hwCountL <= coveredA ) return -2;
    int64 smallestL = 2147483647;
    for( int32 jL = 0; jL < hwCountL; ++jL )
        if( coveredE[ jL ] ) smallestL = std::min( smallestL, ebs_toInt64( areaOf( hwRectsE[ jL ] ) ) );
    // From 5 covered rectangles on, a run is urgent only if an uncovered one is larger than the
    // smallest covered one: with a smallest covered area of 900, an uncovered 1600 is urgent and a
    // 400 is not.
    bool urgentL = coveredA < 5;
    for( int32 jL = 0; jL < hwCountL && !urgentL; ++jL )
        urgentL = !coveredE[ jL ] && double( areaOf( hwRectsE[ jL ] ) ) > double( smallestL );
    // After a run at frame 10 the next urgent one comes at frame 15 at the earliest, as 14 is not
    // greater than 10 + 4.
    if( urgentL && int64( frameCounterE ) > int64( lastDetectionFrameE ) + urgentGap ) return -1;
    // Frames 16, 20, 24 and 28 give quadrants 0, 1, 2 and 3, and frame 32 begins again with 0. An
    // urgent case still inside the gap gets here too.
    if( frameCounterE % 4 == 0 ) return ( frameCounterE / 4 ) % 4;
    return -2;
}

// Splits the rectangle into four and goes on splitting the quadrants that an uncovered hardware
// rectangle overlaps; the others become cells. The cells thus mark ground without uncovered
// rectangles, and run can hand them to the detector as exclusions.
void vtr_MultiTracker::scanRegions( const ert_TmplArr< ets_IntRect >& hwRectsA, const ert_TmplArr< bool >& coveredA,
                                    const ets_IntRect& rectA, ert_TmplArr< ets_IntRect >& cellsA )
{
    // Ends the recursion, as each step halves both sides. From 200 by 200 an overlapped quadrant
    // is 100 by 100, then 50 by 50, which still splits. An overlapped piece of 25 by 25 is dropped
    // here, whereas a free one of that size has already become a cell.
    if( widthOf( rectA ) < smallestCell || heightOf( rectA ) < smallestCell ) return;
    const int32 cxL = int32( ( int64( rectA.vecMinE.xE ) + rectA.vecMaxE.xE ) >> 1 );
    const int32 cyL = int32( ( int64( rectA.vecMinE.yE ) + rectA.vecMaxE.yE ) >> 1 );
    const ets_IntRect quadrantsL[ 4 ] = {
        ets_IntRect( rectA.vecMinE.xE, rectA.vecMinE.yE, cxL, cyL ),
        ets_IntRect( cxL, rectA.vecMinE.yE, rectA.vecMaxE.xE, cyL ),
        ets_IntRect( rectA.vecMinE.xE, cyL, cxL, rectA.vecMaxE.yE ),
        ets_IntRect( cxL, cyL, rectA.vecMaxE.xE, rectA.vecMaxE.yE ),
    };
    ets_IntRect overlapL;
    for( const ets_IntRect& quadrantL : quadrantsL )
    {
        bool hitL = false;
        for( int32 jL = 0; jL < hwRectsA.size() && !hitL; ++jL )
            hitL = !coveredA[ jL ] && areaOf( overlapL.intersection( quadrantL, hwRectsA[ jL ] ) ) > 0;
        if( hitL ) scanRegions( hwRectsA, coveredA, quadrantL, cellsA );
        else
        {
            cellsA.reserveOneMore( "void vtr_MultiTracker::scanRegions( const ert_TmplArr< ets_IntRect >& hwRectsA, const "
                                   "ert_TmplArr< bool >& coveredA, const ets_IntRect& rectA, ert_TmplArr< ets_IntRect >& "
                                   "cellsA )" );
            cellsA.size( cellsA.size() + 1, true );
            cellsA[ cellsA.size() - 1 ] = quadrantL;
        }
    }
}

bool vtr_MultiTracker::run( vde_Detector& detectorL, const eim_Image& imageA, int32 quadrantA, int32 coveredA ) const
{
    const int32 hwCountL = hwRectsE.size();
    cellsE.size( 0 );
    scanRegions( hwRectsE, coveredE, ets_IntRect( 0, 0, imageA.width(), imageA.height() ), cellsE );

    ert_TmplList< ets_IntRect > regionsL;
    ert_TmplList< int32 > rollsL;
    int64 largestL = -1;
    int64 smallestL = 1000000;
    for( int32 jL = 0; jL < hwCountL; ++jL )
    {
        if( coveredE[ jL ] ) continue;
        regionsL.append( hwRectsE[ jL ] );
        rollsL.append( hwRollsE[ jL ] );
        const int64 widthL = widthOf( hwRectsE[ jL ] );
        largestL = std::max( largestL, widthL );
        smallestL = std::min( smallestL, widthL / 4 );
    }
    detectorL.setHwRegions( regionsL, rollsL );
    // The range runs from a quarter of the narrowest uncovered width, but at least 20, to the
    // widest: widths 60 and 200 give 15, raised to 20, and 200.
    detectorL.setDistanceRange( float( std::max< int64 >( smallestL, 20 ) ), float( largestL ) );
    detectorL.setQuadrant( quadrantA );
    // Quadrant runs set this too, so they also push back the next urgent run.
    lastDetectionFrameE = frameCounterE;
    handWindows( detectorL );
    detectorL.setConfThresh( confThreshE );

    bool exclusionsL = false;
    const vde_BoxParam* blindL = blindRegion();
    // The answer of clearExclusions is taken as whether the detector supports exclusions. Once the
    // faces of live tracks are excluded, a missing detection no longer speaks against a track, and
    // the returned flag tells update so.
    if( blindL != nullptr && detectorL.clearExclusions() )
    {
        for( int32 kL = 0; kL < tracksE.count(); ++kL )
        {
            const vtr_Track& trackL = trackAt( kL );
            if( trackL.confidence() > 0 ) detectorL.addExclusion( faceBox( *blindL, trackL.graph() ) );
        }
        if( coveredA > 0 )
            for( int32 iL = 0; iL < cellsE.size(); ++iL ) detectorL.addExclusion( cellsE[ iL ] );
        exclusionsL = true;
    }

    detectionsE.size( 0 );
    detectorL.process( imageA, regionE, detectionsE );
    // Regions and exclusions belong to this frame; they are removed so that the next use of the
    // detector does not inherit them.
    detectorL.setHwRegions( ert_TmplList< ets_IntRect >(), ert_TmplList< int32 >() );
    detectorL.clearExclusions();
    return exclusionsL;
}

void vtr_MultiTracker::update( vde_Detector& detectorA, const eim_Image& imageA, bool exclusionsA ) const
{
    const double frameL = double( frameCounterE );
    int32 countL = detectionsE.size();
    if( countL > 0 && detectionsE[ 0 ].actE < 0 ) countL = 0;
    graphsE.size( countL );
    confidencesE.size( countL );
    usableE.size( countL );
    for( int32 iL = 0; iL < countL; ++iL )
    {
        confidencesE[ iL ] = 0;
        // A detection without a graph keeps its index but is marked unusable: its similarities
        // become 0 and it starts no track.
        usableE[ iL ] = detectorA.detectionToGraph( detectionsE[ iL ], imageA, graphsE[ iL ], &confidencesE[ iL ] );
    }

    // Greedy matching, the largest similarity first.
    const int32 trackCountL = tracksE.count();
    matchedE.size( trackCountL );
    for( int32 kL = 0; kL < trackCountL; ++kL ) matchedE[ kL ] = false;
    if( countL > 0 && trackCountL > 0 )
    {
        // One row for each detection, one column for each track: with 3 tracks, detection 1 and
        // track 2 meet at entry 1 * 3 + 2 = 5.
        simsE.size( countL * trackCountL );
        for( int32 iL = 0; iL < countL; ++iL )
            for( int32 kL = 0; kL < trackCountL; ++kL )
                simsE[ iL * trackCountL + kL ] =
                    usableE[ iL ] ? egp_graphSim( graphsE[ iL ], trackAt( kL ).graph() ) : 0.0f;
        // Each round takes the best pair and zeroes its row and column, so no detection or track
        // matches twice and the loop ends. With threshold 0.5, let detection 0 score 0.9 and 0.8,
        // and detection 1 score 0.85 and 0.3. Detection 0 gets track 0, only 0.3 is left, and
        // detection 1 starts a track of its own.
        for( ;; )
        {
            float bestL = 0;
            int32 rowL = -1, columnL = -1;
            for( int32 iL = 0; iL < countL; ++iL )
                for( int32 kL = 0; kL < trackCountL; ++kL )
                    if( simsE[ iL * trackCountL + kL ] > bestL )
                    {
                        bestL = simsE[ iL * trackCountL + kL ];
                        rowL = iL;
                        columnL = kL;
                    }
            if( rowL < 0 || bestL < matchGraphSimThrE ) break;
            for( int32 kL = 0; kL < trackCountL; ++kL ) simsE[ rowL * trackCountL + kL ] = 0;
            for( int32 iL = 0; iL < countL; ++iL ) simsE[ iL * trackCountL + columnL ] = 0;
            trackAt( columnL ).inject( imageA, graphsE[ rowL ], confidencesE[ rowL ], frameL );
            usableE[ rowL ] = false;
            // Saves the track from the removal below. That loop runs from the last index down, so
            // a removal shifts only tracks already visited and matchedE stays aligned. After a run
            // with exclusions, an unmatched track goes only if its confidence is negative.
            matchedE[ columnL ] = true;
        }
    }

    // Lost tracks go: after a run without exclusions every unmatched one.
    for( int32 kL = trackCountL - 1; kL >= 0; --kL )
        if( !matchedE[ kL ] && ( !exclusionsA || trackAt( kL ).confidence() < 0 ) ) tracksE.remove( kL );

    // New faces.
    for( int32 iL = 0; iL < countL; ++iL )
    {
        if( !usableE[ iL ] ) continue;
        const vtr_Track* prototypeL = prototype();
        if( prototypeL == nullptr ) throw ert_Error( "%s:\nno prototype track", processSignature );
        ebs_ObjectPtr newL = prototypeL->clone();
        vtr_Track& trackL = static_cast< vtr_Track& >( *newL );
        trackL.init( &detectorA, imageA, graphsE[ iL ], confidencesE[ iL ], frameL,
                     nextIdE );
        // Only a started track joins: one that failed would stop every frame.
        tracksE.append( newL );
        // Advanced only after a successful init, so a failed one uses up no id. The wrap goes to 0
        // because report marks faces without a track by -1.
        nextIdE = nextIdE == 2147483647 ? 0 : nextIdE + 1;
        if( sharedE != nullptr ) trackL.attachSharedData( *sharedE );
    }
}

void vtr_MultiTracker::removeDuplicates() const
{
    for( int32 iL = 0; iL < tracksE.count(); ++iL )
    {
        // New tracks are appended at the end, so of two equal faces the older track survives with
        // its id. After a removal the next track has moved to jL, which therefore must not
        // advance.
        int32 jL = iL + 1;
        while( jL < tracksE.count() )
        {
            const egp_SpatialGraph& firstL = trackAt( iL ).graph();
            const egp_SpatialGraph& laterL = trackAt( jL ).graph();
            // Graphs of other sizes are other faces (a filter may redraw
            // its own shape).
            if( firstL.nodeCount() == laterL.nodeCount() && vtr_plainSim( firstL, laterL ) > identityGraphSimThrE )
                tracksE.remove( jL );
            else ++jL;
        }
    }
}

void vtr_MultiTracker::report( vde_Detector& detectorA, const eim_Image& imageA,
                               vde_TrackInfoArr& infoArrA ) const
{
    if( tracksE.count() > 0 )
    {
        // Has to come before the array is sized, as it may shorten the list.
        removeDuplicates();
        infoArrA.size( tracksE.count() );
        for( int32 kL = 0; kL < tracksE.count(); ++kL ) trackAt( kL ).trackInfo( infoArrA[ kL ] );
        return;
    }
    infoArrA.size( detectionsE.size() );
    for( int32 iL = 0; iL < detectionsE.size(); ++iL )
    {
        vde_TrackInfo& infoL = infoArrA[ iL ];
        infoL.idE = -1;
        infoL.confE = 0;
        if( !detectorA.detectionToGraph( detectionsE[ iL ], imageA, infoL.graphE, &infoL.confE ) )
        {
            // Without a graph the detection's activity serves as the confidence, and the graph is
            // emptied so that nothing from an earlier call remains in the caller's element.
            infoL.graphE.free();
            infoL.confE = detectionsE[ iL ].actE;
        }
    }
}
