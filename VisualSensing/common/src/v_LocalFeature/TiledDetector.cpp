#include "v_LocalFeature/TiledDetector.h"

#include <cfloat>
#include <cstdint>
#include <cmath>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Image/ByteImage.h"
#include "Tensor/ScalarOperator.h"
#include "v_Detector/Pose.h"
#include "v_LocalFeature/ScaleByteImage.h"
#include "v_LocalFeature/ScanGeometry.h"
#include "v_LocalFeature/Specs.h"
#include "v_LocalFeature/Tracer.h"

namespace
{

constexpr int32 detectorVersion = 103;
constexpr const char* processSignatureS =
    "int32 vlf_TiledDetector::process( const eim_Image& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA ) const";

// The quarter turns' angles in degrees.
constexpr float quarterAngleS[ 4 ] = { 0.0f, 90.0f, 180.0f, -90.0f };

template< class T >
void writeField( esm_OutStream& outA, const char* labelA, const T& valueA )
{
    outA.write( labelA );
    outA.write( valueA );
    outA.write( "\n" );
}

void writeObjectField( esm_OutStream& outA, const char* labelA, const ebs_Object& objectA )
{
    if( outA.ascii() ) outA.write( labelA );
    outA << objectA;
    if( outA.ascii() ) outA.write( "\n" );
}

void writeRefField( esm_OutStream& outA, const char* labelA, const ebs_ObjectRef& refA )
{
    if( outA.ascii() ) outA.write( labelA );
    refA.write( outA );
    if( outA.ascii() ) outA.write( "\n" );
}

// The reference's tracer (a missing object or another class raises the
// reference's error). The tiling call prepares the tracer, so it is not
// const.
vlf_Tracer& tracerOf( const ebs_ObjectRef& refA )
{
    refA.object( vlf_Tracer::staticClassId() );
    return *ebs_cast< vlf_Tracer >( refA.objectPtr() );
}

// The scale index of a positive finite scale: n ln( s ) / ln 2 rounded to
// the nearest integer (ties to even), in 64 bits.
int64 scaleIndex( double scaleA, int32 scalesPerOctaveA )
{
    return std::llrint( double( scalesPerOctaveA ) * std::log( scaleA ) / std::log( 2.0 ) );
}

// r0 and r1 made orthonormal symmetrically, then the pose of the matrix with
// the rows r0, r1, r0 x r1.
ets_Float3DVec orthonormalPose( const float* rowsA )
{
    ets_Float3DVec r0L( rowsA[ 0 ], rowsA[ 1 ], rowsA[ 2 ] );
    ets_Float3DVec r1L( rowsA[ 3 ], rowsA[ 4 ], rowsA[ 5 ] );
    ets_Float3DVec sL( r0L.xE + r1L.xE, r0L.yE + r1L.yE, r0L.zE + r1L.zE );
    const float sqrL = float( sL.sqrNorm() );
    const float tL = sqrL > 0.0f ? r0L.dot( r1L ) / sqrL : 0.0f;
    const float kL = std::sqrt( std::fmax( 0.25f - tL, 0.0f ) ) - 0.5f;
    sL *= kL;
    r0L += sL;
    r1L += sL;
    r0L.normalize();
    r1L.normalize();
    const ets_Float3DVec r2L = ets_Float3DVec::cross( r0L, r1L );
    const ets_Float3DMat matL( r0L.xE, r0L.yE, r0L.zE, r1L.xE, r1L.yE, r1L.zE, r2L.xE, r2L.yE, r2L.zE );
    return vde_poseVec( matL, vde_EULER_ROLL_TILT_PAN );
}

} // namespace

// ================================================================ construction and assignment

vlf_TiledDetector::vlf_TiledDetector( const vlf_TiledDetector& detectorA ) : ert_RefCounter(), ebs_Class()
{
    operator=( detectorA );
}

vlf_TiledDetector& vlf_TiledDetector::operator=( const vlf_TiledDetector& detectorA )
{
    if( this == &detectorA ) return *this;
    minDistanceE = detectorA.minDistanceE;
    maxDistanceE = detectorA.maxDistanceE;
    quadrantsE = detectorA.quadrantsE;
    scalesPerOctaveE = detectorA.scalesPerOctaveE;
    tileSizeE = detectorA.tileSizeE;
    minImageSizeE = detectorA.minImageSizeE;
    scanTracerE = detectorA.scanTracerE;
    localTracerE = detectorA.localTracerE;
    sensitivityE = detectorA.sensitivityE;
    localLoggerE = detectorA.localLoggerE;
    globalLoggerE = detectorA.globalLoggerE;
    log2ScaleToDistanceE = detectorA.log2ScaleToDistanceE;
    stageBaseE = detectorA.stageBaseE;
    minStageE = detectorA.minStageE;
    sensSclOpE = detectorA.sensSclOpE;
    patchWidthE = detectorA.patchWidthE;
    patchHeightE = detectorA.patchHeightE;
    sharedDataE = detectorA.sharedDataE;
    tiledMethodE = detectorA.tiledMethodE;
    confThreshE = detectorA.confThreshE;
    attachOwnSharedData();
    return *this;
}

void vlf_TiledDetector::free()
{
    quadrantsE.size( 0 );
    scanTracerE.clear();
    localTracerE.clear();
    sensSclOpE.clear();
}

void vlf_TiledDetector::attachOwnSharedData()
{
    if( const ebs_Object* sharedL = sharedDataE.objectPtr() ) attachSharedData( *sharedL );
}

void vlf_TiledDetector::attachSharedData( const ebs_Object& sharedA )
{
    for( ebs_ObjectRef* refL : { &scanTracerE, &localTracerE } )
        if( vlf_Tracer* tracerL = ebs_cast< vlf_Tracer >( refL->objectPtr() ) ) tracerL->attachSharedData( sharedA );
}

void vlf_TiledDetector::detachSharedData( const ebs_Object& sharedA )
{
    for( ebs_ObjectRef* refL : { &scanTracerE, &localTracerE } )
        if( vlf_Tracer* tracerL = ebs_cast< vlf_Tracer >( refL->objectPtr() ) ) tracerL->detachSharedData( sharedA );
}

// ================================================================ stored form

esm_OutStream& vlf_TiledDetector::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), detectorVersion );
    const bool textL = outA.ascii();
    if( textL )
    {
        outA.write( "{\n" );
        outA.incIndent();
    }
    const auto valueL = [ & ]( const char* labelA, const auto& valueA ) {
        if( textL )
            writeField( outA, labelA, valueA );
        else
            outA.write( valueA );
    };
    valueL( "min distance =           ", minDistanceE );
    valueL( "max distance =           ", maxDistanceE );
    writeObjectField( outA, "quadrants =              ", quadrantsE );
    valueL( "scales per octave =      ", scalesPerOctaveE );
    writeObjectField( outA, "tile size =              ", tileSizeE );
    writeObjectField( outA, "min image size =         ", minImageSizeE );
    writeRefField( outA, "scan tracer =            ", scanTracerE );
    writeRefField( outA, "local tracer =           ", localTracerE );
    valueL( "sensitivity =            ", sensitivityE );
    writeObjectField( outA, "local logger =           ", localLoggerE );
    writeObjectField( outA, "global logger =          ", globalLoggerE );
    valueL( "log2 scale to distance = ", log2ScaleToDistanceE );
    valueL( "stage base =             ", stageBaseE );
    valueL( "min stage =              ", minStageE );
    writeRefField( outA, "sens scl op =            ", sensSclOpE );
    valueL( "patch width =            ", patchWidthE );
    valueL( "patch height =           ", patchHeightE );
    writeRefField( outA, "shared data =            ", sharedDataE );
    valueL( "tiled method = ", tiledMethodE );
    if( textL )
    {
        outA.decIndent();
        outA.write( "}\n" );
    }
    return outA;
}

esm_InStream& vlf_TiledDetector::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    const int32 versionL = ebs_version( inA, classId(), detectorVersion );
    if( !inA.ascii() )
    {
        inA.read( minDistanceE );
        inA.read( maxDistanceE );
        inA >> quadrantsE;
        inA.read( scalesPerOctaveE );
        inA >> tileSizeE;
        inA >> minImageSizeE;
        scanTracerE.read( inA );
        localTracerE.read( inA );
        inA.read( sensitivityE );
        inA >> localLoggerE;
        inA >> globalLoggerE;
        inA.read( log2ScaleToDistanceE );
        inA.read( stageBaseE );
        inA.read( minStageE );
        sensSclOpE.read( inA );
        if( versionL > 100 )
        {
            inA.read( patchWidthE );
            inA.read( patchHeightE );
        }
        if( versionL > 101 ) sharedDataE.read( inA );
        if( versionL > 102 ) inA.read( tiledMethodE );
    }
    else
    {
        inA.expect( "{" );
        while( !inA.accept( "}" ) )
        {
            const auto labelL = [ & ]( const char* labelA ) {
                if( !inA.accept( labelA ) ) return false;
                inA.expect( "=" );
                return true;
            };
            if( labelL( "min distance" ) )
                inA.read( minDistanceE );
            else if( labelL( "max distance" ) )
                inA.read( maxDistanceE );
            else if( labelL( "quadrants" ) )
                inA >> quadrantsE;
            else if( labelL( "scales per octave" ) )
                inA.read( scalesPerOctaveE );
            else if( labelL( "tile size" ) )
                inA >> tileSizeE;
            else if( labelL( "min image size" ) )
                inA >> minImageSizeE;
            else if( labelL( "scan tracer" ) )
                scanTracerE.read( inA );
            else if( labelL( "local tracer" ) )
                localTracerE.read( inA );
            else if( labelL( "sensitivity" ) )
                inA.read( sensitivityE );
            else if( labelL( "local logger" ) )
                inA >> localLoggerE;
            else if( labelL( "global logger" ) )
                inA >> globalLoggerE;
            else if( labelL( "log2 scale to distance" ) )
                inA.read( log2ScaleToDistanceE );
            else if( labelL( "stage base" ) )
                inA.read( stageBaseE );
            else if( labelL( "min stage" ) )
                inA.read( minStageE );
            else if( labelL( "sens scl op" ) )
                sensSclOpE.read( inA );
            else if( labelL( "patch width" ) )
                inA.read( patchWidthE );
            else if( labelL( "patch height" ) )
                inA.read( patchHeightE );
            else if( labelL( "shared data" ) )
                sharedDataE.read( inA );
            else if( labelL( "tiled method" ) )
                inA.read( tiledMethodE );
            else
                inA.parseError( "'}' expected" );
        }
    }
    attachOwnSharedData();
    return inA;
}

// ================================================================ setters and answers

bool vlf_TiledDetector::setDistanceRange( float minA, float maxA )
{
    if( std::fabs( minA - minDistanceE ) <= 0.1f && std::fabs( maxA - maxDistanceE ) <= 0.1f ) return true;
    minDistanceE = minA;
    maxDistanceE = maxA;
    return true;
}

bool vlf_TiledDetector::setRollRange( float startA, float widthA )
{
    quadrantsE = vlf_quarterFlags( startA, widthA );
    return true;
}

bool vlf_TiledDetector::setQuadrant( int32 quadrantA )
{
    quadrantE = quadrantA;
    return true;
}

bool vlf_TiledDetector::setHwRegions( const ert_TmplList< ets_IntRect >& regionsA, const ert_TmplList< int32 >& rollsA )
{
    const int32 countL = regionsA.count() < rollsA.count() ? regionsA.count() : rollsA.count();
    hwRegionsE.size( 0 );
    hwRegionsE.size( countL );
    for( int32 iL = 0; iL < countL; ++iL )
    {
        HwRegion& entryL = hwRegionsE[ iL ];
        entryL.hasRegionE = vlf_hwRegion( regionsA[ iL ], entryL.regionE );
        vlf_hwRegionFlags( rollsA[ iL ], entryL.quartersE );
    }
    return true;
}

bool vlf_TiledDetector::setSensitivity( float sensitivityA )
{
    sensitivityE = sensitivityA;
    return true;
}

bool vlf_TiledDetector::setConfThresh( float threshA )
{
    confThreshE = threshA;
    return true;
}

bool vlf_TiledDetector::addExclusion( const ets_IntRect& regionA )
{
    exclusionsE.reserveOneMore( "bool vlf_TiledDetector::addExclusion( const ets_IntRect& regionA )" );
    exclusionsE.size( exclusionsE.size() + 1, true );
    exclusionsE[ exclusionsE.size() - 1 ] = regionA;
    return true;
}

bool vlf_TiledDetector::clearExclusions()
{
    exclusionsE.size( 0 );
    return true;
}

bool vlf_TiledDetector::detectionToGraph( const vde_DetInfo& infoA, egp_SpatialGraph& graphA ) const
{
    tracerOf( scanTracerE ).getRefGraph( graphA );
    const ets_Float3DMat rL =
        vde_poseMat( ets_Float3DVec( infoA.tiltE, infoA.panE, infoA.rollE ), vde_EULER_ROLL_TILT_PAN );
    const float zL = infoA.ulsE.zE;
    const float cxL = infoA.ulsE.xE + float( patchWidthE ) * zL / 2;
    const float cyL = infoA.ulsE.yE + float( patchHeightE ) * zL / 2;
    for( int32 iL = 0; iL < graphA.nodeCount(); ++iL )
    {
        ets_Float3DVec& pL = graphA.position( iL );
        const ets_Float3DVec qL = pL;
        pL.xE = zL * ( rL.xxE * qL.xE + rL.xyE * qL.yE + rL.xzE * qL.zE ) + cxL;
        pL.yE = zL * ( rL.yxE * qL.xE + rL.yyE * qL.yE + rL.yzE * qL.zE ) + cyL;
        pL.zE = zL * ( rL.zxE * qL.xE + rL.zyE * qL.yE + rL.zzE * qL.zE );
    }
    graphA.principalMatE = rL;
    return true;
}

float vlf_TiledDetector::adjustConfidence( float confidenceA, float fromSensitivityA, float toSensitivityA ) const
{
    if( sensSclOpE.isNull() ) return confidenceA;
    const ets_ScalarOperator& opL =
        static_cast< const ets_ScalarOperator& >( sensSclOpE.object( ets_ScalarOperator::staticClassId() ) );
    const float oddsL = confidenceA > 0.0f ? confidenceA / ( 1.0f - confidenceA ) : confidenceA;
    const float shiftedL = oddsL + opL.map( fromSensitivityA ) - opL.map( toSensitivityA );
    return shiftedL > 0.0f ? shiftedL / ( shiftedL + 1.0f ) : shiftedL;
}

// ================================================================ the scan

// The working data of one process call.
struct vlf_TiledDetector::Scan
{
    const vlf_TiledDetector& detectorE;
    vlf_Tracer& scanTracerE;
    const vlf_Tracer& localTracerE;
    // The effective region in image pixels.
    ets_IntRect regionE;
    int32 scalesE;
    int32 methodE;

    vlf_HitLogger localE;
    vlf_HitLogger globalE;
    vlf_WayPoint wayPointE;
    vlf_Hit hitE;
    vlf_Hit globalHitE;

    ets_Float2DVec bestE;
    float bestScaleE = 1.0f;
    float bestConfidenceE = -FLT_MAX;

    ert_TmplArr< ets_IntRect > mappedE;
    ert_TmplArr< int32 > intervalsE;
    ets_IntRectArr regionsOfInterestE;
    vlf_ScaleScratch scaleScratchE;

    Scan( const vlf_TiledDetector& detectorA, vlf_Tracer& scanA, const vlf_Tracer& localA )
        : detectorE( detectorA ), scanTracerE( scanA ), localTracerE( localA ), localE( detectorA.localLoggerE ),
          globalE( detectorA.globalLoggerE )
    {
        scalesE = detectorA.scalesPerOctaveE;
        methodE = detectorA.tiledMethodE;
        globalE.distanceFunction( vlf_globalDev );
        globalHitE.vecE.size( 10 );
    }

    bool accepted( const vlf_WayPoint& wayPointA ) const
    {
        return ( detectorE.minStageE != -1 && wayPointA.stageE >= detectorE.minStageE ) || wayPointA.statusE == 0;
    }

    float stageWeight( const vlf_WayPoint& wayPointA ) const
    {
        return ( wayPointA.confidenceE - float( wayPointA.stageE ) ) *
               float( std::pow( double( detectorE.stageBaseE ), double( wayPointA.stageE ) ) );
    }

    void updateBest( const eim_ByteImage& imageA, int32 quarterA, float factorA )
    {
        if( !( wayPointE.confidenceE > bestConfidenceE ) ) return;
        bestConfidenceE = wayPointE.confidenceE;
        bestE = vlf_mapBack( wayPointE.posE, quarterA, imageA.width(), imageA.height(), factorA );
        bestScaleE = factorA;
    }

    // One reduced, turned image: the grid, the local clustering and the
    // refinement of each cluster into a global hit.
    void scanImage( const eim_ByteImage& imageA, int32 quarterA, float factorA, int64 indexA, double refDistanceA );
};

void vlf_TiledDetector::Scan::scanImage( const eim_ByteImage& imageA, int32 quarterA, float factorA, int64 indexA,
                                         double refDistanceA )
{
    const vlf_TiledDetector& dL = detectorE;
    const bool excludeL =
        vlf_mapExclusions( dL.exclusionsE.data(), dL.exclusionsE.size(), regionE, factorA, quarterA, mappedE );
    localE.clear();

    const int32 wrL = imageA.width();
    const int32 hrL = imageA.height();
    const int32 twL = dL.tileSizeE.widthE;
    const int32 thL = dL.tileSizeE.heightE;
    const int32 nxL = wrL / twL;
    const int32 nyL = hrL / thL;
    const int32 x0L = ( wrL - nxL * twL ) / 2;
    const int32 y0L = ( hrL - nyL * thL ) / 2;

    // The hardware regions whose distance estimate has a scale index at or
    // below this image's, turned and reduced into it, clipped to it.
    regionsOfInterestE.size( 0 );
    const ets_IntRect imageRectL( 0, 0, wrL, hrL );
    for( int32 rL = 0; rL < dL.hwRegionsE.size(); ++rL )
    {
        const HwRegion& hwL = dL.hwRegionsE[ rL ];
        if( !hwL.hasRegionE || !hwL.quartersE[ quarterA ] ) continue;
        const int32 estimateL = hwL.regionE.width() / 4 > 10 ? hwL.regionE.width() / 4 : 10;
        if( scaleIndex( double( estimateL ) / refDistanceA, scalesE ) > indexA ) continue;
        ets_IntRect clippedL;
        clippedL.intersection( vlf_turnedRegion( hwL.regionE, quarterA, factorA ), imageRectL );
        regionsOfInterestE.reserveOneMore( processSignatureS );
        regionsOfInterestE.size( regionsOfInterestE.size() + 1, true );
        regionsOfInterestE[ regionsOfInterestE.size() - 1 ] = clippedL;
    }
    scanTracerE.initTiling( imageA, x0L - twL, y0L - thL, twL, thL, nxL + 1, nyL + 1, 0, regionsOfInterestE );

    // The way point starts each image as a new one would (its pool stays):
    // resets keep l scale and the angles only within one image.
    wayPointE.lScaleE = wayPointE.rollE = wayPointE.tiltE = wayPointE.panE = 0;

    for( int32 tyL = 0; tyL <= nyL; ++tyL )
    {
        const int32 yL = y0L + tyL * thL;
        if( excludeL ) vlf_rowIntervals( mappedE.data(), mappedE.size(), yL, intervalsE );
        for( int32 txL = 0; txL <= nxL; ++txL )
        {
            const int32 xL = x0L + txL * twL;
            if( excludeL && vlf_inIntervals( intervalsE, xL ) ) continue;
            wayPointE.reset( ets_Float2DVec( float( xL ), float( yL ) ) );
            scanTracerE.evaluate( imageA, wayPointE );
            if( methodE == 1 )
            {
                if( accepted( wayPointE ) )
                {
                    hitE.vecE.size( 2 );
                    hitE.vecE[ 0 ] = wayPointE.posE.xE;
                    hitE.vecE[ 1 ] = wayPointE.posE.yE;
                    hitE.weightE = stageWeight( wayPointE );
                    localE.add( hitE );
                }
            }
            else if( methodE == 2 && wayPointE.statusE == 0 )
            {
                hitE.vecE.size( 7 );
                float* vL = hitE.vecE.data();
                vL[ 0 ] = wayPointE.posE.xE;
                vL[ 1 ] = wayPointE.posE.yE;
                vL[ 2 ] = wayPointE.activityE;
                vL[ 3 ] = float( wayPointE.stageE );
                vL[ 4 ] = wayPointE.confidenceE;
                vL[ 5 ] = wayPointE.lScaleE;
                vL[ 6 ] = wayPointE.rollE;
                hitE.weightE = wayPointE.activityE;
                localE.add( hitE );
            }
            updateBest( imageA, quarterA, factorA );
        }
    }

    const int32 clustersL = localE.cluster();
    for( int32 cL = 0; cL < clustersL; ++cL )
    {
        const vlf_Hit averageL = localE.avgHit( cL );
        const float* aL = averageL.vecE.data();
        wayPointE.reset( ets_Float2DVec( aL[ 0 ], aL[ 1 ] ) );
        if( methodE == 2 )
        {
            wayPointE.activityE = aL[ 2 ];
            // The mean stage, truncated (and kept within int32).
            const float stageL = std::trunc( aL[ 3 ] );
            wayPointE.stageE = stageL >= 2147483648.0f ? INT32_MAX : stageL <= -2147483648.0f ? INT32_MIN : int32( stageL );
            wayPointE.confidenceE = aL[ 4 ];
            wayPointE.lScaleE = aL[ 5 ];
            wayPointE.rollE = aL[ 6 ];
            wayPointE.tiltE = 0;
            wayPointE.panE = 0;
        }
        localTracerE.evaluate( imageA, wayPointE );
        float weightL = averageL.weightE;
        if( methodE == 2 )
        {
            if( !accepted( wayPointE ) )
            {
                updateBest( imageA, quarterA, factorA );
                continue;
            }
            weightL = stageWeight( wayPointE );
        }
        const ets_Float2DVec pL = vlf_mapBack( wayPointE.posE, quarterA, wrL, hrL, factorA );
        const ets_Float3DMat rL =
            vde_poseMat( ets_Float3DVec( wayPointE.tiltE, wayPointE.panE, wayPointE.rollE - quarterAngleS[ quarterA ] ),
                         vde_EULER_ROLL_TILT_PAN );
        float* gL = globalHitE.vecE.data();
        gL[ 0 ] = pL.xE;
        gL[ 1 ] = pL.yE;
        gL[ 2 ] = float( std::log2( double( factorA ) * std::pow( 10.0, double( wayPointE.lScaleE ) ) ) );
        gL[ 3 ] = rL.xxE;
        gL[ 4 ] = rL.xyE;
        gL[ 5 ] = rL.xzE;
        gL[ 6 ] = rL.yxE;
        gL[ 7 ] = rL.yyE;
        gL[ 8 ] = rL.yzE;
        gL[ 9 ] = dL.log2ScaleToDistanceE;
        globalHitE.weightE = weightL;
        globalE.add( globalHitE );
        if( methodE == 2 ) updateBest( imageA, quarterA, factorA );
    }
}

int32 vlf_TiledDetector::process( const eim_Image& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA ) const
{
    // Everything that can refuse the call comes before the list is touched.
    vlf_Tracer& scanL = tracerOf( scanTracerE );
    const vlf_Tracer& localL = tracerOf( localTracerE );
    vlf_Specs specsL;
    scanL.getSpecs( specsL );
    const float refDistanceL = specsL.refDistanceE.valueE;
    if( !std::isfinite( refDistanceL ) || !( refDistanceL > 0.0f ) )
        throw ert_Error( "%s:\nthe scan tracer's reference distance %g is not a positive finite value", processSignatureS,
                         double( refDistanceL ) );
    if( tileSizeE.widthE <= 0 || tileSizeE.heightE <= 0 )
        throw ert_Error( "%s:\ntile size %i x %i is not positive", processSignatureS, tileSizeE.widthE, tileSizeE.heightE );
    // Each scale step costs an image scan; steps finer than 2^( 1 / 256 )
    // find nothing new and would let model data make the scan endless.
    if( scalesPerOctaveE < 1 || scalesPerOctaveE > vlf_MAX_SCALES_PER_OCTAVE )
        throw ert_Error( "%s:\nscales per octave %i is outside 1 to %i", processSignatureS, scalesPerOctaveE,
                         vlf_MAX_SCALES_PER_OCTAVE );
    if( !( stageBaseE > 0.0f ) || stageBaseE == 1.0f || !std::isfinite( stageBaseE ) )
        throw ert_Error( "%s:\nstage base %g is not a finite value above 0 other than 1", processSignatureS,
                         double( stageBaseE ) );

    Scan scanDataL( *this, scanL, localL );
    Scan& sL = scanDataL;

    // 1. The region and the working image.
    const ets_IntRect wholeL( 0, 0, imageA.width(), imageA.height() );
    ets_IntRect regionL;
    regionL.intersection( regionA, wholeL );
    eim_ByteImage ownL;
    const eim_ByteImage* workingL = ebs_cast< eim_ByteImage >( &imageA );
    if( regionL.width() > 0 && regionL.height() > 0 )
    {
        if( workingL != nullptr )
        {
            ownL.copy( *workingL, regionL );
        }
        else
        {
            const eim_ByteImage greyL( imageA );
            ownL.copy( greyL, regionL );
        }
        workingL = &ownL;
    }
    else
    {
        regionL = wholeL;
        if( workingL == nullptr )
        {
            ownL = eim_ByteImage( imageA );
            workingL = &ownL;
        }
    }
    sL.regionE = regionL;
    const int32 widthL = workingL->width();
    const int32 heightL = workingL->height();
    sL.bestE = ets_Float2DVec( float( widthL / 2 ), float( heightL / 2 ) );

    // 2. The scale range.
    const int32 nL = scalesPerOctaveE;
    float sMinL = minDistanceE / refDistanceL;
    float sMaxL = maxDistanceE < 0.0f ? FLT_MAX : maxDistanceE / refDistanceL;
    if( sMaxL < sMinL ) sMinL = sMaxL;
    sMinL = std::fmax( sMinL, 0.2f );
    sMaxL = std::fmax( sMaxL, 0.2f );
    const float minWidthL = minImageSizeE.widthE < 0 ? 0.7f * float( tileSizeE.widthE ) : float( minImageSizeE.widthE );
    const float minHeightL = minImageSizeE.heightE < 0 ? 0.7f * float( tileSizeE.heightE ) : float( minImageSizeE.heightE );
    sMaxL = std::fmin( std::fmin( float( widthL ) / minWidthL, float( heightL ) / minHeightL ), sMaxL );
    if( !( sMaxL <= FLT_MAX ) ) sMaxL = FLT_MAX;
    // An empty image, or one the size limit leaves no scale of, is not
    // scanned (and no logarithm of 0 is taken).
    const bool scanL2 = widthL > 0 && heightL > 0 && sMaxL > 0.0f;
    const int64 loL = scanL2 ? scaleIndex( sMinL, nL ) : 0;
    const int64 hiL = scanL2 ? scaleIndex( sMaxL, nL ) : -1;

    // 3. The quarter flags.
    if( quadrantsE.size() < 4 )
    {
        quadrantsE.size( 4 );
        quadrantsE[ 0 ] = true;
        quadrantsE[ 1 ] = quadrantsE[ 2 ] = quadrantsE[ 3 ] = false;
    }
    if( quadrantE != -1 )
    {
        const bool evenL = quadrantE == 0 || quadrantE == 2;
        quadrantsE[ 0 ] = quadrantsE[ 2 ] = evenL;
        quadrantsE[ 1 ] = quadrantsE[ 3 ] = !evenL;
    }
    const bool onlyUprightL = quadrantsE[ 0 ] && !quadrantsE[ 1 ] && !quadrantsE[ 2 ] && !quadrantsE[ 3 ];

    // 4. The list, the loggers' working copies and the sensitivity offset.
    infoArrA.size( 0 );
    float offsetL = 0;
    if( !sensSclOpE.isNull() )
        offsetL = static_cast< const ets_ScalarOperator& >( sensSclOpE.object( ets_ScalarOperator::staticClassId() ) )
                      .map( sensitivityE );

    // 5. The phases of the pyramid.
    eim_ByteImage phaseL;
    eim_ByteImage turnedL;
    for( int32 pL = 0; scanL2 && pL < nL; ++pL )
    {
        const int64 baseL = loL + ( ( ( int64( pL ) - loL ) % nL ) + nL ) % nL;
        if( baseL > hiL ) continue;
        if( baseL == 0 )
        {
            phaseL = *workingL;
        }
        else
        {
            double f0L = 0.9 * std::pow( 2.0, double( baseL ) / nL );
            int32 halvingsL = 0;
            while( f0L > 3.5 )
            {
                f0L /= 2;
                ++halvingsL;
            }
            vlf_scaleByteImage( *workingL, f0L, phaseL, sL.scaleScratchE );
            for( int32 hL = 0; hL < halvingsL; ++hL ) vlf_halveInPlace( phaseL );
        }

        for( int32 qL = 0; qL < 4; ++qL )
        {
            if( !quadrantsE[ qL ] ) continue;
            if( quadrantE == 0 || quadrantE == 1 )
            {
                if( qL / 2 == pL ) continue;
            }
            else if( quadrantE != -1 && qL / 2 != pL )
            {
                continue;
            }
            if( hwRegionsE.size() > 0 )
            {
                bool calledL = false;
                for( int32 rL = 0; rL < hwRegionsE.size(); ++rL ) calledL = calledL || hwRegionsE[ rL ].quartersE[ qL ];
                if( !calledL ) continue;
            }

            eim_ByteImage* rotatedL = &turnedL;
            if( qL == 0 && onlyUprightL )
                rotatedL = &phaseL;
            else
                vlf_turnQuarter( phaseL, qL, turnedL );

            for( int64 iL = baseL; iL <= hiL; iL += nL )
            {
                if( iL != baseL ) vlf_halveInPlace( *rotatedL );
                if( rotatedL->width() == 0 || rotatedL->height() == 0 ) break;
                const float factorL =
                    float( std::pow( 2.0, double( iL ) / nL ) * ( baseL != 0 ? 0.9 : 1.0 ) );
                sL.scanImage( *rotatedL, qL, factorL, iL, double( refDistanceL ) );
            }
        }
    }

    // 6. The detections.
    const int32 clustersL = sL.globalE.cluster();
    const double logBaseL = std::log( double( stageBaseE ) );
    for( int32 cL = 0; cL < clustersL; ++cL )
    {
        const vlf_Hit averageL = sL.globalE.avgHit( cL );
        const float* aL = averageL.vecE.data();
        const float cL2 = float( std::log( double( std::fmax( averageL.weightE, 1.0f ) ) ) / logBaseL - offsetL );
        if( cL2 < 0.0f ) continue;
        const float zL = std::exp2( aL[ 2 ] );
        const ets_Float3DVec poseL = orthonormalPose( aL + 3 );
        const float actL = cL2 / ( cL2 + 1.0f );
        if( !( actL > confThreshE ) ) continue;
        const ets_Float3DVec ulsL( aL[ 0 ] - float( patchWidthE ) * zL / 2 + float( regionL.vecMinE.xE ),
                                   aL[ 1 ] - float( patchHeightE ) * zL / 2 + float( regionL.vecMinE.yE ), zL );
        infoArrA.append( vde_DetInfo( ulsL, actL, poseL.xE, poseL.yE, poseL.zE, 0, 1 ) );
    }

    // 7. The fallback.
    if( infoArrA.size() == 0 )
    {
        const float zL = sL.bestScaleE;
        const ets_Float3DVec ulsL( sL.bestE.xE - float( patchWidthE ) * zL / 2 + float( regionL.vecMinE.xE ),
                                   sL.bestE.yE - float( patchHeightE ) * zL / 2 + float( regionL.vecMinE.yE ), zL );
        infoArrA.append( vde_DetInfo( ulsL, -1.0f, 0, 0, 0, 0, 1 ) );
    }
    return infoArrA.size();
}
