/*
 * Checks the float image of the network library, its size and region types and its image array
 * against exact expected values. Stored forms are compared byte by byte or character by character
 * and then read back. Calculations run on small images whose pixels count up from 1, so that an
 * expected value can be worked out from its position. Refused calls are compared with their error
 * text, and many cases then look at the target again, because a failed call has to leave it as it
 * was. For stored arrays the allocation counters also bound how much memory a bad count may cost.
 */
#include "v_IntNet/Image.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "Basic/FStream.h"
#include "Basic/Memory.h"
#include "Basic/ObjectCollection.h"
#include "Image/ByteImage.h"
#include "IntNetTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/Pipes.h"
#include "support/WarningCapture.h"

namespace
{

using ImageTest = IntNetTest;

// Compares unequal to everything, itself included, so the tests below look for it with hasNaN or
// by its absence from a maximum.
constexpr float nanS = std::numeric_limits< float >::quiet_NaN();

// A wA x hA image whose pixel i is iA + 1.
vin_Image counting( int32 wA, int32 hA )
{
    // Pixel ( x, y ) holds y * wA + x + 1. In a 5 x 4 image ( 2, 1 ) is 8, which is how the
    // expected windows below are derived.
    vin_Image imageL( vin_ImageSize( wA, hA ) );
    for( int32 iL = 0; iL < imageL.size(); ++iL ) imageL.data()[ iL ] = float( iL + 1 );
    return imageL;
}

// Builds the complete message, so callers can compare with EXPECT_EQ and pin the signature as well
// as the offset, area and image size.
std::string fitError( const char* signatureA, const char* restA )
{
    return std::string( "ert_Error " ) + signatureA + ":\n" + restA;
}

// The two overloads report under their own signatures, which shows that the failing check ran in
// the overload that was called and not in the other.
constexpr const char* plainSignatureS =
    "void vin_Image::getSubImage( const vin_Offset& offsetA, const vin_ImageSize& sizeA, vin_Image& imageA ) const";
constexpr const char* gatherSignatureS = "void vin_Image::getSubImage( const vin_Offset& offsetA, const ets_Int2DVec& "
                                         "stepA, const vin_ImageSize& sizeA, int32 xBundleA, vin_Image& imageA ) const";

} // namespace

// ================================================================ sizes and regions

TEST_F( ImageTest, SizeAndRegionStoredForms )
{
    vin_Region regionL;
    regionL.offsetE = vin_Offset( 1, -2 );
    regionL.sizeE = vin_ImageSize( 3, 4 );
    EXPECT_EQ( writeToString( regionL, esm_IO_ASCII ), "vin_Region 1.00\n"
                                                       "{\n"
                                                       "\toffset = ( 1, -2 )\n"
                                                       "\tsize =   vin_ImageSize 1.00\n"
                                                       "\t{\n"
                                                       "\t\tw = 3\n"
                                                       "\t\th = 4\n"
                                                       "\t}\n"
                                                       "}\n" );
    // The binary form nests like the text: class header, version 1.00 as the integer 100, the two
    // offset coordinates, then the size as a full object with its own header and version.
    EXPECT_EQ( writeToString( regionL, esm_IO_BINARY ),
               header( 0x432002 ) + le( int32( 100 ) ) + le( int32( 1 ) ) + le( int32( -2 ) ) + header( 0x432001 ) +
                   le( int32( 100 ) ) + le( int32( 3 ) ) + le( int32( 4 ) ) );
    // The fields are compared one by one because operator== would accept a region with other
    // values, as the end of this test shows.
    const vin_Region backL = roundTrip( regionL, esm_IO_BINARY );
    EXPECT_EQ( backL.offsetE.yE, -2 );
    EXPECT_EQ( backL.sizeE.hE, 4 );

    // Labels in any order, others refused.
    vin_ImageSize sizeL;
    readInto( sizeL, "vin_ImageSize 1.00 { h = 7 w = 5 }", esm_IO_ASCII );
    EXPECT_EQ( sizeL.wE, 5 );
    EXPECT_EQ( sizeL.hE, 7 );
    // The size is given before the offset here, the reverse of the order in which it is written.
    readInto( regionL, "vin_Region 1.00 { size = vin_ImageSize 1.00 { w = 9 } offset = ( 4, 5 ) }", esm_IO_ASCII );
    EXPECT_EQ( regionL.offsetE.xE, 4 );
    EXPECT_EQ( regionL.sizeE.wE, 9 );
    for( const char* badL : { "vin_ImageSize 1.00 { w = 1 d = 2 }", "vin_Region 1.00 { width = 3 }" } )
        EXPECT_NE( errorText( [ & ] { loadFrom( badL ); } ).find( "'}' expected" ), std::string::npos ) << badL;

    // Equality looks at the class only.
    EXPECT_TRUE( vin_ImageSize( 1, 2 ) == vin_ImageSize( 3, 4 ) );
    // The cast to the base class allows a comparison between two different classes, which is the
    // case that has to come out false.
    EXPECT_FALSE( static_cast< const ebs_Object& >( vin_ImageSize() ) == vin_Region() );
    EXPECT_TRUE( vin_Region() == regionL );
}

// ================================================================ vin_Image

TEST_F( ImageTest, StoredAsAFloatImageUnderItsOwnHeader )
{
    const vin_Image imageL = imageOf( 2, 1, { 1.5f, -2.0f } );
    EXPECT_EQ( writeToString( imageL, esm_IO_ASCII ), "vin_Image 1.00\nwidth = 2\nheight = 1\n1.5, -2\n" );
    eim_FloatImage floatL;
    // Going through the base class gives a plain float image with the same pixels, whose bytes
    // serve as the reference for the stored form.
    floatL = static_cast< const eim_Image& >( imageL );
    std::string bytesL = writeToString( floatL, esm_IO_BINARY );
    // The first 6 bytes are the class header. Everything after it, version included, has to match
    // the plain float image, so the two forms differ in the class id alone.
    EXPECT_EQ( writeToString( imageL, esm_IO_BINARY ), header( 0x432003 ) + bytesL.substr( 6 ) );
    // loadFrom has no target object, so the class of the result comes from the stored header. The
    // cast then proves that a vin_Image was made and not its base class.
    const ebs_ObjectPtr backL = loadFrom( writeToString( imageL, esm_IO_BINARY ) );
    ASSERT_NE( ebs_cast< vin_Image >( &*backL ), nullptr );
    EXPECT_TRUE( *backL == imageL );
}

TEST_F( ImageTest, AssignmentAndEquality )
{
    eim_FloatImage floatL( 2, 2 );
    floatL.fill( 0.25f );
    vin_Image imageL;
    // The cast selects the assignment from a general object, which converts at run time, instead
    // of an overload chosen by the static type.
    imageL = static_cast< const ebs_Object& >( floatL );
    EXPECT_EQ( imageL.width(), 2 );
    EXPECT_EQ( imageL.data()[ 3 ], 0.25f );
    // Only images of its own class equal it.
    EXPECT_FALSE( imageL == floatL );
    vin_Image sameL( vin_ImageSize( 2, 2 ), 0.25f );
    EXPECT_TRUE( imageL == sameL );
    // Both images are 2 x 2 and differ in one pixel now, so equality has to look at the pixels and
    // not just at the size.
    sameL.data()[ 1 ] = 0.5f;
    EXPECT_FALSE( imageL == sameL );

    const eim_ByteImage byteL( 2, 2 );
    EXPECT_EQ( errorText( [ & ] { imageL = static_cast< const ebs_Object& >( byteL ); } ),
               "ert_Error ebs_Object& vin_Image::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'eim_ByteImage&' into 'vin_Image&'" );
    // The refused byte image is 2 x 2 as well, so it is the pixel value that shows the assignment
    // changed nothing.
    EXPECT_EQ( imageL.data()[ 3 ], 0.25f );
}

TEST_F( ImageTest, RefFromVecViewsTheVector )
{
    ets_FloatVec vecL;
    vecL.size( 12 );
    for( int32 iL = 0; iL < 12; ++iL ) vecL[ iL ] = float( iL );
    vin_Image imageL( vin_ImageSize( 2, 2 ), 1.0f );
    // Taken after the image has its own 2 x 2 storage, so the comparison after refFromVec counts
    // just what the call itself allocates, which has to be nothing.
    const int64 blocksL = ert_blockAllocations();
    imageL.refFromVec( 3, 4, vecL );
    EXPECT_EQ( ert_blockAllocations(), blocksL );
    EXPECT_EQ( imageL.data(), vecL.data() );
    EXPECT_EQ( imageL.width(), 3 );
    // Row 2 of a 3 wide image starts at element 6, so its column 1 is vecL[ 7 ].
    EXPECT_EQ( imageL.row( 2 )[ 1 ], 7.0f );
    // The image does not own the pixels, so the vector has to outlive the view and keep its
    // storage while the view is in use.
    EXPECT_FALSE( imageL.ownData() );

    vin_Image otherL( vin_ImageSize( 2, 2 ), 1.0f );
    // From here on imageL is not read again, since it refers to the storage of the vector being
    // resized. The 11 elements are one short of 3 x 4 = 12.
    vecL.size( 11 );
    EXPECT_EQ( errorText( [ & ] { otherL.refFromVec( 3, 4, vecL ); } ),
               "ert_Error vin_Image& vin_Image::refFromVec( int32 wA, int32 hA, const ets_FloatVec& vecA ):\n vector size "
               "(11) differs from required size (3x4)" );
    // The length is checked before the image lets go of its old pixels, so the 2 x 2 image is
    // still complete after the error.
    EXPECT_EQ( otherL.width(), 2 );
    EXPECT_EQ( otherL.data()[ 3 ], 1.0f );

    ets_FloatVec outL;
    // The source is a temporary that is gone when outL is read, so the vector has to hold the
    // values itself, unlike the view above.
    counting( 3, 2 ).toVec( outL );
    ASSERT_EQ( outL.size(), 6 );
    EXPECT_EQ( outL[ 5 ], 6.0f );
}

TEST_F( ImageTest, PlainWindows )
{
    const vin_Image imageL = counting( 5, 4 );
    vin_Image windowL;
    // The window starts at 1 * 5 + 2 + 1 = 8 and its second row lies 5 further on, at 13.
    imageL.getSubImage( vin_Offset( 2, 1 ), vin_ImageSize( 3, 2 ), windowL );
    ASSERT_EQ( windowL.width(), 3 );
    ASSERT_EQ( windowL.height(), 2 );
    const float expectedL[] = { 8, 9, 10, 13, 14, 15 };
    for( int32 iL = 0; iL < 6; ++iL ) EXPECT_EQ( windowL.data()[ iL ], expectedL[ iL ] ) << iL;

    struct Case
    {
        vin_Offset offset;
        vin_ImageSize size;
        // The text after the signature, or nullptr where the window fits. An empty window at the
        // far corner ( 5, 4 ) fits because 5 + 0 does not pass 5, while 3 + 3 = 6 does. Offset -1
        // with width 1 ends at 0, so it needs a check of its own.
        const char* error;
    } casesL[] = {
        { vin_Offset( 0, 0 ), vin_ImageSize( 5, 4 ), nullptr },
        { vin_Offset( 5, 4 ), vin_ImageSize( 0, 0 ), nullptr },
        { vin_Offset( 3, 0 ), vin_ImageSize( 3, 1 ), "offset (3,0) and area (3,1) does not fit into image (5,4)" },
        { vin_Offset( 0, 3 ), vin_ImageSize( 1, 2 ), "offset (0,3) and area (1,2) does not fit into image (5,4)" },
        { vin_Offset( -1, 0 ), vin_ImageSize( 1, 1 ), "offset (-1,0) and area (1,1) does not fit into image (5,4)" },
        // A negative size passes the far-edge test.
        { vin_Offset( 2, 0 ), vin_ImageSize( -1, 1 ), "offset (2,0) and area (-1,1) does not fit into image (5,4)" },
    };
    for( const Case& caseL : casesL )
    {
        // The single pixel of 7 marks the output, so a refused call that resized or filled it
        // would be noticed.
        vin_Image outL( vin_ImageSize( 1, 1 ), 7.0f );
        const std::string errorL = errorText( [ & ] { imageL.getSubImage( caseL.offset, caseL.size, outL ); } );
        if( caseL.error == nullptr )
        {
            // This is the text errorText returns when the call finishes without raising an error.
            EXPECT_EQ( errorL, "(no error)" );
            continue;
        }
        EXPECT_EQ( errorL, fitError( plainSignatureS, caseL.error ) );
        EXPECT_EQ( outL.data()[ 0 ], 7.0f ); // unchanged
    }

    // Into itself.
    vin_Image selfL = counting( 5, 4 );
    // Source and target are the same object, so the pixels must not be lost when the target takes
    // its new size. The window holds 12, 13, 17 and 18, of which the first and last are checked.
    selfL.getSubImage( vin_Offset( 1, 2 ), vin_ImageSize( 2, 2 ), selfL );
    ASSERT_EQ( selfL.size(), 4 );
    EXPECT_EQ( selfL.data()[ 0 ], 12.0f );
    EXPECT_EQ( selfL.data()[ 3 ], 18.0f );
}

TEST_F( ImageTest, StridedGather )
{
    // Step (2, 1), 3 x 2 bundles of 4: a window 4 (2 2 + 1) = 20 wide and 2
    // high, a 12 x 2 result.
    const vin_Image imageL = counting( 21, 3 );
    vin_Image gatherL;
    // The window fits exactly: 1 + 20 = 21 columns and 1 + 2 = 3 rows. The step counts bundles, so
    // neighbouring bundles start 2 * 4 = 8 columns apart. The last output pixel, row 1 column 11,
    // comes from row 2, column 1 + 16 + 3 = 20, the last one of the image.
    imageL.getSubImage( vin_Offset( 1, 1 ), ets_Int2DVec( 2, 1 ), vin_ImageSize( 3, 2 ), 4, gatherL );
    ASSERT_EQ( gatherL.width(), 12 );
    ASSERT_EQ( gatherL.height(), 2 );
    for( int32 rL = 0; rL < 2; ++rL )
        for( int32 cL = 0; cL < 3; ++cL )
            for( int32 kL = 0; kL < 4; ++kL )
                EXPECT_EQ( gatherL.row( rL )[ cL * 4 + kL ], imageL.row( 1 + rL )[ 1 + cL * 8 + kL ] );
    // One column further right the same window ends at 2 + 20 = 22 and no longer fits into 21.
    EXPECT_EQ( errorText( [ & ] {
                   imageL.getSubImage( vin_Offset( 2, 1 ), ets_Int2DVec( 2, 1 ), vin_ImageSize( 3, 2 ), 4, gatherL );
               } ),
               fitError( gatherSignatureS, "offset (2,1) and area (20,2) does not fit into image (21,3)" ) );

    // Negative steps, bundles and sizes pass the far-edge test and would
    // read before the window: each is refused.
    struct Case
    {
        ets_Int2DVec step;
        vin_ImageSize size;
        // Pixels per bundle. It multiplies the horizontal extent, so a negative bundle turns the
        // width negative even when step and size are positive.
        int32 bundle;
        const char* error;
    } casesL[] = {
        { ets_Int2DVec( -1, 1 ), vin_ImageSize( 3, 1 ), 1, "offset (4,0) and area (-1,1) does not fit into image (5,1)" },
        { ets_Int2DVec( 1, -1 ), vin_ImageSize( 1, 2 ), 1, "offset (4,0) and area (1,0) does not fit into image (5,1)" },
        { ets_Int2DVec( 1, 1 ), vin_ImageSize( 1, 1 ), -1, "offset (4,0) and area (-1,1) does not fit into image (5,1)" },
        { ets_Int2DVec( 1, 1 ), vin_ImageSize( -2, 1 ), 1, "offset (4,0) and area (0,1) does not fit into image (5,1)" },
    };
    // With the offset on the last of five pixels, 4 - 1, 4 + 0 and 4 + 1 all stay within 5, so a
    // test of the far edge alone would accept these windows. A step of -1 with three columns, for
    // example, spans -1 * 2 + 1 = -1.
    const vin_Image rowL = counting( 5, 1 );
    for( const Case& caseL : casesL )
        EXPECT_EQ( errorText( [ & ] {
                       vin_Image outL;
                       rowL.getSubImage( vin_Offset( 4, 0 ), caseL.step, caseL.size, caseL.bundle, outL );
                   } ),
                   fitError( gatherSignatureS, caseL.error ) );

    // Extents in 64 bits: a step whose window wraps int32 does not fit.
    EXPECT_EQ( errorText( [ & ] {
                   // The width is 2 * ( 2^30 * 4 + 1 ) = 2^33 + 2. Cut to 32 bits that would be 2,
                   // which fits into the 5 columns, so the wrong type would let the window
                   // through.
                   vin_Image outL;
                   rowL.getSubImage( vin_Offset( 0, 0 ), ets_Int2DVec( 1 << 30, 0 ), vin_ImageSize( 5, 1 ), 2, outL );
               } ),
               fitError( gatherSignatureS, "offset (0,0) and area (8589934594,1) does not fit into image (5,1)" ) );
}

TEST_F( ImageTest, DotProductsAndMaxima )
{
    const vin_Image imageL = counting( 5, 4 );
    // Six products from rows 1 and 2.
    const vin_Image weightsL = imageOf( 3, 2, { 1, -1, 2, 0.5f, 0, -2 } );
    // The weights meet 7, 8, 9 in row 1 and 12, 13, 14 in row 2. The weight 0 on 13 is left out of
    // the written sum.
    EXPECT_EQ( imageL.dotAt( vin_Offset( 1, 1 ), weightsL ), 7 - 8 + 18 + 6 - 28 );
    // dot pairs pixels by their index and takes no notice of the image widths: the six weights
    // meet 1 to 6, although the second row of the 5 wide image starts at 6.
    EXPECT_EQ( weightsL.dot( imageL ), 1 - 2 + 6 + 2 - 12 );

    // Row sums are added in double: in float, 2^25 + 1 + 1 stays 2^25.
    const vin_Image tallL = imageOf( 1, 3, { 33554432.0f, 1.0f, 1.0f } );
    EXPECT_EQ( tallL.dotAt( vin_Offset( 0, 0 ), imageOf( 1, 3, { 1, 1, 1 } ) ), 33554434.0f );
    // Within a row, in float.
    EXPECT_EQ( imageOf( 3, 1, { 33554432.0f, 1.0f, 1.0f } ).dotAt( vin_Offset( 0, 0 ), imageOf( 3, 1, { 1, 1, 1 } ) ),
               33554432.0f );

    // The first row is NaN, 3, NaN, -7 and the second NaN, 5, 2, 9. With a horizontal step of 2,
    // offset 0 sees columns 0 and 2, where 2 is the sole number, and offset 1 sees columns 1 and
    // 3.
    const vin_Image mixedL = imageOf( 4, 2, { nanS, 3, nanS, -7, nanS, 5, 2, 9 } );
    EXPECT_EQ( mixedL.maxAt( vin_Offset( 0, 0 ), ets_Int2DVec( 2, 1 ), vin_ImageSize( 2, 2 ) ), 2.0f );
    EXPECT_EQ( mixedL.maxAt( vin_Offset( 1, 0 ), ets_Int2DVec( 2, 1 ), vin_ImageSize( 2, 2 ) ), 9.0f );
    // Column 0 holds nothing but NaN, so no pixel replaces the start value of the search and the
    // caller gets -FLT_MAX, not NaN.
    EXPECT_EQ( mixedL.maxAt( vin_Offset( 0, 0 ), ets_Int2DVec( 2, 1 ), vin_ImageSize( 1, 2 ) ), -FLT_MAX );
    EXPECT_TRUE( mixedL.hasNaN() );
    EXPECT_FALSE( imageL.hasNaN() );
}

TEST_F( ImageTest, AdditionNeedsEqualPixelCounts )
{
    vin_Image aL = imageOf( 3, 2, { 1, 2, 3, 4, 5, 6 } );
    aL += imageOf( 6, 1, { 1, 1, 1, 1, 1, 2 } ); // only the counts must agree
    EXPECT_EQ( aL.data()[ 5 ], 8.0f );
    aL -= imageOf( 2, 3, { 1, 1, 1, 1, 1, 1 } );
    // Pixel 0 went from 1 to 2 and back to 1, and the 3 x 2 image took operands of 6 x 1 and 2 x 3
    // on the way.
    EXPECT_EQ( aL.data()[ 0 ], 1.0f );
    EXPECT_EQ( errorText( [ & ] { aL += imageOf( 5, 1, { 1, 1, 1, 1, 1 } ); } ),
               "ert_Error vin_Image& operator+=( const vin_Image& imageA ):\nimages differ in size (6 vs. 5)" );
    EXPECT_EQ( errorText( [ & ] { aL -= vin_Image(); } ),
               "ert_Error vin_Image& operator-=( const vin_Image& imageA ):\nimages differ in size (6 vs. 0)" );
    // Still 6 + 2 - 1 = 7 after the two refused operands.
    EXPECT_EQ( aL.data()[ 5 ], 7.0f );
}

// ================================================================ vin_ImageArr

TEST_F( ImageTest, ArrayStoredForms )
{
    vin_ImageArr arrL;
    // Entry 1 is left untouched to cover the stored form of an empty image, which is a header with
    // two zero sizes and no pixels.
    arrL.size( 2 );
    arrL[ 0 ] = imageOf( 2, 1, { 1.5f, -2 } );
    EXPECT_EQ( writeToString( arrL, esm_IO_ASCII ), "vin_ImageArr 1.00\n"
                                                    "{\n"
                                                    "\tvin_Image 1.00\n"
                                                    "\twidth = 2\n"
                                                    "\theight = 1\n"
                                                    "\t1.5, -2\n"
                                                    "\n"
                                                    "\tvin_Image 1.00\n"
                                                    "\twidth = 0\n"
                                                    "\theight = 0\n"
                                                    "\n"
                                                    "}\n" );
    const std::string imageL = header( 0x432003 ) + le( int32( 100 ) );
    // The binary form puts a 64 bit count before the images. The text has no count and ends at the
    // closing brace instead. Each image repeats its own header and version.
    EXPECT_EQ( writeToString( arrL, esm_IO_BINARY ),
               header( 0x432004 ) + le( int32( 100 ) ) + le( int64( 2 ) ) + imageL + le( int32( 2 ) ) + le( int32( 1 ) ) +
                   le( 1.5f ) + le( -2.0f ) + imageL + le( int32( 0 ) ) + le( int32( 0 ) ) );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        const vin_ImageArr backL = roundTrip( arrL, modeL );
        ASSERT_EQ( backL.size(), 2 );
        // The entries are compared singly because equality of the arrays would hold for any
        // contents.
        EXPECT_TRUE( backL[ 0 ] == arrL[ 0 ] );
        EXPECT_EQ( backL[ 1 ].size(), 0 );
    }
    // Equality looks at the class only.
    EXPECT_TRUE( vin_ImageArr() == arrL );
    EXPECT_FALSE( static_cast< const ebs_Object& >( arrL ) == vin_ImageSize() );
}

TEST_F( ImageTest, ArrayTextTakesFloatImagesAndNull )
{
    vin_ImageArr arrL;
    // Entries are converted on reading: a plain float image becomes a vin_Image, and NULL becomes
    // an empty image that keeps its place, so the third entry stays at index 2.
    readInto( arrL,
              "vin_ImageArr 1.00 { eim_FloatImage 1.00 width = 1 height = 1 4.5 NULL "
              "vin_Image 1.00 width = 2 height = 1 1, 2 }",
              esm_IO_ASCII );
    ASSERT_EQ( arrL.size(), 3 );
    EXPECT_EQ( arrL[ 0 ].data()[ 0 ], 4.5f );
    EXPECT_EQ( arrL[ 1 ].size(), 0 );
    EXPECT_EQ( arrL[ 2 ].data()[ 1 ], 2.0f );

    // Another class is refused and the array stays as it was.
    const std::string errorL = errorText( [ & ] {
        // The first entry is valid and the second is not, so storing entries as they arrive would
        // already have changed the array. The message comes from the assignment of a single image.
        readInto( arrL, "vin_ImageArr 1.00 { vin_Image 1.00 width = 0 height = 0 vin_ImageSize 1.00 { w = 1 } }",
                  esm_IO_ASCII );
    } );
    EXPECT_NE( errorL.find( "ebs_Object& vin_Image::operator=( const ebs_Object& objectA ) : cannot convert class "
                            "'vin_ImageSize&' into 'vin_Image&'" ),
               std::string::npos )
        << errorL;
    EXPECT_EQ( arrL.size(), 3 );

    ebs_ObjectArr objectsL;
    objectsL.size( 1 );
    EXPECT_EQ( errorText( [ & ] { arrL = static_cast< const ebs_Object& >( vin_ImageSize() ); } ),
               "ert_Error ebs_Object& vin_ImageArr::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vin_ImageSize&' into 'vin_ImageArr&'" );
    // The one slot of the object array was never set, and like NULL in the text it turns into an
    // empty image.
    arrL = static_cast< const ebs_Object& >( objectsL );
    ASSERT_EQ( arrL.size(), 1 );
    EXPECT_EQ( arrL[ 0 ].size(), 0 );
}

TEST_F( ImageTest, ArrayCountsAreCheckedBeforeAllocation )
{
    const std::string startL = header( 0x432004 ) + le( int32( 100 ) );
    struct Case
    {
        int64 count;
        // The part of the message to look for. The single stored image takes 6 + 4 + 4 + 4 = 18
        // bytes, which is what the stream has left after the count, too little for three.
        const char* error;
    } casesL[] = {
        { -1, "negative count -1" },
        { 2147483648ll, "count 2147483648 exceeds the" },
        { 3, "count 3 exceeds the 18 bytes left in the stream" },
    };
    const std::string oneImageL = header( 0x432003 ) + le( int32( 100 ) ) + le( int32( 0 ) ) + le( int32( 0 ) );
    for( const Case& caseL : casesL )
    {
        const int64 blocksL = ert_blockAllocations();
        const std::string errorL = errorText( [ & ] { loadFrom( startL + le( caseL.count ) + oneImageL ); } );
        EXPECT_NE( errorL.find( caseL.error ), std::string::npos ) << errorL;
        // Fewer than 8 blocks may be taken, so a false count cannot lead to storage being made
        // entry by entry before the error.
        EXPECT_LT( ert_blockAllocations() - blocksL, 8 ) << caseL.count;
    }
    // A stream that cannot tell its length refuses a count beyond int32, and
    // grows the array only as images arrive.
    for( const int64 countL : { int64( 1 ) << 33, int64( 1 ) << 30 } )
    {
        // With a pipe there is no remaining length to hold the count against. 2^33 fails on the
        // int32 range alone, while 2^30 passes it and fails in reading, after the one image that
        // was sent.
        Pipe pipeL;
        pipeL.fill( startL + le( countL ) + oneImageL );
        esm_InFStream inL( pipeL.readEnd(), esm_IO_BINARY );
        vin_ImageArr arrL;
        const int64 bytesL = ert_blockBytes();
        const std::string errorL = errorText( [ & ] { inL >> arrL; } );
        EXPECT_NE( errorL.find( countL > INT32_MAX ? "count 8589934592 does not fit in int32" : "read" ), std::string::npos )
            << errorL;
        // Reserving 2^30 entries at once would take at least 1 GiB even at one byte each, so a
        // limit of 1 MiB proves that the array grows with the data.
        EXPECT_LT( ert_blockBytes() - bytesL, 1 << 20 );
    }
}

TEST_F( ImageTest, ArrayRanges )
{
    vin_ImageArr arrL;
    // An array without images gives 0 for both ends of its range and does not raise an error.
    EXPECT_EQ( arrL.min(), 0.0f );
    EXPECT_EQ( arrL.max(), 0.0f );
    EXPECT_FALSE( arrL.hasNaN() );
    arrL.size( 2 );
    arrL[ 0 ] = imageOf( 2, 1, { 3, 5 } );
    arrL[ 1 ] = imageOf( 2, 1, { 4, 6 } );
    EXPECT_EQ( arrL.min(), 3.0f );
    EXPECT_EQ( arrL.max(), 6.0f );
    arrL[ 1 ].data()[ 0 ] = nanS;
    EXPECT_TRUE( arrL.hasNaN() );
    // An empty image counts as 0, with the float image's warnings.
    arrL.size( 3, true );
    // Created after the resize, so it collects the warnings of min alone.
    WarningCapture warningsL;
    EXPECT_EQ( arrL.min(), 0.0f );
    ASSERT_EQ( warningsL.texts().size(), 1u );
    EXPECT_EQ( warningsL.texts()[ 0 ], "min: image is empty" );
}
