#ifndef VIN_INT8_NET_H
#define VIN_INT8_NET_H

#include <cfenv>
#include <array>

#include "Basic/InStream.h"
#include "Basic/ObjectRef.h"
#include "Basic/ObjectStack.h"
#include "Basic/OutStream.h"
#include "Basic/TypedArr.h"
#include "v_IntNet/ClassRegistry.h"
#include "v_IntNet/Image.h"
#include "v_IntNet/Int8Image.h"
#include "v_IntNet/Net.h"

// The 8-bit networks: the interface every 8-bit layer and stack implements,
// the sums and the requantisation their layers share, and the element-wise
// layers.
//
// Forward pass (fwdMap): a network reads its input from fOffA in fImgA,
// writes its output area rArea() into rImgA from rOffA and sets rImgA's
// exponent to its output exponent. It never resizes rImgA. As the float
// layers, every layer checks its fields before each pass, and that what it
// reads lies inside fImgA and what it writes inside rImgA before it writes
// anything, the errors naming the 8-bit pass (vin_INT8_PASS). Temporaries
// (patches, sums, a copy of an input the pass writes into) come from stackA
// by class and go back before fwdMap returns, also when it raises, so that a
// warm stack makes repeated passes allocation-free. fImgA may be rImgA.
//
// Equality holds for any 8-bit network. Assignment from any object accepts
// the layer's own class (and derived ones) and raises "ebs_Object&
// <class>::operator=( const ebs_Object& objectA ) : cannot convert class
// '<from>&' into '<class>&'" otherwise.
class vin_Int8Net : public ebs_Class< vin_Int8Net, vin_ID_INT8_NET >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vin_Int8Net::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    EBS_DECLARE_EQUALITY( vin_Int8Net )

    // The input and output areas.
    virtual const vin_ImageSize& fArea() const = 0;
    virtual const vin_ImageSize& rArea() const = 0;
    // The forward pass (see above). The interface raises "void
    // vin_Int8Net::fwdMap( ... ) const:Function is not available in <class>\n".
    virtual void fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& fImgA, vin_Int8Image& rImgA,
                         ebs_ObjectStack& stackA ) const;
    // fwdMap with both offsets (0, 0).
    virtual void map( const vin_Int8Image& fImgA, vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const;
    // The first element of the network's output on imageA times 2^(its
    // exponent), as float: the pass runs with both offsets (0, 0) into an
    // image of rArea() (zeros, exponent 0) with a stack of its own. An empty
    // output area has no first element: "float vin_Int8Net::activity( const
    // vin_Int8Image& imageA ) const:\nthe output area is empty" is raised.
    virtual float activity( const vin_Int8Image& imageA ) const;

    // Nothing to copy at this level.
    vin_Int8Net& operator=( const vin_Int8Net& ) = default;

protected:
    vin_Int8Net() = default;
    vin_Int8Net( const vin_Int8Net& ) = default;
};

// The signature of the 8-bit networks' pass, the class name as "%s".
constexpr const char* vin_INT8_PASS = "void %s::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const "
                                      "vin_Int8Image& fImgA, vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const";

// ---------------------------------------------------------------- sums and requantisation

// The shift of a requantisation, s = er - ef - ew (output, input and weight
// exponent), computed in 64 bits; beyond -40 and 40 every sum gives the
// result of those, so the shift is kept within them.
int32 vin_requantShift( int32 rExpA, int32 fExpA, int32 wExpA );

// The requantisation of an int32 sum of 8-bit products to an 8-bit element:
// for s = shiftA in 0..31, floor( ( acc + 2^(s - 1) ) / 2^s ) (no addend for
// s = 0; in 64 bits), so an exact multiple of 2^s comes out unchanged and a
// half rounds up; then limited to [-128, 127]. A shift above 31 gives 0 (the
// rounded value of any int32 sum); a negative one acc 2^-s, limited.
int8 vin_requantize( int32 accA, int32 shiftA );
// outA[ i ] = vin_requantize( accA[ i ], shiftsA[ i ] ) for countA sums (a
// vector body where the processor has one: AVX2 chosen at run time, NEON).
void vin_requantize( const int32* accA, const int32* shiftsA, int32 countA, int8* outA );
void vin_requantizePortable( const int32* accA, const int32* shiftsA, int32 countA, int8* outA );

// The patches the sums take at once.
constexpr int32 vin_INT8_PATCHES = 4;

// How a layer computes its patch sums: decided when its fields change.
enum vin_KernelMode
{
    vin_GENERAL_KERNEL,
    vin_VECTOR_KERNEL,
};

// The kernels of a pass and their sums with patches. prepare takes countA
// kernels of at least lengthA elements for the path of modeA (they must stay
// unchanged while the sums are taken); sums then gives, for patchCountA
// patches (1 to vin_INT8_PATCHES) of lengthA elements, sumsA[ j countA + k ]
// = the exact int32 sum over i < lengthA of patchesA[ j ][ i ] times element
// i of kernel k (modulo 2^32; exact for up to vin_INT8_LONGEST_SUM products).
// - The vector path takes lengthA in 16-byte blocks (a multiple of 16): on
//   ARM NEON each half block is multiplied into 16-bit lanes (vmull_s8) and
//   the lanes are added pairwise into 32-bit ones at once (vpadal), since two
//   products of -128 -128 overflow an int16 lane; on x86 with AVX2 (chosen at
//   run time) each patch block is sign-extended to 16 bits, multiplied with
//   eight kernels' blocks widened alike and added pairwise into 32 bits
//   (pmaddwd; never pmaddubsw, which saturates such pairs). Kernels that
//   serve many patches (the convolutions') are widened once by prepare into
//   wideA (the pass's temporary, resized), eight side by side block by block;
//   without wideA (the fully connected layer's, which serve one patch) each
//   block is widened as it is read. A patch of exactly one block has its own
//   shorter loop: the kernels laid out in pairs, each pair of the patch
//   broadcast, so that eight kernels' sums need no sum across lanes. Without
//   a vector unit it is the general path.
// - The general path takes any length: ebs_dotInt8 per patch and kernel.
// Both give the same sums for every input.
class vin_Int8Kernels
{
public:
    // wideA: the pass's temporary for kernels widened ahead, or null (see
    // above).
    void prepare( const vin_Int8Image* kernelsA, int32 countA, int32 lengthA, vin_KernelMode modeA, ebs_ShortArr* wideA );
    void sums( const int8* const* patchesA, int32 patchCountA, int32* sumsA ) const;

private:
    const vin_Int8Image* kernelsE = nullptr;
    int32 countE = 0;
    int32 lengthE = 0;
    vin_KernelMode modeE = vin_GENERAL_KERNEL;
    // The widened kernels of the AVX2 body, or null.
    const int16* wideE = nullptr;
};

// The temporaries of a pass: objects taken from the stack by class, all
// given back when the pass ends (also by an error).
class vin_StackTemps
{
public:
    explicit vin_StackTemps( ebs_ObjectStack& stackA ) : stackE( stackA ), sizeE( stackA.size() ) {}
    vin_StackTemps( const vin_StackTemps& ) = delete;
    vin_StackTemps& operator=( const vin_StackTemps& ) = delete;
    ~vin_StackTemps();

    template< class T >
    T& take()
    {
        return *ebs_cast< T >( &stackE.push( T::staticClassId() ) );
    }
    // The input of a pass as it is read: a copy (from the stack) when the
    // pass writes into the image it reads.
    const vin_Int8Image& inputOf( const vin_Int8Image& fImgA, const vin_Int8Image& rImgA );

private:
    ebs_ObjectStack& stackE;
    int32 sizeE;
};

// The 8-bit twin of a float layer in a new reference: a new T filled by
// fillA, then checked as after reading (T::checkFields; a refused twin raises
// "ebs_ObjectRef <float class>::convertToInt8() const:\n<problem>") and its
// values derived (T::deriveValues, where it has them).
template< class T, class F >
ebs_ObjectRef vin_convertedTwin( const ebs_Object& floatA, F&& fillA )
{
    T* twinL = new T;
    ebs_ObjectRef refL;
    refL.ptr().adopt( twinL );
    fillA( *twinL );
    vin_FieldCheck checkL;
    twinL->checkFields( checkL );
    vin_refuseFields( checkL, vin_AT_CONVERSION, floatA );
    if constexpr( requires { twinL->deriveValues(); } ) twinL->deriveValues();
    return refL;
}

// ---------------------------------------------------------------- element-wise layers

// Reading, typed assignment and the pass of the layers below: the fields are
// checked (Derived::checkFields) after reading (a refused layer is left as a
// default one, the parse error raised), before a typed assignment copies
// anything and before each pass.
//
// The element-wise layers: r area rows of r area.w elements, the input at
// (fOffA.x + x, fOffA.y + y), the output at (rOffA.x + x, rOffA.y + y);
// fArea() and rArea() are both the r area, which must not be negative.
// Derived gives the output exponent for an input exponent (outputExp) and the
// rule of a pass (rule( e ), called once a pass, whose call gives the output
// element for an input element at a column and row of the area). Stored as
// the float twins: after the class header and version 1.00, text "{", "r area
// = " and the size as a full object (the biased layer then "bias =   " and
// the bias as a full vin_Int8Image), "}", read in any order (any other label
// raises "'}' expected"); binary the objects.
template< class Derived, auto IdA >
class vin_Int8ElementLayer : public vin_Layer< Derived, IdA, vin_Int8Net >
{
public:
    using vin_Layer< Derived, IdA, vin_Int8Net >::operator=;

    const vin_ImageSize& fArea() const override { return rAreaE; }
    const vin_ImageSize& rArea() const override { return rAreaE; }
    void fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& fImgA, vin_Int8Image& rImgA,
                 ebs_ObjectStack& stackA ) const override;

    void checkFields( vin_FieldCheck& checkA ) const { checkA.nonNegative( "r area", rAreaE ); }
    std::array< vin_Field, 1 > fields() { return { vin_Field( "r area", "r area = ", rAreaE ) }; }

    vin_ImageSize rAreaE;

protected:
    vin_Int8ElementLayer() = default;
    vin_Int8ElementLayer( const vin_Int8ElementLayer& ) = default;
    vin_Int8ElementLayer& operator=( const vin_Int8ElementLayer& layerA );
};

// The tanh rule of the 8-bit layers: t = 128 tanh( xA ) in double; -128 if
// t < -128, 127 if t > 127, else t rounded to the nearest integer in the
// current rounding mode (ties to even). A NaN x (the sum of two infinite
// values of huge exponents) gives 0.
int8 vin_tanhInt8( double xA );

// The tanh rule of ( bA == 0 ? 0 : bA 2^ebA ) + ( q == 0 ? 0 : q 2^eA ) for
// every q (element q + 128 of the 256 returned), remembered per thread for
// many ( bA, ebA, eA, roundA ) at once: the element-wise passes of a network
// meet the same few bias values at every position of every patch, and the
// values are those of vin_tanhInt8 bit for bit. roundA is the rounding mode
// (fegetround) the values were made in.
const int8* vin_tanhRow( int8 bA, int32 ebA, int32 eA, int32 roundA );

// y = tanh( x ) for x = q 2^e (in double; 0 for q = 0 whatever e), by the
// tanh rule; output exponent -7.
class vin_TanhInt8Layer : public vin_Int8ElementLayer< vin_TanhInt8Layer, vin_ID_TANH_INT8_LAYER >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_TanhInt8Layer::operator=( const ebs_Object& objectA ) :";
    using vin_Int8ElementLayer::operator=;

    vin_TanhInt8Layer() = default;
    vin_TanhInt8Layer( const vin_TanhInt8Layer& ) = default;
    vin_TanhInt8Layer& operator=( const vin_TanhInt8Layer& ) = default;

    static int32 outputExp( int32 ) { return -7; }
    // The output is a function of the element alone: an area of 256 elements
    // or more reads it from a table of the pass, made by the same rule.
    auto rule( int32 expA ) const
    {
        const int8* rowL = vin_tanhRow( 0, 0, expA, std::fegetround() );
        return [ rowL ]( int8 qA, int32, int32 ) { return rowL[ qA + 128 ]; };
    }
};

// y = tanh( b 2^eb + q 2^e ) by the tanh rule (the sum in double, each
// product 0 for a zero element), b the bias element at (x, y) with the bias's
// exponent eb; the bias must hold the r area. Output exponent -7. free
// releases the bias.
class vin_BiasedTanhInt8Layer : public vin_Int8ElementLayer< vin_BiasedTanhInt8Layer, vin_ID_BIASED_TANH_INT8_LAYER >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_BiasedTanhInt8Layer::operator=( const ebs_Object& objectA ) :";
    using vin_Int8ElementLayer::operator=;

    vin_BiasedTanhInt8Layer() = default;
    vin_BiasedTanhInt8Layer( const vin_BiasedTanhInt8Layer& ) = default;
    vin_BiasedTanhInt8Layer& operator=( const vin_BiasedTanhInt8Layer& ) = default;

    void free() override { biasE.free(); }

    void checkFields( vin_FieldCheck& checkA ) const;
    std::array< vin_Field, 2 > fields()
    {
        return { vin_Field( "r area", "r area = ", rAreaE ), vin_Field( "bias", "bias =   ", biasE ) };
    }
    static int32 outputExp( int32 ) { return -7; }
    auto rule( int32 expA ) const
    {
        const int32 roundL = std::fegetround();
        return [ this, expA, roundL ]( int8 qA, int32 colA, int32 rowA ) {
            return vin_tanhRow( biasE.row( rowA )[ colA ], biasE.expE, expA, roundL )[ qA + 128 ];
        };
    }

    vin_Int8Image biasE;
};

// q limited to [-c, c], c the integer part of min( 2^-e, 128 ) (in double),
// so 1 and -1 in the element's units; the exponent is kept.
class vin_ClinActInt8Layer : public vin_Int8ElementLayer< vin_ClinActInt8Layer, vin_ID_CLIN_ACT_INT8_LAYER >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_ClinActInt8Layer::operator=( const ebs_Object& objectA ) :";
    using vin_Int8ElementLayer::operator=;

    vin_ClinActInt8Layer() = default;
    vin_ClinActInt8Layer( const vin_ClinActInt8Layer& ) = default;
    vin_ClinActInt8Layer& operator=( const vin_ClinActInt8Layer& ) = default;

    static int32 outputExp( int32 expA ) { return expA; }
    auto rule( int32 expA ) const
    {
        const int32 cL = int32( std::min( vin_pow2( -int64( expA ) ), 128.0 ) );
        return [ cL ]( int8 qA, int32, int32 ) { return int8( qA < -cL ? -cL : ( qA > cL ? cL : qA ) ); };
    }
};

// 0 for q < 0, else q; the exponent is kept.
class vin_RlinActInt8Layer : public vin_Int8ElementLayer< vin_RlinActInt8Layer, vin_ID_RLIN_ACT_INT8_LAYER >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_RlinActInt8Layer::operator=( const ebs_Object& objectA ) :";
    using vin_Int8ElementLayer::operator=;

    vin_RlinActInt8Layer() = default;
    vin_RlinActInt8Layer( const vin_RlinActInt8Layer& ) = default;
    vin_RlinActInt8Layer& operator=( const vin_RlinActInt8Layer& ) = default;

    static int32 outputExp( int32 expA ) { return expA; }
    auto rule( int32 ) const
    {
        return []( int8 qA, int32, int32 ) { return int8( qA < 0 ? 0 : qA ); };
    }
};

extern template class vin_Int8ElementLayer< vin_TanhInt8Layer, vin_ID_TANH_INT8_LAYER >;
extern template class vin_Int8ElementLayer< vin_BiasedTanhInt8Layer, vin_ID_BIASED_TANH_INT8_LAYER >;
extern template class vin_Int8ElementLayer< vin_ClinActInt8Layer, vin_ID_CLIN_ACT_INT8_LAYER >;
extern template class vin_Int8ElementLayer< vin_RlinActInt8Layer, vin_ID_RLIN_ACT_INT8_LAYER >;

#endif
