/*
 * Checks how error objects build, keep and copy their message, and how the last-error text and the
 * warning sink shorten theirs. A message is the class name, a blank and the formatted text, and it
 * is kept whole at every length tried. The last-error text follows the live error and holds at
 * most 1023 characters, while a warning holds at most 1022. Text that cannot be formatted is
 * replaced by a fixed phrase in both paths.
 */
#include "Basic/Error.h"

#include <gtest/gtest.h>

#include <string>

#include "support/WarningCapture.h"

TEST( ErrorTest, MessageIsClassNameBlankAndText )
{
    try
    {
        throw ert_Error( "%s:\nFailed to allocate %i units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )", 1000, 4 );
    }
    catch( const ert_Error& errorL )
    {
        EXPECT_STREQ( errorL.className(), "ert_Error" );
        EXPECT_STREQ( errorL.message(),
                      "ert_Error void ert_TmplArr<Type>::size( int32 sizeA ):\nFailed to allocate 1000 units of 4 bytes\n" );
        // The last-error text can be read only while the error lives, so this check has to stand
        // inside the handler.
        EXPECT_STREQ( ert_lastErrorText(), errorL.message() );
    }
    // The handled error is gone, and with it the last-error text.
    EXPECT_STREQ( ert_lastErrorText(), "" );
}

TEST( ErrorTest, DerivedErrorsNameTheirOwnClass )
{
    try
    {
        throw ert_RangeError( "index %i", 7 );
    }
    catch( const ert_Error& errorL )
    {
        // The error is caught through its base class, so the name must come from the object thrown
        // and not from the type of the reference.
        EXPECT_STREQ( errorL.className(), "ert_RangeError" );
        EXPECT_STREQ( errorL.message(), "ert_RangeError index 7" );
    }
    try
    {
        throw ert_NotImplementedError( "function is not implemented in %s", "ebs_Foo" );
    }
    catch( const ert_Error& errorL )
    {
        EXPECT_STREQ( errorL.message(), "ert_NotImplementedError function is not implemented in ebs_Foo" );
    }
}

TEST( ErrorTest, LongMessageIsNeverCutButLastErrorTextIs )
{
    const std::string textL( 5000, 'x' );
    ert_Error errorL( "%s", textL.c_str() );
    EXPECT_EQ( std::string( errorL.message() ), "ert_Error " + textL );
    // The limit counts the class name too: the 10 characters of "ert_Error " leave room for 1013
    // of the 5000.
    EXPECT_EQ( std::string( ert_lastErrorText() ), ( "ert_Error " + textL ).substr( 0, 1023 ) );
}

TEST( ErrorTest, MessageAtTheBufferBoundaryIsWhole )
{
    // 1024-byte working buffer: name, blank and text around its end.
    for( int lengthL = 1005; lengthL <= 1020; ++lengthL )
    {
        const std::string textL( lengthL, 'y' );
        ert_Error errorL( "%s", textL.c_str() );
        EXPECT_EQ( std::string( errorL.message() ), "ert_Error " + textL ) << lengthL;
    }
}

TEST( ErrorTest, CopyIsIndependent )
{
    ert_Error* sourceL = new ert_Error( "first %i", 1 );
    ert_Error copyL( *sourceL );
    // The source goes before the copy is read, so a copy that shared its text would point to freed
    // memory.
    delete sourceL;
    EXPECT_STREQ( copyL.message(), "ert_Error first 1" );

    ert_RangeError rangeL( "second" );
    ert_RangeError otherL;
    otherL = rangeL;
    EXPECT_STREQ( otherL.message(), "ert_RangeError second" );
    // Self-assignment must keep the text; releasing the old message before copying would lose it.
    otherL = otherL;
    EXPECT_STREQ( otherL.message(), "ert_RangeError second" );
}

TEST( ErrorTest, FreshErrorHasEmptyMessage )
{
    ert_Error errorL;
    // Without a format not even the class name is put in.
    EXPECT_STREQ( errorL.message(), "" );
}

TEST( ErrorTest, LastErrorTextKeepsAtMost1023Characters )
{
    const std::string textL( 2000, 'z' );
    ert_setLastErrorText( textL.c_str() );
    EXPECT_EQ( std::string( ert_lastErrorText() ), textL.substr( 0, 1023 ) );
    // Null clears the text and is not treated as a format.
    ert_setLastErrorText( nullptr );
    EXPECT_STREQ( ert_lastErrorText(), "" );
}

TEST( WarningTest, ReachesTheSinkCutTo1022Characters )
{
    WarningCapture captureL;
    const std::string textL( 2000, 'w' );
    ert_warning( "%s", textL.c_str() );
    ert_warning( "short %i", 5 );
    // The overlong warning arrives as one entry, not split in two, and the entries keep the order
    // of the calls.
    ASSERT_EQ( WarningCapture::texts().size(), 2u );
    EXPECT_EQ( WarningCapture::texts()[ 0 ], textL.substr( 0, 1022 ) );
    EXPECT_EQ( WarningCapture::texts()[ 1 ], "short 5" );
}

TEST( ErrorTest, UnformattableTextEndsWithFallback )
{
    // In the C locale a wide character outside ASCII cannot be converted:
    // the platform reports an error instead of a length.
    ert_Error errorL( "%ls", L"\x20AC" );
    // The class name still stands in front of the fallback phrase; the warning below has no class
    // name and shows the phrase alone.
    EXPECT_STREQ( errorL.message(), "ert_Error (message could not be formatted)" );
    WarningCapture captureL;
    ert_warning( "%ls", L"\x20AC" );
    ASSERT_EQ( WarningCapture::texts().size(), 1u );
    EXPECT_EQ( WarningCapture::texts()[ 0 ], "(message could not be formatted)" );
}
