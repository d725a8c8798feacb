#ifndef EBS_PROCESSOR_H
#define EBS_PROCESSOR_H

#include "Basic/ClassRegistry.h"
#include "Basic/Object.h"

class ebs_JobResult;

// A unit of work that a processor runs; the system holds no job class of its
// own (the embedding code supplies them).
class ebs_Job : public ebs_Class< ebs_Job, ebs_ID_JOB >
{
public:
    // The embedding code's job classes bring their own assignment.
    static constexpr const char* assignSignature = nullptr;
    using ebs_Class::operator=;

    // The job processes itself into the result.
    virtual void process( ebs_JobResult& resultA ) const = 0;
};

// The result a job is processed into.
class ebs_JobResult : public ebs_Class< ebs_JobResult, ebs_ID_JOB_RESULT >
{
public:
    static constexpr const char* assignSignature = nullptr;
    using ebs_Class::operator=;
};

// The kernel's job-processor interface.
class ebs_Processor : public ebs_Class< ebs_Processor, ebs_ID_PROCESSOR >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_Processor::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    // True for any processor.
    EBS_DECLARE_EQUALITY( ebs_Processor )

    // Copies nothing.
    virtual ebs_Processor& operator=( const ebs_Processor& processorA );
    // The base lets the job process itself into the result.
    virtual void process( const ebs_Job& jobA, ebs_JobResult& resultA ) const;
};

// A processor that calls a function set by the embedding code.
class ebs_CallbackProcessor : public ebs_Class< ebs_CallbackProcessor, ebs_ID_CALLBACK_PROCESSOR, ebs_Processor >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& ebs_CallbackProcessor::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;
    // The processor's typed assignment (copies nothing).
    ebs_Processor& operator=( const ebs_Processor& processorA ) override { return ebs_Processor::operator=( processorA ); }

    typedef void ( *Callback )( void* userDataA, const ebs_Job& jobA, ebs_JobResult& resultA );

    // The header, the version and an empty "{ }" block.
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Calls the callback; without one raises "No callback defined.".
    void process( const ebs_Job& jobA, ebs_JobResult& resultA ) const override;

    // Copies nothing: callback and user data stay those of this processor.
    virtual ebs_CallbackProcessor& operator=( const ebs_CallbackProcessor& processorA );

    // Installs the callback and the user data passed to it.
    void setCallback( Callback callbackA, void* userDataA );

private:
    Callback callbackE = nullptr;
    void* userDataE = nullptr;
};

#endif
