/*
 * Implements copying, storage and forwarding for two cue classes that each hold another object by
 * reference. The id cue passes its format id, similarity, displacement and transform queries
 * through held, which raises when there is no cue to answer them. The object cue takes any object
 * and answers no queries here. In both classes read takes the fields in the order write puts them
 * out.
 */
#include "VisualCue/IdCue.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

constexpr int32 idCueVersion = 100;
constexpr int32 objectCueVersion = 100;

} // namespace

// ---------------------------------------------------------------- evc_IdCue

evc_IdCue& evc_IdCue::operator=( const evc_IdCue& cueA )
{
    if( &cueA == this ) return *this;
    cueE = cueA.cueE;
    idE = cueA.idE;
    return *this;
}

ebs_Object& evc_IdCue::operator=( const ebs_Object& objectA )
{
    // An id cue is itself a cue, so the first test keeps it out of this branch; without it the
    // whole id cue would be nested as the held cue instead of having its id and held cue copied.
    if( ebs_cast< evc_IdCue >( &objectA ) == nullptr && objectA.isA( evc_Cue::staticClassId() ) )
    {
        cueE = objectA;
        return *this;
    }
    return ebs_Class::operator=( objectA );
}

esm_OutStream& evc_IdCue::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), idCueVersion );
    if( !outA.ascii() )
    {
        outA.write( idE );
        cueE.write( outA );
        return outA;
    }
    outA.write( "id = " );
    outA.write( idE );
    outA.write( "\ncue collection ref = " );
    cueE.write( outA );
    outA.write( "\n" );
    return outA;
}

esm_InStream& evc_IdCue::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), idCueVersion );
    const bool textL = inA.ascii();
    int32 idL = 0;
    if( textL ) inA.expect( "id =" );
    inA.read( idL );
    if( textL ) inA.expect( "cue collection ref =" );
    ebs_ObjectRef cueL;
    cueL.read( inA );
    // An empty reference passes, so an id cue without a held cue can be read back. Anything else
    // must be a cue, because heldCue casts without a check.
    if( cueL.objectPtr() != nullptr && !cueL.objectPtr()->isA( evc_Cue::staticClassId() ) )
        throw ert_Error( "esm_InStream& evc_IdCue::read( esm_InStream& inA ):\nthe reference holds a '%s', not a cue",
                         cueL.objectPtr()->classId().name() );
    // Both members change only here, after the last step that can raise.
    idE = idL;
    cueE = std::move( cueL );
    return inA;
}

const evc_Cue* evc_IdCue::heldCue() const
{
    return static_cast< const evc_Cue* >( cueE.objectPtr() );
}

// The caller passes its own signature, so the error names the query that was called.
const evc_Cue& evc_IdCue::held( const char* signatureA ) const
{
    const evc_Cue* cueL = heldCue();
    if( cueL == nullptr ) throw ert_Error( "%s:\nthe id cue holds no cue", signatureA );
    return *cueL;
}

int32 evc_IdCue::formatId() const
{
    return held( "int32 evc_IdCue::formatId() const" ).formatId();
}

float evc_IdCue::sim( const evc_Cue& cueA ) const
{
    return held( "float evc_IdCue::sim( const evc_Cue& cueA ) const" ).sim( cueA );
}

float evc_IdCue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const
{
    return held( "float evc_IdCue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const" ).disp( cueA, vecA );
}

ebs_ObjectPtr evc_IdCue::trafo( int32 precisionA ) const
{
    return held( "ebs_ObjectPtr evc_IdCue::trafo( int32 precisionA ) const" ).trafo( precisionA );
}

// ---------------------------------------------------------------- evc_ObjectCue

evc_ObjectCue& evc_ObjectCue::operator=( const evc_ObjectCue& cueA )
{
    if( &cueA != this ) objectE = cueA.objectE;
    return *this;
}

esm_OutStream& evc_ObjectCue::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), objectCueVersion );
    if( outA.ascii() ) outA.write( "obj ref = " );
    objectE.write( outA );
    if( outA.ascii() ) outA.write( "\n" );
    return outA;
}

esm_InStream& evc_ObjectCue::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), objectCueVersion );
    if( inA.ascii() ) inA.expect( "obj ref =" );
    ebs_ObjectRef objectL;
    objectL.read( inA );
    // Moved in only once the reference has been read completely. No class check is needed, as any
    // object may be held.
    objectE = std::move( objectL );
    return inA;
}
