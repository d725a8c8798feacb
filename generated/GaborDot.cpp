/*
 * Turns a nonzero return of the generated pipeline into an ert_Error, and describes caller-owned
 * memory as dense one- or two-dimensional Halide buffers. The public view constructors fix element
 * type and shape and delegate to one private constructor.
 */
#include "generated/GaborDot.h"

#include "Basic/Error.h"

void egc_gaborDotChecked( halide_buffer_t* inputImageA, halide_buffer_t* inputFilterA, halide_buffer_t* resultA )
{
    // Cleared first, so that a message left by an earlier run on this thread is not quoted for
    // this failure.
    egc_clearPipelineReport();
    const int codeL = egc_gaborDot( inputImageA, inputFilterA, resultA );
    if( codeL == 0 ) return;
    const char* reportL = egc_pipelineReport();
    throw ert_Error( "void egc_gaborDotChecked( halide_buffer_t* inputImageA, halide_buffer_t* inputFilterA, "
                     "halide_buffer_t* resultA ):\negc_gaborDot failed with error code %i: %s",
                     codeL, reportL[ 0 ] != '\0' ? reportL : "(no report)" );
}

egc_BufferView::egc_BufferView( const int16* hostA, int32 extent0A )
    : egc_BufferView( halide_type_int, 16, hostA, 1, extent0A, 0 )
{
}

egc_BufferView::egc_BufferView( const int16* hostA, int32 extent0A, int32 extent1A )
    : egc_BufferView( halide_type_int, 16, hostA, 2, extent0A, extent1A )
{
}

egc_BufferView::egc_BufferView( int32* hostA, int32 extent0A )
    : egc_BufferView( halide_type_int, 32, hostA, 1, extent0A, 0 )
{
}

// Element ( x, t ) lies at x + t * extent0A: with extent0A 16, ( 3, 2 ) is element 35.
egc_BufferView::egc_BufferView( halide_type_code_t codeA, int32 bitsA, const void* hostA, int32 dimensionsA,
                                int32 extent0A, int32 extent1A )
    : bufferE{}, dimE{ { 0, extent0A, 1, 0 }, { 0, extent1A, extent0A, 0 } }
{
    bufferE.type = halide_type_t( codeA, uint8( bitsA ) );
    bufferE.dimensions = dimensionsA;
    bufferE.dim = dimE;
    setHost( hostA );
}

void egc_BufferView::setHost( const void* hostA )
{
    // The pipeline only reads its inputs.
    bufferE.host = static_cast< uint8_t* >( const_cast< void* >( hostA ) );
}
