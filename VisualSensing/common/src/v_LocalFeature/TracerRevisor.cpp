#include "v_LocalFeature/TracerRevisor.h"

#include <cmath>
#include <utility>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "GraphPoints/GraphFit.h"
#include "Image/Warp.h"
#include "Tensor/Alt.h"
#include "v_Detector/Pose.h"
#include "v_LocalFeature/Tracer.h"

namespace
{

constexpr int32 revisorVersion = 100;

// The sample's warp: bilinear, pre-shrunk beyond a source step of 2.
constexpr float warpScaleThreshold = 2.0f;

// The reference's tracer; a missing object or one of another class raises
// the reference's error.
const vlf_Tracer& tracerOf( const ebs_ObjectRef& refA )
{
    return *ebs_cast< vlf_Tracer >( &refA.object( vlf_Tracer::staticClassId() ) );
}

// The same for handing over shared data, which prepares the tracer.
vlf_Tracer& tracerOf( ebs_ObjectRef& refA )
{
    return *ebs_cast< vlf_Tracer >( &refA.object( vlf_Tracer::staticClassId() ) );
}

void writeRef( esm_OutStream& outA, const char* labelA, const ebs_ObjectRef& refA )
{
    if( outA.ascii() ) outA.write( labelA );
    refA.write( outA );
    if( outA.ascii() ) outA.write( "\n" );
}

bool finite( const ets_Float2DAlt& altA )
{
    return std::isfinite( altA.matE.xxE ) && std::isfinite( altA.matE.xyE ) && std::isfinite( altA.matE.yxE ) &&
           std::isfinite( altA.matE.yyE ) && std::isfinite( altA.vecE.xE ) && std::isfinite( altA.vecE.yE );
}

// A map that can be inverted and whose inverse is a map again.
bool invertible( const ets_Float2DAlt& altA )
{
    const float detL = altA.matE.det();
    return finite( altA ) && detL != 0.0f && std::isfinite( detL );
}

bool finite( const ets_Float3DVec& vecA )
{
    return std::isfinite( vecA.xE ) && std::isfinite( vecA.yE ) && std::isfinite( vecA.zE );
}

bool finite( const ets_Float3DMat& matA )
{
    return finite( ets_Float3DVec( matA.xxE, matA.xyE, matA.xzE ) ) &&
           finite( ets_Float3DVec( matA.yxE, matA.yyE, matA.yzE ) ) &&
           finite( ets_Float3DVec( matA.zxE, matA.zyE, matA.zzE ) );
}

// Whether two or more of the graph's nodes at the indices are given and all
// lie on one point in xy (the rigid fit then has no scale to find).
bool coincide( const egp_SpatialGraph& graphA, const ert_TmplArr< int32 >& indicesA )
{
    if( indicesA.size() < 2 ) return false;
    const ets_Float3DVec& firstL = graphA.position( indicesA[ 0 ] );
    for( int32 iL = 1; iL < indicesA.size(); ++iL )
    {
        const ets_Float3DVec& pL = graphA.position( indicesA[ iL ] );
        if( pL.xE != firstL.xE || pL.yE != firstL.yE ) return false;
    }
    return true;
}

} // namespace

// ================================================================ construction and assignment

vlf_TracerRevisor::vlf_TracerRevisor( const vlf_TracerRevisor& revisorA ) : ert_RefCounter(), ebs_Class()
{
    operator=( revisorA );
}

vlf_TracerRevisor& vlf_TracerRevisor::operator=( const vlf_TracerRevisor& revisorA )
{
    if( this == &revisorA ) return *this;
    mainTracerRefE = revisorA.mainTracerRefE;
    postTracerRefE = revisorA.postTracerRefE;
    minStageE = revisorA.minStageE;
    return *this;
}

void vlf_TracerRevisor::attachSharedData( const ebs_Object& sharedA )
{
    for( ebs_ObjectRef* refL : { &mainTracerRefE, &postTracerRefE } )
        if( !refL->isNull() ) tracerOf( *refL ).attachSharedData( sharedA );
}

void vlf_TracerRevisor::detachSharedData( const ebs_Object& sharedA )
{
    for( ebs_ObjectRef* refL : { &mainTracerRefE, &postTracerRefE } )
        if( !refL->isNull() ) tracerOf( *refL ).detachSharedData( sharedA );
}

// ================================================================ stored form

esm_OutStream& vlf_TracerRevisor::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), revisorVersion );
    const bool textL = outA.ascii();
    if( textL )
    {
        outA.write( "{\n" );
        outA.incIndent();
    }
    writeRef( outA, "main tracer ref = ", mainTracerRefE );
    writeRef( outA, "post tracer ref = ", postTracerRefE );
    if( textL ) outA.write( "min stage =       " );
    outA.write( minStageE );
    if( textL )
    {
        outA.write( "\n" );
        outA.decIndent();
        outA.write( "}\n" );
    }
    return outA;
}

esm_InStream& vlf_TracerRevisor::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), revisorVersion );
    // Read aside, so that a refused read leaves the revisor as it was; in
    // text a field that is not given keeps its value.
    ebs_ObjectRef mainL, postL;
    int32 minStageL = minStageE;
    bool mainReadL = true, postReadL = true;
    if( !inA.ascii() )
    {
        mainL.read( inA );
        postL.read( inA );
        inA.read( minStageL );
    }
    else
    {
        mainReadL = postReadL = false;
        inA.expect( "{" );
        while( !inA.accept( "}" ) )
        {
            const auto labelL = [ & ]( const char* labelA ) {
                if( !inA.accept( labelA ) ) return false;
                inA.expect( "=" );
                return true;
            };
            if( labelL( "main tracer ref" ) )
            {
                mainL.read( inA );
                mainReadL = true;
            }
            else if( labelL( "post tracer ref" ) )
            {
                postL.read( inA );
                postReadL = true;
            }
            else if( labelL( "min stage" ) )
                inA.read( minStageL );
            else
                inA.parseError( "'}' expected" );
        }
    }
    if( mainReadL ) mainTracerRefE = std::move( mainL );
    if( postReadL ) postTracerRefE = std::move( postL );
    minStageE = minStageL;
    return inA;
}

// ================================================================ process

float vlf_TracerRevisor::process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                                  egp_SpatialGraph& outGraphA ) const
{
    const eim_ByteImage* imageL = ebs_cast< eim_ByteImage >( &imageA );
    if( imageL == nullptr )
        throw ert_Error( "%s:imageA (%s) must be eim_ByteImage\n",
                         "float vtr_Revisor::process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA, "
                         "egp_SpatialGraph& outGraphA ) const",
                         imageA.classId().name() );
    const vlf_Tracer& mainL = tracerOf( mainTracerRefE );
    const vlf_Tracer* postL = postTracerRefE.isNull() ? nullptr : &tracerOf( postTracerRefE );

    // The pose prior without its roll: in-plane rotation reaches the sample
    // through the fit only.
    ets_Float3DVec priorL = vde_poseVec( inGraphA.principalMatE, vde_EULER_ROLL_TILT_PAN );
    priorL.zE = 0;
    const ets_Float3DMat r0L = vde_poseMat( priorL, vde_EULER_ROLL_TILT_PAN );
    mainL.getRefGraph( refE );
    turnedE = refE;
    turnedE.transformAround( r0L, refE.center( egp_ALL_GROUPS ), refE, egp_ALL_GROUPS );

    const vlf_PatchSize sizeL = mainL.sampleSize();
    if( sizeL.widthE <= 0 || sizeL.heightE <= 0 )
        throw ert_Error( "%s:\nthe main tracer's sample size %i x %i is not positive",
                         "float vlf_TracerRevisor::process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA, "
                         "egp_SpatialGraph& outGraphA ) const",
                         sizeL.widthE, sizeL.heightE );
    const ets_Float2DVec centreL( float( sizeL.widthE / 2 ), float( sizeL.heightE / 2 ) );

    // Image pixels to sample pixels, the reference's origin at the centre.
    ets_Float2DAlt altL = egp_commonNodeFit( inGraphA, turnedE, ets_RIGID );
    altL.vecE += centreL;
    ets_Float2DAlt inverseL = altL;
    inverseL.invert();
    egp_commonNodeIndices( inGraphA, turnedE, inIndicesE, refIndicesE );
    if( !invertible( altL ) || !invertible( inverseL ) || coincide( inGraphA, inIndicesE ) ) return -1.0f;

    eim_filterWarp( sampleE, *imageL, altL, sizeL.widthE, sizeL.heightE, warpBufferE, warpScaleThreshold, true, false );

    // A fresh way point; slots that a failed evaluation left taken are
    // given back first.
    if( wayPointE.objectStack().size() > 0 ) wayPointE.objectStack().pop( wayPointE.objectStack().size() );
    wayPointE = vlf_WayPoint();
    wayPointE.reset( centreL );
    mainL.evaluate( sampleE, wayPointE );
    const bool acceptedL = ( minStageE != -1 && wayPointE.stageE >= minStageE ) || wayPointE.statusE == 0;
    if( !acceptedL ) return -1.0f;
    // An accepted answer below its own stage (min stage admits it) has no
    // score in [0, 1).
    const float qL = wayPointE.confidenceE - float( wayPointE.stageE );
    if( !( qL >= 0.0f ) || !std::isfinite( qL ) ) return -1.0f;
    if( postL != nullptr ) postL->evaluate( sampleE, wayPointE );

    // Placed in the sample, then carried back into the image.
    const ets_Float3DMat r1L =
        vde_poseMat( ets_Float3DVec( wayPointE.tiltE, wayPointE.panE, wayPointE.rollE ), vde_EULER_ROLL_TILT_PAN );
    const float scaleL = float( std::pow( 10.0, double( wayPointE.lScaleE ) ) );
    const ets_Float2DMat& mL = inverseL.matE;
    const float depthL = std::sqrt( mL.det() );
    bool finiteL = finite( r1L ) && std::isfinite( scaleL ) && std::isfinite( depthL );
    for( int32 iL = 0; iL < refE.nodeCount(); ++iL )
    {
        ets_Float3DVec& pL = refE.position( iL );
        ets_Float3DVec bL = r1L.map( pL );
        bL *= scaleL;
        bL.xE += wayPointE.posE.xE;
        bL.yE += wayPointE.posE.yE;
        pL = ets_Float3DVec( mL.xxE * bL.xE + mL.xyE * bL.yE + inverseL.vecE.xE,
                             mL.yxE * bL.xE + mL.yyE * bL.yE + inverseL.vecE.yE, depthL * bL.zE );
        finiteL = finiteL && finite( pL );
    }
    if( !finiteL ) return -1.0f;
    refE.principalMatE = r1L;
    outGraphA = refE;
    return qL / ( qL + 1.0f );
}
