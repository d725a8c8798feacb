#ifndef VTR_FILTER_H
#define VTR_FILTER_H

#include "Basic/ObjectRef.h"
#include "GraphPoints/SpatialGraph.h"
#include "Tensor/Alt.h"
#include "v_Detector/Record.h"
#include "v_Tracker/ClassRegistry.h"
#include "v_Tracker/ScalarFilter.h"

// A track filter smooths a landmark graph over time: it fits the pose of a
// reference graph to the incoming graph, filters the few pose parameters
// with one scalar filter each and redraws the reference at the filtered
// pose. The operations come in this order; the state lives in the objects
// and the const operations change it (one filter serves one thread at a
// time). Its equality answers whether the other object is of the class or
// derived from it; its assignment copies nothing.
class vtr_Filter : public vde_Kind< vtr_Filter, vtr_ID_FILTER >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vtr_Filter::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    ~vtr_Filter() override = default;
    vtr_Filter& operator=( const vtr_Filter& ) { return *this; }

    // The next process starts over; the base does nothing.
    virtual void reset();
    // Writes the filtered form of inGraphA at timeStampA into outGraphA
    // (which may be inGraphA) and returns confidenceA.
    virtual float process( float confidenceA, double timeStampA, const egp_SpatialGraph& inGraphA,
                           egp_SpatialGraph& outGraphA ) const = 0;
    // Writes the graph predicted for timeA into outGraphA and returns the
    // confidence of the last process (0 while a reset is pending).
    virtual float predict( double timeA, egp_SpatialGraph& outGraphA ) const = 0;
    // How strongly to smooth; the base does nothing.
    virtual void smoothness( float smoothnessA );

protected:
    vtr_Filter() = default;
    vtr_Filter( const vtr_Filter& ) = default;
};

// What a rigid filter names of itself: its stored version (and whether
// binary data of version 1.00 repeats the version record), the text labels
// of its scalar filters in stored order, the order in which they are reset
// and updated (stored-order indices), and the signatures of its errors.
struct vtr_RigidFilterLayout
{
    int32 version;
    bool repeatsOldVersion;
    const char* const* labels;
    const int32* updateOrder;
    const char* processSignature;
    const char* predictSignature;
};

// What the two rigid filters share: the reference graph, one scalar filter
// reference per pose parameter, the smoothness, and the state (the pending
// reset, the last confidence and time, the filtered pose). Derived is the
// registered filter; it names its stored form and parameters (layoutS)
// and its fit (measure) and redrawing map (poseMap).
//
// process, step by step:
// 1. the reference graph, centred on its centre (all nodes), is fitted onto
//    the common nodes of inGraphA (a scaled rotation: the 3D fit, or the 2D
//    fit of the xy positions for the planar filter);
// 2. the measured pose: x and y of the fit's translation, the log scale
//    and the angles;
// 3. a pending reset clears its flag and resets every scalar filter that is
//    present, in the filter's update order;
// 4. every parameter with a scalar filter becomes the filter's weighted
//    update at timeStampA (weight smoothness / confidence, or smoothness
//    for a confidence of 0 or below: a higher confidence gives the
//    measurement more weight), every other the measured value, in the
//    update order;
// 5. outGraphA becomes the centred reference mapped through the pose: the
//    scale times the rotation, the translation (x, y, 0) (z comes from the
//    reference, never from the input; the principal matrix follows the map);
// 6. the last confidence and time are stored; confidenceA is returned.
// A fit that gives no pose (determinant 0, or any measured value that is
// not finite, as when the input's common nodes coincide) updates no scalar
// filter: the filter requests a reset and outGraphA becomes a copy of
// inGraphA, so no NaN or infinity ever enters a scalar filter's state,
// where it would stay.
//
// predict writes the centred reference into outGraphA and, unless a reset is
// pending (then it returns 0), maps it through the stored pose with every
// filtered parameter replaced by its filter's prediction for timeA, and
// returns the last confidence. It never clears a pending reset.
//
// Both raise ert_Error "...:\nreference graph missing" (with their own
// signatures) without a reference graph; a reference or a scalar filter of
// another class raises the reference's "cannot cast" error.
//
// Stored form (class header, version record): text the references as
// "ebs_ObjectRef" forms behind labels padded to 15 characters ("ref graph =
// ", "x filter =     ", "scale filter = ", ...), then "smoothness = " and
// the float, one line each, read in that order; binary the same fields. The
// typed assignment copies the references (each holds a clone) and the
// smoothness, not the state; a clone starts with a pending reset.
template< class Derived, auto IdA, int32 CountA >
class vtr_RigidFilterBase : public vde_Kind< Derived, IdA, vtr_Filter >
{
public:
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // Requests a reset: the next process resets the scalar filters.
    void reset() override { resetPendingE = true; }
    float process( float confidenceA, double timeStampA, const egp_SpatialGraph& inGraphA,
                   egp_SpatialGraph& outGraphA ) const override;
    float predict( double timeA, egp_SpatialGraph& outGraphA ) const override;
    // Stores the smoothness, then reset.
    void smoothness( float smoothnessA ) override
    {
        smoothnessE = smoothnessA;
        reset();
    }

    // The state.
    bool resetPending() const { return resetPendingE; }
    float lastConfidence() const { return lastConfidenceE; }
    double lastTime() const { return lastTimeE; }
    // The filtered pose of the last process, a parameter (Derived's
    // Parameter) at a time.
    float pose( int32 parameterA ) const { return poseE[ parameterA ]; }

    ebs_ObjectRef refGraphE;
    // One reference per pose parameter in the stored order; a null reference
    // leaves its parameter unfiltered.
    ebs_ObjectRef filterE[ CountA ];
    float smoothnessE = 1.0f;

protected:
    vtr_RigidFilterBase() = default;
    vtr_RigidFilterBase( const vtr_RigidFilterBase& filterA )
        : ert_RefCounter(), vde_Kind< Derived, IdA, vtr_Filter >()
    {
        assign( filterA );
    }
    ~vtr_RigidFilterBase() override = default;
    // The configuration: the references (as clones) and the smoothness.
    vtr_RigidFilterBase& operator=( const vtr_RigidFilterBase& filterA )
    {
        assign( filterA );
        return *this;
    }

private:
    void assign( const vtr_RigidFilterBase& filterA );

    // The reference graph centred into the scratch graph; raises "reference
    // graph missing" with the signature.
    const egp_SpatialGraph& centredReference( const char* signatureA ) const;
    // The scalar filter of a parameter (null without one).
    vtr_ScalarFilter* scalarFilter( int32 indexA ) const;
    // outGraphA = the centred reference mapped through the pose.
    void redraw( const float* poseA, egp_SpatialGraph& outGraphA ) const;

    mutable bool resetPendingE = true;
    mutable float lastConfidenceE = 0;
    mutable double lastTimeE = 0;
    mutable float poseE[ CountA ] = {};
    // The centred reference, kept so that repeated calls allocate nothing.
    mutable egp_SpatialGraph centredE;
};

// The rigid filter of the full 3D pose: x, y, log scale, tilt, pan, roll
// (degrees, convention 1), measured by the 3D rigid fit of the centred
// reference onto the input's common nodes: log scale = ln( |det|^0.333 )
// in double (exponent 0.333, so a map of scale s redraws at s^0.999), the
// angles from the fit's matrix, scale included. For a fit that is a
// reflection (det < 0, a reference that is not flat fitted onto a mirror
// image) the angles come from the matrix with its third column negated:
// the same map on a flat reference. The scalar filters are stored in the
// order x, y, scale, roll, pan, tilt and updated (and reset) in the order
// x, y, scale, tilt, pan, roll. Output: exp( log scale ) times the pose's
// rotation matrix, translation (x, y, 0).
//
// Stored form: version 1.01; text labels "ref graph =    ", "x filter =
// ", "y filter =     ", "scale filter = ", "roll filter =  ", "pan filter =
// ", "tilt filter =  ", "smoothness = ". Binary data of version 1.00
// carries its version record twice; both are read and checked.
class vtr_RigidFilter : public vtr_RigidFilterBase< vtr_RigidFilter, vtr_ID_RIGID_FILTER, 6 >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vtr_RigidFilter::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    // The stored order of the pose parameters and their filters.
    enum Parameter : int32
    {
        X = 0,
        Y = 1,
        SCALE = 2,
        ROLL = 3,
        PAN = 4,
        TILT = 5,
    };

    vtr_RigidFilter() = default;
    vtr_RigidFilter( const vtr_RigidFilter& ) = default;
    vtr_RigidFilter& operator=( const vtr_RigidFilter& ) = default;
    ~vtr_RigidFilter() override;

private:
    friend class vtr_RigidFilterBase< vtr_RigidFilter, vtr_ID_RIGID_FILTER, 6 >;
    static const vtr_RigidFilterLayout layoutS;
    // The measured pose of the fit (stored order); false when it gives none.
    bool measure( const egp_SpatialGraph& centredA, const egp_SpatialGraph& inGraphA, float* poseA ) const;
    static ets_Float3DAlt poseMap( const float* poseA );
};

// The rigid filter of the in-plane pose: x, y, log scale, roll (radians),
// measured by the 2D rigid fit of the centred reference's xy positions
// onto the input's: log scale = ln( sqrt( det ) ) in double, roll =
// atan2( yx, xx ). Its scalar filters are stored and updated in the order
// x, y, scale, roll. Output: with s = exp( log scale ), the matrix
// [[s cos, -s sin, 0], [s sin, s cos, 0], [0, 0, s]], translation (x, y, 0).
//
// Stored form: version 1.00; the labels of the rigid filter ("ref graph =
// ", "x filter =     ", "y filter =     ", "scale filter = ", "roll filter =
// ", "smoothness = ").
class vtr_RigidPlanarFilter : public vtr_RigidFilterBase< vtr_RigidPlanarFilter, vtr_ID_RIGID_PLANAR_FILTER, 4 >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vtr_RigidPlanarFilter::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    enum Parameter : int32
    {
        X = 0,
        Y = 1,
        SCALE = 2,
        ROLL = 3,
    };

    vtr_RigidPlanarFilter() = default;
    vtr_RigidPlanarFilter( const vtr_RigidPlanarFilter& ) = default;
    vtr_RigidPlanarFilter& operator=( const vtr_RigidPlanarFilter& ) = default;
    ~vtr_RigidPlanarFilter() override;

private:
    friend class vtr_RigidFilterBase< vtr_RigidPlanarFilter, vtr_ID_RIGID_PLANAR_FILTER, 4 >;
    static const vtr_RigidFilterLayout layoutS;
    bool measure( const egp_SpatialGraph& centredA, const egp_SpatialGraph& inGraphA, float* poseA ) const;
    static ets_Float3DAlt poseMap( const float* poseA );
};

// The shared part is compiled once, beside the filters.
extern template class vtr_RigidFilterBase< vtr_RigidFilter, vtr_ID_RIGID_FILTER, 6 >;
extern template class vtr_RigidFilterBase< vtr_RigidPlanarFilter, vtr_ID_RIGID_PLANAR_FILTER, 4 >;

#endif
