/*
 * Checks how an evc_Relator judges template records and how its library's classes are registered.
 * The records are word arrays whose first word is the length in bytes and whose last word settles
 * the checksum; they go through the checks with and without a known word count. checkTemplate
 * answers 0 for a sound record and 10 for a failed one, while isConsistent also tests the length
 * and can fill a report. The fixture initialises the registry first, because the tests look up
 * class rows and create objects by id.
 */
#include "VisualCue/Relator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Basic/ClassRegistry.h"
#include "Basic/ObjectPtr.h"
#include "Basic/String.h"
#include "Image/ClassRegistry.h"
#include "VisualCue/Cue.h"
#include "support/ErrorText.h"

namespace
{

class RelatorTest : public ::testing::Test
{
protected:
    // Runs again before each test, so evc_init has to bear repeated calls within one process.
    void SetUp() override { evc_init(); }
};

// A record of wordsA words whose first word is firstA and whose checksum
// (the last word) makes the words sum to 0xFFFFFFFF, or miss by one.
std::vector< uint32 > record( int32 wordsA, uint32 firstA, bool soundA = true )
{
    // wordsA must be at least 2: with a single word the checksum written at the end would
    // overwrite firstA.
    std::vector< uint32 > wordsL( size_t( wordsA ), 0u );
    wordsL[ 0 ] = firstA;
    // The product is unsigned and wraps modulo 2^32, which gives varied words that are the same on
    // each run. The loop stops one short of the end to leave the last word for the checksum.
    for( int32 iL = 1; iL + 1 < wordsA; ++iL ) wordsL[ size_t( iL ) ] = uint32( iL * 2654435761u );
    uint32 sumL = 0;
    for( int32 iL = 0; iL + 1 < wordsA; ++iL ) sumL += wordsL[ size_t( iL ) ];
    // With wordsA = 4 and firstA = 16 the first three words are 16, 2654435761 and 1013904226.
    // They sum to 3668340003, so the last becomes 626627292. An unsound record gets one less and
    // sums to 0xFFFFFFFE.
    wordsL.back() = 0xFFFFFFFFu - sumL - ( soundA ? 0u : 1u );
    return wordsL;
}

const char* sizeReport = "Suspect corruption: Template header contains incorrect size value.\n";
const char* checksumReport = "Suspect corruption: Checksum test failed\n";

} // namespace

TEST_F( RelatorTest, ChecksumAndConsistency )
{
    struct Case
    {
        int32 words;
        uint32 first;
        bool sound;
        int32 check;
        const char* report; // null: consistent
    };
    // In each case first is four times words, so a size report comes from the length being out of
    // range and not from a length that disagrees with the array. 128 and 32768 words are accepted;
    // 127 and 32769 lie just outside.
    const Case casesL[] = {
        { 4, 16, true, 0, sizeReport },        // passes the checksum, too short to be a template
        { 127, 508, true, 0, sizeReport },     //
        { 128, 512, true, 0, nullptr },        //
        { 128, 512, false, 10, checksumReport },
        { 32768, 131072, true, 0, nullptr },   //
        { 32769, 131076, true, 0, sizeReport }, // beyond the template size, still below the checksum's bound
    };
    const evc_Relator relatorL;
    for( const Case& caseL : casesL )
    {
        const std::vector< uint32 > recordL = record( caseL.words, caseL.first, caseL.sound );
        EXPECT_EQ( relatorL.checkTemplate( recordL.data() ), caseL.check ) << caseL.words;
        // The count is in words, not bytes, and matches the record exactly here, so both overloads
        // must agree.
        EXPECT_EQ( relatorL.checkTemplate( recordL.data(), caseL.words ), caseL.check ) << caseL.words;
        // The preset text shows whether the report is written: it must survive a consistent record
        // and be replaced, not extended, on a failure.
        ebs_String reportL( "earlier text" );
        EXPECT_EQ( relatorL.isConsistent( recordL.data(), &reportL ), caseL.report == nullptr ) << caseL.words;
        EXPECT_STREQ( reportL.cStr(), caseL.report == nullptr ? "earlier text" : caseL.report ) << caseL.words;
        // The report is optional, and leaving it out must not change the verdict.
        EXPECT_EQ( relatorL.isConsistent( recordL.data(), nullptr ), caseL.report == nullptr );
    }
    ebs_String reportL;
    EXPECT_FALSE( relatorL.isConsistent( nullptr, &reportL ) );
    EXPECT_STREQ( reportL.cStr(), "Template pointer is NULL\n" );
    EXPECT_EQ( relatorL.checkTemplate( nullptr ), 10 );
    EXPECT_FALSE( evc_templateChecksumOk( nullptr ) );
    // 0x10000 words or more fail without being summed.
    const std::vector< uint32 > longL = record( 0x10000, 0x40000 );
    EXPECT_FALSE( evc_templateChecksumOk( longL.data() ) );
}

TEST_F( RelatorTest, CheckTemplateWithASizeNeverReadsPastIt )
{
    // A sound 8-word record in a buffer the caller says holds 5 words: the
    // record's own length is not trusted beyond the buffer.
    const std::vector< uint32 > recordL = record( 8, 32 );
    const evc_Relator relatorL;
    // Passes with the true length, so the failures that follow come from the smaller bound alone.
    EXPECT_EQ( relatorL.checkTemplate( recordL.data(), 8 ), 0 );
    EXPECT_EQ( relatorL.checkTemplate( recordL.data(), 5 ), 10 );
    // A bound of zero words leaves not even the length word to read.
    EXPECT_EQ( relatorL.checkTemplate( recordL.data(), 0 ), 10 );
}

TEST_F( RelatorTest, DefaultsAndRecordComparison )
{
    const evc_Relator relatorL;
    EXPECT_TRUE( relatorL.acceptsFirst( ebs_classRow( evc_ID_CUE_IMAGE ) ) );
    EXPECT_TRUE( relatorL.acceptsSecond( ebs_classRow( evc_ID_CUE ) ) );
    EXPECT_FALSE( relatorL.acceptsFirst( ebs_classRow( evc_ID_RELATOR ) ) );
    EXPECT_EQ( relatorL.spareZero1(), 0 );
    EXPECT_EQ( relatorL.spareZero2(), 0 );
    EXPECT_EQ( relatorL.spareIndex(), -1 );
    EXPECT_EQ( relatorL.forwarded( nullptr, 0 ), 0 );
    EXPECT_EQ( relatorL.templateStamp( nullptr, 0 ), 0u );
    EXPECT_EQ( relatorL.spareZero3(), 0 );
    // The first word claims 8 bytes, which is two words. Passing a count of 1 for the first array
    // therefore contradicts it and is reported as corrupt, while a count of 2 on both sides gets
    // as far as the format error.
    const uint32 wordsL[ 2 ] = { 8, 0x15006 };
    EXPECT_EQ( errorText( [ & ] { relatorL.sim( wordsL, 1, wordsL, 2 ); } ),
               "ert_Error float evc_sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA ):\n"
               "Corrupt data" );
    EXPECT_EQ( errorText( [ & ] { relatorL.sim( wordsL, 2, wordsL, 2 ); } ),
               "ert_Error float evc_sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA ):\n"
               "Cannot compare cues (unsupported format)\nPlease check if you loaded the correct relator module for "
               "this cue type\n" );
}

TEST_F( RelatorTest, RegistryHoldsTheCueTable )
{
    // namesL, basesL and createdL run in parallel with the class table: entry iL of each describes
    // the class with id 0x15000 + iL. A new class needs an entry in all three and a higher count.
    const char* namesL[] = { "evc_NoClass", "evc_Cue", "evc_CueImage", "evc_Trafo", "evc_Relator",
                             "evc_CueCollection", "evc_CueGraph", "evc_CueArr", "evc_GraphImageRelator", "evc_IdCue",
                             "evc_CueCollectionRelator", "evc_DispSimRelator", "evc_Integrator",
                             "evc_GraphTrainParam", "evc_ScanDispGraphImageRelator", "evc_FloatCue",
                             "evc_CompactCue", "evc_CompactCueRelator", "evc_ObjectCue", "evc_ArrRelator",
                             "evc_ExtCue", "evc_ExtRelator", "evc_Clusterer", "evc_ClusterRelator", "evc_Searcher",
                             "evc_PreCue", "evc_PreCueCreator", "evc_CueInfo", "evc_CueInfoArr" };
    const char* basesL[] = { "evc_NoClass", "ebs_Object", "evc_Cue", "ebs_Object", "ebs_Object", "evc_Cue",
                             "evc_Cue", "evc_CueCollection", "evc_Relator", "evc_Cue", "evc_Relator", "evc_Relator",
                             "ebs_Object", "ebs_Object", "evc_GraphImageRelator", "evc_Cue", "evc_Cue",
                             "evc_Relator", "evc_Cue", "ebs_Object", "evc_Cue", "evc_Relator", "ebs_Object",
                             "ebs_Object", "ebs_Object", "eim_PreImage", "ebs_Object", "ebs_Object", "ebs_Object" };
    // The rows created by id; the others raise the registry's error.
    const bool createdL[ 29 ] = { false, false, false, false, true,  false, true,  true,  true,  true,
                                  true,  true,  false, false, true,  true,  true,  true,  true,  true,
                                  true,  true,  false, false, false, false, false, true,  true };
    const ebs_LibId& libL = ebs_branchId( 0 ).libId( "vc" );
    // Stops the test on a wrong count, since the loop below indexes the table and the arrays up to
    // 28.
    ASSERT_EQ( libL.size(), 29 );
    EXPECT_STREQ( libL.name(), "VisualCue" );
    for( int32 iL = 0; iL < 29; ++iL )
    {
        const ebs_ClassId& rowL = libL.classTable()[ iL ];
        EXPECT_EQ( rowL.id(), uint32( 0x15000 + iL ) );
        EXPECT_STREQ( rowL.name(), namesL[ iL ] );
        EXPECT_STREQ( rowL.baseName(), basesL[ iL ] );
        if( createdL[ iL ] )
        {
            ebs_ObjectPtr objectL;
            // adopt hands the new object to objectL, which frees it at the end of the pass.
            objectL.adopt( evc_create( rowL.id() ) );
            EXPECT_STREQ( objectL->classId().name(), namesL[ iL ] );
            EXPECT_TRUE( *objectL->clone() == *objectL ) << namesL[ iL ];
            continue;
        }
        // The delete matters if creation unexpectedly succeeds: the object is then freed and the
        // text comparison fails.
        EXPECT_EQ( errorText( [ & ] { delete evc_create( rowL.id() ); } ),
                   std::string( "ert_Error ebs_Object* evc_create( uint32 classIdA ): creation of class '" ) +
                       namesL[ iL ] + "' is disabled or not implemented" );
    }
    // 0x1501D is 0x15000 + 29, or 86045, the first id after the table's last row.
    EXPECT_EQ( errorText( [] { delete evc_create( 0x1501D ); } ),
               "ert_Error ebs_Object* evc_create( uint32 classIdA ): cannot create class of type number '86045' class "
               "is not registred" );
    // evc_CueArr reaches evc_Cue through evc_CueCollection, so isA has to follow more than the
    // direct base.
    EXPECT_TRUE( ebs_classIdEntry( evc_ID_CUE_ARR ).isA( ebs_classRow( evc_ID_CUE ) ) );
    EXPECT_TRUE( ebs_classIdEntry( evc_ID_PRE_CUE ).isA( ebs_classRow( eim_ID_PRE_IMAGE ) ) );
}
