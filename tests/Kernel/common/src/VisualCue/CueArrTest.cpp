/*
 * Checks the array cue evc_CueArr in three settings: its flat word record, the free function
 * evc_sim that compares such records in memory, and its use as a stored, assignable collection.
 * Small helpers build compact element cues and hand-made array records, so a test can hold an
 * exported record against an independently built one, or damage a single word and look at the
 * resulting error. Refusals are checked by their full text, which shows the layer that raised
 * them: the array, the free comparison or the element's own class. Several tests also check that a
 * refused call leaves its target or buffer as it was.
 */
#include "VisualCue/CueArr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Basic/TypedArr.h"
#include "Tensor/ScalarOperator.h"
#include "VisualCue/CompactCue.h"
#include "VisualCue/FloatCue.h"
#include "TemplateRecords.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

class CueArrTest : public ::testing::Test
{
protected:
    // Runs before every test of the fixture, so evc_init is called again for each of them and has
    // to tolerate repetition.
    void SetUp() override { evc_init(); }
};

// The signature line that starts the import errors raised by the array itself. It ends with a
// newline, so a case appends just its own message; an error from an element's import starts with a
// different signature.
const char* importError = "ert_Error int32 evc_CueArr::importArr( const uint32* arrA, int32 arrSizeA ):\n";
const char* simError =
    "ert_Error float evc_sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA ):\n";

// Packs the values at bitsA bits each. The norm is set by hand because pack gets integers alone; a
// fixed 0.001 keeps the similarities repeatable between cues.
evc_CompactCue compact( std::vector< int32 > valuesA, uint32 bitsA )
{
    evc_CompactCue cueL;
    cueL.pack( valuesA.data(), uint32( valuesA.size() ), bitsA );
    cueL.invNorm( 0.001f );
    return cueL;
}

// Cuts one record out of the shared word table by its offset and length, then imports it. indexA
// is not range-checked.
evc_CompactCue fixtureCue( int32 indexA )
{
    const fixtures::CompactRecord& recordL = fixtures::compactRecords[ indexA ];
    evc_CompactCue cueL;
    cueL.importArr( fixtures::templateWords + recordL.offset, recordL.words );
    return cueL;
}

// An array record around the element records, with its checksum.
std::vector< uint32 > arrayRecord( const std::vector< std::vector< uint32 > >& elementsA )
{
    // Four header words: length in bytes, class id, element count, checksum. Length and checksum
    // start at 0 because they depend on the finished record.
    std::vector< uint32 > wordsL{ 0, 0x15007, uint32( elementsA.size() ), 0 };
    for( const std::vector< uint32 >& elementL : elementsA ) wordsL.insert( wordsL.end(), elementL.begin(), elementL.end() );
    wordsL[ 0 ] = uint32( wordsL.size() * 4 );
    // The length must be set before this line. Words 0, 1 and 3 then add up to 0xFFFFFFFF, while
    // the element count and the element words stay outside the sum. An empty array has length 16,
    // giving 0xFFFFFFFF - 16 - 0x15007.
    wordsL[ 3 ] = 0xFFFFFFFFu - wordsL[ 0 ] - wordsL[ 1 ];
    return wordsL;
}

// depthA arrays, each holding the next, the innermost empty.
std::vector< uint32 > nestedArrays( int32 depthA )
{
    // The innermost array counts as the first level, so the loop wraps depthA - 1 times. The
    // result has 4 * depthA words: depth 3 gives 12. A depth below 1 still yields one empty array.
    std::vector< uint32 > recordL = arrayRecord( {} );
    for( int32 iL = 1; iL < depthA; ++iL ) recordL = arrayRecord( { recordL } );
    return recordL;
}

} // namespace

TEST_F( CueArrTest, TheRecordNestsTheElementRecords )
{
    evc_CueArr arrL;
    EXPECT_EQ( exported( arrL ), ( std::vector< uint32 >{ 16, 0x15007, 0, 0xFFFFFFFFu - 16 - 0x15007 } ) );
    const evc_CompactCue aL = compact( { 1, -2, 3 }, 5 );
    // Twenty values of 8 bits fill 160 bits, so this element is longer than the first one and the
    // test covers elements of unequal length.
    const evc_CompactCue bL = compact( std::vector< int32 >( 20, -100 ), 8 );
    arrL.append( aL );
    arrL.append( bL );
    // 4 + 11 + ( 11 + 160 / 32 ) words.
    EXPECT_EQ( arrL.exportSize(), 31 );
    const std::vector< uint32 > recordL = exported( arrL );
    // 31 words make the 124 bytes of the first word. The element records follow the header in
    // append order with nothing between them.
    std::vector< uint32 > expectedL{ 124, 0x15007, 2, 0xFFFFFFFFu - 124 - 0x15007 };
    for( const evc_CompactCue* cueL : { &aL, &bL } )
    {
        const std::vector< uint32 > elementL = exported( *cueL );
        expectedL.insert( expectedL.end(), elementL.begin(), elementL.end() );
    }
    EXPECT_EQ( recordL, expectedL );
    EXPECT_TRUE( evc_templateChecksumOk( recordL.data() ) );

    evc_CueArr backL;
    // The return value is the number of words read, here the whole record.
    EXPECT_EQ( backL.importArr( recordL.data(), int32( recordL.size() ) ), 31 );
    // Fatal on failure, since the next line reads element 1. Its class comes back from the id
    // inside the element record.
    ASSERT_EQ( backL.size(), 2 );
    EXPECT_STREQ( backL.cue( 1 ).classId().name(), "evc_CompactCue" );
    EXPECT_EQ( exported( backL ), recordL );
}

TEST_F( CueArrTest, NestedRecordsMatchTheOracle )
{
    // The structure is leaf 0, then an array of leaves 1 and 2, then leaf 3. The order of the
    // appends matters, because the export is compared word for word with the stored record.
    evc_CueArr innerL;
    innerL.append( fixtureCue( fixtures::nestedLeaves[ 1 ] ) );
    innerL.append( fixtureCue( fixtures::nestedLeaves[ 2 ] ) );
    evc_CueArr outerL;
    outerL.append( fixtureCue( fixtures::nestedLeaves[ 0 ] ) );
    outerL.append( innerL );
    outerL.append( fixtureCue( fixtures::nestedLeaves[ 3 ] ) );
    const std::vector< uint32 > oracleL( std::begin( fixtures::nestedArray ), std::end( fixtures::nestedArray ) );
    EXPECT_EQ( exported( outerL ), oracleL );
    evc_CueArr backL;
    EXPECT_EQ( backL.importArr( oracleL.data(), int32( oracleL.size() ) ), int32( oracleL.size() ) );
    ASSERT_EQ( backL.size(), 3 );
    EXPECT_STREQ( backL.cue( 1 ).classId().name(), "evc_CueArr" );
    EXPECT_EQ( exported( backL ), oracleL );

    // The free comparison: the greatest similarity over all leaves, with the
    // array on either side.
    const std::vector< uint32 > probeL = fixtureRecord( fixtures::nestedProbe );
    // The expected value is rebuilt from the raw correlation numbers of the pairs that start with
    // the probe, using the same approximation function. Starting at 0 is harmless to the maximum,
    // and the check after the loop catches a table in which no pair matched.
    float bestL = 0.0f;
    for( const fixtures::CorrlPair& pairL : fixtures::corrlPairs )
        if( pairL.first == fixtures::nestedProbe )
            bestL = std::max( bestL, fermiApprox( ( pairL.rawSim - pairL.center ) * pairL.factor ) );
    EXPECT_GT( bestL, 0.0f );
    const int32 probeSizeL = int32( probeL.size() ), arrSizeL = int32( oracleL.size() );
    // Compared exactly, not within a tolerance: the walk over the array has to hand back the
    // winning leaf's similarity unchanged, whichever side the array is on.
    EXPECT_EQ( evc_sim( probeL.data(), probeSizeL, oracleL.data(), arrSizeL ), bestL );
    EXPECT_EQ( evc_sim( oracleL.data(), arrSizeL, probeL.data(), probeSizeL ), bestL );
    EXPECT_EQ( evc_Relator().sim( probeL.data(), probeSizeL, oracleL.data(), arrSizeL ), bestL );
    // An array without leaves offers nothing to compare and gives 0, not an error.
    const std::vector< uint32 > emptyL = arrayRecord( {} );
    EXPECT_EQ( evc_sim( probeL.data(), probeSizeL, emptyL.data(), 4 ), 0.0f );
    EXPECT_EQ( evc_sim( emptyL.data(), 4, probeL.data(), probeSizeL ), 0.0f );
}

TEST_F( CueArrTest, ExportChecksTheBuffer )
{
    evc_CueArr arrL;
    arrL.append( compact( { 1 }, 4 ) );
    // One element of 11 words after the 4 header words needs 15. The filler 7 makes any early
    // write visible when 14 is offered.
    std::vector< uint32 > bufferL( 15, 7u );
    EXPECT_EQ( errorText( [ & ] { arrL.exportArr( bufferL.data(), 14 ); } ),
               "ert_Error int32 evc_CueArr::exportArr( uint32* arrA, int32 arrSizeA ) const:\nbuffer too small" );
    // The size is checked before the first word is written, so a refused export leaves the buffer
    // alone.
    EXPECT_EQ( bufferL, std::vector< uint32 >( 15, 7u ) );
    EXPECT_EQ( arrL.exportArr( bufferL.data(), 15 ), 15 );
    // A cue without a record cannot be part of one.
    arrL.append( evc_FloatCue() );
    // The added cue contributes no words, so the size stays 15 and the buffer check passes. The
    // error therefore comes from the element's own export, not from the array.
    EXPECT_EQ( arrL.exportSize(), 15 );
    EXPECT_EQ( errorText( [ & ] { arrL.exportArr( bufferL.data(), 15 ); } ),
               "ert_NotImplementedError int32 evc_Cue::exportArr( uint32* arrA, int32 arrSizeA ) const:\nFunction is not "
               "implemented in 'evc_FloatCue'\n" );
}

TEST_F( CueArrTest, ImportRefusesBadRecordsAndKeepsItsElements )
{
    const std::vector< uint32 > elementL = exported( compact( { 1, 2 }, 4 ) );
    // Layout for the cases below: words 0 to 3 are the array header, word 4 is the element's
    // length in bytes, word 5 its class id and word 14 its last word.
    const std::vector< uint32 > goodL = arrayRecord( { elementL } );
    ASSERT_EQ( goodL.size(), 15u );
    struct Case
    {
        const char* what;
        int32 word;
        uint32 value;
        int32 arrSize;
        const char* error;
    };
    // A word of -1 leaves the record intact, so just the buffer size is wrong. For the counts, 15
    // - 4 = 11 words remain and three elements need at least 3 * 4 = 12. A length of 16 * 4 bytes
    // claims 16 words where 11 are left. An empty error text marks the case in which the element's
    // own import complains.
    const Case casesL[] = {
        { "a buffer shorter than the record", -1, 0, 14, "Buffer too small\n" },
        { "a compact record", 1, 0x15010, 15, "Object id mismatch (detected id is of object evc_CompactCue)\n" },
        { "an unknown class", 1, 0x15FFF, 15, "Object id mismatch (detected id is of object ebs_NoClass)\n" },
        { "fewer than 4 words", 0, 12, 15, "Data Corrupt\n" },
        { "more elements than words for them", 2, 3, 15, "Data Corrupt\n" },
        { "an element of no words", 4, 0, 15, "Data Corrupt\n" },
        { "an element beyond the record", 4, 16 * 4, 15, "Data Corrupt\n" },
        { "an element that is no cue", 5, ebs_ID_FLOAT_ARR, 15, "Data Corrupt\n" },
        { "an element of an unknown class", 5, 0x15FFF, 15, "Data Corrupt\n" },
        { "a bad element checksum", 14, 99, 15, "" },
    };
    for( const Case& caseL : casesL )
    {
        std::vector< uint32 > recordL = goodL;
        if( caseL.word >= 0 ) recordL[ size_t( caseL.word ) ] = caseL.value;
        evc_CueArr targetL;
        // The target starts with a cue of another class than the record's element, so a partly
        // imported record would show in the class name as well as in the size.
        targetL.append( evc_FloatCue() );
        const std::string errorL = errorText( [ & ] { targetL.importArr( recordL.data(), caseL.arrSize ); } );
        if( caseL.error[ 0 ] != 0 )
        {
            EXPECT_EQ( errorL, std::string( importError ) + caseL.error ) << caseL.what;
        }
        else
        {
            EXPECT_EQ( errorL, "ert_Error int32 evc_CompactCue::importArr( const uint32* arrA, int32 arrSizeA ):\n"
                               "Checksum error" );
        }
        ASSERT_EQ( targetL.size(), 1 ) << caseL.what;
        EXPECT_STREQ( targetL.cue( 0 ).classId().name(), "evc_FloatCue" );
    }
    evc_CueArr targetL;
    // A null pointer is refused with the same message as a short buffer, even though the size
    // given would be enough.
    EXPECT_EQ( errorText( [ & ] { targetL.importArr( nullptr, 15 ); } ), std::string( importError ) + "Buffer too small\n" );
    // Nesting is bounded.
    const std::vector< uint32 > deepL = nestedArrays( evc_MAX_RECORD_DEPTH );
    // The limit is inclusive: exactly evc_MAX_RECORD_DEPTH levels import completely, and one more
    // is refused as corrupt data.
    EXPECT_EQ( targetL.importArr( deepL.data(), int32( deepL.size() ) ), int32( deepL.size() ) );
    const std::vector< uint32 > tooDeepL = nestedArrays( evc_MAX_RECORD_DEPTH + 1 );
    EXPECT_EQ( errorText( [ & ] { targetL.importArr( tooDeepL.data(), int32( tooDeepL.size() ) ); } ),
               std::string( importError ) + "Data Corrupt\n" );
}

TEST_F( CueArrTest, TheFreeComparisonStaysInsideEveryRecord )
{
    const std::vector< uint32 > aL = exported( compact( { 1, -2, 3 }, 5 ) );
    const std::vector< uint32 > bL = exported( compact( { 3, 2, 1 }, 5 ) );
    const std::vector< uint32 > cL = exported( compact( { -1, 2, -3 }, 5 ) );
    const float abL = evc_sim( aL.data(), 11, bL.data(), 11 );
    const float acL = evc_sim( aL.data(), 11, cL.data(), 11 );
    // Were the two similarities equal, the maximum checks below could not tell a full walk from
    // one that stops at the first leaf.
    ASSERT_NE( abL, acL );
    // An array of two compact records against a third: the greater.
    const std::vector< uint32 > pairL = arrayRecord( { bL, cL } );
    EXPECT_EQ( evc_sim( pairL.data(), 26, aL.data(), 11 ), std::max( abL, acL ) );
    EXPECT_EQ( evc_sim( aL.data(), 11, pairL.data(), 26 ), std::max( abL, acL ) );
    // Arrays on both sides: every pair of leaves.
    const std::vector< uint32 > twoL = arrayRecord( { aL, arrayRecord( { aL } ) } );
    EXPECT_EQ( evc_sim( twoL.data(), int32( twoL.size() ), pairL.data(), 26 ), std::max( abL, acL ) );

    struct Case
    {
        const char* what;
        std::vector< uint32 > record;
        int32 size;
        std::string error;
    };
    // The array itself has 15 words and the zeros stretch the buffer to 35. The element's 20 words
    // would end at 4 + 20 = 24, which fits the buffer but not the array, so the limit has to be
    // the enclosing record's length.
    std::vector< uint32 > beyondL = arrayRecord( { bL } );
    beyondL.insert( beyondL.end(), 20, 0u );
    beyondL[ 4 ] = 20 * 4; // the element claims words past the array's 15, inside the buffer
    std::vector< uint32 > countL = pairL;
    countL[ 2 ] = 6; // ( 26 - 4 ) / 4 = 5 at most
    std::vector< uint32 > shortElementL = pairL;
    shortElementL[ 4 ] = 3 * 4;
    std::vector< uint32 > otherFormatL = bL;
    otherFormatL[ 3 ] = 1;
    std::vector< uint32 > graphL = bL;
    graphL[ 1 ] = 0x15006;
    const std::string corruptL = std::string( simError ) + "Corrupt data";
    const std::string unsupportedL = std::string( simError ) +
                                     "Cannot compare cues (unsupported format)\nPlease check if you loaded the correct "
                                     "relator module for this cue type\n";
    const std::string recordError =
        "ert_Error float evc_CompactCue::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 "
        "arr2SizeA ):\n";
    // The error text shows how far a record gets. Structural damage and unsupported classes are
    // reported by the free function; a compact record with a different format id or a size of 10
    // for its 11 words is passed on and refused by evc_CompactCue::sim.
    const Case casesL[] = {
        { "an array longer than its buffer", pairL, 25, corruptL },
        { "an element past the array's own length", beyondL, int32( beyondL.size() ), corruptL },
        { "more elements than words for them", countL, 26, corruptL },
        { "an element shorter than 4 words", shortElementL, 26, corruptL },
        { "nesting too deep", nestedArrays( evc_MAX_RECORD_DEPTH + 1 ), 4 * ( evc_MAX_RECORD_DEPTH + 1 ), corruptL },
        { "a size of 1", aL, 1, corruptL },
        { "a record of another class", graphL, 11, unsupportedL },
        { "another format id", otherFormatL, 11, recordError + "Cues are not comparable" },
        { "a size below the record's length", bL, 10, recordError + "Corrupt cue data" },
    };
    // The bad record is on the right-hand side in these cases; the two checks after the loop put a
    // foreign class and a null pointer on the left.
    for( const Case& caseL : casesL )
        EXPECT_EQ( errorText( [ & ] { evc_sim( aL.data(), 11, caseL.record.data(), caseL.size ); } ), caseL.error )
            << caseL.what;
    EXPECT_EQ( errorText( [ & ] { evc_sim( graphL.data(), 11, aL.data(), 11 ); } ), unsupportedL );
    EXPECT_EQ( errorText( [ & ] { evc_sim( nullptr, 11, aL.data(), 11 ); } ), corruptL );
    // Arrays nested as deep as allowed are walked, on both sides at once.
    const std::vector< uint32 > deepL = nestedArrays( evc_MAX_RECORD_DEPTH );
    EXPECT_EQ( evc_sim( deepL.data(), int32( deepL.size() ), aL.data(), 11 ), 0.0f );
    // This line already makes one array around the leaf, so the loop starts at 1 and the total
    // reaches the limit exactly. The leaf meets itself, which must equal the plain comparison.
    std::vector< uint32 > deepLeafL = arrayRecord( { aL } );
    for( int32 iL = 1; iL < evc_MAX_RECORD_DEPTH; ++iL ) deepLeafL = arrayRecord( { deepLeafL } );
    const int32 deepSizeL = int32( deepLeafL.size() );
    EXPECT_EQ( evc_sim( deepLeafL.data(), deepSizeL, deepLeafL.data(), deepSizeL ), evc_sim( aL.data(), 11, aL.data(), 11 ) );
}

TEST_F( CueArrTest, CollectionStoredFormsAndAssignment )
{
    evc_CueArr arrL;
    const evc_CompactCue aL = compact( { 1, -2, 3 }, 5 );
    const evc_CompactCue bL = compact( { 3, 2, 1 }, 5 );
    arrL.append( aL );
    arrL.append( bL );
    // Compared as a collection: the mean of the elements' similarities.
    EXPECT_FLOAT_EQ( arrL.sim( aL ), ( aL.sim( aL ) + bL.sim( aL ) ) / 2.0f );
    EXPECT_TRUE( arrL.trafo( 0 ).isNull() );

    // Both the exported words and the rewritten stream are compared, so a loss in either
    // representation is noticed.
    for( esm_IOType ioTypeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        evc_CueArr backL;
        readInto( backL, writeToString( arrL, ioTypeL ), ioTypeL );
        EXPECT_EQ( exported( backL ), exported( arrL ) );
        EXPECT_EQ( writeToString( backL, ioTypeL ), writeToString( arrL, ioTypeL ) );
    }
    // The array form after the header, no version.
    EXPECT_EQ( writeToString( arrL, esm_IO_BINARY ).substr( 0, 6 ), header( 0x15007 ) );
    // The body of the stored form is a complete object array stream, so putting the cue array's
    // header in front of any object array gives a readable stream with unsuitable elements.
    ebs_ObjectArr notCuesL;
    notCuesL.append() = ebs_FloatArr();
    notCuesL.append();
    evc_CueArr targetL = arrL;
    EXPECT_EQ( errorText( [ & ] {
                   readInto( targetL, header( 0x15007 ) + writeToString( notCuesL, esm_IO_BINARY ), esm_IO_BINARY );
               } ),
               "ert_Error esm_InStream& evc_CueArr::read( esm_InStream& inA ):\nelement 0 is ebs_FloatArr, not a cue" );
    // With element 0 now a cue, reading gets as far as the empty element 1, and the message moves
    // on to that index.
    notCuesL.ref( 0 ) = aL;
    EXPECT_EQ( errorText( [ & ] {
                   readInto( targetL, header( 0x15007 ) + writeToString( notCuesL, esm_IO_BINARY ), esm_IO_BINARY );
               } ),
               "ert_Error esm_InStream& evc_CueArr::read( esm_InStream& inA ):\nelement 1 is empty, not a cue" );
    // Two failed reads later the target still holds its original elements.
    EXPECT_EQ( exported( targetL ), exported( arrL ) );

    // Copies hold clones.
    evc_CueArr copyL;
    // The cast selects the assignment that takes any object and checks its class at run time.
    static_cast< ebs_Object& >( copyL ) = arrL;
    ASSERT_EQ( copyL.size(), 2 );
    EXPECT_NE( &copyL.cue( 0 ), &arrL.cue( 0 ) );
    EXPECT_EQ( exported( copyL ), exported( arrL ) );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( copyL ) = aL; } ),
               "ert_Error ebs_Object& evc_CueArr::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'evc_CompactCue&' into 'evc_CueArr&'" );
    EXPECT_EQ( errorText( [ & ] { copyL.create( 2, ebs_FloatArr::staticClassId() ); } ),
               "ert_Error void evc_CueArr::create( int32 countA, const ebs_ClassId& classIdA ):\n'ebs_FloatArr' is not a "
               "cue" );
    // The refused create has not dropped or replaced the existing elements.
    EXPECT_EQ( copyL.size(), 2 );
    // Index 2 is one past the end. The test asks for some error without fixing its wording.
    EXPECT_NE( errorText( [ & ] { copyL.cue( 2 ); } ), "(no error)" );
    copyL.free();
    EXPECT_EQ( copyL.size(), 0 );
}
