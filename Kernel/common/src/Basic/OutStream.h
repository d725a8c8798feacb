#ifndef ESM_OUT_STREAM_H
#define ESM_OUT_STREAM_H

#include "Basic/IOType.h"
#include "Basic/RefCounter.h"
#include "Basic/Types.h"

// The abstract output byte stream to which every object is written. It owns
// the mode, the text indentation and the writing side of the token rules:
// numbers, hexadecimal words, floats ("%g", in every locale with a '.') and boolean
// words in text mode, raw little-endian values in the binary modes.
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
    bool put( uint8 byteA );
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
    void write( const char* stringA );
    void write( bool boolA );
    void write( uint8 uint8A );
    void write( uint16 uint16A );
    void write( int16 int16A );
    void write( uint32 uint32A );
    void write( int32 int32A );
    void write( int64 int64A );
    void write( float floatA );
    void write( double doubleA );
    // Text "0X%X"; binary 4 bytes.
    void writeHex( uint32 uint32A );

    // Raw blocks; return the bytes written and raise nothing themselves.
    // Negative or overflowing sizes raise ert_RangeError.
    int64 writeRaw( const void* bufA, int64 typeSizeA, int64 countA );
    int64 writeBytes( const void* bufA, int64 sizeA );

private:
    void writeBinary( const void* bufA, int32 sizeA, const char* failureA );

    esm_IOType ioTypeE = esm_IO_ASCII;
    int32 indentE = 0;
    uint8 lineStartE = 1;
};

#endif
