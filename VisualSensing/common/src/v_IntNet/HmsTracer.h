#ifndef VIN_HMS_TRACER_H
#define VIN_HMS_TRACER_H

#include <array>

#include "Basic/ObjectRef.h"
#include "Basic/TypedArr.h"
#include "Basic/Types.h"
#include "Image/ByteImage.h"
#include "Tensor/FloatVec.h"
#include "v_IntNet/ClassRegistry.h"
#include "v_IntNet/Image.h"
#include "v_IntNet/Int8Image.h"
#include "v_IntNet/TileMergeScanTracer.h"
#include "v_LocalFeature/Tracer.h"
#include "v_LocalFeature/WayPoint.h"

// The read-out of the heat-map tracers: each row of a network's output is a
// heat map over its columns, whose soft-argmax (the activation-weighted mean
// of positions spread evenly over [-1, 1]) is one coordinate estimate, and
// whose activation mass counts into the activity.

// The soft-argmax of every row of a W x H output into resultA (H entries),
// with zero act z and ground act g: positions start at -1 (0 when W < 2)
// and step by 2 / max( W - 1, 1 ); for each row sum = g, acc = 0, and for
// each column v = value - z (0 when negative), acc += t v, sum += v. The
// entry is acc / sum when sum > 0, else acc. Returns the total of every
// row's sum, the ground acts included. A float output's differences are
// taken in float, an 8-bit output's elements dequantised as q 2^e in
// double; sums, positions and products are double.
double vin_softArgmax( const vin_Image& imageA, float zeroActA, float groundActA, ets_FloatVec& resultA );
double vin_softArgmax( const vin_Int8Image& imageA, float zeroActA, float groundActA, ets_FloatVec& resultA );

// The estimates scaled and moved row by row: e[ i ] *= diag[ i ] when diag
// is not empty, then e[ i ] += offs[ i ] when offs is not empty (in float).
// A non-empty diag or offs with fewer entries than e raises "<signatureA>:\n
// diag holds <n> entries for <m> estimates" (or "offs ...") before anything
// changes.
void vin_scaleEstimates( ets_FloatVec& estimatesA, const ets_FloatVec& diagA, const ets_FloatVec& offsA,
                         const char* signatureA );

// The activity and confidence of a heat-map evaluation: a = activity +
// total wpa scl (in double) becomes the way point's activity; the status is
// 0 when a > rej thr, else -1; the confidence grows by a / rej thr when rej
// thr > 0, else by 1 (in double). Sets and returns the status (the stage is the
// caller's, after its way point update).
int32 vin_heatMapActivity( double totalA, float wpaSclA, float rejThrA, vlf_WayPoint& wayPointA );

// The estimates of a heat-map read-out moved into the way point by the
// rows' positions, as the heat-map tile-merge tracer does: pos.x += e[ 0 ],
// pos.y += e[ 1 ], then l scale, roll, pan and tilt become e[ 2 ] to e[ 5 ],
// each where e has that entry.
void vin_moveByRows( const ets_FloatVec& estimatesA, vlf_WayPoint& wayPointA );

// ---------------------------------------------------------------- input

// How a heat-map tracer samples its w x h input around a way point: from a
// region of the f area fw x fh (its zero sides w and h), optionally turned
// by the way point's roll and scaled by its log scale.
struct vin_SampleCut
{
    int32 wE = 0, hE = 0;
    int32 fwE = 0, fhE = 0;
    bool warpE = false;
    float lScaleE = 0, rollE = 0;
    bool coordAdjustE = false;
};

// The bytes of the input, with k = w / fw and the window's corner x0 =
// llrint( pos.x - fw / 2 ), y0 likewise (in double):
// 1. the window's bytes when fw x fh is w x h, warp is off and the window
//    lies inside the image (a view into it);
// 2. with warp, eim_filterWarp (interpolated, scale threshold 2, the
//    coordinate adjustment as set) through rotation( -roll ) 10^-( l scale )
//    k and the vector that takes pos to the input centre;
// 3. without warp and an f area of another size, the window of fw x fh
//    copied out of the image (the edge replicated) and rescaled by fw / w
//    (vlf_scaleByteImage), which must give exactly w x h: an f area off the
//    front area's aspect raises "<signatureA>:\nthe f area (fw x fh)
//    rescaled by <fw / w> gives wd x hd values, not the front area w x h";
// 4. otherwise the translation that takes pos to the input centre, warped as
//    in 2.
// dstA and cropA receive what is made; bufA is the warp's work buffer;
// rowStepA the row step of the returned bytes.
const uint8* vin_cutAreaSample( const eim_ByteImage& imageA, const ets_Float2DVec& posA, const vin_SampleCut& cutA,
                                eim_ByteImage& dstA, eim_ByteImage& cropA, ebs_ByteArr& bufA, int32& rowStepA,
                                const char* signatureA );

// ---------------------------------------------------------------- the tracer

// The heat-map tracer: a float or 8-bit network (or the name of a shared
// one) runs on an input cut around the way point (vin_cutAreaSample with the
// network's front area, the f area, warp input and the coordinate
// adjustment); its output rows are read by soft-argmax and their total into
// the activity; "net row idx arr" names the rows of x, y, l scale, roll,
// pan and tilt (entries beyond it, and -1, unused): pos moves by the x and y
// estimates; l scale and roll become theirs (added with warp input); pan and
// tilt become theirs. The stage grows by 1 when the status is 0.
//
// Stored after the class header and version 1.02:
// - text "{", one line per field in the order below with the label padded
//   to 18 characters ("warp input =      ", "net row idx arr = "), except
//   "filter warp coord adjust = ", "}"; read in any order, any other label
//   raises "'}' expected";
// - binary bool, reference, four floats, two references, the two vectors
//   and the int array (objects), float, the image size, bool. Data of
//   version 1.00 end after "rej thr" (the f area then 0 x 0, the adjustment
//   off), of version 1.01 after "f area".
//
// The reference graph, specs and sample size are the interface's (this
// tracer serves inside a sequence).
class vin_HmsTracer : public ebs_Class< vin_HmsTracer, vin_ID_HMS_TRACER, vlf_Tracer >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vin_HmsTracer::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vin_HmsTracer() = default;
    vin_HmsTracer( const vin_HmsTracer& tracerA );
    // Copies every stored field (references clone), then resolves the
    // network as reading does.
    vin_HmsTracer& operator=( const vin_HmsTracer& tracerA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // Every temporary from the way point's object stack. A position that is
    // no number (or, with warp input, a log scale or roll) rejects the way
    // point (status -1) without cutting anything. Raises "int32
    // vin_HmsTracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint&
    // wayPointA ) const:\nmissing network" without a network in use,
    // "...:\ninvalid network" for one of another class, "...:\nthe network's
    // front area (w x h) is no image of at most <n> values" (or rear, or
    // "...:\nthe f area (w x h) ...") before allocating, the cutting's
    // error, "...:\nrow index <i> of 'net row idx arr' lies outside the <n>
    // estimates" and vin_scaleEstimates' errors before the way point
    // changes.
    int32 evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const override;

    // A name in the net field resolved from a shared set (any class; the
    // evaluation checks it); detaching that set drops it.
    void attachSharedData( const ebs_Object& sharedDataA ) override;
    void detachSharedData( const ebs_Object& sharedDataA ) override;

    const ebs_Object* network() const { return netInUseE.get(); }
    // The network in use as after reading (code that sets the net field
    // itself calls it).
    void resolve() { netInUseE.resolve( netE, nullptr ); }

    std::array< vin_Field, 14 > fields();

    bool warpInputE = false;
    // vin_Net, vin_Int8Net or an ebs_StringObj naming a shared network.
    ebs_ObjectRef netE;
    // Stored only.
    float oneActE = 1.0f;
    float zeroActE = 0.0f;
    float groundActE = 0.1f;
    float wpaSclE = 1.0f;
    // Stored only (the interface answers getRefGraph and getSpecs).
    ebs_ObjectRef refGraphRefE;
    ebs_ObjectRef specsRefE;
    ets_FloatVec diagE;
    ets_FloatVec offsE;
    ebs_IntArr netRowIdxArrE;
    float rejThrE = 0.0f;
    vin_ImageSize fAreaE;
    bool filterWarpCoordAdjustE = false;

private:
    vin_NetInUse netInUseE;
};

#endif
