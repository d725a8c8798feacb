/*
 * Supplies the default behaviour of networks, nodes and layers, and the helpers that feed samples
 * to batch training. The unweighted batchLearn forms give every sample the weight 1 / count and
 * call the weighted form, which a derived class overrides; without an override that call, like the
 * default recall, learn and paint, raises an error. Samples are reached through enn_getElement,
 * which recognises four collection classes by their exact class id. enn_trainActivities joins
 * these parts: it compares the counts first, then lets enn_trainBatch call back for single
 * samples, each of which runs one learn step and yields a squared error.
 */
#include "NeuralNet/Net.h"

#include "Basic/InStream.h"
#include "Basic/ObjectCollection.h"
#include "Basic/ObjectList.h"
#include "Basic/OutStream.h"
#include "Basic/String.h"
#include "Tensor/FloatMat.h"

namespace
{

constexpr int32 netVersion = 101;

const char* const getElementSignatureS = "const ebs_Object& enn_getElement( const ebs_Object& arrA, int32 indexA )";

// The four sample collections, by exact class.
enum class SampleKind
{
    list,
    objectArr,
    floatArrArr,
    floatVecArr
};

// The kind of a sample collection; false for any other class.
bool findSampleKind( const ebs_Object& arrA, SampleKind& kindA )
{
    // Ids are compared for equality, so an object of a class derived from one of the four is not
    // recognised. The static casts in enn_getElement and enn_sampleCount rely on this match. On a
    // false return kindA keeps its old value.
    const uint32 idL = arrA.classId().id();
    if( idL == ebs_ObjectList::staticClassId().id() )
        kindA = SampleKind::list;
    else if( idL == ebs_ObjectArr::staticClassId().id() )
        kindA = SampleKind::objectArr;
    else if( idL == ebs_FloatArrArr::staticClassId().id() )
        kindA = SampleKind::floatArrArr;
    else if( idL == ets_FloatVecArr::staticClassId().id() )
        kindA = SampleKind::floatVecArr;
    else
        return false;
    return true;
}

SampleKind sampleKind( const ebs_Object& arrA, const char* signatureA )
{
    // The start value only initialises the variable; it is never returned unless the search really
    // found a list.
    SampleKind kindL = SampleKind::list;
    if( !findSampleKind( arrA, kindL ) )
        throw ert_Error( "%s:\narrA (%s) is not a recognized array type", signatureA, arrA.classId().name() );
    return kindL;
}

// Uniform weights 1 / count for the unweighted batch forms.
ebs_FloatArr uniformWeights( int32 countA )
{
    ebs_FloatArr weightsL;
    weightsL.size( countA );
    // Four samples get 0.25 each. With a count of 0 the quotient is not finite, but the array is
    // empty and nothing receives it.
    weightsL.fill( 1.0f / float( countA ) );
    return weightsL;
}

} // namespace

// ================================================================ enn_Net

esm_OutStream& enn_Net::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    // The class is named explicitly because derived networks call this method first and then write
    // their own version. A stored network therefore has the object header, this version and the
    // derived version, in the order in which read takes them.
    ebs_writeVersion( outA, enn_Net::staticClassId(), netVersion );
    return outA;
}

esm_InStream& enn_Net::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    const int32 versionL = ebs_version( inA, enn_Net::staticClassId(), netVersion );
    if( versionL < 101 )
    {
        // The tag of old data.
        if( inA.ascii() ) inA.expect( "tag =" );
        // The text is dropped, but it has to be consumed so that the derived class finds its own
        // version next.
        ebs_String tagL;
        tagL.readQuoted( inA );
    }
    return inA;
}

// The painting defaults raise instead of drawing nothing, so a class without its own paint is
// noticed at the first call.
void enn_Net::paint( const egr_Graphics&, int32, int32 ) const
{
    throw ert_Error( "enn_Net::paint( const egr_Graphics&, int32, int32 ): not implemented" );
}

void enn_Net::paint( const egr_Graphics&, int32, int32, int32, int32 ) const
{
    throw ert_Error( "enn_Net::paint( const egr_Graphics&, int32, int32, int32, int32 ): not implemented" );
}

const ebs_FloatArr& enn_Net::recall( const ebs_Object& ) const
{
    throw ert_Error( "const ebs_FloatArr& enn_NetPtr::recall( const ebs_Object& inObjA ) const:\nThis function is not "
                     "available in %s",
                     classId().name() );
}

// Reduces recall to its first output; further outputs are ignored and an empty result raises. A
// class that overrides neither method gets the error of recall.
float enn_Net::floatRecall( const ebs_Object& inObjA ) const
{
    const ebs_FloatArr& outL = recall( inObjA );
    if( outL.size() < 1 )
        throw ert_Error( "float enn_Net::floatRecall( const ebs_Object& inObjA ) const:\n%s has no output", classId().name() );
    return outL[ 0 ];
}

// Both learn defaults raise and name the class of the actual object, since classId() is asked at
// run time.
const ebs_FloatArr& enn_Net::learn( const ebs_Object&, const ebs_FloatArr&, const enn_LearnParam& )
{
    throw ert_Error( "const ebs_FloatArr& enn_Net::learn( ... ) const:\nThis function is not available in %s",
                     classId().name() );
}

float enn_Net::learn( const ebs_Object&, float, const enn_LearnParam& )
{
    throw ert_Error( "const ebs_FloatArr& enn_Net::learn( ... ) const:\nThis function is not available in %s",
                     classId().name() );
}

// The weights are counted from the references, so these two always agree and a differing number of
// samples is left for the weighted form to find. A derived class that overrides only weighted
// forms hides this one by name unless it has a using declaration for batchLearn.
float enn_Net::batchLearn( const ebs_Object& inObjA, const ebs_FloatArrArr& refArrArrA, const enn_LearnParam& learnParamA )
{
    return batchLearn( inObjA, refArrArrA, uniformWeights( refArrArrA.size() ), learnParamA );
}

float enn_Net::batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                           const enn_LearnParam& learnParamA )
{
    return batchLearn( inObjA, refActivityArrA, uniformWeights( refActivityArrA.size() ), learnParamA );
}

// The unweighted form for reference arrays ends here when a class has no weighted override.
float enn_Net::batchLearn( const ebs_Object&, const ebs_FloatArrArr&, const ebs_FloatArr&, const enn_LearnParam& )
{
    throw ert_Error( "float enn_Net::batchLearn( const ebs_Object& inObjA, const ebs_FloatArrArr& refArrArrA, const "
                     "ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA ):\nFunction is not available in %s",
                     classId().name() );
}

float enn_Net::batchLearn( const ebs_Object&, const ebs_FloatArr&, const ebs_FloatArr&, const enn_LearnParam& )
{
    throw ert_Error( "float enn_Net::batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA, const "
                     "ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA ):\nFunction is not available in %s",
                     classId().name() );
}

// ================================================================ enn_Node

esm_OutStream& enn_Node::write( esm_OutStream& outA ) const
{
    // Unlike enn_Net, a node adds no version of its own, so the version of enn_MlpNode follows the
    // object header directly. A field added here would shift the data in every stored node.
    return ebs_Object::write( outA );
}

esm_InStream& enn_Node::read( esm_InStream& inA )
{
    return ebs_Object::read( inA );
}

void enn_Node::paint( const egr_Graphics&, int32, int32 ) const
{
    throw ert_Error( "enn_Node::paint( const egr_Graphics&, int32, int32 ): not implemented" );
}

void enn_Node::paint( const egr_Graphics&, int32, int32, int32, int32 ) const
{
    throw ert_Error( "enn_Node::paint( const egr_Graphics&, int32, int32, int32, int32 ): not implemented" );
}

// ================================================================ enn_Layer

esm_OutStream& enn_Layer::write( esm_OutStream& outA ) const
{
    // Adds nothing to the header either; the smallest layer size used when networks are read
    // counts on that.
    return ebs_Object::write( outA );
}

esm_InStream& enn_Layer::read( esm_InStream& inA )
{
    return ebs_Object::read( inA );
}

void enn_Layer::paint( const egr_Graphics&, int32, int32 ) const
{
    throw ert_Error( "enn_Layer::paint( const egr_Graphics&, int32, int32 ): not implemented" );
}

void enn_Layer::paint( const egr_Graphics&, int32, int32, int32, int32 ) const
{
    throw ert_Error( "enn_Layer::paint( const egr_Graphics&, int32, int32, int32, int32 ): not implemented" );
}

// ================================================================ samples

const ebs_Object& enn_getElement( const ebs_Object& arrA, int32 indexA )
{
    // Looked up before the count so that an unknown class is reported with the signature of this
    // function and not that of enn_sampleCount.
    const SampleKind kindL = sampleKind( arrA, getElementSignatureS );
    const int32 countL = enn_sampleCount( arrA );
    // One test covers all four collections. With 3 samples the indices 0 to 2 pass; an empty
    // collection raises for every index.
    if( indexA < 0 || indexA >= countL )
        throw ert_RangeError( "%s:\nindexA %i is outside the %i samples", getElementSignatureS, indexA, countL );
    switch( kindL )
    {
    case SampleKind::list: return static_cast< const ebs_ObjectList& >( arrA ).object( indexA );
    case SampleKind::objectArr: return static_cast< const ebs_ObjectArr& >( arrA ).object( indexA );
    case SampleKind::floatArrArr: return static_cast< const ebs_FloatArrArr& >( arrA )[ indexA ];
    // This kind leaves the switch and is served by the last return, so the function ends with a
    // return for every value. The element is handed out by reference and can be used only as long
    // as the collection holds it.
    case SampleKind::floatVecArr: break;
    }
    return static_cast< const ets_FloatVecArr& >( arrA )[ indexA ];
}

int32 enn_sampleCount( const ebs_Object& arrA )
{
    switch( sampleKind( arrA, "int32 enn_sampleCount( const ebs_Object& arrA )" ) )
    {
    case SampleKind::list: return static_cast< const ebs_ObjectList& >( arrA ).size();
    case SampleKind::objectArr: return static_cast< const ebs_ObjectArr& >( arrA ).size();
    case SampleKind::floatArrArr: return static_cast< const ebs_FloatArrArr& >( arrA ).size();
    case SampleKind::floatVecArr: break;
    }
    return static_cast< const ets_FloatVecArr& >( arrA ).size();
}

// Calls findSampleKind directly so that the message can name the caller's argument and list the
// accepted classes. Two comparisons are enough for three counts: 4, 4 and 3 fail on the second.
// Three zero counts pass.
void enn_checkBatch( const ebs_Object& samplesA, int32 referenceCountA, int32 weightCountA, const char* signatureA )
{
    SampleKind kindL = SampleKind::list;
    if( !findSampleKind( samplesA, kindL ) )
        throw ert_Error( "%s:\ninObjA (%s) is not a sample collection (ebs_ObjectList, ebs_ObjectArr, ebs_FloatArrArr or "
                         "ets_FloatVecArr)",
                         signatureA, samplesA.classId().name() );
    const int32 samplesL = enn_sampleCount( samplesA );
    if( samplesL != referenceCountA || referenceCountA != weightCountA )
        throw ert_Error( "%s:\n%i samples, %i references and %i weights: the counts must be equal", signatureA, samplesL,
                         referenceCountA, weightCountA );
}

// ================================================================ training

uint32 enn_nextRandom( uint32 seedA )
{
    // A state of 0 has even parity and would stay 0 for good, so it is replaced by 1; seeds 0 and
    // 1 thus give the same sequence.
    uint32 xL = seedA != 0 ? seedA : 1;
    // A 16 bit shift register is advanced 16 times, so each bit of the result is newly fed in and
    // none is a shifted bit of the seed. Seed 1 goes to 0x8000, then 0xC000, and after 16 steps to
    // 0x2FFF, which is 12287; randomize would turn that into a weight of about -0.625.
    for( int32 iL = 0; iL < 16; ++iL )
    {
        // The parity is 1 when an odd number of the bits 0, 1, 4 and 15 is set. It has to be taken
        // before the shift, which drops bit 0 and frees bit 15 for the new value. As bit 0 takes
        // part, a nonzero 16 bit state never becomes 0.
        const uint32 parityL = uint32( __builtin_parity( xL & 0x8013 ) );
        xL = ( xL >> 1 ) & 0xFFFF;
        if( parityL != 0 ) xL |= 0x8000;
    }
    return xL;
}

float enn_trainActivities( enn_Net& netA, const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                           const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA, const char* signatureA )
{
    // Has to come first: the callback indexes the references by sample number, and a mismatch
    // found later would leave the network partly trained.
    enn_checkBatch( inObjA, refActivityArrA.size(), weightArrA.size(), signatureA );
    return enn_trainBatch( weightArrA, learnParamA, [ & ]( int32 iA, const enn_LearnParam& paramA ) {
        // The float reference selects the learn form for a single activity. paramA is the
        // parameter object that enn_trainBatch passes for this sample, used instead of
        // learnParamA. For enn_MlpNode and enn_MlpNet learn returns the output from before the
        // weight change, so the error describes the network as it was: output 0.75 for reference
        // 0.5 gives 0.0625.
        const float differenceL = netA.learn( enn_getElement( inObjA, iA ), refActivityArrA[ iA ], paramA ) -
                                  refActivityArrA[ iA ];
        return differenceL * differenceL;
    } );
}
