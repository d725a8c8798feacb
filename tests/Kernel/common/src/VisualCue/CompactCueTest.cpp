/*
 * Checks cues whose signed values are packed at 1 to 16 bits, written as checksummed records of
 * 32-bit words and compared by correlation. Values go through pack into the cue's data, through
 * exportArr into a record, and back through importArr; similarities are taken from two cues or
 * directly from two records. A raw correlation is scaled by both inverse norms and then mapped to
 * a score with a center and a factor. Expected results come from fixture tables or from sums done
 * by hand, and refused input is checked by its message and, for import, read and export, by what
 * was left unchanged.
 */
#include "VisualCue/CompactCue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "Basic/String.h"
#include "Tensor/ScalarOperator.h"
#include "VisualCue/FloatCue.h"
#include "VisualCue/RawCorrl.h"
#include "TemplateRecords.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

class CompactCueTest : public ::testing::Test
{
protected:
    void SetUp() override { evc_init(); }
};

// Messages are compared in full, so the signature is part of what is checked; the reason follows
// after the line break.
const char* importError = "ert_Error int32 evc_CompactCue::importArr( const uint32* arrA, int32 arrSizeA ):\n";
const char* recordSimError =
    "ert_Error float evc_CompactCue::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 "
    "arr2SizeA ):\n";

// Drops the word count that importArr returns; tests that care about the count call importArr
// themselves.
evc_CompactCue imported( const std::vector< uint32 >& recordA )
{
    evc_CompactCue cueL;
    cueL.importArr( recordA.data(), int32( recordA.size() ) );
    return cueL;
}

// The checksum word 9 of a compact record made right again.
void seal( std::vector< uint32 >& recordA )
{
    // The old checksum must be out of the sum before the new one is derived from it.
    recordA[ 9 ] = 0;
    uint32 sumL = 0;
    for( uint32 wordL : recordA ) sumL += wordL;
    // Makes all words add up to 0xFFFFFFFF modulo 2^32. If the others sum to 5, word 9 becomes
    // 0xFFFFFFFA. Any later edit of the record needs another call.
    recordA[ 9 ] = 0xFFFFFFFFu - sumL;
}

// The packed values start after the ten header words. The pointer looks into the vector's own
// storage, so it must not outlive the record or a reallocation of it.
const uint16* valuesOf( const std::vector< uint32 >& recordA )
{
    return reinterpret_cast< const uint16* >( recordA.data() + 10 );
}

} // namespace

TEST_F( CompactCueTest, RecordsMatchTheOracleWordForWord )
{
    // The same index picks the table entry and the record built by fixtureRecord, so both have to
    // keep the same order.
    for( int32 iL = 0; iL < int32( std::size( fixtures::compactRecords ) ); ++iL )
    {
        const fixtures::CompactRecord& caseL = fixtures::compactRecords[ iL ];
        const std::vector< uint32 > recordL = fixtureRecord( iL );
        evc_CompactCue cueL;
        // These are ASSERTs because the loop below reads as many values as the table promises; a
        // wrong size would make the later comparisons meaningless.
        ASSERT_EQ( cueL.importArr( recordL.data(), int32( recordL.size() ) ), caseL.words ) << iL;
        ASSERT_EQ( cueL.size(), caseL.size );
        ASSERT_EQ( cueL.bits(), caseL.bits );
        for( uint32 vL = 0; vL < caseL.size; ++vL )
            ASSERT_EQ( cueL.value( vL ), fixtures::templateValues[ caseL.values + int32( vL ) ] ) << iL << " " << vL;
        // Import then export gives the record back, and packing the values
        // gives the same words as the oracle's bit stream.
        EXPECT_EQ( exported( cueL ), recordL ) << iL;
        // pack takes just the values, their count and their width, so the format id, the center
        // and factor and the inverse norm are set separately before the export can match.
        evc_CompactCue packedL;
        packedL.pack( fixtures::templateValues + caseL.values, caseL.size, caseL.bits );
        packedL.formatId( cueL.formatId() );
        packedL.fermi( cueL.fermiCenter(), cueL.fermiFactor() );
        packedL.invNorm( cueL.invNorm() );
        EXPECT_EQ( exported( packedL ), recordL ) << iL;
        // Export then import is the identity on the cue.
        const evc_CompactCue backL = imported( exported( packedL ) );
        // The binary stored form stands in for a field by field comparison. It can match exactly
        // because center, factor and norm were taken from an imported cue and so already lie on
        // the record's fixed-point grid; 0.3 would not.
        EXPECT_EQ( writeToString( backL, esm_IO_BINARY ), writeToString( packedL, esm_IO_BINARY ) ) << iL;
    }
}

TEST_F( CompactCueTest, RawCorrelationMatchesTheValueByValueOracle )
{
    for( const fixtures::CorrlPair& pairL : fixtures::corrlPairs )
    {
        const std::vector< uint32 > firstL = fixtureRecord( pairL.first );
        const std::vector< uint32 > secondL = fixtureRecord( pairL.second );
        // Word 7 of a record is the number of values and word 8 their width. The first record's
        // size is passed for both sides, so the two records of a pair must hold equally many
        // values, while the widths may differ.
        const uint32 sizeL = firstL[ 7 ], bits1L = firstL[ 8 ], bits2L = secondL[ 8 ];
        const std::string labelL = std::to_string( sizeL ) + " values, " + std::to_string( bits1L ) + " and " +
                                   std::to_string( bits2L ) + " bits";
        EXPECT_EQ( evc_CompactCue::rawCorrl( valuesOf( firstL ), sizeL, bits1L, valuesOf( secondL ), sizeL, bits2L ),
                   pairL.rawCorrl )
            << labelL;
        EXPECT_EQ( evc_rawCorrlValues( valuesOf( firstL ), bits1L, valuesOf( secondL ), bits2L, sizeL ), pairL.rawCorrl )
            << labelL;
        // The word-wise and the fast body take a single width for both sides, so they can be
        // compared with the table just for pairs of equal width.
        if( bits1L == bits2L )
        {
            EXPECT_EQ( evc_rawCorrlWords( valuesOf( firstL ), valuesOf( secondL ), bits1L, sizeL ), pairL.rawCorrl )
                << labelL;
            EXPECT_EQ( evc_rawCorrlFast( valuesOf( firstL ), valuesOf( secondL ), bits1L, sizeL ), pairL.rawCorrl )
                << labelL;
        }
        // The cues' similarities from the same raw value, the records' too.
        const evc_CompactCue cue1L = imported( firstL );
        const evc_CompactCue cue2L = imported( secondL );
        EXPECT_EQ( cue1L.rawSim( cue2L ), pairL.rawSim ) << labelL;
        // The score is the logistic approximation of ( s - c ) f, with s the raw similarity and c
        // and f from the table. Cue objects and records must arrive at the same float.
        const float fermiL = fermiApprox( ( pairL.rawSim - pairL.center ) * pairL.factor );
        EXPECT_EQ( cue1L.sim( cue2L ), fermiL ) << labelL;
        // With no map given, the record comparison uses the logistic one.
        EXPECT_EQ( evc_CompactCue::sim( firstL.data(), int32( firstL.size() ), secondL.data(), int32( secondL.size() ) ),
                   fermiL )
            << labelL;
        EXPECT_EQ( evc_sim( firstL.data(), int32( firstL.size() ), secondL.data(), int32( secondL.size() ) ), fermiL )
            << labelL;
        // The raw map moves -1 to 1 onto 0 to 1, so s = 0.5 gives 0.75. The record form cuts off
        // at 1: s = 1.2 would give 1.1 and is returned as 1.
        const float rawMapL = ( pairL.rawSim + 1.0f ) * 0.5f;
        EXPECT_EQ( evc_CompactCue::sim( firstL.data(), int32( firstL.size() ), secondL.data(), int32( secondL.size() ),
                                        evc_SM_RAW_SIM ),
                   rawMapL > 1.0f ? 1.0f : rawMapL )
            << labelL;
    }
}

TEST_F( CompactCueTest, SumsWrapModulo2To32 )
{
    for( const fixtures::WrapCase& caseL : fixtures::wrapCases )
    {
        // All elements of a side are equal, so the sum is the size times one product and easy to
        // check. At 16 bits, -32768 times itself counts 2^30 / 4096 = 2^18, so 8192 such values
        // reach 2^31, one more than int32 can hold.
        const std::vector< int32 > values1L( caseL.size, caseL.value1 );
        const std::vector< int32 > values2L( caseL.size, caseL.value2 );
        evc_CompactCue aL, bL;
        aL.pack( values1L.data(), caseL.size, caseL.bits1 );
        bL.pack( values2L.data(), caseL.size, caseL.bits2 );
        // data() holds the packed bits, which the correlation bodies read as 16-bit words. The
        // cues must stay alive and unchanged while these pointers are in use.
        const uint16* dataAL = reinterpret_cast< const uint16* >( aL.data().data() );
        const uint16* dataBL = reinterpret_cast< const uint16* >( bL.data().data() );
        EXPECT_EQ( evc_CompactCue::rawCorrl( dataAL, caseL.size, caseL.bits1, dataBL, caseL.size, caseL.bits2 ),
                   caseL.rawCorrl )
            << caseL.size << " " << caseL.bits1 << " " << caseL.bits2;
        EXPECT_EQ( evc_rawCorrlValues( dataAL, caseL.bits1, dataBL, caseL.bits2, caseL.size ), caseL.rawCorrl );
        if( caseL.bits1 == caseL.bits2 )
        {
            EXPECT_EQ( evc_rawCorrlWords( dataAL, dataBL, caseL.bits1, caseL.size ), caseL.rawCorrl );
        }
    }
}

TEST_F( CompactCueTest, VectorAndWordBodiesAgreeWithTheValueRuleAtEverySize )
{
    // Every size up to three vector blocks of every body (and their tails),
    // values over the whole range of each width.
    std::mt19937 randomL( 7 );
    for( uint32 bitsL : { 4u, 6u, 8u, 16u } )
    {
        // The two's complement range of the width: -8 to 7 for 4 bits, -32768 to 32767 for 16
        // bits. The lowest value matters most, as its square is the largest product.
        std::uniform_int_distribution< int32 > valueL( -( 1 << ( bitsL - 1 ) ), ( 1 << ( bitsL - 1 ) ) - 1 );
        // Size 0 is included. An empty vector may return a null data pointer, so pack and the
        // correlations must not read through it then.
        for( uint32 sizeL = 0; sizeL <= 200; ++sizeL )
        {
            std::vector< int32 > aL( sizeL ), bL( sizeL );
            for( uint32 iL = 0; iL < sizeL; ++iL )
            {
                aL[ iL ] = valueL( randomL );
                bL[ iL ] = valueL( randomL );
            }
            evc_CompactCue cueAL, cueBL;
            cueAL.pack( aL.data(), sizeL, bitsL );
            cueBL.pack( bL.data(), sizeL, bitsL );
            const uint16* xL = reinterpret_cast< const uint16* >( cueAL.data().data() );
            const uint16* yL = reinterpret_cast< const uint16* >( cueBL.data().data() );
            // The value by value body takes the role of the reference here; the two tests above
            // compare it with the tables.
            const int32 expectedL = evc_rawCorrlValues( xL, bitsL, yL, bitsL, sizeL );
            // ASSERT stops at the first wrong size, which is also the smallest one at that width
            // and thus the easiest to look into.
            ASSERT_EQ( evc_rawCorrlWords( xL, yL, bitsL, sizeL ), expectedL ) << bitsL << " bits, " << sizeL;
            ASSERT_EQ( evc_rawCorrlFast( xL, yL, bitsL, sizeL ), expectedL ) << bitsL << " bits, " << sizeL;
        }
    }
}

TEST_F( CompactCueTest, TheRecordRulesByHand )
{
    // 128 values of 4 bits: 11 + 16 words, 108 bytes.
    std::vector< int32 > valuesL( 128 );
    // Runs through all sixteen 4-bit values, -8 to 7, eight times.
    for( int32 iL = 0; iL < 128; ++iL ) valuesL[ size_t( iL ) ] = iL % 16 - 8;
    evc_CompactCue cueL;
    cueL.pack( valuesL.data(), 128, 4 );
    cueL.formatId( 5 );
    cueL.fermi( 0.3f, 12.5f );
    cueL.invNorm( 0.25f );
    // A record has 11 words plus the whole 32-bit words filled by the values: 128 * 4 / 32 = 16
    // here. Three values of 5 bits fill no whole word and give 11, two of 16 bits give 12.
    EXPECT_EQ( cueL.exportSize(), 27 );
    const std::vector< uint32 > recordL = exported( cueL );
    uint32 sumL = 0;
    for( uint32 wordL : recordL ) sumL += wordL;
    EXPECT_EQ( sumL, 0xFFFFFFFFu );
    // The header is the length in bytes, the class id, the export format, the format id, center
    // and factor times 65536, the inverse norm times 2^32, the number of values and their width.
    // 0.3 * 65536 = 19660.8 is cut to 19660, and 12.5 gives 819200 exactly.
    const uint32 headL[] = { 108, 0x15010, 0, 5, 19660, 819200, 0x40000000, 128, 4 };
    for( int32 iL = 0; iL < 9; ++iL ) EXPECT_EQ( recordL[ size_t( iL ) ], headL[ iL ] ) << iL;
    // Values 0 and 1 are -8 and -7: nibbles 8 and 9, then -6 (10), -5 (11).
    EXPECT_EQ( recordL[ 10 ] & 0xFFFFu, 0xBA98u );
    // This check gets no size, so it has to take the length from word 0; the buffer must really
    // hold that many bytes.
    EXPECT_TRUE( evc_templateChecksumOk( recordL.data() ) );
    const evc_CompactCue backL = imported( recordL );
    EXPECT_EQ( backL.formatId(), 5 );
    // The center comes back as 19660 / 65536, about 0.299988, hence the tolerance of one step.
    // 12.5 and 0.25 have exact fixed-point forms and are compared with equality.
    EXPECT_NEAR( backL.fermiCenter(), 0.3f, 1.0 / 65536 );
    EXPECT_EQ( backL.fermiFactor(), 12.5f );
    EXPECT_EQ( backL.invNorm(), 0.25f );
    EXPECT_EQ( backL.size(), 128u );
    EXPECT_EQ( backL.bits(), 4u );
    for( uint32 iL = 0; iL < 128; ++iL ) EXPECT_EQ( backL.value( iL ), valuesL[ iL ] );

    // The default cue: no values, 16 bits, factor 20, inverse norm 1.0.
    EXPECT_EQ( exported( evc_CompactCue() ),
               ( std::vector< uint32 >{ 44, 0x15010, 0, 0, 0, 0x140000, 0xFFFFFFFF, 0, 16, 0xFFEAAFB4, 0 } ) );

    // The Part's two correlations.
    const int32 sixteenL[] = { 16384 };
    const int32 fourL[] = { 7, -8 };
    evc_CompactCue aL, bL;
    aL.pack( sixteenL, 1, 16 );
    // 16384 squared is 2^28, and the correlation divides by 4096, which leaves 65536.
    EXPECT_EQ( evc_CompactCue::rawCorrl( reinterpret_cast< const uint16* >( aL.data().data() ), 1, 16,
                                         reinterpret_cast< const uint16* >( aL.data().data() ), 1, 16 ),
               65536 );
    // Narrow values are first widened to 16 bits: 7 becomes 28672 and -8 becomes -32768. Their
    // product, -939524096, over 4096 is -229376. Thus results of different widths share one scale.
    aL.pack( fourL, 1, 4 );
    bL.pack( fourL + 1, 1, 4 );
    EXPECT_EQ( evc_CompactCue::rawCorrl( reinterpret_cast< const uint16* >( aL.data().data() ), 1, 4,
                                         reinterpret_cast< const uint16* >( bL.data().data() ), 1, 4 ),
               -229376 );
    // The sizes, 1 and 2, are the sole difference from the accepted call above.
    EXPECT_EQ( errorText( [ & ] {
                   evc_CompactCue::rawCorrl( reinterpret_cast< const uint16* >( aL.data().data() ), 1, 4,
                                             reinterpret_cast< const uint16* >( bL.data().data() ), 2, 4 );
               } ),
               "ert_Error int32 evc_CompactCue::rawCorrl( const uint16* data1A, uint32 size1A, uint32 bits1A, const "
               "uint16* data2A, uint32 size2A, uint32 bits2A ):\nComparing cues of different sizes is currently not "
               "supported\n" );
    // Widths outside 1 to 16 would make the widening shift undefined.
    for( uint32 bitsL : { 0u, 17u } )
        EXPECT_NE( errorText( [ & ] {
                       evc_CompactCue::rawCorrl( reinterpret_cast< const uint16* >( aL.data().data() ), 1, bitsL,
                                                 reinterpret_cast< const uint16* >( bL.data().data() ), 1, 4 );
                   } ).find( "widths must lie in 1 to 16" ),
                   std::string::npos );
}

TEST_F( CompactCueTest, FixedPointWordsSaturate )
{
    const float nanL = std::numeric_limits< float >::quiet_NaN();
    const float infL = std::numeric_limits< float >::infinity();
    struct Case
    {
        // Used as center, factor and inverse norm at once, so one row covers both fixed-point
        // formats.
        float value;
        // Signed, in steps of 1 / 65536: -0.5 is -32768, stored as 0xFFFF8000. 1e6 * 65536 exceeds
        // int32 and stops at 0x7FFFFFFF.
        uint32 fermi; // words 4 and 5
        // Unsigned, in steps of 2^-32, so negative values end at 0. 1e-10 is less than half a step
        // and gives 0.
        uint32 norm;  // word 6
    };
    // Converting a float that does not fit, or a NaN, to an integer is undefined in C++, so limits
    // and NaN have to be handled before the cast. NaN becomes 0 in both formats.
    const Case casesL[] = {
        { 1.0f, 0x10000, 0xFFFFFFFF }, // 2^32 does not fit
        { 0.5f, 0x8000, 0x80000000 },
        { 2.0f, 0x20000, 0xFFFFFFFF },
        { -0.5f, 0xFFFF8000, 0 },
        { -1.5f, 0xFFFE8000, 0 },
        { 1e-10f, 0, 0 },
        { 1e6f, 0x7FFFFFFF, 0xFFFFFFFF },
        { -1e6f, 0x80000000, 0 },
        { infL, 0x7FFFFFFF, 0xFFFFFFFF },
        { -infL, 0x80000000, 0 },
        { nanL, 0, 0 },
    };
    for( const Case& caseL : casesL )
    {
        evc_CompactCue cueL;
        cueL.fermi( caseL.value, caseL.value );
        cueL.invNorm( caseL.value );
        const std::vector< uint32 > recordL = exported( cueL );
        EXPECT_EQ( recordL[ 4 ], caseL.fermi ) << caseL.value;
        EXPECT_EQ( recordL[ 5 ], caseL.fermi ) << caseL.value;
        EXPECT_EQ( recordL[ 6 ], caseL.norm ) << caseL.value;
    }
}

TEST_F( CompactCueTest, ImportChecksInOrderAndLeavesTheCueAlone )
{
    evc_CompactCue sourceL;
    const int32 valuesL[] = { 1, -2, 3 };
    sourceL.pack( valuesL, 3, 5 );
    const std::vector< uint32 > goodL = exported( sourceL );
    // The cases below write to words up to 10 and pass 11 as the size, so they rely on this
    // length.
    ASSERT_EQ( goodL.size(), 11u );
    struct Case
    {
        const char* what;
        // Index of the record word to overwrite before the import.
        int32 word; // -1: none changed
        uint32 value;
        // A row that aims at a check behind the checksum has to be sealed, or it would stop at the
        // checksum error. Unsealed rows test the checksum itself.
        bool sealed; // checksum made right again
        // The size told to importArr; the vector itself keeps its 11 words.
        int32 arrSize;
        const char* error;
        // A second change for the last row, which needs size and width altered together.
        uint32 bits = 5; // word 8
    };
    // The length is in bytes, so 40 means ten words, one too few. The size 4 row would still fit
    // its record, 20 bits in one word, so nothing but the checksum gives it away.
    const Case casesL[] = {
        { "longer than the buffer", -1, 0, true, 10, "Corrupt data" },
        { "shorter than 11 words", 0, 40, true, 11, "Corrupt data" },
        { "a changed value word", 10, 7, false, 11, "Checksum error" },
        { "a changed size", 7, 4, false, 11, "Checksum error" },
        { "another class", 1, 0x15006, true, 11, "Format Error (Different object associated)" },
        { "another export format", 2, 1, true, 11, "Format Error (Unsupported export format number)" },
        { "bits 0", 8, 0, true, 11, "Corrupt data" },
        { "bits 17", 8, 17, true, 11, "Corrupt data" },
        { "values beyond the record", 7, 100, true, 11, "Corrupt data" },
        // 2^28 values of 16 bits are 2^32 bits: 0 in 32-bit arithmetic.
        { "size times bits beyond 32 bits", 7, 0x10000000, true, 11, "Corrupt data", 16 },
    };
    for( const Case& caseL : casesL )
    {
        std::vector< uint32 > recordL = goodL;
        if( caseL.bits != 5 ) recordL[ 8 ] = caseL.bits;
        if( caseL.word >= 0 ) recordL[ size_t( caseL.word ) ] = caseL.value;
        // Sealing comes after both edits, since a change made later would spoil the sum again.
        if( caseL.sealed ) seal( recordL );
        evc_CompactCue targetL;
        const int32 kept[] = { 9, 9 };
        // The target starts with values and a width that differ from the record's, so a partly
        // done import would show in the snapshot compared below.
        targetL.pack( kept, 2, 7 );
        const std::string beforeL = writeToString( targetL, esm_IO_BINARY );
        EXPECT_EQ( errorText( [ & ] { targetL.importArr( recordL.data(), caseL.arrSize ); } ),
                   std::string( importError ) + caseL.error )
            << caseL.what;
        EXPECT_EQ( writeToString( targetL, esm_IO_BINARY ), beforeL ) << caseL.what;
    }
    evc_CompactCue targetL;
    // A null record with a plausible size is refused as corrupt and must not be read.
    EXPECT_EQ( errorText( [ & ] { targetL.importArr( nullptr, 11 ); } ), std::string( importError ) + "Corrupt data" );
    // Any word changed, the length word too, breaks the checksum.
    for( size_t wordL = 0; wordL < goodL.size(); ++wordL )
    {
        std::vector< uint32 > recordL = goodL;
        // Flipping the lowest bit shifts the sum by one, so it can no longer be 0xFFFFFFFF. For
        // word 0 the length goes from 44 to 45 bytes, and the error is still the checksum, not
        // corrupt data.
        recordL[ wordL ] ^= 1;
        EXPECT_EQ( errorText( [ & ] { targetL.importArr( recordL.data(), 11 ); } ),
                   std::string( importError ) + "Checksum error" )
            << wordL;
    }
    // The target that refused all those records still accepts the good one and returns the words
    // it used.
    EXPECT_EQ( targetL.importArr( goodL.data(), 11 ), 11 );
}

TEST_F( CompactCueTest, RecordSimilarityChecksBeforeItReads )
{
    evc_CompactCue sourceL;
    const int32 valuesL[] = { 1, -2, 3 };
    sourceL.pack( valuesL, 3, 5 );
    const std::vector< uint32 > goodL = exported( sourceL );
    struct Case
    {
        const char* what;
        int32 word;
        uint32 value;
        int32 arrSize;
        const char* error;
        uint32 bits = 5; // word 8
    };
    // Nothing is sealed here although words change, and no row expects a checksum error: the
    // comparison of records checks their layout and format but not their sum. A caller who needs
    // the sum verified has to do so beforehand.
    const Case casesL[] = {
        { "a size argument below the record's length", -1, 0, 10, "Corrupt cue data" },
        { "shorter than 11 words", 0, 40, 11, "Corrupt cue data" },
        { "bits 0", 8, 0, 11, "Corrupt cue data" },
        { "bits 17", 8, 17, 11, "Corrupt cue data" },
        { "values beyond the record", 7, 100, 11, "Corrupt cue data" },
        { "size times bits beyond 32 bits", 7, 0x10000000, 11, "Corrupt cue data", 16 },
        { "another format id", 3, 8, 11, "Cues are not comparable" },
        { "another size", 7, 2, 11, "" },
    };
    for( const Case& caseL : casesL )
    {
        std::vector< uint32 > recordL = goodL;
        if( caseL.bits != 5 ) recordL[ 8 ] = caseL.bits;
        if( caseL.word >= 0 ) recordL[ size_t( caseL.word ) ] = caseL.value;
        const std::string errorL = errorText( [ & ] { evc_CompactCue::sim( goodL.data(), 11, recordL.data(), caseL.arrSize ); } );
        // An empty text marks the row that passes the record checks: two values of 5 bits fit the
        // record. The refusal then comes from the correlation, with its own message.
        if( caseL.error[ 0 ] == 0 )
        {
            EXPECT_NE( errorL.find( "Comparing cues of different sizes" ), std::string::npos );
        }
        else
        {
            EXPECT_EQ( errorL, std::string( recordSimError ) + caseL.error ) << caseL.what;
        }
        // Swapping the arguments must give the same text, so both records go through the same
        // checks.
        EXPECT_EQ( errorText( [ & ] { evc_CompactCue::sim( recordL.data(), caseL.arrSize, goodL.data(), 11 ); } ),
                   errorL )
            << caseL.what;
    }
    EXPECT_EQ( errorText( [ & ] { evc_CompactCue::sim( nullptr, 11, goodL.data(), 11 ); } ),
               std::string( recordSimError ) + "Corrupt cue data" );
}

TEST_F( CompactCueTest, MeanFermiValuesOfRecordsDoNotOverflow )
{
    // Both centers at the top of int32: their mean is 32768, not the -2 of
    // a wrapped int32 sum. s = 1, so ( s - c ) f is far below the
    // segments.
    evc_CompactCue cueL;
    const int32 valuesL[] = { 127 };
    cueL.pack( valuesL, 1, 8 );
    // Chosen to make s about 1: one 8-bit value of 127 correlates with itself to 16 * 127 * 127 =
    // 258064, and s is that times the squared inverse norm times 4096.
    cueL.invNorm( 1.0f / std::sqrt( 16.0f * 127.0f * 127.0f * 4096.0f ) );
    std::vector< uint32 > recordL = exported( cueL );
    // Undoes the raw map ( s + 1 ) / 2 to get back s as the records yield it, with their rounded
    // inverse norm.
    const float rawL = evc_CompactCue::sim( recordL.data(), 11, recordL.data(), 11, evc_SM_RAW_SIM ) * 2.0f - 1.0f;
    // The record is changed in place without sealing, which the comparison accepts.
    recordL[ 4 ] = 0x7FFFFFFF;
    // A double holds the sum 4294967294 exactly. As a float it rounds to 2^32, and dividing by
    // 65536 and by 2 gives 32768.
    const float centerL = float( 2.0 * 2147483647.0 ) / 65536.0f / 2.0f;
    EXPECT_EQ( evc_CompactCue::sim( recordL.data(), 11, recordL.data(), 11 ),
               fermiApprox( ( rawL - centerL ) * 20.0f ) );
    // Pins the lower end of fermiApprox as a number: ( 1 - 32768 ) * 20 is about -655340, where
    // the approximation has gone flat at 1e-5.
    EXPECT_EQ( evc_CompactCue::sim( recordL.data(), 11, recordL.data(), 11 ), 1e-5f );
    recordL[ 4 ] = 0;
    recordL[ 5 ] = 0x80000000; // factors of -32768
    // With both factors at the bottom of int32, a wrapped sum would be 0 and the score about one
    // half. The correct mean is -32768, which is applied to s alone as the center is 0.
    EXPECT_EQ( evc_CompactCue::sim( recordL.data(), 11, recordL.data(), 11 ), fermiApprox( rawL * -32768.0f ) );
}

TEST_F( CompactCueTest, ExportChecksTheBuffer )
{
    evc_CompactCue cueL;
    const int32 valuesL[] = { 1, 2 };
    cueL.pack( valuesL, 2, 16 );
    // 2 values of 16 bits: 12 words.
    std::vector< uint32 > bufferL( 12, 0x12345678u );
    // Both calls offer 11 words where 12 are needed, so the size has to be refused before the
    // pointer is used, null or not. The cast gives the two list entries one type.
    for( uint32* arrL : { bufferL.data(), static_cast< uint32* >( nullptr ) } )
        EXPECT_EQ( errorText( [ & ] { cueL.exportArr( arrL, 11 ); } ),
                   "ert_Error int32 evc_CompactCue::exportArr( uint32* arrA, int32 arrSizeA ) const:\nbuffer too small" );
    // The fill pattern is still there, so a refused export wrote nothing, not even the header.
    EXPECT_EQ( bufferL, std::vector< uint32 >( 12, 0x12345678u ) );
    EXPECT_EQ( cueL.exportArr( bufferL.data(), 12 ), 12 );
}

TEST_F( CompactCueTest, StoredForms )
{
    evc_CompactCue cueL;
    const int32 valuesL[] = { 1, -2, 3 };
    cueL.pack( valuesL, 3, 4 );
    cueL.formatId( 3 );
    cueL.fermi( 0.5f, 20.0f );
    // Three values of 4 bits need 12 bits, but the data holds two 16-bit words, as much as the one
    // 32-bit value word of the record.
    EXPECT_EQ( cueL.data().size(), 2 );
    // The first value sits in the lowest bits: 1 is 1, -2 is E and 3 is 3 as nibbles, read from
    // the right, with zeros above.
    EXPECT_EQ( uint16( cueL.data()[ 0 ] ), 0x03E1 );
    // The data array's own text is produced by its writer, so this test fixes the cue's fields
    // without repeating the layout of the array.
    const std::string dataTextL = writeToString( cueL.data(), esm_IO_ASCII );
    EXPECT_EQ( writeToString( cueL, esm_IO_ASCII ),
               "evc_CompactCue 1.02\nformat id = 3\nfermi center = 0.5\nfermi factor = 20\nsize =     3\nbits =     "
               "4\ninv norm = 1\ndata arr = " +
                   dataTextL + "\n" );
    // The stored form keeps center, factor and inverse norm as floats, unlike the exported record
    // with its fixed-point words. The field order must match the text form above.
    EXPECT_EQ( writeToString( cueL, esm_IO_BINARY ), header( 0x15010 ) + le( int32( 102 ) ) + le( int32( 3 ) ) +
                                                          le( 0.5f ) + le( 20.0f ) + le( int32( 3 ) ) +
                                                          le( int32( 4 ) ) + le( 1.0f ) +
                                                          writeToString( cueL.data(), esm_IO_BINARY ) );
    for( esm_IOType ioTypeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        evc_CompactCue backL;
        readInto( backL, writeToString( cueL, ioTypeL ), ioTypeL );
        EXPECT_EQ( exported( backL ), exported( cueL ) );
    }
    // Bits outside 1 to 16 and data too short for the values are refused,
    // the cue unchanged.
    const char* readError = "ert_Error esm_InStream& evc_CompactCue::read( esm_InStream& inA ):\n";
    // Both broken texts reuse the data array of the good cue, two words, and differ from a valid
    // one in the size or the width.
    const std::string shortDataL = "evc_CompactCue 1.02\nformat id = 0\nfermi center = 0\nfermi factor = 20\nsize = "
                                   "10\nbits = 16\ninv norm = 1\ndata arr = " +
                                   dataTextL;
    const std::string badBitsL = "evc_CompactCue 1.02\nformat id = 0\nfermi center = 0\nfermi factor = 20\nsize = "
                                 "1\nbits = 17\ninv norm = 1\ndata arr = " +
                                 dataTextL;
    evc_CompactCue targetL = cueL;
    EXPECT_EQ( errorText( [ & ] { readInto( targetL, shortDataL, esm_IO_ASCII ); } ),
               std::string( readError ) + "10 values of 16 bits need 10 data words, the data array holds 2" );
    EXPECT_EQ( errorText( [ & ] { readInto( targetL, badBitsL, esm_IO_ASCII ); } ),
               std::string( readError ) + "bits per value must lie in 1 to 16, not 17" );
    EXPECT_EQ( exported( targetL ), exported( cueL ) );
    // The text ends after its first field, yet the error is about the version: a newer version is
    // refused before the remaining fields are missed.
    EXPECT_NE( errorText( [ & ] {
                   readInto( targetL, "evc_CompactCue 1.03\nformat id = 0\n", esm_IO_ASCII );
               } ).find( "is newer than version number '102' of class" ),
               std::string::npos );
    // A freed cue has no values left to read.
    targetL.free();
    EXPECT_EQ( targetL.size(), 0u );
    // With no values left, the ten header words and one value word remain.
    EXPECT_EQ( targetL.exportSize(), 11 );
}

TEST_F( CompactCueTest, SimilarityMaps )
{
    struct Case
    {
        evc_SimMapType type;
        const char* name;
    };
    const Case casesL[] = { { evc_SM_RAW_SIM, "evc_SM_RAW_SIM" },
                            { evc_SM_STD_FERMI_SIM, "evc_SM_STD_FERMI_SIM" },
                            { evc_SM_SOFT_FERMI_SIM, "evc_SM_SOFT_FERMI_SIM" } };
    for( const Case& caseL : casesL )
    {
        EXPECT_STREQ( evc_name( caseL.type ), caseL.name );
        EXPECT_EQ( evc_simMapType( caseL.name ), caseL.type );
    }
    // Naming an unknown map is an error, whereas evc_mapSim below answers it with 0.
    EXPECT_EQ( errorText( [] { evc_name( evc_SimMapType( 3 ) ); } ),
               "ert_Error const char* evc_name( evc_SimMapType typeA ): unhandled type value '3'" );
    EXPECT_EQ( errorText( [] { evc_simMapType( "evc_SM_NONE" ); } ),
               "ert_Error evc_SimMapType evc_simMapType( const char* nameA ): could not parse 'evc_SM_NONE'" );
    // s = 0.5, c = 0.25, f = 4: ( s - c ) f = 1.
    EXPECT_EQ( evc_mapSim( evc_SM_RAW_SIM, 0.5f, 0.25f, 4.0f ), 0.75f );
    // The approximation is compared with itself here; the last line of the test ties it to the
    // true logistic value at 1, within 0.001.
    EXPECT_EQ( evc_mapSim( evc_SM_STD_FERMI_SIM, 0.5f, 0.25f, 4.0f ), fermiApprox( 1.0f ) );
    // The soft map mixes a tenth of the raw map with nine tenths of the logistic one: 1.5 * 0.05 +
    // 0.9 * 0.731 is about 0.733. It therefore still rises where the logistic curve is flat.
    EXPECT_EQ( evc_mapSim( evc_SM_SOFT_FERMI_SIM, 0.5f, 0.25f, 4.0f ), 1.5f * 0.05f + 0.9f * fermiApprox( 1.0f ) );
    EXPECT_EQ( evc_mapSim( evc_SimMapType( 7 ), 0.5f, 0.25f, 4.0f ), 0.0f );
    EXPECT_NEAR( fermiApprox( 1.0f ), 0.731059f, 1e-3 );
}

TEST_F( CompactCueTest, ObjectAndRelatorSimilarities )
{
    // One vector against itself at two norms: s = raw inv^2 4096.
    const int32 valuesL[] = { 100, -50, 25, 7 };
    evc_CompactCue aL;
    aL.pack( valuesL, 4, 8 );
    aL.fermi( 0.5f, 10.0f );
    // raw = 16 ( 10000 + 2500 + 625 + 49 ) = 210784.
    const float invL = 1.0f / std::sqrt( 210784.0f * 4096.0f );
    // With this inverse norm the vector compared with itself gets s = 1, apart from rounding.
    aL.invNorm( invL );
    // Float products depend on the order of the factors in their last bits, and the next line asks
    // for equality, so reordering this expression could break the test.
    const float rawL = 210784.0f * invL * invL * 4096.0f;
    EXPECT_EQ( aL.rawSim( aL ), rawL );
    EXPECT_NEAR( rawL, 1.0f, 1e-5 );
    EXPECT_EQ( aL.sim( aL ), fermiApprox( ( rawL - 0.5f ) * 10.0f ) );
    const std::vector< uint32 > recordL = exported( aL );
    const int32 wordsL = int32( recordL.size() );
    EXPECT_EQ( wordsL, 12 );
    const float fromRecordL = evc_CompactCue::sim( recordL.data(), wordsL, recordL.data(), wordsL, evc_SM_RAW_SIM );
    // In the record the inverse norm becomes a whole number of about 146000 steps of 2^-32, so s
    // is a little off and a tolerance is needed.
    EXPECT_NEAR( fromRecordL, 1.0f, 1e-5 );

    // The relator maps and clamps; the cue's own similarity does not clamp
    // (its logistic map stays inside anyway).
    evc_CompactCue strongL = aL;
    strongL.invNorm( 2.0f * invL ); // s = 2 against a
    for( evc_SimMapType mapL : { evc_SM_RAW_SIM, evc_SM_STD_FERMI_SIM, evc_SM_SOFT_FERMI_SIM } )
    {
        const evc_CompactCueRelator relatorL( mapL );
        const float sL = strongL.rawSim( aL );
        const float mappedL = evc_mapSim( mapL, sL, 0.5f, 10.0f );
        // The clamp matters for s = 2: the raw map gives 1.5 and the soft one about 1.05, and both
        // come out as 1.
        EXPECT_EQ( relatorL.sim( strongL, aL ), mappedL > 1.0f ? 1.0f : mappedL ) << evc_name( mapL );
        const std::vector< uint32 > strongRecordL = exported( strongL );
        // For records the relator must agree with the static comparison when that is given the
        // same map.
        EXPECT_EQ( relatorL.sim( strongRecordL.data(), wordsL, recordL.data(), wordsL ),
                   evc_CompactCue::sim( strongRecordL.data(), wordsL, recordL.data(), wordsL, mapL ) );
    }
    EXPECT_EQ( evc_CompactCueRelator( evc_SM_RAW_SIM ).sim( strongL, aL ), 1.0f );
    evc_CompactCue negativeL = strongL;
    const int32 negatedL[] = { -100, 50, -25, -7 };
    // Negating the values makes s fall below -1, so ( s + 1 ) / 2 is negative and the relator
    // raises it to 0.
    negativeL.pack( negatedL, 4, 8 );
    EXPECT_EQ( evc_CompactCueRelator( evc_SM_RAW_SIM ).sim( negativeL, aL ), 0.0f );

    // Shared ending of the messages about cues that cannot be compared, both from the cue and from
    // the relator.
    const char* hintL = "\nThe templates were probably generated by incompatible converter modules";
    const evc_FloatCue floatL;
    EXPECT_EQ( errorText( [ & ] { aL.sim( floatL ); } ),
               std::string( "ert_Error float evc_CompactCue::sim( const evc_Cue& cueA ) const:\ncannot compare with "
                            "evc_FloatCue" ) +
                   hintL );
    evc_CompactCue otherFormatL = aL;
    otherFormatL.formatId( 2 );
    EXPECT_EQ( errorText( [ & ] { aL.sim( otherFormatL ); } ),
               std::string( "ert_Error float evc_CompactCue::sim( const evc_Cue& cueA ) const:\nCues have incompatible "
                            "formats" ) +
                   hintL );
    // The relator names the class of the cue it cannot handle, here its first argument.
    EXPECT_EQ( errorText( [ & ] { evc_CompactCueRelator().sim( floatL, aL ); } ),
               std::string( "ert_Error float evc_CompactCueRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) "
                            "const:\ncannot compare evc_FloatCue" ) +
                   hintL );
    // The cast reaches the assignment from a base object, which checks the class at run time.
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( aL ) = floatL; } ),
               "ert_Error ebs_Object& evc_CompactCue::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'evc_FloatCue&' into 'evc_CompactCue&'" );
}

TEST_F( CompactCueTest, RelatorStoredFormsAndConsistencyOfRealRecords )
{
    evc_CompactCueRelator relatorL( evc_SM_RAW_SIM );
    EXPECT_EQ( writeToString( relatorL, esm_IO_ASCII ), "evc_CompactCueRelator 1.00\nsim map = evc_SM_RAW_SIM\n" );
    // The text form stores the map by name, the binary form by number, with 0 for the raw map.
    // Renumbering the enum would change the meaning of binary data already stored.
    EXPECT_EQ( writeToString( relatorL, esm_IO_BINARY ), header( 0x15011 ) + le( int32( 100 ) ) + le( int32( 0 ) ) );
    evc_CompactCueRelator backL;
    EXPECT_EQ( backL.map(), evc_SM_STD_FERMI_SIM );
    readInto( backL, "evc_CompactCueRelator 1.00\nsim map = evc_SM_SOFT_FERMI_SIM\n", esm_IO_ASCII );
    EXPECT_EQ( backL.map(), evc_SM_SOFT_FERMI_SIM );
    readInto( backL, writeToString( relatorL, esm_IO_BINARY ), esm_IO_BINARY );
    EXPECT_EQ( backL.map(), evc_SM_RAW_SIM );
    EXPECT_EQ( errorText( [ & ] { readInto( backL, "evc_CompactCueRelator 1.00\nsim map = raw\n", esm_IO_ASCII ); } ),
               "ert_Error evc_SimMapType evc_simMapType( const char* nameA ): could not parse 'raw'" );
    evc_CompactCueRelator copyL;
    copyL = relatorL;
    EXPECT_EQ( copyL.map(), evc_SM_RAW_SIM );

    // A template of 512 values of 8 bits has 139 words; one of 128 values of
    // 16 bits 75, too short to pass for a template.
    std::vector< int32 > valuesL( 512, 3 );
    for( const auto& [ sizeL, bitsL, consistent ] :
         { std::tuple{ 512u, 8u, true }, std::tuple{ 128u, 16u, false } } )
    {
        evc_CompactCue cueL;
        cueL.pack( valuesL.data(), sizeL, bitsL );
        std::vector< uint32 > recordL = exported( cueL );
        ebs_String reportL;
        EXPECT_EQ( relatorL.isConsistent( recordL.data(), &reportL ), consistent ) << sizeL;
        // checkTemplate looks at less than isConsistent: it accepts the 75-word record that the
        // line above may reject for its length.
        EXPECT_EQ( relatorL.checkTemplate( recordL.data(), int32( recordL.size() ) ), 0 );
        // Word 12 lies among the packed values of both records, so the header stays intact and the
        // sum alone is wrong.
        recordL[ 12 ] ^= 1;
        EXPECT_EQ( relatorL.checkTemplate( recordL.data(), int32( recordL.size() ) ), 10 );
        EXPECT_FALSE( relatorL.isConsistent( recordL.data(), &reportL ) );
        // The short record is reported for its size even though its checksum is wrong too, so the
        // size is judged first.
        EXPECT_STREQ( reportL.cStr(), consistent ? "Suspect corruption: Checksum test failed\n"
                                                 : "Suspect corruption: Template header contains incorrect size value.\n" );
    }
}
