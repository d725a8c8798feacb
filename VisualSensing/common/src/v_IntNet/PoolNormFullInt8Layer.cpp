/*
 * Runs the 8-bit passes of max pooling, bundle normalisation and the fully connected layer. Each
 * pass first checks the layer and its windows, then fetches its input through temporaries on the
 * caller's object stack, so that an image can be both input and output. It sets the exponent of
 * the output image itself and writes the output row by row. Pooling and normalisation share their
 * fields and window checks with the float layers, while the fully connected layer keeps its own
 * fields and a kernel mode derived from them.
 */
#include "v_IntNet/PoolNormFullInt8Layer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Basic/Dot.h"
#include "Basic/TypedArr.h"

// ================================================================ vin_BundledMaxPoolInt8Layer

vin_BundledMaxPoolInt8Layer& vin_BundledMaxPoolInt8Layer::operator=( const vin_BundledMaxPoolInt8Layer& layerA )
{
    checkSource( layerA );
    vin_MaxPoolFields::operator=( layerA );
    return *this;
}

void vin_BundledMaxPoolInt8Layer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& fImgA,
                                          vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const
{
    this->checkAtPass( vin_INT8_PASS );
    checkPass( *this, fOffA, rOffA, fImgA.imageSize(), rImgA.imageSize(), vin_INT8_PASS );
    vin_StackTemps tempsL( stackA );
    // An output element can land on a value that a later window still reads, so pooling into its
    // own input has to read from a copy.
    const vin_Int8Image& inL = tempsL.inputOf( fImgA, rImgA );
    rImgA.expE = inL.expE;
    const int32 bL = fBundleE;
    const bool twoL = poolAreaE.wE == 2 && poolAreaE.hE == 2, threeL = poolAreaE.wE == 3 && poolAreaE.hE == 3;
    for( int32 yL = 0; yL < stepsE.hE && bL > 0; ++yL )
    {
        int8* outL = rImgA.row( rOffA.yE + yL ) + rOffA.xE;
        for( int32 xL = 0; xL < stepsE.wE; ++xL, outL += bL )
        {
            // Steps count whole bundles in x but single rows in y: with a bundle of 4 and a step
            // of 2, window 3 starts 4 * 2 * 3 = 24 elements to the right. The products are formed
            // in 64 bits and narrowed only as the final position.
            const vin_Offset originL( int32( fOffA.xE + int64( bL ) * stepE.xE * xL ), int32( fOffA.yE + int64( stepE.yE ) * yL ) );
            if( twoL )
                inL.maxAt2x2( originL, bL, outL );
            else if( threeL )
                inL.maxAt3x3( originL, bL, outL );
            else
                inL.maxAt( originL, bL, poolAreaE, outL );
        }
    }
}

// ================================================================ vin_BundledNormInt8Layer

vin_BundledNormInt8Layer& vin_BundledNormInt8Layer::operator=( const vin_BundledNormInt8Layer& layerA )
{
    checkSource( layerA );
    vin_NormFields::operator=( layerA );
    return *this;
}

void vin_BundledNormInt8Layer::checkFields( vin_FieldCheck& checkA ) const
{
    vin_NormFields::checkFields( checkA );
    // A square can reach 128 * 128 = 16384, so 131072 such values would already overflow the int32
    // sum.
    vin_checkSumLength( checkA, "the bundle", fBundleE );
}

int32 vin_BundledNormInt8Layer::scaleOf( int32 sA, float gA, float hA ) const
{
    // An infinite g times a zero sum is NaN, which fails the comparison below and so also gives
    // scale 0.
    const float tL = groundE + gA * float( sA );
    // No lrint of infinity, nor of the NaN of a root of a negative number.
    if( !( tL > 0.0f ) || !std::isfinite( tL ) ) return 0;
    const double scaleL = double( hA ) / std::sqrt( double( tL ) );
    // A tiny ground under a bundle of zeros can push the quotient past int32, so it is capped
    // before lrint and the narrowing cast.
    if( !( scaleL < double( INT32_MAX ) ) ) return INT32_MAX;
    return int32( std::lrint( scaleL ) );
}

void vin_BundledNormInt8Layer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& fImgA,
                                       vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const
{
    this->checkAtPass( vin_INT8_PASS );
    checkPass( *this, fOffA, rOffA, fImgA.imageSize(), rImgA.imageSize(), vin_INT8_PASS );
    // Bundle by bundle, read before written: in place where both offsets
    // agree, else from a copy.
    vin_StackTemps tempsL( stackA );
    const vin_Int8Image& inL =
        fOffA.xE == rOffA.xE && fOffA.yE == rOffA.yE ? fImgA : tempsL.inputOf( fImgA, rImgA );
    // Read before the output exponent is set, because in place both names mean the same image.
    const int32 expL = inL.expE;
    // The 23 in h is 7 bits for the output exponent -7 plus 16 fraction bits that the final shift
    // removes. For e = -7, ground 0 and the bundle (48, 64), t is 0.390625, the scale 65536 /
    // 0.625 rounds to 104858, and the outputs are 77 and 102.
    const float gL = float( vin_pow2( 2 * int64( expL ) ) ), hL = float( vin_pow2( 23 + int64( expL ) ) );
    rImgA.expE = -7;
    const int32 bL = fBundleE;
    for( int32 yL = 0; yL < rAreaE.hE && bL > 0; ++yL )
    {
        const int8* fromL = inL.row( fOffA.yE + yL ) + fOffA.xE;
        int8* toL = rImgA.row( rOffA.yE + yL ) + rOffA.xE;
        for( int32 jL = 0; jL < xBundlesE; ++jL, fromL += bL, toL += bL )
        {
            // Taken from the whole bundle before its first element is overwritten, and held in 64
            // bits because a byte times a scale near the cap exceeds int32.
            const int64 scaleL = scaleOf( ebs_dotInt8( fromL, fromL, bL ), gL, hL );
            for( int32 kL = 0; kL < bL; ++kL )
                toL[ kL ] = int8( std::clamp< int64 >( ( fromL[ kL ] * scaleL + 32768 ) >> 16, -128, 127 ) );
        }
    }
}

// ================================================================ vin_FullInt8Layer

vin_FullInt8Layer& vin_FullInt8Layer::operator=( const vin_FullInt8Layer& layerA )
{
    checkSource( layerA );
    rExpE = layerA.rExpE;
    fAreaE = layerA.fAreaE;
    rAreaE = layerA.rAreaE;
    weightImageArrE = layerA.weightImageArrE;
    // The kernel mode is not copied but follows from the f area, so this must come after the areas
    // are assigned.
    deriveValues();
    return *this;
}

std::array< vin_Field, 4 > vin_FullInt8Layer::fields()
{
    return { vin_Field( "r exp", "r exp =            ", rExpE ), vin_Field( "f area", "f area =           ", fAreaE ),
             vin_Field( "r area", "r area =           ", rAreaE ),
             vin_Field( "weight image arr", "weight image arr = ", weightImageArrE ) };
}

void vin_FullInt8Layer::checkFields( vin_FieldCheck& checkA ) const
{
    checkA.nonNegative( "f area", fAreaE );
    checkA.nonNegative( "r area", rAreaE );
    // Two negative sides would multiply to a plausible positive area, so the length checks run
    // only on non-negative fields.
    if( checkA.failed() ) return;
    const int64 lengthL = fAreaE.area();
    vin_checkSumLength( checkA, "the input length", lengthL );
    const int64 outputsL = rAreaE.area();
    if( weightImageArrE.size() < outputsL )
        checkA.fail( "%i weight images for %lli outputs", weightImageArrE.size(), outputsL );
    // Bounded by both counts, so that an array already reported as too short is not read past its
    // end. Surplus weight images are accepted and ignored.
    for( int32 iL = 0; iL < outputsL && iL < weightImageArrE.size(); ++iL )
        if( weightImageArrE[ iL ].size() < lengthL )
            checkA.fail( "weight image %i holds %i values, the input (%i x %i) %lli", iL, weightImageArrE[ iL ].size(),
                         fAreaE.wE, fAreaE.hE, lengthL );
}

void vin_FullInt8Layer::deriveValues()
{
    kernelModeE = vectorAllowed() ? vin_VECTOR_KERNEL : vin_GENERAL_KERNEL;
}

void vin_FullInt8Layer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& fImgA,
                                vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const
{
    this->checkAtPass( vin_INT8_PASS );
    vin_checkArea( *this, "input", fOffA, fAreaE.wE, fAreaE.hE, fImgA.width(), fImgA.height(), vin_INT8_PASS );
    // The run of f area.w f area.h elements is the f area's window only in an
    // input of that width; in any other it would mix rows.
    if( fAreaE.hE > 1 && fImgA.width() != fAreaE.wE )
    {
        const ebs_String signatureL = ebs_format( vin_INT8_PASS, classId().name() );
        throw ert_Error( "%s:\ninput width (%i) differs from the f area's (%i)", signatureL.cStr(), fImgA.width(), fAreaE.wE );
    }
    vin_checkArea( *this, "output", rOffA, rAreaE.wE, rAreaE.hE, rImgA.width(), rImgA.height(), vin_INT8_PASS );
    const int32 fExpL = fImgA.expE;
    const int32 outputsL = int32( rAreaE.area() );
    if( outputsL == 0 )
    {
        // An empty r area still gives the output its exponent.
        rImgA.expE = rExpE;
        return;
    }
    vin_StackTemps tempsL( stackA );
    const vin_Int8Image& inL = tempsL.inputOf( fImgA, rImgA );
    ebs_IntArr& intsL = tempsL.take< ebs_IntArr >();
    // One array serves both purposes: for 10 outputs, elements 0 to 9 are the sums and 10 to 19
    // the shifts.
    intsL.size( 2 * outputsL );
    int32* sumsL = intsL.data();
    int32* shiftsL = sumsL + outputsL;
    // Weight images may differ in exponent, hence one shift per output. With r exp -6, input
    // exponent -7 and weight exponent -8 the shift is 9, so a sum of 1024 becomes 2.
    for( int32 iL = 0; iL < outputsL; ++iL ) shiftsL[ iL ] = vin_requantShift( rExpE, fExpL, weightImageArrE[ iL ].expE );
    const int8* runL[ 1 ] = { inL.data() + int64( fOffA.yE ) * inL.width() + fOffA.xE };
    const int32 lengthL = int32( fAreaE.area() );
    // The fields are public and may have changed since the mode was derived, so the length is
    // tested again and a stale vector mode falls back to the general kernel.
    const bool vectorL = kernelModeE == vin_VECTOR_KERNEL && vectorAllowed();
    vin_Int8Kernels kernelsL;
    // Each weight image serves one patch: widened as it is read.
    kernelsL.prepare( weightImageArrE.data(), outputsL, lengthL, vectorL ? vin_VECTOR_KERNEL : vin_GENERAL_KERNEL, nullptr );
    kernelsL.sums( runL, 1, sumsL );
    rImgA.expE = rExpE;
    // Sums and shifts lie row-major without gaps, whereas the output rows follow the image's own
    // row step.
    for( int32 yL = 0; yL < rAreaE.hE; ++yL )
        vin_requantize( sumsL + int64( yL ) * rAreaE.wE, shiftsL + int64( yL ) * rAreaE.wE, rAreaE.wE,
                        rImgA.row( rOffA.yE + yL ) + rOffA.xE );
}
