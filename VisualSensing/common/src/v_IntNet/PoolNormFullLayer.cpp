/*
 * Holds the float passes of max pooling, bundle normalisation and the fully connected layer,
 * together with the field lists and checks that the first two share with their 8-bit twins. A
 * layer's fields are tested for consistency on their own, and each pass then tests the windows it
 * will touch against the actual images. A pass that writes into the image it reads works from a
 * copy where overwriting would disturb later reads. Each layer can also build its 8-bit twin by
 * handing over its fields, with the weights quantised where there are any.
 */
#include "v_IntNet/PoolNormFullLayer.h"

#include <algorithm>
#include <cmath>

#include "Basic/Dot.h"
#include "v_IntNet/ConvGeometry.h"
#include "v_IntNet/PoolNormFullInt8Layer.h"

namespace
{

// The input of a pass as it is read: a copy when the pass writes into the
// image it reads.
const vin_Image& inputOf( const vin_Image& fImgA, const vin_Image& rImgA, vin_Image& copyA )
{
    // Only the same image object counts as in place. The copy belongs to the caller and must live
    // as long as the returned reference is used.
    if( &fImgA != &rImgA ) return fImgA;
    copyA = fImgA;
    return copyA;
}

} // namespace

// ================================================================ vin_MaxPoolFields

std::array< vin_Field, 6 > vin_MaxPoolFields::fields()
{
    // Both the float and the 8-bit pooling layer use this list, so a changed label or order alters
    // the stored form of both.
    return { vin_Field( "f bundle", "f bundle =  ", fBundleE ),   vin_Field( "f area", "f area =    ", fAreaE ),
             vin_Field( "pool area", "pool area = ", poolAreaE ), vin_Field( "step", "step =      ", stepE ),
             vin_Field( "r area", "r area =    ", rAreaE ),       vin_Field( "steps", "steps =     ", stepsE ) };
}

int64 vin_MaxPoolFields::extentW() const
{
    // Without a step, a pool area or a bundle no window exists, so the extent is 0 and fits into
    // any f area.
    if( stepsE.wE <= 0 || stepsE.hE <= 0 || poolAreaE.wE <= 0 || poolAreaE.hE <= 0 || fBundleE <= 0 ) return 0;
    // The last window's start plus one window's width, in elements: 3 steps of 2 bundles with a
    // pool width of 2 and a bundle of 4 give 2 * 8 + 2 * 4 = 24.
    return vin_cappedProduct( stepsE.wE - 1, vin_cappedProduct( stepE.xE, fBundleE ) ) +
           vin_cappedProduct( poolAreaE.wE, fBundleE );
}

int64 vin_MaxPoolFields::extentH() const
{
    if( stepsE.wE <= 0 || stepsE.hE <= 0 || poolAreaE.wE <= 0 || poolAreaE.hE <= 0 || fBundleE <= 0 ) return 0;
    // Bundles lie along x only, so the bundle size plays no part here: 3 steps of 2 rows with a
    // pool height of 2 give 2 * 2 + 2 = 6 rows.
    return vin_cappedProduct( stepsE.hE - 1, stepE.yE ) + poolAreaE.hE;
}

void vin_MaxPoolFields::checkFields( vin_FieldCheck& checkA ) const
{
    checkA.nonNegative( "f bundle", fBundleE );
    checkA.nonNegative( "f area", fAreaE );
    checkA.nonNegative( "pool area", poolAreaE );
    checkA.nonNegative( "step", stepE );
    checkA.nonNegative( "r area", rAreaE );
    checkA.nonNegative( "steps", stepsE );
    // The extents treat a negative size as no window at all, so the comparisons below mean
    // something only for non-negative fields.
    if( checkA.failed() ) return;
    if( extentW() > fAreaE.wE || extentH() > fAreaE.hE )
        checkA.fail( "the windows (%lli x %lli) do not lie inside the f area (%i x %i)", extentW(), extentH(), fAreaE.wE,
                     fAreaE.hE );
    // The r area may be larger than the output but not smaller. The product is formed in 64 bits,
    // as two valid int32 factors can overflow.
    const int64 widthL = int64( stepsE.wE ) * fBundleE;
    if( rAreaE.wE < widthL || rAreaE.hE < stepsE.hE )
        checkA.fail( "r area (%i x %i) does not hold the output (%lli x %i)", rAreaE.wE, rAreaE.hE, widthL, stepsE.hE );
}

void vin_MaxPoolFields::checkPass( const ebs_Object& layerA, const vin_Offset& fOffA, const vin_Offset& rOffA,
                                   const vin_ImageSize& fImgA, const vin_ImageSize& rImgA, const char* passA ) const
{
    // Tests the elements actually read rather than the whole f area, so an input smaller than the
    // f area is accepted as long as all windows fit.
    vin_checkArea( layerA, "input", fOffA, extentW(), extentH(), fImgA.wE, fImgA.hE, passA );
    vin_checkArea( layerA, "output", rOffA, int64( stepsE.wE ) * fBundleE, stepsE.hE, rImgA.wE, rImgA.hE, passA );
}

// ================================================================ vin_NormFields

std::array< vin_Field, 4 > vin_NormFields::fields()
{
    return { vin_Field( "r area", "r area =    ", rAreaE ), vin_Field( "f bundle", "f bundle =  ", fBundleE ),
             vin_Field( "ground", "ground =    ", groundE ), vin_Field( "x bundles", "x bundles = ", xBundlesE ) };
}

void vin_NormFields::checkFields( vin_FieldCheck& checkA ) const
{
    checkA.nonNegative( "r area", rAreaE );
    checkA.nonNegative( "f bundle", fBundleE );
    checkA.nonNegative( "x bundles", xBundlesE );
    // Only an upper bound: values of a row beyond the last bundle are allowed, and a pass leaves
    // them unwritten.
    if( !checkA.failed() && rowValues() > rAreaE.wE )
        checkA.fail( "a row of %i bundles of %i values does not fit the r area (%i x %i)", xBundlesE, fBundleE, rAreaE.wE,
                     rAreaE.hE );
}

void vin_NormFields::checkPass( const ebs_Object& layerA, const vin_Offset& fOffA, const vin_Offset& rOffA,
                                const vin_ImageSize& fImgA, const vin_ImageSize& rImgA, const char* passA ) const
{
    // Normalisation keeps the geometry, so input and output are tested for the same size, each at
    // its own offset.
    vin_checkArea( layerA, "input", fOffA, rowValues(), rAreaE.hE, fImgA.wE, fImgA.hE, passA );
    vin_checkArea( layerA, "output", rOffA, rowValues(), rAreaE.hE, rImgA.wE, rImgA.hE, passA );
}

// ================================================================ vin_BundledMaxPoolLayer

vin_BundledMaxPoolLayer& vin_BundledMaxPoolLayer::operator=( const vin_BundledMaxPoolLayer& layerA )
{
    checkSource( layerA );
    vin_MaxPoolFields::operator=( layerA );
    return *this;
}

void vin_BundledMaxPoolLayer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA,
                                      vin_Image& rImgA ) const
{
    this->checkAtPass( vin_FLOAT_PASS );
    checkPass( *this, fOffA, rOffA, fImgA.imageSize(), rImgA.imageSize(), vin_FLOAT_PASS );
    vin_Image copyL;
    const vin_Image& inL = inputOf( fImgA, rImgA, copyL );
    const int32 bL = fBundleE;
    // Neighbouring elements of one channel lie a bundle apart. With a bundle of 4 and a pool width
    // of 2, channel 1 of the first window compares elements 1 and 5.
    const ets_Int2DVec strideL( bL, 1 );
    for( int32 yL = 0; yL < stepsE.hE; ++yL )
    {
        float* outL = rImgA.row( rOffA.yE + yL ) + rOffA.xE;
        for( int32 xL = 0; xL < stepsE.wE; ++xL )
        {
            // The products are formed in 64 bits before narrowing. In x a step moves by whole
            // bundles, so adding the channel index below stays on the same channel.
            const int32 pxL = int32( fOffA.xE + int64( bL ) * stepE.xE * xL ), pyL = int32( fOffA.yE + int64( stepE.yE ) * yL );
            for( int32 kL = 0; kL < bL; ++kL )
                outL[ int64( xL ) * bL + kL ] = inL.maxAt( vin_Offset( pxL + kL, pyL ), strideL, poolAreaE );
        }
    }
}

ebs_ObjectRef vin_BundledMaxPoolLayer::convertToInt8() const
{
    return vin_convertedTwin< vin_BundledMaxPoolInt8Layer >( *this, [ this ]( vin_BundledMaxPoolInt8Layer& twinA ) {
        // Pooling has no weights and the 8-bit pass hands on its input's exponent, so the fields
        // carry over without any quantising.
        static_cast< vin_MaxPoolFields& >( twinA ) = *this;
        twinA.fAreaE = fArea();
        twinA.rAreaE = rArea();
    } );
}

// ================================================================ vin_BundledNormLayer

vin_BundledNormLayer& vin_BundledNormLayer::operator=( const vin_BundledNormLayer& layerA )
{
    checkSource( layerA );
    vin_NormFields::operator=( layerA );
    return *this;
}

void vin_BundledNormLayer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA,
                                   vin_Image& rImgA ) const
{
    this->checkAtPass( vin_FLOAT_PASS );
    checkPass( *this, fOffA, rOffA, fImgA.imageSize(), rImgA.imageSize(), vin_FLOAT_PASS );
    // Bundle by bundle, read before written: in place where both offsets
    // agree, else from a copy.
    vin_Image copyL;
    // With shifted offsets in one image, the output of one bundle could overwrite the input of the
    // next. With equal offsets each bundle replaces only itself.
    const vin_Image& inL = fOffA.xE == rOffA.xE && fOffA.yE == rOffA.yE ? fImgA : inputOf( fImgA, rImgA, copyL );
    const int32 bL = fBundleE;
    for( int32 yL = 0; yL < rAreaE.hE && bL > 0; ++yL )
    {
        const float* fromL = inL.row( fOffA.yE + yL ) + fOffA.xE;
        float* toL = rImgA.row( rOffA.yE + yL ) + rOffA.xE;
        for( int32 jL = 0; jL < xBundlesE; ++jL, fromL += bL, toL += bL )
        {
            float sL = 0.0f;
            for( int32 kL = 0; kL < bL; ++kL ) sL = sL + fromL[ kL ] * fromL[ kL ];
            // A positive ground keeps the root above zero, so that a bundle of zeros yields zeros.
            sL = sL + groundE;
            // For the bundle (3, 4) and ground 0 the sum is 25 and the factor 0.2, giving 0.6 and
            // 0.8. The root and the division run in double and are rounded once to float.
            const float fL = float( 1.0 / std::sqrt( double( sL ) ) );
            for( int32 kL = 0; kL < bL; ++kL ) toL[ kL ] = fromL[ kL ] * fL;
        }
    }
}

ebs_ObjectRef vin_BundledNormLayer::convertToInt8() const
{
    return vin_convertedTwin< vin_BundledNormInt8Layer >( *this, [ this ]( vin_BundledNormInt8Layer& twinA ) {
        // The ground carries over unscaled, because the 8-bit pass multiplies its integer sum of
        // squares by 2^(2e) and so compares it on the same real scale.
        static_cast< vin_NormFields& >( twinA ) = *this;
        twinA.rAreaE = rArea();
    } );
}

// ================================================================ vin_FullLayer

vin_FullLayer& vin_FullLayer::operator=( const vin_FullLayer& layerA )
{
    checkSource( layerA );
    fAreaE = layerA.fAreaE;
    rAreaE = layerA.rAreaE;
    weightImageArrE = layerA.weightImageArrE;
    gradImageArrE = layerA.gradImageArrE;
    // The float pass does not use this exponent. It is kept for the 8-bit twin, whose outputs take
    // it.
    rExpE = layerA.rExpE;
    return *this;
}

std::array< vin_Field, 5 > vin_FullLayer::fields()
{
    return { vin_Field( "f area", "f area =           ", fAreaE ),
             vin_Field( "r area", "r area =           ", rAreaE ),
             vin_Field( "weight image arr", "weight image arr = ", weightImageArrE ),
             vin_Field( "grad image arr", "grad image arr =   ", gradImageArrE ),
             vin_Field( "r exp", "r exp =            ", rExpE ) };
}

void vin_FullLayer::checkFields( vin_FieldCheck& checkA ) const
{
    checkA.nonNegative( "f area", fAreaE );
    checkA.nonNegative( "r area", rAreaE );
    if( checkA.failed() ) return;
    const int64 outputsL = rAreaE.area();
    if( weightImageArrE.size() < outputsL )
        checkA.fail( "%i weight images for %lli outputs", weightImageArrE.size(), outputsL );
    // Stops at the shorter count, so that a missing image is reported above and not accessed here.
    for( int32 iL = 0; iL < outputsL && iL < weightImageArrE.size(); ++iL )
    {
        const vin_Image& weightsL = weightImageArrE[ iL ];
        // A weight image may be smaller than the f area and then weighs only the part next to the
        // offset. The 8-bit twin is stricter and needs at least as many elements as the f area
        // has.
        if( weightsL.width() > fAreaE.wE || weightsL.height() > fAreaE.hE )
            checkA.fail( "weight image %i (%i x %i) does not lie inside the f area (%i x %i)", iL, weightsL.width(),
                         weightsL.height(), fAreaE.wE, fAreaE.hE );
    }
}

void vin_FullLayer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA,
                            vin_Image& rImgA ) const
{
    this->checkAtPass( vin_FLOAT_PASS );
    // Every window starts at fOffA: the widest and the highest decide.
    const int32 outputsL = int32( rAreaE.area() );
    int32 widthL = 0, heightL = 0;
    for( int32 iL = 0; iL < outputsL; ++iL )
    {
        // The maxima are taken separately: images of 3 x 1 and 1 x 4 require a 3 x 4 window, even
        // though neither fills it. The f area itself is not demanded of the input.
        widthL = std::max( widthL, weightImageArrE[ iL ].width() );
        heightL = std::max( heightL, weightImageArrE[ iL ].height() );
    }
    vin_checkArea( *this, "input", fOffA, outputsL > 0 ? widthL : 0, outputsL > 0 ? heightL : 0, fImgA.width(),
                   fImgA.height() );
    vin_checkArea( *this, "output", rOffA, rAreaE.wE, rAreaE.hE, rImgA.width(), rImgA.height() );
    vin_Image copyL;
    // All outputs read the same window, so in place the first value written could already change
    // the next sum.
    const vin_Image& inL = inputOf( fImgA, rImgA, copyL );
    // Runs on across the rows, which fixes the weight images to row-major order: in an r area of 4
    // x 2, the output at (1, 1) uses image 5.
    int32 iL = 0;
    for( int32 yL = 0; yL < rAreaE.hE && rAreaE.wE > 0; ++yL )
    {
        float* outL = rImgA.row( rOffA.yE + yL ) + rOffA.xE;
        for( int32 xL = 0; xL < rAreaE.wE; ++xL ) outL[ xL ] = inL.dotAt( fOffA, weightImageArrE[ iL++ ] );
    }
}

ebs_ObjectRef vin_FullLayer::convertToInt8() const
{
    return vin_convertedTwin< vin_FullInt8Layer >( *this, [ this ]( vin_FullInt8Layer& twinA ) {
        twinA.rExpE = rExpE;
        twinA.fAreaE = fArea();
        twinA.rAreaE = rArea();
        // Each quantised weight image has its own exponent, which the 8-bit pass reads per output,
        // and the gradient images are left behind. The kernel mode is not set here; its default is
        // the vector kernel, which the pass uses only if the input length is a multiple of 16.
        weightImageArrE.toInt8( twinA.weightImageArrE );
    } );
}
