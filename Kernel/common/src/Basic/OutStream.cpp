/*
 * Turns values into text or raw bytes and places them in an output window that runs from viewPosE
 * to viewEndE. What fits is written straight into the window; the rest goes through put, _put or
 * _write, and the functions for single values raise when those report failure. In ASCII, numbers
 * are formatted and lines are indented by tabs, with lineStartE telling whether the next character
 * opens a line. In the other types, numbers go out as their bytes in memory.
 */
#include "Basic/OutStream.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "Basic/Error.h"

// newLine calls this after its line feed; this class itself has nothing to do there.
void esm_OutStream::sync() {}

int64 esm_OutStream::_write( const void* bufA, int64 sizeA )
{
    if( sizeA < 0 )
        throw ert_RangeError( "%s:\nnegative size %lli", "int64 esm_OutStream::_write( const void* bufA, int64 sizeA )", sizeA );
    const uint8* srcL = static_cast< const uint8* >( bufA );
    // Stops at the first byte that put refuses and returns how many were accepted, so a result
    // below sizeA means failure.
    int64 iL = 0;
    while( iL < sizeA && put( srcL[ iL ] ) ) ++iL;
    return iL;
}

int64 esm_OutStream::_write( const void* bufA, int64 typeSizeA, int64 sizeA )
{
    // Dividing keeps the test itself from overflowing: with units of 8 bytes, more than
    // 1152921504606846975 of them are refused. A unit size of 0 skips the division and gives an
    // empty block.
    if( typeSizeA < 0 || sizeA < 0 || ( typeSizeA > 0 && sizeA > INT64_MAX / typeSizeA ) )
        throw ert_RangeError( "%s:\ninvalid block of %lli units of %lli bytes",
                              "int64 esm_OutStream::_write( const void* bufA, int64 typeSizeA, int64 sizeA )", sizeA, typeSizeA );
    return _write( bufA, typeSizeA * sizeA );
}

esm_OutStream& esm_OutStream::operator=( const esm_OutStream& streamA )
{
    // The view pointers are not assigned, so this stream keeps writing to its own output and takes
    // over only the formatting state.
    ioTypeE = streamA.ioTypeE;
    indentE = streamA.indentE;
    lineStartE = streamA.lineStartE;
    return *this;
}

// The default for a stream without a file; directory and handle below answer in the same way.
const char* esm_OutStream::fileName() const
{
    return nullptr;
}

const char* esm_OutStream::directory() const
{
    return nullptr;
}

int32 esm_OutStream::handle() const
{
    return 0;
}

void esm_OutStream::putIndent()
{
    for( int32 iL = 0; iL < indentE; ++iL )
    {
        // The room is tested for each tab, since the view may fill up in the middle of the
        // indentation.
        if( viewPosE < viewEndE )
            *viewPosE++ = '\t';
        else
            _put( '\t' );
    }
}

bool esm_OutStream::writeText( const char* textA, int64 lengthA )
{
    // Without indentation to insert, text the view has room for is copied
    // into it whole.
    if( ( ioTypeE != esm_IO_ASCII || indentE < 1 ) && lengthA > 0 && viewEndE - viewPosE >= lengthA )
    {
        // Separators and keywords are a few bytes: no call for those.
        if( lengthA <= 16 )
            for( int64 iL = 0; iL < lengthA; ++iL ) viewPosE[ iL ] = uint8( textA[ iL ] );
        else
            std::memcpy( viewPosE, textA, size_t( lengthA ) );
        viewPosE += lengthA;
        // The last character decides whether the next write opens a line. The index is valid
        // because an empty text does not get into this branch.
        if( ioTypeE == esm_IO_ASCII ) lineStartE = textA[ lengthA - 1 ] == '\n';
        return true;
    }
    // Taken when indentation may have to be inserted or the view is too short. A failure leaves
    // the earlier characters written; an empty text succeeds.
    for( int64 iL = 0; iL < lengthA; ++iL )
        if( !put( uint8( textA[ iL ] ) ) ) return false;
    return true;
}

void esm_OutStream::newLine()
{
    put( '\n' );
    sync();
}

// Indentation starts over with the new type, so levels set before this call are lost.
void esm_OutStream::setIOType( esm_IOType ioTypeA )
{
    ioTypeE = ioTypeA;
    indentE = 0;
    lineStartE = 1;
}

void esm_OutStream::writeBinary( const void* bufA, int32 sizeA, const char* failureA )
{
    // A value goes into the view whole or not at all: with 5 bytes of room, one of 8 bytes is left
    // entirely to _write. The bytes keep the machine's order.
    if( viewEndE - viewPosE >= sizeA )
    {
        std::memcpy( viewPosE, bufA, size_t( sizeA ) );
        viewPosE += sizeA;
        return;
    }
    if( _write( bufA, sizeA, 1 ) < sizeA ) throw ert_Error( "%s", failureA );
}

void esm_OutStream::writeString( const char* stringA )
{
    // A null string writes nothing and raises nothing, just like an empty one.
    if( stringA == nullptr ) return;
    if( !writeText( stringA, int64( std::strlen( stringA ) ) ) )
        throw ert_Error( "void esm_OutStream::write( const char* stringA ): could not write string '%s'", stringA );
}

void esm_OutStream::writeValue( bool boolA )
{
    // Text spells the value out as a word; the binary form is a single byte, 1 or 0.
    if( ascii() )
        write( boolA ? "true" : "false" );
    else if( !put( boolA ? 1 : 0 ) )
        throw ert_Error( "void esm_OutStream::write( bool boolA ): could not write binary value" );
}

// endA must point at a writable character, because the text is terminated there for use in the
// error message. Callers keep it free by offering the formatter one character less than the buffer
// has.
void esm_OutStream::writeNumberText( char* textA, char* endA )
{
    *endA = 0;
    if( !writeText( textA, endA - textA ) )
        throw ert_Error( "void esm_OutStream::write( const char* stringA ): could not write string '%s'", textA );
}

template< class Format >
void esm_OutStream::writeFormatted( Format formatA )
{
    // Straight into the view where it has room and no indentation is due;
    // a number holds no line feed.
    if( viewEndE - viewPosE >= 64 && !( lineStartE && indentE >= 1 ) )
    {
        // The formatter writes in place, and the end it returns becomes the new view position, so
        // nothing is copied. The 63 characters offered are ample: the longest int64 takes 20.
        char* const startL = reinterpret_cast< char* >( viewPosE );
        viewPosE = reinterpret_cast< uint8* >( formatA( startL, startL + 63 ) );
        lineStartE = 0;
        return;
    }
    char bufL[ 64 ];
    writeNumberText( bufL, formatA( bufL, bufL + 63 ) );
}

void esm_OutStream::writeValue( uint8 uint8A )
{
    if( ascii() )
    {
        // Printed as a number, not as a character: 65 gives "65" and not "A".
        writeFormatted( [ & ]( char* firstA, char* lastA ) {
            return std::to_chars( firstA, lastA, unsigned( uint8A ) ).ptr;
        } );
    }
    else if( !put( uint8A ) )
    {
        throw ert_Error( "void esm_OutStream::write( uint8 uint8A ): could not write uint8" );
    }
}

void esm_OutStream::writeValue( uint16 uint16A )
{
    if( ascii() )
    {
        writeFormatted( [ & ]( char* firstA, char* lastA ) {
            return std::to_chars( firstA, lastA, uint16A ).ptr;
        } );
    }
    else
    {
        writeBinary( &uint16A, 2, "void esm_OutStream::write( uint16 uint16A ): could not write binary value" );
    }
}

void esm_OutStream::writeValue( int16 int16A )
{
    if( ascii() )
    {
        writeFormatted( [ & ]( char* firstA, char* lastA ) {
            return std::to_chars( firstA, lastA, int16A ).ptr;
        } );
    }
    else
    {
        writeBinary( &int16A, 2, "void esm_OutStream::write( int16 int16A ): could not write binary value" );
    }
}

void esm_OutStream::writeValue( uint32 uint32A )
{
    if( ascii() )
    {
        writeFormatted( [ & ]( char* firstA, char* lastA ) {
            return std::to_chars( firstA, lastA, uint32A ).ptr;
        } );
    }
    else
    {
        writeBinary( &uint32A, 4, "void esm_OutStream::write( uint32 uint32A ): could not write binary value" );
    }
}

void esm_OutStream::writeValue( int32 int32A )
{
    if( ascii() )
    {
        writeFormatted( [ & ]( char* firstA, char* lastA ) {
            return std::to_chars( firstA, lastA, int32A ).ptr;
        } );
    }
    else
    {
        writeBinary( &int32A, 4, "void esm_OutStream::write( int32 int32A ): could not write binary value" );
    }
}

void esm_OutStream::writeValue( int64 int64A )
{
    if( ascii() )
    {
        writeFormatted( [ & ]( char* firstA, char* lastA ) {
            return std::to_chars( firstA, lastA, int64A ).ptr;
        } );
    }
    else
    {
        writeBinary( &int64A, 8, "void esm_OutStream::write( int64 int64A ): could not write binary value" );
    }
}

void esm_OutStream::writeHex( uint32 uint32A )
{
    if( ascii() )
    {
        // "0X%X": upper-case digits.
        char bufL[ 16 ] = { '0', 'X' };
        // to_chars writes no prefix and uses lower-case letters, so the prefix is already in the
        // buffer and the letters are raised afterwards: 255 gives 0XFF and 0 gives 0X0. At most 8
        // digits follow the prefix, which leaves room for the terminator.
        char* endL = std::to_chars( bufL + 2, bufL + 15, uint32A, 16 ).ptr;
        for( char* cL = bufL + 2; cL < endL; ++cL )
            if( *cL >= 'a' ) *cL = char( *cL - 'a' + 'A' );
        writeNumberText( bufL, endL );
    }
    else
    {
        writeBinary( &uint32A, 4, "void esm_OutStream::writeHex( uint32 uint32A ): could not write binary value" );
    }
}

// "%g" is six significant digits in the shorter of the fixed and the
// exponent form, as to_chars( general, 6 ) writes it, with a '.' whatever
// the locale.
void esm_OutStream::writeValue( float floatA )
{
    if( ascii() )
    {
        // Widening to double is exact, and six digits hide the float's own rounding: 0.1f prints
        // as 0.1. Text can lose digits, as 1234567 becomes 1.23457e+06, while the binary form
        // keeps the exact bits.
        writeFormatted( [ & ]( char* firstA, char* lastA ) {
            return std::to_chars( firstA, lastA, double( floatA ), std::chars_format::general, 6 ).ptr;
        } );
    }
    else
    {
        writeBinary( &floatA, 4, "void esm_OutStream::write( float floatA ): could not write binary value" );
    }
}

void esm_OutStream::writeValue( double doubleA )
{
    if( ascii() )
    {
        // 100000 stays as it is, but 1000000 needs a seventh digit and becomes 1e+06. A double
        // read back from text may therefore differ from the one written.
        writeFormatted( [ & ]( char* firstA, char* lastA ) {
            return std::to_chars( firstA, lastA, doubleA, std::chars_format::general, 6 ).ptr;
        } );
    }
    else
    {
        writeBinary( &doubleA, 8, "void esm_OutStream::write( double doubleA ): could not write binary value" );
    }
}
