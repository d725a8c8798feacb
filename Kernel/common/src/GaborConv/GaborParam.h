#ifndef EGC_GABOR_PARAM_H
#define EGC_GABOR_PARAM_H

#include "Basic/Object.h"
#include "Basic/TypedArr.h"
#include "GaborConv/ClassRegistry.h"
#include "Tensor/VecArr.h"

// A Gabor kernel bank: for every kernel a wave vector k (radians per
// full-resolution pixel, x to the right, y as stored), a width sigma and a
// size factor precision, with |k| of each kernel kept alongside. The bank is
// given kernel by kernel (array form) or generated from six numbers
// (parametric form: levels of frequency, directions per level, the
// wave-vector length of level 0, the ratio between levels, one sigma and one
// precision for all).
//
// Stored after the class header and the version record (100):
// - text, parametric: "levels =     ", "directions = ", "maximum =    ",
//   "factor =     ", "sigma =      ", "precision =  ", one value a line;
// - text, array form: "k arr =         ", "sigma arr =     ",
//   "precision arr = ", each followed by the array object and a line break;
// - binary: uint8 parametric flag, uint8 decreasing flag, then either int32
//   levels, int32 directions and four floats, or the three arrays.
// A parametric bank is regenerated from its six numbers when read, in text
// and in binary alike, so writing and reading back gives the same bank.
class egc_GaborParam : public ebs_Class< egc_GaborParam, egc_ID_GABOR_PARAM >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& egc_GaborParam::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    egc_GaborParam() = default;
    egc_GaborParam( const egc_GaborParam& paramA );
    // Copies the arrays, both flags and the six numbers.
    virtual egc_GaborParam& operator=( const egc_GaborParam& paramA );
    // Ignores the precisions: parametric banks compare levels, directions,
    // maximum, factor and sigma; array banks their wave vectors and sigmas.
    virtual bool sameIgnoringPrecision( const egc_GaborParam& paramA ) const;

    // The other object derives from egc_GaborParam and has the same form;
    // parametric: equal levels and directions and the four numbers equal
    // within a relative 1e-4; array form: equal decreasing flags and equal
    // wave-vector, sigma and precision arrays.
    EBS_DECLARE_EQUALITY( egc_GaborParam )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    // A failed read leaves the bank empty.
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the four arrays.
    void free() override;

    // Generates the parametric bank: levelsA x directionsA kernels, kernel
    // l directionsA + d with length maximumA factorA^l and angle
    // d pi / directionsA. Negative counts, or a product beyond int32, raise
    // ert_RangeError and leave the bank unchanged.
    void create( int32 levelsA, int32 directionsA, double maximumA, double factorA, double sigmaA,
                 double precisionA );
    // Resizes the four arrays (new kernels zero) and clears both flags.
    void kernelCount( int32 countA );
    // Stores kernel i (its length computed from kA) and clears both flags.
    void kernel( int32 indexA, const ets_Float2DVec& kA, float sigmaA, float precisionA );

    int32 size() const { return kArrE.size(); }
    const ets_Float2DVec& k( int32 indexA ) const { return kArrE[ indexA ]; }
    float length( int32 indexA ) const { return lengthArrE[ indexA ]; }
    float sigma( int32 indexA ) const { return sigmaArrE[ indexA ]; }
    float precision( int32 indexA ) const { return precisionArrE[ indexA ]; }
    const ets_Float2DVecArr& kArr() const { return kArrE; }
    const ebs_FloatArr& lengthArr() const { return lengthArrE; }
    const ebs_FloatArr& sigmaArr() const { return sigmaArrE; }
    const ebs_FloatArr& precisionArr() const { return precisionArrE; }
    bool parametric() const { return parametricE; }
    // Whether the wave-vector lengths do not grow along the bank.
    bool decreasing() const { return decreasingE; }
    int32 levels() const { return levelsE; }
    int32 directions() const { return directionsE; }
    float maximum() const { return maximumE; }
    float factor() const { return factorE; }
    float sigmaValue() const { return sigmaE; }
    float precisionValue() const { return precisionE; }

private:
    // Lengths from the wave vectors; the decreasing flag unless a kernel is
    // more than 0.1 % longer than its predecessor.
    void deriveLengths( bool keepDecreasingA );
    bool sameScalars( const egc_GaborParam& paramA, bool withPrecisionA ) const;

    ets_Float2DVecArr kArrE;
    ebs_FloatArr sigmaArrE;
    ebs_FloatArr precisionArrE;
    bool parametricE = false;
    bool decreasingE = false;
    int32 levelsE = 0;
    int32 directionsE = 0;
    float maximumE = 0;
    float factorE = 0;
    float sigmaE = 0;
    float precisionE = 0;
    ebs_FloatArr lengthArrE;
};

#endif
