#ifndef VIN_POOL_NORM_FULL_INT8_LAYER_H
#define VIN_POOL_NORM_FULL_INT8_LAYER_H

#include <array>

#include "v_IntNet/ClassRegistry.h"
#include "v_IntNet/Int8Image.h"
#include "v_IntNet/Int8Net.h"
#include "v_IntNet/PoolNormFullLayer.h"

// The 8-bit twins of the pooling, normalisation and fully connected layers.
// Stored forms, checks and geometry are those of the float twins
// (PoolNormFullLayer.h) unless said otherwise; the errors of a pass name the
// 8-bit pass (vin_INT8_PASS). A pass takes from the stack an ebs_IntArr (the
// fully connected layer's sums and shifts) and, when it writes into its
// input, a copy of the input.

// Per channel max pooling (vin_MaxPoolFields) that keeps the input
// exponent: each output starts at -128 and takes every larger element of
// its channel's window (vin_Int8Image::maxAt2x2 for a 2 x 2 pool area,
// maxAt3x3 for 3 x 3, maxAt for any other; all give the same result).
class vin_BundledMaxPoolInt8Layer
    : public vin_Layer< vin_BundledMaxPoolInt8Layer, vin_ID_BUNDLED_MAX_POOL_INT8_LAYER, vin_Int8Net >,
      public vin_MaxPoolFields
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_BundledMaxPoolInt8Layer::operator=( const ebs_Object& objectA ) :";
    using vin_Layer::operator=;

    vin_BundledMaxPoolInt8Layer() = default;
    vin_BundledMaxPoolInt8Layer( const vin_BundledMaxPoolInt8Layer& ) = default;
    vin_BundledMaxPoolInt8Layer& operator=( const vin_BundledMaxPoolInt8Layer& layerA );

    const vin_ImageSize& fArea() const override { return fAreaE; }
    const vin_ImageSize& rArea() const override { return rAreaE; }
    void fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& fImgA, vin_Int8Image& rImgA,
                 ebs_ObjectStack& stackA ) const override;
};

// Normalisation of each bundle (vin_NormFields) to output exponent -7, for
// an input exponent e: with g = 2^(2e) and h = 2^(23 + e) (floats), S the
// exact int32 sum of the bundle's squares, t = ground + g S in float (S
// converted to float) and scale = h / sqrt( t ) in double, rounded to the
// nearest integer in the current rounding mode (ties to even) and limited to
// the int32 range, each output is ( q scale + 32768 ) >> 16 (in 64 bits, an
// arithmetic shift), limited to [-128, 127]: the float layer's q 2^e / sqrt(
// ground + sum ( q 2^e )^2 ), rounded half up. Where t is not a positive
// finite number (a negative ground; ground 0 on a zero bundle; an infinite
// g) the bundle's outputs are 0. The bundle must not exceed
// vin_INT8_LONGEST_SUM values, so that S stays exact.
class vin_BundledNormInt8Layer : public vin_Layer< vin_BundledNormInt8Layer, vin_ID_BUNDLED_NORM_INT8_LAYER, vin_Int8Net >,
                                 public vin_NormFields
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_BundledNormInt8Layer::operator=( const ebs_Object& objectA ) :";
    using vin_Layer::operator=;

    vin_BundledNormInt8Layer() = default;
    vin_BundledNormInt8Layer( const vin_BundledNormInt8Layer& ) = default;
    vin_BundledNormInt8Layer& operator=( const vin_BundledNormInt8Layer& layerA );

    const vin_ImageSize& fArea() const override { return rAreaE; }
    const vin_ImageSize& rArea() const override { return rAreaE; }
    void fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& fImgA, vin_Int8Image& rImgA,
                 ebs_ObjectStack& stackA ) const override;

    void checkFields( vin_FieldCheck& checkA ) const;

    // The scale of a bundle whose squares sum to sA, for the factors g and h
    // of the input exponent (see above); 0 where t is no positive finite
    // number.
    int32 scaleOf( int32 sA, float gA, float hA ) const;
};

// Fully connected: n = f area.w f area.h; the input is the run of n
// consecutive elements from ( fOff.x, fOff.y ), which a pass takes only
// where it is the f area's window inside fImgA (the window fits, and for an
// f area of more than one row fImgA is exactly f area.w wide), else it raises
// rather than mix rows. Output i of the r area (row-major; at ( rOff.x + x,
// rOff.y + y )) is the exact int32 sum of the run with the first n elements
// of weight image i, requantised with the shift r exp - (input exponent) -
// (the image's exponent); the output takes the exponent r exp. Stored fields
// in order: "r exp", "f area", "r area", "weight image arr". No field may be
// negative, n must not exceed vin_INT8_LONGEST_SUM, and there must be a
// weight image of at least n elements per output value. The kernel mode
// (derived as for the convolutions: vector when n is a multiple of 16)
// chooses the vector or the general sums (vin_Int8Kernels). free empties the
// weights.
class vin_FullInt8Layer : public vin_Layer< vin_FullInt8Layer, vin_ID_FULL_INT8_LAYER, vin_Int8Net >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_FullInt8Layer::operator=( const ebs_Object& objectA ) :";
    using vin_Layer::operator=;

    vin_FullInt8Layer() = default;
    vin_FullInt8Layer( const vin_FullInt8Layer& ) = default;
    vin_FullInt8Layer& operator=( const vin_FullInt8Layer& layerA );

    void free() override { weightImageArrE.free(); }

    const vin_ImageSize& fArea() const override { return fAreaE; }
    const vin_ImageSize& rArea() const override { return rAreaE; }
    void fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& fImgA, vin_Int8Image& rImgA,
                 ebs_ObjectStack& stackA ) const override;

    void checkFields( vin_FieldCheck& checkA ) const;
    std::array< vin_Field, 4 > fields();
    // Recomputes the kernel mode from the fields.
    void deriveValues();
    bool vectorAllowed() const { return fAreaE.area() % 16 == 0; }

    int32 rExpE = -6;
    vin_ImageSize fAreaE;
    vin_ImageSize rAreaE;
    // One weight image per output value, in row-major order.
    vin_Int8ImageArr weightImageArrE;
    // How a pass sums (derived).
    vin_KernelMode kernelModeE = vin_VECTOR_KERNEL;
};

#endif
