/*
 * Exercises an object set that keeps int32 ids in ascending order beside references to the objects
 * stored under them. The tests fill a set through add(), then look at it by id, by position, or
 * through its text and binary forms read back into a second set. Whole sets are compared through
 * asObject(), that is as ebs_Object, and the same route gives an assignment that differs from the
 * typed one. Expected failures mostly run inside errorText(), which returns the message, so a test
 * can go on to inspect what the failed call left behind.
 */
#include "Basic/ObjectSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Basic/MemStream.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/TestObjects.h"

namespace
{

class ObjectSetTest : public ::testing::Test
{
protected:
    // GoogleTest calls this before every test of the fixture, so testObjectsInit() has to tolerate
    // repeated calls in one process.
    void SetUp() override { testObjectsInit(); }
};

// The cast is unchecked: the caller must know that idA holds an ezq_Point. An id without an object
// does not get that far, because object() throws.
ezq_Point& pointAt( ebs_ObjectSet& setA, int32 idA )
{
    return static_cast< ezq_Point& >( setA.object( idA ) );
}

} // namespace

TEST_F( ObjectSetTest, IdsStaySortedAndTheTextFormListsThemInOrder )
{
    ebs_ObjectSet setL;
    // Added as 30, 10, 20 so that insertion order cannot pass for sorted order. The x values 3, 1,
    // 2 follow the ids and show that the objects move together with them.
    setL.add( 30 ) = ezq_Point( 3, 0 );
    setL.add( 10 ) = ezq_Point( 1, 0 );
    setL.add( 20 ) = ezq_Point( 2, 0 );
    ASSERT_EQ( setL.idArr().size(), 3 );
    EXPECT_EQ( setL.idArr()[ 0 ], 10 );
    EXPECT_EQ( setL.idArr()[ 2 ], 30 );
    EXPECT_EQ( pointAt( setL, 20 ).xE, 2 );
    // The index operator takes a position, not an id: position 0 is id 10, whose x is 1.
    EXPECT_EQ( static_cast< const ezq_Point& >( *setL[ 0 ].objectPtr() ).xE, 1 );
    const std::string textL = writeToString( setL, esm_IO_ASCII );
    // Only the beginning of the text is compared, up to the second id, which is enough to fix both
    // the layout of an element and the order.
    const std::string headL = "ebs_ObjectSet id = 10\nebs_ObjectRef to ezq_Point 1.00\nx = 1\ny = 0\n\nid = 20\n";
    EXPECT_EQ( textL.substr( 0, headL.size() ), headL );
    esm_InMemStream inL( textL.data(), int64( textL.size() ), esm_IO_AUTO );
    ebs_ObjectSet backL;
    inL >> backL;
    EXPECT_TRUE( asObject( backL ) == asObject( setL ) );
}

TEST_F( ObjectSetTest, DuplicateIdsAndAbsentIds )
{
    ebs_ObjectSet setL;
    setL.add( 5 );
    EXPECT_EQ( errorText( [ & ] { setL.add( 5 ); } ), "ert_Error int32 ebs_ObjectSet::addId( int32 idA ): id = 5 is already in use" );
    // For an id already present, set() returns the existing reference where add() throws, so the
    // size stays 1.
    EXPECT_EQ( &setL.set( 5 ), &setL.objectRef( 5 ) );
    EXPECT_EQ( setL.size(), 1 );
    EXPECT_EQ( errorText( [ & ] { setL.objectRef( 6 ); } ),
               "ert_Error ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '6' is not contained" );
    const ebs_ObjectSet& constL = setL;
    EXPECT_EQ( errorText( [ & ] { constL.objectRef( 6 ); } ),
               "ert_Error const ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ) const: id '6' is not contained" );
    // Id 5 is present but its reference is empty. object() reports that differently from an absent
    // id, for which the message is "is not contained".
    EXPECT_NE( errorText( [ & ] { setL.object( 5 ); } ).find( "holds no object" ), std::string::npos );
    EXPECT_THROW( setL.set( 7, ezq_Point() ), ert_Error );
    // Removing an absent id does nothing and raises no error.
    setL.remove( 9 );
    EXPECT_EQ( setL.size(), 1 );
    setL.remove( 5 );
    EXPECT_EQ( setL.size(), 0 );
    EXPECT_EQ( setL.idArr().size(), 0 );
    // The set is empty again here, so the clash can only come from the id repeated within the
    // text.
    esm_InMemStream repeatedL = textStream( "ebs_ObjectSet id = 1 NULL id = 1 NULL end_of_list" );
    EXPECT_NE( errorText( [ & ] { repeatedL >> setL; } ).find( "id = 1 is already in use" ), std::string::npos );
}

TEST_F( ObjectSetTest, TextIdsInAnyOrderReadAsAddingThemOneByOne )
{
    // Ids in random order were each inserted into the middle of the list.
    std::vector< int32 > idsL;
    // Gives 700 distinct ids from -1000 to 1097, so negative ids take part in the ordering too.
    for( int32 iL = 0; iL < 700; ++iL ) idsL.push_back( iL * 3 - 1000 );
    // The fixed seed repeats the same order on every run with a given standard library.
    std::shuffle( idsL.begin(), idsL.end(), std::mt19937( 11 ) );
    ebs_ObjectSet expectedL;
    std::string textL = "ebs_ObjectSet {\n";
    for( size_t iL = 0; iL < idsL.size(); ++iL )
    {
        // Even positions carry a point and odd ones an empty reference. The expected set is filled
        // in the same shuffled order, so both sets take the same steps.
        textL += "id = " + std::to_string( idsL[ iL ] ) + ( iL % 2 ? " NULL\n" : " ezq_Point 1.00 x = 1 y = 2\n" );
        if( iL % 2 == 0 ) expectedL.add( idsL[ iL ] ) = ezq_Point( 1, 2 );
        if( iL % 2 == 1 ) expectedL.add( idsL[ iL ] );
    }
    textL += "}";
    ebs_ObjectSet setL;
    esm_InMemStream inL = textStream( textL.c_str() );
    inL >> setL;
    EXPECT_TRUE( asObject( setL ) == asObject( expectedL ) );
    // Equal contents are not enough: reading must also leave the id array with the capacity that
    // single add() calls produce.
    EXPECT_EQ( setL.idArr().capacity(), expectedL.idArr().capacity() );
    EXPECT_EQ( writeToString( setL, esm_IO_ASCII ), writeToString( expectedL, esm_IO_ASCII ) );

    // A read that fails keeps, in id order, what it read before: up to a
    // repeated id, or with the element that failed left empty.
    const struct
    {
        const char* text;
        std::vector< int32 > ids;
        const char* cause;
    } failuresL[] = {
        { "ebs_ObjectSet id = 9 NULL id = 4 ezq_Point 1.00 x = 1 y = 1 id = 9 NULL", { 4, 9 }, "id = 9 is already in use" },
        { "ebs_ObjectSet id = 9 NULL id = 4 NULL id = 6 nonsense", { 4, 6, 9 }, "Could not detect class ID" },
    };
    // In the first text, 9 and 4 are stored before the second 9 is refused, leaving 4, 9. In the
    // second, 6 is already entered when its class word fails, leaving 4, 6, 9.
    for( const auto& caseL : failuresL )
    {
        ebs_ObjectSet failedL;
        esm_InMemStream failingL = textStream( caseL.text );
        EXPECT_NE( errorText( [ & ] { failingL >> failedL; } ).find( caseL.cause ), std::string::npos ) << caseL.text;
        EXPECT_EQ( std::vector< int32 >( failedL.idArr().begin(), failedL.idArr().end() ), caseL.ids );
        // The count must agree with the id array even after a failed read, so that no id is left
        // without its reference.
        EXPECT_EQ( failedL.count(), int32( caseL.ids.size() ) );
    }
}

TEST_F( ObjectSetTest, TypedAssignmentSharesObjectAssignmentCopies )
{
    ebs_ObjectSet aL;
    aL.add( 1 ) = ezq_Point( 1, 1 );
    ebs_ObjectSet sharedL;
    // Typed assignment takes over the references, so the change made to x through aL shows in
    // sharedL.
    sharedL = aL;
    pointAt( aL, 1 ).xE = 9;
    EXPECT_EQ( pointAt( sharedL, 1 ).xE, 9 );
    ebs_ObjectSet copiedL;
    // Assignment from an ebs_Object duplicates the points instead. The copy is taken while x is 9
    // and keeps 9 when the source goes on to 10.
    copiedL = asObject( aL );
    pointAt( aL, 1 ).xE = 10;
    EXPECT_EQ( pointAt( copiedL, 1 ).xE, 9 );
    EXPECT_EQ( errorText( [ & ] { copiedL = asObject( ezq_Point() ); } ),
               "ert_Error ebs_Object& ebs_ObjectSet::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ezq_Point&' into 'ebs_ObjectSet&'" );
}

TEST_F( ObjectSetTest, IdArrayGrowsInStepsOf64 )
{
    ebs_ObjectSet setL;
    for( int32 iL = 0; iL < 64; ++iL ) setL.add( iL );
    EXPECT_EQ( setL.idArr().capacity(), 64 );
    // The 65th id no longer fits into the first 64 places.
    setL.add( 1000 );
    EXPECT_EQ( setL.idArr().capacity(), 128 );
}

TEST_F( ObjectSetTest, BinaryModesDifferInTheCount )
{
    ebs_ObjectSet setL;
    setL.add( 4 ) = ezq_Point( 4, 4 );
    // Id 8 stays without an object so that both binary forms also have to carry an empty
    // reference.
    setL.add( 8 );
    const std::string mode3L = writeToString( setL, esm_IO_BINARY );
    const std::string mode4L = writeToString( setL, esm_IO_BINARY_2 );
    // Mode 3 carries the count (4 bytes) after the id array; mode 4 does not.
    EXPECT_EQ( mode3L.size(), mode4L.size() + 4 );
    for( const std::string& dataL : { mode3L, mode4L } )
    {
        // Automatic detection has to tell the two binary modes apart from the data alone.
        esm_InMemStream inL( dataL.data(), int64( dataL.size() ), esm_IO_AUTO );
        ebs_ObjectSet backL;
        inL >> backL;
        EXPECT_TRUE( asObject( backL ) == asObject( setL ) );
    }
}

TEST_F( ObjectSetTest, StoredIdsMustBeStrictlyAscending )
{
    esm_InMemStream inL = textStream( "ebs_ObjectSet id = 2 NULL id = 1 NULL end_of_list" );
    ebs_ObjectSet setL;
    inL >> setL; // text adds ids in any order
    const std::string binL = writeToString( setL, esm_IO_BINARY );
    std::string badL = binL;
    // Swap the two stored ids (after the set's header, the array's header and count).
    const size_t idsL = 6 + 6 + 4;
    // The ids were written sorted as 1, 2, low byte first, starting at offset 16. Both fit into
    // one byte, so exchanging bytes 16 and 20 is enough to store 2, 1.
    std::swap( badL[ idsL ], badL[ idsL + 4 ] );
    esm_InMemStream badInL( badL.data(), int64( badL.size() ), esm_IO_BINARY );
    EXPECT_NE( errorText( [ & ] { badInL >> setL; } ).find( "not strictly ascending" ), std::string::npos );
}

TEST_F( ObjectSetTest, EqualityNeedsTheSameIds )
{
    ebs_ObjectSet aL, bL;
    aL.add( 1 ) = ezq_Point( 1, 1 );
    bL.add( 2 ) = ezq_Point( 1, 1 );
    EXPECT_FALSE( asObject( aL ) == asObject( bL ) );
    bL.remove( 2 );
    // The same point now sits under the same id. Before that, only the ids 1 and 2 differed, which
    // was enough for inequality.
    bL.add( 1 ) = ezq_Point( 1, 1 );
    EXPECT_TRUE( asObject( aL ) == asObject( bL ) );
    // A default-constructed pointer is not null: it owns a new empty set and is its only holder.
    ebs_ObjectSetPtr ptrL;
    EXPECT_EQ( ptrL->size(), 0 );
    EXPECT_EQ( ptrL->refCount(), 1 );
}
