#ifndef VOP_LIN_INTERP_SCL_OP_H
#define VOP_LIN_INTERP_SCL_OP_H

#include "Basic/TypedArr.h"
#include "Tensor/ScalarOperator.h"
#include "v_Operator/ClassRegistry.h"

// A piecewise-linear table of key -> value pairs, clamped at both ends: below
// the first key the first value, above the last key the last value, linear
// in between. Keys ascend; equal neighbours are allowed and make a step (at
// the shared key the later value holds).
//
// Stored form (class header, version 1.00):
// - text: "size = " n and a line break, then one line per pair: the key,
//   " --> ", the value. A reader also takes "{" followed by any number of
//   key "-->" value triples up to "}", appended in order;
// - binary: the keys, then the values, each as a whole ebs_FloatArr object.
// After every read the table is checked (checkConsistency); a table that
// fails keeps what was read, and map refuses unequal sizes. Text holds the
// pairs that both arrays reach, binary the arrays as they are.
class vop_LinInterpSclOp : public ebs_Class< vop_LinInterpSclOp, vop_ID_LIN_INTERP_SCL_OP, ets_ScalarOperator >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vop_LinInterpSclOp::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vop_LinInterpSclOp() = default;
    vop_LinInterpSclOp( const vop_LinInterpSclOp& ) = default;
    // Copies the two arrays.
    vop_LinInterpSclOp& operator=( const vop_LinInterpSclOp& ) = default;
    ~vop_LinInterpSclOp() override = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Empties both arrays.
    void free() override;

    // The interface's typed assignment: takes a table, raises "cannot convert
    // class" for any other scalar operator.
    ets_ScalarOperator& operator=( const ets_ScalarOperator& operatorA ) override;

    // No pair gives 0, one pair its value. Otherwise i is the largest index
    // with keys[ i ] <= valA (0 below the first key), found by steps of
    // falling powers of two; at the last index or at keys[ i ] itself the
    // value is values[ i ], else t values[ i + 1 ] + ( 1 - t ) values[ i ]
    // with t = ( valA - keys[ i ] ) / ( keys[ i + 1 ] - keys[ i ] ) (0 where
    // that difference is not positive), in double. Arrays of unequal sizes
    // raise "size mismatch (%i vs. %i)".
    float map( float valA ) const override;

    // Raises ert_Error "size mismatch (%i vs. %i)" (keys, values) or "keys
    // must be sorted in ascending manner" unless the sizes are equal and the
    // keys ascend (equal neighbours allowed; a NaN key is not in order).
    void checkConsistency() const;

    // Appends one pair.
    void append( float keyA, float valueA );

    ebs_FloatArr keysE;
    ebs_FloatArr valuesE;
};

#endif
