/*
 * Checks jets, the lists of filter responses belonging to a bank, in three shapes: with phases,
 * with amplitudes only, and many of one layout in a homogeneous array. jet() turns the phases by a
 * known displacement, which disp() then has to find again, while sim() is checked against sums
 * worked out by hand. Further tests cover conversion to amplitudes, the choice of a transform
 * class, jets held in cue arrays and identity cues, and stored forms. Mismatched sizes or classes
 * must be refused with exact messages, and a refused read leaves its target empty.
 */
#include "GaborConv/JetCue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "Basic/Memory.h"
#include "GaborConv/HomCueArr.h"
#include "VisualCue/CueArr.h"
#include "VisualCue/IdCue.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

class JetCueTest : public ::testing::Test
{
protected:
    // Called anew for each test in the same process, so repeated initialisation has to be
    // harmless.
    void SetUp() override { egc_init(); }
};

constexpr double pi = std::numbers::pi;

// Three levels of eight directions from pi / 2 down by 1 / sqrt( 2 ).
egc_GaborParam typicalBank()
{
    egc_GaborParam bankL;
    // Gives 24 kernels with the lengths pi / 2, about 1.11 and pi / 4.
    bankL.create( 3, 8, pi / 2, 1 / std::sqrt( 2.0 ), 2 * pi, 1.0 );
    return bankL;
}

// A unit-length jet over the bank with phases that vary from kernel to
// kernel, moved by d (the phase of kernel i turns by d.x k.x - d.y k.y).
egc_APhCue jet( const egc_GaborParam& bankA, ets_Float2DVec dA = ets_Float2DVec( 0.0f, 0.0f ), int32 countA = -1 )
{
    // A negative count means one entry per kernel. A smaller count gives a jet shorter than its
    // bank, which the tests of refusals use; a count above the bank's size would index past its
    // kernels below.
    const int32 nL = countA < 0 ? bankA.size() : countA;
    egc_APhCue jetL;
    jetL.bank( bankA );
    jetL.size( nL );
    double sumL = 0;
    // The sum of squares, by whose root the amplitudes are divided below, so that the similarity
    // of a jet with itself is 1.
    for( int32 iL = 0; iL < nL; ++iL ) sumL += ( 1.0 + 0.1 * iL ) * ( 1.0 + 0.1 * iL );
    for( int32 iL = 0; iL < nL; ++iL )
    {
        // The y term is subtracted. The displacement tests rely on this sign: with a plus the y
        // component would come back negated.
        const double turnL = dA.xE * bankA.k( iL ).xE - dA.yE * bankA.k( iL ).yE;
        // Half a turn is 32768 units. The term 7919 * iL is the same for the moved and the unmoved
        // jet and cancels in their difference, leaving only the turn.
        const double unitsL = 7919.0 * iL + turnL * 32768.0 / pi;
        // Keeping the low 16 bits wraps the angle into one turn before the signed conversion.
        // Entry 5 without displacement has 39595 units and becomes 39595 - 65536 = -25941, the
        // same angle.
        jetL[ iL ] = ebs_AbsPhase( float( ( 1.0 + 0.1 * iL ) / std::sqrt( sumL ) ),
                                   ebs_Phase( int16( uint16( int64( std::lround( unitsL ) ) & 0xFFFF ) ) ) );
    }
    return jetL;
}

// Sets no bank and does not normalise, so the values enter the sums as given.
egc_AbsCue amplitudes( std::initializer_list< float > valuesA )
{
    egc_AbsCue jetL;
    jetL.size( int32( valuesA.size() ) );
    int32 iL = 0;
    for( float valueL : valuesA ) jetL[ iL++ ] = valueL;
    return jetL;
}

} // namespace

TEST_F( JetCueTest, PhaseDifferenceRoundsTheAngleAndWraps )
{
    // The result is the difference less the angle in phase units, wrapped to 16 bits.
    struct Case
    {
        int16 diff;
        float angle;
        int16 result;
    };
    // One radian rounds to 10430 units, and 100 - 10430 = -10330. For -pi the sum 100 + 32768 =
    // 32868 exceeds int16 and wraps to 32868 - 65536 = -32668. Infinity and NaN count as no turn
    // and return the difference unchanged; converting them to an integer directly would be
    // undefined.
    const Case casesL[] = {
        { 100, 0.0f, 100 },
        { 100, 1.0f, -10330 },                   // 1 rad is 10430.378 units
        { 0, float( pi / 2 ), -16384 },          //
        { 100, float( -pi ), int16( -32668 ) },  // half a turn wraps
        { 100, -3e9f, 18167 },                   // far beyond 32 bits, reduced exactly
        { 100, 1e30f, 100 },                     // a multiple of the turn
        { 100, std::numeric_limits< float >::infinity(), 100 },
        { 100, std::numeric_limits< float >::quiet_NaN(), 100 },
    };
    for( const Case& caseL : casesL ) EXPECT_EQ( egc_phaseDiff( caseL.diff, caseL.angle ), caseL.result ) << caseL.angle;
}

TEST_F( JetCueTest, DisplacementOfAnalyticJets )
{
    const egc_GaborParam bankL = typicalBank();
    const egc_APhCue baseL = jet( bankL );
    // Sub-pixel, both axes, and up to nearly half a turn at the lowest
    // frequency (|k| = pi / 4 there).
    const ets_Float2DVec shiftsL[] = { ets_Float2DVec( 1.5f, 0.0f ),  ets_Float2DVec( 0.0f, -1.5f ),
                                       ets_Float2DVec( 0.3f, 0.7f ),  ets_Float2DVec( -2.5f, 1.2f ),
                                       ets_Float2DVec( 3.8f, 0.0f ),  ets_Float2DVec( 0.0f, 3.8f ),
                                       ets_Float2DVec( -0.05f, 0.02f ) };
    // A displacement of 3.8 turns the phases by up to 3.8 * pi / 4, about 2.98, at the lowest
    // frequency, just below pi. At the highest it is about 5.97, far beyond half a turn, so those
    // phases alone cannot tell the displacement. The result depends on the low frequencies
    // settling the ambiguity.
    for( const ets_Float2DVec& shiftL : shiftsL )
    {
        const egc_APhCue movedL = jet( bankL, shiftL );
        ets_Float2DVec vecL;
        // The displacement found is that of the jet called, relative to the argument, and comes
        // back through vecL; the return value is the similarity.
        const float simL = movedL.disp( baseL, vecL );
        EXPECT_NEAR( vecL.xE, shiftL.xE, 2e-3 ) << shiftL.xE << ", " << shiftL.yE;
        EXPECT_NEAR( vecL.yE, shiftL.yE, 2e-3 ) << shiftL.xE << ", " << shiftL.yE;
        // The phases match once the displacement is taken into account, so the similarity returns
        // to that of equal jets.
        EXPECT_NEAR( simL, 1.0f, 1e-4 );
        // The other way round moves back.
        baseL.disp( movedL, vecL );
        EXPECT_NEAR( vecL.xE, -shiftL.xE, 2e-3 );
        EXPECT_NEAR( vecL.yE, -shiftL.yE, 2e-3 );
    }
    // Starts away from zero, so that the zeros below show that disp() has written its result.
    ets_Float2DVec vecL( 5.0f, 5.0f );
    EXPECT_NEAR( baseL.disp( baseL, vecL ), 1.0f, 1e-5 );
    EXPECT_EQ( vecL.xE, 0.0f );
    EXPECT_EQ( vecL.yE, 0.0f );
}

TEST_F( JetCueTest, DisplacementOfShortJets )
{
    // One entry: nothing to solve. Two entries of one level solve once,
    // two of two levels at each boundary; both find the shift along x.
    egc_GaborParam bankL;
    // An array bank with one vector along x and one diagonal. They are not parallel, so two phases
    // suffice to determine both components.
    bankL.kernelCount( 2 );
    bankL.kernel( 0, ets_Float2DVec( 1.0f, 0.0f ), 6.0f, 1.0f );
    bankL.kernel( 1, ets_Float2DVec( 0.5f, 0.5f ), 6.0f, 1.0f );
    ets_Float2DVec vecL( 5.0f, 5.0f );
    const egc_APhCue oneL = jet( bankL, ets_Float2DVec( 0.4f, 0.0f ), 1 );
    // One phase cannot fix two unknowns; both the similarity and the displacement are then
    // reported as 0, and the old 5 must not remain.
    EXPECT_EQ( oneL.disp( jet( bankL, ets_Float2DVec(), 1 ), vecL ), 0.0f );
    EXPECT_EQ( vecL.xE, 0.0f );
    // The phases turn by 0.4 * 1 = 0.4 and 0.4 * 0.5 + 0.3 * 0.5 = 0.35. From the first follows x
    // = 0.4, and then 0.2 - 0.5 y = 0.35 gives y = -0.3.
    const egc_APhCue twoL = jet( bankL, ets_Float2DVec( 0.4f, -0.3f ) );
    twoL.disp( jet( bankL ), vecL );
    EXPECT_NEAR( vecL.xE, 0.4f, 1e-3 );
    EXPECT_NEAR( vecL.yE, -0.3f, 1e-3 );
}

TEST_F( JetCueTest, SimilarityOfPhaseAndAmplitudeJets )
{
    egc_APhCue phaseL;
    phaseL.size( 5 );
    const float valuesL[] = { 0.5f, 0.25f, 2.0f, 1.0f, 3.0f };
    // The phases differ from entry to entry, yet the sums below hold amplitudes only: sim() takes
    // no account of phase.
    for( int32 iL = 0; iL < 5; ++iL ) phaseL[ iL ] = ebs_AbsPhase( valuesL[ iL ], ebs_Phase( int16( 1000 * iL ) ) );
    const egc_AbsCue ampL = amplitudes( { 2.0f, 4.0f, 0.5f, 1.0f, 1.0f } );
    // 1 + 1 + 1 + 1 + 3, whatever the order of evaluation.
    EXPECT_EQ( phaseL.sim( ampL ), 7.0f );
    EXPECT_EQ( ampL.sim( phaseL ), 7.0f );
    // The plain sum of squares, without normalisation. The terms are small sums of powers of two,
    // exact in float, so exact comparison is in order.
    EXPECT_EQ( ampL.sim( ampL ), 4.0f + 16.0f + 0.25f + 1.0f + 1.0f );
    EXPECT_EQ( phaseL.sim( phaseL ), 0.25f + 0.0625f + 4.0f + 1.0f + 9.0f );
    egc_AbsCue convertedL;
    // Going through the base class selects the assignment that looks at the run-time class; it
    // takes over the amplitudes and drops the phases.
    convertedL = static_cast< const ebs_Object& >( phaseL );
    ASSERT_EQ( convertedL.size(), 5 );
    EXPECT_EQ( convertedL[ 2 ], 2.0f );

    const egc_AbsCue shortL = amplitudes( { 1.0f, 2.0f } );
    // The jet called has 5 entries, yet the message calls the one with 2 "*this": a mixed pair is
    // handed over to the amplitude jet. Both call orders therefore give the same text.
    EXPECT_EQ( errorText( [ & ] { phaseL.sim( shortL ); } ),
               "ert_Error float egc_AbsCue::sim( const evc_APhCue& cueA ) const: *this (2) and cueA (5) differ in size" );
    EXPECT_EQ( errorText( [ & ] { shortL.sim( phaseL ); } ),
               "ert_Error float egc_AbsCue::sim( const evc_APhCue& cueA ) const: *this (2) and cueA (5) differ in size" );
    EXPECT_EQ( errorText( [ & ] { shortL.sim( ampL ); } ),
               "ert_Error float egc_AbsCue::sim( const evc_Cue& cueA ) const: *this (2) and cueA (5) differ in size" );
    egc_APhCue shortPhaseL;
    shortPhaseL.size( 2 );
    EXPECT_EQ( errorText( [ & ] { phaseL.sim( shortPhaseL ); } ),
               "ert_Error float egc_APhCue::sim( const evc_Cue& cueA ) const: *this (5) and cueA (2) differ in size" );
    // A homogeneous array is itself a cue and so is accepted as an argument; that it cannot be
    // compared with a single jet turns out only at run time.
    const egc_APhHomCueArr arrL;
    EXPECT_EQ( errorText( [ & ] { phaseL.sim( arrL ); } ),
               "ert_Error float egc_APhCue::sim( const evc_Cue& cueA ) const: cannot compare egc_APhCue to "
               "egc_APhHomCueArr" );
    EXPECT_EQ( errorText( [ & ] { ampL.sim( arrL ); } ),
               "ert_Error float egc_AbsCue::sim( const evc_Cue& cueA ) const: cannot compare egc_AbsCue to "
               "egc_APhHomCueArr" );
}

TEST_F( JetCueTest, DisplacementRefusesMismatchedJets )
{
    const egc_GaborParam bankL = typicalBank();
    const egc_APhCue jetL = jet( bankL );
    ets_Float2DVec vecL;
    const std::string headL = "ert_Error float egc_APhCue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const: ";
    // Both jets have the same bank, but the second fills only 20 of its 24 kernels.
    EXPECT_EQ( errorText( [ & ] { jetL.disp( jet( bankL, ets_Float2DVec(), 20 ), vecL ); } ),
               headL + "*this (24) and cueA (20) differ in size" );
    // The sizes differ as well, 24 and 1, but the class is what gets reported.
    EXPECT_EQ( errorText( [ & ] { jetL.disp( amplitudes( { 1.0f } ), vecL ); } ),
               headL + "cannot compare egc_APhCue to egc_AbsCue" );
    egc_APhCue longL = jet( bankL );
    longL.size( 30 );
    longL.bank( bankL );
    // Compared with itself, the jet passes the checks of class and size, which leaves only the
    // check of its entries against the bank.
    EXPECT_EQ( errorText( [ & ] { longL.disp( longL, vecL ); } ), headL + "the jet has 30 entries, its bank 24 kernels" );
    // Amplitude jets have no phases to measure a displacement by, so the call ends in the base
    // class, which throws an error type of its own.
    EXPECT_EQ( errorText( [ & ] { amplitudes( { 1.0f } ).disp( jetL, vecL ); } ),
               "ert_NotImplementedError float evc_Cue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const: cue "
               "'egc_AbsCue' cannot compute disparity to 'egc_APhCue'; function is not implemented" );
}

TEST_F( JetCueTest, TransformFactoryNamesTheSelectedClass )
{
    // The class name expected for a kind of jet and a precision. The two kinds agree for 0 and 1
    // only: at 2 the phase jets go to the spatial class, while the amplitude jets return to the
    // pyramid one and reach the spatial class at 3.
    struct Case
    {
        bool phase;
        int32 precision;
        const char* trafo;
    };
    const Case casesL[] = {
        { true, 0, "egc_APhPyrTrf" },  { true, 1, "egc_APhHomTrf" },  { true, 2, "egc_APhSpcTrf" },
        { true, -1, "egc_APhSpcTrf" }, { false, 0, "egc_AbsPyrTrf" }, { false, 1, "egc_AbsHomTrf" },
        { false, 2, "egc_AbsPyrTrf" }, { false, 3, "egc_AbsSpcTrf" },
    };
    const egc_GaborParam bankL = typicalBank();
    egc_APhCue phaseL = jet( bankL );
    egc_AbsCue ampL;
    // The conversion brings the bank along with the amplitudes, so both jets ask for a transform
    // over the same kernels.
    ampL = static_cast< const ebs_Object& >( phaseL );
    egc_APhHomCueArr phaseArrL;
    // The arrays need a layout but no contents, since only their class and bank matter here.
    phaseArrL.init( 2, bankL );
    egc_AbsHomCueArr ampArrL;
    ampArrL.init( 2, bankL );
    for( const Case& caseL : casesL )
    {
        // The amplitude jets fall back to the phase jets' spatial transform.
        const std::string trafoL = std::string( caseL.trafo ) == "egc_AbsSpcTrf" ? "egc_APhSpcTrf" : caseL.trafo;
        // Creating any of these classes is refused, and the message names the class. That name is
        // how the test learns which one was selected.
        const std::string errorL =
            "ert_Error ebs_Object* egc_create( uint32 classIdA ): creation of class '" + trafoL +
            "' is disabled or not implemented";
        // The cast gives both branches the common base type, so the reference is bound to the jet
        // itself.
        const evc_Cue& cueL = caseL.phase ? static_cast< const evc_Cue& >( phaseL ) : ampL;
        const evc_Cue& arrL = caseL.phase ? static_cast< const evc_Cue& >( phaseArrL ) : ampArrL;
        EXPECT_EQ( errorText( [ & ] { cueL.trafo( caseL.precision ); } ), errorL );
        // An array must select the same class as a single jet of its kind.
        EXPECT_EQ( errorText( [ & ] { arrL.trafo( caseL.precision ); } ), errorL );
    }
    // The general cue class is neither a phase nor an amplitude cue, so the choice fails before
    // any creation is tried.
    EXPECT_EQ( errorText( [ & ] { egc_createTrafo( ebs_classRow( evc_ID_CUE ), bankL, 0 ); } ),
               "ert_Error ebs_ObjectPtr egc_createTrafo( const ebs_ClassId& cueCidA, const egc_GaborParam& "
               "gaborParamA, int32 precisionA ): cannot create trfo object for cue 'evc_Cue' " );
}

TEST_F( JetCueTest, JetsInCueArraysAndIdCues )
{
    const egc_GaborParam bankL = typicalBank();
    const egc_APhCue aL = jet( bankL );
    const egc_APhCue bL = jet( bankL, ets_Float2DVec( 1.5f, 0.0f ) );
    evc_CueArr arrL;
    arrL.append( aL );
    arrL.append( bL );
    // The similarity of an array to one jet is the mean over its elements, here two.
    EXPECT_FLOAT_EQ( arrL.sim( aL ), ( aL.sim( aL ) + bL.sim( aL ) ) / 2.0f );
    const std::string spatialL =
        "ert_Error ebs_Object* egc_create( uint32 classIdA ): creation of class 'egc_APhSpcTrf' is disabled or not "
        "implemented";
    // The array has no transform of its own; the request reaches the jets, which are phase jets
    // and select the spatial class for 2.
    EXPECT_EQ( errorText( [ & ] { arrL.trafo( 2 ); } ), spatialL );
    // Jets have no template record.
    EXPECT_EQ( arrL.exportSize(), 4 );
    evc_CueArr backL;
    readInto( backL, writeToString( arrL, esm_IO_BINARY ), esm_IO_BINARY );
    ASSERT_EQ( backL.size(), 2 );
    // Comparing the written bytes covers all that is stored of both jets, phases included.
    EXPECT_EQ( writeToString( backL, esm_IO_BINARY ), writeToString( arrL, esm_IO_BINARY ) );

    evc_IdCue idCueL;
    // Assigned through the base class, so the identity cue takes the jet as its content.
    static_cast< ebs_Object& >( idCueL ) = bL;
    // The calls are passed on to the jet held inside, so the results must agree exactly and not
    // just closely.
    EXPECT_EQ( idCueL.sim( aL ), bL.sim( aL ) );
    ets_Float2DVec fromIdL, fromJetL;
    EXPECT_EQ( idCueL.disp( aL, fromIdL ), bL.disp( aL, fromJetL ) );
    EXPECT_EQ( fromIdL.xE, fromJetL.xE );
    EXPECT_EQ( fromIdL.yE, fromJetL.yE );
    EXPECT_EQ( errorText( [ & ] { idCueL.trafo( 2 ); } ), spatialL );
}

TEST_F( JetCueTest, StoredJets )
{
    egc_GaborParam bankL;
    bankL.create( 1, 2, 1.0, 0.5, 2.0, 1.0 );
    egc_APhCue phaseL;
    phaseL.bank( bankL );
    phaseL.size( 2 );
    // Phases are written as multiples of PI: 16384 / 32768 = 0.5 and -32768 / 32768 = -1.
    phaseL[ 0 ] = ebs_AbsPhase( 0.5f, ebs_Phase( int16( 16384 ) ) );
    phaseL[ 1 ] = ebs_AbsPhase( 2.0f, ebs_Phase( int16( -32768 ) ) );
    EXPECT_EQ( writeToString( phaseL, esm_IO_ASCII ),
               "egc_APhCue gabor param ref = egc_GaborParam 1.00\nlevels =     1\ndirections = 2\nmaximum =    "
               "1\nfactor =     0.5\nsigma =      2\nprecision =  1\n\nsize = 2\n0.5 exp( 0.5PI i )  2 exp( -1PI i )  \n" );
    egc_AbsCue ampL;
    // The bank comes over with the amplitudes, as the text below shows; only the phase factors are
    // gone.
    ampL = static_cast< const ebs_Object& >( phaseL );
    EXPECT_EQ( writeToString( ampL, esm_IO_ASCII ),
               "egc_AbsCue gabor param ref = egc_GaborParam 1.00\nlevels =     1\ndirections = 2\nmaximum =    "
               "1\nfactor =     0.5\nsigma =      2\nprecision =  1\n\nsize = 2\n0.5 2 \n" );
    for( esm_IOType ioTypeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        egc_APhCue phaseBackL;
        readInto( phaseBackL, writeToString( phaseL, ioTypeL ), ioTypeL );
        ASSERT_EQ( phaseBackL.size(), 2 );
        // -1 PI is the lower end of the int16 range. Its positive counterpart, 32768, does not
        // fit, so the sign has to survive the text form.
        EXPECT_EQ( phaseBackL[ 1 ].phaseE.value(), -32768 );
        EXPECT_EQ( phaseBackL[ 0 ].amplitudeE, 0.5f );
        EXPECT_TRUE( phaseBackL.bank() == bankL );
        EXPECT_EQ( writeToString( phaseBackL, ioTypeL ), writeToString( phaseL, ioTypeL ) );
        egc_AbsCue ampBackL;
        readInto( ampBackL, writeToString( ampL, ioTypeL ), ioTypeL );
        EXPECT_EQ( writeToString( ampBackL, ioTypeL ), writeToString( ampL, ioTypeL ) );
    }
    // A count beyond what the stream holds is refused before it allocates.
    std::string bytesL = writeToString( ampL, esm_IO_BINARY );
    // The data end with the int32 count and two floats of 4 bytes, so the count begins 12 bytes
    // before the end. The new bytes, lowest first, are 2147483647.
    bytesL.replace( bytesL.size() - 12, 4, std::string( "\xff\xff\xff\x7f", 4 ) );
    egc_AbsCue targetL = ampL;
    EXPECT_NE( errorText( [ & ] { readInto( targetL, bytesL, esm_IO_BINARY ); } ), "(no error)" );
    // The target held two entries before; after a refused read it is empty and keeps neither old
    // nor partial values.
    EXPECT_EQ( targetL.size(), 0 );
}

TEST_F( JetCueTest, HomogeneousArraysShareOneStorage )
{
    const egc_GaborParam bankL = typicalBank();
    egc_APhHomCueArr arrL;
    // One block of 3 * 24 = 72 entries serves all three jets.
    arrL.init( 3, bankL );
    EXPECT_EQ( arrL.size(), 3 );
    EXPECT_EQ( arrL.kernelsPerCue(), 24 );
    EXPECT_EQ( arrL.storage().size(), 72 );
    const egc_APhCue movedL = jet( bankL, ets_Float2DVec( 0.75f, -0.25f ) );
    arrL.store( 0, jet( bankL ) );
    // Slot 1 is passed over on purpose and stays zero, which the similarities below make use of.
    arrL.store( 2, movedL );
    // The reference leads to a view of the shared storage, so it is used before the next call that
    // may redirect it.
    const egc_APhCue& elementL = arrL.jet( 2 );
    EXPECT_EQ( elementL.size(), 24 );
    EXPECT_EQ( elementL[ 5 ].phaseE, movedL[ 5 ].phaseE );
    // Jet i begins at entry i * 24, so jet 2 begins at 48.
    EXPECT_EQ( arrL.storage()[ 48 + 5 ].phaseE, movedL[ 5 ].phaseE );
    // A reference from cue() or jet() must not be kept across another such call, because it would
    // then show the other jet. Two jets of one array cannot be held side by side this way.
    EXPECT_EQ( &arrL.cue( 0 ), &arrL.cue( 1 ) ); // one view, redirected

    // Through the collection interface: pairs of jets.
    egc_APhHomCueArr baseL;
    baseL.init( 3, bankL );
    for( int32 iL = 0; iL < 3; ++iL ) baseL.store( iL, jet( bankL ) );
    ets_Float2DVecArr vecsL;
    ebs_FloatArr simsL;
    // Slot i is compared with slot i, and both result arrays are brought to the number of cues.
    arrL.dispArr( baseL, vecsL, simsL );
    ASSERT_EQ( vecsL.size(), 3 );
    EXPECT_NEAR( vecsL[ 2 ].xE, 0.75f, 2e-3 );
    EXPECT_NEAR( vecsL[ 2 ].yE, -0.25f, 2e-3 );
    EXPECT_NEAR( vecsL[ 0 ].xE, 0.0f, 1e-6 );
    EXPECT_NEAR( simsL[ 1 ], 0.0f, 1e-6 ); // slot 1 is all zero
    // The mean of 1, 0 and 1. Slot 2 counts fully in spite of its displacement, since sim() looks
    // at amplitudes only and these are unchanged.
    EXPECT_NEAR( arrL.sim( baseL ), 2.0f / 3.0f, 1e-5 );

    const std::string rangeL = "ert_RangeError const evc_Cue& egc_APhHomCueArr::cue( int32 indexA ) const: index 3 is "
                               "outside [0, 3)";
    // The index equal to the size is the first one refused; 0 to 2 are valid.
    EXPECT_EQ( errorText( [ & ] { arrL.cue( 3 ); } ), rangeL );
    EXPECT_NE( errorText( [ & ] { arrL.cue( -1 ); } ).find( "index -1 is outside [0, 3)" ), std::string::npos );
    // Slots have a fixed length, so a shorter jet is refused instead of leaving part of the slot
    // with old values.
    EXPECT_EQ( errorText( [ & ] { arrL.store( 0, jet( bankL, ets_Float2DVec(), 20 ) ); } ),
               "ert_Error void egc_APhHomCueArr::store( int32 indexA, const egc_APhCue& cueA ): the jet has 20 entries, "
               "the array 24 per cue" );

    // Copies, conversion to amplitudes, stored forms.
    egc_APhHomCueArr copyL( arrL );
    // The copy must have its own view as well as its own values, or it would read from the array
    // it was made from.
    EXPECT_EQ( copyL.jet( 2 )[ 7 ].phaseE, movedL[ 7 ].phaseE );
    egc_AbsHomCueArr ampL;
    // Converts the whole array at once in the same manner as a single jet: amplitudes and layout
    // stay, phases go.
    ampL = static_cast< const ebs_Object& >( arrL );
    ASSERT_EQ( ampL.size(), 3 );
    EXPECT_EQ( ampL.jet( 2 )[ 7 ], movedL[ 7 ].amplitudeE );
    for( esm_IOType ioTypeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        egc_APhHomCueArr backL;
        readInto( backL, writeToString( arrL, ioTypeL ), ioTypeL );
        EXPECT_EQ( backL.size(), 3 );
        EXPECT_EQ( writeToString( backL, ioTypeL ), writeToString( arrL, ioTypeL ) );
        egc_AbsHomCueArr ampBackL;
        readInto( ampBackL, writeToString( ampL, ioTypeL ), ioTypeL );
        EXPECT_EQ( writeToString( ampBackL, ioTypeL ), writeToString( ampL, ioTypeL ) );
    }
    const ebs_FloatArr notAnArrL;
    // Assignment from an object that is no cue array is refused by its run-time class.
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( ampL ) = notAnArrL; } ),
               "ert_Error ebs_Object& egc_AbsHomCueArr::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_FloatArr&' into 'egc_AbsHomCueArr&'" );

    // Another init of the same layout (a cue image's jets frame after
    // frame) empties the jets in place, without a new block; a copy keeps
    // its own.
    const int64 beforeL = ert_blockAllocations();
    arrL.init( 3, bankL );
    EXPECT_EQ( ert_blockAllocations(), beforeL );
    // Reusing the block must not let the old values show through; slots 0 and 2 were filled
    // before.
    for( int32 iL = 0; iL < 72; ++iL ) EXPECT_EQ( arrL.storage()[ iL ].amplitudeE, 0.0f );
    EXPECT_EQ( copyL.jet( 2 )[ 7 ].phaseE, movedL[ 7 ].phaseE );
    // A different number of cues does change the storage: 2 * 24 = 48 entries.
    arrL.init( 2, bankL );
    EXPECT_EQ( arrL.storage().size(), 48 );
    EXPECT_EQ( arrL.size(), 2 );
}

TEST_F( JetCueTest, StoredArraysMustHoldEveryCue )
{
    egc_GaborParam bankL;
    bankL.create( 1, 2, 1.0, 0.5, 2.0, 1.0 );
    egc_AbsHomCueArr arrL;
    arrL.init( 2, bankL );
    // Two cues of two kernels make four stored values. The text serves as a template in which only
    // the cue count is altered.
    const std::string textL = writeToString( arrL, esm_IO_ASCII );
    EXPECT_EQ( textL, "egc_AbsHomCueArr 1.00\ngabor param = egc_GaborParam 1.00\nlevels =     1\ndirections = "
                      "2\nmaximum =    1\nfactor =     0.5\nsigma =      2\nprecision =  1\n\nnumber of cues = 2\ncue "
                      "data:\nebs_FloatArr size = 4 ( 0, 0, 0, 0 )" );
    for( const char* countL : { "3", "1", "-1" } )
    {
        std::string badL = textL;
        // "cues = " is seven characters long, so the offset points at the digit.
        badL.replace( badL.find( "cues = 2" ) + 7, 1, countL );
        egc_AbsHomCueArr targetL;
        // The target holds one cue beforehand, so its size of 0 afterwards shows that the refused
        // read has emptied it.
        targetL.init( 1, bankL );
        const std::string errorL = errorText( [ & ] { readInto( targetL, badL, esm_IO_ASCII ); } );
        EXPECT_NE( errorL.find( std::string( "4 entries for " ) + countL + " cues of 2 kernels" ), std::string::npos )
            << errorL;
        EXPECT_EQ( targetL.size(), 0 );
        // The view must not outlive the contents: even index 0 is out of range now.
        // "ert_RangeError" has 14 characters.
        EXPECT_EQ( errorText( [ & ] { targetL.cue( 0 ); } ).substr( 0, 14 ), "ert_RangeError" );
    }

    // A bank without kernels holds no values, so a stored count of its cues
    // is refused rather than looped over (a short model asked for 2^31 cues).
    egc_AbsHomCueArr emptyL;
    // No cues over a default bank, which has no kernels.
    emptyL.init( 0, egc_GaborParam() );
    std::string hugeL = writeToString( emptyL, esm_IO_ASCII );
    hugeL.replace( hugeL.find( "cues = 0" ) + 7, 1, "2000000000" );
    egc_AbsHomCueArr targetL;
    const std::string errorL = errorText( [ & ] { readInto( targetL, hugeL, esm_IO_ASCII ); } );
    // 2000000000 * 0 equals the 0 stored entries, so comparing the product with the number of
    // values would let this pass. The count has to be refused separately when there are no
    // kernels.
    EXPECT_NE( errorL.find( "0 entries for 2000000000 cues of 0 kernels" ), std::string::npos ) << errorL;
    EXPECT_EQ( targetL.size(), 0 );
}
