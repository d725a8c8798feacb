/*
 * Checks that counts and sizes read from a stream are refused when they do not fit in int32, and
 * that the first block reserved for a count depends on whether the stream knows its length. The
 * refusals go through a whole object load, so they cover the readers of several collection
 * classes, while the size reader and the block calculation are also called directly.
 */
#include "Basic/StreamLimits.h"

#include <gtest/gtest.h>

#include <string>

#include "Basic/ClassRegistry.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/Pipes.h"
#include "support/TestObjects.h"

namespace
{

class StreamLimitsTest : public ::testing::Test
{
protected:
    void SetUp() override { testObjectsInit(); }
};

std::string loadError( const std::string& textA )
{
    esm_InMemStream inL( textA.data(), int64( textA.size() ), esm_IO_AUTO );
    ebs_ObjectPtr objectL;
    return errorText( [ & ] { objectL.load( inL ); } );
}

} // namespace

// The message quotes the number where it fits in 64 bits, as 4294967297 (2^32 + 1) does. For 2^64
// + 1 or 1e30 the number is left out, so those cases expect the shorter text.
TEST_F( StreamLimitsTest, CountsAndSizesInTextMustFitInt32 )
{
    // Kept to their low 32 bits, all of these were 1 (or a small size).
    const struct
    {
        std::string text;
        const char* cause;
    } casesL[] = {
        { "ebs_ObjectArr size = 4294967297 NULL", "the count 4294967297 does not fit in int32" },
        { "ebs_ObjectArr size = 0x100000001 NULL", "the count 4294967297 does not fit in int32" },
        { "ebs_ObjectArr size = 18446744073709551617 NULL", "the count does not fit in int32" },
        { "ebs_ObjectArr size = 1e10 NULL", "the count 10000000000 does not fit in int32" },
        { "ebs_ObjectArr size = 1e30 NULL", "the count does not fit in int32" },
        { "ebs_ObjectArr size = -2147483649 NULL", "the count -2147483649 does not fit in int32" },
        { "ebs_IntArr size = 4294967297 ( 1 )", "the count 4294967297 does not fit in int32" },
        { "ebs_StringArr 1.00 size = 4294967297 \"a\"", "the count 4294967297 does not fit in int32" },
        { "ebs_StringListObj size = 4294967297 \"a\"", "the count 4294967297 does not fit in int32" },
        { "ebs_IntAssoc numberOfAssocs = 4294967297 1 = a", "the count 4294967297 does not fit in int32" },
        { "ebs_ObjectISet 1.00 fill merge size = 4294967297 { }", "the fill merge size 4294967297 does not fit in int32" },
        { "ebs_ObjectISet 1.00 block size = 4294967297 size = 1 1 = NULL", "the block size 4294967297 does not fit in int32" },
        { "ebs_ObjectISet 1.00 block size = 1 size = 4294967297 1 = NULL", "the count 4294967297 does not fit in int32" },
        { "ebs_ObjectStack 1.00 { arr = ebs_ObjectArr size = 1 NULL size = 4294967297 }",
          "the stack size 4294967297 does not fit in int32" },
    };
    for( const auto& caseL : casesL )
        EXPECT_NE( loadError( caseL.text ).find( caseL.cause ), std::string::npos )
            << caseL.text << "\n" << loadError( caseL.text );
}

TEST_F( StreamLimitsTest, CountsInRangeReadAsBefore )
{
    EXPECT_EQ( loadError( "ebs_ObjectArr size = 1 NULL" ), "(no error)" );
    EXPECT_EQ( loadError( "ebs_ObjectArr size = 0x1 NULL" ), "(no error)" );
    EXPECT_EQ( loadError( "ebs_ObjectISet 1.00 fill merge size = 2147483647 { }" ), "(no error)" );
    // The sign is a separate check from the range: -1 fits in int32 and is refused as a count,
    // while esm_readSize() below hands back INT32_MIN without an error.
    EXPECT_NE( loadError( "ebs_ObjectArr size = -1" ).find( "negative count -1" ), std::string::npos );
    esm_InMemStream inL = textStream( "2147483647 -2147483648 0x7fffffff" );
    EXPECT_EQ( esm_readSize( inL, "size", "test" ), INT32_MAX );
    EXPECT_EQ( esm_readSize( inL, "size", "test" ), INT32_MIN );
    EXPECT_EQ( esm_readSize( inL, "size", "test" ), INT32_MAX );
}

TEST_F( StreamLimitsTest, TheFirstBlockIsAllWhenTheStreamKnowsItsLength )
{
    esm_InMemStream memL = textStream( "x" );
    EXPECT_EQ( esm_firstBlock( memL, 1000000, 8 ), 1000000 );
    PipeStream pipeL( "x", esm_IO_ASCII );
    // A pipe cannot tell how much is left, so a large count gets a first block of 65536 bytes:
    // 8192 elements of 8 bytes. A count of 100 is below that and is taken whole. An element of 1
    // << 20 bytes is larger than the block, yet the result is 1, not 0, so that reading can still
    // advance.
    EXPECT_EQ( esm_firstBlock( *pipeL, 1000000, 8 ), 8192 );
    EXPECT_EQ( esm_firstBlock( *pipeL, 100, 8 ), 100 );
    EXPECT_EQ( esm_firstBlock( *pipeL, 100, 1 << 20 ), 1 );
}
