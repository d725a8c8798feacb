/*
 * Carries out the module protocol by delegation: the inherited in and out stay in charge, and the
 * two process hooks here run the inner module's own in and out on the wrapper's working carrier.
 * Copying or reading a module builds a new inner module first and swaps it in last, so an error on
 * the way leaves the held one in place. Without an inner module the hooks do nothing, and the
 * first out returns the carrier given to in with its status unchanged.
 */
#include "Processing/GeneralModule.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"

epi_GeneralModule::epi_GeneralModule()
{
    // The base field starts as true, so it has to be switched off here.
    processApprovedOnly( false );
}

epi_GeneralModule::epi_GeneralModule( const epi_GeneralModule& moduleA ) : ert_RefCounter(), ebs_Class()
{
    processApprovedOnly( false );
    operator=( moduleA );
}

ebs_Object& epi_GeneralModule::operator=( const ebs_Object& objectA )
{
    // Tested before the plain module cast, because a general module is an epi_Module too and would
    // otherwise end up nested inside this one.
    if( const epi_GeneralModule* generalL = ebs_cast< epi_GeneralModule >( &objectA ) ) return operator=( *generalL );
    const epi_Module* moduleL = ebs_cast< epi_Module >( &objectA );
    if( moduleL == nullptr ) conversionError( assignSignature, objectA );
    module( *moduleL );
    return *this;
}

epi_Module& epi_GeneralModule::operator=( const epi_Module& moduleA )
{
    // The cast picks the ebs_Object overload; without it this function would call itself
    // endlessly.
    operator=( static_cast< const ebs_Object& >( moduleA ) );
    return *this;
}

epi_GeneralModule& epi_GeneralModule::operator=( const epi_GeneralModule& moduleA )
{
    if( this == &moduleA ) return *this;
    if( moduleA.moduleE.isNull() )
        moduleE.release();
    else
        module( *moduleA.moduleE );
    return *this;
}

void epi_GeneralModule::module( const epi_Module& moduleA )
{
    epi_ModulePtr newL;
    newL.create( moduleA.classId() );
    *newL = static_cast< const ebs_Object& >( moduleA );
    moduleE = newL;
}

esm_OutStream& epi_GeneralModule::write( esm_OutStream& outA ) const
{
    if( !moduleE.isNull() ) outA << *moduleE;
    return outA;
}

esm_InStream& epi_GeneralModule::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_ClassId headerL;
    // Peeking leaves the header in the stream, where the inner module's own read below needs it.
    headerL.peek( inA );
    if( !headerL.isA( epi_Module::staticClassId() ) )
        inA.parseError( "%s:\nclass '%s' is not derived from epi_Module",
                        "esm_InStream& epi_GeneralModule::read( esm_InStream& inA )", headerL.name() );
    epi_ModulePtr newL;
    newL.create( headerL );
    inA >> *newL;
    moduleE = newL;
    return inA;
}

void epi_GeneralModule::embed()
{
    if( !moduleE.isNull() ) moduleE->embed();
}

void epi_GeneralModule::free()
{
    moduleE.release();
}

void epi_GeneralModule::inProcess() const
{
    if( moduleE.isNull() ) return;
    moduleE->setGraphics( graphicsPtr() );
    moduleE->in( dcr() );
}

void epi_GeneralModule::outProcess() const
{
    if( moduleE.isNull() ) return;
    moduleE->setGraphics( graphicsPtr() );
    // The status returned by the inner out decides whether the wrapper's own result is approved.
    dcr() = moduleE->out();
}

ebs_ObjectPtr epi_GeneralModule::execute( const ebs_String& commandA, const ebs_ObjectList& argsA )
{
    if( moduleE.isNull() ) return epi_Module::execute( commandA, argsA );
    return moduleE->execute( commandA, argsA );
}

const void* epi_GeneralModule::execute( const ebs_String& commandA, const void* argPtrA )
{
    if( moduleE.isNull() ) return epi_Module::execute( commandA, argPtrA );
    return moduleE->execute( commandA, argPtrA );
}

bool epi_GeneralModule::canExecute( const ebs_String& commandA ) const
{
    return !moduleE.isNull() && moduleE->canExecute( commandA );
}
