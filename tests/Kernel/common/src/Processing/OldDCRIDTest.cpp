/*
 * Checks how item ids stored by older carriers turn into current ones, first id by id, then for
 * whole carriers. oldCarrier writes the old stored layout piece by piece, readInto feeds it to an
 * epi_CommonDCR, and the tests compare ids, status word and items with what went in. A successful
 * read converts the ids, sets bit 0x01000000 in the status word and, where image information or a
 * graph is present, adds items derived from them. If an id cannot be converted, binary input
 * raises an error and leaves the carrier alone, while text input is kept under its old ids without
 * that bit.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Basic/ObjectPtr.h"
#include "Basic/OutStream.h"
#include "GraphPoints/SpatialGraph.h"
#include "Image/ByteImage.h"
#include "Image/ImageInfo.h"
#include "Processing/OldDCRID.h"
#include "ProcessingTest.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

class OldDCRIDTest : public ProcessingTest
{
};

// A carrier as older versions stored it: the carrier's class header, a
// status word without the current-format bit, and an item set keyed by the
// old ids given, written here from its parts.
std::string oldCarrier( esm_IOType modeA, const std::vector< std::pair< int32, const ebs_Object* > >& itemsA,
                        uint32 statusA = 0x80000000u )
{
    ebs_ObjectSet setL;
    for( const auto& [ idL, objectL ] : itemsA ) setL.set( idL ) = *objectL;
    esm_OutMemStream outL( modeA );
    // The header comes from epi_CommonDCR, but the rest bypasses its write: that refuses a binary
    // form for a carrier without the current-format bit that holds an id such as 6672, which the
    // failure tests need.
    epi_CommonDCR::staticClassId().write( outL );
    // Text labels the status word and ends it with a line break; binary holds the bare word.
    if( outL.ascii() ) outL.write( "status = " );
    ebs_BitField( statusA ).write( outL );
    if( outL.ascii() ) outL.write( "\n" );
    outL << setL;
    return contents( outL );
}

struct OldItems
{
    eim_ByteImage image = eim_ByteImage( 3, 2 );
    eim_ImageInfo info;
    egp_SpatialGraph graph;

    OldItems()
    {
        // The marked byte lets sameElements notice an image that came back with the right size but
        // the wrong content.
        image.data()[ 4 ] = 77;
        // These two fields must later reappear as items of their own, 12 under epi_IMAGE_ID and
        // the tag under epi_IMAGE_TAG.
        info.idE = 12;
        info.imageTagE = "old frame";
        // No single node gives a corner of the bounding box: the smallest x is -2 from the second
        // node, the smallest y is 1 from the third, the largest x is 7 from the third and the
        // largest y is 9 from the first. The expected box is therefore (-2, 1) to (7, 9), and z =
        // 3 plays no part in it.
        const float xyL[][ 2 ] = { { 4, 9 }, { -2, 5 }, { 7, 1 } };
        for( const auto& pL : xyL ) graph.newNode().positionE = ets_Float3DVec( pL[ 0 ], pL[ 1 ], 3 );
    }
};

} // namespace

TEST_F( OldDCRIDTest, NamesAndCurrentIds )
{
    struct Row
    {
        int32 value;
        const char* name;
        uint32 current; // 0: none
    };
    // The mapping is not one to one: 256 and 257 both become 45057, so an old id cannot be
    // recovered from a current one. Rows with 0 have a name but no current id. From 6674 to 6696
    // the ids run in step at a fixed distance of 38895, for example 6696 + 38895 = 45591.
    const Row rowsL[] = {
        { 0, "epi_OLD_UNUSED", 45056 },
        { 256, "epi_OLD_MAIN_IMAGE", 45057 },
        { 257, "epi_OLD_MAIN_BYTE_IMAGE", 45057 },
        { 258, "epi_OLD_BEGIN_REGULAR_IO_DATA", 0 },
        { 261, "epi_OLD_MAIN_ROI_MAP", 45060 },
        { 262, "epi_OLD_AUDIO_BUFFER", 45069 },
        { 1024, "epi_OLD_MAIN_SPATIAL_GRAPH", 45061 },
        { 1026, "epi_OLD_MAIN_PLAIN_GRAPH", 45062 },
        { 2816, "epi_OLD_MAIN_IMAGE_INFO", 45059 },
        { 6658, "epi_OLD_MAIN_POI_CLUSTER", 45063 },
        { 6666, "epi_OLD_USER_DATA", 45064 },
        { 6667, "epi_OLD_USER1", 45065 },
        { 6668, "epi_OLD_USER2", 45066 },
        { 6669, "epi_OLD_USER3", 45067 },
        { 6670, "epi_OLD_MAIN_CUE", 45068 },
        { 6671, "epi_OLD_END_REGULAR_IO_DATA", 0 },
        { 6672, "epi_OLD_MAIN_LEFT_BYTE_IMAGE", 0 },
        { 6673, "epi_OLD_MAIN_RIGHT_BYTE_IMAGE", 0 },
        { 6674, "epi_OLD_TEMP_IMAGE", 45569 },
        { 6675, "epi_OLD_ALPHA_MASK", 45570 },
        { 6676, "epi_OLD_SEGM_IMAGE", 45571 },
        { 6677, "epi_OLD_TEMP_IMAGE_INFO", 45572 },
        { 6678, "epi_OLD_IMAGE_TRAFO_OBJ_LIST", 45573 },
        { 6679, "epi_OLD_IMAGE_TRAFO_DCR_OBJ_LIST", 45574 },
        { 6680, "epi_OLD_SPATIAL_GRAPH_OBJ_LIST", 45575 },
        { 6681, "epi_OLD_TEMP_SPATIAL_GRAPH", 45576 },
        { 6682, "epi_OLD_AUX1_PLAIN_GRAPH", 45577 },
        { 6683, "epi_OLD_AUX2_PLAIN_GRAPH", 45578 },
        { 6684, "epi_OLD_AUX1_SPATIAL_GRAPH", 45579 },
        { 6685, "epi_OLD_AUX2_SPATIAL_GRAPH", 45580 },
        { 6686, "epi_OLD_MAIN_JET_ARR", 45581 },
        { 6687, "epi_OLD_MAIN_COM_RESULT", 45582 },
        { 6688, "epi_OLD_MODALITY_LIST", 45583 },
        { 6689, "epi_OLD_MAIN_ROI", 45584 },
        { 6690, "epi_OLD_TEMP_POI_CLUSTER", 45585 },
        { 6691, "epi_OLD_MAIN_CONF_ARR", 45586 },
        { 6692, "epi_OLD_TEMP_CONF_ARR", 45587 },
        { 6693, "epi_OLD_MAIN_SIZE_ARR", 45588 },
        { 6694, "epi_OLD_TEMP_SIZE_ARR", 45589 },
        { 6695, "epi_OLD_MAIN_IMAGE_TRAFO_DCR", 45590 },
        { 6696, "epi_OLD_TEMP_ALT", 45591 },
    };
    for( const Row& rowL : rowsL )
    {
        SCOPED_TRACE( rowL.name );
        EXPECT_STREQ( epi_name( epi_OldDCRID( rowL.value ) ), rowL.name );
        // epi_hasDcrId takes the raw number and answers without an error, so it can be asked
        // before epi_dcrId, which raises one for the same values.
        EXPECT_EQ( epi_hasDcrId( rowL.value ), rowL.current != 0 );
        if( rowL.current != 0 )
            EXPECT_EQ( uint32( epi_dcrId( epi_OldDCRID( rowL.value ) ) ), rowL.current );
        else
            EXPECT_EQ( errorText( [ & ] { epi_dcrId( epi_OldDCRID( rowL.value ) ); } ),
                       "ert_Error epi_DCRID epi_dcrId( epi_OldDCRID idA ): cannot convert old dcr id value '" +
                           std::to_string( rowL.value ) + "' '" + rowL.name + "'" );
    }
    // Values without a name: the name's own message, the value unsigned.
    const std::pair< int32, const char* > unnamedL[] = { { 259, "259" }, { 45057, "45057" }, { -1, "4294967295" } };
    for( const auto& [ valueL, textL ] : unnamedL )
    {
        // Both functions must fail with the text of epi_name, since epi_dcrId has no name to put
        // into its own message here. The value 45057 shows that a current id is not accepted as an
        // old one, so converting twice fails. -1 is printed as 4294967295, its unsigned 32-bit
        // value.
        const std::string expectedL =
            std::string( "ert_Error const char* epi_name( epi_OldDCRID oldDcrIdA ): unhandled type value '" ) + textL + "'";
        EXPECT_EQ( errorText( [ & ] { epi_name( epi_OldDCRID( valueL ) ); } ), expectedL );
        EXPECT_EQ( errorText( [ & ] { epi_dcrId( epi_OldDCRID( valueL ) ); } ), expectedL );
        EXPECT_FALSE( epi_hasDcrId( valueL ) );
    }
}

TEST_F( OldDCRIDTest, OldCarriersReadUnderCurrentIdsWithTheDerivedItems )
{
    const OldItems itemsL;
    const std::vector< std::pair< int32, const ebs_Object* > > oldL = {
        { 257, &itemsL.image }, { 2816, &itemsL.info }, { 1024, &itemsL.graph } };
    // Binary in both modes, and text, which stores its old ids as numbers too.
    for( esm_IOType modeL : { esm_IO_BINARY, esm_IO_BINARY_2, esm_IO_ASCII } )
    {
        SCOPED_TRACE( modeL );
        epi_CommonDCR carrierL;
        readInto( carrierL, oldCarrier( modeL, oldL ), modeL );
        // Three ids are converted and four are derived. The order changes as well: the old graph
        // id 1024 lies below the information id 2816, but the current 45061 lies above 45059.
        EXPECT_EQ( idsOf( carrierL ), ( std::vector< int32 >{ 45057, 45059, 45061, 45070, 45073, 45599, 45600 } ) );
        // The stored 0x80000000 survives and the read adds the current-format bit 0x01000000.
        EXPECT_EQ( carrierL.storedStatus().word(), 0x81000000u );
        EXPECT_TRUE( carrierL.image( epi_MAIN_BYTE_IMAGE ).sameElements( itemsL.image ) );
        EXPECT_EQ( intItem( carrierL, epi_IMAGE_ID ), 12 );
        EXPECT_STREQ( static_cast< const ebs_StringObj& >( carrierL.object( epi_IMAGE_TAG ) ).value().cStr(), "old frame" );
        EXPECT_TRUE( carrierL.spatialGraph( epi_MAIN_SPATIAL_GRAPH ) == itemsL.graph );
        EXPECT_TRUE( carrierL.spatialGraph( epi_TOOLKIT_GRAPH ) == itemsL.graph );
        // The derived graph is equal to the main graph but is a separate object, so changing one
        // does not change the other.
        EXPECT_NE( &carrierL.object( epi_TOOLKIT_GRAPH ), &carrierL.object( epi_MAIN_SPATIAL_GRAPH ) );
        const ets_FloatRect& boxL = static_cast< const ets_FloatRect& >( carrierL.object( epi_TOOLKIT_BOUNDING_BOX ) );
        EXPECT_EQ( boxL.vecMinE, ets_Float2DVec( -2, 1 ) );
        EXPECT_EQ( boxL.vecMaxE, ets_Float2DVec( 7, 9 ) );
    }
    // Through a memory image, as stored carriers mostly arrive.
    const std::string bodyL = oldCarrier( esm_IO_BINARY_2, oldL );
    // The image is a header of three 32-bit words followed by the carrier's binary form. The words
    // are the total size including these 12 bytes, a fixed marker and the sum of the body bytes.
    std::vector< uint8 > memL( bodyL.size() + 12 );
    const uint32 totalL = uint32( memL.size() );
    uint32 sumL = 0;
    // Going through uint8 matters where char is signed: a byte of 0xFF has to add 255, not
    // subtract 1.
    for( char cL : bodyL ) sumL += uint8( cL );
    const uint32 headerL[ 3 ] = { totalL, 0xCDC0CDC1u, sumL };
    // Writes each word with its lowest byte first, whatever the byte order of the machine. iL / 4
    // picks the word and iL % 4 the byte: iL = 5 takes the second word shifted right by 8, which
    // gives 0xCD.
    for( int32 iL = 0; iL < 12; ++iL ) memL[ size_t( iL ) ] = uint8( headerL[ iL / 4 ] >> ( 8 * ( iL % 4 ) ) );
    std::copy( bodyL.begin(), bodyL.end(), memL.begin() + 12 );
    epi_CommonDCR fromMemL;
    // The return value is the number of bytes used, header included.
    EXPECT_EQ( fromMemL.readFromMem( memL.data(), int32( totalL ) ), int32( totalL ) );
    EXPECT_EQ( idsOf( fromMemL ).size(), 7u );
    EXPECT_TRUE( fromMemL.approved() );
}

TEST_F( OldDCRIDTest, WithoutInformationOrGraphNothingIsDerived )
{
    const OldItems itemsL;
    const ebs_IntObj userL( 5 );
    epi_CommonDCR carrierL;
    // A status word of 0 shows that the current-format bit is set by the conversion itself and
    // does not depend on other stored bits.
    readInto( carrierL, oldCarrier( esm_IO_BINARY, { { 257, &itemsL.image }, { 6667, &userL } }, 0 ), esm_IO_BINARY );
    EXPECT_EQ( idsOf( carrierL ), ( std::vector< int32 >{ 45057, 45065 } ) );
    EXPECT_EQ( carrierL.storedStatus().word(), 0x01000000u );
    EXPECT_EQ( intItem( carrierL, epi_USER1 ), 5 );
}

TEST_F( OldDCRIDTest, AnUnconvertibleBinaryIdLeavesTheCarrierAsItWas )
{
    const OldItems itemsL;
    const struct
    {
        // The two ids fail at different stages: 6672 has a name but no current id, 300 does not
        // even have a name. Each is stored together with convertible items.
        int32 id;
        const char* text;
    } casesL[] = {
        { 6672, "ert_Error epi_DCRID epi_dcrId( epi_OldDCRID idA ): cannot convert old dcr id value '6672' "
                "'epi_OLD_MAIN_LEFT_BYTE_IMAGE'" },
        { 300, "ert_Error const char* epi_name( epi_OldDCRID oldDcrIdA ): unhandled type value '300'" },
    };
    for( const auto& caseL : casesL )
    {
        epi_CommonDCR carrierL;
        // Gives the carrier content of its own, so that a lost or replaced item would show up
        // after the failed read.
        carrierL.set( epi_TRACK_ID, ebs_IntObj( 1 ) );
        // The convertible item before it is not half taken over.
        const std::string bytesL =
            oldCarrier( esm_IO_BINARY, { { 257, &itemsL.image }, { caseL.id, &itemsL.image }, { 2816, &itemsL.info } } );
        EXPECT_EQ( errorText( [ & ] { readInto( carrierL, bytesL, esm_IO_BINARY ); } ), caseL.text );
        EXPECT_EQ( idsOf( carrierL ), std::vector< int32 >{ 45079 } );
        // This is the carrier's own status word. The 0x80000000 from the refused input must not
        // appear in it.
        EXPECT_EQ( carrierL.storedStatus().word(), 0x01000000u );
    }
}

TEST_F( OldDCRIDTest, AnUnconvertibleTextCarrierKeepsItsItemsAndStaysOld )
{
    const OldItems itemsL;
    const ebs_IntObj leftL( 3 );
    epi_CommonDCR carrierL;
    readInto( carrierL, oldCarrier( esm_IO_ASCII, { { 257, &itemsL.image }, { 6672, &leftL } } ), esm_IO_ASCII );
    // Conversion is all or nothing: 257 has a current id, yet it stays as it is because 6672 next
    // to it has none.
    EXPECT_EQ( idsOf( carrierL ), ( std::vector< int32 >{ 257, 6672 } ) );
    EXPECT_EQ( carrierL.storedStatus().word(), 0x80000000u );
    // 6672 looks temporary by the current rule; without the bit nothing is
    // dropped by a text write or a copy.
    epi_CommonDCR backL;
    readInto( backL, writeToString( carrierL, esm_IO_ASCII ), esm_IO_ASCII );
    EXPECT_EQ( idsOf( backL ), ( std::vector< int32 >{ 257, 6672 } ) );
    EXPECT_EQ( intItem( backL, 6672 ), 3 );
    epi_CommonDCR copyL;
    // The copy must take over the missing current-format bit together with the old ids; with the
    // bit set, they would be taken for current ones.
    copyL.copy( carrierL );
    EXPECT_EQ( idsOf( copyL ), ( std::vector< int32 >{ 257, 6672 } ) );
    EXPECT_EQ( copyL.storedStatus().word(), 0x80000000u );
    // Binary would read back only with convertible ids: it is refused.
    EXPECT_EQ( errorText( [ & ] { writeToString( carrierL, esm_IO_BINARY ); } ),
               "ert_Error esm_OutStream& epi_CommonDCR::write( esm_OutStream& outA ) const:\nthe carrier has no "
               "current-format bit, and its item id 6672 is no old id of a current one: it has no binary form" );
    // Asking for the size fails with the same message as writing, so a caller learns of the
    // refusal before providing memory for the image.
    EXPECT_EQ( errorText( [ & ] { carrierL.writeMemSize(); } ),
               "ert_Error esm_OutStream& epi_CommonDCR::write( esm_OutStream& outA ) const:\nthe carrier has no "
               "current-format bit, and its item id 6672 is no old id of a current one: it has no binary form" );
}
