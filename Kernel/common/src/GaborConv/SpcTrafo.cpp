/*
 * Computes the Gabor jet of an image point: one amplitude and one phase per kernel of a bank.
 * create builds the kernels and sizes the jet, and has to succeed before a jet can be computed.
 * jetAt and partialJetAt go through shiftedJet, which rounds the position, lets computeJet do the
 * filtering and then turns the phases by the rounding remainder. computeJet cuts a wrapped patch
 * for a group of eight kernels, interleaves their samples into a filter block and runs the
 * dot-product pipeline on the two. Patch, filters, sums and jet are mutable members, so even the
 * const calls overwrite the previous result, and generationE tells which filter blocks still
 * belong to the current kernels.
 */
#include "GaborConv/SpcTrafo.h"

#include <cmath>
#include <cstring>

#include "Basic/Functions.h"
#include "Basic/Phase.h"
#include "Basic/ValueTypes.h"
#include "Image/ByteImage.h"
#include "generated/GaborDot.h"

namespace
{

const char* const computeSignature =
    "const egc_APhCue& egc_SpcTrafo::computeJet( int32 xA, int32 yA, const eim_PyramidalImage& pyramidA, int32 "
    "firstA, int32 countA, int32 ) const";
const char* const copySignature = "egc_SpcTrafo::copyImageSection()";

ebs_Complex times( const ebs_Complex& aA, const ebs_Complex& bA )
{
    return ebs_Complex( aA.reE * bA.reE - aA.imE * bA.imE, aA.reE * bA.imE + aA.imE * bA.reE );
}

// The float position rounded to the nearest pixel (ties to even) and taken
// modulo 2^16 as an int16, and what is left over. Every step is exact for
// any finite float, so no conversion leaves its range.
int32 roundPosition( float vA, float& fractionA )
{
    // Ties go to the even neighbour under the default rounding mode, so 2.5 gives 2 with fraction
    // 0.5 and 3.5 gives 4 with fraction -0.5. The fraction therefore stays within -0.5 to 0.5.
    const float roundedL = std::nearbyint( vA );
    fractionA = vA - roundedL;
    // fmod keeps the sign, and the mask below turns a negative remainder into its two's
    // complement: -3 becomes 65533 and, read as int16, -3 again. 40000 comes out as 40000 - 65536
    // = -25536, so callers must expect negative positions.
    const double wrappedL = std::fmod( double( roundedL ), 65536.0 );
    return int16( uint16( int32( int64( wrappedL ) & 0xFFFF ) ) );
}

} // namespace

egc_SpcTrafo::egc_SpcTrafo( const egc_SpcTrafo& trafoA ) : ert_RefCounter(), ebs_Class()
{
    // The members already have their defaults here. The assignment raises generationE to 1, which
    // the untouched groups with generation 0 cannot match.
    operator=( trafoA );
}

egc_SpcTrafo& egc_SpcTrafo::operator=( const egc_SpcTrafo& trafoA )
{
    if( &trafoA == this ) return *this;
    // The kernels are copied into a local array first, so an exception while copying them leaves
    // this transform as it was.
    ert_TmplArr< egc_SpcKernel > kernelsL;
    kernelsL.size( trafoA.kernelsE.size() );
    for( int32 iL = 0; iL < kernelsL.size(); ++iL ) kernelsL[ iL ] = trafoA.kernelsE[ iL ];
    egc_APhCue jetL;
    jetL.bank( trafoA.jetE.bank() );
    // Only the bank and the size of the jet are taken over; the amplitudes and phases last
    // computed by the other transform are not copied.
    jetL.size( trafoA.jetE.size() );
    kernelsE = std::move( kernelsL );
    jetE = jetL;
    imageWidthE = trafoA.imageWidthE;
    // The groups still hold filters laid out for the old kernels. The new generation makes
    // computeJet lay them out again.
    ++generationE;
    return *this;
}

bool egc_SpcTrafo::operator==( const ebs_Object& objectA ) const
{
    const egc_SpcTrafo* trafoL = ebs_cast< egc_SpcTrafo >( &objectA );
    return trafoL != nullptr && trafoL->imageWidthE == imageWidthE;
}

esm_OutStream& egc_SpcTrafo::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    throw ert_NotImplementedError( "esm_OutStream& egc_SpcTrafo::write( esm_OutStream& ) const: function is not "
                                   "available" );
}

esm_InStream& egc_SpcTrafo::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    throw ert_NotImplementedError( "esm_InStream& egc_SpcTrafo::read( esm_InStream& ): function is not available" );
}

void egc_SpcTrafo::free()
{
    kernelsE.release();
    jetE.bank( egc_GaborParam() );
    jetE.free();
    imageWidthE = 0;
    // Counted up and not reset to 0, because 0 marks a group that holds no valid filters and an
    // earlier value could match filters from before.
    ++generationE;
}

void egc_SpcTrafo::create( const egc_GaborParam& bankA, int32 imageWidthA, int32 maxHalvingsA )
{
    const char* const signatureL =
        "void egc_SpcTrafo::create( const egc_GaborParam& bankA, int32 imageWidthA, int32 maxHalvingsA )";
    // This check runs before the first change, so a bank that is too large leaves the transform as
    // it was. Errors raised inside the try block empty it instead.
    const int32 countL = bankA.size();
    // The pipeline's descriptors hold three groups.
    if( countL > maxGroups * groupSize )
        throw ert_RangeError( "%s:\nthe bank has %i kernels, the transform computes at most %i", signatureL, countL,
                              maxGroups * groupSize );
    // Raised before the first kernel changes, so filters of the old bank cannot be reused whatever
    // happens below.
    ++generationE;
    try
    {
        kernelsE.size( countL );
        for( int32 iL = 0; iL < countL; ++iL )
            kernelsE[ iL ].create( bankA.k( iL ), bankA.sigma( iL ), bankA.precision( iL ), imageWidthA,
                                   maxHalvingsA );
        // The division drops an incomplete last group: with 20 kernels, groups 0 to 7 and 8 to 15
        // are checked and kernels 16 to 19 are not. computeJet does not compute such a remainder
        // either.
        for( int32 gL = 0; gL < countL / groupSize; ++gL ) checkGroup( gL * groupSize, signatureL );
        jetE.bank( bankA );
        jetE.size( countL );
        imageWidthE = imageWidthA;
    }
    catch( ... )
    {
        free();
        throw;
    }
}

void egc_SpcTrafo::checkGroup( int32 firstA, const char* signatureA ) const
{
    // The patch is cut for the level and size of the first kernel only and then serves all eight,
    // so a kernel that differed would be applied to the wrong pixels. The caller must make sure
    // that firstA + 7 is still inside the bank.
    const egc_SpcKernel& headL = kernelsE[ firstA ];
    for( int32 jL = 1; jL < groupSize; ++jL )
    {
        const egc_SpcKernel& kernelL = kernelsE[ firstA + jL ];
        if( kernelL.level() != headL.level() || kernelL.size() != headL.size() )
            throw ert_RangeError( "%s:\nkernels %i to %i share one patch but kernel %i has level %i and size %i, "
                                  "kernel %i level %i and size %i",
                                  signatureA, firstA, firstA + groupSize - 1, firstA, headL.level(), headL.size(),
                                  firstA + jL, kernelL.level(), kernelL.size() );
    }
}

void egc_SpcTrafo::copyImageSection( const eim_Image& srcA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const
{
    const eim_ByteImage* srcL = ebs_cast< eim_ByteImage >( &srcA );
    if( srcL == nullptr )
        throw ert_Error( "%s: cannot cut a patch out of '%s'", copySignature, srcA.classId().name() );
    const int32 srcWidthL = srcL->width();
    const int32 srcHeightL = srcL->height();
    // With the patch no larger than the source, each axis crosses the border at most once. The two
    // column runs and the single row reset below rely on this.
    if( widthA > srcWidthL || heightA > srcHeightL )
        throw ert_Error( "egc_SpcTrafo::copyImageSection(): dstImage must not be larger than srcImage" );
    if( widthA < 0 || heightA < 0 )
        throw ert_RangeError( "%s: negative patch size %i x %i", copySignature, widthA, heightA );
    if( xA < 0 || xA >= srcWidthL || yA < 0 || yA >= srcHeightL )
        throw ert_RangeError( "%s: start (%i, %i) outside the %i x %i image", copySignature, xA, yA, srcWidthL,
                              srcHeightL );
    const int32 tapsL = widthA * heightA; // both within the source: no overflow
    patchE.size( tapsL ); // a new block only when the patch grows
    patchWidthE = widthA;
    patchHeightE = heightA;
    // Columns in at most two runs: from xA to the border, then from 0.
    const int32 firstRunL = widthA < srcWidthL - xA ? widthA : srcWidthL - xA;
    // The pixels are widened to int16, the element type of the filters they are multiplied with.
    // With a source 8 wide, xA = 6 and widthA = 5, the first run copies columns 6 and 7 and the
    // second columns 0, 1 and 2.
    int16* dstL = patchE.data();
    int32 rowL = yA;
    for( int32 yL = 0; yL < heightA; ++yL )
    {
        const uint8* srcRowL = srcL->row( rowL );
        for( int32 xL = 0; xL < firstRunL; ++xL ) *dstL++ = srcRowL[ xA + xL ];
        for( int32 xL = firstRunL; xL < widthA; ++xL ) *dstL++ = srcRowL[ xL - firstRunL ];
        if( ++rowL == srcHeightL ) rowL = 0;
    }
}

const egc_APhCue& egc_SpcTrafo::computeJet( int32 xA, int32 yA, const eim_PyramidalImage& pyramidA, int32 firstA,
                                            int32 countA, int32 ) const
{
    const int32 kernelsL = kernelsE.size();
    if( kernelsL == 0 ) throw ert_RangeError( "%s:\nthe transform has no kernels yet", computeSignature );
    // The sum is formed in 64 bits, so a large countA cannot overflow and slip past the check.
    if( firstA < 0 || countA < 0 || int64( firstA ) + countA > kernelsL )
        throw ert_RangeError( "%s:\nkernels [%i, %i + %i) outside the bank of %i", computeSignature, firstA, firstA,
                              countA, kernelsL );
    // Only whole groups are computed: countA = 20 gives two groups, and the last four entries are
    // set to zero at the end.
    const int32 groupsL = countA / groupSize;
    if( groupsL > maxGroups )
        throw ert_InternalError( "%s:\n%i groups", computeSignature, groupsL ); // create bounds the bank
    const int32 widthL = pyramidA.width();
    const int32 heightL = pyramidA.height();
    if( widthL <= 0 || heightL <= 0 )
        throw ert_RangeError( "%s:\nthe pyramid is empty", computeSignature );
    const int32 x0L = ebs_wrapIndex( xA, widthL );
    const int32 y0L = ebs_wrapIndex( yA, heightL );

    ebs_AbsPhase* entriesL = jetE.entries();
    // The jet still holds the previous computation, so entries outside the requested range have to
    // be cleared explicitly, here and after the loop.
    for( int32 iL = 0; iL < firstA; ++iL ) entriesL[ iL ] = ebs_AbsPhase();

    // The patch of the group before, when the next one needs the same.
    int32 lastSizeL = -1, lastXL = 0, lastYL = 0, lastLevelL = 0;
    for( int32 gL = 0; gL < groupsL; ++gL )
    {
        const int32 kbL = firstA + groupSize * gL;
        // create checked only groups that start on a multiple of eight. With firstA = 4 the group
        // is kernels 4 to 11, which straddles two of those and may mix levels or sizes.
        checkGroup( kbL, computeSignature );
        const egc_SpcKernel& headL = kernelsE[ kbL ];
        const int32 levelL = headL.level();
        const int32 nL = headL.size();
        const int32 tapsL = nL * nL;
        if( levelL >= pyramidA.depth() )
            throw ert_RangeError( "%s:\nkernel %i runs at level %i, the pyramid has %i levels", computeSignature, kbL,
                                  levelL, pyramidA.depth() );
        const eim_Image& levelImageL = pyramidA.image( levelL );
        // Each level must measure exactly the full size shifted right, rounding down: a width of
        // 100 at level 3 must be 12. The coordinates below are shifted the same way and depend on
        // it.
        const int32 levelWidthL = widthL >> levelL;
        const int32 levelHeightL = heightL >> levelL;
        if( levelImageL.width() != levelWidthL || levelImageL.height() != levelHeightL || levelWidthL <= 0 ||
            levelHeightL <= 0 )
            throw ert_RangeError( "%s:\nlevel %i of the pyramid is %i x %i, not %i x %i", computeSignature, levelL,
                                  levelImageL.width(), levelImageL.height(), levelWidthL, levelHeightL );
        // Puts the centre sample of the kernel on the coarse pixel that contains the point. For
        // x0L = 50, level 2 and nL = 9 the coarse pixel is 12 and the patch starts at 12 - 4 = 8,
        // covering columns 8 to 16.
        const int32 cxL = ebs_wrapIndex( ( x0L >> levelL ) - nL / 2, levelWidthL );
        const int32 cyL = ebs_wrapIndex( ( y0L >> levelL ) - nL / 2, levelHeightL );
        // lastSizeL starts at -1, so the first group always cuts its patch. The remembered values
        // are locals because the next call may bring another image.
        if( nL != lastSizeL || cxL != lastXL || cyL != lastYL || levelL != lastLevelL )
        {
            copyImageSection( levelImageL, cxL, cyL, nL, nL );
            lastSizeL = nL;
            lastXL = cxL;
            lastYL = cyL;
            lastLevelL = levelL;
        }

        // Groups that start on a multiple of eight keep a slot each, so full
        // and partial jets share their filters.
        Group& groupL = groupsE[ kbL % groupSize == 0 ? kbL / groupSize : gL ];
        // Three things make a block stale: another first kernel, another size, or kernels changed
        // since it was filled. A group starting off a multiple of eight uses slot gL and so may
        // displace the filters of an aligned group.
        if( groupL.firstE != kbL || groupL.sizeE != nL || groupL.generationE != generationE )
        {
            groupL.generationE = 0; // not valid until filled
            groupL.filterE.size( 2 * groupSize * tapsL );
            int16* filterL = groupL.filterE.data();
            for( int32 jL = 0; jL < groupSize; ++jL )
            {
                const int16* realL = kernelsE[ kbL + jL ].real();
                const int16* imagL = kernelsE[ kbL + jL ].imag();
                for( int32 tL = 0; tL < tapsL; ++tL )
                {
                    // For each patch sample the 16 factors lie side by side, real and imaginary
                    // parts alternating by kernel. Sample 2 of kernel 3 has its real part at 6 +
                    // 32 = 38 and its imaginary part at 39.
                    filterL[ 2 * jL + 2 * groupSize * tL ] = realL[ tL ];
                    filterL[ 2 * jL + 1 + 2 * groupSize * tL ] = imagL[ tL ];
                }
            }
            groupL.firstE = kbL;
            groupL.sizeE = nL;
            groupL.generationE = generationE;
        }

        egc_BufferView imageL( patchE.data(), tapsL );
        egc_BufferView filterL( groupL.filterE.data(), 2 * groupSize, tapsL );
        egc_BufferView resultL( resultE, 2 * groupSize );
        // Leaves 16 sums over the patch in resultE, in the same order as the filter columns: the
        // real part of kernel jL at 2 * jL, the imaginary part right after it.
        egc_gaborDotChecked( imageL.buffer(), filterL.buffer(), resultL.buffer() );

        // Selects the low levelL bits, the position inside the coarse pixel. At level 2, x0L = 50
        // gives 50 & 3 = 2, the third of four factors; at level 0 the index is always 0.
        const int32 maskL = ( 1 << levelL ) - 1;
        for( int32 jL = 0; jL < groupSize; ++jL )
        {
            const egc_SpcKernel& kernelL = kernelsE[ kbL + jL ];
            ebs_Complex valueL( float( resultE[ 2 * jL ] ) * kernelL.scale(),
                                float( resultE[ 2 * jL + 1 ] ) * kernelL.scale() );
            valueL = times( valueL, kernelL.xPhases()[ x0L & maskL ] );
            valueL = times( valueL, kernelL.yPhases()[ y0L & maskL ] );
            // The squares are summed in double, where the square of any finite float fits. The
            // phase is taken from the same value, after both corrections.
            const double reL = valueL.reE;
            const double imL = valueL.imE;
            entriesL[ kbL + jL ] = ebs_AbsPhase( float( std::sqrt( reL * reL + imL * imL ) ), ebs_Phase( valueL ) );
        }
    }
    for( int32 iL = firstA + groupSize * groupsL; iL < jetE.size(); ++iL ) entriesL[ iL ] = ebs_AbsPhase();
    return jetE;
}

void egc_SpcTrafo::shiftedJet( float xA, float yA, const eim_PyramidalImage& pyramidA, int32 firstA, int32 countA,
                               const char* signatureA ) const
{
    // Has to come before roundPosition, whose integer conversion is defined only for finite
    // values.
    if( !std::isfinite( xA ) || !std::isfinite( yA ) )
        throw ert_RangeError( "%s:\nposition (%g, %g) is not finite", signatureA, double( xA ), double( yA ) );
    float fxL, fyL;
    const int32 ixL = roundPosition( xA, fxL );
    const int32 iyL = roundPosition( yA, fyL );
    computeJet( ixL, iyL, pyramidA, firstA, countA );
    // At a whole-pixel position the phases are already right.
    if( fxL == 0.0f && fyL == 0.0f ) return;
    ebs_AbsPhase* entriesL = jetE.entries();
    for( int32 iL = firstA; iL < firstA + countA; ++iL )
    {
        const ets_Float2DVec& kL = kernelsE[ iL ].k();
        // Only the phase follows the remainder; the amplitude stays that of the rounded pixel. The
        // y part enters with the opposite sign. For k = (0.5, 0) and fxL = 0.25 the phase grows by
        // 0.125 radians.
        const float angleL = fxL * kL.xE - fyL * kL.yE;
        // phase + round( angle in units ), rounded and wrapped in 64 bits
        entriesL[ iL ].phaseE = ebs_Phase( egc_phaseDiff( entriesL[ iL ].phaseE.value(), -angleL ) );
    }
}

const egc_APhCue& egc_SpcTrafo::jetAt( float xA, float yA, const eim_PyramidalImage& pyramidA, int32 ) const
{
    shiftedJet( xA, yA, pyramidA, 0, kernelsE.size(),
                "const egc_APhCue& egc_SpcTrafo::jetAt( float xA, float yA, const eim_PyramidalImage&, int32 ) const" );
    ebs_AbsPhase* entriesL = jetE.entries();
    float sumL = 0.0f;
    for( int32 iL = 0; iL < jetE.size(); ++iL ) sumL += entriesL[ iL ].amplitudeE * entriesL[ iL ].amplitudeE;
    // A jet of zeros, as from a patch without any response, is left alone because its length
    // cannot be divided by. Amplitudes 3 and 4 give sumL = 25 and a factor of 0.2, so they become
    // 0.6 and 0.8.
    if( sumL > 0.0f )
    {
        const float factorL = float( 1.0 / std::sqrt( double( sumL ) ) );
        for( int32 iL = 0; iL < jetE.size(); ++iL ) entriesL[ iL ].amplitudeE *= factorL;
    }
    return jetE;
}

const egc_APhCue& egc_SpcTrafo::partialJetAt( float xA, float yA, const eim_PyramidalImage& pyramidA, int32 firstA,
                                              int32 countA, int32 ) const
{
    shiftedJet( xA, yA, pyramidA, firstA, countA,
                "const egc_APhCue& egc_SpcTrafo::partialJetAt( float xA, float yA, const eim_PyramidalImage&, int32, "
                "int32, int32 ) const" );
    // The amplitudes keep their raw scale, since the length of a full jet cannot be told from some
    // of its entries.
    return jetE;
}
