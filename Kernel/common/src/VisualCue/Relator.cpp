/*
 * Compares template records stored as arrays of 32-bit words and supplies the basic behaviour of a
 * relator. A comparison descends through cue array records on either side until two compact
 * records meet, and the best pair gives the result. The relator's methods forward to the cues or
 * to evc_sim, or return fixed values. Checksums are tested by checkTemplate and isConsistent, not
 * by evc_sim itself, so a caller that wants the test has to ask for it separately.
 */
#include "VisualCue/Relator.h"

#include "Basic/String.h"
#include "VisualCue/CompactCue.h"
#include "VisualCue/Cue.h"
#include "VisualCue/CueArr.h"

// Word 0 holds the record's length in words above its two lowest bits, and all words of the record
// must sum to 0xFFFFFFFF modulo 2^32. For example, the words 12, 5 and 0xFFFFFFEE pass: 12 >> 2 is
// 3 words, and 17 + 0xFFFFFFEE is 0xFFFFFFFF.
bool evc_templateChecksumOk( const uint32* templateA, int32 sizeA )
{
    if( templateA == nullptr || sizeA < 1 ) return false;
    const uint32 wordsL = templateA[ 0 ] >> 2;
    // The stated length is bounded before the loop relies on it. A length of zero gets past this
    // line but fails below, since its sum stays 0.
    if( wordsL >= 0x10000 || wordsL > uint32( sizeA ) ) return false;
    uint32 sumL = 0;
    for( uint32 iL = 0; iL < wordsL; ++iL ) sumL += templateA[ iL ];
    return sumL == 0xFFFFFFFFu;
}

namespace
{

const char* const simSignature =
    "float evc_sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA )";

[[noreturn]] void corruptData()
{
    throw ert_Error( "%s:\nCorrupt data", simSignature );
}

// The greatest of simA( element, its length ) over the element records of a
// cue array record in a buffer of sizeA words, from 0; a later element wins
// a tie. The walk stays inside the record's own length.
template< class Sim >
float maxOverElements( const uint32* arrA, uint32 sizeA, Sim simA )
{
    const uint32 wordsL = arrA[ 0 ] >> 2;
    // The order matters: word 2, the element count, is read and 4 is subtracted only once the
    // record is known to have at least 4 words. The count allows no less than 4 words per element,
    // so a record of 20 words may claim at most ( 20 - 4 ) / 4 = 4 elements.
    if( wordsL > sizeA || wordsL < 4 || arrA[ 2 ] > ( wordsL - 4 ) / 4 ) corruptData();
    float maxL = 0.0f;
    uint32 positionL = 4;
    for( uint32 iL = 0; iL < arrA[ 2 ]; ++iL )
    {
        const uint32 elementWordsL = evc_elementWords( arrA + positionL, wordsL - positionL );
        // Refusing a length of 0 also ensures that the position advances with every element.
        if( elementWordsL == 0 ) corruptData();
        const float simL = simA( arrA + positionL, elementWordsL );
        if( simL >= maxL ) maxL = simL;
        positionL += elementWordsL;
    }
    return maxL;
}

// depth1A and depth2A count the arrays around each record.
float recordSim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA, int32 depth1A,
                 int32 depth2A )
{
    // Two words are the minimum because word 0, the length, and word 1, the class id, are read
    // before anything else is known.
    if( arr1A == nullptr || arr2A == nullptr || arr1SizeA < 2 || arr2SizeA < 2 ) corruptData();
    const uint32 compactL = evc_CompactCue::staticClassId().id();
    const uint32 arrayL = evc_CueArr::staticClassId().id();
    if( arr1A[ 1 ] == compactL && arr2A[ 1 ] == compactL )
        return evc_CompactCue::sim( arr1A, arr1SizeA, arr2A, arr2SizeA, evc_SM_STD_FERMI_SIM );
    if( arr1A[ 1 ] == compactL && arr2A[ 1 ] == arrayL )
    {
        if( depth2A >= evc_MAX_RECORD_DEPTH ) corruptData();
        return maxOverElements( arr2A, uint32( arr2SizeA ), [ & ]( const uint32* elementA, uint32 wordsA ) {
            return recordSim( arr1A, arr1SizeA, elementA, int32( wordsA ), depth1A, depth2A + 1 );
        } );
    }
    // The second record is passed on whole, whatever its class, so two arrays of 2 and 3 compact
    // records lead to 6 comparisons. An empty first array gives 0 without the second record's
    // class being looked at.
    if( arr1A[ 1 ] == arrayL )
    {
        // The limit bounds the recursion, since an element may itself be an array; each side
        // counts its own nesting.
        if( depth1A >= evc_MAX_RECORD_DEPTH ) corruptData();
        return maxOverElements( arr1A, uint32( arr1SizeA ), [ & ]( const uint32* elementA, uint32 wordsA ) {
            return recordSim( elementA, int32( wordsA ), arr2A, arr2SizeA, depth1A + 1, depth2A );
        } );
    }
    throw ert_Error( "%s:\nCannot compare cues (unsupported format)\nPlease check if you loaded the correct relator "
                     "module for this cue type\n",
                     simSignature );
}

} // namespace

float evc_sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA )
{
    return recordSim( arr1A, arr1SizeA, arr2A, arr2SizeA, 0, 0 );
}

bool evc_Relator::acceptsFirst( const ebs_ClassId& classIdA ) const
{
    return classIdA.isA( evc_Cue::staticClassId() );
}

bool evc_Relator::acceptsSecond( const ebs_ClassId& classIdA ) const
{
    return classIdA.isA( evc_Cue::staticClassId() );
}

int32 evc_Relator::spareZero1() const
{
    return 0;
}

int32 evc_Relator::spareZero2() const
{
    return 0;
}

int32 evc_Relator::spareIndex() const
{
    return -1;
}

int32 evc_Relator::forwarded( const uint32*, int32 ) const
{
    return 0;
}

float evc_Relator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const
{
    return cue1A.sim( cue2A );
}

float evc_Relator::disp( const evc_Cue& cue1A, const evc_Cue& cue2A, ets_Float2DVec& vecA ) const
{
    return cue1A.disp( cue2A, vecA );
}

float evc_Relator::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA ) const
{
    return evc_sim( arr1A, arr1SizeA, arr2A, arr2SizeA );
}

void evc_Relator::vec( const evc_Cue& cue1A, const evc_Cue& cue2A, ets_FloatVec& vecA ) const
{
    cue1A.vec( cue2A, vecA );
}

uint32 evc_Relator::imageStamp( const evc_Cue& ) const
{
    return 0;
}

uint32 evc_Relator::templateStamp( const uint32*, int32 ) const
{
    return 0;
}

// Returns 0 for a record that passes and 10 for one that fails, whatever the reason.
int32 evc_Relator::checkTemplate( const uint32* templateA, int32 sizeA ) const
{
    return evc_templateChecksumOk( templateA, sizeA ) ? 0 : 10;
}

int32 evc_Relator::checkTemplate( const uint32* templateA ) const
{
    return evc_templateChecksumOk( templateA ) ? 0 : 10;
}

// The tests run from cheap to costly, and each guards the next: null before word 0 is read, the
// length before the checksum walks the words. A length of 128 to 32768 words is accepted, so a
// first word of 512 passes the size test and 508, which gives 127, does not.
bool evc_Relator::isConsistent( const void* templatePtrA, ebs_String* reportPtrA ) const
{
    const uint32* templateL = static_cast< const uint32* >( templatePtrA );
    const char* failureL = nullptr;
    if( templateL == nullptr )
        failureL = "Template pointer is NULL\n";
    else if( const uint32 wordsL = templateL[ 0 ] >> 2; wordsL < 128 || wordsL > 32768 )
        failureL = "Suspect corruption: Template header contains incorrect size value.\n";
    else if( !evc_templateChecksumOk( templateL ) )
        failureL = "Suspect corruption: Checksum test failed\n";
    if( failureL == nullptr ) return true;
    // The report is optional and is written only on failure; after a success it keeps its former
    // text.
    if( reportPtrA != nullptr ) *reportPtrA = failureL;
    return false;
}

int32 evc_Relator::spareZero3() const
{
    return 0;
}

void evc_Relator::spareRelator()
{
}
