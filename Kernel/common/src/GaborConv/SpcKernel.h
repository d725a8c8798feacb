#ifndef EGC_SPC_KERNEL_H
#define EGC_SPC_KERNEL_H

#include "Basic/Object.h"
#include "Basic/TmplArr.h"
#include "Basic/TypedArr.h"
#include "GaborConv/ClassRegistry.h"
#include "Tensor/Points.h"

// One kernel of a bank as the jet transform applies it: the pyramid level L
// it runs at, the real and imaginary parts of the complex kernel sampled at
// that level as n x n int16 images (n odd, centre at (n / 2, n / 2), the x
// axis running backwards across the columns), the float value of one integer
// unit, and the two tables of 2^L complex factors that correct the phase for
// the position of a full-resolution pixel inside its coarse pixel. Built in
// memory, never stored: write and read raise ert_NotImplementedError after
// the class header.
class egc_SpcKernel : public ebs_Class< egc_SpcKernel, egc_ID_SPC_KERNEL >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& egc_SpcKernel::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    egc_SpcKernel() = default;
    egc_SpcKernel( const egc_SpcKernel& kernelA );
    // Copies k, the six numbers and, so that the copy is a usable kernel,
    // the images and phase tables.
    virtual egc_SpcKernel& operator=( const egc_SpcKernel& kernelA );

    // The same class and exactly equal k, sigma, precision, image width,
    // level, maximum halvings and scale.
    EBS_DECLARE_EQUALITY( egc_SpcKernel )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the images and tables and sets every number to 0.
    void free() override;

    // Builds the kernel for wave vector kA (full resolution), width sigmaA
    // and size factor precisionA, for an image pyramid whose level 0 is
    // imageWidthA wide and which allows maxHalvingsA halvings. Returns at
    // once when the kernel was built with exactly these arguments. Every
    // check runs before anything is stored, so a failed call leaves the
    // kernel as it was; the checks raise ert_RangeError for non-finite
    // arguments, sigma^2 or |k|^2 at the level near 0, an image width below
    // 1, a level narrower than one pixel and a kernel whose centre sample
    // does not stay positive after its mean is removed.
    void create( const ets_Float2DVec& kA, float sigmaA, float precisionA, int32 imageWidthA, int32 maxHalvingsA );

    const ets_Float2DVec& k() const { return kE; }
    float sigma() const { return sigmaE; }
    float precision() const { return precisionE; }
    int32 imageWidth() const { return imageWidthE; }
    int32 level() const { return levelE; }
    int32 maxHalvings() const { return maxHalvingsE; }
    float scale() const { return scaleE; }
    // n, the width and height of both images; 0 before the first create.
    int32 size() const { return sizeE; }
    // n x n samples, row-major.
    const int16* real() const { return realE.data(); }
    const int16* imag() const { return imagE.data(); }
    // 2^L entries each.
    const ebs_ComplexArr& xPhases() const { return xPhaseE; }
    const ebs_ComplexArr& yPhases() const { return yPhaseE; }

private:
    ets_Float2DVec kE;
    float sigmaE = 0;
    float precisionE = 0;
    int32 imageWidthE = 0;
    int32 levelE = 0;
    int32 maxHalvingsE = 0;
    float scaleE = 0;
    int32 sizeE = 0;
    ert_TmplArr< int16 > realE;
    ert_TmplArr< int16 > imagE;
    ebs_ComplexArr xPhaseE;
    ebs_ComplexArr yPhaseE;
};

#endif
