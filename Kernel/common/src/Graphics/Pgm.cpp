#include "Graphics/Pgm.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Graphics/PixelAccess.h"

namespace
{

bool hasSignature( esm_InStream& inA, char digitA )
{
    uint8 bytesL[ 2 ];
    if( inA.peekRaw( bytesL, 1, 2 ) != 2 ) return false;
    return ( bytesL[ 0 ] == 'P' || bytesL[ 0 ] == 'p' ) && bytesL[ 1 ] == uint8( digitA );
}

// Width, height and maximum value after the signature; false for a corrupt
// header. The white space byte that ends the header (CR LF as one) is
// consumed. Samples of more than 8 bits (a maximum value above 255) are
// refused, naming the file.
bool readHeader( esm_InStream& inA, int32& widthA, int32& heightA, const char* signatureA )
{
    inA.get();
    inA.get();
    int32 valuesL[ 3 ];
    for( int32& valueL : valuesL )
    {
        inA.skipSpaceAndComments();
        valueL = egr_Pgm::readHeaderNumber( inA );
        if( valueL < 0 ) return false;
    }
    if( valuesL[ 2 ] > 255 )
        egr_refuseFile( inA, signatureA,
                        ebs_format( "samples with the maximum value %i (more than 8 bits) are not supported; only "
                                    "8-bit samples (maximum value at most 255) are read",
                                    valuesL[ 2 ] )
                            .cStr() );
    if( inA.get() == '\r' ) inA.get();
    widthA = valuesL[ 0 ];
    heightA = valuesL[ 1 ];
    return true;
}

void writeHeader( esm_OutStream& outA, const char* signatureA, const egr_Bitmap& bitmapA )
{
    char sizeL[ 32 ];
    std::snprintf( sizeL, sizeof( sizeL ), "%d %d\n", bitmapA.width(), bitmapA.height() );
    outA.write( signatureA );
    outA.write( sizeL );
    outA.write( "255\n" );
}

void writeBlock( esm_OutStream& outA, const void* bytesA, int64 sizeA, const char* signatureA )
{
    if( outA.writeBytes( bytesA, sizeA ) != sizeA ) throw ert_Error( "%s:\ncould not write the pixel data", signatureA );
}

} // namespace

// ================================================================ egr_Pgm

const ebs_ClassId& egr_Pgm::classId() const
{
    return ebs_classRow( egr_ID_PGM );
}

bool egr_Pgm::isPgm( esm_InStream& inA )
{
    return hasSignature( inA, '5' );
}

int32 egr_Pgm::readHeaderNumber( esm_InStream& inA )
{
    int64 valueL = 0;
    int32 digitsL = 0;
    for( int32 cL = inA.getOrEnd(); cL >= 0; cL = inA.getOrEnd() )
    {
        if( cL >= '0' && cL <= '9' )
        {
            if( ++digitsL > 1023 ) return -1;
            // Beyond int32 the header is corrupt; the digits still count.
            if( valueL <= INT32_MAX ) valueL = valueL * 10 + ( cL - '0' );
            continue;
        }
        if( cL == '#' )
        {
            // The comment runs to its line end, which stays: after digits it
            // ends the number like any white space (and after the maximum
            // value it is the byte that ends the header).
            for( int32 dL = inA.getOrEnd(); dL >= 0; dL = inA.getOrEnd() )
                if( dL == '\n' || dL == '\r' )
                {
                    inA.putBack( uint8( dL ) );
                    break;
                }
            if( digitsL > 0 ) break;
            inA.skipSpaceAndComments();
            continue;
        }
        if( cL < 33 )
        {
            inA.putBack( uint8( cL ) );
            break;
        }
        return -1;
    }
    return valueL > INT32_MAX ? -1 : int32( valueL );
}

void egr_Pgm::write( esm_OutStream& outA, const egr_Bitmap& bitmapA ) const
{
    const char* signatureL = "void egr_Pgm::write( esm_OutStream& outA, const egr_Bitmap& bitmapA ) const";
    writeHeader( outA, "P5\n#\n", bitmapA );
    for( int32 yL = 0; yL < bitmapA.height() && bitmapA.width() > 0; ++yL ) writeBlock( outA, bitmapA.row( yL ), bitmapA.width(), signatureL );
}

void egr_Pgm::read( esm_InStream& inA, egr_Bitmap& bitmapA ) const
{
    const char* signatureL = "esm_InStream& egr_Pgm::read( esm_InStream& inA, egr_Bitmap& bitmapA ) const";
    int32 widthL = 0, heightL = 0;
    if( !readHeader( inA, widthL, heightL, signatureL ) )
        throw ert_NotImplementedError( "esm_InStream& egr_Pgm::read( esm_InStream& inA, egr_Bitmap& bitmapA ) const ): "
                                       "Corrupt PGM header" );
    egr_checkLayout( inA, egr_BYTE_GRAY, widthL, heightL, 2, widthL, signatureL );
    bitmapA.size( egr_BYTE_GRAY, widthL, heightL, 2 );
    bitmapA.clear();
    // Bytes missing at the end of a stream that cannot tell its length stay 0.
    if( widthL % 4 == 0 )
    {
        inA.readRaw( bitmapA.data(), 1, int64( widthL ) * heightL );
        return;
    }
    for( int32 yL = 0; yL < heightL && widthL > 0; ++yL ) inA.readRaw( bitmapA.row( yL ), 1, widthL );
}

// ================================================================ egr_Ppm

const ebs_ClassId& egr_Ppm::classId() const
{
    return ebs_classRow( egr_ID_PPM );
}

bool egr_Ppm::isPpm( esm_InStream& inA )
{
    return hasSignature( inA, '6' );
}

void egr_Ppm::write( esm_OutStream& outA, const egr_Bitmap& bitmapA ) const
{
    const char* signatureL = "esm_OutStream& egr_Ppm::write( esm_OutStream& outA, const egr_Bitmap& bitmapA ) const";
    if( bitmapA.alignmentExponent() != 2 )
        throw ert_NotImplementedError( "%s: Handling of alignment exponents != 2 not implemented", signatureL );
    writeHeader( outA, "P6\n#\n", bitmapA );
    // No row buffer for a bitmap without rows, whatever its width.
    ert_TmplArr< unsigned char > rowL;
    rowL.size( bitmapA.height() > 0 ? 3 * bitmapA.width() : 0 );
    for( int32 yL = 0; yL < bitmapA.height() && bitmapA.width() > 0; ++yL )
    {
        const uint8* srcL = bitmapA.row( yL );
        for( int32 xL = 0; xL < bitmapA.width(); ++xL )
        {
            const uint32 pL = egr_load32( srcL, xL );
            rowL[ 3 * xL ] = uint8( pL >> 16 );
            rowL[ 3 * xL + 1 ] = uint8( pL >> 8 );
            rowL[ 3 * xL + 2 ] = uint8( pL );
        }
        writeBlock( outA, rowL.data(), 3 * int64( bitmapA.width() ), signatureL );
    }
}

void egr_Ppm::read( esm_InStream& inA, egr_Bitmap& bitmapA ) const
{
    const char* signatureL = "esm_InStream& egr_Ppm::read( esm_InStream& inA, egr_Bitmap& bitmapA ) const";
    int32 widthL = 0, heightL = 0;
    if( !readHeader( inA, widthL, heightL, signatureL ) )
        throw ert_NotImplementedError( "%s: Corrupt PPM header", signatureL );
    egr_checkLayout( inA, egr_LONG_RGB, widthL, heightL, 2, 3 * int64( widthL ), signatureL );
    bitmapA.size( egr_LONG_RGB, widthL, heightL, 2 );
    bitmapA.clear();
    // A bitmap without pixels needs no row: a huge width with no rows would
    // otherwise size one anyway.
    if( widthL == 0 || heightL == 0 ) return;
    ert_TmplArr< unsigned char > rowL;
    rowL.size( 3 * widthL );
    for( int32 yL = 0; yL < heightL; ++yL )
    {
        std::memset( rowL.data(), 0, size_t( 3 * int64( widthL ) ) );
        inA.readRaw( rowL.data(), 1, 3 * int64( widthL ) );
        uint8* dstL = bitmapA.row( yL );
        for( int32 xL = 0; xL < widthL; ++xL )
            egr_store32( dstL, xL,
                         uint32( rowL[ 3 * xL ] ) << 16 | uint32( rowL[ 3 * xL + 1 ] ) << 8 | rowL[ 3 * xL + 2 ] );
    }
}
