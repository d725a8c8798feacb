/*
 * Runs float convolutions over feature maps in bundle layout, alone or fused with max pooling, and
 * converts both layers to 8-bit twins. A pass first checks fields, patches and output area, then
 * lists the patch's value offsets, packs the kernels in blocks of eight and sums up to four patch
 * origins at a time, in a portable or an AVX2 body. One pass copies the sums out, the other folds
 * them into running maxima. Offsets, packed kernels, sums and maxima live in per-thread scratch
 * memory that a pass refills before it sums.
 */
#include "v_IntNet/BundledConvLayer.h"

#include <algorithm>
#include <cfloat>
#include <climits>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/TmplArr.h"
#include "Image/Resample.h"
#include "v_IntNet/BundledConvInt8Layer.h"
#include "v_IntNet/ConvGeometry.h"

#if defined( __x86_64__ ) || defined( __i386__ )
#include <immintrin.h>
#endif

namespace
{

// The float images' window copies sign the errors of the patches.
vin_PatchSource sourceOf( const vin_Image& imageA )
{
    return { imageA.width(), imageA.height(),
             "void vin_Image::getSubImage( const vin_Offset& offsetA, const vin_ImageSize& sizeA, vin_Image& imageA ) const",
             "void vin_Image::getSubImage( const vin_Offset& offsetA, const ets_Int2DVec& stepA, const vin_ImageSize& sizeA, "
             "int32 xBundleA, vin_Image& imageA ) const" };
}

// The working memory of the passes, per thread: the offsets of the patch's
// values from its origin, in patch order; the kernels in blocks of eight,
// value i of the eight side by side (missing kernels zero); the sums of a
// batch of origins; the running maxima of the pooling.
struct Scratch
{
    // Its size doubles as the patch length that sumBatch hands to the sums.
    ert_TmplArr< int32 > tapsE;
    ert_TmplArr< float > packedE;
    // Origin by origin, blocks times eight values each, padding lanes included.
    ert_TmplArr< float > sumsE;
    // One value per real kernel, without padding to whole blocks.
    ert_TmplArr< float > maximaE;
};

// The reference stays good for the life of the thread, but the contents belong to the pass now
// running: the next pass on this thread, of either layer, overwrites them.
Scratch& scratch()
{
    thread_local Scratch scratchS;
    return scratchS;
}

// Rounds up, so a partly filled block counts: 10 kernels give ( 10 + 7 ) / 8 = 2 blocks, 8 give 1
// and 0 give 0.
int32 blockCount( int32 kernelsA )
{
    return ( kernelsA + vin_KERNEL_LANES - 1 ) / vin_KERNEL_LANES;
}

// The patch of a spaced kernel: kernel size.w bundles of f bundle values,
// spacing.x bundles apart, from kernel size.h rows spacing.y rows apart;
// the plain window is the spacing (1, 1).
void fillTaps( Scratch& scratchA, int32 imageWidthA, int32 bundleA, const vin_ImageSize& kernelA,
               const ets_Int2DVec& spacingA )
{
    // The patch is an image size (the layers' checks); an empty one is no
    // work, however many rows or columns the fields say.
    scratchA.tapsE.size( int32( int64( bundleA ) * kernelA.wE * kernelA.hE ) );
    if( scratchA.tapsE.size() == 0 ) return;
    int32* tapL = scratchA.tapsE.data();
    // With f bundle 2, a 2 x 2 kernel, spacing (3, 2) and an image 100 values wide, the taps are
    // 0, 1, 6, 7, 200, 201, 206, 207. The image width is part of the row offsets, so the taps fit
    // only images of that width and are rebuilt for each pass.
    for( int32 rL = 0; rL < kernelA.hE; ++rL )
        for( int32 cL = 0; cL < kernelA.wE; ++cL )
            for( int32 bL = 0; bL < bundleA; ++bL )
                *tapL++ = int32( int64( rL ) * spacingA.yE * imageWidthA + int64( cL ) * spacingA.xE * bundleA + bL );
}

// A block of the scratch memory, refused beyond what an array can hold.
int32 scratchSize( int64 sizeA )
{
    // The size arrives as int64 so that the products of the callers are compared before they are
    // narrowed; casting first could turn a huge request into a small or negative one.
    if( sizeA > INT32_MAX )
        throw ert_Error( "%s:\nthe pass needs %lli values of working memory", "int32 scratchSize( int64 sizeA )", sizeA );
    return int32( sizeA );
}

// Transposes the kernels so that the inner loop reads eight weights for one patch value in a row.
// 10 kernels of 3 values take 2 x 8 x 3 = 48 floats, the first 24 for kernels 0 to 7. Reads
// patchLengthA values from each kernel, which the field check at the start of a pass has
// established.
void packKernels( Scratch& scratchA, const vin_ImageArr& weightsA, int32 kernelsA, int32 patchLengthA )
{
    const int32 blocksL = blockCount( kernelsA );
    scratchA.packedE.size( scratchSize( int64( blocksL ) * vin_KERNEL_LANES * patchLengthA ) );
    float* packedL = scratchA.packedE.data();
    for( int32 blockL = 0; blockL < blocksL; ++blockL )
        for( int32 iL = 0; iL < patchLengthA; ++iL )
            for( int32 laneL = 0; laneL < vin_KERNEL_LANES; ++laneL )
            {
                // Lanes past the last kernel hold zeros; they are summed like the others, but the
                // passes copy only r bundle values per origin, so their sums go nowhere.
                const int32 kL = blockL * vin_KERNEL_LANES + laneL;
                *packedL++ = kL < kernelsA ? weightsA[ kL ].data()[ iL ] : 0.0f;
            }
}

// Walks the patch once per block, keeping eight running sums for each origin. The origin count is
// a template argument, which gives the inner loops constant bounds.
template< int32 OriginsA >
void sumOrigins( const float* const* originsA, const int32* tapsA, int32 lengthA, const float* packedA, int32 blocksA,
                 float* sumsA )
{
    for( int32 blockL = 0; blockL < blocksA; ++blockL )
    {
        // Starting from zero also settles the empty patch: with lengthA 0 the loop is skipped and
        // the sums written are 0.
        float accL[ OriginsA ][ vin_KERNEL_LANES ] = {};
        const float* weightL = packedA + int64( blockL ) * lengthA * vin_KERNEL_LANES;
        for( int32 iL = 0; iL < lengthA; ++iL, weightL += vin_KERNEL_LANES )
        {
            // One tap serves all origins, because patches of the same image differ only in where
            // they start.
            const int32 tapL = tapsA[ iL ];
            for( int32 jL = 0; jL < OriginsA; ++jL )
            {
                const float vL = originsA[ jL ][ tapL ];
                // The lanes are independent of one another, but each lane must take its products
                // in patch order: float addition is not associative, and another grouping would
                // change the last bits.
                for( int32 laneL = 0; laneL < vin_KERNEL_LANES; ++laneL )
                    accL[ jL ][ laneL ] = accL[ jL ][ laneL ] + vL * weightL[ laneL ];
            }
        }
        // With 2 blocks, the sums of origin 1 in block 1 start at ( 1 x 2 + 1 ) x 8 = 24.
        for( int32 jL = 0; jL < OriginsA; ++jL )
            std::copy( accL[ jL ], accL[ jL ] + vin_KERNEL_LANES, sumsA + ( int64( jL ) * blocksA + blockL ) * vin_KERNEL_LANES );
    }
}

#if defined( __x86_64__ ) || defined( __i386__ )

// One register of eight kernels per origin and block, two blocks at a time
// where there are two: up to eight independent chains of products and sums
// (separate multiplies and adds, as the portable body).
template< int32 OriginsA, int32 BlocksA >
__attribute__( ( target( "avx2" ) ) ) void sumOriginsAvx2( const float* const* originsA, const int32* tapsA, int32 lengthA,
                                                           const float* packedA, int32 blockA, int32 blocksA, float* sumsA )
{
    __m256 accL[ BlocksA ][ OriginsA ];
    for( int32 bL = 0; bL < BlocksA; ++bL )
        for( int32 jL = 0; jL < OriginsA; ++jL ) accL[ bL ][ jL ] = _mm256_setzero_ps();
    // Floats from one block to the same place in the next: a patch of 12 values gives 96.
    const int64 blockStrideL = int64( lengthA ) * vin_KERNEL_LANES;
    const float* weightL = packedA + blockA * blockStrideL;
    for( int32 iL = 0; iL < lengthA; ++iL, weightL += vin_KERNEL_LANES )
    {
        const int32 tapL = tapsA[ iL ];
        __m256 wL[ BlocksA ];
        // weightL walks through the first block only; the second block's weights for the same
        // patch value lie a fixed stride further on. The unaligned load is needed because nothing
        // here establishes 32-byte alignment of the packed array.
        for( int32 bL = 0; bL < BlocksA; ++bL ) wL[ bL ] = _mm256_loadu_ps( weightL + bL * blockStrideL );
        for( int32 jL = 0; jL < OriginsA; ++jL )
        {
            const __m256 vL = _mm256_set1_ps( originsA[ jL ][ tapL ] );
            for( int32 bL = 0; bL < BlocksA; ++bL )
                accL[ bL ][ jL ] = _mm256_add_ps( accL[ bL ][ jL ], _mm256_mul_ps( vL, wL[ bL ] ) );
        }
    }
    // The same layout as the portable body writes, so callers need not know which one ran. blocksA
    // is the total count, not the one or two blocks handled in this call.
    for( int32 bL = 0; bL < BlocksA; ++bL )
        for( int32 jL = 0; jL < OriginsA; ++jL )
            _mm256_storeu_ps( sumsA + ( int64( jL ) * blocksA + blockA + bL ) * vin_KERNEL_LANES, accL[ bL ][ jL ] );
}

// Takes the blocks in pairs and a last odd one alone: 5 blocks run as 0 and 1, 2 and 3, then 4.
// The target attribute lets the compiler emit AVX2 here whatever the build flags are, so it may be
// called only after the processor has been asked.
template< int32 OriginsA >
__attribute__( ( target( "avx2" ) ) ) void sumBlocksAvx2( const float* const* originsA, const int32* tapsA, int32 lengthA,
                                                          const float* packedA, int32 blocksA, float* sumsA )
{
    int32 blockL = 0;
    for( ; blocksA - blockL >= 2; blockL += 2 )
        sumOriginsAvx2< OriginsA, 2 >( originsA, tapsA, lengthA, packedA, blockL, blocksA, sumsA );
    if( blockL < blocksA ) sumOriginsAvx2< OriginsA, 1 >( originsA, tapsA, lengthA, packedA, blockL, blocksA, sumsA );
}

#endif

// Relies on fillTaps and packKernels having run for the current layer and image, and on blocksA
// being the block count of the kernels packed.
void sumBatch( const float* const* originsA, int32 countA, const Scratch& scratchA, int32 blocksA, float* sumsA )
{
    vin_patchSums( originsA, countA, scratchA.tapsE.data(), scratchA.tapsE.size(), scratchA.packedE.data(), blocksA,
                   sumsA );
}

// The input of a pass as it is read: a copy when the pass writes into the
// image it reads.
const vin_Image& inputOf( const vin_Image& fImgA, const vin_Image& rImgA, vin_Image& copyA )
{
    // Without the copy, output values already written would be read as input by later patches. The
    // result may refer to copyA, so the caller must keep that image alive for the whole pass.
    if( &fImgA != &rImgA ) return fImgA;
    copyA = fImgA;
    return copyA;
}

} // namespace

// ================================================================ kernels

void vin_patchSumsPortable( const float* const* originsA, int32 countA, const int32* tapsA, int32 lengthA,
                            const float* packedA, int32 blocksA, float* sumsA )
{
    // Turns the run-time count into the template argument. Any count other than 1, 2 or 3 is taken
    // as four origins, so 0 must not be passed: four pointers would be read.
    switch( countA )
    {
    case 1: sumOrigins< 1 >( originsA, tapsA, lengthA, packedA, blocksA, sumsA ); break;
    case 2: sumOrigins< 2 >( originsA, tapsA, lengthA, packedA, blocksA, sumsA ); break;
    case 3: sumOrigins< 3 >( originsA, tapsA, lengthA, packedA, blocksA, sumsA ); break;
    default: sumOrigins< 4 >( originsA, tapsA, lengthA, packedA, blocksA, sumsA ); break;
    }
}

void vin_patchSums( const float* const* originsA, int32 countA, const int32* tapsA, int32 lengthA, const float* packedA,
                    int32 blocksA, float* sumsA )
{
#if defined( __x86_64__ ) || defined( __i386__ )
    // Asked at run time because one binary may meet processors with and without AVX2, and
    // executing these instructions on one without them would fault.
    if( eim_haveAvx2() )
    {
        switch( countA )
        {
        case 1: sumBlocksAvx2< 1 >( originsA, tapsA, lengthA, packedA, blocksA, sumsA ); return;
        case 2: sumBlocksAvx2< 2 >( originsA, tapsA, lengthA, packedA, blocksA, sumsA ); return;
        case 3: sumBlocksAvx2< 3 >( originsA, tapsA, lengthA, packedA, blocksA, sumsA ); return;
        default: sumBlocksAvx2< 4 >( originsA, tapsA, lengthA, packedA, blocksA, sumsA ); return;
        }
    }
#endif
    vin_patchSumsPortable( originsA, countA, tapsA, lengthA, packedA, blocksA, sumsA );
}

// ================================================================ the shared part

template< class D, auto I >
vin_ConvLayerBase< D, I >& vin_ConvLayerBase< D, I >::operator=( const vin_ConvLayerBase& layerA )
{
    // The cast is valid because D derives from this base. The defaulted assignments of the derived
    // layers run this operator before they copy their own members, so a refusal here leaves those
    // untouched too.
    this->checkSource( static_cast< const D& >( layerA ) );
    vin_ConvFields::operator=( layerA );
    return *this;
}

// These match the extern template declarations in the header. The operator's body is visible only
// in this file, so another layer built on the base needs its own line here, after the definition,
// or it will not link.
template class vin_ConvLayerBase< vin_BundledConvLayer, vin_ID_BUNDLED_CONV_LAYER >;
template class vin_ConvLayerBase< vin_BundledConvPoolFwdLayer, vin_ID_BUNDLED_CONV_POOL_FWD_LAYER >;

// ================================================================ vin_BundledConvLayer

std::array< vin_Field, 10 > vin_BundledConvLayer::fields()
{
    // The order is that of the binary form, so moving an entry changes what is written and how
    // stored data is read; the text reader takes the fields in any order.
    return { vin_Field( "f bundle", "f bundle =         ", fBundleE ),
             vin_Field( "r bundle", "r bundle =         ", rBundleE ),
             vin_Field( "kernel size", "kernel size =      ", kernelSizeE ),
             vin_Field( "kernel spacing", "kernel spacing =   ", kernelSpacingE ),
             vin_Field( "f area", "f area =           ", fAreaE ),
             vin_Field( "step", "step =             ", stepE ),
             vin_Field( "r size", "r size =           ", rSizeE ),
             vin_Field( "r area", "r area =           ", rAreaE ),
             vin_Field( "weight image arr", "weight image arr = ", weightImageArrE ),
             vin_Field( "r exp", "r exp =            ", rExpE ) };
}

void vin_BundledConvLayer::checkFields( vin_FieldCheck& checkA ) const
{
    // The r size is passed as the output positions that the r area has to hold. Zeros pass the
    // checks below: a step of 0 makes neighbouring positions read the same patch, and an r size of
    // 0 means no output.
    checkShared( checkA, rSizeE, false );
    checkA.nonNegative( "kernel spacing", kernelSpacingE );
    checkA.nonNegative( "step", stepE );
    checkA.nonNegative( "r size", rSizeE );
}

void vin_BundledConvLayer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA,
                                   vin_Image& rImgA ) const
{
    // The fields are public and may have changed since they were last checked; the pointer
    // arithmetic below depends on them.
    this->checkAtPass( vin_FLOAT_PASS );
    const vin_ImageSize patchL = patchSize();
    const bool plainL = kernelSpacingE.xE == 1 && kernelSpacingE.yE == 1;
    // In floats, not positions: step.x 2 with f bundle 3 moves the origin by 6 values.
    const int64 strideL = int64( stepE.xE ) * fBundleE;
    const vin_ConvPatches patchesL{ fBundleE, kernelSizeE, patchL, plainL ? nullptr : &kernelSpacingE, stepE, rSizeE };
    patchesL.check( fOffA, sourceOf( fImgA ) );
    vin_checkArea( *this, "output", rOffA, int64( rSizeE.wE ) * rBundleE, rSizeE.hE, rImgA.width(), rImgA.height() );
    // Comes after the checks, so a pass without output still raises their errors.
    if( rSizeE.wE == 0 || rSizeE.hE == 0 || rBundleE == 0 ) return;

    vin_Image copyL;
    const vin_Image& inL = inputOf( fImgA, rImgA, copyL );
    Scratch& scratchL = scratch();
    fillTaps( scratchL, inL.width(), fBundleE, kernelSizeE, plainL ? ets_Int2DVec( 1, 1 ) : kernelSpacingE );
    packKernels( scratchL, weightImageArrE, rBundleE, patchL.wE * patchL.hE );
    const int32 blocksL = blockCount( rBundleE );
    // Sized for a full batch even when the last one is shorter. The data pointer is taken only
    // after the resize, which may move the memory.
    scratchL.sumsE.size( scratchSize( int64( vin_MAX_ORIGINS ) * blocksL * vin_KERNEL_LANES ) );
    float* sumsL = scratchL.sumsE.data();
    const float* originsL[ vin_MAX_ORIGINS ];
    for( int32 yL = 0; yL < rSizeE.hE; ++yL )
    {
        // Widened to int64 before multiplying, since a row number times the image width can exceed
        // int32.
        const float* rowL = inL.data() + ( fOffA.yE + int64( yL ) * stepE.yE ) * inL.width() + fOffA.xE;
        float* outL = rImgA.row( rOffA.yE + yL ) + rOffA.xE;
        for( int32 xL = 0; xL < rSizeE.wE; xL += vin_MAX_ORIGINS )
        {
            // An r size.w of 10 runs as batches of 4, 4 and 2.
            const int32 countL = std::min( vin_MAX_ORIGINS, rSizeE.wE - xL );
            for( int32 jL = 0; jL < countL; ++jL ) originsL[ jL ] = rowL + ( xL + jL ) * strideL;
            sumBatch( originsL, countL, scratchL, blocksL, sumsL );
            // With r bundle 10 each origin has 16 sums, of which 10 are copied; copying the
            // padding as well would run into the next position's values or past the output.
            for( int32 jL = 0; jL < countL; ++jL )
                std::copy( sumsL + int64( jL ) * blocksL * vin_KERNEL_LANES, sumsL + int64( jL ) * blocksL * vin_KERNEL_LANES + rBundleE,
                           outL + int64( xL + jL ) * rBundleE );
        }
    }
}

// ================================================================ vin_BundledConvPoolFwdLayer

std::array< vin_Field, 10 > vin_BundledConvPoolFwdLayer::fields()
{
    return { vin_Field( "f bundle", "f bundle =         ", fBundleE ),
             vin_Field( "r bundle", "r bundle =         ", rBundleE ),
             vin_Field( "kernel size", "kernel size =      ", kernelSizeE ),
             vin_Field( "f area", "f area =           ", fAreaE ),
             vin_Field( "conv step", "conv step =        ", convStepE ),
             vin_Field( "pool size", "pool size =        ", poolSizeE ),
             vin_Field( "pool steps", "pool steps =       ", poolStepsE ),
             vin_Field( "r area", "r area =           ", rAreaE ),
             vin_Field( "weight image arr", "weight image arr = ", weightImageArrE ),
             vin_Field( "r exp", "r exp =            ", rExpE ) };
}

void vin_BundledConvPoolFwdLayer::checkFields( vin_FieldCheck& checkA ) const
{
    // Here the pooled positions, not the convolution outputs, decide how large the r area must be.
    checkShared( checkA, poolStepsE, false );
    checkA.nonNegative( "conv step", convStepE );
    checkA.nonNegative( "pool size", poolSizeE );
    checkA.nonNegative( "pool steps", poolStepsE );
}

void vin_BundledConvPoolFwdLayer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA,
                                          vin_Image& rImgA ) const
{
    this->checkAtPass( vin_FLOAT_PASS );
    const vin_ImageSize patchL = patchSize();
    // Patches per pooling window; 0 when either side of the window is empty.
    const int64 windowsL = int64( poolSizeE.wE ) * poolSizeE.hE;
    const vin_PoolPatches patchesL{ patchL, convStepE, poolSizeE, poolStepsE };
    patchesL.check( fOffA, sourceOf( fImgA ) );
    vin_checkArea( *this, "output", rOffA, int64( poolStepsE.wE ) * rBundleE, poolStepsE.hE, rImgA.width(),
                   rImgA.height() );
    if( poolStepsE.wE == 0 || poolStepsE.hE == 0 || rBundleE == 0 ) return;

    vin_Image copyL;
    const vin_Image& inL = inputOf( fImgA, rImgA, copyL );
    Scratch& scratchL = scratch();
    fillTaps( scratchL, inL.width(), fBundleE, kernelSizeE, ets_Int2DVec( 1, 1 ) );
    packKernels( scratchL, weightImageArrE, rBundleE, patchL.wE * patchL.hE );
    const int32 blocksL = blockCount( rBundleE );
    scratchL.sumsE.size( scratchSize( int64( vin_MAX_ORIGINS ) * blocksL * vin_KERNEL_LANES ) );
    // Sized once per pass and refilled for each pooled position.
    scratchL.maximaE.size( rBundleE );
    float* sumsL = scratchL.sumsE.data();
    float* maximaL = scratchL.maximaE.data();
    const float* originsL[ vin_MAX_ORIGINS ];
    for( int32 yL = 0; yL < poolStepsE.hE; ++yL )
    {
        float* outL = rImgA.row( rOffA.yE + yL ) + rOffA.xE;
        for( int32 xL = 0; xL < poolStepsE.wE; ++xL )
        {
            // An empty window writes this start value out unchanged. It also stands when all sums
            // are minus infinity, since -FLT_MAX is greater than that.
            std::fill( maximaL, maximaL + rBundleE, -FLT_MAX );
            // Windows advance by pool size times conv step, but the patches within one advance by
            // a single input row. With pool size (2, 2) and conv step (8, 3), window 1 across
            // starts at value 16 and has patches at 16 and 24; window 1 down starts at row 6 and
            // has patches at rows 6 and 7.
            const float* cellL = inL.data() + ( fOffA.yE + int64( poolSizeE.hE ) * convStepE.yE * yL ) * inL.width() +
                                 fOffA.xE + int64( poolSizeE.wE ) * convStepE.xE * xL;
            // The window's patches in order, rows first, a batch at a time.
            int32 countL = 0;
            // Sums the origins gathered so far, folds them into the maxima and empties the batch.
            // A batch may span window rows: a 3 x 3 window is flushed after 4, 4 and 1 patches,
            // the first batch holding row 0 and the start of row 1.
            const auto flushL = [ & ] {
                sumBatch( originsL, countL, scratchL, blocksL, sumsL );
                for( int32 jL = 0; jL < countL; ++jL )
                {
                    const float* sumL = sumsL + int64( jL ) * blocksL * vin_KERNEL_LANES;
                    // The negated comparison matters: written as sum greater than maximum, a NaN
                    // sum would be dropped instead of taken. On a tie the later sum wins, which
                    // shows only in the sign of a zero.
                    for( int32 kL = 0; kL < rBundleE; ++kL )
                        if( !( maximaL[ kL ] > sumL[ kL ] ) ) maximaL[ kL ] = sumL[ kL ];
                }
                countL = 0;
            };
            // The test on windowsL spares the row loop when the window has rows but no columns.
            for( int32 pyL = 0; pyL < poolSizeE.hE && windowsL > 0; ++pyL )
                for( int32 pxL = 0; pxL < poolSizeE.wE; ++pxL )
                {
                    originsL[ countL++ ] = cellL + int64( pyL ) * inL.width() + int64( pxL ) * convStepE.xE;
                    // Flushing as soon as the batch is full keeps countL a valid index into
                    // originsL.
                    if( countL == vin_MAX_ORIGINS ) flushL();
                }
            // The guard is needed because the sums must not be called with an empty batch.
            if( countL > 0 ) flushL();
            std::copy( maximaL, maximaL + rBundleE, outL + int64( xL ) * rBundleE );
        }
    }
}

// ================================================================ conversion

namespace
{

// Works for both pairs of layers because the shared fields have the same names in each. Fields of
// one layer only are left to the caller.
template< class T, class F >
void copyShared( const F& floatA, T& twinA )
{
    twinA.rExpE = floatA.rExpE;
    twinA.fBundleE = floatA.fBundleE;
    twinA.rBundleE = floatA.rBundleE;
    twinA.kernelSizeE = floatA.kernelSizeE;
    twinA.fAreaE = floatA.fArea();
    twinA.rAreaE = floatA.rArea();
    // Fills the twin's weights in place, each kernel receiving its own exponent, while r exp is
    // carried over as it stands.
    floatA.weightImageArrE.toInt8( twinA.weightImageArrE );
}

} // namespace

// The twin is held to stricter checks than this layer: its patch length is limited so that int32
// sums stay exact, and its windows must lie inside the f area. A layer that runs in float can
// therefore still be refused here. The kernel mode is not set in the callback, as it is derived
// from the finished fields.
ebs_ObjectRef vin_BundledConvLayer::convertToInt8() const
{
    return vin_convertedTwin< vin_BundledConvInt8Layer >( *this, [ this ]( vin_BundledConvInt8Layer& twinA ) {
        copyShared( *this, twinA );
        twinA.kernelSpacingE = kernelSpacingE;
        twinA.stepE = stepE;
        twinA.rSizeE = rSizeE;
    } );
}

ebs_ObjectRef vin_BundledConvPoolFwdLayer::convertToInt8() const
{
    return vin_convertedTwin< vin_BundledConvPoolInt8Layer >( *this, [ this ]( vin_BundledConvPoolInt8Layer& twinA ) {
        copyShared( *this, twinA );
        // Copied without scaling, because both layers count conv step.x in input values rather
        // than in bundles.
        twinA.convStepE = convStepE;
        twinA.poolSizeE = poolSizeE;
        twinA.poolStepsE = poolStepsE;
    } );
}
