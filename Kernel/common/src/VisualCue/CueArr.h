#ifndef EVC_CUE_ARR_H
#define EVC_CUE_ARR_H

#include "Basic/ObjectCollection.h"
#include "VisualCue/Cue.h"

// Template records nest: the walks over a cue array record's elements
// refuse more arrays inside each other than this.
constexpr int32 evc_MAX_RECORD_DEPTH = 64;

// The length in words of the element record at elementA, of which leftA
// words remain in the enclosing record: 0 unless at least 4 words remain
// and the element's own length (its word 0 >> 2) is at least 4 and at most
// leftA.
uint32 evc_elementWords( const uint32* elementA, uint32 leftA );

// A collection of cues of any classes, each held by its own reference (the
// cues are clones: copies never share them). Compared as a collection (see
// evc_CueCollection).
//
// Template record: 0 the length in bytes (4 + the elements' words) x 4, 1
// the class id 0x15007, 2 the element count, 3 the checksum
// 0xFFFFFFFF - word 0 - word 1 (the count and the element records, which sum
// to 0xFFFFFFFF each, cancel), then the element records one after another.
//
// Stored after the class header as the element array object (no version);
// a stored element that is not a cue is refused.
class evc_CueArr : public ebs_Class< evc_CueArr, evc_ID_CUE_ARR, evc_CueCollection >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& evc_CueArr::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    evc_CueArr() = default;
    evc_CueArr( const evc_CueArr& ) = default;
    // Clones of the other's cues.
    virtual evc_CueArr& operator=( const evc_CueArr& arrA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    // A refused array leaves this one unchanged.
    esm_InStream& read( esm_InStream& inA ) override;
    // Resolves the file references of every element.
    void embed() override;
    // Releases the elements.
    void free() override;

    int32 size() const override { return elementsE.size(); }
    // Element iA; indices outside the array raise ert_RangeError.
    const evc_Cue& cue( int32 indexA ) const override;
    evc_Cue& cue( int32 indexA );
    // A clone of cueA at the end.
    void append( const evc_Cue& cueA );
    // countA new cues of the class, which must derive from evc_Cue (else
    // ert_Error, the array unchanged).
    void create( int32 countA, const ebs_ClassId& classIdA );

    // 4 + the sum of the elements' export sizes.
    int32 exportSize() const override;
    // Writes the record into arrA, which must hold exportSize() words (else
    // "buffer too small", nothing written); each element writes its record
    // into what remains. Returns the record's length.
    int32 exportArr( uint32* arrA, int32 arrSizeA ) const override;
    // Reads a record of n = word 0 >> 2 words and returns n. Raises "Buffer
    // too small" for a null record or one longer than arrSizeA, "Object id
    // mismatch (detected id is of object ...)" when word 1 is not this
    // class's id, and "Data Corrupt" for a record of fewer than 4 words, a
    // count above ( n - 4 ) / 4, an element shorter than 4 words or beyond
    // the record, an element whose class is not a cue or that is not read
    // whole, and more than evc_MAX_RECORD_DEPTH arrays inside each other.
    // Elements are
    // created by their class ids and import their own records (each tests
    // its checksum; the array's own checksum is not tested). On any error
    // the array keeps its elements.
    int32 importArr( const uint32* arrA, int32 arrSizeA ) override;

private:
    ebs_ObjectArr elementsE;
};

#endif
