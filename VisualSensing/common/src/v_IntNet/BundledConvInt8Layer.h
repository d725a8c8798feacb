#ifndef VIN_BUNDLED_CONV_INT8_LAYER_H
#define VIN_BUNDLED_CONV_INT8_LAYER_H

#include <array>

#include "v_IntNet/ClassRegistry.h"
#include "v_IntNet/ConvGeometry.h"
#include "v_IntNet/Int8Image.h"
#include "v_IntNet/Int8Net.h"

// The 8-bit convolution layers, twins of the float ones (same geometry, see
// BundledConvLayer.h) on signed-byte feature maps: each output is the exact
// int32 sum of the patch's products with one kernel, requantised
// (vin_requantize) with the shift r exp - (input exponent) - (the kernel's
// exponent); the output image takes the exponent r exp.
//
// Stored after the class header and version 1.00: text "{", one line per
// field in the order of the declarations below (r exp first), the label,
// " = " and blanks to 19 characters ("r exp =            ", "kernel spacing
// =   ", "conv step =        ", "weight image arr = ") and the value, "}";
// fields are read in any order, any other label raises "'}' expected".
// Binary: the fields in that order, the weights as a vin_Int8ImageArr.
//
// The fields are checked after reading (the parse error; the layer is left
// as a default one), before a typed assignment copies anything, for a layer
// made by convertToInt8 and before each pass: no field negative; the patch
// an image size of at most vin_INT8_LONGEST_SUM values (its int32 sums stay
// exact); at least r bundle weight images of at least the patch's length
// each; the r area holding the output (r bundle times the output positions
// across, and the positions down); and the windows of all patches lying
// inside the f area. A pass then checks that every patch lies inside fImgA
// (the first that does not, in the pass's order, raises the window error of
// vin_Int8Image::getSubImage for its origin) and the output inside rImgA,
// before anything is written.
//
// The kernel mode (kernelModeE) is derived after reading, typed assignment
// and conversion (deriveValues; code that sets the fields itself calls it):
// vector when the patch is a plain window (kernel spacing (1, 1) in the
// convolution) and its length a multiple of 16, general otherwise. A pass
// takes the vector sums (vin_Int8Kernels) when the mode says vector and
// the fields allow it, else the general ones; setting the mode to general
// forces the general path. Both give the same outputs.
//
// A pass takes from the stack one vin_Int8Image (the patches of a run of up
// to 32 origins, one per row), one ebs_IntArr (sums, shifts and, for the
// pooling layer, the running maxima), on the vector path one ebs_ShortArr
// (the kernels as the vector sums read them) and, when it writes into its
// input, a copy of the input.

// The operations both layers share (the fields are vin_ConvFields').
template< class Derived, auto IdA >
class vin_ConvInt8LayerBase : public vin_Layer< Derived, IdA, vin_Int8Net >, public vin_ConvFields< vin_Int8ImageArr >
{
public:
    using vin_Layer< Derived, IdA, vin_Int8Net >::operator=;

    // Empties the weight array.
    void free() override { weightImageArrE.free(); }

    const vin_ImageSize& fArea() const override { return fAreaE; }
    const vin_ImageSize& rArea() const override { return rAreaE; }

    // Recomputes the kernel mode from the fields.
    void deriveValues();
    // Whether the fields allow the vector sums.
    bool vectorAllowed() const;
    // The checks of the shared fields (vin_ConvFields::checkShared, with
    // exact sums), for an output of positionsA.w x positionsA.h positions
    // whose patches cover extentWA x extentHA values of the input, which
    // must lie inside the f area.
    void checkInt8( vin_FieldCheck& checkA, const vin_ImageSize& positionsA, int64 extentWA, int64 extentHA ) const;

    // How a pass sums (derived; see above).
    vin_KernelMode kernelModeE = vin_VECTOR_KERNEL;

protected:
    vin_ConvInt8LayerBase() = default;
    vin_ConvInt8LayerBase( const vin_ConvInt8LayerBase& ) = default;
    // Checks the whole source first (Derived::checkFields); the layer is
    // unchanged when it is refused. The derived layers copy their own fields
    // after it and derive the kernel mode again (it is not copied).
    vin_ConvInt8LayerBase& operator=( const vin_ConvInt8LayerBase& layerA );
};

// out( x, y, k ) for the patch at ( fOff.x + x step.x f bundle, fOff.y +
// y step.y ), written to ( rOff.x + x r bundle + k, rOff.y + y ), for x <
// r size.w, y < r size.h: the plain window of the patch size with kernel
// spacing (1, 1), else the strided gather of kernel size.w bundles of f
// bundle values, kernel spacing.x f bundle values apart, from kernel size.h
// rows kernel spacing.y rows apart. Stored fields in order: "r exp", "f
// bundle", "r bundle", "kernel size", "kernel spacing", "f area", "step",
// "r size", "r area", "weight image arr".
class vin_BundledConvInt8Layer : public vin_ConvInt8LayerBase< vin_BundledConvInt8Layer, vin_ID_BUNDLED_CONV_INT8_LAYER >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_BundledConvInt8Layer::operator=( const ebs_Object& objectA ) :";
    using vin_ConvInt8LayerBase::operator=;

    vin_BundledConvInt8Layer() = default;
    vin_BundledConvInt8Layer( const vin_BundledConvInt8Layer& ) = default;
    vin_BundledConvInt8Layer& operator=( const vin_BundledConvInt8Layer& layerA );

    void fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& fImgA, vin_Int8Image& rImgA,
                 ebs_ObjectStack& stackA ) const override;

    void checkFields( vin_FieldCheck& checkA ) const;
    std::array< vin_Field, 10 > fields();
    bool plainPatch() const { return kernelSpacingE.xE == 1 && kernelSpacingE.yE == 1; }

    // Distance between kernel taps: x in positions, y in rows.
    ets_Int2DVec kernelSpacingE = ets_Int2DVec( 1, 1 );
    // Stride between output positions: x in positions, y in rows.
    ets_Int2DVec stepE = ets_Int2DVec( 1, 1 );
    // Output positions across and down.
    vin_ImageSize rSizeE;
};

// For pooled position x < pool steps.w, y < pool steps.h, the running
// maximum of each kernel's sums starts at -2147483648 and takes every sum it
// is not greater than, over the window rows py < pool size.h and columns px
// < pool size.w of patches at ( fOff.x + pool size.w conv step.x x + px conv
// step.x, fOff.y + pool size.h conv step.y y + py ) (plain windows; conv
// step.x counts values of the input, conv step.y rows); the maximum is
// requantised once and written to ( rOff.x + x r bundle + k, rOff.y + y ).
// The r area must hold pool steps.w r bundle x pool steps.h. Stored fields
// in order: "r exp", "f bundle", "r bundle", "kernel size", "f area", "conv
// step" ((0, 0) by default), "pool size", "pool steps", "r area", "weight
// image arr".
class vin_BundledConvPoolInt8Layer
    : public vin_ConvInt8LayerBase< vin_BundledConvPoolInt8Layer, vin_ID_BUNDLED_CONV_POOL_INT8_LAYER >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_BundledConvPoolInt8Layer::operator=( const ebs_Object& objectA ) :";
    using vin_ConvInt8LayerBase::operator=;

    vin_BundledConvPoolInt8Layer() = default;
    vin_BundledConvPoolInt8Layer( const vin_BundledConvPoolInt8Layer& ) = default;
    vin_BundledConvPoolInt8Layer& operator=( const vin_BundledConvPoolInt8Layer& layerA );

    // The two bundle fields.
    virtual int32 fBundle() const { return fBundleE; }
    virtual int32 rBundle() const { return rBundleE; }

    void fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& fImgA, vin_Int8Image& rImgA,
                 ebs_ObjectStack& stackA ) const override;

    void checkFields( vin_FieldCheck& checkA ) const;
    std::array< vin_Field, 10 > fields();
    bool plainPatch() const { return true; }

    // Convolution stride: x in values of the input, y in rows.
    ets_Int2DVec convStepE;
    // The pooling window, in convolution outputs across and down.
    vin_ImageSize poolSizeE;
    // Pooled output positions across and down.
    vin_ImageSize poolStepsE;
};

extern template class vin_ConvInt8LayerBase< vin_BundledConvInt8Layer, vin_ID_BUNDLED_CONV_INT8_LAYER >;
extern template class vin_ConvInt8LayerBase< vin_BundledConvPoolInt8Layer, vin_ID_BUNDLED_CONV_POOL_INT8_LAYER >;

#endif
