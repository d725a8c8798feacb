#ifndef EIM_SEP_2D_CONVOLUTION_H
#define EIM_SEP_2D_CONVOLUTION_H

#include "Image/FloatImage.h"
#include "Image/ImageTrafo.h"
#include "Tensor/FloatVec.h"

class esm_InStream;
class esm_OutStream;

// Separable convolution of float images: the rows are correlated with the x
// kernel into the work image, then its columns with the y kernel into the
// output (Image/Convolution.h: centred kernels, zeros outside, a kernel
// longer than its lines gives 0). The work image stays with the object, so
// repeated calls on frames of one size allocate nothing; one object must not
// process two images at once.
//
// Stored as the class header and the version 1.00, then text "x kernel = "
// and "y kernel = " each with a kernel as an object (header included) and a
// line feed; binary the two kernels' bodies (count and floats), x first.
class eim_Sep2DConvolution : public ebs_Class< eim_Sep2DConvolution, eim_ID_SEP_2D_CONVOLUTION, eim_ImageTrafo >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& eim_Sep2DConvolution::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    // Both kernels empty.
    eim_Sep2DConvolution() = default;
    // The kernels; the work image is not copied.
    eim_Sep2DConvolution( const eim_Sep2DConvolution& convolutionA );
    eim_Sep2DConvolution& operator=( const eim_Sep2DConvolution& convolutionA );

    // Raises ert_NotImplementedError.
    EBS_DECLARE_EQUALITY( eim_Sep2DConvolution )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Empties both kernels and the work image.
    void free() override;

    // Both images are float images.
    bool accepts( const eim_Image& inImageA, const eim_Image& outImageA ) const override;
    // The input, then the output, must be float images (else ert_Error
    // "...:inImageA (<class>) must be eim_FloatImage"); the output takes the
    // input's size. The input and output may be the same image.
    void process( const eim_Image& inImageA, eim_Image& outImageA ) const override;
    using eim_ImageTrafo::process;

    ets_FloatVec& xKernel() { return xKernelE; }
    const ets_FloatVec& xKernel() const { return xKernelE; }
    ets_FloatVec& yKernel() { return yKernelE; }
    const ets_FloatVec& yKernel() const { return yKernelE; }

private:
    ets_FloatVec xKernelE;
    ets_FloatVec yKernelE;
    mutable eim_FloatImage workE;
};

// Boundary-extraction settings: the largest arc error (2.0 by default), the
// only member stored, assigned or compared, and a fixed 3 x 3 kernel of
// -0.125 around 1.0 (its values sum to 0). No operation of the library
// extracts boundaries with it. Stored as the class header, then text
// "eim_BoundaryExtractor version = " 1.00 and "max arc error = " with the
// float, each on its own line; binary the version and the float.
class eim_BoundaryExtractor : public ebs_Class< eim_BoundaryExtractor, eim_ID_BOUNDARY_EXTRACTOR >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& eim_BoundaryExtractor::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;

    eim_BoundaryExtractor();
    eim_BoundaryExtractor( const eim_BoundaryExtractor& extractorA );
    // The max arc error only.
    eim_BoundaryExtractor& operator=( const eim_BoundaryExtractor& extractorA );

    // True for every boundary extractor, whatever its settings.
    EBS_DECLARE_EQUALITY( eim_BoundaryExtractor )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    float maxArcError() const { return maxArcErrorE; }
    void maxArcError( float errorA ) { maxArcErrorE = errorA; }
    const eim_FloatImage& kernel() const { return kernelE; }

private:
    float maxArcErrorE = 2.0f;
    eim_ImagePtr workImageE;
    ets_IntRect rectE;
    eim_FloatImage kernelE;
    eim_FloatImage workE;
};

#endif
