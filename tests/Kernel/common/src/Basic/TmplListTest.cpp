/*
 * Tests ert_TmplList, a circular doubly linked list that is addressed by index and has a cursor.
 * Inserting puts the cursor on the new element and removing puts it on the follower, so the tests
 * ask for cursorIndex() after such steps. The last test links ert_TmplListElement objects
 * directly, without a list around them.
 */
#include "Basic/TmplList.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Writes a comma after each element, the last one included, so 1 and 2 give "1,2,".
std::string contents( ert_TmplList< int32 >& listA )
{
    std::string outL;
    for( int32 iL = 0; iL < listA.count(); ++iL ) outL += std::to_string( listA[ iL ] ) + ",";
    return outL;
}

} // namespace

TEST( TmplListTest, InsertAtFrontMiddleAndEnd )
{
    ert_TmplList< int32 > listL;
    listL.insert( 0, 2 ); // empty list: the element becomes the first
    EXPECT_EQ( listL.cursorIndex(), 0 );
    // In a circle the gap before the first element is also the gap behind the last. Only the
    // choice of the first element tells insert( 0 ) from an append.
    listL.insert( 0, 1 ); // in front: becomes the first
    EXPECT_EQ( listL.first()->value(), 1 );
    listL.insert( 2, 4 ); // index count: appends
    EXPECT_EQ( listL.cursorIndex(), 2 );
    listL.insert( 2, 3 );
    EXPECT_EQ( listL.cursorIndex(), 2 );
    EXPECT_EQ( contents( listL ), "1,2,3,4," );
    // The circle: the last element's next is the first.
    EXPECT_EQ( listL.first()->prev()->value(), 4 );
    EXPECT_EQ( listL.first()->prev()->next(), listL.first() );
}

TEST( TmplListTest, RemoveMovesCursorToFollower )
{
    ert_TmplList< int32 > listL;
    for( int32 iL = 0; iL < 4; ++iL ) listL.append( iL );
    // From 0,1,2,3 this leaves 0,2,3, so index 1 now shows the value 2.
    listL.remove( 1 );
    EXPECT_EQ( listL.cursorIndex(), 1 );
    EXPECT_EQ( listL[ 1 ], 2 );
    listL.remove( 2 ); // the last element: cursor goes to the first
    EXPECT_EQ( listL.cursorIndex(), 0 );
    listL.remove( 0 ); // the follower becomes the first
    EXPECT_EQ( listL.first()->value(), 2 );
    listL.remove( 5 );  // out of range: nothing
    listL.remove( -1 ); // out of range: nothing
    EXPECT_EQ( listL.count(), 1 );
    // Removing the only element has to clear the first pointer too, as no follower is left.
    listL.remove( 0 );
    EXPECT_EQ( listL.count(), 0 );
    EXPECT_EQ( listL.first(), nullptr );
    EXPECT_EQ( listL.cursorIndex(), 0 );
}

TEST( TmplListTest, SeekWalksFromAnyPosition )
{
    ert_TmplList< int32 > listL;
    for( int32 iL = 0; iL < 100; ++iL ) listL.append( iL * 10 );
    // The order mixes long jumps, single steps both ways and both ends, so that a wrong start or
    // direction of the walk shows up.
    const int32 orderL[] = { 0, 99, 50, 51, 49, 1, 98, 0 };
    for( int32 indexL : orderL ) EXPECT_EQ( listL[ indexL ], indexL * 10 );
    listL.clear();
    EXPECT_EQ( listL.count(), 0 );
}

TEST( TmplListTest, CopyIsIndependent )
{
    ert_TmplList< int32 > listL;
    listL.append( 1 );
    listL.append( 2 );
    ert_TmplList< int32 > copyL( listL );
    copyL[ 0 ] = 9;
    EXPECT_EQ( contents( listL ), "1,2," );
    EXPECT_EQ( contents( copyL ), "9,2," );
}

TEST( TmplListTest, LinkFrontRefusesLinkedElement )
{
    ert_TmplListElement< int32 > aL, bL, cL;
    // Puts bL in front of aL; the two now form a circle.
    aL.linkFront( bL );
    EXPECT_EQ( aL.prev(), &bL );
    try
    {
        // Linking bL a second time would tear the circle it shares with aL, so it is refused.
        cL.linkFront( bL );
        FAIL() << "no error";
    }
    catch( const ert_Error& errorL )
    {
        EXPECT_STREQ( errorL.message(), "ert_Error void ert_TmplListElement<Type>::linkFront( ert_TmplListElement<Type>& "
                                        "listElementA ): listElementA is already part of a list" );
    }
    // A circle of two falls apart completely: aL would be left linked to itself alone, which
    // counts as free.
    bL.unlink();
    EXPECT_TRUE( bL.isFree() );
    EXPECT_TRUE( aL.isFree() );
}
