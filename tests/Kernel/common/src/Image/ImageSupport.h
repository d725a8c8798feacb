#ifndef TESTS_IMAGE_SUPPORT_H
#define TESTS_IMAGE_SUPPORT_H

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "Basic/IOType.h"
#include "Basic/UVByte.h"
#include "Image/ByteImage.h"
#include "Image/ClassRegistry.h"
#include "Image/Image.h"
#include "Image/SegmLCByteImage.h"
#include "Image/UVByteImage.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

// Images built pixel by pixel, and stand-ins for the image kinds that the
// library does not build yet.

class ImageTest : public ::testing::Test
{
protected:
    void SetUp() override { eim_init(); }
};

// A byte image of the given width whose rows hold the pixels.
inline eim_ByteImage byteImage( int32 widthA, std::initializer_list< int > pixelsA )
{
    eim_ByteImage imageL;
    imageL.size( widthA, widthA > 0 ? int32( pixelsA.size() ) / widthA : 0 );
    int32 iL = 0;
    for( int vL : pixelsA ) imageL.data()[ iL++ ] = uint8( vL );
    return imageL;
}

// The pixels row by row.
inline std::vector< int > pixelsOf( const eim_ByteImage& imageA )
{
    return std::vector< int >( imageA.data(), imageA.data() + imageA.size() );
}

// A byte image of the given size over bytes.
inline eim_ByteImage byteImageOf( const uint8* pixelsA, int32 widthA, int32 heightA )
{
    eim_ByteImage imageL;
    imageL.size( widthA, heightA );
    for( int32 iL = 0; iL < imageL.size(); ++iL ) imageL.data()[ iL ] = pixelsA[ iL ];
    return imageL;
}

// A deterministic pseudo-random grey image.
inline eim_ByteImage noiseImage( int32 widthA, int32 heightA, uint32 seedA )
{
    eim_ByteImage imageL;
    imageL.size( widthA, heightA );
    for( uint8& pL : imageL )
    {
        seedA = seedA * 1664525u + 1013904223u;
        pL = uint8( seedA >> 24 );
    }
    return imageL;
}

// netpbm's decoding of a file ("P6", maxval 255) as colours, parsed here
// rather than by the engine's reader.
inline std::vector< ebs_RGBByte > netpbmColours( const std::string& pathA, int32& widthA, int32& heightA )
{
    std::ifstream inL( pathA, std::ios::binary );
    std::stringstream bytesL;
    bytesL << inL.rdbuf();
    const std::string dataL = bytesL.str();
    size_t posL = 0;
    auto tokenL = [ & ] {
        for( ;; )
        {
            while( posL < dataL.size() && std::isspace( uint8( dataL[ posL ] ) ) ) ++posL;
            if( posL < dataL.size() && dataL[ posL ] == '#' )
                while( posL < dataL.size() && dataL[ posL ] != '\n' ) ++posL;
            else
                break;
        }
        const size_t startL = posL;
        while( posL < dataL.size() && !std::isspace( uint8( dataL[ posL ] ) ) ) ++posL;
        return dataL.substr( startL, posL - startL );
    };
    if( tokenL() != "P6" ) return {};
    widthA = std::atoi( tokenL().c_str() );
    heightA = std::atoi( tokenL().c_str() );
    if( tokenL() != "255" ) return {};
    ++posL;
    std::vector< ebs_RGBByte > coloursL;
    for( ; posL + 2 < dataL.size() && coloursL.size() < size_t( widthA ) * size_t( heightA ); posL += 3 )
        coloursL.emplace_back( uint8( dataL[ posL ] ), uint8( dataL[ posL + 1 ] ), uint8( dataL[ posL + 2 ] ) );
    return coloursL;
}

// The colour picture files a writer gives, one per format, with the netpbm
// tool that decodes each.
struct ColourFileKind
{
    const char* name;
    esm_IOType mode;
    const char* tool;
};
inline const ColourFileKind colourFileKinds[] = {
    { "colour.bmp", esm_IO_BMP, "bmptopnm" },
    { "colour.tif", esm_IO_TIFF, "tifftopnm" },
    { "colour.ppm", esm_IO_PPM, "pnmtopnm" },
};

// The colours that netpbm's tool sees in a file; empty when the tool fails.
inline std::vector< ebs_RGBByte > toolColours( const std::string& pathA, const char* toolA, int32& widthA,
                                               int32& heightA )
{
    const std::string decodedL = pathA + ".ppm";
    if( std::system( ( std::string( toolA ) + " " + pathA + " 2>/dev/null | ppmtoppm >" + decodedL ).c_str() ) != 0 )
        return {};
    return netpbmColours( decodedL, widthA, heightA );
}

// A chroma plane of the given width whose rows hold the pairs.
inline eim_UVByteImage uvImage( int32 widthA, std::initializer_list< ebs_UVByte > pairsA )
{
    eim_UVByteImage imageL;
    imageL.size( widthA, widthA > 0 ? int32( pairsA.size() ) / widthA : 0 );
    int32 iL = 0;
    for( const ebs_UVByte& pL : pairsA ) imageL.data()[ iL++ ] = pL;
    return imageL;
}

// A chroma plane of the given size over bytes u, v, u, v, ...
inline eim_UVByteImage uvImageOf( const uint8* bytesA, int32 widthA, int32 heightA )
{
    eim_UVByteImage imageL;
    imageL.size( widthA, heightA );
    for( int32 iL = 0; iL < imageL.size(); ++iL ) imageL.data()[ iL ] = ebs_UVByte( bytesA[ 2 * iL ], bytesA[ 2 * iL + 1 ] );
    return imageL;
}

inline std::vector< ebs_UVByte > pairsOf( const eim_UVByteImage& imageA )
{
    return std::vector< ebs_UVByte >( imageA.begin(), imageA.end() );
}

// The stored text of a frame of two planes with a layout.
inline std::string frameText( const eim_ByteImage& yA, const eim_UVByteImage& uvA, int32 ratioA, int32 offsetXA,
                              int32 offsetYA )
{
    return "eim_SegmLCByteImage 1.01\nluminance image (y):\n" + writeToString( yA, esm_IO_ASCII ) +
           "log2SizeRatio = " + std::to_string( ratioA ) + "\nuvOffsetX = " + std::to_string( offsetXA ) +
           "\nuvOffsetY = " + std::to_string( offsetYA ) + "\nchrominance image (uv):\n" +
           writeToString( uvA, esm_IO_ASCII );
}

// A frame of two planes with a layout (read from its stored text, the one
// way to give a frame offsets directly).
inline eim_SegmLCByteImage frameOf( const eim_ByteImage& yA, const eim_UVByteImage& uvA, int32 ratioA = 0,
                                    int32 offsetXA = 0, int32 offsetYA = 0 )
{
    eim_SegmLCByteImage frameL;
    readInto( frameL, frameText( yA, uvA, ratioA, offsetXA, offsetYA ), esm_IO_ASCII );
    return frameL;
}

// A template image of pixel type T that reports the image type and class of
// an image kind built elsewhere: the byte image reaches other kinds through
// their pixel arrays, so a stand-in of the same layout shows its
// conversions. Every operation it does not provide is the interface's
// default.
template< class T, eim_ImageType TypeA, eim_ClassNumber IdA >
class StandIn : public eim_TmplImage< T >, public eim_Image
{
public:
    StandIn( int32 widthA, std::initializer_list< T > pixelsA )
    {
        eim_TmplImage< T >::size( widthA, widthA > 0 ? int32( pixelsA.size() ) / widthA : 0 );
        int32 iL = 0;
        for( const T& vL : pixelsA ) this->data()[ iL++ ] = vL;
    }
    const ebs_ClassId& classId() const override { return ebs_classRow( IdA ); }
    int32 width() const override { return this->widthE; }
    int32 height() const override { return this->heightE; }
    bool ownData() const override { return this->ownsData(); }
    bool exactSize() const override { return eim_TmplImage< T >::exactSize(); }
    int32 allocatedSize() const override { return this->capacity(); }
    int32 size() const override { return eim_TmplImage< T >::size(); }
    eim_ImageType imageType() const override { return TypeA; }
    void size( int32 widthA, int32 heightA ) override { eim_TmplImage< T >::size( widthA, heightA ); }
    void exactSize( bool exactA ) override { eim_TmplImage< T >::exactSize( exactA ); }
};

typedef StandIn< float, eim_FLOAT_IMAGE, eim_ID_FLOAT_IMAGE > FloatStandIn;
typedef StandIn< int32, eim_INT_IMAGE, eim_ID_INT_IMAGE > IntStandIn;
typedef StandIn< int16, eim_SHORT_IMAGE, eim_ID_SHORT_IMAGE > ShortStandIn;
typedef StandIn< ebs_RGBByte, eim_RGB_BYTE_IMAGE, eim_ID_RGB_BYTE_IMAGE > RGBStandIn;
typedef StandIn< ebs_Complex, eim_COMPLEX_IMAGE, eim_ID_COMPLEX_IMAGE > ComplexStandIn;
typedef StandIn< ebs_AbsPhase, eim_ABS_PHASE_IMAGE, eim_ID_ABS_PHASE_IMAGE > AbsPhaseStandIn;
typedef StandIn< ebs_UVByte, eim_UV_BYTE_IMAGE, eim_ID_UV_BYTE_IMAGE > UVStandIn;

#endif
