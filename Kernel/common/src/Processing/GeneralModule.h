#ifndef EPI_GENERAL_MODULE_H
#define EPI_GENERAL_MODULE_H

#include "Processing/Module.h"

// Wraps any one module read from data and forwards to it: in runs the inner
// module's in on the working carrier, out takes the inner module's result,
// both after handing it this module's painting target; the commands and the
// file references go to the inner module. Process approved only is off, so
// every carrier reaches the inner module, which applies its own test.
//
// Stored form: the inner module in its own form and nothing of its own, so
// a stored general module reads back as its inner module; without one,
// nothing. Reading takes the class header and then one complete module
// object as the inner module: in model data a general module stands as its
// own class header followed by a module. A class that is not a module is
// refused (the stream's parse error) before anything is created.
class epi_GeneralModule : public ebs_Class< epi_GeneralModule, epi_ID_GENERAL_MODULE, epi_Module >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& epi_GeneralModule::operator=( const ebs_Object& objectA ) :";

    // No inner module; process approved only off.
    epi_GeneralModule();
    // A new module of the other's inner module's class assigned from it.
    epi_GeneralModule( const epi_GeneralModule& moduleA );
    ~epi_GeneralModule() override = default;

    // From a general module: the inner module becomes a new module of the
    // other's inner module's class assigned from it (none when the other has
    // none); from any other module: a new module of its class assigned from
    // it; other objects raise "... ) : cannot convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    epi_Module& operator=( const epi_Module& moduleA ) override;
    epi_GeneralModule& operator=( const epi_GeneralModule& moduleA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    void embed() override;
    // Releases the inner module.
    void free() override;

    void inProcess() const override;
    void outProcess() const override;
    using epi_Module::execute;
    ebs_ObjectPtr execute( const ebs_String& commandA, const ebs_ObjectList& argsA ) override;
    const void* execute( const ebs_String& commandA, const void* argPtrA ) override;
    // The inner module's answer; false without one.
    bool canExecute( const ebs_String& commandA ) const override;

    // The inner module (null when none).
    const epi_ModulePtr& module() const { return moduleE; }
    // Holds a new module of objectA's class assigned from it.
    void module( const epi_Module& moduleA );
    // Shares a module.
    void setModule( const epi_ModulePtr& moduleA ) { moduleE = moduleA; }

private:
    epi_ModulePtr moduleE;
};

#endif
