// The exported carrier's templates, pre-templates and storage against the
// items of the carrier it holds: records of the template library's numpy
// fixtures, round trips through files and memory images.

#include "v_QKSDK/DCR.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Basic/MemStream.h"
#include "Basic/TypedArr.h"
#include "Basic/ValueObj.h"
#include "GraphPoints/SpatialGraph.h"
#include "Image/ByteImage.h"
#include "Processing/CommonDCR.h"
#include "Tensor/Rect.h"
#include "VisualCue/CompactCue.h"
#include "VisualCue/IdCue.h"
#include "Kernel/common/src/VisualCue/fixtures/TemplateFixtures.h"
#include "CarrierCases.h"
#include "api/VtkErrorText.h"
#include "support/Graphs.h"
#include "support/ScratchDir.h"
#include "v_QKSDK/ClassRegistry.h"

namespace
{

// The bodies build cues, carriers and integer objects before their first vtk_DCR exists, so
// vtk_init() has to run ahead of them in SetUp().
class VtkDCRStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { vtk_init(); }
};

// The texts open with the error class and the full method signature, line break included, and are
// compared as a whole. Rewording a signature in the methods therefore means changing these strings
// too.
const std::string templateSizeSignature = "vtk_Error uint32 vtk_DCR::templateSize() const:\n";
const std::string getTemplateSignature =
    "vtk_Error uint32 vtk_DCR::getTemplate( void* bufferPtrA, uint32 bufferSizeA ) const:\n";

// Copies one record out of the word array that the fixtures share: with offset 10 and 4 words it
// takes words 10 to 13. The index is not checked and must lie below the length of compactRecords.
std::vector< uint32 > fixtureRecord( int32 indexA )
{
    const fixtures::CompactRecord& recordL = fixtures::compactRecords[ indexA ];
    return std::vector< uint32 >( fixtures::templateWords + recordL.offset,
                                  fixtures::templateWords + recordL.offset + recordL.words );
}

// The little-endian bytes of words.
std::vector< uint8 > bytesOf( const std::vector< uint32 >& wordsA )
{
    std::vector< uint8 > bytesL;
    // Shifting instead of copying memory gives the same bytes on a host of either byte order:
    // 0x11223344 becomes 44 33 22 11.
    for( uint32 wordL : wordsA )
        for( int32 iL = 0; iL < 4; ++iL ) bytesL.push_back( uint8( wordL >> ( 8 * iL ) ) );
    return bytesL;
}

// Asks the carrier for its size first and passes exactly that many bytes, so the size that
// writeMemSize() reports has to be enough for writeToMem().
std::vector< uint8 > memoryImage( const epi_CommonDCR& carrierA )
{
    std::vector< uint8 > memL( size_t( carrierA.writeMemSize() ) );
    carrierA.writeToMem( memL.data(), int32( memL.size() ) );
    return memL;
}

// The ids stay in the carrier's own order. expectSameStoredItems() compares that order, while the
// copy test sorts before it compares.
std::vector< int32 > ids( const epi_CommonDCR& carrierA )
{
    const ebs_IntArr& idsL = carrierA.items().idArr();
    return std::vector< int32 >( idsL.data(), idsL.data() + idsL.size() );
}

// A carrier of every kind of item a frame and a result leave, temporaries
// among them, approved.
vtk_DCR resultCarrier()
{
    const uint8 rgbL[ 12 ] = { 255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 99, 199 };
    vtk_DCR dcrL;
    // The image goes in first because putImage() removes results such as the toolkit graph, which
    // is set further down. It also sets the approval that the copy test looks for.
    dcrL.putImage( rgbL, 2, 2, vtk_RGB_BYTE );
    dcrL.putImageTag( "tag" );
    dcrL.imageID( 3 );
    dcrL.confidence( 0.75f );
    dcrL.setAcquisitionTime( 12.5 );
    const uint8 userL[ 3 ] = { 1, 2, 3 };
    dcrL.putUserData( userL, 3 );
    epi_CommonDCR& carrierL = dcrL.dcr();
    carrierL.set( epi_TRACK_ID, ebs_IntObj( 8 ) );
    carrierL.set( epi_MAIN_SPATIAL_GRAPH, graphOf( { { 0, 1, 2, 3 }, { 1, 4, 5, 6 } } ) );
    // The round trip test fetches record 5 again to check the template it reads back, so both
    // places must use the same index.
    const std::vector< uint32 > recordL = fixtureRecord( 5 );
    evc_CompactCue cueL;
    cueL.importArr( recordL.data(), int32( recordL.size() ) );
    carrierL.set( epi_MAIN_VISUAL_CUE, cueL );
    carrierL.set( epi_TOOLKIT_GRAPH, graphOf( { { 0, 1, 2, 3 } } ) );
    carrierL.set( epi_TOOLKIT_BOUNDING_BOX, ets_FloatRect( 1, 2, 3, 4 ) );
    carrierL.set( epi_TOOLKIT_IMAGE, eim_ByteImage( 2, 2 ) );
    return dcrL;
}

// The ids that are stored: every one but the temporaries.
std::vector< int32 > storedIds( const epi_CommonDCR& carrierA )
{
    std::vector< int32 > idsL;
    for( int32 idL : ids( carrierA ) )
        if( !epi_isTemporary( uint32( idL ) ) ) idsL.push_back( idL );
    return idsL;
}

// The source may still hold temporaries, which storedIds() filters out, but the carrier read back
// may not: a temporary among its ids fails the first comparison. The ids must also come in the
// same order.
void expectSameStoredItems( const epi_CommonDCR& backA, const epi_CommonDCR& sourceA, const char* whatA )
{
    EXPECT_EQ( ids( backA ), storedIds( sourceA ) ) << whatA;
    // The stored status is compared as one word, so a single differing bit is enough to fail.
    EXPECT_EQ( backA.storedStatus().word(), sourceA.storedStatus().word() ) << whatA;
    for( int32 idL : storedIds( sourceA ) )
        EXPECT_TRUE( backA.object( uint32( idL ) ) == sourceA.object( uint32( idL ) ) ) << whatA << ": item " << idL;
}

} // namespace

TEST_F( VtkDCRStoreTest, TemplateRecordsComeBackWordForWordFromAMemoryImage )
{
    const int32 recordsL = int32( sizeof( fixtures::compactRecords ) / sizeof( fixtures::compactRecords[ 0 ] ) );
    // Steps of 5 alternate between even and odd indices, so both ways of holding a cue are
    // reached: record 0 directly, record 5 through an id cue, record 10 directly again.
    for( int32 indexL = 0; indexL < recordsL; indexL += 5 )
    {
        const std::vector< uint32 > recordL = fixtureRecord( indexL );
        evc_CompactCue cueL;
        cueL.importArr( recordL.data(), int32( recordL.size() ) );
        epi_CommonDCR carrierL;
        // Every other record through an id cue that holds it.
        if( indexL % 2 == 0 )
        {
            carrierL.set( epi_MAIN_VISUAL_CUE, cueL );
        }
        else
        {
            evc_IdCue idCueL;
            idCueL.id( indexL );
            // The cast selects the assignment that takes a general object, which puts the compact
            // cue inside the id cue.
            idCueL = static_cast< const ebs_Object& >( cueL );
            carrierL.set( epi_MAIN_VISUAL_CUE, idCueL );
        }
        // The image is written by the inner carrier and read by the exported one, so the two must
        // agree on the format.
        const std::vector< uint8 > memL = memoryImage( carrierL );
        vtk_DCR dcrL;
        dcrL.read( memL.data(), int32( memL.size() ) );
        const uint32 bytesL = uint32( 4 * recordL.size() );
        // templateSize() counts bytes while getTemplate() returns words: a record of 30 words
        // gives 120 here and 30 below.
        EXPECT_EQ( dcrL.templateSize(), bytesL ) << indexL;
        // At an odd address: the words are copied, not stored as words.
        std::vector< uint8 > bufferL( bytesL + 1, 0xEE );
        EXPECT_EQ( dcrL.getTemplate( bufferL.data() + 1, bytesL ), uint32( recordL.size() ) ) << indexL;
        EXPECT_EQ( std::vector< uint8 >( bufferL.begin() + 1, bufferL.end() ), bytesOf( recordL ) ) << indexL;
        // The byte in front of the target keeps its filling, which shows that nothing is written
        // ahead of the address passed in.
        EXPECT_EQ( bufferL[ 0 ], 0xEE );
    }
}

TEST_F( VtkDCRStoreTest, TheTemplateBufferMustHoldTheRecord )
{
    const std::vector< uint32 > recordL = fixtureRecord( 0 );
    const uint32 bytesL = uint32( 4 * recordL.size() );
    vtk_DCR dcrL;
    evc_CompactCue cueL;
    cueL.importArr( recordL.data(), int32( recordL.size() ) );
    dcrL.dcr().set( epi_MAIN_VISUAL_CUE, cueL );
    std::vector< uint8 > bufferL( bytesL );
    // The message names the size the record needs, not the size that was offered, so one text
    // serves the three calls with a wrong size.
    const std::string tooSmallL =
        getTemplateSignature + "Buffer size is too small - " + std::to_string( bytesL ) + " bytes required.";
    // One word short and then one byte short: a size that is not a multiple of four is not rounded
    // up to the next word.
    EXPECT_EQ( vtkErrorText( [ & ] { dcrL.getTemplate( bufferL.data(), bytesL - 4 ); } ), tooSmallL );
    EXPECT_EQ( vtkErrorText( [ & ] { dcrL.getTemplate( bufferL.data(), bytesL - 1 ); } ), tooSmallL );
    // Taken as a signed count, 2 GiB and more are below the record.
    EXPECT_EQ( vtkErrorText( [ & ] { dcrL.getTemplate( bufferL.data(), 0x80000000u ); } ), tooSmallL );
    // The size is sufficient here, so the null pointer alone causes the error.
    EXPECT_EQ( vtkErrorText( [ & ] { dcrL.getTemplate( nullptr, bytesL ); } ), getTemplateSignature + "bufferPtrA == NULL" );
    // A buffer of exactly the required size is enough, and the refused calls before it have left
    // the template usable.
    EXPECT_EQ( dcrL.getTemplate( bufferL.data(), bytesL ), uint32( recordL.size() ) );
}

TEST_F( VtkDCRStoreTest, ATemplateItemThatHoldsNoCueIsNamed )
{
    // A case consists of a name, a function that fills the carrier, the call and its exact
    // message. The getTemplate() calls pass a null buffer of size 0 and still report the item, so
    // the cue is examined before the buffer.
    expectCarrierMessages( {
        { "an integer", []( epi_CommonDCR& cA ) { cA.set( epi_MAIN_VISUAL_CUE, ebs_IntObj( 4 ) ); },
          []( vtk_DCR& dA ) { dA.templateSize(); }, templateSizeSignature + "Data carrier contains invalid template (ebs_IntObj)." },
        { "no object", []( epi_CommonDCR& cA ) { cA.set( epi_MAIN_VISUAL_CUE ); },
          []( vtk_DCR& dA ) { dA.getTemplate( nullptr, 0 ); }, getTemplateSignature + "Data carrier contains invalid template (NULL)." },
        { "an id cue without a cue", []( epi_CommonDCR& cA ) { cA.set( epi_MAIN_VISUAL_CUE, evc_IdCue() ); },
          []( vtk_DCR& dA ) { dA.templateSize(); },
          templateSizeSignature + "Data carrier contains invalid template (evc_IdCue without a cue)." },
        // A cue without a record of its own: the cue's error, wrapped.
        { "a cue without a record", []( epi_CommonDCR& cA ) { cA.set( epi_MAIN_VISUAL_CUE, evc_ObjectCue() ); },
          []( vtk_DCR& dA ) { dA.getTemplate( nullptr, 0 ); },
          getTemplateSignature + "Internal Error\nert_NotImplementedError int32 evc_Cue::exportArr( uint32* arrA, int32 "
                                 "arrSizeA ) const:\nFunction is not implemented in 'evc_ObjectCue'\n" },
    } );
}

TEST_F( VtkDCRStoreTest, FilesAndMemoryImagesKeepItemsAndFlagsButTheTemporaries )
{
    ScratchDir dirL;
    const vtk_DCR sourceL = resultCarrier();
    const epi_CommonDCR& carrierL = sourceL.dcr();
    // Without a temporary in the source, the comparisons below would pass even if temporaries were
    // stored.
    ASSERT_TRUE( carrierL.contains( epi_TOOLKIT_GRAPH ) );

    sourceL.write( dirL.name( "result.dcr" ).c_str() );
    vtk_DCR fromFileL;
    fromFileL.read( dirL.name( "result.dcr" ).c_str() );
    expectSameStoredItems( fromFileL.dcr(), carrierL, "file" );

    std::vector< uint8 > memL( sourceL.writeMemSize() );
    // Writing returns the bytes written and reading the bytes consumed. Both must equal
    // writeMemSize(), so no part of the image is left over.
    EXPECT_EQ( sourceL.write( memL.data(), int32( memL.size() ) ), int32( memL.size() ) );
    vtk_DCR fromMemoryL;
    EXPECT_EQ( fromMemoryL.read( memL.data(), int32( memL.size() ) ), int32( memL.size() ) );
    expectSameStoredItems( fromMemoryL.dcr(), carrierL, "memory image" );
    // Its template comes back too.
    const std::vector< uint32 > recordL = fixtureRecord( 5 );
    std::vector< uint8 > templateL( 4 * recordL.size() );
    fromMemoryL.getTemplate( templateL.data(), uint32( templateL.size() ) );
    EXPECT_EQ( templateL, bytesOf( recordL ) );

    // The file is the carrier's binary form (mode 3, which the stream
    // recognises when it reads).
    esm_OutMemStream binaryL( esm_IO_BINARY );
    // Streaming the inner carrier in binary mode gives the reference that the file has to match
    // byte for byte.
    binaryL << carrierL;
    std::string fileL;
    std::FILE* inL = std::fopen( dirL.name( "result.dcr" ).c_str(), "rb" );
    ASSERT_NE( inL, nullptr );
    // The result of fgetc stays an int until it has been compared with EOF, so that a byte of 0xFF
    // does not end the loop early.
    for( int cL = std::fgetc( inL ); cL != EOF; cL = std::fgetc( inL ) ) fileL += char( cL );
    std::fclose( inL );
    // The length is passed explicitly, since binary data may contain zero bytes that would
    // otherwise cut the string short.
    EXPECT_EQ( fileL, std::string( reinterpret_cast< const char* >( binaryL.data() ), size_t( binaryL.size() ) ) );

    // A file that is not there leaves the carrier as it was.
    EXPECT_NE( vtkErrorText( [ & ] { fromFileL.read( dirL.name( "none.dcr" ).c_str() ); } ), "(no error)" );
    expectSameStoredItems( fromFileL.dcr(), carrierL, "after a failed read" );
}

TEST_F( VtkDCRStoreTest, CopyLeavesTheTemporariesOutAndKeepsItsOwnItems )
{
    const vtk_DCR sourceL = resultCarrier();
    vtk_DCR copyL;
    // The source has no age, so this item shows that copy() adds to the target instead of emptying
    // it first. The box on the next line exists in both carriers, with different values.
    copyL.dcr().set( epi_AGE, ebs_FloatObj( 40 ) );
    copyL.dcr().set( epi_TOOLKIT_BOUNDING_BOX, ets_FloatRect( 9, 9, 9, 9 ) );
    copyL.copy( sourceL );
    // The expected set is the stored items of the source plus the two that the target already had.
    std::vector< int32 > expectedL = storedIds( sourceL.dcr() );
    expectedL.push_back( epi_AGE );
    expectedL.push_back( epi_TOOLKIT_BOUNDING_BOX );
    std::vector< int32 > idsL = ids( copyL.dcr() );
    // Both lists are sorted because the order in which copied and own items end up is not part of
    // this check.
    std::sort( idsL.begin(), idsL.end() );
    std::sort( expectedL.begin(), expectedL.end() );
    EXPECT_EQ( idsL, expectedL );
    // Its own box, not the source's.
    float xMinL = 0;
    copyL.getBoundingBox( &xMinL, nullptr, nullptr, nullptr );
    // The source's box starts at 1, so a 9 can come from the target's own box alone.
    EXPECT_EQ( xMinL, 9.0f );
    // The target was given no image of its own, so its approval must have come over with the copy.
    EXPECT_TRUE( copyL.approved() );
    // The image is a separate object in the copy, not a reference to the one in the source.
    EXPECT_NE( &copyL.dcr().object( epi_MAIN_BYTE_IMAGE ), &sourceL.dcr().object( epi_MAIN_BYTE_IMAGE ) );
}

TEST_F( VtkDCRStoreTest, PreTemplatesOfAnyClassAreStoredButNeverUsable )
{
    esm_OutMemStream binaryL( esm_IO_BINARY );
    // putPreTemplate() takes the streamed form of an object and does not check its class, so an
    // integer object is enough to fill the item.
    binaryL << ebs_IntObj( 5 );
    vtk_DCR dcrL;
    dcrL.putPreTemplate( binaryL.data(), uint32( binaryL.size() ) );
    EXPECT_TRUE( dcrL.dcr().contains( epi_PRE_CUE ) );
    // preTemplateSize() and getPreTemplate() both fetch the item through preCue() and so share
    // this inner text. The conversion reports the class with a message of its own.
    const std::string notAPreCueL = "ert_Error const evc_PreCue& epi_CommonDCR::preCue( uint32 dcrIdA ) constobject pid "
                                    "'ebs_IntObj' does not match evc_PreCue";
    uint8 bufferL[ 16 ];
    struct Case
    {
        std::function< void() > call;
        std::string message;
    } const casesL[] = {
        { [ & ] { dcrL.preTemplateSize(); }, "vtk_Error uint32 vtk_DCR::preTemplateSize() const:\nInternal Error\n" + notAPreCueL },
        { [ & ] { dcrL.getPreTemplate( bufferL, 16 ); },
          "vtk_Error uint32 vtk_DCR::getPreTemplate( void* bufferPtrA, uint32 bufferSizeA ) const:\nInternal Error\n" +
              notAPreCueL },
        { [ & ] { dcrL.convertPreTemplateIntoDetection(); },
          "vtk_Error void vtk_DCR::convertPreTemplateIntoDetection():\nert_Error bool "
          "epi_CommonDCR::convertPreCueIntoDetection():\ninvalid pre cue object 'ebs_IntObj'\n" },
    };
    for( const Case& caseL : casesL ) EXPECT_EQ( vtkErrorText( caseL.call ), caseL.message );

    // From files in any form; one that names a pre-template class keeps the
    // item there was.
    ScratchDir dirL;
    // The text form is the class name followed by the value. The other file names a class the
    // library refuses to create.
    dirL.put( "int.txt", "ebs_IntObj 6 " );
    dirL.put( "pre.txt", "evc_PreCue " );
    dcrL.readPreTemplate( dirL.name( "int.txt" ).c_str() );
    // The 6 from the file has replaced the 5 put from memory, so reading overwrites an existing
    // item.
    EXPECT_EQ( static_cast< const ebs_IntObj& >( dcrL.dcr().object( epi_PRE_CUE ) ).value(), 6 );
    const std::string textL = vtkErrorText( [ & ] { dcrL.readPreTemplate( dirL.name( "pre.txt" ).c_str() ); } );
    EXPECT_NE( textL.find( "creation of class 'evc_PreCue' is disabled or not implemented" ), std::string::npos ) << textL;
    // The signature line with its line break is 62 characters long. The rest is searched for the
    // essential part instead of being compared in full.
    EXPECT_EQ( textL.substr( 0, 62 ), "vtk_Error void vtk_DCR::readPreTemplate( const char* fileA ):\n" );
    // The object from the file has to be created before the item is replaced, so the failed read
    // leaves the 6 in place.
    EXPECT_EQ( static_cast< const ebs_IntObj& >( dcrL.dcr().object( epi_PRE_CUE ) ).value(), 6 );
}
