#ifndef EBS_UV_BYTE_H
#define EBS_UV_BYTE_H

#include "Basic/Types.h"

class esm_InStream;
class esm_OutStream;

// The chroma pair of a camera-frame pixel: u, then v, two bytes with no
// padding, so that a pixel row is the byte run u, v, u, v, ...
class ebs_UVByte
{
public:
    ebs_UVByte() = default;
    ebs_UVByte( uint8 uA, uint8 vA ) : u( uA ), v( vA ) {}

    bool operator==( const ebs_UVByte& uvA ) const { return u == uvA.u && v == uvA.v; }
    bool operator!=( const ebs_UVByte& uvA ) const { return !operator==( uvA ); }

    // Text: "[u = 12, v = 250]"; binary: the two bytes.
    void write( esm_OutStream& outA ) const;
    // Text: the form above, the low byte of each number kept; a keyword
    // mismatch is the stream's parse error. Binary: two bytes; the end of the
    // data before them is the stream's parse error.
    ebs_UVByte& read( esm_InStream& inA );

    uint8 u = 0;
    uint8 v = 0;
};

static_assert( sizeof( ebs_UVByte ) == 2, "a chroma pair is two bytes" );

#endif
