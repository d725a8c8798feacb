// The event table and the teardown of synchronisation words: records are
// found by the word's address, unlinked by the teardown of a word in
// cooperative mode and released when their last reference goes.

#include <gtest/gtest.h>

#include "base/LowLevelAlloc.h"
#include "base/SpinLock.h"
#include "base/SyncEvents.h"

using base::LowLevelAlloc;

namespace
{

base::int32 defaultArenaBlocks()
{
    // Initialised by the first allocation; the count is read between calls.
    return LowLevelAlloc::defaultArena()->allocationCountE;
}

}

TEST( SyncEventsTest, TeardownReleasesTheRecordOfACooperativeWord )
{
    base::SpinLock lockL( base::SchedulingMode::cooperative );
    LowLevelAlloc::Free( LowLevelAlloc::allocate( 1 ) );
    const base::int32 blocksL = defaultArenaBlocks();
    base::addEventRecord( &lockL.word() );
    EXPECT_EQ( base::eventReferences( &lockL.word() ), 1 );
    EXPECT_EQ( defaultArenaBlocks(), blocksL + 1 );
    base::tearDownSyncWord( &lockL.word() );
    EXPECT_EQ( base::eventReferences( &lockL.word() ), 0 );
    EXPECT_EQ( defaultArenaBlocks(), blocksL );
    EXPECT_EQ( lockL.wordValue(), 0u );
    // A second teardown finds bit 1 clear and does nothing.
    base::tearDownSyncWord( &lockL.word() );
    EXPECT_EQ( lockL.wordValue(), 0u );
}

TEST( SyncEventsTest, AWordWithoutTheCooperativeBitKeepsItsRecord )
{
    base::SpinLock lockL;
    base::addEventRecord( &lockL.word() );
    base::tearDownSyncWord( &lockL.word() );
    EXPECT_EQ( base::eventReferences( &lockL.word() ), 1 );
    // Cleaned up through the cooperative bit.
    lockL.word().store( base::SpinLock::kCooperative );
    base::tearDownSyncWord( &lockL.word() );
    EXPECT_EQ( base::eventReferences( &lockL.word() ), 0 );
}

TEST( SyncEventsTest, ARecordWithMoreReferencesIsUnlinkedButNotReleased )
{
    base::SpinLock lockL( base::SchedulingMode::cooperative );
    LowLevelAlloc::Free( LowLevelAlloc::allocate( 1 ) );
    const base::int32 blocksL = defaultArenaBlocks();
    base::addEventRecord( &lockL.word() );
    base::addEventRecord( &lockL.word() );
    EXPECT_EQ( base::eventReferences( &lockL.word() ), 2 );
    // The second registration's record went back at once.
    EXPECT_EQ( defaultArenaBlocks(), blocksL + 1 );
    base::tearDownSyncWord( &lockL.word() );
    EXPECT_EQ( base::eventReferences( &lockL.word() ), 0 );
    EXPECT_EQ( defaultArenaBlocks(), blocksL + 1 );
    EXPECT_EQ( lockL.wordValue(), 0u );
}

// Words 1031 words apart share a bucket: 4 * 1031 is a multiple of 1031.
TEST( SyncEventsTest, WordsInOneBucketKeepTheirOwnRecords )
{
    static std::atomic< base::uint32 > wordsL[ 2 * base::kEventBuckets + 1 ];
    std::atomic< base::uint32 >* const sharedL[] = { &wordsL[ 0 ], &wordsL[ base::kEventBuckets ],
                                                     &wordsL[ 2 * base::kEventBuckets ] };
    for( auto* wordL : sharedL )
    {
        wordL->store( base::SpinLock::kCooperative );
        base::addEventRecord( wordL );
    }
    base::tearDownSyncWord( sharedL[ 1 ] );
    EXPECT_EQ( base::eventReferences( sharedL[ 0 ] ), 1 );
    EXPECT_EQ( base::eventReferences( sharedL[ 1 ] ), 0 );
    EXPECT_EQ( base::eventReferences( sharedL[ 2 ] ), 1 );
    EXPECT_EQ( base::eventReferences( &wordsL[ 1 ] ), 0 );
    base::tearDownSyncWord( sharedL[ 0 ] );
    base::tearDownSyncWord( sharedL[ 2 ] );
    EXPECT_EQ( base::eventReferences( sharedL[ 2 ] ), 0 );
}
