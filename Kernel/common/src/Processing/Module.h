#ifndef EPI_MODULE_H
#define EPI_MODULE_H

#include "Basic/ObjectList.h"
#include "Basic/ObjectPtr.h"
#include "Basic/String.h"
#include "Basic/TmplPtr.h"
#include "Graphics/Graphics.h"
#include "Processing/ClassRegistry.h"
#include "Processing/CommonDCR.h"

// The base of every processing module: it takes carriers in, runs one
// processing step on each and hands result carriers out one at a time, and
// it is configured with named commands (compared exactly, case and blanks
// included) whose argument blocks the commands define.
//
// Protocol: in( carrier ) makes the working carrier share the carrier's
// item set and take its status, returns at once when process approved only
// is set and the carrier is not approved, and runs inProcess; an ert_Error
// raised there becomes ert_Error "const epi_Module& epi_Module::in( const
// epi_CommonDCR& commonDCRA ) const: In module '<class>':\n-> <message>".
// Each out() runs outProcess and returns a carrier sharing the working
// carrier's items with its status (approved exactly when outProcess
// approved it), then clears the working carrier's approved bit. A caller
// calls out until a carrier is not approved, and reads or copies each result
// before the next out and before it puts a new image into its carrier: all
// of them share one set.
//
// Stored form (version 2.01), written first by every derived module: text
// the class header, a line break, "epi_Module version =    2.01",
// "module id =             " and "process approved only = ", one line
// each; binary the class header, the int32 version, the int32 module id and
// the bool. Text without "epi_Module version =" reads as module id 0 and
// process approved only false. Versions up to 2.00 hold an input and an
// output mask instead of the bool: process approved only is bit 0x80000000
// of the input mask; other input bits but bit 0 and any output bit are
// reported as warnings.
//
// Assignment: the typed assignment copies the module id, process approved
// only, the painting target and the object pointer (both shared); never the
// working carrier. Every derived module replaces it by its own whole
// assignment from any object, so that assigning through this operation
// checks the derived class.
//
// Threads: in and out change the module although they are const; a module
// serves one thread at a time.
class epi_Module : public ebs_Class< epi_Module, epi_ID_MODULE >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& epi_Module::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;

    static constexpr int32 moduleVersion = 201;

    // Module id 0, process approved only, an empty working carrier.
    epi_Module() = default;
    // The typed assignment's fields; a working carrier of its own.
    epi_Module( const epi_Module& moduleA );
    ~epi_Module() override = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // ---- the module operations, in slot order
    // The working carrier (changed by in and out, so reachable from const
    // modules too).
    virtual epi_CommonDCR& dcr() const { return dcrE; }
    // Processes the working carrier; here nothing.
    virtual void inProcess() const {}
    // Puts the next result into the working carrier, or marks it not
    // approved when there is none; here nothing.
    virtual void outProcess() const {}
    virtual epi_Module& operator=( const epi_Module& moduleA );
    // Whether the working carrier is approved.
    virtual bool approved() const;
    virtual egr_GraphicsPtr& graphics() { return graphicsE; }
    // Here: raises "ebs_ObjectPtr epi_Module::getParameter( const ebs_String&
    // idStringA ) const: '<id>' is not handled".
    virtual ebs_ObjectPtr getParameter( const ebs_String& idStringA ) const;
    // Shares the painting target.
    virtual void setGraphics( const egr_GraphicsPtr& graphicsA );
    // Here: raises "void epi_Module::setParameter( const ebs_String&
    // idStringA, const ebs_Object& ): '<id>' is not handled".
    virtual void setParameter( const ebs_String& idStringA, const ebs_Object& objectA );
    virtual const epi_Module& in( const epi_CommonDCR& commonDCRA ) const;
    virtual epi_CommonDCR out() const;
    // Here: raises "ebs_ObjectPtr epi_Module::execute( const ebs_String&
    // commandA, const ebs_ObjectList& ): no function matches comand '<c>'".
    virtual ebs_ObjectPtr execute( const ebs_String& commandA, const ebs_ObjectList& argsA );
    // A command with a pointer to its argument block; here raises "virtual
    // void* epi_Module::execute( const ebs_String& commandA, void* ): no
    // function matches command '<c>'".
    virtual const void* execute( const ebs_String& commandA, const void* argPtrA );
    // Whether execute accepts the command now; here false.
    virtual bool canExecute( const ebs_String& commandA ) const;

    int32 moduleId() const { return moduleIdE; }
    void moduleId( int32 idA ) { moduleIdE = idA; }
    bool processApprovedOnly() const { return processApprovedOnlyE; }
    void processApprovedOnly( bool onlyA ) { processApprovedOnlyE = onlyA; }
    const egr_GraphicsPtr& graphicsPtr() const { return graphicsE; }
    const ebs_ObjectPtr& objectPtr() const { return objectPtrE; }
    void objectPtr( const ebs_ObjectPtr& ptrA ) { objectPtrE = ptrA; }

    // The messages of the two execute forms for a command they do not take.
    [[noreturn]] static void noFunction( const ebs_String& commandA );

private:
    int32 moduleIdE = 0;
    bool processApprovedOnlyE = true;
    mutable epi_CommonDCR dcrE;
    egr_GraphicsPtr graphicsE;
    ebs_ObjectPtr objectPtrE;
};

// Counted pointer to a module. Stored: binary a bool (a module is held) and
// the module; text the module when one is held, else nothing.
class epi_ModulePtr : public ert_TmplPtr< epi_Module >
{
public:
    epi_ModulePtr() = default;
    epi_ModulePtr( const epi_ModulePtr& ) = default;
    epi_ModulePtr& operator=( const epi_ModulePtr& ) = default;
    ~epi_ModulePtr() override = default;

    // Holds a new default module of the class; a class not derived from
    // epi_Module raises "epi_ModulePtr& epi_ModulePtr::create( const
    // ebs_ClassId& classIdA ): '<class>' is not derived from epi_Module".
    epi_ModulePtr& create( const ebs_ClassId& classIdA );
    // Shares the object; null stays null, an object that is not a module
    // raises "epi_ModulePtr& epi_ModulePtr::operator=( const ebs_ObjectPtr&
    // objectPtrA ): referenced class '<class>' is not an 'epi_Module'" and
    // keeps the pointer.
    epi_ModulePtr& operator=( const ebs_ObjectPtr& objectPtrA );

    esm_OutStream& write( esm_OutStream& outA ) const;
    // Binary: the bool, then a module whose class header is checked before
    // anything is created (another class is the stream's parse error). Text:
    // one object when the next class header names a module, else the
    // pointer becomes null and nothing is read.
    esm_InStream& read( esm_InStream& inA );
};

#endif
