// The exported data carrier as a user's program sees it: only the public
// headers, only libtolv_qksdk.so.

#include "v_QKSDK/DCR.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/VtkErrorText.h"

namespace
{

// The signatures the messages start with, as the library spells them.
const std::string putBytes =
    "vtk_Error void vtk_DCR::putImage( const void* bufferPtrA, uint32 widthA, uint32 heightA, vtk_ImageType typeA ):\n";
// The text must match the library's message character for character, the spelling "widtA"
// included.
const std::string putPlanes =
    "vtk_Error void vtk_DCR::putImage( int widtA, int heightA, const void* yBufferPtrA, int yPixelStrideA, int "
    "yRowStrideA, const void* uBufferPtrA, int uPixelStrideA, int uRowStrideA, const void* vBufferPtrA, int "
    "vPixelStrideA, int vRowStrideA, vtk_ImageType typeA ):\n";
// Ends in a newline, as the reason follows on a line of its own. The width and height messages
// differ: there the reason follows on the signature's line after a colon.
const std::string getImageSignature =
    "vtk_Error void vtk_DCR::getImage( vtk_ImageType typeA, int* widthPtrA, int* heightPtrA, void* bufferPtrA, int "
    "bufferSizeA ) const:\n";
const std::string imageSizeSignature =
    "vtk_Error int vtk_DCR::imageSize( vtk_ImageType typeA, int* widthPtrA, int* heightPtrA ) const:\n";
// Shared by both putImage() forms, which reach it at different sizes: the plane form already
// refuses a grey frame whose single bytes per pixel would still fit.
const std::string tooLarge = "Image is too large.\nImages bigger than 2 Gigabytes are currently not supported by the SDK.";

// One call that must raise and the complete text expected of it; what only labels a failed
// comparison.
struct MessageCase
{
    const char* what;
    std::function< void( vtk_DCR& ) > call;
    std::string message;
};

// Runs each case on a new carrier prepared by fillA. The cases are therefore independent of their
// order, and one that changes its carrier cannot disturb the next.
void expectMessages( const std::vector< MessageCase >& casesA, const std::function< void( vtk_DCR& ) >& fillA )
{
    for( const MessageCase& caseL : casesA )
    {
        vtk_DCR dcrL;
        // Filling happens outside vtkErrorText(), so an error raised here cannot pass for the
        // message under test.
        fillA( dcrL );
        EXPECT_EQ( vtkErrorText( [ & ] { caseL.call( dcrL ); } ), caseL.message ) << caseL.what;
    }
}

// A 3 x 2 carrier of one colour.
vtk_DCR colourCarrier( uint8_t rA, uint8_t gA, uint8_t bA )
{
    // Six pixels of three bytes each, 18 bytes in all, which is what putImage() reads for a 3 x 2
    // colour frame.
    std::vector< uint8_t > rgbL;
    for( int32 iL = 0; iL < 6; ++iL ) rgbL.insert( rgbL.end(), { rA, gA, bA } );
    vtk_DCR dcrL;
    dcrL.putImage( rgbL.data(), 3, 2, vtk_RGB_BYTE );
    return dcrL;
}

// Reads the frame out in the requested type, whatever type went in: a 3 x 2 carrier gives 6 bytes
// as grey and 18 as colour. It raises if the carrier holds no image, since imageSize() does.
std::vector< uint8_t > image( const vtk_DCR& dcrA, vtk_ImageType typeA )
{
    std::vector< uint8_t > bytesL( size_t( dcrA.imageSize( typeA, nullptr, nullptr ) ) );
    dcrA.getImage( typeA, nullptr, nullptr, bytesL.data(), int( bytesL.size() ) );
    return bytesL;
}

} // namespace

// An empty carrier has two ways to answer: getters that return a value raise, while those that
// report presence return false or a neutral value and leave their outputs alone. Both groups are
// pinned here.
TEST( PublicDCRTest, AMissingValueRaisesWithItsMessage )
{
    const std::vector< MessageCase > casesL = {
        { "trackID", []( vtk_DCR& dA ) { dA.trackID(); },
          "vtk_Error int32 vtk_DCR::trackID() const:\nert_Error int32 epi_CommonDCR::trackID() const: no track id "
          "information found" },
        { "imageID", []( vtk_DCR& dA ) { dA.imageID(); },
          "vtk_Error int32 vtk_DCR::imageID() const:\nert_Error int32 epi_CommonDCR::imageID() const: no image id "
          "information found" },
        { "imageNr", []( vtk_DCR& dA ) { dA.imageNr(); },
          "vtk_Error int32 vtk_DCR::imageNr() const:\nert_Error int32 epi_CommonDCR::imageNr() const: no image info "
          "available" },
        { "confidence", []( vtk_DCR& dA ) { dA.confidence(); },
          "vtk_Error float vtk_DCR::confidence() const:\nert_Error float epi_CommonDCR::confidence() const: no image "
          "info or confidence object available" },
        { "acquisitionTime", []( vtk_DCR& dA ) { dA.acquisitionTime(); },
          "vtk_Error double vtk_DCR::acquisitionTime() const:\nert_Error double epi_CommonDCR::acquisitionTime() const: "
          "no image info or acquisition time object available" },
        { "getImageTag",
          []( vtk_DCR& dA )
          {
              // A real buffer with a valid length, so that the missing tag is the one thing left
              // to complain about.
              char bufL[ 4 ];
              dA.getImageTag( bufL, 4 );
          },
          "vtk_Error void vtk_DCR::getImageTag( char* stringBufA, int32 bufLengthA ) const:\nert_Error const "
          "ebs_String& epi_CommonDCR::imageTag() const: no image tag information availabe" },
        { "age", []( vtk_DCR& dA ) { dA.age(); },
          "vtk_Error float vtk_DCR::age() const:\nData Carrier does not contain an age value.\n" },
        { "imageWidth", []( vtk_DCR& dA ) { dA.imageWidth(); },
          "vtk_Error int32 vtk_DCR::imageWidth() const: data carrier does not contain proper image" },
        { "imageHeight", []( vtk_DCR& dA ) { dA.imageHeight(); },
          "vtk_Error int32 vtk_DCR::imageHeight() const: data carrier does not contain proper image" },
        { "getGrayByteImage takes the width's text",
          []( vtk_DCR& dA )
          {
              // The message expected is that of imageWidth(), so callers see that signature and
              // not the one of getGrayByteImage().
              uint8_t bufL[ 4 ];
              dA.getGrayByteImage( bufL, 4 );
          },
          "vtk_Error int32 vtk_DCR::imageWidth() const: data carrier does not contain proper image" },
        { "imageSize", []( vtk_DCR& dA ) { dA.imageSize( vtk_GRAY_BYTE, nullptr, nullptr ); },
          imageSizeSignature + "data carrier contains no image or pretemplate" },
        { "getImage", []( vtk_DCR& dA ) { dA.getImage( vtk_GRAY_BYTE, nullptr, nullptr, nullptr, 0 ); },
          getImageSignature + "data carrier contains no image or pretemplate" },
        { "nodeXPosition", []( vtk_DCR& dA ) { dA.nodeXPosition( 0 ); },
          "vtk_Error float vtk_DCR::nodeXPosition( int32 indexA ) const: no position information available" },
        { "nodeYPosition", []( vtk_DCR& dA ) { dA.nodeYPosition( 0 ); },
          "vtk_Error float vtk_DCR::nodeYPosition( int32 indexA ) const: no position information available" },
        { "nodeZPosition", []( vtk_DCR& dA ) { dA.nodeZPosition( 0 ); },
          "vtk_Error float vtk_DCR::nodeZPosition( int32 indexA ) const: no position information available" },
        { "nodeID", []( vtk_DCR& dA ) { dA.nodeID( 0 ); },
          "vtk_Error int32 vtk_DCR::nodeID( int32 indexA ) const: no node ID information available" },
        { "getBoundingBox by reference, under its older name",
          []( vtk_DCR& dA )
          {
              // Passing floats selects the overload by reference and passing nullptr the one by
              // pointer. Their messages differ in the signature, so both need a case.
              float vL[ 4 ];
              dA.getBoundingBox( vL[ 0 ], vL[ 1 ], vL[ 2 ], vL[ 3 ] );
          },
          "vtk_Error void vtk_DCR::boundingBox( float& xMinA, float& yMinA, float& xMaxA, float& yMaxA ) const:\nNo "
          "bounding box information available in data carrier." },
        { "getBoundingBox by pointer, every pointer null",
          []( vtk_DCR& dA ) { dA.getBoundingBox( nullptr, nullptr, nullptr, nullptr ); },
          "vtk_Error void vtk_DCR::getBoundingBox( float* xMinPtrA, float* yMinPtrA, float* xMaxPtrA, float* yMaxPtrA ) "
          "const:\nNo bounding box information available in data carrier." },
    };
    // Nothing is filled in, as the cases are about an empty carrier.
    expectMessages( casesL, []( vtk_DCR& ) {} );

    // What reports presence answers without raising.
    vtk_DCR dcrL;
    // One variable serves as the target of all these calls; any write would replace the 7, which
    // is checked at the end.
    float valueL = 7.0f;
    EXPECT_FALSE( dcrL.getLightInfo( &valueL, &valueL, &valueL, &valueL ) );
    EXPECT_EQ( dcrL.numberOfNodes(), 0 );
    EXPECT_FALSE( dcrL.getNodePosition( 0, &valueL, &valueL, &valueL ) );
    EXPECT_FALSE( dcrL.getSurfaceNormal( 0, &valueL, &valueL, &valueL ) );
    EXPECT_FALSE( dcrL.getPoseAngles( &valueL, &valueL, &valueL ) );
    EXPECT_FALSE( dcrL.getPoseMatrix( &valueL, &valueL, &valueL, &valueL, &valueL, &valueL, &valueL, &valueL, &valueL ) );
    // An absent class confidence is reported as -1 and not as an error, so callers have to test
    // for it.
    EXPECT_EQ( dcrL.classConfidence( 3 ), -1.0f );
    EXPECT_EQ( valueL, 7.0f );
    EXPECT_FALSE( dcrL.approved() );
}

// Pins the checks on incoming images and their order: a null buffer is reported only once the size
// has passed. This lets the limits be tested without allocating gigabytes.
TEST( PublicDCRTest, ImagesInAreCheckedWithTheirMessages )
{
    // Valid memory for the cases whose fault lies elsewhere, so that a null pointer cannot be the
    // reason for the refusal.
    const uint8_t pixelsL[ 24 ] = {};
    // The limit is 2147483647 bytes. Grey 46340 x 46340 is 2147395600 and passes, 46341 x 46341 is
    // 2147488281 and does not. In colour, 715827882 pixels make 2147483646 bytes and one more
    // pixel makes 2147483649. The plane form refuses even grey 26755 x 26755, 715830025 pixels,
    // which exceeds the limit only at three bytes per pixel. In the last case 2e10 and NaN count
    // as absent, which leaves the left eye as the single position.
    const std::vector< MessageCase > casesL = {
        { "another type, its own check not wrapped again",
          [ & ]( vtk_DCR& dA ) { dA.putImage( pixelsL, 2, 2, vtk_ImageType( 3 ) ); }, putBytes + "invalid type value '3'" },
        { "grey 46341 x 46341", []( vtk_DCR& dA ) { dA.putImage( nullptr, 46341, 46341, vtk_GRAY_BYTE ); },
          putBytes + tooLarge },
        // Past the size check, a null buffer stops it before anything is
        // allocated.
        { "grey 46340 x 46340 passes the size check",
          []( vtk_DCR& dA ) { dA.putImage( nullptr, 46340, 46340, vtk_GRAY_BYTE ); }, putBytes + "bufferPtrA == NULL" },
        { "colour of 0x7FFFFFFF / 3 + 1 pixels", []( vtk_DCR& dA ) { dA.putImage( nullptr, 715827883, 1, vtk_RGB_BYTE ); },
          putBytes + tooLarge },
        { "colour of 0x7FFFFFFF / 3 pixels passes",
          []( vtk_DCR& dA ) { dA.putImage( nullptr, 1, 715827882, vtk_RGB_BYTE ); }, putBytes + "bufferPtrA == NULL" },
        // 2^32 + 2^16 pixels, which 32 bits would take for 65536.
        { "a size beyond 32 bits", []( vtk_DCR& dA ) { dA.putImage( nullptr, 65536, 65537, vtk_GRAY_BYTE ); },
          putBytes + tooLarge },
        { "planes of a negative width",
          [ & ]( vtk_DCR& dA ) { dA.putImage( -2, 4, pixelsL, 1, 2, pixelsL, 1, 2, pixelsL, 1, 2, vtk_YUV_444_888_NATIVE ); },
          putPlanes + "negative image size -2 x 4" },
        { "planes of a negative height and no width",
          [ & ]( vtk_DCR& dA ) { dA.putImage( 0, -1, pixelsL, 1, 0, pixelsL, 1, 0, pixelsL, 1, 0, vtk_GRAY_BYTE ); },
          putPlanes + "negative image size 0 x -1" },
        { "planes too large",
          [ & ]( vtk_DCR& dA ) { dA.putImage( 26755, 26755, pixelsL, 1, 1, pixelsL, 1, 1, pixelsL, 1, 1, vtk_GRAY_BYTE ); },
          putPlanes + tooLarge },
        { "planes without the Y plane",
          [ & ]( vtk_DCR& dA ) { dA.putImage( 2, 2, nullptr, 1, 2, pixelsL, 1, 2, pixelsL, 1, 2, vtk_GRAY_BYTE ); },
          putPlanes +
              "ert_Error void epi_CommonDCR::putImage( int32 widthA, int32 heightA, const uint8* yBufferPtrA, int32 "
              "yPixelStrideA, int32 yRowStrideA, const uint8* uBufferPtrA, int32 uPixelStrideA, int32 uRowStrideA, const "
              "uint8* vBufferPtrA, int32 vPixelStrideA, int32 vRowStrideA, epi_ImageFormatType typeA ):\nyBufferPtrA == "
              "NULL" },
        { "a tag that is no string", []( vtk_DCR& dA ) { dA.putImageTag( nullptr ); },
          "vtk_Error void vtk_DCR::putImageTag( const char* imageTagA ):\nimageTagA == NULL" },
        { "one face coordinate",
          []( vtk_DCR& dA ) { dA.setFaceCoordinates( 10, 10, 2e10f, 0, std::nanf( "" ), 5 ); },
          "vtk_Error void vtk_DCR::setFaceCoordinates( float xEyeLftA, float yEyeLftA,  float xEyeRgtA, float yEyeRgtA, "
          "float xMouthCtrA, float yMouthCtrA ):\nToo few face coordinates. At least two positions on the face must be "
          "specified." },
    };
    // No image is needed beforehand, since the arguments alone decide these refusals.
    expectMessages( casesL, []( vtk_DCR& ) {} );
}

// Reading an image out: which types are accepted, how many bytes are required, and which of
// several faults is reported first.
TEST( PublicDCRTest, ImagesOutCheckTypeAndBuffer )
{
    const uint8_t greyL[ 6 ] = { 1, 2, 3, 4, 5, 6 };
    // The order of the checks shows in the cases with two faults. Type 3 with a null buffer is
    // reported as a type error, and size -1 with a null buffer as too small. The null pointer is
    // named once type and size are both right.
    const std::vector< MessageCase > casesL = {
        { "grey one byte short",
          []( vtk_DCR& dA )
          {
              // As large as the size passed along, so the case stays within its memory even if the
              // check were to let it through.
              uint8_t bufL[ 5 ];
              dA.getImage( vtk_GRAY_BYTE, nullptr, nullptr, bufL, 5 );
          },
          getImageSignature + "Buffer size (5) too small. 6 bytes required.\n" },
        { "colour one byte short",
          []( vtk_DCR& dA )
          {
              // A colour frame of 3 x 2 needs 3 * 2 * 3 = 18 bytes, though the carrier was filled
              // with 6 bytes of grey.
              uint8_t bufL[ 17 ];
              dA.getImage( vtk_RGB_BYTE, nullptr, nullptr, bufL, 17 );
          },
          getImageSignature + "Buffer size (17) too small. 18 bytes required.\n" },
        { "a negative size", []( vtk_DCR& dA ) { dA.getImage( vtk_GRAY_BYTE, nullptr, nullptr, nullptr, -1 ); },
          getImageSignature + "Buffer size (-1) too small. 6 bytes required.\n" },
        { "a null buffer of enough bytes", []( vtk_DCR& dA ) { dA.getImage( vtk_RGB_BYTE, nullptr, nullptr, nullptr, 18 ); },
          getImageSignature + "bufferPtrA == NULL" },
        { "getImage of another type", []( vtk_DCR& dA ) { dA.getImage( vtk_ImageType( 3 ), nullptr, nullptr, nullptr, 99 ); },
          getImageSignature + "Invalid typeA (3). Use vtk_GRAY_BYTE or vtk_RGB_BYTE.\n" },
        { "imageSize of another type", []( vtk_DCR& dA ) { dA.imageSize( vtk_ImageType( 7 ), nullptr, nullptr ); },
          imageSizeSignature + "Invalid typeA (7). Use vtk_GRAY_BYTE or vtk_RGB_BYTE" },
        { "getGrayByteImage into null",
          []( vtk_DCR& dA ) { dA.getGrayByteImage( nullptr, 3 ); },
          "vtk_Error uint32 vtk_DCR::getGrayByteImage( void* bufferPtrA, uint32 bufferSizeA ):\nbufferPtrA == NULL" },
    };
    // All cases start from the same grey 3 x 2 frame, so the byte counts in the messages are 6 for
    // grey and 18 for colour.
    expectMessages( casesL, [ & ]( vtk_DCR& dA ) { dA.putImage( greyL, 3, 2, vtk_GRAY_BYTE ); } );

    // The sizes are written before the type is refused.
    vtk_DCR dcrL;
    dcrL.putImage( greyL, 3, 2, vtk_GRAY_BYTE );
    // Start at 0 so that the 3 and 2 found afterwards must come from the call that raised.
    int widthL = 0, heightL = 0;
    EXPECT_NE( vtkErrorText( [ & ] { dcrL.imageSize( vtk_ImageType( 0 ), &widthL, &heightL ); } ), "(no error)" );
    EXPECT_EQ( widthL, 3 );
    EXPECT_EQ( heightL, 2 );
    EXPECT_EQ( dcrL.imageSize( vtk_RGB_BYTE, nullptr, nullptr ), 18 );
    EXPECT_EQ( dcrL.imageWidth(), 3 );
    EXPECT_EQ( dcrL.imageHeight(), 2 );
    // A grey image comes back as it went in, and as grey colours.
    EXPECT_EQ( image( dcrL, vtk_GRAY_BYTE ), std::vector< uint8_t >( greyL, greyL + 6 ) );
    const std::vector< uint8_t > colourL = image( dcrL, vtk_RGB_BYTE );
    // Three colour bytes belong to one grey pixel: bytes 3, 4 and 5 must all equal greyL[ 1 ],
    // which is 2.
    for( int32 iL = 0; iL < 18; ++iL ) EXPECT_EQ( colourL[ size_t( iL ) ], greyL[ iL / 3 ] ) << iL;
    // The 9 in the last place shows whether a copy of three bytes goes further than it should.
    uint8_t partL[ 4 ] = { 9, 9, 9, 9 };
    // Unlike getImage(), this call accepts a buffer that is too short: it copies what fits and
    // returns the count, here 3 of 6.
    EXPECT_EQ( dcrL.getGrayByteImage( partL, 3 ), 3u );
    EXPECT_EQ( std::vector< uint8_t >( partL, partL + 4 ), ( std::vector< uint8_t >{ 1, 2, 3, 9 } ) );
    uint8_t wholeL[ 8 ] = {};
    // With room to spare the result is the size of the image, not of the buffer.
    EXPECT_EQ( dcrL.getGrayByteImage( wholeL, 8 ), 6u );
}

// Colour is not stored as it came but as luminance and chroma, so the way back can lose something.
// The table fixes both the grey value and the colour that returns.
TEST( PublicDCRTest, ColoursGoToLuminanceAndChromaAndBack )
{
    struct Case
    {
        uint8_t in[ 3 ];
        uint8_t y;
        // What a colour read gives after the round trip. It equals the input for white and grey
        // but not for pure red, whose V does not fit into a byte.
        uint8_t back[ 3 ];
    } const casesL[] = {
        { { 255, 255, 255 }, 255, { 255, 255, 255 } },
        { { 128, 128, 128 }, 128, { 128, 128, 128 } },
        // U 91, V 255 (clamped from 285).
        { { 255, 0, 0 }, 76, { 220, 17, 0 } },
    };
    for( const Case& caseL : casesL )
    {
        const vtk_DCR dcrL = colourCarrier( caseL.in[ 0 ], caseL.in[ 1 ], caseL.in[ 2 ] );
        // Storing an image approves the carrier without a separate call.
        EXPECT_TRUE( dcrL.approved() );
        // One luminance byte for each of the six pixels, all alike since the frame has one colour.
        EXPECT_EQ( image( dcrL, vtk_GRAY_BYTE ), std::vector< uint8_t >( 6, caseL.y ) ) << int( caseL.in[ 0 ] );
        const std::vector< uint8_t > backL = image( dcrL, vtk_RGB_BYTE );
        // The bytes come as R, G, B triples, so iL % 3 picks the channel to compare.
        for( size_t iL = 0; iL < backL.size(); ++iL ) EXPECT_EQ( backL[ iL ], caseL.back[ iL % 3 ] ) << iL;
    }
    // The same chroma as camera planes at full resolution, stored as given.
    const uint8_t yL[ 1 ] = { 76 }, uL[ 1 ] = { 91 }, vL[ 1 ] = { 255 };
    // Feeding 76, 91, 255 directly must give the same 220, 17, 0 as the red frame above, which
    // ties the stored values of the table to the plane input.
    vtk_DCR planesL;
    planesL.putImage( 1, 1, yL, 1, 1, uL, 1, 1, vL, 1, 1, vtk_YUV_444_888_NATIVE );
    EXPECT_EQ( image( planesL, vtk_RGB_BYTE ), ( std::vector< uint8_t >{ 220, 17, 0 } ) );
    // Grey planes drop the chroma of the earlier frame.
    planesL.putImage( 1, 1, yL, 1, 1, nullptr, 0, 0, nullptr, 0, 0, vtk_GRAY_BYTE );
    // If the old U and V were still in the carrier, this read would give 220, 17, 0 again instead
    // of three equal bytes.
    EXPECT_EQ( image( planesL, vtk_RGB_BYTE ), ( std::vector< uint8_t >{ 76, 76, 76 } ) );
}

// The tag is copied up to the given length and the rest of that length is filled with zeros. A
// length of zero or less, or a null buffer, leaves everything as it was and raises nothing.
TEST( PublicDCRTest, TheImageTagIsCopiedAsStrncpyDoesAndNeverOutsideTheBuffer )
{
    vtk_DCR dcrL;
    dcrL.putImageTag( "face" );
    struct Case
    {
        // The length told to getImageTag(); the buffer itself has 8 bytes in all cases, so writes
        // past a shorter length can be seen.
        int32 length;
        bool nullBuffer;
        const char* expected; // the 8 bytes afterwards
    } const casesL[] = {
        { 8, false, "face\0\0\0\0" },
        { 5, false, "face\0###" },
        // No room for the terminator: none is written.
        { 4, false, "face####" },
        { 2, false, "fa######" },
        { 0, false, "########" },
        { -1, false, "########" },
        { -100, false, "########" },
        { 8, true, "########" },
    };
    for( const Case& caseL : casesL )
    {
        char bufL[ 8 ];
        // Bytes still holding '#' afterwards were not written: length 5 gives the four letters,
        // one zero and three '#'.
        std::memset( bufL, '#', sizeof( bufL ) );
        dcrL.getImageTag( caseL.nullBuffer ? nullptr : bufL, caseL.length );
        // Both strings are built with an explicit length of 8. Without it the comparison would
        // stop at the first zero and miss the padding and the bytes behind it.
        EXPECT_EQ( std::string( bufL, 8 ), std::string( caseL.expected, 8 ) ) << caseL.length;
    }
}

// Assigned carriers look at one common set of items, while the approval belongs to each carrier on
// its own. Code that needs an independent carrier has to use copy() instead.
TEST( PublicDCRTest, AssignmentSharesItemsAndCopiesTheStatus )
{
    vtk_DCR firstL;
    firstL.approved( true );
    vtk_DCR secondL;
    // All three ways of assigning, operator >>, the copy constructor and operator =, run before
    // any item is set, so whatever shows up later can only come through sharing.
    firstL >> secondL;
    vtk_DCR thirdL( firstL );
    const vtk_DCR* selfL = &thirdL;
    // Assigning a carrier to itself must neither drop the shared items nor reset the flag; the
    // loop below checks thirdL for both.
    thirdL = *selfL;
    firstL.confidence( 0.25f );
    // Cleared after the assignments: the others took over the value true at that time and keep it.
    firstL.approved( false );
    for( const vtk_DCR* dcrL : { &secondL, &thirdL } )
    {
        EXPECT_EQ( dcrL->confidence(), 0.25f );
        EXPECT_TRUE( dcrL->approved() );
    }
    // These items did not exist when secondL was assigned. That it finds them means the collection
    // is shared, not merely the items present at the time.
    firstL.imageID( 12 );
    firstL.imageNr( 3 );
    firstL.setAcquisitionTime( 1.5 );
    firstL.putImageTag( "tag" );
    EXPECT_EQ( secondL.imageID(), 12 );
    EXPECT_EQ( secondL.imageNr(), 3 );
    EXPECT_EQ( secondL.acquisitionTime(), 1.5 );
    // Three letters and the terminator; one byte less and EXPECT_STREQ would read an unterminated
    // string.
    char tagL[ 4 ];
    secondL.getImageTag( tagL, 4 );
    EXPECT_STREQ( tagL, "tag" );
}

// Follows the graph made from face coordinates: it supplies a pose, does not approve the carrier
// and lasts until the next image.
TEST( PublicDCRTest, FaceCoordinatesGiveAPoseOfTheirGraphAndKeepTheFlag )
{
    vtk_DCR dcrL;
    // The mouth is absent; both eyes make a graph whose matrix is the identity.
    dcrL.setFaceCoordinates( 10, 20, 30, 20, 1e11f, 0 );
    EXPECT_FALSE( dcrL.approved() );
    // Starting at 9 makes sure the zeros below were written and not left over.
    float anglesL[ 3 ] = { 9, 9, 9 };
    EXPECT_TRUE( dcrL.getPoseAngles( &anglesL[ 0 ], &anglesL[ 1 ], &anglesL[ 2 ] ) );
    EXPECT_EQ( anglesL[ 0 ], 0.0f );
    EXPECT_EQ( anglesL[ 1 ], 0.0f );
    EXPECT_EQ( anglesL[ 2 ], 0.0f );
    float diagonalL = 0;
    // Null pointers are allowed for matrix elements the caller does not want; the first one alone
    // is enough to tell an identity from a zero matrix.
    EXPECT_TRUE( dcrL.getPoseMatrix( &diagonalL, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr ) );
    EXPECT_EQ( diagonalL, 1.0f );
    // A new image removes the graph of the earlier frame.
    const uint8_t greyL[ 1 ] = { 0 };
    dcrL.putImage( greyL, 1, 1, vtk_GRAY_BYTE );
    // Null targets are fine here as well, since the return value alone tells whether a pose
    // exists.
    EXPECT_FALSE( dcrL.getPoseAngles( nullptr, nullptr, nullptr ) );
}
