#ifndef ESM_IN_STREAM_H
#define ESM_IN_STREAM_H

#include <cstring>

#include "Basic/IOType.h"
#include "Basic/ReadBudget.h"
#include "Basic/RefCounter.h"
#include "Basic/Types.h"

class ebs_ClassId;

// The abstract input byte stream from which every object is read. It owns the
// mode, a line counter for messages, one-byte reading with look-ahead and
// push-back, and the reading side of the text token rules:
// - white space is blank, TAB, LF and CR; a comment runs from '#' to the end
//   of its line;
// - keywords, signs and boolean words are preceded by skipped white space and
//   comments; digits, fractions and exponents are not;
// - an integer is an optional sign, decimal digits or "0x" and hexadecimal
//   digits, then optionally 'e'/'E', an optional sign and decimal digits;
// - a float adds an optional '.' and decimal digits before the exponent;
// - a boolean is one of 0, 1, true, false, TRUE, FALSE.
// In a binary mode the typed reads take raw little-endian bytes.
// The concrete sources are the file, memory and reference streams. A source
// that holds its next bytes in memory shows them to the base as its view
// (setView), through which bytes, tokens and numbers are read without a
// virtual call each; every source without one reads through the virtual
// operations alone.
class esm_InStream : public ert_RefCounter
{
public:
    esm_InStream() = default;
    ~esm_InStream() override = default;

    // ---- source operations, filled by the concrete streams
    // No byte is left to read.
    virtual bool eof() const = 0;
    // The next byte, consumed; 0 at the end of the data.
    virtual uint8 _get() = 0;
    // The next byte, not consumed; 0 at the end of the data.
    virtual uint8 _peek() = 0;
    // Steps back by one byte.
    virtual void _putBack( uint8 byteA ) = 0;
    // Copies up to sizeA bytes and returns how many; a negative size raises
    // ert_RangeError. The base reads byte by byte.
    virtual int64 _read( void* bufA, int64 sizeA );
    // Copies up to sizeA next bytes without consuming them; the base raises
    // ert_NotImplementedError.
    virtual int64 _peek( void* bufA, int64 sizeA );
    virtual bool isOpen() const = 0;
    // Assignment of the base part: mode, legacy flag and line counter.
    virtual esm_InStream& operator=( const esm_InStream& streamA );
    // The name of the file read, or null.
    virtual const char* fileName() const;
    // The directory of that file, or null.
    virtual const char* directory() const;
    // The file descriptor, or 0.
    virtual int32 handle() const;
    // Moves the read position (type 0 from the start, 1 from the current
    // position, 2 from the end) and returns the new position.
    virtual int64 seekg( int64 indexA, int32 seekTypeA ) = 0;
    virtual int64 tellg() = 0;
    // The bytes left to read when the source knows its length, else -1 (the
    // base). Readers bound counts from the data by it.
    virtual int64 bytesLeft();

    // ---- basic access
    // One byte; counts line feeds.
    uint8 get()
    {
        if( viewPosE < viewEndE )
        {
            const uint8 byteL = *viewPosE++;
            if( byteL == 10 ) ++lineCountE;
            return byteL;
        }
        return getThrough();
    }
    uint8 peek() { return viewPosE < viewEndE ? *viewPosE : _peek(); }
    // Steps back over a byte that get consumed.
    void putBack( uint8 byteA )
    {
        if( byteA == 10 ) --lineCountE;
        if( viewPosE > viewStartE )
            --viewPosE;
        else
            _putBack( byteA );
    }
    // typeSizeA * countA bytes; returns the bytes read. Negative or
    // overflowing sizes raise ert_RangeError.
    int64 readRaw( void* bufA, int64 typeSizeA, int64 countA );
    int64 readBytes( void* bufA, int64 sizeA ) { return _read( bufA, sizeA ); }
    int64 peekRaw( void* bufA, int64 typeSizeA, int64 countA );

    esm_IOType ioType() const { return ioTypeE; }
    bool ascii() const { return ioTypeE == esm_IO_ASCII; }
    // Sets the mode (esm_IO_AUTO is resolved by detection); the line counter
    // becomes 0.
    void setIOType( esm_IOType ioTypeA );
    // The mode from the file name's extension or the first bytes.
    esm_IOType detectIOType();
    // Set when the detected data begins with a legacy binary class header.
    bool legacyBinary() const { return legacyBinaryE != 0; }
    // Line feeds consumed since the mode was last set.
    int32 lineCount() const { return lineCountE; }

    // ---- token operations (in a binary mode they see raw bytes)
    esm_InStream& skip( const char* whiteA, const char* commentA );
    // White space blank, TAB, LF, CR; no comments.
    esm_InStream& skipSpace();
    // Blank and TAB only: stops at a line end.
    esm_InStream& skipBlanks();
    // Blank, TAB, LF, CR and '#' comments.
    esm_InStream& skipSpaceAndComments();

    // Skips white space and comments, then consumes keywordA when it follows
    // (no word-boundary test); otherwise leaves the bytes after the skipped
    // white space unconsumed. Null is accepted at once.
    bool accept( const char* keywordA );
    // accept, but the keyword stays in the stream.
    bool lookAhead( const char* keywordA );
    // accept, or the parse error "reading  '<rest of line>'\nexpected '<keyword>'".
    void expect( const char* keywordA );

    // Up to sizeA - 1 bytes until a delimiter (pushed back) or the end; the
    // buffer is always NUL-terminated.
    void readUntil( char* bufA, uint32 sizeA, const char* delimitersA );
    // The same, then every byte read is pushed back.
    void readUntilPeek( char* bufA, uint32 sizeA, const char* delimitersA );

    // Raises the stream's parse error, naming the file and (text) the line.
    [[noreturn]] void parseError( const char* formatA, ... ) ERT_PRINTF( 2, 3 );

    // ---- typed reads: parsed in text mode, raw in the binary modes
    void read( uint8& uint8A );
    void read( int8& int8A );
    void read( char& charA );
    void read( bool& boolA );
    void read( uint16& uint16A )
    {
        if( !takeValue( uint16A ) ) readValue( uint16A );
    }
    void read( int16& int16A )
    {
        if( !takeValue( int16A ) ) readValue( int16A );
    }
    void read( uint32& uint32A )
    {
        if( !takeValue( uint32A ) ) readValue( uint32A );
    }
    void read( int32& int32A )
    {
        if( !takeValue( int32A ) ) readValue( int32A );
    }
    void read( int64& int64A )
    {
        if( !takeValue( int64A ) ) readValue( int64A );
    }
    void read( float& floatA )
    {
        if( !takeValue( floatA ) ) readValue( floatA );
    }
    void read( double& doubleA )
    {
        if( !takeValue( doubleA ) ) readValue( doubleA );
    }
    // 0, 1, true, false, TRUE, FALSE; anything else raises esm_Error.
    esm_InStream& readBoolAscii( bool& boolA );

    // ---- number readers
    // Decimal digits, or "0x" and hexadecimal digits; wraps without check.
    int64 readDigits( bool* hexA = nullptr, int64* countA = nullptr );
    // Skips white space and comments; '+' or '-' is consumed.
    int32 readSign();
    // 'e' or 'E', a sign and digits; 0 and nothing consumed otherwise.
    int32 readExponent();
    // A '-' gives 0 and leaves the digits; a negative exponent gives 0.
    uint64 readUInt64Ascii();
    int64 readInt64Ascii();
    // The same; exactA tells whether the value is the number the text
    // writes (no digit wrapped, nothing beyond the int64 range).
    int64 readInt64Ascii( bool* exactA );
    double readDoubleAscii();

    // The next byte, or -1 at the end of the data (nothing consumed then).
    int32 getOrEnd()
    {
        if( viewPosE < viewEndE )
        {
            const uint8 byteL = *viewPosE++;
            if( byteL == 10 ) ++lineCountE;
            return byteL;
        }
        return eof() ? -1 : int32( getThrough() );
    }

    // What the reads of objects from this stream have spent (see
    // ebs_ReadBudget).
    ebs_ReadBudget& readBudget() { return readBudgetE; }

protected:
    // The source's next bytes in memory: [startA, endA) holds the bytes around
    // the read position posA, which the base consumes (and steps back over)
    // there itself. A source keeps its own position in step with the view
    // (the view's position is where it reads next) and sets the view again
    // whenever its bytes move; null pointers show nothing.
    void setView( const uint8* startA, const uint8* posA, const uint8* endA )
    {
        viewStartE = startA;
        viewPosE = posA;
        viewEndE = endA;
        ++viewSetsE;
    }
    const uint8* viewStart() const { return viewStartE; }
    const uint8* viewPos() const { return viewPosE; }
    const uint8* viewEnd() const { return viewEndE; }
    void setViewPos( const uint8* posA ) { viewPosE = posA; }
    // A source whose bytes change at positions already read (another source
    // held, reopened) forgets the class header recognised last.
    void forgetPeekedHeader() { peekedE.at = nullptr; }

private:
    friend class ebs_ClassId;

    // A run of digits as the number readers take it (see InStream.cpp).
    struct Digits;
    void readDigitRun( Digits& digitsA );
    // The same one byte at a time, for a run that the view does not hold.
    void readDigitRunThrough( Digits& digitsA );
    // A binary value that the view holds is taken from it; false for text and
    // when the view does not hold it.
    template< class T >
    bool takeValue( T& valueA )
    {
        if( ioTypeE == esm_IO_ASCII || viewEndE - viewPosE < int64( sizeof( T ) ) ) return false;
        std::memcpy( &valueA, viewPosE, sizeof( T ) );
        viewPosE += sizeof( T );
        return true;
    }
    // readDoubleAscii on the view's bytes alone; false, with nothing read but
    // white space and comments, when it needs the stream.
    bool readDoubleInView( double& valueA );
    // The sign and the digit run of a number in the view: the byte after
    // them, or null when the view does not hold them all.
    const uint8* scanSignedDigits( int32& signA, Digits& digitsA );
    // readInt64Ascii the same way.
    bool readInt64InView( int64& valueA, bool* exactA );
    // The exponent after a number in the view at pA (0 without a mark): the
    // byte after it, or null when the view does not hold it all or a blank
    // or comment follows the mark.
    static const uint8* scanExponent( const uint8* pA, const uint8* endA, int32& exponentA );
    // The integer of a sign, a digit run and an exponent; *exactA (when not
    // null) tells whether it is exact.
    static int64 scaledInt64( int32 signA, const Digits& digitsA, int32 exponentA, bool* exactA );
    // The typed reads through the source, in both modes.
    void readValue( uint16& uint16A );
    void readValue( int16& int16A );
    void readValue( uint32& uint32A );
    void readValue( int32& int32A );
    void readValue( int64& int64A );
    void readValue( float& floatA );
    void readValue( double& doubleA );
    // Reads exactly sizeA bytes of a binary value or raises the parse error.
    void readBinary( void* bufA, int32 sizeA, const char* whatA );
    static uint64 scaleByExponent( uint64 mantissaA, int32 exponentA );
    // get without the view.
    uint8 getThrough();
    // No byte left; through the view where it shows one.
    bool atEnd() { return viewPosE >= viewEndE && eof(); }
    // Skips white space (and '#' comments when commentsA) in the view and
    // returns false when the view ended before what follows did.
    bool skipInView( bool commentsA );

    // The class header recognised last (by ebs_ClassId::peek) at a place of
    // the view, so that reading it there takes it without parsing it again.
    // The view shows the same bytes at a place until it is set again.
    struct PeekedHeader
    {
        const uint8* at = nullptr;
        uint64 viewSets = 0;
        int64 length = 0;
        esm_IOType ioType = esm_IO_AUTO;
        const ebs_ClassId* classId = nullptr;
    };

    const uint8* viewStartE = nullptr;
    const uint8* viewPosE = nullptr;
    const uint8* viewEndE = nullptr;
    // How often the view was set.
    uint64 viewSetsE = 0;
    esm_IOType ioTypeE = esm_IO_AUTO;
    uint8 legacyBinaryE = 0;
    int32 lineCountE = 0;
    PeekedHeader peekedE;
    ebs_ReadBudget readBudgetE;
};

#endif
