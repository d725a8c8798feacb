/*
 * Forwards stream calls to a stream that is created on first use. Reading, writing and positioning
 * go through attach(), which returns the stream already held, else creates a file stream on the
 * descriptor, else throws esm_Error. Queries such as isOpen() and fileName() create nothing, but
 * eof() on input may. esm_init() gives the standard references their descriptors, so it has to run
 * before they are used, unless they are set up otherwise.
 */
#include "Basic/StreamRef.h"

#include <cctype>
#include <cstring>

#include "Basic/FStream.h"
#include "Basic/Once.h"
#include "Basic/StreamError.h"

namespace
{

// constinit makes these ready before any dynamic initialization, so esm_init() may be called from
// a static initializer in another source file.
constinit ebs_Once stdStreamsInitS;
constinit ebs_Once streamModuleInitS;

[[noreturn]] void noStream( const char* signatureA )
{
    throw esm_Error( "%s: no output stream attached (forgot to initialize library ?)", signatureA );
}

} // namespace

// ================================================================ esm_InStreamRef

esm_InStreamRef& esm_InStreamRef::operator=( const esm_InStreamRef& refA )
{
    if( this == &refA ) return *this;
    esm_InStream::operator=( refA );
    // Both members are taken over: a reference copied before its stream exists can still create
    // one later from the descriptor.
    streamE = refA.streamE;
    descriptorE = refA.descriptorE;
    return *this;
}

esm_InStream& esm_InStreamRef::attach( const char* signatureA )
{
    // A held stream takes precedence; the descriptor is consulted only while there is none, so
    // later calls reuse the stream made by the first.
    if( streamE.isNull() )
    {
        if( descriptorE == NO_DESCRIPTOR ) noStream( signatureA );
        ert_holdNew< esm_InFStream >( streamE, descriptorE, esm_IO_ASCII );
    }
    return *streamE;
}

bool esm_InStreamRef::eof() const
{
    // With a descriptor the stream is attached to answer: before the first
    // read an empty source must look empty, or its 0 would be read as a byte.
    if( streamE.isNull() && descriptorE != NO_DESCRIPTOR )
        const_cast< esm_InStreamRef* >( this )->attach( "bool esm_InStreamRef::eof() const" );
    // With neither stream nor descriptor the answer is false, so a loop that tests eof() goes on
    // to read and gets the error from attach() instead of taking the source for an empty one.
    return streamE.isNull() ? false : streamE->eof();
}

uint8 esm_InStreamRef::_get()
{
    // The signature ends up in the noStream() message, which thus names the operation that was
    // tried and not attach().
    return attach( "uint8 esm_InStreamRef::_get()" ).get();
}

uint8 esm_InStreamRef::_peek()
{
    return attach( "uint8 esm_InStreamRef::_peek()" ).peek();
}

void esm_InStreamRef::_putBack( uint8 byteA )
{
    attach( "void esm_InStreamRef::_putBack( uint8 byteA )" ).putBack( byteA );
}

int64 esm_InStreamRef::_read( void* bufA, int64 sizeA )
{
    return attach( "int64 esm_InStreamRef::_read( void* bufA, int64 sizeA )" )._read( bufA, sizeA );
}

int64 esm_InStreamRef::_peek( void* bufA, int64 sizeA )
{
    return attach( "int64 esm_InStreamRef::_peek( void* bufA, int64 sizeA )" )._peek( bufA, sizeA );
}

bool esm_InStreamRef::isOpen() const
{
    // A descriptor counts as open before its stream has been created, so asking does not attach
    // one.
    if( descriptorE != NO_DESCRIPTOR ) return true;
    return streamE.isNull() ? false : streamE->isOpen();
}

const char* esm_InStreamRef::fileName() const
{
    // Null while no stream is held, even if a descriptor is set; callers must allow for it, as
    // esm_warnMissingEnd does by printing "the stream".
    return streamE.isNull() ? nullptr : streamE->fileName();
}

const char* esm_InStreamRef::directory() const
{
    return streamE.isNull() ? nullptr : streamE->directory();
}

int64 esm_InStreamRef::seekg( int64 indexA, int32 seekTypeA )
{
    return attach( "int64 esm_InStreamRef::seekg( int64 indexA, int32 seekTypeA )" ).seekg( indexA, seekTypeA );
}

int64 esm_InStreamRef::tellg()
{
    return attach( "int64 esm_InStreamRef::tellg()" ).tellg();
}

// ================================================================ esm_OutStreamRef

esm_OutStreamRef& esm_OutStreamRef::operator=( const esm_OutStreamRef& refA )
{
    if( this == &refA ) return *this;
    esm_OutStream::operator=( refA );
    streamE = refA.streamE;
    descriptorE = refA.descriptorE;
    return *this;
}

esm_OutStream& esm_OutStreamRef::attach( const char* signatureA )
{
    if( streamE.isNull() )
    {
        // Same rule as for input: throws only when there is no descriptor to create the stream
        // from.
        if( descriptorE == NO_DESCRIPTOR ) noStream( signatureA );
        ert_holdNew< esm_OutFStream >( streamE, descriptorE, esm_IO_ASCII );
    }
    return *streamE;
}

void esm_OutStreamRef::sync()
{
    attach( "void esm_OutStreamRef::sync()" ).sync();
}

bool esm_OutStreamRef::_put( uint8 byteA )
{
    return attach( "bool esm_OutStreamRef::_put( uint8 byteA )" ).put( byteA );
}

int64 esm_OutStreamRef::_write( const void* bufA, int64 sizeA )
{
    return attach( "int64 esm_OutStreamRef::_write( const void* bufA, int64 sizeA )" )._write( bufA, sizeA );
}

int64 esm_OutStreamRef::_write( const void* bufA, int64 typeSizeA, int64 sizeA )
{
    return attach( "int64 esm_OutStreamRef::_write( const void* bufA, int64 typeSizeA, int64 sizeA )" )
        ._write( bufA, typeSizeA, sizeA );
}

bool esm_OutStreamRef::isOpen() const
{
    if( descriptorE != NO_DESCRIPTOR ) return true;
    return streamE.isNull() ? false : streamE->isOpen();
}

const char* esm_OutStreamRef::fileName() const
{
    return streamE.isNull() ? nullptr : streamE->fileName();
}

const char* esm_OutStreamRef::directory() const
{
    return streamE.isNull() ? nullptr : streamE->directory();
}

int64 esm_OutStreamRef::seekp( int64 indexA, int32 seekTypeA )
{
    return attach( "int64 esm_OutStreamRef::seekp( int64 indexA, int32 seekTypeA )" ).seekp( indexA, seekTypeA );
}

int64 esm_OutStreamRef::tellp()
{
    return attach( "int64 esm_OutStreamRef::tellp()" ).tellp();
}

// ================================================================ standard streams

esm_OutStreamRef& esm_stdOut()
{
    // Built on the first call, so other static initializers can reach it whatever their order. It
    // starts without a descriptor from esm_initStdStreams().
    static esm_OutStreamRef refS;
    return refS;
}

esm_OutStreamRef& esm_stdErr()
{
    static esm_OutStreamRef refS;
    return refS;
}

esm_OutStreamRef& esm_stdOut2()
{
    static esm_OutStreamRef refS;
    return refS;
}

esm_InStreamRef& esm_stdIn()
{
    static esm_InStreamRef refS;
    return refS;
}

void esm_initStdStreams()
{
    stdStreamsInitS.run( [] {
        esm_stdOut().setDescriptor( 1 );
        esm_stdErr().setDescriptor( 2 );
        esm_stdIn().setDescriptor( 0 );
        // Its stream reads text, and so do its typed reads.
        esm_stdIn().setIOType( esm_IO_ASCII );
        // Has to follow setDescriptor( 1 ): copied earlier, esm_stdOut2() would miss that
        // descriptor.
        esm_stdOut2() = esm_stdOut();
    } );
}

void esm_init()
{
    // Uses a different ebs_Once from esm_initStdStreams(), which is called inside this block and
    // would otherwise enter the same one again.
    streamModuleInitS.run( [] {
        ert_init();
        esm_initStdStreams();
    } );
}
