#ifndef EVC_RELATOR_H
#define EVC_RELATOR_H

#include "Basic/Object.h"
#include "VisualCue/ClassRegistry.h"

class ebs_String;
class ets_Float2DVec;
class ets_FloatVec;
class evc_Cue;

// The checksum test of a template record: false for null; the record's
// length in words is its first word >> 2, which must be below 0x10000 (the
// test never reads beyond it); true exactly when those words sum to
// 0xFFFFFFFF modulo 2^32. A caller that knows the record's buffer passes its
// size in words, and a record claiming more is refused unread.
bool evc_templateChecksumOk( const uint32* templateA, int32 sizeA = 0x10000 );

// The free comparison of two template records, which the default relator
// uses. Two compact records: their similarity with the standard logistic
// map (evc_CompactCue's record similarity). A compact record and a cue
// array record, or a cue array record and any record: the greatest
// similarity over the array's element records, from 0.0 (a later element
// wins a tie). Buffers of fewer than 2 words, null records, element walks
// that would leave an array record's own length and more than
// evc_MAX_RECORD_DEPTH arrays inside each other (on either side) raise
// "Corrupt data"; other records "Cannot compare
// cues (unsupported format)".
float evc_sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA );

// The comparer of two cues, or two exported template records, on behalf of a
// caller that should not depend on the cue classes; it also checks template
// records for corruption. The default compares through the first cue's own
// operations. Stored as the class header only.
class evc_Relator : public ebs_Class< evc_Relator, evc_ID_RELATOR >
{
public:
    static constexpr const char* assignSignature = nullptr;

    evc_Relator() = default;
    evc_Relator( const evc_Relator& ) = default;
    evc_Relator& operator=( const evc_Relator& ) = default;

    // Whether the relator compares cues of the class as first, respectively
    // second operand: classes derived from evc_Cue.
    virtual bool acceptsFirst( const ebs_ClassId& classIdA ) const;
    virtual bool acceptsSecond( const ebs_ClassId& classIdA ) const;
    // Slots that answer 0, 0 and -1 in every relator of this library.
    virtual int32 spareZero1() const;
    virtual int32 spareZero2() const;
    virtual int32 spareIndex() const;
    // A two-argument slot that answers 0; relators that wrap another forward
    // it.
    virtual int32 forwarded( const uint32* arrA, int32 arrSizeA ) const;
    // cue1A.sim( cue2A ).
    virtual float sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const;
    // cue1A.disp( cue2A, vecA ).
    virtual float disp( const evc_Cue& cue1A, const evc_Cue& cue2A, ets_Float2DVec& vecA ) const;
    // evc_sim of the two records.
    virtual float sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA ) const;
    // cue1A.vec( cue2A, vecA ).
    virtual void vec( const evc_Cue& cue1A, const evc_Cue& cue2A, ets_FloatVec& vecA ) const;
    // 0.
    virtual uint32 imageStamp( const evc_Cue& cueA ) const;
    // The stamp of a template record of arrSizeA words: 0.
    virtual uint32 templateStamp( const uint32* arrA, int32 arrSizeA ) const;
    // 0 when the record passes the checksum test, else 10. A record whose
    // first word claims more than sizeA words fails without being read past
    // sizeA; the form without a size trusts the first word.
    virtual int32 checkTemplate( const uint32* templateA, int32 sizeA ) const;
    virtual int32 checkTemplate( const uint32* templateA ) const;
    // Whether the record looks sound: not null, 128 to 32768 words long, and
    // passing the checksum test. On failure the report (when given) is
    // replaced by the reason.
    virtual bool isConsistent( const void* templatePtrA, ebs_String* reportPtrA ) const;
    // 0.
    virtual int32 spareZero3() const;
    // Does nothing.
    virtual void spareRelator();
};

#endif
