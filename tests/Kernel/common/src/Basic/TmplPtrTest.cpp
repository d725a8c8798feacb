/*
 * Checks the counting of ert_TmplPtr with an object that records its own deletion. A new object
 * starts with a count of 1 that belongs to its creator; once decRefCount() gives that up, the
 * pointers are the only owners and the last one to let go deletes the object. An object on the
 * stack keeps its creator's count, so pointers cannot bring it to zero.
 */
#include "Basic/TmplPtr.h"

#include <gtest/gtest.h>

namespace
{

// The static tally can still be read after the object is gone; tests set it to 0 before they
// start.
struct Counted : public virtual ert_RefCounter
{
    static int deletedS;
    ~Counted() override { ++deletedS; }
};
int Counted::deletedS = 0;

} // namespace

TEST( TmplPtrTest, LastReleaseDeletesAnObjectGivenUpByItsCreator )
{
    Counted::deletedS = 0;
    Counted* objectL = new Counted;
    // The count is now 0, yet the object lives on: decRefCount() alone does not delete.
    objectL->decRefCount(); // the creation rule: the pointers become the only owners
    {
        ert_TmplPtr< Counted > firstL( objectL );
        EXPECT_EQ( objectL->refCount(), 1 );
        {
            ert_TmplPtr< Counted > secondL( firstL );
            EXPECT_EQ( objectL->refCount(), 2 );
        }
        EXPECT_EQ( Counted::deletedS, 0 );
    }
    EXPECT_EQ( Counted::deletedS, 1 );
}

TEST( TmplPtrTest, SelfAssignmentAndAliasesKeepTheCount )
{
    Counted::deletedS = 0;
    Counted* objectL = new Counted;
    objectL->decRefCount();
    ert_TmplPtr< Counted > firstL( objectL );
    ert_TmplPtr< Counted > secondL( objectL );
    // Each assignment gives up one count and takes one on the same object, so the sum must stay at
    // 2.
    firstL = firstL;
    EXPECT_EQ( objectL->refCount(), 2 );
    firstL = secondL;
    EXPECT_EQ( objectL->refCount(), 2 );
    firstL.assign( objectL );
    EXPECT_EQ( objectL->refCount(), 2 );
    EXPECT_EQ( Counted::deletedS, 0 );
    firstL.release();
    EXPECT_TRUE( firstL.isNull() );
    EXPECT_EQ( objectL->refCount(), 1 );
    // Assigning an empty pointer gives up the last count and thereby deletes the object.
    secondL = ert_TmplPtr< Counted >();
    EXPECT_EQ( Counted::deletedS, 1 );
}

TEST( TmplPtrTest, StackObjectIsNeverDeleted )
{
    Counted::deletedS = 0;
    {
        Counted localL;
        {
            ert_TmplPtr< Counted > ptrL( &localL );
            ert_TmplPtr< Counted > otherL;
            otherL = ptrL;
            // One count belongs to the creator and one to each of the two pointers.
            EXPECT_EQ( localL.refCount(), 3 );
        }
        EXPECT_EQ( localL.refCount(), 1 );
        EXPECT_EQ( Counted::deletedS, 0 );
    }
    EXPECT_EQ( Counted::deletedS, 1 ); // only by its own scope
}

// The one helper for "make a counted object and hold it": the pointer is the
// only owner, and the object is counted where every kernel allocation is.
TEST( TmplPtrTest, HoldNewMakesThePointerTheOnlyOwner )
{
    Counted::deletedS = 0;
    const int64 beforeL = ert_blockAllocations();
    {
        ert_TmplPtr< Counted > ptrL;
        Counted& objectL = ert_holdNew< Counted >( ptrL );
        EXPECT_EQ( &objectL, ptrL.ptr() );
        EXPECT_EQ( objectL.refCount(), 1 );
        EXPECT_EQ( ert_blockAllocations() - beforeL, 1 );
        ert_TmplPtr< Counted > otherL;
        // adopt() takes over the creator's count and leaves 1; holding the object in the usual way
        // would add another and make it 2.
        otherL.adopt( new Counted );
        EXPECT_EQ( otherL->refCount(), 1 );
    }
    EXPECT_EQ( Counted::deletedS, 2 );
}
