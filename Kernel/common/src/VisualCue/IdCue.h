#ifndef EVC_ID_CUE_H
#define EVC_ID_CUE_H

#include "Basic/ObjectRef.h"
#include "VisualCue/Cue.h"

// A cue with an int32 id that stands for the cue it holds (a clone): its
// format id, similarity, displacement and transform are the held cue's;
// without a held cue they raise "the id cue holds no cue". Its template
// record operations are the evc_Cue defaults.
//
// Stored after the class header with the version 100 in the short form:
// text "id = " and the id, "cue collection ref = " and the reference, one
// line each; binary the int32 and the reference. A stored reference to an
// object that is not a cue is refused.
class evc_IdCue : public ebs_Class< evc_IdCue, evc_ID_ID_CUE, evc_Cue >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& evc_IdCue::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    evc_IdCue() = default;
    evc_IdCue( const evc_IdCue& ) = default;
    // The id and a clone of the held cue.
    virtual evc_IdCue& operator=( const evc_IdCue& cueA );
    // An id cue: the typed assignment; any other cue becomes the held cue (a
    // clone; the id stays); other objects raise "cannot convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    // A failed read leaves the cue unchanged.
    esm_InStream& read( esm_InStream& inA ) override;

    int32 formatId() const override;
    float sim( const evc_Cue& cueA ) const override;
    using evc_Cue::sim;
    float disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const override;
    ebs_ObjectPtr trafo( int32 precisionA ) const override;

    int32 id() const { return idE; }
    void id( int32 idA ) { idE = idA; }
    // The held cue, or null.
    const evc_Cue* heldCue() const;

private:
    // The held cue; none raises with signatureA.
    const evc_Cue& held( const char* signatureA ) const;

    int32 idE = 0;
    ebs_ObjectRef cueE;
};

// Any object as a cue: it holds a clone of the object and otherwise keeps
// every evc_Cue default. Stored after the class header with the version 100
// in the short form: text "obj ref = " and the reference; binary the
// reference.
class evc_ObjectCue : public ebs_Class< evc_ObjectCue, evc_ID_OBJECT_CUE, evc_Cue >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& evc_ObjectCue::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    evc_ObjectCue() = default;
    evc_ObjectCue( const evc_ObjectCue& ) = default;
    // A clone of the other's object.
    virtual evc_ObjectCue& operator=( const evc_ObjectCue& cueA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // The held object, or null.
    const ebs_Object* object() const { return objectE.objectPtr(); }
    // Holds a clone of objectA.
    void object( const ebs_Object& objectA ) { objectE = objectA; }

private:
    ebs_ObjectRef objectE;
};

#endif
