#ifndef VLF_SPECS_H
#define VLF_SPECS_H

#include "Basic/Object.h"
#include "v_Detector/Record.h"
#include "v_Detector/RefDistance.h"
#include "v_LocalFeature/ClassRegistry.h"

// The pose specification of a trained classifier or tracer: the reference
// orientation it was trained for, the deviations it tolerates and the
// reference distance that ties its patch scale to the distance between two
// graph nodes. Stored after the class header and version 1.01: text eight
// labelled float lines in a fixed order, then "ref distance = " and the
// reference distance object in full; binary the eight floats and the
// object. Data of version 1.00 have no reference distance, which then keeps
// its default. Equals any specification.
class vlf_Specs : public vde_Kind< vlf_Specs, vlf_ID_SPECS >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vlf_Specs::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vlf_Specs() = default;
    vlf_Specs( const vlf_Specs& specsA );
    vlf_Specs& operator=( const vlf_Specs& specsA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // Degrees.
    float tiltE = 0;
    float panE = 0;
    float rollE = 0;
    float tiltDevE = 0;
    float panDevE = 0;
    float rollDevE = 0;
    // Pixels of the patch.
    float transDevE = 0;
    float scaleDevE = -1.0f;
    // The two node ids whose distance is the object's size, and that
    // distance in patch pixels.
    vde_RefDistance refDistanceE;
};

#endif
