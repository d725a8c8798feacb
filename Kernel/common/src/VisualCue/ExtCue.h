#ifndef EVC_EXT_CUE_H
#define EVC_EXT_CUE_H

#include "VisualCue/Cue.h"
#include "VisualCue/Relator.h"

// A cue whose template record lives outside the object: it points at the
// record (not owned, not copied, not stored) and compares with another
// external cue by evc_sim of both records, each as long as its first word
// says. Without a record it raises instead of reading. Stored as the class
// header and the version 100 in the short form.
class evc_ExtCue : public ebs_Class< evc_ExtCue, evc_ID_EXT_CUE, evc_Cue >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& evc_ExtCue::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    evc_ExtCue() = default;
    explicit evc_ExtCue( const uint32* recordA ) : recordE( recordA ) {}
    evc_ExtCue( const evc_ExtCue& ) = default;
    // Changes nothing: the record stays this cue's own.
    virtual evc_ExtCue& operator=( const evc_ExtCue& cueA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // cueA must be an external cue ("cannot compare with"), both must hold a
    // record ("holds no record").
    float sim( const evc_Cue& cueA ) const override;
    using evc_Cue::sim;

    const uint32* record() const { return recordE; }
    // The record the cue stands for; it must stay valid while the cue uses it.
    void record( const uint32* recordA ) { recordE = recordA; }
    // The record; none raises "holds no record" with signatureA.
    const uint32* heldRecord( const char* signatureA ) const;

private:
    const uint32* recordE = nullptr;
};

// The comparison function an embedding application supplies: user data,
// the two records and the int32 given with the call.
typedef float ( *evc_ExtSimFPtr )( void* userDataA, const uint32* record1A, const uint32* record2A, int32 valueA );

// A relator of external cues through a comparison function or an inner
// relator (neither owned nor stored): with a function its result, else with
// an inner relator the inner relator's record similarity, else the first
// cue's own similarity. The stamps, the forwarded operation and the deep
// consistency check are the inner relator's. Stored as the class header and
// the version 100 in the short form.
class evc_ExtRelator : public ebs_Class< evc_ExtRelator, evc_ID_EXT_RELATOR, evc_Relator >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& evc_ExtRelator::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    evc_ExtRelator() = default;
    evc_ExtRelator( const evc_ExtRelator& ) = default;
    // Function, user data and inner relator (a chain of inner relators that
    // would lead back to this one raises).
    virtual evc_ExtRelator& operator=( const evc_ExtRelator& relatorA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // sim( cue1A, cue2A, 0 ).
    float sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const override;
    using evc_Relator::sim;
    // With a function or an inner relator both cues must be external cues
    // (else ert_Error); the inner relator also needs both records.
    virtual float sim( const evc_Cue& cue1A, const evc_Cue& cue2A, int32 valueA ) const;
    // 0 without an inner relator; else the inner relator's stamp of the
    // external cue's record, and "cueA is '...' but must be evc_ExtCue" for
    // any other cue.
    uint32 imageStamp( const evc_Cue& cueA ) const override;
    // The inner relator's, 0 without one.
    uint32 templateStamp( const uint32* arrA, int32 arrSizeA ) const override;
    int32 forwarded( const uint32* arrA, int32 arrSizeA ) const override;
    // The inner relator's answer; without one "deep consistency check not
    // supported".
    bool isConsistent( const void* templatePtrA, ebs_String* reportPtrA ) const override;

    void function( evc_ExtSimFPtr functionA, void* userDataA );
    evc_ExtSimFPtr function() const { return functionE; }
    void* userData() const { return userDataE; }
    // The inner relator, which must outlive its use here; one whose chain of
    // inner relators leads back to this one raises.
    void innerRelator( const evc_Relator* relatorA );
    const evc_Relator* innerRelator() const { return innerE; }

private:
    evc_ExtSimFPtr functionE = nullptr;
    void* userDataE = nullptr;
    const evc_Relator* innerE = nullptr;
};

#endif
