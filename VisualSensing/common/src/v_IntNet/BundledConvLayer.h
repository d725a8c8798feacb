#ifndef VIN_BUNDLED_CONV_LAYER_H
#define VIN_BUNDLED_CONV_LAYER_H

#include <array>

#include "v_IntNet/ClassRegistry.h"
#include "v_IntNet/ConvGeometry.h"
#include "v_IntNet/Image.h"
#include "v_IntNet/Net.h"

// The float convolution layers over feature maps in bundle layout: a
// strided, optionally spaced (dilated) convolution without bias or
// activation, and the same convolution fused with non-overlapping max
// pooling of its outputs. Each output value is vin_Image::dot of the patch
// (the input window the kernel covers, gathered in row order) with one
// kernel: the products added in float in patch order, bit for bit.
//
// Stored after the class header and version 1.00: text "{", one line per
// field in the order of the declaration below, the label, " = " and blanks
// to 19 characters ("f bundle =         ", "kernel spacing =   ",
// "weight image arr = ", "r exp =            ") and the value (int32 in
// decimal, points in their value form, sizes and the weight array as full
// objects), "}"; fields are read in any order, any other label raises
// "'}' expected". Binary: the fields in that order.
//
// The fields are checked after reading (the parse error), after typed
// assignment (before anything is copied) and before each pass: no field may
// be negative, there must be at least r bundle weight images of at least the
// patch's f bundle kernel size.w x kernel size.h values each (the dot
// product reads that many), the r area must hold the output (r bundle times
// the output positions across, and the positions down), and the patch must
// be an image size. A pass then checks that every patch lies inside fImgA
// (the first one that does not, in the pass's order, raises the window error
// of vin_Image::getSubImage for its origin, before anything is written) and
// that the output lies inside rImgA (vin_checkArea). fImgA may be rImgA.
//
// minWeight, maxWeight and hasNaN are the weight array's. A pass keeps
// scratch memory per thread (the patch offsets and the kernels in the order
// the inner loop reads them), so once warm it allocates nothing.

// The kernel of both layers' passes: for each of countA (1 to
// vin_MAX_ORIGINS) patch origins j and each kernel k < vin_KERNEL_LANES
// blocksA, the sum over i < lengthA of originsA[ j ][ tapsA[ i ] ] times
// packedA[ ( ( k / vin_KERNEL_LANES ) lengthA + i ) vin_KERNEL_LANES + k %
// vin_KERNEL_LANES ] (the kernels in blocks, value i of each block's kernels
// side by side), the products added in float in order of i from 0, as
// vin_Image::dot adds; written to sumsA[ ( j blocksA + k / vin_KERNEL_LANES )
// vin_KERNEL_LANES + k % vin_KERNEL_LANES ]. The portable body and the vector
// body (AVX2, chosen at run time; NEON flushes denormals, so the target
// takes the portable one) give the same sums bit for bit.
constexpr int32 vin_KERNEL_LANES = 8;
constexpr int32 vin_MAX_ORIGINS = 4;
void vin_patchSums( const float* const* originsA, int32 countA, const int32* tapsA, int32 lengthA, const float* packedA,
                    int32 blocksA, float* sumsA );
void vin_patchSumsPortable( const float* const* originsA, int32 countA, const int32* tapsA, int32 lengthA,
                            const float* packedA, int32 blocksA, float* sumsA );

// The operations both layers share (the fields are vin_ConvFields'). Derived
// gives its stored fields in order (fields()), its checks (checkFields, which
// call checkShared) and its pass.
template< class Derived, auto IdA >
class vin_ConvLayerBase : public vin_Layer< Derived, IdA, vin_Net >, public vin_ConvFields< vin_ImageArr >
{
public:
    using vin_Layer< Derived, IdA, vin_Net >::operator=;

    // Empties the weight array.
    void free() override { weightImageArrE.free(); }

    // The f area and r area fields, which nothing compares with the others.
    const vin_ImageSize& fArea() const override { return fAreaE; }
    const vin_ImageSize& rArea() const override { return rAreaE; }
    float minWeight() const override { return weightImageArrE.min(); }
    float maxWeight() const override { return weightImageArrE.max(); }
    bool hasNaN() const override { return weightImageArrE.hasNaN(); }

protected:
    vin_ConvLayerBase() = default;
    vin_ConvLayerBase( const vin_ConvLayerBase& ) = default;
    // Checks the whole source first; the layer is unchanged when it is refused.
    vin_ConvLayerBase& operator=( const vin_ConvLayerBase& layerA );
};

// out( x, y, k ) = dot( patch at ( fOff.x + x step.x f bundle, fOff.y +
// y step.y ), kernel k ), written to ( rOff.x + x r bundle + k, rOff.y + y )
// for x < r size.w, y < r size.h. With kernel spacing (1, 1) the patch is
// the plain window of (f bundle kernel size.w) x kernel size.h values;
// otherwise the strided gather of kernel size.w bundles of f bundle values,
// kernel spacing.x f bundle values apart, from kernel size.h rows kernel
// spacing.y rows apart. Stored fields in order: "f bundle", "r bundle",
// "kernel size", "kernel spacing", "f area", "step", "r size", "r area",
// "weight image arr", "r exp".
class vin_BundledConvLayer : public vin_ConvLayerBase< vin_BundledConvLayer, vin_ID_BUNDLED_CONV_LAYER >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_BundledConvLayer::operator=( const ebs_Object& objectA ) :";
    using vin_ConvLayerBase::operator=;

    vin_BundledConvLayer() = default;
    vin_BundledConvLayer( const vin_BundledConvLayer& ) = default;
    vin_BundledConvLayer& operator=( const vin_BundledConvLayer& ) = default;

    void fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA,
                 vin_Image& rImgA ) const override;
    // A vin_BundledConvInt8Layer of the same fields (f area and r area
    // those of fArea() and rArea()), each kernel quantised with its own
    // automatically chosen exponent (vin_ImageArr::toInt8).
    ebs_ObjectRef convertToInt8() const override;

    void checkFields( vin_FieldCheck& checkA ) const;
    std::array< vin_Field, 10 > fields();

    // Distance between kernel taps: x in positions, y in rows.
    ets_Int2DVec kernelSpacingE = ets_Int2DVec( 1, 1 );
    // Stride between output positions: x in positions, y in rows.
    ets_Int2DVec stepE = ets_Int2DVec( 1, 1 );
    // Output positions across and down.
    vin_ImageSize rSizeE;
};

// For pooled position x < pool steps.w, y < pool steps.h, out( x, y, k ) is
// the maximum over the window rows py < pool size.h and columns px < pool
// size.w of dot( patch at ( fOff.x + pool size.w conv step.x x + px conv
// step.x, fOff.y + pool size.h conv step.y y + py ), kernel k ), the plain
// window of (f bundle kernel size.w) x kernel size.h values; it is written
// to ( rOff.x + x r bundle + k, rOff.y + y ). conv step.x counts values of
// the input, conv step.y rows; the rows inside a window are consecutive
// input rows. The running maximum starts at -3.4028235e38 and each sum
// replaces it unless the maximum is greater (so a NaN sum replaces it, and
// the next number replaces the NaN). The r area must hold pool steps.w
// r bundle x pool steps.h. Stored fields in order: "f bundle", "r bundle",
// "kernel size", "f area", "conv step", "pool size", "pool steps", "r area",
// "weight image arr", "r exp".
class vin_BundledConvPoolFwdLayer
    : public vin_ConvLayerBase< vin_BundledConvPoolFwdLayer, vin_ID_BUNDLED_CONV_POOL_FWD_LAYER >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_BundledConvPoolFwdLayer::operator=( const ebs_Object& objectA ) :";
    using vin_ConvLayerBase::operator=;

    vin_BundledConvPoolFwdLayer() = default;
    vin_BundledConvPoolFwdLayer( const vin_BundledConvPoolFwdLayer& ) = default;
    vin_BundledConvPoolFwdLayer& operator=( const vin_BundledConvPoolFwdLayer& ) = default;

    void fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA,
                 vin_Image& rImgA ) const override;
    // A vin_BundledConvPoolInt8Layer of the same fields, the kernels
    // quantised as the convolution's.
    ebs_ObjectRef convertToInt8() const override;

    void checkFields( vin_FieldCheck& checkA ) const;
    std::array< vin_Field, 10 > fields();

    // Convolution stride: x in values of the input, y in rows.
    ets_Int2DVec convStepE = ets_Int2DVec( 1, 1 );
    // The pooling window, in convolution outputs across and down.
    vin_ImageSize poolSizeE;
    // Pooled output positions across and down.
    vin_ImageSize poolStepsE;
};

extern template class vin_ConvLayerBase< vin_BundledConvLayer, vin_ID_BUNDLED_CONV_LAYER >;
extern template class vin_ConvLayerBase< vin_BundledConvPoolFwdLayer, vin_ID_BUNDLED_CONV_POOL_FWD_LAYER >;

#endif
