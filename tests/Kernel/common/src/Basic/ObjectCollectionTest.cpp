/*
 * Checks the object array through what a caller can observe: comparison, the text and binary
 * stored forms, reading with false or missing counts, access by index and by class, cloning
 * against sharing, and growth. The fixture runs testObjectsInit before each test; makeArr then
 * builds small arrays from a list of integers, and xOf reads an element's x back. Many tests
 * compare addresses, because that is how a clone is told from a shared object or from one assigned
 * in place. The round trips write an array, read it into a fresh one and compare both the elements
 * and the rewritten data.
 */
#include "Basic/ObjectCollection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Basic/Memory.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectList.h"
#include "Basic/ObjectPtr.h"
#include "Basic/ObjectStack.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/Pipes.h"
#include "support/TestObjects.h"
#include "support/WarningCapture.h"

namespace
{

class ObjectArrTest : public ::testing::Test
{
protected:
    void SetUp() override { testObjectsInit(); }
};



// Two points at 0 and an empty element at 1... as the test needs.
ebs_ObjectArr makeArr( std::initializer_list< int > xsA )
{
    ebs_ObjectArr arrL;
    for( int xL : xsA )
    {
        // append() adds an empty element and returns a reference to it, so a negative number
        // simply leaves the element empty. { 1, -1 } gives the point (1, 1) followed by an empty
        // element.
        ebs_ObjectRef& refL = arrL.append();
        if( xL >= 0 ) refL = ezq_Point( xL, xL );
    }
    return arrL;
}

int32 xOf( const ebs_ObjectCollection& collA, int32 indexA )
{
    // The cast is unchecked, so the element must hold an ezq_Point or a class derived from it,
    // such as ezq_Label.
    return static_cast< const ezq_Point& >( collA.object( indexA ) ).xE;
}

} // namespace

// Both sides are built separately and share no object, so equality here means equal content in
// equal order, with equal sizes. Two empty elements match each other, but an empty one never
// matches a point.
TEST_F( ObjectArrTest, EqualityComparesElementsAsReferences )
{
    EXPECT_TRUE( asObject( makeArr( { 1, 2 } ) ) == asObject( makeArr( { 1, 2 } ) ) );
    EXPECT_FALSE( asObject( makeArr( { 1, 2 } ) ) == asObject( makeArr( { 1, 3 } ) ) );
    EXPECT_FALSE( asObject( makeArr( { 1 } ) ) == asObject( makeArr( { 1, 2 } ) ) );
    EXPECT_TRUE( asObject( makeArr( { 1, -1 } ) ) == asObject( makeArr( { 1, -1 } ) ) ); // empty in both
    EXPECT_FALSE( asObject( makeArr( { 1, -1 } ) ) == asObject( makeArr( { 1, 2 } ) ) );
    ebs_ObjectList listL;
    listL.append() = ezq_Point( 1, 1 );
    // The same single point does not make an array equal to a list: the class of the container
    // counts as well.
    EXPECT_FALSE( asObject( makeArr( { 1 } ) ) == asObject( listL ) );
    EXPECT_TRUE( makeArr( { 1 } ).operator!=( listL ) );
}

TEST_F( ObjectArrTest, TheThreeTextFormsReadTheSameArray )
{
    // A count, a pair of braces and a closing end_of_list are three ways to mark where the
    // elements stop. An element may stand bare or behind "ebs_ObjectRef to", and NULL stands for
    // an empty one.
    const char* formsL[] = {
        "ebs_ObjectArr size = 2\nezq_Point 1.00 x = 1 y = 1\nNULL\n",
        "ebs_ObjectArr { ezq_Point 1.00 x = 1 y = 1 NULL }",
        "ebs_ObjectArr ezq_Point 1.00 x = 1 y = 1 ebs_ObjectRef to NULL end_of_list",
    };
    const ebs_ObjectArr expectL = makeArr( { 1, -1 } );
    for( const char* formL : formsL )
    {
        esm_InMemStream inL = textStream( formL );
        ebs_ObjectArr arrL;
        inL >> arrL;
        EXPECT_TRUE( asObject( arrL ) == asObject( expectL ) ) << formL;
    }
    // Text output puts the count first and the reference prefix before each element, so it matches
    // none of the three inputs letter by letter.
    EXPECT_EQ( writeToString( expectL, esm_IO_ASCII ),
               "ebs_ObjectArr size = 2\nebs_ObjectRef to ezq_Point 1.00\nx = 1\ny = 1\n\nebs_ObjectRef to NULL \n" );
}

TEST_F( ObjectArrTest, UnterminatedListEndsAtTheEndOfTheStreamWithAWarning )
{
    WarningCapture captureL;
    // The closing brace is left out on purpose. The element read so far is kept, and the reader
    // reports the missing brace as a warning instead of raising an error.
    esm_InMemStream inL = textStream( "ebs_ObjectArr { ezq_Point 1.00 x = 4 y = 4 " );
    ebs_ObjectArr arrL;
    inL >> arrL;
    ASSERT_EQ( arrL.size(), 1 );
    EXPECT_EQ( xOf( arrL, 0 ), 4 );
    ASSERT_EQ( WarningCapture::texts().size(), 1u );
    EXPECT_NE( WarningCapture::texts()[ 0 ].find( "'}' missing at the end" ), std::string::npos );
}

TEST_F( ObjectArrTest, BinaryRoundTripAndBadCounts )
{
    const ebs_ObjectArr arrL = makeArr( { 7, -1, 9 } );
    const std::string binL = writeToString( arrL, esm_IO_BINARY );
    // esm_IO_AUTO leaves it to the stream to find out that the data is binary.
    esm_InMemStream inL( binL.data(), int64( binL.size() ), esm_IO_AUTO );
    ebs_ObjectArr backL;
    inL >> backL;
    EXPECT_TRUE( asObject( backL ) == asObject( arrL ) );
    EXPECT_EQ( writeToString( backL, esm_IO_ASCII ), writeToString( arrL, esm_IO_ASCII ) );

    // A memory stream knows how many bytes are left, so a count can be judged against them. In the
    // second case a blank and NULL follow the number, which is 5 bytes for 2000000000 elements.
    const struct
    {
        const char* text;
        const char* cause;
    } badCountsL[] = {
        { "ebs_ObjectArr size = -1", "negative count -1" },
        { "ebs_ObjectArr size = 2000000000 NULL", "count 2000000000 exceeds the 5 bytes left in the stream" },
    };
    for( const auto& caseL : badCountsL )
    {
        esm_InMemStream badL = textStream( caseL.text );
        ebs_ObjectArr arr2L;
        EXPECT_EQ( errorText( [ & ] { badL >> arr2L; } ),
                   std::string( "ert_Error esm_InStream parse error in line 1:\nesm_InStream& ebs_ObjectArr::read( "
                                "esm_InStream& inA ):\n" ) +
                       caseL.cause + "\n" )
            << caseL.text;
    }
}

TEST_F( ObjectArrTest, ACountFromAStreamOfUnknownLengthSizesNothingBeforeTheElements )
{
    // Ten bytes asked for an array of 67108864 elements (1.5 GB) before the
    // end of the data showed the count to be false; the same count inside
    // an object stack, which holds its slots in an array.
    const std::string arrL = header( ebs_ID_OBJECT_ARR ) + le( int32( 0x4000000 ) );
    // The stack announces 100 slots and its first element is the array with the false count, so
    // that count is met while the outer read is still under way.
    const std::string stackL = header( ebs_ID_OBJECT_STACK ) + le( int32( 100 ) ) + arrL;
    for( const std::string& bytesL : { arrL, stackL } )
    {
        PipeStream inL( bytesL );
        // The level in use is noted and the peak reset before the load, so the difference below is
        // what this load added at its highest point. The bound of 1 << 20 is 1048576 bytes, far
        // below the room the full count would take.
        const int64 baseL = ert_blockBytes();
        ert_resetPeakBlockBytes();
        ebs_ObjectPtr objectL;
        // The load still has to fail, but only where the first element is missing and no class ID
        // can be read.
        EXPECT_NE( errorText( [ & ] { objectL.load( *inL ); } ).find( "Could not detect class ID" ), std::string::npos );
        EXPECT_LT( ert_peakBlockBytes() - baseL, 1 << 20 );
    }
}

TEST_F( ObjectArrTest, AStreamOfUnknownLengthReadsTheArrayAMemoryStreamReads )
{
    // More elements than the first block holds, some with objects.
    ebs_ObjectArr arrL;
    arrL.size( 5000 );
    // Indices 0, 7, 14 up to 4998 get a point, 715 in all, and the other 4285 elements stay empty.
    for( int32 iL = 0; iL < 5000; iL += 7 ) arrL[ iL ] = ezq_Point( iL, 1 );
    for( esm_IOType modeL : { esm_IO_BINARY, esm_IO_ASCII } )
    {
        const std::string bytesL = writeToString( arrL, modeL );
        PipeStream inL( bytesL );
        ebs_ObjectArr backL;
        *inL >> backL;
        EXPECT_TRUE( asObject( backL ) == asObject( arrL ) );
        // The capacity must end at exactly the element count, with no spare room left over from
        // growing during the read.
        EXPECT_EQ( backL.capacity(), 5000 );
        EXPECT_EQ( writeToString( backL, modeL ), bytesL );
    }
}

// An object of the same class is assigned into the one already held, so pointers to it stay valid.
// An object of another class replaces it with a clone, and pointers to the old one must not be
// used afterwards.
TEST_F( ObjectArrTest, SetKeepsIdentityForTheSameClass )
{
    ebs_ObjectArr arrL = makeArr( { 1 } );
    const ebs_Object* beforeL = &arrL.object( 0 );
    arrL.set( 0, ezq_Point( 5, 5 ) );
    EXPECT_EQ( &arrL.object( 0 ), beforeL );
    EXPECT_EQ( xOf( arrL, 0 ), 5 );
    ezq_Label labelL;
    labelL.xE = 6;
    arrL.set( 0, labelL );
    EXPECT_NE( &arrL.object( 0 ), beforeL );
    EXPECT_EQ( arrL.classId( 0 ).id(), testLabelId );
    // The array holds its own copy of the label; the local labelL is not taken over.
    EXPECT_NE( &arrL.object( 0 ), static_cast< const ebs_Object* >( &labelL ) );
    EXPECT_THROW( arrL.set( 3, labelL ), ert_RangeError );
}

// The elements are a point, an empty one, a label and a point. The second argument of index()
// counts matches from 0 and skips empty elements, and a search that finds nothing returns the
// size, here 4.
TEST_F( ObjectArrTest, IndexAndCountByClass )
{
    ebs_ObjectArr arrL;
    arrL.append() = ezq_Point( 0, 0 );
    arrL.append();
    arrL.append() = ezq_Label();
    arrL.append() = ezq_Point( 3, 3 );
    EXPECT_EQ( arrL.index( ezq_Point::staticClassId(), 1 ), 2 ); // the label derives from the point
    EXPECT_EQ( arrL.index( ezq_Label::staticClassId(), 1 ), 4 );
    EXPECT_EQ( arrL.count( ezq_Point::staticClassId() ), 3 );
    EXPECT_EQ( arrL.count( ebs_ObjectArr::staticClassId() ), 0 );
    // objectPtr() answers an empty element with a null pointer, where object() raises an error.
    // Code that may meet empty elements has to use the former.
    EXPECT_TRUE( arrL.objectPtr( 1 ).isNull() );
    EXPECT_NE( errorText( [ & ] { arrL.object( 1 ); } ).find( "holds no object" ), std::string::npos );
    EXPECT_THROW( arrL.object( 4 ), ert_RangeError );
    // Searching for a given object is not available in the array, although the list offers it; the
    // error names the class that lacks it.
    EXPECT_EQ( errorText( [ & ] { arrL.index( ezq_Point( 0, 0 ) ); } ),
               "ert_NotImplementedError int32 ebs_ObjectCollection::index( const ebs_Object& ) const: function is not "
               "implemented in ebs_ObjectArr" );
}

TEST_F( ObjectArrTest, AssignmentClonesAppendAndAssignShare )
{
    ebs_ObjectArr arrL = makeArr( { 1, 2, 3, 4 } );
    ebs_ObjectArr copyL;
    copyL = arrL;
    EXPECT_NE( &copyL.object( 0 ), &arrL.object( 0 ) );

    ebs_ObjectArr sharedL;
    // The second argument chooses between sharing and cloning: with 1 both arrays refer to the
    // same objects, with 0 each object is cloned.
    sharedL.assign( arrL, 1 );
    EXPECT_EQ( &sharedL.object( 2 ), &arrL.object( 2 ) );
    ebs_ObjectArr clonedL;
    clonedL.assign( arrL, 0 );
    EXPECT_NE( &clonedL.object( 2 ), &arrL.object( 2 ) );
    clonedL.assign( arrL, 5 );
    EXPECT_EQ( clonedL.size(), 4 );

    // A full array of capacity 4 doubles and keeps its objects.
    ASSERT_EQ( arrL.capacity(), 4 );
    const ebs_Object* firstL = &arrL.object( 0 );
    // Appending to a full array clears the exact-size flag, and the capacity goes from 4 to 8. The
    // unchanged address of element 0 shows that growing moves the references and does not clone
    // the objects.
    arrL.exactSize( true );
    arrL.append();
    EXPECT_FALSE( arrL.exactSize() );
    EXPECT_EQ( arrL.capacity(), 8 );
    EXPECT_EQ( &arrL.object( 0 ), firstL );
    EXPECT_EQ( xOf( arrL, 3 ), 4 );
}

TEST_F( ObjectArrTest, GrowingBackNeverResurrectsObjects )
{
    ebs_ObjectArr arrL = makeArr( { 1, 2, 3 } );
    // The held pointer and the array make two references. It keeps the object alive after
    // shrinking, so its count can show that the array gave up its own reference.
    ebs_ObjectPtr heldL = arrL.objectPtr( 2 );
    EXPECT_EQ( heldL->refCount(), 2 );
    arrL.size( 1 );
    EXPECT_EQ( heldL->refCount(), 1 ); // the array let go
    // The elements that come back are empty, even though the object once at index 2 still exists
    // through heldL.
    arrL.size( 3 );
    EXPECT_TRUE( arrL.objectPtr( 1 ).isNull() );
    EXPECT_TRUE( arrL.objectPtr( 2 ).isNull() );
}

TEST_F( ObjectArrTest, CopyRebuildsByClassAndConversionErrors )
{
    ebs_ObjectArr arrL;
    arrL.append() = ezq_Label();
    arrL.append();
    ebs_ObjectArr copyL;
    // copy() gives each element an object of the source element's class, so the label stays a
    // label, and an empty element stays empty.
    copyL.copy( arrL );
    EXPECT_EQ( copyL.classId( 0 ).id(), testLabelId );
    EXPECT_TRUE( copyL.objectPtr( 1 ).isNull() );
    EXPECT_EQ( errorText( [ & ] { copyL.copy( ezq_Point() ); } ),
               "ert_Error ebs_Object& ebs_ObjectArr::copy( const ebs_Object& objectA ): cannot convert class 'ezq_Point&' "
               "into 'ebs_ObjectArr&'" );
    // The same refusal as for copy(), but the message names operator=, so the two entry points can
    // be told apart in an error text.
    EXPECT_EQ( errorText( [ & ] { copyL = asObject( ezq_Point() ); } ),
               "ert_Error ebs_Object& ebs_ObjectArr::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ezq_Point&' into 'ebs_ObjectArr&'" );
    ebs_ObjectList listL;
    listL.append() = ezq_Point( 8, 8 );
    // Any list of objects can be assigned to an array; its objects are cloned, not shared.
    copyL = asObject( listL );
    EXPECT_EQ( copyL.size(), 1 );
    EXPECT_NE( &copyL.object( 0 ), &listL.object( 0 ) );
}

TEST_F( ObjectArrTest, CreateGivesEveryElementANewObject )
{
    ebs_ObjectArr arrL;
    arrL.size( 3 );
    arrL.create( ezq_Label::staticClassId() );
    EXPECT_EQ( arrL.count( ezq_Label::staticClassId() ), 3 );
    EXPECT_NE( &arrL.object( 0 ), &arrL.object( 1 ) );
    // free() gives back the storage as well as the elements, so the capacity drops to 0 too.
    arrL.free();
    EXPECT_EQ( arrL.size(), 0 );
    EXPECT_EQ( arrL.capacity(), 0 );
}
