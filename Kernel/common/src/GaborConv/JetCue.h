#ifndef EGC_JET_CUE_H
#define EGC_JET_CUE_H

#include "GaborConv/JetBase.h"

// A Gabor jet as a cue: amplitude and phase per kernel of its bank. Its size
// is the count of the entries it views: normally its own, in the element
// view of a homogeneous array a slot of the array's storage. Compared with
// another jet by the sum of amplitude products (the cosine for normalised
// jets); its disparity to another phase jet is egc_dispSim.
class egc_APhCue : public egc_JetBase< egc_APhCue, egc_ID_APH_CUE, egc_PhaseEntry >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& egc_APhCue::operator=( const ebs_Object& objectA ) :";
    static constexpr const char* readSignature = "esm_InStream& egc_APhCue::read( esm_InStream& inA )";
    using ebs_Class::operator=;

    egc_APhCue() = default;
    egc_APhCue( const egc_APhCue& cueA );
    // Copies the bank and the other's entries into own entries.
    virtual egc_APhCue& operator=( const egc_APhCue& cueA );

    // The sum of amplitude products with a jet of the same size (phase or
    // amplitude jet); other sizes raise "differ in size", other classes
    // "cannot compare".
    float sim( const evc_Cue& cueA ) const override;
    using evc_Cue::sim;
    // egc_dispSim of this jet and cueA with this jet's bank: the similarity,
    // and in vecA this jet's displacement relative to cueA's position. cueA
    // must be a phase jet of the same size, and the jet no longer than its
    // bank.
    float disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const override;
    ebs_ObjectPtr trafo( int32 precisionA ) const override;
};

// A Gabor jet of amplitudes only. It has no disparity (the evc_Cue default
// raises).
class egc_AbsCue : public egc_JetBase< egc_AbsCue, egc_ID_ABS_CUE, egc_AmplitudeEntry >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& egc_AbsCue::operator=( const ebs_Object& objectA ) :";
    static constexpr const char* readSignature = "esm_InStream& egc_AbsCue::read( esm_InStream& inA )";

    egc_AbsCue() = default;
    egc_AbsCue( const egc_AbsCue& cueA );
    virtual egc_AbsCue& operator=( const egc_AbsCue& cueA );
    // Also takes a phase jet: its bank and amplitudes, the phases dropped.
    ebs_Object& operator=( const ebs_Object& objectA ) override;

    // The float dot product of the amplitudes with an amplitude or phase jet
    // of the same size; other sizes raise "differ in size", other classes
    // "cannot compare".
    float sim( const evc_Cue& cueA ) const override;
    using evc_Cue::sim;
    ebs_ObjectPtr trafo( int32 precisionA ) const override;

    // The sum of amplitude products with a phase jet of the same size.
    float simToPhaseJet( const egc_APhCue& cueA ) const;
};

// The displacement and similarity of two phase jets of countA entries over
// the wave vectors kA and their lengths lengthsA. Runs from the last kernel
// down (for a decreasing bank, from the lowest frequency), taking each phase
// difference within half a turn of what the displacement so far predicts,
// and solves the weighted least-squares displacement at each boundary to a
// higher frequency, the sums running on. vecA gets the displacement d of
// jet 1's position relative to jet 2's (a point moved by d turns a
// coefficient by exp( i ( d.x k.x - d.y k.y ) )); the result is the sum over
// the kernels of amplitude products times 1 - r^2 / 2, r the phase
// difference left after d. Fewer than two entries give (0, 0) and 0.
float egc_dispSim( const ebs_AbsPhase* jet1A, const ebs_AbsPhase* jet2A, const ets_Float2DVec* kA,
                   const float* lengthsA, int32 countA, ets_Float2DVec& vecA );

// The phase difference diffA minus the angle angleA (radians) in 16-bit
// phase units, wrapped into one turn. The angle is rounded to the nearest
// unit (ties to even) and reduced in double, so any finite angle gives the
// same result on every target; a non-finite angle subtracts nothing.
int16 egc_phaseDiff( int16 diffA, float angleA );

// The transform object that produces cues of class cueCidA for the bank at
// the given precision, created by class id with a copy of the bank. Phase
// jets: precision 0 the pyramid, 1 the homogeneous, any other the spatial
// transform; amplitude jets: 1 the homogeneous, 0 and 2 the pyramid, any
// other the spatial one. No transform class is created by id, so every call
// ends in the registry's "disabled or not implemented" error naming the
// selected class; other cue classes raise "cannot create trfo object".
ebs_ObjectPtr egc_createTrafo( const ebs_ClassId& cueCidA, const egc_GaborParam& gaborParamA, int32 precisionA );

#endif
