#ifndef VTK_MODULE_H
#define VTK_MODULE_H

#include "v_QKSDK/DCR.h"
#include "v_QKSDK/Error.h"
#include "v_QKSDK/Types.h"

class ebs_Object;
class ebs_ObjectRef;
class epi_Module;

// A processing module of the exported interface: it takes carriers in,
// hands result carriers out one at a time and is configured with named
// commands. What a module does with a carrier and which commands it takes
// (their argument blocks among them) come with the module a model file
// holds.
//
// Protocol: in( carrier ) hands the module a carrier; each out() returns the
// next result carrier, and one that is not approved marks the end of the
// results. Result carriers share their items with the carrier given to in
// (and with each other), so read or copy each result before the next out
// and before putting a new image into the carrier.
//
// Errors: vtk_Error only; an error of the library's inside arrives wrapped
// with the method's signature. Threads: one thread at a time.
class VTK_EXPORT vtk_Module
{
public:
    vtk_Module();
    virtual ~vtk_Module();

    // The module of the library's inside; raises vtk_Error when there is none.
    virtual epi_Module& module() = 0;
    virtual const epi_Module& module() const = 0;
    // Here: raise "function is not available".
    virtual void in( const vtk_DCR& dcrA ) const;
    virtual vtk_DCR out() const;

    // Runs the named command (compared exactly, case and blanks included)
    // with the argument block the command defines, and returns the module's
    // answer (null for the commands of this system's modules). A command the
    // module does not take now raises.
    void* execute( const char* nameA, const void* argPtrA );
    // Whether execute takes the command now.
    bool canExecute( const char* nameA ) const;

protected:
    vtk_Module( const vtk_Module& ) = default;
    vtk_Module& operator=( const vtk_Module& ) = default;
};

// The module read from a model file or a memory buffer, or a module of the
// caller's own set as a plugin. Empty after construction: module() and
// everything that needs it raise "module is not loaded".
//
// Ownership: it owns the module it read, which a later successful read
// replaces; a plugin stays the caller's. Copies hold a clone of the module
// read, never the plugin.
class VTK_EXPORT vtk_GeneralModule : public vtk_Module
{
public:
    // Initialises the library first (vtk_init).
    vtk_GeneralModule();
    vtk_GeneralModule( const vtk_GeneralModule& moduleA );
    ~vtk_GeneralModule() override;

    // The plugin when one is set, else the module read; raise "module is not
    // loaded" without either.
    epi_Module& module() override;
    const epi_Module& module() const override;
    // Hands the carrier to the module.
    void in( const vtk_DCR& dcrA ) const override;
    // The module's next result carrier.
    vtk_DCR out() const override;
    // Unless it is self-assignment: a clone of the other's module read (or
    // none); no plugin.
    virtual vtk_GeneralModule& operator=( const vtk_GeneralModule& moduleA );

    // Reads a model file, found along the directories of the environment
    // variable KMX_PATH when the name is relative, in text or binary form;
    // its object must be a module. The module read replaces the one held and
    // any plugin; a read that fails changes nothing.
    void read( const char* fileA );
    // The same from the bytes of a model file in memory, only read during the
    // call.
    void read( const void* bufferPtrA, uint32 bufferSizeA );
    // Uses a module of the caller's own (an epi_Module, else it raises),
    // which must outlive its use here; null returns to the module read.
    void setPlugin( ebs_Object* pluginA );

private:
    ebs_ObjectRef* moduleRefE;
    epi_Module* moduleE;
};

#endif
