/*
 * Checks the stereo image, a container of two halves of one kind, through its public behaviour.
 * The cases go from making pairs by type number, over sizes, arithmetic, copying and painting, to
 * the stored text and binary forms. Pairs of byte images come from a small helper, and a graphics
 * object that only notes where bitmaps are drawn stands in for a real screen. A rule that returns
 * in several tests is that a pair's type is 512 plus the type of its halves, and that a half is
 * not itself a pair.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Graphics/Graphics.h"
#include "Image/PyramidalImage.h"
#include "Image/StereoImage.h"
#include "ImageSupport.h"
#include "support/Bytes.h"

class StereoImageTest : public ImageTest
{
};

namespace
{

// Records where bitmaps are drawn.
class RecordingGraphics : public egr_Graphics
{
public:
    static constexpr const char* assignSignature = nullptr;
    void drawBitmap( int32 xA, int32 yA, int32 widthA, int32 heightA, const egr_Bitmap&, int32, int32, int32,
                     int32 ) const override
    {
        // Only the target rectangle is kept, in the order of the calls; the bitmap and the four
        // numbers after it are dropped, so the tests say nothing about them.
        drawnE.push_back( { xA, yA, widthA, heightA } );
    }
    void setColor( uint8, uint8, uint8 ) override {}
    void markPoint( int32, int32, int32 ) const override {}
    void drawCircle( int32, int32, int32 ) const override {}

    // Mutable because drawBitmap is const in the interface but has to add to the list.
    mutable std::vector< std::vector< int32 > > drawnE;
};

// Builds a pair of byte images from two lists of pixels. The height comes from the left list
// alone, so both lists need the same length, a multiple of widthA, which must not be 0.
eim_StereoImage bytePair( int32 widthA, std::initializer_list< int > leftA, std::initializer_list< int > rightA )
{
    eim_StereoImage pairL;
    pairL.size( widthA, int32( leftA.size() ) / widthA );
    // A default pair has halves of type 1, byte images, so the casts are valid. They choose the
    // assignment between byte images and leave the half objects in place.
    static_cast< eim_ByteImage& >( pairL.left() ) = byteImage( widthA, leftA );
    static_cast< eim_ByteImage& >( pairL.right() ) = byteImage( widthA, rightA );
    return pairL;
}

} // namespace

// Halves of a pair are never pairs, whatever stereo type made it.
TEST_F( StereoImageTest, EveryStereoTypeMakesHalvesOfAPlainKind )
{
    // Each type is 512 plus the kind of the halves: 521 is 512 + 9 and 769 is 512 + 257. The bare
    // 512 names no kind and gives byte halves, which is why the pair then reports 513.
    const struct
    {
        int32 type;
        int32 partType;
        const char* halfClass;
    } casesL[] = {
        { 512, 1, "eim_ByteImage" },        { 513, 1, "eim_ByteImage" },        { 518, 6, "eim_RGBByteImage" },
        { 520, 8, "eim_UVByteImage" },      { 521, 9, "eim_SegmLCByteImage" }, { 769, 257, "eim_PyramidalImage" },
    };
    for( const auto& caseL : casesL )
    {
        eim_ImagePtr ptrL;
        ptrL.create( eim_ImageType( caseL.type ) );
        ASSERT_FALSE( ptrL.isNull() );
        EXPECT_STREQ( ptrL->classId().name(), "eim_StereoImage" );
        EXPECT_EQ( int32( ptrL->imageType() ), 512 + caseL.partType ) << caseL.type;
        EXPECT_EQ( ptrL->containerType(), 512 );
        const eim_StereoImage& pairL = static_cast< const eim_StereoImage& >( *ptrL );
        EXPECT_EQ( int32( pairL.partType() ), caseL.partType );
        EXPECT_EQ( ptrL->width(), 0 );
        EXPECT_STREQ( pairL.left().classId().name(), caseL.halfClass );
        EXPECT_EQ( pairL.left().containerType() == 512, false );
        ptrL->size( 4, 2 );
        EXPECT_STREQ( pairL.right().classId().name(), caseL.halfClass );
        EXPECT_EQ( pairL.right().width(), 4 );
        EXPECT_EQ( pairL.right().height(), 2 );
        // The pixel count is that of one half, 4 * 2 = 8, and not the sum of both.
        EXPECT_EQ( ptrL->size(), 8 );
    }

    // The constructor takes the kind of a half or the type of a whole pair: 6 and 518 = 512 + 6
    // make the same pair.
    EXPECT_EQ( int32( eim_StereoImage( eim_ImageType( 6 ) ).partType() ), 6 );
    EXPECT_EQ( int32( eim_StereoImage( eim_ImageType( 518 ) ).partType() ), 6 );
    EXPECT_EQ( int32( eim_StereoImage().imageType() ), 513 );
    const struct
    {
        int32 type;
        const char* name;
    } refusedL[] = { { 1024, "ImageSequence" }, { 1537, "StereoByteImageSequence" }, { 5, "JetImage" } };
    // The constructor itself throws, so the lambda needs no further call, and no pair with missing
    // halves can come into being.
    for( const auto& rowL : refusedL )
        EXPECT_EQ( errorText( [ & ] { eim_StereoImage pairL( eim_ImageType( rowL.type ) ); } ),
                   std::string( "ert_Error eim_StereoImage::eim_StereoImage( eim_ImageType typeA ): unhandled type '" ) +
                       rowL.name + "'" );
}

TEST_F( StereoImageTest, SizesQueriesAndArithmetic )
{
    eim_StereoImage pairL;
    EXPECT_EQ( pairL.width(), 0 );
    // Sizing the pair sizes both halves; width() and height() then speak for either of them.
    pairL.size( 4, 3 );
    EXPECT_EQ( pairL.right().width(), 4 );
    EXPECT_EQ( pairL.height(), 3 );
    pairL.exactSize( true );
    EXPECT_TRUE( pairL.right().exactSize() );
    EXPECT_TRUE( pairL.exactSize() );

    eim_StereoImage sumL = bytePair( 2, { 1, 2 }, { 10, 20 } );
    // A plain image is applied to both halves, so 5 is added on the left and on the right.
    sumL += byteImage( 2, { 5, 5 } );
    EXPECT_EQ( pixelsOf( static_cast< eim_ByteImage& >( sumL.left() ) ), ( std::vector< int >{ 6, 7 } ) );
    EXPECT_EQ( pixelsOf( static_cast< eim_ByteImage& >( sumL.right() ) ), ( std::vector< int >{ 15, 25 } ) );
    // With a pair as operand the halves go side by side: 1 is taken from the left pixels and 5
    // from the right ones.
    sumL -= bytePair( 2, { 1, 1 }, { 5, 5 } );
    EXPECT_EQ( pixelsOf( static_cast< eim_ByteImage& >( sumL.left() ) ), ( std::vector< int >{ 5, 6 } ) );
    EXPECT_EQ( pixelsOf( static_cast< eim_ByteImage& >( sumL.right() ) ), ( std::vector< int >{ 10, 20 } ) );
    sumL *= byteImage( 2, { 2, 3 } );
    EXPECT_EQ( pixelsOf( static_cast< eim_ByteImage& >( sumL.right() ) ), ( std::vector< int >{ 20, 60 } ) );

    // Assignment: half by half from a pair, refused from anything else.
    eim_StereoImage copyL;
    // The cast picks the assignment from a general image, which has to find out at run time that
    // the source is a pair. The left values are 5 * 2 = 10 and 6 * 3 = 18.
    copyL = static_cast< const eim_Image& >( sumL );
    EXPECT_EQ( pixelsOf( static_cast< eim_ByteImage& >( copyL.left() ) ), ( std::vector< int >{ 10, 18 } ) );
    // The halves are copied and not shared, so later changes to one pair leave the other alone.
    EXPECT_NE( &copyL.left(), &sumL.left() );
    const eim_StereoImage clonedL( sumL );
    EXPECT_EQ( pixelsOf( static_cast< eim_ByteImage& >( clonedL.right() ) ), ( std::vector< int >{ 20, 60 } ) );
    EXPECT_EQ( errorText( [ & ] { copyL = static_cast< const eim_Image& >( byteImage( 1, { 1 } ) ); } ),
               "ert_Error operator=( const eim_Image& ) cannot copy image of type 'ByteImage'into StereoImage" );

    // Another kind of image, or a pair with halves of another kind, is simply unequal. Only two
    // pairs of the same kind get as far as the comparison of elements, which raises; callers
    // cannot use it to compare pairs.
    EXPECT_FALSE( copyL.sameElements( byteImage( 1, { 1 } ) ) );
    EXPECT_FALSE( copyL.sameElements( eim_StereoImage( eim_ImageType( 521 ) ) ) );
    EXPECT_EQ( errorText( [ & ] { copyL.sameElements( sumL ); } ),
               "ert_NotImplementedError bool eim_StereoImage::operator==( const eim_StereoImage& /* stereoImageA */ ) "
               "const: not impleneted" );
    EXPECT_EQ( errorText( [ & ] { copyL.mirrorX(); } ),
               "ert_NotImplementedError mirrorX() not implemented for 'eim_StereoImage'" );

    // Freeing drops the pixels but keeps the kind, so the pair can be sized again as byte images.
    copyL.free();
    EXPECT_EQ( copyL.width(), 0 );
    EXPECT_EQ( int32( copyL.imageType() ), 513 );
}

TEST_F( StereoImageTest, PaintsTheHalvesSideBySide )
{
    eim_StereoImage pairL;
    pairL.size( 100, 8 );
    RecordingGraphics graphicsL;
    pairL.paint( graphicsL, 10, 20 );
    // Asserted, because the next lines index the list.
    ASSERT_EQ( graphicsL.drawnE.size(), 2u );
    EXPECT_EQ( graphicsL.drawnE[ 0 ], ( std::vector< int32 >{ 10, 20, 100, 8 } ) );
    // The right half starts after the left one and a gap of 4: 10 + 100 + 4 = 114.
    EXPECT_EQ( graphicsL.drawnE[ 1 ], ( std::vector< int32 >{ 114, 20, 100, 8 } ) );
    // Without this the list would still hold the two rectangles of the first painting.
    graphicsL.drawnE.clear();
    pairL.paint( graphicsL, ets_IntRect( 10, 20, 220, 36 ) );
    ASSERT_EQ( graphicsL.drawnE.size(), 2u );
    // In a rectangle the gap stays at 4 and the halves share the rest: (210 - 4) / 2 = 103. The
    // right one starts at 10 + 103 + 4 = 117 and ends at 220, the edge given. The height is
    // stretched from 8 to 16.
    EXPECT_EQ( graphicsL.drawnE[ 0 ], ( std::vector< int32 >{ 10, 20, 103, 16 } ) );
    EXPECT_EQ( graphicsL.drawnE[ 1 ], ( std::vector< int32 >{ 117, 20, 103, 16 } ) );
}

TEST_F( StereoImageTest, StoredForms )
{
    const eim_StereoImage pairL = bytePair( 2, { 1, 2 }, { 3, 4 } );
    const std::string textL = writeToString( pairL, esm_IO_ASCII );
    const std::string leftTextL = writeToString( pairL.left(), esm_IO_ASCII );
    // The text is a line with class name and version, followed by the complete stored forms of
    // left and right in that order.
    EXPECT_EQ( textL, "eim_StereoImage 1.00\n" + leftTextL + writeToString( pairL.right(), esm_IO_ASCII ) );
    // The binary form follows the same order; its version is the int32 100 where the text has
    // 1.00.
    const std::string binaryL = header( 16407 ) + le( int32( 100 ) ) + writeToString( pairL.left(), esm_IO_BINARY ) +
                                writeToString( pairL.right(), esm_IO_BINARY );
    EXPECT_EQ( writeToString( pairL, esm_IO_BINARY ), binaryL );
    for( const auto& [ dataL, modeL ] : { std::pair{ textL, esm_IO_ASCII }, std::pair{ binaryL, esm_IO_BINARY } } )
    {
        // The reading pair starts with another kind of halves, so the check below shows that the
        // stored kind replaces it.
        eim_StereoImage readL( eim_ImageType( 520 ) );
        readInto( readL, dataL, modeL );
        EXPECT_EQ( int32( readL.imageType() ), 513 );
        EXPECT_EQ( pixelsOf( static_cast< eim_ByteImage& >( readL.right() ) ), ( std::vector< int >{ 3, 4 } ) );
    }
    // A new pair writes empty halves.
    EXPECT_EQ( writeToString( eim_StereoImage( eim_ImageType( 520 ) ), esm_IO_BINARY ),
               header( 16407 ) + le( int32( 100 ) ) + writeToString( eim_UVByteImage(), esm_IO_BINARY ) +
                   writeToString( eim_UVByteImage(), esm_IO_BINARY ) );

    eim_StereoImage readL;
    // The left half is 2 x 1 and the right one 2 x 2, each valid by itself; only the comparison
    // after reading both can refuse them.
    const std::string tallerL = "eim_StereoImage 1.00\n" + leftTextL + writeToString( byteImage( 2, { 1, 2, 3, 4 } ), esm_IO_ASCII );
    EXPECT_EQ( errorText( [ & ] { readInto( readL, tallerL, esm_IO_ASCII ); } ),
               "ert_Error esm_InStream& eim_StereoImage::read( esm_InStream& inA ): left and right image have different "
               "settings " );
    const std::string mixedL =
        "eim_StereoImage 1.00\n" + leftTextL + writeToString( uvImage( 2, { { 1, 2 }, { 3, 4 } } ), esm_IO_ASCII );
    EXPECT_NE( errorText( [ & ] { readInto( readL, mixedL, esm_IO_ASCII ); } ).find( "different settings" ),
               std::string::npos );
    // Pairs as halves would make pairs of pairs.
    const std::string nestedL = "eim_StereoImage 1.00\n" + textL + textL;
    // Two whole pairs stand where the halves belong. Taking them would break the rule that a
    // pair's type is 512 plus the type of a plain half.
    EXPECT_NE( errorText( [ & ] { readInto( readL, nestedL, esm_IO_ASCII ); } ).find( "cannot form a pair" ),
               std::string::npos );
    // The version is checked before the halves: the stream ends after the first line, and still
    // the complaint is about the version.
    EXPECT_NE( errorText( [ & ] { readInto( readL, "eim_StereoImage 1.01\n", esm_IO_ASCII ); } ).find( "newer" ),
               std::string::npos );
}

// Every plain kind with a class makes a pair of its own kind.
TEST_F( StereoImageTest, PairsOfEveryPlainKind )
{
    // The last row passes a pair type and not a plain kind; it must give the same halves as 6.
    const struct
    {
        int32 type;
        const char* halfClass;
    } casesL[] = { { 1, "eim_ByteImage" },        { 2, "eim_FloatImage" },      { 3, "eim_ComplexImage" },
                   { 4, "eim_AbsPhaseImage" },    { 6, "eim_RGBByteImage" },    { 8, "eim_UVByteImage" },
                   { 9, "eim_SegmLCByteImage" },  { 10, "eim_IntImage" },       { 11, "eim_ShortImage" },
                   { 257, "eim_PyramidalImage" }, { 518, "eim_RGBByteImage" } };
    for( const auto& caseL : casesL )
    {
        eim_StereoImage pairL( ( eim_ImageType( caseL.type ) ) );
        pairL.size( 4, 2 );
        EXPECT_STREQ( pairL.left().classId().name(), caseL.halfClass ) << caseL.type;
        EXPECT_STREQ( pairL.right().classId().name(), caseL.halfClass ) << caseL.type;
        EXPECT_NE( pairL.left().containerType(), 512 );
        EXPECT_EQ( pairL.right().width(), 4 );
        // The type is compared with what the half reports and not with the number in the table, so
        // the row with 518 fits as well: 512 + 6.
        EXPECT_EQ( int32( pairL.imageType() ), 512 + int32( pairL.left().imageType() ) ) << caseL.type;
    }
}
