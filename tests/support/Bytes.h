#ifndef TESTS_BYTES_H
#define TESTS_BYTES_H

#include <initializer_list>
#include <string>

#include "Basic/IOType.h"
#include "Basic/Types.h"

// Byte strings for stored-form fixtures, spelled out value by value.

// The bytes 0 to 255 of the list, in order.
inline std::string bytes( std::initializer_list< int > valuesA )
{
    std::string outL;
    for( int vL : valuesA ) outL += char( vL );
    return outL;
}

// The bytes of a value as memory holds it (little-endian on every target).
template< class T >
std::string le( T valueA )
{
    return std::string( reinterpret_cast< const char* >( &valueA ), sizeof( T ) );
}

// A binary class header as the streams write it: byte 0, the binary mode and
// the class id.
inline std::string header( uint32 idA )
{
    return std::string( 1, '\0' ) + char( esm_IO_BINARY ) + le( idA );
}

#endif
