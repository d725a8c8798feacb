/*
 * Checks the object reference, the file reference and the object pointer: their stored forms,
 * copying, access errors and the way a file name in the data becomes an object. Tests without
 * files read from text or bytes in memory; the others write files into the scratch directory and
 * read them back. A plain reference loads a quoted name at once, while a file reference keeps the
 * name, loads on first access and is still written as the name until it is embedded. Names
 * starting with "./" belong to the directory of the file that contains them, others are searched
 * along KMX_PATH, and cycles of files must raise an error.
 */
#include "Basic/ObjectRef.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "Basic/ClassRegistry.h"
#include "Basic/FStream.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectList.h"
#include "support/ScratchDir.h"
#include "support/TestObjects.h"

namespace
{

// A scratch directory with files, removed afterwards; KMX_PATH and the
// current directory are restored.
class ObjectRefTest : public ::testing::Test
{
protected:
    void SetUp() override { testObjectsInit(); }
    std::string put( const std::string& nameA, const std::string& contentA ) { return scratchE.put( nameA, contentA ); }

    // Has to stand before dirE, which is bound to the path inside it during construction.
    ScratchDir scratchE;
    const std::string& dirE = scratchE.path();
};

const ezq_Point& point( const ebs_Object* objectA )
{
    // Neither null nor the class is checked: the pointer must refer to an ezq_Point or a derived
    // object, so tests that may get null check for it first.
    return static_cast< const ezq_Point& >( *objectA );
}

} // namespace

TEST_F( ObjectRefTest, StoredFormsOfAReference )
{
    ebs_ObjectRef nullL;
    EXPECT_EQ( writeToString( nullL, esm_IO_ASCII ), "ebs_ObjectRef to NULL " );
    ebs_ObjectRef refL( ezq_Point( 1, 2 ) );
    EXPECT_EQ( writeToString( refL, esm_IO_ASCII ), "ebs_ObjectRef to ezq_Point 1.00\nx = 1\ny = 2\n" );
    const std::string binL = writeToString( refL, esm_IO_BINARY );
    // The literal holds zero bytes, so its length is given explicitly. The seventh byte tells
    // whether an object follows: 1 here, with the object's own binary form from byte 7 on, and 0
    // for the null reference, which ends there.
    EXPECT_EQ( binL.substr( 0, 7 ), std::string( "\0\3\27\0\0\0\1", 7 ) );
    EXPECT_EQ( binL.substr( 7 ), writeToString( ezq_Point( 1, 2 ), esm_IO_BINARY ) );
    EXPECT_EQ( writeToString( nullL, esm_IO_BINARY ), std::string( "\0\3\27\0\0\0\0", 7 ) );

    // Every written form reads back.
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        for( const ebs_ObjectRef* sourceL : { &nullL, &refL } )
        {
            const std::string dataL = writeToString( *sourceL, modeL );
            esm_InMemStream inL( dataL.data(), int64( dataL.size() ), modeL );
            // The target starts with a point of its own, so reading the null form also proves that
            // an old object is dropped.
            ebs_ObjectRef backL( ezq_Point( 9, 9 ) );
            backL.read( inL );
            EXPECT_TRUE( backL == *sourceL );
            EXPECT_EQ( writeToString( backL, modeL ), dataL );
        }
    }
}

// The prefix in front of an object is optional, may be that of either reference class, and may be
// nested. Each case starts from a reference that holds a point, so the NULL forms have to clear
// it.
TEST_F( ObjectRefTest, TextReaderAcceptsEveryForm )
{
    struct Case
    {
        const char* text;
        bool null;
    };
    const Case casesL[] = {
        { "NULL", true },
        { "  ebs_ObjectRef to NULL ", true },
        { "ezq_Point 1.00 x = 3 y = 4", false },
        { "ebs_ObjectRef to ezq_Point 1.00 x = 3 y = 4", false },
        { "ebs_ObjectFRef to ezq_Point 1.00 x = 3 y = 4", false },
        { "ebs_ObjectFRef to NULL", true },
        { "ebs_ObjectRef to ebs_ObjectFRef to ezq_Point 1.00 x = 3 y = 4", false },
    };
    for( const Case& cL : casesL )
    {
        esm_InMemStream inL = textStream( cL.text );
        ebs_ObjectRef refL( ezq_Point( 0, 0 ) );
        refL.read( inL );
        EXPECT_EQ( refL.isNull(), cL.null ) << cL.text;
        if( !cL.null )
        {
            EXPECT_EQ( point( refL.objectPtr() ).yE, 4 ) << cL.text;
        }
    }
    esm_InMemStream badL = textStream( "garbage here" );
    ebs_ObjectRef refL;
    // The text begins with neither a known class, NULL nor a quoted name. The message gives the
    // line, the reading method and the text that could not be read.
    EXPECT_EQ( errorText( [ & ] { refL.read( badL ); } ),
               "ert_Error esm_InStream parse error in line 1:\nebs_ObjectRef& ebs_ObjectRef::read( esm_InStream& inA ):\nCould "
               "not detect class ID.\nUnknown data format.\n...reading:\ngarbage here\n" );
}

// A pointer accepts data written for a reference: the reference prefixes are passed over, also
// when nested, and the pointer gets the object behind them. A reference to NULL gives a null
// pointer and no error.
TEST_F( ObjectRefTest, APointerLoadsTheObjectOfAReference )
{
    struct Case
    {
        const char* text;
        bool null;
    };
    const Case casesL[] = {
        { "ebs_ObjectRef to ezq_Point 1.00 x = 3 y = 4", false },
        { "ebs_ObjectRef to NULL", true },
        { "ebs_ObjectFRef to ebs_ObjectRef to ezq_Point 1.00 x = 3 y = 4", false },
    };
    for( const Case& cL : casesL )
    {
        esm_InMemStream inL = textStream( cL.text );
        ebs_ObjectPtr ptrL;
        ptrL.load( inL );
        EXPECT_EQ( ptrL.isNull(), cL.null ) << cL.text;
        if( !cL.null )
        {
            EXPECT_EQ( point( ptrL.ptr() ).yE, 4 ) << cL.text;
        }
    }
    // The binary form the library writes reads back through a pointer too.
    const std::string binL = writeToString( ebs_ObjectRef( ezq_Point( 1, 2 ) ), esm_IO_BINARY );
    esm_InMemStream binInL( binL.data(), int64( binL.size() ), esm_IO_AUTO );
    ebs_ObjectPtr ptrL;
    ptrL.load( binInL );
    EXPECT_EQ( point( ptrL.ptr() ).xE, 1 );
}

// object() with a class ID has two ways to fail, an empty reference and an object of an unrelated
// or more derived class. A point is not a label, although a label is a point.
TEST_F( ObjectRefTest, ObjectAccessErrors )
{
    ebs_ObjectRef emptyL;
    EXPECT_EQ( errorText( [ & ] { emptyL.object( ezq_Point::staticClassId() ); } ),
               "ert_Error ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ): cidA = ezq_Point no object is "
               "referenced" );
    // Going through a const reference selects the const overload, whose message carries its own
    // signature.
    const ebs_ObjectRef& constEmptyL = emptyL;
    EXPECT_EQ( errorText( [ & ] { constEmptyL.object( ezq_Point::staticClassId() ); } ),
               "ert_Error const ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ) const: cidA = ezq_Point no "
               "object is referenced" );
    ebs_ObjectRef pointL( ezq_Point( 1, 1 ) );
    EXPECT_EQ( errorText( [ & ] { pointL.object( ezq_Label::staticClassId() ); } ),
               "ert_Error ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ): cannot cast 'ezq_Point&' to "
               "'ezq_Label&'" );
    // Asking for a base class succeeds and returns the very object held, not a converted copy.
    EXPECT_EQ( &pointL.object( ebs_Object::staticClassId() ), pointL.objectPtr() );
}

// Copying a reference clones the object, so the copies are equal but independent. Copying a
// pointer shares the object and raises its count.
TEST_F( ObjectRefTest, CopySemantics )
{
    ebs_ObjectRef refL( ezq_Point( 1, 2 ) );
    ebs_ObjectRef copyL( refL );
    EXPECT_NE( copyL.objectPtr(), refL.objectPtr() );
    EXPECT_TRUE( copyL == refL );
    ebs_ObjectRef assignedL;
    assignedL = refL;
    EXPECT_NE( assignedL.objectPtr(), refL.objectPtr() );
    // Assigning an empty reference drops the object held before. An empty reference equals another
    // empty one, but not one with an object.
    assignedL = ebs_ObjectRef();
    EXPECT_TRUE( assignedL.isNull() );
    EXPECT_FALSE( assignedL == refL );
    EXPECT_TRUE( assignedL == ebs_ObjectRef() );

    ebs_ObjectPtr ptrL = refL.ptr();
    // One count belongs to refL and one to ptrL; secondL then makes it 3.
    EXPECT_EQ( ptrL->refCount(), 2 );
    ebs_ObjectPtr secondL( ptrL );
    EXPECT_EQ( secondL.ptr(), ptrL.ptr() );
    EXPECT_EQ( ptrL->refCount(), 3 );

    ebs_ObjectPtr stringL;
    // A registered class is not enough: create() refuses one that does not derive from ebs_Object.
    EXPECT_EQ( errorText( [ & ] { stringL.create( ebs_classRow( ebs_ID_STRING ) ); } ),
               "ert_Error ebs_ObjectPtr& ebs_ObjectPtr::create( const ebs_ClassId& classIdA ): 'ebs_String' is not derived "
               "from ebs_Object" );
    ebs_ObjectPtr createdL;
    createdL.create( ezq_Label::staticClassId() );
    EXPECT_EQ( createdL->refCount(), 1 );
}

TEST_F( ObjectRefTest, QuotedLocalNameLoadsAtOnceFromTheReadingFilesDirectory )
{
    put( "child.txt", "ezq_Point 1.00 x = 5 y = 6" );
    // The parent file consists of nothing but the quoted name, so the object read through it is
    // the one in child.txt.
    const std::string parentL = put( "parent.txt", "\"./child.txt\"" );
    ebs_ObjectRef refL;
    refL.readFile( parentL.c_str() );
    ASSERT_FALSE( refL.isNull() );
    EXPECT_EQ( point( refL.objectPtr() ).xE, 5 );
}

TEST_F( ObjectRefTest, RelativeNamesAreSearchedAlongKmxPath )
{
    ASSERT_EQ( system( ( "mkdir -p '" + dirE + "/a' '" + dirE + "/b'" ).c_str() ), 0 );
    put( "b/model.txt", "ezq_Point 1.00 x = 8 y = 9" );
    // The list has a blank after the semicolon and a slash at the end of the second directory, and
    // both have to be tolerated. Only b contains model.txt, so the search must pass a first.
    setenv( "KMX_PATH", ( dirE + "/a; " + dirE + "/b/" ).c_str(), 1 );
    esm_InMemStream inL = textStream( "\"model.txt\"" );
    ebs_ObjectRef refL;
    refL.read( inL );
    EXPECT_EQ( point( refL.objectPtr() ).yE, 9 );
}

// The named file does not exist yet when the holder is read. That succeeds because only the name
// is stored; the missing file shows up at the first access.
TEST_F( ObjectRefTest, FileReferenceLoadsLazilyAndWritesTheNameBack )
{
    const std::string parentL = put( "holder.txt", "ezq_Holder 1.00 child = \"./later.txt\"" );
    ezq_Holder holderL;
    holderL.readFile( parentL.c_str() );
    EXPECT_FALSE( holderL.childE.frPtr().loaded() );
    EXPECT_EQ( writeToString( holderL.childE, esm_IO_ASCII ), "ebs_ObjectFRef to \"./later.txt\"" );
    EXPECT_NE( errorText( [ & ] { holderL.childE.object(); } ).find( "esm_NotFoundError" ), std::string::npos );

    put( "later.txt", "ezq_Point 1.00 x = 1 y = 2" );
    // A copy keeps the directory the name was read relative to.
    ezq_Holder copyL;
    copyL = holderL;
    // The current directory is changed before the first access through the copy, so "./later.txt"
    // can be found only by way of the remembered directory.
    ASSERT_EQ( chdir( "/" ), 0 );
    EXPECT_EQ( point( &copyL.childE.object() ).yE, 2 );
    EXPECT_TRUE( copyL.childE.frPtr().loaded() );
    // Still written as the name; embed turns it inline.
    EXPECT_EQ( writeToString( copyL.childE, esm_IO_ASCII ), "ebs_ObjectFRef to \"./later.txt\"" );
    // embed() gives up the name and keeps the object, so from now on the object itself is written.
    copyL.embed();
    EXPECT_EQ( writeToString( copyL.childE, esm_IO_ASCII ), "ebs_ObjectFRef to ezq_Point 1.00\nx = 1\ny = 2\n" );
}

// After the seventh byte, which is 0 for an empty reference, an eighth tells the kind: 0 for an
// object that follows inline, 1 for a name that ends with a zero byte.
TEST_F( ObjectRefTest, FileReferenceBinaryForms )
{
    ebs_ObjectFRef emptyL;
    EXPECT_EQ( writeToString( emptyL, esm_IO_BINARY ), std::string( "\0\3\30\0\0\0\0", 7 ) );
    ebs_ObjectFRef inlineL;
    inlineL = ezq_Point( 3, 4 );
    EXPECT_EQ( writeToString( inlineL, esm_IO_BINARY ),
               std::string( "\0\3\30\0\0\0\1\0", 8 ) + writeToString( ezq_Point( 3, 4 ), esm_IO_BINARY ) );
    esm_InMemStream nameInL = textStream( "ebs_ObjectFRef to \"sub/x.txt\"" );
    ebs_ObjectFRef namedL;
    namedL.read( nameInL );
    // The length 18 is made up of 8 leading bytes, 9 characters of sub/x.txt and the closing zero.
    // The file is never created, so neither reading nor writing the name may load it.
    EXPECT_EQ( writeToString( namedL, esm_IO_BINARY ), std::string( "\0\3\30\0\0\0\1\1sub/x.txt\0", 18 ) );
    for( const ebs_ObjectFRef* sourceL : { &emptyL, &inlineL, &namedL } )
    {
        const std::string dataL = writeToString( *sourceL, esm_IO_BINARY );
        esm_InMemStream inL( dataL.data(), int64( dataL.size() ), esm_IO_BINARY );
        ebs_ObjectFRef backL;
        backL.read( inL );
        EXPECT_EQ( writeToString( backL, esm_IO_BINARY ), dataL );
    }
    // A name cut by the end of the data is refused.
    const std::string cutL( "\0\3\30\0\0\0\1\1sub/x", 13 );
    esm_InMemStream cutInL( cutL.data(), int64( cutL.size() ), esm_IO_BINARY );
    ebs_ObjectFRef cutRefL;
    EXPECT_EQ( errorText( [ & ] { cutRefL.read( cutInL ); } ),
               "ert_Error esm_InStream parse error:\nvoid ebs_String::readQuoted( esm_InStream& inA ):\nend of data inside a "
               "string\n" );
}

// An empty file is not an error by itself. Loading it leaves no object: objectPtr() returns null,
// object() raises, and a plain reference assigned from it becomes null.
TEST_F( ObjectRefTest, EmptyNamedFileGivesNoObject )
{
    put( "empty.txt", "" );
    const std::string parentL = put( "holder.txt", "ezq_Holder 1.00 child = \"./empty.txt\"" );
    ezq_Holder holderL;
    holderL.readFile( parentL.c_str() );
    EXPECT_EQ( holderL.childE.objectPtr(), nullptr );
    EXPECT_NE( errorText( [ & ] { holderL.childE.object(); } ).find( "no object is referenced" ), std::string::npos );
    ebs_ObjectRef refL;
    refL = holderL.childE;
    EXPECT_TRUE( refL.isNull() );
}

TEST_F( ObjectRefTest, AssigningAnEmptyReferenceEmptiesAFileReference )
{
    ebs_ObjectFRef frefL;
    frefL = ezq_Point( 1, 1 );
    // The file reference already holds a point here, so the assignment has to remove it and not
    // merely leave the target unchanged.
    frefL = ebs_ObjectRef();
    EXPECT_FALSE( frefL.isSet() );
    EXPECT_EQ( writeToString( frefL, esm_IO_ASCII ), "ebs_ObjectFRef to NULL " );
    ebs_ObjectFRef copyL;
    frefL = ezq_Point( 2, 2 );
    copyL = frefL;
    EXPECT_NE( copyL.objectPtr(), frefL.objectPtr() ); // the object is cloned
    EXPECT_TRUE( copyL == *frefL.objectPtr() );
}

TEST_F( ObjectRefTest, SelfReferencingFilesRaiseInsteadOfRecursing )
{
    // A plain reference loads a quoted name at once, so readFile() alone already runs into the
    // cycle.
    const std::string selfL = put( "self.txt", "\"./self.txt\"" );
    ebs_ObjectRef refL;
    const std::string messageL = errorText( [ & ] { refL.readFile( selfL.c_str() ); } );
    EXPECT_NE( messageL.find( "references itself" ), std::string::npos ) << messageL;
    EXPECT_NE( messageL.find( "self.txt" ), std::string::npos );

    put( "a.txt", "ezq_Holder 1.00 child = \"./b.txt\"" );
    put( "b.txt", "ezq_Holder 1.00 child = \"./a.txt\"" );
    ezq_Holder holderL;
    // Reading a.txt succeeds, because the child of a holder is a file reference and stays
    // unloaded. The cycle from a to b and back to a is met only when embed() loads the children.
    holderL.readFile( ( dirE + "/a.txt" ).c_str() );
    // Loading follows the cycle until it closes.
    EXPECT_NE( errorText( [ & ] { holderL.embed(); } ).find( "references itself" ), std::string::npos );
}

// Every form that names a file in a model file resolves the name alike: a
// "./" name against the directory of the file being read, never against the
// current directory (which holds a decoy of the same name here).
TEST_F( ObjectRefTest, EveryFormResolvesLocalNamesAgainstTheReadingFile )
{
    // The directory comes first, since files are put into it. Files with x = 7 lie in d beside the
    // files that name them; those with x = 99 lie in the current directory, so the value read
    // tells which directory was used.
    scratchE.mkdir( "d" );
    put( "x.txt", "ezq_Point 1.00 x = 99 y = 99\n" );
    put( "d/x.txt", "ezq_Point 1.00 x = 7 y = 7\n" );
    put( "list.txt", "ebs_ObjectList\nezq_Point 1.00 x = 99 y = 99\nend_of_list\n" );
    put( "d/list.txt", "ebs_ObjectList\nezq_Point 1.00 x = 7 y = 7\nend_of_list\n" );
    ASSERT_EQ( chdir( dirE.c_str() ), 0 );

    // A reference by quoted name, read at once.
    ebs_ObjectRef refL;
    refL.readFile( put( "d/ref.txt", "\"./x.txt\"\n" ).c_str() );
    EXPECT_EQ( point( refL.objectPtr() ).xE, 7 );

    // A file reference by quoted name, loaded on first use.
    ebs_ObjectFRef frefL;
    // The stream is opened on the file directly and read() is called on it, so the directory has
    // to come from the stream and not from readFile().
    esm_InFStream frefInL( put( "d/fref.txt", "ebs_ObjectFRef to \"./x.txt\"\n" ).c_str(), esm_IO_AUTO );
    frefL.read( frefInL );
    EXPECT_EQ( point( frefL.objectPtr() ).xE, 7 );

    // A plain file of names.
    ebs_ObjectFList namesL;
    namesL.readFile( put( "d/names.lst", "./x.txt\n" ).c_str() );
    ASSERT_EQ( namesL.count(), 1 );
    // Access by index gives the file reference, and objectPtr() then loads the object from
    // d/x.txt.
    EXPECT_EQ( point( namesL[ 0 ].objectPtr() ).xE, 7 );

    // A list that comes whole from the file of its "load" line.
    ebs_ObjectList loadedL;
    // The load line replaces the whole content: the one element comes from d/list.txt, for the
    // object list and for the file list alike.
    loadedL.readFile( put( "d/load.txt", "ebs_ObjectList load \"./list.txt\"\n" ).c_str() );
    ASSERT_EQ( loadedL.count(), 1 );
    EXPECT_EQ( point( loadedL[ 0 ].objectPtr() ).xE, 7 );
    ebs_ObjectFList loadedFL;
    loadedFL.readFile( put( "d/fload.txt", "ebs_ObjectFList load \"./list.txt\"\n" ).c_str() );
    ASSERT_EQ( loadedFL.count(), 1 );
    EXPECT_EQ( point( loadedFL[ 0 ].objectPtr() ).xE, 7 );

    // Names without "./" are searched (KMX_PATH is unset: as given).
    ebs_ObjectList plainL;
    // Without "./" the directory of plain.txt plays no part. The name is used as given from the
    // current directory, so the list with 99 is the right result here.
    plainL.readFile( put( "d/plain.txt", "ebs_ObjectList load \"list.txt\"\n" ).c_str() );
    ASSERT_EQ( plainL.count(), 1 );
    EXPECT_EQ( point( plainL[ 0 ].objectPtr() ).xE, 99 );
}
