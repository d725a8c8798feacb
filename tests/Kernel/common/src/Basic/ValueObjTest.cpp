/*
 * Pins down how the small value objects compare, assign, stream and fail when they are handled
 * through their base class ebs_Object. Streaming checks go through writeToString, which turns an
 * object into a string in text or binary mode, and readInto, which parses such a string into an
 * object that already exists; equalTo then compares the two. Failure checks run a lambda through
 * errorText and compare the whole message, so the wording of an error is part of the expected
 * behaviour. The fixture holds no data: each test builds its own objects after ebs_init has run.
 */
#include "Basic/ValueObj.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/MemStream.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

class ValueObjTest : public ::testing::Test
{
protected:
    // gtest calls this before each test, so ebs_init runs repeatedly in one process and has to
    // tolerate that.
    void SetUp() override { ebs_init(); }
};

// The left object's own comparison (with two different classes a plain ==
// would also see the reversed candidate).
bool equalTo( const ebs_Object& aA, const ebs_Object& bA )
{
    return aA.operator==( bA );
}

} // namespace

TEST_F( ValueObjTest, ClassRowsAndInitialValues )
{
    // These numbers are also written into binary streams: 26 for ebs_IntObj comes back as the
    // bytes 26, 0, 0, 0 in BinaryLayouts. Renumbering a class therefore changes the stored form as
    // well.
    EXPECT_EQ( ebs_FloatObj().classId().id(), 25u );
    EXPECT_EQ( ebs_IntObj().classId().id(), 26u );
    EXPECT_EQ( ebs_StringObj().classId().id(), 27u );
    EXPECT_EQ( ebs_BoolObj().classId().id(), 29u );
    EXPECT_EQ( ebs_DoubleObj().classId().id(), 31u );
    EXPECT_EQ( ebs_Int64Obj().classId().id(), 37u );
    EXPECT_STREQ( ebs_Int64Obj::staticClassId().name(), "ebs_Int64Obj" );
    EXPECT_TRUE( ebs_StringObj().isA( ebs_Object::staticClassId() ) );

    EXPECT_EQ( ebs_FloatObj().value(), 0.0f );
    EXPECT_EQ( ebs_IntObj().value(), 0 );
    EXPECT_EQ( ebs_StringObj().value().length(), 0 );
    EXPECT_FALSE( ebs_BoolObj().value() );
    EXPECT_EQ( ebs_DoubleObj().value(), 0.0 );
    EXPECT_EQ( ebs_Int64Obj().value(), 0 );
}

TEST_F( ValueObjTest, EqualityNeedsTheSameClassAndValue )
{
    EXPECT_TRUE( ebs_IntObj( 7 ) == ebs_IntObj( 7 ) );
    EXPECT_FALSE( ebs_IntObj( 7 ) == ebs_IntObj( 8 ) );
    // Equal numbers in different classes are unequal, and both directions are checked because the
    // left object's class decides which comparison runs.
    EXPECT_FALSE( equalTo( ebs_IntObj( 7 ), ebs_Int64Obj( 7 ) ) );
    EXPECT_FALSE( equalTo( ebs_Int64Obj( 7 ), ebs_IntObj( 7 ) ) );
    EXPECT_FALSE( equalTo( ebs_FloatObj( 1 ), ebs_DoubleObj( 1 ) ) );
    const ebs_FloatObj nanL( std::numeric_limits< float >::quiet_NaN() );
    // The object is compared with itself, so a shortcut that returns true for identical addresses
    // would break this NaN rule.
    EXPECT_FALSE( nanL == nanL );
    EXPECT_TRUE( ebs_BoolObj( true ) == ebs_BoolObj( true ) );
    EXPECT_FALSE( ebs_BoolObj( true ) == ebs_BoolObj( false ) );
    EXPECT_TRUE( ebs_StringObj( "abc" ) == ebs_StringObj( "abc" ) );
    EXPECT_FALSE( ebs_StringObj( "abc" ) == ebs_StringObj( "ab" ) );
    EXPECT_FALSE( equalTo( ebs_StringObj( "" ), ebs_IntObj( 0 ) ) );
}

TEST_F( ValueObjTest, AssignmentCopiesTheOwnClass )
{
    ebs_IntObj intL;
    // The base reference is what selects the operator taking an ebs_Object; assigning to intL
    // directly would pick the class's own assignment and leave that path untested.
    ebs_Object& intRefL = intL;
    intRefL = ebs_IntObj( -5 );
    EXPECT_EQ( intL.value(), -5 );
    ebs_StringObj stringL;
    ebs_Object& stringRefL = stringL;
    stringRefL = ebs_StringObj( "text" );
    EXPECT_TRUE( stringL.value() == "text" );
    // Self-assignment must keep the text, which an implementation that frees its buffer before
    // copying would lose.
    stringRefL = stringL;
    EXPECT_TRUE( stringL.value() == "text" );
    ebs_DoubleObj doubleL;
    static_cast< ebs_Object& >( doubleL ) = ebs_DoubleObj( 0.1 );
    EXPECT_EQ( doubleL.value(), 0.1 );
}

TEST_F( ValueObjTest, Int64TakesIntAndFloat )
{
    const float bigL = 9223372036854775808.0f; // 2^63
    // Fractions are cut toward zero, out-of-range values stick at the nearest limit, and NaN
    // becomes 0. The float nearest to 1e18 is 999999984306749440, hence that odd figure. INT64_MAX
    // itself has no float form, so 2^63 is the first value too large, while -2^63 is exactly
    // INT64_MIN and still fits.
    const struct
    {
        float value;
        int64 expected;
    } floatCasesL[] = {
        { -2.9f, -2 },
        { 2.9f, 2 },
        { -0.5f, 0 },
        { 1e18f, 999999984306749440LL },
        { bigL, INT64_MAX },
        { 1e30f, INT64_MAX },
        { std::numeric_limits< float >::infinity(), INT64_MAX },
        { -bigL, INT64_MIN },
        { -1e30f, INT64_MIN },
        { -std::numeric_limits< float >::infinity(), INT64_MIN },
        { std::numeric_limits< float >::quiet_NaN(), 0 },
    };
    for( const auto& cL : floatCasesL )
    {
        // No row expects 99, so the rows expecting 0 prove that the assignment stored a result.
        ebs_Int64Obj objL( 99 );
        static_cast< ebs_Object& >( objL ) = ebs_FloatObj( cL.value );
        EXPECT_EQ( objL.value(), cL.expected ) << cL.value;
    }
    ebs_Int64Obj objL;
    static_cast< ebs_Object& >( objL ) = ebs_IntObj( -1 );
    EXPECT_EQ( objL.value(), -1 );
    // This lies below INT32_MIN, so it would not survive a detour through 32 bits.
    static_cast< ebs_Object& >( objL ) = ebs_Int64Obj( -5000000000LL );
    EXPECT_EQ( objL.value(), -5000000000LL );
}

TEST_F( ValueObjTest, WrongClassRaisesAndKeepsTheValue )
{
    ebs_FloatObj floatL( 1.5f );
    // The source holds 3 and the target 1.5, so the check after it shows that the refused
    // assignment left the target alone.
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( floatL ) = ebs_IntObj( 3 ); } ),
               "ert_Error ebs_Object& ebs_FloatObj::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ebs_IntObj&' into 'ebs_FloatObj&'" );
    EXPECT_EQ( floatL.value(), 1.5f );

    ebs_StringObj stringL( "kept" );
    // The string class's message has a blank before the colon, which the other classes' messages
    // lack; the comparison is exact, so the difference matters.
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( stringL ) = ebs_BoolObj( true ); } ),
               "ert_Error ebs_Object& ebs_StringObj::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_BoolObj&' into 'ebs_StringObj&'" );
    EXPECT_TRUE( stringL.value() == "kept" );

    ebs_BoolObj boolL;
    ebs_IntObj intL;
    ebs_DoubleObj doubleL;
    ebs_Int64Obj int64L( 4 );
    // Conversion runs one way only: an ebs_Int64Obj takes an ebs_IntObj, but not the reverse. Not
    // even the widening from float to double is accepted, and ebs_Int64Obj, which takes floats,
    // refuses doubles.
    const struct
    {
        ebs_Object* target;
        const ebs_Object* source;
        const char* message;
    } casesL[] = {
        { &boolL, &intL,
          "ert_Error ebs_Object& ebs_BoolObj::operator=( const ebs_Object& objectA ): cannot convert class 'ebs_IntObj&' "
          "into 'ebs_BoolObj&'" },
        { &intL, &int64L,
          "ert_Error ebs_Object& ebs_IntObj::operator=( const ebs_Object& objectA ): cannot convert class 'ebs_Int64Obj&' "
          "into 'ebs_IntObj&'" },
        { &doubleL, &floatL,
          "ert_Error ebs_Object& ebs_DoubleObj::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ebs_FloatObj&' into 'ebs_DoubleObj&'" },
        { &int64L, &doubleL,
          "ert_Error ebs_Object& ebs_Int64Obj::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ebs_DoubleObj&' into 'ebs_Int64Obj&'" },
    };
    for( const auto& cL : casesL ) EXPECT_EQ( errorText( [ & ] { *cL.target = *cL.source; } ), cL.message );
    // The refused source doubleL holds 0, so a 4 here means nothing was stored before the error
    // was raised.
    EXPECT_EQ( int64L.value(), 4 );
}

TEST_F( ValueObjTest, TextForms )
{
    // The class name comes first. The numeric forms end with a blank, while the bool and the
    // quoted string do not.
    EXPECT_EQ( writeToString( ebs_IntObj( 42 ), esm_IO_ASCII ), "ebs_IntObj 42 " );
    EXPECT_EQ( writeToString( ebs_Int64Obj( -5000000000LL ), esm_IO_ASCII ), "ebs_Int64Obj -5000000000 " );
    EXPECT_EQ( writeToString( ebs_FloatObj( 1.5f ), esm_IO_ASCII ), "ebs_FloatObj 1.5 " );
    EXPECT_EQ( writeToString( ebs_DoubleObj( -0.25 ), esm_IO_ASCII ), "ebs_DoubleObj -0.25 " );
    EXPECT_EQ( writeToString( ebs_BoolObj( true ), esm_IO_ASCII ), "ebs_BoolObj true" );
    EXPECT_EQ( writeToString( ebs_StringObj( "a b" ), esm_IO_ASCII ), "ebs_StringObj \"a b\"" );

    ebs_IntObj intL;
    // The reader skips the comment line and the doubled blank before it reaches the value.
    readInto( intL, "# a comment\nebs_IntObj  -17", esm_IO_ASCII );
    EXPECT_EQ( intL.value(), -17 );
    ebs_BoolObj boolL;
    // Upper case is accepted on reading although writing produces lower case.
    readInto( boolL, "ebs_BoolObj TRUE", esm_IO_ASCII );
    EXPECT_TRUE( boolL.value() );
}

TEST_F( ValueObjTest, BinaryLayouts )
{
    // Six header bytes come first: 0, 3, then the class id as four bytes, low byte first. The
    // value follows in the same byte order, so 42 becomes 42, 0, 0, 0 and 1.0f (0x3f800000)
    // becomes 0, 0, 0x80, 0x3f. A bool takes one byte and a string ends with a zero byte.
    EXPECT_EQ( writeToString( ebs_IntObj( 42 ), esm_IO_BINARY ), bytes( { 0, 3, 26, 0, 0, 0, 42, 0, 0, 0 } ) );
    EXPECT_EQ( writeToString( ebs_Int64Obj( -2 ), esm_IO_BINARY ),
               bytes( { 0, 3, 37, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff } ) );
    EXPECT_EQ( writeToString( ebs_FloatObj( 1.0f ), esm_IO_BINARY ), bytes( { 0, 3, 25, 0, 0, 0, 0, 0, 0x80, 0x3f } ) );
    EXPECT_EQ( writeToString( ebs_DoubleObj( 1.0 ), esm_IO_BINARY ),
               bytes( { 0, 3, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f } ) );
    EXPECT_EQ( writeToString( ebs_BoolObj( true ), esm_IO_BINARY ), bytes( { 0, 3, 29, 0, 0, 0, 1 } ) );
    EXPECT_EQ( writeToString( ebs_StringObj( "ab" ), esm_IO_BINARY ), bytes( { 0, 3, 27, 0, 0, 0, 'a', 'b', 0 } ) );

    // A value cut off after the header is a parse error, not a default value.
    ebs_BoolObj boolL( true );
    EXPECT_EQ( errorText( [ & ] { readInto( boolL, bytes( { 0, 3, 29, 0, 0, 0 } ), esm_IO_BINARY ); } ),
               "ert_Error esm_InStream parse error:\nesm_InStream& ebs_BoolObj::read( esm_InStream& inA ):\ncould not read "
               "binary value\n" );
    ebs_IntObj intL;
    // Only two of the four value bytes are present. The message names the stream's int32 reader,
    // whereas the bool case above names the object's own read.
    EXPECT_EQ( errorText( [ & ] { readInto( intL, bytes( { 0, 3, 26, 0, 0, 0, 42, 0 } ), esm_IO_BINARY ); } ),
               "ert_Error esm_InStream parse error:\nvoid esm_InStream::read( int32& int32A ): could not read binary value\n" );
}

TEST_F( ValueObjTest, RoundTripsInBothModes )
{
    const ebs_BoolObj boolL( true );
    const ebs_IntObj intL( INT32_MIN );
    const ebs_Int64Obj int64L( INT64_MIN );
    const ebs_FloatObj floatL( -3.25e-12f );
    // A value that the text form ("%g", fractions read by powers of 0.1)
    // carries exactly.
    const ebs_DoubleObj doubleL( -1024.5 );
    // The '#' must stay part of the quoted text and not start a comment as it does between tokens.
    const ebs_StringObj stringL( "with blanks and #" );
    const ebs_StringObj emptyL( "" );
    const ebs_Object* objectsL[] = { &boolL, &intL, &int64L, &floatL, &doubleL, &stringL, &emptyL };
    for( esm_IOType typeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        // The targets are rebuilt for each mode, so a value left from the text pass cannot satisfy
        // the binary pass.
        ebs_BoolObj boolBackL;
        ebs_IntObj intBackL;
        ebs_Int64Obj int64BackL;
        ebs_FloatObj floatBackL;
        ebs_DoubleObj doubleBackL;
        ebs_StringObj stringBackL( "old" );
        // A default target would already equal emptyL; starting from "old" shows that reading an
        // empty string really replaces the content.
        ebs_StringObj emptyBackL( "old" );
        // The order must match objectsL, since the loop pairs entries by index and reading or
        // comparing across classes would fail.
        ebs_Object* backsL[] = { &boolBackL, &intBackL, &int64BackL, &floatBackL, &doubleBackL, &stringBackL, &emptyBackL };
        for( size_t iL = 0; iL < std::size( objectsL ); ++iL )
        {
            readInto( *backsL[ iL ], writeToString( *objectsL[ iL ], typeL ), typeL );
            EXPECT_TRUE( equalTo( *backsL[ iL ], *objectsL[ iL ] ) ) << typeL << " " << objectsL[ iL ]->classId().name();
        }
    }
    // Binary carries every bit.
    ebs_DoubleObj doubleBackL;
    readInto( doubleBackL, writeToString( ebs_DoubleObj( 0.1 ), esm_IO_BINARY ), esm_IO_BINARY );
    EXPECT_EQ( doubleBackL.value(), 0.1 );
}

TEST_F( ValueObjTest, FreeEmptiesAString )
{
    ebs_StringObj stringL( "something" );
    stringL.free();
    EXPECT_EQ( stringL.value().length(), 0 );
    // EXPECT_STREQ tells a null pointer from an empty string, so cStr() has to return a readable
    // "" after free().
    EXPECT_STREQ( stringL.value().cStr(), "" );
    EXPECT_TRUE( stringL == ebs_StringObj( "" ) );
}
