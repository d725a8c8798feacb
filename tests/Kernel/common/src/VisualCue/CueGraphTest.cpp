/*
 * Checks how a cue graph is written, read back, copied, compared and freed. One sample graph feeds
 * the tests, and two builders give its expected text and bytes for a chosen stream version, with
 * the same pair of flags deciding which optional fields appear. Reads start from those built forms
 * because writing the graph yields version 1.02 alone. Equality leaves some fields out, so the
 * tests check those fields separately.
 */
#include "VisualCue/CueGraph.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Basic/ValueObj.h"
#include "Geometry/Cluster2D.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

class CueGraphTest : public ::testing::Test
{
protected:
    void SetUp() override { evc_init(); }
};

ebs_IntArr ints( std::initializer_list< int32 > valuesA )
{
    ebs_IntArr arrL;
    for( int32 vL : valuesA ) arrL.append( vL );
    return arrL;
}

// Two nodes at (1, 2) and (3.5, -4); the references hold a cluster, nothing
// and an int (the graph does not look inside them when it copies or
// stores).
evc_CueGraph storedGraph()
{
    evc_CueGraph graphL;
    ege_Cluster2D clusterL;
    clusterL.append( ets_Float2DVec( 1, 2 ) );
    clusterL.append( ets_Float2DVec( 3.5f, -4 ) );
    // The values set from here on reappear literally in the expected text and bytes below, so a
    // change to one of them needs the same change in textForm, binaryForm and the checks of single
    // fields.
    graphL.spatialTagE = "face";
    graphL.clusterRefE = clusterL;
    graphL.integratorRefE = ebs_IntObj( 9 );
    graphL.idArrE = ints( { 3, 4 } );
    graphL.groupBFArrE = ints( { 1, 2 } );
    graphL.connectionArrE = ints( { 0, 1 } );
    graphL.cueImageWidthE = 64;
    graphL.cueImageHeightE = 48;
    return graphL;
}

const char* const clusterTextS = "ebs_ObjectRef to ege_Cluster2D 1.00\nsize = 2\n( 1, 2 )\n( 3.5, -4 )\n";

// The flags stand for the two fields in which the versions differ: 1.00 has neither, 1.01 has the
// spatial tag, 1.02 has the tag and the integrator. The other lines and their order are the same
// in the three versions.
std::string textForm( const char* versionA, bool tagA, bool integratorA )
{
    std::string textL = std::string( "evc_CueGraph " ) + versionA + "\n";
    if( tagA ) textL += "spatial tag = \"face\"\n";
    textL += std::string( "cluster ref = " ) + clusterTextS + "\ncue collection ref = ebs_ObjectRef to NULL \n";
    if( integratorA ) textL += "integrator ref = ebs_ObjectRef to ebs_IntObj 9 \n";
    return textL + "id arr = ebs_IntArr size = 2 ( 3, 4 )\n"
                   "group bit field arr =  ebs_IntArr size = 2 ( 1, 2 )\n"
                   "connection arr = ebs_IntArr size = 2 ( 0, 1 )\n"
                   "cue image width = 64\n"
                   "cue image height = 48\n";
}

// A reference is a header, one byte that is 1 if an object follows and 0 if not, then the object's
// own bytes. An empty string therefore stands for a null reference.
std::string refBytes( const std::string& objectA )
{
    return header( 0x17 ) + bytes( { objectA.empty() ? 0 : 1 } ) + objectA;
}

std::string intArrBytes( int32 aA, int32 bA )
{
    return header( 10 ) + le( int32( 2 ) ) + le( aA ) + le( bA );
}

// Mirrors textForm field by field. The version is a whole number here, so 1.02 in the text is 102,
// and the tag has no quotes but ends with a zero byte.
std::string binaryForm( int32 versionA, bool tagA, bool integratorA )
{
    std::string outL = header( 0x15006 ) + le( versionA );
    if( tagA ) outL += std::string( "face" ) + bytes( { 0 } );
    // The cluster object is a header, version 100, the point count 2 and then x and y of each
    // point; the empty reference after it is the cue collection.
    outL += refBytes( header( 0x3002 ) + le( int32( 100 ) ) + le( int32( 2 ) ) + le( 1.0f ) + le( 2.0f ) + le( 3.5f ) +
                      le( -4.0f ) ) +
            refBytes( "" );
    if( integratorA ) outL += refBytes( header( 0x1A ) + le( int32( 9 ) ) );
    return outL + intArrBytes( 3, 4 ) + intArrBytes( 1, 2 ) + intArrBytes( 0, 1 ) + le( int32( 64 ) ) + le( int32( 48 ) );
}

} // namespace

TEST_F( CueGraphTest, StoredFormsOfEachVersion )
{
    const evc_CueGraph graphL = storedGraph();
    EXPECT_EQ( writeToString( graphL, esm_IO_ASCII ), textForm( "1.02", true, true ) );
    EXPECT_EQ( writeToString( graphL, esm_IO_BINARY ), binaryForm( 102, true, true ) );
    struct Case
    {
        const char* version;
        int32 number;
        bool tag;
        bool integrator;
    };
    for( const Case& caseL : { Case{ "1.00", 100, false, false }, Case{ "1.01", 101, true, false },
                               Case{ "1.02", 102, true, true } } )
        for( const auto& [ dataL, modeL ] :
             { std::pair( textForm( caseL.version, caseL.tag, caseL.integrator ), esm_IO_ASCII ),
               std::pair( binaryForm( caseL.number, caseL.tag, caseL.integrator ), esm_IO_BINARY ) } )
        {
            SCOPED_TRACE( std::string( caseL.version ) + ( modeL == esm_IO_ASCII ? " text" : " binary" ) );
            evc_CueGraph backL;
            backL.spatialTagE = "old"; // what is not stored is emptied
            backL.integratorRefE = ebs_IntObj( 1 );
            readInto( backL, dataL, modeL );
            // Holds even for version 1.00, whose stream has no tag and no integrator, because
            // equality ignores both. That is why the next two lines check them separately.
            EXPECT_TRUE( backL == graphL );
            EXPECT_EQ( backL.spatialTagE, ebs_String( caseL.tag ? "face" : "" ) );
            EXPECT_EQ( backL.integratorRefE.isNull(), !caseL.integrator );
            EXPECT_EQ( backL.cluster()[ 1 ].xE, 3.5f );
            EXPECT_EQ( backL.cueImageHeightE, 48 );
        }
    // Version 1.03 is read as 103, which exceeds the 102 of the class, so the read stops there and
    // the text needs no fields after it.
    EXPECT_EQ( errorText( [] {
                   evc_CueGraph graphL;
                   readInto( graphL, "evc_CueGraph 1.03\n", esm_IO_ASCII );
               } ),
               "ert_Error int32 ebs_version( ebs_InStream& inA, const ebs_ClassId& cidA, int32 versionA ):\nreading "
               "stream data into class 'evc_CueGraph'\nversion number '103' of stream data is newer than version number "
               "'102' of class" );
    // A tag the quotes cannot carry is refused before anything is written.
    evc_CueGraph quotedL = storedGraph();
    quotedL.spatialTagE = "a\"b";
    esm_OutMemStream outL( esm_IO_ASCII );
    EXPECT_EQ( errorText( [ & ] { quotedL.write( outL ); } ),
               "ert_Error esm_OutStream& evc_CueGraph::write( esm_OutStream& outA ) const:\nspatial tag 'a\"b' contains "
               "'\"' and cannot be written in quotes" );
    EXPECT_EQ( outL.size(), 0 );
    // Binary output puts no quotes around the tag, so the same tag is accepted. It has three
    // characters where "face" has four, hence one byte less.
    EXPECT_EQ( writeToString( quotedL, esm_IO_BINARY ).size(), binaryForm( 102, true, true ).size() - 1 );
}

TEST_F( CueGraphTest, CopiesCloneAndEqualityComparesTheNodes )
{
    const evc_CueGraph graphL = storedGraph();
    const evc_CueGraph copyL( graphL );
    EXPECT_TRUE( copyL == graphL );
    // Different addresses show that the copy refers to its own cluster and integrator objects and
    // does not share those of the source.
    EXPECT_NE( copyL.clusterRefE.objectPtr(), graphL.clusterRefE.objectPtr() );
    EXPECT_NE( copyL.integratorRefE.objectPtr(), graphL.integratorRefE.objectPtr() );
    EXPECT_EQ( copyL.spatialTagE, ebs_String( "face" ) );
    EXPECT_EQ( copyL.cueImageWidthE, 64 );
    const ebs_ObjectPtr cloneL = graphL.clone();
    EXPECT_TRUE( *cloneL == graphL );

    struct Case
    {
        const char* name;
        std::function< void( evc_CueGraph& ) > change;
        bool equal;
    };
    // The flag tells whether the graphs still compare equal after the change. Tag, integrator and
    // image width do not count; ids, groups, connections, cluster and cue collection do.
    const Case casesL[] = {
        { "another tag", []( evc_CueGraph& gA ) { gA.spatialTagE = "x"; }, true },
        { "another integrator", []( evc_CueGraph& gA ) { gA.integratorRefE.clear(); }, true },
        { "another image size", []( evc_CueGraph& gA ) { gA.cueImageWidthE = 1; }, true },
        { "another id", []( evc_CueGraph& gA ) { gA.idArrE[ 1 ] = 5; }, false },
        { "another group", []( evc_CueGraph& gA ) { gA.groupBFArrE[ 0 ] = 5; }, false },
        { "another connection", []( evc_CueGraph& gA ) { gA.connectionArrE.append( 1 ); }, false },
        { "another cluster", []( evc_CueGraph& gA ) { gA.clusterRefE.clear(); }, false },
        { "a collection", []( evc_CueGraph& gA ) { gA.cueCollectionRefE = ebs_IntObj( 1 ); }, false },
    };
    for( const Case& caseL : casesL )
    {
        evc_CueGraph otherL( graphL );
        caseL.change( otherL );
        EXPECT_EQ( otherL == graphL, caseL.equal ) << caseL.name;
    }
    EXPECT_EQ( errorText( [] { evc_CueGraph() = ebs_IntObj( 1 ); } ),
               "ert_Error ebs_Object& evc_CueGraph::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_IntObj&' into 'evc_CueGraph&'" );

    // free releases the cluster, the collection and the arrays; without
    // them the accessors raise and the transform is null.
    evc_CueGraph freedL( graphL );
    freedL.free();
    EXPECT_TRUE( freedL.clusterRefE.isNull() );
    EXPECT_EQ( freedL.idArrE.size(), 0 );
    EXPECT_EQ( freedL.cueImageWidthE, 64 );
    EXPECT_TRUE( freedL.trafo( 2 ).isNull() );
    EXPECT_EQ( errorText( [ & ] { freedL.cluster(); } ),
               "ert_Error const ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ) const: cidA = ege_Cluster2D "
               "no object is referenced" );
    // The sample graph never had a cue collection, so this accessor raises without any call to
    // free.
    EXPECT_EQ( errorText( [ & ] { graphL.cueCollection(); } ),
               "ert_Error const ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ) const: cidA = "
               "evc_CueCollection no object is referenced" );
}
