#ifndef EGC_GABOR_DOT_H
#define EGC_GABOR_DOT_H

#include <HalideRuntime.h>

#include "Basic/Types.h"
#include "generated/PipelineReport.h"
#include "generated/egc_gaborDot.h"

// The generated Gabor dot products, declared by "generated/egc_gaborDot.h":
//
//   int egc_gaborDot( halide_buffer_t* inputImage, halide_buffer_t* inputFilter,
//                     halide_buffer_t* result );
//
// result[ x ] = sum over t in [0, T) of int32( inputImage[ t ] ) *
// int32( inputFilter[ x, t ] ), wrapping in int32, for every x of the
// result's range (T = extent of inputImage; T = 0 gives zeros). inputImage
// is int16 with min 0, inputFilter int16 covering the result's range in
// dimension 0 and [0, T) in dimension 1, result int32; every innermost
// stride is 1. It returns 0, or a nonzero halide_error_code_t after the
// runtime's report of the first failed check (egc_pipelineReport). When any
// buffer has no host memory it computes nothing and sets the shape of each
// such buffer to the region it requires (a bounds query): T = 0 over null
// image and filter memory is such a query and leaves the result as it was.

// Runs egc_gaborDot; a nonzero return raises ert_Error with the code and the
// runtime's report. Prints nothing.
void egc_gaborDotChecked( halide_buffer_t* inputImageA, halide_buffer_t* inputFilterA, halide_buffer_t* resultA );

// A buffer descriptor over caller memory: dense, every min 0, dimension 0
// innermost (stride 1) and, for two dimensions, dimension 1 with stride
// extent0A. The descriptor points into the view, which is therefore neither
// copied nor moved; the memory stays the caller's.
class egc_BufferView
{
public:
    egc_BufferView( const int16* hostA, int32 extent0A );
    egc_BufferView( const int16* hostA, int32 extent0A, int32 extent1A );
    egc_BufferView( int32* hostA, int32 extent0A );
    egc_BufferView( const egc_BufferView& ) = delete;
    egc_BufferView& operator=( const egc_BufferView& ) = delete;

    // The descriptor the pipeline takes.
    halide_buffer_t* buffer() { return &bufferE; }
    // Points the view at other memory of the same shape.
    void setHost( const void* hostA );

private:
    egc_BufferView( halide_type_code_t codeA, int32 bitsA, const void* hostA, int32 dimensionsA, int32 extent0A,
                    int32 extent1A );
    halide_buffer_t bufferE;
    halide_dimension_t dimE[ 2 ];
};

#endif
