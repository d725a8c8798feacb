#ifndef EBS_PROCESSOR_H
#define EBS_PROCESSOR_H

#include "Basic/Object.h"

class ebs_JobResult;

// A unit of work that a processor runs; the system holds no job class of its
// own (the embedding code supplies them).
class ebs_Job : public ebs_Object
{
public:
    const ebs_ClassId& classId() const override;
    // The job processes itself into the result.
    virtual void process( ebs_JobResult& resultA ) const = 0;
    static const ebs_ClassId& staticClassId();
};

// The result a job is processed into.
class ebs_JobResult : public ebs_Object
{
public:
    const ebs_ClassId& classId() const override;
    static const ebs_ClassId& staticClassId();
};

// The kernel's job-processor interface.
class ebs_Processor : public ebs_Object
{
public:
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // True for any processor.
    bool operator==( const ebs_Object& objectA ) const override;
    const ebs_ClassId& classId() const override;

    // Copies nothing.
    virtual ebs_Processor& operator=( const ebs_Processor& processorA );
    // The base lets the job process itself into the result.
    virtual void process( const ebs_Job& jobA, ebs_JobResult& resultA ) const;

    static const ebs_ClassId& staticClassId();
};

// A processor that calls a function set by the embedding code.
class ebs_CallbackProcessor : public ebs_Processor
{
public:
    typedef void ( *Callback )( void* userDataA, const ebs_Job& jobA, ebs_JobResult& resultA );

    ebs_Object& operator=( const ebs_Object& objectA ) override;
    using ebs_Processor::operator=;
    const ebs_ClassId& classId() const override;
    // The header, the version and an empty "{ }" block.
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Calls the callback; without one raises "No callback defined.".
    void process( const ebs_Job& jobA, ebs_JobResult& resultA ) const override;

    // Copies nothing: callback and user data stay those of this processor.
    virtual ebs_CallbackProcessor& operator=( const ebs_CallbackProcessor& processorA );

    // Installs the callback and the user data passed to it.
    void setCallback( Callback callbackA, void* userDataA );

    static const ebs_ClassId& staticClassId();

private:
    Callback callbackE = nullptr;
    void* userDataE = nullptr;
};

#endif
