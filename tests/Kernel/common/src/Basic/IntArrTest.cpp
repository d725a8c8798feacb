/*
 * Checks sorting, searching, counting, intersecting and gathering on integer arrays against
 * results worked out by hand. A case builds its arrays from literal lists with ints(), runs the
 * operation, and turns the outcome into a std::vector with elements(), so that a mismatch prints
 * both lists. Calls expected to raise go through errorText(), which makes the error a string and
 * lets the exact wording be compared. The fixture initialises the kernel before each case; beyond
 * that the cases share no state and may run in any order.
 */
#include "Basic/TypedArr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/BinarySearch.h"
#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/HeapSort.h"

namespace
{

class IntArrTest : public ::testing::Test
{
protected:
    // Runs before each case, so when several cases share a process this depends on ebs_init()
    // accepting repeated calls.
    void SetUp() override { ebs_init(); }
};

// The size has to be set before the loop, because operator[] writes into elements that already
// exist. An empty list gives an array of size 0.
ebs_IntArr ints( std::initializer_list< int32 > valuesA )
{
    ebs_IntArr arrL;
    arrL.size( int32( valuesA.size() ) );
    int32 iL = 0;
    for( int32 vL : valuesA ) arrL[ iL++ ] = vL;
    return arrL;
}

// Takes the base template, to which ebs_IntArr converts. The result is a copy, so it stays valid
// when the argument is a temporary such as ebs_IntArr( floatL ).
std::vector< int32 > elements( const ert_TmplArr< int32 >& arrA )
{
    return std::vector< int32 >( arrA.begin(), arrA.end() );
}

// The prefix on the second handler makes an error of another class fail the comparison even when
// its wording matches, so comparing the text also checks the class. "(no error)" does the same for
// a call that returns normally. Exceptions of other types pass through to the test framework.
template< class F >
std::string errorText( F callA )
{
    try
    {
        callA();
    }
    catch( const ert_RangeError& errorL )
    {
        return errorL.message();
    }
    catch( const ert_Error& errorL )
    {
        return std::string( "(not a range error) " ) + errorL.message();
    }
    return "(no error)";
}

} // namespace

// ---------------------------------------------------------------- heap sorts

TEST_F( IntArrTest, HeapSortOrderOfEqualKeys )
{
    // Heap sort is not stable, so the order of ties is a property of this implementation, and the
    // index column pins it. For { 2, 1, 2, 1 } ascending the two 1s come from positions 1 and 3,
    // but the two 2s come from 2 and then 0, the reverse of their original order. A different but
    // equally correct sort would fail here.
    const struct
    {
        std::vector< int32 > keys;
        bool ascending;
        std::vector< int32 > sortedKeys;
        std::vector< int32 > index;
    } casesL[] = {
        { { 2, 1, 2, 1 }, true, { 1, 1, 2, 2 }, { 1, 3, 2, 0 } },
        { { 1, 2, 1, 2 }, false, { 2, 2, 1, 1 }, { 1, 3, 2, 0 } },
        { { 3, 3, 3 }, true, { 3, 3, 3 }, { 1, 2, 0 } },
        { { 5 }, true, { 5 }, { 0 } },
    };
    for( const auto& caseL : casesL )
    {
        ebs_IntArr keysL;
        keysL.size( int32( caseL.keys.size() ) );
        std::copy( caseL.keys.begin(), caseL.keys.end(), keysL.begin() );
        ebs_IntArr indexL;
        indexL.size( keysL.size() );
        // Starting from 0, 1, 2, ... makes each entry afterwards the original position of the key
        // beside it.
        indexL.fillIndices( 0 );
        if( caseL.ascending )
            ebs_heapSortAscend( keysL, indexL, 0, keysL.size() - 1 );
        else
            ebs_heapSortDescend( keysL, indexL, 0, keysL.size() - 1 );
        EXPECT_EQ( elements( keysL ), caseL.sortedKeys );
        EXPECT_EQ( elements( indexL ), caseL.index );
    }
}

TEST_F( IntArrTest, HeapSortSortsTheRangeOnly )
{
    ebs_IntArr arrL = ints( { 5, 3, 9, 1, 0 } );
    // Both bounds are inclusive: positions 1 to 3 hold 3, 9, 1 and become 1, 3, 9, while the 5 and
    // the 0 outside stay where they are.
    ebs_heapSortAscend( arrL, 1, 3 );
    EXPECT_EQ( elements( arrL ), ( std::vector< int32 >{ 5, 1, 3, 9, 0 } ) );
    ebs_heapSortDescend( arrL, 0, 4 );
    EXPECT_EQ( elements( arrL ), ( std::vector< int32 >{ 9, 5, 3, 1, 0 } ) );

    ebs_IntArr keysL = ints( { 4, 8, 6, 2 } );
    // The index entries are plain payload here, deliberately not positions: the sort has to move
    // them with their keys without interpreting them.
    ebs_IntArr indexL = ints( { 10, 11, 12, 13 } );
    // Positions 1 and 2 hold 8 and 6, which already descend, so nothing may move. A stray swap in
    // the index array would show up in the index list checked after the next sort.
    ebs_heapSortDescend( keysL, indexL, 1, 2 );
    EXPECT_EQ( elements( keysL ), ( std::vector< int32 >{ 4, 8, 6, 2 } ) );
    ebs_heapSortAscend( keysL, indexL, 1, 3 );
    // Keys 8, 6, 2 become 2, 6, 8, so their entries 11, 12, 13 turn into 13, 12, 11; entry 10 lies
    // outside the range and stays.
    EXPECT_EQ( elements( keysL ), ( std::vector< int32 >{ 4, 2, 6, 8 } ) );
    EXPECT_EQ( elements( indexL ), ( std::vector< int32 >{ 10, 13, 12, 11 } ) );

    // Float keys, and a longer run that must come out in order.
    ert_TmplArr< float > floatsL;
    floatsL.size( 7 );
    const float valuesL[] = { 0.5f, -3, 2, 2, 9, -3, 1 };
    std::copy( valuesL, valuesL + 7, floatsL.begin() );
    ebs_heapSortAscend( floatsL, 0, 6 );
    EXPECT_EQ( std::vector< float >( floatsL.begin(), floatsL.end() ), ( std::vector< float >{ -3, -3, 0.5f, 1, 2, 2, 9 } ) );
}

TEST_F( IntArrTest, HeapSortRanges )
{
    ebs_IntArr arrL = ints( { 3, 2, 1, 0, 9, 8 } );
    ebs_IntArr indexL = ints( { 0, 1, 2, 3, 4, 5 } );
    // Two entries against the six of arrL, for the size mismatch cases.
    ebs_IntArr shortIndexL = ints( { 0, 1 } );
    // Empty ranges do nothing and are not checked.
    ebs_heapSortAscend( arrL, 3, 3 );
    // With the lower bound above the upper one the call returns before any check. That is why 100
    // and -100 raise nothing, and why the index array that is too short is accepted below with 5
    // and 2, though it is refused for the range 0 to 1.
    ebs_heapSortAscend( arrL, 5, 2 );
    ebs_heapSortDescend( arrL, 100, -100 );
    ebs_heapSortAscend( arrL, shortIndexL, 5, 2 );
    EXPECT_EQ( elements( arrL ), ( std::vector< int32 >{ 3, 2, 1, 0, 9, 8 } ) );

    const std::string rangeL = "ert_RangeError void ebs_heapSort";
    // The upper bound is inclusive, so arrL.size(), here 6, is the first invalid index. The
    // mismatch cases use the range 0 to 1, which fits both arrays, so that only the differing
    // sizes can be the cause.
    const struct
    {
        std::string message;
        std::string expected;
    } casesL[] = {
        { errorText( [ & ] { ebs_heapSortAscend( arrL, 0, arrL.size() ); } ),
          rangeL + "Ascend( ert_TmplArr<Type>& arrA, int32 index1A, int32 index2A ): index invalid or out of range" },
        { errorText( [ & ] { ebs_heapSortDescend( arrL, -1, 2 ); } ),
          rangeL + "Descend( ert_TmplArr<Type>& arrA, int32 index1A, int32 index2A ): index invalid or out of range" },
        { errorText( [ & ] { ebs_heapSortAscend( arrL, indexL, 0, 6 ); } ),
          rangeL + "Ascend( ert_TmplArr<Type>& arrA, ert_TmplArr<IndexType>& indexArrA, int32 index1A, int32 index2A ): index "
                   "invalid or out of range" },
        { errorText( [ & ] { ebs_heapSortDescend( arrL, indexL, -2, 1 ); } ),
          rangeL + "Descend( ert_TmplArr<Type>& arrA, ert_TmplArr<IndexType>& indexArrA, int32 index1A, int32 index2A ): index "
                   "invalid or out of range" },
        { errorText( [ & ] { ebs_heapSortAscend( arrL, shortIndexL, 0, 1 ); } ),
          rangeL + "Ascend( ert_TmplArr<Type>& arrA, ert_TmplArr<IndexType>& indexArrA, int32 index1A, int32 index2A ): arrA "
                   "and indexArrA are different size" },
        { errorText( [ & ] { ebs_heapSortDescend( arrL, shortIndexL, 0, 1 ); } ),
          rangeL + "Descend( ert_TmplArr<Type>& arrA, ert_TmplArr<IndexType>& indexArrA, int32 index1A, int32 index2A ): arrA "
                   "and indexArrA are different size" },
    };
    for( const auto& caseL : casesL ) EXPECT_EQ( caseL.message, caseL.expected );
    // The refused calls must not have moved anything.
    EXPECT_EQ( elements( arrL ), ( std::vector< int32 >{ 3, 2, 1, 0, 9, 8 } ) );
}

TEST_F( IntArrTest, SortCopiesThenSorts )
{
    const ebs_IntArr srcL = ints( { 4, -1, 7, 4 } );
    const struct
    {
        // 0 sorts ascending and 1 descending; with 2 the elements are copied in their source
        // order.
        int32 order;
        std::vector< int32 > expected;
    } casesL[] = {
        { 0, { -1, 4, 4, 7 } },
        { 1, { 7, 4, 4, -1 } },
        { 2, { 4, -1, 7, 4 } },
    };
    for( const auto& caseL : casesL )
    {
        ebs_IntArr arrL;
        EXPECT_EQ( elements( arrL.sort( srcL, caseL.order ) ), caseL.expected );
        // The float array has to follow the same order codes. The values are small whole numbers,
        // so converting them to float and back is exact.
        ebs_FloatArr floatSrcL;
        floatSrcL.size( srcL.size() );
        std::copy( srcL.begin(), srcL.end(), floatSrcL.begin() );
        ebs_FloatArr floatL;
        floatL.sort( floatSrcL, caseL.order );
        EXPECT_EQ( elements( ebs_IntArr( floatL ) ), caseL.expected );
    }
    ebs_IntArr selfL = ints( { 2, 1 } );
    // Source and destination are the same array, so the copying step must not empty or overwrite
    // it before the sort.
    selfL.sort( selfL, 0 );
    EXPECT_EQ( elements( selfL ), ( std::vector< int32 >{ 1, 2 } ) );
}

TEST_F( IntArrTest, SortIndexArrGivesThePermutation )
{
    const ebs_IntArr arrL = ints( { 30, 10, 20 } );
    // Entry i of the permutation is the position in arrL of sorted element i. Ascending, 10 came
    // from position 1, 20 from 2 and 30 from 0, which gives { 1, 2, 0 }. Order 5 does not sort and
    // yields the identity.
    const struct
    {
        int32 order;
        std::vector< int32 > sorted;
        std::vector< int32 > permutation;
    } casesL[] = {
        { 0, { 10, 20, 30 }, { 1, 2, 0 } },
        { 1, { 30, 20, 10 }, { 0, 2, 1 } },
        { 5, { 30, 10, 20 }, { 0, 1, 2 } },
    };
    for( const auto& caseL : casesL )
    {
        // Starts with an unrelated element to show that the old content and size are replaced, not
        // appended to.
        ebs_IntArr sortedL = ints( { 1 } );
        const ebs_IntArr permutationL = sortIndexArr( sortedL, arrL, caseL.order );
        EXPECT_EQ( elements( sortedL ), caseL.sorted );
        EXPECT_EQ( elements( permutationL ), caseL.permutation );
    }
}

// ---------------------------------------------------------------- searching

TEST_F( IntArrTest, BinarySearch )
{
    // A value that occurs gives the last position of its run, so 20 in { 10, 20, 20, 20, 30 }
    // gives 3. An absent one gives the place where it would be inserted, up to the size: 25 gives
    // 4 and 35 gives 5. The result alone does not tell the two apart, since 30 gives 4 as well.
    // Descending arrays work too, with 25 in { 30, 20, 10 } giving 1. One element or all equal
    // elements count as ascending, and an empty array gives 0.
    const struct
    {
        std::vector< int32 > arr;
        int32 value;
        int32 expected;
    } casesL[] = {
        { { 10, 20, 20, 20, 30 }, 20, 3 }, { { 10, 20, 20, 20, 30 }, 25, 4 }, { { 10, 20, 20, 20, 30 }, 5, 0 },
        { { 10, 20, 20, 20, 30 }, 35, 5 }, { { 10, 20, 20, 20, 30 }, 10, 0 }, { { 10, 20, 20, 20, 30 }, 30, 4 },
        { { 30, 20, 10 }, 20, 1 },         { { 30, 20, 10 }, 25, 1 },         { { 30, 20, 10 }, 35, 0 },
        { { 30, 20, 10 }, 5, 3 },          { { 30, 20, 10 }, 10, 2 },         { {}, 7, 0 },
        { { 7 }, 7, 0 },                   { { 7 }, 6, 0 },                   { { 7 }, 8, 1 },
        { { 4, 4, 4 }, 4, 2 },             { { 4, 4, 4 }, 5, 3 },             { { 4, 4, 4 }, 3, 0 },
    };
    for( const auto& caseL : casesL )
    {
        ebs_IntArr arrL;
        arrL.size( int32( caseL.arr.size() ) );
        std::copy( caseL.arr.begin(), caseL.arr.end(), arrL.begin() );
        EXPECT_EQ( ebs_binarySearch( caseL.value, arrL ), caseL.expected ) << caseL.value;
        // The search must also accept the base template type and give the same answer.
        const ert_TmplArr< int >& plainL = arrL;
        EXPECT_EQ( ebs_binarySearch( caseL.value, plainL ), caseL.expected );
        // Through the identity permutation the answers are the same.
        ebs_IntArr indexL;
        indexL.size( arrL.size() );
        indexL.fillIndices( 0 );
        EXPECT_EQ( ebs_binarySearch( caseL.value, arrL, indexL ), caseL.expected );
    }
}

TEST_F( IntArrTest, BinarySearchThroughAnIndexArray )
{
    // The array itself is unsorted; the index list supplies the order. Results are positions in
    // that list, not in the array: 20 gives 1, although it stands at position 2 of arrL.
    const ebs_IntArr arrL = ints( { 30, 10, 20 } );
    const ebs_IntArr indexL = ints( { 1, 2, 0 } ); // 10, 20, 30
    const struct
    {
        int32 value;
        int32 expected;
    } casesL[] = { { 20, 1 }, { 25, 2 }, { 5, 0 }, { 35, 3 } };
    for( const auto& caseL : casesL ) EXPECT_EQ( ebs_binarySearch( caseL.value, arrL, indexL ), caseL.expected );

    // The index list needs one entry per element, and each entry must be a valid position in the
    // array. The bad entries stand at the first and the last position, and the message names both
    // the value and where it was found.
    const std::string signatureL = "ert_RangeError int32 ebs_binarySearch( const int32& valueA, const ert_TmplArr<int>& arrA, "
                                   "const ert_TmplArr<int>& indexArrA ):\n";
    EXPECT_EQ( errorText( [ & ] { ebs_binarySearch( 20, arrL, ints( { 1, 2 } ) ); } ),
               signatureL + "the index array has 2 entries for 3 elements" );
    EXPECT_EQ( errorText( [ & ] { ebs_binarySearch( 20, arrL, ints( { 7, 2, 0 } ) ); } ),
               signatureL + "index 7 at position 0 is outside [0, 3)" );
    EXPECT_EQ( errorText( [ & ] { ebs_binarySearch( 20, arrL, ints( { 1, 2, -1 } ) ); } ),
               signatureL + "index -1 at position 2 is outside [0, 3)" );
}

TEST_F( IntArrTest, FindCountAndIndices )
{
    const ebs_IntArr arrL = ints( { 4, 5, 4, 1 } );
    EXPECT_EQ( arrL.find( 4 ), 0 );
    EXPECT_EQ( arrL.find( 1 ), 3 );
    // An absent value gives the size, here 4; a value that occurs twice gives its first position.
    EXPECT_EQ( arrL.find( 6 ), 4 );
    EXPECT_EQ( arrL.countGreater( 3 ), 3 );
    EXPECT_EQ( arrL.countGreater( 5 ), 0 );
    // The comparison is strict: both 4s are left out and only the 5 at position 1 remains.
    const ebs_IntArr greaterL = arrL.indexArrGreater( 4 );
    EXPECT_EQ( elements( greaterL ), ( std::vector< int32 >{ 1 } ) );
    EXPECT_EQ( elements( arrL.indexArrGreater( 0 ) ), ( std::vector< int32 >{ 0, 1, 2, 3 } ) );

    // Only 0 and 1 write indices, rising and falling. With 2 and -1 the elements keep their former
    // values.
    const struct
    {
        int32 order;
        std::vector< int32 > expected;
    } casesL[] = { { 0, { 0, 1, 2, 3 } }, { 1, { 3, 2, 1, 0 } }, { 2, { 4, 5, 4, 1 } }, { -1, { 4, 5, 4, 1 } } };
    for( const auto& caseL : casesL )
    {
        ebs_IntArr filledL( arrL );
        filledL.fillIndices( caseL.order );
        EXPECT_EQ( elements( filledL ), caseL.expected ) << caseL.order;
    }
}

TEST_F( IntArrTest, Intersection )
{
    const ebs_IntArr arr1L = ints( { 5, 1, 5, 9 } );
    const ebs_IntArr arr2L = ints( { 9, 5 } );
    const ebs_IntArr resultL = intersection( arr1L, arr2L );
    // The result keeps the order and the duplicates of the first array and drops what the second
    // lacks: 5, 1, 5, 9 against 9, 5 leaves 5, 5, 9.
    EXPECT_EQ( elements( resultL ), ( std::vector< int32 >{ 5, 5, 9 } ) );
    // The capacity is the size of the first array, the largest result possible, not the three
    // elements found.
    EXPECT_EQ( resultL.capacity(), 4 );
    EXPECT_EQ( elements( arr2L ), ( std::vector< int32 >{ 9, 5 } ) );
    EXPECT_EQ( intersection( arr1L, ebs_IntArr() ).size(), 0 );
    // Repeats in the second array do not multiply matches: each 3 of the first array appears once.
    EXPECT_EQ( elements( intersection( ints( { 3, 2, 3 } ), ints( { 3, 3, 3 } ) ) ), ( std::vector< int32 >{ 3, 3 } ) );
}

TEST_F( IntArrTest, Gather )
{
    ebs_IntArr arrL = ints( { 7, 8, 9 } );
    // Element i becomes source element index[i], and the size becomes that of the index list. With
    // source and destination the same, writing in place would go wrong: slot 0 would become 9, and
    // slot 1, which needs the old element 0, would read 9 instead of 7.
    arrL.gather( arrL, ints( { 2, 0 } ) );
    EXPECT_EQ( elements( arrL ), ( std::vector< int32 >{ 9, 7 } ) );

    ebs_IntArr indexL = ints( { 2, 0, 1, 1 } );
    // Here the index list is the destination and must be read before it is overwritten.
    indexL.gather( ints( { 7, 8, 9 } ), indexL );
    EXPECT_EQ( elements( indexL ), ( std::vector< int32 >{ 9, 7, 8, 8 } ) );

    // Index lists come from data: a bad one is refused before anything changes.
    ebs_IntArr dstL = ints( { 1, 2 } );
    // The first index is valid and the second is not, so a gather that checked while copying would
    // already have changed dstL. The permitted range follows the size of the source, 3 here and 2
    // in the next call.
    EXPECT_EQ( errorText( [ & ] { dstL.gather( ints( { 7, 8, 9 } ), ints( { 0, 3 } ) ); } ),
               "ert_RangeError ebs_IntArr& ebs_IntArr::gather( const ebs_IntArr& srcA, const ebs_IntArr& indexArrA ):\nindex 3 "
               "at position 1 is outside [0, 3)" );
    EXPECT_EQ( errorText( [ & ] { dstL.gather( dstL, ints( { -1 } ) ); } ),
               "ert_RangeError ebs_IntArr& ebs_IntArr::gather( const ebs_IntArr& srcA, const ebs_IntArr& indexArrA ):\nindex -1 "
               "at position 0 is outside [0, 2)" );
    EXPECT_EQ( elements( dstL ), ( std::vector< int32 >{ 1, 2 } ) );
}

TEST_F( IntArrTest, IntArrArrIsAPlainArrayOfIndexLists )
{
    ebs_IntArrArr listsL;
    listsL.size( 2 );
    listsL[ 1 ] = ints( { 3, 4 } );
    ebs_IntArrArr copyL( listsL );
    // Copying the outer array copies the inner lists too, so this write must not reach listsL.
    // List 0 was never assigned and is empty.
    copyL[ 1 ][ 0 ] = 0;
    EXPECT_EQ( elements( listsL[ 1 ] ), ( std::vector< int32 >{ 3, 4 } ) );
    EXPECT_EQ( copyL[ 0 ].size(), 0 );
}
