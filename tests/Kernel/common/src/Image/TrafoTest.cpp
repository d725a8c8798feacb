/*
 * Tests histogram equalisation, separable convolution and the settings of a boundary extractor.
 * For the first two, the free functions that build and apply a byte map or correlate rows and
 * columns are tested directly as well as through the transform objects. Results are compared with
 * fixture arrays, with values worked out in the test, or between a vector body and its portable
 * twin; bytes must match exactly, while convolution against the double reference gets a tolerance
 * derived from float rounding. Further tests pin the text and binary stored forms, creation by
 * class id, assignment through the base class and the exact error texts. Each test builds its own
 * transforms and images, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "Image/Convolution.h"
#include "Image/FloatImage.h"
#include "Image/ImageTrafo.h"
#include "Image/Sep2DConvolution.h"
#include "ImageSupport.h"
#include "fixtures/TrafoFixtures.h"
#include "support/Bytes.h"

class TrafoTest : public ImageTest
{
};

// ---------------------------------------------------------------- histogram equalisation

TEST_F( TrafoTest, EqualisationMatchesTheReference )
{
    const eim_ByteImage inL = byteImageOf( fixtures::equalizeInput, fixtures::equalizeWidth, fixtures::equalizeHeight );
    // Held as int because pixelsOf() yields ints, which lets the whole image be compared in one
    // expectation.
    const std::vector< int > expectedL( std::begin( fixtures::equalizeOutput ), std::end( fixtures::equalizeOutput ) );
    const eim_HistEqualization equalizerL;
    eim_ByteImage outL;
    equalizerL.process( inL, outL );
    EXPECT_EQ( outL.width(), fixtures::equalizeWidth );
    EXPECT_EQ( outL.height(), fixtures::equalizeHeight );
    EXPECT_EQ( pixelsOf( outL ), expectedL );

    // In place, and as a new image of the input's class.
    eim_ByteImage sameL( inL );
    // Input and output are the same image, so the map must be complete before the first pixel is
    // overwritten; a histogram taken from partly mapped pixels would give other values.
    equalizerL.equalize( sameL, sameL );
    EXPECT_EQ( pixelsOf( sameL ), expectedL );
    const ebs_ObjectRef refL = equalizerL.process( inL );
    // Checked with ASSERT because the static_cast below is valid only if the returned object
    // really is an eim_ByteImage.
    ASSERT_EQ( refL.objectPtr()->classId(), eim_ByteImage::staticClassId() );
    EXPECT_EQ( pixelsOf( static_cast< const eim_ByteImage& >( *refL.objectPtr() ) ), expectedL );
}

TEST_F( TrafoTest, EqualisationEdgeCases )
{
    // The rule behind the expected values is out = cum[ v ] * 255 / pixel count, truncated, where
    // cum[ v ] counts the pixels with a value up to v. For { 0, 255, 255, 0 }, two of four pixels
    // are 0, so 0 maps to 2 * 255 / 4 = 127 and 255 maps to 4 * 255 / 4 = 255. For { 3, 1, 2, 0 }
    // the four values map to 63, 127, 191 and 255. A constant image becomes 255 throughout, since
    // its one value already covers all pixels.
    const eim_HistEqualization equalizerL;
    const struct
    {
        eim_ByteImage in;
        std::vector< int > out;
    } casesL[] = {
        { byteImage( 3, { 100, 100, 100, 100, 100, 100 } ), { 255, 255, 255, 255, 255, 255 } },
        { byteImage( 2, { 0, 255, 255, 0 } ), { 127, 255, 255, 127 } },
        { byteImage( 4, { 3, 1, 2, 0 } ), { 255, 127, 191, 63 } },
        { eim_ByteImage(), {} },
    };
    for( const auto& caseL : casesL )
    {
        // Starts with a size that matches none of the cases, so equalize() has to resize it. For
        // the empty input this means shrinking to no pixels, without dividing by the pixel count
        // of zero.
        eim_ByteImage outL( 7, 7 );
        equalizerL.equalize( caseL.in, outL );
        EXPECT_EQ( pixelsOf( outL ), caseL.out );
        EXPECT_EQ( outL.width(), caseL.in.width() );
    }
}

// cum x 255 exceeds int32 once a frame has more than 8,421,504 pixels.
TEST_F( TrafoTest, EqualisationOfFramesBeyondTheInt32Product )
{
    // The first 500,000 pixels become 255 and the other 8.5 million are expected to be 0 from
    // construction. The product for value 0 is 8500000 * 255 = 2,167,500,000, just above the int32
    // limit of 2,147,483,647.
    eim_ByteImage inL( 3000, 3000 );
    for( int32 iL = 0; iL < 500000; ++iL ) inL.data()[ iL ] = 255;
    eim_ByteImage outL;
    eim_HistEqualization().equalize( inL, outL );
    // 8.5 M zeros of 9 M pixels: 8500000 * 255 / 9000000 = 240.8.
    EXPECT_EQ( outL.data()[ 0 ], 255 );
    EXPECT_EQ( outL.data()[ 500000 ], 240 );

    // Calls the map builder directly, with counts too large for a test image. The total of
    // 4,294,967,294 still fits in uint32 but not in int32, and the product with 255 needs 64 bits.
    // Half the pixels lie in bin 0, so it maps to 127.5, truncated to 127; the empty bins up to
    // 254 add nothing and keep that value.
    uint32 histogramL[ 256 ] = {};
    histogramL[ 0 ] = 0x7FFFFFFFu;
    histogramL[ 255 ] = 0x7FFFFFFFu;
    uint8 mapL[ 256 ];
    eim_equalizationMap( histogramL, mapL );
    EXPECT_EQ( mapL[ 0 ], 127 );
    EXPECT_EQ( mapL[ 254 ], 127 );
    EXPECT_EQ( mapL[ 255 ], 255 );
}

// Whole frames, odd sizes included, against the map computed here.
TEST_F( TrafoTest, FramesMatchTheMapPixelByPixel )
{
    const eim_HistEqualization equalizerL;
    // 513 x 301 gives 154,413 pixels, an odd count, so a body working on blocks of bytes has a
    // remainder to finish one by one. The other two sizes divide evenly into such blocks.
    for( const auto& [ wL, hL ] : { std::pair{ 512, 256 }, std::pair{ 513, 301 }, std::pair{ 640, 480 } } )
    {
        eim_ByteImage inL = noiseImage( wL, hL, uint32( wL ) );
        // Divides neighbouring pixels by 1, 2 and 3 in turn, which crowds the histogram towards
        // the dark end. With evenly spread noise the map would be close to the identity and a
        // wrong one harder to notice.
        for( int32 iL = 0; iL < inL.size(); ++iL ) inL.data()[ iL ] = uint8( inL.data()[ iL ] / ( 1 + iL % 3 ) );
        int64 countsL[ 256 ] = {};
        for( uint8 vL : inL ) ++countsL[ vL ];
        int64 cumL[ 256 ];
        // Running sum: cumL[ v ] is the number of pixels with a value of at most v. The condition
        // keeps v = 0 from reading before the array.
        for( int32 vL = 0; vL < 256; ++vL ) cumL[ vL ] = countsL[ vL ] + ( vL > 0 ? cumL[ vL - 1 ] : 0 );
        eim_ByteImage outL;
        equalizerL.equalize( inL, outL );
        for( int32 iL = 0; iL < inL.size(); ++iL )
            ASSERT_EQ( outL.data()[ iL ], cumL[ inL.data()[ iL ] ] * 255 / inL.size() ) << wL << " " << iL;
        // Has to come after the loop above, which still needs the original pixels of inL to look
        // up the expected values.
        equalizerL.equalize( inL, inL );
        EXPECT_EQ( pixelsOf( inL ), pixelsOf( outL ) );
    }
}

// The map's vector body (AVX2 where the processor has it) against the
// portable one: every value through a map of distinct random bytes (0 and
// 255 among them), every length up to a few vectors and offset, in place.
TEST_F( TrafoTest, MapBodiesAgree )
{
    uint8 mapL[ 256 ];
    // 167 is odd and so shares no factor with 256, which makes this a permutation: all 256 results
    // differ. A lookup that picks the wrong entry therefore gives a wrong byte and cannot pass by
    // coincidence.
    for( int32 iL = 0; iL < 256; ++iL ) mapL[ iL ] = uint8( iL * 167 + 13 );
    std::vector< uint8 > srcL( 600 );
    uint32 seedL = 21;
    for( size_t iL = 0; iL < srcL.size(); ++iL )
    {
        // A linear congruential step that wraps modulo 2^32. The top byte is taken below because
        // the low bits of such a generator repeat after short periods.
        seedL = seedL * 1664525u + 1013904223u;
        // The first 256 bytes hold each value once, so that the pass over the whole buffer at the
        // end looks up each map entry; the rest are pseudo-random but the same on each run.
        srcL[ iL ] = iL < 256 ? uint8( iL ) : uint8( seedL >> 24 );
    }
    for( int32 startL : { 0, 1, 7 } )
        for( int32 nL = 0; nL <= 100; ++nL )
        {
            // One byte longer than the mapped range and filled with 0xA5. The vectors are compared
            // whole, so a body that writes one byte too far shows up as a difference, and length 0
            // still has a valid pointer to pass.
            std::vector< uint8 > fastL( size_t( nL ) + 1, 0xA5 ), plainL( size_t( nL ) + 1, 0xA5 );
            eim_mapBytes( srcL.data() + startL, nL, mapL, fastL.data() );
            eim_mapBytesPortable( srcL.data() + startL, nL, mapL, plainL.data() );
            ASSERT_EQ( fastL, plainL ) << startL << " " << nL;
        }
    // Maps a copy onto itself, since srcL is still needed to look up the expected bytes. At 600
    // bytes this run covers all 256 values, whereas the loop above reads no further than source
    // byte 106.
    std::vector< uint8 > sameL( srcL );
    eim_mapBytes( sameL.data(), int32( sameL.size() ), mapL, sameL.data() );
    for( size_t iL = 0; iL < srcL.size(); ++iL ) ASSERT_EQ( sameL[ iL ], mapL[ srcL[ iL ] ] ) << iL;
}

TEST_F( TrafoTest, EqualisationRefusesOtherImageTypes )
{
    const eim_HistEqualization equalizerL;
    const eim_ByteImage greyL = byteImage( 2, { 1, 2 } );
    eim_UVByteImage chromaL;
    // The single pixel 9 is a marker: it must still be there after the refused call, which shows
    // that the types are checked before the output is resized or written.
    eim_ByteImage outL = byteImage( 1, { 9 } );
    // The text names equalize() although the test calls process(), so the type check is reported
    // under the name of equalize() for both entry points.
    const std::string textL = "ert_Error eim_HistEqualization::equalize( const eim_Image&, eim_Image& ): image type "
                              "\"UVByteImage\" not supported";
    EXPECT_EQ( errorText( [ & ] { equalizerL.process( chromaL, outL ); } ), textL );
    EXPECT_EQ( pixelsOf( outL ), std::vector< int >{ 9 } );
    // The message names the input's type even when only the output is wrong.
    EXPECT_EQ( errorText( [ & ] { equalizerL.process( greyL, chromaL ); } ),
               "ert_Error eim_HistEqualization::equalize( const eim_Image&, eim_Image& ): image type \"ByteImage\" not "
               "supported" );
    EXPECT_TRUE( equalizerL.accepts( greyL, outL ) );
    EXPECT_FALSE( equalizerL.accepts( greyL, chromaL ) );
}

TEST_F( TrafoTest, EqualizerStoredFormsAndCreation )
{
    const eim_HistEqualization equalizerL;
    EXPECT_EQ( writeToString( equalizerL, esm_IO_ASCII ), "eim_HistEqualization 1.00 " );
    // The binary form is the object header for class id 16395 followed by the version as an int32,
    // where 1.00 is stored as 100. The transform has no settings, so nothing comes after it.
    EXPECT_EQ( writeToString( equalizerL, esm_IO_BINARY ), header( 16395 ) + le( int32( 100 ) ) );
    eim_HistEqualization readL;
    readInto( readL, "eim_HistEqualization 1.00 ", esm_IO_ASCII );
    readInto( readL, header( 16395 ) + le( int32( 100 ) ), esm_IO_BINARY );
    // Version 1.01 is higher than the 1.00 this class knows, so reading stops with an error
    // instead of interpreting data of a newer layout.
    EXPECT_EQ( errorText( [ & ] { readInto( readL, "eim_HistEqualization 1.01 ", esm_IO_ASCII ); } ),
               "ert_Error void ebs_Version::checkNewer( const ebs_Version& versionA, ebs_ClassId classIdA ) const: in "
               "class 'eim_HistEqualization' of version '1.00':\nDetected data block with higher version number "
               "'1.01'.\nProbably an update of the KMX library is required." );

    ebs_ObjectPtr createdL;
    createdL.create( ebs_classRow( eim_ID_HIST_EQUALIZATION ) );
    EXPECT_TRUE( createdL->isA( eim_ImageTrafo::staticClassId() ) );
    const eim_ByteImage greyL;
    // The cast to ebs_Object selects the general assignment, which checks the class at run time.
    // The message shows that the call through the base reaches the version in
    // eim_HistEqualization.
    EXPECT_EQ( errorText( [ & ] { *createdL = static_cast< const ebs_Object& >( greyL ); } ),
               "ert_Error ebs_Object& eim_HistEqualization::operator=( const ebs_Object& objectA ) : cannot convert "
               "class 'eim_ByteImage&' into 'eim_HistEqualization&'" );
}

// ---------------------------------------------------------------- separable convolution kernels

namespace
{

// Rows then columns through the kernels, in float.
std::vector< float > separable( const float* srcA, int32 widthA, int32 heightA, const float* kxA, int32 nxA,
                                const float* kyA, int32 nyA, bool portableA )
{
    // workL carries the result of the row pass into the column pass, so the order of the two calls
    // matters. Both passes use the same kind of body, chosen by portableA; two calls that differ
    // in this flag alone compare the bodies on identical data.
    std::vector< float > workL( size_t( widthA ) * size_t( heightA ) ), outL( workL.size() );
    ( portableA ? eim_correlateRowsPortable : eim_correlateRows )( srcA, widthA, heightA, kxA, nxA, workL.data() );
    ( portableA ? eim_correlateColumnsPortable : eim_correlateColumns )( workL.data(), widthA, heightA, kyA, nyA,
                                                                           outL.data() );
    return outL;
}

// Sum of the absolute kernel values, taken in double so that its own rounding is negligible. It is
// the largest factor by which a pass can amplify its input, which is what the error bounds in
// these tests need.
double absSum( const float* kA, int32 nA )
{
    double sL = 0.0;
    for( int32 iL = 0; iL < nA; ++iL ) sL += std::fabs( kA[ iL ] );
    return sL;
}

} // namespace

// Against numpy's convolve in double. Each output of a pass is a float sum
// of at most n products, so it lies within n 2^-24 sum( |k| |v| ) of the
// exact sum (the standard bound for recursive summation, n u / ( 1 - n u )
// rounded up); through both passes the error stays below
// ( nx + ny + 2 ) 2^-24 sum|kx| sum|ky| max|v|.
TEST_F( TrafoTest, ConvolutionKernelsMatchTheReference )
{
    using namespace fixtures;
    const struct
    {
        const float* kx;
        int32 nx;
        const float* ky;
        int32 ny;
        const double* expected;
    } casesL[] = {
        { kernel7, 7, kernel15, 15, conv7x15 },
        { kernel15, 15, kernel7, 7, conv15x7 },
        { kernel21, 21, kernel7, 7, conv21x7 },
    };
    double maxL = 0.0;
    for( float vL : convInput ) maxL = std::max( maxL, double( std::fabs( vL ) ) );
    for( const auto& caseL : casesL )
    {
        // 0x1p-24 is the unit roundoff of float, half the spacing of floats just above 1. For the
        // 7 and 15 tap case the factor in front is 7 + 15 + 2 = 24.
        const double toleranceL =
            ( caseL.nx + caseL.ny + 2 ) * 0x1p-24 * absSum( caseL.kx, caseL.nx ) * absSum( caseL.ky, caseL.ny ) * maxL;
        const std::vector< float > outL = separable( convInput, convWidth, convHeight, caseL.kx, caseL.nx, caseL.ky,
                                                     caseL.ny, false );
        const std::vector< float > portableL = separable( convInput, convWidth, convHeight, caseL.kx, caseL.nx, caseL.ky,
                                                          caseL.ny, true );
        for( int32 iL = 0; iL < convWidth * convHeight; ++iL )
        {
            ASSERT_NEAR( outL[ size_t( iL ) ], caseL.expected[ iL ], toleranceL ) << caseL.nx << " " << iL;
            // Exact equality, unlike the line above: a vector body must add the products in an
            // order that rounds as the portable one does, so reordering the sum for speed would
            // fail here even when the result stays within the tolerance.
            ASSERT_EQ( outL[ size_t( iL ) ], portableL[ size_t( iL ) ] ) << caseL.nx << " " << iL;
        }
    }
}

// The vector bodies (AVX2 or NEON where there is one) and the portable ones
// agree bit for bit on every width around the vector sizes.
TEST_F( TrafoTest, ConvolutionBodiesAgree )
{
    using namespace fixtures;
    // The first widthL * 19 floats of convInput are read as an image of that width, at most 23 *
    // 19 = 437 of them. The x kernel is the first tapsL values of kernel15, and the y kernel is
    // capped at the 7 values kernel7 has. Widths below the tap count also take both bodies through
    // the case of a kernel longer than the row.
    for( int32 widthL = 1; widthL <= 23; ++widthL )
        for( const int32 tapsL : { 1, 2, 3, 7, 15 } )
        {
            const std::vector< float > aL = separable( convInput, widthL, 19, kernel15, tapsL, kernel7, std::min( tapsL, 7 ),
                                                       false );
            const std::vector< float > bL = separable( convInput, widthL, 19, kernel15, tapsL, kernel7, std::min( tapsL, 7 ),
                                                       true );
            ASSERT_EQ( aL, bL ) << widthL << " " << tapsL;
        }
}

TEST_F( TrafoTest, ConvolutionKernelEdgeCases )
{
    const float lineL[] = { 1.0f, 2.0f, 3.0f, 4.0f };
    float outL[ 4 ];
    const float doubleL[] = { 2.0f };
    eim_correlateRows( lineL, 4, 1, doubleL, 1, outL );
    EXPECT_EQ( std::vector< float >( outL, outL + 4 ), ( std::vector< float >{ 2.0f, 4.0f, 6.0f, 8.0f } ) );
    // [ 1, 0, 0 ]: output x takes input x - 1, the first becomes 0.
    const float shiftL[] = { 1.0f, 0.0f, 0.0f };
    eim_correlateRows( lineL, 4, 1, shiftL, 3, outL );
    EXPECT_EQ( std::vector< float >( outL, outL + 4 ), ( std::vector< float >{ 0.0f, 1.0f, 2.0f, 3.0f } ) );
    // Longer than the line, or no kernel: zeros.
    const float smoothL[] = { 1.0f, 2.0f, 1.0f };
    // Four rows of one pixel each. outL still holds 0, 1, 2, 3 from the shift above, so the zeros
    // must really be written. This is a rule of its own and not the result of zero padding, which
    // would give 2 * 1 = 2 for the first row.
    eim_correlateRows( lineL, 1, 4, smoothL, 3, outL );
    EXPECT_EQ( std::vector< float >( outL, outL + 4 ), ( std::vector< float >( 4, 0.0f ) ) );
    eim_correlateColumns( lineL, 4, 1, smoothL, 3, outL );
    EXPECT_EQ( std::vector< float >( outL, outL + 4 ), ( std::vector< float >( 4, 0.0f ) ) );
    eim_correlateColumns( lineL, 1, 4, smoothL, 0, outL );
    EXPECT_EQ( std::vector< float >( outL, outL + 4 ), ( std::vector< float >( 4, 0.0f ) ) );
    // An even kernel has its extra tap on the right: [ 1, 1 ] sums x and x + 1.
    const float pairL[] = { 1.0f, 1.0f };
    // The last output is 4 + 0 = 4: samples beyond the end count as zero when the kernel itself
    // fits into the line.
    eim_correlateColumns( lineL, 1, 4, pairL, 2, outL );
    EXPECT_EQ( std::vector< float >( outL, outL + 4 ), ( std::vector< float >{ 3.0f, 5.0f, 7.0f, 4.0f } ) );
}

// ---------------------------------------------------------------- the separable convolution transform

namespace
{

// Copies width * height floats row after row, so pixelsA must hold at least that many.
eim_FloatImage floatImageOf( const float* pixelsA, int32 widthA, int32 heightA )
{
    eim_FloatImage imageL( widthA, heightA );
    for( int32 iL = 0; iL < imageL.size(); ++iL ) imageL.data()[ iL ] = pixelsA[ iL ];
    return imageL;
}

// Builds a kernel from a list. The vector is sized first because the loop writes by index and does
// not append.
ets_FloatVec kernelOf( std::initializer_list< float > valuesA )
{
    ets_FloatVec kernelL;
    kernelL.size( int32( valuesA.size() ) );
    int32 iL = 0;
    for( float vL : valuesA ) kernelL[ iL++ ] = vL;
    return kernelL;
}

} // namespace

TEST_F( TrafoTest, ConvolutionMatchesTheReference )
{
    using namespace fixtures;
    const eim_FloatImage inL = floatImageOf( convInput, convWidth, convHeight );
    eim_Sep2DConvolution convolutionL;
    convolutionL.xKernel() = ets_FloatVec();
    convolutionL.xKernel().size( 7 );
    convolutionL.yKernel().size( 15 );
    for( int32 iL = 0; iL < 7; ++iL ) convolutionL.xKernel()[ iL ] = kernel7[ iL ];
    for( int32 iL = 0; iL < 15; ++iL ) convolutionL.yKernel()[ iL ] = kernel15[ iL ];
    // The same image serves as input and output here, which is also the in-place combination used
    // further down.
    ASSERT_TRUE( convolutionL.accepts( inL, inL ) );
    eim_FloatImage outL;
    convolutionL.process( inL, outL );
    ASSERT_EQ( outL.width(), convWidth );
    ASSERT_EQ( outL.height(), convHeight );
    double maxL = 0.0;
    for( float vL : convInput ) maxL = std::max( maxL, double( std::fabs( vL ) ) );
    // The same bound as in the test of the bare kernels, with 7 and 15 taps. The transform has to
    // meet it too, so it may not add further rounding steps of its own beyond that margin.
    const double toleranceL = ( 7 + 15 + 2 ) * 0x1p-24 * absSum( kernel7, 7 ) * absSum( kernel15, 15 ) * maxL;
    for( int32 iL = 0; iL < outL.size(); ++iL ) ASSERT_NEAR( outL.data()[ iL ], conv7x15[ iL ], toleranceL ) << iL;

    // In place, and as a new image of the input's class.
    eim_FloatImage sameL = inL;
    convolutionL.process( sameL, sameL );
    // Compared exactly with the first result: running in place must not change a single bit, so
    // the input has to be read completely before its pixels are replaced.
    for( int32 iL = 0; iL < outL.size(); ++iL ) ASSERT_EQ( sameL.data()[ iL ], outL.data()[ iL ] );
    const ebs_ObjectRef refL = convolutionL.process( inL );
    const eim_FloatImage& newL = static_cast< const eim_FloatImage& >( *refL.objectPtr() );
    for( int32 iL = 0; iL < outL.size(); ++iL ) ASSERT_EQ( newL.data()[ iL ], outL.data()[ iL ] );
}

TEST_F( TrafoTest, ConvolutionEdgeCasesAndErrors )
{
    eim_Sep2DConvolution convolutionL;
    eim_FloatImage inL( 3, 2 );
    for( int32 iL = 0; iL < 6; ++iL ) inL.data()[ iL ] = float( iL + 1 );
    eim_FloatImage outL;
    // One-tap kernels scale each pixel by 2 in x and again in y, so 1 to 6 become 4 to 24. Both
    // passes must run even when a kernel has a single tap.
    convolutionL.xKernel() = kernelOf( { 2.0f } );
    convolutionL.yKernel() = kernelOf( { 2.0f } );
    convolutionL.process( inL, outL );
    EXPECT_EQ( std::vector< float >( outL.data(), outL.data() + 6 ), ( std::vector< float >{ 4, 8, 12, 16, 20, 24 } ) );
    // [ 1, 2, 1 ] on a 1-pixel-wide image: longer than its rows.
    eim_FloatImage thinL( 1, 5 );
    for( float& vL : thinL ) vL = 3.0f;
    convolutionL.xKernel() = kernelOf( { 1.0f, 2.0f, 1.0f } );
    // The y kernel fits the 5 rows, so the zeros expected below come from the x pass alone. The
    // output also changes from 3 x 2 to 1 x 5 here, which makes process() resize an image already
    // in use.
    convolutionL.yKernel() = kernelOf( { 1.0f, 2.0f, 1.0f } );
    convolutionL.process( thinL, outL );
    EXPECT_EQ( std::vector< float >( outL.data(), outL.data() + 5 ), ( std::vector< float >( 5, 0.0f ) ) );
    // x kernel [ 1, 0, 0 ]: output x takes input x - 1; the first column 0.
    convolutionL.xKernel() = kernelOf( { 1.0f, 0.0f, 0.0f } );
    convolutionL.yKernel() = kernelOf( { 1.0f } );
    convolutionL.process( inL, outL );
    // The fourth value is 0 and not 3: the second row starts afresh and does not take the last
    // pixel of the row before it.
    EXPECT_EQ( std::vector< float >( outL.data(), outL.data() + 6 ), ( std::vector< float >{ 0, 1, 2, 0, 4, 5 } ) );

    const eim_ByteImage byteL = byteImage( 1, { 1 } );
    const std::string signatureL =
        "ert_Error void eim_Sep2DConvolution::process( const eim_Image& inImageA, eim_Image& outImageA ) const:";
    EXPECT_EQ( errorText( [ & ] { convolutionL.process( byteL, outL ); } ),
               signatureL + "inImageA (eim_ByteImage) must be eim_FloatImage\n" );
    eim_ByteImage byteOutL;
    // Both images have the wrong type, and the message names the input, so the input is checked
    // first.
    EXPECT_EQ( errorText( [ & ] { convolutionL.process( byteL, byteOutL ); } ),
               signatureL + "inImageA (eim_ByteImage) must be eim_FloatImage\n" );
    EXPECT_EQ( errorText( [ & ] { convolutionL.process( inL, byteOutL ); } ),
               signatureL + "outImageA (eim_ByteImage) must be eim_FloatImage\n" );
    EXPECT_FALSE( convolutionL.accepts( inL, byteOutL ) );
    // Comparing two transforms is refused with an exception. That is why the next test compares
    // the kernels one by one and, after an assignment, the stored bytes.
    EXPECT_EQ( errorText( [ & ] { (void)( convolutionL == eim_Sep2DConvolution() ); } ),
               "ert_NotImplementedError eim_Sep2DConvolution::operator==( const ebs_Object& objectA ) const\n" );
}

TEST_F( TrafoTest, ConvolutionStoredFormsAndAssignment )
{
    eim_Sep2DConvolution convolutionL;
    // These values are sums of powers of two and exact in float, so the text form can be read back
    // and compared with == without rounding.
    convolutionL.xKernel() = kernelOf( { 0.25f, 0.5f, 0.25f } );
    convolutionL.yKernel() = kernelOf( { -1.5f } );
    const std::string textL = writeToString( convolutionL, esm_IO_ASCII );
    // The expected text is put together from what the kernels write themselves, so this test fixes
    // the labels and line breaks around them but not the format of a vector.
    EXPECT_EQ( textL, "eim_Sep2DConvolution 1.00\nx kernel = " + writeToString( convolutionL.xKernel(), esm_IO_ASCII ) +
                          "\ny kernel = " + writeToString( convolutionL.yKernel(), esm_IO_ASCII ) + "\n" );
    // After the header and the version 100, each kernel is stored as an int32 count followed by
    // its floats: 3 and three values for x, then 1 and one value for y.
    const std::string binaryL = header( 16413 ) + le( int32( 100 ) ) + le( int32( 3 ) ) + le( 0.25f ) + le( 0.5f ) +
                                le( 0.25f ) + le( int32( 1 ) ) + le( -1.5f );
    EXPECT_EQ( writeToString( convolutionL, esm_IO_BINARY ), binaryL );
    for( const auto& [ dataL, modeL ] : { std::pair{ textL, esm_IO_ASCII }, std::pair{ binaryL, esm_IO_BINARY } } )
    {
        // A new object for each mode, so that kernels left from the text form cannot hide a
        // failure to read the binary one.
        eim_Sep2DConvolution readL;
        readInto( readL, dataL, modeL );
        EXPECT_TRUE( readL.xKernel() == convolutionL.xKernel() );
        EXPECT_TRUE( readL.yKernel() == convolutionL.yKernel() );
    }

    ebs_ObjectPtr createdL;
    createdL.create( ebs_classRow( eim_ID_SEP_2D_CONVOLUTION ) );
    *createdL = static_cast< const ebs_Object& >( convolutionL );
    // Equal bytes stand in for the missing comparison and show that the assignment through the
    // base class took over both kernels.
    EXPECT_EQ( writeToString( *createdL, esm_IO_BINARY ), binaryL );
    const eim_HistEqualization equalizerL;
    EXPECT_EQ( errorText( [ & ] { *createdL = static_cast< const ebs_Object& >( equalizerL ); } ),
               "ert_Error ebs_Object& eim_Sep2DConvolution::operator=( const ebs_Object& objectA ) : cannot convert "
               "class 'eim_HistEqualization&' into 'eim_Sep2DConvolution&'" );
    convolutionL.free();
    EXPECT_EQ( convolutionL.xKernel().size(), 0 );
    EXPECT_EQ( convolutionL.yKernel().size(), 0 );
}

TEST_F( TrafoTest, BoundaryExtractorSettings )
{
    eim_BoundaryExtractor extractorL;
    EXPECT_EQ( extractorL.maxArcError(), 2.0f );
    const eim_FloatImage& kL = extractorL.kernel();
    // Guards the loop below, which reads nine coefficients.
    ASSERT_EQ( kL.size(), 9 );
    float sumL = 0.0f;
    for( int32 iL = 0; iL < 9; ++iL )
    {
        EXPECT_EQ( kL.data()[ iL ], iL == 4 ? 1.0f : -0.125f );
        sumL += kL.data()[ iL ];
    }
    // The centre weight 1 and eight weights of -1/8 cancel, so the kernel gives 0 on a uniform
    // area. Comparing exactly is valid because each partial sum is a multiple of 1/8, which float
    // holds without rounding.
    EXPECT_EQ( sumL, 0.0f );
    eim_BoundaryExtractor otherL;
    otherL.maxArcError( 0.5f );
    // The two are equal although their arc errors are 2.0 and 0.5: the comparison does not take
    // this setting into account. A check that the setting was copied or read therefore has to
    // query maxArcError(), as the lines below do.
    EXPECT_TRUE( extractorL == otherL );
    extractorL = otherL;
    EXPECT_EQ( extractorL.maxArcError(), 0.5f );
    const std::string textL = writeToString( extractorL, esm_IO_ASCII );
    EXPECT_EQ( textL, "eim_BoundaryExtractor eim_BoundaryExtractor version = 1.00 \nmax arc error = 0.5\n" );
    const std::string binaryL = header( 16412 ) + le( int32( 100 ) ) + le( 0.5f );
    EXPECT_EQ( writeToString( extractorL, esm_IO_BINARY ), binaryL );
    for( const auto& [ dataL, modeL ] : { std::pair{ textL, esm_IO_ASCII }, std::pair{ binaryL, esm_IO_BINARY } } )
    {
        // Starts with the default of 2.0, so finding 0.5 afterwards proves that the value came
        // from the stream.
        eim_BoundaryExtractor readL;
        readInto( readL, dataL, modeL );
        EXPECT_EQ( readL.maxArcError(), 0.5f );
    }
    EXPECT_EQ( errorText( [ & ] { extractorL = static_cast< const ebs_Object& >( eim_HistEqualization() ); } ),
               "ert_Error ebs_Object& eim_BoundaryExtractor::operator=( const ebs_Object& objectA ): cannot convert "
               "class 'eim_HistEqualization&' into 'eim_BoundaryExtractor&'" );
}
