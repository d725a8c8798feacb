/*
 * Keeps what is known about one image, such as planes, ids, tag, confidence and detection results,
 * as objects under numeric ids in the set itemsE, beside a status word with the format and
 * approval marks. Writers go through the set() overloads, which create or replace an item as
 * needed; the value getters look the item up by class and mostly fall back on the image info.
 * Images come in by copying camera planes (putImage) or by taking over image objects (operator>>).
 * putUserData and operator>> set the approval mark, free() clears it, and putImage leaves it as it
 * was.
 */
#include "Processing/CommonDCR.h"

#include <cstring>

#include "Basic/TypedArr.h"
#include "Basic/ValueObj.h"
#include "GraphPoints/Graph.h"
#include "GraphPoints/SpatialGraph.h"
#include "Image/ByteImage.h"
#include "Image/ImageInfo.h"
#include "Image/RGBByteImage.h"
#include "Image/SegmLCByteImage.h"
#include "Image/UVByteImage.h"
#include "Processing/CameraPlanes.h"
#include "VisualCue/ClassRegistry.h"
#include "VisualCue/IdCue.h"

namespace
{

// The object under an id as a T, or null (absent, empty or of another class).
template< class T >
T* itemAs( const ebs_ObjectSet& setA, uint32 idA )
{
    // position() answers count() for an id that is not in the set, so that value must be tested
    // before indexing.
    const int32 positionL = setA.position( int32( idA ) );
    if( positionL == setA.count() ) return nullptr;
    return ebs_cast< T >( setA[ positionL ].objectPtr() );
}

// What removeDetectionData takes out. The image planes, image info, image id, tag and confidence
// are not listed and so outlive a detection result.
constexpr uint32 detectionIdsS[] = {
    epi_MAIN_SPATIAL_GRAPH, epi_TOOLKIT_GRAPH, epi_POSE_INFO, epi_CLASS_INFO,    epi_PRE_CUE,
    epi_MAIN_VISUAL_CUE,    epi_CLASS_TYPE,   epi_CLASS_VALUE, epi_AGE,          epi_LIGHT_INFO,
    epi_LM_ID,              epi_ATTRIBUTES,   epi_SURFACE_GRAPH,
};

} // namespace

const char* epi_name( epi_ImageFormatType imageFormatTypeA )
{
    switch( imageFormatTypeA )
    {
        case epi_GRAY_BYTE: return "epi_GRAY_BYTE";
        case epi_RGB_BYTE: return "epi_RGB_BYTE";
        case epi_YUV_420_888_NATIVE: return "epi_YUV_420_888_NATIVE";
        case epi_YUV_444_888_NATIVE: return "epi_YUV_444_888_NATIVE";
        case epi_YUV_420_888_NV21: return "epi_YUV_420_888_NV21";
        case epi_YUV_444_888_NV21: return "epi_YUV_444_888_NV21";
    }
    // Reached only by a value outside the enumerators, since the switch has no default.
    throw ert_Error( "const char* epi_name( epi_ImageFormatType imageFormatTypeA ): unhandled type value '%lu'",
                     static_cast< unsigned long >( uint32( imageFormatTypeA ) ) );
}

// ================================================================ construction and whole carriers

epi_CommonDCR::epi_CommonDCR()
{
    // A new carrier is in the current format and not approved.
    storedStatus() = ebs_BitField( CURRENT_FORMAT );
}

// The reference count starts afresh because it belongs to the object, not to its contents. The
// base is default constructed too, so the status has to be carried over by hand.
epi_CommonDCR::epi_CommonDCR( const epi_CommonDCR& carrierA )
    : ert_RefCounter(), ebs_Class(), itemsE( carrierA.itemsE )
{
    storedStatus() = carrierA.storedStatus();
}

// Takes over the set pointer rather than going item by item as copy() does; temporaries are not
// filtered out here.
epi_CommonDCR& epi_CommonDCR::operator=( const epi_CommonDCR& carrierA )
{
    itemsE = carrierA.itemsE;
    storedStatus() = carrierA.storedStatus();
    return *this;
}

// Finds the real class at run time, then uses the assignment between carriers above, with its
// handling of the set pointer.
ebs_DataCarrier& epi_CommonDCR::operator=( const ebs_DataCarrier& dataCarrierA )
{
    const epi_CommonDCR* otherL = ebs_cast< epi_CommonDCR >( &dataCarrierA );
    if( otherL == nullptr )
        throw ert_Error( "ebs_DataCarrier& epi_CommonDCR::operator=( const ebs_DataCarrier& dataCarrierA ): cannot convert "
                         "class '%s&' into '%s&'",
                         dataCarrierA.classId().name(), classId().name() );
    return operator=( *otherL );
}

// Unlike the other two assignments this one goes through copy(), so items are duplicated one by
// one and temporaries may be left out.
ebs_Object& epi_CommonDCR::operator=( const ebs_Object& objectA )
{
    if( ebs_cast< epi_CommonDCR >( &objectA ) == nullptr ) conversionError( assignSignature, objectA );
    return copy( objectA );
}

// Duplicates the other carrier's items into this one. Where the two hold different sets, items of
// this carrier under ids the source lacks stay in place, so the result is a merge; call free()
// first for an exact picture of the source.
ebs_Object& epi_CommonDCR::copy( const ebs_Object& objectA )
{
    const epi_CommonDCR* otherL = ebs_cast< epi_CommonDCR >( &objectA );
    if( otherL == nullptr )
        throw ert_Error( "ebs_Object& epi_CommonDCR::copy( const ebs_Object& objectA ): cannot copy object '%s'",
                         objectA.classId().name() );
    // A carrier copied onto itself would lose its items below.
    if( otherL == this ) return *this;
    // This second pointer keeps the source set alive and readable while itemsE is exchanged below.
    const ebs_ObjectSetPtr sourceL = otherL->itemsE;
    storedStatus() = otherL->storedStatus();
    // Two carriers may hold the same set after a plain assignment. Writing into it while reading
    // from it would leave them still joined, so this carrier first gets a set of its own.
    if( sourceL.ptr() == itemsE.ptr() ) itemsE = ebs_ObjectSetPtr();
    const ebs_ObjectSet& fromL = *sourceL;
    // Old ids say nothing of temporaries.
    const bool currentL = ( otherL->storedStatus().word() & CURRENT_FORMAT ) != 0;
    for( int32 iL = 0; iL < fromL.count(); ++iL )
    {
        const uint32 idL = uint32( fromL.idArr()[ iL ] );
        // Temporaries are skipped only if the source has the current format mark; without it every
        // id is copied.
        if( currentL && epi_isTemporary( idL ) ) continue;
        const ebs_Object* itemL = fromL[ iL ].objectPtr();
        if( itemL == nullptr )
        {
            // An empty entry is reproduced as an empty entry, so contains() gives the same answer
            // for it in both carriers.
            itemsE->set( int32( idL ) ).clear();
            continue;
        }
        set( idL, itemL->classId() ).copy( *itemL );
    }
    return *this;
}

void epi_CommonDCR::free()
{
    // Exchanges the set instead of emptying it, so another carrier holding the same set keeps its
    // items. The format mark survives; only the approval goes.
    itemsE = ebs_ObjectSetPtr();
    approved( false );
}

bool epi_CommonDCR::approved() const
{
    return ( storedStatus().word() & APPROVED ) != 0;
}

void epi_CommonDCR::approved( bool approvedA )
{
    storedStatus().set( APPROVED, approvedA );
}

// ================================================================ items

bool epi_CommonDCR::contains( uint32 idA ) const
{
    return itemsE->containsId( int32( idA ) );
}

// Hands out a changeable item even from a const carrier: const covers the carrier's own fields,
// not the objects in its set.
ebs_Object& epi_CommonDCR::object( uint32 idA ) const
{
    return itemsE->object( int32( idA ) );
}

// Returns the item under the id, making sure it is exactly of class pidA. An item already of that
// class is kept with its value; a missing, empty or differently classed one is replaced by a new
// object, and references to the old item no longer lead to the carrier's item. The static_casts on
// the result elsewhere in this class rest on this guarantee.
ebs_Object& epi_CommonDCR::set( uint32 dcrIDA, const ebs_ClassId& pidA )
{
    if( dcrIDA == epi_UNUSED )
        throw ert_Error( "ebs_Object& epi_CommonDCR::set( uint32 dcrIDA, ebs_ClassId pidA ): attempt to set drc id "
                         "epi_UNUSED" );
    ebs_ObjectRef& refL = itemsE->set( int32( dcrIDA ) );
    // Compares class ids for equality, so an object of a derived class is replaced as well.
    if( refL.objectPtr() == nullptr || refL.objectPtr()->classId().id() != pidA.id() ) refL.ptr().create( pidA );
    return *refL.objectPtr();
}

// Gives the entry itself, which may be empty, so that a caller can put an existing object in by
// pointer. No class is checked or created here.
ebs_ObjectRef& epi_CommonDCR::set( uint32 dcrIdA )
{
    if( dcrIdA == epi_UNUSED )
        throw ert_Error( "ebs_ObjectRef& epi_CommonDCR::set( uint32 dcrIdA ): attempt to set drc id epi_UNUSED" );
    return itemsE->set( int32( dcrIdA ) );
}

ebs_Object& epi_CommonDCR::set( uint32 idA, const ebs_Object& objectA )
{
    ebs_Object& itemL = set( idA, objectA.classId() );
    // objectA may be the stored item itself. Its class then matches, set() returns the same
    // object, and there is nothing to assign.
    if( &itemL != &objectA ) itemL = objectA;
    return itemL;
}

void epi_CommonDCR::remove( uint32 idA )
{
    itemsE->remove( int32( idA ) );
}

// Accepts eim_Image and classes derived from it; the two getters that follow work alike for their
// own classes.
const eim_Image& epi_CommonDCR::image( uint32 dcrIDA ) const
{
    const ebs_Object& objectL = object( dcrIDA );
    const eim_Image* imageL = ebs_cast< eim_Image >( &objectL );
    if( imageL == nullptr )
        throw ert_Error( "const eim_Image& epi_CommonDCR::image( uint32 dcrIDA ) const: inproper object pid '%s' does not "
                         "match",
                         objectL.classId().name() );
    return *imageL;
}

const egp_SpatialGraph& epi_CommonDCR::spatialGraph( uint32 dcrIDA ) const
{
    const ebs_Object& objectL = object( dcrIDA );
    const egp_SpatialGraph* graphL = ebs_cast< egp_SpatialGraph >( &objectL );
    if( graphL == nullptr )
        throw ert_Error( "const egp_SpatialGraph& epi_CommonDCR::spatialGraph( uint32 dcrIDA ) const: inproper object pid "
                         "'%s' does not match",
                         objectL.classId().name() );
    return *graphL;
}

const eim_ImageInfo& epi_CommonDCR::imageInfo( uint32 dcrIDA ) const
{
    const ebs_Object& objectL = object( dcrIDA );
    const eim_ImageInfo* infoL = ebs_cast< eim_ImageInfo >( &objectL );
    if( infoL == nullptr )
        throw ert_Error( "const eim_ImageInfo& epi_CommonDCR::imageInfo( uint32 dcrIDA ) const: inproper object pid '%s' "
                         "does not match",
                         objectL.classId().name() );
    return *infoL;
}

// The one typed getter of this group that gives a changeable object, so edits to the graph act
// directly on the stored item.
egp_Graph& epi_CommonDCR::graph( uint32 dcrIDA )
{
    ebs_Object& objectL = object( dcrIDA );
    egp_Graph* graphL = ebs_cast< egp_Graph >( &objectL );
    if( graphL == nullptr )
        throw ert_Error( "egp_Graph& epi_CommonDCR::graph( uint32 dcrIDA ): inproper object pid '%s' does not match",
                         objectL.classId().name() );
    return *graphL;
}

void epi_CommonDCR::removeDetectionData( ebs_ObjectSet& setA )
{
    // Works on the set passed in, which need not be this carrier's own.
    for( uint32 idL : detectionIdsS ) setA.remove( int32( idL ) );
}

// ================================================================ values

const eim_ImageInfo* epi_CommonDCR::infoPtr() const
{
    // Looks without creating, so the const getters can tell a carrier without image info from one
    // that has it.
    return itemAs< eim_ImageInfo >( *itemsE, epi_MAIN_IMAGE_INFO );
}

eim_ImageInfo& epi_CommonDCR::info()
{
    // Creates the info when it is missing, so any setter that calls this changes what the getters
    // find: after confidence( 0.5f ) on a new carrier, imageNr() returns the new info's number
    // instead of raising.
    return static_cast< eim_ImageInfo& >( set( epi_MAIN_IMAGE_INFO, eim_ImageInfo::staticClassId() ) );
}

int32 epi_CommonDCR::trackID() const
{
    // The track id lives only in its own item; image info is no fallback here.
    if( const ebs_IntObj* idL = itemAs< ebs_IntObj >( *itemsE, epi_TRACK_ID ) ) return idL->value();
    throw ert_Error( "int32 epi_CommonDCR::trackID() const: no track id information found" );
}

int32 epi_CommonDCR::imageID() const
{
    // The separate item takes precedence over the info. An item of another class under this id
    // counts as absent and leads on to the info.
    if( const ebs_IntObj* idL = itemAs< ebs_IntObj >( *itemsE, epi_IMAGE_ID ) ) return idL->value();
    if( const eim_ImageInfo* infoL = infoPtr() ) return infoL->idE;
    throw ert_Error( "int32 epi_CommonDCR::imageID() const: no image id information found" );
}

int32 epi_CommonDCR::imageNr() const
{
    // The number has no item of its own, so it comes from the info alone.
    if( const eim_ImageInfo* infoL = infoPtr() ) return infoL->imageNumberE;
    throw ert_Error( "int32 epi_CommonDCR::imageNr() const: no image info available" );
}

// The reference points into the tag item or the info and holds only while that object stays in the
// carrier unchanged.
const ebs_String& epi_CommonDCR::imageTag() const
{
    if( const ebs_StringObj* tagL = itemAs< ebs_StringObj >( *itemsE, epi_IMAGE_TAG ) ) return tagL->value();
    if( const eim_ImageInfo* infoL = infoPtr() ) return infoL->imageTagE;
    throw ert_Error( "const ebs_String& epi_CommonDCR::imageTag() const: no image tag information availabe" );
}

float epi_CommonDCR::confidence() const
{
    if( const ebs_FloatObj* confL = itemAs< ebs_FloatObj >( *itemsE, epi_CONFIDENCE ) ) return confL->value();
    // The info keeps a double. A value written by the setter comes back unchanged, since widening
    // a float to double loses nothing.
    if( const eim_ImageInfo* infoL = infoPtr() ) return float( infoL->confidenceE );
    throw ert_Error( "float epi_CommonDCR::confidence() const: no image info or confidence object available" );
}

double epi_CommonDCR::acquisitionTime() const
{
    if( const ebs_DoubleObj* timeL = itemAs< ebs_DoubleObj >( *itemsE, epi_ACQUISITION_TIME ) ) return timeL->value();
    // The info holds a time object, read here in seconds, the same unit the setter passes in.
    if( const eim_ImageInfo* infoL = infoPtr() ) return infoL->acquisitionTimeE.seconds();
    throw ert_Error(
        "double epi_CommonDCR::acquisitionTime() const: no image info or acquisition time object available" );
}

float epi_CommonDCR::classConfidence( epi_ObjectClassId classTypeA ) const
{
    const char* signatureL = "float epi_CommonDCR::classConfidence( epi_ObjectClassId classTypeA )";
    // Looks up the position directly instead of using itemAs, because absent and wrongly classed
    // must differ: no class info at all answers -1, while an empty or foreign object under the id
    // raises.
    const int32 positionL = itemsE->position( int32( epi_CLASS_INFO ) );
    if( positionL == itemsE->count() ) return -1.0f;
    const ebs_Object* itemL = ( *itemsE )[ positionL ].objectPtr();
    const ebs_ObjectSet* classesL = ebs_cast< ebs_ObjectSet >( itemL );
    if( classesL == nullptr )
        throw ert_Error( "%s:\nThe associated object to epi_CLASS_INFO is '%s' but must be ebs_ObjectSet", signatureL,
                         itemL != nullptr ? itemL->classId().name() : "NULL" );
    // The class info is itself a set, keyed by class type. With a single entry of 0.8 under type
    // 3, asking for 3 gives 0.8 and asking for 4 gives -1.
    const int32 entryL = classesL->position( classTypeA );
    if( entryL == classesL->count() ) return -1.0f;
    const ebs_Object* valueL = ( *classesL )[ entryL ].objectPtr();
    const ebs_FloatObj* confL = ebs_cast< ebs_FloatObj >( valueL );
    if( confL == nullptr )
        throw ert_Error( "%s:\nInvalid object '%s' attached to requested class type", signatureL,
                         valueL != nullptr ? valueL->classId().name() : "NULL" );
    return confL->value();
}

// ================================================================ setters

void epi_CommonDCR::imageID( int32 idA )
{
    // The id is stored in the info and in its own item, so readers of either agree. A main visual
    // cue is updated only if it is already there as an evc_IdCue; none is created.
    info().idE = idA;
    static_cast< ebs_IntObj& >( set( epi_IMAGE_ID, ebs_IntObj::staticClassId() ) ).setValue( idA );
    if( evc_IdCue* cueL = itemAs< evc_IdCue >( *itemsE, epi_MAIN_VISUAL_CUE ) ) cueL->id( idA );
}

void epi_CommonDCR::confidence( float confidenceA )
{
    // Writes both places, because the getter prefers the item while other code may read the info
    // directly.
    info().confidenceE = double( confidenceA );
    static_cast< ebs_FloatObj& >( set( epi_CONFIDENCE, ebs_FloatObj::staticClassId() ) ).setValue( confidenceA );
}

void epi_CommonDCR::setAcquisitionTime( double timeA )
{
    static_cast< ebs_DoubleObj& >( set( epi_ACQUISITION_TIME, ebs_DoubleObj::staticClassId() ) ).setValue( timeA );
    info().acquisitionTimeE.seconds( timeA );
}

void epi_CommonDCR::putImageTag( const ebs_String& tagA )
{
    // The tag may be the item's own text.
    const ebs_String tagL( tagA );
    // Both writes use the local copy: assigning the info's tag or setting the item could otherwise
    // alter the source text halfway.
    info().imageTagE = tagL;
    static_cast< ebs_StringObj& >( set( epi_IMAGE_TAG, ebs_StringObj::staticClassId() ) ).setValue( tagL.cStr() );
}

void epi_CommonDCR::putUserData( const uint8* dataPtrA, int32 sizeA )
{
    const char* signatureL = "void epi_CommonDCR::putUserData( const uint8* dataPtrA, int32 sizeA )";
    // Both arguments are checked before the item is touched, so a refused call leaves earlier user
    // data as it was. A null pointer with size 0 is allowed and stores an empty array.
    if( sizeA < 0 ) throw ert_Error( "%s:\nsizeA (%i) is negative", signatureL, sizeA );
    if( dataPtrA == nullptr && sizeA > 0 ) throw ert_Error( "%s:\ndataPtrA == NULL", signatureL );
    ebs_ByteArr& bytesL = static_cast< ebs_ByteArr& >( set( epi_USER_DATA, ebs_ByteArr::staticClassId() ) );
    bytesL.size( sizeA );
    // The test keeps a null pointer away from memcpy, which does not permit one even for zero
    // bytes.
    if( sizeA > 0 ) std::memcpy( bytesL.data(), dataPtrA, size_t( sizeA ) );
    approved( true );
}

int32 epi_CommonDCR::getUserData( uint8* bufferA, int32 sizeA ) const
{
    const ebs_ByteArr* bytesL = itemAs< ebs_ByteArr >( *itemsE, epi_USER_DATA );
    if( bytesL == nullptr || sizeA <= 0 || bufferA == nullptr ) return 0;
    // Copies the smaller of the two sizes: with 10 bytes stored, a buffer of 4 receives 4, and a
    // buffer of 16 receives 10 with its last 6 bytes untouched. The return value is the only sign
    // of how much is valid.
    const int32 countL = sizeA < bytesL->size() ? sizeA : bytesL->size();
    if( countL > 0 ) std::memcpy( bufferA, bytesL->data(), size_t( countL ) );
    return countL;
}

// ================================================================ images

void epi_CommonDCR::putImage( int32 widthA, int32 heightA, const uint8* yBufferPtrA, int32 yPixelStrideA,
                              int32 yRowStrideA, const uint8* uBufferPtrA, int32 uPixelStrideA, int32 uRowStrideA,
                              const uint8* vBufferPtrA, int32 vPixelStrideA, int32 vRowStrideA,
                              epi_ImageFormatType typeA )
{
    const char* signatureL =
        "void epi_CommonDCR::putImage( int32 widthA, int32 heightA, const uint8* yBufferPtrA, int32 yPixelStrideA, "
        "int32 yRowStrideA, const uint8* uBufferPtrA, int32 uPixelStrideA, int32 uRowStrideA, const uint8* "
        "vBufferPtrA, int32 vPixelStrideA, int32 vRowStrideA, epi_ImageFormatType typeA )";
    if( yBufferPtrA == nullptr ) throw ert_Error( "%s:\nyBufferPtrA == NULL", signatureL );
    eim_checkSize( widthA, heightA, signatureL );
    // An eim_ByteImage already in the carrier is reused and overwritten, even one that operator>>
    // took over from a caller. Whoever else holds that image sees the new frame.
    eim_ByteImage& yL = static_cast< eim_ByteImage& >( set( epi_MAIN_BYTE_IMAGE, eim_ByteImage::staticClassId() ) );
    yL.size( widthA, heightA );
    epi_copyPlane( yBufferPtrA, yPixelStrideA, yRowStrideA, widthA, heightA, yL.data() );

    bool fullL = false;
    switch( typeA )
    {
        // Removes the chroma of an earlier colour frame, which would otherwise be paired with the
        // new grey plane. Returning here also lets grey callers pass null chroma pointers.
        case epi_GRAY_BYTE: remove( epi_MAIN_UV_IMAGE ); return;
        case epi_YUV_444_888_NATIVE:
        case epi_YUV_444_888_NV21: fullL = true; break;
        case epi_YUV_420_888_NATIVE:
        case epi_YUV_420_888_NV21: break;
        default: throw ert_Error( "%s:\nunhandled typeA value '%s'", signatureL, epi_name( typeA ) );
    }
    if( uBufferPtrA == nullptr ) throw ert_Error( "%s:\nuBufferPtrA == NULL", signatureL );
    if( vBufferPtrA == nullptr ) throw ert_Error( "%s:\nvBufferPtrA == NULL", signatureL );
    // One 4:2:0 sample covers a 2 x 2 block. A width of 5 would give 2 samples and fill 4 pairs,
    // leaving the fifth column unwritten.
    if( !fullL && ( widthA % 2 != 0 || heightA % 2 != 0 ) )
        throw ert_Error( "%s:\nwidthA or heightA must be multiple of 2 for format YUV_420", signatureL );
    const bool convertL = typeA == epi_YUV_444_888_NV21 || typeA == epi_YUV_420_888_NV21;
    eim_UVByteImage& uvL =
        static_cast< eim_UVByteImage& >( set( epi_MAIN_UV_IMAGE, eim_UVByteImage::staticClassId() ) );
    // The chroma image has full resolution for 4:2:0 as well, so pair (x, y) belongs to grey pixel
    // (x, y) in either layout.
    uvL.size( widthA, heightA );
    if( fullL )
        epi_chroma444( uBufferPtrA, uPixelStrideA, uRowStrideA, vBufferPtrA, vPixelStrideA, vRowStrideA, widthA, heightA,
                       convertL, uvL.data() );
    else
        epi_chroma420( uBufferPtrA, uPixelStrideA, uRowStrideA, vBufferPtrA, vPixelStrideA, vRowStrideA, widthA, heightA,
                       convertL, uvL.data() );
}

// Puts the image object itself, or the planes of a segmented or converted frame, into the carrier
// by pointer. No pixels are copied except in the RGB conversion, so for the other two kinds the
// caller's image and the carrier share their data.
epi_CommonDCR& operator>>( const eim_ImagePtr& imagePtrA, epi_CommonDCR& commonDCRA )
{
    const char* signatureL = "epi_CommonDCR& operator>>( const eim_ImagePtr& imagePtrA, epi_CommonDCR& commonDCRA )";
    eim_Image* imageL = imagePtrA.ptr();
    if( imageL == nullptr ) throw ert_Error( "%s: cannot assign '%s' to data carrier", signatureL, "NULL" );
    auto takePlanesL = [ & ]( eim_SegmLCByteImage& frameA ) {
        commonDCRA.set( epi_MAIN_BYTE_IMAGE ).ptr() = ebs_ObjectPtr( &frameA.yImage() );
        commonDCRA.set( epi_MAIN_UV_IMAGE ).ptr() = ebs_ObjectPtr( &frameA.uvImage() );
    };
    if( eim_ByteImage* greyL = ebs_cast< eim_ByteImage >( imageL ) )
    {
        commonDCRA.set( epi_MAIN_BYTE_IMAGE ).ptr() = ebs_ObjectPtr( greyL );
        // A grey image has no chroma, so that of the previous image must not stay behind.
        commonDCRA.remove( epi_MAIN_UV_IMAGE );
    }
    else if( eim_SegmLCByteImage* frameL = ebs_cast< eim_SegmLCByteImage >( imageL ) )
    {
        takePlanesL( *frameL );
    }
    else if( ebs_cast< eim_RGBByteImage >( imageL ) != nullptr )
    {
        // The new frame goes when this ends; its planes live on in the carrier.
        ebs_ObjectPtr frameL;
        // The conversion happens in the frame's constructor, which takes the RGB image; frameL
        // owns the result until the end of this block.
        eim_SegmLCByteImage& convertedL = ert_holdNew< eim_SegmLCByteImage >( frameL, *imageL );
        takePlanesL( convertedL );
    }
    else
    {
        throw ert_Error( "%s: cannot assign '%s' to data carrier", signatureL, imageL->classId().name() );
    }
    // An existing tag is kept, so it can be set before or after the image. Only a missing or empty
    // entry gets a new string object.
    if( !commonDCRA.contains( epi_IMAGE_TAG ) || commonDCRA.set( epi_IMAGE_TAG ).isNull() )
        commonDCRA.set( epi_IMAGE_TAG, ebs_StringObj::staticClassId() );
    // The same rule for the id. Once this item exists, imageID() answers from it and no longer
    // from the image info.
    if( !commonDCRA.contains( epi_IMAGE_ID ) || commonDCRA.set( epi_IMAGE_ID ).isNull() )
        commonDCRA.set( epi_IMAGE_ID, ebs_IntObj::staticClassId() );
    commonDCRA.approved( true );
    return commonDCRA;
}

bool epi_CommonDCR::convertPreCueIntoDetection()
{
    const char* signatureL = "bool epi_CommonDCR::convertPreCueIntoDetection()";
    // Without a pre cue there is nothing to convert, which is a normal outcome and not an error.
    if( !contains( epi_PRE_CUE ) ) return false;
    const ebs_Object* itemL = set( epi_PRE_CUE ).objectPtr();
    // isA against the registry row accepts derived classes too, and needs only the class id, not
    // the C++ type.
    if( itemL == nullptr || !itemL->isA( ebs_classRow( evc_ID_PRE_CUE ) ) )
        throw ert_Error( "%s:\ninvalid pre cue object '%s'", signatureL,
                         itemL != nullptr ? itemL->classId().name() : "NULL" );
    throw ert_NotImplementedError( "%s:\nno pre cue class is implemented", signatureL );
}
