/*
 * Compares Gabor jets, converts and copies them, and estimates how far one is displaced from
 * another. Similarity is a sum of amplitude products, and a mixed pair of phase and amplitude jet
 * runs through one method whichever jet is asked. Disparity goes from disp to egc_dispSim, which
 * uses egc_phaseDiff to unwrap the 16-bit phases. Copies pass through assign of the base class, so
 * a jet copied from an array slot ends up with entries of its own. The size checks come before the
 * loops because those index both jets with one count.
 */
#include "GaborConv/JetCue.h"

#include <cmath>
#include <numbers>

#include "Basic/Dot.h"
#include "Basic/InStream.h"
#include "Basic/ObjectPtr.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"
#include "Basic/ValueTypes.h"
#include "Tensor/VecArr.h"

namespace
{

// The amplitude products of two jets of countA entries, four per step.
float phaseJetProducts( const ebs_AbsPhase* aA, const ebs_AbsPhase* bA, int32 countA )
{
    float sumL = 0.0f;
    int32 iL = 0;
    // With 10 entries the blocks start at 0 and 4, and the tail loop takes 8 and 9. Each block is
    // summed before it joins the total, so the rounding can differ in the last bits from a plain
    // one-by-one sum.
    for( ; iL + 4 <= countA; iL += 4 )
        sumL += aA[ iL ].amplitudeE * bA[ iL ].amplitudeE + aA[ iL + 1 ].amplitudeE * bA[ iL + 1 ].amplitudeE +
                aA[ iL + 2 ].amplitudeE * bA[ iL + 2 ].amplitudeE + aA[ iL + 3 ].amplitudeE * bA[ iL + 3 ].amplitudeE;
    for( ; iL < countA; ++iL ) sumL += aA[ iL ].amplitudeE * bA[ iL ].amplitudeE;
    return sumL;
}

[[noreturn]] void sizeError( const char* signatureA, int32 thisSizeA, int32 otherSizeA )
{
    throw ert_Error( "%s*this (%i) and cueA (%i) differ in size", signatureA, thisSizeA, otherSizeA );
}

} // namespace

// ---------------------------------------------------------------- egc_APhCue

egc_APhCue::egc_APhCue( const egc_APhCue& cueA ) : ert_RefCounter(), egc_JetBase()
{
    operator=( cueA );
}

egc_APhCue& egc_APhCue::operator=( const egc_APhCue& cueA )
{
    // Without the self test, assigning a jet to itself while it views an array slot would detach
    // it from that slot and leave it with own entries.
    if( &cueA != this ) assign( cueA.bankE, cueA.viewE, cueA.countE );
    return *this;
}

float egc_APhCue::sim( const evc_Cue& cueA ) const
{
    if( const egc_APhCue* jetL = ebs_cast< egc_APhCue >( &cueA ) )
    {
        if( jetL->countE != countE )
            sizeError( "float egc_APhCue::sim( const evc_Cue& cueA ) const: ", countE, jetL->countE );
        return phaseJetProducts( viewE, jetL->viewE, countE );
    }
    // The amplitude jet does the work and also checks the sizes, so a mismatch is reported with
    // the amplitude jet as "this".
    if( const egc_AbsCue* jetL = ebs_cast< egc_AbsCue >( &cueA ) ) return jetL->simToPhaseJet( *this );
    throw ert_Error( "float egc_APhCue::sim( const evc_Cue& cueA ) const: cannot compare %s to %s", classId().name(),
                     cueA.classId().name() );
}

float egc_APhCue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const
{
    const char* signatureL = "float egc_APhCue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const: ";
    const egc_APhCue* jetL = ebs_cast< egc_APhCue >( &cueA );
    if( jetL == nullptr )
        throw ert_Error( "%scannot compare %s to %s", signatureL, classId().name(), cueA.classId().name() );
    if( jetL->countE != countE ) sizeError( signatureL, countE, jetL->countE );
    // egc_dispSim reads one wave vector and one length per entry, so a jet longer than its bank
    // would run past those arrays. A shorter jet uses the leading kernels. The bank of cueA is not
    // consulted.
    if( countE > bankE.size() )
        throw ert_Error( "%sthe jet has %i entries, its bank %i kernels", signatureL, countE, bankE.size() );
    return egc_dispSim( viewE, jetL->viewE, bankE.kArr().data(), bankE.lengthArr().data(), countE, vecA );
}

ebs_ObjectPtr egc_APhCue::trafo( int32 precisionA ) const
{
    return egc_createTrafo( staticClassId(), bankE, precisionA );
}

// ---------------------------------------------------------------- egc_AbsCue

egc_AbsCue::egc_AbsCue( const egc_AbsCue& cueA ) : ert_RefCounter(), egc_JetBase()
{
    operator=( cueA );
}

egc_AbsCue& egc_AbsCue::operator=( const egc_AbsCue& cueA )
{
    if( &cueA != this ) assign( cueA.bankE, cueA.viewE, cueA.countE );
    return *this;
}

ebs_Object& egc_AbsCue::operator=( const ebs_Object& objectA )
{
    if( const egc_APhCue* jetL = ebs_cast< egc_APhCue >( &objectA ) )
    {
        // The amplitudes are gathered in a temporary array because assign expects a contiguous run
        // of floats, while the phase jet interleaves them with phases. assign then makes the jet's
        // own copy.
        ebs_FloatArr amplitudesL;
        amplitudesL.size( jetL->size() );
        for( int32 iL = 0; iL < jetL->size(); ++iL ) amplitudesL[ iL ] = ( *jetL )[ iL ].amplitudeE;
        assign( jetL->bank(), amplitudesL.data(), amplitudesL.size() );
        return *this;
    }
    return ebs_Class::operator=( objectA );
}

float egc_AbsCue::simToPhaseJet( const egc_APhCue& cueA ) const
{
    if( cueA.size() != countE )
        sizeError( "float egc_AbsCue::sim( const evc_APhCue& cueA ) const: ", countE, cueA.size() );
    float sumL = 0.0f;
    for( int32 iL = 0; iL < countE; ++iL ) sumL += viewE[ iL ] * cueA[ iL ].amplitudeE;
    return sumL;
}

float egc_AbsCue::sim( const evc_Cue& cueA ) const
{
    if( const egc_AbsCue* jetL = ebs_cast< egc_AbsCue >( &cueA ) )
    {
        if( jetL->countE != countE )
            sizeError( "float egc_AbsCue::sim( const evc_Cue& cueA ) const: ", countE, jetL->countE );
        return ebs_dotFloat( viewE, jetL->viewE, countE );
    }
    if( const egc_APhCue* jetL = ebs_cast< egc_APhCue >( &cueA ) ) return simToPhaseJet( *jetL );
    throw ert_Error( "float egc_AbsCue::sim( const evc_Cue& cueA ) const: cannot compare %s to %s", classId().name(),
                     cueA.classId().name() );
}

ebs_ObjectPtr egc_AbsCue::trafo( int32 precisionA ) const
{
    return egc_createTrafo( staticClassId(), bankE, precisionA );
}

// ---------------------------------------------------------------- displacement

int16 egc_phaseDiff( int16 diffA, float angleA )
{
    // 2^52 + 2^51: adding and subtracting it rounds a double of magnitude
    // below 2^51 to the nearest integer, ties to even, in the default
    // rounding mode.
    constexpr double roundingL = 6755399441055744.0;
    // The factor is 32768 / pi, so half a turn becomes 32768 units and a full turn 65536.
    const double unitsL = double( angleA ) * 10430.378350470453;
    int64 turnL = 0;
    if( std::fabs( unitsL ) < 2251799813685248.0 )
        turnL = int64( ( unitsL + roundingL ) - roundingL );
    else if( std::isfinite( unitsL ) )
        turnL = int64( std::fmod( unitsL, 65536.0 ) ); // integral already: exact
    else
        return diffA;
    // Unsigned arithmetic makes the difference wrap modulo 65536. For diffA = 30000 and an angle
    // of -pi / 2, turnL is -16384, the sum 46384 does not fit int16, and the result is -19152, the
    // same direction one turn lower.
    return int16( uint16( uint32( uint16( diffA ) ) - uint32( uint64( turnL ) & 0xFFFF ) ) );
}

float egc_dispSim( const ebs_AbsPhase* jet1A, const ebs_AbsPhase* jet2A, const ets_Float2DVec* kA,
                   const float* lengthsA, int32 countA, ets_Float2DVec& vecA )
{
    constexpr double unitL = std::numbers::pi / 32768.0;
    // A single wave vector fixes the displacement only along its own direction, so two unknowns
    // cannot be solved from it.
    if( countA <= 1 )
    {
        vecA = ets_Float2DVec( 0.0f, 0.0f );
        return 0.0f;
    }
    float dxL = 0.0f;
    float dyL = 0.0f;
    float sxxL = 0.0f;
    float sxyL = 0.0f;
    float syyL = 0.0f;
    float sxpL = 0.0f;
    float sypL = 0.0f;
    for( int32 iL = countA - 1; iL >= 0; --iL )
    {
        const float kxL = kA[ iL ].xE;
        // The y component is negated once here, so the sums below can treat the phase as a plain
        // dot product of displacement and wave vector.
        const float kyL = -kA[ iL ].yE;
        const float predictedL = dxL * kxL + dyL * kyL;
        const ebs_Phase rawL = jet1A[ iL ].phaseE - jet2A[ iL ].phaseE;
        const int16 restL = egc_phaseDiff( rawL.value(), predictedL );
        // Adding the prediction back restores the whole turns that 16 bits cannot hold. With a raw
        // difference of -2.0 and a prediction of 4.0 radians, the rest wraps from -6.0 to about
        // 0.283, and phiL becomes about 4.283, which is -2.0 plus one turn.
        const float phiL = float( restL * unitL ) + predictedL;
        const float wL = jet1A[ iL ].amplitudeE * jet2A[ iL ].amplitudeE;
        // These are the running sums of the 2 x 2 normal equations, weighted by the amplitude
        // product so that weak responses, whose phase says little, count for little.
        sxxL += wL * kxL * kxL;
        sxyL += wL * kxL * kyL;
        syyL += wL * kyL * kyL;
        sxpL += wL * kxL * phiL;
        sypL += wL * kyL * phiL;
        // Kernels whose neighbouring lengths rise by no more than 0.001 share one prediction,
        // since the estimate changes only here. The test for index 0 comes first: it forces the
        // final solve and keeps lengthsA[ -1 ] from being read.
        if( iL == 0 || double( lengthsA[ iL - 1 ] ) > double( lengthsA[ iL ] ) + 0.001 )
        {
            // The determinant is zero when the weights vanish or the wave vectors so far are
            // parallel. The previous estimate is then kept, and later kernels may still make the
            // system solvable.
            const float detL = sxxL * syyL - sxyL * sxyL;
            if( detL != 0.0f )
            {
                dxL = ( syyL * sxpL - sxyL * sypL ) / detL;
                dyL = ( sxxL * sypL - sxyL * sxpL ) / detL;
            }
        }
    }
    // A second pass is needed because the early kernels were unwrapped with coarser estimates;
    // here each one is measured against the final displacement. The factor 1 - r^2 / 2 follows the
    // cosine for small r but falls to about -3.93 at half a turn, so badly matching phases cost
    // more than a cosine would charge.
    float simL = 0.0f;
    for( int32 iL = 0; iL < countA; ++iL )
    {
        const ebs_Phase rawL = jet1A[ iL ].phaseE - jet2A[ iL ].phaseE;
        const double rL = egc_phaseDiff( rawL.value(), dxL * kA[ iL ].xE - dyL * kA[ iL ].yE ) * unitL;
        simL = float( simL + double( jet1A[ iL ].amplitudeE ) * double( jet2A[ iL ].amplitudeE ) * ( 1.0 - rL * rL / 2.0 ) );
    }
    vecA = ets_Float2DVec( dxL, dyL );
    return simL;
}

// ---------------------------------------------------------------- transforms

ebs_ObjectPtr egc_createTrafo( const ebs_ClassId& cueCidA, [[maybe_unused]] const egc_GaborParam& gaborParamA,
                               int32 precisionA )
{
    egc_ClassNumber trafoL;
    // Precision 2 splits the two kinds: amplitude jets take the pyramid, phase jets the spatial
    // transform. The spatial id is shared by both kinds.
    if( cueCidA.isA( egc_AbsCue::staticClassId() ) )
        trafoL = precisionA == 1 ? egc_ID_ABS_HOM_TRF
                 : precisionA == 0 || precisionA == 2 ? egc_ID_ABS_PYR_TRF
                                                      : egc_ID_APH_SPC_TRF;
    else if( cueCidA.isA( egc_APhCue::staticClassId() ) )
        trafoL = precisionA == 0 ? egc_ID_APH_PYR_TRF : precisionA == 1 ? egc_ID_APH_HOM_TRF : egc_ID_APH_SPC_TRF;
    else
        throw ert_Error( "ebs_ObjectPtr egc_createTrafo( const ebs_ClassId& cueCidA, const egc_GaborParam& "
                         "gaborParamA, int32 precisionA ): cannot create trfo object for cue '%s' ",
                         cueCidA.name() );
    // No transform class is created by id, so the registry raises here; a
    // transform that can be created takes a copy of gaborParamA.
    ebs_ObjectPtr trafoPtrL;
    trafoPtrL.create( ebs_classRow( trafoL ) );
    return trafoPtrL;
}
