/*
 * Runs a list of networks as one network, in a float form and an 8-bit form. A forward pass hands
 * the caller's image to the first layer, alternates between two intermediate images and lets the
 * last layer write into the caller's result. Assigning, reading and converting a stack all end in
 * checkFields(), and layer() then casts without testing, so the passes rely on that check having
 * been made. Storing, assigning and the refusal of empty stacks are shared by both forms through
 * the helpers in the unnamed namespace.
 */
#include "v_IntNet/NetStack.h"

#include <cfloat>
#include <memory>
#include <vector>

#include "Basic/Error.h"
#include "Basic/StreamLimits.h"

namespace
{

constexpr int32 stackVersion = 100;

// The two intermediate images of a float stack's pass, one pair per nesting
// depth (a layer may be a stack) on each thread: a warm pass allocates
// nothing. The pairs never move once made.
struct StackImages
{
    vin_Image imagesE[ 2 ];
};

// Claims one image pair of the calling thread for the lifetime of the object. A stack run as a
// layer of another makes its own StackDepth while the outer one is alive and so gets the next
// pair: depth 0 for the outer, depth 1 for the inner. Release only counts down, so guards must end
// in reverse order, as local variables do.
class StackDepth
{
public:
    StackDepth()
    {
        Pool& poolL = pool();
        // A pair is made only when this depth is reached for the first time. The count goes up
        // after that, so a failed allocation leaves the depth right, although no destructor runs.
        if( poolL.depthE == int32( poolL.pairsE.size() ) ) poolL.pairsE.push_back( std::make_unique< StackImages >() );
        pairE = poolL.pairsE[ size_t( poolL.depthE++ ) ].get();
    }
    ~StackDepth() { --pool().depthE; }
    StackDepth( const StackDepth& ) = delete;
    StackDepth& operator=( const StackDepth& ) = delete;

    // Only the parity of the layer index counts: layers 0 and 2 share image 0, layer 1 uses image
    // 1. A layer's input (index i - 1) and output (index i) are therefore never the same image.
    vin_Image& image( int32 iA ) { return pairE->imagesE[ iA & 1 ]; }

private:
    struct Pool
    {
        std::vector< std::unique_ptr< StackImages > > pairsE;
        int32 depthE = 0;
    };
    static Pool& pool()
    {
        thread_local Pool poolS;
        return poolS;
    }

    StackImages* pairE;
};

// The stored form of both stacks: header, version 1.00, text "{", "layer
// arr = " and the array, "}"; binary the array.
void writeStack( esm_OutStream& outA, const ebs_Object& stackA, const ebs_ObjectArr& layersA )
{
    // The class is named to get the base's header writer. A plain write() would go to the stack's
    // override, which calls this function again without end.
    stackA.ebs_Object::write( outA );
    ebs_writeVersion( outA, stackA.classId(), stackVersion );
    if( !outA.ascii() )
    {
        outA << layersA;
        return;
    }
    vin_beginBlock( outA );
    outA.write( "layer arr = " );
    outA << layersA;
    vin_endBlock( outA );
}

// Both stacks' assignment: the source's layers are checked before anything
// changes.
template< class Stack >
void assignStack( Stack& dstA, const Stack& srcA )
{
    vin_FieldCheck checkL;
    srcA.checkFields( checkL );
    vin_refuseFields( checkL, vin_AT_ASSIGNMENT, dstA );
    dstA.layerArrE = srcA.layerArrE;
}

// Both stacks' reading: header, version and the binary array here; the
// text body after "{" by readTextA( labels ), whose forms differ. Layers
// that fail the check are not kept.
template< class Stack, class ReadText >
void readStack( Stack& stackA, esm_InStream& inA, ReadText readTextA )
{
    stackA.ebs_Object::read( inA );
    ebs_version( inA, stackA.classId(), stackVersion );
    // The old layers must go first: the float stack's bare list appends to the array, so they
    // would otherwise stay in front of the ones read.
    stackA.layerArrE.free();
    if( !inA.ascii() )
    {
        inA >> stackA.layerArrE;
    }
    else
    {
        // The closing "}" is left to readTextA.
        inA.expect( "{" );
        vin_Labels labelsL( inA );
        readTextA( labelsL );
    }
    vin_FieldCheck checkL;
    stackA.checkFields( checkL );
    // Emptied before the refusal, since nothing after a raised error would run; checkL already
    // holds the problem.
    if( checkL.failed() ) stackA.layerArrE.free();
    vin_refuseFields( checkL, vin_AFTER_READ, stackA, &inA );
}

void refuseEmpty( const ebs_ObjectArr& layersA, const char* signatureA )
{
    // Without this test rArea() would ask for layer -1.
    if( layersA.size() == 0 ) throw ert_Error( "%s:\nnetwork is empty", signatureA );
}

} // namespace

vin_NetStack& vin_NetStack::operator=( const vin_NetStack& stackA )
{
    if( this != &stackA ) assignStack( *this, stackA );
    return *this;
}

void vin_NetStack::checkFields( vin_FieldCheck& checkA ) const
{
    vin_checkLayers< vin_Net, vin_NetStack >( layerArrE, checkA );
}

esm_OutStream& vin_NetStack::write( esm_OutStream& outA ) const
{
    writeStack( outA, *this, layerArrE );
    return outA;
}

esm_InStream& vin_NetStack::read( esm_InStream& inA )
{
    readStack( *this, inA, [ & ]( vin_Labels& labelsA ) {
        // With the label the array is read as one object and the brace follows it; without it each
        // layer is appended first and then reads itself in place.
        if( labelsA( "layer arr" ) )
        {
            inA >> layerArrE;
            inA.expect( "}" );
        }
        else
        {
            esm_readList( inA, "}", "esm_InStream& vin_NetStack::read( esm_InStream& inA )",
                          [ & ] { layerArrE.append().read( inA ); } );
        }
    } );
    return inA;
}

const vin_Net& vin_NetStack::layer( int32 indexA ) const
{
    // Unchecked cast: whoever fills layerArrE directly must keep to the rules of checkFields().
    return static_cast< const vin_Net& >( layerArrE.object( indexA ) );
}

const vin_ImageSize& vin_NetStack::fArea() const
{
    refuseEmpty( layerArrE, "const vin_ImageSize& vin_NetStack::fArea() const" );
    return layer( 0 ).fArea();
}

const vin_ImageSize& vin_NetStack::rArea() const
{
    refuseEmpty( layerArrE, "const vin_ImageSize& vin_NetStack::rArea() const" );
    return layer( layerArrE.size() - 1 ).rArea();
}

void vin_NetStack::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA,
                           vin_Image& rImgA ) const
{
    const int32 countL = layerArrE.size();
    if( countL == 0 ) return;
    if( countL == 1 )
    {
        layer( 0 ).fwdMap( fOffA, rOffA, fImgA, rImgA );
        return;
    }
    // Claimed after the short cuts for 0 and 1 layers, which need no image, and held until the
    // last layer has read its input.
    StackDepth depthL;
    const vin_Offset originL;
    for( int32 iL = 0; iL < countL - 1; ++iL )
    {
        const vin_Net& layerL = layer( iL );
        vin_Image& outL = depthL.image( iL );
        const vin_ImageSize& areaL = layerL.rArea();
        // The image still has the size and values of an earlier use, so both are set anew for each
        // layer.
        outL.init( areaL.wE, areaL.hE, 0.0f );
        if( iL == 0 )
            layerL.fwdMap( fOffA, originL, fImgA, outL );
        else
            layerL.fwdMap( originL, originL, depthL.image( iL - 1 ), outL );
    }
    // With 3 layers, layer 0 fills image 0, layer 1 reads it and fills image 1, and this call
    // reads image( 1 ).
    layer( countL - 1 ).fwdMap( originL, rOffA, depthL.image( countL - 2 ), rImgA );
}

float vin_NetStack::minWeight() const
{
    if( layerArrE.size() == 0 ) return 0.0f;
    // A NaN fails the comparison below and is passed over; hasNaN() is the way to find one.
    float minL = FLT_MAX;
    for( int32 iL = 0; iL < layerArrE.size(); ++iL )
    {
        const float valueL = layer( iL ).minWeight();
        if( valueL < minL ) minL = valueL;
    }
    return minL;
}

float vin_NetStack::maxWeight() const
{
    if( layerArrE.size() == 0 ) return 0.0f;
    float maxL = -FLT_MAX;
    for( int32 iL = 0; iL < layerArrE.size(); ++iL )
    {
        const float valueL = layer( iL ).maxWeight();
        if( valueL > maxL ) maxL = valueL;
    }
    return maxL;
}

bool vin_NetStack::hasNaN() const
{
    for( int32 iL = 0; iL < layerArrE.size(); ++iL )
        if( layer( iL ).hasNaN() ) return true;
    return false;
}

ebs_ObjectRef vin_NetStack::convertToInt8() const
{
    vin_Int8NetStack* twinL = new vin_Int8NetStack;
    ebs_ObjectRef refL;
    // The reference holds the new stack before the first layer is converted, because any of those
    // conversions may raise.
    refL.ptr().adopt( twinL );
    twinL->layerArrE.size( layerArrE.size() );
    for( int32 iL = 0; iL < layerArrE.size(); ++iL ) twinL->layerArrE[ iL ] = layer( iL ).convertToInt8();
    vin_FieldCheck checkL;
    twinL->checkFields( checkL );
    vin_refuseFields( checkL, vin_AT_CONVERSION, *this );
    return refL;
}

// ================================================================ vin_Int8NetStack

vin_Int8NetStack& vin_Int8NetStack::operator=( const vin_Int8NetStack& stackA )
{
    if( this != &stackA ) assignStack( *this, stackA );
    return *this;
}

void vin_Int8NetStack::checkFields( vin_FieldCheck& checkA ) const
{
    vin_checkLayers< vin_Int8Net, vin_Int8NetStack >( layerArrE, checkA );
}

esm_OutStream& vin_Int8NetStack::write( esm_OutStream& outA ) const
{
    writeStack( outA, *this, layerArrE );
    return outA;
}

esm_InStream& vin_Int8NetStack::read( esm_InStream& inA )
{
    readStack( *this, inA, [ & ]( vin_Labels& labelsA ) {
        // An empty block gives an empty stack, which the layer check accepts. Any label other than
        // "layer arr" is a parse error.
        while( !inA.accept( "}" ) )
        {
            if( !labelsA( "layer arr" ) ) inA.parseError( "'}' expected" );
            inA >> layerArrE;
        }
    } );
    return inA;
}

const vin_Int8Net& vin_Int8NetStack::layer( int32 indexA ) const
{
    return static_cast< const vin_Int8Net& >( layerArrE.object( indexA ) );
}

const vin_ImageSize& vin_Int8NetStack::fArea() const
{
    refuseEmpty( layerArrE, "const vin_ImageSize& vin_Int8NetStack::fArea() const" );
    return layer( 0 ).fArea();
}

const vin_ImageSize& vin_Int8NetStack::rArea() const
{
    refuseEmpty( layerArrE, "const vin_ImageSize& vin_Int8NetStack::rArea() const" );
    return layer( layerArrE.size() - 1 ).rArea();
}

void vin_Int8NetStack::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& fImgA,
                               vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const
{
    const int32 countL = layerArrE.size();
    if( countL == 0 ) return;
    if( countL == 1 )
    {
        layer( 0 ).fwdMap( fOffA, rOffA, fImgA, rImgA, stackA );
        return;
    }
    // Given back on every exit.
    vin_StackTemps tempsL( stackA );
    vin_Int8Image& aL = tempsL.take< vin_Int8Image >();
    vin_Int8Image& bL = tempsL.take< vin_Int8Image >();
    const vin_Offset originL;
    for( int32 iL = 0; iL < countL - 1; ++iL )
    {
        const vin_Int8Net& layerL = layer( iL );
        // Layer i writes B for even i, A for odd i.
        vin_Int8Image& outL = ( iL & 1 ) == 0 ? bL : aL;
        const vin_ImageSize& areaL = layerL.rArea();
        // Sized only, not zeroed as in the float stack.
        outL.size( areaL.wE, areaL.hE );
        if( iL == 0 )
            layerL.fwdMap( fOffA, originL, fImgA, outL, stackA );
        else
            layerL.fwdMap( originL, originL, ( iL & 1 ) == 0 ? aL : bL, outL, stackA );
    }
    // With 4 layers, layer 2 wrote B last, and the even count picks B; with 3 layers, layer 1
    // wrote A, and the odd count picks A.
    layer( countL - 1 ).fwdMap( originL, rOffA, ( countL & 1 ) == 1 ? aL : bL, rImgA, stackA );
}
