#ifndef VLF_FEATURE_H
#define VLF_FEATURE_H

#include "Basic/Object.h"
#include "v_Detector/Record.h"
#include "v_LocalFeature/ClassRegistry.h"
#include "v_LocalFeature/WayPoint.h"

class vlf_Specs;

// The grey patch a feature evaluates: a view on byte pixels (not owned)
// with a width, a height and a row step in bytes. Never stored with pixels:
// its stored form is the class header alone. Equals any patch.
class vlf_Patch : public vde_Kind< vlf_Patch, vlf_ID_PATCH >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vlf_Patch::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vlf_Patch() = default;
    vlf_Patch( const uint8* pixelsA, int32 widthA, int32 heightA, int32 rowStepA )
        : widthE( widthA ), heightE( heightA ), rowStepE( rowStepA ), pixelsE( pixelsA )
    {
    }
    vlf_Patch( const vlf_Patch& ) = default;
    vlf_Patch& operator=( const vlf_Patch& ) = default;


    int32 widthE = 0;
    int32 heightE = 0;
    int32 rowStepE = 0;
    // The first pixel.
    const uint8* pixelsE = nullptr;
};

// The patch-classifier interface: given a grey patch of its own size a
// feature yields an activity and a staged accept/reject verdict. Features
// hold no data here and are never created by id; every operation that a
// derived class does not provide raises ert_Error naming the operation and
// the object's class, so that a model wiring the wrong object fails at the
// first call.
class vlf_Feature : public ebs_Class< vlf_Feature, vlf_ID_FEATURE >
{
public:
    static constexpr const char* assignSignature = nullptr;
    using ebs_Class::operator=;

    // The scan step in pixels that the translation tolerance covers: the
    // largest integer not above 2 x trans dev of specs() (saturated to the
    // int32 range; INT32_MIN for NaN). Raises where specs() raises.
    virtual int32 scanStep() const;
    // Raise "function is not available in <class>".
    virtual int32 atoms() const;
    virtual int32 stages() const;
    virtual int32 activeStages() const;
    // The false-positive rate after stagesA stages.
    virtual float fpr( int32 stagesA ) const;
    virtual const vlf_Specs& specs() const;
    // Raise "Function is not available in <class>".
    virtual int32 patchWidth() const;
    virtual int32 patchHeight() const;
    // Raises "cannot set specs in <class>".
    virtual void specs( const vlf_Specs& specsA );
    // Raise "Function is not available in <class>".
    virtual void activeStages( int32 stagesA );
    virtual void resetActiveStages();
    virtual void checkIntegrity() const;

    virtual float activity( const vlf_Patch& patchA ) const = 0;
    // Evaluates the patch, adds this feature's contribution to the opinion
    // and returns the resulting status (0 accepted, -1 rejected).
    virtual int32 opinion( const vlf_Patch& patchA, vlf_Opinion& opinionA ) const = 0;
    // opinion on a fresh opinion, whose status it returns.
    virtual int32 decide( const vlf_Patch& patchA ) const;
    // The extra argument is ignored.
    virtual int32 decide( const vlf_Patch& patchA, int32 extraA ) const;
    virtual int32 opinion( const vlf_Patch& patchA, int32 extraA, vlf_Opinion& opinionA ) const;
    virtual void roll( float angleA ) = 0;
    virtual void mirror( float angleA ) = 0;

protected:
    vlf_Feature() = default;
    vlf_Feature( const vlf_Feature& ) = default;
    vlf_Feature& operator=( const vlf_Feature& ) = default;

private:
    [[noreturn]] void unavailable( const char* formatA, const char* signatureA ) const;
};

#endif
