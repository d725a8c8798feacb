/*
 * Runs a tile net over a grid of adjoining tiles of a byte image, lays the tile outputs side by
 * side in one image, and for a way point runs a merge net over the two by two tile outputs around
 * it. The merged values become a score, a status and a confidence in the way point. The float
 * tracer, and the 8-bit one with optimized tiling, need initTiling before evaluate, which then
 * reads the stored outputs. Without optimized tiling the 8-bit tracer computes the four tiles at
 * the exact way point inside evaluate. The 8-bit nets may also be names, which attachSharedData
 * looks up in a shared set.
 */
#include "v_IntNet/TileMergeScanTracer.h"

#include <cmath>
#include <cstring>

#include "Basic/KeyedSet.h"
#include "Basic/ObjectStack.h"
#include "Basic/ValueObj.h"
#include "GraphPoints/SpatialGraph.h"
#include "Image/Warp.h"
#include "Tensor/Alt.h"
#include "Tensor/VectorMap.h"
#include "v_LocalFeature/Specs.h"

namespace
{

constexpr int32 floatVersion = 100;

// Text for error messages. It names the parameters up to the step counts; the two trailing ones of
// initTiling are left out.
const char* const floatTilingSignatureS =
    "void vin_TileMergeScanTracer::initTiling( const eim_ByteImage& srcA, int32 x0A, int32 y0A, int32 xStepA, int32 "
    "yStepA, int32 xStepsA, int32 yStepsA )";
const char* const floatEvaluateSignatureS =
    "int32 vin_TileMergeScanTracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const";

const char* const int8TilingSignatureS =
    "void vin_TileMergeScanInt8Tracer::initTiling( const eim_ByteImage& srcA, int32 x0A, int32 y0A, int32 xStepA, int32 "
    "yStepA, int32 xStepsA, int32 yStepsA )";
const char* const int8EvaluateSignatureS =
    "int32 vin_TileMergeScanInt8Tracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const";

// Version 101 adds "optimized tiling" as the last field; read uses the number to tell how many
// fields binary data hold.
constexpr int32 int8Version = 101;

// The coordinates are int64, so adding the size cannot overflow for positions formed from int32
// values. A window that ends exactly on the right or lower edge still counts as inside.
bool inside( const eim_ByteImage& imageA, int64 xA, int64 yA, int32 wA, int32 hA )
{
    return xA >= 0 && yA >= 0 && xA + wA <= imageA.width() && yA + hA <= imageA.height();
}

// Moves an index to the nearest valid one: with size 10, -3 gives 0 and 12 gives 9. The size must
// be at least 1, since size 0 would give -1 for an index of 0 or more.
int64 clamped( int64 vA, int32 sizeA )
{
    return vA < 0 ? 0 : vA >= sizeA ? sizeA - 1 : vA;
}

} // namespace

void vin_bytesToInt8( const uint8* srcA, int32 countA, int8* dstA )
{
    // byte - 128 is the byte with its top bit flipped, read as signed.
    for( int32 iL = 0; iL < countA; ++iL ) dstA[ iL ] = int8( uint8( srcA[ iL ] ^ 0x80u ) );
}

void vin_bytesToFloat( const uint8* srcA, int32 countA, float* dstA )
{
    // Byte 128 becomes 0, byte 0 becomes -0.9984 and byte 255 becomes about 0.9906.
    for( int32 iL = 0; iL < countA; ++iL ) dstA[ iL ] = ( float( srcA[ iL ] ) - 128.0f ) * 0.0078f;
}

// A tile wholly inside the image is converted straight from its rows. Any other tile is first
// resampled into warpA, which supplies the pixels beyond the border, and then converted the same
// way. warpA and bufA are scratch that the caller keeps between tiles.
void vin_cutFloatTile( const eim_ByteImage& imageA, int64 xA, int64 yA, int32 wA, int32 hA, vin_Image& tileA,
                       eim_ByteImage& warpA, ebs_ByteArr& bufA )
{
    tileA.size( wA, hA );
    if( inside( imageA, xA, yA, wA, hA ) )
    {
        for( int32 yL = 0; yL < hA; ++yL ) vin_bytesToFloat( imageA.row( int32( yA + yL ) ) + xA, wA, tileA.row( yL ) );
        return;
    }
    // The unit matrix with offset (-xA, -yA) is a pure shift that takes image position (xA, yA) to
    // the tile's origin.
    const ets_Float2DAlt altL( ets_Float2DVec( float( -xA ), float( -yA ) ), ets_Float2DMat( 1, 0, 0, 1 ) );
    eim_filterWarp( warpA, imageA, altL, wA, hA, bufA, 2.0f, true, false );
    for( int32 yL = 0; yL < hA; ++yL ) vin_bytesToFloat( warpA.row( yL ), wA, tileA.row( yL ) );
}

// Pixels outside the image repeat the nearest border pixel. With an image 10 wide, xA = 8 and wA =
// 4, the columns read are 8, 9, 9, 9.
void vin_cutInt8Tile( const eim_ByteImage& imageA, int64 xA, int64 yA, int32 wA, int32 hA, vin_Int8Image& tileA )
{
    tileA.size( wA, hA );
    // Set before the early return below, so that a blank tile carries the same exponent as a
    // filled one.
    tileA.expE = -7;
    const int32 widthL = imageA.width();
    const int32 heightL = imageA.height();
    // An image without pixels has no border to repeat, and clamped needs a size of at least 1. The
    // tile is filled with 0, the value byte 128 converts to.
    if( widthL <= 0 || heightL <= 0 )
    {
        if( tileA.size() > 0 ) std::memset( tileA.data(), 0, size_t( tileA.size() ) );
        return;
    }
    // Depends on the columns alone, so it holds for the whole tile. Rows above or below the image
    // can still take the fast copy, because the row index is clamped separately.
    const bool rowsInsideL = xA >= 0 && xA + wA <= widthL;
    for( int32 yL = 0; yL < hA; ++yL )
    {
        const uint8* srcL = imageA.row( int32( clamped( yA + yL, heightL ) ) );
        int8* dstL = tileA.row( yL );
        if( rowsInsideL )
        {
            vin_bytesToInt8( srcL + xA, wA, dstL );
            continue;
        }
        for( int32 xL = 0; xL < wA; ++xL ) dstL[ xL ] = int8( uint8( srcL[ clamped( xA + xL, widthL ) ] ^ 0x80u ) );
    }
}

// ================================================================ the grid

void vin_TileGrid::position( const ets_Float2DVec& posA, const char* signatureA, int32& iA, int32& jA ) const
{
    // Position i of the grid merges tiles i and i + 1, and its way point is the corner where they
    // meet, at x0E + ( i + 1 ) * width. With x0E = 10 and width 32, x = 74 gives ( 74 - 10 - 32 )
    // / 32 = 1. Positions in between are rounded to the nearest index.
    const float fxL = ( posA.xE - float( x0E ) - float( areaE.wE ) ) / float( areaE.wE );
    // The same for rows. The range test below is written as a negated "and", so a NaN coordinate
    // fails it and ends in the error. The indices may already be partly written when the error is
    // thrown.
    const float fyL = ( posA.yE - float( y0E ) - float( areaE.hE ) ) / float( areaE.hE );
    // Beyond the grid the rounding is not asked (it has no int32 result for
    // every float).
    if( !( fxL > -1.0f && fxL < float( xStepsE ) && fyL > -1.0f && fyL < float( yStepsE ) ) ||
        ( iA = int32( lrintf( fxL ) ) ) < 0 || iA >= xStepsE || ( jA = int32( lrintf( fyL ) ) ) < 0 || jA >= yStepsE )
        throw ert_Error( "%s:\nway point (%g, %g) lies off the tiling grid of %i x %i positions", signatureA,
                         double( posA.xE ), double( posA.yE ), xStepsE, yStepsE );
}

// Ties the scan to the nets: neighbouring tiles must adjoin without gap or overlap, so the step
// has to equal the tile net's input size, and the merge net must take exactly two tile outputs
// each way. It runs before the output image is allocated.
void vin_checkTiling( const char* signatureA, const vin_ImageSize& fAreaA, const vin_ImageSize& rAreaA,
                      const vin_ImageSize& mergeFrontA, int32 xStepA, int32 yStepA, int32 xStepsA, int32 yStepsA )
{
    if( fAreaA.wE != xStepA ) throw ert_Error( "%s: x-tile mismatch( %i vs. %i)\n", signatureA, fAreaA.wE, xStepA );
    if( fAreaA.hE != yStepA ) throw ert_Error( "%s: y-tile mismatch( %i vs. %i)\n", signatureA, fAreaA.hE, yStepA );
    // For example, tile outputs of 4 x 4 need a merge input of 8 x 8. Doubling in int64 keeps
    // large sizes from wrapping round to a match.
    if( int64( mergeFrontA.wE ) != 2 * int64( rAreaA.wE ) || int64( mergeFrontA.hE ) != 2 * int64( rAreaA.hE ) )
        throw ert_Error( "%s: tile-merge area mismatch\n", signatureA );
    // As the steps equal the tile size by now, this also rules out an empty tile, by whose sides
    // vin_TileGrid::position divides.
    if( xStepA < 1 || yStepA < 1 || xStepsA < 1 || yStepsA < 1 )
        throw ert_Error( "%s:\nsteps below 1 (step %i x %i, %i x %i steps)", signatureA, xStepA, yStepA, xStepsA,
                         yStepsA );
    // There is one more tile than steps each way, because the last position also needs its right
    // and lower neighbour: 3 steps with outputs 4 wide take ( 3 + 1 ) * 4 = 16 values.
    const int64 wL = ( int64( xStepsA ) + 1 ) * rAreaA.wE;
    const int64 hL = ( int64( yStepsA ) + 1 ) * rAreaA.hE;
    if( rAreaA.wE < 0 || rAreaA.hE < 0 || wL * hL > vin_MAX_TILE_VALUES )
        throw ert_Error( "%s:\nthe tile-output image of %lli x %lli values holds more than %lli", signatureA,
                         static_cast< long long >( wL ), static_cast< long long >( hL ),
                         static_cast< long long >( vin_MAX_TILE_VALUES ) );
}

// ================================================================ tracer parts

void vin_copyRefGraph( const ebs_ObjectRef& refA, egp_SpatialGraph& graphA, const char* signatureA )
{
    if( refA.isNull() ) throw ert_Error( "%s:\nno ref graph specified", signatureA );
    graphA = refA.object( egp_SpatialGraph::staticClassId() );
}

void vin_copySpecs( const ebs_ObjectRef& refA, vlf_Specs& specsA, const char* signatureA )
{
    if( refA.isNull() ) throw ert_Error( "%s:\nno specs specified", signatureA );
    specsA = refA.object( vlf_Specs::staticClassId() );
}

// Chooses the object to work with from what the field holds. An empty field, a name or an object
// of another class leaves nothing in use; a name gets its object later, through attach. A null
// classA accepts any class.
void vin_NetInUse::resolve( const ebs_ObjectRef& fieldA, const ebs_ClassId* classA )
{
    const ebs_Object* objectL = fieldA.objectPtr();
    if( objectL == nullptr || ebs_cast< ebs_StringObj >( objectL ) != nullptr || ( classA != nullptr && !objectL->isA( *classA ) ) )
        ptrE.release();
    else
        ptrE = fieldA.ptr();
}

namespace
{

// The object of the field's name in a shared set, or null.
const ebs_ObjectPtr* sharedEntry( const ebs_ObjectRef& fieldA, const ebs_Object& sharedA )
{
    // Null comes back when the field holds no name, the shared object is no set, the name is not
    // in the set or its entry is empty. The pointer returned refers to the set's entry, and the
    // callers use it at once without keeping it.
    const ebs_StringObj* nameL = ebs_cast< ebs_StringObj >( fieldA.objectPtr() );
    const ebs_ObjectSSet* setL = ebs_cast< ebs_ObjectSSet >( &sharedA );
    if( nameL == nullptr || setL == nullptr ) return nullptr;
    const int32 indexL = setL->index( nameL->value() );
    if( indexL < 0 ) return nullptr;
    const ebs_ObjectPtr& entryL = ( *setL )[ indexL ].ptr();
    return entryL.isNull() ? nullptr : &entryL;
}

} // namespace

void vin_NetInUse::attach( const ebs_ObjectRef& fieldA, const ebs_Object& sharedA, const ebs_ClassId* classA )
{
    // Without a matching entry of the right class ptrE stays as it was, so a net held directly by
    // the field remains in use.
    const ebs_ObjectPtr* entryL = sharedEntry( fieldA, sharedA );
    if( entryL != nullptr && ( classA == nullptr || entryL->ptr()->isA( *classA ) ) ) ptrE = *entryL;
}

void vin_NetInUse::detach( const ebs_ObjectRef& fieldA, const ebs_Object& sharedA )
{
    // Compares the objects, not the names: a net is let go only if it is the very one this set
    // holds under the name. Detaching a different set with an equal name therefore changes
    // nothing.
    const ebs_ObjectPtr* entryL = sharedEntry( fieldA, sharedA );
    if( entryL != nullptr && entryL->ptr() == ptrE.ptr() ) ptrE.release();
}

// ================================================================ scoring

int32 vin_scoreOutput( const ets_FloatVec& outA, const ebs_ObjectRef& vecMapA, int32 actIndexA, float rejThrA,
                       vlf_WayPoint& wayPointA, ets_FloatVec& mappedA, const char* signatureA )
{
    // Points to the values that are scored: the net's output, or the mapped vector once a vector
    // map is given.
    const ets_FloatVec* outL = &outA;
    if( !vecMapA.isNull() )
    {
        static_cast< const ets_VectorMap& >( vecMapA.object( ets_VectorMap::staticClassId() ) ).map( outA, mappedA );
        outL = &mappedA;
    }
    // With 'act index' -1 there is no score, and the way point's earlier status decides alone
    // whether the stage advances.
    int32 statusL = wayPointA.statusE;
    if( actIndexA != -1 )
    {
        // Tested against the mapped vector if there is a map, as its size may differ from the
        // net's output. The error comes before the way point is changed.
        if( actIndexA < 0 || actIndexA >= outL->size() )
            throw ert_Error( "%s:\noutput index %i of 'act index' lies outside the %i output values", signatureA,
                             actIndexA, outL->size() );
        // The activity adds up over successive calls for the same way point, and the threshold
        // applies to this sum, not to the new value alone.
        const float activityL = wayPointA.activityE + ( *outL )[ actIndexA ];
        wayPointA.activityE = activityL;
        const float dL = activityL - rejThrA;
        // Accepted strictly above the threshold. A sum equal to it, or NaN, gives -1.
        statusL = dL > 0.0f ? 0 : -1;
        // Grows with the distance from the threshold and has no jump there, as both branches
        // approach 1. With activity 0.9 and threshold 0.4 the increment is about 1.5; at a
        // distance of -1 it is 1 / 2 = 0.5. A rejection by a finite distance thus still adds a
        // positive amount of at most 1.
        const double incrementL = dL > 0.0f ? double( dL ) + 1.0 : 1.0 / ( 1.0 - double( dL ) );
        wayPointA.confidenceE = float( wayPointA.confidenceE + incrementL );
    }
    // The stage counts accepted passes; a rejected way point keeps its stage.
    if( statusL == 0 ) ++wayPointA.stageE;
    wayPointA.statusE = statusL;
    return statusL;
}

// ================================================================ vin_TileMergeScanTracer

vin_TileMergeScanTracer::vin_TileMergeScanTracer( const vin_TileMergeScanTracer& tracerA ) : ert_RefCounter(), ebs_Class()
{
    operator=( tracerA );
}

// Copies the stored fields and not the tiling. After an assignment initTiling has to run so that
// evaluate works on outputs of the nets now held.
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
    // Shared by write and read, so both follow the same labels and order. Changing the order
    // changes the binary form.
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
    vin_copyRefGraph( refGraphRefE, graphA, "void vin_TileMergeScanTracer::getRefGraph( egp_SpatialGraph& graphA ) const" );
}

void vin_TileMergeScanTracer::getSpecs( vlf_Specs& specsA ) const
{
    vin_copySpecs( specsRefE, specsA, "void vin_TileMergeScanTracer::getSpecs( vlf_Specs& specsA ) const" );
}

// Fills tileOutE with one tile net pass per tile, row by row. tiledE is cleared first and set
// last, so an error at any point in between leaves evaluate refusing to run. The last two
// parameters are not used.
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
            // The tile origin is formed in int64, because the start plus many tile widths may
            // leave the int32 range. Tiles reaching past the image are filled in by the cut.
            vin_cutFloatTile( srcA, int64( x0A ) + int64( fL.wE ) * txL, int64( y0A ) + int64( fL.hE ) * tyL, fL.wE, fL.hE,
                              tileInE, warpE, warpBufferE );
            try
            {
                // Tile ( txL, tyL ) writes its own block of the output: with outputs 4 x 4, tile (
                // 2, 1 ) starts at ( 8, 4 ). The blocks adjoin in the order of the source tiles,
                // which the merge window relies on.
                tileL.fwdMap( vin_Offset(), vin_Offset( rL.wE * txL, rL.hE * tyL ), tileInE, tileOutE );
            }
            catch( ... )
            {
                // Drops the partly filled output before passing the error on.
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

// Reads the stored tile outputs, so the image argument is not used and the tile net does not run
// here. The working images and vectors come from the way point's object stack, not from members of
// the tracer.
int32 vin_TileMergeScanTracer::evaluate( const eim_ByteImage&, vlf_WayPoint& wayPointA ) const
{
    if( !tiledE ) throw ert_Error( "%s:\ntiling has not been initialized", floatEvaluateSignatureS );
    const vin_Net& mergeL = static_cast< const vin_Net& >( mergeNetE.object( vin_Net::staticClassId() ) );
    int32 iL = 0, jL = 0;
    gridE.position( wayPointA.posE, floatEvaluateSignatureS, iL, jL );
    vin_StackTemps takenL( wayPointA.objectStack() );
    vin_Image& mergedL = takenL.take< vin_Image >();
    ets_FloatVec& outL = takenL.take< ets_FloatVec >();
    ets_FloatVec& mappedL = takenL.take< ets_FloatVec >();
    const vin_ImageSize& frontL = mergeL.fArea();
    mergedL.init( mergeL.rArea().wE, mergeL.rArea().hE, 0.0f );
    // Half the merge input is one tile output, so index i starts the window at tile i. With a
    // merge input 8 wide, i = 1 starts at value 4 and covers values 4 to 11, the outputs of tiles
    // 1 and 2.
    mergeL.fwdMap( vin_Offset( frontL.wE / 2 * iL, frontL.hE / 2 * jL ), vin_Offset(), tileOutE, mergedL );
    mergedL.toVec( outL );
    return vin_scoreOutput( outL, vecMapE, actIndexE, rejThrE, wayPointA, mappedL, floatEvaluateSignatureS );
}

// ================================================================ 8-bit tiling

const eim_ByteImage& vin_Int8Tiling::scaled( const eim_ByteImage& srcA, double factorA )
{
    // The result lies in a member, so the reference holds the scaled image only until the next
    // call overwrites it.
    vlf_scaleByteImage( srcA, factorA, scaledE, scaleScratchE );
    return scaledE;
}

void vin_Int8Tiling::clear()
{
    tiledE = false;
    outE.size( 0, 0 );
}

// Allocates the output for all tiles and stores the grid, but leaves tiledE false. merge keeps
// throwing until the tiling is marked complete, after the compute calls.
void vin_Int8Tiling::start( const vin_TileGrid& gridA, const vin_ImageSize& rAreaA )
{
    clear();
    outE.init( ( gridA.xStepsE + 1 ) * rAreaA.wE, ( gridA.yStepsE + 1 ) * rAreaA.hE, 0, 0 );
    gridE = gridA;
}

// Computes one tile: (xA, yA) is its origin in the image and (txA, tyA) its place in the output.
// start must have run for a grid that includes this place. An error from the net discards the
// whole tiling, as a gap among the outputs could not be told from real values.
void vin_Int8Tiling::compute( const vin_Int8Net& tileA, const eim_ByteImage& imageA, int64 xA, int64 yA, int32 txA,
                              int32 tyA )
{
    const vin_ImageSize& fL = tileA.fArea();
    const vin_ImageSize& rL = tileA.rArea();
    vin_cutInt8Tile( imageA, xA, yA, fL.wE, fL.hE, inE );
    try
    {
        tileA.fwdMap( vin_Offset(), vin_Offset( rL.wE * txA, rL.hE * tyA ), inE, outE, stackE );
    }
    catch( ... )
    {
        clear();
        throw;
    }
}

// The 8-bit counterpart of the float evaluate's window pass. Being const, it leaves the tiling's
// own stack alone and takes the net's temporaries from the caller's stack.
void vin_Int8Tiling::merge( const vin_Int8Net& mergeA, const ets_Float2DVec& posA, const char* signatureA,
                            vin_Int8Image& outA, ebs_ObjectStack& stackA ) const
{
    if( !tiledE ) throw ert_Error( "%s:\ntiling has not been initialized", signatureA );
    int32 iL = 0, jL = 0;
    gridE.position( posA, signatureA, iL, jL );
    const vin_ImageSize& frontL = mergeA.fArea();
    const vin_ImageSize& rearL = mergeA.rArea();
    outA.init( rearL.wE, rearL.hE, 0, 0 );
    mergeA.fwdMap( vin_Offset( frontL.wE / 2 * iL, frontL.hE / 2 * jL ), vin_Offset(), outE, outA, stackA );
}

// Does the work of a tiling for a single window whose upper left corner is (xA, yA): four tile
// passes into a merge input of its own, then the merge pass. No grid is involved, so the window
// can start at any pixel.
void vin_mergeTilesAt( const vin_Int8Net& tileA, const vin_Int8Net& mergeA, const eim_ByteImage& imageA, int64 xA, int64 yA,
                       const char* signatureA, vin_Int8Image& outA, ebs_ObjectStack& stackA )
{
    const vin_ImageSize& fL = tileA.fArea();
    const vin_ImageSize& rL = tileA.rArea();
    const vin_ImageSize& frontL = mergeA.fArea();
    // vin_checkTiling does not run on this path, so the fit of the two nets is tested here. The
    // four outputs then fill the merge input exactly.
    if( int64( frontL.wE ) != 2 * int64( rL.wE ) || int64( frontL.hE ) != 2 * int64( rL.hE ) )
        throw ert_Error( "%s: tile-merge area mismatch\n", signatureA );
    if( frontL.area() > vin_MAX_TILE_VALUES )
        throw ert_Error( "%s:\nthe merge input of %i x %i values holds more than %lli", signatureA, frontL.wE, frontL.hE,
                         static_cast< long long >( vin_MAX_TILE_VALUES ) );
    vin_StackTemps tempsL( stackA );
    vin_Int8Image& tileInL = tempsL.take< vin_Int8Image >();
    vin_Int8Image& mergeInL = tempsL.take< vin_Int8Image >();
    mergeInL.init( frontL.wE, frontL.hE, 0, 0 );
    for( int32 kL = 0; kL < 4; ++kL )
    {
        // kL = 0, 1, 2, 3 gives ( 0, 0 ), ( 1, 0 ), ( 0, 1 ), ( 1, 1 ): the upper pair first, then
        // the lower.
        const int32 txL = kL % 2, tyL = kL / 2;
        vin_cutInt8Tile( imageA, xA + int64( fL.wE ) * txL, yA + int64( fL.hE ) * tyL, fL.wE, fL.hE, tileInL );
        tileA.fwdMap( vin_Offset(), vin_Offset( rL.wE * txL, rL.hE * tyL ), tileInL, mergeInL, stackA );
    }
    const vin_ImageSize& rearL = mergeA.rArea();
    outA.init( rearL.wE, rearL.hE, 0, 0 );
    mergeA.map( mergeInL, outA, stackA );
}

// ================================================================ vin_TileMergeScanInt8Tracer

vin_TileMergeScanInt8Tracer::vin_TileMergeScanInt8Tracer( const vin_TileMergeScanInt8Tracer& tracerA )
    : ert_RefCounter(), ebs_Class()
{
    operator=( tracerA );
}

vin_TileMergeScanInt8Tracer& vin_TileMergeScanInt8Tracer::operator=( const vin_TileMergeScanInt8Tracer& tracerA )
{
    if( this == &tracerA ) return *this;
    tileNetE = tracerA.tileNetE;
    mergeNetE = tracerA.mergeNetE;
    vecMapE = tracerA.vecMapE;
    refGraphRefE = tracerA.refGraphRefE;
    specsRefE = tracerA.specsRefE;
    actIndexE = tracerA.actIndexE;
    rejThrE = tracerA.rejThrE;
    optimizedTilingE = tracerA.optimizedTilingE;
    // The nets in use are derived from the copied fields and not taken from tracerA. A net that
    // tracerA got from shared data under a name must be attached again here.
    resolve();
    return *this;
}

std::array< vin_Field, 8 > vin_TileMergeScanInt8Tracer::fields()
{
    // "optimized tiling" has to stay last: read takes just the first seven entries for binary data
    // of version 1.00.
    return { vin_Field( "tile net", "tile net =      ", tileNetE ),
             vin_Field( "merge net", "merge net =     ", mergeNetE ),
             vin_Field( "vec map", "vec map =       ", vecMapE ),
             vin_Field( "ref graph ref", "ref graph ref = ", refGraphRefE ),
             vin_Field( "specs ref", "specs ref =     ", specsRefE ),
             vin_Field( "act index", "act index =     ", actIndexE ),
             vin_Field( "rej thr", "rej thr =       ", rejThrE ),
             vin_Field( "optimized tiling", "optimized tiling = ", optimizedTilingE ) };
}

esm_OutStream& vin_TileMergeScanInt8Tracer::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), int8Version );
    vin_writeFields( outA, const_cast< vin_TileMergeScanInt8Tracer& >( *this ).fields() );
    return outA;
}

esm_InStream& vin_TileMergeScanInt8Tracer::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    const int32 versionL = ebs_version( inA, classId(), int8Version );
    const std::array< vin_Field, 8 > fieldsL = fields();
    // Binary data of version 1.00 end before "optimized tiling", which then
    // takes its default.
    const bool olderL = !inA.ascii() && versionL <= 100;
    vin_readFields( inA, fieldsL.data(), olderL ? 7 : 8 );
    // Set explicitly, since the tracer being read into may hold false from before.
    if( olderL ) optimizedTilingE = true;
    // The fields may now hold other nets or names, so the nets in use are chosen anew. Named nets
    // need attachSharedData after reading.
    resolve();
    return inA;
}

void vin_TileMergeScanInt8Tracer::resolve()
{
    tileInUseE.resolve( tileNetE, &vin_Int8Net::staticClassId() );
    mergeInUseE.resolve( mergeNetE, &vin_Int8Net::staticClassId() );
}

void vin_TileMergeScanInt8Tracer::attachSharedData( const ebs_Object& sharedDataA )
{
    tileInUseE.attach( tileNetE, sharedDataA, &vin_Int8Net::staticClassId() );
    mergeInUseE.attach( mergeNetE, sharedDataA, &vin_Int8Net::staticClassId() );
}

void vin_TileMergeScanInt8Tracer::detachSharedData( const ebs_Object& sharedDataA )
{
    tileInUseE.detach( tileNetE, sharedDataA );
    mergeInUseE.detach( mergeNetE, sharedDataA );
}

void vin_TileMergeScanInt8Tracer::getRefGraph( egp_SpatialGraph& graphA ) const
{
    vin_copyRefGraph( refGraphRefE, graphA,
                      "void vin_TileMergeScanInt8Tracer::getRefGraph( egp_SpatialGraph& graphA ) const" );
}

void vin_TileMergeScanInt8Tracer::getSpecs( vlf_Specs& specsA ) const
{
    vin_copySpecs( specsRefE, specsA, "void vin_TileMergeScanInt8Tracer::getSpecs( vlf_Specs& specsA ) const" );
}

void vin_TileMergeScanInt8Tracer::initTiling( const eim_ByteImage& srcA, int32 x0A, int32 y0A, int32 xStepA,
                                              int32 yStepA, int32 xStepsA, int32 yStepsA, int32, const ets_IntRectArr& )
{
    // Without optimized tiling nothing is prepared or checked here; evaluate then cuts its tiles
    // from the image it is given.
    if( !optimizedTilingE ) return;
    // Cleared before the checks, so that a failing call does not leave the tiling of an earlier
    // image in use.
    tilingE.clear();
    const vin_Int8Net* tileL = tileNet();
    const vin_Int8Net* mergeL = mergeNet();
    if( tileL == nullptr ) throw ert_Error( "%s: tile-net missing\n", int8TilingSignatureS );
    if( mergeL == nullptr ) throw ert_Error( "%s: merge-net missing\n", int8TilingSignatureS );
    const vin_ImageSize& fL = tileL->fArea();
    vin_checkTiling( int8TilingSignatureS, fL, tileL->rArea(), mergeL->fArea(), xStepA, yStepA, xStepsA, yStepsA );
    vin_TileGrid gridL;
    gridL.x0E = x0A;
    gridL.y0E = y0A;
    gridL.areaE = fL;
    gridL.xStepsE = xStepsA;
    gridL.yStepsE = yStepsA;
    tilingE.start( gridL, tileL->rArea() );
    for( int32 tyL = 0; tyL <= yStepsA; ++tyL )
        for( int32 txL = 0; txL <= xStepsA; ++txL )
            tilingE.compute( *tileL, srcA, int64( x0A ) + int64( fL.wE ) * txL, int64( y0A ) + int64( fL.hE ) * tyL, txL,
                             tyL );
    // Reached only after all tiles are computed, as an error in the loops leaves the function.
    tilingE.finish();
}

int32 vin_TileMergeScanInt8Tracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const
{
    const vin_Int8Net* mergeL = mergeNet();
    if( mergeL == nullptr ) throw ert_Error( "%s: merge-net missing\n", int8EvaluateSignatureS );
    ebs_ObjectStack& stackL = wayPointA.objectStack();
    // Everything this pass takes is taken first: the networks' temporaries
    // then lie above it, in the same slots every time.
    vin_StackTemps takenL( stackL );
    vin_Int8Image& mergedL = takenL.take< vin_Int8Image >();
    ets_FloatVec& outL = takenL.take< ets_FloatVec >();
    ets_FloatVec& mappedL = takenL.take< ets_FloatVec >();
    // The two ways differ in position: the stored tiling rounds the way point to the nearest grid
    // index and throws if it lies off the grid, while the direct way rounds it to the nearest
    // pixel.
    if( optimizedTilingE )
        tilingE.merge( *mergeL, wayPointA.posE, int8EvaluateSignatureS, mergedL, stackL );
    else
    {
        const vin_Int8Net* tileL = tileNet();
        if( tileL == nullptr ) throw ert_Error( "%s: tile-net missing\n", int8EvaluateSignatureS );
        // llrint has no defined result for NaN or infinity. Such a way point is rejected here
        // without an error, and its activity, confidence and stage stay unchanged.
        if( !std::isfinite( wayPointA.posE.xE ) || !std::isfinite( wayPointA.posE.yE ) )
        {
            wayPointA.statusE = -1;
            return -1;
        }
        const vin_ImageSize& fL = tileL->fArea();
        // Subtracting one tile size puts the way point at the centre of the two by two tiles. With
        // x = 100.4 and tiles 32 wide the window starts at 100 - 32 = 68, and the second column of
        // tiles at 100.
        vin_mergeTilesAt( *tileL, *mergeL, imageA, std::llrint( double( wayPointA.posE.xE ) ) - fL.wE,
                          std::llrint( double( wayPointA.posE.yE ) ) - fL.hE, int8EvaluateSignatureS, mergedL, stackL );
    }
    // Scoring works on float values, so from here on the 8-bit tracer shares the float tracer's
    // mapping, threshold and stage rules.
    mergedL.toFloat( outL );
    return vin_scoreOutput( outL, vecMapE, actIndexE, rejThrE, wayPointA, mappedL, int8EvaluateSignatureS );
}
