#ifndef VIN_TRACER_SEQUENCE_H
#define VIN_TRACER_SEQUENCE_H

#include "Basic/InStream.h"
#include "Basic/ObjectCollection.h"
#include "Basic/ObjectRef.h"
#include "Basic/OutStream.h"
#include "GraphPoints/SpatialGraph.h"
#include "Image/ByteImage.h"
#include "v_IntNet/ClassRegistry.h"
#include "v_LocalFeature/Specs.h"
#include "v_LocalFeature/Tracer.h"

// A cascade of tracers that the tiled detector sees as one: a way point
// passes through the members in order and stops at the first that answers
// anything but 0. The sequence also carries the reference graph, specs and
// sample size of the whole cascade and an optional set of shared networks
// (usually an ebs_ObjectSSet) that its members name.
//
// Stored after the class header and version 1.01:
// - text "{", one line per field in the order below with the label padded
//   to 16 characters ("tracer arr =    ", "ref graph ref = ", "specs ref =     ",
//   "sample size =   ", "shared data =   "), each value in its own form
//   (the array and the patch size as full objects, the references as
//   references), "}"; read in any order, any other label raises "'}'
//   expected";
// - binary the array, the two references, the patch size, the shared-data
//   reference; data of version 1.00 end before the shared data.
// Every member must be a vlf_Tracer: reading refuses other members (and
// empty ones) and leaves the sequence as it was.
//
// After reading and after the typed assignment the sequence hands its own
// shared data (when it holds some) to its members, so that a member naming a
// shared network finds it.
class vin_TracerSequence : public ebs_Class< vin_TracerSequence, vin_ID_TRACER_SEQUENCE, vlf_Tracer >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_TracerSequence::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vin_TracerSequence() = default;
    vin_TracerSequence( const vin_TracerSequence& sequenceA );
    // Clones the members, graph, specs and shared data and copies the sample
    // size, then attaches the shared data. A member of sequenceA that is no
    // vlf_Tracer raises (see checkMembers) before anything is changed.
    vin_TracerSequence& operator=( const vin_TracerSequence& sequenceA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the members, the reference graph and the specs; the shared
    // data stay.
    void free() override;

    // Copies of the reference graph and the specs; "void vin_TracerSequence::
    // getRefGraph( egp_SpatialGraph& graphA ) const:\nno ref graph
    // specified" (and "... getSpecs( vlf_Specs& specsA ) const:\nno specs
    // specified") when none is held; an object of another class raises the
    // reference's error.
    void getRefGraph( egp_SpatialGraph& graphA ) const override;
    void getSpecs( vlf_Specs& specsA ) const override;
    // The "sample size" field.
    vlf_PatchSize sampleSize() const override { return sampleSizeE; }

    // Evaluates the members in order and stops after the first whose result
    // is not 0; returns the way point's status (not that result). Without
    // members the way point is left as it is.
    int32 evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const override;
    // Passed on to every member in order.
    void initTiling( const eim_ByteImage& srcA, int32 x0A, int32 y0A, int32 xStepA, int32 yStepA, int32 xStepsA,
                     int32 yStepsA, int32 flagA, const ets_IntRectArr& regionsA ) override;
    void attachSharedData( const ebs_Object& sharedDataA ) override;
    void detachSharedData( const ebs_Object& sharedDataA ) override;

    // Raises "<signatureA>:\nmember <i> of the tracer arr is no vlf_Tracer
    // (<class>)" ("(empty)" for an element without object) for the first
    // member that is not a tracer. Every operation that reaches the members
    // checks them first, so members set directly in tracerArrE cannot be
    // mistaken for tracers.
    void checkMembers( const char* signatureA ) const;

    // The member tracers, in evaluation order.
    ebs_ObjectArr tracerArrE;
    // egp_SpatialGraph of the cascade's result.
    ebs_ObjectRef refGraphRefE;
    // vlf_Specs of the cascade's result.
    ebs_ObjectRef specsRefE;
    vlf_PatchSize sampleSizeE;
    // Usually an ebs_ObjectSSet of named networks shared by the members.
    ebs_ObjectRef sharedDataE;

private:
    vlf_Tracer& member( int32 indexA ) const;
    void attachOwnSharedData();
};

#endif
