#ifndef VIN_HMS_TILE_MERGE_SCAN_INT8_TRACER_H
#define VIN_HMS_TILE_MERGE_SCAN_INT8_TRACER_H

#include <array>

#include "Basic/ObjectRef.h"
#include "Image/ByteImage.h"
#include "Tensor/FloatVec.h"
#include "v_IntNet/ClassRegistry.h"
#include "v_IntNet/HmsTracer.h"
#include "v_IntNet/Image.h"
#include "v_IntNet/TileMergeScanTracer.h"
#include "v_LocalFeature/Tracer.h"

// The heat-map tile-merge tracer: the 8-bit tile-merge scheme (tile net and
// merge net vin_Int8Net, or names of shared ones) with the heat-map read-out
// of the merge output (vin_softArgmax of its rows, their total into the
// activity, the estimates moving the way point by row: vin_moveByRows).
//
// Its tiling may be restricted to regions of interest: only the tiles that a
// region of initTiling's list overlaps with a positive area are computed
// (the others stay 0; an empty list computes none). The regions meet each
// tile where it lies in the scanned image: ( x0 + A.w i, y0 + A.h j ) of A,
// whatever image the tile is cut from. The f area A (0 width: the tile net's
// front area F) is the scan step; when it differs from F the scanned image is
// rescaled once by A.w / F.w (vlf_scaleByteImage; s = F.w / A.w in double)
// and the tiles are cut from it at ( lrint( x0 s ) + F.w i, lrint( y0 s ) +
// F.h j ) (in double). Per way point (optimized tiling off) the four tiles
// around lrintf( pos ) - A are cut from the image, or, with A unlike F, from
// the window of 2 A there copied out (the edge replicated) and rescaled by
// A.w / F.w; tiles are cut with the border replicated.
//
// Stored after the class header and version 1.01:
// - text "{", one line per field in the order below with the label padded
//   to 19 characters ("tile net =         ", "optimized tiling = "), "}";
//   read in any order, any other label raises "'}' expected";
// - binary the four references, rej thr, the bool, the four floats, the
//   two vectors, the image size (objects in full); data of version 1.00 end
//   before the f area (then 0 x 0).
class vin_HmsTileMergeScanInt8Tracer
    : public ebs_Class< vin_HmsTileMergeScanInt8Tracer, vin_ID_HMS_TILE_MERGE_SCAN_INT8_TRACER, vlf_Tracer >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_HmsTileMergeScanInt8Tracer::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vin_HmsTileMergeScanInt8Tracer() = default;
    // The stored fields; the copy has no tiling.
    vin_HmsTileMergeScanInt8Tracer( const vin_HmsTileMergeScanInt8Tracer& tracerA );
    // Copies the stored fields (references clone) and resolves the networks
    // again; the tiling stays.
    vin_HmsTileMergeScanInt8Tracer& operator=( const vin_HmsTileMergeScanInt8Tracer& tracerA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // Copies through the references' typed access (their error when they
    // hold nothing or another class).
    void getRefGraph( egp_SpatialGraph& graphA ) const override;
    void getSpecs( vlf_Specs& specsA ) const override;

    // With optimized tiling: "void vin_HmsTileMergeScanInt8Tracer::initTiling(
    // const eim_ByteImage& srcA, int32 x0A, int32 y0A, int32 xStepA, int32
    // yStepA, int32 xStepsA, int32 yStepsA ): tile-net missing\n" (and
    // merge-net), the checks of vin_checkTiling with A for F, "...:\nthe
    // image rescaled by <1 / s> holds more than <n> pixels" for a rescaled
    // image beyond vin_MAX_TILE_VALUES, and the tile net's errors; any failure
    // leaves no tiling. Without it nothing happens.
    void initTiling( const eim_ByteImage& srcA, int32 x0A, int32 y0A, int32 xStepA, int32 yStepA, int32 xStepsA,
                     int32 yStepsA, int32 flagA, const ets_IntRectArr& regionsA ) override;
    // The merge output from the tiling (or from the way point's four tiles),
    // read as a heat map; every temporary from the way point's object stack.
    // Raises "int32 vin_HmsTileMergeScanInt8Tracer::evaluate( const
    // eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const: merge-net
    // missing\n" (per point also tile-net), "...:\ntiling has not been
    // initialized", the grid's error, "...:\nthe f area (w x h) is no image of
    // at most <n> values" (twice its size per point) and vin_scaleEstimates'
    // errors before the way point changes. Per point a position that is no
    // number rejects the way point (status -1).
    int32 evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const override;

    void attachSharedData( const ebs_Object& sharedDataA ) override;
    void detachSharedData( const ebs_Object& sharedDataA ) override;

    bool tiled() const { return tilingE.tiled(); }
    const vin_Int8Tiling& tiling() const { return tilingE; }
    const vin_Int8Net* tileNet() const { return ebs_cast< vin_Int8Net >( tileInUseE.get() ); }
    const vin_Int8Net* mergeNet() const { return ebs_cast< vin_Int8Net >( mergeInUseE.get() ); }

    std::array< vin_Field, 13 > fields();
    // The networks in use as after reading (code that sets the net fields
    // itself calls it).
    void resolve();

    ebs_ObjectRef tileNetE;
    ebs_ObjectRef mergeNetE;
    ebs_ObjectRef refGraphRefE;
    ebs_ObjectRef specsRefE;
    float rejThrE = 0.0f;
    bool optimizedTilingE = true;
    // Stored only.
    float oneActE = 1.0f;
    // The read-out's: activation subtracted before weighting, initial weight
    // of every row, factor from the total weight to the activity.
    float zeroActE = 0.0f;
    float groundActE = 0.1f;
    float wpaSclE = 1.0f;
    ets_FloatVec diagE;
    ets_FloatVec offsE;
    // The sampled region, the scan step; 0 width: the tile net's front area.
    vin_ImageSize fAreaE;

private:
    // The f area, or F when its width is 0.
    vin_ImageSize tileArea( const vin_ImageSize& frontA ) const { return fAreaE.wE == 0 ? frontA : fAreaE; }

    vin_NetInUse tileInUseE;
    vin_NetInUse mergeInUseE;
    vin_Int8Tiling tilingE;
};

#endif
