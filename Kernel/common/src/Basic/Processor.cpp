/*
 * Runs a job either by letting it process itself or by handing it to a function installed by the
 * embedding code. A callback processor needs setCallback before process. The callback and its user
 * data stay with the one object: assignment leaves them alone, and the stream form holds no trace
 * of them, so a processor created by reading must be given its callback afterwards.
 */
#include "Basic/Processor.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

constexpr int32 callbackProcessorVersion = 100;

} // namespace

// ================================================================ ebs_Processor

ebs_Processor& ebs_Processor::operator=( const ebs_Processor& )
{
    return *this;
}

bool ebs_Processor::operator==( const ebs_Object& objectA ) const
{
    // Only the class counts: two callback processors with different callbacks compare equal.
    return objectA.isA( staticClassId() );
}

void ebs_Processor::process( const ebs_Job& jobA, ebs_JobResult& resultA ) const
{
    jobA.process( resultA );
}

// ================================================================ ebs_CallbackProcessor

ebs_CallbackProcessor& ebs_CallbackProcessor::operator=( const ebs_CallbackProcessor& )
{
    return *this;
}

void ebs_CallbackProcessor::setCallback( Callback callbackA, void* userDataA )
{
    // Neither pointer is owned, so the user data must outlive its use by process. A null callback
    // makes process raise again.
    callbackE = callbackA;
    userDataE = userDataA;
}

void ebs_CallbackProcessor::process( const ebs_Job& jobA, ebs_JobResult& resultA ) const
{
    if( callbackE == nullptr )
        throw ert_Error( "%s:\nNo callback defined.",
                         "void ebs_CallbackProcessor::process( const ebs_Job& jobA, ebs_JobResult& resultA ) const" );
    callbackE( userDataE, jobA, resultA );
}

esm_OutStream& ebs_CallbackProcessor::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), callbackProcessorVersion );
    if( outA.ascii() )
    {
        outA.write( "{\n" );
        outA.incIndent();
        outA.decIndent();
        outA.write( "}\n" );
    }
    return outA;
}

esm_InStream& ebs_CallbackProcessor::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), callbackProcessorVersion );
    if( inA.ascii() )
    {
        inA.expect( "{" );
        if( !inA.accept( "}" ) ) inA.parseError( "'}' expected" );
    }
    return inA;
}
