#include "Basic/OutStream.h"

#include <cstdint>
#include <cstring>

#include "Basic/Error.h"
#include "Basic/Locale.h"

void esm_OutStream::sync() {}

int64 esm_OutStream::_write( const void* bufA, int64 sizeA )
{
    if( sizeA < 0 )
        throw ert_RangeError( "%s:\nnegative size %lli", "int64 esm_OutStream::_write( const void* bufA, int64 sizeA )", sizeA );
    const uint8* srcL = static_cast< const uint8* >( bufA );
    int64 iL = 0;
    while( iL < sizeA && put( srcL[ iL ] ) ) ++iL;
    return iL;
}

int64 esm_OutStream::_write( const void* bufA, int64 typeSizeA, int64 sizeA )
{
    if( typeSizeA < 0 || sizeA < 0 || ( typeSizeA > 0 && sizeA > INT64_MAX / typeSizeA ) )
        throw ert_RangeError( "%s:\ninvalid block of %lli units of %lli bytes",
                              "int64 esm_OutStream::_write( const void* bufA, int64 typeSizeA, int64 sizeA )", sizeA, typeSizeA );
    return _write( bufA, typeSizeA * sizeA );
}

esm_OutStream& esm_OutStream::operator=( const esm_OutStream& streamA )
{
    ioTypeE = streamA.ioTypeE;
    indentE = streamA.indentE;
    lineStartE = streamA.lineStartE;
    return *this;
}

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

bool esm_OutStream::put( uint8 byteA )
{
    if( ascii() )
    {
        if( lineStartE && indentE >= 1 && byteA != '\n' )
            for( int32 iL = 0; iL < indentE; ++iL ) _put( '\t' );
        lineStartE = byteA == '\n';
    }
    return _put( byteA );
}

void esm_OutStream::newLine()
{
    put( '\n' );
    sync();
}

void esm_OutStream::setIOType( esm_IOType ioTypeA )
{
    ioTypeE = ioTypeA;
    indentE = 0;
    lineStartE = 1;
}

int64 esm_OutStream::writeRaw( const void* bufA, int64 typeSizeA, int64 countA )
{
    return _write( bufA, typeSizeA, countA );
}

int64 esm_OutStream::writeBytes( const void* bufA, int64 sizeA )
{
    return _write( bufA, sizeA );
}

void esm_OutStream::writeBinary( const void* bufA, int32 sizeA, const char* failureA )
{
    if( writeRaw( bufA, sizeA, 1 ) < sizeA ) throw ert_Error( "%s", failureA );
}

void esm_OutStream::write( const char* stringA )
{
    if( stringA == nullptr ) return;
    for( const char* cL = stringA; *cL != 0; ++cL )
        if( !put( uint8( *cL ) ) )
            throw ert_Error( "void esm_OutStream::write( const char* stringA ): could not write string '%s'", stringA );
}

void esm_OutStream::write( bool boolA )
{
    if( ascii() )
        write( boolA ? "true" : "false" );
    else if( !put( boolA ? 1 : 0 ) )
        throw ert_Error( "void esm_OutStream::write( bool boolA ): could not write binary value" );
}

void esm_OutStream::write( uint8 uint8A )
{
    if( ascii() )
    {
        char bufL[ 8 ];
        ebs_formatNumber( bufL, sizeof( bufL ), "%u", unsigned( uint8A ) );
        write( bufL );
    }
    else if( !put( uint8A ) )
    {
        throw ert_Error( "void esm_OutStream::write( uint8 uint8A ): could not write uint8" );
    }
}

void esm_OutStream::write( uint16 uint16A )
{
    if( ascii() )
    {
        char bufL[ 16 ];
        ebs_formatNumber( bufL, sizeof( bufL ), "%hu", uint16A );
        write( bufL );
    }
    else
    {
        writeBinary( &uint16A, 2, "void esm_OutStream::write( uint16 uint16A ): could not write binary value" );
    }
}

void esm_OutStream::write( int16 int16A )
{
    if( ascii() )
    {
        char bufL[ 16 ];
        ebs_formatNumber( bufL, sizeof( bufL ), "%hi", int16A );
        write( bufL );
    }
    else
    {
        writeBinary( &int16A, 2, "void esm_OutStream::write( int16 int16A ): could not write binary value" );
    }
}

void esm_OutStream::write( uint32 uint32A )
{
    if( ascii() )
    {
        char bufL[ 16 ];
        ebs_formatNumber( bufL, sizeof( bufL ), "%u", uint32A );
        write( bufL );
    }
    else
    {
        writeBinary( &uint32A, 4, "void esm_OutStream::write( uint32 uint32A ): could not write binary value" );
    }
}

void esm_OutStream::write( int32 int32A )
{
    if( ascii() )
    {
        char bufL[ 16 ];
        ebs_formatNumber( bufL, sizeof( bufL ), "%i", int32A );
        write( bufL );
    }
    else
    {
        writeBinary( &int32A, 4, "void esm_OutStream::write( int32 int32A ): could not write binary value" );
    }
}

void esm_OutStream::write( int64 int64A )
{
    if( ascii() )
    {
        char bufL[ 32 ];
        ebs_formatNumber( bufL, sizeof( bufL ), "%lli", int64A );
        write( bufL );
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
        char bufL[ 16 ];
        ebs_formatNumber( bufL, sizeof( bufL ), "0X%X", uint32A );
        write( bufL );
    }
    else
    {
        writeBinary( &uint32A, 4, "void esm_OutStream::writeHex( uint32 uint32A ): could not write binary value" );
    }
}

void esm_OutStream::write( float floatA )
{
    if( ascii() )
    {
        char bufL[ 64 ];
        ebs_formatNumber( bufL, sizeof( bufL ), "%g", double( floatA ) );
        write( bufL );
    }
    else
    {
        writeBinary( &floatA, 4, "void esm_OutStream::write( float floatA ): could not write binary value" );
    }
}

void esm_OutStream::write( double doubleA )
{
    if( ascii() )
    {
        char bufL[ 64 ];
        ebs_formatNumber( bufL, sizeof( bufL ), "%g", doubleA );
        write( bufL );
    }
    else
    {
        writeBinary( &doubleA, 8, "void esm_OutStream::write( double doubleA ): could not write binary value" );
    }
}
