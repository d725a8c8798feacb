/*
 * Adds shuffled keys one at a time to a sorted index and checks that lookups and the final order
 * stay right at each size tried. The index is handed comparison callbacks and gives back entry
 * numbers, while the keys stay in the test's own vector. An entry's number is its position in the
 * order of adding, so keysL must hold the key before add() compares it.
 */
#include "Basic/SortedRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

TEST( SortedRunsTest, FindsEveryEntryAddedAndSortsThemAll )
{
    for( int32 countL : { 0, 1, 2, 3, 7, 8, 9, 64, 100, 1000, 1023, 1024, 1025 } )
    {
        std::vector< int32 > keysL( static_cast< size_t >( countL ) );
        std::iota( keysL.begin(), keysL.end(), 0 );
        std::mt19937 randomL( static_cast< uint32 >( countL ) );
        std::shuffle( keysL.begin(), keysL.end(), randomL );
        for( int32& keyL : keysL ) keyL *= 3; // gaps for keys that are absent
        const auto lessL = [ &keysL ]( int32 aA, int32 bA ) { return keysL[ size_t( aA ) ] < keysL[ size_t( bA ) ]; };
        const auto findL = [ &keysL ]( const ebs_SortedRuns& runsA, int32 keyA ) {
            // The callback gives -1 for an entry below the key, 0 on a match and 1 above it, the
            // last two from a bool turned into int.
            return runsA.find( [ & ]( int32 entryA ) { return keysL[ size_t( entryA ) ] < keyA ? -1 : keysL[ size_t( entryA ) ] > keyA; } );
        };
        ebs_SortedRuns runsL;
        for( int32 iL = 0; iL < countL; ++iL )
        {
            runsL.add( lessL );
            // Everything added so far is found, the rest is not (yet).
            if( iL % 97 != 0 && countL >= 10 ) continue;
            for( int32 jL = 0; jL < countL; ++jL )
                ASSERT_EQ( findL( runsL, keysL[ size_t( jL ) ] ), jL <= iL ? jL : -1 ) << countL << " " << iL;
        }
        EXPECT_EQ( runsL.count(), countL );
        // Keys are multiples of 3, so 1 is absent at any size, even with no entries.
        EXPECT_EQ( findL( runsL, 1 ), -1 );
        const ert_TmplArr< int32 >& sortedL = runsL.sorted( lessL );
        ASSERT_EQ( sortedL.size(), countL );
        for( int32 iL = 0; iL < countL; ++iL ) EXPECT_EQ( keysL[ size_t( sortedL[ iL ] ) ], 3 * iL );
    }
}
