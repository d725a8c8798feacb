#ifndef VLF_TRACER_H
#define VLF_TRACER_H

#include "Basic/Object.h"
#include "GraphPoints/SpatialGraph.h"
#include "Image/ByteImage.h"
#include "Tensor/VecArr.h"
#include "v_LocalFeature/ClassRegistry.h"
#include "v_LocalFeature/WayPoint.h"

class vlf_Specs;

// The position-refiner interface through which the tiled detector and the
// tracer revisor run a network: given a grey image and a way point it
// evaluates the object hypothesis there and moves, rescales, rotates and
// scores it. Tracers hold no data here and are never created by id. The
// optional operations raise ert_Error "Function is not available in
// <class>" (ending in a line break); the tiling and shared-data calls do
// nothing unless a tracer needs them.
class vlf_Tracer : public ebs_Class< vlf_Tracer, vlf_ID_TRACER >
{
public:
    static constexpr const char* assignSignature = nullptr;
    using ebs_Class::operator=;

    // The reference landmark graph in the tracer's patch coordinates.
    virtual void getRefGraph( egp_SpatialGraph& graphA ) const;
    // The pose specification; a usable scan tracer gives a positive
    // reference distance value (in its own patch pixels).
    virtual void getSpecs( vlf_Specs& specsA ) const;
    // The patch size into which the revisor warps the image.
    virtual vlf_PatchSize sampleSize() const;
    virtual void specs( const vlf_Specs& specsA );
    virtual void refGraph( const egp_SpatialGraph& graphA );

    // Works on the way point in place and returns its status: 0 accepted,
    // negative rejected. Sets stage, status, confidence and activity, may
    // move pos and set l scale and the angles. Objects taken from the way
    // point's pool are given back before it returns; the image is not
    // changed.
    virtual int32 evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const = 0;

    // Called once per scaled and rotated image before its evaluations, with
    // the grid the caller will visit (origin, steps, numbers of positions),
    // a flag (0) and the regions of interest mapped into the image.
    virtual void initTiling( const eim_ByteImage& srcA, int32 x0A, int32 y0A, int32 xStepA, int32 yStepA, int32 xStepsA,
                             int32 yStepsA, int32 flagA, const ets_IntRectArr& regionsA );
    // The owner's set of named shared objects, handed over after reading or
    // assigning and before the first evaluation, and taken back.
    virtual void attachSharedData( const ebs_Object& sharedDataA );
    virtual void detachSharedData( const ebs_Object& sharedDataA );

protected:
    vlf_Tracer() = default;
    vlf_Tracer( const vlf_Tracer& ) = default;
    vlf_Tracer& operator=( const vlf_Tracer& ) = default;

private:
    [[noreturn]] void unavailable( const char* signatureA ) const;
};

#endif
