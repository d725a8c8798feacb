/*
 * Checks how a vtr_Range is stored, read, assigned, compared and interpolated. Text and binary are
 * written and read back, then the bracketed short form is read on its own and with more text
 * behind it. Failed reads must leave the target as it was.
 */
#include "v_Tracker/Range.h"

#include <string>

#include "TrackerTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

using RangeTest = TrackerTest;

// Starts from -7, a value no caller expects, so a read that skips a bound cannot pass as a
// success.
vtr_Range rangeFrom( const std::string& textA, esm_IOType modeA = esm_IO_ASCII )
{
    vtr_Range rangeL( -7, -7 );
    readInto( rangeL, textA, modeA );
    return rangeL;
}

} // namespace

TEST_F( RangeTest, StoredFormsAndTheShortForm )
{
    const vtr_Range rangeL( 0.25f, 4 );
    EXPECT_EQ( writeToString( rangeL, esm_IO_ASCII ), "vtr_Range 1.00\nmin = 0.25\nmax = 4\n" );
    // The version is stored as the integer 100 where the text has 1.00; the bounds follow as raw
    // floats, min first.
    const std::string binaryL = header( 0x42900B ) + le( int32( 100 ) ) + le( 0.25f ) + le( 4.0f );
    EXPECT_EQ( writeToString( rangeL, esm_IO_BINARY ), binaryL );
    EXPECT_TRUE( rangeFrom( binaryL, esm_IO_BINARY ) == rangeL );
    EXPECT_TRUE( rangeFrom( "vtr_Range 1.00\nmin = 0.25\nmax = 4\n" ) == rangeL );

    // The short form in text stands for the whole object.
    for( const char* textL : { "[0.2, 0.8]", "  [ 0.2 , 0.8 ] ", "\n[0.2,0.8]" } )
    {
        const vtr_Range shortL = rangeFrom( textL );
        EXPECT_EQ( shortL.minE, 0.2f ) << textL;
        EXPECT_EQ( shortL.maxE, 0.8f ) << textL;
    }
    // Nothing follows it: the next field is the caller's.
    In inL( "[ -1, 2 ] next = 3" );
    vtr_Range nextL;
    *inL >> nextL;
    EXPECT_EQ( nextL.minE, -1.0f );
    // The blank before "next" must survive: reading stops right behind the closing bracket.
    EXPECT_EQ( rest( *inL ), " next = 3" );

    // Broken forms are parse errors that change nothing; binary has no short
    // form.
    for( const char* badL : { "[0.2 0.8]", "[0.2, 0.8", "vtr_Range 1.00\nmin = 1\n", "vtr_Range 1.01\nmin = 1\nmax = 2\n" } )
    {
        // The third text holds a valid min but no max. Keeping 3 shows that min may not be stored
        // before the whole object has been read.
        vtr_Range keptL( 3, 5 );
        EXPECT_NE( errorText( [ & ] { readInto( keptL, badL, esm_IO_ASCII ); } ), "(no error)" ) << badL;
        EXPECT_EQ( keptL.minE, 3.0f ) << badL;
        EXPECT_EQ( keptL.maxE, 5.0f ) << badL;
    }
    EXPECT_NE( errorText( [] { rangeFrom( "[0.2, 0.8]", esm_IO_BINARY ); } ), "(no error)" );
}

TEST_F( RangeTest, AssignmentEqualityAndInterpolation )
{
    vtr_Range rangeL;
    EXPECT_EQ( rangeL.minE, 0.0f );
    EXPECT_EQ( rangeL.maxE, 0.0f );
    const vtr_Range otherL( 0.2f, 0.8f );
    // Assigning through the base reference reaches the operator that takes any ebs_Object, which
    // must find out the class at run time.
    ebs_Object& asObjectL = rangeL;
    asObjectL = otherL;
    EXPECT_EQ( rangeL.minE, 0.2f );
    EXPECT_EQ( rangeL.maxE, 0.8f );
    EXPECT_TRUE( rangeL == otherL );
    EXPECT_FALSE( rangeL == vtr_Range( 0.2f, 0.9f ) );
    // A foreign class merely compares unequal, while assigning one raises an error.
    EXPECT_FALSE( rangeL == ets_IntRect() );
    EXPECT_EQ( errorText( [ & ] { asObjectL = ets_IntRect(); } ),
               "ert_Error ebs_Object& vtr_Range::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_IntRect&' into 'vtr_Range&'" );
    // Smoothness (or quality) 0 selects max, 1 min; nothing orders the bounds.
    const struct
    {
        vtr_Range range;
        float fraction, expected;
    } casesL[] = {
        { vtr_Range( 0.2f, 0.8f ), 0, 0.8f },    { vtr_Range( 0.2f, 0.8f ), 1, 0.2f },
        { vtr_Range( 0.2f, 0.8f ), 0.5f, 0.5f }, { vtr_Range( 10, 2 ), 0.25f, 4 },
        { vtr_Range(), 0.7f, 0 },
    };
    // The result is max + fraction * ( min - max ). For ( 10, 2 ) at 0.25 that is 2 + 0.25 * 8 =
    // 4, with the bounds left in reverse order.
    for( const auto& caseL : casesL ) EXPECT_FLOAT_EQ( caseL.range.between( caseL.fraction ), caseL.expected );
}
