/*
 * Checks how evc_FloatCue compares, copies and stores itself. Cues come from one helper that fills
 * the vector, the fermi parameters and the format id. Similarities and entry products are compared
 * with values worked out from the dot product and fermiApprox, then come the refusals for a
 * foreign class or format, and last the ASCII and binary forms of each stored version. Calls meant
 * to fail run inside errorText, which hands the message back as a string.
 */
#include "VisualCue/FloatCue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Tensor/ScalarOperator.h"
#include "VisualCue/CompactCue.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

class FloatCueTest : public ::testing::Test
{
protected:
    void SetUp() override { evc_init(); }
};

// The defaults, center 0, factor 20 and format 0, are also what the older stored versions below
// yield for the fields they lack.
evc_FloatCue floatCue( std::initializer_list< float > valuesA, float centerA = 0.0f, float factorA = 20.0f,
                       int32 formatA = 0 )
{
    evc_FloatCue cueL;
    // The length is set first because the loop writes by index and does not append; an empty list
    // leaves a cue of length 0.
    cueL.vector().size( int32( valuesA.size() ) );
    int32 iL = 0;
    for( float vL : valuesA ) cueL.vector()[ iL++ ] = vL;
    cueL.fermi( centerA, factorA );
    cueL.formatId( formatA );
    return cueL;
}

} // namespace

TEST_F( FloatCueTest, SimilarityOverEqualAndDifferentLengths )
{
    // c = ( 0 + 0.5 ) / 2, f = ( 1 + 3 ) / 2 for every pair.
    const double cL = 0.25, fL = 2.0;
    struct Case
    {
        const char* what;
        evc_FloatCue x;
        evc_FloatCue y;
        float expected;
    };
    // The comparison is exact, so 11 / 3 is worked out in double and narrowed to float once, just
    // before fermiApprox; its argument is ( 11 / 3 - 0.25 ) * 2, about 6.83. When the longer
    // vector has no energy in the shared part there is no norm to divide by, and the expected
    // result is a plain 0, not fermiApprox( -0.5 ). Two empty cues count as equal lengths: their
    // dot product 0 gives ( 0 - 0.25 ) * 2 = -0.5.
    const Case casesL[] = {
        { "equal lengths: the dot product", floatCue( { 1, 2 }, 0.0f, 1.0f ), floatCue( { 3, 4 }, 0.5f, 3.0f ),
          fermiApprox( ( 11.0f - 0.25f ) * 2.0f ) },
        // The first three entries of each, normalised by the longer one's:
        // Sxx = 9, Sxy = 11.
        { "3 against 5", floatCue( { 3, 0, 4 }, 0.0f, 1.0f ), floatCue( { 1, 2, 2, 9, 9 }, 0.5f, 3.0f ),
          fermiApprox( float( ( 11.0 / 3.0 - cL ) * fL ) ) },
        { "5 against 3", floatCue( { 1, 2, 2, 9, 9 }, 0.0f, 1.0f ), floatCue( { 3, 0, 4 }, 0.5f, 3.0f ),
          fermiApprox( float( ( 11.0 / 3.0 - cL ) * fL ) ) },
        { "a longer vector without energy in the shared part", floatCue( { 0, 0, 0, 5 }, 0.0f, 1.0f ),
          floatCue( { 1, 2 }, 0.5f, 3.0f ), 0.0f },
        { "empty against filled", floatCue( {}, 0.0f, 1.0f ), floatCue( { 1 }, 0.5f, 3.0f ), 0.0f },
        { "both empty", floatCue( {}, 0.0f, 1.0f ), floatCue( {}, 0.5f, 3.0f ), fermiApprox( -0.5f ) },
    };
    for( const Case& caseL : casesL ) EXPECT_EQ( caseL.x.sim( caseL.y ), caseL.expected ) << caseL.what;

    ets_FloatVec productsL;
    // The products cover the shared length only, 3 * 1, 0 * 2 and 4 * 2, and are not divided by
    // the norm that sim uses for unequal lengths.
    floatCue( { 3, 0, 4 } ).vec( floatCue( { 1, 2, 2, 9, 9 } ), productsL );
    ASSERT_EQ( productsL.size(), 3 );
    EXPECT_EQ( productsL[ 0 ], 3.0f );
    EXPECT_EQ( productsL[ 1 ], 0.0f );
    EXPECT_EQ( productsL[ 2 ], 8.0f );
}

TEST_F( FloatCueTest, OnlyFloatCuesOfOneFormatCompare )
{
    const evc_FloatCue aL = floatCue( { 1 } );
    // Differs from aL in the format id alone, so the format check is the one thing that can refuse
    // it.
    const evc_FloatCue otherFormatL = floatCue( { 1 }, 0.0f, 20.0f, 3 );
    const evc_CompactCue compactL;
    ets_FloatVec vecL;
    EXPECT_EQ( errorText( [ & ] { aL.sim( compactL ); } ),
               "ert_Error float evc_FloatCue::sim( const evc_Cue& cueA ) const:\ncannot compare with evc_CompactCue" );
    EXPECT_EQ( errorText( [ & ] { aL.sim( otherFormatL ); } ),
               "ert_Error float evc_FloatCue::sim( const evc_Cue& cueA ) const:\nCues have incompatible formats" );
    EXPECT_EQ( errorText( [ & ] { aL.vec( compactL, vecL ); } ),
               "ert_Error void evc_FloatCue::vec( const evc_Cue& cueA, ets_FloatVec& vecA ) const:\ncannot compare with "
               "evc_CompactCue" );
    EXPECT_EQ( errorText( [ & ] { aL.vec( otherFormatL, vecL ); } ),
               "ert_Error void evc_FloatCue::vec( const evc_Cue& cueA, ets_FloatVec& vecA ) const:\nCues have "
               "incompatible formats" );
    evc_FloatCue targetL;
    // The cast to the base class selects the assignment that takes any ebs_Object, where the class
    // is checked at run time.
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( targetL ) = compactL; } ),
               "ert_Error ebs_Object& evc_FloatCue::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'evc_CompactCue&' into 'evc_FloatCue&'" );
    // Assignment, unlike comparison, does not ask for equal formats: the target takes over format
    // 3 along with the vector.
    static_cast< ebs_Object& >( targetL ) = otherFormatL;
    EXPECT_EQ( targetL.formatId(), 3 );
    EXPECT_EQ( targetL.vector().size(), 1 );
    EXPECT_EQ( targetL.exportSize(), 0 );
}

TEST_F( FloatCueTest, StoredFormsOfEveryVersion )
{
    // None of the fields has its default value, so one that is lost on the way out or back shows
    // up.
    const evc_FloatCue cueL = floatCue( { 1.5f, -2 }, 0.5f, 3.0f, 4 );
    const std::string vecTextL = writeToString( cueL.vector(), esm_IO_ASCII );
    EXPECT_EQ( writeToString( cueL, esm_IO_ASCII ),
               "evc_FloatCue 1.02\nvec = " + vecTextL + "\nformat id = 4\nfermi center = 0.5\nfermi factor = 3\n" );
    // Binary keeps the field order of the text, with version 1.02 written as the integer 102.
    EXPECT_EQ( writeToString( cueL, esm_IO_BINARY ), header( 0x1500F ) + le( int32( 102 ) ) +
                                                         writeToString( cueL.vector(), esm_IO_BINARY ) +
                                                         le( int32( 4 ) ) + le( 0.5f ) + le( 3.0f ) );
    for( esm_IOType ioTypeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        evc_FloatCue backL;
        readInto( backL, writeToString( cueL, ioTypeL ), ioTypeL );
        EXPECT_EQ( writeToString( backL, ioTypeL ), writeToString( cueL, ioTypeL ) );
    }
    // Version 1.00 holds the vector only, 1.01 the format id as well.
    struct Case
    {
        std::string text;
        int32 format;
        float center;
        float factor;
    };
    const Case casesL[] = {
        { "evc_FloatCue 1.00\nvec = " + vecTextL + "\n", 0, 0.0f, 20.0f },
        { "evc_FloatCue 1.01\nvec = " + vecTextL + "\nformat id = 9\n", 9, 0.0f, 20.0f },
    };
    for( const Case& caseL : casesL )
    {
        evc_FloatCue backL;
        readInto( backL, caseL.text, esm_IO_ASCII );
        EXPECT_EQ( backL.formatId(), caseL.format );
        EXPECT_EQ( backL.fermiCenter(), caseL.center );
        EXPECT_EQ( backL.fermiFactor(), caseL.factor );
        EXPECT_EQ( backL.vector().size(), 2 );
    }
    // The target starts filled so that a partial read would show. Version 1.03 is above 102 and is
    // refused, and the binary form afterwards must still equal that of cueL.
    evc_FloatCue targetL = cueL;
    EXPECT_NE( errorText( [ & ] { readInto( targetL, "evc_FloatCue 1.03\nvec = " + vecTextL, esm_IO_ASCII ); } )
                   .find( "newer than version number '102'" ),
               std::string::npos );
    EXPECT_EQ( writeToString( targetL, esm_IO_BINARY ), writeToString( cueL, esm_IO_BINARY ) );
    targetL.free();
    EXPECT_EQ( targetL.vector().size(), 0 );
}
