/*
 * Compares the conversion of camera planes into a grey image and a chroma image with reference
 * values kept in the fixtures. The first test covers the two chroma conversion functions for all
 * 256 byte values. The second sends whole plane layouts, with their strides and offsets, through
 * putImage and reads the two resulting images back from the carrier.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Image/ByteImage.h"
#include "Image/UVByteImage.h"
#include "Processing/CameraPlanes.h"
#include "ProcessingTest.h"
#include "fixtures/ChromaFixtures.h"

namespace
{

class CameraPlanesTest : public ProcessingTest
{
};

} // namespace

TEST_F( CameraPlanesTest, Nv21ConversionOfEveryValueAgainstNumpy )
{
    for( int32 cL = 0; cL < 256; ++cL )
    {
        EXPECT_EQ( epi_nv21U( cL ), fixtures::nv21U[ cL ] ) << cL;
        EXPECT_EQ( epi_nv21V( cL ), fixtures::nv21V[ cL ] ) << cL;
    }
}

TEST_F( CameraPlanesTest, PutImageOfCameraPlanesAgainstNumpy )
{
    for( const fixtures::PlaneCase& caseL : fixtures::planeCases )
    {
        SCOPED_TRACE( caseL.name );
        epi_CommonDCR carrierL;
        const uint8* bufL = caseL.buffer;
        // The three planes are given as offsets into one buffer, so a fixture can describe
        // interleaved chroma by overlapping U and V planes with a pixel stride above 1.
        carrierL.putImage( caseL.width, caseL.height, bufL + caseL.yOffset, caseL.yPixelStride, caseL.yRowStride,
                           bufL + caseL.uOffset, caseL.uPixelStride, caseL.uRowStride, bufL + caseL.vOffset,
                           caseL.vPixelStride, caseL.vRowStride, epi_ImageFormatType( caseL.format ) );
        const int32 pixelsL = caseL.width * caseL.height;
        const eim_ByteImage& yL = static_cast< const eim_ByteImage& >( carrierL.image( epi_MAIN_BYTE_IMAGE ) );
        const eim_UVByteImage& uvL = static_cast< const eim_UVByteImage& >( carrierL.image( epi_MAIN_UV_IMAGE ) );
        // The sizes are asserted first because the comparisons below read pixelsL elements through
        // raw pointers.
        ASSERT_EQ( yL.width(), caseL.width );
        ASSERT_EQ( yL.height(), caseL.height );
        ASSERT_EQ( uvL.width(), caseL.width );
        ASSERT_EQ( uvL.height(), caseL.height );
        EXPECT_EQ( std::vector< uint8 >( yL.data(), yL.data() + pixelsL ),
                   std::vector< uint8 >( caseL.y, caseL.y + pixelsL ) );
        // The chroma image has one pair per pixel at full image size, whatever the format of the
        // planes, hence 2 * pixelsL bytes.
        const uint8* pairsL = reinterpret_cast< const uint8* >( uvL.data() );
        EXPECT_EQ( std::vector< uint8 >( pairsL, pairsL + 2 * pixelsL ),
                   std::vector< uint8 >( caseL.uv, caseL.uv + 2 * pixelsL ) );
    }
}
