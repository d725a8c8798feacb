#ifndef EPI_COMMON_DCR_H
#define EPI_COMMON_DCR_H

#include "Basic/DataCarrier.h"
#include "Basic/ObjectRef.h"
#include "Basic/ObjectSet.h"
#include "Basic/String.h"
#include "Image/Image.h"
#include "Processing/ClassRegistry.h"

class eim_ImageInfo;
class egp_Graph;
class egp_SpatialGraph;

// The item ids of a carrier. Regular items run from 45056 (0xB000); every id
// whose low 12 bits exceed 512 is temporary: neither written nor copied by
// copy. The comment names the object the system stores under an id.
enum epi_DCRID : uint32
{
    epi_UNUSED = 45056, // never stored
    epi_MAIN_BYTE_IMAGE = 45057, // eim_ByteImage, the grey (Y) image
    epi_MAIN_UV_IMAGE = 45058, // eim_UVByteImage, U and V at full resolution
    epi_MAIN_IMAGE_INFO = 45059, // eim_ImageInfo
    epi_MAIN_ROI_MAP = 45060,
    epi_MAIN_SPATIAL_GRAPH = 45061, // egp_SpatialGraph, the landmark graph of the result
    epi_MAIN_PLAIN_GRAPH = 45062,
    epi_MAIN_POI_CLUSTER = 45063,
    epi_USER_DATA = 45064, // ebs_ByteArr, caller bytes
    epi_USER1 = 45065,
    epi_USER2 = 45066,
    epi_USER3 = 45067,
    epi_MAIN_CUE = 45068,
    epi_AUDIO_BUFFER = 45069,
    epi_IMAGE_TAG = 45070, // ebs_StringObj
    epi_MUG_SHOT = 45071,
    epi_MAIN_VISUAL_CUE = 45072, // recognition template cue (an evc_IdCue carries the image id)
    epi_IMAGE_ID = 45073, // ebs_IntObj
    epi_CONFIDENCE = 45074, // ebs_FloatObj
    epi_ACQUISITION_TIME = 45075, // ebs_DoubleObj, seconds
    epi_GRAPH_LIST = 45076,
    epi_POSE_INFO = 45077, // tilt, pan, roll in degrees (ebs_FloatArr or ets_FloatVec)
    epi_CLASS_INFO = 45078, // ebs_ObjectSet of ebs_FloatObj keyed by class type
    epi_TRACK_ID = 45079, // ebs_IntObj
    epi_PRE_CUE = 45080, // evc_PreCue
    epi_CLASS_TYPE = 45081,
    epi_CLASS_VALUE = 45082,
    epi_AGE = 45083, // ebs_FloatObj
    epi_LIGHT_INFO = 45084, // float vector: x, y, z, ambient
    epi_LM_ID = 45085, // ebs_IntObj, the id of the landmarker module that placed the landmarks
    epi_ATTRIBUTES = 45086, // ebs_ObjectSSet of named attributes
    epi_SURFACE_GRAPH = 45087, // egp_SpatialGraph of surface normals

    epi_TEMPORARY_TYPES = 45568, // itself not temporary
    epi_TEMP_IMAGE = 45569,
    epi_ALPHA_MASK,
    epi_SEGM_IMAGE,
    epi_TEMP_IMAGE_INFO,
    epi_IMAGE_TRAFO_OBJ_LIST,
    epi_IMAGE_TRAFO_DCR_OBJ_LIST,
    epi_SPATIAL_GRAPH_OBJ_LIST,
    epi_TEMP_SPATIAL_GRAPH,
    epi_AUX1_PLAIN_GRAPH,
    epi_AUX2_PLAIN_GRAPH,
    epi_AUX1_SPATIAL_GRAPH,
    epi_AUX2_SPATIAL_GRAPH,
    epi_MAIN_JET_ARR,
    epi_MAIN_COM_RESULT,
    epi_MODALITY_LIST,
    epi_MAIN_ROI,
    epi_TEMP_POI_CLUSTER,
    epi_MAIN_CONF_ARR,
    epi_TEMP_CONF_ARR,
    epi_MAIN_SIZE_ARR,
    epi_TEMP_SIZE_ARR,
    epi_MAIN_IMAGE_TRAFO_DCR,
    epi_TEMP_ALT, // 45591
    epi_SCALED_BYTE_IMAGE,
    epi_SCALED_SPATIAL_GRAPH,
    epi_SCALED_POI_CLUSTER,
    epi_SCALE_ALT,
    epi_MAIN_CUE_TRAFO,
    epi_MAIN_CUE_IMAGE,
    epi_TOOLKIT_IMAGE, // 45598, eim_ByteImage the public interface may read
    epi_TOOLKIT_GRAPH, // 45599, egp_SpatialGraph in the public node layout
    epi_TOOLKIT_BOUNDING_BOX, // 45600, ets_FloatRect, the face rectangle
    epi_GABOR_CUE_DATA,
    epi_MAIN_CUE_GRAPH,
    epi_PROPERTY_LIST,
    epi_DISP_COR_DATA, // 45604
};

// Whether an item id is temporary (its low 12 bits exceed 512).
constexpr bool epi_isTemporary( uint32 idA )
{
    return ( idA & 0xFFFu ) > 512u;
}

// The pixel layouts that putImage takes.
enum epi_ImageFormatType : int32
{
    epi_GRAY_BYTE = 1,
    epi_RGB_BYTE = 2,
    epi_YUV_420_888_NATIVE = 3,
    epi_YUV_444_888_NATIVE = 4,
    epi_YUV_420_888_NV21 = 5,
    epi_YUV_444_888_NV21 = 6,
};

// The format's name ("epi_GRAY_BYTE" ...); any other value raises ert_Error
// "const char* epi_name( epi_ImageFormatType imageFormatTypeA ): unhandled
// type value '<value>'".
const char* epi_name( epi_ImageFormatType imageFormatTypeA );

// The class type that keys the class confidences of epi_CLASS_INFO.
typedef int32 epi_ObjectClassId;

// The container in which data travels through the processing modules: a
// set of objects keyed by item id (epi_DCRID) and the status word of its
// base. Bit 0x80000000 marks the carrier approved (it holds a valid image or
// result), bit 0x01000000 the current stored format.
//
// Sharing: the copy constructor, the carrier assignment (operator= from a
// carrier) and the modules' in and out share the item set, so carriers made
// that way see each other's item changes; copy and the assignment from any
// object make an independent copy. The objects of a set are counted: an
// object lives as long as some set refers to it.
//
// Stored form: the class header and the status word (text "status = " and
// the word as 0X... and a line break; binary the uint32), then the item set
// as an object with the temporary items left out; no version record. The
// memory image is that form in binary mode 4 behind three little-endian
// words: the total size (body + 12), the identifier 0xCDC0CDC1 and the sum
// of the body's bytes modulo 2^32.
//
// Carriers stored by older versions lack the current-format bit and number
// their items by epi_OldDCRID (Processing/OldDCRID.h). Reading one re-keys
// its items to the current ids (the same objects) and sets the bit; then
// 45073 and 45070 are filled from the image information (45059) when there
// is one, and 45599 (a copy) and 45600 (the rectangle of the nodes' x and
// y) from the main graph (45061). In binary an old id without a current one
// raises epi_dcrId's message; a text carrier whose ids do not all convert
// keeps them and stays without the bit. A carrier without the bit is
// written whole (its numbers say nothing of temporaries), in binary only
// when every id converts.
//
// Threads: a carrier and the carriers sharing its set serve one thread at a
// time.
class epi_CommonDCR : public ebs_Class< epi_CommonDCR, epi_ID_COMMON_DCR, ebs_DataCarrier >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& epi_CommonDCR::operator=( const ebs_Object& objectA ) :";

    static constexpr uint32 APPROVED = 0x80000000u;
    static constexpr uint32 CURRENT_FORMAT = 0x01000000u;
    // The identifier word of the memory image.
    static constexpr uint32 MEM_IDENTIFIER = 0xCDC0CDC1u;
    // The bytes of the memory image's header.
    static constexpr int32 MEM_HEADER_SIZE = 12;

    // A new empty item set, status 0x01000000.
    epi_CommonDCR();
    // Shares the other's item set and takes its status word.
    epi_CommonDCR( const epi_CommonDCR& carrierA );
    ~epi_CommonDCR() override = default;

    // Shares the other's item set and takes its status word.
    epi_CommonDCR& operator=( const epi_CommonDCR& carrierA );
    // The same from any carrier of this class (or derived); other carriers
    // raise ert_Error "ebs_DataCarrier& epi_CommonDCR::operator=( const
    // ebs_DataCarrier& dataCarrierA ): cannot convert class '<class>&' into
    // 'epi_CommonDCR&'".
    ebs_DataCarrier& operator=( const ebs_DataCarrier& dataCarrierA ) override;
    // An independent copy (copy) of a carrier of this class; other objects
    // raise "... ) : cannot convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // Takes the status word; a carrier sharing this one's set first gets a
    // new empty set; then every non-temporary item of the other (every item
    // when the other lacks the current-format bit) becomes an
    // object of the same class under the same id (reused when this carrier
    // holds one of exactly that class) copied from it. Items the other lacks
    // stay. Other objects raise "ebs_Object& epi_CommonDCR::copy( const
    // ebs_Object& objectA ): cannot copy object '<class>'".
    ebs_Object& copy( const ebs_Object& objectA ) override;
    // A new empty item set; approved cleared.
    void free() override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    // The header, the status word and the item set, which replaces the
    // carrier's (a new set), converted when the carrier is older. A failed
    // read leaves the carrier as it was.
    esm_InStream& read( esm_InStream& inA ) override;

    bool approved() const override;
    void approved( bool approvedA );

    // ---- items
    bool contains( uint32 idA ) const;
    // The object under the id; an absent id raises the item set's
    // "ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '<id>' is not
    // contained", an id without object "... holds no object".
    ebs_Object& object( uint32 idA ) const;
    // The object under the id when its class id is exactly pidA, else a new
    // object of that class in its place. 45056 raises ert_Error "ebs_Object&
    // epi_CommonDCR::set( uint32 dcrIDA, ebs_ClassId pidA ): attempt to set
    // drc id epi_UNUSED".
    ebs_Object& set( uint32 dcrIDA, const ebs_ClassId& pidA );
    // The reference slot of the id, inserted when new; 45056 raises
    // "ebs_ObjectRef& epi_CommonDCR::set( uint32 dcrIdA ): attempt to set drc
    // id epi_UNUSED".
    ebs_ObjectRef& set( uint32 dcrIdA );
    // set( id, objectA's class ), then that object is assigned from objectA
    // (a copy, not the object itself).
    ebs_Object& set( uint32 idA, const ebs_Object& objectA );
    // Removes the item (nothing when absent).
    void remove( uint32 idA );

    // Typed readers: the object under the id as the class; an object of
    // another class raises "<reader's signature>: inproper object pid
    // '<class>' does not match".
    const eim_Image& image( uint32 dcrIDA ) const;
    const egp_SpatialGraph& spatialGraph( uint32 dcrIDA ) const;
    const eim_ImageInfo& imageInfo( uint32 dcrIDA ) const;
    egp_Graph& graph( uint32 dcrIDA );

    // Removes the detection results of an earlier image from a set: 45061,
    // 45599, 45077, 45078, 45080, 45072, 45081, 45082, 45083, 45084, 45085,
    // 45086, 45087. Image, image info, tag, id, confidence, time, track id and
    // bounding box stay.
    static void removeDetectionData( ebs_ObjectSet& setA );

    // ---- values: each from its own item when it holds an object of its
    // class, else from the image information (45059)
    // 45079; absent: "int32 epi_CommonDCR::trackID() const: no track id
    // information found".
    int32 trackID() const;
    // 45073, else the information's id; neither: "int32
    // epi_CommonDCR::imageID() const: no image id information found".
    int32 imageID() const;
    // The information's image number; "int32 epi_CommonDCR::imageNr() const:
    // no image info available".
    int32 imageNr() const;
    // 45070, else the information's tag; "const ebs_String&
    // epi_CommonDCR::imageTag() const: no image tag information availabe".
    const ebs_String& imageTag() const;
    // 45074, else the information's confidence; "float
    // epi_CommonDCR::confidence() const: no image info or confidence object
    // available".
    float confidence() const;
    // 45075, else the information's time; "double
    // epi_CommonDCR::acquisitionTime() const: no image info or acquisition
    // time object available".
    double acquisitionTime() const;
    // The confidence of a class type in 45078; -1 when there is none. A 45078
    // that is not an ebs_ObjectSet, or an entry that is not an ebs_FloatObj,
    // raises.
    float classConfidence( epi_ObjectClassId classTypeA ) const;

    // ---- setters: each writes its item and the image information (both
    // created when absent)
    // Also the id of an evc_IdCue in 45072.
    void imageID( int32 idA );
    void confidence( float confidenceA );
    void setAcquisitionTime( double timeA );
    void putImageTag( const ebs_String& tagA );
    // 45064 becomes an ebs_ByteArr of exactly sizeA bytes copied from
    // dataPtrA; the carrier is marked approved. A negative size, or a null
    // pointer with a positive size, raises and changes nothing.
    void putUserData( const uint8* dataPtrA, int32 sizeA );
    // Copies min( sizeA, stored size ) bytes of 45064 and returns the count;
    // 0 when 45064 is absent or sizeA is not positive.
    int32 getUserData( uint8* bufferA, int32 sizeA ) const;

    // ---- images
    // Camera planes: 45057 becomes (or stays) an eim_ByteImage of widthA x
    // heightA, pixel (x, y) the byte at yBufferPtrA + y yRowStrideA + x
    // yPixelStrideA (offsets in 64 bits); then by typeA: grey removes 45058;
    // the 4:4:4 formats make 45058 a full-size eim_UVByteImage from the U and
    // V planes; the 4:2:0 formats (even sizes only) fill four pixels from
    // each chroma sample. NATIVE stores U and V as they are; NV21 converts
    // them: U' = ( ( U - 128 ) 55648 + 32768 ) >> 16, plus 128, V' = ( ( V -
    // 128 ) 79075 + 32768 ) >> 16, plus 128, clamped to 0 ... 255. Checks, in
    // order: a null Y plane, the size (eim_checkSize: negative or too large),
    // then, before the chroma plane is used, a null U plane, a null V plane
    // and an odd size of a 4:2:0 format; another format raises "unhandled
    // typeA value '<name>'". A failure keeps the Y image already stored.
    // Neither clears results nor sets the approved bit. Nothing is allocated
    // when the items already have the size.
    void putImage( int32 widthA, int32 heightA, const uint8* yBufferPtrA, int32 yPixelStrideA, int32 yRowStrideA,
                   const uint8* uBufferPtrA, int32 uPixelStrideA, int32 uRowStrideA, const uint8* vBufferPtrA,
                   int32 vPixelStrideA, int32 vRowStrideA, epi_ImageFormatType typeA );

    // Without 45080 false. Nothing in the system implements a pre-cue, so
    // any object under 45080 raises: one that is not an evc_PreCue "bool
    // epi_CommonDCR::convertPreCueIntoDetection():\ninvalid pre cue object
    // '<class>'", one that is ert_NotImplementedError.
    bool convertPreCueIntoDetection();

    // ---- memory image
    // The bytes writeToMem needs. A body beyond int32 raises.
    int32 writeMemSize() const;
    // Writes the memory image and returns its size; a block too small raises
    // "int32 epi_CommonDCR::writeToMem( void* memPtrA, int32 memSizeInBytesA )
    // const:\nInsufficient memory allocated (memSizeInBytesA = <size>);
    // required is at least <total> bytes\n" and writes nothing.
    int32 writeToMem( void* memPtrA, int32 memSizeInBytesA ) const;
    // Reads a memory image and returns its total size. Checks, in order: the
    // size ("Memory size mismatch (size of data block = <n>) data might be
    // corrupt\n": a null block or one below 12 bytes, with the block's size,
    // a stored total below 12 or above the block, with the total), the
    // identifier ("Identifier mismatch. Input data is corrupt.\n"), the
    // checksum of bytes 12 to total - 1 ("Checksum incorrect. Input data is
    // corrupt.\n"), all behind "int32 epi_CommonDCR::readFromMem( const void*
    // memPtrA, int32 memSizeInBytesA ):\n". The body is read from exactly
    // total - 12 bytes into a new carrier that replaces this one's status and
    // items only when it reads: any failure leaves the carrier as it was.
    int32 readFromMem( const void* memPtrA, int32 memSizeInBytesA );

    // The item set (shared with the carriers that share this one's).
    ebs_ObjectSet& items() const { return *itemsE; }
    // Shares another set.
    void items( const ebs_ObjectSetPtr& itemsA ) { itemsE = itemsA; }
    const ebs_ObjectSetPtr& itemsPtr() const { return itemsE; }

private:
    // The information under 45059 when it is one, else null.
    const eim_ImageInfo* infoPtr() const;
    // The information under 45059, created when absent.
    eim_ImageInfo& info();
    // The body of the memory image (binary mode 4).
    void writeBody( esm_OutStream& outA ) const;
    // After an older carrier was read: 45073 and 45070 from the image
    // information when there is one, 45599 and 45600 from the main graph.
    void completeOldItems();

    ebs_ObjectSetPtr itemsE;
};

// Puts an image object into the carrier by reference (no pixel copy): a
// grey image becomes 45057 and 45058 is removed; a camera frame gives 45057
// its Y and 45058 its UV plane; a colour image is converted into a new
// camera frame whose planes are taken the same way. 45070 and 45073 are
// created when absent (kept when present) and the carrier is marked
// approved. Another class, or a null pointer, raises ert_Error
// "epi_CommonDCR& operator>>( const eim_ImagePtr& imagePtrA, epi_CommonDCR&
// commonDCRA ): cannot assign '<class>' to data carrier".
epi_CommonDCR& operator>>( const eim_ImagePtr& imagePtrA, epi_CommonDCR& commonDCRA );

#endif
