#ifndef VTK_DCR_H
#define VTK_DCR_H

#include "v_QKSDK/Error.h"
#include "v_QKSDK/Types.h"

class epi_CommonDCR;
class vtk_Module;

// The data carrier of the exported interface: a caller puts an image (or face
// coordinates) into it, hands it to a module and reads the module's results
// back from the carriers the module returns. It owns one carrier of the
// library's inside, a set of items keyed by item id with a status word whose
// approved flag marks a carrier that holds a valid image or result.
//
// Sharing: the copy constructor and the assignments share the other
// carrier's items (a change of an item through one is seen through the
// other) and copy its status word (the approved flag stays each one's own).
//
// Errors: every method raises vtk_Error only. Its own checks raise it with
// the method's signature; an error of the library's inside arrives wrapped,
// the method's signature, a colon, a line break and the inner message.
// Getters that report presence (getLightInfo, numberOfNodes,
// getNodePosition, getSurfaceNormal, getPoseAngles, getPoseMatrix,
// classConfidence) answer false, 0 or -1 when the item is missing; getters
// that must deliver a value raise.
//
// Threads: one thread at a time, also for carriers that share their items.
class VTK_EXPORT vtk_DCR
{
public:
    // An empty carrier; initialises the library first (vtk_init).
    vtk_DCR();
    // Shares the other's items and copies its status.
    vtk_DCR( const vtk_DCR& dcrA );
    explicit vtk_DCR( const epi_CommonDCR& dcrA );
    // Releases the carrier (its items go with their last sharer).
    virtual ~vtk_DCR();

    // Unless it is self-assignment: shares the other's items and copies its
    // status. A deep copy is copy().
    virtual vtk_DCR& operator=( const vtk_DCR& dcrA );
    virtual vtk_DCR& operator=( const epi_CommonDCR& dcrA );

    // The carrier held, for code inside the library.
    epi_CommonDCR& dcr();
    const epi_CommonDCR& dcr() const;

    // Assigns this carrier to dcrA (sharing) and returns dcrA.
    vtk_DCR& operator>>( vtk_DCR& dcrA ) const;
    // Feeds this carrier to the module (moduleA.in( *this )) and returns it.
    const vtk_Module& operator>>( const vtk_Module& moduleA ) const;

    // ---- values
    // The track id of a result; raises without one.
    int32 trackID() const;
    // The image id, else the image information's; raises without either.
    int32 imageID() const;
    // The image information's image number; raises without it.
    int32 imageNr() const;
    // The confidence, else the image information's; raises without either.
    float confidence() const;
    // The acquisition time in seconds, else the image information's; raises
    // without either.
    double acquisitionTime() const;
    // The confidence stored for the class type; -1 when there is none.
    float classConfidence( vtk_ObjectClassType classTypeA ) const;
    // Copies the image tag into stringBufA with strncpy's rules: at most
    // bufLengthA bytes, the rest of the buffer filled with zero bytes; a tag
    // of bufLengthA characters or more leaves no terminator. A length of 0 or
    // less, or a null buffer, writes nothing. Raises without a tag.
    void getImageTag( char* stringBufA, int32 bufLengthA ) const;
    // The age of the face; raises without one.
    float age() const;
    // The light direction and the ambient part into the pointers that are not
    // null, and true; false and nothing written without light information.
    bool getLightInfo( float* xA, float* yA, float* zA, float* ambientA ) const;

    // Set the image id (also of a template that carries one), the image
    // number, the confidence, the approved flag, the tag (a C string, not
    // null) and the acquisition time in seconds.
    void imageID( int32 imageIDA );
    void imageNr( int32 imageNrA );
    void confidence( float confidenceA );
    void approved( bool approvedA );
    bool approved() const;
    void putImageTag( const char* imageTagA );
    void setAcquisitionTime( double acquisitionTimeA );

    // ---- images in
    // Each removes the results of an earlier frame first and approves the
    // carrier. Images of more than 2 GiB of pixels (width x height x bytes
    // per pixel above 0x7FFFFFFF) are refused.
    //
    // widthA x heightA pixels in rows of exactly widthA pixels: vtk_GRAY_BYTE
    // reads widthA x heightA bytes, vtk_RGB_BYTE 3 x widthA x heightA bytes
    // (R, G, B), which become the grey (Y) image and the chroma (U, V) of
    // each pixel: Y = ( 19596 R + 38469 G + 7471 B + 32768 ) >> 16, U = ( (
    // -9568 R - 18874 G + 28443 B + 32768 ) >> 16 ) + 128, V = ( ( 40436 R -
    // 33883 G - 6554 B + 32768 ) >> 16 ) + 128, clamped to 0 ... 255. A null
    // buffer with pixels, or another type, raises.
    void putImage( const void* bufferPtrA, uint32 widthA, uint32 heightA, vtk_ImageType typeA );
    void putGrayByteImage( const void* bufferPtrA, uint32 widthA, uint32 heightA );
    // Camera planes: pixel (x, y) of a plane is the byte at its pointer + y
    // row stride + x pixel stride (strides may be negative), so a plane
    // needs the bytes up to ( heightA - 1 ) row stride + ( widthA - 1 ) pixel
    // stride past its pointer, taken for the chroma planes over the chroma
    // size: widthA / 2 x heightA / 2 for the 4:2:0 types, widthA x heightA
    // for the others. typeA is vtk_GRAY_BYTE (Y alone; U and V are not read)
    // or one of vtk_YUV_420_888_NATIVE ... vtk_YUV_444_888_NV21; the 4:2:0
    // types need even sizes. A negative size, a null plane that is read, or
    // another type raise.
    void putImage( int widtA, int heightA, const void* yBufferPtrA, int yPixelStrideA, int yRowStrideA,
                   const void* uBufferPtrA, int uPixelStrideA, int uRowStrideA, const void* vBufferPtrA,
                   int vPixelStrideA, int vRowStrideA, vtk_ImageType typeA );
    // An image file (BMP, TIFF, PGM, PPM, by extension or leading bytes),
    // found along the directories of the environment variable KMX_PATH when
    // the name is relative: as a grey image, or as a colour image split into
    // grey and chroma. The carrier is unchanged when the file cannot be read.
    void readGrayByteImage( const char* fileA );
    void readImage( const char* fileA );

    // ---- images out
    // The size of the grey image (or of the second image the library may
    // leave for this interface); raises without one.
    int32 imageWidth() const;
    int32 imageHeight() const;
    // Writes the image's width and height where the pointers are not null,
    // then returns the bytes getImage needs for the type: width x height for
    // vtk_GRAY_BYTE, 3 x width x height for vtk_RGB_BYTE; another type
    // raises (after the sizes were written).
    int imageSize( vtk_ImageType typeA, int* widthPtrA, int* heightPtrA ) const;
    // The image as grey bytes or as R, G, B bytes, rows without gaps, into a
    // buffer of bufferSizeA bytes, which must hold imageSize( typeA ) bytes;
    // the width and height where the pointers are not null. Colour comes from
    // the grey image and the chroma, with u = U - 128, v = V - 128: R = ( Y
    // 65536 + 74442 v + 32768 ) >> 16, G = ( Y 65536 - 25947 u - 37899 v +
    // 32768 ) >> 16, B = ( Y 65536 + 133770 u + 32768 ) >> 16, clamped; grey
    // alone gives R = G = B = Y.
    void getImage( vtk_ImageType typeA, int* widthPtrA, int* heightPtrA, void* bufferPtrA, int bufferSizeA ) const;
    // Copies the first min( bufferSizeA, width x height ) grey bytes and
    // returns their count.
    uint32 getGrayByteImage( void* bufferPtrA, uint32 bufferSizeA );

    // ---- landmarks of a result, by their place 0 ... numberOfNodes() - 1
    // The number of landmark nodes; 0 without landmarks.
    int32 numberOfNodes() const;
    // A node's position and id; raise without landmarks, and vtk_BoundsError
    // naming the index for an index outside 0 ... numberOfNodes() - 1.
    float nodeXPosition( int32 indexA ) const;
    float nodeYPosition( int32 indexA ) const;
    float nodeZPosition( int32 indexA ) const;
    int32 nodeID( int32 indexA ) const;
    // The position of the first node with the id into the pointers that are
    // not null, and true; false without landmarks or such a node.
    bool getNodePosition( int32 nodeIdA, float* xPtrA, float* yPtrA, float* zPtrA ) const;
    // The same for the surface normal at a node.
    bool getSurfaceNormal( int nodeIdA, float* xPtrA, float* yPtrA, float* zPtrA ) const;

    // ---- pose and box of a result
    // Tilt, pan and roll in degrees: the pose angles when the carrier holds
    // them (false when fewer than three), else those of the face graph's
    // matrix; false with neither.
    bool getPoseAngles( float* tiltPtrA, float* panPtrA, float* rollPtrA ) const;
    // The face graph's matrix scaled to determinant 1 (unscaled when it is
    // 0), row by row; false without a face graph.
    bool getPoseMatrix( float* xxA, float* xyA, float* xzA, float* yxA, float* yyA, float* yzA, float* zxA,
                        float* zyA, float* zzA ) const;
    // The face rectangle; raises without one. The pointer form writes where
    // the pointers are not null.
    void getBoundingBox( float& xMinA, float& yMinA, float& xMaxA, float& yMaxA ) const;
    void getBoundingBox( float* xMinPtrA, float* yMinPtrA, float* xMaxPtrA, float* yMaxPtrA ) const;
    // A face given by the eyes and the mouth centre for a module to start
    // from: a point with a coordinate above 1e10 (or NaN) is absent; at least
    // two must be given, else it raises and changes nothing. Removes the
    // results of an earlier frame; the approved flag stays.
    void setFaceCoordinates( float xEyeLftA, float yEyeLftA, float xEyeRgtA, float yEyeRgtA, float xMouthCtrA,
                             float yMouthCtrA );

    // ---- templates
    // A recognition template is a record of 32-bit words (the first the
    // length in bytes, the second the class id of the cue; all words sum to
    // 0xFFFFFFFF), written in the platform's byte order (little-endian on
    // every target). Both raise "No template available." without one.
    // The bytes of the record.
    uint32 templateSize() const;
    // Writes the record into a buffer of bufferSizeA bytes (any alignment),
    // which must hold templateSize() bytes, taken as a signed 32-bit count
    // (2 GiB or more is too small); returns what the template's export
    // returns, the words written.
    uint32 getTemplate( void* bufferPtrA, uint32 bufferSizeA ) const;

    // ---- pre-templates: the stored form of an intermediate template that a
    // carrier takes in and turns into detection items. No class of this
    // system is one: reading one names the class the library cannot
    // create, and the getters find no usable item.
    // 0 without a pre-template.
    uint32 preTemplateSize() const;
    // Raises "No pre-template available." without one.
    uint32 getPreTemplate( void* bufferPtrA, uint32 bufferSizeA ) const;
    // Reads an object in binary form from bufferSizeA bytes (or from a
    // file, in any form) as the pre-template; one that cannot be read leaves
    // the carrier as it was.
    void putPreTemplate( const void* bufferPtrA, unsigned int bufferSizeA );
    void readPreTemplate( const char* fileA );
    void convertPreTemplateIntoDetection();

    // ---- user data: bytes that travel with the carrier
    // Stores a copy of exactly bufferSizeA bytes (up to 0x7FFFFFFF; a null
    // buffer only with 0) and approves the carrier.
    void putUserData( const void* bufferPtrA, uint32 bufferSizeA );
    // The bytes stored; 0 without user data.
    uint32 userDataSize() const;
    // Copies min( bufferSizeA, userDataSize() ) bytes and returns the count.
    uint32 getUserData( void* bufferPtrA, uint32 bufferSizeA );

    // ---- storage: items and status; the temporary items (among them the
    // result graph and the face rectangle) are not stored
    // In binary form into a file (created or truncated).
    void write( const char* fileA ) const;
    // From a file in any stored form (also as older versions stored
    // carriers); one that cannot be read leaves the carrier as it was.
    void read( const char* fileA );
    // The bytes of the memory image: int32 total size, uint32 0xCDC0CDC1,
    // uint32 sum of the body's bytes, then the carrier in binary form.
    uint32 writeMemSize() const;
    // Writes the memory image into a buffer of bufferSizeA bytes, which
    // must hold writeMemSize() bytes (else nothing is written), and returns
    // its size.
    int32 write( void* bufferPtrA, int32 bufferSizeA ) const;
    // Reads a memory image of at most bufferSizeA bytes after checking its
    // size, identifier and checksum, and returns its size; one that fails
    // leaves the carrier as it was.
    int32 read( const void* bufferPtrA, int32 bufferSizeA );

    // Empties the carrier: no items, not approved.
    void free();
    // A deep copy of the other's status and items, the temporary items left
    // out; this carrier first gets items of its own when it shared them with
    // the other. Items the other lacks stay as they were. Returns this one.
    vtk_DCR& copy( const vtk_DCR& dcrA );

private:
    epi_CommonDCR* dcrE;
};

#endif
