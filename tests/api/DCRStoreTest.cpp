// The exported carrier's templates, pre-templates, user data and storage as
// a user's program sees them: only the public headers, only
// libtolv_qksdk.so.

#include "v_QKSDK/DCR.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/VtkErrorText.h"
#include "v_QKSDK/Memory.h"

namespace
{

// The two signatures a failing read stacks up, outer call first and each ending in a newline. A
// case appends its own last line, because the comparison is of the whole text.
const std::string readMemory = "vtk_Error int32 vtk_DCR::read( const void* bufferPtrA, int32 bufferSizeA ):\nert_Error int32 "
                               "epi_CommonDCR::readFromMem( const void* memPtrA, int32 memSizeInBytesA ):\n";

// A carrier of a 3 x 2 grey frame, a tag, a confidence and user data.
vtk_DCR filledCarrier()
{
    // Two rows of three pixels with six different values, so that a wrong row length or order
    // would show after a round trip.
    const uint8_t greyL[ 6 ] = { 1, 2, 3, 4, 5, 6 };
    vtk_DCR dcrL;
    dcrL.putImage( greyL, 3, 2, vtk_GRAY_BYTE );
    dcrL.putImageTag( "front door" );
    dcrL.confidence( 0.5f );
    // The array holds 11 bytes with its terminator. Passing 10 leaves the terminator out, hence
    // the userDataSize() of 10 in the later tests.
    const char userL[] = "user bytes";
    dcrL.putUserData( userL, 10 );
    return dcrL;
}

// The carrier's memory image.
std::vector< uint8_t > memoryImage( const vtk_DCR& dcrA )
{
    // The buffer takes its size from writeMemSize(), and write() must report that same count. The
    // check is an EXPECT because a gtest ASSERT cannot stand in a function that returns a value.
    std::vector< uint8_t > memL( dcrA.writeMemSize() );
    EXPECT_EQ( dcrA.write( memL.data(), int32( memL.size() ) ), int32( memL.size() ) );
    return memL;
}

// Overwrites four bytes at atA, lowest byte first whatever the machine's own order; 0x15019
// becomes 19 50 01 00. The caller must leave four bytes from atA on, as nothing here checks the
// range.
void putWord( std::vector< uint8_t >& memA, size_t atA, uint32 wordA )
{
    for( size_t iL = 0; iL < 4; ++iL ) memA[ atA + iL ] = uint8_t( wordA >> ( 8 * iL ) );
}

} // namespace

// Runs a table of calls that must raise and compares the whole message, so a changed signature,
// line break or number fails the test.
TEST( PublicDCRStoreTest, WhatIsMissingOrRefusedRaisesWithItsMessage )
{
    // The binary header of an evc_PreCue (class id 0x15019), which no
    // registry can create.
    const uint8_t preCueL[ 6 ] = { 0, 3, 0x19, 0x50, 0x01, 0 };
    // Left unset, because no expected message depends on its contents: they name the size passed
    // in. The case of 0x80000000 bytes relies on the size being refused before anything is copied
    // from these 64 bytes.
    uint8_t bufferL[ 64 ];
    struct Case
    {
        const char* what;
        // Some of the calls capture bufferL or preCueL by reference, so the table must not outlive
        // these locals.
        std::function< void( vtk_DCR& ) > call;
        std::string message;
    } const casesL[] = {
        { "templateSize", []( vtk_DCR& dA ) { dA.templateSize(); },
          "vtk_Error uint32 vtk_DCR::templateSize() const:\nNo template available." },
        { "getTemplate", [ & ]( vtk_DCR& dA ) { dA.getTemplate( bufferL, 64 ); },
          "vtk_Error uint32 vtk_DCR::getTemplate( void* bufferPtrA, uint32 bufferSizeA ) const:\nNo template available." },
        { "getPreTemplate", [ & ]( vtk_DCR& dA ) { dA.getPreTemplate( bufferL, 64 ); },
          "vtk_Error uint32 vtk_DCR::getPreTemplate( void* bufferPtrA, uint32 bufferSizeA ) const:\nNo pre-template "
          "available." },
        { "a pre-template, which no class of the system is", [ & ]( vtk_DCR& dA ) { dA.putPreTemplate( preCueL, 6 ); },
          "vtk_Error void vtk_DCR::putPreTemplate( const void* bufferPtrA, unsigned int bufferSizeA ):\nert_Error "
          "ebs_Object* evc_create( uint32 classIdA ): creation of class 'evc_PreCue' is disabled or not implemented\n" },
        { "a pre-template from nothing", []( vtk_DCR& dA ) { dA.putPreTemplate( nullptr, 6 ); },
          "vtk_Error void vtk_DCR::putPreTemplate( const void* bufferPtrA, unsigned int bufferSizeA ):\nbufferPtrA == "
          "NULL" },
        { "user data from nothing", []( vtk_DCR& dA ) { dA.putUserData( nullptr, 3 ); },
          "vtk_Error void vtk_DCR::putUserData( const void* bufferPtrA, uint32 bufferSizeA ):\nbufferPtrA == NULL" },
        { "user data beyond 2 GiB", [ & ]( vtk_DCR& dA ) { dA.putUserData( bufferL, 0x80000000u ); },
          "vtk_Error void vtk_DCR::putUserData( const void* bufferPtrA, uint32 bufferSizeA ):\nbufferSizeA (2147483648) "
          "exceeds 2147483647 bytes" },
        { "a memory image into nothing", []( vtk_DCR& dA ) { dA.write( nullptr, 100 ); },
          "vtk_Error int32 vtk_DCR::write( void* bufferPtrA, int32 bufferSizeA ) const:\nbufferPtrA == NULL" },
        { "a memory image from nothing", []( vtk_DCR& dA ) { dA.read( nullptr, 100 ); },
          readMemory + "Memory size mismatch (size of data block = 100) data might be corrupt\n" },
        { "a memory image of 11 bytes", [ & ]( vtk_DCR& dA ) { dA.read( bufferL, 11 ); },
          readMemory + "Memory size mismatch (size of data block = 11) data might be corrupt\n" },
        { "a file of no name", []( vtk_DCR& dA ) { dA.write( static_cast< const char* >( nullptr ) ); },
          "vtk_Error void vtk_DCR::write( const char* fileA ) const:\nfileA == NULL" },
        { "a file of no name to read", []( vtk_DCR& dA ) { dA.read( static_cast< const char* >( nullptr ) ); },
          "vtk_Error void vtk_DCR::read( const char* fileA ):\nfileA == NULL" },
    };
    for( const Case& caseL : casesL )
    {
        // A new carrier for each case, so that nothing an earlier call stored can change the next
        // message.
        vtk_DCR dcrL;
        EXPECT_EQ( vtkErrorText( [ & ] { caseL.call( dcrL ); } ), caseL.message ) << caseL.what;
        // Nothing of a refused pre-template stays.
        EXPECT_EQ( dcrL.preTemplateSize(), 0u ) << caseL.what;
    }
    // With no pre-template to convert, the call must return without raising and leave the carrier
    // not approved.
    vtk_DCR dcrL;
    dcrL.convertPreTemplateIntoDetection();
    EXPECT_FALSE( dcrL.approved() );
}

// Covers user data that is absent, empty, shorter than the buffer and longer than it.
// getUserData() returns the number of bytes copied, the smaller of the stored size and the buffer
// size.
TEST( PublicDCRStoreTest, UserDataIsCopiedBothWays )
{
    vtk_DCR dcrL;
    EXPECT_EQ( dcrL.userDataSize(), 0u );
    uint8_t outL[ 8 ] = {};
    // Absent user data gives a count of 0 and no error, unlike getTemplate() on an empty carrier,
    // which raises.
    EXPECT_EQ( dcrL.getUserData( outL, 8 ), 0u );
    // No bytes: an empty item, and the carrier approved.
    dcrL.putUserData( nullptr, 0 );
    EXPECT_EQ( dcrL.userDataSize(), 0u );
    // The size is 0 for absent and for empty user data alike, so the approval is what shows that
    // the empty item was accepted.
    EXPECT_TRUE( dcrL.approved() );
    const uint8_t inL[ 5 ] = { 9, 8, 7, 6, 5 };
    // Takes the place of the empty item stored before.
    dcrL.putUserData( inL, 5 );
    EXPECT_EQ( dcrL.userDataSize(), 5u );
    // Cleared before the call so that the last three zeros of the comparison prove that bytes past
    // the stored five stay untouched.
    std::memset( outL, 0, sizeof( outL ) );
    EXPECT_EQ( dcrL.getUserData( outL, 8 ), 5u );
    EXPECT_EQ( std::vector< uint8_t >( outL, outL + 8 ), ( std::vector< uint8_t >{ 9, 8, 7, 6, 5, 0, 0, 0 } ) );
    std::memset( outL, 0, sizeof( outL ) );
    // A short buffer is no error here: three of the five bytes are copied, and the fourth byte
    // stays 0.
    EXPECT_EQ( dcrL.getUserData( outL, 3 ), 3u );
    EXPECT_EQ( std::vector< uint8_t >( outL, outL + 4 ), ( std::vector< uint8_t >{ 9, 8, 7, 0 } ) );
    // A buffer larger than a signed count, and none at all.
    EXPECT_EQ( dcrL.getUserData( outL, 0xFFFFFFFFu ), 5u );
    // A null target gives 0 although five bytes are stored, so the result is what was copied and
    // not what is there.
    EXPECT_EQ( dcrL.getUserData( nullptr, 5 ), 0u );
}

TEST( PublicDCRStoreTest, AMemoryImageFillsWhatItAnnouncesAndReadsBack )
{
    const vtk_DCR dcrL = filledCarrier();
    const uint32 sizeL = dcrL.writeMemSize();
    // An ASSERT, since the header comparison below reads the first eight bytes of the image.
    ASSERT_GT( sizeL, 12u );
    // Exactly the announced bytes of a block of vtk_malloc.
    uint8_t* blockL = static_cast< uint8_t* >( vtk_malloc( int64( sizeL ) + 4 ) );
    ASSERT_NE( blockL, nullptr );
    // The four bytes past the image keep 0xA5 unless write() runs beyond the announced size.
    std::memset( blockL, 0xA5, sizeL + 4 );
    EXPECT_EQ( dcrL.write( blockL, int32( sizeL ) ), int32( sizeL ) );
    EXPECT_EQ( std::vector< uint8_t >( blockL + sizeL, blockL + sizeL + 4 ), std::vector< uint8_t >( 4, 0xA5 ) );
    // The image opens with its total size, lowest byte first, then four fixed bytes. A size of 300
    // (0x12C) would start 2C 01 00 00. Changing one of the fixed bytes is refused as an identifier
    // mismatch in the next test.
    const std::vector< uint8_t > headerL( blockL, blockL + 8 );
    EXPECT_EQ( headerL, ( std::vector< uint8_t >{ uint8_t( sizeL ), uint8_t( sizeL >> 8 ), uint8_t( sizeL >> 16 ),
                                                 uint8_t( sizeL >> 24 ), 0xC1, 0xCD, 0xC0, 0xCD } ) );
    vtk_DCR backL;
    // The block is announced four bytes longer than the image. The result is still sizeL, so
    // read() goes by the size in the header and leaves trailing bytes alone.
    EXPECT_EQ( backL.read( blockL, int32( sizeL + 4 ) ), int32( sizeL ) );
    // Released before the carrier is examined, so the checks below hold only if read() copied what
    // it needs out of the block.
    vtk_free( blockL );
    EXPECT_TRUE( backL.approved() );
    EXPECT_EQ( backL.confidence(), 0.5f );
    char tagL[ 16 ];
    backL.getImageTag( tagL, 16 );
    EXPECT_STREQ( tagL, "front door" );
    EXPECT_EQ( backL.userDataSize(), 10u );
    uint8_t greyL[ 6 ];
    backL.getImage( vtk_GRAY_BYTE, nullptr, nullptr, greyL, 6 );
    EXPECT_EQ( std::vector< uint8_t >( greyL, greyL + 6 ), ( std::vector< uint8_t >{ 1, 2, 3, 4, 5, 6 } ) );
    // The carrier read is its own.
    backL.confidence( 0.25f );
    EXPECT_EQ( dcrL.confidence(), 0.5f );

    // One byte short: nothing written.
    std::vector< uint8_t > shortL( sizeL - 1, 0x5A );
    EXPECT_EQ( vtkErrorText( [ & ] { dcrL.write( shortL.data(), int32( shortL.size() ) ); } ),
               "vtk_Error int32 vtk_DCR::write( void* bufferPtrA, int32 bufferSizeA ) const:\nert_Error int32 "
               "epi_CommonDCR::writeToMem( void* memPtrA, int32 memSizeInBytesA ) const:\nInsufficient memory allocated "
               "(memSizeInBytesA = " +
                   std::to_string( sizeL - 1 ) + "); required is at least " + std::to_string( sizeL ) + " bytes\n" );
    // The size is checked before the first byte is written, so a refused write leaves the fill of
    // 0x5A whole.
    EXPECT_EQ( shortL, std::vector< uint8_t >( sizeL - 1, 0x5A ) );
}

TEST( PublicDCRStoreTest, AFaultyMemoryImageLeavesTheCarrierAsItWas )
{
    const std::vector< uint8_t > goodL = memoryImage( filledCarrier() );
    const size_t sizeL = goodL.size();
    struct Case
    {
        const char* what;
        // Changes a copy of the good image in place, one defect per case, so that the message can
        // be tied to that defect.
        std::function< void( std::vector< uint8_t >& ) > spoil;
        std::string message;
    } const casesL[] = {
        { "a total beyond the block", [ & ]( std::vector< uint8_t >& mA ) { putWord( mA, 0, uint32( sizeL + 1 ) ); },
          readMemory + "Memory size mismatch (size of data block = " + std::to_string( sizeL + 1 ) +
              ") data might be corrupt\n" },
        { "another identifier", []( std::vector< uint8_t >& mA ) { mA[ 5 ] ^= 1; },
          readMemory + "Identifier mismatch. Input data is corrupt.\n" },
        { "a body byte changed", [ & ]( std::vector< uint8_t >& mA ) { mA[ sizeL - 1 ] ^= 0x10; },
          readMemory + "Checksum incorrect. Input data is corrupt.\n" },
    };
    for( const Case& caseL : casesL )
    {
        // A fresh copy per case; goodL stays intact for the next one.
        std::vector< uint8_t > memL = goodL;
        caseL.spoil( memL );
        vtk_DCR dcrL;
        // Stored before the read so that a carrier emptied or overwritten by the failure would be
        // noticed.
        dcrL.putImageTag( "kept" );
        EXPECT_EQ( vtkErrorText( [ & ] { dcrL.read( memL.data(), int32( memL.size() ) ); } ), caseL.message ) << caseL.what;
        char tagL[ 8 ];
        dcrL.getImageTag( tagL, 8 );
        EXPECT_STREQ( tagL, "kept" ) << caseL.what;
        EXPECT_FALSE( dcrL.approved() ) << caseL.what;
        // The good image holds a 3 x 2 frame, so a missing width shows that no part of it reached
        // the carrier before the refusal.
        EXPECT_EQ( vtkErrorText( [ & ] { dcrL.imageWidth(); } ),
                   "vtk_Error int32 vtk_DCR::imageWidth() const: data carrier does not contain proper image" );
    }
}

TEST( PublicDCRStoreTest, CopyIsDeepAndKeepsWhatTheSourceLacksFreeEmpties )
{
    const vtk_DCR sourceL = filledCarrier();
    vtk_DCR targetL;
    // An item the source does not have; copy() must leave it in place and not clear the target
    // first.
    targetL.imageID( 42 );
    EXPECT_EQ( &targetL.copy( sourceL ), &targetL );
    EXPECT_TRUE( targetL.approved() );
    EXPECT_EQ( targetL.imageID(), 42 );
    EXPECT_EQ( targetL.userDataSize(), 10u );
    // Changing the target must not reach the source, which it would if copy() shared the items.
    targetL.confidence( 0.9f );
    EXPECT_EQ( sourceL.confidence(), 0.5f );
    // A carrier that shared its items with the source gets its own first.
    vtk_DCR sharingL( sourceL );
    // The copy constructor shares items, so at this point both carriers hold the same confidence.
    // Unless copy() detaches the target first, the 0.1 set below would show in the source.
    sharingL.copy( sourceL );
    sharingL.confidence( 0.1f );
    EXPECT_EQ( sourceL.confidence(), 0.5f );
    // Drops the image ID too, although that was the target's own and did not come from the source.
    targetL.free();
    EXPECT_FALSE( targetL.approved() );
    EXPECT_EQ( targetL.userDataSize(), 0u );
    EXPECT_NE( vtkErrorText( [ & ] { targetL.imageID(); } ), "(no error)" );
    // The source keeps its items.
    EXPECT_EQ( sourceL.imageWidth(), 3 );
}
