// The two scalar operators: the interpolation table and the scripted
// expression, their stored forms, errors and the expression grammar against
// Python's evaluation of random expressions (fixtures/gen_scripts.py).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Basic/Memory.h"
#include "Basic/ObjectPtr.h"
#include "Basic/ValueObj.h"
#include "fixtures/ScriptFixtures.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "v_Operator/ClassRegistry.h"
#include "v_Operator/LinInterpSclOp.h"
#include "v_Operator/ScriptSclOp.h"

namespace
{

class ScalarOperatorTest : public ::testing::Test
{
protected:
    // SetUp runs before each test, so vop_init has to bear being called repeatedly in one process.
    void SetUp() override { vop_init(); }
};

// The fixtures keep floats as their bit patterns, which carries infinities, NaN and the last digit
// over exactly. Copying the bytes is the defined way to reinterpret them; a pointer cast would
// break the aliasing rules.
float fromBits( uint32 bitsA )
{
    float valueL;
    std::memcpy( &valueL, &bitsA, sizeof( valueL ) );
    return valueL;
}

// Comparing bits is stricter than comparing floats: 0 and -0 are equal as floats but differ here.
uint32 bitsOf( float valueA )
{
    uint32 bitsL;
    std::memcpy( &bitsL, &valueA, sizeof( bitsL ) );
    return bitsL;
}

// Keys and values are appended separately and nothing is checked, so tests can also build tables
// with unequal lengths or unsorted keys.
vop_LinInterpSclOp table( const std::vector< float >& keysA, const std::vector< float >& valuesA )
{
    vop_LinInterpSclOp opL;
    for( float keyL : keysA ) opL.keysE.append( keyL );
    for( float valueL : valuesA ) opL.valuesE.append( valueL );
    return opL;
}

// The object read back from its stored form in a mode.
template< class T >
T readBack( const T& objectA, esm_IOType modeA )
{
    // Reading starts from a default object, so whatever it holds afterwards came from the stored
    // form.
    T backL;
    readInto( backL, writeToString( objectA, modeA ), modeA );
    return backL;
}

// The message begins with the signature of the function that raised it, so these prefixes also pin
// which level of the parser found the error.
const std::string mapError = "ert_Error float vop_ScriptSclOp::map( float valA ) const:\n";
const std::string highError = "ert_Error double vop_ScriptSclOp::parseHigh( const char** sA, double xA ):\n";
const std::string lowError = "ert_Error double vop_ScriptSclOp::parseLow( const char** sA, double xA ):\n";
const std::string blockError = "ert_Error double vop_ScriptSclOp::parseBlock( const char** sA, double xA ):\n";
const std::string vecError = "ert_Error ets_DoubleVec vop_ScriptSclOp::parseVec( const char** sA, double xA ):\n";

std::string scriptError( const char* expressionA )
{
    // The operator is constructed outside errorText: a malformed expression must be accepted here
    // and raise only when it is mapped.
    const vop_ScriptSclOp opL( expressionA );
    return errorText( [ & ] { opL.map( 1.0f ); } );
}

} // namespace

// ---------------------------------------------------------------- the table

TEST_F( ScalarOperatorTest, TableInterpolatesAndClampsAtBothEnds )
{
    // Between two keys the result is t * upper + (1 - t) * lower. For keys 0 and 10 with values 1
    // and 3, x = 2.5 gives t = 0.25 and 0.25 * 3 + 0.75 * 1 = 1.5. A single pair gives its value
    // everywhere, and an empty table gives 0.
    const struct
    {
        std::vector< float > keys, values;
        float x, expected;
    } casesL[] = {
        { { 0, 10 }, { 1, 3 }, -5, 1 },
        { { 0, 10 }, { 1, 3 }, 0, 1 },
        { { 0, 10 }, { 1, 3 }, 5, 2 },
        { { 0, 10 }, { 1, 3 }, 10, 3 },
        { { 0, 10 }, { 1, 3 }, 20, 3 },
        { { 0, 10 }, { 1, 3 }, 2.5f, 1.5f },
        { { 4 }, { -7 }, -100, -7 },
        { { 4 }, { -7 }, 100, -7 },
        { {}, {}, 3, 0 },
        // Equal keys: the later value holds from the shared key on.
        { { 1, 1 }, { 5, 9 }, 1, 9 },
        { { 1, 1 }, { 5, 9 }, 0.5f, 5 },
        { { 1, 1 }, { 5, 9 }, 2, 9 },
        { { 0, 1, 1, 2 }, { 0, 5, 7, 9 }, 0.5f, 2.5f },
        { { 0, 1, 1, 2 }, { 0, 5, 7, 9 }, 1, 7 },
        { { 0, 1, 1, 2 }, { 0, 5, 7, 9 }, 1.5f, 8 },
        // t in double: one third of the way from 0 to 1.
        { { 0, 3 }, { 0, 1 }, 1, float( 1.0 / 3.0 ) },
    };
    for( const auto& caseL : casesL )
    {
        const vop_LinInterpSclOp opL = table( caseL.keys, caseL.values );
        // Empty tables, single pairs and equal neighbouring keys all count as consistent.
        EXPECT_NO_THROW( opL.checkConsistency() );
        EXPECT_EQ( opL.map( caseL.x ), caseL.expected ) << caseL.keys.size() << " keys at " << caseL.x;
    }
}

TEST_F( ScalarOperatorTest, TableSearchFindsTheLastKeyNotAboveX )
{
    // Tables of every size up to 40 with runs of equal keys, probed at every
    // key, between keys and beyond both ends, against a linear scan.
    for( int32 nL = 2; nL <= 40; ++nL )
    {
        std::vector< float > keysL, valuesL;
        for( int32 iL = 0; iL < nL; ++iL )
        {
            // The keys run 0, 0, 1, 1.5, 1.5, 2.5, 3, 3, 4 and so on: sorted, with a pair of equal
            // keys in each group of three.
            keysL.push_back( float( iL / 3 ) * 1.5f + ( iL % 3 == 2 ? 1.0f : 0.0f ) );
            // Squares give each index a value of its own, so picking the wrong one of two equal
            // keys shows in the result.
            valuesL.push_back( float( iL * iL ) );
        }
        const vop_LinInterpSclOp opL = table( keysL, valuesL );
        ASSERT_NO_THROW( opL.checkConsistency() );
        // All keys are multiples of 0.5 and the step is 0.25, both exact in float, so the probe
        // lands on every key precisely as well as between them.
        for( float xL = keysL.front() - 1.5f; xL <= keysL.back() + 1.5f; xL += 0.25f )
        {
            // The index stays 0 when x lies below all keys, which gives the first value. Among
            // equal keys the scan ends on the last one.
            int32 iL = 0;
            for( int32 jL = 0; jL < nL; ++jL )
                if( keysL[ size_t( jL ) ] <= xL ) iL = jL;
            float expectedL = valuesL[ size_t( iL ) ];
            // At a key, before the first or from the last key on, the value is taken as it is.
            // Otherwise the next key is strictly above x, so the divisor below cannot be 0.
            if( iL < nL - 1 && xL > keysL[ size_t( iL ) ] )
            {
                // The weights are computed in double and rounded to float once at the end, which
                // lets the comparison with map be exact.
                const double tL = ( double( xL ) - keysL[ size_t( iL ) ] ) / ( double( keysL[ size_t( iL ) + 1 ] ) - keysL[ size_t( iL ) ] );
                expectedL = float( tL * valuesL[ size_t( iL ) + 1 ] + ( 1 - tL ) * valuesL[ size_t( iL ) ] );
            }
            EXPECT_EQ( opL.map( xL ), expectedL ) << nL << " keys at " << xL;
        }
    }
}

TEST_F( ScalarOperatorTest, TableCheckAndUnequalSizes )
{
    const std::string checkL = "ert_Error void vop_LinInterpSclOp::checkConsistency() const:\n";
    // The message gives the number of keys first, then the number of values.
    EXPECT_EQ( errorText( [] { table( { 0, 1, 2 }, { 1, 2 } ).checkConsistency(); } ), checkL + "size mismatch (3 vs. 2)" );
    EXPECT_EQ( errorText( [] { table( { 0, 2, 1 }, { 1, 2, 3 } ).checkConsistency(); } ),
               checkL + "keys must be sorted in ascending manner" );
    // Every ordered comparison with NaN is false, so a check that only looked for a key smaller
    // than its predecessor would let this table pass.
    EXPECT_EQ( errorText( [] { table( { 0, NAN }, { 1, 2 } ).checkConsistency(); } ),
               checkL + "keys must be sorted in ascending manner" );
    // A table whose values end early is refused by map instead of read past
    // their end.
    for( const auto& [ keysL, valuesL, text ] :
         { std::tuple< std::vector< float >, std::vector< float >, const char* >{ { 0, 1 }, { 5 }, "(2 vs. 1)" },
           { { 0 }, {}, "(1 vs. 0)" },
           { {}, { 3 }, "(0 vs. 1)" } } )
        EXPECT_EQ( errorText( [ & ] { table( keysL, valuesL ).map( 0.5f ); } ),
                   std::string( "ert_Error float vop_LinInterpSclOp::map( float valA ) const:\nsize mismatch " ) + text );
}

TEST_F( ScalarOperatorTest, TableStoredForms )
{
    // The two pairs with key 0.5 have different values, so their order matters and must survive
    // both forms.
    const vop_LinInterpSclOp opL = table( { -1, 0.5f, 0.5f, 4 }, { 2, -3, 7.25f, 8 } );
    EXPECT_EQ( writeToString( opL, esm_IO_ASCII ),
               "vop_LinInterpSclOp 1.00\nsize = 4\n-1 --> 2\n0.5 --> -3\n0.5 --> 7.25\n4 --> 8\n" );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        const vop_LinInterpSclOp backL = readBack( opL, modeL );
        EXPECT_TRUE( backL.keysE == opL.keysE ) << modeL;
        EXPECT_TRUE( backL.valuesE == opL.valuesE ) << modeL;
    }
    // The brace form appends pairs in order; both forms replace the table.
    vop_LinInterpSclOp readL = table( { 9 }, { 9 } );
    readInto( readL, "vop_LinInterpSclOp 1.00 { 0 --> 1\n # a comment\n 10-->3 }", esm_IO_ASCII );
    EXPECT_EQ( readL.keysE.size(), 2 );
    // Halfway between 0 --> 1 and 10 --> 3 gives 2. The earlier pair 9 --> 9 would have changed
    // this, had it stayed in the table.
    EXPECT_EQ( readL.map( 5 ), 2.0f );
    readInto( readL, "vop_LinInterpSclOp 1.00 { }", esm_IO_ASCII );
    EXPECT_EQ( readL.keysE.size(), 0 );
    EXPECT_EQ( readL.map( 5 ), 0.0f );
    // In the counted form the pairs follow the size without braces. With one pair, x = -5 gives
    // its value 4.
    readInto( readL, "vop_LinInterpSclOp 1.00 size = 1 3 --> 4", esm_IO_ASCII );
    EXPECT_EQ( readL.map( -5 ), 4.0f );

    // A table that fails its check after reading keeps what was read.
    vop_LinInterpSclOp badL;
    EXPECT_EQ( errorText( [ & ] { readInto( badL, "vop_LinInterpSclOp 1.00 { 2 --> 1 1 --> 2 }", esm_IO_ASCII ); } ),
               "ert_Error void vop_LinInterpSclOp::checkConsistency() const:\nkeys must be sorted in ascending manner" );
    EXPECT_EQ( badL.keysE.size(), 2 );
    EXPECT_EQ( badL.keysE[ 0 ], 2.0f );
    // Unequal arrays from binary data: kept, and refused by map.
    vop_LinInterpSclOp unequalL = table( { 0, 1 }, { 1 } );
    // Writing does not check the table, which is how bytes with two keys and one value can be made
    // here.
    const std::string bytesL = writeToString( unequalL, esm_IO_BINARY );
    vop_LinInterpSclOp keptL;
    EXPECT_EQ( errorText( [ & ] { readInto( keptL, bytesL, esm_IO_BINARY ); } ),
               "ert_Error void vop_LinInterpSclOp::checkConsistency() const:\nsize mismatch (2 vs. 1)" );
    EXPECT_EQ( keptL.keysE.size(), 2 );
    EXPECT_EQ( keptL.valuesE.size(), 1 );
    EXPECT_NE( errorText( [ & ] { keptL.map( 0.5f ); } ).find( "size mismatch (2 vs. 1)" ), std::string::npos );

    // A count the data cannot hold is refused before anything is sized.
    vop_LinInterpSclOp hugeL;
    EXPECT_NE( errorText( [ & ] { readInto( hugeL, "vop_LinInterpSclOp 1.00 size = 1000000000 1 --> 2", esm_IO_ASCII ); } ),
               "(no error)" );
    // The capacity is checked rather than the size, because memory reserved in advance would leave
    // the size at 0.
    EXPECT_EQ( hugeL.keysE.capacity(), 0 );
}

TEST_F( ScalarOperatorTest, TableAssignment )
{
    vop_LinInterpSclOp opL;
    const vop_LinInterpSclOp sourceL = table( { 0, 1 }, { 2, 3 } );
    // Assigning through ebs_Object uses the version that checks the class of its argument at run
    // time; the next cases reach it through ets_ScalarOperator.
    static_cast< ebs_Object& >( opL ) = sourceL;
    EXPECT_EQ( opL.map( 0.5f ), 2.5f );
    ets_ScalarOperator& asOperatorL = opL;
    EXPECT_EQ( errorText( [ & ] { asOperatorL = vop_ScriptSclOp( "x" ); } ),
               "ert_Error ebs_Object& vop_LinInterpSclOp::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vop_ScriptSclOp&' into 'vop_LinInterpSclOp&'" );
    // Still halfway between 2 and 3: the refused assignment left the table as it was.
    EXPECT_EQ( opL.map( 0.5f ), 2.5f );
    asOperatorL = table( { 0 }, { 6 } );
    EXPECT_EQ( opL.map( 0.5f ), 6.0f );
    opL.free();
    EXPECT_EQ( opL.keysE.size(), 0 );
}

// ---------------------------------------------------------------- the expression

TEST_F( ScalarOperatorTest, ExpressionExamples )
{
    // Products group to the right, so 8/2/2 is 8/(2/2) = 8, while sums group to the left, so 1-2-3
    // is -4. In 2*-3*4 the sign covers 3*4, giving 2 * -12 = -24. An exponent mark without digits
    // is consumed and ignored, so 3e is 3 and 3e+ *2 is 6.
    const struct
    {
        const char* expression;
        float x;
        float expected;
    } casesL[] = {
        { "2*x+1", 3, 7 },
        { " ( x - 1 ) * ( x + 1 ) ", 3, 8 },
        // Products group to the right.
        { "8/2*2", 0, 2 },
        { "8/2/2", 0, 8 },
        { "2*3/4/5", 0, float( 2.0 * ( 3.0 / ( 4.0 / 5.0 ) ) ) },
        // A sign takes the whole product after it.
        { "-x*2", 3, -6 },
        { "-2*3", 0, -6 },
        { "--x", 3, 3 },
        { "+x", 3, 3 },
        { "2*-3*4", 0, -24 },
        { "1-2-3", 0, -4 },
        { "1-(2-3)", 0, 2 },
        { "pow(2,10)", 0, 1024 },
        { "pow ( 2 , x )", 0.5f, float( std::pow( 2.0, 0.5 ) ) },
        { "max(1,x,3)", 5, 5 },
        { "max(1,x,3)", 2, 3 },
        { "min(4, x ,3)", -2, -2 },
        { "max(7)", 0, 7 },
        { "1.5e2", 0, 150 },
        { "2E-1", 0, 0.2f },
        { "1.", 0, 1 },
        { "1.e1", 0, 10 },
        { "3e", 0, 3 },
        { "3e+ *2", 0, 6 },
        { "007.50", 0, 7.5f },
        { "PI", 0, 3.14159265f },
        { "abs(-x)+sqrt(4)", 3, 5 },
        { "exp(0)+log(1)+cos(0)+sin(0)+tan(0)+atan(0)+asin(0)+acos(1)", 0, 2 },
        { "sin (\n x )\t* 2", 0.5f, float( std::sin( 0.5 ) * 2 ) },
        // Arithmetic in double, rounded to float once.
        { "(x+1e-8)-x", 1, float( ( 1.0 + 1e-8 ) - 1.0 ) },
        { "(1e200*1e200)/1e200", 0, std::numeric_limits< float >::infinity() },
        { "1/x", 0, std::numeric_limits< float >::infinity() },
        { "-1/x", 0, -std::numeric_limits< float >::infinity() },
        // Numbers of any length give their value or infinity.
        { "123456789012345678901234567890", 0, 1.23456789e29f },
        { "1e99999999999999999999999", 0, std::numeric_limits< float >::infinity() },
        { "1e-99999999999999999999999", 0, 0 },
        { "0e99999999999999999999999", 0, 0 },
        { "1e-320*1e300", 0, float( 1e-320 * 1e300 ) },
    };
    for( const auto& caseL : casesL )
    {
        const vop_ScriptSclOp opL( caseL.expression );
        // The expected values are rounded from double to float once, just as the operator does it,
        // so no tolerance is needed.
        EXPECT_EQ( opL.map( caseL.x ), caseL.expected ) << caseL.expression;
    }
    // 1e-425 written with 424 zeros, times 1e400.
    EXPECT_EQ( vop_ScriptSclOp( ( "0." + std::string( 424, '0' ) + "1e400" ).c_str() ).map( 0 ), 1e-25f );
    // Division by zero and domain errors are no errors.
    EXPECT_TRUE( std::isnan( vop_ScriptSclOp( "sqrt(x)" ).map( -1 ) ) );
    EXPECT_TRUE( std::isnan( vop_ScriptSclOp( "0/x" ).map( 0 ) ) );
    // The order of the arguments matters with NaN. A leading NaN stays, since no later value
    // compares greater than it, while a NaN after the 1 is passed over for the same reason.
    EXPECT_TRUE( std::isnan( vop_ScriptSclOp( "max(0/0, 1)" ).map( 0 ) ) );
    EXPECT_EQ( vop_ScriptSclOp( "max(1, 0/0)" ).map( 0 ), 1.0f );
    EXPECT_EQ( vop_ScriptSclOp( "log(x)" ).map( 0 ), -std::numeric_limits< float >::infinity() );
}

TEST_F( ScalarOperatorTest, ExpressionMessages )
{
    // The quoted position is the text left over where parsing stopped. Function names match as
    // prefixes, so sinh(x) is read as sin and then misses its bracket at h(x). A closing bracket
    // or comma ends an expression without an error, and only map notices that text remains. The
    // argument count of pow is checked after its closing bracket, so the position lies behind the
    // list, but a bad third argument is reported first.
    const struct
    {
        const char* expression;
        std::string expected;
    } casesL[] = {
        { "sin(x", blockError + "parse error at position ''\n')' expected\n" },
        { "sin(x y)", highError + "invalid termination at position 'y)'" },
        { "expx", blockError + "parse error at position 'x'\n'(' expected\n" },
        { "exp x", blockError + "parse error at position 'x'\n'(' expected\n" },
        { "x)", mapError + "Premature completion of expression 'x)' at ')'.\nPossibly a closing bracket is missing." },
        { "1,2", mapError + "Premature completion of expression '1,2' at ',2'.\nPossibly a closing bracket is missing." },
        { "x y", highError + "invalid termination at position 'y'" },
        { "2 3", highError + "invalid termination at position '3'" },
        { "1e5.5", highError + "invalid termination at position '.5'" },
        { "y", lowError + "parse error at position 'y'" },
        { "", lowError + "parse error at position ''" },
        { "   ", lowError + "parse error at position ''" },
        { ".5", lowError + "parse error at position '.5'" },
        { "x*", lowError + "parse error at position ''" },
        { "x+ )", lowError + "parse error at position ')'" },
        { "sinh(x)", blockError + "parse error at position 'h(x)'\n'(' expected\n" },
        { "pi", lowError + "parse error at position 'pi'" },
        { "X", lowError + "parse error at position 'X'" },
        { "max()", lowError + "parse error at position ')'" },
        { "max(1,2", vecError + "parse error at position ''\n')' expected\n" },
        { "min 1", vecError + "parse error at position '1'\n'(' expected\n" },
        { "pow(2)", lowError + "parse error at position ''\npow requires two arguments\n" },
        { "pow(2,3,4)+1", lowError + "parse error at position '+1'\npow requires two arguments\n" },
        { "pow(2,3,y)", lowError + "parse error at position 'y)'" },
        { "(x", blockError + "parse error at position ''\n')' expected\n" },
    };
    for( const auto& caseL : casesL ) EXPECT_EQ( scriptError( caseL.expression ), caseL.expected ) << caseL.expression;

    // The same error at every call, and after a copy.
    const vop_ScriptSclOp opL( "2*(x" );
    const std::string firstL = errorText( [ & ] { opL.map( 1 ); } );
    EXPECT_EQ( firstL, blockError + "parse error at position ''\n')' expected\n" );
    EXPECT_EQ( errorText( [ & ] { opL.map( 2 ); } ), firstL );
    // The copy is made after the original has failed, and it carries the text along, so it fails
    // in the same way.
    const vop_ScriptSclOp copyL( opL );
    EXPECT_EQ( errorText( [ & ] { copyL.map( 3 ); } ), firstL );
    EXPECT_STREQ( copyL.expression().cStr(), "2*(x" );
}

TEST_F( ScalarOperatorTest, ExpressionNestingIsBounded )
{
    // The limit comes from the class, so the cases below move along when it changes.
    const int32 maxL = vop_ScriptSclOp::maxDepth;
    // Repeats the opening text, adds the inner one and repeats the closing text: two rounds of
    // brackets around x give ((x)). Prefixes such as signs pass an empty closing text.
    const auto nested = []( int32 nA, const char* openA, const char* innerA, const char* closeA ) {
        std::string textL;
        for( int32 iL = 0; iL < nA; ++iL ) textL += openA;
        textL += innerA;
        for( int32 iL = 0; iL < nA; ++iL ) textL += closeA;
        return textL;
    };
    // Every bracket, sign and factor is one level: the innermost operand of
    // maxDepth - 1 brackets or signs is the last level allowed.
    EXPECT_EQ( vop_ScriptSclOp( nested( maxL - 1, "(", "x", ")" ).c_str() ).map( 2 ), 2.0f );
    // The innermost x and all closing brackets are still unread in the message, so the limit is
    // checked before the operand is parsed.
    EXPECT_EQ( scriptError( nested( maxL, "(", "x", ")" ).c_str() ),
               lowError + "parse error at position 'x" + std::string( size_t( maxL ), ')' ) + "'" );
    // The result is -2 because maxDepth - 1 is odd. An odd maxDepth would leave an even number of
    // signs and turn the expected value into 2.
    EXPECT_EQ( vop_ScriptSclOp( nested( maxL - 1, "-", "x", "" ).c_str() ).map( 2 ), -2.0f );
    EXPECT_EQ( scriptError( nested( maxL, "-", "x", "" ).c_str() ), lowError + "parse error at position 'x'" );
    // Because products group to the right, each factor sits one level deeper than the one before,
    // although no bracket is written.
    EXPECT_EQ( vop_ScriptSclOp( nested( maxL - 1, "x*", "1", "" ).c_str() ).map( 1 ), 1.0f );
    EXPECT_EQ( scriptError( nested( maxL, "x*", "1", "" ).c_str() ), lowError + "parse error at position '1'" );
    // A call with an argument list costs one level, like a plain bracket, even though each list
    // here holds two arguments.
    EXPECT_EQ( vop_ScriptSclOp( nested( maxL - 1, "max(1,", "x", ")" ).c_str() ).map( 5 ), 5.0f );
    EXPECT_EQ( vop_ScriptSclOp( nested( maxL - 1, "pow(1,", "x", ")" ).c_str() ).map( 5 ), 1.0f );
    // Far beyond: an error, not a stack overflow.
    for( const char* openL : { "(", "-", "+", "sin(", "x/", "max(x," } )
    {
        // The closing brackets are left out, so some of these texts would fail at their end
        // anyway. The point is that parsing returns with an error at all, and the search therefore
        // accepts any position.
        const std::string textL = nested( 200000, openL, "x", "" );
        EXPECT_NE( scriptError( textL.c_str() ).find( "parse error at position" ), std::string::npos ) << openL;
    }
    // Long sums and lists are not nested.
    std::string sumL = "x";
    std::string listL = "max(x";
    for( int32 iL = 0; iL < 10000; ++iL )
    {
        // Terms of a sum are handled on the same level, so ten thousand of them stay within the
        // limit. With x = 1 the total is 1 + 10000 = 10001, which a float holds exactly.
        sumL += "+x";
        listL += ",1";
    }
    listL += ")";
    EXPECT_EQ( vop_ScriptSclOp( sumL.c_str() ).map( 1 ), 10001.0f );
    EXPECT_EQ( vop_ScriptSclOp( listL.c_str() ).map( 3 ), 3.0f );
}

TEST_F( ScalarOperatorTest, ExpressionsMatchPythonsEvaluation )
{
    // Random expressions over the whole grammar, evaluated by Python's math
    // module in double; the operator must give the same float, bit for bit
    // (both NaN where Python's is).
    int32 checkedL = 0;
    // One operator serves all fixtures and gets its expression replaced each time, so anything
    // left over from the previous one would show as a wrong result.
    vop_ScriptSclOp opL;
    for( const ScriptFixture& fixtureL : scriptFixturesS )
    {
        opL.expression( fixtureL.expression );
        const float xL = fromBits( fixtureL.x );
        const float expectedL = fromBits( fixtureL.result );
        const float gotL = opL.map( xL );
        // NaN has many bit patterns, and which one an operation yields is not fixed, so here only
        // the kind of the result is compared.
        if( std::isnan( expectedL ) )
            EXPECT_TRUE( std::isnan( gotL ) ) << fixtureL.expression << " at " << xL;
        else
            EXPECT_EQ( bitsOf( gotL ), fixtureL.result ) << fixtureL.expression << " at " << xL << ": " << gotL << " for "
                                                       << expectedL;
        ++checkedL;
    }
    // Without this bound, an empty or cut-off fixture table would let the test pass with little or
    // nothing checked.
    EXPECT_GT( checkedL, 1000 );
}

TEST_F( ScalarOperatorTest, ExpressionStoredFormsAndAssignment )
{
    const vop_ScriptSclOp opL( "2 * x + 1" );
    // The long form keeps the quoted text as it was given, blanks included, unlike the bare block
    // further down.
    EXPECT_EQ( writeToString( opL, esm_IO_ASCII ), "vop_ScriptSclOp 1.00\n{\n\tstring = \"2 * x + 1\"\n}\n" );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        const vop_ScriptSclOp backL = readBack( opL, modeL );
        EXPECT_STREQ( backL.expression().cStr(), "2 * x + 1" ) << modeL;
        EXPECT_EQ( backL.map( 3 ), 7.0f ) << modeL;
    }
    std::string binaryL = writeToString( opL, esm_IO_BINARY );
    // The expression has nine characters; the tenth byte is the terminating zero, which is part of
    // the binary form.
    EXPECT_EQ( binaryL.substr( binaryL.size() - 10 ), std::string( "2 * x + 1", 10 ) );

    // The bare block: blanks, line breaks and comments between characters
    // are dropped.
    vop_ScriptSclOp readL;
    readInto( readL, "vop_ScriptSclOp 1.00 {\n  2 *   # doubled\n\tx\n}", esm_IO_ASCII );
    EXPECT_STREQ( readL.expression().cStr(), "2*x" );
    EXPECT_EQ( readL.map( 4 ), 8.0f );
    // Blanks are dropped even within a name, so the separate letters join into sin.
    readInto( readL, "vop_ScriptSclOp 1.00 { s i n ( x ) }", esm_IO_ASCII );
    EXPECT_STREQ( readL.expression().cStr(), "sin(x)" );
    // Keywords of the long form are a prefix: "string" must be followed by
    // "=".
    EXPECT_NE( errorText( [ & ] { readInto( readL, "vop_ScriptSclOp 1.00 { string x }", esm_IO_ASCII ); } ), "(no error)" );
    EXPECT_NE( errorText( [ & ] { readInto( readL, "vop_ScriptSclOp 1.00 { x + 1", esm_IO_ASCII ); } ).find( "'}' expected" ),
               std::string::npos );
    // A stored expression that does not parse reads, and raises at map.
    readInto( readL, "vop_ScriptSclOp 1.00 { string = \"x +\" }", esm_IO_ASCII );
    EXPECT_EQ( errorText( [ & ] { readL.map( 0 ); } ), lowError + "parse error at position ''" );

    // Assignment: an expression, or a string object's text.
    vop_ScriptSclOp targetL;
    static_cast< ebs_Object& >( targetL ) = ebs_StringObj( "x*x" );
    EXPECT_EQ( targetL.map( 3 ), 9.0f );
    // The expression 2 * x + 1 replaces x*x, so x = 3 now gives 7 instead of 9.
    static_cast< ebs_Object& >( targetL ) = opL;
    EXPECT_EQ( targetL.map( 3 ), 7.0f );
    ets_ScalarOperator& asOperatorL = targetL;
    asOperatorL = vop_ScriptSclOp( "x-1" );
    EXPECT_EQ( targetL.map( 3 ), 2.0f );
    // Of the value objects tried here, a string is accepted as expression text, while a number is
    // refused and not turned into a constant.
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( targetL ) = ebs_FloatObj( 2 ); } ),
               "ert_Error ebs_Object& vop_ScriptSclOp::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_FloatObj&' into 'vop_ScriptSclOp&'" );
    EXPECT_EQ( errorText( [ & ] { asOperatorL = vop_LinInterpSclOp(); } ),
               "ert_Error ebs_Object& vop_ScriptSclOp::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vop_LinInterpSclOp&' into 'vop_ScriptSclOp&'" );
    // Both refused assignments left x-1 in place, so x = 3 still gives 2.
    EXPECT_EQ( targetL.map( 3 ), 2.0f );
    // Released, the expression is empty.
    targetL.free();
    // After free the text is an empty string rather than a null pointer, and mapping it raises the
    // same error as an operator built from "".
    EXPECT_STREQ( targetL.expression().cStr(), "" );
    EXPECT_EQ( errorText( [ & ] { targetL.map( 0 ); } ), lowError + "parse error at position ''" );
}

TEST_F( ScalarOperatorTest, MappingAllocatesNothing )
{
    const vop_ScriptSclOp scriptL( "max(1, x, 3) * pow(x, 2) + sin(x) / (1 + x*x)" );
    const vop_LinInterpSclOp tableL = table( { 0, 1, 2, 4 }, { 1, 0, 5, 2 } );
    // The count is taken after both operators are built, since only mapping has to do without
    // allocations. Nothing between here and the comparison may allocate from the same counter.
    const int64 beforeL = ert_blockAllocations();
    float sumL = 0;
    // The 48 steps from -3 up to 2.875 also cover x below the table's first key, where it clamps.
    for( float xL = -3; xL < 3; xL += 0.125f ) sumL += scriptL.map( xL ) + tableL.map( xL );
    EXPECT_EQ( ert_blockAllocations(), beforeL );
    // Once a sum is infinite or NaN it never becomes finite again, so this one check covers every
    // result added in the loop.
    EXPECT_TRUE( std::isfinite( sumL ) );
}

TEST_F( ScalarOperatorTest, CreatedByIdAndReadFromModelData )
{
    ebs_ObjectPtr objectL;
    // The pointer takes over the object that vop_create returns for the class id.
    objectL.adopt( vop_create( 0x42C011 ) );
    ASSERT_NE( ebs_cast< vop_ScriptSclOp >( &*objectL ), nullptr );
    const char* textL = "vop_LinInterpSclOp 1.00 size = 2 0 --> 1 10 --> 3";
    // The length leaves out the terminating zero, so the stream ends right after the last value.
    esm_InMemStream inL( textL, int64( std::strlen( textL ) ), esm_IO_AUTO );
    ebs_ObjectPtr tableL;
    // No class is named in the call: load has to pick it from the name at the start of the data.
    tableL.load( inL );
    const ets_ScalarOperator* opL = ebs_cast< ets_ScalarOperator >( &*tableL );
    ASSERT_NE( opL, nullptr );
    // The value is fetched through the base interface: 5 lies halfway between 0 --> 1 and 10 -->
    // 3, which gives 2.
    EXPECT_EQ( opL->map( 5 ), 2.0f );
}
