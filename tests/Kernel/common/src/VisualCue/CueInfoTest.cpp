/*
 * Checks the stored forms, assignment and comparison of a record of four ids and a confidence, and
 * of arrays of such records. Equality looks at the class and not at the contents, so it cannot
 * prove a round trip; the tests compare the stored fields through one helper instead. Failed reads
 * go into targets that already hold data, which shows that a refused stream leaves the old
 * contents in place.
 */
#include "VisualCue/CueInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

class CueInfoTest : public ::testing::Test
{
protected:
    void SetUp() override { evc_init(); }
};

// Leaves the status word alone, since it is not part of the stored form; a test that needs it sets
// it afterwards.
evc_CueInfo info( int64 clusterA, int64 repelA, int64 attractA, int64 outA, float confidenceA )
{
    evc_CueInfo infoL;
    infoL.inClusterIdE = clusterA;
    infoL.inRepelIdE = repelA;
    infoL.inAttractIdE = attractA;
    infoL.outClusterIdE = outA;
    infoL.outConfidenceE = confidenceA;
    return infoL;
}

void expectFields( const evc_CueInfo& infoA, int64 clusterA, int64 repelA, int64 attractA, int64 outA,
                   float confidenceA )
{
    EXPECT_EQ( infoA.inClusterIdE, clusterA );
    EXPECT_EQ( infoA.inRepelIdE, repelA );
    EXPECT_EQ( infoA.inAttractIdE, attractA );
    EXPECT_EQ( infoA.outClusterIdE, outA );
    EXPECT_EQ( infoA.outConfidenceE, confidenceA );
}

} // namespace

TEST_F( CueInfoTest, StoredFormsReadInAnyOrder )
{
    // 3000000000 is above the int32 maximum of 2147483647, so an id cut to 32 bits anywhere on the
    // way would fail here.
    const evc_CueInfo infoL = info( 1, -2, 3000000000LL, 4, 0.5f );
    EXPECT_EQ( writeToString( infoL, esm_IO_ASCII ),
               "evc_CueInfo 1.00\n{\n\tin cluster id =     1\n\tin repel id =       -2\n\tin attract id =     "
               "3000000000\n\tout cluster id =    4\n\tout confidence =    0.5\n}\n" );
    EXPECT_EQ( writeToString( infoL, esm_IO_BINARY ), header( 0x1501B ) + le( int32( 100 ) ) + le( int64( 1 ) ) +
                                                          le( int64( -2 ) ) + le( int64( 3000000000LL ) ) +
                                                          le( int64( 4 ) ) + le( 0.5f ) );
    for( esm_IOType ioTypeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        evc_CueInfo backL;
        readInto( backL, writeToString( infoL, ioTypeL ), ioTypeL );
        expectFields( backL, 1, -2, 3000000000LL, 4, 0.5f );
    }
    struct Case
    {
        const char* text;
        int64 cluster, repel, attract, out;
        float confidence;
    };
    // The text form is a set of named entries: the first case lists them in reverse order, the
    // second gives one and the third none. Entries that are absent come out as 0 in a fresh
    // record.
    const Case casesL[] = {
        { "evc_CueInfo 1.00 { out confidence = 0.25 out cluster id = 8 in attract id = 7 in repel id = 6 in cluster "
          "id = 5 }",
          5, 6, 7, 8, 0.25f },
        { "evc_CueInfo 1.00 { in repel id = 6 }", 0, 6, 0, 0, 0.0f },
        { "evc_CueInfo 1.00 { }", 0, 0, 0, 0, 0.0f },
    };
    for( const Case& caseL : casesL )
    {
        evc_CueInfo backL;
        readInto( backL, caseL.text, esm_IO_ASCII );
        expectFields( backL, caseL.cluster, caseL.repel, caseL.attract, caseL.out, caseL.confidence );
    }
    evc_CueInfo targetL = infoL;
    // The first text lacks the closing brace and the second uses a name that is not an entry. Both
    // end in the same message, as the brace is required wherever no known entry follows.
    for( const char* badL : { "evc_CueInfo 1.00 { in cluster id = 1", "evc_CueInfo 1.00 { cluster id = 1 }" } )
    {
        EXPECT_EQ( errorText( [ & ] { readInto( targetL, badL, esm_IO_ASCII ); } ),
                   "ert_Error esm_InStream parse error in line 1:\n'}' expected\n" )
            << badL;
        expectFields( targetL, 1, -2, 3000000000LL, 4, 0.5f );
    }
}

TEST_F( CueInfoTest, AssignmentAndEquality )
{
    evc_CueInfo infoL = info( 1, 2, 3, 4, 0.5f );
    infoL.statusE = 7;
    evc_CueInfo copyL;
    // The cast selects the assignment from the common base class, which checks the class of the
    // source at run time, as the error case below shows.
    static_cast< ebs_Object& >( copyL ) = infoL;
    EXPECT_EQ( copyL.statusE, 7 );
    expectFields( copyL, 1, 2, 3, 4, 0.5f );
    // The status word is not stored.
    evc_CueInfo backL;
    // A value other than the 7 of the source makes it visible that reading neither takes over nor
    // resets the status.
    backL.statusE = 3;
    readInto( backL, writeToString( infoL, esm_IO_BINARY ), esm_IO_BINARY );
    EXPECT_EQ( backL.statusE, 3 );
    // Records compare by kind.
    EXPECT_TRUE( info( 9, 9, 9, 9, 9.0f ) == infoL );
    EXPECT_FALSE( static_cast< const ebs_Object& >( infoL ) == evc_CueInfoArr() );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( copyL ) = evc_CueInfoArr(); } ),
               "ert_Error ebs_Object& evc_CueInfo::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'evc_CueInfoArr&' into 'evc_CueInfo&'" );
}

TEST_F( CueInfoTest, ArraysOfRecords )
{
    evc_CueInfoArr arrL;
    arrL.size( 2 );
    arrL[ 0 ] = info( 1, 0, 0, 0, 0.0f );
    arrL[ 1 ] = info( 0, 0, 0, 5, 0.75f );
    const std::string firstL = "\tevc_CueInfo 1.00\n\t{\n\t\tin cluster id =     1\n\t\tin repel id =       0\n\t\tin "
                               "attract id =     0\n\t\tout cluster id =    0\n\t\tout confidence =    0\n\t}\n\n";
    const std::string secondL = "\tevc_CueInfo 1.00\n\t{\n\t\tin cluster id =     0\n\t\tin repel id =       0\n\t\tin "
                                "attract id =     0\n\t\tout cluster id =    5\n\t\tout confidence =    0.75\n\t}\n\n";
    EXPECT_EQ( writeToString( arrL, esm_IO_ASCII ),
               "evc_CueInfoArr 1.00\n{\n\tsize = 2\n" + firstL + secondL + "}\n" );
    // In binary the elements are complete records with their own header and version, so the array
    // form is its header, version 100, the count 2 and then the elements as they are written
    // alone.
    EXPECT_EQ( writeToString( arrL, esm_IO_BINARY ), header( 0x1501C ) + le( int32( 100 ) ) + le( int32( 2 ) ) +
                                                         writeToString( arrL[ 0 ], esm_IO_BINARY ) +
                                                         writeToString( arrL[ 1 ], esm_IO_BINARY ) );
    for( esm_IOType ioTypeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        evc_CueInfoArr backL;
        readInto( backL, writeToString( arrL, ioTypeL ), ioTypeL );
        ASSERT_EQ( backL.size(), 2 );
        expectFields( backL[ 1 ], 0, 0, 0, 5, 0.75f );
    }
    // A count beyond what the stream holds is refused before anything is
    // sized; the array keeps its records.
    evc_CueInfoArr targetL = arrL;
    EXPECT_NE( errorText( [ & ] {
                   readInto( targetL, header( 0x1501C ) + le( int32( 100 ) ) + le( int32( 0x7FFFFFFF ) ), esm_IO_BINARY );
               } ),
               "(no error)" );
    // A negative count is refused in text form too. Both checks ask that some error is raised, not
    // which one.
    EXPECT_NE( errorText( [ & ] { readInto( targetL, "evc_CueInfoArr 1.00 { size = -1 }", esm_IO_ASCII ); } ),
               "(no error)" );
    EXPECT_EQ( targetL.size(), 2 );

    evc_CueInfoArr copyL;
    static_cast< ebs_Object& >( copyL ) = arrL;
    ASSERT_EQ( copyL.size(), 2 );
    expectFields( copyL[ 0 ], 1, 0, 0, 0, 0.0f );
    // An empty array equals one with two records, since arrays also compare by kind.
    EXPECT_TRUE( evc_CueInfoArr() == arrL );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( copyL ) = evc_CueInfo(); } ),
               "ert_Error ebs_Object& evc_CueInfoArr::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'evc_CueInfo&' into 'evc_CueInfoArr&'" );
    copyL.free();
    EXPECT_EQ( copyL.size(), 0 );
}
