#include "Graphics/Bmp.h"

#include <cstring>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"
#include "Graphics/PixelAccess.h"

namespace
{

const char* const readSignature = "void egr_Bmp::read( esm_InStream& inA, egr_Bitmap& bitmapA )";
constexpr int64 headersSize = 14 + 40;

// Bytes of one stored row of the depth, padded to a multiple of 4.
int64 fileRowBytes( int64 widthA, int32 bitsA )
{
    return ( widthA * bitsA + 31 ) / 32 * 4;
}

void writeRow( esm_OutStream& outA, const ert_TmplArr< unsigned char >& rowA, int64 sizeA )
{
    if( outA.writeBytes( rowA.data(), sizeA ) != sizeA )
        throw ert_Error( "void egr_Bmp::write( esm_OutStream& outA, const egr_Bitmap& bitmapA ):\ncould not write a pixel "
                         "row" );
}

} // namespace

const ebs_ClassId& egr_Bmp::classId() const
{
    return ebs_classRow( egr_ID_BMP );
}

// ---------------------------------------------------------------- writing

void egr_Bmp::writeHeaders( esm_OutStream& outA ) const
{
    outA.write( typeE );
    outA.write( fileSizeE );
    outA.write( reserved1E );
    outA.write( reserved2E );
    outA.write( offsetE );
    outA.write( headerSizeE );
    outA.write( widthE );
    outA.write( heightE );
    outA.write( planesE );
    outA.write( bitCountE );
    outA.write( compressionE );
    outA.write( imageSizeE );
    outA.write( xPelsPerMeterE );
    outA.write( yPelsPerMeterE );
    outA.write( colorsUsedE );
    outA.write( colorsImportantE );
}

void egr_Bmp::write( esm_OutStream& outA, const egr_Bitmap& bitmapA )
{
    // Refused before anything is written, so no half file is left behind.
    if( bitmapA.pixelType() == egr_BIT_MASK )
        throw ert_NotImplementedError( "void egr_Bmp::write( esm_OutStream& outA, const egr_Bitmap& bitmapA ): bitmaps of "
                                       "pixel type 'egr_BIT_MASK' cannot be written as BMP files" );
    typeE = 0x4D42;
    headerSizeE = 40;
    widthE = bitmapA.width();
    heightE = bitmapA.height();
    planesE = 1;
    compressionE = 0;
    imageSizeE = 0;
    xPelsPerMeterE = yPelsPerMeterE = 0;
    colorsUsedE = colorsImportantE = 0;
    reserved1E = reserved2E = 0;
    if( bitmapA.pixelType() == egr_BYTE_GRAY )
        write8Bit( outA, bitmapA );
    else
        write24Bit( outA, bitmapA );
}

void egr_Bmp::write8Bit( esm_OutStream& outA, const egr_Bitmap& bitmapA )
{
    const int64 rowL = fileRowBytes( widthE, 8 );
    offsetE = 1078;
    bitCountE = 8;
    fileSizeE = uint32( rowL * heightE + offsetE );
    writeHeaders( outA );
    uint8 paletteL[ 1024 ];
    for( int32 iL = 0; iL < 256; ++iL )
    {
        paletteL[ 4 * iL ] = paletteL[ 4 * iL + 1 ] = paletteL[ 4 * iL + 2 ] = uint8( iL );
        paletteL[ 4 * iL + 3 ] = 0;
    }
    if( outA.writeBytes( paletteL, sizeof( paletteL ) ) != int64( sizeof( paletteL ) ) )
        throw ert_Error( "void egr_Bmp::write( esm_OutStream& outA, const egr_Bitmap& bitmapA ):\ncould not write the "
                         "palette" );
    // No row buffer for a bitmap without rows, whatever its width.
    ert_TmplArr< unsigned char > bufferL;
    bufferL.size( heightE > 0 ? int32( rowL ) : 0 );
    if( bufferL.size() > 0 ) std::memset( bufferL.data(), 0, size_t( rowL ) );
    for( int32 yL = heightE - 1; yL >= 0 && rowL > 0; --yL )
    {
        if( widthE > 0 ) std::memcpy( bufferL.data(), bitmapA.row( yL ), size_t( widthE ) );
        writeRow( outA, bufferL, rowL );
    }
}

void egr_Bmp::write24Bit( esm_OutStream& outA, const egr_Bitmap& bitmapA )
{
    const int64 rowL = fileRowBytes( widthE, 24 );
    offsetE = 54;
    bitCountE = 24;
    fileSizeE = uint32( rowL * heightE + offsetE );
    writeHeaders( outA );
    // 555 and 565 pixels by their own type; both 32-bit types without alpha.
    const egr_PixelType typeL = bitmapA.pixelType() == egr_LONG_ARGB ? egr_LONG_RGB : bitmapA.pixelType();
    // No row buffer for a bitmap without rows, whatever its width.
    ert_TmplArr< unsigned char > bufferL;
    bufferL.size( heightE > 0 ? int32( rowL ) : 0 );
    if( bufferL.size() > 0 ) std::memset( bufferL.data(), 0, size_t( rowL ) );
    for( int32 yL = heightE - 1; yL >= 0 && rowL > 0; --yL )
    {
        const uint8* srcL = bitmapA.row( yL );
        uint8* dstL = bufferL.data();
        for( int32 xL = 0; xL < widthE; ++xL )
        {
            uint8 rL, gL, bL, aL;
            egr_decompose( typeL, egr_loadPixel( srcL, xL, bitmapA.bitsPerPixel() ), rL, gL, bL, aL );
            dstL[ 3 * xL ] = bL;
            dstL[ 3 * xL + 1 ] = gL;
            dstL[ 3 * xL + 2 ] = rL;
        }
        writeRow( outA, bufferL, rowL );
    }
}

// ---------------------------------------------------------------- reading

void egr_Bmp::readHeaders( esm_InStream& inA )
{
    inA.read( typeE );
    inA.read( fileSizeE );
    inA.read( reserved1E );
    inA.read( reserved2E );
    inA.read( offsetE );
    inA.read( headerSizeE );
    widthE = esm_readSize( inA, "width", readSignature );
    heightE = esm_readSize( inA, "height", readSignature );
    inA.read( planesE );
    inA.read( bitCountE );
    inA.read( compressionE );
    inA.read( imageSizeE );
    inA.read( xPelsPerMeterE );
    inA.read( yPelsPerMeterE );
    inA.read( colorsUsedE );
    inA.read( colorsImportantE );
}

void egr_Bmp::read( esm_InStream& inA, egr_Bitmap& bitmapA )
{
    readHeaders( inA );
    if( typeE != 0x4D42 )
    {
        ert_warning( "%s: wrong magic number, file is not bmp type", readSignature );
        return;
    }
    if( headerSizeE != 40 )
    {
        ert_warning( "%s: wrong size of info header (%d != %d)", readSignature, int32( headerSizeE ), 40 );
        return;
    }
    if( planesE != 1 )
    {
        ert_warning( "%s: more than one color plane (%d)", readSignature, int32( planesE ) );
        return;
    }
    if( compressionE != 0 )
    {
        ert_warning( "%s: compressed bitmaps are not supported", readSignature );
        return;
    }
    // The depth decides the palette's size, so it is checked before the
    // palette is read and before the bitmap is sized.
    const int32 bitsL = bitCountE;
    if( bitsL != 1 && bitsL != 4 && bitsL != 8 && bitsL != 24 && bitsL != 32 )
    {
        ert_warning( "esm_InStream& egr_Bmp::read24Bit( esm_InStream& inA, egr_Bitmap& bitmapA ): wrong color depth (%d)",
                     bitsL );
        return;
    }

    // Palette: 2^depth entries, of which the file may store fewer (colours
    // used); the others are black.
    const int32 entriesL = bitsL <= 8 ? 1 << bitsL : 0;
    int32 storedL = entriesL;
    if( colorsUsedE > 0 && colorsUsedE < uint32( entriesL ) ) storedL = int32( colorsUsedE );
    esm_checkCount( inA, storedL, 4, readSignature );
    paletteE.size( entriesL );
    bool grayL = storedL == 256;
    for( int32 iL = 0; iL < entriesL; ++iL )
    {
        uint8 quadL[ 4 ] = { 0, 0, 0, 0 };
        if( iL < storedL && inA.readRaw( quadL, 1, 4 ) != 4 ) inA.parseError( "%s:\nthe palette ends early", readSignature );
        paletteE[ iL ] = uint32( quadL[ 2 ] ) << 16 | uint32( quadL[ 1 ] ) << 8 | quadL[ 0 ];
        grayL = grayL && quadL[ 0 ] == quadL[ 1 ] && quadL[ 1 ] == quadL[ 2 ];
    }

    // Rows stored top-down have a negative height.
    const bool topDownL = heightE < 0;
    const int64 widthL = widthE;
    const int64 heightL = topDownL ? -int64( heightE ) : int64( heightE );
    const int64 rowBytesL = fileRowBytes( widthL < 0 ? 0 : widthL, bitsL );

    // The rows start at the header's offset; an offset inside the headers or
    // the palette is taken to mean that they follow the palette directly.
    int64 gapL = int64( offsetE ) - headersSize - 4 * int64( storedL );
    if( gapL < 0 ) gapL = 0;
    esm_checkCount( inA, gapL, 1, readSignature );

    const egr_PixelType typeL = grayL ? egr_BYTE_GRAY : egr_LONG_RGB;
    const int64 leftL = inA.bytesLeft();
    egr_checkLayout( inA, typeL, widthL, heightL, 2, rowBytesL, readSignature );
    // The gap must be in the stream as well as the rows after it.
    if( leftL >= 0 && rowBytesL > 0 && heightL > ( leftL - gapL ) / rowBytesL )
        inA.parseError( "%s:\n%lli rows of %lli bytes after an offset of %u exceed the %lli bytes left in the stream",
                        readSignature, heightL, rowBytesL, offsetE, leftL );
    for( int64 skippedL = 0; skippedL < gapL; )
    {
        uint8 scratchL[ 4096 ];
        const int64 chunkL = gapL - skippedL < int64( sizeof( scratchL ) ) ? gapL - skippedL : int64( sizeof( scratchL ) );
        if( inA.readRaw( scratchL, 1, chunkL ) != chunkL ) inA.parseError( "%s:\nthe file ends before its rows", readSignature );
        skippedL += chunkL;
    }

    bitmapA.size( typeL, int32( widthL ), int32( heightL ), 2 );
    bitmapA.clear();
    // No row buffer for a bitmap without rows, whatever its width.
    ert_TmplArr< unsigned char > bufferL;
    bufferL.size( heightL > 0 ? int32( rowBytesL ) : 0 );
    const int32 wL = int32( widthL );
    // Rows of no bytes (width 0) are neither read nor visited.
    for( int32 iL = 0; iL < int32( heightL ) && rowBytesL > 0; ++iL )
    {
        // Bytes past the end of a stream that cannot tell its length read as 0.
        if( rowBytesL > 0 )
        {
            std::memset( bufferL.data(), 0, size_t( rowBytesL ) );
            inA.readRaw( bufferL.data(), 1, rowBytesL );
        }
        const uint8* srcL = bufferL.data();
        uint8* dstL = bitmapA.row( topDownL ? iL : int32( heightL ) - 1 - iL );
        if( grayL )
        {
            for( int32 xL = 0; xL < wL; ++xL ) dstL[ xL ] = uint8( paletteE[ srcL[ xL ] ] );
            continue;
        }
        for( int32 xL = 0; xL < wL; ++xL )
        {
            uint32 pixelL = 0;
            switch( bitsL )
            {
                case 1: pixelL = paletteE[ int32( egr_loadBit( srcL, xL ) ) ]; break;
                case 4: pixelL = paletteE[ ( srcL[ xL >> 1 ] >> ( ( xL & 1 ) ? 0 : 4 ) ) & 0xF ]; break;
                case 8: pixelL = paletteE[ srcL[ xL ] ]; break;
                case 24:
                    pixelL = uint32( srcL[ 3 * xL + 2 ] ) << 16 | uint32( srcL[ 3 * xL + 1 ] ) << 8 | srcL[ 3 * xL ];
                    break;
                default: // 32: blue, green, red and an unused byte
                    pixelL = uint32( srcL[ 4 * xL + 2 ] ) << 16 | uint32( srcL[ 4 * xL + 1 ] ) << 8 | srcL[ 4 * xL ];
                    break;
            }
            egr_store32( dstL, xL, pixelL );
        }
    }
}
