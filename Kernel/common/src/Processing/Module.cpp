/*
 * Implements the fixed frame around a processing step, the stored form of the settings common to
 * all modules, and the counted pointer that creates modules by class. Data passes through one
 * working carrier: in fills it and calls inProcess, out calls outProcess and hands back a copy.
 * The parameter and command functions here are fallbacks that raise, or answer false, until a
 * derived module overrides them. The pointer checks the class before it creates or adopts an
 * object, which is what makes its downcast valid.
 */
#include "Processing/Module.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/ValueTypes.h"

namespace
{

// The bits of an old input mask that the module never had a use for.
constexpr uint32 unusedInputBits = 0x7FFFFFFEu;

// Gives the warnings below printable text even when the stream has no file name, since a null
// pointer must not reach their %s.
const char* streamName( const esm_InStream& inA )
{
    return inA.fileName() != nullptr ? inA.fileName() : "stream data";
}

} // namespace

// ================================================================ epi_Module

epi_Module::epi_Module( const epi_Module& moduleA ) : ert_RefCounter(), ebs_Class()
{
    epi_Module::operator=( moduleA );
}

// The working carrier dcrE is left out on purpose of the copied fields: the target keeps the
// carrier it was working on.
epi_Module& epi_Module::operator=( const epi_Module& moduleA )
{
    if( this == &moduleA ) return *this;
    moduleIdE = moduleA.moduleIdE;
    processApprovedOnlyE = moduleA.processApprovedOnlyE;
    graphicsE = moduleA.graphicsE;
    objectPtrE = moduleA.objectPtrE;
    return *this;
}

esm_OutStream& epi_Module::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    if( outA.ascii() )
    {
        outA.write( "\nepi_Module version =    " );
        ebs_writeVersion( outA, staticClassId(), moduleVersion );
        outA.write( "module id =             " );
        outA.write( moduleIdE );
        outA.write( "\nprocess approved only = " );
        outA.write( processApprovedOnlyE );
        outA.write( "\n" );
        return outA;
    }
    // Same order of values as the text form, without labels; read relies on this order.
    ebs_writeVersion( outA, staticClassId(), moduleVersion );
    outA.write( moduleIdE );
    outA.write( processApprovedOnlyE );
    return outA;
}

esm_InStream& epi_Module::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    // Text without the version label still gets defined values, and here approved only becomes
    // false although a new module starts with true.
    if( inA.ascii() && !inA.accept( "epi_Module version =" ) )
    {
        moduleIdE = 0;
        processApprovedOnlyE = false;
        return inA;
    }
    const int32 versionL = ebs_version( inA, staticClassId(), moduleVersion );
    if( inA.ascii() ) inA.expect( "module id =" );
    inA.read( moduleIdE );
    // From 201 on the flag is stored directly; anything older falls through to the two masks.
    if( versionL >= 201 )
    {
        if( inA.ascii() ) inA.expect( "process approved only =" );
        inA.read( processApprovedOnlyE );
        return inA;
    }
    ebs_BitField inMaskL, outMaskL;
    if( inA.ascii() ) inA.expect( "input process mask =" );
    inMaskL.read( inA );
    if( inA.ascii() ) inA.expect( "output process mask =" );
    outMaskL.read( inA );
    // Only the top bit carries over. A mask of 0x80000001 gives true without a warning; 0x80000002
    // also gives true, but its bit 1 lies in unusedInputBits and is reported.
    processApprovedOnlyE = ( inMaskL.word() & 0x80000000u ) != 0;
    if( ( inMaskL.word() & unusedInputBits ) != 0 )
        ert_warning( "esm_InStream& epi_Module::read( esm_InStream& inA ): module %s reading file %s\nincompatible bits "
                     "in inprocess mask '%lx'",
                     classId().name(), streamName( inA ), static_cast< unsigned long >( inMaskL.word() ) );
    if( outMaskL.word() != 0 )
        ert_warning( "esm_InStream& epi_Module::read( esm_InStream& inA ): module %s reading file %s\nincompatible bits "
                     "in outprocess mask '%lx'",
                     classId().name(), streamName( inA ), static_cast< unsigned long >( outMaskL.word() ) );
    return inA;
}

bool epi_Module::approved() const
{
    // Uses the member itself, as in and out do, so overriding dcr() does not change which carrier
    // these three work on.
    return dcrE.approved();
}

ebs_ObjectPtr epi_Module::getParameter( const ebs_String& idStringA ) const
{
    throw ert_Error( "ebs_ObjectPtr epi_Module::getParameter( const ebs_String& idStringA ) const: '%s' is not handled",
                     idStringA.cStr() );
}

void epi_Module::setGraphics( const egr_GraphicsPtr& graphicsA )
{
    graphicsE = graphicsA;
}

void epi_Module::setParameter( const ebs_String& idStringA, const ebs_Object& )
{
    throw ert_Error( "void epi_Module::setParameter( const ebs_String& idStringA, const ebs_Object& ): '%s' is not handled",
                     idStringA.cStr() );
}

const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const
{
    // Stored before the approval test, so a carrier that is skipped still replaces the previous
    // one and a following out does not work on stale input.
    dcrE = commonDCRA;
    if( processApprovedOnlyE && !dcrE.approved() ) return *this;
    try
    {
        inProcess();
    }
    catch( const ert_Error& errorL )
    {
        // Adds the class name in front of the message. Nested modules each add their own line, so
        // the text shows the path from the outer module to the failing one. Exceptions of other
        // types pass through unchanged.
        throw ert_Error( "const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module '%s':\n-> %s",
                         classId().name(), errorL.message() );
    }
    return *this;
}

epi_CommonDCR epi_Module::out() const
{
    outProcess();
    // The copy must be taken before the bit is cleared, or every result would come back as not
    // approved. Clearing it afterwards means the next out is approved only if outProcess approves
    // again, which ends a caller's loop.
    epi_CommonDCR resultL( dcrE );
    dcrE.approved( false );
    return resultL;
}

ebs_ObjectPtr epi_Module::execute( const ebs_String& commandA, const ebs_ObjectList& )
{
    throw ert_Error( "ebs_ObjectPtr epi_Module::execute( const ebs_String& commandA, const ebs_ObjectList& ): no function "
                     "matches comand '%s'",
                     commandA.cStr() );
}

const void* epi_Module::execute( const ebs_String& commandA, const void* )
{
    // Needs no return statement because noFunction never returns.
    noFunction( commandA );
}

bool epi_Module::canExecute( const ebs_String& ) const
{
    return false;
}

void epi_Module::noFunction( const ebs_String& commandA )
{
    throw ert_Error( "virtual void* epi_Module::execute( const ebs_String& commandA, void* ): no function matches command "
                     "'%s'",
                     commandA.cStr() );
}

// ================================================================ epi_ModulePtr

epi_ModulePtr& epi_ModulePtr::create( const ebs_ClassId& classIdA )
{
    if( !classIdA.isA( epi_Module::staticClassId() ) )
        throw ert_Error( "epi_ModulePtr& epi_ModulePtr::create( const ebs_ClassId& classIdA ): '%s' is not derived from "
                         "epi_Module",
                         classIdA.name() );
    // The temporary pointer owns the new object until assign has taken its share, so the object is
    // not destroyed in between.
    ebs_ObjectPtr objectL;
    objectL.create( classIdA );
    assign( static_cast< epi_Module* >( objectL.ptr() ) );
    return *this;
}

epi_ModulePtr& epi_ModulePtr::operator=( const ebs_ObjectPtr& objectPtrA )
{
    if( objectPtrA.isNull() )
    {
        release();
        return *this;
    }
    epi_Module* moduleL = ebs_cast< epi_Module >( objectPtrA.ptr() );
    if( moduleL == nullptr )
        throw ert_Error( "epi_ModulePtr& epi_ModulePtr::operator=( const ebs_ObjectPtr& objectPtrA ): referenced class '%s' "
                         "is not an 'epi_Module'",
                         objectPtrA->classId().name() );
    assign( moduleL );
    return *this;
}

esm_OutStream& epi_ModulePtr::write( esm_OutStream& outA ) const
{
    // Binary data needs the flag to tell a null pointer from a module; in text the next class
    // header settles it.
    if( !outA.ascii() ) outA.write( !isNull() );
    if( !isNull() ) outA << *ptr();
    return outA;
}

esm_InStream& epi_ModulePtr::read( esm_InStream& inA )
{
    const char* signatureL = "esm_InStream& epi_ModulePtr::read( esm_InStream& inA )";
    if( !inA.ascii() )
    {
        bool heldL = false;
        inA.read( heldL );
        if( !heldL )
        {
            release();
            return inA;
        }
    }
    ebs_ClassId headerL;
    headerL.peek( inA );
    if( !headerL.isA( epi_Module::staticClassId() ) )
    {
        // In text a foreign header means that no module was stored. It was only peeked, so it
        // stays for whoever reads next.
        if( inA.ascii() )
        {
            release();
            return inA;
        }
        inA.parseError( "%s:\nclass '%s' is not derived from epi_Module", signatureL, headerL.name() );
    }
    // Read into a separate pointer, so a failure part way leaves the current module held.
    epi_ModulePtr newL;
    newL.create( headerL );
    inA >> *newL;
    *this = newL;
    return inA;
}
