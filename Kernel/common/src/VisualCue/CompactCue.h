#ifndef EVC_COMPACT_CUE_H
#define EVC_COMPACT_CUE_H

#include "Basic/TypedArr.h"
#include "VisualCue/Cue.h"
#include "VisualCue/Relator.h"

// How a raw similarity s becomes a similarity, with c and f the means of the
// two cues' fermi centers and factors.
enum evc_SimMapType : int32
{
    evc_SM_RAW_SIM = 0,        // ( s + 1 ) 0.5
    evc_SM_STD_FERMI_SIM = 1,  // fermiApprox( ( s - c ) f )
    evc_SM_SOFT_FERMI_SIM = 2, // ( s + 1 ) 0.05 + 0.9 fermiApprox( ( s - c ) f )
};

// The name of a map ("evc_SM_RAW_SIM" ...); other values raise "unhandled
// type value".
const char* evc_name( evc_SimMapType typeA );
// The map of a name; other names raise "could not parse".
evc_SimMapType evc_simMapType( const char* nameA );
// s mapped by typeA (in float); any other value gives 0. Not clamped.
float evc_mapSim( evc_SimMapType typeA, float simA, float centerA, float factorA );

// A recognition template of bit-packed values: size values of bits bits
// (1 to 16) each, one bit stream over the 16-bit words of its data array
// (see VisualCue/RawCorrl.h), compared with another compact cue of the same
// format id by the raw correlation of the values, scaled by both inverse
// norms and mapped through the logistic function with the mean fermi center
// and factor. The data array holds at least the ceil( size bits / 16 ) words
// of the values (an import gives it 2 ( ( ( size bits ) >> 5 ) + 1 )).
//
// Template record of w = 11 + ( ( size bits ) >> 5 ) words: 0 the length in
// bytes (4 w), 1 the class id 0x15010, 2 the export format 0, 3 the format
// id, 4 and 5 the fermi center and factor times 65536 truncated toward zero,
// 6 the inverse norm times 2^32 truncated, 7 the size, 8 the bits, 9 the
// checksum (all words sum to 0xFFFFFFFF modulo 2^32), then the data words,
// two 16-bit words each (the first in the low half), zero-padded. Words 4
// to 6 saturate: at and beyond the ends of their range they hold the end
// (an inverse norm of 1.0 or more 0xFFFFFFFF), a NaN 0.
//
// Stored after the class header with the version 102 in the short form:
// text "format id = ", "fermi center = ", "fermi factor = ", "size =     ",
// "bits =     ", "inv norm = ", one line each, then "data arr = " and the
// data array object; binary int32, float, float, int32, int32, float and
// the data array object. A stored cue whose bits lie outside 1 to 16 or
// whose data array is too short for its values is refused.
class evc_CompactCue : public ebs_Class< evc_CompactCue, evc_ID_COMPACT_CUE, evc_Cue >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& evc_CompactCue::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    evc_CompactCue() = default;
    evc_CompactCue( const evc_CompactCue& ) = default;
    // The six scalars and the data.
    virtual evc_CompactCue& operator=( const evc_CompactCue& cueA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    // A refused cue leaves this one unchanged.
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the data; the size becomes 0, so that no value is missing.
    void free() override;

    int32 formatId() const override { return formatIdE; }
    // 11 + ( ( size bits ) >> 5 ).
    int32 exportSize() const override;
    // Writes the record into arrA, which must hold exportSize() words (else
    // "buffer too small", nothing written), and returns its length.
    int32 exportArr( uint32* arrA, int32 arrSizeA ) const override;
    // Reads a record of n = word 0 >> 2 words from arrA (arrSizeA words) and
    // returns n. Raises, leaving the cue unchanged, "Corrupt data" for a
    // null record, a record longer than arrSizeA or shorter than 11 words,
    // "Checksum error", "Format Error (Different object associated)" for
    // another class id, "Format Error (Unsupported export format number)",
    // and "Corrupt data" again for bits outside 1 to 16 or a size whose
    // values do not fit in the n words.
    int32 importArr( const uint32* arrA, int32 arrSizeA ) override;

    // fermiApprox( ( s - c ) f ) of the raw similarity s to cueA (see
    // rawSim), not clamped.
    float sim( const evc_Cue& cueA ) const override;
    using evc_Cue::sim;
    // The raw similarity to cueA: float( rawCorrl ) times both inverse norms
    // times 4096. cueA must be a compact cue ("cannot compare with") of the
    // same format id ("Cues have incompatible formats") and size.
    float rawSim( const evc_CompactCue& cueA ) const;
    float rawSim( const evc_Cue& cueA ) const;

    // The similarity of two records, mapped by mapA and clamped to [0, 1]
    // (a NaN to 0). Before any value is read, each record must be non-null,
    // at least 11 words, no longer than its buffer, of 1 to 16 bits and long
    // enough for its values, else "Corrupt cue data"; different format ids
    // raise "Cues are not comparable", different sizes the rawCorrl error.
    static float sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA,
                      evc_SimMapType mapA = evc_SM_STD_FERMI_SIM );

    // The correlation of two value streams (VisualCue/RawCorrl.h). Different
    // sizes raise "Comparing cues of different sizes is currently not
    // supported", widths outside 1 to 16 an error naming them.
    static int32 rawCorrl( const uint16* data1A, uint32 size1A, uint32 bits1A, const uint16* data2A, uint32 size2A,
                           uint32 bits2A );

    float fermiCenter() const { return fermiCenterE; }
    float fermiFactor() const { return fermiFactorE; }
    uint32 size() const { return uint32( sizeE ); }
    uint32 bits() const { return uint32( bitsE ); }
    float invNorm() const { return invNormE; }
    const ebs_ShortArr& data() const { return dataE; }

    void formatId( int32 formatIdA ) { formatIdE = formatIdA; }
    void fermi( float centerA, float factorA );
    void invNorm( float invNormA ) { invNormE = invNormA; }
    // sizeA values of bitsA bits in dataA, which must hold at least the words
    // of the values (else ert_Error, the cue unchanged).
    void data( uint32 sizeA, uint32 bitsA, const ebs_ShortArr& dataA );
    // Packs sizeA values of bitsA bits, each taken modulo 2^bitsA, into
    // 2 ( ( ( sizeA bitsA ) >> 5 ) + 1 ) data words (as an import gives them),
    // unused bits 0.
    void pack( const int32* valuesA, uint32 sizeA, uint32 bitsA );
    // Value iA (below size), sign-extended.
    int32 value( uint32 indexA ) const;

private:
    int32 formatIdE = 0;
    float fermiCenterE = 0.0f;
    float fermiFactorE = 20.0f;
    int32 sizeE = 0;
    int32 bitsE = 16;
    float invNormE = 1.0f;
    ebs_ShortArr dataE;
};

// Compares compact cues and their records through one similarity map: the
// raw similarity of the first cue (a compact cue) with the second, mapped
// and clamped to [0, 1]. Stored after the class header with the version
// 100 in the short form: text "sim map = " and the map's name; binary the
// int32.
class evc_CompactCueRelator : public ebs_Class< evc_CompactCueRelator, evc_ID_COMPACT_CUE_RELATOR, evc_Relator >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& evc_CompactCueRelator::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    evc_CompactCueRelator() = default;
    evc_CompactCueRelator( const evc_CompactCueRelator& ) = default;
    explicit evc_CompactCueRelator( evc_SimMapType mapA ) : mapE( mapA ) {}
    // The map.
    virtual evc_CompactCueRelator& operator=( const evc_CompactCueRelator& relatorA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // The first cue must be a compact cue (else "cannot compare with"), then
    // as evc_CompactCue::rawSim, mapped and clamped.
    float sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const override;
    // evc_CompactCue's record similarity with the relator's map.
    float sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA ) const override;

    evc_SimMapType map() const { return mapE; }
    void map( evc_SimMapType mapA ) { mapE = mapA; }

private:
    evc_SimMapType mapE = evc_SM_STD_FERMI_SIM;
};

#endif
