/*
 * Checks three relators that compare cues: one cue against a cue collection, a comparison that
 * answers with the displacement's similarity, and one cue against an object array. ValueCue makes
 * the expected numbers easy to follow, since its plain similarity is the product of the two
 * values. The last test covers what the relators share as objects: stored text and binary forms,
 * equality, and assignment that refuses other classes.
 */
#include "VisualCue/CueCollectionRelator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Basic/ObjectCollection.h"
#include "Basic/ValueObj.h"
#include "Tensor/Points.h"
#include "ValueCues.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

class CueCollectionRelatorTest : public ::testing::Test
{
protected:
    void SetUp() override { evc_init(); }
};

// Copies into a standard vector so that whole results can be compared, including their length.
std::vector< float > values( const ebs_FloatArr& arrA )
{
    return std::vector< float >( arrA.begin(), arrA.end() );
}

} // namespace

TEST_F( CueCollectionRelatorTest, OneCueAgainstEveryCueOfACollection )
{
    const evc_CueCollectionRelator relatorL;
    const ValueCue cueL( 2 );
    const ValueCollection cuesL( { 1, -3, 0.5f } );
    ebs_FloatArr simsL;
    // The result array is filled in place and returned by reference, so the address must be the
    // caller's own. The values are 2 * 1, 2 * -3 and 2 * 0.5, in collection order.
    EXPECT_EQ( &relatorL.simArr( cueL, cuesL, simsL ), &simsL );
    EXPECT_EQ( values( simsL ), ( std::vector< float >{ 2, -6, 1 } ) );
    // The array still holds three values from the previous call and must shrink to one. The extra
    // argument 17 does not affect the result, 2 * 4 = 8.
    relatorL.simArr( cueL, ValueCollection( { 4 } ), simsL, 17 );
    EXPECT_EQ( values( simsL ), std::vector< float >{ 8 } );
    // An empty collection clears the earlier result instead of leaving it in place.
    relatorL.simArr( cueL, ValueCollection( {} ), simsL );
    EXPECT_TRUE( simsL.size() == 0 );
    evc_CueCollectionRelator mutableL;
    const std::string notAvailableL =
        "ert_NotImplementedError ebs_FloatArr& evc_CueCollectionRelator::simArrIgnoreId(): not available in "
        "evc_CueCollectionRelator";
    // Both call forms, with and without an argument, end in the same error.
    EXPECT_EQ( errorText( [ & ] { mutableL.simArrIgnoreId(); } ), notAvailableL );
    EXPECT_EQ( errorText( [ & ] { mutableL.simArrIgnoreId( 3 ); } ), notAvailableL );

    // The displacement relator answers the displacement's similarity (the
    // first value), where the plain one answers the product.
    const evc_DispSimRelator dispSimL;
    EXPECT_EQ( dispSimL.sim( cueL, ValueCue( 5 ) ), 2.0f );
    EXPECT_EQ( evc_Relator().sim( cueL, ValueCue( 5 ) ), 10.0f );
    ets_Float2DVec vecL;
    // The displacement call returns the same similarity as sim and also fills the vector passed
    // in.
    EXPECT_EQ( dispSimL.disp( cueL, ValueCue( 5 ), vecL ), 2.0f );
    EXPECT_EQ( vecL.yE, 3.0f );
}

TEST_F( CueCollectionRelatorTest, ArrayRelatorComparesWithEveryObject )
{
    const evc_ArrRelator relatorL;
    ebs_ObjectArr objectsL;
    // The two slots have to exist before they are indexed below.
    objectsL.ert_TmplArr< ebs_ObjectRef >::size( 2 );
    objectsL[ 0 ].ptr().adopt( new ValueCue( 3 ) ); // shared in: the test cue is no registered class
    objectsL[ 1 ].ptr().adopt( new ValueCue( -1 ) );
    ebs_FloatArr simsL;
    EXPECT_EQ( &relatorL.simArr( ValueCue( 2 ), objectsL, simsL ), &simsL );
    EXPECT_EQ( values( simsL ), ( std::vector< float >{ 6, -2 } ) );
    // An object that is no cue: refused before anything changes.
    objectsL[ 1 ] = ebs_IntObj( 4 );
    EXPECT_EQ( errorText( [ & ] { relatorL.simArr( ValueCue( 2 ), objectsL, simsL ); } ),
               "ert_Error ebs_FloatArr& evc_ArrRelator::simArr( const evc_Cue& cueA, const ebs_ObjectCollection& "
               "collectionA, ebs_FloatArr& simsA ) const:\nobject 1 of the collection is a 'ebs_IntObj', not a cue" );
    EXPECT_EQ( values( simsL ), ( std::vector< float >{ 6, -2 } ) );
}

TEST_F( CueCollectionRelatorTest, StoredFormsEqualityAndAssignment )
{
    struct Case
    {
        const ebs_Object* relator;
        std::string text;
        std::string binary;
    };
    const evc_CueCollectionRelator collectionL;
    const evc_DispSimRelator dispSimL;
    const evc_ArrRelator arrL;
    // The first two relators store nothing after their header, and their text ends with a space.
    // The array relator adds a version, written as 1.00 in text and as the 32-bit integer 100 in
    // binary.
    const Case casesL[] = {
        { &collectionL, "evc_CueCollectionRelator ", header( 0x1500A ) },
        { &dispSimL, "evc_DispSimRelator ", header( 0x1500B ) },
        { &arrL, "evc_ArrRelator 1.00\n", header( 0x15013 ) + le( int32( 100 ) ) },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.relator->classId().name() );
        EXPECT_EQ( writeToString( *caseL.relator, esm_IO_ASCII ), caseL.text );
        EXPECT_EQ( writeToString( *caseL.relator, esm_IO_BINARY ), caseL.binary );
        for( const auto& [ dataL, modeL ] : { std::pair( caseL.text, esm_IO_ASCII ), std::pair( caseL.binary, esm_IO_BINARY ) } )
        {
            // The pointer starts empty, so load has to create the object from the class named in
            // the stream; the comparison then checks the result against the original.
            ebs_ObjectPtr backL;
            esm_InMemStream inL( dataL.data(), int64( dataL.size() ), modeL );
            backL.load( inL );
            EXPECT_TRUE( *backL == *caseL.relator );
        }
    }
    // Text version 1.01 is read as 101. That is above the class's own 100, so reading is refused.
    EXPECT_EQ( errorText( [] { evc_ArrRelator backL; readInto( backL, "evc_ArrRelator 1.01\n", esm_IO_ASCII ); } ),
               "ert_Error int32 ebs_version( ebs_InStream& inA, const ebs_ClassId& cidA, int32 versionA ):\nreading "
               "stream data into class 'evc_ArrRelator'\nversion number '101' of stream data is newer than version "
               "number '100' of class" );
    // Any two array relators are equal; a relator is no array relator.
    EXPECT_TRUE( static_cast< const ebs_Object& >( arrL ) == evc_ArrRelator() );
    EXPECT_FALSE( static_cast< const ebs_Object& >( arrL ) == evc_Relator() );
    // Assignments take their own class and change nothing; strangers are
    // refused.
    evc_ArrRelator otherArrL;
    otherArrL = static_cast< const ebs_Object& >( arrL );
    // Holding the assignments as callables delays them until errorText runs them, so each refusal
    // can be caught and compared with its own message.
    struct Refusal
    {
        std::function< void() > assign;
        std::string error;
    };
    evc_CueCollectionRelator targetCollectionL;
    evc_DispSimRelator targetDispL;
    // All three targets get a relator of another class. The first two swap classes with each
    // other, which shows that neither accepts the other.
    const Refusal refusalsL[] = {
        { [ & ] { targetCollectionL = dispSimL; },
          "ert_Error ebs_Object& evc_CueCollectionRelator::operator=( const ebs_Object& objectA ) : cannot convert "
          "class 'evc_DispSimRelator&' into 'evc_CueCollectionRelator&'" },
        { [ & ] { targetDispL = collectionL; },
          "ert_Error ebs_Object& evc_DispSimRelator::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'evc_CueCollectionRelator&' into 'evc_DispSimRelator&'" },
        { [ & ] { otherArrL = collectionL; },
          "ert_Error ebs_Object& evc_ArrRelator::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'evc_CueCollectionRelator&' into 'evc_ArrRelator&'" },
    };
    for( const Refusal& refusalL : refusalsL ) EXPECT_EQ( errorText( refusalL.assign ), refusalL.error );
}
