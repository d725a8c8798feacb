/*
 * Exercises what the object base provides to its classes: equality, class headers, version
 * records, cloning, checked assignment and file access. A stored object begins with a class
 * header, followed by a version and the fields. The tests write objects or build such data by
 * hand, then read it with peek(), which restores the stream position, or with read(), which
 * consumes the header. Malformed input is judged by its exact error text in most cases, and by the
 * stream position where that matters. ezq_Point, its derived ezq_Label and the nesting ezq_Holder
 * serve as sample classes.
 */
#include "Basic/Object.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Basic/ClassRegistry.h"
#include "Basic/DataCarrier.h"
#include "Basic/FStream.h"
#include "Basic/KeyedSet.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectList.h"
#include "Basic/ObjectPtr.h"
#include "Basic/ObjectSet.h"
#include "Basic/ObjectStack.h"
#include "Basic/Processor.h"
#include "Basic/TypedArr.h"
#include "Basic/ValueObj.h"
#include "support/Bytes.h"
#include "support/ScratchDir.h"
#include "support/TestObjects.h"

namespace
{

class ObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { testObjectsInit(); }
};

// a == b and a != b give a's answer whatever the operands are declared as:
// both concrete, either one or both as ebs_Object&.
template< class A, class B >
void expectLeftDecides( const A& aA, const B& bA, bool expectedA, const char* whatA )
{
    // The references to the base make the compiler choose the comparison for ebs_Object, while aA
    // and bA keep their concrete types. The mixed calls would reveal an overload that gives
    // another answer.
    const ebs_Object& objectAL = aA;
    const ebs_Object& objectBL = bA;
    EXPECT_EQ( aA == bA, expectedA ) << whatA;
    EXPECT_EQ( objectAL == bA, expectedA ) << whatA;
    EXPECT_EQ( aA == objectBL, expectedA ) << whatA;
    EXPECT_EQ( objectAL == objectBL, expectedA ) << whatA;
    EXPECT_EQ( aA != bA, !expectedA ) << whatA;
    EXPECT_EQ( objectAL != bA, !expectedA ) << whatA;
    EXPECT_EQ( aA != objectBL, !expectedA ) << whatA;
}

// Equality here need not be symmetric, so the two directions have separate expectations: abA is
// the answer of a == b and baA that of b == a.
template< class A, class B >
void expectBothOrders( const A& aA, const B& bA, bool abA, bool baA, const char* whatA )
{
    expectLeftDecides( aA, bA, abA, whatA );
    expectLeftDecides( bA, aA, baA, whatA );
}

} // namespace

// Pairs of kinds whose equalities differ or could be taken for each other.
TEST_F( ObjectTest, EqualityIsTheLeftOperandsWhateverTheStaticTypes )
{
    // An object array compares elements of any array, a keyed set needs a
    // keyed set of its class.
    ebs_ObjectArr arrL;
    ebs_ObjectISet idSetL;
    ebs_ObjectSSet stringSetL;
    // On the left, the array accepts the empty keyed set as another empty array. The other way
    // round, the keyed set demands its own class and answers false.
    expectBothOrders( arrL, idSetL, true, false, "empty array, int64 keyed set" );
    expectBothOrders( arrL, stringSetL, true, false, "empty array, string keyed set" );
    // Key and value are both 5, but only the value counts when an array compares elements.
    idSetL.set( 5 ) = ebs_IntObj( 5 );
    arrL.append() = ebs_IntObj( 5 );
    expectBothOrders( arrL, idSetL, true, false, "array and keyed set with one equal element" );
    // With 6 against 5 the array's answer turns false as well, which shows that it does compare
    // the elements.
    arrL.ref( 0 ) = ebs_IntObj( 6 );
    expectBothOrders( arrL, idSetL, false, false, "array and keyed set with different elements" );
    // Both are keyed sets, yet their classes differ, so neither direction accepts the other.
    expectBothOrders( idSetL, stringSetL, false, false, "the two keyed sets" );

    // A processor equals any processor, the callback processor is one.
    expectBothOrders( ebs_Processor(), ebs_CallbackProcessor(), true, true, "processor, callback processor" );
    ebs_ObjectStack stackL;
    expectBothOrders( stackL, arrL, false, false, "object stack, object array" );

    // Lists, sets and arrays are different collections.
    expectBothOrders( ebs_ObjectList(), ebs_ObjectFList(), false, false, "list, file list" );
    expectBothOrders( ebs_ObjectList(), ebs_ObjectArr(), false, false, "list, array" );
    expectBothOrders( ebs_ObjectSet(), ebs_ObjectArr(), false, false, "id set, array" );

    // Typed arrays and value objects of different classes never compare
    // equal, even with equal contents.
    ebs_IntArr intsL;
    intsL.append( 1 );
    ebs_Int64Arr int64sL;
    int64sL.append( 1 );
    // Both arrays hold the single value 1, so only the class can make them unequal.
    expectBothOrders( intsL, int64sL, false, false, "int array, int64 array" );
    expectBothOrders( ebs_FloatArr(), ebs_DoubleArr(), false, false, "float array, double array" );
    expectBothOrders( ebs_IntObj( 1 ), ebs_Int64Obj( 1 ), false, false, "int, int64" );
    expectBothOrders( ebs_FloatObj( 1 ), ebs_DoubleObj( 1 ), false, false, "float, double" );

    // A derived class with the same fields is another class.
    ezq_Label labelL;
    // Gives the label the same x as the point, so that the class decides and not the contents.
    labelL.xE = 1;
    expectBothOrders( ezq_Point( 1, 0 ), labelL, false, false, "point, label" );
    expectBothOrders( ebs_DataCarrier(), ebs_CodeVersion(), false, false, "data carrier, code version" );
}

TEST_F( ObjectTest, HeaderInTextAndBinary )
{
    const ezq_Point pointL( 3, -4 );
    // Versions are kept in hundredths: 100 is written as 1.00 in text.
    EXPECT_EQ( writeToString( pointL, esm_IO_ASCII ), "ezq_Point 1.00\nx = 3\ny = -4\n" );
    const std::string binL = writeToString( pointL, esm_IO_BINARY );
    const uint32 idL = testPointId;
    // The 18 bytes are a zero, the mode 3, the class id, the version 100 and the two coordinates,
    // with numbers in four bytes, low byte first. -4 therefore ends the data as fc ff ff ff.
    EXPECT_EQ( binL, bytes( { 0, 3, int( idL & 0xff ), int( idL >> 8 & 0xff ), int( idL >> 16 & 0xff ), int( idL >> 24 ),
                              100, 0, 0, 0, 3, 0, 0, 0, 0xfc, 0xff, 0xff, 0xff } ) );
    // The mode byte is the writing stream's mode.
    EXPECT_EQ( writeToString( pointL, esm_IO_BINARY_2 )[ 1 ], char( 4 ) );
}

// The point goes from text to object, to binary, to object and back to text. Comparing the last
// text with the first finds a loss at any stage.
TEST_F( ObjectTest, RoundTripsAreByteIdentical )
{
    const ezq_Point pointL( 123456, -7 );
    const std::string textL = writeToString( pointL, esm_IO_ASCII );
    ezq_Point fromTextL;
    esm_InMemStream textInL( textL.data(), int64( textL.size() ), esm_IO_AUTO );
    // The detected mode is tested before reading, so a wrong detection shows up here rather than
    // as an obscure read error.
    EXPECT_EQ( textInL.ioType(), esm_IO_ASCII );
    textInL >> fromTextL;
    const std::string binL = writeToString( fromTextL, esm_IO_BINARY );
    ezq_Point fromBinL;
    esm_InMemStream binInL( binL.data(), int64( binL.size() ), esm_IO_AUTO );
    EXPECT_EQ( binInL.ioType(), esm_IO_BINARY );
    binInL >> fromBinL;
    EXPECT_EQ( writeToString( fromBinL, esm_IO_ASCII ), textL );
    EXPECT_TRUE( fromBinL == pointL );
}

TEST_F( ObjectTest, BinaryHeaderErrors )
{
    struct Case
    {
        // A std::string carries its length, which matters because the data contains zero bytes
        // that would end a C string.
        std::string data;
        const char* message;
    };
    // The first three cases have a wrong first byte, the id 0 and an id of 48 that is refused. All
    // of them are rejected before any class is looked at further.
    const Case casesL[] = {
        { bytes( { 4, 0, 0, 0, 0, 0 } ),
          "esm_InStream& ebs_ClassId::read( esm_InStream& inA ): binary detection failed" },
        { bytes( { 0, 3, 0, 0, 0, 0 } ),
          "esm_InStream& ebs_ClassId::read( esm_InStream& inA ): binary detection failed (invalid id value)" },
        { bytes( { 0, 3, 48, 0, 0, 0 } ),
          "esm_InStream& ebs_ClassId::read( esm_InStream& inA ): binary detection failed (invalid id value)" },
        // Legacy fields out of range: branch 15, library -1.
        { bytes( { 1, 15, 0, 0, 0, 0, 0, 1, 0 } ),
          "esm_InStream& ebs_ClassId::read( esm_InStream& inA ): binary detection failed (invalid id value)" },
        { bytes( { 1, 0, 0, 0, 0, 0xff, 0xff, 1, 0 } ),
          "esm_InStream& ebs_ClassId::read( esm_InStream& inA ): binary detection failed (invalid id value)" },
    };
    for( const Case& cL : casesL )
    {
        // The mode is given outright, so that the malformed first bytes reach read() instead of
        // being interpreted by automatic detection.
        esm_InMemStream inL( cL.data.data(), int64( cL.data.size() ), esm_IO_BINARY );
        ebs_ClassId cidL;
        EXPECT_EQ( errorText( [ & ] { cidL.read( inL ); } ),
                   std::string( "ert_Error esm_InStream parse error:\n" ) + cL.message + "\n" );
    }
}

TEST_F( ObjectTest, LegacyHeaderReadsTheClass )
{
    // Branch 0, an unread value, library 0, number 22.
    const std::string dataL = bytes( { 1, 0, 0, 0x34, 0x12, 0, 0, 22, 0 } );
    esm_InMemStream inL( dataL.data(), int64( dataL.size() ), esm_IO_AUTO );
    // Automatic detection recognises the legacy form from the data; the caller does not have to
    // announce it.
    EXPECT_TRUE( inL.legacyBinary() );
    ebs_ClassId peekL;
    // Peeking must resolve the whole header, where the final bytes 22 and 0 give the number 22,
    // and then go back to position 0.
    peekL.peek( inL );
    EXPECT_STREQ( peekL.name(), "ebs_ObjectArr" );
    EXPECT_EQ( inL.tellg(), 0 );
    ebs_ClassId cidL;
    cidL.read( inL );
    EXPECT_STREQ( cidL.name(), "ebs_ObjectArr" );
    // The legacy header takes nine bytes, against six for the current one.
    EXPECT_EQ( inL.tellg(), 9 );
}

// Reading a header just peeked takes it as reading it afresh would: a
// legacy header whose first byte is beyond 3 is refused, a mode byte that
// is a line feed is counted.
TEST_F( ObjectTest, ReadingAPeekedHeaderIsReadingIt )
{
    const std::string legacyL = bytes( { 4, 0, 0, 0, 0, 0, 0, 22, 0 } );
    esm_InMemStream legacyInL( legacyL.data(), int64( legacyL.size() ), esm_IO_BINARY );
    ebs_ClassId cidL;
    // Peeking is more lenient than reading: it names the class although the first byte is 4. The
    // read that follows on the same stream must still refuse the header and not simply adopt the
    // peeked result.
    EXPECT_STREQ( cidL.peek( legacyInL ).name(), "ebs_ObjectArr" );
    EXPECT_EQ( errorText( [ & ] { cidL.read( legacyInL ); } ),
               "ert_Error esm_InStream parse error:\nesm_InStream& ebs_ClassId::read( esm_InStream& inA ): binary detection "
               "failed\n" );

    // The second byte, 10, is both the mode and a line feed, and the next four bytes give the id
    // 22.
    const std::string lineFeedL = bytes( { 0, 10, 22, 0, 0, 0 } );
    esm_InMemStream lineFeedInL( lineFeedL.data(), int64( lineFeedL.size() ), esm_IO_BINARY );
    EXPECT_STREQ( cidL.peek( lineFeedInL ).name(), "ebs_ObjectArr" );
    EXPECT_STREQ( cidL.read( lineFeedInL ).name(), "ebs_ObjectArr" );
    // The header was gone through twice, but its line feed may count only once, when it is really
    // consumed.
    EXPECT_EQ( lineFeedInL.lineCount(), 1 );
    EXPECT_EQ( lineFeedInL.tellg(), 6 );
}

TEST_F( ObjectTest, PeekLeavesThePositionUnchanged )
{
    // The class word stands behind blanks and a comment, which peek() has to pass over to find it
    // and then give back.
    esm_InMemStream textL = textStream( "  # comment\n ezq_Point 1.00\n" );
    ebs_ClassId cidL;
    cidL.peek( textL );
    EXPECT_EQ( cidL.id(), testPointId );
    ebs_ClassId readL;
    readL.read( textL );
    EXPECT_EQ( readL.id(), testPointId ); // the word was still there

    esm_InMemStream unknownL = textStream( "ezq_Unknown 1.00" );
    // cidL still holds the id of the point, so a result of 0 shows that peek() resets it. An
    // unknown name is no error here, unlike in read().
    cidL.peek( unknownL );
    EXPECT_EQ( cidL.id(), 0u );
    EXPECT_EQ( unknownL.get(), 'e' );

    const std::string binL = writeToString( ezq_Point( 1, 2 ), esm_IO_BINARY );
    esm_InMemStream binInL( binL.data(), int64( binL.size() ), esm_IO_BINARY );
    cidL.peek( binInL );
    EXPECT_EQ( cidL.id(), testPointId );
    EXPECT_EQ( binInL.tellg(), 0 );
    // The next byte is the zero that opens the header, so the data itself is still to be read as
    // well.
    EXPECT_EQ( binInL.get(), 0 );

    const std::string shortL = bytes( { 0, 3, 1 } );
    esm_InMemStream shortInL( shortL.data(), 3, esm_IO_BINARY );
    // Three bytes cannot hold a six-byte header. Peeking answers with the id 0 and leaves the
    // position at the start instead of throwing.
    cidL.peek( shortInL );
    EXPECT_EQ( cidL.id(), 0u );
    EXPECT_EQ( shortInL.tellg(), 0 );

    // An image file holds no class header: without the image library, whose
    // classes read image files, its mode names no class, whatever the bytes.
    esm_InMemStream imageInL( binL.data(), int64( binL.size() ), esm_IO_PGM );
    // These are the same bytes that named the point in binary mode; only the stream's mode is
    // different.
    cidL.peek( imageInL );
    EXPECT_EQ( cidL.id(), 0u );
    EXPECT_EQ( imageInL.tellg(), 0 );
}

TEST_F( ObjectTest, ReadWrapsHeaderErrorsAndRefusesNonObjects )
{
    ezq_Point pointL;
    esm_InMemStream unknownL = textStream( "xyz_Thing 1.00\n" );
    // The lookup error is nested inside a parse error of the stream, which adds the line and the
    // class being read into.
    EXPECT_EQ( errorText( [ & ] { unknownL >> pointL; } ),
               "ert_Error esm_InStream parse error in line 1:\nesm_InStream& ebs_Object(ezq_Point)::read( esm_InStream& inA ): "
               "Error reading class id from file. Original error message:\nert_Error const ebs_ClassId& ebs_classId( const "
               "char* classNameA ): could not find branch of class name xyz_Thing\n" );
    // This name is registered, so the lookup succeeds and a separate test has to refuse it as a
    // class that is not an object.
    esm_InMemStream stringL = textStream( "ebs_String 1.00\n" );
    EXPECT_EQ( errorText( [ & ] { stringL >> pointL; } ),
               "ert_Error esm_InStream parse error in line 1:\nesm_InStream& ebs_Object(ezq_Point)::read( esm_InStream& inA ): "
               "reading file of class 'ebs_String' which is not an object\n" );
    // The base does not compare the class read with its own: a label header
    // reads into a point.
    esm_InMemStream labelL = textStream( "ezq_Label 1.00 x = 1 y = 2" );
    labelL >> pointL;
    EXPECT_EQ( pointL.yE, 2 );
}

TEST_F( ObjectTest, ClassWordIsBounded )
{
    // A registered class name that runs on: the word read stops after 1023
    // characters, which the lookup error names, and the rest stays unread.
    const std::string longL = "ebs_IntArr" + std::string( 2000, 'x' );
    // The word is 2010 characters long. It keeps a known beginning so that the lookup gets as far
    // as the library before failing.
    esm_InMemStream inL( longL.data(), int64( longL.size() ), esm_IO_ASCII );
    ebs_ClassId cidL;
    EXPECT_EQ( errorText( [ & ] { cidL.read( inL ); } ),
               "ert_Error const ebs_ClassId& ebs_LibId::libId( const char* nameA ) const: could not find class '" +
                   longL.substr( 0, 1023 ) + "' in library 'Basic'" );
    EXPECT_EQ( inL.tellg(), 1023 );
    esm_InMemStream peekL( longL.data(), int64( longL.size() ), esm_IO_ASCII );
    // The same overlong word is no error for peek(): the id is 0 and the characters taken are
    // given back.
    cidL.peek( peekL );
    EXPECT_EQ( cidL.id(), 0u );
    EXPECT_EQ( peekL.tellg(), 0 );
}

TEST_F( ObjectTest, VersionRecords )
{
    esm_OutMemStream outL( esm_IO_ASCII );
    // The default is the short form, a bare number. Passing false puts the class name and "version
    // =" in front. The value 7 becomes 0.07, so the hundredths are padded with a zero.
    ebs_writeVersion( outL, ezq_Point::staticClassId(), 100 );
    ebs_writeVersion( outL, ezq_Point::staticClassId(), 101, false );
    ebs_writeVersion( outL, ezq_Point::staticClassId(), 7 );
    EXPECT_EQ( contents( outL ), "1.00\nezq_Point version = 1.01\n0.07\n" );

    struct Case
    {
        const char* text;
        bool shortForm;
        int32 expect;
    };
    // The text is taken as a number times 100, not as digits after a point: 1.5 gives 150 and 1
    // gives 100, while 0.99 must give exactly 99.
    const Case casesL[] = { { "1.00", true, 100 }, { "0.99", true, 99 }, { "ezq_Point version = 1.00", false, 100 },
                            { "1.5", true, 150 },  { "1", true, 100 } };
    for( const Case& cL : casesL )
    {
        esm_InMemStream inL = textStream( cL.text );
        // Starts at a value that no case expects, so a version left unassigned cannot pass.
        int32 versionL = -1;
        // The class version 200 lies above every case, which keeps the refusal of newer versions
        // out of this test.
        EXPECT_EQ( errorText( [ & ] { versionL = ebs_version( inL, ezq_Point::staticClassId(), 200, cL.shortForm ); } ),
                   "(no error)" )
            << cL.text;
        EXPECT_EQ( versionL, cL.expect ) << cL.text;
    }
    // The class name matches, but the long form then requires "version =", and the error quotes
    // what stood there instead.
    esm_InMemStream missingL = textStream( "ezq_Point release = 1.00" );
    EXPECT_EQ( errorText( [ & ] { ebs_version( missingL, ezq_Point::staticClassId(), 100, false ); } ),
               "ert_Error esm_InStream parse error in line 1:\nreading  'release = 1.00'\nexpected 'version ='\n" );
}

TEST_F( ObjectTest, NewerVersionIsRefused )
{
    // The stream holds 101 and the class knows 100, so one hundredth more is enough to be refused.
    esm_InMemStream inL = textStream( "1.01" );
    EXPECT_EQ( errorText( [ & ] { ebs_version( inL, ezq_Point::staticClassId(), 100 ); } ),
               "ert_Error int32 ebs_version( ebs_InStream& inA, const ebs_ClassId& cidA, int32 versionA ):\nreading stream data "
               "into class 'ezq_Point'\nversion number '101' of stream data is newer than version number '100' of class" );

    const ScratchDir dirL;
    // The same version is now read from a file, because the message then names the file instead of
    // speaking of stream data.
    const std::string fileL = dirL.put( "newer.txt", "ezq_Point 1.01\nx = 1\ny = 2\n" );
    ezq_Point pointL;
    EXPECT_EQ( errorText( [ & ] { pointL.readFile( fileL.c_str() ); } ),
               "ert_Error int32 ebs_version( ebs_InStream& inA, const ebs_ClassId& cidA, int32 versionA ):\nreading file '" +
                   fileL + "' into class 'ezq_Point'\nversion number '101' of file is newer than version number '100' of class" );
}

TEST_F( ObjectTest, VersionNumbersThatDoNotFitAreParseErrors )
{
    // After multiplying by 100 the values must fit into int32. 21474837 becomes 2147483700, just
    // beyond the limit of 2147483647, and the other two overflow by far in either direction.
    for( const char* textL : { "1e300", "-1e300", "21474837" } )
    {
        esm_InMemStream inL = textStream( textL );
        EXPECT_EQ( errorText( [ & ] { ebs_version( inL, ezq_Point::staticClassId(), 100 ); } ),
                   "ert_Error esm_InStream parse error in line 1:\nint32 ebs_version( ebs_InStream& inA, const ebs_ClassId& "
                   "cidA, int32 versionA ):\ninvalid version number of class 'ezq_Point'\n" )
            << textL;
    }
}

TEST_F( ObjectTest, CloneIsAnIndependentCopyOwnedByItsPointer )
{
    const ezq_Point pointL( 5, 6 );
    // The returned pointer is the clone's only holder, hence the reference count of 1.
    ebs_ObjectPtr cloneL = pointL.clone();
    ASSERT_FALSE( cloneL.isNull() );
    EXPECT_EQ( cloneL->refCount(), 1 );
    EXPECT_TRUE( *cloneL == pointL );
    // Changing the clone must leave the original at 5, which would fail if the two shared their
    // data.
    static_cast< ezq_Point& >( *cloneL ).xE = 9;
    EXPECT_EQ( pointL.xE, 5 );
    // Cloning creates the new object from its class id through ebs_create(), so a class that
    // cannot be created, such as the base, cannot be cloned either.
    EXPECT_EQ( errorText( [] { ebs_Object().clone(); } ),
               "ert_Error ebs_Object* ebs_create( uint32 classIdA ): creation of class 'ebs_Object' is disabled or not "
               "implemented" );
}

TEST_F( ObjectTest, AssignmentChecksTheClass )
{
    ezq_Label labelL;
    labelL.xE = 4;
    ezq_Point pointL;
    pointL = static_cast< const ebs_Object& >( labelL ); // derived: accepted
    EXPECT_EQ( pointL.xE, 4 );
    ezq_Holder holderL;
    // A holder is not derived from a point, so the run-time class test throws. The cast to the
    // base selects the assignment that performs this test.
    EXPECT_EQ( errorText( [ & ] { pointL = static_cast< const ebs_Object& >( holderL ); } ),
               "ert_Error ebs_Object& ezq_Point::operator=( const ebs_Object& objectA ): cannot convert class 'ezq_Holder&' "
               "into 'ezq_Point&'" );
    // The relation runs one way: a label is a point, but a point is not a label.
    EXPECT_TRUE( labelL.isA( ezq_Point::staticClassId() ) );
    EXPECT_FALSE( pointL.isA( ezq_Label::staticClassId() ) );
    // The base comparison: the same class id.
    EXPECT_TRUE( ebs_Object() == ebs_Object() );
    // Both have x = 4 after the assignment, yet they are unequal because their classes differ.
    EXPECT_FALSE( static_cast< const ebs_Object& >( pointL ) == static_cast< const ebs_Object& >( labelL ) );
}

TEST_F( ObjectTest, WriteFileAndReadFile )
{
    const ScratchDir dirL;
    const std::string fileL = dirL.name( "point.bin" );
    const ezq_Point pointL( -1, 77 );
    pointL.writeFile( fileL.c_str(), esm_IO_BINARY );
    ezq_Point readL;
    // No mode is passed for reading: the file was written in binary and has to be recognised from
    // its contents.
    readL.readFile( fileL.c_str() );
    EXPECT_TRUE( readL == pointL );
    // With the file gone, the same call must report a missing file and not leave readL silently
    // unchanged.
    std::remove( fileL.c_str() );
    EXPECT_NE( errorText( [ & ] { readL.readFile( fileL.c_str() ); } ).find( "esm_NotFoundError" ), std::string::npos );
}

TEST_F( ObjectTest, NestingDepthIsLimited )
{
    // Builds the text in a loop, one holder header per level with its child reference left open,
    // and NULL closing the innermost. Two levels give a holder whose child is a holder without a
    // child.
    auto nestedL = []( int levelsA ) {
        std::string textL;
        for( int iL = 0; iL < levelsA; ++iL ) textL += "ezq_Holder 1.00 child = ebs_ObjectFRef to ";
        textL += "NULL ";
        return textL;
    };
    // Forty levels stay below the limit of 128, so ordinary nesting must still be read.
    const std::string okL = nestedL( 40 );
    esm_InMemStream okInL( okL.data(), int64( okL.size() ), esm_IO_ASCII );
    ezq_Holder holderL;
    EXPECT_EQ( errorText( [ & ] { okInL >> holderL; } ), "(no error)" );

    // At 100000 levels the read has to stop with an error. Without a limit, reading that goes one
    // call deeper per level could exhaust the call stack and end the process.
    const std::string deepL = nestedL( 100000 );
    esm_InMemStream deepInL( deepL.data(), int64( deepL.size() ), esm_IO_ASCII );
    EXPECT_NE( errorText( [ & ] { deepInL >> holderL; } ).find( "objects are nested deeper than 128 levels" ),
               std::string::npos );
}
