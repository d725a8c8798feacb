#ifndef EVC_CUE_COLLECTION_RELATOR_H
#define EVC_CUE_COLLECTION_RELATOR_H

#include "Basic/Object.h"
#include "Basic/TypedArr.h"
#include "VisualCue/Cue.h"
#include "VisualCue/Relator.h"

class ebs_ObjectCollection;

// Compares one cue with every cue of a collection. Stored as its class
// header only; copies and assignments copy nothing.
class evc_CueCollectionRelator : public ebs_Class< evc_CueCollectionRelator, evc_ID_CUE_COLLECTION_RELATOR, evc_Relator >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& evc_CueCollectionRelator::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    evc_CueCollectionRelator() = default;
    evc_CueCollectionRelator( const evc_CueCollectionRelator& ) = default;
    // No effect.
    evc_CueCollectionRelator& operator=( const evc_CueCollectionRelator& ) { return *this; }

    // simsA gets one entry per cue of the collection: cueA.sim( cue i ).
    virtual ebs_FloatArr& simArr( const evc_Cue& cueA, const evc_CueCollection& collectionA, ebs_FloatArr& simsA ) const;
    // The same; idA has no effect.
    virtual ebs_FloatArr& simArr( const evc_Cue& cueA, const evc_CueCollection& collectionA, ebs_FloatArr& simsA,
                                  int32 idA ) const;
    // Not available: raise ert_NotImplementedError.
    virtual ebs_FloatArr& simArrIgnoreId();
    virtual ebs_FloatArr& simArrIgnoreId( int32 idA );
};

// Reduces a displacement comparison to its similarity: sim( cue1, cue2 ) is
// what cue1.disp( cue2, v ) returns. Stored as its class header only.
class evc_DispSimRelator : public ebs_Class< evc_DispSimRelator, evc_ID_DISP_SIM_RELATOR, evc_Relator >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& evc_DispSimRelator::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    evc_DispSimRelator() = default;
    evc_DispSimRelator( const evc_DispSimRelator& ) = default;
    // No effect.
    evc_DispSimRelator& operator=( const evc_DispSimRelator& ) { return *this; }

    float sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const override;
    using evc_Relator::sim;
};

// Compares one cue with every object of an object collection; no relator,
// and without fields. Any two are equal. Stored as its class header and the
// version line 1.00.
class evc_ArrRelator : public ebs_Class< evc_ArrRelator, evc_ID_ARR_RELATOR >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& evc_ArrRelator::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    evc_ArrRelator() = default;
    evc_ArrRelator( const evc_ArrRelator& ) = default;
    // No effect.
    evc_ArrRelator& operator=( const evc_ArrRelator& ) { return *this; }

    // Any object of a class derived from evc_ArrRelator.
    EBS_DECLARE_EQUALITY( evc_ArrRelator )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // simsA gets one entry per object of the collection: cueA.sim( object
    // i ); an object that is no cue raises ert_Error (simsA unchanged).
    virtual ebs_FloatArr& simArr( const evc_Cue& cueA, const ebs_ObjectCollection& collectionA,
                                  ebs_FloatArr& simsA ) const;
};

#endif
