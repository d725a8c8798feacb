#ifndef EVC_FLOAT_CUE_H
#define EVC_FLOAT_CUE_H

#include "Tensor/FloatVec.h"
#include "VisualCue/Cue.h"

// A feature vector of floats with the similarity parameters of the compact
// cues: compared with a float cue of the same format id by the logistic
// function of its dot product (shifted by the mean fermi center, scaled by
// the mean fermi factor). It has no template record.
//
// Stored after the class header with the version 102 in the short form:
// text "vec = " and the vector object, then "format id = ", "fermi center
// = ", "fermi factor = ", one line each; binary the vector object, int32,
// float, float. Reading takes versions up to 102: the format id from 101 on,
// the fermi values from 102 on; older data keeps the defaults.
class evc_FloatCue : public ebs_Class< evc_FloatCue, evc_ID_FLOAT_CUE, evc_Cue >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& evc_FloatCue::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    evc_FloatCue() = default;
    evc_FloatCue( const evc_FloatCue& ) = default;
    // Vector, format id and both fermi values.
    virtual evc_FloatCue& operator=( const evc_FloatCue& cueA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    // A failed read leaves the cue unchanged.
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the vector.
    void free() override;

    int32 formatId() const override { return formatIdE; }
    // cueA must be a float cue ("cannot compare with") of the same format id
    // ("Cues have incompatible formats"). Vectors of one length give
    // fermiApprox( ( x . y - c ) f ) with the float dot product; otherwise,
    // over the first m entries of both (m the shorter length) and with x the
    // longer vector, fermiApprox( ( Sxy / sqrt( Sxx ) - c ) f ) in double, 0
    // when Sxx <= 0.
    float sim( const evc_Cue& cueA ) const override;
    using evc_Cue::sim;
    // The products x_i y_i over the shorter length, with the checks of sim.
    void vec( const evc_Cue& cueA, ets_FloatVec& vecA ) const override;

    const ets_FloatVec& vector() const { return vecE; }
    ets_FloatVec& vector() { return vecE; }
    float fermiCenter() const { return fermiCenterE; }
    float fermiFactor() const { return fermiFactorE; }
    void formatId( int32 formatIdA ) { formatIdE = formatIdA; }
    void fermi( float centerA, float factorA );

private:
    // cueA as a float cue of this format id; the errors carry signatureA.
    const evc_FloatCue& comparable( const evc_Cue& cueA, const char* signatureA ) const;

    int32 formatIdE = 0;
    float fermiCenterE = 0.0f;
    float fermiFactorE = 20.0f;
    ets_FloatVec vecE;
};

#endif
