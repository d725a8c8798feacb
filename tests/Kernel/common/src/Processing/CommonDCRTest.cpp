/*
 * Pins the behaviour of epi_CommonDCR, a carrier that keeps objects in an ebs_ObjectSet under
 * numeric ids, beside a status word with the approved flag. The tests go from sharing and copying
 * the set, through typed access and image input, to the stored forms and the checksummed memory
 * block. Many refusals are compared with their full text, signature included, so renaming a
 * parameter or rewording a message in the library shows up here. Several failing calls are
 * followed by a look at what the carrier still holds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Basic/Memory.h"
#include "Basic/TypedArr.h"
#include "GraphPoints/SpatialGraph.h"
#include "Image/ByteImage.h"
#include "Image/FloatImage.h"
#include "Image/ImageInfo.h"
#include "Image/RGBByteImage.h"
#include "Image/SegmLCByteImage.h"
#include "Image/UVByteImage.h"
#include "ProcessingTest.h"
#include "VisualCue/IdCue.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

class CommonDCRTest : public ProcessingTest
{
};

// Gives the main image information for editing. Setting by class id keeps an object that already
// has exactly this class, so a repeated call edits the same information, and on an empty carrier
// the call creates it. The cast relies on set() returning an object of the requested class.
eim_ImageInfo& infoOf( epi_CommonDCR& carrierA )
{
    return static_cast< eim_ImageInfo& >( carrierA.set( epi_MAIN_IMAGE_INFO, eim_ImageInfo::staticClassId() ) );
}

// The carrier stores a copy of the object it is given, so the temporary may end with this
// statement.
void putInt( epi_CommonDCR& carrierA, uint32 idA, int32 valueA )
{
    carrierA.set( idA, ebs_IntObj( valueA ) );
}

// The signature as it stands at the head of putImage's messages. The texts expected below are
// built from it, so a changed parameter list needs one edit here.
const char* putImageSignature =
    "void epi_CommonDCR::putImage( int32 widthA, int32 heightA, const uint8* yBufferPtrA, int32 yPixelStrideA, int32 "
    "yRowStrideA, const uint8* uBufferPtrA, int32 uPixelStrideA, int32 uRowStrideA, const uint8* vBufferPtrA, int32 "
    "vPixelStrideA, int32 vRowStrideA, epi_ImageFormatType typeA )";

const char* readFromMemSignature = "int32 epi_CommonDCR::readFromMem( const void* memPtrA, int32 memSizeInBytesA )";

// Builds the full text of a readFromMem refusal: the error class, the signature, a colon with a
// line break, then the message itself.
std::string memText( const char* textA )
{
    return std::string( "ert_Error " ) + readFromMemSignature + ":\n" + textA;
}

} // namespace

TEST_F( CommonDCRTest, NewCarrierIsCurrentEmptyAndNotApproved )
{
    epi_CommonDCR carrierL;
    // 0x01000000 is the word of a fresh carrier. Approving adds the top bit, 0x80000000, which
    // gives the 0x81000000 expected below.
    EXPECT_EQ( carrierL.storedStatus().word(), 0x01000000u );
    EXPECT_EQ( carrierL.items().count(), 0 );
    EXPECT_FALSE( carrierL.approved() );
    carrierL.approved( true );
    EXPECT_EQ( carrierL.storedStatus().word(), 0x81000000u );
    putInt( carrierL, epi_IMAGE_ID, 3 );
    const ebs_ObjectSet* beforeL = &carrierL.items();
    carrierL.free();
    // free() gives the carrier another set instead of emptying the old one. The old set's address
    // is only compared here, not followed, since nothing in this test keeps that set alive. The
    // approved bit goes as well.
    EXPECT_NE( &carrierL.items(), beforeL );
    EXPECT_EQ( carrierL.items().count(), 0 );
    EXPECT_EQ( carrierL.storedStatus().word(), 0x01000000u );
    EXPECT_EQ( epi_CommonDCR::staticClassId().id(), 45058u );
}

TEST_F( CommonDCRTest, SharingFormsSeeEachOthersItems )
{
    epi_CommonDCR firstL;
    firstL.approved( true );
    const epi_CommonDCR copiedL( firstL );
    epi_CommonDCR assignedL;
    assignedL = firstL;
    epi_CommonDCR baseAssignedL;
    // The casts select the assignment that takes a plain ebs_DataCarrier. Between two
    // epi_CommonDCR objects it must share the set just as the direct assignment does.
    static_cast< ebs_DataCarrier& >( baseAssignedL ) = static_cast< const ebs_DataCarrier& >( firstL );
    // The item is added after the three handles were made, so finding it through them proves one
    // common set and not three equal copies.
    putInt( firstL, epi_TRACK_ID, 9 );
    // The casts are needed because the elements of a braced list in a range-based for must have
    // one type: copiedL is const, the other two are not.
    for( const epi_CommonDCR* carrierL : { &copiedL, static_cast< const epi_CommonDCR* >( &assignedL ), static_cast< const epi_CommonDCR* >( &baseAssignedL ) } )
    {
        EXPECT_EQ( &carrierL->items(), &firstL.items() );
        EXPECT_EQ( carrierL->trackID(), 9 );
        EXPECT_TRUE( carrierL->approved() );
    }
    ebs_DataCarrier plainL;
    // A plain ebs_DataCarrier is refused at run time: the call compiles through the base
    // reference, and the override in epi_CommonDCR checks the class of its argument.
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_DataCarrier& >( assignedL ) = plainL; } ),
               "ert_Error ebs_DataCarrier& epi_CommonDCR::operator=( const ebs_DataCarrier& dataCarrierA ): cannot "
               "convert class 'ebs_DataCarrier&' into 'epi_CommonDCR&'" );
}

TEST_F( CommonDCRTest, CopyingIsIndependentSkipsTemporariesAndKeepsOwnItems )
{
    epi_CommonDCR sourceL;
    putInt( sourceL, epi_IMAGE_ID, 5 );
    sourceL.set( epi_TOOLKIT_BOUNDING_BOX, ets_FloatRect( 1, 2, 3, 4 ) );
    sourceL.set( epi_TEMPORARY_TYPES, ebs_IntObj( 6 ) ); // 0xB200 itself is not temporary
    sourceL.approved( true );
    // Two ways to reach the same deep copy. The second needs the casts to ebs_Object, because
    // assignment between two epi_CommonDCR objects would share the set, as the test above shows.
    const std::function< void( epi_CommonDCR&, const epi_CommonDCR& ) > formsL[] = {
        []( epi_CommonDCR& toA, const epi_CommonDCR& fromA ) { toA.copy( fromA ); },
        []( epi_CommonDCR& toA, const epi_CommonDCR& fromA ) {
            static_cast< ebs_Object& >( toA ) = static_cast< const ebs_Object& >( fromA );
        },
    };
    for( const auto& formL : formsL )
    {
        epi_CommonDCR targetL;
        putInt( targetL, epi_TRACK_ID, 1 );
        putInt( targetL, epi_IMAGE_ID, 2 );
        // Remembered to show that an item of the same class is overwritten in place, so references
        // to it stay valid across the copy.
        const ebs_Object* reusedL = &targetL.object( epi_IMAGE_ID );
        formL( targetL, sourceL );
        // The target ends with the union of both sides: 45073 (image id) comes from the source,
        // 45079 (track id) was its own, and 45568 is epi_TEMPORARY_TYPES itself. The bounding box,
        // 45600, lies above that bound and is left behind.
        EXPECT_EQ( idsOf( targetL ), ( std::vector< int32 >{ 45073, 45079, 45568 } ) );
        EXPECT_EQ( &targetL.object( epi_IMAGE_ID ), reusedL );
        EXPECT_EQ( intItem( targetL, epi_IMAGE_ID ), 5 );
        EXPECT_TRUE( targetL.approved() );
        // Changing the source from 5 to 8 must not reach the target. The value then goes back to 5
        // so that the second form starts from the same source.
        putInt( sourceL, epi_IMAGE_ID, 8 );
        EXPECT_EQ( intItem( targetL, epi_IMAGE_ID ), 5 );
        putInt( sourceL, epi_IMAGE_ID, 5 );
    }
    // Carriers that share a set: the copy gets a set of its own first.
    epi_CommonDCR sharingL( sourceL );
    // Both handles refer to one set at this point. Writing into it directly would also change the
    // source, so sharingL has to part from it; the source then still has 45600, while the copy
    // lacks it.
    sharingL.copy( sourceL );
    EXPECT_NE( &sharingL.items(), &sourceL.items() );
    EXPECT_EQ( idsOf( sharingL ), ( std::vector< int32 >{ 45073, 45568 } ) );
    EXPECT_EQ( idsOf( sourceL ), ( std::vector< int32 >{ 45073, 45568, 45600 } ) );
    // A carrier copied onto itself keeps its items.
    sourceL.copy( sourceL );
    // The temporary 45600 surviving shows that copying onto itself changes nothing, rather than
    // filtering the carrier's own items.
    EXPECT_EQ( idsOf( sourceL ), ( std::vector< int32 >{ 45073, 45568, 45600 } ) );
    EXPECT_EQ( errorText( [ & ] { sourceL.copy( ezq_Point() ); } ),
               "ert_Error ebs_Object& epi_CommonDCR::copy( const ebs_Object& objectA ): cannot copy object 'ezq_Point'" );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( sourceL ) = ezq_Point(); } ),
               "ert_Error ebs_Object& epi_CommonDCR::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ezq_Point&' into 'epi_CommonDCR&'" );
}

TEST_F( CommonDCRTest, SetFormsReuseOnlyAnExactClass )
{
    epi_CommonDCR carrierL;
    ebs_Object& labelL = carrierL.set( epi_USER1, ebs_classIdEntry( testLabelId ) );
    // A second request for the same class returns the object already stored, so its content and
    // its address survive.
    EXPECT_EQ( &carrierL.set( epi_USER1, ebs_classIdEntry( testLabelId ) ), &labelL );
    // A point where a label (derived from the point) is stored: a new point.
    ebs_Object& pointL = carrierL.set( epi_USER1, ebs_classIdEntry( testPointId ) );
    // A label would pass an isA test for a point, but set() compares the exact class. A caller who
    // asks for a point therefore gets a real point and not a derived object left from earlier use.
    EXPECT_EQ( pointL.classId().id(), testPointId );
    // The object form stores a copy.
    ezq_Point originalL( 3, 4 );
    ebs_Object& storedL = carrierL.set( epi_USER2, originalL );
    EXPECT_NE( &storedL, &originalL );
    // The original changes after the call while the stored x stays 3, which shows that the carrier
    // holds its own copy.
    originalL.xE = 9;
    EXPECT_EQ( static_cast< ezq_Point& >( storedL ).xE, 3 );
    // Without an object or class, set() makes an entry with a null reference. The id then counts
    // as contained although nothing can be read from it.
    EXPECT_TRUE( carrierL.set( epi_USER3 ).isNull() );
    EXPECT_TRUE( carrierL.contains( epi_USER3 ) );
    EXPECT_EQ( errorText( [ & ] { carrierL.set( epi_UNUSED, ebs_IntObj::staticClassId() ); } ),
               "ert_Error ebs_Object& epi_CommonDCR::set( uint32 dcrIDA, ebs_ClassId pidA ): attempt to set drc id "
               "epi_UNUSED" );
    EXPECT_EQ( errorText( [ & ] { carrierL.set( epi_UNUSED ); } ),
               "ert_Error ebs_ObjectRef& epi_CommonDCR::set( uint32 dcrIdA ): attempt to set drc id epi_UNUSED" );
    // Reading does not create an entry. The id 45083 in the message is epi_AGE, and the error
    // comes from the underlying ebs_ObjectSet, not from the carrier.
    EXPECT_EQ( errorText( [ & ] { carrierL.object( epi_AGE ); } ),
               "ert_Error ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '45083' is not contained" );
}

TEST_F( CommonDCRTest, TypedReadersNameTheStoredClass )
{
    epi_CommonDCR carrierL;
    // One int object stands under an id that each typed reader is then asked to interpret. The
    // readers must name the stored class instead of casting blindly.
    putInt( carrierL, epi_USER1, 1 );
    const struct
    {
        std::function< void() > call;
        const char* text;
    } casesL[] = {
        { [ & ] { carrierL.image( epi_USER1 ); },
          "ert_Error const eim_Image& epi_CommonDCR::image( uint32 dcrIDA ) const: inproper object pid 'ebs_IntObj' does "
          "not match" },
        { [ & ] { carrierL.spatialGraph( epi_USER1 ); },
          "ert_Error const egp_SpatialGraph& epi_CommonDCR::spatialGraph( uint32 dcrIDA ) const: inproper object pid "
          "'ebs_IntObj' does not match" },
        { [ & ] { carrierL.imageInfo( epi_USER1 ); },
          "ert_Error const eim_ImageInfo& epi_CommonDCR::imageInfo( uint32 dcrIDA ) const: inproper object pid "
          "'ebs_IntObj' does not match" },
        { [ & ] { carrierL.graph( epi_USER1 ); },
          "ert_Error egp_Graph& epi_CommonDCR::graph( uint32 dcrIDA ): inproper object pid 'ebs_IntObj' does not match" },
    };
    for( const auto& caseL : casesL ) EXPECT_EQ( errorText( caseL.call ), caseL.text );
    // graph() accepts a class derived from its return type: the stored spatial graph comes back as
    // the same object, not as a converted one.
    carrierL.set( epi_MAIN_SPATIAL_GRAPH, egp_SpatialGraph::staticClassId() );
    EXPECT_EQ( &carrierL.graph( epi_MAIN_SPATIAL_GRAPH ), &carrierL.object( epi_MAIN_SPATIAL_GRAPH ) );
}

TEST_F( CommonDCRTest, ValuesComeFromTheirItemThenFromTheImageInformation )
{
    // One row describes a value that can come from its own item, from the image information or
    // from both. The item yields 1 and the information yields 2, so the number read tells which
    // source was used. An empty putItem or putInfo means that the value has no such source.
    struct Getter
    {
        const char* name;
        std::function< double( const epi_CommonDCR& ) > get;
        std::function< void( epi_CommonDCR& ) > putItem;  // the value 1 in the item
        std::function< void( eim_ImageInfo& ) > putInfo;  // the value 2 in the information
        const char* missing;
    };
    const Getter gettersL[] = {
        { "trackID", []( const epi_CommonDCR& cA ) { return double( cA.trackID() ); },
          []( epi_CommonDCR& cA ) { putInt( cA, epi_TRACK_ID, 1 ); }, nullptr,
          "ert_Error int32 epi_CommonDCR::trackID() const: no track id information found" },
        { "imageID", []( const epi_CommonDCR& cA ) { return double( cA.imageID() ); },
          []( epi_CommonDCR& cA ) { putInt( cA, epi_IMAGE_ID, 1 ); }, []( eim_ImageInfo& iA ) { iA.idE = 2; },
          "ert_Error int32 epi_CommonDCR::imageID() const: no image id information found" },
        { "imageNr", []( const epi_CommonDCR& cA ) { return double( cA.imageNr() ); }, nullptr,
          []( eim_ImageInfo& iA ) { iA.imageNumberE = 2; },
          "ert_Error int32 epi_CommonDCR::imageNr() const: no image info available" },
        { "imageTag", []( const epi_CommonDCR& cA ) { return double( std::strlen( cA.imageTag().cStr() ) ); },
          []( epi_CommonDCR& cA ) { cA.set( epi_IMAGE_TAG, ebs_StringObj( "a" ) ); },
          []( eim_ImageInfo& iA ) { iA.imageTagE = "bb"; },
          "ert_Error const ebs_String& epi_CommonDCR::imageTag() const: no image tag information availabe" },
        { "confidence", []( const epi_CommonDCR& cA ) { return double( cA.confidence() ); },
          []( epi_CommonDCR& cA ) { cA.set( epi_CONFIDENCE, ebs_FloatObj( 1 ) ); },
          []( eim_ImageInfo& iA ) { iA.confidenceE = 2; },
          "ert_Error float epi_CommonDCR::confidence() const: no image info or confidence object available" },
        { "acquisitionTime", []( const epi_CommonDCR& cA ) { return cA.acquisitionTime(); },
          []( epi_CommonDCR& cA ) { cA.set( epi_ACQUISITION_TIME, ebs_DoubleObj( 1 ) ); },
          []( eim_ImageInfo& iA ) { iA.acquisitionTimeE.seconds( 2 ); },
          "ert_Error double epi_CommonDCR::acquisitionTime() const: no image info or acquisition time object available" },
    };
    for( const Getter& getterL : gettersL )
    {
        SCOPED_TRACE( getterL.name );
        epi_CommonDCR carrierL;
        // The carrier is still empty, so neither source exists and the getter has to throw its own
        // message.
        EXPECT_EQ( errorText( [ & ] { getterL.get( carrierL ); } ), getterL.missing );
        // An item of another class does not count.
        putInt( carrierL, epi_TRACK_ID, 0 );
        carrierL.set( epi_IMAGE_ID, ebs_FloatObj( 7 ) );
        carrierL.set( epi_IMAGE_TAG, ebs_IntObj( 7 ) );
        carrierL.set( epi_CONFIDENCE, ebs_IntObj( 7 ) );
        carrierL.set( epi_ACQUISITION_TIME, ebs_FloatObj( 7 ) );
        // The track id was stored as an int, the class that its reader accepts, so it is taken out
        // again and the trackID row starts from an absent item.
        carrierL.remove( epi_TRACK_ID );
        if( getterL.putInfo )
        {
            // The information is filled while unsuitable items stand under the ids. Getting 2
            // shows that a getter passes over an item of another class and goes on to the
            // information instead of failing.
            getterL.putInfo( infoOf( carrierL ) );
            EXPECT_EQ( getterL.get( carrierL ), 2.0 );
        }
        if( getterL.putItem )
        {
            // The information still holds 2 here, so reading 1 proves that the item takes
            // precedence.
            getterL.putItem( carrierL );
            EXPECT_EQ( getterL.get( carrierL ), 1.0 );
        }
    }
}

TEST_F( CommonDCRTest, SettersWriteTheItemAndTheInformation )
{
    epi_CommonDCR carrierL;
    // The cue is stored before the setters run because imageID() also passes the id on to a cue
    // that is already there. The reference stays usable, as the setters change the cue in place.
    evc_IdCue& cueL = static_cast< evc_IdCue& >( carrierL.set( epi_MAIN_VISUAL_CUE, evc_IdCue::staticClassId() ) );
    carrierL.imageID( 11 );
    carrierL.confidence( 0.25f );
    carrierL.setAcquisitionTime( 12.5 );
    carrierL.putImageTag( "tag" );
    // The test did not store any image information; the setters had to create it for this read to
    // succeed.
    const eim_ImageInfo& infoL = carrierL.imageInfo( epi_MAIN_IMAGE_INFO );
    EXPECT_EQ( infoL.idE, 11 );
    EXPECT_EQ( intItem( carrierL, epi_IMAGE_ID ), 11 );
    EXPECT_EQ( cueL.id(), 11 );
    // 0.25 and 12.5 are exact in binary, so the values compare equal as float and as double
    // without a tolerance.
    EXPECT_EQ( infoL.confidenceE, 0.25 );
    EXPECT_EQ( static_cast< const ebs_FloatObj& >( carrierL.object( epi_CONFIDENCE ) ).value(), 0.25f );
    EXPECT_EQ( infoL.acquisitionTimeE.seconds(), 12.5 );
    EXPECT_EQ( static_cast< const ebs_DoubleObj& >( carrierL.object( epi_ACQUISITION_TIME ) ).value(), 12.5 );
    EXPECT_STREQ( infoL.imageTagE.cStr(), "tag" );
    EXPECT_STREQ( static_cast< const ebs_StringObj& >( carrierL.object( epi_IMAGE_TAG ) ).value().cStr(), "tag" );
    // The tag item's own text as the argument.
    carrierL.putImageTag( carrierL.imageTag() );
    EXPECT_STREQ( carrierL.imageTag().cStr(), "tag" );
    // The setters leave the approved flag alone, unlike putUserData and the image operator tested
    // further down.
    EXPECT_FALSE( carrierL.approved() );
}

TEST_F( CommonDCRTest, ClassConfidence )
{
    const char* signatureL = "float epi_CommonDCR::classConfidence( epi_ObjectClassId classTypeA )";
    epi_CommonDCR carrierL;
    // -1 stands for "no confidence known". It is returned both when the carrier has no class
    // information and when the class has no entry in it, as class 5 below.
    EXPECT_EQ( carrierL.classConfidence( 3 ), -1.0f );
    putInt( carrierL, epi_CLASS_INFO, 0 );
    EXPECT_EQ( errorText( [ & ] { carrierL.classConfidence( 3 ); } ),
               std::string( "ert_Error " ) + signatureL +
                   ":\nThe associated object to epi_CLASS_INFO is 'ebs_IntObj' but must be ebs_ObjectSet" );
    // The int object stored above is of another class, so this call replaces it with an empty set.
    // Class 3 gets a valid float, and class 4 an int that must be refused instead of converted.
    ebs_ObjectSet& classesL = static_cast< ebs_ObjectSet& >( carrierL.set( epi_CLASS_INFO, ebs_ObjectSet::staticClassId() ) );
    classesL.set( 3 ) = ebs_FloatObj( 0.5f );
    classesL.set( 4 ) = ebs_IntObj( 1 );
    EXPECT_EQ( carrierL.classConfidence( 3 ), 0.5f );
    EXPECT_EQ( carrierL.classConfidence( 5 ), -1.0f );
    EXPECT_EQ( errorText( [ & ] { carrierL.classConfidence( 4 ); } ),
               std::string( "ert_Error " ) + signatureL + ":\nInvalid object 'ebs_IntObj' attached to requested class type" );
}

TEST_F( CommonDCRTest, RemoveDetectionDataTakesExactlyTheResults )
{
    ebs_ObjectSet setL;
    // The set is filled with the ids 45057 to 45087 without a gap, plus 45599 and 45600, so the
    // function has to choose from a full range and an id removed by mistake is noticed.
    for( int32 idL = 45057; idL <= 45087; ++idL ) setL.set( idL ) = ebs_IntObj( idL );
    for( int32 idL : { 45599, 45600 } ) setL.set( idL ) = ebs_IntObj( idL );
    epi_CommonDCR::removeDetectionData( setL );
    std::vector< int32 > goneL;
    for( int32 idL = 45057; idL <= 45600; ++idL )
        if( ( idL <= 45087 || idL >= 45599 ) && !setL.containsId( idL ) ) goneL.push_back( idL );
    EXPECT_EQ( goneL, ( std::vector< int32 >{ 45061, 45072, 45077, 45078, 45080, 45081, 45082, 45083, 45084, 45085, 45086,
                                               45087, 45599 } ) );
}

TEST_F( CommonDCRTest, UserData )
{
    const char* signatureL = "void epi_CommonDCR::putUserData( const uint8* dataPtrA, int32 sizeA )";
    epi_CommonDCR carrierL;
    uint8 bufferL[ 4 ] = { 0, 0, 0, 0 };
    // Without stored data the result is 0 and not an error, so callers can ask without a check
    // beforehand.
    EXPECT_EQ( carrierL.getUserData( bufferL, 4 ), 0 );
    const uint8 dataL[] = { 1, 2, 3 };
    carrierL.putUserData( dataL, 3 );
    EXPECT_TRUE( carrierL.approved() );
    EXPECT_EQ( static_cast< const ebs_ByteArr& >( carrierL.object( epi_USER_DATA ) ).size(), 3 );
    // The return value is the number of bytes copied, the smaller of the stored size and the room
    // given. With room for 2 of 3 bytes the buffer becomes 1, 2 and its tail keeps the zeros.
    EXPECT_EQ( carrierL.getUserData( bufferL, 2 ), 2 );
    EXPECT_EQ( std::vector< uint8 >( bufferL, bufferL + 4 ), ( std::vector< uint8 >{ 1, 2, 0, 0 } ) );
    EXPECT_EQ( carrierL.getUserData( bufferL, 4 ), 3 );
    EXPECT_EQ( carrierL.getUserData( bufferL, 0 ), 0 );
    EXPECT_EQ( carrierL.getUserData( bufferL, -1 ), 0 );
    // A negative size and a null block with a size are refused and change nothing.
    carrierL.approved( false );
    EXPECT_EQ( errorText( [ & ] { carrierL.putUserData( dataL, -1 ); } ),
               std::string( "ert_Error " ) + signatureL + ":\nsizeA (-1) is negative" );
    EXPECT_EQ( errorText( [ & ] { carrierL.putUserData( nullptr, 1 ); } ),
               std::string( "ert_Error " ) + signatureL + ":\ndataPtrA == NULL" );
    EXPECT_FALSE( carrierL.approved() );
    EXPECT_EQ( carrierL.getUserData( bufferL, 4 ), 3 );
    // A null pointer is accepted together with the size 0, and the call replaces the three stored
    // bytes by an empty block.
    carrierL.putUserData( nullptr, 0 );
    EXPECT_EQ( carrierL.getUserData( bufferL, 4 ), 0 );
}

// ================================================================ images

TEST_F( CommonDCRTest, PutImageChecksInOrderAndKeepsTheYImage )
{
    const uint8 planeL[ 16 ] = { 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160 };
    const uint8* pL = planeL;
    // The type is kept as int32 so that rows can hold values outside the enumeration, such as 99
    // and 7. yStored tells whether the grey image is expected in the carrier after the failure.
    struct Case
    {
        const char* what;
        int32 width, height;
        const uint8 *y, *u, *v;
        int32 type;
        std::string text;
        bool yStored;
    };
    const std::string sigL = std::string( "ert_Error " ) + putImageSignature + ":\n";
    const std::string rangeL = std::string( "ert_RangeError " ) + putImageSignature + ":\n";
    // Rows with several faults fix the order of the checks: null Y, then negative size, then null
    // U, null V and odd 4:2:0 sizes. The first row combines a null Y with the unknown type 99 and
    // must still report the Y pointer. The Y plane is copied between the size check and the chroma
    // checks, so the later rows expect it to be stored.
    const Case casesL[] = {
        { "null Y before everything", 2, 2, nullptr, nullptr, nullptr, 99, sigL + "yBufferPtrA == NULL", false },
        { "negative width", -2, 2, pL, pL, pL, epi_GRAY_BYTE, rangeL + "negative image size -2 x 2", false },
        { "negative height", 2, -1, pL, pL, pL, epi_YUV_420_888_NV21, rangeL + "negative image size 2 x -1", false },
        { "null U before null V", 2, 2, pL, nullptr, nullptr, epi_YUV_420_888_NATIVE, sigL + "uBufferPtrA == NULL", true },
        { "null V", 2, 2, pL, pL, nullptr, epi_YUV_444_888_NV21, sigL + "vBufferPtrA == NULL", true },
        { "odd width of 4:2:0", 3, 2, pL, pL, pL, epi_YUV_420_888_NATIVE,
          sigL + "widthA or heightA must be multiple of 2 for format YUV_420", true },
        { "odd height of 4:2:0", 2, 3, pL, pL, pL, epi_YUV_420_888_NV21,
          sigL + "widthA or heightA must be multiple of 2 for format YUV_420", true },
        { "RGB is refused here", 2, 2, pL, nullptr, nullptr, epi_RGB_BYTE, sigL + "unhandled typeA value 'epi_RGB_BYTE'",
          true },
        { "a value without a name", 2, 2, pL, pL, pL, 7,
          "ert_Error const char* epi_name( epi_ImageFormatType imageFormatTypeA ): unhandled type value '7'", true },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.what );
        epi_CommonDCR carrierL;
        // A chroma image of 1 x 1 is put in first. Since the rows use other sizes, its width of 1
        // afterwards proves that the failed call did not touch it.
        carrierL.set( epi_MAIN_UV_IMAGE, eim_UVByteImage( 1, 1 ) );
        EXPECT_EQ( errorText( [ & ] {
                       carrierL.putImage( caseL.width, caseL.height, caseL.y, 1, caseL.width, caseL.u, 1, caseL.width,
                                          caseL.v, 1, caseL.width, epi_ImageFormatType( caseL.type ) );
                   } ),
                   caseL.text );
        EXPECT_EQ( carrierL.contains( epi_MAIN_BYTE_IMAGE ), caseL.yStored );
        if( caseL.yStored )
        {
            const eim_ByteImage& yL = static_cast< const eim_ByteImage& >( carrierL.image( epi_MAIN_BYTE_IMAGE ) );
            EXPECT_EQ( yL.width(), caseL.width );
            // The second pixel must be 20, the second plane byte, so the grey image was really
            // filled and not just given its size.
            EXPECT_EQ( yL.data()[ 1 ], 20 );
        }
        // The chroma plane before the failure stays.
        EXPECT_EQ( carrierL.image( epi_MAIN_UV_IMAGE ).width(), 1 );
    }
}

TEST_F( CommonDCRTest, PutImageGreyAfterColourAndThePartsChromaValues )
{
    epi_CommonDCR carrierL;
    // 4:4:4 NV21: U and V of 0, 1, 128, 255 and V of 0 and 255 beside U.
    const uint8 yL[ 4 ] = { 1, 2, 3, 4 };
    const uint8 uL[ 4 ] = { 128, 0, 1, 255 };
    const uint8 vL[ 4 ] = { 128, 255, 0, 128 };
    // One row of four pixels, each with its own chroma. Pixel 1 has U 0 and V 255 and becomes {
    // 19, 255 }, pixel 2 has U 1 and V 0 and becomes { 20, 0 }. The first part of a pair thus
    // comes from U and is converted, while these V values come through unchanged.
    carrierL.putImage( 4, 1, yL, 1, 4, uL, 1, 4, vL, 1, 4, epi_YUV_444_888_NV21 );
    const eim_UVByteImage& uvL = static_cast< const eim_UVByteImage& >( carrierL.image( epi_MAIN_UV_IMAGE ) );
    ASSERT_EQ( uvL.width(), 4 );
    const std::vector< ebs_UVByte > expectedL = { { 128, 128 }, { 19, 255 }, { 20, 0 }, { 236, 128 } };
    EXPECT_EQ( std::vector< ebs_UVByte >( uvL.data(), uvL.data() + 4 ), expectedL );
    EXPECT_FALSE( carrierL.approved() );
    // Grey input needs no chroma planes, hence the null pointers. The chroma image of the colour
    // frame must go, or it would be taken for part of the new grey image.
    carrierL.putImage( 4, 1, yL, 1, 4, nullptr, 0, 0, nullptr, 0, 0, epi_GRAY_BYTE );
    EXPECT_FALSE( carrierL.contains( epi_MAIN_UV_IMAGE ) );
    EXPECT_EQ( carrierL.image( epi_MAIN_BYTE_IMAGE ).width(), 4 );
}

TEST_F( CommonDCRTest, PutImageOfTheSameSizeAllocatesNothing )
{
    // 64 * 48 = 3072 grey bytes followed by 1536 chroma bytes, which are 24 rows of 32 interleaved
    // pairs.
    std::vector< uint8 > frameL( 64 * 48 * 3 / 2, 100 );
    epi_CommonDCR carrierL;
    auto putL = [ & ] {
        const uint8* vuL = frameL.data() + 64 * 48;
        // V comes first in each pair, so U starts one byte later. Both use a pixel stride of 2 and
        // a row stride of 64 bytes over the same memory.
        carrierL.putImage( 64, 48, frameL.data(), 1, 64, vuL + 1, 2, 64, vuL, 2, 64, epi_YUV_420_888_NV21 );
    };
    putL();
    // The counter is read after the first frame, which has to allocate the images. The three
    // further frames must reuse them, so that a running camera causes no block allocations.
    const int64 beforeL = ert_blockAllocations();
    for( int32 iL = 0; iL < 3; ++iL ) putL();
    EXPECT_EQ( ert_blockAllocations(), beforeL );
}

TEST_F( CommonDCRTest, ImageObjectsGoInByReference )
{
    epi_CommonDCR carrierL;
    eim_ImagePtr greyL;
    ert_holdNew< eim_ByteImage >( greyL, 4, 2 );
    carrierL.set( epi_MAIN_UV_IMAGE, eim_UVByteImage( 4, 2 ) );
    putInt( carrierL, epi_IMAGE_ID, 5 );
    // The image itself becomes the item, as the address check shows, so pixels changed later
    // through greyL are seen in the carrier. The old chroma image is removed, while the image id 5
    // stays.
    greyL >> carrierL;
    EXPECT_EQ( &carrierL.object( epi_MAIN_BYTE_IMAGE ), static_cast< ebs_Object* >( greyL.ptr() ) );
    EXPECT_FALSE( carrierL.contains( epi_MAIN_UV_IMAGE ) );
    EXPECT_EQ( intItem( carrierL, epi_IMAGE_ID ), 5 );
    EXPECT_STREQ( carrierL.imageTag().cStr(), "" );
    EXPECT_TRUE( carrierL.approved() );

    eim_ImagePtr frameL;
    eim_SegmLCByteImage& cameraL = ert_holdNew< eim_SegmLCByteImage >( frameL );
    cameraL.size( 4, 2 );
    epi_CommonDCR secondL;
    frameL >> secondL;
    // A camera frame is split into its grey and chroma parts, which enter by reference as well.
    // Without an earlier image id the carrier gets 0.
    EXPECT_EQ( &secondL.object( epi_MAIN_BYTE_IMAGE ), static_cast< ebs_Object* >( &cameraL.yImage() ) );
    EXPECT_EQ( &secondL.object( epi_MAIN_UV_IMAGE ), static_cast< ebs_Object* >( &cameraL.uvImage() ) );
    EXPECT_EQ( intItem( secondL, epi_IMAGE_ID ), 0 );

    // A colour image arrives as a camera frame of its colours.
    eim_ImagePtr colourL;
    eim_RGBByteImage& rgbL = ert_holdNew< eim_RGBByteImage >( colourL );
    rgbL.size( 2, 1 );
    rgbL.data()[ 0 ] = ebs_RGBByte( 255, 0, 0 );
    rgbL.data()[ 1 ] = ebs_RGBByte( 0, 0, 255 );
    epi_CommonDCR thirdL;
    colourL >> thirdL;
    // The expected planes come from the conversion of the same two pixels by the
    // eim_SegmLCByteImage constructor, so this compares the route through the operator with the
    // direct one.
    const eim_SegmLCByteImage expectedL( rgbL );
    EXPECT_TRUE( thirdL.image( epi_MAIN_BYTE_IMAGE ).sameElements( expectedL.yImage() ) );
    EXPECT_TRUE( thirdL.image( epi_MAIN_UV_IMAGE ).sameElements( expectedL.uvImage() ) );

    eim_ImagePtr floatL;
    ert_holdNew< eim_FloatImage >( floatL );
    auto refusalL = []( const char* classA ) {
        return std::string( "ert_Error epi_CommonDCR& operator>>( const eim_ImagePtr& imagePtrA, epi_CommonDCR& "
                            "commonDCRA ): cannot assign '" ) +
               classA + "' to data carrier";
    };
    epi_CommonDCR fourthL;
    EXPECT_EQ( errorText( [ & ] { floatL >> fourthL; } ), refusalL( "eim_FloatImage" ) );
    // A null image pointer is refused with the text of an unsuitable class, where "NULL" takes the
    // place of the class name. Both refusals must leave fourthL empty and not approved.
    EXPECT_EQ( errorText( [ & ] { eim_ImagePtr() >> fourthL; } ), refusalL( "NULL" ) );
    EXPECT_FALSE( fourthL.approved() );
    EXPECT_EQ( fourthL.items().count(), 0 );
}

TEST_F( CommonDCRTest, PreCuesAreNotImplemented )
{
    epi_CommonDCR carrierL;
    // With no pre-cue item there is nothing to convert, and the result is false. An item of an
    // unsuitable class is an error.
    EXPECT_FALSE( carrierL.convertPreCueIntoDetection() );
    putInt( carrierL, epi_PRE_CUE, 1 );
    EXPECT_EQ( errorText( [ & ] { carrierL.convertPreCueIntoDetection(); } ),
               "ert_Error bool epi_CommonDCR::convertPreCueIntoDetection():\ninvalid pre cue object 'ebs_IntObj'" );
}

// ================================================================ stored forms

TEST_F( CommonDCRTest, TextFormLeavesTemporariesOut )
{
    epi_CommonDCR carrierL;
    carrierL.approved( true );
    putInt( carrierL, epi_IMAGE_ID, 7 );
    carrierL.set( epi_TOOLKIT_BOUNDING_BOX, ets_FloatRect( 1, 2, 3, 4 ) );
    const std::string textL = writeToString( carrierL, esm_IO_ASCII );
    // The text holds the status word and the set with its single lasting item, 45073. The bounding
    // box is left out of the stream but must stay in the carrier, so writing does not strip the
    // object.
    EXPECT_EQ( textL, "epi_CommonDCR status = 0X81000000\nebs_ObjectSet id = 45073\nebs_ObjectRef to ebs_IntObj 7 \n"
                      "end_of_list\n" );
    // The temporary item is still in the carrier.
    EXPECT_TRUE( carrierL.contains( epi_TOOLKIT_BOUNDING_BOX ) );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY, esm_IO_BINARY_2 } )
    {
        epi_CommonDCR backL;
        // The track id must be gone after reading: a read replaces the whole set, whereas copy()
        // keeps items that only the target has.
        putInt( backL, epi_TRACK_ID, 1 );
        readInto( backL, writeToString( carrierL, modeL ), modeL );
        EXPECT_EQ( idsOf( backL ), std::vector< int32 >{ 45073 } );
        EXPECT_EQ( intItem( backL, epi_IMAGE_ID ), 7 );
        EXPECT_EQ( backL.storedStatus().word(), 0x81000000u );
    }
}

TEST_F( CommonDCRTest, AFailedReadLeavesTheCarrierAsItWas )
{
    // Both inputs begin with a valid status line of 0X81000000 and fail only later. A reader that
    // stored the status at once would leave the carrier approved.
    const char* inputsL[] = {
        // Another object where the set stands.
        "epi_CommonDCR status = 0X81000000\nebs_IntObj 3 \n",
        // The set breaks off.
        "epi_CommonDCR status = 0X81000000\nebs_ObjectSet id = 45073\nebs_ObjectRef to ebs_IntObj x",
    };
    for( const char* inputL : inputsL )
    {
        epi_CommonDCR carrierL;
        putInt( carrierL, epi_TRACK_ID, 2 );
        const ebs_ObjectSet* setL = &carrierL.items();
        EXPECT_NE( errorText( [ & ] { readInto( carrierL, inputL, esm_IO_ASCII ); } ), "(no error)" );
        // Besides the content, the address of the set must be the same, so the read may exchange
        // the set only after it has succeeded.
        EXPECT_EQ( &carrierL.items(), setL );
        EXPECT_EQ( idsOf( carrierL ), std::vector< int32 >{ 45079 } );
        EXPECT_EQ( carrierL.storedStatus().word(), 0x01000000u );
    }
}

// ================================================================ memory image

namespace
{

// The memory image of a small carrier: a grey image, an id and a tag.
std::vector< uint8 > memoryImage( epi_CommonDCR& carrierA )
{
    const uint8 yL[ 6 ] = { 1, 2, 3, 4, 5, 6 };
    carrierA.putImage( 3, 2, yL, 1, 3, nullptr, 0, 0, nullptr, 0, 0, epi_GRAY_BYTE );
    carrierA.imageID( 42 );
    carrierA.putImageTag( "frame" );
    carrierA.approved( true );
    // writeMemSize() gives the exact size, header included. An EXPECT is used below because ASSERT
    // macros work only in functions that return void.
    std::vector< uint8 > memL( size_t( carrierA.writeMemSize() ) );
    EXPECT_EQ( carrierA.writeToMem( memL.data(), int32( memL.size() ) ), int32( memL.size() ) );
    return memL;
}

// Reads four bytes with the lowest first, independent of the machine's byte order. The bytes C1 CD
// C0 CD give 0xCDC0CDC1.
uint32 word( const std::vector< uint8 >& memA, size_t atA )
{
    return uint32( memA[ atA ] ) | uint32( memA[ atA + 1 ] ) << 8 | uint32( memA[ atA + 2 ] ) << 16 |
           uint32( memA[ atA + 3 ] ) << 24;
}

// The inverse of word(): shifts of 0, 8, 16 and 24 bits put the lowest byte first. Tests use it to
// forge single header fields.
void setWord( std::vector< uint8 >& memA, size_t atA, uint32 wordA )
{
    for( size_t iL = 0; iL < 4; ++iL ) memA[ atA + iL ] = uint8( wordA >> ( 8 * iL ) );
}

} // namespace

TEST_F( CommonDCRTest, MemoryImageFramesTheBinaryBody )
{
    epi_CommonDCR carrierL;
    const std::vector< uint8 > memL = memoryImage( carrierL );
    const std::string bodyL = writeToString( carrierL, esm_IO_BINARY_2 );
    // The 12 extra bytes are three words: the total size at 0, the identifier at 4 and the
    // checksum at 8. The body starts at 12 and equals the form written in mode esm_IO_BINARY_2.
    ASSERT_EQ( memL.size(), bodyL.size() + 12 );
    EXPECT_EQ( word( memL, 0 ), uint32( memL.size() ) );
    EXPECT_EQ( std::vector< uint8 >( memL.begin() + 4, memL.begin() + 8 ), ( std::vector< uint8 >{ 0xC1, 0xCD, 0xC0, 0xCD } ) );
    uint32 sumL = 0;
    // The checksum is the plain sum of the body bytes, modulo 2^32. The cast to uint8 matters
    // because char may be signed: 0xB0 would otherwise add -80 instead of 176.
    for( char cL : bodyL ) sumL += uint8( cL );
    EXPECT_EQ( word( memL, 8 ), sumL );
    EXPECT_EQ( std::string( memL.begin() + 12, memL.end() ), bodyL );
    // The body is mode 4 throughout: the carrier's header names it.
    EXPECT_EQ( std::vector< uint8 >( memL.begin() + 12, memL.begin() + 18 ),
               ( std::vector< uint8 >{ 0, 4, 0x02, 0xB0, 0, 0 } ) );

    epi_CommonDCR backL;
    EXPECT_EQ( backL.readFromMem( memL.data(), int32( memL.size() ) ), int32( memL.size() ) );
    EXPECT_EQ( idsOf( backL ), idsOf( carrierL ) );
    EXPECT_EQ( backL.imageID(), 42 );
    EXPECT_STREQ( backL.imageTag().cStr(), "frame" );
    EXPECT_TRUE( backL.image( epi_MAIN_BYTE_IMAGE ).sameElements( carrierL.image( epi_MAIN_BYTE_IMAGE ) ) );
    EXPECT_TRUE( backL.approved() );
    // Bytes after the image are not read.
    std::vector< uint8 > longerL = memL;
    longerL.push_back( 0xFF );
    // The result is the total from the header, not the size of the block, so a caller can find
    // where the next data begins.
    EXPECT_EQ( backL.readFromMem( longerL.data(), int32( longerL.size() ) ), int32( memL.size() ) );

    std::vector< uint8 > blockL( memL.size() );
    EXPECT_EQ( carrierL.writeToMem( blockL.data(), int32( blockL.size() ) ), int32( memL.size() ) );
    // The block is one byte too short and filled with 0xAA. Finding the pattern intact afterwards
    // shows that the size is checked before the first byte is written.
    std::vector< uint8 > shortL( memL.size(), 0xAA );
    EXPECT_EQ( errorText( [ & ] { carrierL.writeToMem( shortL.data(), int32( memL.size() - 1 ) ); } ),
               "ert_Error int32 epi_CommonDCR::writeToMem( void* memPtrA, int32 memSizeInBytesA ) const:\nInsufficient "
               "memory allocated (memSizeInBytesA = " +
                   std::to_string( memL.size() - 1 ) + "); required is at least " + std::to_string( memL.size() ) +
                   " bytes\n" );
    EXPECT_EQ( shortL, std::vector< uint8 >( memL.size(), 0xAA ) );
}

TEST_F( CommonDCRTest, MemoryImageFaultsEachWithItsMessage )
{
    epi_CommonDCR sourceL;
    const std::vector< uint8 > memL = memoryImage( sourceL );
    const int32 totalL = int32( memL.size() );
    auto sizeTextL = []( int64 nA ) {
        return memText( ( "Memory size mismatch (size of data block = " + std::to_string( nA ) +
                          ") data might be corrupt\n" )
                            .c_str() );
    };
    const std::string identifierL = memText( "Identifier mismatch. Input data is corrupt.\n" );
    const std::string checksumL = memText( "Checksum incorrect. Input data is corrupt.\n" );
    // Uses a new carrier for each fault and puts a track id into it. After the refusal that item
    // must be the only one and the status word that of a fresh carrier, so nothing of the damaged
    // block got in.
    auto expectRefusedL = [ & ]( const void* dataA, int32 sizeA, const std::string& textA, const std::string& whatA ) {
        epi_CommonDCR carrierL;
        putInt( carrierL, epi_TRACK_ID, 3 );
        EXPECT_EQ( errorText( [ & ] { carrierL.readFromMem( dataA, sizeA ); } ), textA ) << whatA;
        EXPECT_EQ( idsOf( carrierL ), std::vector< int32 >{ 45079 } ) << whatA;
        EXPECT_EQ( carrierL.storedStatus().word(), 0x01000000u ) << whatA;
    };
    // Every byte changed: in the identifier, in the checksum, in the body.
    for( int32 iL = 4; iL < totalL; ++iL )
    {
        std::vector< uint8 > badL = memL;
        badL[ size_t( iL ) ] = uint8( badL[ size_t( iL ) ] + 1 );
        expectRefusedL( badL.data(), totalL, iL < 8 ? identifierL : checksumL, "byte " + std::to_string( iL ) );
    }
    // Every truncation: the stored total exceeds the block, or the block
    // cannot hold the header.
    for( int32 sizeL = 0; sizeL < totalL; ++sizeL )
        expectRefusedL( memL.data(), sizeL, sizeTextL( sizeL < 12 ? sizeL : totalL ), "size " + std::to_string( sizeL ) );
    // Header faults in the order of the checks.
    struct Header
    {
        const char* what;
        uint32 total, identifier;
        bool checksumRight;
        std::string text;
    };
    // Rows with two faults fix the order: size, then identifier, then checksum. The total is
    // unsigned in the header but reported as signed, so 0xFFFFFFF0 appears as -16.
    const Header headersL[] = {
        { "total beyond the block", uint32( totalL + 1 ), 0xCDC0CDC1u, true, sizeTextL( totalL + 1 ) },
        { "total below the header", 11, 0xCDC0CDC1u, true, sizeTextL( 11 ) },
        { "total of zero", 0, 0xCDC0CDC1u, true, sizeTextL( 0 ) },
        { "total negative as int32", 0xFFFFFFF0u, 0xCDC0CDC1u, true, sizeTextL( -16 ) },
        { "size before identifier", uint32( totalL + 1 ), 0, false, sizeTextL( totalL + 1 ) },
        { "identifier before checksum", uint32( totalL ), 0xCDC0CDC0u, false, identifierL },
        { "checksum", uint32( totalL ), 0xCDC0CDC1u, false, checksumL },
    };
    for( const Header& headerL : headersL )
    {
        std::vector< uint8 > badL = memL;
        setWord( badL, 0, headerL.total );
        setWord( badL, 4, headerL.identifier );
        // The body is not altered, so the checksum copied from memL is still right unless the row
        // asks for a false one.
        if( !headerL.checksumRight ) setWord( badL, 8, word( memL, 8 ) + 1 );
        expectRefusedL( badL.data(), totalL, headerL.text, headerL.what );
    }
    // A null block is reported as a size mismatch with the size that was passed in, and nothing is
    // read through the pointer.
    expectRefusedL( nullptr, totalL, sizeTextL( totalL ), "null block" );
    // A shorter total with its checksum made right: the body breaks off,
    // and the carrier still stays as it was.
    std::vector< uint8 > cutL = memL;
    setWord( cutL, 0, uint32( totalL - 1 ) );
    uint32 sumL = 0;
    // The sum leaves out the last byte, which matches the reduced total. All header checks pass,
    // and the failure has to come from reading the body. Only the presence of an error is tested,
    // not its text.
    for( int32 iL = 12; iL < totalL - 1; ++iL ) sumL += cutL[ size_t( iL ) ];
    setWord( cutL, 8, sumL );
    epi_CommonDCR carrierL;
    putInt( carrierL, epi_TRACK_ID, 3 );
    EXPECT_NE( errorText( [ & ] { carrierL.readFromMem( cutL.data(), totalL ); } ), "(no error)" );
    EXPECT_EQ( idsOf( carrierL ), std::vector< int32 >{ 45079 } );
    // An image of the header alone holds no carrier.
    std::vector< uint8 > emptyL = { 12, 0, 0, 0, 0xC1, 0xCD, 0xC0, 0xCD, 0, 0, 0, 0 };
    EXPECT_NE( errorText( [ & ] { carrierL.readFromMem( emptyL.data(), 12 ); } ), "(no error)" );
    EXPECT_EQ( idsOf( carrierL ), std::vector< int32 >{ 45079 } );
}
