/*
 * Writes and reads uncompressed TIFF files holding one image: 8-bit grey or 24-bit RGB, and on
 * reading also 8-bit palette images, which become RGB bitmaps. The writer works out its offsets up
 * front and emits header, directory and pixels in one forward pass. The reader also moves only
 * forward: it loads the bytes before and after the directory into two memory blocks, and file
 * offsets are then resolved against those. Entries are handled in file order and build on each
 * other through member state: size, photometric interpretation, strip layout, then pixels. One
 * object can therefore serve only one read at a time.
 */
#include "Graphics/Tiff.h"

#include <cstring>
#include <utility>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"
#include "Graphics/PixelAccess.h"

namespace
{

// Heads the parse errors of both read and readBlock, so a failure in the helper is reported under
// the public call.
const char* const readSignature = "void egr_Tiff::read( esm_InStream& inA, egr_Bitmap& bitmapA )";

// Emits one 12-byte directory entry: two 16-bit and two 32-bit fields. A single SHORT goes out
// widened to 32 bits; in little-endian order its two bytes then come first in the value field,
// which is where shortValue looks for them.
void writeEntry( esm_OutStream& outA, uint16 tagA, uint16 typeA, uint32 countA, uint32 valueA )
{
    outA.write( tagA );
    outA.write( typeA );
    outA.write( countA );
    outA.write( valueA );
}

// Turns a short write into an exception, since every offset in the directory is already written
// and counts on all pixel bytes being there.
void writeBlock( esm_OutStream& outA, const void* bytesA, int64 sizeA )
{
    if( outA.writeBytes( bytesA, sizeA ) != sizeA )
        throw ert_Error( "void egr_Tiff::write( esm_OutStream& outA, const egr_Bitmap& bitmapA, bool lzwA ):\ncould not "
                         "write the pixel data" );
}

} // namespace

const ebs_ClassId& egr_Tiff::classId() const
{
    return ebs_classRow( egr_ID_TIFF );
}

// Bytes taken by one value of the type. The rationals take 8 because each is a pair of 32-bit
// integers. A number outside the listed types matches no case and reaches the throw below the
// switch.
int32 egr_Tiff::getTypeLength( egr_TiffType typeA )
{
    switch( typeA )
    {
        case egr_TIFF_BYTE:
        case egr_TIFF_ASCII:
        case egr_TIFF_SBYTE:
        case egr_TIFF_UNDEFINED: return 1;
        case egr_TIFF_SHORT:
        case egr_TIFF_SSHORT: return 2;
        case egr_TIFF_LONG:
        case egr_TIFF_SLONG:
        case egr_TIFF_FLOAT: return 4;
        case egr_TIFF_RATIONAL:
        case egr_TIFF_SRATIONAL:
        case egr_TIFF_DOUBLE: return 8;
    }
    throw ert_Error( "int32 egr_Tiff::getTypeLength( egr_TiffType typeA ): unhandled data type (%d) detected, detected type "
                     "length may be wrong",
                     int32( typeA ) );
}

// ---------------------------------------------------------------- writing

void egr_Tiff::write( esm_OutStream& outA, const egr_Bitmap& bitmapA, bool lzwA )
{
    // This and the two checks below come before the first output byte, so a refused bitmap leaves
    // the stream untouched.
    if( lzwA )
        throw ert_NotImplementedError( "egr_Tiff::write( esm_OutStream&, const egr_Bitmap&, bool ): lzw compression is not "
                                       "implemented" );
    const egr_PixelType typeL = bitmapA.pixelType();
    if( typeL != egr_BYTE_GRAY && typeL != egr_LONG_RGB )
        throw ert_NotImplementedError( "egr_Tiff::write: pixel type '%s' not implemented", egr_string( typeL ).cStr() );
    const int32 widthL = bitmapA.width();
    const int32 heightL = bitmapA.height();
    // Widened before multiplying, as the product of two int32 sizes can exceed 32 bits.
    const int64 pixelsL = int64( widthL ) * heightL;
    const int64 samplesL = typeL == egr_BYTE_GRAY ? pixelsL : 3 * pixelsL;
    // The pixels start right after the directory: 8 header bytes, 2 for the entry count, 12 per
    // entry and 4 for the next-directory offset. Nine entries give 8 + 2 + 108 + 4 = 122, ten give
    // 134. Adding or dropping an entry below must change this number too.
    const int64 startL = typeL == egr_BYTE_GRAY ? 122 : 134;
    // Offsets are stored as unsigned 32-bit values, so the whole file must stay within that range.
    // The 6 bytes are the three bit depths that follow RGB pixels; grey files are held to the same
    // limit. An RGB bitmap of 40000 x 40000 needs 4800000000 bytes and is refused.
    if( startL + samplesL + 6 > int64( UINT32_MAX ) )
        throw ert_NotImplementedError( "egr_Tiff::write: a bitmap of %i x %i pixels does not fit a TIFF file", widthL,
                                       heightL );

    // "II" declares little-endian order, so the stream has to put out the integers low byte first.
    // The 8 places the directory directly behind the header, which leaves the reader an empty
    // block in front of it.
    outA.write( "II" );
    outA.write( uint16( 42 ) );
    outA.write( uint32( 8 ) );
    const uint16 shortL = egr_TIFF_SHORT, longL = egr_TIFF_LONG;
    if( typeL == egr_BYTE_GRAY )
    {
        outA.write( uint16( 9 ) );
        // Entries go out in ascending tag order, as TIFF demands. The reader here depends on it as
        // well: width and height must precede 262, and 273 and 278 must precede 279.
        writeEntry( outA, 256, longL, 1, uint32( widthL ) );
        writeEntry( outA, 257, longL, 1, uint32( heightL ) );
        writeEntry( outA, 258, shortL, 1, 8 );
        writeEntry( outA, 259, shortL, 1, 1 );
        writeEntry( outA, 262, shortL, 1, 1 );
        writeEntry( outA, 273, longL, 1, uint32( startL ) );
        // Rows per strip equals the height, so the whole image is a single strip and 273 and 279
        // each hold one plain value instead of pointing to an array.
        writeEntry( outA, 278, longL, 1, uint32( heightL ) );
        writeEntry( outA, 279, longL, 1, uint32( samplesL ) );
        // Private tag with the offset just past the last byte of the file; read uses it to tell
        // where the image data stops.
        writeEntry( outA, 37502, longL, 1, uint32( startL + samplesL ) );
        outA.write( uint32( 0 ) );
        // Only the width in bytes is written per row, so alignment padding in the bitmap never
        // reaches the file. Without columns no row is asked for.
        for( int32 yL = 0; yL < heightL && widthL > 0; ++yL ) writeBlock( outA, bitmapA.row( yL ), widthL );
        return;
    }
    outA.write( uint16( 10 ) );
    writeEntry( outA, 256, longL, 1, uint32( widthL ) );
    writeEntry( outA, 257, longL, 1, uint32( heightL ) );
    // Three SHORTs need 6 bytes and do not fit the 4-byte value field, so the field holds an
    // offset instead. They are stored after the pixels: a 2 x 1 image has 6 sample bytes at 134,
    // the depths at 140 and the end of data at 146.
    writeEntry( outA, 258, shortL, 3, uint32( startL + samplesL ) );
    writeEntry( outA, 259, shortL, 1, 1 );
    writeEntry( outA, 262, shortL, 1, 2 );
    writeEntry( outA, 273, longL, 1, uint32( startL ) );
    writeEntry( outA, 277, shortL, 1, 3 );
    writeEntry( outA, 278, longL, 1, uint32( heightL ) );
    writeEntry( outA, 279, longL, 1, uint32( samplesL ) );
    writeEntry( outA, 37502, longL, 1, uint32( startL + samplesL + 6 ) );
    outA.write( uint32( 0 ) );
    // No row buffer for a bitmap without rows, whatever its width.
    ert_TmplArr< unsigned char > rowL;
    rowL.size( heightL > 0 ? 3 * widthL : 0 );
    for( int32 yL = 0; yL < heightL && widthL > 0; ++yL )
    {
        const uint8* srcL = bitmapA.row( yL );
        for( int32 xL = 0; xL < widthL; ++xL )
        {
            // The pixel word holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7,
            // while the file wants red first: 0x112233 becomes the bytes 11 22 33.
            const uint32 pL = egr_load32( srcL, xL );
            rowL[ 3 * xL ] = uint8( pL >> 16 );
            rowL[ 3 * xL + 1 ] = uint8( pL >> 8 );
            rowL[ 3 * xL + 2 ] = uint8( pL );
        }
        writeBlock( outA, rowL.data(), 3 * int64( widthL ) );
    }
    // The bit depths that entry 258 points to; they must follow the last pixel row directly for
    // that offset to hold.
    for( int32 iL = 0; iL < 3; ++iL ) outA.write( uint16( 8 ) );
}

// ---------------------------------------------------------------- reading

int64 egr_Tiff::readHeader( esm_InStream& inA )
{
    uint8 headerL[ 8 ];
    if( inA.readRaw( headerL, 1, 8 ) != 8 ) inA.parseError( "egr_Tiff::readHeader: the header ends early" );
    if( headerL[ 0 ] != 'I' && headerL[ 0 ] != 'M' )
        throw ert_Error( "egr_Tiff::readHeader: wrong magic number, file is not in TIFF format" );
    bigEndianE = headerL[ 0 ] == 'M';
    // The magic number is itself stored in the file's byte order, so it can only be tested once
    // the order is known.
    const uint32 magicL = bigEndianE ? uint32( headerL[ 2 ] ) << 8 | headerL[ 3 ] : uint32( headerL[ 3 ] ) << 8 | headerL[ 2 ];
    if( magicL != 42 ) throw ert_Error( "egr_Tiff::readHeader: wrong magic number, file is not in TIFF format" );
    return bigEndianE ? int64( uint32( headerL[ 4 ] ) << 24 | uint32( headerL[ 5 ] ) << 16 | uint32( headerL[ 6 ] ) << 8 |
                               headerL[ 7 ] )
                      : int64( uint32( headerL[ 7 ] ) << 24 | uint32( headerL[ 6 ] ) << 16 | uint32( headerL[ 5 ] ) << 8 |
                               headerL[ 4 ] );
}

// Decodes the 12 bytes of an entry. The value field is always taken as one 32-bit number here,
// although it may hold a shorter value; shortValue undoes that where the type calls for it.
void egr_Tiff::readEntry( const uint8* bytesA, egr_TiffEntry& entryA ) const
{
    auto u16L = [ this ]( const uint8* pA ) {
        return uint16( bigEndianE ? uint32( pA[ 0 ] ) << 8 | pA[ 1 ] : uint32( pA[ 1 ] ) << 8 | pA[ 0 ] );
    };
    auto u32L = [ this ]( const uint8* pA ) {
        return bigEndianE ? uint32( pA[ 0 ] ) << 24 | uint32( pA[ 1 ] ) << 16 | uint32( pA[ 2 ] ) << 8 | pA[ 3 ]
                          : uint32( pA[ 3 ] ) << 24 | uint32( pA[ 2 ] ) << 16 | uint32( pA[ 1 ] ) << 8 | pA[ 0 ];
    };
    entryA.tag = u16L( bytesA );
    entryA.type = u16L( bytesA + 2 );
    entryA.count = u32L( bytesA + 4 );
    entryA.value = u32L( bytesA + 8 );
}

// Replaces the block with the next sizeA bytes of the stream. The size comes from offsets in the
// file, so it is checked before memory is taken for it, and again against int32 because the array
// is sized with one.
void egr_Tiff::readBlock( esm_InStream& inA, ert_TmplArr< unsigned char >& blockA, int64 sizeA )
{
    esm_checkCount( inA, sizeA, 1, readSignature );
    if( sizeA > INT32_MAX ) inA.parseError( "%s:\n%lli bytes around the directory are too many", readSignature, sizeA );
    blockA.size( int32( sizeA ) );
    if( inA.readRaw( blockA.data(), 1, sizeA ) != sizeA ) inA.parseError( "%s:\nthe file ends early", readSignature );
}

// Loads the file around its directory, then lets parseEntry act on each entry. The bitmap is first
// changed when entry 262 is parsed, so errors found while loading leave it as it was.
void egr_Tiff::read( esm_InStream& inA, egr_Bitmap& bitmapA )
{
    const int64 directoryL = readHeader( inA );
    if( directoryL < 8 )
        inA.parseError( "%s:\nthe directory offset %lli points into the header", readSignature, directoryL );
    preIfdStartE = 8;
    // Entries may point to data in front of the directory, and the stream is not wound back, so
    // these bytes are kept. A directory at offset 8 gives an empty block.
    readBlock( inA, preIfdE, directoryL - 8 );

    uint8 countL[ 2 ];
    if( inA.readRaw( countL, 1, 2 ) != 2 ) inA.parseError( "%s:\nthe directory ends early", readSignature );
    const int32 entryCountL = bigEndianE ? countL[ 0 ] << 8 | countL[ 1 ] : countL[ 1 ] << 8 | countL[ 0 ];
    esm_checkCount( inA, entryCountL, 12, readSignature );
    entriesE.size( entryCountL );
    for( int32 iL = 0; iL < entryCountL; ++iL )
    {
        uint8 bytesL[ 12 ];
        if( inA.readRaw( bytesL, 1, 12 ) != 12 ) inA.parseError( "%s:\nthe directory ends early", readSignature );
        readEntry( bytesL, entriesE[ iL ] );
    }
    uint8 nextL[ 4 ];
    if( inA.readRaw( nextL, 1, 4 ) != 4 ) inA.parseError( "%s:\nthe directory ends early", readSignature );
    const uint32 nextOffsetL = bigEndianE ? uint32( nextL[ 0 ] ) << 24 | uint32( nextL[ 1 ] ) << 16 |
                                                uint32( nextL[ 2 ] ) << 8 | nextL[ 3 ]
                                          : uint32( nextL[ 3 ] ) << 24 | uint32( nextL[ 2 ] ) << 16 |
                                                uint32( nextL[ 1 ] ) << 8 | nextL[ 0 ];
    // The directories of a TIFF file form a chain ended by 0; anything else means a further image,
    // which is refused.
    if( nextOffsetL != 0 )
        throw ert_Error( "void egr_Tiff::read( esm_InStream& inA, egr_Bitmap& bitmapA ): stream contains more than one "
                         "image file directory (%d) and is most probably messed up",
                         int32( nextOffsetL ) );

    // Tiles (tile width, length, offsets, byte counts) instead of strips:
    // refused before the bitmap is sized, where it would read as black.
    for( int32 iL = 0; iL < entryCountL; ++iL )
        if( entriesE[ iL ].tag >= 322 && entriesE[ iL ].tag <= 325 )
            egr_refuseFile( inA, readSignature,
                            ebs_format( "tiled images (tag %u) are not supported; only images in strips are read",
                                        uint32( entriesE[ iL ].tag ) )
                                .cStr() );

    // File offset of the first byte after the directory. For the grey files written above this is
    // 8 + 2 + 12 * 9 + 4 = 122, the writer's own pixel offset.
    const int64 postStartL = directoryL + 2 + 12 * int64( entryCountL ) + 4;
    // memSeek takes int32 offsets, so the start of the second block has to fit one.
    if( postStartL > INT32_MAX ) inA.parseError( "%s:\nthe directory lies beyond 2 GiB", readSignature );
    postIfdStartE = int32( postStartL );
    // The data end: the private end-of-data tag when present, never beyond
    // the stream's own end.
    int64 endL = -1;
    for( int32 iL = 0; iL < entryCountL; ++iL )
        if( entriesE[ iL ].tag == 37502 ) endL = entriesE[ iL ].value;
    const int64 leftL = inA.bytesLeft();
    if( leftL >= 0 )
    {
        // Without the tag, or with one that points past the stream, everything that is left gets
        // loaded. An end at or before the block's start yields an empty block.
        if( endL < 0 || endL > postStartL + leftL ) endL = postStartL + leftL;
        readBlock( inA, postIfdE, endL > postStartL ? endL - postStartL : 0 );
    }
    else
    {
        // A stream that cannot tell its length is read to its end.
        postIfdE.size( 0 );
        ert_TmplArr< unsigned char > allL;
        uint8 chunkL[ 4096 ];
        int64 gotL = 0;
        // Stops at the tagged end if there is one, otherwise when the stream gives no more. Whole
        // chunks are requested, so the last one may run past the tagged end; the surplus is cut
        // off after the loop.
        while( endL < 0 || postStartL + gotL < endL )
        {
            const int64 nL = inA.readRaw( chunkL, 1, sizeof( chunkL ) );
            if( nL <= 0 ) break;
            // Tested as a subtraction from the limit, so that the file offset of each loaded byte
            // still fits int32.
            if( gotL + nL > INT32_MAX - postStartL ) inA.parseError( "%s:\nthe file exceeds 2 GiB", readSignature );
            // Doubling, where growing by the chunk copied all bytes each time.
            if( gotL + nL > allL.capacity() )
                allL.reserve( ert_grownCapacity( allL.capacity(), gotL + nL, 65536, readSignature ) );
            allL.size( int32( gotL + nL ), true );
            std::memcpy( allL.data() + gotL, chunkL, size_t( nL ) );
            gotL += nL;
        }
        if( endL >= 0 && postStartL + gotL > endL ) allL.size( int32( endL > postStartL ? endL - postStartL : 0 ), true );
        postIfdE = std::move( allL );
    }

    // Clears what an earlier read on this object left behind. The values also stand in for absent
    // entries: rowsPerStripE at its maximum makes the whole image one strip. colorMapE needs no
    // reset, as it is used only right after readColorMap has filled it.
    widthE = heightE = 0;
    paletteE = 0;
    sizedE = false;
    photometricE = -1;
    rowsPerStripE = INT32_MAX;
    stripOffsetsE.size( 0 );
    // Must run in file order, because an entry uses what the ones before it have stored.
    for( int32 iL = 0; iL < entryCountL; ++iL ) parseEntry( entriesE[ iL ], bitmapA );
    // The pixels are in the bitmap by now, so the copies of the file's bytes can go.
    preIfdE.release();
    postIfdE.release();
    entriesE.release();
}

// ---------------------------------------------------------------- memory

void egr_Tiff::memSeek( int32 offsetA )
{
    const int32 postSizeL = postIfdE.size();
    const int32 preSizeL = preIfdE.size();
    if( offsetA >= postIfdStartE )
    {
        if( int64( offsetA ) >= int64( postIfdStartE ) + postSizeL )
            throw ert_Error( "void egr_Tiff::memSeek( int32 offsetA ): offset points to unresolvable position:\n    offset   "
                             "              = %d\n    start of post IFD data = %d\n    size of post IFD data  = %d\n",
                             offsetA, postIfdStartE, postSizeL );
    }
    else if( offsetA < preIfdStartE || int64( offsetA ) >= int64( preIfdStartE ) + preSizeL )
    {
        throw ert_Error( "void egr_Tiff::memSeek( int32 offsetA ): offset points to unresolvable position:\n    offset     "
                         "            = %d\n    start of pre IFD data  = %d\n    size of pre IFD data   = %d\n    start of "
                         "post IFD data = %d",
                         offsetA, preIfdStartE, preSizeL, postIfdStartE );
    }
    cursorE = offsetA;
}

// Copies bytes from the cursor and advances it, so consecutive calls read on without a new
// memSeek. A read that ends exactly at a block's end leaves the cursor outside, and the next call
// throws unless memSeek comes first.
void egr_Tiff::readFromMemory( char* bufferA, int32 numberOfBytesA )
{
    // The ends are inclusive, so an empty block ends one before its start and contains no
    // position.
    const int64 preStartL = preIfdStartE, preEndL = preStartL + preIfdE.size() - 1;
    const int64 postStartL = postIfdStartE, postEndL = postStartL + postIfdE.size() - 1;
    const bool inPreL = cursorE >= preStartL && cursorE <= preEndL;
    const bool inPostL = cursorE >= postStartL && cursorE <= postEndL;
    if( !inPreL && !inPostL )
        throw ert_Error( "void egr_Tiff::readFromMemory( char* bufferA, int32 numberOfBytesA ): pointer is not resolvable: "
                         "\n    dataPtr                = %d\n    start of pre IFD data  = %d\n    end of pre IFD data   = "
                         "%d\n    start of post IFD data = %d\n    end of post IFD data  = %d",
                         int32( cursorE ), int32( preStartL ), int32( preEndL ), int32( postStartL ), int32( postEndL ) );
    if( numberOfBytesA <= 0 ) return;
    // The read has to end in the block it starts in. It cannot run on from the first into the
    // second, as the directory lies between them.
    const int64 endL = cursorE + numberOfBytesA - 1;
    if( endL > ( inPreL ? preEndL : postEndL ) )
        throw ert_Error( "void egr_Tiff::readFromMemory( char* bufferA, int32 numberOfBytesA ): end of data region is not "
                         "resolvable: \n    endPtr                 = %d\n    start of pre IFD data  = %d\n    end of pre IFD "
                         "data   = %d\n    start of post IFD data = %d\n    end of post IFD data  = %d",
                         int32( endL ), int32( preStartL ), int32( preEndL ), int32( postStartL ), int32( postEndL ) );
    const uint8* srcL = inPreL ? preIfdE.data() + ( cursorE - preStartL ) : postIfdE.data() + ( cursorE - postStartL );
    std::memcpy( bufferA, srcL, size_t( numberOfBytesA ) );
    cursorE += numberOfBytesA;
}

// Reads two bytes at the cursor in the file's byte order and moves past them.
uint16 egr_Tiff::memoryShort()
{
    uint8 bL[ 2 ];
    readFromMemory( reinterpret_cast< char* >( bL ), 2 );
    return uint16( bigEndianE ? uint32( bL[ 0 ] ) << 8 | bL[ 1 ] : uint32( bL[ 1 ] ) << 8 | bL[ 0 ] );
}

uint32 egr_Tiff::memoryLong()
{
    uint8 bL[ 4 ];
    readFromMemory( reinterpret_cast< char* >( bL ), 4 );
    return bigEndianE ? uint32( bL[ 0 ] ) << 24 | uint32( bL[ 1 ] ) << 16 | uint32( bL[ 2 ] ) << 8 | bL[ 3 ]
                      : uint32( bL[ 3 ] ) << 24 | uint32( bL[ 2 ] ) << 16 | uint32( bL[ 1 ] ) << 8 | bL[ 0 ];
}

// ---------------------------------------------------------------- entries

uint16 egr_Tiff::shortValue( const egr_TiffEntry& entryA ) const
{
    // The first two file bytes of the value field, in the file's order.
    return uint16( bigEndianE ? entryA.value >> 16 : entryA.value & 0xFFFF );
}

// Value of an entry that holds a single number. Each type but SHORT yields the 32-bit field
// unchanged.
uint32 egr_Tiff::scalarValue( const egr_TiffEntry& entryA ) const
{
    return entryA.type == egr_TIFF_SHORT ? shortValue( entryA ) : entryA.value;
}

// Applies one directory entry, either storing it for later entries or acting on it at once.
// Entries 279 and 320 trigger the reading of pixels, so all that describes the layout must come
// before them.
void egr_Tiff::parseEntry( const egr_TiffEntry& entryA, egr_Bitmap& bitmapA )
{
    switch( entryA.tag )
    {
        case 256: widthE = scalarValue( entryA ); break;
        case 257: heightE = scalarValue( entryA ); break;
        // A single depth sits in the value field itself, three are reached through an offset. Each
        // must be 8; other counts, such as 4 for RGB with an extra channel, are refused.
        case 258:
            if( entryA.count == 1 )
            {
                const int32 bitsL = int32( scalarValue( entryA ) );
                if( bitsL != 8 ) throw ert_Error( "egr_Tiff::parseEntry: image has different color depth, %d != %d", bitsL, 8 );
            }
            else if( entryA.count == 3 )
            {
                memSeek( int32( entryA.value ) );
                for( int32 iL = 0; iL < 3; ++iL )
                {
                    const int32 bitsL = memoryShort();
                    if( bitsL != 8 )
                        throw ert_Error( "egr_Tiff::parseEntry: different color depth in components of 24-bit bitmap, "
                                         "component: %d has color depth: %d instead of %d",
                                         iL, bitsL, 8 );
                }
            }
            else
            {
                throw ert_Error( "egr_Tiff::parseEntry: unhandled number of bits per sample entries (%d)",
                                 int32( entryA.count ) );
            }
            break;
        // Compression type 1 means uncompressed, the only form that readStrips can copy.
        case 259:
            if( scalarValue( entryA ) != 1 )
                throw ert_Error( "egr_Tiff::parseEntry: image is compressed using compression type %d",
                                 int32( scalarValue( entryA ) ) );
            break;
        case 262:
        {
            // 1 is grey with 0 as black, 2 is RGB and 3 is palette. Palette images get an RGB
            // bitmap, because their indices are replaced by colours while reading.
            photometricE = int32( scalarValue( entryA ) );
            if( photometricE < 1 || photometricE > 3 )
                throw ert_Error( "egr_Tiff::parseEntry: TIFF photometric interpretation type (%d) not implemented",
                                 photometricE );
            const egr_PixelType typeL = photometricE == 1 ? egr_BYTE_GRAY : egr_LONG_RGB;
            const char* signatureL = "void egr_Tiff::parseEntry( const egr_TiffEntry& entryA, egr_Bitmap& bitmapA )";
            // Uses the width and height stored so far. Had they not been parsed yet, the bitmap
            // would be sized 0 x 0, and readStrips would later reject it for not matching the real
            // size.
            egr_checkLayout( typeL, widthE, heightE, 2, signatureL );
            // Every pixel's samples must be somewhere in the file.
            const int64 samplesL = widthE * heightE * ( photometricE == 2 ? 3 : 1 );
            if( samplesL > int64( preIfdE.size() ) + postIfdE.size() )
                throw ert_Error( "%s:\nan image of %lli x %lli pixels needs more data than the file holds", signatureL,
                                 widthE, heightE );
            bitmapA.size( typeL, int32( widthE ), int32( heightE ), 2 );
            // Rows that no strip covers keep this cleared state.
            bitmapA.clear();
            paletteE = photometricE == 3;
            sizedE = true;
            break;
        }
        case 273:
        {
            if( entryA.type != egr_TIFF_LONG )
                throw ert_Error( "parseEntry: only LONG is supported for strip offset array, type was %d",
                                 int32( entryA.type ) );
            // One offset fits the value field; for more, the field is the offset of an array of
            // them.
            if( entryA.count == 1 )
            {
                stripOffsetsE.size( 1 );
                stripOffsetsE[ 0 ] = entryA.value;
                break;
            }
            // The offsets must be in memory before they get an array.
            if( int64( entryA.count ) * 4 > int64( preIfdE.size() ) + postIfdE.size() )
                throw ert_Error( "egr_Tiff::parseEntry: %u strip offsets exceed the file", entryA.count );
            // The size check above also keeps the count far below the int32 limit, which the casts
            // below rely on.
            memSeek( int32( entryA.value ) );
            stripOffsetsE.size( int32( entryA.count ) );
            for( uint32 iL = 0; iL < entryA.count; ++iL ) stripOffsetsE[ int32( iL ) ] = memoryLong();
            break;
        }
        case 278: rowsPerStripE = scalarValue( entryA ); break;
        // The byte counts themselves are not used. In ascending tag order this entry follows size,
        // interpretation, offsets and rows per strip, so it serves as the signal that the pixels
        // can be read.
        case 279: readStrips( bitmapA, false ); break;
        case 284:
            // Separate colour planes would be read as interleaved samples.
            if( scalarValue( entryA ) != 1 && photometricE == 2 )
                throw ert_Error( "egr_Tiff::parseEntry: planar configuration %d is not supported",
                                 int32( scalarValue( entryA ) ) );
            break;
        // A colour map has 256 entries for each of three channels, 768 in all. It sorts after 279,
        // so palette images get their pixels here, once the colours are known.
        case 320:
            if( !paletteE ) throw ert_Error( "egr_Tiff::parseEntry: colormap without correct photometric interpretation" );
            if( entryA.count != 768 )
                throw ert_Error( "egr_Tiff::parseEntry: wrong number of palette entries (%d)", int32( entryA.count ) );
            readColorMap( entryA );
            readStrips( bitmapA, true );
            break;
        default: break;
    }
}

// The file lists all 256 reds, then all greens, then all blues, as 16-bit values of which the high
// byte is kept. With 0xFF00 at index 5, 0x8000 at 261 and 0x1234 at 517, colour 5 becomes
// 0xFF8012.
void egr_Tiff::readColorMap( const egr_TiffEntry& entryA )
{
    memSeek( int32( entryA.value ) );
    uint16 valuesL[ 768 ];
    for( int32 iL = 0; iL < 768; ++iL ) valuesL[ iL ] = memoryShort();
    colorMapE.size( 256 );
    for( int32 iL = 0; iL < 256; ++iL )
        colorMapE[ iL ] = uint32( valuesL[ iL ] >> 8 ) << 16 | uint32( valuesL[ 256 + iL ] >> 8 ) << 8 |
                          uint32( valuesL[ 512 + iL ] >> 8 );
}

// Copies the strips into the bitmap from top to bottom, converting RGB triples or palette indices
// to 32-bit pixels. paletteA tells that colorMapE is filled and the samples are indices.
void egr_Tiff::readStrips( egr_Bitmap& bitmapA, bool paletteA )
{
    // Pixels go only into a bitmap that this file's own photometric
    // interpretation sized, with this file's own width and height.
    if( !sizedE || bitmapA.width() != widthE || bitmapA.height() != heightE )
        throw ert_Error( "egr_Tiff::parseEntry: image data without a preceding photometric interpretation of the image's "
                         "size" );
    // Entry 279 of a palette image arrives before its colour map; the call made for entry 320 does
    // the work.
    if( paletteE && !paletteA ) return;
    const egr_PixelType typeL = bitmapA.pixelType();
    if( typeL != egr_BYTE_GRAY && typeL != egr_LONG_RGB )
        throw ert_Error( "egr_Tiff::parseEntry: used pixel type '%s' is not supported", egr_string( typeL ).cStr() );
    const int32 widthL = bitmapA.width();
    const int32 heightL = bitmapA.height();
    // A bitmap without pixels needs no row: a huge width with no rows would
    // otherwise size one anyway.
    if( widthL == 0 || heightL == 0 ) return;
    const int32 bytesL = typeL == egr_LONG_RGB && !paletteA ? 3 * widthL : widthL;
    ert_TmplArr< unsigned char > rowL;
    rowL.size( bytesL );
    int32 yL = 0;
    // yL runs on across the strips. Surplus strips are ignored, and with too few the remaining
    // rows stay cleared.
    for( int32 sL = 0; sL < stripOffsetsE.size() && yL < heightL; ++sL )
    {
        // The last strip may be shorter: 10 rows at 4 per strip are read as 4, 4 and 2. With 0
        // rows per strip each strip is skipped.
        const int64 rowsL = rowsPerStripE < heightL - yL ? rowsPerStripE : heightL - yL;
        if( rowsL <= 0 ) continue;
        // Each strip has its own offset and may lie in either block. Rows inside a strip are
        // packed, so the cursor carries over from one to the next.
        memSeek( int32( stripOffsetsE[ sL ] ) );
        for( int64 iL = 0; iL < rowsL; ++iL, ++yL )
        {
            uint8* dstL = bitmapA.row( yL );
            if( typeL == egr_BYTE_GRAY )
            {
                // Grey samples have the bitmap's own format and go straight into its row, without
                // the detour through rowL.
                readFromMemory( reinterpret_cast< char* >( dstL ), widthL );
                continue;
            }
            readFromMemory( reinterpret_cast< char* >( rowL.data() ), bytesL );
            const uint8* srcL = rowL.data();
            // A palette index is a single byte and the map has 256 colours, so the lookup cannot
            // leave the array.
            for( int32 xL = 0; xL < widthL; ++xL )
                egr_store32( dstL, xL,
                             paletteA ? colorMapE[ srcL[ xL ] ]
                                      : uint32( srcL[ 3 * xL ] ) << 16 | uint32( srcL[ 3 * xL + 1 ] ) << 8 |
                                            srcL[ 3 * xL + 2 ] );
        }
    }
}
