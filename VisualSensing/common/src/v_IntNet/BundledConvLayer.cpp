#include "v_IntNet/BundledConvLayer.h"

#include <algorithm>
#include <cfloat>
#include <climits>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/TmplArr.h"

namespace
{

constexpr int32 convVersion = 100;

constexpr const char* plainWindowSignature =
    "void vin_Image::getSubImage( const vin_Offset& offsetA, const vin_ImageSize& sizeA, vin_Image& imageA ) const";
constexpr const char* gatherSignature = "void vin_Image::getSubImage( const vin_Offset& offsetA, const ets_Int2DVec& "
                                        "stepA, const vin_ImageSize& sizeA, int32 xBundleA, vin_Image& imageA ) const";

// Kernels are summed eight at a time (one lane each), for up to four patch
// origins at once, so that the float sums of one pass are independent
// chains the compiler keeps in vector registers.
constexpr int32 kernelLanes = 8;
constexpr int32 maxOrigins = 4;

// The working memory of the passes, per thread: the offsets of the patch's
// values from its origin, in patch order; the kernels in blocks of eight,
// value i of the eight side by side (missing kernels zero); the sums of a
// batch of origins; the running maxima of the pooling.
struct Scratch
{
    ert_TmplArr< int32 > tapsE;
    ert_TmplArr< float > packedE;
    ert_TmplArr< float > sumsE;
    ert_TmplArr< float > maximaE;
};

Scratch& scratch()
{
    thread_local Scratch scratchS;
    return scratchS;
}

int32 blockCount( int32 kernelsA )
{
    return ( kernelsA + kernelLanes - 1 ) / kernelLanes;
}

// The patch of a spaced kernel: kernel size.w bundles of f bundle values,
// spacing.x bundles apart, from kernel size.h rows spacing.y rows apart;
// the plain window is the spacing (1, 1).
void fillTaps( Scratch& scratchA, int32 imageWidthA, int32 bundleA, const vin_ImageSize& kernelA,
               const ets_Int2DVec& spacingA )
{
    // The patch is an image size (the layers' checks).
    scratchA.tapsE.size( int32( int64( bundleA ) * kernelA.wE * kernelA.hE ) );
    int32* tapL = scratchA.tapsE.data();
    for( int32 rL = 0; rL < kernelA.hE; ++rL )
        for( int32 cL = 0; cL < kernelA.wE; ++cL )
            for( int32 bL = 0; bL < bundleA; ++bL )
                *tapL++ = int32( int64( rL ) * spacingA.yE * imageWidthA + int64( cL ) * spacingA.xE * bundleA + bL );
}

// A block of the scratch memory, refused beyond what an array can hold.
int32 scratchSize( int64 sizeA )
{
    if( sizeA > INT32_MAX )
        throw ert_Error( "%s:\nthe pass needs %lli values of working memory", "int32 scratchSize( int64 sizeA )", sizeA );
    return int32( sizeA );
}

void packKernels( Scratch& scratchA, const vin_ImageArr& weightsA, int32 kernelsA, int32 patchLengthA )
{
    const int32 blocksL = blockCount( kernelsA );
    scratchA.packedE.size( scratchSize( int64( blocksL ) * kernelLanes * patchLengthA ) );
    float* packedL = scratchA.packedE.data();
    for( int32 blockL = 0; blockL < blocksL; ++blockL )
        for( int32 iL = 0; iL < patchLengthA; ++iL )
            for( int32 laneL = 0; laneL < kernelLanes; ++laneL )
            {
                const int32 kL = blockL * kernelLanes + laneL;
                *packedL++ = kL < kernelsA ? weightsA[ kL ].data()[ iL ] : 0.0f;
            }
}

// sumsA[ j kernelLanes blocks + k ] = the sum over the patch of originA[ j ]
// times kernel k, each a float chain in patch order that starts at 0, as
// ebs_dotFloat adds.
template< int32 OriginsA >
void sumOrigins( const float* const* originsA, const int32* tapsA, int32 lengthA, const float* packedA, int32 blocksA,
                 float* sumsA )
{
    for( int32 blockL = 0; blockL < blocksA; ++blockL )
    {
        float accL[ OriginsA ][ kernelLanes ] = {};
        const float* weightL = packedA + int64( blockL ) * lengthA * kernelLanes;
        for( int32 iL = 0; iL < lengthA; ++iL, weightL += kernelLanes )
        {
            const int32 tapL = tapsA[ iL ];
            for( int32 jL = 0; jL < OriginsA; ++jL )
            {
                const float vL = originsA[ jL ][ tapL ];
                for( int32 laneL = 0; laneL < kernelLanes; ++laneL )
                    accL[ jL ][ laneL ] = accL[ jL ][ laneL ] + vL * weightL[ laneL ];
            }
        }
        for( int32 jL = 0; jL < OriginsA; ++jL )
            std::copy( accL[ jL ], accL[ jL ] + kernelLanes,
                       sumsA + ( int64( jL ) * blocksA + blockL ) * kernelLanes );
    }
}

void sumBatch( const float* const* originsA, int32 countA, const Scratch& scratchA, int32 blocksA, float* sumsA )
{
    const int32* tapsL = scratchA.tapsE.data();
    const int32 lengthL = scratchA.tapsE.size();
    const float* packedL = scratchA.packedE.data();
    switch( countA )
    {
    case 1: sumOrigins< 1 >( originsA, tapsL, lengthL, packedL, blocksA, sumsA ); break;
    case 2: sumOrigins< 2 >( originsA, tapsL, lengthL, packedL, blocksA, sumsA ); break;
    case 3: sumOrigins< 3 >( originsA, tapsL, lengthL, packedL, blocksA, sumsA ); break;
    default: sumOrigins< 4 >( originsA, tapsL, lengthL, packedL, blocksA, sumsA ); break;
    }
}

// The checks both layers share.
void checkKernels( vin_FieldCheck& checkA, const vin_ImageSize& patchA, const vin_ImageArr& weightsA, int32 kernelsA )
{
    if( patchA.wE < 0 || patchA.hE < 0 ) return;
    if( weightsA.size() < kernelsA ) checkA.fail( "%i weight images for %i kernels", weightsA.size(), kernelsA );
    for( int32 kL = 0; kL < kernelsA && kL < weightsA.size(); ++kL )
        if( weightsA[ kL ].size() < patchA.area() )
            checkA.fail( "weight image %i holds %i values, the patch (%i x %i) %lli", kL, weightsA[ kL ].size(), patchA.wE,
                         patchA.hE, patchA.area() );
}

void checkOutput( vin_FieldCheck& checkA, const vin_ImageSize& rAreaA, const vin_ImageSize& positionsA, int32 kernelsA )
{
    const int64 widthL = int64( positionsA.wE ) * kernelsA;
    if( rAreaA.wE < widthL || rAreaA.hE < positionsA.hE )
        checkA.fail( "r area (%i x %i) does not hold the output (%lli x %i)", rAreaA.wE, rAreaA.hE, widthL, positionsA.hE );
}

// The patch of f bundle x kernel size.w values across and kernel size.h
// down, or -1 x -1 when it is no image size (the check then records it).
vin_ImageSize patchOf( int32 bundleA, const vin_ImageSize& kernelA )
{
    const int64 widthL = int64( bundleA ) * kernelA.wE;
    if( bundleA < 0 || kernelA.wE < 0 || kernelA.hE < 0 || widthL * kernelA.hE > INT32_MAX ) return vin_ImageSize( -1, -1 );
    return vin_ImageSize( int32( widthL ), kernelA.hE );
}

void checkPatch( vin_FieldCheck& checkA, int32 bundleA, const vin_ImageSize& kernelA )
{
    if( patchOf( bundleA, kernelA ).wE < 0 && bundleA >= 0 && kernelA.wE >= 0 && kernelA.hE >= 0 )
        checkA.fail( "the patch (%lli x %i) is too large", int64( bundleA ) * kernelA.wE, kernelA.hE );
}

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
// the gather's of vin_Image::getSubImage.
[[noreturn]] void patchError( int64 xA, int64 yA, const vin_ImageSize& patchA, const ets_Int2DVec* spacingA,
                              const vin_ImageSize& kernelA, int32 bundleA, const vin_Image& imageA )
{
    const char* signatureL = spacingA == nullptr ? plainWindowSignature : gatherSignature;
    if( xA > INT32_MAX || yA > INT32_MAX )
        throw ert_Error( "%s:\npatch origin (%lli,%lli) lies beyond any image", signatureL, xA, yA );
    const vin_Offset originL{ int32( xA ), int32( yA ) };
    if( spacingA == nullptr )
        vin_checkWindow( signatureL, originL, patchA.wE, patchA.hE, imageA.width(), imageA.height() );
    else
        vin_checkGather( signatureL, originL, *spacingA, kernelA, bundleA, imageA.width(), imageA.height() );
    throw ert_InternalError( "%s:\nthe patch at (%lli,%lli) was found to leave the image, but fits", signatureL, xA, yA );
}

// The input of a pass as it is read: a copy when the pass writes into the
// image it reads.
const vin_Image& inputOf( const vin_Image& fImgA, const vin_Image& rImgA, vin_Image& copyA )
{
    if( &fImgA != &rImgA ) return fImgA;
    copyA = fImgA;
    return copyA;
}

} // namespace

// ================================================================ vin_BundledConvLayer

vin_BundledConvLayer& vin_BundledConvLayer::operator=( const vin_BundledConvLayer& layerA )
{
    if( &layerA == this ) return *this;
    vin_FieldCheck checkL;
    layerA.checkFields( checkL );
    vin_refuseFields( checkL, vin_AT_ASSIGNMENT, *this );
    fBundleE = layerA.fBundleE;
    rBundleE = layerA.rBundleE;
    kernelSizeE = layerA.kernelSizeE;
    kernelSpacingE = layerA.kernelSpacingE;
    fAreaE = layerA.fAreaE;
    stepE = layerA.stepE;
    rSizeE = layerA.rSizeE;
    rAreaE = layerA.rAreaE;
    weightImageArrE = layerA.weightImageArrE;
    rExpE = layerA.rExpE;
    return *this;
}

vin_ImageSize vin_BundledConvLayer::patchSize() const
{
    return patchOf( fBundleE, kernelSizeE );
}

void vin_BundledConvLayer::checkFields( vin_FieldCheck& checkA ) const
{
    checkA.nonNegative( "f bundle", fBundleE );
    checkA.nonNegative( "r bundle", rBundleE );
    checkA.nonNegative( "kernel size", kernelSizeE );
    checkA.nonNegative( "kernel spacing", kernelSpacingE );
    checkA.nonNegative( "f area", fAreaE );
    checkA.nonNegative( "step", stepE );
    checkA.nonNegative( "r size", rSizeE );
    checkA.nonNegative( "r area", rAreaE );
    checkPatch( checkA, fBundleE, kernelSizeE );
    checkKernels( checkA, patchSize(), weightImageArrE, rBundleE );
    checkOutput( checkA, rAreaE, rSizeE, rBundleE );
}

esm_OutStream& vin_BundledConvLayer::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), convVersion );
    if( !outA.ascii() )
    {
        outA.write( fBundleE );
        outA.write( rBundleE );
        outA << kernelSizeE << kernelSpacingE << fAreaE << stepE << rSizeE << rAreaE << weightImageArrE;
        outA.write( rExpE );
        return outA;
    }
    vin_beginBlock( outA );
    vin_writeField( outA, "f bundle =         ", fBundleE );
    vin_writeField( outA, "r bundle =         ", rBundleE );
    vin_writeObjectField( outA, "kernel size =      ", kernelSizeE );
    vin_writeField( outA, "kernel spacing =   ", kernelSpacingE );
    vin_writeObjectField( outA, "f area =           ", fAreaE );
    vin_writeField( outA, "step =             ", stepE );
    vin_writeObjectField( outA, "r size =           ", rSizeE );
    vin_writeObjectField( outA, "r area =           ", rAreaE );
    vin_writeObjectField( outA, "weight image arr = ", weightImageArrE );
    vin_writeField( outA, "r exp =            ", rExpE );
    vin_endBlock( outA );
    return outA;
}

esm_InStream& vin_BundledConvLayer::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), convVersion );
    if( !inA.ascii() )
    {
        inA.read( fBundleE );
        inA.read( rBundleE );
        inA >> kernelSizeE >> kernelSpacingE >> fAreaE >> stepE >> rSizeE >> rAreaE >> weightImageArrE;
        inA.read( rExpE );
    }
    else
    {
        vin_readBlock( inA, [ & ]( vin_Labels& labelsA ) {
            if( labelsA( "f bundle" ) )
                inA.read( fBundleE );
            else if( labelsA( "r bundle" ) )
                inA.read( rBundleE );
            else if( labelsA( "kernel size" ) )
                inA >> kernelSizeE;
            else if( labelsA( "kernel spacing" ) )
                inA >> kernelSpacingE;
            else if( labelsA( "f area" ) )
                inA >> fAreaE;
            else if( labelsA( "step" ) )
                inA >> stepE;
            else if( labelsA( "r size" ) )
                inA >> rSizeE;
            else if( labelsA( "r area" ) )
                inA >> rAreaE;
            else if( labelsA( "weight image arr" ) )
                inA >> weightImageArrE;
            else if( labelsA( "r exp" ) )
                inA.read( rExpE );
            else
                return false;
            return true;
        } );
    }
    vin_FieldCheck checkL;
    checkFields( checkL );
    if( checkL.failed() ) *this = vin_BundledConvLayer();
    vin_refuseFields( checkL, vin_AFTER_READ, *this, &inA );
    return inA;
}

void vin_BundledConvLayer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA,
                                   vin_Image& rImgA ) const
{
    vin_FieldCheck checkL;
    checkFields( checkL );
    vin_refuseFields( checkL, vin_AT_FORWARD_PASS, *this );
    const vin_ImageSize patchL = patchSize();
    const bool plainL = kernelSpacingE.xE == 1 && kernelSpacingE.yE == 1;
    const int64 strideL = int64( stepE.xE ) * fBundleE;
    if( rSizeE.wE > 0 && rSizeE.hE > 0 )
    {
        // Origins grow with x and y, so the first patch that leaves the image
        // (in the pass's order, rows first) follows from the two axes.
        const int64 windowWL =
            plainL ? patchL.wE
                   : ( kernelSizeE.wE > 0 ? capped( fBundleE, capped( kernelSpacingE.xE, kernelSizeE.wE - 1 ) + 1 ) : 0 );
        const int64 windowHL =
            plainL ? patchL.hE : ( kernelSizeE.hE > 0 ? capped( kernelSpacingE.yE, kernelSizeE.hE - 1 ) + 1 : 0 );
        const ets_Int2DVec* spacingL = plainL ? nullptr : &kernelSpacingE;
        if( fOffA.xE < 0 || fOffA.yE < 0 ) patchError( fOffA.xE, fOffA.yE, patchL, spacingL, kernelSizeE, fBundleE, fImgA );
        const int64 strideXL = capped( stepE.xE, fBundleE );
        const int64 xL = firstBeyond( fOffA.xE, strideXL, rSizeE.wE, windowWL, fImgA.width() );
        const int64 yL = firstBeyond( fOffA.yE, stepE.yE, rSizeE.hE, windowHL, fImgA.height() );
        if( yL == 0 || xL < rSizeE.wE )
            patchError( fOffA.xE + capped( yL == 0 ? 0 : xL, strideXL ), fOffA.yE, patchL, spacingL, kernelSizeE, fBundleE,
                        fImgA );
        if( yL < rSizeE.hE )
            patchError( fOffA.xE, fOffA.yE + capped( yL, stepE.yE ), patchL, spacingL, kernelSizeE, fBundleE, fImgA );
    }
    vin_checkArea( *this, "output", rOffA, int64( rSizeE.wE ) * rBundleE, rSizeE.hE, rImgA );
    if( rSizeE.wE == 0 || rSizeE.hE == 0 || rBundleE == 0 ) return;

    vin_Image copyL;
    const vin_Image& inL = inputOf( fImgA, rImgA, copyL );
    Scratch& scratchL = scratch();
    fillTaps( scratchL, inL.width(), fBundleE, kernelSizeE, plainL ? ets_Int2DVec( 1, 1 ) : kernelSpacingE );
    packKernels( scratchL, weightImageArrE, rBundleE, patchL.wE * patchL.hE );
    const int32 blocksL = blockCount( rBundleE );
    scratchL.sumsE.size( scratchSize( int64( maxOrigins ) * blocksL * kernelLanes ) );
    float* sumsL = scratchL.sumsE.data();
    const float* originsL[ maxOrigins ];
    for( int32 yL = 0; yL < rSizeE.hE; ++yL )
    {
        const float* rowL = inL.data() + ( fOffA.yE + int64( yL ) * stepE.yE ) * inL.width() + fOffA.xE;
        float* outL = rImgA.row( rOffA.yE + yL ) + rOffA.xE;
        for( int32 xL = 0; xL < rSizeE.wE; xL += maxOrigins )
        {
            const int32 countL = std::min( maxOrigins, rSizeE.wE - xL );
            for( int32 jL = 0; jL < countL; ++jL ) originsL[ jL ] = rowL + ( xL + jL ) * strideL;
            sumBatch( originsL, countL, scratchL, blocksL, sumsL );
            for( int32 jL = 0; jL < countL; ++jL )
                std::copy( sumsL + int64( jL ) * blocksL * kernelLanes, sumsL + int64( jL ) * blocksL * kernelLanes + rBundleE,
                           outL + int64( xL + jL ) * rBundleE );
        }
    }
}

// ================================================================ vin_BundledConvPoolFwdLayer

vin_BundledConvPoolFwdLayer& vin_BundledConvPoolFwdLayer::operator=( const vin_BundledConvPoolFwdLayer& layerA )
{
    if( &layerA == this ) return *this;
    vin_FieldCheck checkL;
    layerA.checkFields( checkL );
    vin_refuseFields( checkL, vin_AT_ASSIGNMENT, *this );
    fBundleE = layerA.fBundleE;
    rBundleE = layerA.rBundleE;
    kernelSizeE = layerA.kernelSizeE;
    fAreaE = layerA.fAreaE;
    convStepE = layerA.convStepE;
    poolSizeE = layerA.poolSizeE;
    poolStepsE = layerA.poolStepsE;
    rAreaE = layerA.rAreaE;
    weightImageArrE = layerA.weightImageArrE;
    rExpE = layerA.rExpE;
    return *this;
}

vin_ImageSize vin_BundledConvPoolFwdLayer::patchSize() const
{
    return patchOf( fBundleE, kernelSizeE );
}

void vin_BundledConvPoolFwdLayer::checkFields( vin_FieldCheck& checkA ) const
{
    checkA.nonNegative( "f bundle", fBundleE );
    checkA.nonNegative( "r bundle", rBundleE );
    checkA.nonNegative( "kernel size", kernelSizeE );
    checkA.nonNegative( "f area", fAreaE );
    checkA.nonNegative( "conv step", convStepE );
    checkA.nonNegative( "pool size", poolSizeE );
    checkA.nonNegative( "pool steps", poolStepsE );
    checkA.nonNegative( "r area", rAreaE );
    checkPatch( checkA, fBundleE, kernelSizeE );
    checkKernels( checkA, patchSize(), weightImageArrE, rBundleE );
    checkOutput( checkA, rAreaE, poolStepsE, rBundleE );
}

esm_OutStream& vin_BundledConvPoolFwdLayer::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), convVersion );
    if( !outA.ascii() )
    {
        outA.write( fBundleE );
        outA.write( rBundleE );
        outA << kernelSizeE << fAreaE << convStepE << poolSizeE << poolStepsE << rAreaE << weightImageArrE;
        outA.write( rExpE );
        return outA;
    }
    vin_beginBlock( outA );
    vin_writeField( outA, "f bundle =         ", fBundleE );
    vin_writeField( outA, "r bundle =         ", rBundleE );
    vin_writeObjectField( outA, "kernel size =      ", kernelSizeE );
    vin_writeObjectField( outA, "f area =           ", fAreaE );
    vin_writeField( outA, "conv step =        ", convStepE );
    vin_writeObjectField( outA, "pool size =        ", poolSizeE );
    vin_writeObjectField( outA, "pool steps =       ", poolStepsE );
    vin_writeObjectField( outA, "r area =           ", rAreaE );
    vin_writeObjectField( outA, "weight image arr = ", weightImageArrE );
    vin_writeField( outA, "r exp =            ", rExpE );
    vin_endBlock( outA );
    return outA;
}

esm_InStream& vin_BundledConvPoolFwdLayer::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), convVersion );
    if( !inA.ascii() )
    {
        inA.read( fBundleE );
        inA.read( rBundleE );
        inA >> kernelSizeE >> fAreaE >> convStepE >> poolSizeE >> poolStepsE >> rAreaE >> weightImageArrE;
        inA.read( rExpE );
    }
    else
    {
        vin_readBlock( inA, [ & ]( vin_Labels& labelsA ) {
            if( labelsA( "f bundle" ) )
                inA.read( fBundleE );
            else if( labelsA( "r bundle" ) )
                inA.read( rBundleE );
            else if( labelsA( "kernel size" ) )
                inA >> kernelSizeE;
            else if( labelsA( "f area" ) )
                inA >> fAreaE;
            else if( labelsA( "conv step" ) )
                inA >> convStepE;
            else if( labelsA( "pool size" ) )
                inA >> poolSizeE;
            else if( labelsA( "pool steps" ) )
                inA >> poolStepsE;
            else if( labelsA( "r area" ) )
                inA >> rAreaE;
            else if( labelsA( "weight image arr" ) )
                inA >> weightImageArrE;
            else if( labelsA( "r exp" ) )
                inA.read( rExpE );
            else
                return false;
            return true;
        } );
    }
    vin_FieldCheck checkL;
    checkFields( checkL );
    if( checkL.failed() ) *this = vin_BundledConvPoolFwdLayer();
    vin_refuseFields( checkL, vin_AFTER_READ, *this, &inA );
    return inA;
}

void vin_BundledConvPoolFwdLayer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA,
                                          vin_Image& rImgA ) const
{
    vin_FieldCheck checkL;
    checkFields( checkL );
    vin_refuseFields( checkL, vin_AT_FORWARD_PASS, *this );
    const vin_ImageSize patchL = patchSize();
    const int64 windowsL = int64( poolSizeE.wE ) * poolSizeE.hE;
    if( poolStepsE.wE > 0 && poolStepsE.hE > 0 && windowsL > 0 )
    {
        // Origins grow with every index, so the first patch that leaves the
        // image (in the pass's order: pooled rows, pooled positions, window
        // rows, window columns) follows from the axes: first the pooled cell,
        // then the patch inside it.
        if( fOffA.xE < 0 || fOffA.yE < 0 ) patchError( fOffA.xE, fOffA.yE, patchL, nullptr, kernelSizeE, fBundleE, fImgA );
        const int64 cellXL = capped( poolSizeE.wE, convStepE.xE ), cellYL = capped( poolSizeE.hE, convStepE.yE );
        const int64 lastPxL = capped( poolSizeE.wE - 1, convStepE.xE ), lastPyL = poolSizeE.hE - 1;
        const int64 xL = firstBeyond( fOffA.xE + lastPxL, cellXL, poolStepsE.wE, patchL.wE, fImgA.width() );
        const int64 yL = firstBeyond( fOffA.yE + lastPyL, cellYL, poolStepsE.hE, patchL.hE, fImgA.height() );
        int64 cellXOffL = -1, cellYOffL = -1;
        if( yL == 0 || xL < poolStepsE.wE )
        {
            cellXOffL = fOffA.xE + capped( yL == 0 ? 0 : xL, cellXL );
            cellYOffL = fOffA.yE;
        }
        else if( yL < poolStepsE.hE )
        {
            cellXOffL = fOffA.xE;
            cellYOffL = fOffA.yE + capped( yL, cellYL );
        }
        if( cellXOffL >= 0 )
        {
            const int64 pxL = firstBeyond( cellXOffL, convStepE.xE, poolSizeE.wE, patchL.wE, fImgA.width() );
            const int64 pyL = firstBeyond( cellYOffL, 1, poolSizeE.hE, patchL.hE, fImgA.height() );
            if( pyL == 0 || pxL < poolSizeE.wE )
                patchError( cellXOffL + capped( pyL == 0 ? 0 : pxL, convStepE.xE ), cellYOffL, patchL, nullptr, kernelSizeE,
                            fBundleE, fImgA );
            patchError( cellXOffL, cellYOffL + pyL, patchL, nullptr, kernelSizeE, fBundleE, fImgA );
        }
    }
    vin_checkArea( *this, "output", rOffA, int64( poolStepsE.wE ) * rBundleE, poolStepsE.hE, rImgA );
    if( poolStepsE.wE == 0 || poolStepsE.hE == 0 || rBundleE == 0 ) return;

    vin_Image copyL;
    const vin_Image& inL = inputOf( fImgA, rImgA, copyL );
    Scratch& scratchL = scratch();
    fillTaps( scratchL, inL.width(), fBundleE, kernelSizeE, ets_Int2DVec( 1, 1 ) );
    packKernels( scratchL, weightImageArrE, rBundleE, patchL.wE * patchL.hE );
    const int32 blocksL = blockCount( rBundleE );
    scratchL.sumsE.size( scratchSize( int64( maxOrigins ) * blocksL * kernelLanes ) );
    scratchL.maximaE.size( rBundleE );
    float* sumsL = scratchL.sumsE.data();
    float* maximaL = scratchL.maximaE.data();
    const float* originsL[ maxOrigins ];
    for( int32 yL = 0; yL < poolStepsE.hE; ++yL )
    {
        float* outL = rImgA.row( rOffA.yE + yL ) + rOffA.xE;
        for( int32 xL = 0; xL < poolStepsE.wE; ++xL )
        {
            std::fill( maximaL, maximaL + rBundleE, -FLT_MAX );
            const float* cellL = inL.data() + ( fOffA.yE + int64( poolSizeE.hE ) * convStepE.yE * yL ) * inL.width() +
                                 fOffA.xE + int64( poolSizeE.wE ) * convStepE.xE * xL;
            // The window's patches in order, rows first, a batch at a time.
            int32 countL = 0;
            const auto flushL = [ & ] {
                sumBatch( originsL, countL, scratchL, blocksL, sumsL );
                for( int32 jL = 0; jL < countL; ++jL )
                {
                    const float* sumL = sumsL + int64( jL ) * blocksL * kernelLanes;
                    for( int32 kL = 0; kL < rBundleE; ++kL )
                        if( !( maximaL[ kL ] > sumL[ kL ] ) ) maximaL[ kL ] = sumL[ kL ];
                }
                countL = 0;
            };
            for( int32 pyL = 0; pyL < poolSizeE.hE; ++pyL )
                for( int32 pxL = 0; pxL < poolSizeE.wE; ++pxL )
                {
                    originsL[ countL++ ] = cellL + int64( pyL ) * inL.width() + int64( pxL ) * convStepE.xE;
                    if( countL == maxOrigins ) flushL();
                }
            if( countL > 0 ) flushL();
            std::copy( maximaL, maximaL + rBundleE, outL + int64( xL ) * rBundleE );
        }
    }
}
