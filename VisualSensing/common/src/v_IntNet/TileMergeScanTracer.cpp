#include "v_IntNet/TileMergeScanTracer.h"

#include <cmath>
#include <cstring>

#include "Basic/ObjectStack.h"
#include "GraphPoints/SpatialGraph.h"
#include "Image/Warp.h"
#include "Tensor/Alt.h"
#include "Tensor/VectorMap.h"
#include "v_LocalFeature/Specs.h"

namespace
{

constexpr int32 floatVersion = 100;

const char* const floatTilingSignatureS =
    "void vin_TileMergeScanTracer::initTiling( const eim_ByteImage& srcA, int32 x0A, int32 y0A, int32 xStepA, int32 "
    "yStepA, int32 xStepsA, int32 yStepsA )";
const char* const floatEvaluateSignatureS =
    "int32 vin_TileMergeScanTracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const";

// The objects taken from a way point's stack, given back on every exit.
class Taken
{
public:
    explicit Taken( ebs_ObjectStack& stackA ) : stackE( stackA ), startE( stackA.size() ) {}
    ~Taken()
    {
        if( stackE.size() > startE ) stackE.pop( stackE.size() - startE );
    }
    Taken( const Taken& ) = delete;
    Taken& operator=( const Taken& ) = delete;

    template< class T >
    T& take()
    {
        return static_cast< T& >( stackE.push( T::staticClassId() ) );
    }

private:
    ebs_ObjectStack& stackE;
    const int32 startE;
};

bool inside( const eim_ByteImage& imageA, int64 xA, int64 yA, int32 wA, int32 hA )
{
    return xA >= 0 && yA >= 0 && xA + wA <= imageA.width() && yA + hA <= imageA.height();
}

int64 clamped( int64 vA, int32 sizeA )
{
    return vA < 0 ? 0 : vA >= sizeA ? sizeA - 1 : vA;
}

// Bytes to signed values about 128.
void centre( const uint8* srcA, int32 countA, int8* dstA )
{
    for( int32 iL = 0; iL < countA; ++iL ) dstA[ iL ] = int8( uint8( srcA[ iL ] ^ 0x80u ) );
}

void toFloat( const uint8* srcA, int32 countA, float* dstA )
{
    for( int32 iL = 0; iL < countA; ++iL ) dstA[ iL ] = ( float( srcA[ iL ] ) - 128.0f ) * 0.0078f;
}

} // namespace

void vin_cutFloatTile( const eim_ByteImage& imageA, int64 xA, int64 yA, int32 wA, int32 hA, vin_Image& tileA,
                       eim_ByteImage& warpA, ebs_ByteArr& bufA )
{
    tileA.size( wA, hA );
    if( inside( imageA, xA, yA, wA, hA ) )
    {
        for( int32 yL = 0; yL < hA; ++yL ) toFloat( imageA.row( int32( yA + yL ) ) + xA, wA, tileA.row( yL ) );
        return;
    }
    const ets_Float2DAlt altL( ets_Float2DVec( float( -xA ), float( -yA ) ), ets_Float2DMat( 1, 0, 0, 1 ) );
    eim_filterWarp( warpA, imageA, altL, wA, hA, bufA, 2.0f, true, false );
    for( int32 yL = 0; yL < hA; ++yL ) toFloat( warpA.row( yL ), wA, tileA.row( yL ) );
}

void vin_cutInt8Tile( const eim_ByteImage& imageA, int64 xA, int64 yA, int32 wA, int32 hA, vin_Int8Image& tileA )
{
    tileA.size( wA, hA );
    tileA.expE = -7;
    const int32 widthL = imageA.width();
    const int32 heightL = imageA.height();
    if( widthL <= 0 || heightL <= 0 )
    {
        if( tileA.size() > 0 ) std::memset( tileA.data(), 0, size_t( tileA.size() ) );
        return;
    }
    const bool rowsInsideL = xA >= 0 && xA + wA <= widthL;
    for( int32 yL = 0; yL < hA; ++yL )
    {
        const uint8* srcL = imageA.row( int32( clamped( yA + yL, heightL ) ) );
        int8* dstL = tileA.row( yL );
        if( rowsInsideL )
        {
            centre( srcL + xA, wA, dstL );
            continue;
        }
        for( int32 xL = 0; xL < wA; ++xL ) dstL[ xL ] = int8( uint8( srcL[ clamped( xA + xL, widthL ) ] ^ 0x80u ) );
    }
}

// ================================================================ the grid

void vin_TileGrid::position( const ets_Float2DVec& posA, const char* signatureA, int32& iA, int32& jA ) const
{
    const float fxL = ( posA.xE - float( x0E ) - float( areaE.wE ) ) / float( areaE.wE );
    const float fyL = ( posA.yE - float( y0E ) - float( areaE.hE ) ) / float( areaE.hE );
    // Beyond the grid the rounding is not asked (it has no int32 result for
    // every float).
    if( !( fxL > -1.0f && fxL < float( xStepsE ) && fyL > -1.0f && fyL < float( yStepsE ) ) ||
        ( iA = int32( lrintf( fxL ) ) ) < 0 || iA >= xStepsE || ( jA = int32( lrintf( fyL ) ) ) < 0 || jA >= yStepsE )
        throw ert_Error( "%s:\nway point (%g, %g) lies off the tiling grid of %i x %i positions", signatureA,
                         double( posA.xE ), double( posA.yE ), xStepsE, yStepsE );
}

void vin_checkTiling( const char* signatureA, const vin_ImageSize& fAreaA, const vin_ImageSize& rAreaA,
                      const vin_ImageSize& mergeFrontA, int32 xStepA, int32 yStepA, int32 xStepsA, int32 yStepsA )
{
    if( fAreaA.wE != xStepA ) throw ert_Error( "%s: x-tile mismatch( %i vs. %i)\n", signatureA, fAreaA.wE, xStepA );
    if( fAreaA.hE != yStepA ) throw ert_Error( "%s: y-tile mismatch( %i vs. %i)\n", signatureA, fAreaA.hE, yStepA );
    if( int64( mergeFrontA.wE ) != 2 * int64( rAreaA.wE ) || int64( mergeFrontA.hE ) != 2 * int64( rAreaA.hE ) )
        throw ert_Error( "%s: tile-merge area mismatch\n", signatureA );
    if( xStepA < 1 || yStepA < 1 || xStepsA < 1 || yStepsA < 1 )
        throw ert_Error( "%s:\nsteps below 1 (step %i x %i, %i x %i steps)", signatureA, xStepA, yStepA, xStepsA,
                         yStepsA );
    const int64 wL = ( int64( xStepsA ) + 1 ) * rAreaA.wE;
    const int64 hL = ( int64( yStepsA ) + 1 ) * rAreaA.hE;
    if( rAreaA.wE < 0 || rAreaA.hE < 0 || wL * hL > vin_MAX_TILE_VALUES )
        throw ert_Error( "%s:\nthe tile-output image of %lli x %lli values holds more than %lli", signatureA,
                         static_cast< long long >( wL ), static_cast< long long >( hL ),
                         static_cast< long long >( vin_MAX_TILE_VALUES ) );
}

// ================================================================ scoring

int32 vin_scoreOutput( const ets_FloatVec& outA, const ebs_ObjectRef& vecMapA, int32 actIndexA, float rejThrA,
                       vlf_WayPoint& wayPointA, ets_FloatVec& mappedA, const char* signatureA )
{
    const ets_FloatVec* outL = &outA;
    if( !vecMapA.isNull() )
    {
        static_cast< const ets_VectorMap& >( vecMapA.object( ets_VectorMap::staticClassId() ) ).map( outA, mappedA );
        outL = &mappedA;
    }
    int32 statusL = wayPointA.statusE;
    if( actIndexA != -1 )
    {
        if( actIndexA < 0 || actIndexA >= outL->size() )
            throw ert_Error( "%s:\noutput index %i of 'act index' lies outside the %i output values", signatureA,
                             actIndexA, outL->size() );
        const float activityL = wayPointA.activityE + ( *outL )[ actIndexA ];
        wayPointA.activityE = activityL;
        const float dL = activityL - rejThrA;
        statusL = dL > 0.0f ? 0 : -1;
        const double incrementL = dL > 0.0f ? double( dL ) + 1.0 : 1.0 / ( 1.0 - double( dL ) );
        wayPointA.confidenceE = float( wayPointA.confidenceE + incrementL );
    }
    if( statusL == 0 ) ++wayPointA.stageE;
    wayPointA.statusE = statusL;
    return statusL;
}

// ================================================================ vin_TileMergeScanTracer

vin_TileMergeScanTracer::vin_TileMergeScanTracer( const vin_TileMergeScanTracer& tracerA ) : ert_RefCounter(), ebs_Class()
{
    operator=( tracerA );
}

vin_TileMergeScanTracer& vin_TileMergeScanTracer::operator=( const vin_TileMergeScanTracer& tracerA )
{
    if( this == &tracerA ) return *this;
    tileNetE = tracerA.tileNetE;
    mergeNetE = tracerA.mergeNetE;
    vecMapE = tracerA.vecMapE;
    refGraphRefE = tracerA.refGraphRefE;
    specsRefE = tracerA.specsRefE;
    actIndexE = tracerA.actIndexE;
    rejThrE = tracerA.rejThrE;
    return *this;
}

std::array< vin_Field, 7 > vin_TileMergeScanTracer::fields()
{
    return { vin_Field( "tile net", "tile net =      ", tileNetE ),
             vin_Field( "merge net", "merge net =     ", mergeNetE ),
             vin_Field( "vec map", "vec map =       ", vecMapE ),
             vin_Field( "ref graph ref", "ref graph ref = ", refGraphRefE ),
             vin_Field( "specs ref", "specs ref =     ", specsRefE ),
             vin_Field( "act index", "act index =     ", actIndexE ),
             vin_Field( "rej thr", "rej thr =       ", rejThrE ) };
}

esm_OutStream& vin_TileMergeScanTracer::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), floatVersion );
    // Writing only reads the fields.
    vin_writeFields( outA, const_cast< vin_TileMergeScanTracer& >( *this ).fields() );
    return outA;
}

esm_InStream& vin_TileMergeScanTracer::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), floatVersion );
    vin_readFields( inA, fields() );
    return inA;
}

void vin_TileMergeScanTracer::getRefGraph( egp_SpatialGraph& graphA ) const
{
    if( refGraphRefE.isNull() )
        throw ert_Error( "%s:\nno ref graph specified",
                         "void vin_TileMergeScanTracer::getRefGraph( egp_SpatialGraph& graphA ) const" );
    graphA = refGraphRefE.object( egp_SpatialGraph::staticClassId() );
}

void vin_TileMergeScanTracer::getSpecs( vlf_Specs& specsA ) const
{
    if( specsRefE.isNull() )
        throw ert_Error( "%s:\nno specs specified", "void vin_TileMergeScanTracer::getSpecs( vlf_Specs& specsA ) const" );
    specsA = specsRefE.object( vlf_Specs::staticClassId() );
}

void vin_TileMergeScanTracer::initTiling( const eim_ByteImage& srcA, int32 x0A, int32 y0A, int32 xStepA, int32 yStepA,
                                          int32 xStepsA, int32 yStepsA, int32, const ets_IntRectArr& )
{
    // Whatever fails below leaves no tiling behind.
    tiledE = false;
    tileOutE.size( 0, 0 );
    const vin_Net& tileL = static_cast< const vin_Net& >( tileNetE.object( vin_Net::staticClassId() ) );
    const vin_Net& mergeL = static_cast< const vin_Net& >( mergeNetE.object( vin_Net::staticClassId() ) );
    const vin_ImageSize& fL = tileL.fArea();
    const vin_ImageSize& rL = tileL.rArea();
    vin_checkTiling( floatTilingSignatureS, fL, rL, mergeL.fArea(), xStepA, yStepA, xStepsA, yStepsA );
    tileOutE.init( ( xStepsA + 1 ) * rL.wE, ( yStepsA + 1 ) * rL.hE, 0.0f );
    for( int32 tyL = 0; tyL <= yStepsA; ++tyL )
        for( int32 txL = 0; txL <= xStepsA; ++txL )
        {
            vin_cutFloatTile( srcA, int64( x0A ) + int64( fL.wE ) * txL, int64( y0A ) + int64( fL.hE ) * tyL, fL.wE, fL.hE,
                              tileInE, warpE, warpBufferE );
            try
            {
                tileL.fwdMap( vin_Offset(), vin_Offset( rL.wE * txL, rL.hE * tyL ), tileInE, tileOutE );
            }
            catch( ... )
            {
                tileOutE.size( 0, 0 );
                throw;
            }
        }
    gridE.x0E = x0A;
    gridE.y0E = y0A;
    gridE.areaE = fL;
    gridE.xStepsE = xStepsA;
    gridE.yStepsE = yStepsA;
    tiledE = true;
}

int32 vin_TileMergeScanTracer::evaluate( const eim_ByteImage&, vlf_WayPoint& wayPointA ) const
{
    if( !tiledE ) throw ert_Error( "%s:\ntiling has not been initialized", floatEvaluateSignatureS );
    const vin_Net& mergeL = static_cast< const vin_Net& >( mergeNetE.object( vin_Net::staticClassId() ) );
    int32 iL = 0, jL = 0;
    gridE.position( wayPointA.posE, floatEvaluateSignatureS, iL, jL );
    Taken takenL( wayPointA.objectStack() );
    vin_Image& mergedL = takenL.take< vin_Image >();
    ets_FloatVec& outL = takenL.take< ets_FloatVec >();
    ets_FloatVec& mappedL = takenL.take< ets_FloatVec >();
    const vin_ImageSize& frontL = mergeL.fArea();
    mergedL.init( mergeL.rArea().wE, mergeL.rArea().hE, 0.0f );
    mergeL.fwdMap( vin_Offset( frontL.wE / 2 * iL, frontL.hE / 2 * jL ), vin_Offset(), tileOutE, mergedL );
    mergedL.toVec( outL );
    return vin_scoreOutput( outL, vecMapE, actIndexE, rejThrE, wayPointA, mappedL, floatEvaluateSignatureS );
}
