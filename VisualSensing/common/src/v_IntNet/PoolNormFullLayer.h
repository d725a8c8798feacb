#ifndef VIN_POOL_NORM_FULL_LAYER_H
#define VIN_POOL_NORM_FULL_LAYER_H

#include <array>

#include "v_IntNet/ClassRegistry.h"
#include "v_IntNet/Image.h"
#include "v_IntNet/Net.h"

// The float pooling, normalisation and fully connected layers, and the
// fields the pooling and normalisation layers share with their 8-bit twins
// (PoolNormFullInt8Layer.h).
//
// Every layer here is stored after the class header and version 1.00: text
// "{", one line per field in the order of the declarations, the label, " = "
// and blanks to a width (12 for the pooling and normalisation fields, 19 for
// the fully connected layers) and the value (int32 and float32 in decimal,
// points in their value form, sizes and image arrays as full objects), "}";
// read in any order, any other label raises "'}' expected". Binary: the
// fields in that order.
//
// The fields are checked after reading (the parse error; the layer is left
// as a default one), before a typed assignment copies anything, for a layer
// made by convertToInt8 and before each pass (see each class). A pass then
// checks that everything it reads lies inside fImgA and everything it writes
// inside rImgA ("<fwdMap's signature>:\ninput offset (x,y) and area (w,h)
// does not fit into image (w,h)", or "output ..."), before it writes
// anything. fImgA may be rImgA.

// The fields of both max pooling layers: for output position x < steps.w,
// y < steps.h the window origin is ( fOff.x + f bundle step.x x, fOff.y +
// step.y y ), and output k < f bundle (at ( rOff.x + x f bundle + k, rOff.y
// + y )) is the largest element of channel k over pool area.w positions, f
// bundle values apart, in pool area.h consecutive rows. Stored fields in
// order: "f bundle", "f area", "pool area", "step", "r area", "steps".
// No field may be negative, the windows must lie inside the f area and the
// output (steps.w f bundle x steps.h) inside the r area.
class vin_MaxPoolFields
{
public:
    std::array< vin_Field, 6 > fields();
    void checkFields( vin_FieldCheck& checkA ) const;
    // The values across and rows down that the windows cover from the input
    // offset ((0, 0) without windows).
    int64 extentW() const;
    int64 extentH() const;
    // The checks of a pass of layerA (signed passA) between images of those
    // sizes.
    void checkPass( const ebs_Object& layerA, const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_ImageSize& fImgA,
                    const vin_ImageSize& rImgA, const char* passA ) const;

    // Channels per position, input and output.
    int32 fBundleE = 0;
    vin_ImageSize fAreaE;
    // The window: positions across, rows down.
    vin_ImageSize poolAreaE;
    // Stride between windows: x in positions, y in rows.
    ets_Int2DVec stepE;
    // Output area in values.
    vin_ImageSize rAreaE;
    // Output positions across and down.
    vin_ImageSize stepsE;
};

// The fields of both normalisation layers: r area.h rows of x bundles
// bundles of f bundle values, read from ( fOff.x + j f bundle + k, fOff.y +
// y ) and written at ( rOff.x + j f bundle + k, rOff.y + y ); the r area is
// both areas. Stored fields in order: "r area", "f bundle", "ground"
// (float32, 0.01 by default), "x bundles". No field but the ground may be
// negative, and a row of x bundles f bundle values must fit the r area.
class vin_NormFields
{
public:
    std::array< vin_Field, 4 > fields();
    void checkFields( vin_FieldCheck& checkA ) const;
    void checkPass( const ebs_Object& layerA, const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_ImageSize& fImgA,
                    const vin_ImageSize& rImgA, const char* passA ) const;
    // The values of a row: x bundles f bundle.
    int64 rowValues() const { return int64( xBundlesE ) * fBundleE; }

    vin_ImageSize rAreaE;
    // Values per bundle.
    int32 fBundleE = 0;
    // Added to the squared length before the square root.
    float groundE = 0.01f;
    // Bundles per row.
    int32 xBundlesE = 0;
};

// Per channel max pooling (vin_MaxPoolFields): each output is
// vin_Image::maxAt of its channel's window, the largest value from
// -3.4028235e38 on (a NaN never wins). minWeight, maxWeight and hasNaN are
// 0, 0 and false. convertToInt8 gives a vin_BundledMaxPoolInt8Layer of the
// same fields.
class vin_BundledMaxPoolLayer : public vin_Layer< vin_BundledMaxPoolLayer, vin_ID_BUNDLED_MAX_POOL_LAYER, vin_Net >,
                                public vin_MaxPoolFields
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_BundledMaxPoolLayer::operator=( const ebs_Object& objectA ) :";
    using vin_Layer::operator=;

    vin_BundledMaxPoolLayer() = default;
    vin_BundledMaxPoolLayer( const vin_BundledMaxPoolLayer& ) = default;
    vin_BundledMaxPoolLayer& operator=( const vin_BundledMaxPoolLayer& layerA );

    const vin_ImageSize& fArea() const override { return fAreaE; }
    const vin_ImageSize& rArea() const override { return rAreaE; }
    void fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA,
                 vin_Image& rImgA ) const override;
    float minWeight() const override { return 0.0f; }
    float maxWeight() const override { return 0.0f; }
    bool hasNaN() const override { return false; }
    ebs_ObjectRef convertToInt8() const override;
};

// Normalisation of each bundle to unit length (vin_NormFields): s = 0 plus
// the squares in order, in float, then plus the ground; f = 1 / sqrt( s ) in
// double, rounded to float; each value times f (in float). An all-zero
// bundle with ground 0 gives NaN values (0 times infinity). minWeight,
// maxWeight and hasNaN are 0, 0 and false. convertToInt8 gives a
// vin_BundledNormInt8Layer of the same fields.
class vin_BundledNormLayer : public vin_Layer< vin_BundledNormLayer, vin_ID_BUNDLED_NORM_LAYER, vin_Net >,
                             public vin_NormFields
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_BundledNormLayer::operator=( const ebs_Object& objectA ) :";
    using vin_Layer::operator=;

    vin_BundledNormLayer() = default;
    vin_BundledNormLayer( const vin_BundledNormLayer& ) = default;
    vin_BundledNormLayer& operator=( const vin_BundledNormLayer& layerA );

    const vin_ImageSize& fArea() const override { return rAreaE; }
    const vin_ImageSize& rArea() const override { return rAreaE; }
    void fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA,
                 vin_Image& rImgA ) const override;
    float minWeight() const override { return 0.0f; }
    float maxWeight() const override { return 0.0f; }
    bool hasNaN() const override { return false; }
    ebs_ObjectRef convertToInt8() const override;
};

// Fully connected: output i of the r area (row-major; at ( rOff.x + x,
// rOff.y + y )) is vin_Image::dotAt of fImgA at fOffA with weight image i,
// whose own width and height give the window (each row a float chain, the
// rows added in double). Stored fields in order: "f area", "r area", "weight
// image arr", "grad image arr" (stored and copied with the layer, not used
// by the pass), "r exp" (-6 by default, the output exponent of the 8-bit
// twin). No field may be negative, there must be a weight image per output
// value, and each must lie inside the f area. free empties the grad images
// and keeps the weights; minWeight, maxWeight and hasNaN are the weight
// array's. convertToInt8 gives a vin_FullInt8Layer with the weights
// quantised image by image (vin_ImageArr::toInt8); its patch length is the
// f area, which each weight image must then hold.
class vin_FullLayer : public vin_Layer< vin_FullLayer, vin_ID_FULL_LAYER, vin_Net >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vin_FullLayer::operator=( const ebs_Object& objectA ) :";
    using vin_Layer::operator=;

    vin_FullLayer() = default;
    vin_FullLayer( const vin_FullLayer& ) = default;
    vin_FullLayer& operator=( const vin_FullLayer& layerA );

    void free() override { gradImageArrE.free(); }

    const vin_ImageSize& fArea() const override { return fAreaE; }
    const vin_ImageSize& rArea() const override { return rAreaE; }
    void fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA,
                 vin_Image& rImgA ) const override;
    float minWeight() const override { return weightImageArrE.min(); }
    float maxWeight() const override { return weightImageArrE.max(); }
    bool hasNaN() const override { return weightImageArrE.hasNaN(); }
    ebs_ObjectRef convertToInt8() const override;

    void checkFields( vin_FieldCheck& checkA ) const;
    std::array< vin_Field, 5 > fields();

    vin_ImageSize fAreaE;
    vin_ImageSize rAreaE;
    // One weight image per output value, in row-major order.
    vin_ImageArr weightImageArrE;
    vin_ImageArr gradImageArrE;
    int32 rExpE = -6;
};

#endif
