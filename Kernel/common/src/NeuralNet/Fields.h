#ifndef ENN_FIELDS_H
#define ENN_FIELDS_H

#include <cstring>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"

// The labelled fields of the library's stored records. In text a field is
// its label (padded with blanks so that the values of one record line up),
// the value and a line feed, and a reader expects the label without its
// trailing blanks; in binary only the value is stored.

// Expects the label, its trailing blanks taken off (text only).
inline void enn_expectLabel( esm_InStream& inA, const char* labelA )
{
    if( !inA.ascii() ) return;
    char wordL[ 64 ];
    size_t lengthL = std::strlen( labelA );
    while( lengthL > 0 && labelA[ lengthL - 1 ] == ' ' ) --lengthL;
    if( lengthL >= sizeof( wordL ) ) lengthL = sizeof( wordL ) - 1;
    std::memcpy( wordL, labelA, lengthL );
    wordL[ lengthL ] = 0;
    inA.expect( wordL );
}

// The label (text only), the value and, in text, a line feed.
template< class T >
void enn_writeField( esm_OutStream& outA, const char* labelA, const T& valueA )
{
    if( outA.ascii() ) outA.write( labelA );
    outA.write( valueA );
    if( outA.ascii() ) outA.write( "\n" );
}

// The label (text only), then the value.
template< class T >
void enn_readField( esm_InStream& inA, const char* labelA, T& valueA )
{
    enn_expectLabel( inA, labelA );
    inA.read( valueA );
}

#endif
