/*
 * Holds an array of cloned cues and converts it to and from one nested template record. Export
 * sums the element sizes, writes a four-word header and lets each cue append its own record;
 * import walks those records by their length words and creates each cue from its class id.
 * Whatever replaces the contents from outside is built in a local array and moved in only after it
 * has passed its tests. A per-thread counter limits how deeply imported arrays may nest.
 */
#include "VisualCue/CueArr.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

const char* const importSignature = "int32 evc_CueArr::importArr( const uint32* arrA, int32 arrSizeA )";

// The cue array imports nested on the calling thread.
thread_local int32 importDepthS = 0;

// Counts one import for as long as the object lives. The destructor also runs when an import
// raises, so a refused record does not use up depth for later ones; a copy would decrement twice,
// hence the deleted copying.
struct ImportLevel
{
    ImportLevel() { ++importDepthS; }
    ~ImportLevel() { --importDepthS; }
    ImportLevel( const ImportLevel& ) = delete;
    ImportLevel& operator=( const ImportLevel& ) = delete;
};

// The name of the class with id idA, or the no-class name.
const char* className( uint32 idA )
{
    // The id comes straight from a record, so it is tested before it is used for a lookup.
    return ebs_classIdValid( idA ) ? ebs_classIdEntry( idA ).name() : ebs_noClassId().name();
}

// Moves the elements of fromA into toA; the typed assignment would clone
// them.
void takeElements( ebs_ObjectArr& toA, ebs_ObjectArr& fromA )
{
    // Callers pass a local array that they drop afterwards, so what is left in fromA does not
    // matter.
    static_cast< ert_TmplArr< ebs_ObjectRef >& >( toA ) = std::move( static_cast< ert_TmplArr< ebs_ObjectRef >& >( fromA ) );
}

} // namespace

uint32 evc_elementWords( const uint32* elementA, uint32 leftA )
{
    // Tested first, because with no words left even word 0 lies outside the record.
    if( leftA < 4 ) return 0;
    // Word 0 counts bytes: 44 gives 11 words, accepted with 11 or more left and answered with 0
    // when only 10 are.
    const uint32 wordsL = elementA[ 0 ] >> 2;
    return wordsL >= 4 && wordsL <= leftA ? wordsL : 0;
}

evc_CueArr& evc_CueArr::operator=( const evc_CueArr& arrA )
{
    if( &arrA != this ) elementsE = arrA.elementsE;
    return *this;
}

esm_OutStream& evc_CueArr::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    outA << elementsE;
    return outA;
}

esm_InStream& evc_CueArr::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_ObjectArr elementsL;
    inA >> elementsL;
    for( int32 iL = 0; iL < elementsL.size(); ++iL )
    {
        // An object array can hold empty references and objects of any class, while cue() casts
        // without a test, so both are refused here.
        const ebs_Object* objectL = elementsL[ iL ].objectPtr();
        if( objectL == nullptr || !objectL->isA( evc_Cue::staticClassId() ) )
            throw ert_Error( "esm_InStream& evc_CueArr::read( esm_InStream& inA ):\nelement %i is %s, not a cue", iL,
                             objectL == nullptr ? "empty" : objectL->classId().name() );
    }
    takeElements( elementsE, elementsL );
    return inA;
}

void evc_CueArr::embed()
{
    elementsE.embed();
}

void evc_CueArr::free()
{
    elementsE.free();
}

const evc_Cue& evc_CueArr::cue( int32 indexA ) const
{
    // The cast relies on read(), create() and importArr() having tested the class before storing,
    // and on append() taking only an evc_Cue.
    return static_cast< const evc_Cue& >( elementsE.object( indexA ) );
}

evc_Cue& evc_CueArr::cue( int32 indexA )
{
    return static_cast< evc_Cue& >( elementsE.object( indexA ) );
}

void evc_CueArr::append( const evc_Cue& cueA )
{
    // Cloned before the array grows, so that a clone that raises leaves no empty element behind.
    ebs_ObjectPtr cloneL = cueA.clone();
    elementsE.append().ptr() = cloneL;
}

void evc_CueArr::create( int32 countA, const ebs_ClassId& classIdA )
{
    if( !classIdA.isA( evc_Cue::staticClassId() ) )
        throw ert_Error( "void evc_CueArr::create( int32 countA, const ebs_ClassId& classIdA ):\n'%s' is not a cue",
                         classIdA.name() );
    ebs_ObjectArr elementsL;
    elementsL.size( countA );
    elementsL.create( classIdA );
    takeElements( elementsE, elementsL );
}

int32 evc_CueArr::exportSize() const
{
    // Summed in 64 bits so that the total cannot wrap before it is compared. The 4 is the header:
    // an empty array exports 4 words, one with two cues of 11 words 26.
    int64 wordsL = 4;
    for( int32 iL = 0; iL < size(); ++iL ) wordsL += cue( iL ).exportSize();
    if( wordsL > INT32_MAX )
        throw ert_Error( "int32 evc_CueArr::exportSize() const:\nthe record would exceed %i words", INT32_MAX );
    return int32( wordsL );
}

int32 evc_CueArr::exportArr( uint32* arrA, int32 arrSizeA ) const
{
    const char* signatureL = "int32 evc_CueArr::exportArr( uint32* arrA, int32 arrSizeA ) const";
    const int32 wordsL = exportSize();
    if( arrA == nullptr || wordsL > arrSizeA ) throw ert_Error( "%s:\nbuffer too small", signatureL );
    // 0x3FFFFFFF words are 0xFFFFFFFC bytes, the most the 32-bit length word can hold;
    // exportSize() alone lets through up to INT32_MAX words.
    if( wordsL > 0x3FFFFFFF )
        throw ert_Error( "%s:\na record of %i words does not fit its length word", signatureL, wordsL );
    arrA[ 0 ] = uint32( wordsL ) * 4;
    arrA[ 1 ] = classId().id();
    arrA[ 2 ] = uint32( size() );
    int32 positionL = 4;
    for( int32 iL = 0; iL < size(); ++iL )
        positionL += cue( iL ).exportArr( arrA + positionL, arrSizeA - positionL );
    // The length word was written from exportSize(), so an element whose exportArr() disagrees
    // with its own exportSize() would make the record unreadable.
    if( positionL != wordsL )
        throw ert_InternalError( "%s:\nthe elements wrote %i words for a record of %i", signatureL, positionL, wordsL );
    // With two elements, the count and their sums give 2 + 2 x 0xFFFFFFFF = 2 x 2^32, which is 0
    // modulo 2^32, so only words 0 and 1 remain to be balanced.
    arrA[ 3 ] = 0xFFFFFFFFu - arrA[ 0 ] - arrA[ 1 ];
    return wordsL;
}

int32 evc_CueArr::importArr( const uint32* arrA, int32 arrSizeA )
{
    // The size is tested before word 0 is read; this also stops a negative size from turning into
    // a huge unsigned one.
    if( arrA == nullptr || arrSizeA < 1 || ( arrA[ 0 ] >> 2 ) > uint32( arrSizeA ) )
        throw ert_Error( "%s:\nBuffer too small\n", importSignature );
    const uint32 wordsL = arrA[ 0 ] >> 2;
    if( wordsL < 2 ) throw ert_Error( "%s:\nData Corrupt\n", importSignature );
    if( arrA[ 1 ] != classId().id() )
        throw ert_Error( "%s:\nObject id mismatch (detected id is of object %s)\n", importSignature,
                         className( arrA[ 1 ] ) );
    const ImportLevel levelL;
    // The order counts: below 4 words, wordsL - 4 would wrap. A record of 26 words may claim at
    // most ( 26 - 4 ) / 4 = 5 elements, which bounds the allocation below. The outermost import
    // has depth 1, so 64 nested arrays pass and the 65th is refused.
    if( wordsL < 4 || arrA[ 2 ] > ( wordsL - 4 ) / 4 || importDepthS > evc_MAX_RECORD_DEPTH )
        throw ert_Error( "%s:\nData Corrupt\n", importSignature );
    const uint32 countL = arrA[ 2 ];
    ebs_ObjectArr elementsL;
    elementsL.size( int32( countL ) );
    uint32 positionL = 4;
    for( uint32 iL = 0; iL < countL; ++iL )
    {
        const uint32* elementL = arrA + positionL;
        const uint32 elementWordsL = evc_elementWords( elementL, wordsL - positionL );
        // A nonzero length guarantees that the element's word 1 lies inside the record, and the id
        // must be valid before its entry is looked up.
        if( elementWordsL == 0 || !ebs_classIdValid( elementL[ 1 ] ) ||
            !ebs_classIdEntry( elementL[ 1 ] ).isA( evc_Cue::staticClassId() ) )
            throw ert_Error( "%s:\nData Corrupt\n", importSignature );
        ebs_ObjectPtr& cueL = elementsL[ int32( iL ) ].ptr();
        cueL.create( ebs_classIdEntry( elementL[ 1 ] ) );
        // The element is given its own length, not all that remains, so it cannot read into its
        // neighbour. A nested cue array enters this function again and raises the depth.
        const int32 readL = static_cast< evc_Cue& >( *cueL ).importArr( elementL, int32( elementWordsL ) );
        if( readL != int32( elementWordsL ) ) throw ert_Error( "%s:\nData Corrupt\n", importSignature );
        positionL += elementWordsL;
    }
    takeElements( elementsE, elementsL );
    return int32( wordsL );
}
