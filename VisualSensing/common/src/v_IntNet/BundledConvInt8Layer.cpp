#include "v_IntNet/BundledConvInt8Layer.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Basic/TypedArr.h"
#include "v_IntNet/ConvGeometry.h"

namespace
{

// The 8-bit images' window copies sign the errors of the patches.
vin_PatchSource sourceOf( const vin_Int8Image& imageA )
{
    return { imageA.width(), imageA.height(),
             "void vin_Int8Image::getSubImage( const vin_Offset& offsetA, const vin_ImageSize& sizeA, vin_Int8Image& imageA ) "
             "const",
             "void vin_Int8Image::getSubImage( const vin_Offset& offsetA, const ets_Int2DVec& stepA, const vin_ImageSize& "
             "sizeA, int32 xBundleA, vin_Int8Image& imageA ) const" };
}

// Short runs of bytes, as the patches' rows are, without a call per run.
inline void copyRun( int8* dstA, const int8* srcA, int32 countA )
{
    int32 iL = 0;
    for( ; countA - iL >= 16; iL += 16 ) std::memcpy( dstA + iL, srcA + iL, 16 );
    if( countA - iL >= 8 )
    {
        std::memcpy( dstA + iL, srcA + iL, 8 );
        iL += 8;
    }
    if( countA - iL >= 4 )
    {
        std::memcpy( dstA + iL, srcA + iL, 4 );
        iL += 4;
    }
    for( ; iL < countA; ++iL ) dstA[ iL ] = srcA[ iL ];
}

// The plain window of patchA at originA (inside the image) into dstA, row
// after row.
void copyPlainPatch( const vin_Int8Image& imageA, const int8* originA, const vin_ImageSize& patchA, int8* dstA )
{
    for( int32 rL = 0; rL < patchA.hE; ++rL ) copyRun( dstA + int64( rL ) * patchA.wE, originA + int64( rL ) * imageA.width(), patchA.wE );
}

// The strided gather: kernelA.w bundles of bundleA values, spacingA.x
// bundles apart, from kernelA.h rows spacingA.y rows apart.
void copyGatheredPatch( const vin_Int8Image& imageA, const int8* originA, const vin_ImageSize& kernelA, int32 bundleA,
                    const ets_Int2DVec& spacingA, int8* dstA )
{
    for( int32 rL = 0; rL < kernelA.hE; ++rL )
    {
        const int8* rowL = originA + int64( rL ) * spacingA.yE * imageA.width();
        for( int32 cL = 0; cL < kernelA.wE; ++cL, dstA += bundleA )
            copyRun( dstA, rowL + int64( cL ) * spacingA.xE * bundleA, bundleA );
    }
}

// The working memory of a pass, from the stack: the patches of a batch of
// origins, and the sums of a batch, the kernels' shifts and (pooling) the
// running maxima.
struct Work
{
    vin_Int8Image* patches;
    int32* sums;
    int32* shifts;
    int32* maxima;
    const int8* patchRows[ vin_INT8_PATCHES ];
};

Work workOf( vin_StackTemps& tempsA, int32 lengthA, int32 kernelsA, const vin_Int8ImageArr& weightsA, int32 rExpA,
             int32 fExpA )
{
    Work workL;
    workL.patches = &tempsA.take< vin_Int8Image >();
    workL.patches->size( lengthA, vin_INT8_PATCHES );
    ebs_IntArr& intsL = tempsA.take< ebs_IntArr >();
    intsL.size( kernelsA * ( vin_INT8_PATCHES + 2 ) );
    workL.sums = intsL.data();
    workL.shifts = workL.sums + kernelsA * vin_INT8_PATCHES;
    workL.maxima = workL.shifts + kernelsA;
    for( int32 kL = 0; kL < kernelsA; ++kL ) workL.shifts[ kL ] = vin_requantShift( rExpA, fExpA, weightsA[ kL ].expE );
    for( int32 jL = 0; jL < vin_INT8_PATCHES; ++jL ) workL.patchRows[ jL ] = workL.patches->data() + int64( jL ) * lengthA;
    return workL;
}

int8* patchRow( Work& workA, int32 jA )
{
    return const_cast< int8* >( workA.patchRows[ jA ] );
}

void sumBatch( Work& workA, int32 countA, const vin_Int8ImageArr& weightsA, int32 kernelsA, int32 lengthA, bool vectorA )
{
    if( vectorA )
        vin_int8VectorSums( workA.patchRows, countA, weightsA.data(), kernelsA, lengthA, workA.sums );
    else
        vin_int8GeneralSums( workA.patchRows, countA, weightsA.data(), kernelsA, lengthA, workA.sums );
}

} // namespace

// ================================================================ the shared part

template< class D, auto I >
vin_ConvInt8LayerBase< D, I >& vin_ConvInt8LayerBase< D, I >::operator=( const vin_ConvInt8LayerBase& layerA )
{
    vin_FieldCheck checkL;
    static_cast< const D& >( layerA ).checkFields( checkL );
    vin_refuseFields( checkL, vin_AT_ASSIGNMENT, *this );
    rExpE = layerA.rExpE;
    fBundleE = layerA.fBundleE;
    rBundleE = layerA.rBundleE;
    kernelSizeE = layerA.kernelSizeE;
    fAreaE = layerA.fAreaE;
    rAreaE = layerA.rAreaE;
    weightImageArrE = layerA.weightImageArrE;
    return *this;
}

template< class D, auto I >
vin_ImageSize vin_ConvInt8LayerBase< D, I >::patchSize() const
{
    return vin_patchOf( fBundleE, kernelSizeE );
}

template< class D, auto I >
bool vin_ConvInt8LayerBase< D, I >::vectorAllowed() const
{
    const vin_ImageSize patchL = patchSize();
    return static_cast< const D& >( *this ).plainPatch() && patchL.wE >= 0 && patchL.area() % 16 == 0;
}

template< class D, auto I >
void vin_ConvInt8LayerBase< D, I >::deriveValues()
{
    kernelModeE = vectorAllowed() ? vin_VECTOR_KERNEL : vin_GENERAL_KERNEL;
}

template< class D, auto I >
void vin_ConvInt8LayerBase< D, I >::checkShared( vin_FieldCheck& checkA, const vin_ImageSize& positionsA, int64 extentWA,
                                                 int64 extentHA ) const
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
        return;
    }
    vin_checkSumLength( checkA, "the patch length", patchL.area() );
    // The sums read the patch's length from each kernel.
    if( weightImageArrE.size() < rBundleE ) checkA.fail( "%i weight images for %i kernels", weightImageArrE.size(), rBundleE );
    for( int32 kL = 0; kL < rBundleE && kL < weightImageArrE.size(); ++kL )
        if( weightImageArrE[ kL ].size() < patchL.area() )
            checkA.fail( "weight image %i holds %i values, the patch (%i x %i) %lli", kL, weightImageArrE[ kL ].size(),
                         patchL.wE, patchL.hE, patchL.area() );
    const int64 widthL = int64( positionsA.wE ) * rBundleE;
    if( rAreaE.wE < widthL || rAreaE.hE < positionsA.hE )
        checkA.fail( "r area (%i x %i) does not hold the output (%lli x %i)", rAreaE.wE, rAreaE.hE, widthL, positionsA.hE );
    if( extentWA > fAreaE.wE || extentHA > fAreaE.hE )
        checkA.fail( "the patches (%lli x %lli) do not lie inside the f area (%i x %i)", extentWA, extentHA, fAreaE.wE,
                     fAreaE.hE );
}

template< class D, auto I >
esm_OutStream& vin_ConvInt8LayerBase< D, I >::write( esm_OutStream& outA ) const
{
    vin_writeLayer( outA, static_cast< const D& >( *this ) );
    return outA;
}

template< class D, auto I >
esm_InStream& vin_ConvInt8LayerBase< D, I >::read( esm_InStream& inA )
{
    vin_readLayer( inA, static_cast< D& >( *this ) );
    return inA;
}

template class vin_ConvInt8LayerBase< vin_BundledConvInt8Layer, vin_ID_BUNDLED_CONV_INT8_LAYER >;
template class vin_ConvInt8LayerBase< vin_BundledConvPoolInt8Layer, vin_ID_BUNDLED_CONV_POOL_INT8_LAYER >;

// ================================================================ vin_BundledConvInt8Layer

vin_BundledConvInt8Layer& vin_BundledConvInt8Layer::operator=( const vin_BundledConvInt8Layer& layerA )
{
    vin_ConvInt8LayerBase::operator=( layerA );
    kernelSpacingE = layerA.kernelSpacingE;
    stepE = layerA.stepE;
    rSizeE = layerA.rSizeE;
    deriveValues();
    return *this;
}

std::array< vin_Field, 10 > vin_BundledConvInt8Layer::fields()
{
    return { vin_Field( "r exp", "r exp =            ", rExpE ),
             vin_Field( "f bundle", "f bundle =         ", fBundleE ),
             vin_Field( "r bundle", "r bundle =         ", rBundleE ),
             vin_Field( "kernel size", "kernel size =      ", kernelSizeE ),
             vin_Field( "kernel spacing", "kernel spacing =   ", kernelSpacingE ),
             vin_Field( "f area", "f area =           ", fAreaE ),
             vin_Field( "step", "step =             ", stepE ),
             vin_Field( "r size", "r size =           ", rSizeE ),
             vin_Field( "r area", "r area =           ", rAreaE ),
             vin_Field( "weight image arr", "weight image arr = ", weightImageArrE ) };
}

void vin_BundledConvInt8Layer::checkFields( vin_FieldCheck& checkA ) const
{
    checkA.nonNegative( "kernel spacing", kernelSpacingE );
    checkA.nonNegative( "step", stepE );
    checkA.nonNegative( "r size", rSizeE );
    int64 extentWL = 0, extentHL = 0;
    const vin_ImageSize patchL = patchSize();
    if( !checkA.failed() && patchL.wE >= 0 )
    {
        const vin_ConvPatches patchesL{ fBundleE, kernelSizeE, patchL, plainPatch() ? nullptr : &kernelSpacingE, stepE, rSizeE };
        extentWL = patchesL.extentW();
        extentHL = patchesL.extentH();
    }
    checkShared( checkA, rSizeE, extentWL, extentHL );
}

void vin_BundledConvInt8Layer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& fImgA,
                                       vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const
{
    vin_FieldCheck checkL;
    checkFields( checkL );
    vin_refuseFields( checkL, vin_AT_FORWARD_PASS, *this, nullptr, vin_INT8_PASS );
    const vin_ImageSize patchL = patchSize();
    const bool plainL = plainPatch();
    const vin_ConvPatches patchesL{ fBundleE, kernelSizeE, patchL, plainL ? nullptr : &kernelSpacingE, stepE, rSizeE };
    patchesL.check( fOffA, sourceOf( fImgA ) );
    vin_checkArea( *this, "output", rOffA, int64( rSizeE.wE ) * rBundleE, rSizeE.hE, rImgA.width(), rImgA.height(),
                   vin_INT8_PASS );
    const int32 fExpL = fImgA.expE;
    if( rSizeE.wE == 0 || rSizeE.hE == 0 || rBundleE == 0 )
    {
        rImgA.expE = rExpE;
        return;
    }

    vin_StackTemps tempsL( stackA );
    const vin_Int8Image& inL = tempsL.inputOf( fImgA, rImgA );
    const int32 lengthL = int32( patchL.area() );
    Work workL = workOf( tempsL, lengthL, rBundleE, weightImageArrE, rExpE, fExpL );
    rImgA.expE = rExpE;
    const bool vectorL = kernelModeE == vin_VECTOR_KERNEL && vectorAllowed();
    const int64 strideL = int64( stepE.xE ) * fBundleE;
    for( int32 yL = 0; yL < rSizeE.hE; ++yL )
    {
        const int8* rowL = inL.data() + ( fOffA.yE + int64( yL ) * stepE.yE ) * inL.width() + fOffA.xE;
        int8* outL = rImgA.row( rOffA.yE + yL ) + rOffA.xE;
        for( int32 xL = 0; xL < rSizeE.wE; xL += vin_INT8_PATCHES )
        {
            const int32 countL = std::min( vin_INT8_PATCHES, rSizeE.wE - xL );
            for( int32 jL = 0; jL < countL; ++jL )
            {
                const int8* originL = rowL + ( xL + jL ) * strideL;
                if( plainL )
                    copyPlainPatch( inL, originL, patchL, patchRow( workL, jL ) );
                else
                    copyGatheredPatch( inL, originL, kernelSizeE, fBundleE, kernelSpacingE, patchRow( workL, jL ) );
            }
            sumBatch( workL, countL, weightImageArrE, rBundleE, lengthL, vectorL );
            for( int32 jL = 0; jL < countL; ++jL )
                vin_requantize( workL.sums + jL * rBundleE, workL.shifts, rBundleE, outL + int64( xL + jL ) * rBundleE );
        }
    }
}

// ================================================================ vin_BundledConvPoolInt8Layer

vin_BundledConvPoolInt8Layer& vin_BundledConvPoolInt8Layer::operator=( const vin_BundledConvPoolInt8Layer& layerA )
{
    vin_ConvInt8LayerBase::operator=( layerA );
    convStepE = layerA.convStepE;
    poolSizeE = layerA.poolSizeE;
    poolStepsE = layerA.poolStepsE;
    deriveValues();
    return *this;
}

std::array< vin_Field, 10 > vin_BundledConvPoolInt8Layer::fields()
{
    return { vin_Field( "r exp", "r exp =            ", rExpE ),
             vin_Field( "f bundle", "f bundle =         ", fBundleE ),
             vin_Field( "r bundle", "r bundle =         ", rBundleE ),
             vin_Field( "kernel size", "kernel size =      ", kernelSizeE ),
             vin_Field( "f area", "f area =           ", fAreaE ),
             vin_Field( "conv step", "conv step =        ", convStepE ),
             vin_Field( "pool size", "pool size =        ", poolSizeE ),
             vin_Field( "pool steps", "pool steps =       ", poolStepsE ),
             vin_Field( "r area", "r area =           ", rAreaE ),
             vin_Field( "weight image arr", "weight image arr = ", weightImageArrE ) };
}

void vin_BundledConvPoolInt8Layer::checkFields( vin_FieldCheck& checkA ) const
{
    checkA.nonNegative( "conv step", convStepE );
    checkA.nonNegative( "pool size", poolSizeE );
    checkA.nonNegative( "pool steps", poolStepsE );
    int64 extentWL = 0, extentHL = 0;
    const vin_ImageSize patchL = patchSize();
    if( !checkA.failed() && patchL.wE >= 0 )
    {
        const vin_PoolPatches patchesL{ patchL, convStepE, poolSizeE, poolStepsE };
        extentWL = patchesL.extentW();
        extentHL = patchesL.extentH();
    }
    checkShared( checkA, poolStepsE, extentWL, extentHL );
}

void vin_BundledConvPoolInt8Layer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& fImgA,
                                           vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const
{
    vin_FieldCheck checkL;
    checkFields( checkL );
    vin_refuseFields( checkL, vin_AT_FORWARD_PASS, *this, nullptr, vin_INT8_PASS );
    const vin_ImageSize patchL = patchSize();
    const vin_PoolPatches patchesL{ patchL, convStepE, poolSizeE, poolStepsE };
    patchesL.check( fOffA, sourceOf( fImgA ) );
    vin_checkArea( *this, "output", rOffA, int64( poolStepsE.wE ) * rBundleE, poolStepsE.hE, rImgA.width(),
                   rImgA.height(), vin_INT8_PASS );
    const int32 fExpL = fImgA.expE;
    if( poolStepsE.wE == 0 || poolStepsE.hE == 0 || rBundleE == 0 )
    {
        rImgA.expE = rExpE;
        return;
    }

    vin_StackTemps tempsL( stackA );
    const vin_Int8Image& inL = tempsL.inputOf( fImgA, rImgA );
    const int32 lengthL = int32( patchL.area() );
    Work workL = workOf( tempsL, lengthL, rBundleE, weightImageArrE, rExpE, fExpL );
    rImgA.expE = rExpE;
    const bool vectorL = kernelModeE == vin_VECTOR_KERNEL && vectorAllowed();
    for( int32 yL = 0; yL < poolStepsE.hE; ++yL )
    {
        int8* outL = rImgA.row( rOffA.yE + yL ) + rOffA.xE;
        for( int32 xL = 0; xL < poolStepsE.wE; ++xL )
        {
            std::fill( workL.maxima, workL.maxima + rBundleE, INT32_MIN );
            const int8* cellL = inL.data() + ( fOffA.yE + int64( poolSizeE.hE ) * convStepE.yE * yL ) * inL.width() +
                                fOffA.xE + int64( poolSizeE.wE ) * convStepE.xE * xL;
            // The window's patches in order, rows first, a batch at a time.
            int32 countL = 0;
            const auto flushL = [ & ] {
                sumBatch( workL, countL, weightImageArrE, rBundleE, lengthL, vectorL );
                for( int32 jL = 0; jL < countL; ++jL )
                {
                    const int32* sumL = workL.sums + jL * rBundleE;
                    for( int32 kL = 0; kL < rBundleE; ++kL ) workL.maxima[ kL ] = std::max( workL.maxima[ kL ], sumL[ kL ] );
                }
                countL = 0;
            };
            for( int32 pyL = 0; pyL < poolSizeE.hE; ++pyL )
                for( int32 pxL = 0; pxL < poolSizeE.wE; ++pxL )
                {
                    copyPlainPatch( inL, cellL + int64( pyL ) * inL.width() + int64( pxL ) * convStepE.xE, patchL,
                                patchRow( workL, countL ) );
                    if( ++countL == vin_INT8_PATCHES ) flushL();
                }
            if( countL > 0 ) flushL();
            vin_requantize( workL.maxima, workL.shifts, rBundleE, outL + int64( xL ) * rBundleE );
        }
    }
}
