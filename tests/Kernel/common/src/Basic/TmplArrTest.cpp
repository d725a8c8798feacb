/*
 * Checks the storage rules of ert_TmplArr: when a block is kept, regrown, copied, wrapped or
 * freed, and what becomes of the elements. Size and capacity are separate, and shrinking lowers
 * only the size unless exactSize is on. Tracked reports through static members how class elements
 * are built and destroyed. ert_blockAllocations() is a running total, so tests compare it before
 * and after a step.
 */
#include "Basic/TmplArr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Basic/Memory.h"
#include "Basic/String.h"
#include "support/ErrorText.h"

namespace
{

// Counts constructions and destructions of a class element.
struct Tracked
{
    // Objects alive at the moment. It is static and outlasts a test, so a test sets it to 0 first.
    static int liveS;
    // One digit for each destroyed object, in the order of destruction; tags must stay within 0 to
    // 9 to remain digits.
    static std::string destroyedS;
    Tracked() : tagE( 0 ) { ++liveS; }
    Tracked( const Tracked& otherA ) : tagE( otherA.tagE ) { ++liveS; }
    // Leaves liveS alone, since assignment creates no object.
    Tracked& operator=( const Tracked& otherA )
    {
        tagE = otherA.tagE;
        return *this;
    }
    ~Tracked()
    {
        --liveS;
        destroyedS += char( '0' + tagE );
    }
    int tagE;
};
int Tracked::liveS = 0;
std::string Tracked::destroyedS;

} // namespace

TEST( TmplArrTest, ShrinkKeepsBlockUnlessExactSize )
{
    ert_TmplArr< int32 > arrL;
    arrL.size( 10 );
    int32* blockL = arrL.data();
    arrL.size( 0 );
    EXPECT_EQ( arrL.size(), 0 );
    EXPECT_EQ( arrL.capacity(), 10 );
    EXPECT_EQ( arrL.data(), blockL );

    ert_TmplArr< int32 > exactL;
    // The flag has to be set before the shrink it is meant to affect; it also survives the release
    // of the block.
    exactL.exactSize( true );
    exactL.size( 10 );
    exactL.size( 0 );
    EXPECT_EQ( exactL.data(), nullptr );
    EXPECT_EQ( exactL.capacity(), 0 );
    EXPECT_TRUE( exactL.exactSize() );
}

TEST( TmplArrTest, GrowingBackWithinCapacityShowsOldElements )
{
    ert_TmplArr< int32 > arrL;
    arrL.size( 4 );
    for( int32 iL = 0; iL < 4; ++iL ) arrL[ iL ] = iL + 1;
    // Elements 2 and 3 stay in the block. Growing back to 4 fits the capacity, so the old value 4
    // reappears at index 3; nothing is reset.
    arrL.size( 2 );
    arrL.size( 4 );
    EXPECT_EQ( arrL[ 3 ], 4 );
}

TEST( TmplArrTest, GrowWithKeepCopiesFirstElements )
{
    ert_TmplArr< ebs_String > arrL;
    arrL.size( 2 );
    arrL[ 0 ] = "a";
    arrL[ 1 ] = "b";
    // The second argument asks to keep the elements. The capacity becomes exactly 5, since size()
    // does not round up.
    arrL.size( 5, true );
    EXPECT_EQ( arrL.capacity(), 5 );
    EXPECT_TRUE( arrL[ 0 ] == "a" );
    EXPECT_TRUE( arrL[ 1 ] == "b" );
    EXPECT_TRUE( arrL[ 4 ] == "" ); // class elements are default-constructed
    EXPECT_TRUE( arrL.ownsData() );

    arrL.size( 7 ); // without keep: old storage released first
    EXPECT_TRUE( arrL[ 0 ] == "" );
}

TEST( TmplArrTest, ClassElementsAreDestroyedLastToFirst )
{
    Tracked::liveS = 0;
    Tracked::destroyedS.clear();
    {
        ert_TmplArr< Tracked > arrL;
        arrL.size( 3 );
        EXPECT_EQ( Tracked::liveS, 3 );
        for( int32 iL = 0; iL < 3; ++iL ) arrL[ iL ].tagE = iL + 1;
    }
    EXPECT_EQ( Tracked::liveS, 0 );
    EXPECT_EQ( Tracked::destroyedS, "321" );
}

TEST( TmplArrTest, NegativeSizeIsARangeError )
{
    ert_TmplArr< int32 > arrL;
    arrL.size( 3 );
    // The refusal must come before any change, so size and capacity are still 3 afterwards.
    EXPECT_THROW( arrL.size( -1 ), ert_RangeError );
    EXPECT_EQ( arrL.size(), 3 );
    EXPECT_EQ( arrL.capacity(), 3 );
}

TEST( TmplArrTest, ByteCountBeyondAddressSpaceFailsWithMessage )
{
    // An element so large that 1024 of them do not fit the address space.
    struct Huge
    {
        // With a 64-bit ptrdiff_t this is 2^54 - 1 bytes, so 1024 elements take 2^64 - 1024: still
        // a valid size_t, but about twice the largest possible object. A check for size_t overflow
        // alone would not notice.
        char bytes[ PTRDIFF_MAX / 512 ];
    };
    ert_TmplArr< Huge > arrL;
    try
    {
        arrL.size( 1024 );
        FAIL() << "no error";
    }
    catch( const ert_Error& errorL )
    {
        const std::string expectL = "ert_Error void ert_TmplArr<Type>::size( int32 sizeA ):\nFailed to allocate 1024 units of " +
                                    std::to_string( int32( sizeof( Huge ) ) ) + " bytes\n";
        EXPECT_EQ( std::string( errorL.message() ), expectL );
    }
    EXPECT_EQ( arrL.size(), 0 );
    EXPECT_EQ( arrL.data(), nullptr );
}

TEST( TmplArrTest, FailedAllocationWithKeepLeavesArrayUnchanged )
{
    struct Huge
    {
        char bytes[ PTRDIFF_MAX / 512 ];
    };
    ert_TmplArr< Huge > arrL;
    // Here 2000 elements need nearly twice 2^64 bytes with 64-bit sizes, so the product itself
    // overflows size_t.
    EXPECT_THROW( arrL.size( 2000, true ), ert_Error );
    EXPECT_EQ( arrL.size(), 0 );
}

TEST( TmplArrTest, CopiesAreDeep )
{
    ert_TmplArr< int32 > arrL;
    arrL.size( 3 );
    arrL[ 0 ] = 7;
    ert_TmplArr< int32 > copyL( arrL );
    EXPECT_NE( copyL.data(), arrL.data() );
    copyL[ 0 ] = 8;
    EXPECT_EQ( arrL[ 0 ], 7 );
    ert_TmplArr< int32 > assignedL;
    assignedL = arrL;
    EXPECT_EQ( assignedL.size(), 3 );
    EXPECT_EQ( assignedL[ 0 ], 7 );
    // Self-assignment must not release the block before copying from it.
    assignedL = assignedL;
    EXPECT_EQ( assignedL[ 0 ], 7 );
}

TEST( TmplArrTest, WrapsForeignMemoryWithoutFreeingIt )
{
    int32 blockL[ 4 ] = { 1, 2, 3, 4 };
    {
        ert_TmplArr< int32 > arrL;
        // The array only points at the local block, so neither growing, release() nor the
        // destructor may free it.
        arrL.wrap( blockL, 4 );
        EXPECT_FALSE( arrL.ownsData() );
        EXPECT_EQ( arrL[ 2 ], 3 );
        arrL.size( 2 ); // within the capacity: still wrapping
        EXPECT_EQ( arrL.data(), blockL );
        // 8 exceeds the wrapped capacity of 4, so the two elements in use move to a block of the
        // array's own.
        arrL.size( 8, true ); // beyond: switches to owning, keeps elements
        EXPECT_TRUE( arrL.ownsData() );
        EXPECT_NE( arrL.data(), blockL );
        EXPECT_EQ( arrL[ 1 ], 2 );
        // The array owns a block at this point and must let go of it before it points at foreign
        // memory again.
        arrL.wrap( blockL, 4 );
        arrL.release();
        EXPECT_EQ( arrL.data(), nullptr );
    }
    EXPECT_EQ( blockL[ 3 ], 4 ); // untouched
}

TEST( TmplArrTest, GrownCapacityDoublesWithinTheInt32Range )
{
    // The result is the largest of twice the capacity, the needed count and the minimum, capped at
    // INT32_MAX: 4 and 5 give 8, while 4 and 100 give 100. Doubling 1073741824 gives 2^31, one too
    // many, so the cap applies. needed is an int64 so that a count beyond the int32 range can be
    // passed at all.
    const struct
    {
        int32 capacity;
        int64 needed;
        int32 minimum;
        int32 grown;
    } casesL[] = {
        { 0, 1, 1, 1 },
        { 1, 2, 1, 2 },
        { 4, 5, 1, 8 },
        { 4, 100, 1, 100 },
        { 0, 1, 32, 32 },
        { 1073741824, 1073741825, 1, INT32_MAX },
        { INT32_MAX - 1, INT32_MAX, 1, INT32_MAX },
    };
    for( const auto& caseL : casesL )
        EXPECT_EQ( ert_grownCapacity( caseL.capacity, caseL.needed, caseL.minimum, "sig" ), caseL.grown )
            << caseL.capacity << " " << caseL.needed;
    // One element more than INT32_MAX cannot be capped and is an error; the signature passed in
    // heads the message.
    EXPECT_EQ( errorText( [] { ert_grownCapacity( INT32_MAX, int64( INT32_MAX ) + 1, 1, "void f()" ); } ),
               "ert_RangeError void f():\na block of 2147483648 elements cannot be represented" );
}

// Plain and class blocks alike come from the one counted place.
TEST( TmplArrTest, EveryBlockIsCounted )
{
    ert_TmplArr< int32 > plainL;
    ert_TmplArr< ebs_String > stringsL;
    int64 beforeL = ert_blockAllocations();
    plainL.size( 10 );
    EXPECT_EQ( ert_blockAllocations() - beforeL, 1 );
    beforeL = ert_blockAllocations();
    stringsL.size( 3 ); // the block, then each empty string's own block
    EXPECT_EQ( ert_blockAllocations() - beforeL, 4 );
    beforeL = ert_blockAllocations();
    plainL.size( 5 );
    // 8 lies within the capacity of 10 that survived the shrink, so nothing is allocated.
    plainL.reserve( 8 );
    EXPECT_EQ( ert_blockAllocations() - beforeL, 0 );
    plainL.reserveOneMore( "sig" );
    EXPECT_EQ( ert_blockAllocations() - beforeL, 0 ); // 5 of 10 in use
}
