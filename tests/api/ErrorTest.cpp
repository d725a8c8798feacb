// The exported error through the shared library, as a user's program sees
// it: only the public headers, only libtolv_qksdk.so.

#include "v_QKSDK/Error.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace
{

// Builds errors with the public constructors and msg and compares className and message with exact
// text. One table runs through factories that hand over a new error, owned and deleted through the
// base class, so a vtk_BoundsError is also read through a vtk_Error pointer. The other tests cover
// the length limit, catching by base reference, copying and assignment, and formatting from a
// va_list. The prefix in message is stored with the text, while className belongs to the object,
// so the two can differ after an assignment.
struct MessageCase
{
    const char* what;
    std::function< vtk_Error*() > make;
    const char* className;
    const char* message;
};

// Typed as const char*, so the constructor receives a null format string; the expected text is
// then the class name and its blank with nothing after.
const char* const noFormat = nullptr;

} // namespace

TEST( PublicErrorTest, MessageIsClassNameBlankAndFormattedText )
{
    const MessageCase casesL[] = {
        { "empty", [] { return new vtk_Error(); }, "vtk_Error", "" },
        { "empty bounds error", [] { return new vtk_BoundsError(); }, "vtk_BoundsError", "" },
        { "wrapped form", [] { return new vtk_Error( "%s:\n%s", "void vtk_DCR::free()", "ert_Error inner text" ); },
          "vtk_Error", "vtk_Error void vtk_DCR::free():\nert_Error inner text" },
        { "bounds error", [] { return new vtk_BoundsError( "index %i of %i", 5, 3 ); }, "vtk_BoundsError",
          "vtk_BoundsError index 5 of 3" },
        { "null format", [] { return new vtk_Error( noFormat ); }, "vtk_Error", "vtk_Error " },
        { "formatter error", [] { return new vtk_Error( "%ls", L"\x20AC" ); }, "vtk_Error",
          "vtk_Error (message could not be formatted)" },
        { "formatter error, bounds error", [] { return new vtk_BoundsError( "%ls", L"\x20AC" ); }, "vtk_BoundsError",
          "vtk_BoundsError (message could not be formatted)" },
        { "replaced by msg",
          []
          {
              // Called through the base pointer, msg must still write the vtk_BoundsError prefix,
              // and it replaces "first" instead of appending to it.
              vtk_Error* errorL = new vtk_BoundsError( "first" );
              errorL->msg( "second %s %i", "text", 2 );
              return errorL;
          },
          "vtk_BoundsError", "vtk_BoundsError second text 2" },
    };
    for( const MessageCase& caseL : casesL )
    {
        const std::unique_ptr< vtk_Error > errorL( caseL.make() );
        EXPECT_STREQ( errorL->className(), caseL.className ) << caseL.what;
        EXPECT_STREQ( errorL->message(), caseL.message ) << caseL.what;
    }
}

TEST( PublicErrorTest, TextIsCutToTheBuffer )
{
    // A 1024-byte buffer whose last byte stays unused: at most 1022
    // characters, class name and blank included.
    struct
    {
        bool bounds;
        size_t textLength;
        // The prefix counts towards the limit: "vtk_Error " takes 10 characters, so 1012 more give
        // exactly 1022 and 1013 lose their last one. "vtk_BoundsError " takes 16, which moves the
        // same edge to 1006 and 1007.
        size_t messageLength;
    } const casesL[] = {
        { false, 1011, 1021 }, { false, 1012, 1022 }, { false, 1013, 1022 }, { false, 5000, 1022 },
        { true, 1006, 1022 },  { true, 1007, 1022 },
    };
    for( const auto& caseL : casesL )
    {
        const std::string textL( caseL.textLength, 'x' );
        const std::unique_ptr< vtk_Error > errorL( caseL.bounds ? new vtk_BoundsError( "%s", textL.c_str() )
                                                                : new vtk_Error( "%s", textL.c_str() ) );
        const std::string prefixL = caseL.bounds ? "vtk_BoundsError " : "vtk_Error ";
        EXPECT_EQ( std::string( errorL->message() ), ( prefixL + textL ).substr( 0, caseL.messageLength ) )
            << caseL.textLength;
    }
}

namespace
{

[[noreturn]] void raiseBounds( int indexA )
{
    throw vtk_BoundsError( "%s:\nindex %i", "void raiseBounds( int indexA )", indexA );
}

} // namespace

TEST( PublicErrorTest, CaughtAsTheBaseWithItsOwnType )
{
    try
    {
        raiseBounds( 9 );
    }
    catch( const vtk_Error& errorL )
    {
        // On a reference to a polymorphic class typeid gives the type of the thrown object, so
        // this fails if the catch sliced it to a vtk_Error.
        EXPECT_TRUE( typeid( errorL ) == typeid( vtk_BoundsError ) );
        EXPECT_STREQ( errorL.className(), "vtk_BoundsError" );
        EXPECT_STREQ( errorL.message(), "vtk_BoundsError void raiseBounds( int indexA ):\nindex 9" );
        // Leaves the test on success; the FAIL below the handler is reached only when nothing was
        // thrown.
        return;
    }
    FAIL() << "no vtk_Error caught";
}

TEST( PublicErrorTest, CopiesAreIndependent )
{
    vtk_Error* sourceL = new vtk_Error( "source %i", 1 );
    vtk_Error copyL( *sourceL );
    vtk_Error assignedL( "before" );
    assignedL = *sourceL;
    // The source goes before its copies are read, so a copy that merely pointed at the source's
    // text would show here.
    delete sourceL;
    EXPECT_STREQ( copyL.message(), "vtk_Error source 1" );
    EXPECT_STREQ( assignedL.message(), "vtk_Error source 1" );

    vtk_Error& selfL = assignedL;
    // Both sides are the same object; its text must survive being its own source.
    assignedL = selfL;
    EXPECT_STREQ( assignedL.message(), "vtk_Error source 1" );

    // A bounds error takes the other's text whole through either assignment
    // (also through a reference to the base) and keeps its class.
    vtk_BoundsError boundsL( "bounds" );
    vtk_Error& boundsAsBaseL = boundsL;
    boundsAsBaseL = vtk_Error( "plain" );
    // The stored text arrives with the source's prefix, so message now says vtk_Error while
    // className still says vtk_BoundsError.
    EXPECT_STREQ( boundsL.message(), "vtk_Error plain" );
    EXPECT_STREQ( boundsL.className(), "vtk_BoundsError" );
    const vtk_BoundsError otherL( "other %i", 2 );
    boundsL = otherL;
    EXPECT_STREQ( boundsL.message(), "vtk_BoundsError other 2" );
    const vtk_BoundsError boundsCopyL( boundsL );
    EXPECT_STREQ( boundsCopyL.message(), "vtk_BoundsError other 2" );
    EXPECT_STREQ( boundsCopyL.className(), "vtk_BoundsError" );
}

namespace
{

// Formats one argument list into two errors.
void formatTwice( vtk_Error& firstA, vtk_Error& secondA, const char* formatA, ... )
{
    va_list argsL;
    va_start( argsL, formatA );
    firstA.msg( formatA, argsL );
    // The same va_list goes in a second time without a new va_start. This works only if the first
    // msg read from a va_copy; otherwise the list would already be used up and this call would
    // read wrong arguments.
    secondA.msg( formatA, argsL );
    va_end( argsL );
}

} // namespace

TEST( PublicErrorTest, FormattingLeavesTheCallersArgumentListUsable )
{
    vtk_Error firstL;
    vtk_BoundsError secondL;
    // Mixes int, pointer, double and 64-bit arguments, so a list that is out of step shows in the
    // text; 1ll << 40 is 1099511627776, too large for 32 bits.
    formatTwice( firstL, secondL, "%i %s %.1f %lli", 1, "two", 3.5, 1ll << 40 );
    EXPECT_STREQ( firstL.message(), "vtk_Error 1 two 3.5 1099511627776" );
    EXPECT_STREQ( secondL.message(), "vtk_BoundsError 1 two 3.5 1099511627776" );
}
