/*
 * Checks two cues that wrap another object: evc_IdCue, which pairs an id with a cue and passes cue
 * calls on to it, and evc_ObjectCue, which holds an object of any class but has no similarity of
 * its own. Both keep a clone of what they are given, which the tests show by comparing addresses.
 * An id cue has to receive a cue, by assignment or by reading, before its format, similarity,
 * disparity or transform can be asked for. Stored forms are compared with the written form of an
 * ebs_ObjectRef to the same content.
 */
#include "VisualCue/IdCue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Basic/TypedArr.h"
#include "Tensor/Points.h"
#include "VisualCue/CompactCue.h"
#include "VisualCue/FloatCue.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

class IdCueTest : public ::testing::Test
{
protected:
    void SetUp() override { evc_init(); }
};

// The callers choose only the format id and the values; the other packing argument and the inverse
// norm are the same for each cue, so similarities between them are repeatable.
evc_CompactCue compact( int32 formatA, std::initializer_list< int32 > valuesA )
{
    evc_CompactCue cueL;
    cueL.pack( std::data( valuesA ), uint32( valuesA.size() ), 6 );
    cueL.formatId( formatA );
    cueL.invNorm( 0.01f );
    return cueL;
}

} // namespace

TEST_F( IdCueTest, StandsForTheCueItHolds )
{
    const evc_CompactCue heldL = compact( 4, { 3, -5, 7 } );
    const evc_CompactCue otherL = compact( 4, { 1, 1, -2 } );
    evc_IdCue idCueL;
    // The id is set before the cue is assigned, to show that assigning a cue leaves it alone.
    idCueL.id( 12 );
    static_cast< ebs_Object& >( idCueL ) = heldL;
    ASSERT_NE( idCueL.heldCue(), nullptr );
    // A different address means the id cue holds its own clone and does not depend on the lifetime
    // of heldL.
    EXPECT_NE( idCueL.heldCue(), &heldL );
    EXPECT_EQ( idCueL.id(), 12 );
    EXPECT_EQ( idCueL.formatId(), 4 );
    EXPECT_EQ( idCueL.sim( otherL ), heldL.sim( otherL ) );
    // A null transform is the held cue's answer here; without a held cue the same call raises an
    // error, as the next test shows.
    EXPECT_TRUE( idCueL.trafo( 0 ).isNull() );
    ets_Float2DVec vecL;
    // The message names evc_CompactCue as the cue that cannot compute, not evc_IdCue, so the call
    // did reach the held cue.
    EXPECT_EQ( errorText( [ & ] { idCueL.disp( otherL, vecL ); } ),
               "ert_NotImplementedError float evc_Cue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const: cue "
               "'evc_CompactCue' cannot compute disparity to 'evc_CompactCue'; function is not implemented" );

    // Another cue replaces the held one; the id stays.
    evc_FloatCue floatL;
    floatL.formatId( 9 );
    static_cast< ebs_Object& >( idCueL ) = floatL;
    EXPECT_STREQ( idCueL.heldCue()->classId().name(), "evc_FloatCue" );
    EXPECT_EQ( idCueL.formatId(), 9 );
    EXPECT_EQ( idCueL.id(), 12 );
    // An id cue is copied whole: its id and a clone of its cue.
    evc_IdCue copyL;
    // Here the source is itself an id cue, and it is not wrapped as a held cue: the id 12 could
    // not arrive in copyL otherwise.
    static_cast< ebs_Object& >( copyL ) = idCueL;
    EXPECT_EQ( copyL.id(), 12 );
    EXPECT_EQ( copyL.formatId(), 9 );
    EXPECT_NE( copyL.heldCue(), idCueL.heldCue() );
    // An array is neither an id cue nor a cue that could be held, so the assignment is refused.
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( copyL ) = ebs_FloatArr(); } ),
               "ert_Error ebs_Object& evc_IdCue::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_FloatArr&' into 'evc_IdCue&'" );
    // Record operations keep the cue defaults.
    EXPECT_EQ( copyL.exportSize(), 0 );
}

TEST_F( IdCueTest, WithoutACueItRaises )
{
    const evc_IdCue emptyL;
    const evc_CompactCue otherL;
    ets_Float2DVec vecL;
    struct Case
    {
        std::function< void() > call;
        const char* signature;
    };
    // Each call is paired with the signature its error starts with, since the rest of the message
    // is the same for all four. The lambdas capture by reference, so the cues and vecL must
    // outlive the loop.
    const Case casesL[] = {
        { [ & ] { emptyL.formatId(); }, "int32 evc_IdCue::formatId() const" },
        { [ & ] { emptyL.sim( otherL ); }, "float evc_IdCue::sim( const evc_Cue& cueA ) const" },
        { [ & ] { emptyL.disp( otherL, vecL ); },
          "float evc_IdCue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const" },
        { [ & ] { emptyL.trafo( 1 ); }, "ebs_ObjectPtr evc_IdCue::trafo( int32 precisionA ) const" },
    };
    for( const Case& caseL : casesL )
        EXPECT_EQ( errorText( caseL.call ), std::string( "ert_Error " ) + caseL.signature + ":\nthe id cue holds no cue" );
}

TEST_F( IdCueTest, StoredForms )
{
    evc_IdCue idCueL;
    idCueL.id( 5 );
    static_cast< ebs_Object& >( idCueL ) = compact( 2, { 1, 2 } );
    // Refers to the held clone, so its written form is exactly the part expected after the id.
    const ebs_ObjectRef refL( *idCueL.heldCue() );
    EXPECT_EQ( writeToString( idCueL, esm_IO_ASCII ),
               "evc_IdCue 1.00\nid = 5\ncue collection ref = " + writeToString( refL, esm_IO_ASCII ) + "\n" );
    EXPECT_EQ( writeToString( idCueL, esm_IO_BINARY ),
               header( 0x15009 ) + le( int32( 100 ) ) + le( int32( 5 ) ) + writeToString( refL, esm_IO_BINARY ) );
    for( esm_IOType ioTypeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        // The format id 2 is no field of the id cue's own record; it comes back only if the held
        // cue was restored as well.
        evc_IdCue backL;
        readInto( backL, writeToString( idCueL, ioTypeL ), ioTypeL );
        EXPECT_EQ( backL.id(), 5 );
        EXPECT_EQ( backL.formatId(), 2 );
        EXPECT_EQ( writeToString( backL, ioTypeL ), writeToString( idCueL, ioTypeL ) );
    }
    evc_IdCue emptyL;
    // NULL is a valid stored reference: the id is read and the cue stays empty, without an error.
    readInto( emptyL, "evc_IdCue 1.00\nid = 3\ncue collection ref = NULL\n", esm_IO_ASCII );
    EXPECT_EQ( emptyL.id(), 3 );
    EXPECT_EQ( emptyL.heldCue(), nullptr );
    // A reference to an object that is not a cue is refused.
    const ebs_ObjectRef notACueL( ebs_FloatArr{} );
    // The text carries id 1, which comes before the reference that is refused. The id 5 and format
    // 2 found afterwards show that read takes over nothing until the reference has proved to hold
    // a cue.
    EXPECT_EQ( errorText( [ & ] {
                   readInto( idCueL, "evc_IdCue 1.00\nid = 1\ncue collection ref = " + writeToString( notACueL, esm_IO_ASCII ),
                             esm_IO_ASCII );
               } ),
               "ert_Error esm_InStream& evc_IdCue::read( esm_InStream& inA ):\nthe reference holds a 'ebs_FloatArr', not "
               "a cue" );
    EXPECT_EQ( idCueL.id(), 5 );
    EXPECT_EQ( idCueL.formatId(), 2 );
}

TEST_F( IdCueTest, ObjectCueHoldsAnyObject )
{
    ebs_FloatArr valuesL;
    valuesL.size( 2 );
    valuesL[ 0 ] = 1.5f;
    valuesL[ 1 ] = -3.0f;
    evc_ObjectCue cueL;
    EXPECT_EQ( cueL.object(), nullptr );
    // The object is cloned, so the address differs from that of valuesL, while the written form is
    // the same and can be expected from a reference to valuesL.
    cueL.object( valuesL );
    ASSERT_NE( cueL.object(), nullptr );
    EXPECT_NE( cueL.object(), &valuesL );
    const ebs_ObjectRef refL( valuesL );
    EXPECT_EQ( writeToString( cueL, esm_IO_ASCII ),
               "evc_ObjectCue 1.00\nobj ref = " + writeToString( refL, esm_IO_ASCII ) + "\n" );
    EXPECT_EQ( writeToString( cueL, esm_IO_BINARY ),
               header( 0x15012 ) + le( int32( 100 ) ) + writeToString( refL, esm_IO_BINARY ) );
    for( esm_IOType ioTypeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        evc_ObjectCue backL;
        readInto( backL, writeToString( cueL, ioTypeL ), ioTypeL );
        ASSERT_NE( backL.object(), nullptr );
        // Compares the contents through the base class, as the object read back is a new one.
        EXPECT_TRUE( *backL.object() == valuesL );
    }
    evc_ObjectCue copyL;
    static_cast< ebs_Object& >( copyL ) = cueL;
    ASSERT_NE( copyL.object(), nullptr );
    EXPECT_NE( copyL.object(), cueL.object() );
    // An object enters through object() only. Assignment wants another evc_ObjectCue, whereas an
    // id cue also accepts a bare cue that way.
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( copyL ) = valuesL; } ),
               "ert_Error ebs_Object& evc_ObjectCue::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_FloatArr&' into 'evc_ObjectCue&'" );
    // Even two object cues do not compare: the call ends in the evc_Cue default, which raises an
    // error naming both classes.
    EXPECT_EQ( errorText( [ & ] { cueL.sim( copyL ); } ),
               "ert_NotImplementedError float evc_Cue::sim( const evc_Cue& cueA ) const: cue 'evc_ObjectCue' cannot "
               "compute similarity to 'evc_ObjectCue'; function is not implemented" );
}
