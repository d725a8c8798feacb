/*
 * Traces a way point with two 8-bit networks: a tile net runs on image tiles and a merge net
 * combines the outputs of the tiles around the point. With optimized tiling, initTiling() computes
 * the tile outputs for a whole scan and evaluate() just merges them, so it has to run before
 * evaluate(); otherwise evaluate() cuts and computes its own tiles for the point. Either way the
 * merged output is read as a heat map that moves the way point and decides its status. The
 * networks used are the resolved ones, which copying, reading and attaching shared data bring up
 * to date.
 */
#include "v_IntNet/HmsTileMergeScanInt8Tracer.h"

#include <cmath>

#include "GraphPoints/SpatialGraph.h"
#include "Tensor/Rect.h"
#include "v_LocalFeature/ScaleByteImage.h"
#include "v_LocalFeature/Specs.h"

namespace
{

constexpr int32 hmsTileVersion = 101;

const char* const tilingSignatureS =
    "void vin_HmsTileMergeScanInt8Tracer::initTiling( const eim_ByteImage& srcA, int32 x0A, int32 y0A, int32 xStepA, "
    "int32 yStepA, int32 xStepsA, int32 yStepsA )";
const char* const evaluateSignatureS =
    "int32 vin_HmsTileMergeScanInt8Tracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const";

// Whether a region overlaps the tile with a positive area.
bool touches( const ets_IntRectArr& regionsA, int64 xA, int64 yA, const vin_ImageSize& areaA )
{
    // The overlap is the larger of the minima to the smaller of the maxima on both axes. A region
    // ending at x = 10 and a tile starting there give 10 to 10, which has no width and does not
    // count.
    for( const ets_IntRect& rL : regionsA )
    {
        const int64 x0L = rL.vecMinE.xE > xA ? rL.vecMinE.xE : xA;
        const int64 y0L = rL.vecMinE.yE > yA ? rL.vecMinE.yE : yA;
        const int64 x1L = rL.vecMaxE.xE < xA + areaA.wE ? rL.vecMaxE.xE : xA + areaA.wE;
        const int64 y1L = rL.vecMaxE.yE < yA + areaA.hE ? rL.vecMaxE.yE : yA + areaA.hE;
        if( x1L > x0L && y1L > y0L ) return true;
    }
    return false;
}

// A position rounded to an integer, far ones kept where every window lies
// outside alike.
int64 rounded( float vA )
{
    // The clamp runs before llrint, whose result is unspecified for values beyond its range. A NaN
    // fails both comparisons and would pass through, so callers test for finite positions first.
    const double vL = vA;
    return std::llrint( vL < -1073741824.0 ? -1073741824.0 : vL > 1073741824.0 ? 1073741824.0 : vL );
}

} // namespace

vin_HmsTileMergeScanInt8Tracer::vin_HmsTileMergeScanInt8Tracer( const vin_HmsTileMergeScanInt8Tracer& tracerA )
    : ert_RefCounter(), ebs_Class()
{
    // The base classes are default-constructed, so none of the source's base state is taken over;
    // the assignment then fills the stored fields.
    operator=( tracerA );
}

vin_HmsTileMergeScanInt8Tracer& vin_HmsTileMergeScanInt8Tracer::operator=( const vin_HmsTileMergeScanInt8Tracer& tracerA )
{
    if( this == &tracerA ) return *this;
    tileNetE = tracerA.tileNetE;
    mergeNetE = tracerA.mergeNetE;
    refGraphRefE = tracerA.refGraphRefE;
    specsRefE = tracerA.specsRefE;
    rejThrE = tracerA.rejThrE;
    optimizedTilingE = tracerA.optimizedTilingE;
    oneActE = tracerA.oneActE;
    zeroActE = tracerA.zeroActE;
    groundActE = tracerA.groundActE;
    wpaSclE = tracerA.wpaSclE;
    diagE = tracerA.diagE;
    offsE = tracerA.offsE;
    fAreaE = tracerA.fAreaE;
    // The networks in use must come from this object's own references, not from those of the
    // source, so they are resolved once the fields are copied.
    resolve();
    return *this;
}

std::array< vin_Field, 13 > vin_HmsTileMergeScanInt8Tracer::fields()
{
    // The order is the binary layout. The f area has to stay last, because older data are read by
    // leaving off the end of this table.
    return { vin_Field( "tile net", "tile net =         ", tileNetE ),
             vin_Field( "merge net", "merge net =        ", mergeNetE ),
             vin_Field( "ref graph ref", "ref graph ref =    ", refGraphRefE ),
             vin_Field( "specs ref", "specs ref =        ", specsRefE ),
             vin_Field( "rej thr", "rej thr =          ", rejThrE ),
             vin_Field( "optimized tiling", "optimized tiling = ", optimizedTilingE ),
             vin_Field( "one act", "one act =          ", oneActE ),
             vin_Field( "zero act", "zero act =         ", zeroActE ),
             vin_Field( "ground act", "ground act =       ", groundActE ),
             vin_Field( "wpa scl", "wpa scl =          ", wpaSclE ),
             vin_Field::array( "diag", "diag =             ", diagE ),
             vin_Field::array( "offs", "offs =             ", offsE ),
             vin_Field( "f area", "f area =           ", fAreaE ) };
}

esm_OutStream& vin_HmsTileMergeScanInt8Tracer::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), hmsTileVersion );
    // fields() is not const because read() stores through the same table, hence the cast here.
    vin_writeFields( outA, const_cast< vin_HmsTileMergeScanInt8Tracer& >( *this ).fields() );
    return outA;
}

esm_InStream& vin_HmsTileMergeScanInt8Tracer::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    const int32 versionL = ebs_version( inA, classId(), hmsTileVersion );
    const std::array< vin_Field, 13 > fieldsL = fields();
    // Binary data of version 1.00 end before the f area.
    const bool olderL = !inA.ascii() && versionL <= 100;
    // An object that is read into again would otherwise keep its former f area, since the
    // shortened table does not touch it.
    if( olderL ) fAreaE = vin_ImageSize();
    vin_readFields( inA, fieldsL.data(), olderL ? 12 : 13 );
    resolve();
    return inA;
}

void vin_HmsTileMergeScanInt8Tracer::resolve()
{
    tileInUseE.resolve( tileNetE, &vin_Int8Net::staticClassId() );
    mergeInUseE.resolve( mergeNetE, &vin_Int8Net::staticClassId() );
}

void vin_HmsTileMergeScanInt8Tracer::attachSharedData( const ebs_Object& sharedDataA )
{
    // Both networks are bound to the class vin_Int8Net, the one that tileNet() and mergeNet() cast
    // to.
    tileInUseE.attach( tileNetE, sharedDataA, &vin_Int8Net::staticClassId() );
    mergeInUseE.attach( mergeNetE, sharedDataA, &vin_Int8Net::staticClassId() );
}

void vin_HmsTileMergeScanInt8Tracer::detachSharedData( const ebs_Object& sharedDataA )
{
    tileInUseE.detach( tileNetE, sharedDataA );
    mergeInUseE.detach( mergeNetE, sharedDataA );
}

void vin_HmsTileMergeScanInt8Tracer::getRefGraph( egp_SpatialGraph& graphA ) const
{
    graphA = refGraphRefE.object( egp_SpatialGraph::staticClassId() );
}

void vin_HmsTileMergeScanInt8Tracer::getSpecs( vlf_Specs& specsA ) const
{
    specsA = specsRefE.object( vlf_Specs::staticClassId() );
}

void vin_HmsTileMergeScanInt8Tracer::initTiling( const eim_ByteImage& srcA, int32 x0A, int32 y0A, int32 xStepA,
                                                 int32 yStepA, int32 xStepsA, int32 yStepsA, int32,
                                                 const ets_IntRectArr& regionsA )
{
    if( !optimizedTilingE ) return;
    // The former tiling goes before the first check, so an exception below cannot leave evaluate()
    // working on the tiles of an earlier image.
    tilingE.clear();
    const vin_Int8Net* tileL = tileNet();
    const vin_Int8Net* mergeL = mergeNet();
    if( tileL == nullptr ) throw ert_Error( "%s: tile-net missing\n", tilingSignatureS );
    if( mergeL == nullptr ) throw ert_Error( "%s: merge-net missing\n", tilingSignatureS );
    const vin_ImageSize& fL = tileL->fArea();
    const vin_ImageSize aL = tileArea( fL );
    vin_checkTiling( tilingSignatureS, aL, tileL->rArea(), mergeL->fArea(), xStepA, yStepA, xStepsA, yStepsA );

    // The image the tiles are cut from, and their origin in it.
    const eim_ByteImage* cutL = &srcA;
    int64 oxL = x0A, oyL = y0A;
    if( aL.wE != fL.wE || aL.hE != fL.hE )
    {
        // With a front width of 32 and an f area width of 64, sL is 0.5: a 640 x 480 image becomes
        // 320 x 240, or 76800 pixels. The product is formed in double, where large sides cannot
        // overflow, and is tested before the scaled image is made.
        const double sL = double( fL.wE ) / double( aL.wE );
        const double pixelsL = double( srcA.width() ) * sL * ( double( srcA.height() ) * sL );
        if( pixelsL > double( vin_MAX_TILE_VALUES ) )
            throw ert_Error( "%s:\nthe image rescaled by %g holds more than %lli pixels", tilingSignatureS, sL,
                             static_cast< long long >( vin_MAX_TILE_VALUES ) );
        cutL = &tilingE.scaled( srcA, 1.0 / sL );
        oxL = std::llrint( double( x0A ) * sL );
        oyL = std::llrint( double( y0A ) * sL );
    }
    // The grid is kept in coordinates of the scanned image with the step A, since way points are
    // given there; the cut positions below use the rescaled image and the step F.
    vin_TileGrid gridL;
    gridL.x0E = x0A;
    gridL.y0E = y0A;
    gridL.areaE = aL;
    gridL.xStepsE = xStepsA;
    gridL.yStepsE = yStepsA;
    tilingE.start( gridL, tileL->rArea() );
    // The bounds are inclusive, so 3 steps give 4 tile columns: a point in the last step still
    // needs the tile on its far side. Regions are tested in scanned-image coordinates, even when
    // the tile is cut from the rescaled image.
    for( int32 tyL = 0; tyL <= yStepsA; ++tyL )
        for( int32 txL = 0; txL <= xStepsA; ++txL )
            if( touches( regionsA, int64( x0A ) + int64( aL.wE ) * txL, int64( y0A ) + int64( aL.hE ) * tyL, aL ) )
                tilingE.compute( *tileL, *cutL, oxL + int64( fL.wE ) * txL, oyL + int64( fL.hE ) * tyL, txL, tyL );
    // Reached when every compute() has returned; an exception from one of them skips it.
    tilingE.finish();
}

int32 vin_HmsTileMergeScanInt8Tracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const
{
    const vin_Int8Net* mergeL = mergeNet();
    if( mergeL == nullptr ) throw ert_Error( "%s: merge-net missing\n", evaluateSignatureS );
    ebs_ObjectStack& stackL = wayPointA.objectStack();
    // Everything this pass takes is taken first (see the 8-bit tile-merge
    // tracer).
    vin_StackTemps takenL( stackL );
    vin_Int8Image& mergedL = takenL.take< vin_Int8Image >();
    ets_FloatVec& estimatesL = takenL.take< ets_FloatVec >();
    if( optimizedTilingE )
        tilingE.merge( *mergeL, wayPointA.posE, evaluateSignatureS, mergedL, stackL );
    else
    {
        const vin_Int8Net* tileL = tileNet();
        if( tileL == nullptr ) throw ert_Error( "%s: tile-net missing\n", evaluateSignatureS );
        // This has to precede rounded(), which lets a NaN through. The way point keeps its
        // position, activity and confidence; just the status changes.
        if( !std::isfinite( wayPointA.posE.xE ) || !std::isfinite( wayPointA.posE.yE ) )
        {
            wayPointA.statusE = -1;
            return -1;
        }
        const vin_ImageSize& fL = tileL->fArea();
        // When A equals F the tiles come straight from the image. At x = 100.4 with F.w = 32 the
        // first tile starts at 100 - 32 = 68 and the second ends at 132, so the pair is centred on
        // the point.
        const vin_ImageSize aL = tileArea( fL );
        if( aL.wE == fL.wE && aL.hE == fL.hE )
            vin_mergeTilesAt( *tileL, *mergeL, imageA, rounded( wayPointA.posE.xE ) - fL.wE,
                              rounded( wayPointA.posE.yE ) - fL.hE, evaluateSignatureS, mergedL, stackL );
        else
        {
            // The window is two f areas wide and high and so holds four times the values: 64 x 64
            // needs 128 x 128. The message quotes a quarter of the limit because it speaks of the
            // f area itself.
            if( aL.wE <= 0 || aL.hE < 0 || 4 * vin_ImageSize( aL.wE, aL.hE ).area() > vin_MAX_TILE_VALUES )
                throw ert_Error( "%s:\nthe f area (%i x %i) is no image of at most %lli values", evaluateSignatureS, aL.wE,
                                 aL.hE, static_cast< long long >( vin_MAX_TILE_VALUES / 4 ) );
            eim_ByteImage& cropL = takenL.take< eim_ByteImage >();
            eim_ByteImage& scaledL = takenL.take< eim_ByteImage >();
            const int64 xL = rounded( wayPointA.posE.xE ) - aL.wE;
            const int64 yL = rounded( wayPointA.posE.yE ) - aL.hE;
            cropL.copy( imageA, ets_IntRect( int32( xL ), int32( yL ), int32( xL + 2 * aL.wE ), int32( yL + 2 * aL.hE ) ) );
            // One scratch per thread spares new buffers at each way point and keeps concurrent
            // calls of this const method from sharing one.
            thread_local vlf_ScaleScratch scratchS;
            // For A.w = 64 and F.w = 32 the factor 2 shrinks the 128 wide window to 64, exactly
            // two front areas, so the tiles then start at 0, 0.
            vlf_scaleByteImage( cropL, double( aL.wE ) / double( fL.wE ), scaledL, scratchS );
            vin_mergeTilesAt( *tileL, *mergeL, scaledL, 0, 0, evaluateSignatureS, mergedL, stackL );
        }
    }
    // The order matters: the soft-argmax and the scaling leave the way point alone and the scaling
    // may throw, so the way point is written after both.
    const double totalL = vin_softArgmax( mergedL, zeroActE, groundActE, estimatesL );
    vin_scaleEstimates( estimatesL, diagE, offsE, evaluateSignatureS );
    const int32 statusL = vin_heatMapActivity( totalL, wpaSclE, rejThrE, wayPointA );
    // The way point is moved even when it is rejected; the stage count advances on acceptance
    // alone.
    vin_moveByRows( estimatesL, wayPointA );
    if( statusL == 0 ) ++wayPointA.stageE;
    return statusL;
}
