#ifndef VIN_NET_TRACER_H
#define VIN_NET_TRACER_H

#include <array>

#include "Basic/InStream.h"
#include "Basic/ObjectPtr.h"
#include "Basic/ObjectRef.h"
#include "Basic/OutStream.h"
#include "Basic/TypedArr.h"
#include "Image/ByteImage.h"
#include "Tensor/Points.h"
#include "v_IntNet/ClassRegistry.h"
#include "v_IntNet/Image.h"
#include "v_IntNet/Net.h"
#include "v_LocalFeature/Tracer.h"

// One stage of a detection cascade: the tracer cuts a network input around
// the way point's position (optionally turned by its roll and scaled by its
// log scale), runs a float or 8-bit network and reads chosen elements of the
// output vector as activity, shift, log scale, roll, tilt, pan and a cosine
// of the roll; it accepts or rejects the way point and updates it in place.
//
// Stored after the class header and version 1.00:
// - text "{", one line per field in the order below with the label padded
//   to 17 characters ("warp input =     ", "cos roll limit = "), "}"; read in
//   any order, any other label raises "'}' expected";
// - binary bool warp input (one byte), the four references, the seven
//   indices (int32), rej thr, trans limit, l scale limit, roll limit
//   (float), cos roll index (int32), cos roll limit (float).
//
// The network in use (not stored) is the net field's object, or, when the
// field holds an ebs_StringObj, the object of that name in the shared set
// that attachSharedData hands over (held counted, so it cannot vanish under
// the tracer); it is set after reading and typed assignment (a copy uses its
// own clone) and dropped by detachSharedData of the set it came from.
class vin_NetTracer : public ebs_Class< vin_NetTracer, vin_ID_NET_TRACER, vlf_Tracer >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vin_NetTracer::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vin_NetTracer() = default;
    vin_NetTracer( const vin_NetTracer& tracerA );
    // Copies every field (the references clone their objects), then sets
    // the network in use as reading does.
    vin_NetTracer& operator=( const vin_NetTracer& tracerA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the network.
    void free() override;

    // Copies of the reference graph and the specs; "void vin_NetTracer::
    // getRefGraph( egp_SpatialGraph& graphA ) const:\nno ref graph
    // specified" (and "... getSpecs( vlf_Specs& specsA ) const:\nno specs
    // specified") when none is held.
    void getRefGraph( egp_SpatialGraph& graphA ) const override;
    void getSpecs( vlf_Specs& specsA ) const override;
    // The front area of the network in use; (0, 0) while the net field names
    // a network not resolved yet or holds no network; "vlf_PatchSize
    // vin_NetTracer::sampleSize() const:\nno network specified" when the
    // field is empty.
    vlf_PatchSize sampleSize() const override;
    // Store clones.
    void specs( const vlf_Specs& specsA ) override;
    void refGraph( const egp_SpatialGraph& graphA ) override;

    // Evaluates the way point, every temporary taken from its object stack
    // and given back on every exit (so repeated evaluations allocate
    // nothing after the first):
    // 1. A position that is not finite (or, with warp input, a log scale or
    //    roll that is not finite) rejects the way point: status -1, nothing
    //    cut, nothing else changed.
    // 2. The input: without warp input and with the window at lrint( pos -
    //    size / 2 ) (in 64 bits) inside the image, the window's bytes;
    //    otherwise eim_filterWarp (interpolated, scale threshold 2, no
    //    coordinate adjustment) through the map that takes pos to the input
    //    centre, with warp input rotation( -roll ) 10^-( l scale ). A float
    //    network gets (byte - 128) 0.0078, an 8-bit one byte - 128 with
    //    exponent -7.
    // 3. The output values in row order (an 8-bit output dequantised), mapped
    //    by the vec map when there is one. Every index used (not -1) must
    //    lie inside them, else "<signature>:\noutput index <i> of '<field>'
    //    lies outside the <n> output values" is raised.
    // 4. With an act index: activity += out[ act ]; d = activity - rej thr;
    //    status 0 when d > 0, else -1; confidence += d + 1 when d > 0, else
    //    1 / (1 - d). Without one the status is left as it was.
    // 5. With x and y indices pos moves by the shift (status -1 when trans
    //    limit >= 0 and the shift is longer); the log scale and the roll
    //    become their outputs (added to the old values with warp input;
    //    status -1 when the output's magnitude exceeds a limit >= 0); tilt
    //    and pan become theirs; status -1 when a cos roll limit >= 0 exceeds
    //    the cosine output. The checks only ever reject; the way point is
    //    updated in any case.
    // 6. The stage grows by 1 when the status is 0; the status is returned.
    // No network in use raises "int32 vin_NetTracer::evaluate( const
    // eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const:\nmissing
    // network", a network of another class "...:\ninvalid network", a front
    // or rear area beyond vin_MAX_MAP_VALUES values "...:\nthe network's
    // front area (w x h) is no image of at most <n> values" before anything
    // is allocated.
    int32 evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const override;

    // With a name in the net field and a set (ebs_ObjectSSet) holding an
    // object under it, that object becomes the network in use; detaching
    // the same set drops it again, only when it is the one in use.
    void attachSharedData( const ebs_Object& sharedDataA ) override;
    void detachSharedData( const ebs_Object& sharedDataA ) override;

    // The network in use, or null.
    const ebs_Object* network() const { return resolvedE.ptr(); }

    std::array< vin_Field, 18 > fields();

    // Cut the input through rotation( -roll ) 10^-( l scale ) and treat the
    // log scale and roll outputs as increments.
    bool warpInputE = false;
    // vin_Net, vin_Int8Net or an ebs_StringObj naming a shared network.
    ebs_ObjectRef netE;
    // An optional ets_VectorMap applied to the output vector.
    ebs_ObjectRef vecMapE;
    // egp_SpatialGraph: the reference graph of what the cascade finds.
    ebs_ObjectRef refGraphRefE;
    // vlf_Specs of what the cascade finds.
    ebs_ObjectRef specsRefE;
    // Output elements; -1 none.
    int32 actIndexE = -1;
    int32 xIndexE = -1;
    int32 yIndexE = -1;
    int32 lScaleIndexE = -1;
    int32 rollIndexE = -1;
    int32 tiltIndexE = -1;
    int32 panIndexE = -1;
    float rejThrE = -1.0f;
    // Negative limits check nothing.
    float transLimitE = -1.0f;
    float lScaleLimitE = -1.0f;
    float rollLimitE = -1.0f;
    int32 cosRollIndexE = -1;
    float cosRollLimitE = -1.0f;

private:
    // The network in use as after reading: the net field's object, none for
    // a name.
    void resolve();
    // The name in the net field, or null.
    const ebs_String* sharedName() const;
    // The object of the name in the set, or null.
    const ebs_ObjectPtr* sharedEntry( const ebs_Object& sharedDataA ) const;

    ebs_ObjectPtr resolvedE;
};

// The input of a network cut from a grey image around a position (step 2
// of evaluate): the window bytes copied when warpA is off and the window of
// wA x hA at lrint( pos - size / 2 ) lies inside the image, else the
// bytes warped into dstA (bufA the warp's work buffer). Returns the bytes
// (a view into the image, or dstA's pixels) and their row step.
const uint8* vin_cutSample( const eim_ByteImage& imageA, const ets_Float2DVec& posA, bool warpA, float lScaleA,
                            float rollA, int32 wA, int32 hA, eim_ByteImage& dstA, ebs_ByteArr& bufA, int32& rowStepA );

#endif
