#ifndef VIN_FEATURE_H
#define VIN_FEATURE_H

#include <array>

#include "Basic/InStream.h"
#include "Basic/ObjectRef.h"
#include "Basic/OutStream.h"
#include "v_IntNet/ClassRegistry.h"
#include "v_IntNet/Image.h"
#include "v_IntNet/Int8Image.h"
#include "v_IntNet/Int8Net.h"
#include "v_IntNet/Net.h"
#include "v_LocalFeature/Feature.h"
#include "v_LocalFeature/Specs.h"

// The patch classifiers of the networks: a grey patch of the feature's size
// becomes a network input image, the network runs, its first output times
// the factor is the activity, and one stage compares the running activity
// with the rejection threshold. Single-stage: stages() and activeStages()
// are 1.
//
// Stored after the class header and version 1.00:
// - text "{", one line per field in the order below, the label, " =" and
//   blanks to 21 characters ("patch width =        ", "normalize variance = ",
//   "classic confidence = "), then the value; "}". Fields are read in any
//   order (label, "=", value); any other label raises "'}' expected".
// - binary int32 patch width, int32 patch height, float ground variance,
//   float min variance, the specs object, float factor, float rej thr, bool
//   normalize variance (one byte), the network reference, bool classic
//   confidence.
//
// The shared part of both features; Derived gives the network class it
// runs (NetType, its name in netName), the input image class (InputType),
// preparePatch and netActivity, and the signatures of its messages.
template< class Derived, auto IdA >
class vin_FeatureBase : public ebs_Class< Derived, IdA, vlf_Feature >
{
public:
    using ebs_Class< Derived, IdA, vlf_Feature >::operator=;
    using vlf_Feature::opinion;
    using vlf_Feature::specs;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the network.
    void free() override { netE.clear(); }

    int32 stages() const override { return 1; }
    int32 activeStages() const override { return 1; }
    const vlf_Specs& specs() const override { return specsE; }
    int32 patchWidth() const override { return patchWidthE; }
    int32 patchHeight() const override { return patchHeightE; }
    void specs( const vlf_Specs& specsA ) override { specsE = specsA; }
    // Raises, in this order: "network is missing"; "incorrect network
    // (<class>); <NetType> expected."; "network front area (wxh) differs
    // from patch size (wxh)."; "network has no output" (the rear area holds
    // no value), each after "<checkIntegrity's signature>:\n".
    void checkIntegrity() const override;
    // 0 without a network; the network's first output on the prepared patch
    // times factor. A patch of another size raises "<signature>:\npatch size
    // mismatch".
    float activity( const vlf_Patch& patchA ) const override;
    // One stage: without a network the status becomes 0 and nothing else
    // changes; otherwise a = activity + output x factor becomes the
    // opinion's activity, stage and stages grow by 1, d = a - rej thr gives
    // the status (0 when d > 0, else -1) and the confidence grows by max( d,
    // 0 ) (classic confidence) or by d + 1 for d > 0 and 1 / (1 - d)
    // otherwise (in double). Returns the status. A patch narrower or lower
    // than the feature's raises "<signature>:\npatch size mismatch" before
    // anything changes (the input would be read beyond it); a larger one is
    // read from its top left corner.
    int32 opinion( const vlf_Patch& patchA, vlf_Opinion& opinionA ) const override;
    // Not implemented: "<signature>:\nFunction is not implemented".
    void roll( float angleA ) override;
    void mirror( float angleA ) override;

    // The network held, or null.
    const ebs_Object* net() const { return netE.objectPtr(); }

    std::array< vin_Field, 10 > fields();

    int32 patchWidthE = 0;
    int32 patchHeightE = 0;
    float groundVarianceE = 0.0f;
    // The floor of the variance (the float feature only).
    float minVarianceE = 0.0f;
    vlf_Specs specsE;
    float factorE = 1.0f;
    float rejThrE = 0.0f;
    bool normalizeVarianceE = false;
    // The network (Derived::NetType); copies clone it.
    ebs_ObjectRef netE;
    bool classicConfidenceE = true;

protected:
    vin_FeatureBase() = default;
    vin_FeatureBase( const vin_FeatureBase& ) = default;
    vin_FeatureBase& operator=( const vin_FeatureBase& ) = default;

    // The network's output times factor on the patch (no size check here).
    float output( const vlf_Patch& patchA ) const;
};

// The float feature: the input is (byte - 128) x 0.0078 per pixel (the
// float constant 0.0078, not 1/128), or with "normalize variance" the bytes
// less their mean times 1 / sqrt( variance ), the variance being ground
// variance + mean of the squares - square of the mean (all in float),
// raised to min variance; a variance that is not positive gives 0 for every
// value.
class vin_Feature : public vin_FeatureBase< vin_Feature, vin_ID_FEATURE >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vin_Feature::operator=( const ebs_Object& objectA ) :";
    static constexpr const char* checkSignature = "void vin_Feature::checkIntegrity() const";
    static constexpr const char* activitySignature = "float vin_Feature::activity( const vlf_Patch& patchA ) const";
    static constexpr const char* opinionSignature =
        "int32 vin_Feature::opinion( const vlf_Patch& patchA, vlf_Opinion& opinionA ) const";
    static constexpr const char* rollSignature = "void vin_Feature::roll( float angleA )";
    static constexpr const char* mirrorSignature = "void vin_Feature::mirror( float angleA )";
    using NetType = vin_Net;
    using InputType = vin_Image;
    using vin_FeatureBase::operator=;

    vin_Feature() = default;
    vin_Feature( const vin_Feature& ) = default;
    vin_Feature& operator=( const vin_Feature& ) = default;

    // The network input of a patch (its top left patch width x patch height
    // pixels).
    void preparePatch( const vlf_Patch& patchA, vin_Image& imageA ) const;
    static float netActivity( const vin_Net& netA, const vin_Image& imageA ) { return netA.activity( imageA ); }
};

// The 8-bit feature: the input is byte - 128 with exponent -7, or with
// "normalize variance" (q - mean) times the scale 1 / sqrt( variance ) (q =
// byte - 128, the sums in 64-bit integers, the variance mean of the squares
// + ground variance - square of the mean in float; min variance is not
// used), the scale split into a mantissa in (0.25, 0.5] and a power of two
// that becomes the exponent, each value mantissa (q - mean) saturated and
// rounded half to even. A scale that is 0 or no finite number (a variance
// that is not positive) has no such split: every value is 0, exponent -7.
// Reading a float network into "net" converts it (convertToInt8); a network
// of another class raises "esm_InStream& vin_Int8Feature::read( esm_InStream&
// inA ):\ninvalid network (<class>)".
class vin_Int8Feature : public vin_FeatureBase< vin_Int8Feature, vin_ID_INT8_FEATURE >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vin_Int8Feature::operator=( const ebs_Object& objectA ) :";
    static constexpr const char* checkSignature = "void vin_Int8Feature::checkIntegrity() const";
    static constexpr const char* activitySignature = "float vin_Int8Feature::activity( const vlf_Patch& patchA ) const";
    static constexpr const char* opinionSignature =
        "int32 vin_Int8Feature::opinion( const vlf_Patch& patchA, vlf_Opinion& opinionA ) const";
    static constexpr const char* rollSignature = "void vin_Int8Feature::roll( float angleA )";
    static constexpr const char* mirrorSignature = "void vin_Int8Feature::mirror( float angleA )";
    using NetType = vin_Int8Net;
    using InputType = vin_Int8Image;
    using vin_FeatureBase::operator=;

    vin_Int8Feature() = default;
    vin_Int8Feature( const vin_Int8Feature& ) = default;
    vin_Int8Feature& operator=( const vin_Int8Feature& ) = default;

    esm_InStream& read( esm_InStream& inA ) override;

    void preparePatch( const vlf_Patch& patchA, vin_Int8Image& imageA ) const;
    static float netActivity( const vin_Int8Net& netA, const vin_Int8Image& imageA ) { return netA.activity( imageA ); }
};

extern template class vin_FeatureBase< vin_Feature, vin_ID_FEATURE >;
extern template class vin_FeatureBase< vin_Int8Feature, vin_ID_INT8_FEATURE >;

#endif
