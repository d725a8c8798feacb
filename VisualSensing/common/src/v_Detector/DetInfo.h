#ifndef VDE_DET_INFO_H
#define VDE_DET_INFO_H

#include "Basic/TypedArr.h"
#include "Tensor/Points.h"
#include "v_Detector/ClassRegistry.h"
#include "v_Detector/Record.h"

// One detection as a detector reports it: the upper-left corner of the
// detected patch in image pixels with the patch's scale (patch pixels to
// image pixels) as z, the tilt, pan and roll in degrees, the detector's
// confidence (activity) and two counters of the detector.
//
// Stored form (class header, version 1.00): text one line per field,
// "uls =  " with the point's short form, "tilt = ", "pan =  ", "roll = ",
// "act =  ", "gdx =  ", "hit =  "; reading expects the unpadded labels in
// that order. Binary: the three floats of uls, tilt, pan, roll and act as
// float, gdx and hit as int32.
class vde_DetInfo : public vde_Kind< vde_DetInfo, vde_ID_DET_INFO >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vde_DetInfo::operator=( const ebs_Object& objectA ) :";
    // The least a stored detection takes in any mode.
    static constexpr int64 minStoredBytes = 46;
    using ebs_Class::operator=;

    vde_DetInfo() = default;
    vde_DetInfo( const ets_Float3DVec& ulsA, float actA, float tiltA, float panA, float rollA, int32 gdxA, int32 hitA );
    vde_DetInfo( const vde_DetInfo& infoA ) = default;
    vde_DetInfo& operator=( const vde_DetInfo& infoA ) = default;
    ~vde_DetInfo() override = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    ets_Float3DVec ulsE;
    float tiltE = 0;
    float panE = 0;
    float rollE = 0;
    float actE = 0;
    int32 gdxE = 0;
    int32 hitE = 1;
};

// The detections a detector fills, in the order it found them.
class vde_DetInfoArr : public vde_RecordArr< vde_DetInfoArr, vde_ID_DET_INFO_ARR, vde_DetInfo >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vde_DetInfoArr::operator=( const ebs_Object& objectA ) :";
    static constexpr const char* readSignature = "esm_InStream& vde_DetInfoArr::read( esm_InStream& inA )";
    static constexpr const char* appendSignature = "void vde_DetInfoArr::append( const vde_DetInfo& infoA )";
    using ebs_Class::operator=;

    vde_DetInfoArr() = default;
    vde_DetInfoArr( const vde_DetInfoArr& arrA ) = default;
    vde_DetInfoArr& operator=( const vde_DetInfoArr& arrA )
    {
        assign( arrA );
        return *this;
    }
    ~vde_DetInfoArr() override = default;

    // The indices of the detections ordered by act: order 0 ascending, 1
    // descending (a heap sort of the activities with the indices along, so
    // equal activities keep no particular order); any other order gives
    // 0, 1, ..., n - 1.
    ebs_IntArr sortedIndices( int32 orderA ) const;
};

#endif
