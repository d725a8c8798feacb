#include "v_LocalFeature/TiledDetector.h"

#include <atomic>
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
    // In place: the trackers set the range before every scan.
    bool flagsL[ 4 ];
    vlf_quarterFlags( startA, widthA, flagsL );
    quadrantsE.size( 4 );
    for( int32 qL = 0; qL < 4; ++qL ) quadrantsE[ qL ] = flagsL[ qL ];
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

// The working data kept between calls: images, loggers, the way point and
// the scratch of the scan, so that a warm scan of the same image size
// allocates nothing.
struct vlf_TiledDetector::Workspace : public ert_RefCounter
{
    vlf_HitLogger localE;
    vlf_HitLogger globalE;
    vlf_WayPoint wayPointE;
    vlf_Hit hitE;
    vlf_Hit globalHitE;
    vlf_Hit averageE;
    ert_TmplArr< ets_IntRect > mappedE;
    ert_TmplArr< int32 > intervalsE;
    ets_IntRectArr regionsOfInterestE;
    vlf_ScaleScratch scaleScratchE;
    // The grey image of a source of another kind, the copy of a region, and
    // the pyramid's images.
    eim_ByteImage greyE;
    eim_ByteImage ownE;
    eim_ByteImage phaseE;
    eim_ByteImage turnedE;
};

// The working data of one process call, on the workspace.
struct vlf_TiledDetector::Scan
{
    const vlf_TiledDetector& detectorE;
    vlf_Tracer& scanTracerE;
    const vlf_Tracer& localTracerE;
    // The effective region in image pixels.
    ets_IntRect regionE;
    int32 scalesE;
    int32 methodE;

    vlf_HitLogger& localE;
    vlf_HitLogger& globalE;
    vlf_WayPoint& wayPointE;
    vlf_Hit& hitE;
    vlf_Hit& globalHitE;
    vlf_Hit& averageE;

    ets_Float2DVec bestE;
    float bestScaleE = 1.0f;
    float bestConfidenceE = -FLT_MAX;

    ert_TmplArr< ets_IntRect >& mappedE;
    ert_TmplArr< int32 >& intervalsE;
    ets_IntRectArr& regionsOfInterestE;
    vlf_ScaleScratch& scaleScratchE;

    Scan( const vlf_TiledDetector& detectorA, vlf_Tracer& scanA, const vlf_Tracer& localA, Workspace& workA )
        : detectorE( detectorA ), scanTracerE( scanA ), localTracerE( localA ), localE( workA.localE ),
          globalE( workA.globalE ), wayPointE( workA.wayPointE ), hitE( workA.hitE ), globalHitE( workA.globalHitE ),
          averageE( workA.averageE ), mappedE( workA.mappedE ), intervalsE( workA.intervalsE ),
          regionsOfInterestE( workA.regionsOfInterestE ), scaleScratchE( workA.scaleScratchE )
    {
        scalesE = detectorA.scalesPerOctaveE;
        methodE = detectorA.tiledMethodE;
        // The loggers take the stored parameters and keep their room.
        localE = detectorA.localLoggerE;
        globalE = detectorA.globalLoggerE;
        localE.distanceFunction( nullptr );
        globalE.distanceFunction( vlf_globalDev );
        globalHitE.vecE.size( 10 );
        // Room for the local hits of either method and the averages.
        hitE.vecE.reserve( 7 );
        averageE.vecE.reserve( 10 );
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
        localE.avgHit( cL, averageE );
        const vlf_Hit& averageL = averageE;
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

// ================================================================ limits and plan

namespace
{

std::atomic< int64 > evaluationLimitS{ vlf_ScanLimits::standard().evaluations };
std::atomic< int64 > enlargedLimitS{ vlf_ScanLimits::standard().enlargedPixels };

// The reduction of phase baseA: 0.9 x 2^( b / n ), of which the part above
// 3.5 is taken by halvings.
double phaseFactor( int64 baseA, int32 scalesA, int32& halvingsA )
{
    double f0L = 0.9 * std::pow( 2.0, double( baseA ) / scalesA );
    halvingsA = 0;
    while( f0L > 3.5 )
    {
        f0L /= 2;
        ++halvingsA;
    }
    return f0L;
}

// The size vlf_scaleByteImage gives a side reduced by factorA.
uint64 scaledSide( int32 sideA, double factorA )
{
    const double stepValueL = factorA * 65536.0;
    const int64 stepL = stepValueL >= 4611686018427387904.0 ? int64( 1 ) << 62 : int64( stepValueL );
    return stepL > 0 ? ( uint64( sideA ) << 16 ) / uint64( stepL ) : UINT64_MAX;
}

} // namespace

vlf_ScanLimits vlf_scanLimits()
{
    return { evaluationLimitS.load( std::memory_order_relaxed ), enlargedLimitS.load( std::memory_order_relaxed ) };
}

vlf_ScanLimits vlf_setScanLimits( const vlf_ScanLimits& limitsA )
{
    if( limitsA.evaluations < 1 || limitsA.enlargedPixels < 1 )
        throw ert_RangeError( "%s:\nlimits must be at least 1", "vlf_ScanLimits vlf_setScanLimits( const vlf_ScanLimits& limitsA )" );
    const vlf_ScanLimits oldL = vlf_scanLimits();
    evaluationLimitS.store( limitsA.evaluations, std::memory_order_relaxed );
    enlargedLimitS.store( limitsA.enlargedPixels, std::memory_order_relaxed );
    return oldL;
}

float vlf_TiledDetector::checkedRefDistance( vlf_Tracer*& scanA, const vlf_Tracer*& localA ) const
{
    scanA = &tracerOf( scanTracerE );
    localA = &tracerOf( localTracerE );
    vlf_Specs specsL;
    scanA->getSpecs( specsL );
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
    return refDistanceL;
}

void vlf_TiledDetector::scanQuarters( bool quartersA[ 4 ] ) const
{
    for( int32 qL = 0; qL < 4; ++qL ) quartersA[ qL ] = quadrantsE.size() < 4 ? qL == 0 : quadrantsE[ qL ];
    if( quadrantE != -1 )
    {
        const bool evenL = quadrantE == 0 || quadrantE == 2;
        quartersA[ 0 ] = quartersA[ 2 ] = evenL;
        quartersA[ 1 ] = quartersA[ 3 ] = !evenL;
    }
}

namespace
{

// The scale range of a scan of a widthA x heightA image: the lowest and the
// highest scale index (hi below lo when nothing is scanned).
void scaleRange( const vlf_TiledDetector& dA, int32 widthA, int32 heightA, double refDistanceA, int64& loA, int64& hiA )
{
    const float refDistanceL = float( refDistanceA );
    const int32 nL = dA.scalesPerOctaveE;
    float sMinL = dA.minDistanceE / refDistanceL;
    float sMaxL = dA.maxDistanceE < 0.0f ? FLT_MAX : dA.maxDistanceE / refDistanceL;
    if( sMaxL < sMinL ) sMinL = sMaxL;
    sMinL = std::fmax( sMinL, 0.2f );
    sMaxL = std::fmax( sMaxL, 0.2f );
    const float minWidthL = dA.minImageSizeE.widthE < 0 ? 0.7f * float( dA.tileSizeE.widthE ) : float( dA.minImageSizeE.widthE );
    const float minHeightL =
        dA.minImageSizeE.heightE < 0 ? 0.7f * float( dA.tileSizeE.heightE ) : float( dA.minImageSizeE.heightE );
    sMaxL = std::fmin( std::fmin( float( widthA ) / minWidthL, float( heightA ) / minHeightL ), sMaxL );
    if( !( sMaxL <= FLT_MAX ) ) sMaxL = FLT_MAX;
    // An empty image, or one the size limit leaves no scale of, is not
    // scanned (and no logarithm of 0 is taken).
    const bool scanL = widthA > 0 && heightA > 0 && sMaxL > 0.0f;
    loA = scanL ? scaleIndex( sMinL, nL ) : 0;
    hiA = scanL ? scaleIndex( sMaxL, nL ) : -1;
}

// Whether a quarter is scanned in a phase: its flag, the quadrant's split of
// phases and quarters, and the hardware regions' quarters.
bool scansQuarter( const vlf_TiledDetector& dA, const bool quartersA[ 4 ], int32 phaseA, int32 quarterA )
{
    if( !quartersA[ quarterA ] ) return false;
    if( dA.quadrantE == 0 || dA.quadrantE == 1 )
    {
        if( quarterA / 2 == phaseA ) return false;
    }
    else if( dA.quadrantE != -1 && quarterA / 2 != phaseA )
    {
        return false;
    }
    if( dA.hwRegionsE.size() == 0 ) return true;
    for( int32 rL = 0; rL < dA.hwRegionsE.size(); ++rL )
        if( dA.hwRegionsE[ rL ].quartersE[ quarterA ] ) return true;
    return false;
}

int64 saturatedSum( int64 aA, int64 bA )
{
    return aA > INT64_MAX - bA ? INT64_MAX : aA + bA;
}

} // namespace

vlf_TiledDetector::Plan vlf_TiledDetector::planOf( int32 widthA, int32 heightA, double refDistanceA,
                                                   const bool quartersA[ 4 ] ) const
{
    Plan planL{ 0, 0, 0 };
    int64 loL = 0, hiL = -1;
    scaleRange( *this, widthA, heightA, refDistanceA, loL, hiL );
    const int32 nL = scalesPerOctaveE;
    for( int32 pL = 0; pL < nL && hiL >= loL; ++pL )
    {
        const int64 baseL = loL + ( ( ( int64( pL ) - loL ) % nL ) + nL ) % nL;
        if( baseL > hiL ) continue;
        uint64 wL = uint64( widthA ), hL = uint64( heightA );
        if( baseL != 0 )
        {
            int32 halvingsL = 0;
            const double f0L = phaseFactor( baseL, nL, halvingsL );
            wL = scaledSide( widthA, f0L );
            hL = scaledSide( heightA, f0L );
            // Beyond int32 pixels the rescale refuses; as a plan it is over
            // every limit.
            const uint64 pixelsL = wL != 0 && hL > uint64( INT64_MAX ) / wL ? uint64( INT64_MAX ) : wL * hL;
            if( f0L < 1.0 && int64( pixelsL ) > planL.enlargedPixels ) planL.enlargedPixels = int64( pixelsL );
            wL >>= halvingsL;
            hL >>= halvingsL;
        }
        for( int32 qL = 0; qL < 4; ++qL )
        {
            if( !scansQuarter( *this, quartersA, pL, qL ) ) continue;
            uint64 wrL = qL % 2 == 0 ? wL : hL, hrL = qL % 2 == 0 ? hL : wL;
            for( int64 iL = baseL; iL <= hiL; iL += nL )
            {
                if( iL != baseL )
                {
                    wrL >>= 1;
                    hrL >>= 1;
                }
                if( wrL == 0 || hrL == 0 ) break;
                const uint64 pxL = wrL / uint64( tileSizeE.widthE ) + 1, pyL = hrL / uint64( tileSizeE.heightE ) + 1;
                const int64 pointsL = pxL != 0 && pyL > uint64( INT64_MAX ) / pxL ? INT64_MAX : int64( pxL * pyL );
                planL.evaluations = saturatedSum( planL.evaluations, pointsL );
                if( pointsL > planL.largestGrid ) planL.largestGrid = pointsL;
            }
        }
    }
    return planL;
}

vlf_TiledDetector::Plan vlf_TiledDetector::plan( int32 widthA, int32 heightA ) const
{
    vlf_Tracer* scanL = nullptr;
    const vlf_Tracer* localL = nullptr;
    const float refDistanceL = checkedRefDistance( scanL, localL );
    bool quartersL[ 4 ];
    scanQuarters( quartersL );
    return planOf( widthA, heightA, double( refDistanceL ), quartersL );
}

// ================================================================ process

vlf_TiledDetector::vlf_TiledDetector() = default;

vlf_TiledDetector::~vlf_TiledDetector() = default;

int32 vlf_TiledDetector::process( const eim_Image& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA ) const
{
    // Everything that can refuse the call comes before the list is touched.
    vlf_Tracer* scanTracerL = nullptr;
    const vlf_Tracer* localTracerL = nullptr;
    const float refDistanceL = checkedRefDistance( scanTracerL, localTracerL );

    // A tracer that raised may have left objects taken from the way point:
    // a new workspace then.
    if( workspaceE.isNull() || workspaceE->wayPointE.objectStack().size() > 0 ) ert_holdNew< Workspace >( workspaceE );
    Workspace& workL = *workspaceE;

    // 1. The region and the working image.
    const ets_IntRect wholeL( 0, 0, imageA.width(), imageA.height() );
    ets_IntRect regionL;
    regionL.intersection( regionA, wholeL );
    const eim_ByteImage* workingL = ebs_cast< eim_ByteImage >( &imageA );
    if( regionL.width() > 0 && regionL.height() > 0 )
    {
        if( workingL != nullptr )
        {
            workL.ownE.copy( *workingL, regionL );
        }
        else
        {
            workL.greyE = imageA;
            workL.ownE.copy( workL.greyE, regionL );
        }
        workingL = &workL.ownE;
    }
    else
    {
        regionL = wholeL;
        if( workingL == nullptr )
        {
            workL.ownE = imageA;
            workingL = &workL.ownE;
        }
    }
    const int32 widthL = workingL->width();
    const int32 heightL = workingL->height();

    // 2. The scale range.
    const int32 nL = scalesPerOctaveE;
    int64 loL = 0, hiL = -1;
    scaleRange( *this, widthL, heightL, double( refDistanceL ), loL, hiL );

    // 3. The quarter flags.
    if( quadrantsE.size() < 4 )
    {
        quadrantsE.size( 4 );
        quadrantsE[ 0 ] = true;
        quadrantsE[ 1 ] = quadrantsE[ 2 ] = quadrantsE[ 3 ] = false;
    }
    bool quartersL[ 4 ];
    scanQuarters( quartersL );
    for( int32 qL = 0; qL < 4; ++qL ) quadrantsE[ qL ] = quartersL[ qL ];
    const bool onlyUprightL = quadrantsE[ 0 ] && !quadrantsE[ 1 ] && !quadrantsE[ 2 ] && !quadrantsE[ 3 ];

    // The plan, against the limits.
    const Plan planL = planOf( widthL, heightL, double( refDistanceL ), quartersL );
    const vlf_ScanLimits limitsL = vlf_scanLimits();
    if( planL.evaluations > limitsL.evaluations )
        throw ert_Error( "%s:\nthe scan of a %i x %i image has %lli grid points, over the limit of %lli evaluations "
                         "(vlf_setScanLimits raises it)",
                         processSignatureS, widthL, heightL, static_cast< long long >( planL.evaluations ),
                         static_cast< long long >( limitsL.evaluations ) );
    if( planL.enlargedPixels > limitsL.enlargedPixels )
        throw ert_Error( "%s:\nthe scan of a %i x %i image enlarges it to %lli pixels, over the limit of %lli "
                         "(vlf_setScanLimits raises it)",
                         processSignatureS, widthL, heightL, static_cast< long long >( planL.enlargedPixels ),
                         static_cast< long long >( limitsL.enlargedPixels ) );

    Scan scanDataL( *this, *scanTracerL, *localTracerL, workL );
    Scan& sL = scanDataL;
    sL.regionE = regionL;
    sL.bestE = ets_Float2DVec( float( widthL / 2 ), float( heightL / 2 ) );
    // Room for every hit the plan can give (the loggers stop at their
    // bound), so that no number of faces makes a warm scan allocate.
    const int64 localHitsL = planL.largestGrid < vlf_HitLogger::maxHits ? planL.largestGrid : vlf_HitLogger::maxHits;
    const int64 globalHitsL = planL.evaluations < vlf_HitLogger::maxHits ? planL.evaluations : vlf_HitLogger::maxHits;
    sL.localE.reserve( int32( localHitsL ), 7 );
    sL.globalE.reserve( int32( globalHitsL ), 10 );

    // 4. The list and the sensitivity offset.
    infoArrA.size( 0 );
    float offsetL = 0;
    if( !sensSclOpE.isNull() )
        offsetL = static_cast< const ets_ScalarOperator& >( sensSclOpE.object( ets_ScalarOperator::staticClassId() ) )
                      .map( sensitivityE );

    // 5. The phases of the pyramid.
    eim_ByteImage& phaseL = workL.phaseE;
    eim_ByteImage& turnedL = workL.turnedE;
    for( int32 pL = 0; hiL >= loL && pL < nL; ++pL )
    {
        const int64 baseL = loL + ( ( ( int64( pL ) - loL ) % nL ) + nL ) % nL;
        if( baseL > hiL ) continue;
        if( baseL == 0 )
        {
            phaseL = *workingL;
        }
        else
        {
            int32 halvingsL = 0;
            const double f0L = phaseFactor( baseL, nL, halvingsL );
            vlf_scaleByteImage( *workingL, f0L, phaseL, sL.scaleScratchE );
            for( int32 hL = 0; hL < halvingsL; ++hL ) vlf_halveInPlace( phaseL );
        }

        for( int32 qL = 0; qL < 4; ++qL )
        {
            if( !scansQuarter( *this, quartersL, pL, qL ) ) continue;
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
        sL.globalE.avgHit( cL, sL.averageE );
        const vlf_Hit& averageL = sL.averageE;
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
