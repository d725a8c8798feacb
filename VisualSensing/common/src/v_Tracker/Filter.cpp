/*
 * Turns an incoming landmark graph into a few pose numbers, smooths each number on its own and
 * draws the reference graph again at the smoothed pose. The shared template does the processing,
 * prediction and storage; a concrete filter supplies a layout table, a fit that measures the pose
 * and the inverse map that redraws it. process leaves pose, confidence and time in mutable members
 * for predict, so predict has a pose to work from only after a process with a usable fit. Both
 * centre the reference into one scratch graph that redraw then reads.
 */
#include "v_Tracker/Filter.h"

#include <cmath>
#include <utility>

#include "GraphPoints/GraphFit.h"
#include "v_Detector/Pose.h"

namespace
{

void writeRef( esm_OutStream& outA, const char* labelA, const ebs_ObjectRef& refA )
{
    if( outA.ascii() ) outA.write( labelA );
    refA.write( outA );
    if( outA.ascii() ) outA.write( "\n" );
}

// The label without its padding and the trailing blank: "x filter =".
void expectLabel( esm_InStream& inA, const char* labelA )
{
    if( !inA.ascii() ) return;
    // Holds 31 characters and the terminator; the longest label passed in here has 15.
    char trimmedL[ 32 ];
    int32 lengthL = 0;
    while( labelA[ lengthL ] != 0 && lengthL < 31 )
    {
        trimmedL[ lengthL ] = labelA[ lengthL ];
        ++lengthL;
    }
    while( lengthL > 0 && trimmedL[ lengthL - 1 ] == ' ' ) --lengthL;
    // The padded label "x filter =     " comes in with 15 characters and ends here as the 10 of "x
    // filter =".
    trimmedL[ lengthL ] = 0;
    inA.expect( trimmedL );
}

// std::isfinite is false for NaN and for both infinities, so one bad parameter rejects the whole
// pose.
bool allFinite( const float* valuesA, int32 countA )
{
    for( int32 iL = 0; iL < countA; ++iL )
        if( !std::isfinite( valuesA[ iL ] ) ) return false;
    return true;
}

// s R + (x, y, 0).
ets_Float3DAlt scaledMap( float scaleA, const ets_Float3DMat& rotationA, float xA, float yA )
{
    ets_Float3DAlt mapL;
    // The zz entry is scaled like the others, so depth grows and shrinks with width and height.
    mapL.matE = ets_Float3DMat( scaleA * rotationA.xxE, scaleA * rotationA.xyE, scaleA * rotationA.xzE,
                                scaleA * rotationA.yxE, scaleA * rotationA.yyE, scaleA * rotationA.yzE,
                                scaleA * rotationA.zxE, scaleA * rotationA.zyE, scaleA * rotationA.zzE );
    mapL.vecE = ets_Float3DVec( xA, yA, 0 );
    return mapL;
}

} // namespace

// ================================================================ vtr_Filter

void vtr_Filter::reset()
{
}

void vtr_Filter::smoothness( float )
{
}

// ================================================================ the shared part

template< class Derived, auto IdA, int32 CountA >
void vtr_RigidFilterBase< Derived, IdA, CountA >::assign( const vtr_RigidFilterBase& filterA )
{
    if( &filterA == this ) return;
    // Only the configuration is copied. A copy-constructed filter starts from the default state
    // with a reset pending; a filter assigned to while in use keeps its own pose, time and reset
    // flag.
    refGraphE = filterA.refGraphE;
    for( int32 iL = 0; iL < CountA; ++iL ) filterE[ iL ] = filterA.filterE[ iL ];
    smoothnessE = filterA.smoothnessE;
}

template< class Derived, auto IdA, int32 CountA >
esm_OutStream& vtr_RigidFilterBase< Derived, IdA, CountA >::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, this->classId(), Derived::layoutS.version );
    writeRef( outA, "ref graph =    ", refGraphE );
    // The loop index is the parameter's number, so the label table, filterE and the Parameter enum
    // must keep the same order.
    for( int32 iL = 0; iL < CountA; ++iL ) writeRef( outA, Derived::layoutS.labels[ iL ], filterE[ iL ] );
    if( outA.ascii() ) outA.write( "smoothness = " );
    outA.write( smoothnessE );
    if( outA.ascii() ) outA.write( "\n" );
    return outA;
}

template< class Derived, auto IdA, int32 CountA >
esm_InStream& vtr_RigidFilterBase< Derived, IdA, CountA >::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    const int32 versionL = ebs_version( inA, this->classId(), Derived::layoutS.version );
    // Binary data of version 1.00 may repeat its version record.
    if( Derived::layoutS.repeatsOldVersion && versionL == 100 && !inA.ascii() )
        ebs_version( inA, this->classId(), Derived::layoutS.version );
    // Into fresh references, so that a refused read leaves the filter as it
    // was.
    ebs_ObjectRef refGraphL;
    ebs_ObjectRef filtersL[ CountA ];
    float smoothnessL = 1.0f;
    expectLabel( inA, "ref graph =" );
    refGraphL.read( inA );
    for( int32 iL = 0; iL < CountA; ++iL )
    {
        // The padded labels of write serve here too, because expectLabel trims them.
        expectLabel( inA, Derived::layoutS.labels[ iL ] );
        filtersL[ iL ].read( inA );
    }
    expectLabel( inA, "smoothness =" );
    inA.read( smoothnessL );
    // The state is no part of the stored form: pose, last confidence and reset flag keep their
    // values through a read.
    refGraphE = std::move( refGraphL );
    for( int32 iL = 0; iL < CountA; ++iL ) filterE[ iL ] = std::move( filtersL[ iL ] );
    smoothnessE = smoothnessL;
    return inA;
}

template< class Derived, auto IdA, int32 CountA >
const egp_SpatialGraph& vtr_RigidFilterBase< Derived, IdA, CountA >::centredReference( const char* signatureA ) const
{
    if( refGraphE.isNull() ) throw ert_Error( "%s:\nreference graph missing", signatureA );
    const egp_SpatialGraph& refL =
        static_cast< const egp_SpatialGraph& >( refGraphE.object( egp_SpatialGraph::staticClassId() ) );
    // Copied anew on each call, so a replaced reference graph takes effect at the next process or
    // predict.
    centredE.copySpatial( refL );
    ets_Float3DVec shiftL = refL.center();
    // A centre of (3, 4, 5) gives the shift (-3, -4, -5) and lands on the origin. Rotation and
    // scale then leave it in place, so the pose's x and y say where the centre goes.
    shiftL *= -1.0f;
    centredE.translate( shiftL );
    return centredE;
}

template< class Derived, auto IdA, int32 CountA >
vtr_ScalarFilter* vtr_RigidFilterBase< Derived, IdA, CountA >::scalarFilter( int32 indexA ) const
{
    const ebs_ObjectRef& refL = filterE[ indexA ];
    if( refL.isNull() ) return nullptr;
    // Called for its class check alone. The pointer comes from objectPtr, through which the const
    // process can still update the filter.
    refL.object( vtr_ScalarFilter::staticClassId() );
    return ebs_cast< vtr_ScalarFilter >( refL.objectPtr() );
}

template< class Derived, auto IdA, int32 CountA >
void vtr_RigidFilterBase< Derived, IdA, CountA >::redraw( const float* poseA, egp_SpatialGraph& outGraphA ) const
{
    // Reads the scratch graph, so centredReference must have run earlier in the same call.
    outGraphA.transform( Derived::poseMap( poseA ), centredE );
}

template< class Derived, auto IdA, int32 CountA >
float vtr_RigidFilterBase< Derived, IdA, CountA >::process( float confidenceA, double timeStampA,
                                                             const egp_SpatialGraph& inGraphA,
                                                             egp_SpatialGraph& outGraphA ) const
{
    const egp_SpatialGraph& centredL = centredReference( Derived::layoutS.processSignature );
    // Every filter is looked up before anything changes, so that a reference
    // of the wrong class changes nothing.
    vtr_ScalarFilter* filtersL[ CountA ];
    for( int32 iL = 0; iL < CountA; ++iL ) filtersL[ iL ] = scalarFilter( iL );
    float measuredL[ CountA ];
    // Stored before the fit is tried, so a failed fit changes them too; predict still answers 0
    // then, because of the pending reset.
    lastConfidenceE = confidenceA;
    lastTimeE = timeStampA;
    // measuredL is filled only when measure succeeds, and the short circuit keeps allFinite from
    // reading it otherwise.
    if( !static_cast< const Derived& >( *this ).measure( centredL, inGraphA, measuredL ) ||
        !allFinite( measuredL, CountA ) )
    {
        resetPendingE = true;
        if( &outGraphA != &inGraphA ) outGraphA.copySpatial( inGraphA );
        return confidenceA;
    }
    const int32* orderL = Derived::layoutS.updateOrder;
    // The reset waits for a usable fit: however many frames fail in a row, the scalar filters are
    // reset once, just before they take a new measurement.
    if( resetPendingE )
    {
        resetPendingE = false;
        for( int32 kL = 0; kL < CountA; ++kL )
            if( filtersL[ orderL[ kL ] ] != nullptr ) filtersL[ orderL[ kL ] ]->reset();
    }
    // With smoothness 1, a confidence of 0.5 gives weight 2 and a confidence of 2 gives 0.5. The
    // test avoids a division by 0 and also sends a NaN confidence to the plain smoothness.
    const float weightL = confidenceA > 0 ? smoothnessE / confidenceA : smoothnessE;
    for( int32 kL = 0; kL < CountA; ++kL )
    {
        const int32 iL = orderL[ kL ];
        poseE[ iL ] =
            filtersL[ iL ] != nullptr ? filtersL[ iL ]->update( timeStampA, measuredL[ iL ], weightL ) : measuredL[ iL ];
    }
    // The output is first written here, after the input has been measured, which is why both may
    // be the same graph.
    redraw( poseE, outGraphA );
    return confidenceA;
}

template< class Derived, auto IdA, int32 CountA >
float vtr_RigidFilterBase< Derived, IdA, CountA >::predict( double timeA, egp_SpatialGraph& outGraphA ) const
{
    const egp_SpatialGraph& centredL = centredReference( Derived::layoutS.predictSignature );
    // Without a valid pose there is nothing to extrapolate, so the reference is returned unmoved
    // about the origin.
    if( resetPendingE )
    {
        outGraphA.copySpatial( centredL );
        return 0;
    }
    // A local array keeps poseE as the last process left it, so one prediction does not feed into
    // the next.
    float poseL[ CountA ];
    for( int32 iL = 0; iL < CountA; ++iL )
    {
        const vtr_ScalarFilter* filterL = scalarFilter( iL );
        poseL[ iL ] = filterL != nullptr ? filterL->predict( timeA ) : poseE[ iL ];
    }
    redraw( poseL, outGraphA );
    return lastConfidenceE;
}

// The header declares these two instantiations extern, so the template bodies above are compiled
// here. The counts 6 and 4 must match each filter's Parameter enum and its tables.
template class vtr_RigidFilterBase< vtr_RigidFilter, vtr_ID_RIGID_FILTER, 6 >;
template class vtr_RigidFilterBase< vtr_RigidPlanarFilter, vtr_ID_RIGID_PLANAR_FILTER, 4 >;

// ================================================================ vtr_RigidFilter

namespace
{

// Indexed by Parameter, so entry 3 is roll. This is also the order of the stored fields, and
// changing it would make existing data unreadable.
constexpr const char* rigidLabelsS[ 6 ] = { "x filter =     ", "y filter =     ", "scale filter = ",
                                            "roll filter =  ", "pan filter =   ", "tilt filter =  " };
// Differs from the stored order: entry 3 is TILT, which is 5, and roll, stored fourth, is updated
// last.
constexpr int32 rigidOrderS[ 6 ] = { vtr_RigidFilter::X,    vtr_RigidFilter::Y,   vtr_RigidFilter::SCALE,
                                     vtr_RigidFilter::TILT, vtr_RigidFilter::PAN, vtr_RigidFilter::ROLL };

} // namespace

const vtr_RigidFilterLayout vtr_RigidFilter::layoutS = {
    101, true, rigidLabelsS, rigidOrderS,
    "float vtr_RigidFilter::process( float confidenceA, double timeStampA, const egp_SpatialGraph& inGraphA, "
    "egp_SpatialGraph& outGraphA ) const",
    "float vtr_RigidFilter::predict( double timeA, egp_SpatialGraph& outGraphA ) const" };

vtr_RigidFilter::~vtr_RigidFilter() = default;

bool vtr_RigidFilter::measure( const egp_SpatialGraph& centredA, const egp_SpatialGraph& inGraphA, float* poseA ) const
{
    const ets_Float3DAlt fitL = egp_commonNodeFit3D( centredA, inGraphA, ets_RIGID );
    ets_Float3DMat matL = fitL.matE;
    const float detL = matL.det();
    // A determinant of 0 would put minus infinity into the log scale and leave no rotation to take
    // angles from.
    if( detL == 0 || !std::isfinite( detL ) ) return false;
    // The third column multiplies z, which is 0 on a flat centred reference in the xy plane.
    // Negating it moves no node there but makes the determinant positive, as a rotation needs.
    if( detL < 0 )
    {
        // A reflection: the turn that gives the same map on a flat
        // reference, with the scale of |det|.
        matL.xzE = -matL.xzE;
        matL.yzE = -matL.yzE;
        matL.zzE = -matL.zzE;
    }
    const ets_Float3DVec anglesL = vde_poseVec( matL, vde_EULER_ROLL_TILT_PAN );
    poseA[ X ] = fitL.vecE.xE;
    poseA[ Y ] = fitL.vecE.yE;
    // For a scale of 2 the determinant is 8 and the result about 0.6925, against ln 2 = 0.6931. In
    // the log, doubling and halving are steps of equal size.
    poseA[ SCALE ] = float( std::log( std::pow( std::fabs( double( detL ) ), 0.333 ) ) );
    poseA[ TILT ] = anglesL.xE;
    poseA[ PAN ] = anglesL.yE;
    poseA[ ROLL ] = anglesL.zE;
    return true;
}

ets_Float3DAlt vtr_RigidFilter::poseMap( const float* poseA )
{
    // Must mirror measure: the same convention, and tilt, pan and roll in the x, y and z places
    // where vde_poseVec returned them.
    const ets_Float3DMat rotationL =
        vde_poseMat( ets_Float3DVec( poseA[ TILT ], poseA[ PAN ], poseA[ ROLL ] ), vde_EULER_ROLL_TILT_PAN );
    // exp undoes the log of measure and keeps the scale above 0 even when a filtered log scale is
    // negative.
    return scaledMap( float( std::exp( double( poseA[ SCALE ] ) ) ), rotationL, poseA[ X ], poseA[ Y ] );
}

// ================================================================ vtr_RigidPlanarFilter

namespace
{

constexpr const char* planarLabelsS[ 4 ] = { "x filter =     ", "y filter =     ", "scale filter = ",
                                             "roll filter =  " };
// Here the update order equals the stored order; the table exists because the shared process looks
// up its order through the layout.
constexpr int32 planarOrderS[ 4 ] = { vtr_RigidPlanarFilter::X, vtr_RigidPlanarFilter::Y, vtr_RigidPlanarFilter::SCALE,
                                      vtr_RigidPlanarFilter::ROLL };

} // namespace

const vtr_RigidFilterLayout vtr_RigidPlanarFilter::layoutS = {
    100, false, planarLabelsS, planarOrderS,
    "float vtr_RigidPlanarFilter::process( float confidenceA, double timeStampA, const egp_SpatialGraph& inGraphA, "
    "egp_SpatialGraph& outGraphA ) const",
    "float vtr_RigidPlanarFilter::predict( double timeA, egp_SpatialGraph& outGraphA ) const" };

vtr_RigidPlanarFilter::~vtr_RigidPlanarFilter() = default;

bool vtr_RigidPlanarFilter::measure( const egp_SpatialGraph& centredA, const egp_SpatialGraph& inGraphA,
                                     float* poseA ) const
{
    const ets_Float2DAlt fitL = egp_commonNodeFit( centredA, inGraphA, ets_RIGID );
    // The negated test below also rejects a NaN determinant. An infinite one passes it, but gives
    // an infinite log scale that allFinite stops in process.
    const float detL = fitL.matE.det();
    // The 2D scaled rotation has det = s^2: 0 when the input's common nodes
    // coincide.
    if( !( detL > 0 ) ) return false;
    poseA[ X ] = fitL.vecE.xE;
    poseA[ Y ] = fitL.vecE.yE;
    // A scale of 2 has the determinant 4, whose root is 2, and is stored as about 0.693.
    poseA[ SCALE ] = float( std::log( std::sqrt( double( detL ) ) ) );
    // Both entries carry the factor s, which cancels: a quarter turn at scale 2 has yx = 2 and xx
    // = 0 and gives about 1.571. The result lies between -pi and pi.
    poseA[ ROLL ] = float( std::atan2( double( fitL.matE.yxE ), double( fitL.matE.xxE ) ) );
    return true;
}

ets_Float3DAlt vtr_RigidPlanarFilter::poseMap( const float* poseA )
{
    const float cosL = float( std::cos( double( poseA[ ROLL ] ) ) );
    const float sinL = float( std::sin( double( poseA[ ROLL ] ) ) );
    // At scale 2 and a quarter turn, the point (1, 0, 1) goes to (0, 2, 2) before the translation:
    // turned in the plane, with its depth only scaled.
    return scaledMap( float( std::exp( double( poseA[ SCALE ] ) ) ), ets_Float3DMat( cosL, -sinL, 0, sinL, cosL, 0, 0, 0, 1 ),
                      poseA[ X ], poseA[ Y ] );
}
