#ifndef ESM_OUT_STREAM_H
#define ESM_OUT_STREAM_H

#include <cstring>

#include "Basic/IOType.h"
#include "Basic/RefCounter.h"
#include "Basic/Types.h"

class ebs_ClassId;

// The abstract output byte stream to which every object is written. It owns
// the mode, the text indentation and the writing side of the token rules:
// numbers, hexadecimal words, floats ("%g", in every locale with a '.') and boolean
// words in text mode, raw little-endian values in the binary modes. A sink
// that collects bytes in memory shows the base the free part of its block as
// its view (setView), which the base fills without a virtual call each; a
// sink without one is written through the virtual operations alone.
class esm_OutStream : public ert_RefCounter
{
public:
    esm_OutStream() = default;
    ~esm_OutStream() override = default;

    // ---- sink operations, filled by the concrete streams
    // Hands buffered bytes on to the device; the base does nothing.
    virtual void sync();
    // Writes one byte; false when it could not.
    virtual bool _put( uint8 byteA ) = 0;
    // Writes up to sizeA bytes and returns how many; the base writes them
    // through put (so text indentation applies) and stops at the first failure.
    virtual int64 _write( const void* bufA, int64 sizeA );
    // typeSizeA * sizeA bytes through the byte _write.
    virtual int64 _write( const void* bufA, int64 typeSizeA, int64 sizeA );
    virtual bool isOpen() const = 0;
    // Assignment of the base part.
    virtual esm_OutStream& operator=( const esm_OutStream& streamA );
    // The file written, or null.
    virtual const char* fileName() const;
    // The directory part of that name, or null.
    virtual const char* directory() const;
    // The file descriptor, or 0.
    virtual int32 handle() const;
    virtual int64 seekp( int64 indexA, int32 seekTypeA ) = 0;
    virtual int64 tellp() = 0;

    // One byte; in text mode the first byte of each non-empty line gets the
    // indentation (one TAB per level) in front.
    bool put( uint8 byteA )
    {
        if( ioTypeE == esm_IO_ASCII )
        {
            if( lineStartE && indentE >= 1 && byteA != '\n' ) putIndent();
            lineStartE = byteA == '\n';
        }
        if( viewPosE < viewEndE )
        {
            *viewPosE++ = byteA;
            return true;
        }
        return _put( byteA );
    }
    // A line feed, then sync.
    void newLine();
    void incIndent() { ++indentE; }
    void decIndent() { --indentE; }
    int32 indent() const { return indentE; }

    esm_IOType ioType() const { return ioTypeE; }
    bool ascii() const { return ioTypeE == esm_IO_ASCII; }
    // Sets the mode, indentation 0 and the line start.
    void setIOType( esm_IOType ioTypeA );

    // ---- typed writes; failures raise ert_Error
    // The characters up to the NUL, in every mode.
    void write( const char* stringA )
    {
        // Separators and keywords straight into the view where it has room
        // and no indentation can be due.
        if( stringA != nullptr && ( ioTypeE != esm_IO_ASCII || indentE < 1 ) && viewEndE - viewPosE >= 16 )
        {
            int32 nL = 0;
            while( nL < 16 && stringA[ nL ] != 0 )
            {
                viewPosE[ nL ] = uint8( stringA[ nL ] );
                ++nL;
            }
            if( stringA[ nL ] == 0 )
            {
                if( nL == 0 ) return;
                if( ioTypeE == esm_IO_ASCII ) lineStartE = stringA[ nL - 1 ] == '\n';
                viewPosE += nL;
                return;
            }
        }
        writeString( stringA );
    }
    void write( bool boolA )
    {
        if( !putValue( uint8( boolA ? 1 : 0 ) ) ) writeValue( boolA );
    }
    void write( uint8 uint8A )
    {
        if( !putValue( uint8A ) ) writeValue( uint8A );
    }
    void write( uint16 uint16A )
    {
        if( !putValue( uint16A ) ) writeValue( uint16A );
    }
    void write( int16 int16A )
    {
        if( !putValue( int16A ) ) writeValue( int16A );
    }
    void write( uint32 uint32A )
    {
        if( !putValue( uint32A ) ) writeValue( uint32A );
    }
    void write( int32 int32A )
    {
        if( !putValue( int32A ) ) writeValue( int32A );
    }
    void write( int64 int64A )
    {
        if( !putValue( int64A ) ) writeValue( int64A );
    }
    void write( float floatA )
    {
        if( !putValue( floatA ) ) writeValue( floatA );
    }
    void write( double doubleA )
    {
        if( !putValue( doubleA ) ) writeValue( doubleA );
    }
    // Text "0X%X"; binary 4 bytes.
    void writeHex( uint32 uint32A );

    // Raw blocks; return the bytes written and raise nothing themselves.
    // Negative or overflowing sizes raise ert_RangeError.
    int64 writeRaw( const void* bufA, int64 typeSizeA, int64 countA )
    {
        // A valid block that the view has room for is copied into it; anything
        // else goes to the sink (which raises for invalid sizes).
        if( typeSizeA > 0 && countA > 0 && countA <= ( viewEndE - viewPosE ) / typeSizeA )
        {
            std::memcpy( viewPosE, bufA, size_t( typeSizeA * countA ) );
            viewPosE += typeSizeA * countA;
            return typeSizeA * countA;
        }
        return _write( bufA, typeSizeA, countA );
    }
    // sizeA bytes of the sink's block at the write position, taken for the
    // caller to fill in place (raw bytes, as writeBytes writes them); null,
    // with nothing taken, when the sink shows no view with that much room.
    uint8* takeRoom( int64 sizeA )
    {
        if( sizeA < 0 || viewEndE - viewPosE < sizeA ) return nullptr;
        uint8* roomL = viewPosE;
        viewPosE += sizeA;
        return roomL;
    }
    int64 writeBytes( const void* bufA, int64 sizeA )
    {
        if( sizeA > 0 && viewEndE - viewPosE >= sizeA )
        {
            std::memcpy( viewPosE, bufA, size_t( sizeA ) );
            viewPosE += sizeA;
            return sizeA;
        }
        return _write( bufA, sizeA );
    }

protected:
    // The free part of the sink's block: the base writes the next bytes at
    // posA up to endA itself. A sink keeps its own fill in step with the view
    // (the view's position is where it writes next) and sets the view again
    // whenever its block changes; null pointers show nothing.
    void setView( uint8* posA, uint8* endA )
    {
        viewPosE = posA;
        viewEndE = endA;
    }
    uint8* viewPos() const { return viewPosE; }
    uint8* viewEnd() const { return viewEndE; }

private:
    friend class ebs_ClassId;

    // A binary class header (byte 0, the mode, the id) that the view has room
    // for goes into it; false for text and when there is no room.
    bool putClassHeader( uint32 idA );
    // A binary value that the view has room for goes into it; false for text
    // and when there is no room.
    template< class T >
    bool putValue( T valueA )
    {
        if( ioTypeE == esm_IO_ASCII || viewEndE - viewPosE < int64( sizeof( T ) ) ) return false;
        std::memcpy( viewPosE, &valueA, sizeof( T ) );
        viewPosE += sizeof( T );
        return true;
    }
    // The typed writes through the sink, in both modes.
    void writeValue( bool boolA );
    void writeValue( uint8 uint8A );
    void writeValue( uint16 uint16A );
    void writeValue( int16 int16A );
    void writeValue( uint32 uint32A );
    void writeValue( int32 int32A );
    void writeValue( int64 int64A );
    void writeValue( float floatA );
    void writeValue( double doubleA );
    void writeBinary( const void* bufA, int32 sizeA, const char* failureA );
    // write( const char* ) through writeText.
    void writeString( const char* stringA );
    // The TABs of the indentation, in front of a line's first byte.
    void putIndent();
    // Text of a known length as write( const char* ) writes it; false when
    // the sink took not all of it.
    bool writeText( const char* textA, int64 lengthA );
    // The number text in [textA, endA) (room for a NUL at endA), written as
    // write( const char* ) writes it.
    void writeNumberText( char* textA, char* endA );
    // The text that formatA( first, last ) puts in front of last (at most 63
    // bytes), written as writeNumberText writes it.
    template< class Format >
    void writeFormatted( Format formatA );

    uint8* viewPosE = nullptr;
    uint8* viewEndE = nullptr;
    esm_IOType ioTypeE = esm_IO_ASCII;
    int32 indentE = 0;
    uint8 lineStartE = 1;
};

#endif
