#ifndef VDE_BOX_PARAM_H
#define VDE_BOX_PARAM_H

#include "GraphPoints/SpatialGraph.h"
#include "Tensor/Points.h"
#include "Tensor/Rect.h"
#include "v_Detector/ClassRegistry.h"
#include "v_Detector/Record.h"

// How a face rectangle is derived from a landmark graph: its size is the
// graph's root-mean-square radius times scale, stretched by the aspect ratio
// (width = size * ratio, height = size / ratio), and its centre the node
// mean moved by offset and, in the graph's own pose frame, by pose offset,
// both in units of the size.
//
// The aspect ratio is always positive and finite: the reader and the setter
// refuse anything else (the box divides by it).
//
// Stored form (class header, version 1.01): text "aspect ratio = ",
// "scale =        ", "offset =       " with the 2D point, "pose offset =  "
// with the 3D point, one line each. Reading text takes an optional "{"
// (then "}" must close the fields), requires "aspect ratio =", "scale ="
// and "offset =", and takes "pose offset =" when it follows. Binary: aspect
// ratio and scale as float, offset, pose offset; data of version 1.00 has
// no pose offset. Fields absent from the data keep their defaults.
class vde_BoxParam : public vde_Kind< vde_BoxParam, vde_ID_BOX_PARAM >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vde_BoxParam::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vde_BoxParam() = default;
    vde_BoxParam( const vde_BoxParam& ) = default;
    vde_BoxParam& operator=( const vde_BoxParam& ) = default;
    ~vde_BoxParam() override = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    // A refused aspect ratio is the stream's parse error; the parameters
    // then stay as they were.
    esm_InStream& read( esm_InStream& inA ) override;

    // The face rectangle of the graph; (0, 0, 0, 0) for a graph without
    // nodes. Sums in float, like the radius of the point clusters.
    ets_FloatRect box( const egp_SpatialGraph& graphA ) const;

    float aspectRatio() const { return aspectRatioE; }
    // Raises ert_RangeError, changing nothing, unless the ratio is positive
    // and finite.
    void aspectRatio( float ratioA );
    float scale() const { return scaleE; }
    void scale( float scaleA ) { scaleE = scaleA; }
    const ets_Float2DVec& offset() const { return offsetE; }
    void offset( const ets_Float2DVec& offsetA ) { offsetE = offsetA; }
    const ets_Float3DVec& poseOffset() const { return poseOffsetE; }
    void poseOffset( const ets_Float3DVec& offsetA ) { poseOffsetE = offsetA; }

private:
    float aspectRatioE = 1.0f;
    float scaleE = 1.0f;
    ets_Float2DVec offsetE;
    ets_Float3DVec poseOffsetE;
};

#endif
