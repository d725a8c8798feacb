#ifndef VTR_RANGE_H
#define VTR_RANGE_H

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/Object.h"
#include "v_Tracker/ClassRegistry.h"

// A stored interval {min, max}: the similarity thresholds, time intervals
// and angle windows of the tracks and trackers. Nothing enforces
// min <= max; users interpolate between the bounds or take max - min as a
// width.
//
// Stored form (class header, version 1.00): text "min = " and "max = " with
// the floats, one line each; binary the two floats. Reading text also takes
// the short form "[" min "," max "]" in place of the whole object (no class
// header, no version): a member read with >> starts with "[" when the data
// chose that form. Binary always holds the full form.
class vtr_Range : public ebs_Class< vtr_Range, vtr_ID_RANGE >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vtr_Range::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vtr_Range() = default;
    vtr_Range( float minA, float maxA ) : minE( minA ), maxE( maxA ) {}
    vtr_Range( const vtr_Range& ) = default;
    // Copies both bounds.
    vtr_Range& operator=( const vtr_Range& ) = default;
    ~vtr_Range() override = default;

    // A range (or a class derived from it) with tolerantly equal bounds.
    EBS_DECLARE_EQUALITY( vtr_Range )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // max + ( min - max ) fractionA in float: fraction 0 gives max, 1 gives
    // min. The thresholds of the tracks take the smoothness as the
    // fraction, the intervals of the single-face tracker the quality.
    float between( float fractionA ) const { return maxE + ( minE - maxE ) * fractionA; }

    float minE = 0;
    float maxE = 0;
};

#endif
