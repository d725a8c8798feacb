/*
 * Finds a graph's nodes in a byte image with an 8-bit network. process validates the stored
 * fields, has createSample warp the image onto the posed reference graph, turns the sample into
 * network input with createFImage, runs the net and lets fitNode reduce each id's heat map to a
 * mean and an information matrix, which it carries back into image coordinates and adds to the
 * detection. Sample, cluster, posed graph, images and stack are work objects kept between calls,
 * and a new pass overwrites them. The id array fixes the order of the maps, so entry i of the map
 * array belongs to id i and to heat map i.
 */
#include "v_IntNet/Int8NetDetector.h"

#include <cmath>
#include <utility>

#include "Basic/InStream.h"
#include "Basic/KeyedSet.h"
#include "Basic/OutStream.h"
#include "GraphPoints/GraphFit.h"
#include "Image/Warp.h"
#include "v_Detector/Pose.h"
#include "v_Tracker/Fields.h"

namespace
{

// The version that write stores. read compares the stored version with 100 to decide whether the
// last field is present, so a field added later needs a higher version and a test of its own
// there.
constexpr int32 detectorVersion = 101;

// The sample's warp: bilinear, pre-shrunk beyond a source step of 3.
constexpr float warpScaleThreshold = 3.0f;

// checkedNet raises under this signature too, as it does its checks on behalf of process.
constexpr const char* processSignatureS = "float vin_Int8NetDetector::process( const eim_Image& imageA, const "
                                          "egp_SpatialGraph& graphA, vtp_Detection& detectionA ) const";
constexpr const char* sampleSignatureS =
    "ets_Float2DAlt vin_Int8NetDetector::createSample( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
    "const vin_ImageSize& sizeA, const ets_Float2DMat& matA, eim_ByteImage& sampleA, ege_Cluster2D& clusterA ) const";
constexpr const char* fitSignatureS = "vin_NodeFit vin_Int8NetDetector::fitNode( const vin_Int8Image& heatMapsA, int32 "
                                      "indexA, const ets_Float2DVec& priorA ) const";

// Entry iA of alt arr, checked before.
const ets_Float2DAlt& altOf( const ebs_ObjectArr& arrA, int32 iA )
{
    // The cast is dereferenced without a test, so checkedNet must have accepted the array before
    // this is called.
    return *ebs_cast< ets_Float2DAlt >( arrA[ iA ].objectPtr() );
}

bool finite( const ets_Float2DAlt& altA )
{
    return std::isfinite( altA.matE.xxE ) && std::isfinite( altA.matE.xyE ) && std::isfinite( altA.matE.yxE ) &&
           std::isfinite( altA.matE.yyE ) && std::isfinite( altA.vecE.xE ) && std::isfinite( altA.vecE.yE );
}

// A finite map with a finite inverse (its determinant neither 0 nor beyond
// the float range).
bool invertible( const ets_Float2DAlt& altA )
{
    // The inverse is tested as well as the determinant, because a nonzero determinant is not
    // enough. With a matrix of xx = 1e-39, yy = 1 and zeros elsewhere, the determinant is a
    // nonzero denormal float, but the inverse would need xx = 1e39, which is above the float
    // range.
    ets_Float2DAlt inverseL = altA;
    inverseL.invert();
    const float detL = altA.matE.det();
    return finite( altA ) && detL != 0.0f && std::isfinite( detL ) && finite( inverseL );
}

const egp_SpatialGraph& refGraphOf( const ebs_ObjectRef& refA )
{
    return *ebs_cast< egp_SpatialGraph >( &refA.object( egp_SpatialGraph::staticClassId() ) );
}

// Whether two or more of the graph's nodes at the indices are given and all
// lie on one point in xy: the fit then has no scale to find.
bool coincide( const egp_SpatialGraph& graphA, const ert_TmplArr< int32 >& indicesA )
{
    // No common node, or just one, is not counted as coinciding; createSample then leaves the
    // decision to the test of the fitted map.
    if( indicesA.size() < 2 ) return false;
    const ets_Float3DVec& firstL = graphA.position( indicesA[ 0 ] );
    for( int32 iL = 1; iL < indicesA.size(); ++iL )
    {
        const ets_Float3DVec& pL = graphA.position( indicesA[ iL ] );
        // Exact comparison with the first node is enough, since equality to one point makes all
        // the points equal. z is left out because the fit takes place in the image plane.
        if( pL.xE != firstL.xE || pL.yE != firstL.yE ) return false;
    }
    return true;
}

// Puts the plane matrix into the upper left block and leaves z unchanged, so that it can be
// multiplied with the 3D pose.
ets_Float3DMat lifted( const ets_Float2DMat& matA )
{
    return ets_Float3DMat( matA.xxE, matA.xyE, 0, matA.yxE, matA.yyE, 0, 0, 0, 1 );
}

// The name is written quoted because read takes it back with readQuoted.
void writeName( esm_OutStream& outA, const ebs_String& nameA )
{
    vtr_writeLabel( outA, "name = " );
    nameA.writeQuoted( outA );
    vtr_endField( outA );
}

} // namespace

// ================================================================ network input

vin_Int8Image& vin_NetDetector::createFImage( const eim_ByteImage& sampleA, int32 xOffsA, int32 yOffsA,
                                              const vin_ImageSize& sizeA, vin_Int8Image& fImageA )
{
    const char* signatureL = "vin_Int8Image& vin_NetDetector::createFImage( const eim_ByteImage& sampleA, int32 xOffsA, "
                             "int32 yOffsA, const vin_ImageSize& sizeA, vin_Int8Image& fImageA )";
    if( sizeA.wE < 0 || sizeA.hE < 0 )
        throw ert_Error( "%s:\nsize (%i,%i) is negative", signatureL, sizeA.wE, sizeA.hE );
    // The sums are taken in 64 bits, so an offset near the int32 limit cannot wrap round and pass
    // the test. The rows read below rely on this check, as they are addressed by plain pointers.
    if( xOffsA < 0 || yOffsA < 0 || int64( xOffsA ) + sizeA.wE > sampleA.width() ||
        int64( yOffsA ) + sizeA.hE > sampleA.height() )
        throw ert_Error( "%s:\noffset (%i,%i) out of range", signatureL, xOffsA, yOffsA );
    fImageA.size( sizeA.wE, sizeA.hE );
    // With exponent -7 a byte b stands for ( b - 128 ) / 128: 0 gives -1, 128 gives 0 and 255
    // gives 127 / 128. The exponent and the subtraction of 128 below belong together; changing one
    // alone changes the values the net sees.
    fImageA.expE = -7;
    for( int32 rL = 0; rL < sizeA.hE; ++rL )
    {
        const uint8* srcL = sampleA.row( yOffsA + rL ) + xOffsA;
        int8* dstL = fImageA.row( rL );
        for( int32 cL = 0; cL < sizeA.wE; ++cL ) dstL[ cL ] = int8( int32( srcL[ cL ] ) - 128 );
    }
    return fImageA;
}

// ================================================================ construction and assignment

vin_Int8NetDetector::vin_Int8NetDetector()
{
    // The reference distance starts at 0, which createSample refuses as a scale, so a new detector
    // needs a real distance before it can make samples.
    refDistanceE.set( 0, 1, 0.0f );
}

// The bases are default-constructed instead of copied, and the assignment then brings over the
// stored fields. The work objects start fresh.
vin_Int8NetDetector::vin_Int8NetDetector( const vin_Int8NetDetector& detectorA ) : ert_RefCounter(), ebs_Class()
{
    operator=( detectorA );
}

vin_Int8NetDetector& vin_Int8NetDetector::operator=( const vin_Int8NetDetector& detectorA )
{
    // Copies the stored fields and leaves out the work objects, which each pass refills. A new
    // stored field has to be added here as well as in write and in both halves of read.
    if( this == &detectorA ) return *this;
    nameE = detectorA.nameE;
    poseEstimatorE = detectorA.poseEstimatorE;
    refGraphE = detectorA.refGraphE;
    refDistanceE = detectorA.refDistanceE;
    netE = detectorA.netE;
    oneActE = detectorA.oneActE;
    zeroActE = detectorA.zeroActE;
    idArrE = detectorA.idArrE;
    altArrE = detectorA.altArrE;
    inputStdDevE = detectorA.inputStdDevE;
    inputActivityE = detectorA.inputActivityE;
    precisionE = detectorA.precisionE;
    allowMirroringE = detectorA.allowMirroringE;
    filterWarpCoordAdjustE = detectorA.filterWarpCoordAdjustE;
    return *this;
}

ebs_Object& vin_Int8NetDetector::operator=( const ebs_Object& objectA )
{
    const ebs_ObjectSSet* setL = ebs_cast< ebs_ObjectSSet >( &objectA );
    // Anything that is not a keyed set goes to the class's general assignment; a set is taken as a
    // list of parameters to change.
    if( setL == nullptr ) return ebs_Class::operator=( objectA );
    // Converted first, so that a value the set refuses changes nothing.
    float stdDevL = inputStdDevE, activityL = inputActivityE, precisionL = precisionE;
    bool mirroringL = allowMirroringE;
    // A key missing from the set leaves its value as it is, so a set holding only "precision"
    // changes the precision and nothing else.
    const auto numberL = [ setL ]( const char* keyA, float& valueA ) {
        const ebs_String keyL( keyA );
        if( setL->index( keyL ) >= 0 ) valueA = float( setL->toDouble( keyL ) );
    };
    numberL( "input std dev", stdDevL );
    numberL( "input activity", activityL );
    numberL( "precision", precisionL );
    const ebs_String mirroringKeyL( "allow mirroring" );
    if( setL->index( mirroringKeyL ) >= 0 ) mirroringL = setL->toBool( mirroringKeyL );
    inputStdDevE = stdDevL;
    inputActivityE = activityL;
    precisionE = precisionL;
    allowMirroringE = mirroringL;
    return *this;
}

// ================================================================ stored form

esm_OutStream& vin_Int8NetDetector::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    // The order of the fields below is part of the format, since read expects the labels one after
    // another in the same order.
    ebs_writeVersion( outA, classId(), detectorVersion );
    writeName( outA, nameE );
    vtr_writeRef( outA, "pose estimator =  ", poseEstimatorE );
    vtr_writeRef( outA, "ref graph =       ", refGraphE );
    vtr_writeObject( outA, "ref distance =    ", refDistanceE );
    vtr_writeRef( outA, "net =             ", netE );
    vtr_writeField( outA, "one act =         ", oneActE );
    vtr_writeField( outA, "zero act =        ", zeroActE );
    vtr_writeObject( outA, "id arr =          ", idArrE );
    vtr_writeObject( outA, "alt arr =         ", altArrE );
    vtr_writeField( outA, "input std dev =   ", inputStdDevE );
    vtr_writeField( outA, "input activity =  ", inputActivityE );
    vtr_writeField( outA, "precision =       ", precisionE );
    vtr_writeField( outA, "allow mirroring = ", allowMirroringE );
    vtr_writeField( outA, "filter warp coord adjust = ", filterWarpCoordAdjustE );
    return outA;
}

esm_InStream& vin_Int8NetDetector::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    const int32 versionL = ebs_version( inA, classId(), detectorVersion );
    // Into a detector aside, so that a refused read leaves this one as it was.
    vin_Int8NetDetector readL;
    vtr_expectLabel( inA, "name =" );
    readL.nameE.readQuoted( inA );
    vtr_expectLabel( inA, "pose estimator =" );
    readL.poseEstimatorE.read( inA );
    vtr_expectLabel( inA, "ref graph =" );
    readL.refGraphE.read( inA );
    vtr_expectLabel( inA, "ref distance =" );
    inA >> readL.refDistanceE;
    vtr_expectLabel( inA, "net =" );
    readL.netE.read( inA );
    vtr_expectLabel( inA, "one act =" );
    inA.read( readL.oneActE );
    vtr_expectLabel( inA, "zero act =" );
    inA.read( readL.zeroActE );
    vtr_expectLabel( inA, "id arr =" );
    inA >> readL.idArrE;
    vtr_expectLabel( inA, "alt arr =" );
    inA >> readL.altArrE;
    vtr_expectLabel( inA, "input std dev =" );
    inA.read( readL.inputStdDevE );
    vtr_expectLabel( inA, "input activity =" );
    inA.read( readL.inputActivityE );
    vtr_expectLabel( inA, "precision =" );
    inA.read( readL.precisionE );
    vtr_expectLabel( inA, "allow mirroring =" );
    inA.read( readL.allowMirroringE );
    // A stream of version 100 ends before this field. The value then comes from the default of the
    // detector read aside, not from what this detector held before.
    if( versionL > 100 )
    {
        vtr_expectLabel( inA, "filter warp coord adjust =" );
        inA.read( readL.filterWarpCoordAdjustE );
    }
    // Everything that reads from the stream lies above this line. The contents are not validated
    // here: a detector with an empty id array or unsuitable maps can be read, and checkedNet
    // refuses it when process runs.
    nameE = std::move( readL.nameE );
    poseEstimatorE = std::move( readL.poseEstimatorE );
    refGraphE = std::move( readL.refGraphE );
    netE = std::move( readL.netE );
    refDistanceE = readL.refDistanceE;
    oneActE = readL.oneActE;
    zeroActE = readL.zeroActE;
    idArrE = std::move( readL.idArrE );
    altArrE = std::move( readL.altArrE );
    inputStdDevE = readL.inputStdDevE;
    inputActivityE = readL.inputActivityE;
    precisionE = readL.precisionE;
    allowMirroringE = readL.allowMirroringE;
    filterWarpCoordAdjustE = readL.filterWarpCoordAdjustE;
    return inA;
}

// ================================================================ queries

bool vin_Int8NetDetector::allowMirroring() const
{
    return allowMirroringE;
}

int32 vin_Int8NetDetector::idCount() const
{
    return idArrE.size();
}

int32 vin_Int8NetDetector::id( int32 indexA ) const
{
    if( indexA < 0 || indexA >= idArrE.size() )
        throw ert_RangeError( "%s:\nindex %i is outside the %i ids", "int32 vin_Int8NetDetector::id( int32 indexA ) const",
                              indexA, idArrE.size() );
    return idArrE[ indexA ];
}

// ================================================================ checks

void vin_Int8NetDetector::checkIds( const egp_SpatialGraph& refA, const char* signatureA ) const
{
    // Stops at the first id without a node. The caller passes its own signature, so that the error
    // names the method that was called.
    for( int32 iL = 0; iL < idArrE.size(); ++iL )
        if( refA.nodeIndex( idArrE[ iL ] ) < 0 )
            throw ert_Error( "%s:\nnode id '%i' is not part of the reference graph", signatureA, idArrE[ iL ] );
}

// Runs at the start of every process call, since the fields can change between calls by reading or
// assignment. What follows in process relies on it: altOf on the class of the entries, fitNode on
// a nonempty id array and on the order of the two activities.
const vin_Int8Net& vin_Int8NetDetector::checkedNet() const
{
    const vin_Int8Net& netL = *ebs_cast< vin_Int8Net >( &netE.object( vin_Int8Net::staticClassId() ) );
    const egp_SpatialGraph& refL = refGraphOf( refGraphE );
    const int32 nL = idArrE.size();
    // Must come before the remainder is taken below, which would otherwise divide by zero.
    if( nL == 0 ) throw ert_Error( "%s:\nid arr is empty", processSignatureS );
    if( altArrE.size() != nL )
        throw ert_Error( "%s:\nalt arr holds %i maps for %i ids", processSignatureS, altArrE.size(), nL );
    for( int32 iL = 0; iL < nL; ++iL )
    {
        const ebs_Object* objectL = altArrE[ iL ].objectPtr();
        const ets_Float2DAlt* altL = ebs_cast< ets_Float2DAlt >( objectL );
        // An entry without an object and an entry of another class both end up here; the message
        // tells them apart.
        if( altL == nullptr )
            throw ert_Error( "%s:\nentry %i of alt arr (%s) is not an ets_Float2DAlt", processSignatureS, iL,
                             objectL == nullptr ? "no object" : objectL->classId().name() );
        if( !invertible( *altL ) )
            throw ert_Error( "%s:\nentry %i of alt arr is singular or not finite", processSignatureS, iL );
    }
    checkIds( refL, processSignatureS );
    const int32 widthL = netL.rArea().wE;
    // The maps lie interleaved in the output, one element per id in turn, so the width must divide
    // evenly: a width of 12 with 3 ids gives maps of 4 columns.
    if( widthL % nL != 0 )
        throw ert_Error( "%s:\nthe net's output width (%i) is not a multiple of the id count (%i)", processSignatureS,
                         widthL, nL );
    // Written as a negated comparison so that a NaN in either activity is refused too. fitNode
    // divides by the difference of the two, which this keeps above zero.
    if( !( oneActE > zeroActE ) )
        throw ert_Error( "%s:\none act (%g) is not above zero act (%g)", processSignatureS, double( oneActE ),
                         double( zeroActE ) );
    return netL;
}

// ================================================================ sample

ets_Float2DAlt vin_Int8NetDetector::createSample( const eim_Image& imageA, const egp_SpatialGraph& graphA,
                                                  const vin_ImageSize& sizeA, const ets_Float2DMat& matA,
                                                  eim_ByteImage& sampleA, ege_Cluster2D& clusterA ) const
{
    // Returns the map from image to sample coordinates and fills clusterA with the expected
    // position of each id in the sample, in the order of the id array. process uses the positions
    // as priors for the fits and the map to bring the results back.
    const eim_ByteImage* imageL = ebs_cast< eim_ByteImage >( &imageA );
    if( imageL == nullptr )
        throw ert_Error( "%s:\nimageA (%s) must be eim_ByteImage", sampleSignatureS, imageA.classId().name() );
    if( sizeA.wE < 0 || sizeA.hE < 0 )
        throw ert_Error( "%s:\nthe sample size (%i,%i) is negative", sampleSignatureS, sizeA.wE, sizeA.hE );
    const egp_SpatialGraph& refL = refGraphOf( refGraphE );
    checkIds( refL, sampleSignatureS );

    // A work copy is posed and scaled, so the stored reference graph stays as it is.
    refE = refL;
    const float distanceL = refDistanceE.distance( refE );
    // Scales the graph so that its two reference nodes end up at the stored distance: if they
    // measure 50 and the stored value is 100, the scale is 2. A measured distance of 0 gives an
    // infinity or NaN here, which the next test refuses.
    const float scaleL = refDistanceE.valueE / distanceL;
    if( !( distanceL > 0 ) || scaleL == 0 || !std::isfinite( scaleL ) )
        throw ert_Error( "%s:\nthe reference graph measures %g between nodes %i and %i, which cannot be scaled to %g",
                         sampleSignatureS, double( distanceL ), refDistanceE.id1E, refDistanceE.id2E,
                         double( refDistanceE.valueE ) );

    // The pose without its roll: in-plane rotation reaches the sample through
    // the fit only.
    if( !poseEstimatorE.isNull() )
        throw ert_Error( "%s:\nthe pose estimator (%s) cannot be run: the library implements no pose estimator",
                         sampleSignatureS, poseEstimatorE.objectPtr()->classId().name() );
    ets_Float3DVec poseL = vde_poseVec( graphA.principalMatE, vde_EULER_ROLL_TILT_PAN );
    poseL.zE = 0;
    // Read from right to left: the graph is scaled, turned into the pose, and then changed in the
    // plane by matA. process passes the identity for matA.
    const ets_Float3DMat mL = lifted( matA ) * vde_poseMat( poseL, vde_EULER_ROLL_TILT_PAN ) * scaleL;
    refE.transformAround( mL, ets_Float3DVec(), refE );

    ets_Float2DAlt altL = egp_commonNodeFit( graphA, refE, ets_RIGID_MIRROR );
    egp_commonNodeIndices( graphA, refE, graphIndicesE, refIndicesE );
    // The graph's own nodes are tested before the fitted map, since nodes on a single point can
    // determine no scale whatever map the fit returns.
    if( coincide( graphA, graphIndicesE ) || !invertible( altL ) )
        throw ert_Error( "%s:\nthe graph's nodes coincide or do not map onto the reference graph", sampleSignatureS );

    const int32 nL = idArrE.size();
    clusterA.size( nL );
    for( int32 iL = 0; iL < nL; ++iL )
    {
        const int32 indexL = graphA.nodeIndex( idArrE[ iL ] );
        // A node the graph has is carried over by the fit. For a missing one the posed reference
        // graph stands in; its position is already in the fit's target coordinates, so the map
        // must not be applied to it. checkIds has made sure that the reference graph holds the id.
        if( indexL >= 0 )
        {
            const ets_Float3DVec& pL = graphA.position( indexL );
            clusterA[ iL ] = altL.map( ets_Float2DVec( pL.xE, pL.yE ) );
        }
        else
        {
            const ets_Float3DVec& pL = refE.position( refE.nodeIndex( idArrE[ iL ] ) );
            clusterA[ iL ] = ets_Float2DVec( pL.xE, pL.yE );
        }
    }
    // Moves the cluster's centre to the middle of the sample: for a 64 by 48 sample and a centre
    // at (10, 20) the shift is (22, 4). The cluster and the map must get the same shift, or the
    // priors would no longer match the pixels.
    const ets_Float2DVec shiftL =
        ets_Float2DVec( float( sizeA.wE ) * 0.5f, float( sizeA.hE ) * 0.5f ) - clusterA.center();
    clusterA.translate( shiftL );
    altL.vecE += shiftL;

    // Has to follow the shift, so that the pixels are drawn with the same map that is returned.
    eim_filterWarp( sampleA, *imageL, altL, sizeA.wE, sizeA.hE, warpBufferE, warpScaleThreshold, true,
                    filterWarpCoordAdjustE );
    return altL;
}

// ================================================================ node fit

vin_NodeFit vin_Int8NetDetector::fitNode( const vin_Int8Image& heatMapsA, int32 indexA,
                                          const ets_Float2DVec& priorA ) const
{
    // Computes the weighted mean and covariance of the element positions in one heat map, with the
    // prior entering as if it were already observed. The information matrix is the inverse
    // covariance times the precision. priorA must be in heat map coordinates, where an element's
    // position is its column and row index.
    const int32 nL = idArrE.size();
    // This also refuses every index when there are no ids, so the remainder below never divides by
    // zero.
    if( indexA < 0 || indexA >= nL )
        throw ert_RangeError( "%s:\nindex %i is outside the %i ids", fitSignatureS, indexA, nL );
    if( heatMapsA.width() % nL != 0 )
        throw ert_RangeError( "%s:\nthe heat maps' width (%i) is not a multiple of the id count (%i)", fitSignatureS,
                              heatMapsA.width(), nL );

    // The weight of every element value: v = q 2^e - z where positive.
    const double factorL = vin_pow2( heatMapsA.expE );
    const double zeroL = zeroActE, rangeL = ( double( oneActE ) - zeroL ) * 16.0;
    // One table entry for each possible element, indexed by q + 128, so the loop over the map
    // needs only a lookup.
    double weightsL[ 256 ];
    for( int32 qL = -128; qL < 128; ++qL )
    {
        // Zero is handled apart because 0 times an infinite factor would be NaN. For exponent -7,
        // zero act 0 and one act 1, q = 64 gives v = 0.5 and the weight 0.5 * 9 / 16 = 0.28125. An
        // element whose value equals one act weighs 9 / 16 whatever the two activities are.
        const double vL = ( qL == 0 ? 0.0 : qL * factorL ) - zeroL;
        weightsL[ qL + 128 ] = vL > 0 ? vL * 9.0 / rangeL : 0.0;
    }

    const double pxL = priorA.xE, pyL = priorA.yE, a0L = inputActivityE;
    const double varianceL = double( inputStdDevE ) * double( inputStdDevE );
    // The sums start with the moments of the prior: a weight of a0 at (px, py) with the input
    // variance in x and y. For a0 = 2, px = 3 and a standard deviation of 1 they are s = 2, sx = 6
    // and sxx = 20, which gives back the mean 3 and the variance 20 / 2 - 9 = 1. A map without
    // positive weights therefore returns the prior itself.
    double sL = a0L, sxL = pxL * a0L, syL = pyL * a0L;
    double sxxL = ( varianceL + pxL * pxL ) * a0L, syyL = ( varianceL + pyL * pyL ) * a0L, sxyL = pxL * pyL * a0L;
    const int32 mapWidthL = heatMapsA.width() / nL;
    for( int32 rL = 0; rL < heatMapsA.height(); ++rL )
    {
        // Starts at this id's first element; the loop then steps by the id count. With 3 ids,
        // index 1 reads elements 1, 4, 7 and so on.
        const int8* rowL = heatMapsA.row( rL ) + indexA;
        const double yL = rL;
        for( int32 cL = 0; cL < mapWidthL; ++cL )
        {
            const double wL = weightsL[ rowL[ int64( cL ) * nL ] + 128 ];
            if( wL == 0.0 ) continue;
            const double xL = cL;
            sL += wL;
            sxL += xL * wL;
            sxxL += xL * xL * wL;
            syL += yL * wL;
            syyL += yL * yL * wL;
            sxyL += xL * yL * wL;
        }
    }

    vin_NodeFit fitL;
    // Without any weight, from the prior or the map, the sums are all zero; the factor 1 then
    // gives a mean of (0, 0) and a zero matrix instead of a division by zero.
    const double kL = sL > 0 ? 1.0 / sL : 1.0;
    fitL.meanXE = sxL * kL;
    fitL.meanYE = syL * kL;
    const double cxxL = sxxL * kL - fitL.meanXE * fitL.meanXE;
    const double cyyL = syyL * kL - fitL.meanYE * fitL.meanYE;
    const double cxyL = sxyL * kL - fitL.meanXE * fitL.meanYE;
    const double detL = cxxL * cyyL - cxyL * cxyL;
    // The determinant is 0 when all weight lies on one point or line and the prior adds no spread,
    // and rounding can make it slightly negative. The matrix is then zero, so the node carries no
    // information.
    const double fL = detL > 0 ? double( precisionE ) / detL : 0.0;
    // The inverse of a symmetric 2 by 2 matrix: the diagonal entries change places and the other
    // one changes sign. With cxx = 4, cyy = 1, cxy = 0 and precision 1, a is 0.25 and d is 1, so
    // the wider spread in x gives less information in x.
    fitL.aE = cyyL * fL;
    fitL.bE = -cxyL * fL;
    fitL.dE = cxxL * fL;
    // Includes the prior's activity, so the total that process returns contains it once for each
    // id.
    fitL.weightE = sL;
    return fitL;
}

// ================================================================ process

float vin_Int8NetDetector::process( const eim_Image& imageA, const egp_SpatialGraph& graphA,
                                    vtp_Detection& detectionA ) const
{
    const vin_Int8Net& netL = checkedNet();
    const int32 nL = idArrE.size();
    const vin_ImageSize& fAreaL = netL.fArea();
    const vin_ImageSize& rAreaL = netL.rArea();
    ets_Float2DMat identityL;
    identityL.setIdentity();
    const ets_Float2DAlt sampleAltL = createSample( imageA, graphA, fAreaL, identityL, sampleE, clusterE );

    // Image to heat map, node by node; every map is checked before the net
    // runs, so that no node is stored from a map without an inverse.
    heatMapsE.size( nL );
    for( int32 iL = 0; iL < nL; ++iL )
    {
        // The right factor applies first: image to sample, then sample to this node's heat map.
        // Both factors have been checked, but their product can still leave the float range, hence
        // a test of its own.
        heatMapsE[ iL ] = altOf( altArrE, iL ) * sampleAltL;
        if( !invertible( heatMapsE[ iL ] ) )
            throw ert_Error( "%s:\nthe map of node %i from the image into its heat map is singular or not finite",
                             processSignatureS, iL );
    }

    // The output image needs the net's output size before the pass, since networks never resize
    // it.
    rImageE.init( rAreaL.wE, rAreaL.hE, 0, 0 );
    vin_NetDetector::createFImage( sampleE, 0, 0, fAreaL, fImageE );
    // The pass also sets the output exponent, which fitNode needs to turn elements into values.
    netL.map( fImageE, rImageE, stackE );

    float totalL = 0;
    for( int32 iL = 0; iL < nL; ++iL )
    {
        const ets_Float2DAlt& altL = altOf( altArrE, iL );
        // The cluster is already in sample coordinates, so only the node's own map is applied
        // here, not the combined one from the image.
        const vin_NodeFit fitL = fitNode( rImageE, iL, altL.map( clusterE[ iL ] ) );
        totalL += float( fitL.weightE );

        // The mean carried back into the image, the information matrix with
        // it: L^T J L.
        const ets_Float2DAlt& hL = heatMapsE[ iL ];
        const double l00L = hL.matE.xxE, l01L = hL.matE.xyE, l10L = hL.matE.yxE, l11L = hL.matE.yyE;
        // Solves L x + v = mean for x, with L and v the matrix and the shift of the combined map;
        // the test above has refused singular ones. For L = diag( 0.5, 0.5 ), v = (2, 0) and the
        // mean (12, 10), the determinant is 0.25 and the image position (20, 20).
        const double detL = l00L * l11L - l01L * l10L;
        const double dxL = fitL.meanXE - hL.vecE.xE, dyL = fitL.meanYE - hL.vecE.yE;
        const double xL = ( l11L * dxL - l01L * dyL ) / detL;
        const double yL = ( l00L * dyL - l10L * dxL ) / detL;
        // Information scales with the square of the map: with L = diag( 0.5, 0.5 ), an a of 4, a
        // deviation of half a heat map element, becomes 1, a deviation of one image pixel.
        const double xxL = fitL.aE * l00L * l00L + 2 * fitL.bE * l00L * l10L + fitL.dE * l10L * l10L;
        const double xyL = fitL.aE * l00L * l01L + fitL.bE * ( l00L * l11L + l10L * l01L ) + fitL.dE * l10L * l11L;
        const double yyL = fitL.aE * l01L * l01L + 2 * fitL.bE * l01L * l11L + fitL.dE * l11L * l11L;

        const int32 idL = idArrE[ iL ];
        // The detection has its own order of ids, so the row is looked up by id and not taken from
        // iL. find returns the array's size for an id it does not hold.
        const int32 rowL = detectionA.idArrE.find( idL );
        if( rowL == detectionA.idArrE.size() )
            throw ert_Error( "%s:\nnode id '%i' not part of topology\n", processSignatureS, idL );
        detectionA.add( rowL, float( xL ), float( yL ), float( xxL ), float( xyL ), float( yyL ) );
    }
    return totalL;
}
