/*
 * Checks the object list, the file list whose elements may be names of files, and the string list,
 * mostly by reading short texts and comparing the result or the text written back. Files are put
 * into a scratch directory owned by the fixture, and lists are then read from there by full path,
 * by a name relative to the file being read, or along KMX_PATH. Loading is the main theme: an
 * object list holds its objects after reading, while a file list keeps names and loads an object
 * when it is accessed. Error cases compare message texts.
 */
#include "Basic/ObjectList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "Basic/MemStream.h"
#include "Basic/StringList.h"
#include "support/ScratchDir.h"
#include "support/TestObjects.h"
#include "support/WarningCapture.h"

namespace
{

class ObjectListTest : public ::testing::Test
{
protected:
    void SetUp() override { testObjectsInit(); }
    std::string put( const std::string& nameA, const std::string& contentA ) { return scratchE.put( nameA, contentA ); }

    // Must be declared before dirE: members are initialised in the order of declaration, and dirE
    // refers to the path inside this object.
    ScratchDir scratchE;
    const std::string& dirE = scratchE.path();
};



int32 xOf( const ebs_ObjectCollection& collA, int32 indexA )
{
    // The cast is unchecked, so the element must hold an ezq_Point or a class derived from it. On
    // a file list the access through object() also loads the element.
    return static_cast< const ezq_Point& >( collA.object( indexA ) ).xE;
}

} // namespace

TEST_F( ObjectListTest, EmptyListTextForm )
{
    ebs_ObjectList listL;
    EXPECT_EQ( writeToString( listL, esm_IO_ASCII ), "ebs_ObjectList \nend_of_list\n" );
    esm_InMemStream inL = textStream( "ebs_ObjectList \nend_of_list\n" );
    // One element is put in first, so that a size of 0 after reading proves that reading replaces
    // the old content.
    listL.append() = ezq_Point();
    inL >> listL;
    EXPECT_EQ( listL.size(), 0 );
}

TEST_F( ObjectListTest, BracedAndEndOfListFormsAgree )
{
    esm_InMemStream bracedL = textStream( "ebs_ObjectList { ezq_Point 1.00 x = 1 y = 1 ezq_Point 1.00 x = 2 y = 2 }" );
    esm_InMemStream endL = textStream( "ebs_ObjectList ezq_Point 1.00 x = 1 y = 1 ezq_Point 1.00 x = 2 y = 2 end_of_list" );
    ebs_ObjectList aL, bL;
    bracedL >> aL;
    endL >> bL;
    EXPECT_EQ( aL.size(), 2 );
    EXPECT_TRUE( asObject( aL ) == asObject( bL ) );
    // Both forms are read, but the writer uses end_of_list and gives no count, unlike the array.
    const std::string textL = writeToString( aL, esm_IO_ASCII );
    EXPECT_EQ( textL, "ebs_ObjectList \nebs_ObjectRef to ezq_Point 1.00\nx = 1\ny = 1\n\nebs_ObjectRef to ezq_Point "
                      "1.00\nx = 2\ny = 2\n\nend_of_list\n" );
    const std::string binL = writeToString( aL, esm_IO_BINARY );
    esm_InMemStream binInL( binL.data(), int64( binL.size() ), esm_IO_AUTO );
    ebs_ObjectList cL;
    binInL >> cL;
    EXPECT_EQ( writeToString( cL, esm_IO_ASCII ), textL );
}

// index() compares addresses. A new point (2, 2) equals the second element in content but is not
// found, and the result is then the size, here 2.
TEST_F( ObjectListTest, IndexFindsIdentityNotEquality )
{
    ebs_ObjectList listL;
    listL.append() = ezq_Point( 1, 1 );
    listL.append() = ezq_Point( 2, 2 );
    EXPECT_EQ( listL.index( listL.object( 1 ) ), 1 );
    EXPECT_EQ( listL.index( ezq_Point( 2, 2 ) ), 2 );
}

TEST_F( ObjectListTest, SizesDifferAndArrayAssignmentCopies )
{
    ebs_ObjectArr arrL;
    for( int32 iL = 0; iL < 3; ++iL ) arrL.append() = ezq_Point( iL, iL );
    ebs_ObjectList threeL;
    threeL = asObject( arrL );
    ASSERT_EQ( threeL.size(), 3 );
    EXPECT_NE( &threeL.object( 0 ), &arrL.object( 0 ) );
    ebs_ObjectList twoL;
    twoL = asObject( threeL );
    // Removing index 2 from a copy leaves the first two elements equal in both lists, so only the
    // size can make the comparison fail.
    twoL.remove( 2 );
    EXPECT_FALSE( asObject( twoL ) == asObject( threeL ) );
    EXPECT_EQ( errorText( [ & ] { twoL = asObject( ezq_Point() ); } ),
               "ert_Error ebs_Object& ebs_ObjectList::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ezq_Point&' into 'ebs_ObjectList&'" );
}

// The first set() finds nothing to assign into and stores a clone. The second finds an object of
// the same class and assigns into it, so its address stays the same.
TEST_F( ObjectListTest, SetOnAnEmptyElementClones )
{
    ebs_ObjectList listL;
    listL.append();
    listL.set( 0, ezq_Point( 3, 3 ) );
    EXPECT_EQ( xOf( listL, 0 ), 3 );
    const ebs_Object* heldL = &listL.object( 0 );
    listL.set( 0, ezq_Point( 4, 4 ) );
    EXPECT_EQ( &listL.object( 0 ), heldL );
    // Index 1 is the size of the list and already out of range: set() replaces an element and does
    // not append one.
    EXPECT_THROW( listL.set( 1, ezq_Point() ), ert_RangeError );
    EXPECT_THROW( listL.object( -1 ), ert_RangeError );
}

TEST_F( ObjectListTest, HeaderlessNameListsAreLazyInAFileListAndLoadedInAList )
{
    put( "one.txt", "ezq_Point 1.00 x = 1 y = 0" );
    put( "two.txt", "ezq_Point 1.00 x = 2 y = 0" );
    // The file holds bare names, one per line, with no class name in front. The "./" makes them
    // relative to the directory of names.txt.
    const std::string namesL = put( "names.txt", "./one.txt\n./two.txt\n" );
    ebs_ObjectFList flistL;
    flistL.readFile( namesL.c_str() );
    ASSERT_EQ( flistL.size(), 2 );
    // This has to be asked before the element is accessed, since access loads it. Element 1 shows
    // the change: xOf() loads it, and unload() drops the object again.
    EXPECT_FALSE( flistL.ref( 0 ).frPtr().loaded() );
    EXPECT_EQ( xOf( flistL, 1 ), 2 );
    EXPECT_TRUE( flistL.ref( 1 ).frPtr().loaded() );
    flistL.unload( 1, false );
    EXPECT_FALSE( flistL.ref( 1 ).frPtr().loaded() );

    ebs_ObjectList listL;
    // The same file read into an object list gives the objects themselves.
    listL.readFile( namesL.c_str() );
    ASSERT_EQ( listL.size(), 2 );
    EXPECT_EQ( xOf( listL, 0 ), 1 );

    // Written back, the file list keeps the names.
    EXPECT_EQ( writeToString( flistL, esm_IO_ASCII ),
               "ebs_ObjectFList \nebs_ObjectFRef to \"./one.txt\"\nebs_ObjectFRef to \"./two.txt\"\nend_of_list\n" );
    ebs_ObjectFList otherL;
    otherL.readFile( namesL.c_str() );
    EXPECT_TRUE( asObject( otherL ) == asObject( flistL ) );
}

TEST_F( ObjectListTest, LoadLineSearchesKmxPath )
{
    ASSERT_EQ( std::system( ( "mkdir -p '" + dirE + "/a' '" + dirE + "/b'" ).c_str() ), 0 );
    put( "b/inner.txt", "ebs_ObjectList ezq_Point 1.00 x = 7 y = 7 end_of_list" );
    // Directories are separated by semicolons. The first, a, has no inner.txt, so the search has
    // to go on to b.
    setenv( "KMX_PATH", ( dirE + "/a;" + dirE + "/b" ).c_str(), 1 );
    esm_InMemStream inL = textStream( "ebs_ObjectList load \"inner.txt\"" );
    ebs_ObjectList listL;
    inL >> listL;
    ASSERT_EQ( listL.size(), 1 );
    EXPECT_EQ( xOf( listL, 0 ), 7 );
}

TEST_F( ObjectListTest, LoadLineNamingItsOwnFileRaises )
{
    // The file is written twice: first empty, to learn its full path, then with a load line that
    // names that path. Reading must end in an error instead of following the line forever.
    const std::string selfL = put( "self.txt", "" );
    put( "self.txt", "ebs_ObjectList load \"" + selfL + "\"" );
    ebs_ObjectList listL;
    EXPECT_NE( errorText( [ & ] { listL.readFile( selfL.c_str() ); } ).find( "references itself" ), std::string::npos );
}

TEST_F( ObjectListTest, FileListConversionsAndCopy )
{
    ebs_StringListObj namesL;
    // The C++ literal stands for x\y.txt with one backslash; the conversion turns it into a
    // forward slash. No such file is created here, so the conversion must not try to load it.
    namesL.list().append( "x\\y.txt" );
    ebs_ObjectFList flistL;
    flistL = asObject( namesL );
    ASSERT_EQ( flistL.size(), 1 );
    EXPECT_TRUE( flistL.ref( 0 ).fileName() == "x/y.txt" );
    EXPECT_FALSE( flistL.ref( 0 ).frPtr().loaded() );

    ebs_ObjectList listL;
    listL.append() = ezq_Point( 5, 5 );
    listL.append();
    ebs_ObjectFList inlineL;
    // From an object list the file list takes the objects themselves, without names, and an empty
    // element becomes a reference that is not set.
    inlineL = asObject( listL );
    EXPECT_EQ( xOf( inlineL, 0 ), 5 );
    EXPECT_FALSE( inlineL.ref( 1 ).isSet() );

    ebs_ObjectFList copyL;
    copyL.copy( inlineL );
    ASSERT_EQ( copyL.size(), 2 );
    EXPECT_EQ( xOf( copyL, 0 ), 5 );
    EXPECT_NE( &copyL.object( 0 ), &inlineL.object( 0 ) );
    // The file list has no search by object, although the plain list does.
    EXPECT_EQ( errorText( [ & ] { copyL.index( ezq_Point() ); } ),
               "ert_NotImplementedError int32 ebs_ObjectCollection::index( const ebs_Object& ) const: function is not "
               "implemented in ebs_ObjectFList" );
}

TEST_F( ObjectListTest, StringListForms )
{
    ebs_StringList listL;
    listL.append( "a" );
    listL.append( "b c" );
    esm_OutMemStream outL( esm_IO_ASCII );
    listL.write( outL );
    EXPECT_EQ( contents( outL ), "\n\"a\"\n\"b c\"\nend_of_list\n" );
    struct Case
    {
        const char* text;
        int32 count;
    };
    // The four readable forms: braces, a count of zero with nothing after it, a closing
    // end_of_list, and a count followed by its strings.
    const Case casesL[] = { { "{ \"a\" \"b c\" }", 2 }, { "size = 0", 0 }, { "\"a\" end_of_list", 1 }, { "size = 1 \"z\"", 1 } };
    for( const Case& cL : casesL )
    {
        esm_InMemStream inL = textStream( cL.text );
        ebs_StringList readL;
        readL.readBlock( inL );
        EXPECT_EQ( readL.count(), cL.count ) << cL.text;
    }
    // Each line becomes one string, so the blank line gives an empty string, and the final line
    // break does not start a fourth one.
    esm_InMemStream linesL = textStream( "a\n\nb\n" );
    ebs_StringList plainL;
    plainL.readLines( linesL );
    ASSERT_EQ( plainL.count(), 3 );
    EXPECT_TRUE( plainL[ 1 ] == "" );
    EXPECT_TRUE( plainL[ 2 ] == "b" );

    // The length 8 has to be given, because a string built from the literal alone would end at the
    // first zero byte, after one character.
    const std::string badL( "\1\0\0\0\0\0\0\0", 8 );
    esm_InMemStream binL( badL.data(), 8, esm_IO_BINARY );
    EXPECT_EQ( errorText( [ & ] { plainL.readBlock( binL ); } ),
               "ert_Error esm_InStream& ebs_StringList::readBlock( esm_InStream& inA ): binary detection failed" );
}
