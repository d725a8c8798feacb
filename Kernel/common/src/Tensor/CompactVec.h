#ifndef ETS_COMPACT_VEC_H
#define ETS_COMPACT_VEC_H

#include "Basic/Object.h"
#include "Basic/TypedArr.h"
#include "Tensor/ClassRegistry.h"
#include "Tensor/FloatVec.h"

// A quantised vector: size fields of bits bits (2 to 16) packed into 16-bit
// words (the packing of Tensor/CompactDot.h); element i is the field's int16
// value times the backward factor. Model weights are held this way and used
// without decompressing them.
//
// Stored form: the class header, version 1.00, then text
// "size =       " size, "bits =       " bits, "bwd factor = " factor and
// "data arr =   " the words as a complete ebs_ShortArr, each on its own
// line; binary int32 size, int32 bits, float factor and the words object.
// A stored vector whose width is outside 2 to 16, whose size is negative or
// whose words cannot hold its fields is refused, so every vector is safe to
// evaluate; quantising refuses elements that are not finite.
class ets_CompactVec : public ebs_Class< ets_CompactVec, ets_ID_COMPACT_VEC >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_CompactVec::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    // Empty: size 0, 8 bits, factor 0, no words.
    ets_CompactVec() = default;
    ets_CompactVec( const ets_CompactVec& ) = default;
    ets_CompactVec& operator=( const ets_CompactVec& ) = default;
    // Quantised from vecA with bitsA bits (create).
    ets_CompactVec( const ets_FloatVec& vecA, int32 bitsA ) { create( vecA, bitsA ); }

    // Copies an ets_CompactVec; quantises an ets_FloatVec at this vector's
    // width; anything else raises "cannot convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // The other is an ets_CompactVec with the same size and width, exactly
    // the same backward factor and the same words.
    EBS_DECLARE_EQUALITY( ets_CompactVec )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    // Refused data leaves the empty vector.
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the words; the vector becomes empty (size 0).
    void free() override;

    // Quantises vecA to bitsA bits: m = max( max, -min ) of the elements
    // (an empty vector warns through the float array), forward factor
    // (2^(bits-1) - 1) / m (1 when m is 0), each element the field
    // lrintf( factor * v ), backward factor m / ((2^(bits-1) - 1) 2^(16-bits)).
    // bits * size / 16 + 1 words (rounded down, then one more). Raises
    // ert_Error for bitsA outside 2 to 16 and for elements that are not
    // finite; the vector then keeps its previous state.
    void create( const ets_FloatVec& vecA, int32 bitsA );

    // The sum over i of element( i ) * xA[ i ] without decompressing: the
    // compact dot sum (products in float, added in double) times the
    // backward factor in double, rounded to float. xA holds size floats.
    float dot( const float* xA ) const;
    // The decoded elements: outA gets size floats, float( field ) * factor.
    void decode( ebs_FloatArr& outA ) const;

    int32 size() const { return sizeE; }
    int32 bits() const { return bitsE; }
    float bwdFactor() const { return bwdFactorE; }
    // The packed words.
    const ebs_ShortArr& data() const { return dataE; }

    // The words needed by fields of a width: ceil( bitsA * sizeA / 16 ).
    static int64 wordsNeeded( int32 sizeA, int32 bitsA ) { return ( int64( sizeA ) * bitsA + 15 ) / 16; }

private:
    const uint16* words() const { return reinterpret_cast< const uint16* >( dataE.data() ); }

    int32 sizeE = 0;
    int32 bitsE = 8;
    float bwdFactorE = 0;
    ebs_ShortArr dataE;
};

#endif
