#ifndef EVC_CUE_INFO_H
#define EVC_CUE_INFO_H

#include "Basic/Object.h"
#include "Basic/TmplArr.h"
#include "VisualCue/ClassRegistry.h"

// The bookkeeping record of cue clustering: cluster ids in and out and a
// confidence, with a status word that is not stored. Any two cue infos
// compare equal (records are matched by kind, never by content).
//
// Stored after the class header with the version 100 in the short form:
// text "{", then one indented line each "in cluster id =     ", "in repel id
// =       ", "in attract id =     ", "out cluster id =    " (int64) and
// "out confidence =    " (float), then "}"; reading takes the names in any
// order until "}", and a pass that reads none raises "'}' expected". Binary
// the four int64 and the float.
class evc_CueInfo : public ebs_Class< evc_CueInfo, evc_ID_CUE_INFO >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& evc_CueInfo::operator=( const ebs_Object& objectA ) :";
    // The least a stored record takes in any mode (a text header, version and
    // braces).
    static constexpr int64 minStoredBytes = 17;
    using ebs_Class::operator=;

    evc_CueInfo() = default;
    evc_CueInfo( const evc_CueInfo& ) = default;
    // All six fields.
    virtual evc_CueInfo& operator=( const evc_CueInfo& infoA );
    // Any object of the class or a class derived from it.
    EBS_DECLARE_EQUALITY( evc_CueInfo )

    esm_OutStream& write( esm_OutStream& outA ) const override;
    // A failed read leaves the record unchanged.
    esm_InStream& read( esm_InStream& inA ) override;

    int32 statusE = 0;
    int64 inClusterIdE = 0;
    int64 inRepelIdE = 0;
    int64 inAttractIdE = 0;
    int64 outClusterIdE = 0;
    float outConfidenceE = 0.0f;
};

// An array of cue infos. Any two arrays compare equal. Stored after the
// class header with the version 100 in the short form: text "{", an
// indented "size = " and the count, each record in its whole form and a
// line break, "}"; binary the int32 count and the records. A count beyond
// what the stream holds is refused before anything is sized.
class evc_CueInfoArr : public ebs_Class< evc_CueInfoArr, evc_ID_CUE_INFO_ARR >, public ert_TmplArr< evc_CueInfo >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& evc_CueInfoArr::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    evc_CueInfoArr() = default;
    evc_CueInfoArr( const evc_CueInfoArr& arrA );
    // Resized to the other's count, then assigned record by record.
    virtual evc_CueInfoArr& operator=( const evc_CueInfoArr& arrA );
    EBS_DECLARE_EQUALITY( evc_CueInfoArr )

    esm_OutStream& write( esm_OutStream& outA ) const override;
    // A failed read leaves the array unchanged.
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the records.
    void free() override;
};

#endif
