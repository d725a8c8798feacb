#ifndef TESTS_MEM_STREAMS_H
#define TESTS_MEM_STREAMS_H

#include <cstring>
#include <string>
#include <utility>

#include "Basic/InStream.h"
#include "Basic/MemStream.h"
#include "Basic/Object.h"
#include "Basic/OutStream.h"

// Memory streams over test data and the bytes written into them.

// A text stream over a literal (which outlives the stream).
inline esm_InMemStream textStream( const char* textA )
{
    return esm_InMemStream( textA, int64( std::strlen( textA ) ), esm_IO_ASCII );
}

// A memory stream over its own copy of the bytes, NULs included.
class In
{
public:
    explicit In( std::string bytesA, esm_IOType ioTypeA = esm_IO_ASCII )
        : bytesE( std::move( bytesA ) ), streamE( bytesE.data(), int64( bytesE.size() ), ioTypeA )
    {
    }
    esm_InMemStream& operator*() { return streamE; }
    esm_InMemStream* operator->() { return &streamE; }

private:
    std::string bytesE;
    esm_InMemStream streamE;
};

// What is left in the stream, consumed.
inline std::string rest( esm_InStream& inA )
{
    std::string restL;
    for( int32 cL = inA.getOrEnd(); cL >= 0; cL = inA.getOrEnd() ) restL += char( cL );
    return restL;
}

// The bytes written into a memory stream so far.
inline std::string contents( esm_OutMemStream& outA )
{
    return std::string( reinterpret_cast< const char* >( outA.data() ), size_t( outA.size() ) );
}

// The bytes an object or value (anything with write( esm_OutStream& )) writes
// in a mode.
template< class T >
std::string writeToString( const T& valueA, esm_IOType ioTypeA )
{
    esm_OutMemStream outL( ioTypeA );
    valueA.write( outL );
    return contents( outL );
}

// Reads an object's whole stored form from the bytes in a mode, as a nested
// object is read.
inline void readInto( ebs_Object& objectA, const std::string& dataA, esm_IOType ioTypeA )
{
    esm_InMemStream inL( dataA.data(), int64( dataA.size() ), ioTypeA );
    inL >> objectA;
}

#endif
