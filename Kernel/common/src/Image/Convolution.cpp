#include "Image/Convolution.h"

#include <algorithm>
#include <cstring>

#include "Image/Resample.h"

#if defined( __x86_64__ ) || defined( __i386__ )
#include <immintrin.h>
#elif defined( __ARM_NEON )
#include <arm_neon.h>
#endif

namespace
{

// Outputs firstA to lastA - 1 of one line with the terms inside the line
// only; strideA is the distance of neighbours (1 along rows, the width
// along columns).
void correlateEdge( const float* srcA, int64 strideA, int32 lengthA, const float* kernelA, int32 tapsA, int32 firstA,
                    int32 lastA, float* dstA, int64 dstStrideA )
{
    const int32 rL = ( tapsA - 1 ) / 2;
    for( int32 xL = firstA; xL < lastA; ++xL )
    {
        const int32 t0L = std::max( 0, rL - xL );
        const int32 t1L = std::min( tapsA, lengthA + rL - xL );
        float sumL = 0.0f;
        for( int32 tL = t0L; tL < t1L; ++tL ) sumL += kernelA[ tL ] * srcA[ ( int64( xL ) + tL - rL ) * strideA ];
        dstA[ xL * dstStrideA ] = sumL;
    }
}

// Outputs firstA to lastA - 1 of the inside of a row (every tap in the
// row), one tap at a time over the span: each output still adds its
// products in tap order, and the compiler can vectorise across outputs.
void correlateInside( const float* srcA, const float* kernelA, int32 tapsA, int32 firstA, int32 lastA, float* dstA )
{
    const int32 rL = ( tapsA - 1 ) / 2;
    for( int32 xL = firstA; xL < lastA; ++xL ) dstA[ xL ] = 0.0f + kernelA[ 0 ] * srcA[ xL - rL ];
    for( int32 tL = 1; tL < tapsA; ++tL )
    {
        const float kL = kernelA[ tL ];
        const int32 offsetL = tL - rL;
        for( int32 xL = firstA; xL < lastA; ++xL ) dstA[ xL ] += kL * srcA[ xL + offsetL ];
    }
}

// The rows of the column pass: output row y from the rows y + t - r that
// exist, tap by tap.
void correlateColumnSpan( const float* srcA, int32 widthA, int32 heightA, const float* kernelA, int32 tapsA, int32 yA,
                          int32 firstA, int32 lastA, float* dstA )
{
    const int32 rL = ( tapsA - 1 ) / 2;
    const int32 t0L = std::max( 0, rL - yA );
    const int32 t1L = std::min( tapsA, heightA + rL - yA );
    float* dL = dstA + int64( yA ) * widthA;
    for( int32 xL = firstA; xL < lastA; ++xL ) dL[ xL ] = 0.0f;
    for( int32 tL = t0L; tL < t1L; ++tL )
    {
        const float kL = kernelA[ tL ];
        const float* sL = srcA + ( int64( yA ) + tL - rL ) * widthA;
        for( int32 xL = firstA; xL < lastA; ++xL ) dL[ xL ] += kL * sL[ xL ];
    }
}

// The cases without a real sum: a kernel longer than the lines, or no
// kernel, gives zeros. Returns whether it handled the call.
bool trivialPass( int32 lengthA, int32 countA, int32 tapsA, float* dstA )
{
    if( tapsA > 0 && tapsA <= lengthA ) return false;
    std::memset( dstA, 0, sizeof( float ) * size_t( int64( lengthA ) * countA ) );
    return true;
}

#if defined( __x86_64__ ) || defined( __i386__ )

// Outputs 0 to countA - 1 of both passes: output x sums, over the taps 0 to
// tapsA - 1, kernel[ t ] times baseA[ x + t strideA ]. 32 outputs per step
// (four independent sums per tap), then 8; returns the outputs done.
__attribute__( ( target( "avx2" ) ) ) int32 tapSumsAvx2( const float* baseA, int64 strideA, const float* kernelA,
                                                           int32 tapsA, int32 countA, float* dstA )
{
    int32 xL = 0;
    for( ; xL + 32 <= countA; xL += 32 )
    {
        __m256 s0L = _mm256_setzero_ps(), s1L = s0L, s2L = s0L, s3L = s0L;
        for( int32 tL = 0; tL < tapsA; ++tL )
        {
            const __m256 kL = _mm256_set1_ps( kernelA[ tL ] );
            const float* pL = baseA + xL + tL * strideA;
            s0L = _mm256_add_ps( s0L, _mm256_mul_ps( kL, _mm256_loadu_ps( pL ) ) );
            s1L = _mm256_add_ps( s1L, _mm256_mul_ps( kL, _mm256_loadu_ps( pL + 8 ) ) );
            s2L = _mm256_add_ps( s2L, _mm256_mul_ps( kL, _mm256_loadu_ps( pL + 16 ) ) );
            s3L = _mm256_add_ps( s3L, _mm256_mul_ps( kL, _mm256_loadu_ps( pL + 24 ) ) );
        }
        _mm256_storeu_ps( dstA + xL, s0L );
        _mm256_storeu_ps( dstA + xL + 8, s1L );
        _mm256_storeu_ps( dstA + xL + 16, s2L );
        _mm256_storeu_ps( dstA + xL + 24, s3L );
    }
    for( ; xL + 8 <= countA; xL += 8 )
    {
        __m256 sumL = _mm256_setzero_ps();
        for( int32 tL = 0; tL < tapsA; ++tL )
            sumL = _mm256_add_ps( sumL, _mm256_mul_ps( _mm256_set1_ps( kernelA[ tL ] ),
                                                       _mm256_loadu_ps( baseA + xL + tL * strideA ) ) );
        _mm256_storeu_ps( dstA + xL, sumL );
    }
    return xL;
}

#elif defined( __ARM_NEON )

// The same, 4 outputs per step.
int32 tapSumsNeon( const float* baseA, int64 strideA, const float* kernelA, int32 tapsA, int32 countA, float* dstA )
{
    int32 xL = 0;
    for( ; xL + 4 <= countA; xL += 4 )
    {
        float32x4_t sumL = vdupq_n_f32( 0.0f );
        for( int32 tL = 0; tL < tapsA; ++tL )
            sumL = vaddq_f32( sumL, vmulq_n_f32( vld1q_f32( baseA + xL + tL * strideA ), kernelA[ tL ] ) );
        vst1q_f32( dstA + xL, sumL );
    }
    return xL;
}

#endif

// The vector body where the processor has one; returns the outputs done (0
// without one).
int32 tapSums( bool vectorA, const float* baseA, int64 strideA, const float* kernelA, int32 tapsA, int32 countA,
               float* dstA )
{
    if( !vectorA ) return 0;
#if defined( __x86_64__ ) || defined( __i386__ )
    return tapSumsAvx2( baseA, strideA, kernelA, tapsA, countA, dstA );
#elif defined( __ARM_NEON )
    return tapSumsNeon( baseA, strideA, kernelA, tapsA, countA, dstA );
#else
    static_cast< void >( baseA ), static_cast< void >( strideA ), static_cast< void >( kernelA );
    static_cast< void >( tapsA ), static_cast< void >( countA ), static_cast< void >( dstA );
    return 0;
#endif
}

bool vectorBodies()
{
#if defined( __x86_64__ ) || defined( __i386__ )
    return eim_haveAvx2();
#elif defined( __ARM_NEON )
    return true;
#else
    return false;
#endif
}

void correlateRows( const float* srcA, int32 widthA, int32 heightA, const float* kernelA, int32 tapsA, float* dstA,
                    bool vectorA )
{
    if( trivialPass( widthA, heightA, tapsA, dstA ) ) return;
    const int32 rL = ( tapsA - 1 ) / 2;
    // The inside: outputs whose taps all lie in the row.
    const int32 insideEndL = widthA - ( tapsA - 1 - rL );
    for( int32 yL = 0; yL < heightA; ++yL )
    {
        const float* sL = srcA + int64( yL ) * widthA;
        float* dL = dstA + int64( yL ) * widthA;
        correlateEdge( sL, 1, widthA, kernelA, tapsA, 0, std::min( rL, widthA ), dL, 1 );
        // Output x of the inside reads sL[ x - r + t ].
        const int32 doneL = rL + tapSums( vectorA, sL, 1, kernelA, tapsA, insideEndL - rL, dL + rL );
        if( doneL < insideEndL ) correlateInside( sL, kernelA, tapsA, doneL, insideEndL, dL );
        correlateEdge( sL, 1, widthA, kernelA, tapsA, std::max( insideEndL, rL ), widthA, dL, 1 );
    }
}

void correlateColumns( const float* srcA, int32 widthA, int32 heightA, const float* kernelA, int32 tapsA, float* dstA,
                       bool vectorA )
{
    if( trivialPass( heightA, widthA, tapsA, dstA ) ) return;
    const int32 rL = ( tapsA - 1 ) / 2;
    for( int32 yL = 0; yL < heightA; ++yL )
    {
        const int32 t0L = std::max( 0, rL - yL );
        const int32 t1L = std::min( tapsA, heightA + rL - yL );
        // From the first row that exists: tap t0 on.
        const int32 doneL = tapSums( vectorA, srcA + ( int64( yL ) - rL + t0L ) * widthA, widthA, kernelA + t0L, t1L - t0L,
                                     widthA, dstA + int64( yL ) * widthA );
        if( doneL < widthA ) correlateColumnSpan( srcA, widthA, heightA, kernelA, tapsA, yL, doneL, widthA, dstA );
    }
}

} // namespace

void eim_correlateRows( const float* srcA, int32 widthA, int32 heightA, const float* kernelA, int32 tapsA, float* dstA )
{
    correlateRows( srcA, widthA, heightA, kernelA, tapsA, dstA, vectorBodies() );
}

void eim_correlateRowsPortable( const float* srcA, int32 widthA, int32 heightA, const float* kernelA, int32 tapsA,
                                float* dstA )
{
    correlateRows( srcA, widthA, heightA, kernelA, tapsA, dstA, false );
}

void eim_correlateColumns( const float* srcA, int32 widthA, int32 heightA, const float* kernelA, int32 tapsA,
                           float* dstA )
{
    correlateColumns( srcA, widthA, heightA, kernelA, tapsA, dstA, vectorBodies() );
}

void eim_correlateColumnsPortable( const float* srcA, int32 widthA, int32 heightA, const float* kernelA, int32 tapsA,
                                   float* dstA )
{
    correlateColumns( srcA, widthA, heightA, kernelA, tapsA, dstA, false );
}
