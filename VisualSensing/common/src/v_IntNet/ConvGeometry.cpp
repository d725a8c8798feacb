#include "v_IntNet/ConvGeometry.h"

#include <algorithm>
#include <climits>

#include "Basic/Error.h"

namespace
{

// Extents of patch origins, for non-negative factors: a product that lies
// beyond any image is capped there, so that no sum of a few of them
// overflows.
constexpr int64 beyondAnyImage = int64( 1 ) << 40;

int64 capped( int64 aA, int64 bA )
{
    if( aA == 0 || bA == 0 ) return 0;
    return aA > beyondAnyImage / bA ? beyondAnyImage : std::min( aA * bA, beyondAnyImage );
}

// The first of countA origins offA + i strideA (offA, strideA at least 0)
// whose window of windowA values reaches beyond limitA; countA when none
// does.
int64 firstBeyond( int64 offA, int64 strideA, int64 countA, int64 windowA, int64 limitA )
{
    if( offA + windowA > limitA ) return 0;
    if( strideA == 0 ) return countA;
    return std::min( countA, ( limitA - windowA - offA ) / strideA + 1 );
}

// Raises the window error of the patch at ( xA, yA ): the plain window's or
// the gather's.
[[noreturn]] void patchError( int64 xA, int64 yA, const vin_ImageSize& patchA, const ets_Int2DVec* spacingA,
                              const vin_ImageSize& kernelA, int32 bundleA, const vin_PatchSource& sourceA )
{
    const char* signatureL = spacingA == nullptr ? sourceA.plainSignature : sourceA.gatherSignature;
    if( xA > INT32_MAX || yA > INT32_MAX )
        throw ert_Error( "%s:\npatch origin (%lli,%lli) lies beyond any image", signatureL, xA, yA );
    const vin_Offset originL{ int32( xA ), int32( yA ) };
    if( spacingA == nullptr )
        vin_checkWindow( signatureL, originL, patchA.wE, patchA.hE, sourceA.width, sourceA.height );
    else
        vin_checkGather( signatureL, originL, *spacingA, kernelA, bundleA, sourceA.width, sourceA.height );
    throw ert_InternalError( "%s:\nthe patch at (%lli,%lli) was found to leave the image, but fits", signatureL, xA, yA );
}

} // namespace

int64 vin_cappedProduct( int64 aA, int64 bA )
{
    return capped( aA, bA );
}

vin_ImageSize vin_patchOf( int32 bundleA, const vin_ImageSize& kernelA )
{
    const int64 widthL = int64( bundleA ) * kernelA.wE;
    // The width first: a width beyond int32 times a large height would
    // overflow the product.
    if( bundleA < 0 || kernelA.wE < 0 || kernelA.hE < 0 || widthL > INT32_MAX || widthL * kernelA.hE > INT32_MAX )
        return vin_ImageSize( -1, -1 );
    return vin_ImageSize( int32( widthL ), kernelA.hE );
}

// ================================================================ vin_ConvPatches

namespace
{

int64 windowWidth( const vin_ConvPatches& pA )
{
    if( pA.spacing == nullptr ) return pA.patch.wE;
    return pA.kernel.wE > 0 ? capped( pA.bundle, capped( pA.spacing->xE, pA.kernel.wE - 1 ) + 1 ) : 0;
}

int64 windowHeight( const vin_ConvPatches& pA )
{
    if( pA.spacing == nullptr ) return pA.patch.hE;
    return pA.kernel.hE > 0 ? capped( pA.spacing->yE, pA.kernel.hE - 1 ) + 1 : 0;
}

} // namespace

int64 vin_ConvPatches::extentW() const
{
    if( rSize.wE <= 0 || rSize.hE <= 0 ) return 0;
    return capped( rSize.wE - 1, capped( step.xE, bundle ) ) + windowWidth( *this );
}

int64 vin_ConvPatches::extentH() const
{
    if( rSize.wE <= 0 || rSize.hE <= 0 ) return 0;
    return capped( rSize.hE - 1, step.yE ) + windowHeight( *this );
}

void vin_ConvPatches::check( const vin_Offset& fOffA, const vin_PatchSource& sourceA ) const
{
    if( rSize.wE <= 0 || rSize.hE <= 0 ) return;
    // Origins grow with x and y, so the first patch that leaves the image
    // (in the pass's order, rows first) follows from the two axes.
    if( fOffA.xE < 0 || fOffA.yE < 0 ) patchError( fOffA.xE, fOffA.yE, patch, spacing, kernel, bundle, sourceA );
    const int64 strideXL = capped( step.xE, bundle );
    const int64 xL = firstBeyond( fOffA.xE, strideXL, rSize.wE, windowWidth( *this ), sourceA.width );
    const int64 yL = firstBeyond( fOffA.yE, step.yE, rSize.hE, windowHeight( *this ), sourceA.height );
    if( yL == 0 || xL < rSize.wE )
        patchError( fOffA.xE + capped( yL == 0 ? 0 : xL, strideXL ), fOffA.yE, patch, spacing, kernel, bundle, sourceA );
    if( yL < rSize.hE ) patchError( fOffA.xE, fOffA.yE + capped( yL, step.yE ), patch, spacing, kernel, bundle, sourceA );
}

// ================================================================ vin_PoolPatches

int64 vin_PoolPatches::extentW() const
{
    if( poolSteps.wE <= 0 || poolSteps.hE <= 0 || poolSize.wE <= 0 || poolSize.hE <= 0 ) return 0;
    return capped( poolSteps.wE - 1, capped( poolSize.wE, convStep.xE ) ) + capped( poolSize.wE - 1, convStep.xE ) +
           patch.wE;
}

int64 vin_PoolPatches::extentH() const
{
    if( poolSteps.wE <= 0 || poolSteps.hE <= 0 || poolSize.wE <= 0 || poolSize.hE <= 0 ) return 0;
    return capped( poolSteps.hE - 1, capped( poolSize.hE, convStep.yE ) ) + poolSize.hE - 1 + patch.hE;
}

void vin_PoolPatches::check( const vin_Offset& fOffA, const vin_PatchSource& sourceA ) const
{
    if( poolSteps.wE <= 0 || poolSteps.hE <= 0 || poolSize.wE <= 0 || poolSize.hE <= 0 ) return;
    // Origins grow with every index, so the first patch that leaves the
    // image (in the pass's order: pooled rows, pooled positions, window
    // rows, window columns) follows from the axes: first the pooled cell,
    // then the patch inside it.
    const vin_ImageSize noKernelL;
    if( fOffA.xE < 0 || fOffA.yE < 0 ) patchError( fOffA.xE, fOffA.yE, patch, nullptr, noKernelL, 0, sourceA );
    const int64 cellXL = capped( poolSize.wE, convStep.xE ), cellYL = capped( poolSize.hE, convStep.yE );
    const int64 lastPxL = capped( poolSize.wE - 1, convStep.xE ), lastPyL = poolSize.hE - 1;
    const int64 xL = firstBeyond( fOffA.xE + lastPxL, cellXL, poolSteps.wE, patch.wE, sourceA.width );
    const int64 yL = firstBeyond( fOffA.yE + lastPyL, cellYL, poolSteps.hE, patch.hE, sourceA.height );
    int64 cellXOffL = -1, cellYOffL = -1;
    if( yL == 0 || xL < poolSteps.wE )
    {
        cellXOffL = fOffA.xE + capped( yL == 0 ? 0 : xL, cellXL );
        cellYOffL = fOffA.yE;
    }
    else if( yL < poolSteps.hE )
    {
        cellXOffL = fOffA.xE;
        cellYOffL = fOffA.yE + capped( yL, cellYL );
    }
    if( cellXOffL < 0 ) return;
    const int64 pxL = firstBeyond( cellXOffL, convStep.xE, poolSize.wE, patch.wE, sourceA.width );
    const int64 pyL = firstBeyond( cellYOffL, 1, poolSize.hE, patch.hE, sourceA.height );
    if( pyL == 0 || pxL < poolSize.wE )
        patchError( cellXOffL + capped( pyL == 0 ? 0 : pxL, convStep.xE ), cellYOffL, patch, nullptr, noKernelL, 0, sourceA );
    patchError( cellXOffL, cellYOffL + pyL, patch, nullptr, noKernelL, 0, sourceA );
}

// ================================================================ vin_ConvFields

template< class W >
void vin_ConvFields< W >::checkShared( vin_FieldCheck& checkA, const vin_ImageSize& positionsA, bool exactSumsA ) const
{
    checkA.nonNegative( "f bundle", fBundleE );
    checkA.nonNegative( "r bundle", rBundleE );
    checkA.nonNegative( "kernel size", kernelSizeE );
    checkA.nonNegative( "f area", fAreaE );
    checkA.nonNegative( "r area", rAreaE );
    const vin_ImageSize patchL = patchSize();
    if( patchL.wE < 0 )
    {
        if( fBundleE >= 0 && kernelSizeE.wE >= 0 && kernelSizeE.hE >= 0 )
            checkA.fail( "the patch (%lli x %i) is too large", int64( fBundleE ) * kernelSizeE.wE, kernelSizeE.hE );
    }
    else
    {
        if( exactSumsA ) vin_checkSumLength( checkA, "the patch length", patchL.area() );
        // The sums read the patch's length from each kernel.
        if( weightImageArrE.size() < rBundleE )
            checkA.fail( "%i weight images for %i kernels", weightImageArrE.size(), rBundleE );
        for( int32 kL = 0; kL < rBundleE && kL < weightImageArrE.size(); ++kL )
            if( weightImageArrE[ kL ].size() < patchL.area() )
                checkA.fail( "weight image %i holds %i values, the patch (%i x %i) %lli", kL, weightImageArrE[ kL ].size(),
                             patchL.wE, patchL.hE, patchL.area() );
    }
    const int64 widthL = int64( positionsA.wE ) * rBundleE;
    if( rAreaE.wE < widthL || rAreaE.hE < positionsA.hE )
        checkA.fail( "r area (%i x %i) does not hold the output (%lli x %i)", rAreaE.wE, rAreaE.hE, widthL, positionsA.hE );
}

template class vin_ConvFields< vin_ImageArr >;
template class vin_ConvFields< vin_Int8ImageArr >;
