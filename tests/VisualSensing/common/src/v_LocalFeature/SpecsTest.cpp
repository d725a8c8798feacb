/*
 * Pins the stored form of the specs byte by byte, in text and in binary, and the reading of the
 * older version 1.00. Objects are written to strings, read back and written again, and the binary
 * bytes serve as the measure of equality, because they contain each field in a fixed order.
 */
#include "v_LocalFeature/Specs.h"

#include "LocalFeatureTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

using SpecsTest = LocalFeatureTest;

const char* const defaultText = "vlf_Specs 1.01\ntilt =      0\npan =       0\nroll =      0\ntilt dev =  0\npan dev =   "
                                "0\nroll dev =  0\ntrans dev = 0\nscale dev = -1\nref distance = vde_RefDistance "
                                "1.00\nid1 =  0\nid2 =  1\nvalue = 0\n\n";

} // namespace

TEST_F( SpecsTest, StoredForms )
{
    EXPECT_EQ( writeToString( vlf_Specs(), esm_IO_ASCII ), defaultText );

    // The values differ from one another, so two exchanged fields would show. They are also exact
    // in binary, so the detour through text loses nothing.
    vlf_Specs specsL;
    specsL.tiltE = 1;
    specsL.panE = -2;
    specsL.rollE = 45;
    specsL.tiltDevE = 10;
    specsL.panDevE = 20;
    specsL.rollDevE = 15;
    specsL.transDevE = 2.5f;
    specsL.scaleDevE = 0.25f;
    specsL.refDistanceE.set( 3, 7, 12.5f );
    const std::string binL = writeToString( specsL, esm_IO_BINARY );
    // The version is stored as an integer, 1.01 as 101. The eight floats follow in field order,
    // and the reference distance comes last in its own binary form, with which version 1.01
    // extends 1.00.
    std::string expectedL = header( 0x42500C ) + le( int32( 101 ) );
    for( float vL : { 1.0f, -2.0f, 45.0f, 10.0f, 20.0f, 15.0f, 2.5f, 0.25f } ) expectedL += le( vL );
    expectedL += writeToString( specsL.refDistanceE, esm_IO_BINARY );
    EXPECT_EQ( binL, expectedL );
    for( const std::string& dataL : { writeToString( specsL, esm_IO_ASCII ), binL } )
        EXPECT_EQ( writeToString( *loadFrom( dataL ), esm_IO_BINARY ), binL );

    // The typed assignment copies every field, the reference distance too.
    vlf_Specs copyL;
    // The cast selects the assignment from the base class, which has to find out the real class at
    // run time; without it the ordinary copy assignment would be called.
    copyL = static_cast< const ebs_Object& >( specsL );
    EXPECT_EQ( writeToString( copyL, esm_IO_BINARY ), binL );
    EXPECT_EQ( errorText( [ & ] { copyL = static_cast< const ebs_Object& >( specsL.refDistanceE ); } ),
               "ert_Error ebs_Object& vlf_Specs::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vde_RefDistance&' into 'vlf_Specs&'" );
}

TEST_F( SpecsTest, VersionOneHundredHasNoReferenceDistance )
{
    struct Case
    {
        const char* name;
        std::string data;
        esm_IOType mode;
    } casesL[] = {
        { "text", "vlf_Specs 1.00\ntilt = 1\npan = 2\nroll = 3\ntilt dev = 4\npan dev = 5\nroll dev = 6\ntrans dev = "
                  "7\nscale dev = 8\n",
          esm_IO_ASCII },
        { "binary", header( 0x42500C ) + le( int32( 100 ) ) + le( 1.0f ) + le( 2.0f ) + le( 3.0f ) + le( 4.0f ) +
                        le( 5.0f ) + le( 6.0f ) + le( 7.0f ) + le( 8.0f ),
          esm_IO_BINARY },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.name );
        vlf_Specs specsL;
        specsL.refDistanceE.set( 5, 6, 9 ); // replaced by the default
        readInto( specsL, caseL.data, caseL.mode );
        EXPECT_EQ( specsL.tiltE, 1 );
        EXPECT_EQ( specsL.scaleDevE, 8 );
        EXPECT_EQ( specsL.refDistanceE.id1E, 0 );
        EXPECT_EQ( specsL.refDistanceE.id2E, 1 );
        EXPECT_EQ( specsL.refDistanceE.valueE, 0 );
        // Written again: version 1.01 with the default reference distance.
        EXPECT_EQ( writeToString( specsL, esm_IO_ASCII ).substr( 0, 15 ), "vlf_Specs 1.01\n" );
        EXPECT_NE( writeToString( specsL, esm_IO_ASCII ).find( "ref distance = vde_RefDistance 1.00\nid1 =  0\nid2 =  1\n" ),
                   std::string::npos );
    }
    vlf_Specs specsL;
    // The text has no fields after the version, so the refusal must come from the version number
    // itself and not from a label that was not found.
    EXPECT_NE( errorText( [ & ] { readInto( specsL, "vlf_Specs 1.02\n", esm_IO_ASCII ); } ).find( "is newer" ),
               std::string::npos );
    // A fixed order of labels.
    EXPECT_NE( errorText( [ & ] { readInto( specsL, "vlf_Specs 1.00\npan = 2\ntilt = 1\n", esm_IO_ASCII ); } )
                   .find( "expected 'tilt ='" ),
               std::string::npos );
}
