#ifndef VOP_SCRIPT_SCL_OP_H
#define VOP_SCRIPT_SCL_OP_H

#include "Basic/String.h"
#include "Basic/TmplArr.h"
#include "Tensor/ScalarOperator.h"
#include "v_Operator/ClassRegistry.h"

// An arithmetic expression in the variable x, evaluated in double and
// returned as float. The grammar (blanks are space, tab, line feed and
// carriage return, skipped before and after every operand and operator):
//
//   sum     := product { ( "+" | "-" ) product }         ends at ")", "," or the end
//   product := primary [ ( "*" | "/" ) product ]       so a / b * c is a / ( b c )
//            | "+" product | "-" product                 -2 * 3 is -( 2 * 3 )
//   primary := "(" sum ")" | number | "x" | "PI"
//            | ( "abs" | "asin" | "acos" | "atan" | "cos" | "exp" | "log"
//              | "sin" | "sqrt" | "tan" ) "(" sum ")"
//            | ( "max" | "min" ) "(" sum { "," sum } ")"
//            | "pow" "(" sum "," sum ")"
//   number  := digits [ "." { digit } ] [ ( "e" | "E" ) [ "+" | "-" ] { digit } ]
//
// Names are matched as prefixes; a number starts with a digit and has the
// value its digits write, correctly rounded (an exponent mark without digits
// is exponent 0; a value beyond the double range is infinity, one below it
// 0). Arithmetic has the platform's functions and IEEE rules: division by
// zero and domain errors give infinities and NaN. Sums and products nest at
// most maxDepth deep (brackets, signs and factors each add a level).
//
// The expression is parsed once whenever it changes; a parse error is kept
// and raised by every map call, with the text and position where it was
// found: "Premature completion of expression ...", "invalid termination at
// position ...", "parse error at position ..." (also past maxDepth), with
// "'(' expected", "')' expected" or "pow requires two arguments" where that
// is what is missing.
//
// Stored form (class header, version 1.00):
// - text: "{" and a line break, an indented "string = " with the
//   expression in double quotes and a line break, "}" and a line break. A
//   reader also takes a "{" block of the bare expression, from which blanks,
//   line breaks and "#" comments are dropped, up to the first "}";
// - binary: the expression's characters and a zero byte.
class vop_ScriptSclOp : public ebs_Class< vop_ScriptSclOp, vop_ID_SCRIPT_SCL_OP, ets_ScalarOperator >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vop_ScriptSclOp::operator=( const ebs_Object& objectA ) :";

    // Nesting levels of sums and products beyond which an expression is a
    // parse error.
    static constexpr int32 maxDepth = 256;

    vop_ScriptSclOp() { compile(); }
    explicit vop_ScriptSclOp( const char* expressionA );
    vop_ScriptSclOp( const vop_ScriptSclOp& ) = default;
    // Copies the expression.
    vop_ScriptSclOp& operator=( const vop_ScriptSclOp& ) = default;
    ~vop_ScriptSclOp() override = default;

    // Takes a vop_ScriptSclOp (or derived) and an ebs_StringObj, whose text
    // becomes the expression; anything else raises "cannot convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // The interface's typed assignment: takes an expression, raises "cannot
    // convert class" for any other scalar operator.
    ets_ScalarOperator& operator=( const ets_ScalarOperator& operatorA ) override;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Empties the expression.
    void free() override;

    // The expression's value at x = valA; raises the expression's parse
    // error, if it has one, at every call.
    float map( float valA ) const override;

    const ebs_String& expression() const { return stringE; }
    void expression( const char* expressionA );

    // One step of the parsed form: the operations, in the order of
    // evaluation, on a stack of values.
    struct Step
    {
        uint8 code;
        double value;
    };

private:
    // Parses the expression into stepsE, or keeps its parse error.
    void compile();

    ebs_String stringE;
    ert_TmplArr< Step > stepsE;
    // The parse error's text; empty when the expression parsed.
    ebs_String errorE;
};

#endif
