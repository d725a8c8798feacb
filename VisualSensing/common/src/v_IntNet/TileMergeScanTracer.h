#ifndef VIN_TILE_MERGE_SCAN_TRACER_H
#define VIN_TILE_MERGE_SCAN_TRACER_H

#include <array>

#include "Basic/InStream.h"
#include "Basic/ObjectRef.h"
#include "Basic/OutStream.h"
#include "Basic/TypedArr.h"
#include "Image/ByteImage.h"
#include "v_IntNet/ClassRegistry.h"
#include "v_IntNet/Image.h"
#include "v_IntNet/Int8Image.h"
#include "v_IntNet/Int8Net.h"
#include "v_IntNet/Net.h"
#include "v_LocalFeature/ScaleByteImage.h"
#include "v_LocalFeature/Tracer.h"

// Tracers that split a scan's network in two: a tile net runs once per grid
// cell of one scan step (a tile) when the detector announces the grid
// (initTiling), and at each way point a small merge net combines the
// outputs of the 2 x 2 tiles around the point.
//
// The grid of initTiling( src, x0, y0, xStep, yStep, xSteps, ySteps, ... )
// holds the scan positions x0 + ( i + 1 ) xStep, y0 + ( j + 1 ) yStep for 0
// <= i < xSteps, 0 <= j < ySteps (the tiled detector passes its first
// position minus one step). The tiles are the ( xSteps + 1 ) x ( ySteps + 1 )
// cells from ( x0, y0 ), of the tile net's front area F, which must equal the
// step; their outputs (the tile net's rear area R each) lie side by side in
// one tile-output image of ( xSteps + 1 ) R.w x ( ySteps + 1 ) R.h. The merge
// net's front area must be 2 R.w x 2 R.h; at the way point of grid position
// ( i, j ) it reads its input from the tile-output image at ( R.w i, R.h j ).

// ---------------------------------------------------------------- tile inputs

// Network inputs from grey bytes: a float network gets (byte - 128) 0.0078,
// an 8-bit one byte - 128 (with exponent -7).
void vin_bytesToFloat( const uint8* srcA, int32 countA, float* dstA );
void vin_bytesToInt8( const uint8* srcA, int32 countA, int8* dstA );

// The float input of the tile at (xA, yA) of wA x hA pixels: (byte - 128)
// 0.0078 of the window's bytes when it lies inside the image; otherwise the
// window warped out of the image by the translation (-xA, -yA)
// (eim_filterWarp: interpolated, scale threshold 2, no coordinate
// adjustment; positions outside take the edge pixels) into warpA, bufA its
// work buffer. tileA becomes wA x hA.
void vin_cutFloatTile( const eim_ByteImage& imageA, int64 xA, int64 yA, int32 wA, int32 hA, vin_Image& tileA,
                       eim_ByteImage& warpA, ebs_ByteArr& bufA );

// The 8-bit input of the same tile: byte - 128 with exponent -7. Outside the
// image each pixel comes from the nearest one inside (row and column
// clamped), so the border is replicated; an image without pixels gives
// zeros. tileA becomes wA x hA.
void vin_cutInt8Tile( const eim_ByteImage& imageA, int64 xA, int64 yA, int32 wA, int32 hA, vin_Int8Image& tileA );

// ---------------------------------------------------------------- the grid

// The grid of the last tiling: origin, tile input area (the scan step) and
// the number of scan positions. It is not copied with a tracer.
struct vin_TileGrid
{
    int32 x0E = 0, y0E = 0;
    vin_ImageSize areaE;
    int32 xStepsE = 0, yStepsE = 0;

    // The grid position ( i, j ) of a way point: lrintf( ( pos - x0 - F ) /
    // F ) in float, for each axis. A position off the grid (i outside [0,
    // xSteps - 1] or j outside [0, ySteps - 1], or a position that is no
    // number) raises "<signatureA>:\nway point (x, y) lies off the tiling
    // grid of i x j positions", since the merge net would read outside the
    // tile-output image.
    void position( const ets_Float2DVec& posA, const char* signatureA, int32& iA, int32& jA ) const;
};

// The checks of a tiling, in order (signatureA the tracer's initTiling):
// "<sig>: x-tile mismatch( F.w vs. xStep)\n", "<sig>: y-tile mismatch( F.h vs.
// yStep)\n", "<sig>: tile-merge area mismatch\n" unless the merge front area
// is 2 R; then "<sig>:\nsteps below 1 (...)" for a step or a number of steps
// below 1 and "<sig>:\nthe tile-output image of w x h values holds more than
// <n>" for one beyond vin_MAX_TILE_VALUES (or a tile area that is none).
constexpr int64 vin_MAX_TILE_VALUES = int64( 1 ) << 24;
void vin_checkTiling( const char* signatureA, const vin_ImageSize& fAreaA, const vin_ImageSize& rAreaA,
                      const vin_ImageSize& mergeFrontA, int32 xStepA, int32 yStepA, int32 xStepsA, int32 yStepsA );

// The read-out of a merge output as the net tracer reads its output: with a
// vector map (an ets_VectorMap, else the reference's error) the values
// become the map's result (in mappedA); with an act index (not -1) the
// activity grows by that value, d = activity - rej thr gives the status (0
// when d > 0, else -1) and the confidence grows by d + 1 when d > 0, else by
// 1 / ( 1 - d ) (in double); without one the status stays. The stage grows
// by 1 when the status is 0. An act index outside the values raises
// "<signatureA>:\noutput index <i> of 'act index' lies outside the <n>
// output values" before the way point changes. Returns the status.
int32 vin_scoreOutput( const ets_FloatVec& outA, const ebs_ObjectRef& vecMapA, int32 actIndexA, float rejThrA,
                       vlf_WayPoint& wayPointA, ets_FloatVec& mappedA, const char* signatureA );

// The reference graph and the specs of a tracer: copies of the objects the
// references hold; "<signatureA>:\nno ref graph specified" (and "...:\nno
// specs specified") when they hold none, the reference's error for an object
// of another class.
void vin_copyRefGraph( const ebs_ObjectRef& refA, egp_SpatialGraph& graphA, const char* signatureA );
void vin_copySpecs( const ebs_ObjectRef& refA, vlf_Specs& specsA, const char* signatureA );

// The network in use of a network field that holds a network or, as an
// ebs_StringObj, the name of a shared one: after reading and assignment the
// field's object (when it is of the class asked for, else none; a name gives
// none); attach takes the object of that name from a shared set
// (ebs_ObjectSSet; of the class asked for), detach drops it again when it
// is the one in use. Held counted, so it cannot vanish under the tracer.
class vin_NetInUse
{
public:
    // classA null: any class.
    void resolve( const ebs_ObjectRef& fieldA, const ebs_ClassId* classA );
    void attach( const ebs_ObjectRef& fieldA, const ebs_Object& sharedA, const ebs_ClassId* classA );
    void detach( const ebs_ObjectRef& fieldA, const ebs_Object& sharedA );
    const ebs_Object* get() const { return ptrE.ptr(); }

private:
    ebs_ObjectPtr ptrE;
};

// The tiling of the 8-bit tile-merge tracers: the grid and the
// tile-output image, with the work images and the object stack of the tile
// net kept for the next scan. Not copied with a tracer.
class vin_Int8Tiling
{
public:
    vin_Int8Tiling() = default;
    vin_Int8Tiling( const vin_Int8Tiling& ) = delete;
    vin_Int8Tiling& operator=( const vin_Int8Tiling& ) = delete;

    bool tiled() const { return tiledE; }
    const vin_TileGrid& grid() const { return gridE; }
    const vin_Int8Image& output() const { return outE; }
    // No tiling (the tile-output image emptied, its memory kept).
    void clear();
    // A zeroed tile-output image (exponent 0) of ( xSteps + 1 ) R.w x
    // ( ySteps + 1 ) R.h for the grid (origin, area, steps); the tiling is
    // in place once every wanted tile is computed.
    void start( const vin_TileGrid& gridA, const vin_ImageSize& rAreaA );
    // The tile ( txA, tyA ): its input cut from imageA at ( xA, yA ) (the
    // tile net's front area, vin_cutInt8Tile), the tile net's output written
    // at ( R.w txA, R.h tyA ). A tile net that raises leaves no tiling.
    void compute( const vin_Int8Net& tileA, const eim_ByteImage& imageA, int64 xA, int64 yA, int32 txA, int32 tyA );
    void finish() { tiledE = true; }
    // The merge net's output at the way point's grid position into outA
    // (sized to its rear area): its pass reads the tile-output image from
    // ( merge front width / 2 i, merge front height / 2 j ). Raises
    // "<signatureA>:\ntiling has not been initialized" without a tiling and
    // the grid's error off the grid.
    void merge( const vin_Int8Net& mergeA, const ets_Float2DVec& posA, const char* signatureA, vin_Int8Image& outA,
                ebs_ObjectStack& stackA ) const;
    // The scanned image rescaled by factorA (vlf_scaleByteImage), for
    // tracers that cut their tiles from a rescaled image; its memory is kept
    // for the next scan.
    const eim_ByteImage& scaled( const eim_ByteImage& srcA, double factorA );

private:
    bool tiledE = false;
    vin_TileGrid gridE;
    vin_Int8Image outE;
    vin_Int8Image inE;
    ebs_ObjectStack stackE;
    eim_ByteImage scaledE;
    vlf_ScaleScratch scaleScratchE;
};

// The merge net's output from the four tiles of a way point computed on the
// spot: the tiles at ( xA, yA ), ( xA + F.w, yA ), ( xA, yA + F.h ), ( xA +
// F.w, yA + F.h ) of imageA (vin_cutInt8Tile) run through the tile net into
// a merge input of 2 R.w x 2 R.h at ( 0, 0 ), ( R.w, 0 ), ( 0, R.h ), ( R.w,
// R.h ); the merge net maps it into outA (sized to its rear area). Raises
// "<signatureA>: tile-merge area mismatch\n" unless the merge front area is
// 2 R, and "<signatureA>:\n...: the merge input of w x h values holds more
// than <n>" beyond vin_MAX_TILE_VALUES. Temporaries from stackA.
void vin_mergeTilesAt( const vin_Int8Net& tileA, const vin_Int8Net& mergeA, const eim_ByteImage& imageA, int64 xA, int64 yA,
                       const char* signatureA, vin_Int8Image& outA, ebs_ObjectStack& stackA );

// ---------------------------------------------------------------- float tracer

// The tile-merge scan tracer of float networks (tile net and merge net
// vin_Net). Evaluation reads the merge net's output values as the net
// tracer does its output: an optional vector map, then the act index into
// the activity (status, confidence and stage as the net tracer's); position
// and pose stay.
//
// Stored after the class header and version 1.00:
// - text "{", one line per field in the order below with the label padded
//   to 16 characters ("tile net =      ", "rej thr =       "), "}"; read in
//   any order, any other label raises "'}' expected";
// - binary the five references, act index (int32), rej thr (float).
class vin_TileMergeScanTracer : public ebs_Class< vin_TileMergeScanTracer, vin_ID_TILE_MERGE_SCAN_TRACER, vlf_Tracer >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_TileMergeScanTracer::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vin_TileMergeScanTracer() = default;
    // The stored fields; the copy has no tiling.
    vin_TileMergeScanTracer( const vin_TileMergeScanTracer& tracerA );
    // Copies the stored fields (references clone); the tiling stays.
    vin_TileMergeScanTracer& operator=( const vin_TileMergeScanTracer& tracerA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // Copies of the reference graph and the specs; "void
    // vin_TileMergeScanTracer::getRefGraph( egp_SpatialGraph& graphA )
    // const:\nno ref graph specified" (and "... getSpecs( vlf_Specs& specsA )
    // const:\nno specs specified") when none is held.
    void getRefGraph( egp_SpatialGraph& graphA ) const override;
    void getSpecs( vlf_Specs& specsA ) const override;

    // Computes every tile's output for the grid (see above), the tile
    // inputs cut by vin_cutFloatTile. Raises the reference's error for a
    // missing tile or merge net (or one that is no vin_Net), the checks of
    // vin_checkTiling and the errors of the tile net; any failure leaves no
    // tiling, so that evaluate raises until the next tiling succeeds. The
    // flag and the regions are not read.
    void initTiling( const eim_ByteImage& srcA, int32 x0A, int32 y0A, int32 xStepA, int32 yStepA, int32 xStepsA,
                     int32 yStepsA, int32 flagA, const ets_IntRectArr& regionsA ) override;

    // Runs the merge net at the way point's grid position into an image of
    // its rear area (taken from the way point's object stack, as the output
    // vector), then the vector map, activity, confidence and stage. Raises
    // "int32 vin_TileMergeScanTracer::evaluate( const eim_ByteImage& imageA,
    // vlf_WayPoint& wayPointA ) const:\ntiling has not been initialized"
    // without a tiling, the grid's error off the grid, "...:\noutput index
    // <i> of 'act index' lies outside the <n> output values" and the errors
    // of the merge net.
    int32 evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const override;

    // Whether a tiling is in place.
    bool tiled() const { return tiledE; }
    const vin_TileGrid& grid() const { return gridE; }
    const vin_Image& tileOutput() const { return tileOutE; }

    std::array< vin_Field, 7 > fields();

    // vin_Net run on each tile.
    ebs_ObjectRef tileNetE;
    // vin_Net run on 2 x 2 tile outputs.
    ebs_ObjectRef mergeNetE;
    // An optional ets_VectorMap applied to the merge output vector.
    ebs_ObjectRef vecMapE;
    // egp_SpatialGraph of what the tracer finds.
    ebs_ObjectRef refGraphRefE;
    // vlf_Specs of what the tracer finds.
    ebs_ObjectRef specsRefE;
    // Merge output element added to the activity; -1 none.
    int32 actIndexE = -1;
    float rejThrE = 0.0f;

private:
    // The tiling: not stored, not copied.
    bool tiledE = false;
    vin_TileGrid gridE;
    vin_Image tileOutE;
    vin_Image tileInE;
    eim_ByteImage warpE;
    ebs_ByteArr warpBufferE;
};

// ---------------------------------------------------------------- 8-bit tracer

// The tile-merge scan tracer of 8-bit networks (tile net and merge net
// vin_Int8Net, or names of shared ones). With optimized tiling (the default)
// it tiles as the float tracer does, the tile inputs cut by vin_cutInt8Tile
// (the border replicated); without it initTiling does nothing and each
// evaluation computes the four tiles around its way point (vin_mergeTilesAt
// at lrintf( pos ) - F), which gives the same merge input as the tiling at
// every grid position. The merge output is dequantised (q 2^e) and read as
// the float tracer reads its own (vin_scoreOutput).
//
// Stored after the class header and version 1.01: the float tracer's fields,
// then "optimized tiling = " (bool); binary data of version 1.00 end before
// it (which then keeps the default true); text reads it whenever present.
//
// The networks in use (not stored): the fields' objects when they are
// vin_Int8Net, else none; attachSharedData supplies named ones (vin_Int8Net
// only), detachSharedData drops them.
class vin_TileMergeScanInt8Tracer
    : public ebs_Class< vin_TileMergeScanInt8Tracer, vin_ID_TILE_MERGE_SCAN_INT8_TRACER, vlf_Tracer >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_TileMergeScanInt8Tracer::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vin_TileMergeScanInt8Tracer() = default;
    // The stored fields; the copy has no tiling.
    vin_TileMergeScanInt8Tracer( const vin_TileMergeScanInt8Tracer& tracerA );
    // Copies the stored fields (references clone) and resolves the networks
    // again; the tiling stays.
    vin_TileMergeScanInt8Tracer& operator=( const vin_TileMergeScanInt8Tracer& tracerA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // As the float tracer's, with this class's signatures.
    void getRefGraph( egp_SpatialGraph& graphA ) const override;
    void getSpecs( vlf_Specs& specsA ) const override;

    // With optimized tiling: "<signature>: tile-net missing\n" and "...:
    // merge-net missing\n" without the networks in use, then as the float
    // tracer (any failure leaves no tiling). Without it nothing happens.
    void initTiling( const eim_ByteImage& srcA, int32 x0A, int32 y0A, int32 xStepA, int32 yStepA, int32 xStepsA,
                     int32 yStepsA, int32 flagA, const ets_IntRectArr& regionsA ) override;
    // The merge output from the tiling (or from the way point's four tiles),
    // every temporary from the way point's object stack; raises "int32
    // vin_TileMergeScanInt8Tracer::evaluate( const eim_ByteImage& imageA,
    // vlf_WayPoint& wayPointA ) const: merge-net missing\n" (also "...:
    // tile-net missing\n" per point), "...:\ntiling has not been
    // initialized", the grid's error and the read-out's. Per point a
    // position that is no number rejects the way point (status -1) without
    // cutting anything.
    int32 evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const override;

    void attachSharedData( const ebs_Object& sharedDataA ) override;
    void detachSharedData( const ebs_Object& sharedDataA ) override;

    bool tiled() const { return tilingE.tiled(); }
    const vin_Int8Tiling& tiling() const { return tilingE; }
    const vin_Int8Net* tileNet() const { return ebs_cast< vin_Int8Net >( tileInUseE.get() ); }
    const vin_Int8Net* mergeNet() const { return ebs_cast< vin_Int8Net >( mergeInUseE.get() ); }

    std::array< vin_Field, 8 > fields();
    // The networks in use as after reading (code that sets the net fields
    // itself calls it).
    void resolve();

    ebs_ObjectRef tileNetE;
    ebs_ObjectRef mergeNetE;
    ebs_ObjectRef vecMapE;
    ebs_ObjectRef refGraphRefE;
    ebs_ObjectRef specsRefE;
    int32 actIndexE = -1;
    float rejThrE = 0.0f;
    bool optimizedTilingE = true;

private:

    vin_NetInUse tileInUseE;
    vin_NetInUse mergeInUseE;
    vin_Int8Tiling tilingE;
};

#endif
