/*
 * Follows a face by warping each frame into a small square patch and comparing Gabor jets there.
 * init builds the patch frame from the reference graph, fits the first frame-to-patch map and
 * takes the reference jets; process warps with the current map, moves the points, folds their
 * common motion back into the map and carries the graph of init into the new frame. Both work on
 * shared mutable state, which init must fill before process can follow anything. Assignment and
 * streaming handle the configuration alone and leave that state as it is.
 */
#include "v_Tracker/Flow.h"

#include <cmath>

#include "GraphPoints/GraphFit.h"
#include "Image/SegmLCByteImage.h"
#include "Image/Warp.h"
#include "v_Detector/Pose.h"
#include "v_Tracker/Fields.h"

namespace
{

constexpr int32 gaborFlowVersion = 102;
// The warp's threshold above which a shrinking map first halves the frame.
constexpr float warpScaleThreshold = 2.0f;

const char* const readSignatureS = "esm_InStream& vtr_GaborFlow::read( esm_InStream& inA )";
const char* const assignSignatureS = "vtr_GaborFlow& vtr_GaborFlow::operator=( const vtr_GaborFlow& flowA )";

} // namespace

// ================================================================ vtr_Flow

void vtr_Flow::attachSharedData( const ebs_Object& )
{
}

void vtr_Flow::detachSharedData( const ebs_Object& )
{
}

// ================================================================ vtr_GaborFlow

vtr_GaborFlow::vtr_GaborFlow( const vtr_GaborFlow& flowA ) : ert_RefCounter(), vde_Kind()
{
    operator=( flowA );
}

vtr_GaborFlow& vtr_GaborFlow::operator=( const vtr_GaborFlow& flowA )
{
    if( &flowA == this ) return *this;
    // Width 0 passes here although read refuses it, because a flow that is not configured yet must
    // stay copyable; init makes the stricter check.
    if( flowA.workWidthE < 0 ) throw ert_Error( "%s:\nwork width %i is negative", assignSignatureS, flowA.workWidthE );
    if( flowA.dispIterationsE < 0 )
        throw ert_Error( "%s:\ndisp iterations %i is negative", assignSignatureS, flowA.dispIterationsE );
    gaborParamE = flowA.gaborParamE;
    refGraphE = flowA.refGraphE;
    refDistanceE = flowA.refDistanceE;
    workWidthE = flowA.workWidthE;
    yOffsE = flowA.yOffsE;
    initClusterE = flowA.initClusterE;
    dispIterationsE = flowA.dispIterationsE;
    simThrE = flowA.simThrE;
    confOffsetE = flowA.confOffsetE;
    trackTypeE = flowA.trackTypeE;
    filterWarpCoordAdjustE = flowA.filterWarpCoordAdjustE;
    return *this;
}

esm_OutStream& vtr_GaborFlow::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), gaborFlowVersion );
    vtr_writeObject( outA, "gabor param =     ", gaborParamE );
    vtr_writeRef( outA, "ref graph =       ", refGraphE );
    vtr_writeObject( outA, "ref distance =    ", refDistanceE );
    vtr_writeField( outA, "work width =      ", workWidthE );
    vtr_writeField( outA, "y offs =          ", yOffsE );
    vtr_writeObject( outA, "init cluster =    ", initClusterE );
    vtr_writeField( outA, "disp iterations = ", dispIterationsE );
    vtr_writeField( outA, "sim thr =         ", simThrE );
    vtr_writeField( outA, "conf offset =     ", confOffsetE );
    // The kind by name in text, as int32 in binary.
    vtr_writeLabel( outA, "track type =      " );
    if( outA.ascii() ) outA << trackTypeE;
    else outA.write( int32( trackTypeE ) );
    vtr_endField( outA );
    vtr_writeField( outA, "filter warp coord adjust = ", filterWarpCoordAdjustE );
    return outA;
}

esm_InStream& vtr_GaborFlow::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    const int32 versionL = ebs_version( inA, classId(), gaborFlowVersion );
    // This call only consumes the repeated record, so that the next read starts at the gabor
    // param; versionL keeps the first answer.
    if( versionL == 100 && !inA.ascii() ) ebs_version( inA, classId(), gaborFlowVersion );
    // Into a copy, so that a refused read leaves the flow as it was.
    vtr_GaborFlow readL;
    vtr_expectLabel( inA, "gabor param =" );
    inA >> readL.gaborParamE;
    vtr_expectLabel( inA, "ref graph =" );
    readL.refGraphE.read( inA );
    vtr_expectLabel( inA, "ref distance =" );
    if( versionL > 100 ) inA >> readL.refDistanceE;
    else
    {
        float valueL = 0;
        inA.read( valueL );
        readL.refDistanceE.set( 0, 1, valueL );
    }
    vtr_expectLabel( inA, "work width =" );
    inA.read( readL.workWidthE );
    if( readL.workWidthE < 1 ) inA.parseError( "%s:\nwork width %i is below 1", readSignatureS, readL.workWidthE );
    vtr_expectLabel( inA, "y offs =" );
    inA.read( readL.yOffsE );
    vtr_expectLabel( inA, "init cluster =" );
    inA >> readL.initClusterE;
    vtr_expectLabel( inA, "disp iterations =" );
    inA.read( readL.dispIterationsE );
    if( readL.dispIterationsE < 0 )
        inA.parseError( "%s:\ndisp iterations %i is negative", readSignatureS, readL.dispIterationsE );
    vtr_expectLabel( inA, "sim thr =" );
    inA.read( readL.simThrE );
    vtr_expectLabel( inA, "conf offset =" );
    inA.read( readL.confOffsetE );
    if( versionL > 100 )
    {
        vtr_expectLabel( inA, "track type =" );
        if( inA.ascii() ) inA >> readL.trackTypeE;
        else
        {
            int32 typeL = 0;
            inA.read( typeL );
            if( typeL < ets_IDENTITY || typeL > ets_RIGID_MIRROR_L2 )
                inA.parseError( "%s:\ntrack type %i is no fit kind", readSignatureS, typeL );
            readL.trackTypeE = ets_AltType( typeL );
        }
    }
    if( versionL > 101 )
    {
        vtr_expectLabel( inA, "filter warp coord adjust =" );
        inA.read( readL.filterWarpCoordAdjustE );
    }
    // Reached once each field has been accepted. Maps, jets and points of a face being followed
    // stay, so init has to run again to bring them in line with the new configuration.
    operator=( readL );
    return inA;
}

const eim_ByteImage& vtr_GaborFlow::frameOf( const eim_Image& imageA, const char* signatureA )
{
    if( const eim_ByteImage* byteL = ebs_cast< eim_ByteImage >( &imageA ) ) return *byteL;
    if( const eim_SegmLCByteImage* frameL = ebs_cast< eim_SegmLCByteImage >( &imageA ) ) return frameL->yImage();
    throw ert_Error( "%s:\neim_ByteImage or eim_SegmLCByteImage required", signatureA );
}

void vtr_GaborFlow::warp( const eim_ByteImage& frameA ) const
{
    // Reads currentMapE, so the caller sets the map first. The cue image must be rebuilt after
    // each new work image, or the points would be compared with the previous frame.
    eim_filterWarp( workImageE, frameA, currentMapE, workWidthE, workWidthE, warpBufferE, warpScaleThreshold, true,
                    filterWarpCoordAdjustE );
    cueImageE.init( workImageE, gaborParamE );
}

void vtr_GaborFlow::init( const eim_Image& imageA, const egp_SpatialGraph& inGraphA ) const
{
    static const char* const signatureL =
        "void vtr_GaborFlow::init( const eim_Image& imageA, const egp_SpatialGraph& inGraphA ) const";
    // The checks and the fit come before any state of the followed face changes, so an error up to
    // there leaves the flow on its earlier face. Only patchGraphE, which is scratch, has been
    // overwritten by then.
    const eim_ByteImage& frameL = frameOf( imageA, signatureL );
    if( workWidthE < 1 ) throw ert_Error( "%s:\nwork width %i is below 1", signatureL, workWidthE );
    if( refGraphE.isNull() ) throw ert_Error( "%s:\nreference graph missing", signatureL );
    const egp_SpatialGraph& refL =
        static_cast< const egp_SpatialGraph& >( refGraphE.object( egp_SpatialGraph::staticClassId() ) );

    // The patch frame: the reference turned in depth like the face but kept
    // upright, at the reference distance, centred at (h, h + y offs, 0).
    patchGraphE.copySpatial( refL );
    ets_Float3DVec poseL = vde_poseVec( inGraphA.principalMatE, vde_EULER_ROLL_TILT_PAN );
    poseL.zE = 0;
    patchGraphE.transformAround( vde_poseMat( poseL, vde_EULER_ROLL_TILT_PAN ), patchGraphE.center(), patchGraphE );
    // A graph measuring 80 for a reference value of 40 is scaled by 0.5 about its centre. A
    // measure of 0 gives infinity or NaN, which the check below refuses.
    const float measuredL = refDistanceE.distance( patchGraphE );
    const float scaleL = refDistanceE.valueE / measuredL;
    if( scaleL == 0 || !std::isfinite( scaleL ) )
        throw ert_Error( "%s:\nthe reference graph measures %g, which cannot be scaled to the reference distance %g",
                         signatureL, double( measuredL ), double( refDistanceE.valueE ) );
    patchGraphE.scaleAround( scaleL, patchGraphE.center(), patchGraphE );
    // For work width 128 and y offs 8, h is 64 and the graph's centre goes to (64, 72, 0).
    const float halfL = float( workWidthE >> 1 );
    const ets_Float3DVec centreL = patchGraphE.center();
    patchGraphE.translate( ets_Float3DVec( halfL - centreL.xE, halfL + float( yOffsE ) - centreL.yE, -centreL.zE ) );
    const ets_Float2DAlt initL = egp_commonNodeFit( inGraphA, patchGraphE, ets_RIGID_MIRROR );

    // A failed warp or jet leaves the flow without a face.
    initialisedE = false;
    inGraphE.copySpatial( inGraphA );
    initMapE = initL;
    currentMapE = initL;
    warp( frameL );
    currentClusterE = initClusterE;
    // Both jet sets start equal: referenceJetsE then stays fixed as the measure of confidence,
    // while currentJetsE is renewed by each process call.
    cueImageE.extractCues( currentClusterE, referenceJetsE );
    currentJetsE = referenceJetsE;
    initialisedE = true;
}

float vtr_GaborFlow::process( const eim_Image& imageA, egp_SpatialGraph& outGraphA ) const
{
    static const char* const signatureL =
        "float vtr_GaborFlow::process( const eim_Image& imageA, egp_SpatialGraph& outGraphA ) const";
    const eim_ByteImage& frameL = frameOf( imageA, signatureL );
    if( !initialisedE ) return 0;
    warp( frameL );

    // Each point follows its jet of the previous frame.
    const int32 countL = currentClusterE.size();
    oldMatchesE.size( 0 );
    newMatchesE.size( 0 );
    movedE.size( countL );
    foundE.size( countL );
    for( int32 iL = 0; iL < countL; ++iL )
    {
        // Each pass measures the displacement at the place reached so far, so later passes refine
        // the first. simL ends as the last call's similarity; with no iterations it stays 0, and
        // the point counts as found just when simThrE is 0 or below.
        ets_Float2DVec pointL = currentClusterE[ iL ];
        ets_Float2DVec stepL( 0, 0 );
        float simL = 0;
        for( int32 kL = 0; kL < dispIterationsE; ++kL )
        {
            simL = cueImageE.disp( currentJetsE.cue( iL ), pointL.xE, pointL.yE, stepL );
            pointL += stepL;
        }
        movedE[ iL ] = pointL;
        foundE[ iL ] = simL >= simThrE;
        if( foundE[ iL ] )
        {
            oldMatchesE.append( currentClusterE[ iL ] );
            newMatchesE.append( pointL );
        }
    }
    // The found points carry the others.
    ets_Float2DAlt motionL;
    // With fewer than 3 matches the identity stays and points not found keep their places.
    // Otherwise they move with the found ones: if those all shift by (4, 1), so does a lost one.
    motionL.setIdentity();
    if( oldMatchesE.size() >= 3 ) motionL = oldMatchesE.alt( newMatchesE, ets_RIGID );
    for( int32 iL = 0; iL < countL; ++iL )
        currentClusterE[ iL ] = foundE[ iL ] ? movedE[ iL ] : motionL.map( currentClusterE[ iL ] );
    // Taken before the points are folded back, since cueImageE shows this frame through the old
    // map. The confidence below depends on the same order.
    cueImageE.extractCues( currentClusterE, currentJetsE );

    // How well the face still matches its first appearance.
    float sumL = 0;
    ets_Float2DVec unusedL;
    for( int32 iL = 0; iL < countL; ++iL )
        sumL += cueImageE.disp( referenceJetsE.cue( iL ), currentClusterE[ iL ].xE, currentClusterE[ iL ].yE, unusedL );
    // Similarities of 0.9, 0.8 and 0.7 with an offset of -0.5 give 0.8 - 0.5 = 0.3. An empty
    // cluster answers 0 without the offset.
    const float confidenceL = countL > 0 ? sumL / float( countL ) + confOffsetE : 0.0f;

    // Fold the points back onto the init cluster, into the current map.
    const ets_Float2DAlt backL = currentClusterE.alt( initClusterE, trackTypeE );
    currentMapE = backL * currentMapE;
    for( int32 iL = 0; iL < countL; ++iL ) currentClusterE[ iL ] = backL.map( currentClusterE[ iL ] );

    // The motion since init, from frame to frame coordinates.
    ets_Float2DAlt sinceL = currentMapE;
    // The right factor applies first: from the frame of init to the patch, then by the inverse to
    // the current frame. A copy is inverted because the next frame still needs currentMapE.
    sinceL.invert();
    sinceL = sinceL * initMapE;
    const float detL = sinceL.matE.det();
    ets_Float3DAlt motion3L;
    motion3L.set( sinceL );
    // A uniform growth by 1.5 has determinant 2.25, so depth is scaled by 1.5 as well.
    motion3L.matE.zzE = detL > 0 ? std::sqrt( detL ) : 0.0f;
    outGraphA.transform( motion3L, inGraphE );
    return confidenceL;
}
