// The error wrapping of the exported methods.

#include "v_QKSDK/Wrap.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "api/VtkErrorText.h"

namespace
{

// Passed as the argument for the first %s of "%s:\n%s"; the message of the caught inner error
// fills the last one.
const char* const readSignature = "void vtk_GeneralModule::read( void* bufferPtrA, uint32 bufferSizeA )";

} // namespace

TEST( WrapTest, InnerErrorsTakeTheMethodsFormat )
{
    // The inner message already starts with its class name, so the wrapped text holds two
    // prefixes: "vtk_Error" for the new error and "ert_Error" or "ert_RangeError" for the one it
    // replaces.
    const auto innerL = [] { throw ert_Error( "%s:\nid '%i' is not contained", "ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA )", 45079 ); };
    const auto rangeL = [] { throw ert_RangeError( "%s:\nindex %i", "const T& ert_TmplArr::operator[]( int32 indexA ) const", 3 ); };
    // The inner message comes after the caller's own arguments, so a format needs one %s more than
    // the arguments passed with it. With no argument the single %s takes the inner message; with
    // "models/face.emd" the path fills the first and the message the second.
    struct
    {
        const char* what;
        std::function< void() > call;
        const char* message;
    } const casesL[] = {
        { "signature in the format", [ & ] { vtk_wrap( innerL, "int32 vtk_DCR::trackID() const:\n%s" ); },
          "vtk_Error int32 vtk_DCR::trackID() const:\n"
          "ert_Error ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ):\nid '45079' is not contained" },
        { "signature as an argument, internal-error form",
          [ & ] { vtk_wrap( rangeL, "%s:\nInternal Error\n%s", "float vtk_DCR::age() const" ); },
          "vtk_Error float vtk_DCR::age() const:\nInternal Error\n"
          "ert_RangeError const T& ert_TmplArr::operator[]( int32 indexA ) const:\nindex 3" },
        { "trailing line break", [ & ] { vtk_wrap( innerL, "%s:\n%s\n", "float vtk_DCR::age() const" ); },
          "vtk_Error float vtk_DCR::age() const:\n"
          "ert_Error ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ):\nid '45079' is not contained\n" },
        { "another argument first",
          [ & ] { vtk_wrap( innerL, "Error in function vtk_GeneralModule::read( fileA )\nReading file %s\n%s", "models/face.emd" ); },
          "vtk_Error Error in function vtk_GeneralModule::read( fileA )\nReading file models/face.emd\n"
          "ert_Error ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ):\nid '45079' is not contained" },
        { "percent signs of the inner text stay text",
          [ & ] { vtk_wrap( [] { throw ert_Error( "%s", "100% %s %n" ); }, "%s:\n%s", readSignature ); },
          "vtk_Error void vtk_GeneralModule::read( void* bufferPtrA, uint32 bufferSizeA ):\nert_Error 100% %s %n" },
    };
    for( const auto& caseL : casesL ) EXPECT_EQ( vtkErrorText( caseL.call ), caseL.message ) << caseL.what;
}

TEST( WrapTest, ALongInnerMessageIsCut )
{
    // The fixed text before the inner letters is 90 characters: 10 for "vtk_Error ", 68 for the
    // signature, 2 for ":\n" and 10 for "ert_Error ". A cut at 1022 therefore leaves 932 of the
    // 2000 letters.
    const std::string innerL( 2000, 'i' );
    const std::string textL = vtkErrorText( [ & ] { vtk_wrap( [ & ] { throw ert_Error( "%s", innerL.c_str() ); }, "%s:\n%s", readSignature ); } );
    EXPECT_EQ( textL, ( "vtk_Error " + std::string( readSignature ) + ":\nert_Error " + innerL ).substr( 0, 1022 ) );
}

TEST( WrapTest, OtherExceptionsPassUnchanged )
{
    try
    {
        // The exported error is no ert_Error, so the wrapper must let it through with its class
        // and text. Catching it as vtk_BoundsError below proves that it was not turned into a
        // plain vtk_Error.
        vtk_wrap( [] { throw vtk_BoundsError( "%s:\nown check", "int32 vtk_DCR::nodeID( int32 indexA ) const" ); }, "%s:\n%s", readSignature );
        FAIL() << "nothing raised";
    }
    catch( const vtk_BoundsError& errorL )
    {
        EXPECT_STREQ( errorL.message(), "vtk_BoundsError int32 vtk_DCR::nodeID( int32 indexA ) const:\nown check" );
    }
    EXPECT_THROW( vtk_wrap( [] { throw std::bad_alloc(); }, "%s:\n%s", readSignature ), std::bad_alloc );
    EXPECT_THROW( vtk_wrap( [] { throw std::runtime_error( "other" ); }, "%s:\n%s", readSignature ), std::runtime_error );
}

TEST( WrapTest, ResultsPassThrough )
{
    EXPECT_EQ( vtk_wrap( [] { return 45079; }, "%s:\n%s", readSignature ), 45079 );
    int32 valueL = 1;
    // The lambda names its return type because a plain one would return a copy. Equal addresses
    // show that the wrapper hands on the reference itself.
    int32& referenceL = vtk_wrap( [ & ]() -> int32& { return valueL; }, "%s:\n%s", readSignature );
    EXPECT_EQ( &referenceL, &valueL );
    bool ranL = false;
    vtk_wrap( [ & ] { ranL = true; }, "%s:\n%s", readSignature );
    EXPECT_TRUE( ranL );
}
