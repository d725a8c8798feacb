#ifndef ESM_STREAM_REF_H
#define ESM_STREAM_REF_H

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/TmplPtr.h"

// An input stream that forwards every operation to a stream it holds; on
// first use it opens a text file stream on its descriptor. Without stream
// and descriptor every forwarded operation raises esm_Error.
class esm_InStreamRef : public esm_InStream
{
public:
    esm_InStreamRef() = default;
    ~esm_InStreamRef() override = default;
    esm_InStreamRef( const esm_InStreamRef& ) = delete;
    // Shares the other's held stream and takes its descriptor.
    virtual esm_InStreamRef& operator=( const esm_InStreamRef& refA );

    // The descriptor to open the held stream on (not owned).
    void setDescriptor( int32 descriptorA ) { descriptorE = descriptorA; }
    int32 descriptor() const { return descriptorE; }
    // Makes the reference forward to streamA.
    void setStream( esm_InStream* streamA ) { streamE.assign( streamA ); }

    bool eof() const override;
    uint8 _get() override;
    uint8 _peek() override;
    void _putBack( uint8 byteA ) override;
    int64 _read( void* bufA, int64 sizeA ) override;
    int64 _peek( void* bufA, int64 sizeA ) override;
    bool isOpen() const override;
    const char* fileName() const override;
    const char* directory() const override;
    int64 seekg( int64 indexA, int32 seekTypeA ) override;
    int64 tellg() override;
    // The value that marks the absence of a descriptor.
    static constexpr int32 NO_DESCRIPTOR = 1;

private:
    esm_InStream& attach( const char* signatureA );

    ert_TmplPtr< esm_InStream > streamE;
    int32 descriptorE = NO_DESCRIPTOR;
};

// The output counterpart of esm_InStreamRef.
class esm_OutStreamRef : public esm_OutStream
{
public:
    esm_OutStreamRef() = default;
    ~esm_OutStreamRef() override = default;
    esm_OutStreamRef( const esm_OutStreamRef& ) = delete;
    virtual esm_OutStreamRef& operator=( const esm_OutStreamRef& refA );

    void setDescriptor( int32 descriptorA ) { descriptorE = descriptorA; }
    int32 descriptor() const { return descriptorE; }
    void setStream( esm_OutStream* streamA ) { streamE.assign( streamA ); }

    void sync() override;
    bool _put( uint8 byteA ) override;
    int64 _write( const void* bufA, int64 sizeA ) override;
    int64 _write( const void* bufA, int64 typeSizeA, int64 sizeA ) override;
    bool isOpen() const override;
    const char* fileName() const override;
    const char* directory() const override;
    int64 seekp( int64 indexA, int32 seekTypeA ) override;
    int64 tellp() override;

    static constexpr int32 NO_DESCRIPTOR = 3;

private:
    esm_OutStream& attach( const char* signatureA );

    ert_TmplPtr< esm_OutStream > streamE;
    int32 descriptorE = NO_DESCRIPTOR;
};

// The standard streams. They exist from their first use on (so another
// library's static initialiser may use them) and get their descriptors from
// esm_init: output 1, error 2, input 0 (in text mode); the second output
// shares standard output.
esm_OutStreamRef& esm_stdOut();
esm_OutStreamRef& esm_stdErr();
esm_OutStreamRef& esm_stdOut2();
esm_InStreamRef& esm_stdIn();

// Binds the standard streams to their descriptors (once).
void esm_initStdStreams();
// The stream module's one-time initialisation.
void esm_init();

#endif
