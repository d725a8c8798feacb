/*
 * Compares cues whose template records lie in memory owned elsewhere. A relator takes the first
 * way open to it: the supplied function, then the inner relator, then the first cue's own sim.
 * Except for the supplied function, which gets bare pointers, the length of a cue's record is
 * taken from its first word. Pointers are not part of the stored form, so reading an object leaves
 * those it already has and the owner must set them again in a new one.
 */
#include "VisualCue/ExtCue.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

constexpr int32 extVersion = 100;

// The stored form of both classes: the class header and the version.
esm_OutStream& writeVersion( const ebs_Object& objectA, esm_OutStream& outA )
{
    // The qualified call runs the base class's own write. A virtual call would lead back into the
    // write that called this function and never end.
    objectA.ebs_Object::write( outA );
    ebs_writeVersion( outA, objectA.classId(), extVersion );
    return outA;
}

esm_InStream& readVersion( ebs_Object& objectA, esm_InStream& inA )
{
    // Qualified for the same reason as in writeVersion.
    objectA.ebs_Object::read( inA );
    ebs_version( inA, objectA.classId(), extVersion );
    return inA;
}

// The length in words of a record, from its first word.
int32 recordWords( const uint32* recordA )
{
    // The shift drops the two lowest bits and divides by 4: a first word of 48 gives 12 words, and
    // so does 51.
    return int32( recordA[ 0 ] >> 2 );
}

} // namespace

// ---------------------------------------------------------------- evc_ExtCue

evc_ExtCue& evc_ExtCue::operator=( const evc_ExtCue& )
{
    // The copy constructor, in contrast, does take over the source's pointer.
    return *this;
}

esm_OutStream& evc_ExtCue::write( esm_OutStream& outA ) const
{
    return writeVersion( *this, outA );
}

esm_InStream& evc_ExtCue::read( esm_InStream& inA )
{
    return readVersion( *this, inA );
}

const uint32* evc_ExtCue::heldRecord( const char* signatureA ) const
{
    if( recordE == nullptr ) throw ert_Error( "%s:\nthe external cue holds no record", signatureA );
    return recordE;
}

float evc_ExtCue::sim( const evc_Cue& cueA ) const
{
    const char* signatureL = "float evc_ExtCue::sim( const evc_Cue& cueA ) const";
    const evc_ExtCue* otherL = ebs_cast< evc_ExtCue >( &cueA );
    // The class is tested before the records, so a cue of another class is reported as such even
    // when this cue holds no record.
    if( otherL == nullptr ) throw ert_Error( "%s:\ncannot compare with %s", signatureL, cueA.classId().name() );
    const uint32* record1L = heldRecord( signatureL );
    const uint32* record2L = otherL->heldRecord( signatureL );
    return evc_sim( record1L, recordWords( record1L ), record2L, recordWords( record2L ) );
}

// ---------------------------------------------------------------- evc_ExtRelator

namespace
{

// Raises when the chain of inner relators from relatorA reaches selfA.
void checkChain( const evc_Relator* relatorA, const evc_ExtRelator* selfA, const char* signatureA )
{
    // The walk ends at null or at a relator that is no evc_ExtRelator, since only that class is
    // followed further. If a first relator leads to a second and that to a third, giving the third
    // the first as its inner relator walks all three and raises. Such a ring would make the
    // forwarded calls recurse without end.
    for( const evc_Relator* relatorL = relatorA; relatorL != nullptr; )
    {
        if( relatorL == selfA ) throw ert_Error( "%s:\nthe inner relators would lead back to this one", signatureA );
        const evc_ExtRelator* extL = ebs_cast< evc_ExtRelator >( relatorL );
        relatorL = extL != nullptr ? extL->innerRelator() : nullptr;
    }
}

} // namespace

evc_ExtRelator& evc_ExtRelator::operator=( const evc_ExtRelator& relatorA )
{
    if( &relatorA == this ) return *this;
    // Checked before any field changes, so a raise leaves this relator as it was.
    checkChain( relatorA.innerE, this, "virtual evc_ExtRelator& evc_ExtRelator::operator=( const evc_ExtRelator& relatorA )" );
    functionE = relatorA.functionE;
    userDataE = relatorA.userDataE;
    innerE = relatorA.innerE;
    return *this;
}

esm_OutStream& evc_ExtRelator::write( esm_OutStream& outA ) const
{
    return writeVersion( *this, outA );
}

esm_InStream& evc_ExtRelator::read( esm_InStream& inA )
{
    return readVersion( *this, inA );
}

float evc_ExtRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const
{
    return sim( cue1A, cue2A, 0 );
}

float evc_ExtRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A, int32 valueA ) const
{
    // With neither set, the cues may be of any class that the first cue's sim accepts, and valueA
    // is not used.
    if( functionE == nullptr && innerE == nullptr ) return cue1A.sim( cue2A );
    const char* signatureL = "float evc_ExtRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A, int32 valueA ) const";
    const evc_ExtCue* ext1L = ebs_cast< evc_ExtCue >( &cue1A );
    const evc_ExtCue* ext2L = ebs_cast< evc_ExtCue >( &cue2A );
    if( ext1L == nullptr || ext2L == nullptr )
        throw ert_Error( "%s:\nthe cues are '%s' and '%s' but must be evc_ExtCue", signatureL, cue1A.classId().name(),
                         cue2A.classId().name() );
    // record() does not test for a missing record, so the function can be handed null pointers and
    // must deal with them itself.
    if( functionE != nullptr ) return functionE( userDataE, ext1L->record(), ext2L->record(), valueA );
    // The lengths are read from the records themselves, so both must be present here. valueA is
    // not passed to the inner relator.
    const uint32* record1L = ext1L->heldRecord( signatureL );
    const uint32* record2L = ext2L->heldRecord( signatureL );
    return innerE->sim( record1L, recordWords( record1L ), record2L, recordWords( record2L ) );
}

uint32 evc_ExtRelator::imageStamp( const evc_Cue& cueA ) const
{
    if( innerE == nullptr ) return 0;
    const char* signatureL = "uint32 evc_ExtRelator::imageStamp( const evc_Cue& cueA ) const";
    const evc_ExtCue* extL = ebs_cast< evc_ExtCue >( &cueA );
    if( extL == nullptr )
        throw ert_Error( "%s:\n cueA is '%s' but must be evc_ExtCue", signatureL, cueA.classId().name() );
    const uint32* recordL = extL->heldRecord( signatureL );
    // The image cue is itself just a record, so its stamp comes from the inner relator's
    // templateStamp and not from its imageStamp.
    return innerE->templateStamp( recordL, recordWords( recordL ) );
}

uint32 evc_ExtRelator::templateStamp( const uint32* arrA, int32 arrSizeA ) const
{
    return innerE != nullptr ? innerE->templateStamp( arrA, arrSizeA ) : 0;
}

int32 evc_ExtRelator::forwarded( const uint32* arrA, int32 arrSizeA ) const
{
    return innerE != nullptr ? innerE->forwarded( arrA, arrSizeA ) : 0;
}

bool evc_ExtRelator::isConsistent( const void* templatePtrA, ebs_String* reportPtrA ) const
{
    // The stamps fall back to 0, but a missing inner relator must not look like an answer here, so
    // it raises.
    if( innerE == nullptr )
        throw ert_Error( "%s\n:deep consistency check not supported",
                         "bool evc_ExtRelator::isConsistent( const void* templatePtrA, ebs_String* reportPtrA ) const;\t" );
    return innerE->isConsistent( templatePtrA, reportPtrA );
}

void evc_ExtRelator::function( evc_ExtSimFPtr functionA, void* userDataA )
{
    // Both are set together because the user data is handed to this function on each call. A null
    // function switches sim back to the inner relator or the cue's own similarity.
    functionE = functionA;
    userDataE = userDataA;
}

void evc_ExtRelator::innerRelator( const evc_Relator* relatorA )
{
    // A null relatorA passes the check at once and so removes the inner relator; a refused one
    // leaves the current one in place.
    checkChain( relatorA, this, "void evc_ExtRelator::innerRelator( const evc_Relator* relatorA )" );
    innerE = relatorA;
}
