/*
 * Runs 8-bit convolutions, plain or with max pooling, by copying input patches side by side and
 * summing them against all kernels a run at a time. Both fwdMap methods check the areas, take
 * working memory from the object stack through prepareWork, gather up to runPatches patches, call
 * sumRun and requantise the 32-bit sums to the output exponent. The convolution requantises each
 * run at once, while pooling first reduces the sums of a window to one maximum per kernel. The
 * kernel mode is derived from the fields, so assignments derive it anew.
 */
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

// Runs of bytes, as the patches' rows and bundles are: fixed-size copies
// for the common widths, overlapping ones for the others (a copy per run
// would cost more than the run).
// countA patches of W x rowsA values, their origins originStepA apart in an
// image of row stride strideA, one after the other from dstA.
template< int32 W >
void copyPatches( const int8* originA, int64 originStepA, int32 countA, int64 strideA, int32 rowsA, int8* dstA )
{
    // dstA runs on across rows and patches, so the patches end up packed: 3 patches of 8 x 2
    // values fill 48 bytes. W is a template argument so that each memcpy has a constant size.
    for( int32 jL = 0; jL < countA; ++jL, originA += originStepA )
    {
        const int8* fromL = originA;
        for( int32 rL = 0; rL < rowsA; ++rL, fromL += strideA, dstA += W ) std::memcpy( dstA, fromL, W );
    }
}

// Copies exactly countA bytes and never touches a byte beyond either run; a count of 0 copies
// nothing. The two runs must not overlap each other.
inline void copyRun( int8* dstA, const int8* srcA, int32 countA )
{
    if( countA >= 16 )
    {
        int32 iL = 0;
        for( ; countA - iL >= 16; iL += 16 ) std::memcpy( dstA + iL, srcA + iL, 16 );
        if( iL < countA ) std::memcpy( dstA + countA - 16, srcA + countA - 16, 16 );
    }
    else if( countA >= 8 )
    {
        // Two blocks of 8 cover 8 to 15 bytes: for 11 they are bytes 0 to 7 and 3 to 10.
        std::memcpy( dstA, srcA, 8 );
        std::memcpy( dstA + countA - 8, srcA + countA - 8, 8 );
    }
    else if( countA >= 4 )
    {
        // The same with blocks of 4: for 6 bytes they are 0 to 3 and 2 to 5.
        std::memcpy( dstA, srcA, 4 );
        std::memcpy( dstA + countA - 4, srcA + countA - 4, 4 );
    }
    else
    {
        for( int32 iL = 0; iL < countA; ++iL ) dstA[ iL ] = srcA[ iL ];
    }
}

// The plain windows of widthA x heightA values of countA patches, their
// origins originStepA apart inside an image of row stride strideA, into dstA,
// patch after patch and row after row (a run of patches is one block). Sizes
// come as values: byte stores may alias anything, and the loops would reload
// them after each one.
void copyPlainPatches( const int8* originA, int64 originStepA, int32 countA, int64 strideA, int32 widthA, int32 heightA,
                       int8* dstA )
{
    // The cases only choose a faster copy. A width without a case gives the same layout through
    // copyRun, so cases can be added or dropped freely.
    switch( widthA )
    {
    case 1: copyPatches< 1 >( originA, originStepA, countA, strideA, heightA, dstA ); return;
    case 2: copyPatches< 2 >( originA, originStepA, countA, strideA, heightA, dstA ); return;
    case 3: copyPatches< 3 >( originA, originStepA, countA, strideA, heightA, dstA ); return;
    case 4: copyPatches< 4 >( originA, originStepA, countA, strideA, heightA, dstA ); return;
    case 8: copyPatches< 8 >( originA, originStepA, countA, strideA, heightA, dstA ); return;
    case 16: copyPatches< 16 >( originA, originStepA, countA, strideA, heightA, dstA ); return;
    case 32: copyPatches< 32 >( originA, originStepA, countA, strideA, heightA, dstA ); return;
    case 48: copyPatches< 48 >( originA, originStepA, countA, strideA, heightA, dstA ); return;
    default:
        for( int32 jL = 0; jL < countA; ++jL, originA += originStepA )
        {
            const int8* fromL = originA;
            for( int32 rL = 0; rL < heightA; ++rL, fromL += strideA, dstA += widthA ) copyRun( dstA, fromL, widthA );
        }
    }
}

// The strided gather: kernel width bundles of bundleA values, spacing x
// bundles apart, from kernel height rows spacing y rows apart.
void copyGatheredPatch( const int8* originA, int64 strideA, const vin_ImageSize& kernelA, int32 bundleA,
                        const ets_Int2DVec& spacingA, int8* dstA )
{
    const int32 kernelWL = kernelA.wE, kernelHL = kernelA.hE;
    // Widened before multiplying, so that large images do not overflow 32 bits. With bundles of 8
    // values and an x spacing of 2, the bundles of a kernel row start 16 values apart, yet they
    // are stored without gaps.
    const int64 rowStepL = int64( spacingA.yE ) * strideA, bundleStepL = int64( spacingA.xE ) * bundleA;
    for( int32 rL = 0; rL < kernelHL; ++rL, originA += rowStepL )
        for( int32 cL = 0; cL < kernelWL; ++cL, dstA += bundleA ) copyRun( dstA, originA + cL * bundleStepL, bundleA );
}

// Patches are copied a run at a time before their sums are taken: the sums
// then read patches whose short rows were stored well before, not through
// the store buffer.
constexpr int32 runPatches = 32;

// The working memory of a pass, from the stack: the patches of a run; the
// sums of a run with each sum's shift beside it (a run of convolution
// outputs lies side by side and is requantised at once) and (pooling) the
// running maxima; the kernels prepared for the sums.
struct Work
{
    // The number of kernels, which is also the number of sums per patch: the sum of patch j and
    // kernel k lies at j * kernels + k.
    int32 kernels;
    int32* sums;
    int32* shifts;
    int32* maxima;
    const int8* patchRows[ runPatches ];
    vin_Int8Kernels sumKernels;

    // The const is there only for the sums call; the rows point into the writable patch image that
    // prepareWork took.
    int8* patch( int32 jA ) { return const_cast< int8* >( patchRows[ jA ] ); }
    // The sums of the first countA patches of the run.
    void sumRun( int32 countA )
    {
        // The kernels take at most vin_INT8_PATCHES patches per call, so a run is split into
        // groups and the last one may be smaller. Each group writes its sums behind those of the
        // group before.
        for( int32 jL = 0; jL < countA; jL += vin_INT8_PATCHES )
            sumKernels.sums( patchRows + jL, std::min( vin_INT8_PATCHES, countA - jL ), sums + int64( jL ) * kernels );
    }
};

// Work keeps bare pointers into objects taken from tempsA, so tempsA has to outlive it. lengthA is
// the number of values in a patch and kernelsA the number of weight images used.
void prepareWork( Work& workA, vin_StackTemps& tempsA, int32 lengthA, int32 kernelsA, const vin_Int8ImageArr& weightsA,
                  int32 rExpA, int32 fExpA, bool vectorA )
{
    workA.kernels = kernelsA;
    vin_Int8Image& patchesL = tempsA.take< vin_Int8Image >();
    patchesL.size( lengthA, runPatches );
    ebs_IntArr& intsL = tempsA.take< ebs_IntArr >();
    const int32 runL = kernelsA * runPatches;
    // One block serves three arrays. With 16 kernels a run has 16 * 32 = 512 sums, so the sums
    // take 0 to 511, the shifts 512 to 1023 and the maxima 1024 to 1039.
    intsL.size( 2 * runL + kernelsA );
    workA.sums = intsL.data();
    workA.shifts = workA.sums + runL;
    workA.maxima = workA.shifts + runL;
    for( int32 kL = 0; kL < kernelsA; ++kL )
    {
        const int32 shiftL = vin_requantShift( rExpA, fExpA, weightsA[ kL ].expE );
        // The shift depends on the kernel alone, through the exponent of its weights, but is
        // repeated for every patch so that sums and shifts can be walked with one index. With 3
        // kernels, patch 2 and kernel 1 use index 7 in both.
        for( int32 jL = 0; jL < runPatches; ++jL ) workA.shifts[ jL * kernelsA + kL ] = shiftL;
    }
    // The rows follow each other without gaps. copyPlainPatches depends on this when it writes a
    // whole run starting from the first row.
    for( int32 jL = 0; jL < runPatches; ++jL ) workA.patchRows[ jL ] = patchesL.data() + int64( jL ) * lengthA;
    // The vector kernels get an extra array of shorts from the stack as room for their prepared
    // form; the general ones get none.
    workA.sumKernels.prepare( weightsA.data(), kernelsA, lengthA, vectorA ? vin_VECTOR_KERNEL : vin_GENERAL_KERNEL,
                              vectorA ? &tempsA.take< ebs_ShortArr >() : nullptr );
}

} // namespace

// ================================================================ the shared part

template< class D, auto I >
vin_ConvInt8LayerBase< D, I >& vin_ConvInt8LayerBase< D, I >::operator=( const vin_ConvInt8LayerBase& layerA )
{
    // The source is checked before any field is overwritten.
    this->checkSource( static_cast< const D& >( layerA ) );
    vin_ConvFields::operator=( layerA );
    return *this;
}

template< class D, auto I >
bool vin_ConvInt8LayerBase< D, I >::vectorAllowed() const
{
    const vin_ImageSize patchL = patchSize();
    // The vector kernels need a patch that is one plain window and whose number of values is a
    // multiple of 16. A patch of 48 x 3 has 144 values and qualifies; one of 24 x 3 has 72 and
    // falls back to the general kernels.
    return static_cast< const D& >( *this ).plainPatch() && patchL.wE >= 0 && patchL.area() % 16 == 0;
}

template< class D, auto I >
void vin_ConvInt8LayerBase< D, I >::deriveValues()
{
    kernelModeE = vectorAllowed() ? vin_VECTOR_KERNEL : vin_GENERAL_KERNEL;
}

template< class D, auto I >
void vin_ConvInt8LayerBase< D, I >::checkInt8( vin_FieldCheck& checkA, const vin_ImageSize& positionsA, int64 extentWA,
                                               int64 extentHA ) const
{
    checkShared( checkA, positionsA, true );
    // The callers leave both extents at 0 when an earlier check failed, so no extent computed from
    // bad fields is reported on top of the first fault.
    if( extentWA > fAreaE.wE || extentHA > fAreaE.hE )
        checkA.fail( "the patches (%lli x %lli) do not lie inside the f area (%i x %i)", extentWA, extentHA, fAreaE.wE,
                     fAreaE.hE );
}

// The member templates are defined in this source file, so they have to be instantiated here for
// each layer class; a further class on this base needs its own line.
template class vin_ConvInt8LayerBase< vin_BundledConvInt8Layer, vin_ID_BUNDLED_CONV_INT8_LAYER >;
template class vin_ConvInt8LayerBase< vin_BundledConvPoolInt8Layer, vin_ID_BUNDLED_CONV_POOL_INT8_LAYER >;

// ================================================================ vin_BundledConvInt8Layer

vin_BundledConvInt8Layer& vin_BundledConvInt8Layer::operator=( const vin_BundledConvInt8Layer& layerA )
{
    vin_ConvInt8LayerBase::operator=( layerA );
    kernelSpacingE = layerA.kernelSpacingE;
    stepE = layerA.stepE;
    rSizeE = layerA.rSizeE;
    // Has to come last, because the kernel mode depends on the fields just copied.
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
    // The extents are only computed from fields that passed so far and from a patch width that is
    // not negative.
    if( !checkA.failed() && patchL.wE >= 0 )
    {
        const vin_ConvPatches patchesL{ fBundleE, kernelSizeE, patchL, plainPatch() ? nullptr : &kernelSpacingE, stepE, rSizeE };
        extentWL = patchesL.extentW();
        extentHL = patchesL.extentH();
    }
    checkInt8( checkA, rSizeE, extentWL, extentHL );
}

void vin_BundledConvInt8Layer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& fImgA,
                                       vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const
{
    // All checks come before the first write, so a pass they refuse leaves the output as it was.
    this->checkAtPass( vin_INT8_PASS );
    const vin_ImageSize patchL = patchSize();
    const bool plainL = plainPatch();
    const vin_ConvPatches patchesL{ fBundleE, kernelSizeE, patchL, plainL ? nullptr : &kernelSpacingE, stepE, rSizeE };
    patchesL.check( fOffA, sourceOf( fImgA ) );
    vin_checkArea( *this, "output", rOffA, int64( rSizeE.wE ) * rBundleE, rSizeE.hE, rImgA.width(), rImgA.height(),
                   vin_INT8_PASS );
    // Read before rImgA.expE is set: if input and output are the same image, the later assignment
    // would replace the input's exponent.
    const int32 fExpL = fImgA.expE;
    // An empty output still receives its exponent, but no working memory is taken.
    if( rSizeE.wE == 0 || rSizeE.hE == 0 || rBundleE == 0 )
    {
        rImgA.expE = rExpE;
        return;
    }

    vin_StackTemps tempsL( stackA );
    // From here on pixels are read through inL and not through fImgA, because the output is
    // written while input is still being read.
    const vin_Int8Image& inL = tempsL.inputOf( fImgA, rImgA );
    const int32 lengthL = int32( patchL.area() );
    Work workL;
    // The stored mode alone is not enough: the vector kernels also need the present fields to
    // allow them, so an outdated mode falls back to the general ones.
    prepareWork( workL, tempsL, lengthL, rBundleE, weightImageArrE, rExpE, fExpL,
                 kernelModeE == vin_VECTOR_KERNEL && vectorAllowed() );
    rImgA.expE = rExpE;
    // The x step counts bundles, the image counts values: a step of 2 with bundles of 16 moves 32
    // values. The x offsets, in contrast, are already in values.
    const int64 strideL = int64( stepE.xE ) * fBundleE;
    for( int32 yL = 0; yL < rSizeE.hE; ++yL )
    {
        const int8* rowL = inL.data() + ( fOffA.yE + int64( yL ) * stepE.yE ) * inL.width() + fOffA.xE;
        int8* outL = rImgA.row( rOffA.yE + yL ) + rOffA.xE;
        // A row of 70 positions is handled as runs of 32, 32 and 6.
        for( int32 xL = 0; xL < rSizeE.wE; xL += runPatches )
        {
            const int32 countL = std::min( runPatches, rSizeE.wE - xL );
            // Plain windows of a run go out as one block starting at the first patch row; spaced
            // kernels are gathered patch by patch, each into its own row.
            if( plainL )
                copyPlainPatches( rowL + xL * strideL, strideL, countL, inL.width(), patchL.wE, patchL.hE, workL.patch( 0 ) );
            else
                for( int32 jL = 0; jL < countL; ++jL )
                    copyGatheredPatch( rowL + ( xL + jL ) * strideL, inL.width(), kernelSizeE, fBundleE, kernelSpacingE,
                                       workL.patch( jL ) );
            workL.sumRun( countL );
            // The sums lie patch after patch with one value per kernel, which is also the layout
            // of an output row, so one call covers the run. With 16 kernels, position 32 starts at
            // value 512.
            vin_requantize( workL.sums, workL.shifts, countL * rBundleE, outL + int64( xL ) * rBundleE );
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
    // There is no kernel spacing here: the pooling pass copies its patches as plain windows only.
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
    checkInt8( checkA, poolStepsE, extentWL, extentHL );
}

void vin_BundledConvPoolInt8Layer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& fImgA,
                                           vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const
{
    this->checkAtPass( vin_INT8_PASS );
    const vin_ImageSize patchL = patchSize();
    const vin_PoolPatches patchesL{ patchL, convStepE, poolSizeE, poolStepsE };
    patchesL.check( fOffA, sourceOf( fImgA ) );
    vin_checkArea( *this, "output", rOffA, int64( poolStepsE.wE ) * rBundleE, poolStepsE.hE, rImgA.width(),
                   rImgA.height(), vin_INT8_PASS );
    // Kept for the shifts before the output's exponent is set, as the two images may be one.
    const int32 fExpL = fImgA.expE;
    if( poolStepsE.wE == 0 || poolStepsE.hE == 0 || rBundleE == 0 )
    {
        rImgA.expE = rExpE;
        return;
    }

    vin_StackTemps tempsL( stackA );
    const vin_Int8Image& inL = tempsL.inputOf( fImgA, rImgA );
    const int32 lengthL = int32( patchL.area() );
    Work workL;
    prepareWork( workL, tempsL, lengthL, rBundleE, weightImageArrE, rExpE, fExpL,
                 kernelModeE == vin_VECTOR_KERNEL && vectorAllowed() );
    rImgA.expE = rExpE;
    for( int32 yL = 0; yL < poolStepsE.hE; ++yL )
    {
        int8* outL = rImgA.row( rOffA.yE + yL ) + rOffA.xE;
        for( int32 xL = 0; xL < poolStepsE.wE; ++xL )
        {
            // The lowest possible value, so that the first sum of each kernel always replaces it.
            std::fill( workL.maxima, workL.maxima + rBundleE, INT32_MIN );
            // Neighbouring cells are a whole pooling window apart. The x step counts values here,
            // with no factor for the bundle: a pool width of 2 and an x step of 16 put cell 3 at
            // value 96.
            const int8* cellL = inL.data() + ( fOffA.yE + int64( poolSizeE.hE ) * convStepE.yE * yL ) * inL.width() +
                                fOffA.xE + int64( poolSizeE.wE ) * convStepE.xE * xL;
            // The window's patches in order, rows first, a run at a time.
            int32 countL = 0;
            // Sums the patches collected so far, folds them into the maxima and empties the run.
            // It works on the enclosing countL by reference, so the next patch goes to row 0
            // again.
            const auto flushL = [ & ] {
                workL.sumRun( countL );
                for( int32 jL = 0; jL < countL; ++jL )
                {
                    const int32* sumL = workL.sums + jL * rBundleE;
                    // The maximum is taken over the raw sums. A kernel has the same shift for
                    // every patch, so its sums can be compared before requantising, which is then
                    // needed once per cell and not once per patch.
                    for( int32 kL = 0; kL < rBundleE; ++kL ) workL.maxima[ kL ] = std::max( workL.maxima[ kL ], sumL[ kL ] );
                }
                countL = 0;
            };
            for( int32 pyL = 0; pyL < poolSizeE.hE; ++pyL )
                for( int32 pxL = 0; pxL < poolSizeE.wE; ++pxL )
                {
                    copyPlainPatches( cellL + int64( pyL ) * inL.width() + int64( pxL ) * convStepE.xE, 0, 1, inL.width(),
                                      patchL.wE, patchL.hE, workL.patch( countL ) );
                    // A window may hold more patches than a run: 6 x 6 gives 36, so 32 are flushed
                    // here and 4 after the loops.
                    if( ++countL == runPatches ) flushL();
                }
            // The test skips an empty run, which occurs when the number of patches is a multiple
            // of 32.
            if( countL > 0 ) flushL();
            // Only the first rBundleE shifts are used, those of patch 0, since a cell has just one
            // value per kernel.
            vin_requantize( workL.maxima, workL.shifts, rBundleE, outL + int64( xL ) * rBundleE );
        }
    }
}
