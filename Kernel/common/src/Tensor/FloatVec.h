#ifndef ETS_FLOAT_VEC_H
#define ETS_FLOAT_VEC_H

#include "Basic/TypedArr.h"
#include "Tensor/ClassRegistry.h"
#include "Tensor/Points.h"

// The dense vectors: the kernel's typed arrays under the vector library's
// class ids, with vector arithmetic. Layout, stored form and tolerant element
// equality are those of their base arrays.

// A float vector. Dot products go through the kernel's float dot product,
// products added in element order.
class ets_FloatVec : public ebs_Class< ets_FloatVec, ets_ID_FLOAT_VEC, ebs_FloatArr >
{
public:
    static constexpr const char* assignSignature = "ets_FloatVec& ets_FloatVec::operator=( const ebs_Object& objectA ):";
    using ebs_FloatArr::operator=;

    ets_FloatVec() = default;
    ets_FloatVec( const ets_FloatVec& ) = default;
    ets_FloatVec( ets_FloatVec&& vecA ) noexcept { take( vecA ); }
    // Empty, then the assignment from any object.
    explicit ets_FloatVec( const ebs_Object& objectA ) { operator=( objectA ); }
    // Three elements x, y, z.
    explicit ets_FloatVec( const ets_Float3DVec& vecA );
    ets_FloatVec& operator=( const ets_FloatVec& vecA )
    {
        assign( vecA );
        return *this;
    }
    ets_FloatVec& operator=( ets_FloatVec&& vecA ) noexcept
    {
        take( vecA );
        return *this;
    }

    // Accepts ets_FloatVec (copy), ets_DoubleVec (rounded to float),
    // ets_ComplexVec (magnitudes), ets_AbsPhaseVec (amplitudes),
    // ets_CompactVec (its decoded elements); anything else raises "cannot
    // convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;

    // Element-wise. An empty argument changes nothing; an empty target
    // becomes the argument (+=) or its negation (-=); other sizes must agree,
    // else ert_Error "floatVecA.sizeE (%i) != sizeE (%i)".
    ets_FloatVec& operator+=( const ets_FloatVec& floatVecA );
    ets_FloatVec& operator-=( const ets_FloatVec& floatVecA );
    ets_FloatVec& operator*=( float factorA );
    // Scales to Euclidean length 1 (length from the float dot product, its
    // square root in double); a zero vector stays.
    ets_FloatVec& normalize();
};

ets_FloatVec operator+( const ets_FloatVec& aA, const ets_FloatVec& bA );
ets_FloatVec operator-( const ets_FloatVec& aA, const ets_FloatVec& bA );
ets_FloatVec operator-( const ets_FloatVec& vecA );
ets_FloatVec operator*( const ets_FloatVec& vecA, float factorA );

// A double vector.
class ets_DoubleVec : public ebs_Class< ets_DoubleVec, ets_ID_DOUBLE_VEC, ebs_DoubleArr >
{
public:
    static constexpr const char* assignSignature = "ets_DoubleVec& ets_DoubleVec::operator=( const ebs_Object& objectA ):";

    ets_DoubleVec() = default;
    ets_DoubleVec( const ets_DoubleVec& ) = default;
    ets_DoubleVec( ets_DoubleVec&& vecA ) noexcept { take( vecA ); }
    ets_DoubleVec& operator=( const ets_DoubleVec& vecA )
    {
        assign( vecA );
        return *this;
    }
    ets_DoubleVec& operator=( ets_DoubleVec&& vecA ) noexcept
    {
        take( vecA );
        return *this;
    }
    // The magnitudes of a complex array.
    ets_DoubleVec& operator=( const ebs_ComplexArr& arrA );
    // The amplitudes of an amplitude/phase array.
    ets_DoubleVec& operator=( const ebs_AbsPhaseArr& arrA );

    // Accepts ets_DoubleVec (copy), ets_FloatVec (widened), ets_ComplexVec
    // (magnitudes), ets_AbsPhaseVec (amplitudes); anything else raises.
    ebs_Object& operator=( const ebs_Object& objectA ) override;

    ets_DoubleVec& operator*=( double factorA );
    // As for the float vector, in double throughout.
    ets_DoubleVec& normalize();
};

// Complex and amplitude/phase vectors: their base arrays under their own
// class ids; they assign like their base arrays.
class ets_ComplexVec : public ebs_Class< ets_ComplexVec, ets_ID_COMPLEX_VEC, ebs_ComplexArr >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_ComplexArr::operator=( const ebs_Object& objectA ) :";
    using ebs_ComplexArr::operator=;

    ets_ComplexVec() = default;
    ets_ComplexVec( const ets_ComplexVec& ) = default;
    ets_ComplexVec& operator=( const ets_ComplexVec& ) = default;

    ebs_Object& operator=( const ebs_Object& objectA ) override { return ebs_ComplexArr::operator=( objectA ); }
};

class ets_AbsPhaseVec : public ebs_Class< ets_AbsPhaseVec, ets_ID_ABS_PHASE_VEC, ebs_AbsPhaseArr >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_AbsPhaseArr::operator=( const ebs_Object& objectA ) :";
    using ebs_AbsPhaseArr::operator=;

    ets_AbsPhaseVec() = default;
    ets_AbsPhaseVec( const ets_AbsPhaseVec& ) = default;
    ets_AbsPhaseVec& operator=( const ets_AbsPhaseVec& ) = default;

    ebs_Object& operator=( const ebs_Object& objectA ) override { return ebs_AbsPhaseArr::operator=( objectA ); }
};

#endif
