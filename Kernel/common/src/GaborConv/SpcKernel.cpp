/*
 * Builds the integer samples of one Gabor kernel for a suitable pyramid level, together with phase
 * tables for positions finer than that level. create picks the level by doubling the wave vector,
 * derives an odd size, samples a Gaussian-weighted complex wave, removes its mean and scales it to
 * int16. It works in local arrays and stores them last, so a rejected parameter leaves the
 * previous kernel intact. The stored parameters double as a cache key, which lets a repeated call
 * return at once.
 */
#include "GaborConv/SpcKernel.h"

#include <cmath>

#include "Basic/ValueTypes.h"

namespace
{

// (pi / 2)^2 x 1.0001: a wave vector moves up one level while twice its
// length still samples at most a quarter turn per pixel.
constexpr double levelLimit = 2.4676478403823667;

const char* const createSignature =
    "void egc_SpcKernel::create( const ets_Float2DVec&, float, float, int32, int32 )";

// x x + y y in float, as ets_Float2DVec::sqrNorm.
float sqrLength( const ets_Float2DVec& vecA )
{
    return vecA.xE * vecA.xE + vecA.yE * vecA.yE;
}

ebs_Complex times( const ebs_Complex& aA, const ebs_Complex& bA )
{
    return ebs_Complex( aA.reE * bA.reE - aA.imE * bA.imE, aA.reE * bA.imE + aA.imE * bA.reE );
}

// Truncation toward zero, saturated to int16 (a scale from a degenerate
// kernel must not wrap a sample around).
int16 quantise( float valueA )
{
    // The negated comparison also catches NaN, which becomes 0. After both tests the value lies in
    // the int16 range, so the cast is defined; -3.7 becomes -3.
    if( !( valueA > -32768.0f ) ) return valueA != valueA ? 0 : -32768;
    if( valueA >= 32767.0f ) return 32767;
    return int16( valueA );
}

} // namespace

egc_SpcKernel::egc_SpcKernel( const egc_SpcKernel& kernelA ) : ert_RefCounter(), ebs_Class()
{
    operator=( kernelA );
}

egc_SpcKernel& egc_SpcKernel::operator=( const egc_SpcKernel& kernelA )
{
    if( &kernelA == this ) return *this;
    kE = kernelA.kE;
    sigmaE = kernelA.sigmaE;
    precisionE = kernelA.precisionE;
    imageWidthE = kernelA.imageWidthE;
    levelE = kernelA.levelE;
    maxHalvingsE = kernelA.maxHalvingsE;
    scaleE = kernelA.scaleE;
    sizeE = kernelA.sizeE;
    realE = kernelA.realE;
    imagE = kernelA.imagE;
    xPhaseE = kernelA.xPhaseE;
    yPhaseE = kernelA.yPhaseE;
    return *this;
}

// The sample and phase tables are left out because create derives them from the parameters
// compared here. The class test must come first, as the static_cast relies on it.
bool egc_SpcKernel::operator==( const ebs_Object& objectA ) const
{
    if( objectA.classId() != classId() ) return false;
    const egc_SpcKernel& kernelL = static_cast< const egc_SpcKernel& >( objectA );
    return kE.xE == kernelL.kE.xE && kE.yE == kernelL.kE.yE && sigmaE == kernelL.sigmaE &&
           precisionE == kernelL.precisionE && imageWidthE == kernelL.imageWidthE && levelE == kernelL.levelE &&
           maxHalvingsE == kernelL.maxHalvingsE && scaleE == kernelL.scaleE;
}

esm_OutStream& egc_SpcKernel::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    throw ert_NotImplementedError( "esm_OutStream& egc_SpcKernel::write( esm_OutStream& ) const: function is not "
                                   "available" );
}

esm_InStream& egc_SpcKernel::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    throw ert_NotImplementedError( "esm_InStream& egc_SpcKernel::read( esm_InStream& ): function is not available" );
}

void egc_SpcKernel::free()
{
    realE.release();
    imagE.release();
    xPhaseE.release();
    yPhaseE.release();
    kE = ets_Float2DVec( 0.0f, 0.0f );
    sigmaE = 0;
    precisionE = 0;
    imageWidthE = 0;
    levelE = 0;
    maxHalvingsE = 0;
    scaleE = 0;
    // Size 0 marks the kernel as not built, so the next create cannot take its early return, even
    // with matching parameters.
    sizeE = 0;
}

void egc_SpcKernel::create( const ets_Float2DVec& kA, float sigmaA, float precisionA, int32 imageWidthA,
                            int32 maxHalvingsA )
{
    // The comparison is exact: the slightest change in a parameter rebuilds the tables.
    if( sizeE > 0 && imageWidthA == imageWidthE && kA.xE == kE.xE && kA.yE == kE.yE && sigmaA == sigmaE &&
        precisionA == precisionE && maxHalvingsA == maxHalvingsE )
        return;

    if( !std::isfinite( kA.xE ) || !std::isfinite( kA.yE ) || !std::isfinite( sigmaA ) ||
        !std::isfinite( precisionA ) )
        throw ert_RangeError( "%s: k, sigma and precision must be finite", createSignature );

    // Level selection: double the wave vector while the next level can
    // still carry it. The loop stops at the latest when the doubled vector
    // overflows to infinity.
    int32 levelL = 0;
    ets_Float2DVec kLevelL = kA;
    // For k = (0.3, 0) the doubled lengths are 0.6, 1.2 and 2.4 with squares 0.36, 1.44 and 5.76.
    // The last exceeds the limit, so the result is level 2 with k = (1.2, 0). A zero k never
    // reaches the limit; maxHalvingsA ends its loop and the k^2 test below rejects it.
    while( levelL < maxHalvingsA )
    {
        const ets_Float2DVec doubledL( 2.0f * kLevelL.xE, 2.0f * kLevelL.yE );
        if( !( double( sqrLength( doubledL ) ) <= levelLimit ) ) break;
        kLevelL = doubledL;
        ++levelL;
    }

    // sigma^2 and k^2 are both divisors further down, so values near zero are rejected first. The
    // sign of sigma does not matter, as only its square is used.
    const float sigmaSqrL = sigmaA * sigmaA;
    if( std::fabs( sigmaSqrL ) < 1e-20f )
        throw ert_RangeError( "void egc_SpcKernel::create( const ets_Float2DVec&, float sigmaA, float, int32, int32 ): "
                              "sigma^2 = 0 (approx)" );
    const float kSqrL = sqrLength( kLevelL );
    if( std::fabs( kSqrL ) < 1e-20f )
        throw ert_RangeError( "void egc_SpcKernel::create( const ets_Float2DVec&, float, float, int32, int32 ): k^2 = 0 "
                              "(approx)" );
    if( imageWidthA < 1 )
        throw ert_RangeError( "void egc_SpcKernel::create( const ets_Float2DVec&, float, float, int32 imageWidthA, "
                              "int32 ): improper value of imageWidthA: %d",
                              imageWidthA );
    // The test for 31 keeps the shift count valid for int32. A width of 640 at level 3 gives 80
    // pixels, and a level that leaves no pixel is rejected next.
    const int32 levelWidthL = levelL < 31 ? imageWidthA >> levelL : 0;
    if( levelWidthL < 1 )
        throw ert_RangeError( "%s: image width %i has no pixel at level %i", createSignature, imageWidthA, levelL );

    // Size: odd, and never wider than the level.
    const double sigmaSqrD = double( sigmaA ) * double( sigmaA );
    // The extent grows with the width of the Gaussian. With sigma = 2 pi, a level k of length pi /
    // 2 and precision 3, the root is about 5.66 and the extent 13, giving size 14, made odd as 15.
    const double extentL = std::trunc( 0.77 * double( precisionA ) * std::sqrt( 2.0 * sigmaSqrD / double( kSqrL ) ) );
    // The comparison is done in double because a large extent would not fit int32. A level 10
    // pixels wide caps the size at 9; one of 9 pixels gives 8, which the next step raises to 9,
    // still no wider than the level.
    int32 sizeL = extentL + 1.0 >= double( levelWidthL ) ? levelWidthL - 1 : int32( extentL ) + 1;
    if( sizeL % 2 == 0 ) ++sizeL;
    if( sizeL < 1 )
        throw ert_RangeError( "%s: precision %g gives no kernel size", createSignature, double( precisionA ) );
    const int32 halfL = sizeL / 2;
    const int32 countL = sizeL * sizeL;

    // Complex samples, then their mean removed.
    ert_TmplArr< ebs_Complex > samplesL;
    samplesL.size( countL );
    const double aL = double( kSqrL ) / ( 2.0 * sigmaSqrD );
    float sumReL = 0.0f;
    float sumImL = 0.0f;
    for( int32 rL = 0; rL < sizeL; ++rL )
    {
        const int32 yL = rL - halfL;
        for( int32 cL = 0; cL < sizeL; ++cL )
        {
            // x falls along a row while y rises down the rows. Sample and phase table signs belong
            // together: a change to one alone would break the phase relation that egc_dispSim
            // expects.
            const int32 xL = halfL - cL;
            // The envelope peaks at the centre with k^2 / sigma^2 and falls off with the squared
            // distance from it.
            const double gL = 2.0 * aL * std::exp( -aL * double( xL * xL + yL * yL ) );
            const float phaseL = float( xL ) * kLevelL.xE + float( yL ) * kLevelL.yE;
            ebs_Complex& sampleL = samplesL[ rL * sizeL + cL ];
            sampleL = ebs_Complex( float( gL * std::cos( double( phaseL ) ) ), float( gL * std::sin( double( phaseL ) ) ) );
            sumReL += sampleL.reE;
            sumImL += sampleL.imE;
        }
    }
    // Subtracting the mean makes the samples sum to zero up to rounding, so an evenly bright area
    // gives almost no response.
    const float meanReL = sumReL / float( countL );
    const float meanImL = sumImL / float( countL );
    for( ebs_Complex& sampleL : samplesL )
    {
        sampleL.reE -= meanReL;
        sampleL.imE -= meanImL;
    }

    // The wave has phase 0 at the centre, so its real part there is the full peak less the mean. A
    // 1 x 1 kernel always fails the test, because its only sample equals the mean.
    const float centreL = samplesL[ halfL * sizeL + halfL ].reE;
    if( !( centreL > 0.0f ) )
        throw ert_RangeError( "%s: the %i x %i kernel keeps no positive centre once its mean is removed",
                              createSignature, sizeL, sizeL );
    // The centre sample is scaled so that its value times the sample count stays within 8388608,
    // capped at the int16 maximum. A 15 x 15 kernel would get 37282 and is capped at 32767; a 19 x
    // 19 one gets 23237.
    const float targetL = std::fmin( float( 8388608 / countL ), 32767.0f );
    // Multiplying an integer sample by this scale gives back the float sample, apart from
    // truncation.
    const float scaleL = centreL / targetL;

    ert_TmplArr< int16 > realL;
    ert_TmplArr< int16 > imagL;
    realL.size( countL );
    imagL.size( countL );
    for( int32 iL = 0; iL < countL; ++iL )
    {
        realL[ iL ] = quantise( samplesL[ iL ].reE / scaleL );
        imagL[ iL ] = quantise( samplesL[ iL ].imE / scaleL );
    }

    // Phase tables from the full-resolution k, by repeated rotation.
    const int32 entriesL = int32( 1 ) << levelL;
    // Offsets are measured from the middle of the block: at level 2 the four entries stand for
    // -1.5, -0.5, 0.5 and 1.5 pixels. At level 0 the single entry has angle 0 and leaves a
    // coefficient unchanged.
    const float centreOffsetL = float( entriesL - 1 ) / 2.0f;
    ebs_ComplexArr xPhaseL;
    ebs_ComplexArr yPhaseL;
    xPhaseL.size( entriesL );
    yPhaseL.size( entriesL );
    const float xAngleL = kA.xE * centreOffsetL;
    const float yAngleL = kA.yE * centreOffsetL;
    // The x table starts at a negative angle and turns forward, the y table starts at a positive
    // one and turns back. This is the d.x k.x - d.y k.y convention of egc_dispSim.
    ebs_Complex xL{ float( std::cos( double( xAngleL ) ) ), -float( std::sin( double( xAngleL ) ) ) };
    ebs_Complex yL{ float( std::cos( double( yAngleL ) ) ), float( std::sin( double( yAngleL ) ) ) };
    const ebs_Complex xStepL{ float( std::cos( double( kA.xE ) ) ), float( std::sin( double( kA.xE ) ) ) };
    const ebs_Complex yStepL{ float( std::cos( double( kA.yE ) ) ), -float( std::sin( double( kA.yE ) ) ) };
    for( int32 iL = 0; iL < entriesL; ++iL )
    {
        xPhaseL[ iL ] = xL;
        yPhaseL[ iL ] = yL;
        // Each entry is the previous one turned by one full-resolution pixel, so rounding errors
        // build up along the table, and computing entries directly could change their last bits.
        // The product made in the final round is not used.
        xL = times( xL, xStepL );
        yL = times( yL, yStepL );
    }

    // Everything checked and built: store.
    kE = kA;
    sigmaE = sigmaA;
    precisionE = precisionA;
    imageWidthE = imageWidthA;
    levelE = levelL;
    maxHalvingsE = maxHalvingsA;
    scaleE = scaleL;
    sizeE = sizeL;
    realE = std::move( realL );
    imagE = std::move( imagL );
    xPhaseE = std::move( xPhaseL );
    yPhaseE = std::move( yPhaseL );
}
