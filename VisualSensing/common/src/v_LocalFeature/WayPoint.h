#ifndef VLF_WAY_POINT_H
#define VLF_WAY_POINT_H

#include "Basic/Object.h"
#include "v_Detector/Record.h"
#include "Basic/ObjectStack.h"
#include "Tensor/Points.h"
#include "v_LocalFeature/ClassRegistry.h"

// The small records that the tiled detector, the tracers and the features
// share. Each equals any object of its class or a derived class (values are
// not compared) and accepts assignment from its class and derived classes.

// A width and height in pixels. Stored after the class header and version
// 1.00: text "width =" and "height =" lines, binary two int32. A text reader
// also takes the short form "( w, h )" without header and version; writers
// always write the long form. Embedded by value, never created by id.
class vlf_PatchSize : public vde_Kind< vlf_PatchSize, vlf_ID_PATCH_SIZE >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vlf_PatchSize::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vlf_PatchSize() = default;
    vlf_PatchSize( int32 widthA, int32 heightA ) : widthE( widthA ), heightE( heightA ) {}
    vlf_PatchSize( const vlf_PatchSize& ) = default;
    vlf_PatchSize& operator=( const vlf_PatchSize& ) = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    int32 widthE = 0;
    int32 heightE = 0;
};

// The state of one scan position while a chain of tracers refines it, and
// the pool of temporary objects that a tracer borrows during one evaluation
// (never stored, never copied). Stored after the class header and version
// 1.00: text a "{" block of "pos", "activity", "stage", "status",
// "confidence", "l scale", "roll", "tilt", "pan" lines (read in any order,
// repeats allowed, the last one winning; any other key raises "'}'
// expected"); binary the nine fields in that order.
class vlf_WayPoint : public vde_Kind< vlf_WayPoint, vlf_ID_WAY_POINT >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vlf_WayPoint::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vlf_WayPoint() = default;
    // The fields; the copy gets a pool of its own.
    vlf_WayPoint( const vlf_WayPoint& wayPointA );
    // Copies pos and the eight scalars; the pool stays as it is.
    vlf_WayPoint& operator=( const vlf_WayPoint& wayPointA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // A new position: pos set, activity, stage, status and confidence 0; l
    // scale and the angles keep their values. Raises "attempting to reset
    // while objects are on stack" (the way point unchanged) while a tracer
    // holds objects from the pool.
    void reset( const ets_Float2DVec& posA );

    ebs_ObjectStack& objectStack() { return objectStackE; }
    const ebs_ObjectStack& objectStack() const { return objectStackE; }

    ets_Float2DVec posE;
    float activityE = 0;
    int32 stageE = 0;
    // 0 accepted, negative rejected.
    int32 statusE = 0;
    float confidenceE = 0;
    // Base-10 logarithm of the scale correction.
    float lScaleE = 0;
    // Degrees.
    float rollE = 0;
    float tiltE = 0;
    float panE = 0;

private:
    ebs_ObjectStack objectStackE;
};

// The accumulating verdict of a patch feature over its cascade stages.
// Stored after the class header and version 1.00: text the six labelled
// lines in a fixed order, binary the six values.
class vlf_Opinion : public vde_Kind< vlf_Opinion, vlf_ID_OPINION >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vlf_Opinion::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vlf_Opinion() = default;
    vlf_Opinion( const vlf_Opinion& ) = default;
    vlf_Opinion& operator=( const vlf_Opinion& ) = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    float activityE = 0;
    uint32 stageE = 0;
    uint32 stagesE = 0;
    // 0 accepted, -1 rejected.
    int32 statusE = 0;
    float confidenceE = 0;
    int32 hitE = 1;
};

#endif
