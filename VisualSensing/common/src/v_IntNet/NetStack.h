#ifndef VIN_NET_STACK_H
#define VIN_NET_STACK_H

#include "Basic/InStream.h"
#include "Basic/ObjectCollection.h"
#include "Basic/ObjectRef.h"
#include "Basic/OutStream.h"
#include "v_IntNet/ClassRegistry.h"
#include "v_IntNet/Image.h"
#include "v_IntNet/Int8Image.h"
#include "v_IntNet/Int8Net.h"
#include "v_IntNet/Net.h"

// A whole network: layers run one after the other, each reading the
// previous one's output. A stack is itself a network, so a feature or a
// tracer holds one network object whatever its depth; layers may be stacks.
//
// Stored after the class header and version 1.00: text "{", "layer arr = "
// and the layer array as a full object, "}"; binary the array object. The
// float stack's text reader also takes a bare sequence of full layer
// objects up to "}" (when the first label is not "layer arr").
//
// The layers are checked after reading (the parse error, the stack left
// empty), before a typed assignment copies anything and after a conversion
// ("ebs_ObjectRef vin_NetStack::convertToInt8() const:\n<problem>"):
// every element holds a network of the stack's kind (no empty stack among
// them), and each layer's front area fits the rear area of the layer before
// it (an inner layer reads an image of exactly that area from (0, 0)) and
// holds at most vin_MAX_MAP_VALUES values.

// The most values of a feature map that a stack or a tracer makes an image
// for (a layer's rear area, a tracer's input and output): model data that
// ask for more are refused before anything is allocated.
constexpr int64 vin_MAX_MAP_VALUES = int64( 1 ) << 24;

// The layer check of both stacks (Net the stack's kind of network, Stack
// the stack class): the first element without an object, not a Net, an
// empty Stack, or with a front area wider or higher than the previous rear
// area is recorded in checkA.
template< class Net, class Stack >
void vin_checkLayers( const ebs_ObjectArr& layersA, vin_FieldCheck& checkA )
{
    const vin_ImageSize* rearL = nullptr;
    for( int32 iL = 0; iL < layersA.size() && !checkA.failed(); ++iL )
    {
        const ebs_Object* objectL = layersA[ iL ].objectPtr();
        const Net* netL = ebs_cast< Net >( objectL );
        const Stack* stackL = ebs_cast< Stack >( objectL );
        if( objectL == nullptr )
            checkA.fail( "layer %i holds no object", iL );
        else if( netL == nullptr )
            checkA.fail( "layer %i is a %s, not a %s", iL, objectL->classId().name(), Net::staticClassId().name() );
        else if( stackL != nullptr && stackL->layers() == 0 )
            checkA.fail( "layer %i is an empty stack", iL );
        else
        {
            const vin_ImageSize& frontL = netL->fArea();
            if( rearL != nullptr && ( frontL.wE > rearL->wE || frontL.hE > rearL->hE ) )
                checkA.fail( "the front area (%i x %i) of layer %i does not fit the rear area (%i x %i) of layer %i",
                             frontL.wE, frontL.hE, iL, rearL->wE, rearL->hE, iL - 1 );
            rearL = &netL->rArea();
            if( rearL->area() > vin_MAX_MAP_VALUES )
                checkA.fail( "the rear area (%i x %i) of layer %i holds more than %lli values", rearL->wE, rearL->hE, iL,
                             vin_MAX_MAP_VALUES );
        }
    }
}

// The float stack. fwdMap with n layers: nothing for n = 0; the layer's own
// pass with the caller's four arguments for n = 1; otherwise layer 0 runs
// from (fImgA, fOffA) into a zeroed image of its rear area, each inner layer
// from the previous output at (0, 0) into a zeroed image of its own rear
// area, and the last one from the previous output at (0, 0) into (rImgA,
// rOffA). The intermediate images are kept per thread and nesting depth, so
// a warm pass allocates nothing. Errors of the layers pass through.
class vin_NetStack : public ebs_Class< vin_NetStack, vin_ID_NET_STACK, vin_Net >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vin_NetStack::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vin_NetStack() = default;
    vin_NetStack( const vin_NetStack& ) = default;
    // Checks the source's layers first (refused: the stack is unchanged),
    // then copies each layer.
    vin_NetStack& operator=( const vin_NetStack& stackA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Empties the layer array.
    void free() override { layerArrE.free(); }

    // The first layer's front area and the last layer's rear area; an empty
    // stack raises "const vin_ImageSize& vin_NetStack::fArea() const:\nnetwork
    // is empty" (rArea's own signature for rArea).
    const vin_ImageSize& fArea() const override;
    const vin_ImageSize& rArea() const override;
    void fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA,
                 vin_Image& rImgA ) const override;
    // 0 for an empty stack, else the smallest (largest) of the layers'
    // values, searched from +3.4028235e38 (-3.4028235e38) taking strictly
    // smaller (greater) ones.
    float minWeight() const override;
    float maxWeight() const override;
    // True at the first layer that has a NaN.
    bool hasNaN() const override;
    // A vin_Int8NetStack of the layers' 8-bit twins, in order (each stored
    // complete); a layer that has none raises its error and the conversion
    // stops.
    ebs_ObjectRef convertToInt8() const override;

    int32 layers() const { return layerArrE.size(); }
    const vin_Net& layer( int32 indexA ) const;
    // The problems of the layers (vin_checkLayers).
    void checkFields( vin_FieldCheck& checkA ) const;

    // Owned layers (vin_Net), in execution order.
    ebs_ObjectArr layerArrE;
};

// The 8-bit stack. fwdMap with n layers: nothing for n = 0; the layer's
// own pass with the caller's arguments for n = 1; otherwise two 8-bit images
// A and B are taken from stackA (A first): layer 0 runs from (fImgA, fOffA)
// into B sized to its rear area, layer i (0 < i < n - 1) from B into A for
// odd i and from A into B for even i (each sized to its rear area, read from
// (0, 0)), and the last one from A (n odd) or B (n even) at (0, 0) into
// (rImgA, rOffA). Both images go back to the stack on every exit, also when
// a layer raises (its error passes through), so that the next way point
// reset does not find them taken; a warm stack allocates nothing.
class vin_Int8NetStack : public ebs_Class< vin_Int8NetStack, vin_ID_INT8_NET_STACK, vin_Int8Net >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_Int8NetStack::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vin_Int8NetStack() = default;
    vin_Int8NetStack( const vin_Int8NetStack& ) = default;
    // Checks the source's layers first (refused: the stack is unchanged),
    // then copies each layer.
    vin_Int8NetStack& operator=( const vin_Int8NetStack& stackA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Empties the layer array.
    void free() override { layerArrE.free(); }

    // As the float stack's, with this class's signatures.
    const vin_ImageSize& fArea() const override;
    const vin_ImageSize& rArea() const override;
    void fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& fImgA, vin_Int8Image& rImgA,
                 ebs_ObjectStack& stackA ) const override;

    int32 layers() const { return layerArrE.size(); }
    const vin_Int8Net& layer( int32 indexA ) const;
    void checkFields( vin_FieldCheck& checkA ) const;

    // Owned layers (vin_Int8Net), in execution order.
    ebs_ObjectArr layerArrE;
};

#endif
