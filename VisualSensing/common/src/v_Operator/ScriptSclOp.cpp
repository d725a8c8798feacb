#include "v_Operator/ScriptSclOp.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <system_error>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/ValueObj.h"

namespace
{

constexpr int32 scriptVersion = 100;

constexpr const char* mapSignature = "float vop_ScriptSclOp::map( float valA ) const";
constexpr const char* highSignature = "double vop_ScriptSclOp::parseHigh( const char** sA, double xA )";
constexpr const char* lowSignature = "double vop_ScriptSclOp::parseLow( const char** sA, double xA )";
constexpr const char* blockSignature = "double vop_ScriptSclOp::parseBlock( const char** sA, double xA )";
constexpr const char* vecSignature = "ets_DoubleVec vop_ScriptSclOp::parseVec( const char** sA, double xA )";
constexpr const char* growSignature = "void vop_ScriptSclOp::compile()";

// Values an evaluation may hold at once. The nesting bound keeps every
// parsed expression well below it (each level holds at most two values).
constexpr int32 stackCapacity = 4 * vop_ScriptSclOp::maxDepth + 8;

// The steps of an evaluation, each with what it does to the value stack:
// tosL is the value on top (kept out of memory), *topL the one below it,
// valueL the step's constant and xL the variable. A binary operation whose
// right operand is x or a constant is one step (the "X" and "C" forms).
#define VOP_STEPS( X )                                                                                                 \
    X( codePush, *++topL = tosL; tosL = valueL; )                                                                      \
    X( codeX, *++topL = tosL; tosL = xL; )                                                                             \
    X( codeNeg, tosL = -tosL; )                                                                                        \
    X( codeAdd, tosL = *topL-- + tosL; )                                                                               \
    X( codeSub, tosL = *topL-- - tosL; )                                                                               \
    X( codeMul, tosL = *topL-- * tosL; )                                                                               \
    X( codeDiv, tosL = *topL-- / tosL; )                                                                               \
    X( codeMax, if( !( tosL > *topL ) ) tosL = *topL; --topL; )                                                        \
    X( codeMin, if( !( tosL < *topL ) ) tosL = *topL; --topL; )                                                        \
    X( codePow, tosL = std::pow( *topL--, tosL ); )                                                                    \
    X( codeAddX, tosL = tosL + xL; )                                                                                   \
    X( codeSubX, tosL = tosL - xL; )                                                                                   \
    X( codeMulX, tosL = tosL * xL; )                                                                                   \
    X( codeDivX, tosL = tosL / xL; )                                                                                   \
    X( codeMaxX, if( xL > tosL ) tosL = xL; )                                                                          \
    X( codeMinX, if( xL < tosL ) tosL = xL; )                                                                          \
    X( codePowX, tosL = std::pow( tosL, xL ); )                                                                        \
    X( codeAddC, tosL = tosL + valueL; )                                                                               \
    X( codeSubC, tosL = tosL - valueL; )                                                                               \
    X( codeMulC, tosL = tosL * valueL; )                                                                               \
    X( codeDivC, tosL = tosL / valueL; )                                                                               \
    X( codeMaxC, if( valueL > tosL ) tosL = valueL; )                                                                  \
    X( codeMinC, if( valueL < tosL ) tosL = valueL; )                                                                  \
    X( codePowC, tosL = std::pow( tosL, valueL ); )                                                                    \
    X( codeAbs, tosL = std::fabs( tosL ); )                                                                            \
    X( codeAsin, tosL = std::asin( tosL ); )                                                                           \
    X( codeAcos, tosL = std::acos( tosL ); )                                                                           \
    X( codeAtan, tosL = std::atan( tosL ); )                                                                           \
    X( codeCos, tosL = std::cos( tosL ); )                                                                             \
    X( codeExp, tosL = std::exp( tosL ); )                                                                             \
    X( codeLog, tosL = std::log( tosL ); )                                                                             \
    X( codeSin, tosL = std::sin( tosL ); )                                                                             \
    X( codeSqrt, tosL = std::sqrt( tosL ); )                                                                           \
    X( codeTan, tosL = std::tan( tosL ); )                                                                             \
    /* only in expressions that fail: an argument of pow beyond the second */                                         \
    X( codeDrop, tosL = *topL--; )                                                                                     \
    X( codeEnd, return float( tosL ); )

#define VOP_STEP_CODE( codeA, ... ) codeA,

enum Code : uint8
{
    VOP_STEPS( VOP_STEP_CODE )
};

// The form of a binary step with x or a constant as its right operand.
constexpr Code operandForm( Code codeA, bool constantA )
{
    return Code( codeA - codeAdd + ( constantA ? codeAddC : codeAddX ) );
}

enum class Form
{
    constant, // PI
    block,    // one bracketed sum
    list,     // a bracketed list reduced pairwise
    pair,     // exactly two listed values
};

struct Name
{
    const char* text;
    Form form;
    Code code;
};

// In the order they are tried; no name is a prefix of another.
constexpr Name namesS[] = {
    { "PI", Form::constant, codePush }, { "abs", Form::block, codeAbs },   { "asin", Form::block, codeAsin },
    { "acos", Form::block, codeAcos },  { "atan", Form::block, codeAtan }, { "cos", Form::block, codeCos },
    { "exp", Form::block, codeExp },    { "log", Form::block, codeLog },   { "sin", Form::block, codeSin },
    { "sqrt", Form::block, codeSqrt },  { "tan", Form::block, codeTan },   { "max", Form::list, codeMax },
    { "min", Form::list, codeMin },     { "pow", Form::pair, codePow },
};

constexpr double piValue = 3.141592653589793;

bool isBlank( char cA )
{
    return cA == ' ' || cA == '\t' || cA == '\n' || cA == '\r';
}

bool isDigit( char cA )
{
    return cA >= '0' && cA <= '9';
}

// A parse error: the text of the error that every evaluation raises.
struct ParseFailure
{
    ebs_String text;
};

[[noreturn]] void fail( const char* formatA, ... ) ERT_PRINTF( 1, 2 );

void fail( const char* formatA, ... )
{
    ParseFailure failureL;
    va_list argsL;
    va_start( argsL, formatA );
    failureL.text.format( formatA, argsL );
    va_end( argsL );
    throw failureL;
}

// The decimal exponent of a number's leading digit: positive for a value
// above 1, 0 or negative below; a mantissa of zeros gives INT64_MIN.
int64 decimalMagnitude( const char* startA, const char* mantissaEndA, const char* endA )
{
    int64 magnitudeL = 0;
    bool fractionL = false;
    bool foundL = false;
    for( const char* pL = startA; pL < mantissaEndA && !foundL; ++pL )
    {
        if( *pL == '.' )
            fractionL = true;
        else if( *pL != '0' )
            foundL = true;
        else if( fractionL )
            --magnitudeL;
    }
    if( !foundL ) return INT64_MIN;
    if( !fractionL )
    {
        // Integer digits from the first significant one.
        const char* pL = startA;
        while( *pL == '0' ) ++pL;
        while( pL < mantissaEndA && isDigit( *pL ) )
        {
            ++magnitudeL;
            ++pL;
        }
    }
    if( endA == mantissaEndA ) return magnitudeL;
    // The exponent, saturated far beyond every double.
    const char* pL = mantissaEndA + 1;
    const bool negativeL = *pL == '-';
    if( *pL == '+' || *pL == '-' ) ++pL;
    int64 exponentL = 0;
    for( ; pL < endA; ++pL )
        if( exponentL < 1000000000 ) exponentL = exponentL * 10 + ( *pL - '0' );
    return magnitudeL + ( negativeL ? -exponentL : exponentL );
}

// The recursive-descent parser, emitting the steps of a stack evaluation in
// the order in which the grammar evaluates.
class Parser
{
public:
    Parser( const char* textA, ert_TmplArr< vop_ScriptSclOp::Step >& stepsA ) : pE( textA ), stepsE( stepsA ) {}

    // The whole expression.
    void parseExpression( const char* wholeA )
    {
        parseHigh( 0 );
        if( *pE != 0 )
            fail( "%s:\nPremature completion of expression '%s' at '%s'.\nPossibly a closing bracket is missing.",
                  mapSignature, wholeA, pE );
    }

private:
    void skipBlanks()
    {
        while( isBlank( *pE ) ) ++pE;
    }

    void emit( Code codeA, double valueA = 0 )
    {
        switch( codeA )
        {
        case codePush:
        case codeX:
            if( ++heightE > stackCapacity ) fail( "%s:\nparse error at position '%s'", lowSignature, pE );
            break;
        case codeAdd:
        case codeSub:
        case codeMul:
        case codeDiv:
        case codeMax:
        case codeMin:
        case codePow:
        case codeDrop:
            --heightE;
            break;
        default:
            break;
        }
        // A right operand that is x or a constant was the last step: the two
        // become one.
        const int32 lastL = stepsE.size() - 1;
        if( codeA >= codeAdd && codeA <= codePow && lastL >= 0 &&
            ( stepsE[ lastL ].code == codePush || stepsE[ lastL ].code == codeX ) )
        {
            stepsE[ lastL ].code = operandForm( codeA, stepsE[ lastL ].code == codePush );
            return;
        }
        stepsE.reserveOneMore( growSignature );
        stepsE.size( stepsE.size() + 1, true );
        stepsE[ stepsE.size() - 1 ] = vop_ScriptSclOp::Step{ codeA, valueA };
    }

public:
    void finish() { emit( codeEnd ); }

private:
    // A sum; it must end at ')', ',' or the end of the text.
    void parseHigh( int32 depthA )
    {
        skipBlanks();
        parseLow( depthA + 1 );
        while( *pE == '+' || *pE == '-' )
        {
            const Code codeL = *pE == '+' ? codeAdd : codeSub;
            ++pE;
            parseLow( depthA + 1 );
            emit( codeL );
        }
        if( *pE != 0 && *pE != ')' && *pE != ',' )
            fail( "%s:\ninvalid termination at position '%s'", highSignature, pE );
    }

    // A signed product or a primary with the product that follows it.
    void parseLow( int32 depthA )
    {
        skipBlanks();
        if( depthA > vop_ScriptSclOp::maxDepth ) fail( "%s:\nparse error at position '%s'", lowSignature, pE );
        const char cL = *pE;
        if( cL == '(' )
        {
            parseBlock( depthA );
        }
        else if( isDigit( cL ) )
        {
            emit( codePush, parseNumber() );
        }
        else if( cL == '+' || cL == '-' )
        {
            // The sign takes the whole product after it.
            ++pE;
            parseLow( depthA + 1 );
            if( cL == '-' ) emit( codeNeg );
        }
        else if( cL == 'x' )
        {
            ++pE;
            emit( codeX );
        }
        else
        {
            parseName( depthA );
        }
        skipBlanks();
        while( *pE == '*' || *pE == '/' )
        {
            // The right operand is a whole product again: a / b * c is
            // a / ( b * c ).
            const Code codeL = *pE == '*' ? codeMul : codeDiv;
            ++pE;
            parseLow( depthA + 1 );
            emit( codeL );
        }
    }

    void parseName( int32 depthA )
    {
        for( const Name& nameL : namesS )
        {
            const size_t lengthL = std::strlen( nameL.text );
            if( std::strncmp( pE, nameL.text, lengthL ) != 0 ) continue;
            pE += lengthL;
            switch( nameL.form )
            {
            case Form::constant:
                emit( codePush, piValue );
                return;
            case Form::block:
                parseBlock( depthA );
                emit( nameL.code );
                return;
            case Form::list:
                parseVec( depthA, nameL.code );
                return;
            case Form::pair:
                if( parseVec( depthA, nameL.code ) != 2 )
                    fail( "%s:\nparse error at position '%s'\npow requires two arguments\n", lowSignature, pE );
                emit( codePow );
                return;
            }
        }
        fail( "%s:\nparse error at position '%s'", lowSignature, pE );
    }

    // "(" sum ")".
    void parseBlock( int32 depthA )
    {
        skipBlanks();
        if( *pE != '(' ) fail( "%s:\nparse error at position '%s'\n'(' expected\n", blockSignature, pE );
        ++pE;
        parseHigh( depthA );
        if( *pE != ')' ) fail( "%s:\nparse error at position '%s'\n')' expected\n", blockSignature, pE );
        ++pE;
    }

    // "(" sum { "," sum } ")": a list reduces pairwise by codeA as it goes;
    // pow keeps its first two values and drops the rest (an error anyway).
    // Returns the number of values.
    int32 parseVec( int32 depthA, Code codeA )
    {
        skipBlanks();
        if( *pE != '(' ) fail( "%s:\nparse error at position '%s'\n'(' expected\n", vecSignature, pE );
        ++pE;
        int32 countL = 0;
        for( ;; )
        {
            parseHigh( depthA );
            ++countL;
            if( codeA != codePow && countL > 1 ) emit( codeA );
            if( codeA == codePow && countL > 2 ) emit( codeDrop );
            if( *pE == ',' )
            {
                ++pE;
                continue;
            }
            if( *pE != ')' ) fail( "%s:\nparse error at position '%s'\n')' expected\n", vecSignature, pE );
            ++pE;
            return countL;
        }
    }

    // Digits, an optional fraction and an optional exponent; the value the
    // digits write, correctly rounded.
    double parseNumber()
    {
        const char* startL = pE;
        while( isDigit( *pE ) ) ++pE;
        if( *pE == '.' )
        {
            ++pE;
            while( isDigit( *pE ) ) ++pE;
        }
        const char* mantissaEndL = pE;
        const char* endL = pE;
        if( *pE == 'e' || *pE == 'E' )
        {
            ++pE;
            if( *pE == '+' || *pE == '-' ) ++pE;
            const char* digitsL = pE;
            while( isDigit( *pE ) ) ++pE;
            // A mark without digits is exponent 0.
            if( pE > digitsL ) endL = pE;
        }
        double valueL = 0;
        const std::from_chars_result resultL = std::from_chars( startL, endL, valueL );
        if( resultL.ec == std::errc::result_out_of_range )
            valueL = decimalMagnitude( startL, mantissaEndL, endL ) > 0 ? HUGE_VAL : 0.0;
        return valueL;
    }

    const char* pE;
    ert_TmplArr< vop_ScriptSclOp::Step >& stepsE;
    int32 heightE = 0;
};

} // namespace

vop_ScriptSclOp::vop_ScriptSclOp( const char* expressionA ) : stringE( expressionA )
{
    compile();
}

ebs_Object& vop_ScriptSclOp::operator=( const ebs_Object& objectA )
{
    if( const ebs_StringObj* textL = ebs_cast< ebs_StringObj >( &objectA ) )
    {
        expression( textL->value().cStr() );
        return *this;
    }
    return ebs_Class::operator=( objectA );
}

ets_ScalarOperator& vop_ScriptSclOp::operator=( const ets_ScalarOperator& operatorA )
{
    ebs_Class::operator=( static_cast< const ebs_Object& >( operatorA ) );
    return *this;
}

esm_OutStream& vop_ScriptSclOp::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), scriptVersion );
    if( !outA.ascii() )
    {
        stringE.writeQuoted( outA );
        return outA;
    }
    outA.write( "{\n" );
    outA.incIndent();
    outA.write( "string = " );
    stringE.writeQuoted( outA );
    outA.write( "\n" );
    outA.decIndent();
    outA.write( "}\n" );
    return outA;
}

esm_InStream& vop_ScriptSclOp::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), scriptVersion );
    ebs_String textL;
    if( !inA.ascii() )
    {
        textL.readQuoted( inA );
    }
    else
    {
        inA.expect( "{" );
        if( inA.accept( "string" ) )
        {
            inA.expect( "=" );
            textL.readQuoted( inA );
            inA.expect( "}" );
        }
        else
        {
            // The bare expression: every character up to "}", without blanks,
            // line breaks and comments.
            for( ;; )
            {
                inA.skipSpaceAndComments();
                const int32 cL = inA.getOrEnd();
                if( cL < 0 ) inA.parseError( "'}' expected" );
                if( cL == '}' ) break;
                textL += char( cL );
            }
        }
    }
    stringE = textL;
    compile();
    return inA;
}

void vop_ScriptSclOp::free()
{
    stringE.clear();
    compile();
}

void vop_ScriptSclOp::expression( const char* expressionA )
{
    stringE = expressionA;
    compile();
}

void vop_ScriptSclOp::compile()
{
    stepsE.size( 0 );
    errorE.clear();
    Parser parserL( stringE.cStr(), stepsE );
    try
    {
        parserL.parseExpression( stringE.cStr() );
        parserL.finish();
    }
    catch( ParseFailure& failureA )
    {
        stepsE.size( 0 );
        errorE = failureA.text;
    }
}

float vop_ScriptSclOp::map( float valA ) const
{
    if( !errorE.empty() ) throw ert_Error( "%s", errorE.cStr() );
    const double xL = valA;
    // Slot 0 is never used; the first push stores the initial top in slot 1,
    // below the expression's values.
    double stackL[ stackCapacity + 2 ];
    double* topL = stackL;
    double tosL = 0;
    double valueL = 0;
    const Step* stepL = stepsE.data();
    // Threaded: every step jumps to the next on its own (labels as values, a
    // GCC and Clang extension), which predicts far better than one shared
    // switch.
#define VOP_STEP_ADDRESS( codeA, ... ) &&label_##codeA,
#define VOP_NEXT                                                                                                       \
    valueL = stepL->value;                                                                                             \
    goto *labelsS[ ( stepL++ )->code ]
#define VOP_STEP_LABEL( codeA, ... )                                                                                   \
    label_##codeA : __VA_ARGS__ VOP_NEXT;
    static const void* const labelsS[] = { VOP_STEPS( VOP_STEP_ADDRESS ) };
    VOP_NEXT;
    VOP_STEPS( VOP_STEP_LABEL )
#undef VOP_STEP_LABEL
#undef VOP_NEXT
#undef VOP_STEP_ADDRESS
}
