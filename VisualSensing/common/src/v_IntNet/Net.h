#ifndef VIN_NET_H
#define VIN_NET_H

#include <array>

#include "Basic/InStream.h"
#include "Basic/ObjectRef.h"
#include "Basic/OutStream.h"
#include "Tensor/FloatVec.h"
#include "Tensor/VectorMap.h"
#include "v_IntNet/ClassRegistry.h"
#include "v_IntNet/Image.h"

// The float networks: the interface every float layer and stack implements,
// and the element-wise layers.
//
// Forward pass (fwdMap): a network reads its input from fOffA in fImgA and
// writes its output area rArea() into rImgA from rOffA. It never resizes
// rImgA: the caller gives an output image that holds the area at that
// offset. Every layer checks, before it writes anything, that what it reads
// lies inside fImgA and what it writes inside rImgA, and raises
// "<fwdMap's signature>:\ninput offset (x,y) and area (w,h) does not fit
// into image (w,h)" (or "output ...") otherwise. The layers' own fields are
// checked after reading, after typed assignment and before each pass (see
// each layer).
//
// Equality is that of every vector map: it holds for any vector map.
// Assignment from any object accepts the layer's own class (and derived
// ones) and raises "ebs_Object& <class>::operator=( const ebs_Object&
// objectA ) : cannot convert class '<from>&' into '<class>&'" otherwise.
class vin_Net : public ebs_Class< vin_Net, vin_ID_NET, ets_VectorMap >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vin_Net::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;
    using ets_VectorMap::map;

    // Forwards to operator=( const ebs_Object& ).
    ets_VectorMap& operator=( const ets_VectorMap& mapA ) override;
    // outA becomes rArea().w rArea().h values: inA is viewed as an
    // fArea().w x fArea().h image (vin_Image::refFromVec, whose size error
    // it raises before anything is computed), the network runs into a zeroed
    // image of rArea() with both offsets (0, 0), and its pixels are copied
    // into outA.
    const ets_VectorMap& map( const ets_FloatVec& inA, ets_FloatVec& outA ) const override;

    // The input and output areas.
    virtual const vin_ImageSize& fArea() const = 0;
    virtual const vin_ImageSize& rArea() const = 0;
    // The first pixel of the network's output on imageA (offsets (0, 0),
    // into a zeroed image of rArea()). An empty output area has no first
    // pixel: "float vin_Net::activity( const vin_Image& imageA ) const:\nthe
    // output area is empty" is raised.
    virtual float activity( const vin_Image& imageA ) const;
    // The forward pass (see above).
    virtual void fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA,
                         vin_Image& rImgA ) const = 0;
    // fwdMap with both offsets (0, 0).
    virtual void map( const vin_Image& fImgA, vin_Image& rImgA ) const;
    // The range of the weights and whether one is NaN.
    virtual float minWeight() const = 0;
    virtual float maxWeight() const = 0;
    virtual bool hasNaN() const = 0;
    // The 8-bit twin of the network in a new reference. The interface raises
    // "ebs_ObjectRef vin_Net::convertToInt8() const:\nfunction is not
    // available in <class>".
    virtual ebs_ObjectRef convertToInt8() const;

    // Nothing to copy at this level.
    vin_Net& operator=( const vin_Net& ) = default;

protected:
    vin_Net() = default;
    vin_Net( const vin_Net& ) = default;
};

// The checks of the layers.
//
// A problem found in a layer's fields, as text; the first one found is kept.
class vin_FieldCheck
{
public:
    bool failed() const { return textE[ 0 ] != 0; }
    const char* text() const { return textE; }
    // Records the problem unless one was recorded before.
    void fail( const char* formatA, ... ) ERT_PRINTF( 2, 3 );
    // Records "'<nameA>' is negative (<valueA>)" for a negative value.
    void nonNegative( const char* nameA, int64 valueA );
    void nonNegative( const char* nameA, const vin_ImageSize& sizeA );
    void nonNegative( const char* nameA, const ets_Int2DVec& vecA );

private:
    char textE[ 160 ] = {};
};

// An int32 sum of products of 8-bit elements is exact up to this many
// products (131071 times -128 -128 is the largest that fits); the layers
// refuse longer patches, inputs and bundles where their fields come in.
constexpr int64 vin_INT8_LONGEST_SUM = 131071;

// Records "<whatA> (<lengthA>) exceeds 131071 ..." for a sum longer than an
// int32 holds exactly.
void vin_checkSumLength( vin_FieldCheck& checkA, const char* whatA, int64 lengthA );

// Where a layer's fields are checked; the error names that operation of
// the layer's class.
enum vin_CheckPoint
{
    // The parse error "esm_InStream& <class>::read( esm_InStream& inA ):\n<problem>".
    vin_AFTER_READ,
    // "<class>& <class>::operator=( const <class>& layerA ):\n<problem>".
    vin_AT_ASSIGNMENT,
    // "<the pass's signature>:\n<problem>".
    vin_AT_FORWARD_PASS,
    // "ebs_ObjectRef <class>::convertToInt8() const:\n<problem>", the class
    // the float layer's (the layer given), the problem the 8-bit twin's.
    vin_AT_CONVERSION,
};

// The signature of the float networks' pass, the class name as "%s"; the
// 8-bit networks name theirs.
constexpr const char* vin_FLOAT_PASS =
    "void %s::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA, vin_Image& rImgA ) const";

// Raises the check's problem, if it has one, for the layer's class at the
// point (inA is needed after reading only, passA at a pass only).
void vin_refuseFields( const vin_FieldCheck& checkA, vin_CheckPoint pointA, const ebs_Object& layerA,
                       esm_InStream* inA = nullptr, const char* passA = vin_FLOAT_PASS );

// The checks of the forward passes: "<passA for the layer's class>:\n<whatA>
// offset (x,y) and area (w,h) does not fit into image (w,h)" unless the area
// of wA x hA values at offsetA lies inside an image of imageWidthA x
// imageHeightA (offsets and sizes at least 0).
void vin_checkArea( const ebs_Object& layerA, const char* whatA, const vin_Offset& offsetA, int64 wA, int64 hA,
                    int32 imageWidthA, int32 imageHeightA, const char* passA = vin_FLOAT_PASS );

// The stored form of a layer L: the class header, version 1.00 and its
// fields (L::fields(), see vin_writeFields); after reading, its checks
// (L::checkFields): a refused layer is left as a default one and the parse
// error is raised; an accepted one derives its values (L::deriveValues,
// where it has them).
constexpr int32 vin_LAYER_VERSION = 100;

template< class L >
void vin_writeLayer( esm_OutStream& outA, const L& layerA )
{
    layerA.ebs_Object::write( outA );
    ebs_writeVersion( outA, layerA.classId(), vin_LAYER_VERSION );
    // Writing only reads the fields.
    vin_writeFields( outA, const_cast< L& >( layerA ).fields() );
}

template< class L >
void vin_readLayer( esm_InStream& inA, L& layerA )
{
    layerA.ebs_Object::read( inA );
    ebs_version( inA, layerA.classId(), vin_LAYER_VERSION );
    vin_readFields( inA, layerA.fields() );
    vin_FieldCheck checkL;
    layerA.checkFields( checkL );
    if( checkL.failed() ) layerA = L();
    vin_refuseFields( checkL, vin_AFTER_READ, layerA, &inA );
    if constexpr( requires { layerA.deriveValues(); } ) layerA.deriveValues();
}

// The stored form and the checked typed assignment of a layer class: write
// and read as vin_writeLayer and vin_readLayer say, checkSource for the
// class's typed assignment, which refuses a source whose fields
// (Derived::checkFields) fail before anything is copied, and checkAtPass for
// the start of its pass.
template< class Derived, auto IdA, class Base >
class vin_Layer : public ebs_Class< Derived, IdA, Base >
{
public:
    using ebs_Class< Derived, IdA, Base >::operator=;

    esm_OutStream& write( esm_OutStream& outA ) const override
    {
        vin_writeLayer( outA, static_cast< const Derived& >( *this ) );
        return outA;
    }
    esm_InStream& read( esm_InStream& inA ) override
    {
        vin_readLayer( inA, static_cast< Derived& >( *this ) );
        return inA;
    }

protected:
    vin_Layer() = default;
    vin_Layer( const vin_Layer& ) = default;
    vin_Layer& operator=( const vin_Layer& ) = default;

    void checkSource( const Derived& layerA )
    {
        vin_FieldCheck checkL;
        layerA.checkFields( checkL );
        vin_refuseFields( checkL, vin_AT_ASSIGNMENT, *this );
    }
    // The fields' checks at the start of a pass signed passA.
    void checkAtPass( const char* passA ) const
    {
        vin_FieldCheck checkL;
        static_cast< const Derived& >( *this ).checkFields( checkL );
        vin_refuseFields( checkL, vin_AT_FORWARD_PASS, *this, nullptr, passA );
    }
};

// Reading, typed assignment and the pass of the layers below: the layer's
// fields are checked (Derived::checkFields) after reading (a refused layer
// is left as a default one, the parse error raised), before a typed
// assignment copies anything and before each pass.

// The element-wise layers: r area rows of r area.w values, the input at
// (fOffA.x + x, fOffA.y + y), the output at (rOffA.x + x, rOffA.y + y), the
// value Derived::apply( x ). fArea() and rArea() are both the r area, which
// must not be negative. Stored after the class header and version 1.00:
// text "{", "r area = " and the size as a full object (for the biased
// layers then "bias =   " and the bias image as a full object), "}", read in
// any order (any other label raises "'}' expected"); binary the objects.
template< class Derived, auto IdA >
class vin_ElementLayer : public vin_Layer< Derived, IdA, vin_Net >
{
public:
    using vin_Layer< Derived, IdA, vin_Net >::operator=;

    const vin_ImageSize& fArea() const override { return rAreaE; }
    const vin_ImageSize& rArea() const override { return rAreaE; }
    void fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA,
                 vin_Image& rImgA ) const override;
    // 0, 0 and false.
    float minWeight() const override { return 0.0f; }
    float maxWeight() const override { return 0.0f; }
    bool hasNaN() const override { return false; }

    void checkFields( vin_FieldCheck& checkA ) const { checkA.nonNegative( "r area", rAreaE ); }
    std::array< vin_Field, 1 > fields() { return { vin_Field( "r area", "r area = ", rAreaE ) }; }
    // The output for input xA at column colA and row rowA of the area.
    float outputOf( float xA, int32, int32 ) const { return Derived::apply( xA ); }

    vin_ImageSize rAreaE;

protected:
    vin_ElementLayer() = default;
    vin_ElementLayer( const vin_ElementLayer& ) = default;
    vin_ElementLayer& operator=( const vin_ElementLayer& layerA );
};

// The biased element-wise layers: the output for input x is
// Derived::apply( x + b ), the sum in float, b the bias at (x, y), which must
// hold the r area (at least r area.w x r area.h). minWeight, maxWeight and
// hasNaN are the bias image's (its minimum and maximum: an empty bias warns
// and gives 0).
template< class Derived, auto IdA >
class vin_BiasedLayer : public vin_ElementLayer< Derived, IdA >
{
public:
    using vin_ElementLayer< Derived, IdA >::operator=;

    // Releases the bias.
    void free() override { biasE.free(); }
    float minWeight() const override { return biasE.min(); }
    float maxWeight() const override { return biasE.max(); }
    bool hasNaN() const override { return biasE.hasNaN(); }

    void checkFields( vin_FieldCheck& checkA ) const;
    std::array< vin_Field, 2 > fields()
    {
        return { vin_Field( "r area", "r area = ", this->rAreaE ), vin_Field( "bias", "bias =   ", biasE ) };
    }
    float outputOf( float xA, int32 colA, int32 rowA ) const { return Derived::apply( xA + biasE.row( rowA )[ colA ] ); }

    vin_Image biasE;

protected:
    vin_BiasedLayer() = default;
    vin_BiasedLayer( const vin_BiasedLayer& ) = default;
    vin_BiasedLayer& operator=( const vin_BiasedLayer& ) = default;
};

// y = fermiApprox( x + b ). Has no 8-bit twin.
class vin_BiasedFermiLayer : public vin_BiasedLayer< vin_BiasedFermiLayer, vin_ID_BIASED_FERMI_LAYER >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_BiasedFermiLayer::operator=( const ebs_Object& objectA ) :";
    using vin_BiasedLayer::operator=;

    vin_BiasedFermiLayer() = default;
    vin_BiasedFermiLayer( const vin_BiasedFermiLayer& ) = default;
    vin_BiasedFermiLayer& operator=( const vin_BiasedFermiLayer& ) = default;

    static float apply( float xA );
};

// y = tanh( x + b ), the sum in float, tanh in double, stored as float.
class vin_BiasedTanhLayer : public vin_BiasedLayer< vin_BiasedTanhLayer, vin_ID_BIASED_TANH_LAYER >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_BiasedTanhLayer::operator=( const ebs_Object& objectA ) :";
    using vin_BiasedLayer::operator=;

    vin_BiasedTanhLayer() = default;
    vin_BiasedTanhLayer( const vin_BiasedTanhLayer& ) = default;
    vin_BiasedTanhLayer& operator=( const vin_BiasedTanhLayer& ) = default;

    // A vin_BiasedTanhInt8Layer of the r area, the bias quantised with its
    // automatically chosen exponent.
    ebs_ObjectRef convertToInt8() const override;
    static float apply( float xA );
};

// y = tanh( x ) in double, stored as float.
class vin_TanhLayer : public vin_ElementLayer< vin_TanhLayer, vin_ID_TANH_LAYER >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vin_TanhLayer::operator=( const ebs_Object& objectA ) :";
    using vin_ElementLayer::operator=;

    vin_TanhLayer() = default;
    vin_TanhLayer( const vin_TanhLayer& ) = default;
    vin_TanhLayer& operator=( const vin_TanhLayer& ) = default;

    // A vin_TanhInt8Layer of the r area.
    ebs_ObjectRef convertToInt8() const override;
    static float apply( float xA );
};

// y = 1 if x > 1, -1 if x < -1 (compared in that order), else x: a NaN
// passes unchanged.
class vin_ClinActLayer : public vin_ElementLayer< vin_ClinActLayer, vin_ID_CLIN_ACT_LAYER >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_ClinActLayer::operator=( const ebs_Object& objectA ) :";
    using vin_ElementLayer::operator=;

    vin_ClinActLayer() = default;
    vin_ClinActLayer( const vin_ClinActLayer& ) = default;
    vin_ClinActLayer& operator=( const vin_ClinActLayer& ) = default;

    // A vin_ClinActInt8Layer of the r area.
    ebs_ObjectRef convertToInt8() const override;
    static float apply( float xA ) { return xA > 1.0f ? 1.0f : ( xA < -1.0f ? -1.0f : xA ); }
};

// y = 0 if x < 0, else x: a NaN passes unchanged.
class vin_RlinActLayer : public vin_ElementLayer< vin_RlinActLayer, vin_ID_RLIN_ACT_LAYER >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_RlinActLayer::operator=( const ebs_Object& objectA ) :";
    using vin_ElementLayer::operator=;

    vin_RlinActLayer() = default;
    vin_RlinActLayer( const vin_RlinActLayer& ) = default;
    vin_RlinActLayer& operator=( const vin_RlinActLayer& ) = default;

    // A vin_RlinActInt8Layer of the r area.
    ebs_ObjectRef convertToInt8() const override;
    static float apply( float xA ) { return xA < 0.0f ? 0.0f : xA; }
};

extern template class vin_ElementLayer< vin_TanhLayer, vin_ID_TANH_LAYER >;
extern template class vin_ElementLayer< vin_ClinActLayer, vin_ID_CLIN_ACT_LAYER >;
extern template class vin_ElementLayer< vin_RlinActLayer, vin_ID_RLIN_ACT_LAYER >;
extern template class vin_ElementLayer< vin_BiasedFermiLayer, vin_ID_BIASED_FERMI_LAYER >;
extern template class vin_ElementLayer< vin_BiasedTanhLayer, vin_ID_BIASED_TANH_LAYER >;
extern template class vin_BiasedLayer< vin_BiasedFermiLayer, vin_ID_BIASED_FERMI_LAYER >;
extern template class vin_BiasedLayer< vin_BiasedTanhLayer, vin_ID_BIASED_TANH_LAYER >;

#endif
