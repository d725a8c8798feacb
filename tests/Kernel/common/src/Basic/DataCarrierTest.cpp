/*
 * Checks several small kernel utilities: the random number step, the clock, the carrier's status
 * word, the stored form of a code version, and the job processors. The tests of stored objects
 * compare the written text exactly and read data back through streams, so a change of the stored
 * form shows up here.
 */
#include "Basic/DataCarrier.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "Basic/ClassRegistry.h"
#include "Basic/Functions.h"
#include "Basic/MemStream.h"
#include "Basic/Processor.h"
#include "support/TestObjects.h"

namespace
{

class KernelUtilityTest : public ::testing::Test
{
protected:
    void SetUp() override { testObjectsInit(); }
};



} // namespace

TEST_F( KernelUtilityTest, ParkMillerSteps )
{
    struct Case
    {
        int32 seed;
        int32 next;
    };
    // A step multiplies the seed by 16807 modulo 2^31 - 1, so 16807 leads to its square,
    // 282475249. Seeds outside 1 to 2^31 - 2 are replaced: 0 acts like 1, while negative ones and
    // 0x7FFFFFFF act like 0x7FFFFFFE.
    const Case casesL[] = {
        { 1, 16807 },
        { 16807, 282475249 },
        { 0, 16807 },
        { -5, ebs_random( 0x7FFFFFFE ) },
        { INT_MIN, ebs_random( 0x7FFFFFFE ) },
        { 0x7FFFFFFF, ebs_random( 0x7FFFFFFE ) },
        // (2147483646 * 16807) mod (2^31 - 1), by hand: -16807 mod m.
        { 0x7FFFFFFE, 2147483647 - 16807 },
    };
    for( const Case& cL : casesL ) EXPECT_EQ( ebs_random( cL.seed ), cL.next ) << cL.seed;
    // The fraction form follows the same sequence.
    double xL = 1.0 / 2147483647.0;
    int32 seedL = 1;
    for( int iL = 0; iL < 5; ++iL )
    {
        // Both forms feed their result into the next step, so a rounding error in the fraction
        // would carry on through the five rounds.
        xL = ebs_random( xL );
        seedL = ebs_random( seedL );
        EXPECT_DOUBLE_EQ( xL, seedL / 2147483647.0 );
    }
    EXPECT_EQ( ebs_random( std::nan( "" ) ), 16807 / 2147483647.0 ); // NaN seeds like 0
    // Far above 1 there is no matching int32 seed; the value acts like the largest valid one.
    EXPECT_EQ( ebs_random( 1e300 ), ebs_random( 0x7FFFFFFE ) / 2147483647.0 );
}

TEST_F( KernelUtilityTest, TimeOfDayKeepsFullSeconds )
{
    int64 secondsL = 0;
    // -1 lies outside the range checked below, so a call that wrote nothing would be noticed.
    int32 microsL = -1;
    ert_gettimeofday( &secondsL, &microsL );
    EXPECT_GT( secondsL, int64( 1700000000 ) );
    EXPECT_GE( microsL, 0 );
    EXPECT_LT( microsL, 1000000 );
    // Both outputs are optional.
    ert_gettimeofday( nullptr, nullptr );
}

TEST_F( KernelUtilityTest, CarrierStatusDerivesTheNotApprovedBit )
{
    ebs_DataCarrier carrierL;
    EXPECT_FALSE( carrierL.approved() );
    EXPECT_EQ( carrierL.status().word(), 0x40000000u );
    // Sets both top bits and 5, so the stored word is 0xC0000005. status() derives 0x40000000 as
    // the opposite of 0x80000000 and therefore gives 0x80000005, without changing what is stored.
    carrierL.storedStatus().set( 0x80000000u | 0x40000000u | 0x5u, true );
    EXPECT_TRUE( carrierL.approved() );
    EXPECT_EQ( carrierL.status().word(), 0x80000005u );
    // Writing uses the stored word and not the derived one, so both top bits appear.
    EXPECT_EQ( writeToString( carrierL, esm_IO_ASCII ), "ebs_DataCarrier status = 0XC0000005\n" );
    const std::string binL = writeToString( carrierL, esm_IO_BINARY );
    // The length is given because the literal contains NUL bytes, the first of which would
    // otherwise end it.
    EXPECT_EQ( binL, std::string( "\0\3\21\0\0\0\5\0\0\xC0", 10 ) );
    ebs_DataCarrier backL;
    esm_InMemStream inL( binL.data(), int64( binL.size() ), esm_IO_AUTO );
    inL >> backL;
    EXPECT_EQ( backL.storedStatus().word(), 0xC0000005u );
    esm_InMemStream missingL = textStream( "ebs_DataCarrier state = 1" );
    EXPECT_NE( errorText( [ & ] { missingL >> backL; } ).find( "expected 'status ='" ), std::string::npos );
    // asObject makes this an assignment from ebs_Object, so the class is checked at run time.
    EXPECT_EQ( errorText( [ & ] { backL = asObject( ezq_Point() ); } ),
               "ert_Error ebs_Object& ebs_DataCarrier::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ezq_Point&' into 'ebs_DataCarrier&'" );
}

TEST_F( KernelUtilityTest, CodeVersionStoredForms )
{
    const ebs_CodeVersion versionL( 1, 2, 3, 4, "rc" );
    const std::string textL = writeToString( versionL, esm_IO_ASCII );
    EXPECT_EQ( textL, "ebs_CodeVersion ebs_CodeVersion version = 1.00 \nmajor =  1\nminor =  2\nupdate = 3\nbuild =  "
                      "4\ntag = \"rc\"\n" );
    // Text and binary must both load into an equal object, with the form recognized from the data.
    for( const std::string& dataL : { textL, writeToString( versionL, esm_IO_BINARY ) } )
    {
        esm_InMemStream inL( dataL.data(), int64( dataL.size() ), esm_IO_AUTO );
        ebs_ObjectPtr readL;
        readL.load( inL );
        EXPECT_TRUE( *readL == versionL );
    }
    EXPECT_FALSE( asObject( versionL ) == asObject( ebs_DataCarrier() ) );
    // Only the tag differs, so equality has to include it.
    EXPECT_FALSE( asObject( versionL ) == asObject( ebs_CodeVersion( 1, 2, 3, 4, "rd" ) ) );

    // The class itself writes 1.00; data marked 1.01 must be refused before its fields are taken
    // over.
    esm_InMemStream newerL =
        textStream( "ebs_CodeVersion ebs_CodeVersion version = 1.01 major = 1 minor = 2 update = 3 build = 4 tag = \"\"" );
    ebs_CodeVersion readL;
    EXPECT_EQ( errorText( [ & ] { newerL >> readL; } ),
               "ert_Error void ebs_Version::checkNewer( const ebs_Version& versionA, ebs_ClassId classIdA ) const: in class "
               "'ebs_CodeVersion' of version '1.00':\nDetected data block with higher version number '1.01'.\nProbably an "
               "update of the KMX library is required." );
    readL = versionL;
    // Empties the tag but leaves the numbers, so build is still 4 from the assignment above.
    readL.free();
    EXPECT_TRUE( readL.tagE == "" );
    EXPECT_EQ( readL.buildE, 4 );
}

namespace
{

struct CountingJob : public ebs_Job
{
    // process is const, which is why the counter is mutable.
    void process( ebs_JobResult& ) const override { ++runsE; }
    mutable int runsE = 0;
};

struct PlainResult : public ebs_JobResult
{
};

// The user data must point to an int, as the cast cannot check it.
void countCall( void* userDataA, const ebs_Job&, ebs_JobResult& )
{
    ++*static_cast< int* >( userDataA );
}

} // namespace

TEST_F( KernelUtilityTest, Processors )
{
    CountingJob jobL;
    PlainResult resultL;
    ebs_Processor processorL;
    processorL.process( jobL, resultL );
    EXPECT_EQ( jobL.runsE, 1 );

    ebs_CallbackProcessor callbackL;
    EXPECT_EQ( errorText( [ & ] { callbackL.process( jobL, resultL ); } ),
               "ert_Error void ebs_CallbackProcessor::process( const ebs_Job& jobA, ebs_JobResult& resultA ) const:\nNo "
               "callback defined." );
    // With a callback set, the processor hands the job over instead of running it, so the
    // callback's own counter is checked.
    int callsL = 0;
    callbackL.setCallback( countCall, &callsL );
    callbackL.process( jobL, resultL );
    EXPECT_EQ( callsL, 1 );
    // Assignment copies nothing: the target keeps its own callback.
    ebs_CallbackProcessor otherL;
    otherL = asObject( callbackL );
    EXPECT_THROW( otherL.process( jobL, resultL ), ert_Error );
    // A plain and a callback processor compare equal even though one has a callback set; an object
    // of an unrelated class does not.
    EXPECT_TRUE( asObject( processorL ) == asObject( callbackL ) );
    EXPECT_FALSE( asObject( processorL ) == asObject( ebs_DataCarrier() ) );

    // The body is empty although a callback is set, so the callback is not part of the stored
    // form. Reading accepts nothing between the braces.
    EXPECT_EQ( writeToString( callbackL, esm_IO_ASCII ), "ebs_CallbackProcessor 1.00\n{\n}\n" );
    esm_InMemStream goodL = textStream( "ebs_CallbackProcessor 1.00 { }" );
    goodL >> otherL;
    esm_InMemStream badL = textStream( "ebs_CallbackProcessor 1.00 { x }" );
    EXPECT_EQ( errorText( [ & ] { badL >> otherL; } ), "ert_Error esm_InStream parse error in line 1:\n'}' expected\n" );
    // A base class object is not enough for this assignment.
    EXPECT_EQ( errorText( [ & ] { otherL = asObject( processorL ); } ),
               "ert_Error ebs_Object& ebs_CallbackProcessor::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_Processor&' into 'ebs_CallbackProcessor&'" );
}
