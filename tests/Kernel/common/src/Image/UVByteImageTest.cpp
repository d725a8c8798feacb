// The chroma plane: assignment, equality, mirrors, copies with edge
// replication and its stored forms.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Image/UVByteImage.h"
#include "Basic/TypedArr.h"
#include "ImageSupport.h"
#include "support/WarningCapture.h"

namespace
{

class UVByteImageTest : public ImageTest
{
};

ebs_UVByte p( int uA, int vA )
{
    return ebs_UVByte( uint8( uA ), uint8( vA ) );
}

TEST_F( UVByteImageTest, AssignmentAndEquality )
{
    const eim_UVByteImage sourceL = uvImage( 2, { p( 1, 2 ), p( 3, 4 ), p( 5, 6 ), p( 7, 8 ) } );
    eim_UVByteImage imageL( 3, 1 );
    EXPECT_EQ( imageL.width(), 3 );
    imageL = sourceL;
    EXPECT_EQ( imageL.height(), 2 );
    EXPECT_EQ( pairsOf( imageL ), pairsOf( sourceL ) );
    EXPECT_TRUE( imageL == sourceL );
    EXPECT_TRUE( imageL.equalContent( sourceL ) );
    imageL.data()[ 3 ] = p( 7, 9 );
    EXPECT_FALSE( imageL == sourceL );
    EXPECT_FALSE( uvImage( 4, { p( 1, 2 ), p( 3, 4 ), p( 5, 6 ), p( 7, 8 ) } ) == sourceL );
    imageL = imageL;
    EXPECT_EQ( imageL.data()[ 3 ], p( 7, 9 ) );
    imageL.fill( p( 128, 128 ) );
    EXPECT_EQ( pairsOf( imageL ), std::vector< ebs_UVByte >( 4, p( 128, 128 ) ) );

    // Other kinds are refused by their type's name, before anything
    // changes.
    EXPECT_EQ( errorText( [ & ] { imageL = byteImage( 1, { 1 } ); } ),
               "ert_Error eim_Image& eim_UVByteImage::operator=( const eim_Image& imageA ): attempt to copy an unhandled "
               "type \"ByteImage\"" );
    EXPECT_EQ( imageL.width(), 2 );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( imageL ) = ebs_IntArr(); } ),
               "ert_Error ebs_Object& eim_UVByteImage::operator=( const ebs_Object& objectA ):\ncannot convert ebs_IntArr "
               "into eim_UVByteImage" );
    // From any object: a chroma plane goes to the image assignment.
    static_cast< ebs_Object& >( imageL ) = static_cast< const ebs_Object& >( sourceL );
    EXPECT_TRUE( imageL == sourceL );
    // The rest of the interface keeps its defaults.
    EXPECT_EQ( errorText( [ & ] { imageL += sourceL; } ),
               "ert_NotImplementedError operator+=( const eim_Image& ) not implemented for 'eim_UVByteImage'" );
}

TEST_F( UVByteImageTest, Mirrors )
{
    eim_UVByteImage imageL = uvImage( 3, { p( 1, 0 ), p( 2, 0 ), p( 3, 0 ), p( 4, 0 ), p( 5, 0 ), p( 6, 0 ) } );
    imageL.mirrorX();
    EXPECT_EQ( pairsOf( imageL ), pairsOf( uvImage( 3, { p( 3, 0 ), p( 2, 0 ), p( 1, 0 ), p( 6, 0 ), p( 5, 0 ), p( 4, 0 ) } ) ) );
    imageL.mirrorY();
    EXPECT_EQ( pairsOf( imageL ), pairsOf( uvImage( 3, { p( 6, 0 ), p( 5, 0 ), p( 4, 0 ), p( 3, 0 ), p( 2, 0 ), p( 1, 0 ) } ) ) );
}

TEST_F( UVByteImageTest, CopiesRepeatTheEdges )
{
    // Source pairs (x, y) as ( 10 x, y ).
    eim_UVByteImage sourceL( 4, 4 );
    for( int32 yL = 0; yL < 4; ++yL )
        for( int32 xL = 0; xL < 4; ++xL ) sourceL.row( yL )[ xL ] = p( 10 * xL, yL );
    // The section (-2, -2, 2, 2) of a 4 x 4 source: the top left 3 x 3 is
    // source pixel (0, 0), the right column (1, 0) three times above (1, 1),
    // the bottom row (0, 1) three times.
    eim_UVByteImage imageL;
    imageL.copy( sourceL, ets_IntRect( -2, -2, 2, 2 ) );
    ASSERT_EQ( imageL.width(), 4 );
    const std::vector< ebs_UVByte > expectL = { p( 0, 0 ),  p( 0, 0 ), p( 0, 0 ), p( 10, 0 ), p( 0, 0 ),  p( 0, 0 ),
                                                p( 0, 0 ),  p( 10, 0 ), p( 0, 0 ), p( 0, 0 ),  p( 0, 0 ), p( 10, 0 ),
                                                p( 0, 1 ),  p( 0, 1 ), p( 0, 1 ), p( 10, 1 ) };
    EXPECT_EQ( pairsOf( imageL ), expectL );

    // Positioned copies keep the size and clip; vector forms forward.
    eim_UVByteImage targetL( 3, 2 );
    targetL.fill( p( 9, 9 ) );
    targetL.copy( ets_Int2DVec( 2, 1 ), sourceL );
    EXPECT_EQ( pairsOf( targetL ), ( std::vector< ebs_UVByte >{ p( 9, 9 ), p( 9, 9 ), p( 9, 9 ), p( 9, 9 ), p( 9, 9 ),
                                                                 p( 0, 0 ) } ) );
    targetL.copy( ets_Int2DVec( 0, 0 ), sourceL, ets_IntRect( 3, 3, 6, 5 ) );
    EXPECT_EQ( pairsOf( targetL ), ( std::vector< ebs_UVByte >{ p( 30, 3 ), p( 30, 3 ), p( 30, 3 ), p( 30, 3 ),
                                                                 p( 30, 3 ), p( 30, 3 ) } ) );

    // A block that misses the image is a warning only.
    {
        WarningCapture warningsL;
        targetL.copy( -5, 0, sourceL, ets_IntRect( 0, 0, 2, 2 ) );
        targetL.copy( 4, 0, sourceL, ets_IntRect( 0, 0, 2, 2 ) );
        ASSERT_EQ( warningsL.texts().size(), 2u );
        EXPECT_EQ( warningsL.texts()[ 0 ], "void eim_UVByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const "
                                           "ets_IntRect& sectionA ):\nno section shared by destination and source "
                                           "rectangle" );
    }
    EXPECT_EQ( targetL.data()[ 0 ], p( 30, 3 ) );
    // Refusals, and an empty source that copies nothing.
    EXPECT_EQ( errorText( [ & ] { targetL.copy( targetL, ets_IntRect( 0, 0, 1, 1 ) ); } ),
               "ert_Error void eim_UVByteImage::copy( const eim_Image& imageA, const ets_IntRect& sectionA ):\n: "
               "destination and source is the same image" );
    EXPECT_EQ( errorText( [ & ] { targetL.copy( 0, 0, targetL, ets_IntRect( 0, 0, 1, 1 ) ); } ),
               "ert_Error void eim_UVByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& "
               "sectionA ):\ndestination and source is the same image" );
    EXPECT_EQ( errorText( [ & ] { targetL.copy( 0, 0, byteImage( 1, { 1 } ), ets_IntRect( 0, 0, 1, 1 ) ); } ),
               "ert_Error void eim_UVByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& "
               "sectionA ):\n: source image (eim_ByteImage) not handled" );
    targetL.copy( 0, 0, eim_UVByteImage(), ets_IntRect( 0, 0, 1, 1 ) );
    EXPECT_EQ( targetL.data()[ 0 ], p( 30, 3 ) );
    imageL.copy( eim_UVByteImage(), ets_IntRect( 0, 0, 2, 1 ) );
    EXPECT_EQ( pairsOf( imageL ), ( std::vector< ebs_UVByte >{ p( 128, 128 ), p( 128, 128 ) } ) );
}

TEST_F( UVByteImageTest, StoredForms )
{
    const eim_UVByteImage imageL = uvImage( 2, { p( 12, 250 ), p( 0, 1 ), p( 255, 128 ), p( 7, 8 ) } );
    const std::string textL = writeToString( imageL, esm_IO_ASCII );
    EXPECT_EQ( textL, "eim_UVByteImage 1.00\nwidth = 2\nheight = 2\n[u = 12, v = 250], [u = 0, v = 1]\n[u = 255, v = "
                      "128], [u = 7, v = 8]\n" );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY, esm_IO_BINARY_2 } )
    {
        const std::string bytesL = writeToString( imageL, modeL );
        esm_InMemStream inL( bytesL.data(), int64( bytesL.size() ), esm_IO_AUTO );
        ebs_ObjectPtr objectL;
        objectL.load( inL );
        ASSERT_FALSE( objectL.isNull() );
        EXPECT_TRUE( *objectL == imageL ) << modeL;
    }
    // Binary: int32 width and height, then two bytes per pair.
    const std::string binaryL = writeToString( imageL, esm_IO_BINARY );
    EXPECT_EQ( binaryL.substr( binaryL.size() - 16 ),
               std::string( "\x02\0\0\0\x02\0\0\0\x0C\xFA\x00\x01\xFF\x80\x07\x08", 16 ) );
    // Sizes are checked against what the stream holds, and rows without
    // pixels write nothing.
    eim_UVByteImage readL;
    EXPECT_NE( errorText( [ & ] { readInto( readL, "eim_UVByteImage 1.00\nwidth = 1000\nheight = 1000\n", esm_IO_ASCII ); } )
                   .find( "needs at least" ),
               std::string::npos );
    eim_UVByteImage tallL( 0, 3 );
    EXPECT_EQ( writeToString( tallL, esm_IO_ASCII ), "eim_UVByteImage 1.00\nwidth = 0\nheight = 3\n" );
    readInto( readL, writeToString( tallL, esm_IO_ASCII ), esm_IO_ASCII );
    EXPECT_EQ( readL.height(), 3 );
    // ... and read nothing, however many they are (a few bytes of input
    // must not loop two billion times).
    readInto( readL, "eim_UVByteImage 1.00\nwidth = 0\nheight = 2000000000\n", esm_IO_ASCII );
    EXPECT_EQ( readL.height(), 2000000000 );
    // Newer data is refused.
    EXPECT_NE( errorText( [ & ] { readInto( readL, "eim_UVByteImage 1.01\nwidth = 0\nheight = 0\n", esm_IO_ASCII ); } )
                   .find( "version number '101' of stream data is newer" ),
               std::string::npos );
}

} // namespace
