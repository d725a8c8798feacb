#ifndef VDE_TRACK_INFO_H
#define VDE_TRACK_INFO_H

#include "GraphPoints/SpatialGraph.h"
#include "v_Detector/ClassRegistry.h"
#include "v_Detector/Record.h"

// One track as a tracker reports it: its landmark graph in image
// coordinates (the principal matrix is the pose), its id and confidence.
//
// Stored form (class header, version 1.00): text "graph = " with the graph
// in full and a line break, "id =    ", "conf = ", one line each; reading
// expects "graph =", "id =", "conf =". Binary: the graph, int32 id, float
// conf.
class vde_TrackInfo : public vde_Kind< vde_TrackInfo, vde_ID_TRACK_INFO >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vde_TrackInfo::operator=( const ebs_Object& objectA ) :";
    // The least a stored track (with an empty graph) takes in any mode.
    static constexpr int64 minStoredBytes = 32;
    using ebs_Class::operator=;

    vde_TrackInfo() = default;
    vde_TrackInfo( const vde_TrackInfo& infoA ) = default;
    vde_TrackInfo& operator=( const vde_TrackInfo& infoA );
    ~vde_TrackInfo() override = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    egp_SpatialGraph graphE;
    int32 idE = 0;
    float confE = 0;
};

// The tracks a tracker fills for one frame.
class vde_TrackInfoArr : public vde_RecordArr< vde_TrackInfoArr, vde_ID_TRACK_INFO_ARR, vde_TrackInfo >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vde_TrackInfoArr::operator=( const ebs_Object& objectA ) :";
    static constexpr const char* readSignature = "esm_InStream& vde_TrackInfoArr::read( esm_InStream& inA )";
    static constexpr const char* appendSignature = "void vde_TrackInfoArr::append( const vde_TrackInfo& infoA )";
    using ebs_Class::operator=;

    vde_TrackInfoArr() = default;
    vde_TrackInfoArr( const vde_TrackInfoArr& arrA ) = default;
    vde_TrackInfoArr& operator=( const vde_TrackInfoArr& arrA )
    {
        assign( arrA );
        return *this;
    }
    ~vde_TrackInfoArr() override = default;
};

#endif
