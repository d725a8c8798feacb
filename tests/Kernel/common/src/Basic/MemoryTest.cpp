/*
 * Checks the kernel's block allocator and how the library behaves when blocks run out. The tests
 * compare the allocator's counters around a single block, then make allocations fail after a
 * chosen count while objects are read, created and cloned, expecting an allocation error each
 * time. The failure count stays in force until it is set to -1, so it is switched off before
 * results are checked. The last test uses a real address-space limit instead, in a child process
 * that reports its outcome through its exit code.
 */
#include "Basic/Memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "Basic/ClassRegistry.h"
#include "Basic/IntAssoc.h"
#include "Basic/KeyedSet.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectCollection.h"
#include "Basic/ObjectList.h"
#include "Basic/ObjectPtr.h"
#include "Basic/ObjectSet.h"
#include "Basic/ObjectStack.h"
#include "Basic/ReadBudget.h"
#include "Basic/TypedArr.h"
#include "Basic/ValueObj.h"
#include "support/MemStreams.h"
#include "support/ScratchDir.h"
#include "support/TestObjects.h"

namespace
{

// Registers the test objects before each test and switches failing blocks off after it, so a test
// that stops early cannot make the next one fail.
class MemoryTest : public ::testing::Test
{
protected:
    void SetUp() override { testObjectsInit(); }
    void TearDown() override { ert_failBlocksAfter( -1 ); }
};

// A model of every kind of collection, value and reference the kernel reads,
// with a file it names.
std::string model( const std::string& fileA )
{
    // The size of 9 must match the elements that follow, from the ebs_IntArr to the quoted file
    // name at the end. The file is named twice, once through an ebs_ObjectFRef inside the list and
    // once directly as the last element.
    return "ebs_ObjectArr size = 9\n"
           "ebs_IntArr size = 3 ( 1, 2, 3 )\n"
           "ebs_StringArr 1.00 size = 2 \"a\" \"bc\"\n"
           "ebs_ObjectSSet 1.00 interpret { \"x\" = 1.5 \"y\" = \"text\" \"z\" = 'x' \"w\" = { ezq_Point 1.00 x = 1 y = 2 } }\n"
           "ebs_ObjectISet 1.00 { 3 = NULL 1 = ebs_IntObj 7 }\n"
           "ebs_ObjectSet { id = 5 NULL id = 2 ebs_BoolObj true }\n"
           "ebs_IntAssoc\n2 = \"two\"\n1 = \"one\"\nend_of_list\n"
           "ebs_ObjectStack 1.00 { arr = ebs_ObjectArr size = 1 ebs_DoubleObj 2.5 size = 0 look ahead steps = 8 }\n"
           "ebs_ObjectList { ebs_ObjectFRef to \"" +
           fileA + "\" ebs_StringObj \"s\" }\n\"" + fileA + "\"\n";
}

// Reads the text with every count of blocks that can succeed before the
// failures begin, up to the first read that needs no more. Returns the number
// of reads that failed.
int32 readWithFailingBlocks( const std::string& bytesA )
{
    // A read that needs three blocks fails with counts 0, 1 and 2 and succeeds with 3, so the
    // returned count equals the number of failed reads.
    for( int32 countL = 0;; ++countL )
    {
        // Declared outside the try block, so whatever a failed read left in it is destroyed after
        // failures are switched off.
        ebs_ObjectPtr objectL;
        try
        {
            esm_InMemStream inL( bytesA.data(), int64( bytesA.size() ), esm_IO_AUTO );
            // Set after the stream is built, so the count covers the blocks taken by load.
            ert_failBlocksAfter( countL );
            objectL.load( inL );
            ert_failBlocksAfter( -1 );
            return countL;
        }
        catch( const ert_Error& errorL )
        {
            // Must come first in the handler, so that the check and its message do not run with
            // failing blocks.
            ert_failBlocksAfter( -1 );
            EXPECT_NE( std::strstr( errorL.message(), "Failed to allocate" ), nullptr ) << countL << ": " << errorL.message();
        }
        catch( ... )
        {
            ert_failBlocksAfter( -1 );
            ADD_FAILURE() << "an exception other than ert_Error after " << countL << " blocks";
            return countL;
        }
        // Ends the loop if the read keeps failing however many blocks it gets.
        if( countL > 100000 )
        {
            ADD_FAILURE() << "no end";
            return countL;
        }
    }
}

} // namespace

TEST_F( MemoryTest, BlockBytesFollowTheBlocksInUse )
{
    // Other blocks may already be in use, so the counters are compared with their values at the
    // start and not with zero.
    const int64 beforeL = ert_blockBytes();
    const int64 countL = ert_blockAllocations();
    void* blockL = ert_takeBlock( 100000 );
    ASSERT_NE( blockL, nullptr );
    // At least the requested size: the allocator may count more than was asked for.
    EXPECT_GE( ert_blockBytes() - beforeL, 100000 );
    EXPECT_GE( ert_peakBlockBytes(), ert_blockBytes() );
    EXPECT_EQ( ert_blockAllocations(), countL + 1 );
    ert_freeBlock( blockL );
    EXPECT_EQ( ert_blockBytes(), beforeL );
    // After the reset the peak starts again from what is in use now.
    ert_resetPeakBlockBytes();
    EXPECT_EQ( ert_peakBlockBytes(), ert_blockBytes() );
}

TEST_F( MemoryTest, FailingBlocksAreNull )
{
    ert_failBlocksAfter( 1 );
    void* firstL = ert_allocateBlock( 16 );
    EXPECT_NE( firstL, nullptr );
    EXPECT_EQ( ert_allocateBlock( 16 ), nullptr );
    // ert_takeBlock obeys the same failure count as ert_allocateBlock, which has already used up
    // the one success.
    EXPECT_EQ( ert_takeBlock( 16 ), nullptr );
    ert_failBlocksAfter( -1 );
    void* againL = ert_allocateBlock( 16 );
    EXPECT_NE( againL, nullptr );
    ert_freeBlock( firstL );
    ert_freeBlock( againL );
}

TEST_F( MemoryTest, EveryFailedBlockOfAReadEndsInTheAllocationError )
{
    // Has to live as long as the reads below, since the text refers to the file by name.
    ScratchDir dirL;
    const std::string fileL = dirL.put( "named.txt", "ebs_FloatArr size = 2 ( 0.5, 1.5 )\n" );
    const std::string textL = model( fileL );
    // The lower bound shows that the loop really went through many allocations; a read that ended
    // at once would return 0.
    EXPECT_GT( readWithFailingBlocks( textL ), 100 );
    // The binary form of what the text gave, file references included.
    ebs_ObjectPtr objectL;
    esm_InMemStream inL( textL.data(), int64( textL.size() ), esm_IO_AUTO );
    objectL.load( inL );
    // The object is loaded and written out in full before failures begin, so the helper tests the
    // binary reader alone.
    EXPECT_GT( readWithFailingBlocks( writeToString( *objectL, esm_IO_BINARY_2 ) ), 100 );
}

TEST_F( MemoryTest, EveryFailedBlockOfACreateOrCloneEndsInTheAllocationError )
{
    for( uint32 numberL = 1; numberL < uint32( ebs_CLASS_COUNT ); ++numberL )
    {
        const ebs_ClassId& classL = ebs_classRow( ebs_ClassNumber( numberL ) );
        // Tries 0 to 3 successful blocks for each class. A class that needs no more than that
        // simply succeeds, which is accepted too.
        for( int32 countL = 0; countL < 4; ++countL )
        {
            try
            {
                ert_failBlocksAfter( countL );
                ebs_ObjectPtr objectL;
                objectL.create( classL );
                // The clone draws on the same count as the create, so the failure can fall in
                // either of them.
                ebs_ObjectPtr cloneL = objectL->clone();
                ert_failBlocksAfter( -1 );
            }
            catch( const ert_Error& errorL )
            {
                ert_failBlocksAfter( -1 );
                const std::string messageL = errorL.message();
                // Some registered classes cannot be created or cloned at all, and the errors that
                // say so are valid outcomes besides the failed allocation.
                EXPECT_TRUE( messageL.find( "Failed to allocate" ) != std::string::npos ||
                             messageL.find( "is disabled or not implemented" ) != std::string::npos ||
                             messageL.find( "is not derived from ebs_Object" ) != std::string::npos )
                    << classL.name() << ": " << messageL;
            }
            catch( ... )
            {
                ert_failBlocksAfter( -1 );
                ADD_FAILURE() << classL.name() << ": an exception other than ert_Error";
            }
        }
    }
}

TEST_F( MemoryTest, UnderAnAddressSpaceLimitNoStdBadAllocLeavesTheLibrary )
{
#if defined( __SANITIZE_ADDRESS__ ) || defined( __arm__ )
    // The sanitizer reserves its shadow memory up front, and the target's
    // emulator keeps the address space of its own.
    GTEST_SKIP() << "no address-space limit under the sanitizer or the emulator";
#else
    // Exit codes tell the outcomes apart: 0 success, 1 std::bad_alloc, 2 another ert_Error, 3 the
    // read succeeded, 4 the limit could not be set, 5 wrong error text. _Exit ends the process
    // without running destructors or exit handlers.
    auto childL = [] {
        // Copies of copies that want gigabytes, with the budget out of the way.
        std::string textL = "1";
        // Each level holds the one before it as "a" and names it 60 more times, so four levels
        // grow to 61^4, nearly 14 million values, from a few kilobytes of text.
        for( int dL = 0; dL < 4; ++dL )
        {
            std::string levelL = "ebs_ObjectSSet 1.00 interpret {\n\"a\" = " + textL + "\n";
            for( int iL = 0; iL < 60; ++iL ) levelL += "\"" + std::to_string( iL ) + "\" = 'a'\n";
            textL = levelL + "}";
        }
        ebs_setReadLimits( ebs_ReadLimits::standard().scaled( 1 << 20 ) );
        // Static storage, so that neither the pointer table nor the long text needs heap once it
        // is exhausted.
        static void* heldS[ 1 << 16 ];
        static char longS[ 5001 ];
        // Fills 5000 of the 5001 bytes; the last stays zero and ends the string.
        std::memset( longS, 'x', 5000 );
        rlimit limitL;
        getrlimit( RLIMIT_AS, &limitL );
        long pagesL = 0;
        FILE* statmL = std::fopen( "/proc/self/statm", "r" );
        // The first number in statm is the process's total size in pages.
        if( statmL == nullptr || std::fscanf( statmL, "%ld", &pagesL ) != 1 ) std::_Exit( 4 );
        std::fclose( statmL );
        // Allows 256 MiB on top of what is already mapped, so the limit does not depend on how
        // large the test program is.
        limitL.rlim_cur = rlim_t( pagesL ) * rlim_t( sysconf( _SC_PAGESIZE ) ) + ( rlim_t( 256 ) << 20 );
        if( setrlimit( RLIMIT_AS, &limitL ) != 0 ) std::_Exit( 4 );
        try
        {
            esm_InMemStream inL( textL.data(), int64( textL.size() ), esm_IO_AUTO );
            ebs_ObjectPtr objectL;
            objectL.load( inL );
            std::_Exit( 3 );
        }
        catch( const ert_Error& errorL )
        {
            if( std::strstr( errorL.message(), "Failed to allocate" ) == nullptr ) std::_Exit( 2 );
        }
        catch( const std::bad_alloc& )
        {
            std::_Exit( 1 );
        }
        // With the heap exhausted, building an error still gives its text.
        size_t heldL = 0;
        // Takes blocks of 1 MiB until malloc fails, then halves the size, down to 16 bytes, to use
        // up the small gaps as well. The table's length caps the number of blocks.
        for( size_t sizeL = size_t( 1 ) << 20; sizeL >= 16 && heldL < ( 1 << 16 ); )
        {
            void* blockL = std::malloc( sizeL );
            if( blockL == nullptr )
                sizeL /= 2;
            else
                heldS[ heldL++ ] = blockL;
        }
        const ert_Error errorL( "%s:\n%s", "void f()", longS );
        // The 23 characters cover the type, the function, the line break and three of the x's, so
        // the end of the long text is not checked.
        if( std::strncmp( errorL.message(), "ert_Error void f():\nxxx", 23 ) != 0 ) std::_Exit( 5 );
        while( heldL > 0 ) std::free( heldS[ --heldL ] );
        std::_Exit( 0 );
    };
    // The child process keeps the lowered limit and the exhausted heap away from the other tests.
    EXPECT_EXIT( childL(), ::testing::ExitedWithCode( 0 ), "" );
#endif
}
