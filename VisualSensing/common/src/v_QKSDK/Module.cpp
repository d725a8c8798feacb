/*
 * Passes the calls of the exported module classes on to a module of the library and wraps the
 * errors that arise there. The base class runs commands through the virtual module(), so a derived
 * class only has to supply the module; its own in and out just raise. vtk_GeneralModule keeps two
 * pointers: moduleRefE owns the module read, and moduleE points to the one in use, either that
 * module or a caller's plugin. Reading and assignment first build a separate reference and then
 * replace both, so a failure before that leaves the old pair in place.
 */
#include "v_QKSDK/Module.h"

#include <utility>

#include "Basic/MemStream.h"
#include "Basic/ObjectRef.h"
#include "Basic/Path.h"
#include "Processing/Module.h"
#include "v_QKSDK/ClassRegistry.h"
#include "v_QKSDK/Wrap.h"

// ================================================================ vtk_Module

vtk_Module::vtk_Module() = default;

vtk_Module::~vtk_Module() = default;

void vtk_Module::in( const vtk_DCR& ) const
{
    throw vtk_Error( "void vtk_Module::in( const vtk_DCR& dcrA ) const: function is not available" );
}

vtk_DCR vtk_Module::out() const
{
    throw vtk_Error( "vtk_DCR vtk_Module::out() const: function is not available" );
}

void* vtk_Module::execute( const char* nameA, const void* argPtrA )
{
    const char* signatureL = "void* vtk_Module::execute( const char* nameA, const void* argPtrA )";
    return vtk_wrap(
        [ & ]
        {
            if( nameA == nullptr ) throw vtk_Error( "%s:\nnameA == NULL", signatureL );
            // Inside the wrapped part because module() itself raises when no module is loaded.
            epi_Module& moduleL = module();
            // Only the const is cast away; the answer is not copied, so it is the module's own
            // pointer.
            return const_cast< void* >( moduleL.execute( ebs_String( nameA ), argPtrA ) );
        },
        "%s:\n%s", signatureL );
}

bool vtk_Module::canExecute( const char* nameA ) const
{
    const char* signatureL = "bool vtk_Module::canExecute( const char* nameA ) const";
    return vtk_wrap(
        [ & ]
        {
            if( nameA == nullptr ) throw vtk_Error( "%s:\nnameA == NULL", signatureL );
            // Without a loaded module this raises; it does not answer false.
            const epi_Module& moduleL = module();
            return moduleL.canExecute( ebs_String( nameA ) );
        },
        "%s:\n%s", signatureL );
}

const vtk_Module& vtk_DCR::operator>>( const vtk_Module& moduleA ) const
{
    // Virtual call: a module that does not override in raises here. Returning the module lets the
    // caller go on with out() in the same expression.
    moduleA.in( *this );
    return moduleA;
}

// ================================================================ vtk_GeneralModule

namespace
{

// The module a reference holds, or null.
epi_Module* moduleOf( const ebs_ObjectRef& refA )
{
    return ebs_cast< epi_Module >( refA.objectPtr() );
}

const char* heldClassName( const ebs_ObjectRef& refA )
{
    return refA.isNull() ? "NULL" : refA.objectPtr()->classId().name();
}

const char* const memoryReadSignature = "void vtk_GeneralModule::read( void* bufferPtrA, uint32 bufferSizeA )";

} // namespace

vtk_GeneralModule::vtk_GeneralModule() : moduleRefE( nullptr ), moduleE( nullptr )
{
    vtk_wrap(
        [ & ]
        {
            // The library is initialised before the first reference object is made. The allocation
            // comes last, so a throw in here leaves nothing to release, which matters as the
            // destructor does not run then.
            vtk_init();
            moduleRefE = new ebs_ObjectRef();
        },
        "vtk_GeneralModule::vtk_GeneralModule():\n%s" );
}

vtk_GeneralModule::vtk_GeneralModule( const vtk_GeneralModule& moduleA ) : vtk_GeneralModule()
{
    // The delegated constructor has already completed the object, so if the assignment throws, the
    // destructor runs and frees moduleRefE.
    operator=( moduleA );
}

vtk_GeneralModule::~vtk_GeneralModule()
{
    // moduleE is not deleted: it points either into this reference or to a plugin the caller owns.
    delete moduleRefE;
}

vtk_GeneralModule& vtk_GeneralModule::operator=( const vtk_GeneralModule& moduleA )
{
    // More than a shortcut: going on with itself would reset moduleE below and so drop a plugin
    // that is set.
    if( this == &moduleA ) return *this;
    vtk_wrap(
        [ & ]
        {
            // The clone first: a clone that fails changes nothing.
            ebs_ObjectRef cloneL( *moduleA.moduleRefE );
            *moduleRefE = std::move( cloneL );
            // Looked up again because the old pointer may refer to the module just replaced. The
            // other's moduleE is not taken over, so a source that has only a plugin leaves this
            // one without a module.
            moduleE = moduleOf( *moduleRefE );
        },
        "vtk_GeneralModule& vtk_GeneralModule::operator=( const vtk_GeneralModule& moduleA ):\n%s" );
    return *this;
}

epi_Module& vtk_GeneralModule::module()
{
    if( moduleE == nullptr ) throw vtk_Error( "epi_Module& vtk_GeneralModule::module(): module is not loaded" );
    return *moduleE;
}

const epi_Module& vtk_GeneralModule::module() const
{
    if( moduleE == nullptr )
        throw vtk_Error( "const epi_Module& vtk_GeneralModule::module() const: module is not loaded" );
    return *moduleE;
}

void vtk_GeneralModule::in( const vtk_DCR& dcrA ) const
{
    vtk_wrap( [ & ] { module().in( dcrA.dcr() ); }, "void vtk_GeneralModule::in( const vtk_DCR& dcrA ) const:\n%s" );
}

vtk_DCR vtk_GeneralModule::out() const
{
    return vtk_wrap( [ & ] { return vtk_DCR( module().out() ); }, "vtk_DCR vtk_GeneralModule::out() const:\n%s" );
}

void vtk_GeneralModule::read( const char* fileA )
{
    // Tested outside the wrapper, since the wrapper's own format prints fileA with %s, which must
    // not be null.
    if( fileA == nullptr ) throw vtk_Error( "void vtk_GeneralModule::read( const char* fileA ):\nfileA == NULL" );
    vtk_wrap(
        [ & ]
        {
            ebs_String pathL;
            ebs_findFile( pathL, fileA, "KMX_PATH", ebs_READ_ACCESS );
            // Read into a reference of its own, taken over only when it holds
            // a module: a failed read leaves the module held usable.
            ebs_ObjectRef readL;
            readL.readFile( pathL.cStr() );
            epi_Module* moduleL = moduleOf( readL );
            if( moduleL == nullptr )
                throw vtk_Error( "vtk_GeneralModule::read( fileA ): invalid object '%s' in file %s", heldClassName( readL ),
                                 fileA );
            *moduleRefE = std::move( readL );
            // moduleL was taken from readL before the move, so this relies on the move handing
            // over the object itself and not a clone. Setting it also ends the use of a plugin.
            moduleE = moduleL;
        },
        "Error in function vtk_GeneralModule::read( fileA )\nReading file %s\n%s", fileA );
}

void vtk_GeneralModule::read( const void* bufferPtrA, uint32 bufferSizeA )
{
    vtk_wrap(
        [ & ]
        {
            if( bufferPtrA == nullptr ) throw vtk_Error( "%s:\nbufferPtrA == NULL", memoryReadSignature );
            // The automatic mode accepts text as well as binary form, where putPreTemplate of the
            // carrier fixes binary.
            esm_InMemStream inL( bufferPtrA, int64( bufferSizeA ), esm_IO_AUTO );
            ebs_ObjectRef readL;
            readL.read( inL );
            epi_Module* moduleL = moduleOf( readL );
            if( moduleL == nullptr )
                throw vtk_Error( "%s: invalid object '%s' in memory buffer", memoryReadSignature, heldClassName( readL ) );
            *moduleRefE = std::move( readL );
            moduleE = moduleL;
        },
        "Error in %s:\nReading memory buffer\n%s", memoryReadSignature );
}

void vtk_GeneralModule::setPlugin( ebs_Object* pluginA )
{
    const char* signatureL = "void vtk_GeneralModule::setPlugin( ebs_Object* pluginA )";
    vtk_wrap(
        [ & ]
        {
            if( pluginA == nullptr )
            {
                // The module read stays in moduleRefE while a plugin is in use, so it can be found
                // again here; if none was read, moduleE becomes null and module() raises.
                moduleE = moduleOf( *moduleRefE );
                return;
            }
            epi_Module* moduleL = ebs_cast< epi_Module >( pluginA );
            if( moduleL == nullptr )
                throw vtk_Error( "Error in %s:\nObject '%s' is not a valid plugin for this module.\n", signatureL,
                                 pluginA->classId().name() );
            // Reached only after the class check, so a refused object leaves the module in use
            // unchanged. Just the pointer is kept.
            moduleE = moduleL;
        },
        "%s:\n%s", signatureL );
}
