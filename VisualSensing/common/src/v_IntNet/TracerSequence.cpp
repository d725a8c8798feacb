/*
 * Chains several tracers so that they act as one. A way point passes through the members in array
 * order until one returns a non-zero status, while tilings and shared data are handed on to the
 * whole array. The array holds general object references, so the entry points that walk it first
 * check that its elements are tracers, and only then are they cast. Assignment and reading end by
 * attaching the sequence's own shared data object, if it holds one, to the new members.
 */
#include "v_IntNet/TracerSequence.h"

#include <utility>

#include "v_IntNet/TileMergeScanTracer.h"

namespace
{

// Binary data above version 100 end with the shared data reference; read takes it only then.
constexpr int32 sequenceVersion = 101;

const char* const readSignatureS = "esm_InStream& vin_TracerSequence::read( esm_InStream& inA )";

// Labels and line ends go to text only; a binary field is known by its position alone, so the
// order of calls in write must match the binary branch of read.
void writeRef( esm_OutStream& outA, const char* lineA, const ebs_ObjectRef& refA )
{
    if( outA.ascii() ) outA.write( lineA );
    refA.write( outA );
    if( outA.ascii() ) outA.write( "\n" );
}

void writeObject( esm_OutStream& outA, const char* lineA, const ebs_Object& objectA )
{
    if( outA.ascii() ) outA.write( lineA );
    outA << objectA;
}

// The first element of the array that is no tracer, or -1.
int32 firstNonTracer( const ebs_ObjectArr& arrA )
{
    // An empty reference counts as a non-tracer too, which is why nonTracer has a text for a null
    // object.
    for( int32 iL = 0; iL < arrA.size(); ++iL )
        if( ebs_cast< vlf_Tracer >( arrA[ iL ].objectPtr() ) == nullptr ) return iL;
    return -1;
}

[[noreturn]] void nonTracer( const char* signatureA, const ebs_ObjectArr& arrA, int32 indexA )
{
    const ebs_Object* objectL = arrA[ indexA ].objectPtr();
    throw ert_Error( "%s:\nmember %i of the tracer arr is no vlf_Tracer (%s)", signatureA, indexA,
                     objectL == nullptr ? "empty" : objectL->classId().name() );
}

void checkTracers( const char* signatureA, const ebs_ObjectArr& arrA )
{
    const int32 indexL = firstNonTracer( arrA );
    if( indexL >= 0 ) nonTracer( signatureA, arrA, indexL );
}

// Moves the elements of one array into another without cloning them.
void moveElements( ebs_ObjectArr& toA, ebs_ObjectArr& fromA )
{
    // The casts select the move assignment of the template base instead of the assignment of
    // ebs_ObjectArr itself.
    static_cast< ert_TmplArr< ebs_ObjectRef >& >( toA ) = std::move( static_cast< ert_TmplArr< ebs_ObjectRef >& >( fromA ) );
}

} // namespace

// ================================================================ construction and assignment

vin_TracerSequence::vin_TracerSequence( const vin_TracerSequence& sequenceA ) : ert_RefCounter(), ebs_Class()
{
    // The reference count starts anew instead of being copied, and a source with a non-tracer
    // member raises here as it does in assignment.
    operator=( sequenceA );
}

vin_TracerSequence& vin_TracerSequence::operator=( const vin_TracerSequence& sequenceA )
{
    if( this == &sequenceA ) return *this;
    // Checked before the first field changes, so a refused source leaves this sequence as it was.
    checkTracers( "vin_TracerSequence& vin_TracerSequence::operator=( const vin_TracerSequence& sequenceA )",
                  sequenceA.tracerArrE );
    tracerArrE = sequenceA.tracerArrE;
    refGraphRefE = sequenceA.refGraphRefE;
    specsRefE = sequenceA.specsRefE;
    sampleSizeE = sequenceA.sampleSizeE;
    sharedDataE = sequenceA.sharedDataE;
    // Must follow the copying of both the tracers and the shared data, since it hands the new
    // object to the new members.
    attachOwnSharedData();
    return *this;
}

// Sample size and shared data stay.
void vin_TracerSequence::free()
{
    tracerArrE.free();
    refGraphRefE.clear();
    specsRefE.clear();
}

// ================================================================ stored form

esm_OutStream& vin_TracerSequence::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), sequenceVersion );
    const bool textL = outA.ascii();
    if( textL )
    {
        outA.write( "{\n" );
        outA.incIndent();
    }
    writeObject( outA, "tracer arr =    ", tracerArrE );
    writeRef( outA, "ref graph ref = ", refGraphRefE );
    writeRef( outA, "specs ref =     ", specsRefE );
    writeObject( outA, "sample size =   ", sampleSizeE );
    writeRef( outA, "shared data =   ", sharedDataE );
    if( textL )
    {
        outA.decIndent();
        outA.write( "}\n" );
    }
    return outA;
}

esm_InStream& vin_TracerSequence::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    const int32 versionL = ebs_version( inA, classId(), sequenceVersion );
    // Read aside, so that a refused read leaves the sequence as it was; in
    // text a field that is not given keeps its value.
    ebs_ObjectArr arrL;
    ebs_ObjectRef graphL, specsL, sharedL;
    vlf_PatchSize sizeL = sampleSizeE;
    // These defaults describe binary data: version 100 gives sharedReadL = false, so the shared
    // data held before stay in place.
    bool arrReadL = true, graphReadL = true, specsReadL = true, sharedReadL = versionL > 100;
    if( !inA.ascii() )
    {
        inA >> arrL;
        graphL.read( inA );
        specsL.read( inA );
        inA >> sizeL;
        if( sharedReadL ) sharedL.read( inA );
    }
    else
    {
        // In text the labels found decide, whatever the version, so the flags start again from
        // false.
        arrReadL = graphReadL = specsReadL = sharedReadL = false;
        inA.expect( "{" );
        // A label that does not match returns false so that the next one can be tried; once it
        // matches, "=" is mandatory.
        const auto labelL = [ & ]( const char* labelA ) {
            if( !inA.accept( labelA ) ) return false;
            inA.expect( "=" );
            return true;
        };
        while( !inA.accept( "}" ) )
        {
            if( labelL( "tracer arr" ) )
            {
                inA >> arrL;
                arrReadL = true;
            }
            else if( labelL( "ref graph ref" ) )
            {
                graphL.read( inA );
                graphReadL = true;
            }
            else if( labelL( "specs ref" ) )
            {
                specsL.read( inA );
                specsReadL = true;
            }
            else if( labelL( "sample size" ) )
                inA >> sizeL;
            else if( labelL( "shared data" ) )
            {
                sharedL.read( inA );
                sharedReadL = true;
            }
            else
                inA.parseError( "'}' expected" );
        }
    }
    // Has to come before the moves below, as it can still refuse the data.
    if( arrReadL ) checkTracers( readSignatureS, arrL );
    if( arrReadL ) moveElements( tracerArrE, arrL );
    if( graphReadL ) refGraphRefE = std::move( graphL );
    if( specsReadL ) specsRefE = std::move( specsL );
    sampleSizeE = sizeL;
    if( sharedReadL ) sharedDataE = std::move( sharedL );
    // Needed even when no shared data were read: text that gives only "tracer arr" brings new
    // members, which get the object already held.
    attachOwnSharedData();
    return inA;
}

// ================================================================ tracer

void vin_TracerSequence::getRefGraph( egp_SpatialGraph& graphA ) const
{
    vin_copyRefGraph( refGraphRefE, graphA, "void vin_TracerSequence::getRefGraph( egp_SpatialGraph& graphA ) const" );
}

void vin_TracerSequence::getSpecs( vlf_Specs& specsA ) const
{
    vin_copySpecs( specsRefE, specsA, "void vin_TracerSequence::getSpecs( vlf_Specs& specsA ) const" );
}

void vin_TracerSequence::checkMembers( const char* signatureA ) const
{
    checkTracers( signatureA, tracerArrE );
}

// Precondition: checkMembers has passed and the index is in range, as the cast result is
// dereferenced untested. The reference is non-const because initTiling and the attach calls change
// the members.
vlf_Tracer& vin_TracerSequence::member( int32 indexA ) const
{
    return *ebs_cast< vlf_Tracer >( tracerArrE[ indexA ].objectPtr() );
}

int32 vin_TracerSequence::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const
{
    checkMembers( "int32 vin_TracerSequence::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const" );
    // With member results 0, -1 the loop ends after the second and a third never runs. The
    // returned status is the way point's own, so an empty sequence returns the one it came in
    // with.
    for( int32 iL = 0; iL < tracerArrE.size(); ++iL )
        if( member( iL ).evaluate( imageA, wayPointA ) != 0 ) break;
    return wayPointA.statusE;
}

void vin_TracerSequence::initTiling( const eim_ByteImage& srcA, int32 x0A, int32 y0A, int32 xStepA, int32 yStepA,
                                     int32 xStepsA, int32 yStepsA, int32 flagA, const ets_IntRectArr& regionsA )
{
    checkMembers( "void vin_TracerSequence::initTiling( const eim_ByteImage& srcA, int32 x0A, int32 y0A, int32 xStepA, "
                  "int32 yStepA, int32 xStepsA, int32 yStepsA )" );
    // The members share one grid. A vin_TileMergeScanTracer raises unless its tile net's front
    // area equals the step, so several of them in a sequence need the same front area.
    for( int32 iL = 0; iL < tracerArrE.size(); ++iL )
        member( iL ).initTiling( srcA, x0A, y0A, xStepA, yStepA, xStepsA, yStepsA, flagA, regionsA );
}

// Passes the object on without storing it in sharedDataE.
void vin_TracerSequence::attachSharedData( const ebs_Object& sharedDataA )
{
    checkMembers( "void vin_TracerSequence::attachSharedData( const ebs_Object& sharedDataA )" );
    for( int32 iL = 0; iL < tracerArrE.size(); ++iL ) member( iL ).attachSharedData( sharedDataA );
}

// Leaves sharedDataE in place, so a later assignment or read concerns only what that field then
// holds.
void vin_TracerSequence::detachSharedData( const ebs_Object& sharedDataA )
{
    checkMembers( "void vin_TracerSequence::detachSharedData( const ebs_Object& sharedDataA )" );
    for( int32 iL = 0; iL < tracerArrE.size(); ++iL ) member( iL ).detachSharedData( sharedDataA );
}

void vin_TracerSequence::attachOwnSharedData()
{
    if( const ebs_Object* sharedL = sharedDataE.objectPtr() ) attachSharedData( *sharedL );
}
