/*
 * Checks the in-memory streams: an output stream that grows in chunks or fills a block the caller
 * supplies, and an input stream that reads a given block. Generated bytes go in through put or
 * writeBytes and are compared with what contents returns, while errorText turns a raised error
 * into text so that both the error type and the reported function are pinned down. The input tests
 * move the position about and check what reads, peeks and push-backs make of it. One test joins
 * both directions by reading back the block that an output stream holds.
 */
#include "Basic/MemStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Basic/StreamError.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

// Byte i is ( 7 * i + seedA ) % 251, so seed 0 gives 0, 7, 14 and index 36 wraps to 1. The
// sequence repeats after 251 bytes, which divides no power of two, so a block of 4096 bytes lost
// or swapped shows up in a comparison. Another seed gives another first byte.
std::string pattern( size_t sizeA, int32 seedA = 0 )
{
    std::string bytesL( sizeA, '\0' );
    for( size_t iL = 0; iL < sizeA; ++iL ) bytesL[ iL ] = char( ( iL * 7 + size_t( seedA ) ) % 251 );
    return bytesL;
}

} // namespace

// ---------------------------------------------------------------- growing output

TEST( MemStreamTest, GrowingStreamJoinsItsChunks )
{
    const std::string bytesL = pattern( 10000 );
    esm_OutMemStream outL( esm_IO_BINARY );
    EXPECT_TRUE( outL.isOpen() );
    // ASSERT stops at the first failed byte instead of reporting up to 10000 failures.
    for( const char cL : bytesL ) ASSERT_TRUE( outL.put( uint8( cL ) ) );
    EXPECT_EQ( outL.size(), 10000 );
    EXPECT_EQ( outL.tellp(), 10000 );
    EXPECT_EQ( contents( outL ), bytesL );
    // Asked again because contents joins the chunks, and the join must leave the count as it was.
    EXPECT_EQ( outL.size(), 10000 );

    // Writing goes on after the join: the joined block's tail, then new chunks.
    const std::string moreL = pattern( 5000, 3 );
    EXPECT_EQ( outL.writeBytes( moreL.data(), int64( moreL.size() ) ), 5000 );
    EXPECT_EQ( outL.size(), 15000 );
    EXPECT_EQ( contents( outL ), bytesL + moreL );
    EXPECT_EQ( contents( outL ), bytesL + moreL ); // joining twice changes nothing
}

TEST( MemStreamTest, GrowingStreamTakesBlocksOfAnySize )
{
    // Small, exactly fitting, large and empty writes across chunk borders.
    const size_t sizesL[] = { 100, 3996, 1, 0, 50000, 4095, 4097, 3 };
    // The first two sizes add up to 4096, so the single byte after them starts just past that
    // border. The empty write then comes in the middle of the sequence and must change nothing.
    esm_OutMemStream outL( esm_IO_BINARY );
    std::string expectedL;
    int32 seedL = 0;
    for( const size_t sizeL : sizesL )
    {
        // A new seed for each block makes its bytes differ from its neighbour's, so blocks written
        // in the wrong order are noticed.
        const std::string blockL = pattern( sizeL, ++seedL );
        EXPECT_EQ( outL.writeBytes( blockL.data(), int64( sizeL ) ), int64( sizeL ) );
        expectedL += blockL;
        EXPECT_EQ( outL.size(), int64( expectedL.size() ) );
    }
    // Joined just once, after the last write, so the chunks of the whole sequence are still
    // separate until here.
    EXPECT_EQ( contents( outL ), expectedL );
}

TEST( MemStreamTest, CloseFreesTheChunks )
{
    esm_OutMemStream outL( esm_IO_ASCII );
    outL.write( "abc" );
    outL.close();
    EXPECT_FALSE( outL.isOpen() );
    // A closed stream reports no bytes and no block, and a later put raises instead of opening it
    // again.
    EXPECT_EQ( outL.size(), 0 );
    EXPECT_EQ( outL.data(), nullptr );
    EXPECT_EQ( errorText( [ & ] { outL.put( 'x' ); } ),
               "ert_Error bool esm_OutMemStream::_put( uint8 byteA ): stream is closed" );
}

// ---------------------------------------------------------------- fixed output

TEST( MemStreamTest, FixedBlockKeepsWhatFitsAndRaises )
{
    uint8 blockL[ 8 ] = {};
    esm_OutMemStream outL( blockL, 8, esm_IO_BINARY );
    const std::string bytesL = "0123456789AB";
    // Twelve bytes go to a block of eight: the first eight are stored before the error is raised,
    // so a caller that catches it finds a filled block, not an untouched one.
    EXPECT_EQ( errorText( [ & ] { outL.writeBytes( bytesL.data(), 12 ); } ),
               "esm_BoundsError int64 esm_OutMemStream::_write( const void* bufA, int64 sizeA ): attempt to write beyond "
               "end of stream" );
    EXPECT_EQ( std::string( reinterpret_cast< char* >( blockL ), 8 ), "01234567" );
    EXPECT_EQ( outL.size(), 8 );
    // The stream writes straight into the caller's block, so data returns that same address and
    // the block must outlive the stream's use.
    EXPECT_EQ( outL.data(), blockL );
    EXPECT_THROW( outL.put( 'x' ), esm_BoundsError );
    EXPECT_EQ( errorText( [ & ] { outL.put( 'x' ); } ),
               "esm_BoundsError bool esm_OutMemStream::_put( uint8 byteA ): attempt to write beyond end of stream" );
    // An empty write needs no room and therefore succeeds even on a full block.
    EXPECT_EQ( outL.writeBytes( "", 0 ), 0 );
}

TEST( MemStreamTest, FixedBlockOpenRules )
{
    // NULL with size 0 raises nothing and leaves the stream closed, whereas NULL with size 5 below
    // is an error.
    esm_OutMemStream outL( nullptr, 0, esm_IO_BINARY );
    EXPECT_FALSE( outL.isOpen() );
    EXPECT_EQ( errorText( [ & ] { outL.put( 'x' ); } ),
               "ert_Error bool esm_OutMemStream::_put( uint8 byteA ): stream is closed" );
    EXPECT_EQ( errorText( [ & ] { outL.writeBytes( "ab", 2 ); } ),
               "ert_Error int64 esm_OutMemStream::_write( const void* bufA, int64 sizeA ): stream is closed" );
    EXPECT_EQ( errorText( [ & ] { outL.open( nullptr, 5, esm_IO_BINARY ); } ),
               "ert_Error bool esm_OutMemStream::open( void* blockA, int64 sizeA, esm_IOType ioTypeA ): blockA is NULL" );
    // The failed open has left the stream closed, and a valid open still works afterwards.
    EXPECT_FALSE( outL.isOpen() );
    uint8 blockL[ 4 ];
    EXPECT_THROW( outL.open( blockL, -1, esm_IO_BINARY ), ert_RangeError );
    EXPECT_TRUE( outL.open( blockL, 4, esm_IO_ASCII ) );
    EXPECT_TRUE( outL.ascii() );
    // Even an open output stream refuses to seek, here to its own start.
    EXPECT_EQ( errorText( [ & ] { outL.seekp( 0, 0 ); } ),
               "ert_NotImplementedError int64 esm_OutMemStream::seekp( int64, int32 ): the function is not available for "
               "output memory stream" );
    EXPECT_THROW( outL.writeBytes( blockL, -1 ), ert_RangeError );
}

// ---------------------------------------------------------------- input

TEST( MemStreamTest, InputPositions )
{
    const char blockL[ 3 ] = { 'a', 'b', 'c' };
    esm_InMemStream inL( blockL, 3, esm_IO_BINARY );
    char bufL[ 4 ] = {};
    // Seeking past the end is allowed: the position becomes 10 in a block of 3. Reads there give 0
    // and do not move it.
    EXPECT_EQ( inL.seekg( 10, 0 ), 10 );
    EXPECT_TRUE( inL.eof() );
    EXPECT_EQ( inL._read( bufL, 4 ), 0 );
    EXPECT_EQ( inL._get(), 0 );
    EXPECT_EQ( inL.tellg(), 10 );
    // A target before the start is clamped to 0.
    EXPECT_EQ( inL.seekg( -5, 0 ), 0 );
    // Type 1 counts from the current position, 0 + 2 = 2 and then 2 - 1 = 1; type 2 counts from
    // the end, 3 - 1 = 2.
    EXPECT_EQ( inL.seekg( 2, 1 ), 2 );
    EXPECT_EQ( inL.seekg( -1, 1 ), 1 );
    EXPECT_EQ( inL.seekg( -1, 2 ), 2 );
    EXPECT_EQ( inL.seekg( 0, 7 ), 2 ); // unknown seek type
    EXPECT_EQ( inL.seekg( INT64_MAX, 0 ), INT64_MAX );
    EXPECT_EQ( inL.seekg( 5, 1 ), INT64_MAX ); // saturates
    EXPECT_EQ( inL._read( bufL, 4 ), 0 );
    // INT64_MAX + INT64_MIN is -1, which is clamped to 0 like other negative targets.
    EXPECT_EQ( inL.seekg( INT64_MIN, 1 ), 0 );

    // Push-back moves back; at 0 it stays.
    inL.putBack( 'z' );
    EXPECT_EQ( inL.tellg(), 0 );
    // The pushed-back 'z' is not stored: the next byte still comes from the block.
    EXPECT_EQ( inL.get(), 'a' );
    inL.putBack( 'a' );
    EXPECT_EQ( inL.tellg(), 0 );

    EXPECT_EQ( inL._peek( bufL, 4 ), 3 );
    EXPECT_EQ( std::string( bufL, 3 ), "abc" );
    EXPECT_EQ( inL.tellg(), 0 );
    EXPECT_EQ( inL._read( bufL, 2 ), 2 );
    // One byte is left after the read of two, so a request for four returns 1 and puts 'c' at the
    // start of the buffer.
    EXPECT_EQ( inL._read( bufL, 4 ), 1 );
    EXPECT_EQ( bufL[ 0 ], 'c' );
    EXPECT_THROW( inL._read( bufL, -1 ), ert_RangeError );
    EXPECT_THROW( inL._peek( bufL, -1 ), ert_RangeError );
}

TEST( MemStreamTest, InputOpenAndClose )
{
    esm_InMemStream inL;
    EXPECT_FALSE( inL.isOpen() );
    EXPECT_EQ( errorText( [ & ] { inL._get(); } ), "ert_Error uint8 esm_InMemStream::_get(): stream is closed" );
    EXPECT_EQ( errorText( [ & ] { inL._peek(); } ), "ert_Error uint8 esm_InMemStream::_peek(): stream is closed" );
    EXPECT_EQ( errorText( [ & ] { inL.open( nullptr, 3, esm_IO_BINARY ); } ),
               "ert_Error bool esm_InMemStream::open( const void* blockA, int64 sizeA, esm_IOType ioTypeA  ): blockA is "
               "NULL" );
    const char blockL[ 2 ] = { 0, 4 };
    EXPECT_THROW( inL.open( blockL, -1, esm_IO_BINARY ), ert_RangeError );
    EXPECT_FALSE( inL.isOpen() );

    // An empty block is open and at its end.
    EXPECT_TRUE( inL.open( blockL, 0, esm_IO_AUTO ) );
    EXPECT_TRUE( inL.isOpen() );
    EXPECT_TRUE( inL.eof() );
    // With no bytes to inspect, automatic detection settles on ASCII.
    EXPECT_EQ( inL.ioType(), esm_IO_ASCII );

    // Opening detects the mode from the first bytes, and stays at the start.
    EXPECT_TRUE( inL.open( blockL, 2, esm_IO_AUTO ) );
    // The bytes 0 and 4 at the start of the block select this mode.
    EXPECT_EQ( inL.ioType(), esm_IO_BINARY_2 );
    EXPECT_EQ( inL.tellg(), 0 );
    inL.close();
    EXPECT_FALSE( inL.isOpen() );
    EXPECT_EQ( inL.tellg(), 0 );
}

TEST( MemStreamTest, ObjectsTravelThroughMemory )
{
    esm_OutMemStream outL( esm_IO_BINARY );
    outL.write( int32( 12345 ) );
    outL.write( 2.5f );
    outL.write( "tail" );
    // The input stream is given the output stream's own block, so outL has to stay alive and
    // unchanged while inL reads.
    esm_InMemStream inL( outL.data(), outL.size(), esm_IO_BINARY );
    int32 iL = 0;
    float fL = 0;
    char wordL[ 8 ];
    // Binary values are read in the order and with the types they were written.
    inL.read( iL );
    inL.read( fL );
    inL.readUntil( wordL, sizeof( wordL ), "" );
    EXPECT_EQ( iL, 12345 );
    EXPECT_EQ( fL, 2.5f );
    EXPECT_STREQ( wordL, "tail" );
}

TEST( MemStreamTest, BytesLeftBoundsCountsFromTheData )
{
    const char dataL[] = "0123456789";
    // The size of 10 leaves out the literal's terminating zero.
    esm_InMemStream inL( dataL, 10, esm_IO_BINARY );
    EXPECT_EQ( inL.bytesLeft(), 10 );
    inL.get();
    inL.get();
    EXPECT_EQ( inL.bytesLeft(), 8 );
    inL.seekg( 50, 0 );
    // Position 50 lies beyond the 10 bytes, and the result is 0 rather than -40.
    EXPECT_EQ( inL.bytesLeft(), 0 );
    inL.close();
    EXPECT_EQ( inL.bytesLeft(), 0 );
}
