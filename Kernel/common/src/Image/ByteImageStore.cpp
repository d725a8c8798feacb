// The stored forms of the byte image: text, binary (raw or 4 x 4 patches)
// and image files through a bitmap.

#include <climits>

#include "Basic/StreamLimits.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/TypedArr.h"
#include "Basic/Version.h"
#include "Graphics/Bitmap.h"
#include "Image/ByteImage.h"

namespace
{

// Version 101 is the first with a compression type: the reader expects the text line above version
// 100 and trusts the type byte from 101 on. A further change of the layout needs a new number and
// a branch in readObjectForm, since older data must still be read by the old rules.
constexpr int32 byteImageVersion = 101;
constexpr int32 patchSide = 4;
// A patch of 16 pixels of 8 bits, its bit count and minimum.
constexpr int32 maxPatchBytes = 18;

// Image-file modes that the byte image writes as files (a PPM file holds
// the grey value in every channel).
bool writesFile( esm_IOType ioTypeA )
{
    return egr_isImageFileIOType( ioTypeA );
}

// Only the upper bound is tested, so the argument is taken to be a size, which is not negative.
bool fitsInt16( int32 valueA )
{
    return valueA <= INT16_MAX;
}

// The number of significant bits of a difference: 0 for 0, at most 8.
uint8 significantBits( uint32 differenceA )
{
    // The loop counts shifts until nothing is left: 5 (binary 101) gives 3, 255 gives 8.
    uint8 bitsL = 0;
    while( differenceA != 0 )
    {
        ++bitsL;
        differenceA >>= 1;
    }
    return bitsL;
}

// The name of a compression type for messages; a value without a name as
// its number.
ebs_String compressionName( eim_CompressionType typeA )
{
    // The type may come from a stored byte by a plain cast, so it can hold a value that eim_string
    // has no name for.
    if( typeA == eim_UNCOMPRESSED || typeA == eim_4x4_PATCH ) return eim_string( typeA );
    return ebs_format( "%i", int32( typeA ) );
}

} // namespace

// Image-file modes go through a bitmap and end there. The other modes write the base object, the
// version and then the text or binary form; read and readObjectForm take the same items in the
// same order, so both sides must change together.
esm_OutStream& eim_ByteImage::write( esm_OutStream& outA ) const
{
    const esm_IOType ioTypeL = outA.ioType();
    if( writesFile( ioTypeL ) )
    {
        egr_Bitmap bitmapL;
        // The bitmap has the size of this image before convertTo fills it; a PPM file needs colour
        // pixels, the other file types take 8-bit grey.
        bitmapL.size( ioTypeL == esm_IO_PPM ? egr_LONG_RGB : egr_BYTE_GRAY, widthE, heightE, 2 );
        convertTo( bitmapL );
        bitmapL.write( outA );
        return outA;
    }
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), byteImageVersion, false );
    if( outA.ascii() )
    {
        // The labels here are the ones readObjectForm expects, so their wording and order are part
        // of the format.
        outA.write( "compression type = " );
        outA << compressionTypeE;
        outA.write( "\nwidth = " );
        outA.write( widthE );
        outA.write( "\nheight = " );
        outA.write( heightE );
        outA.write( "\n" );
        // Rows without pixels write nothing, so an image 0 pixels wide costs
        // nothing however many rows it has.
        for( int32 yL = 0; yL < heightE && widthE > 0; ++yL )
        {
            const uint8* rowL = row( yL );
            for( int32 xL = 0; xL < widthE; ++xL )
            {
                outA.write( int16( rowL[ xL ] ) );
                outA.write( " " );
            }
            outA.write( "\n" );
        }
        return outA;
    }
    // The compressed form holds its sizes as int16: larger images are stored
    // raw, which every reader takes.
    const bool compressedL =
        compressionTypeE != eim_UNCOMPRESSED && !( compressionTypeE == eim_4x4_PATCH && ( !fitsInt16( widthE ) || !fitsInt16( heightE ) ) );
    // The byte names the form that follows, not the member: a patch image 40000 pixels wide stores
    // eim_UNCOMPRESSED and reads back as an uncompressed image, while this object keeps its own
    // type.
    outA.write( uint8( compressedL ? compressionTypeE : eim_UNCOMPRESSED ) );
    if( compressedL ) return writeCompressed( outA, compressionTypeE );
    outA.write( widthE );
    outA.write( heightE );
    // A raw image is one block of size() bytes without row padding; a short write throws, with the
    // sizes already in the stream.
    if( outA.writeBytes( data(), size() ) != size() )
        throw ert_Error( "esm_OutStream& eim_ByteImage::write( esm_OutStream& outA ) const:\ncould not write %i pixel bytes",
                         size() );
    return outA;
}

esm_InStream& eim_ByteImage::read( esm_InStream& inA )
{
    if( egr_isImageFileIOType( inA.ioType() ) )
    {
        egr_Bitmap bitmapL;
        bitmapL.read( inA );
        // The assignment from a bitmap turns its pixels into grey bytes and takes over its size.
        operator=( bitmapL );
        return inA;
    }
    ebs_Object::read( inA );
    readObjectForm( inA );
    return inA;
}

void eim_ByteImage::readObjectForm( esm_InStream& inA )
{
    // Errors in this helper are reported under the name of read, the method that calls it.
    const char* signatureL = "esm_InStream& eim_ByteImage::read( esm_InStream& inA )";
    int32 versionL;
    // Data that began with a legacy class header carries a bare int16
    // version in this mode.
    if( inA.ioType() == esm_IO_BINARY_2 && inA.legacyBinary() )
    {
        int16 shortL = 0;
        inA.read( shortL );
        versionL = shortL;
        // The bare number bypasses ebs_version, so it is compared with the current version here.
        ebs_Version( byteImageVersion ).checkNewer( ebs_Version( versionL ), classId() );
    }
    else
    {
        versionL = ebs_version( inA, classId(), byteImageVersion, false );
    }
    if( inA.ascii() )
    {
        // Text of version 100 or less has no such line. The pixels are stored as plain numbers
        // whatever the type says, so the type does not change how they are read.
        if( versionL > 100 )
        {
            inA.expect( "compression type =" );
            inA >> compressionTypeE;
        }
        inA.expect( "width =" );
        const int32 widthL = esm_readSize( inA, "width", signatureL );
        inA.expect( "height =" );
        const int32 heightL = esm_readSize( inA, "height", signatureL );
        // Each pixel takes at least one character.
        eim_checkSize( inA, widthL, heightL, 8, signatureL );
        // The image takes its size only after eim_checkSize has seen both numbers; keep this
        // order, so that a damaged header is noticed before memory is taken for it.
        size( widthL, heightL );
        for( int32 yL = 0; yL < heightE && widthE > 0; ++yL )
        {
            uint8* rowL = row( yL );
            for( int32 xL = 0; xL < widthE; ++xL ) rowL[ xL ] = uint8( eim_readTextPixel( inA, xL, yL, signatureL ) );
        }
        return;
    }
    // Stays false for binary data before version 101 in modes other than esm_IO_BINARY_2: those
    // hold raw pixels and have no type byte to read.
    bool compressedL = false;
    if( versionL >= 101 )
    {
        uint8 typeL = 0;
        inA.read( typeL );
        // Any byte value is accepted here. One that is neither raw nor patches counts as
        // compressed, and readCompressed then throws with its number.
        compressionTypeE = eim_CompressionType( typeL );
        compressedL = compressionTypeE != eim_UNCOMPRESSED;
    }
    else if( inA.ioType() == esm_IO_BINARY_2 )
    {
        // Older data of this mode is always compressed; its type byte says
        // nothing.
        uint8 typeL = 0;
        // The byte must still be consumed, or the sizes after it would be read one byte off.
        inA.read( typeL );
        compressionTypeE = eim_4x4_PATCH;
        compressedL = true;
    }
    if( compressedL )
    {
        readCompressed( inA );
        return;
    }
    const int32 widthL = esm_readSize( inA, "width", signatureL );
    const int32 heightL = esm_readSize( inA, "height", signatureL );
    eim_checkSize( inA, widthL, heightL, 8, signatureL );
    size( widthL, heightL );
    if( inA.readRaw( data(), 1, size() ) != size() ) inA.parseError( "%s:\nthe pixel bytes end early", signatureL );
}

// ================================================================ 4 x 4 patches

esm_OutStream& eim_ByteImage::writeCompressed( esm_OutStream& outA, eim_CompressionType compressionTypeA ) const
{
    const char* signatureL =
        "esm_OutStream& eim_ByteImage::writeCompressed( esm_OutStream& outA, eim_CompressionType compressionTypeA ) const";
    // write stores oversized patch images raw before it gets here, but other callers and other
    // types can still arrive with large sizes, and the int16 casts below would cut them.
    if( !fitsInt16( widthE ) || !fitsInt16( heightE ) )
        throw ert_Error( "%s:\nan image of %i x %i pixels does not fit the compressed form", signatureL, widthE, heightE );
    outA.write( int16( widthE ) );
    outA.write( int16( heightE ) );
    if( compressionTypeA != eim_4x4_PATCH )
        throw ert_Error( "%s : unsupported compression type '%s'", signatureL, compressionName( compressionTypeA ).cStr() );
    // Rounds up, so that a partial patch at the edge counts: a width of 10 gives ( 10 + 3 ) / 4 =
    // 3 patches.
    const int32 patchesXL = ( widthE + patchSide - 1 ) / patchSide;
    const int32 patchesYL = ( heightE + patchSide - 1 ) / patchSide;
    ebs_ByteArr bytesL;
    // Room for the worst case, as the loops below store without a bounds check. The largest image
    // has 8192 x 8192 patches, and times 18 that is 1207959552, which still fits int32.
    bytesL.size( patchesXL * patchesYL * maxPatchBytes );
    uint8* outL = bytesL.data();
    int32 usedL = 0;
    for( int32 pyL = 0; pyL < heightE; pyL += patchSide )
        for( int32 pxL = 0; pxL < widthE; pxL += patchSide )
        {
            // Patches at the right and lower edge hold only the pixels that exist: at width 10 the
            // third patch starts at 8 and is 2 wide.
            const int32 wL = widthE - pxL < patchSide ? widthE - pxL : patchSide;
            const int32 hL = heightE - pyL < patchSide ? heightE - pyL : patchSide;
            uint32 minL = 255, maxL = 0;
            for( int32 yL = 0; yL < hL; ++yL )
                for( int32 xL = 0; xL < wL; ++xL )
                {
                    const uint32 pL = row( pyL + yL )[ pxL + xL ];
                    minL = pL < minL ? pL : minL;
                    maxL = pL > maxL ? pL : maxL;
                }
            // The range of the patch sets the bits per pixel: values from 100 to 107 differ by 7
            // at most and take 3 bits, so 16 pixels need 2 + 6 bytes instead of 16.
            const uint8 bitsL = significantBits( maxL - minL );
            outL[ usedL++ ] = bitsL;
            outL[ usedL++ ] = uint8( minL );
            // Most significant bit first through a 16-bit accumulator.
            uint32 accL = 0;
            // shiftL is where the lowest bit of the next pixel goes. With 3 bits it runs 13, 10,
            // 7; at 7 the upper byte is full and goes out, and the next pixel lands at 12. A flat
            // patch has 0 bits, stays at 16 and stores no pixel bytes.
            int32 shiftL = 16 - bitsL;
            for( int32 yL = 0; yL < hL; ++yL )
                for( int32 xL = 0; xL < wL; ++xL )
                {
                    accL |= ( ( row( pyL + yL )[ pxL + xL ] - minL ) << shiftL ) & 0xFFFF;
                    // A shift of 8 or less means that the upper byte is complete. One byte per
                    // pixel is enough here because a pixel has at most 8 bits.
                    if( shiftL <= 8 )
                    {
                        outL[ usedL++ ] = uint8( accL >> 8 );
                        accL = ( accL << 8 ) & 0xFFFF;
                        shiftL += 8;
                    }
                    shiftL -= bitsL;
                }
            // shiftL + bitsL is the position of the last bit stored, 16 when none is pending. A 2
            // x 2 patch of 3 bits leaves 12 here and flushes its last 4 bits, padded with zeros;
            // each patch thus starts on a whole byte.
            if( shiftL + bitsL <= 15 ) outL[ usedL++ ] = uint8( accL >> 8 );
        }
    bytesL.size( usedL );
    bytesL.writeBody( outA );
    return outA;
}

esm_InStream& eim_ByteImage::readCompressed( esm_InStream& inA )
{
    // compressionTypeE must be set before the call, as readObjectForm does, because the type byte
    // stands before the sizes.
    const char* signatureL = "esm_InStream& eim_ByteImage::readCompressed( esm_InStream& inA )";
    int16 widthL = 0, heightL = 0;
    inA.read( widthL );
    inA.read( heightL );
    // A flat patch of 16 pixels takes 2 bytes: at least one bit per pixel.
    eim_checkSize( inA, widthL, heightL, 1, signatureL );
    size( widthL, heightL );
    if( compressionTypeE != eim_4x4_PATCH )
        throw ert_Error( "%s: unsupported compression type '%s'", signatureL, compressionName( compressionTypeE ).cStr() );
    ebs_ByteArr bytesL;
    bytesL.readBody( inA );
    const uint8* inL = bytesL.data();
    const int32 countL = bytesL.size();
    int32 nextL = 0;
    // Patch bytes are taken through this function only, so that data shorter than the sizes
    // promise are reported at the byte where they end.
    auto fetchL = [ & ]() -> uint32 {
        if( nextL >= countL ) inA.parseError( "%s:\nthe patch data end after %i bytes", signatureL, countL );
        return inL[ nextL++ ];
    };
    for( int32 pyL = 0; pyL < heightE; pyL += patchSide )
        for( int32 pxL = 0; pxL < widthE; pxL += patchSide )
        {
            const int32 wL = widthE - pxL < patchSide ? widthE - pxL : patchSide;
            const int32 hL = heightE - pyL < patchSide ? heightE - pyL : patchSide;
            const uint32 bitsL = fetchL();
            // More than 8 bits could not come from byte pixels and would break the refill below,
            // which adds a single byte per pixel.
            if( bitsL > 8 ) inA.parseError( "%s:\na patch of %u bits per pixel (at most 8)", signatureL, bitsL );
            const uint32 minL = fetchL();
            const uint32 maskL = ( ( 1u << bitsL ) - 1 ) & 0xFF;
            uint32 accL = 0;
            // unreadL is the number of bits to the right of the next pixel, negative when a byte
            // is missing. With 3 bits it starts at -3, and after the fetch the pixels lie at 5 and
            // 2; the next gives -1 and fetches again, to 7. With 0 bits it stays 0, so nothing is
            // fetched.
            int32 unreadL = -int32( bitsL );
            for( int32 yL = 0; yL < hL; ++yL )
            {
                uint8* rowL = row( pyL + yL ) + pxL;
                for( int32 xL = 0; xL < wL; ++xL )
                {
                    if( unreadL < 0 )
                    {
                        // The previous byte is kept in the upper half, since a pixel can lie
                        // across two bytes.
                        accL = ( ( accL << 8 ) & 0xFFFF ) | fetchL();
                        unreadL += 8;
                    }
                    // The stored value is the distance from the minimum of the patch; for data
                    // from writeCompressed the sum is at most 255.
                    rowL[ xL ] = uint8( minL + ( ( accL >> unreadL ) & maskL ) );
                    unreadL -= int32( bitsL );
                }
            }
        }
    return inA;
}
