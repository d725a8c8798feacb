// Drives the generated pipeline with arbitrary buffer descriptors: shapes,
// mins, strides, element types, missing buffers and missing memory. Each
// buffer's memory is exactly what its descriptor spans, and the pipeline is
// instrumented with AddressSanitizer, so a check that lets a bad descriptor
// through shows as a read or write outside that memory. A run that succeeds
// must equal the plain sums computed through the same descriptors; a bounds
// query must leave the result alone; a failure must be reported.
//
// Input layout (missing bytes read as 0):
//   byte 0   T, the image's extent: value % 64 - 1 (so -1 to 62)
//   byte 1   image min: int8 / 32
//   bytes 2, 3   result min (int8 / 8) and extent (value % 48 - 2)
//   bytes 4, 5   filter dimension 0: min (int8 / 8), extent (value % 56 - 2)
//   bytes 6, 7   filter dimension 1: min (int8 / 32), extent (value % 72 - 2)
//   byte 8   filter stride 1: int8 (0 means the dense stride)
//   byte 9   breakage bits: filter stride 0 of 2, image stride 0 of -1,
//            result stride 0 of 2, int32 filter, uint16 image, int16 result,
//            one-dimensional filter, two-lane result
//   byte 10  missing parts: null result, image, filter (bits 0 to 2); no
//            memory for them (bits 3 to 5)
//   the rest the taps, cycled

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Basic/Error.h"
#include "FuzzSupport.h"
#include "generated/GaborDot.h"

namespace
{

struct Reader
{
    const uint8_t* dataE;
    size_t sizeE;
    size_t posE = 0;
    uint8_t next() { return posE < sizeE ? dataE[ posE++ ] : 0; }
};

// A buffer with exactly the memory its descriptor spans.
struct FuzzBuffer
{
    halide_buffer_t bufferE = {};
    halide_dimension_t dimE[ 2 ] = {};
    std::vector< uint8_t > memoryE;
    int64 offsetE = 0; // bytes from the memory's start to the host pointer

    void allocate( bool withMemoryA )
    {
        int64 lowL = 0, highL = 0; // element offsets of the corners
        bool emptyL = false;
        for( int32 dL = 0; dL < bufferE.dimensions; ++dL )
        {
            const halide_dimension_t& dimL = dimE[ dL ];
            if( dimL.extent <= 0 ) emptyL = true;
            const int64 farL = int64( dimL.extent - 1 ) * dimL.stride;
            ( farL < 0 ? lowL : highL ) += farL;
        }
        const int64 bytesL = bufferE.type.bytes();
        const int64 countL = emptyL ? 1 : highL - lowL + 1;
        memoryE.assign( size_t( countL * bytesL ), 0 );
        offsetE = emptyL ? 0 : -lowL * bytesL;
        bufferE.dim = dimE;
        bufferE.host = withMemoryA ? memoryE.data() + offsetE : nullptr;
    }

    // The element at coordinates (xA, yA), as int32.
    int32 at( int32 xA, int32 yA ) const
    {
        int64 offL = int64( xA - dimE[ 0 ].min ) * dimE[ 0 ].stride;
        if( bufferE.dimensions > 1 ) offL += int64( yA - dimE[ 1 ].min ) * dimE[ 1 ].stride;
        const uint8_t* pL = memoryE.data() + offsetE + offL * bufferE.type.bytes();
        int16 vL;
        std::memcpy( &vL, pL, sizeof( vL ) );
        return vL;
    }
};

void fail( const char* whatA )
{
    std::fprintf( stderr, "%s\n", whatA );
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* dataA, size_t sizeA )
{
    Reader inL{ dataA, sizeA };
    const int32 tapsL = int32( inL.next() % 64 ) - 1;
    const int32 imageMinL = int8_t( inL.next() ) / 32;
    const int32 resultMinL = int8_t( inL.next() ) / 8;
    const int32 resultExtentL = int32( inL.next() % 48 ) - 2;
    const int32 filterMin0L = int8_t( inL.next() ) / 8;
    const int32 filterExtent0L = int32( inL.next() % 56 ) - 2;
    const int32 filterMin1L = int8_t( inL.next() ) / 32;
    const int32 filterExtent1L = int32( inL.next() % 72 ) - 2;
    const int32 stride1ByteL = int8_t( inL.next() );
    const uint8_t breakL = inL.next();
    const uint8_t missingL = inL.next();

    const halide_type_t int16TypeL( halide_type_int, 16 );
    FuzzBuffer imageL, filterL, resultL;
    imageL.bufferE.type = breakL & 0x10 ? halide_type_t( halide_type_uint, 16 ) : int16TypeL;
    imageL.bufferE.dimensions = 1;
    imageL.dimE[ 0 ] = halide_dimension_t( imageMinL, tapsL, breakL & 0x02 ? -1 : 1 );

    filterL.bufferE.type = breakL & 0x08 ? halide_type_t( halide_type_int, 32 ) : int16TypeL;
    filterL.bufferE.dimensions = breakL & 0x40 ? 1 : 2;
    const int32 stride0L = breakL & 0x01 ? 2 : 1;
    const int32 denseL = filterExtent0L > 0 ? filterExtent0L * stride0L : 1;
    filterL.dimE[ 0 ] = halide_dimension_t( filterMin0L, filterExtent0L, stride0L );
    filterL.dimE[ 1 ] = halide_dimension_t( filterMin1L, filterExtent1L, stride1ByteL != 0 ? stride1ByteL : denseL );

    resultL.bufferE.type = breakL & 0x20   ? halide_type_t( halide_type_int, 16 )
                           : breakL & 0x80 ? halide_type_t( halide_type_int, 32, 2 )
                                           : halide_type_t( halide_type_int, 32 );
    resultL.bufferE.dimensions = 1;
    resultL.dimE[ 0 ] = halide_dimension_t( resultMinL, resultExtentL, breakL & 0x04 ? 2 : 1 );

    imageL.allocate( !( missingL & 0x10 ) );
    filterL.allocate( !( missingL & 0x20 ) );
    resultL.allocate( !( missingL & 0x08 ) );

    // Taps from the rest of the input; the result memory gets a pattern
    // that a run must overwrite and a query must keep.
    for( FuzzBuffer* bL : { &imageL, &filterL } )
        for( size_t iL = 0; iL < bL->memoryE.size(); ++iL )
            bL->memoryE[ iL ] = sizeA > inL.posE ? dataA[ inL.posE + iL % ( sizeA - inL.posE ) ] : uint8_t( iL * 37 );
    std::memset( resultL.memoryE.data(), 0x5A, resultL.memoryE.size() );
    const std::vector< uint8_t > resultBeforeL = resultL.memoryE;

    halide_buffer_t* const imageArgL = missingL & 0x02 ? nullptr : &imageL.bufferE;
    halide_buffer_t* const filterArgL = missingL & 0x04 ? nullptr : &filterL.bufferE;
    halide_buffer_t* const resultArgL = missingL & 0x01 ? nullptr : &resultL.bufferE;
    const bool queryL = ( imageArgL && !imageL.bufferE.host ) || ( filterArgL && !filterL.bufferE.host ) ||
                        ( resultArgL && !resultL.bufferE.host );

    bool raisedL = false;
    try
    {
        egc_gaborDotChecked( imageArgL, filterArgL, resultArgL );
    }
    catch( const ert_Error& errorL )
    {
        fuzzExpectBadInput( errorL );
        raisedL = true;
        if( egc_pipelineReport()[ 0 ] == '\0' ) fail( "a failed run left no report" );
    }
    if( raisedL ) return 0;
    if( !imageArgL || !filterArgL || !resultArgL ) fail( "a missing buffer was taken" );
    if( queryL )
    {
        if( resultL.bufferE.host && resultL.memoryE != resultBeforeL ) fail( "a bounds query wrote the result" );
        return 0;
    }
    for( int32 xL = resultMinL; xL < resultMinL + resultExtentL; ++xL )
    {
        uint32 sumL = 0;
        for( int32 tL = 0; tL < tapsL; ++tL ) sumL += uint32( imageL.at( tL, 0 ) * filterL.at( xL, tL ) );
        int32 gotL;
        std::memcpy( &gotL,
                     resultL.memoryE.data() + resultL.offsetE + int64( xL - resultMinL ) * resultL.dimE[ 0 ].stride * 4,
                     sizeof( gotL ) );
        if( gotL != int32( sumL ) ) fail( "the pipeline's sum differs from the plain sum" );
    }
    return 0;
}
