/*
 * Puts an exported interface around one epi_CommonDCR, the data carrier: images and face
 * coordinates go in; images, landmarks, pose, face box and scalar values come out. The default
 * constructor creates the carrier, the other constructors delegate to it and then assign, and the
 * destructor deletes it. Methods that read or change carrier items do so in a lambda run by
 * vtk_wrap, whose format leaves its last %s for vtk_wrap to fill. A new image or new face
 * coordinates drop the earlier detection results. Landmarks, surface normals and pose are read
 * from different graph items.
 */
#include "v_QKSDK/DCR.h"

#include <cmath>
#include <cstring>

#include "Basic/Path.h"
#include "Basic/TypedArr.h"
#include "Basic/ValueObj.h"
#include "GraphPoints/SpatialGraph.h"
#include "Image/ByteImage.h"
#include "Image/Colour.h"
#include "Image/ImageInfo.h"
#include "Image/RGBByteImage.h"
#include "Image/UVByteImage.h"
#include "Processing/CommonDCR.h"
#include "Tensor/FloatVec.h"
#include "Tensor/Rect.h"
#include "v_Detector/Pose.h"
#include "v_QKSDK/ClassRegistry.h"
#include "v_QKSDK/DCRItems.h"
#include "v_QKSDK/Wrap.h"

// ================================================================ construction and assignment

vtk_DCR::vtk_DCR() : dcrE( nullptr )
{
    vtk_wrap(
        [ & ]
        {
            // Runs before the carrier is created, so the libraries whose classes a carrier may
            // name are initialised by then.
            vtk_init();
            dcrE = new epi_CommonDCR();
        },
        "vtk_DCR::vtk_DCR():\n%s" );
}

// The delegated constructor has finished when the assignment runs, so the object counts as
// constructed: if the copy throws, the destructor still runs and deletes the carrier.
vtk_DCR::vtk_DCR( const vtk_DCR& dcrA ) : vtk_DCR()
{
    operator=( dcrA );
}

vtk_DCR::vtk_DCR( const epi_CommonDCR& dcrA ) : vtk_DCR()
{
    operator=( dcrA );
}

// Each object deletes the carrier its own constructor made. This holds because assignment copies
// the carrier's contents and leaves the pointer alone; copying the pointer would delete one
// carrier twice.
vtk_DCR::~vtk_DCR()
{
    delete dcrE;
}

vtk_DCR& vtk_DCR::operator=( const vtk_DCR& dcrA )
{
    // Runs outside vtk_wrap, so an exception from the carrier's assignment reaches the caller as
    // it was thrown.
    if( this != &dcrA ) *dcrE = *dcrA.dcrE;
    return *this;
}

vtk_DCR& vtk_DCR::operator=( const epi_CommonDCR& dcrA )
{
    // Compares carrier addresses, because a caller can pass the very carrier that dcr() returned
    // from this object.
    if( dcrE != &dcrA ) *dcrE = dcrA;
    return *this;
}

// The reference stays owned by this object and ends with it. Assigning to the vtk_DCR changes the
// contents behind the reference but not the carrier's address.
epi_CommonDCR& vtk_DCR::dcr()
{
    return *dcrE;
}

const epi_CommonDCR& vtk_DCR::dcr() const
{
    return *dcrE;
}

// Copies this carrier over the target's contents and returns the target, so the result can itself
// be the source of a further >>.
vtk_DCR& vtk_DCR::operator>>( vtk_DCR& dcrA ) const
{
    return dcrA = *this;
}

// ================================================================ values

int32 vtk_DCR::trackID() const
{
    return vtk_wrap( [ & ] { return dcrE->trackID(); }, "int32 vtk_DCR::trackID() const:\n%s" );
}

int32 vtk_DCR::imageID() const
{
    return vtk_wrap( [ & ] { return dcrE->imageID(); }, "int32 vtk_DCR::imageID() const:\n%s" );
}

int32 vtk_DCR::imageNr() const
{
    return vtk_wrap( [ & ] { return dcrE->imageNr(); }, "int32 vtk_DCR::imageNr() const:\n%s" );
}

float vtk_DCR::confidence() const
{
    return vtk_wrap( [ & ] { return dcrE->confidence(); }, "float vtk_DCR::confidence() const:\n%s" );
}

double vtk_DCR::acquisitionTime() const
{
    return vtk_wrap( [ & ] { return dcrE->acquisitionTime(); }, "double vtk_DCR::acquisitionTime() const:\n%s" );
}

float vtk_DCR::classConfidence( vtk_ObjectClassType classTypeA ) const
{
    return vtk_wrap( [ & ] { return dcrE->classConfidence( classTypeA ); },
                     "float vtk_DCR::classConfidence( vtk_ObjectClassType classTypeA ) const:\n%s" );
}

void vtk_DCR::getImageTag( char* stringBufA, int32 bufLengthA ) const
{
    vtk_wrap(
        [ & ]
        {
            const ebs_String& tagL = dcrE->imageTag();
            // strncpy with a length of 0 or less, or into nothing, would
            // overrun the caller's memory.
            if( bufLengthA <= 0 || stringBufA == nullptr ) return;
            std::strncpy( stringBufA, tagL.cStr(), size_t( bufLengthA ) );
        },
        "void vtk_DCR::getImageTag( char* stringBufA, int32 bufLengthA ) const:\n%s" );
}

float vtk_DCR::age() const
{
    const char* signatureL = "float vtk_DCR::age() const";
    return vtk_wrap(
        [ & ]
        {
            // The separate test keeps two failures apart: no item under epi_AGE at all, and an
            // item that vtk_item cannot deliver as an ebs_FloatObj.
            if( !dcrE->contains( epi_AGE ) )
                throw vtk_Error( "%s:\nData Carrier does not contain an age value.\n", signatureL );
            const ebs_FloatObj* ageL = vtk_item< ebs_FloatObj >( *dcrE, epi_AGE );
            if( ageL == nullptr ) throw vtk_Error( "%s:\nInvalid age object in data carrier.\n", signatureL );
            return ageL->value();
        },
        "%s:\n%s\n", signatureL );
}

// Returns false and leaves the targets untouched when the carrier has no light item. An item with
// fewer than four values raises instead, before anything is written. Targets the caller does not
// want may be null.
bool vtk_DCR::getLightInfo( float* xA, float* yA, float* zA, float* ambientA ) const
{
    const char* signatureL = "bool vtk_DCR::getLightInfo( float* xA, float* yA, float* zA, float* ambientA ) const";
    return vtk_wrap(
        [ & ]
        {
            if( !dcrE->contains( epi_LIGHT_INFO ) ) return false;
            const ebs_FloatArr valuesL = vtk_floatValues( dcrE->object( epi_LIGHT_INFO ) );
            if( valuesL.size() < 4 ) throw vtk_Error( "%s:\nLight info is invalid\n", signatureL );
            // The item's order is fixed: x, y, z, then ambient; values beyond the fourth are
            // ignored.
            vtk_put( xA, valuesL[ 0 ] );
            vtk_put( yA, valuesL[ 1 ] );
            vtk_put( zA, valuesL[ 2 ] );
            vtk_put( ambientA, valuesL[ 3 ] );
            return true;
        },
        "%s:\nInternal Error\n%s", signatureL );
}

void vtk_DCR::imageID( int32 imageIDA )
{
    vtk_wrap( [ & ] { dcrE->imageID( imageIDA ); }, "void vtk_DCR::imageID( int32 imageIDA ):\n%s" );
}

void vtk_DCR::imageNr( int32 imageNrA )
{
    vtk_wrap(
        [ & ]
        {
            // The cast is unchecked and relies on set returning an object of the class whose id it
            // was given.
            eim_ImageInfo& infoL =
                static_cast< eim_ImageInfo& >( dcrE->set( epi_MAIN_IMAGE_INFO, eim_ImageInfo::staticClassId() ) );
            infoL.imageNumberE = imageNrA;
        },
        "void vtk_DCR::imageNr( int32 imageNrA ):\n%s" );
}

void vtk_DCR::confidence( float confidenceA )
{
    vtk_wrap( [ & ] { dcrE->confidence( confidenceA ); }, "void vtk_DCR::confidence( float confidenceA ):\n%s" );
}

void vtk_DCR::approved( bool approvedA )
{
    vtk_wrap( [ & ] { dcrE->approved( approvedA ); }, "void vtk_DCR::approved( bool approvedA ):\n%s" );
}

bool vtk_DCR::approved() const
{
    return vtk_wrap( [ & ] { return dcrE->approved(); }, "bool vtk_DCR::approved() const:\n%s" );
}

void vtk_DCR::putImageTag( const char* imageTagA )
{
    const char* signatureL = "void vtk_DCR::putImageTag( const char* imageTagA )";
    vtk_wrap(
        [ & ]
        {
            // Tested here because the ebs_String below is built straight from the pointer.
            if( imageTagA == nullptr ) throw vtk_Error( "%s:\nimageTagA == NULL", signatureL );
            dcrE->putImageTag( ebs_String( imageTagA ) );
        },
        "%s:\n%s", signatureL );
}

void vtk_DCR::setAcquisitionTime( double acquisitionTimeA )
{
    vtk_wrap( [ & ] { dcrE->setAcquisitionTime( acquisitionTimeA ); },
              "void vtk_DCR::setAcquisitionTime( double acquisitionTimeA ):\n%s" );
}

// ================================================================ images in

namespace
{

// Refuses an image of more than 0x7FFFFFFF bytes at bytesPerPixelA.
void checkImageSize( uint32 widthA, uint32 heightA, uint32 bytesPerPixelA, const char* signatureA )
{
    // The product is formed in 64 bits, where two 32-bit factors cannot overflow, and the limit is
    // divided instead of the product multiplied. With 3 bytes per pixel the limit is 715827882
    // pixels: 26754 x 26754 (715776516) passes, 26755 x 26755 (715830025) is refused.
    // bytesPerPixelA must not be 0.
    if( uint64_t( widthA ) * heightA > uint64_t( 0x7FFFFFFF / bytesPerPixelA ) )
        throw vtk_Error( "%s:\nImage is too large.\nImages bigger than 2 Gigabytes are currently not supported by the "
                         "SDK.",
                         signatureA );
}

// Sets an item of class Image under the id and gives it the wanted size; the caller then fills the
// pixels. The reference points at the object held by the carrier, so writing through it changes
// the item itself.
template< class Image >
Image& sizedItem( epi_CommonDCR& carrierA, uint32 idA, uint32 widthA, uint32 heightA )
{
    Image& imageL = static_cast< Image& >( carrierA.set( idA, Image::staticClassId() ) );
    imageL.size( int32( widthA ), int32( heightA ) );
    return imageL;
}

} // namespace

void vtk_DCR::putImage( const void* bufferPtrA, uint32 widthA, uint32 heightA, vtk_ImageType typeA )
{
    const char* signatureL =
        "void vtk_DCR::putImage( const void* bufferPtrA, uint32 widthA, uint32 heightA, vtk_ImageType typeA )";
    vtk_wrap(
        [ & ]
        {
            // Happens before the arguments are checked, so a call refused below has already
            // dropped the earlier detection results.
            epi_CommonDCR::removeDetectionData( dcrE->items() );
            // 0 marks a type this overload does not take. It has to be refused before
            // checkImageSize, which divides by this number.
            const uint32 bytesPerPixelL = typeA == vtk_GRAY_BYTE ? 1 : ( typeA == vtk_RGB_BYTE ? 3 : 0 );
            if( bytesPerPixelL == 0 ) throw vtk_Error( "%s:\ninvalid type value '%i'", signatureL, int32( typeA ) );
            checkImageSize( widthA, heightA, bytesPerPixelL, signatureL );
            // The size check has bounded the product by 0x7FFFFFFF, so neither the 32-bit
            // multiplication nor the conversion to int32 can overflow.
            const int32 pixelsL = int32( widthA * heightA );
            // A null buffer is accepted for an image without pixels; the grey branch then skips
            // its copy.
            if( bufferPtrA == nullptr && pixelsL > 0 ) throw vtk_Error( "%s:\nbufferPtrA == NULL", signatureL );
            // Both types store their brightness here, so this item alone is enough for the grey
            // readers. The reference is still used after the UV item is set below.
            eim_ByteImage& yL = sizedItem< eim_ByteImage >( *dcrE, epi_MAIN_BYTE_IMAGE, widthA, heightA );
            if( typeA == vtk_GRAY_BYTE )
            {
                // A UV item left from an earlier colour image would otherwise be combined with the
                // new grey one: getImage would colour it with old chroma, or raise a size mismatch
                // if the dimensions differ.
                dcrE->remove( epi_MAIN_UV_IMAGE );
                if( pixelsL > 0 ) std::memcpy( yL.data(), bufferPtrA, size_t( pixelsL ) );
            }
            else
            {
                eim_UVByteImage& uvL = sizedItem< eim_UVByteImage >( *dcrE, epi_MAIN_UV_IMAGE, widthA, heightA );
                // Rows without gaps: the whole image is one row.
                eim_rgbToYuvRow( static_cast< const ebs_RGBByte* >( bufferPtrA ), pixelsL, yL.data(), uvL.data() );
            }
            dcrE->approved( true );
        },
        "%s:\n%s", signatureL );
}

void vtk_DCR::putGrayByteImage( const void* bufferPtrA, uint32 widthA, uint32 heightA )
{
    putImage( bufferPtrA, widthA, heightA, vtk_GRAY_BYTE );
}

// Takes three separate planes, each with its own pixel and row stride, and leaves their
// interpretation to the carrier's putImage. typeA is passed on by value as an epi_ImageFormatType,
// so the numbers of the two enumerations have to agree.
void vtk_DCR::putImage( int widtA, int heightA, const void* yBufferPtrA, int yPixelStrideA, int yRowStrideA,
                        const void* uBufferPtrA, int uPixelStrideA, int uRowStrideA, const void* vBufferPtrA,
                        int vPixelStrideA, int vRowStrideA, vtk_ImageType typeA )
{
    const char* signatureL =
        "void vtk_DCR::putImage( int widtA, int heightA, const void* yBufferPtrA, int yPixelStrideA, int yRowStrideA, "
        "const void* uBufferPtrA, int uPixelStrideA, int uRowStrideA, const void* vBufferPtrA, int vPixelStrideA, int "
        "vRowStrideA, vtk_ImageType typeA )";
    vtk_wrap(
        [ & ]
        {
            // As unsigned sizes they would pass the size check when the
            // other one is 0.
            if( widtA < 0 || heightA < 0 )
                throw vtk_Error( "%s:\nnegative image size %i x %i", signatureL, widtA, heightA );
            // Counts 3 bytes per pixel whatever typeA says, so the limit is 715827882 pixels here
            // even for a grey image. Both size checks come before the first change, so a refused
            // size leaves the carrier as it was.
            checkImageSize( uint32( widtA ), uint32( heightA ), 3, signatureL );
            epi_CommonDCR::removeDetectionData( dcrE->items() );
            dcrE->putImage( widtA, heightA, static_cast< const uint8* >( yBufferPtrA ), yPixelStrideA, yRowStrideA,
                            static_cast< const uint8* >( uBufferPtrA ), uPixelStrideA, uRowStrideA,
                            static_cast< const uint8* >( vBufferPtrA ), vPixelStrideA, vRowStrideA,
                            epi_ImageFormatType( typeA ) );
            dcrE->approved( true );
        },
        "%s:\n%s", signatureL );
}

namespace
{

// Reads an image file of class classIdA into the carrier (the detection
// results of the earlier frame removed first); the carrier is unchanged when
// the file cannot be read.
void readImageFile( epi_CommonDCR& carrierA, const char* fileA, const ebs_ClassId& classIdA, const char* signatureA )
{
    if( fileA == nullptr ) throw vtk_Error( "%s:\nfileA == NULL", signatureA );
    ebs_String pathL;
    ebs_findFile( pathL, fileA, "KMX_PATH", ebs_READ_ACCESS );
    eim_ImagePtr imageL;
    // The class created here decides how the file is read: readGrayByteImage asks for an
    // eim_ByteImage, readImage for an eim_RGBByteImage.
    imageL.create( classIdA );
    imageL->readFile( pathL.cStr() );
    epi_CommonDCR::removeDetectionData( carrierA.items() );
    imageL >> carrierA;
}

} // namespace

void vtk_DCR::readGrayByteImage( const char* fileA )
{
    const char* signatureL = "void vtk_DCR::readGrayByteImage( const char* fileA )";
    vtk_wrap( [ & ] { readImageFile( *dcrE, fileA, eim_ByteImage::staticClassId(), signatureL ); }, "%s:\n%s",
              signatureL );
}

void vtk_DCR::readImage( const char* fileA )
{
    const char* signatureL = "void vtk_DCR::readImage( const char* fileA )";
    vtk_wrap( [ & ] { readImageFile( *dcrE, fileA, eim_RGBByteImage::staticClassId(), signatureL ); }, "%s:\n%s",
              signatureL );
}

// ================================================================ images out

namespace
{

// The image of the grey item, else of the toolkit image; without either
// raises the no-image message of the method named signatureA.
const eim_Image& viewImage( const epi_CommonDCR& carrierA, const char* signatureA )
{
    // The order matters: the grey item wins when both are present, and the toolkit image is only a
    // fallback. The size methods and getGrayByteImage share this choice, so the width and height
    // they work with belong to the same image.
    for( uint32 idL : { epi_MAIN_BYTE_IMAGE, epi_TOOLKIT_IMAGE } )
        if( carrierA.contains( idL ) ) return carrierA.image( idL );
    throw vtk_Error( "%s: data carrier does not contain proper image", signatureA );
}

// Shared at file level because getGrayByteImage also passes it to viewImage.
const char* const widthSignature = "int32 vtk_DCR::imageWidth() const";

// The object of the grey item; without one a pre-template is refused with
// invalidPreTextA (it names the item's class), else the no-image message.
const ebs_Object& greyItem( const epi_CommonDCR& carrierA, const char* signatureA, const char* invalidPreTextA )
{
    if( carrierA.contains( epi_MAIN_BYTE_IMAGE ) ) return carrierA.object( epi_MAIN_BYTE_IMAGE );
    // The lambda receives the class name and throws with the caller's text, which therefore needs
    // exactly two %s: first the signature, then the class. If vtk_refusePreTemplate returns
    // without calling it, the general message below is raised.
    if( carrierA.contains( epi_PRE_CUE ) )
        vtk_refusePreTemplate( carrierA, signatureA,
                               [ & ]( const char* classA ) { throw vtk_Error( invalidPreTextA, signatureA, classA ); } );
    throw vtk_Error( "%s:\ndata carrier contains no image or pretemplate", signatureA );
}

} // namespace

int32 vtk_DCR::imageWidth() const
{
    return vtk_wrap( [ & ] { return viewImage( *dcrE, widthSignature ).width(); }, "%s:\n%s", widthSignature );
}

int32 vtk_DCR::imageHeight() const
{
    const char* signatureL = "int32 vtk_DCR::imageHeight() const";
    return vtk_wrap( [ & ] { return viewImage( *dcrE, signatureL ).height(); }, "%s:\n%s", signatureL );
}

// Returns the number of bytes getImage needs for typeA and reports the dimensions through the
// pointers that are not null. Unlike imageWidth and imageHeight it looks only at the grey item,
// the one getImage reads, and does not fall back to the toolkit image.
int vtk_DCR::imageSize( vtk_ImageType typeA, int* widthPtrA, int* heightPtrA ) const
{
    const char* signatureL = "int vtk_DCR::imageSize( vtk_ImageType typeA, int* widthPtrA, int* heightPtrA ) const";
    return vtk_wrap(
        [ & ]
        {
            const ebs_Object& itemL =
                greyItem( *dcrE, signatureL, "%s:\ndata carrier contains invalid pretremplate (%s)" );
            const eim_ByteImage* imageL = ebs_cast< eim_ByteImage >( &itemL );
            if( imageL == nullptr )
                throw ert_Error( "%s:\ndata carrier contains invalid image (%s)", signatureL, itemL.classId().name() );
            // Written before typeA is examined, so the caller has the dimensions even when the
            // call then raises for the type or for an RGB size that is too large.
            vtk_put( widthPtrA, imageL->width() );
            vtk_put( heightPtrA, imageL->height() );
            if( typeA == vtk_GRAY_BYTE ) return imageL->width() * imageL->height();
            if( typeA == vtk_RGB_BYTE )
            {
                // Beyond int the size has no answer: it must not wrap.
                const int64 bytesL = int64( imageL->width() ) * imageL->height() * 3;
                // putImage admits grey images whose RGB form passes this limit. For example, 30000
                // x 30000 gives 900000000 bytes as grey, which is returned, but 2700000000 as RGB,
                // which raises.
                if( bytesL > int64( 0x7FFFFFFF ) )
                    throw vtk_Error( "%s:\nthe image takes %lli bytes, more than an int holds", signatureL,
                                     static_cast< long long >( bytesL ) );
                return int( bytesL );
            }
            throw vtk_Error( "%s:\nInvalid typeA (%i). Use vtk_GRAY_BYTE or vtk_RGB_BYTE", signatureL, int32( typeA ) );
        },
        "%s:\nInternal Error\n%s", signatureL );
}

// Copies the grey item out as it is, or as RGB together with the UV item. The caller provides the
// buffer; imageSize tells how large it must be. The checks come first, so a call that one of them
// refuses has written neither dimensions nor pixels.
void vtk_DCR::getImage( vtk_ImageType typeA, int* widthPtrA, int* heightPtrA, void* bufferPtrA, int bufferSizeA ) const
{
    const char* signatureL =
        "void vtk_DCR::getImage( vtk_ImageType typeA, int* widthPtrA, int* heightPtrA, void* bufferPtrA, int "
        "bufferSizeA ) const";
    vtk_wrap(
        [ & ]
        {
            const ebs_Object& yItemL =
                greyItem( *dcrE, signatureL, "%s:\ndata carrier contains invalid pretremplate (%s)\n" );
            const eim_ByteImage* yL = ebs_cast< eim_ByteImage >( &yItemL );
            if( yL == nullptr )
                throw vtk_Error( "%s:\nData carrier contains invalid y-image (%s).\n", signatureL, yItemL.classId().name() );
            // Stays null when the carrier has no UV item, which later selects the conversion from
            // grey alone.
            const eim_UVByteImage* uvL = nullptr;
            if( dcrE->contains( epi_MAIN_UV_IMAGE ) )
            {
                // The UV item is checked for a grey request too, although its values are then not
                // used: an item of the wrong class or size refuses both types.
                const ebs_Object& uvItemL = dcrE->object( epi_MAIN_UV_IMAGE );
                uvL = ebs_cast< eim_UVByteImage >( &uvItemL );
                if( uvL == nullptr )
                    throw vtk_Error( "%s:\nData carrier contains invalid uv-image (%s).\n", signatureL,
                                     uvItemL.classId().name() );
                // The conversion below walks both images with one pixel count, so a smaller UV
                // image would be read past its end.
                if( uvL->width() != yL->width() || uvL->height() != yL->height() )
                    throw vtk_Error( "%s:\nSize mismatch between y-image and uv-image.\n", signatureL );
            }
            const int32 pixelsL = yL->width() * yL->height();
            int64 requiredL = 0;
            if( typeA == vtk_GRAY_BYTE )
                requiredL = pixelsL;
            else if( typeA == vtk_RGB_BYTE )
                requiredL = int64( pixelsL ) * 3;
            else
                throw vtk_Error( "%s:\nInvalid typeA (%i). Use vtk_GRAY_BYTE or vtk_RGB_BYTE.\n", signatureL,
                                 int32( typeA ) );
            // Compared in 64 bits because three times the pixel count may exceed an int. A 640 x
            // 480 image needs 307200 bytes as grey and 921600 as RGB. A negative buffer size fails
            // even for an empty image, which requires 0 bytes.
            if( int64( bufferSizeA ) < requiredL )
                throw vtk_Error( "%s:\nBuffer size (%i) too small. %lli bytes required.\n", signatureL, bufferSizeA,
                                 static_cast< long long >( requiredL ) );
            if( bufferPtrA == nullptr && requiredL > 0 ) throw vtk_Error( "%s:\nbufferPtrA == NULL", signatureL );
            vtk_put( widthPtrA, yL->width() );
            vtk_put( heightPtrA, yL->height() );
            // An empty image ends here with its dimensions reported, possibly with a null buffer,
            // which must not reach the copies below.
            if( pixelsL == 0 ) return;
            if( typeA == vtk_GRAY_BYTE )
            {
                std::memcpy( bufferPtrA, yL->data(), size_t( pixelsL ) );
                return;
            }
            // The buffer is filled as packed pixels without row padding, which is what the three
            // bytes per pixel in requiredL count on.
            ebs_RGBByte* rgbL = static_cast< ebs_RGBByte* >( bufferPtrA );
            if( uvL == nullptr )
            {
                const uint8* greyL = yL->data();
                // Equal red, green and blue show the grey value without a tint.
                for( int32 iL = 0; iL < pixelsL; ++iL ) rgbL[ iL ] = ebs_RGBByte( greyL[ iL ], greyL[ iL ], greyL[ iL ] );
                return;
            }
            // Rows without gaps: the whole image is one row of full chroma.
            eim_yuvToRgbRows( yL->data(), pixelsL, uvL->data(), 1, pixelsL, 0, 0, rgbL, pixelsL );
        },
        "%s:\nInternal Error\n%s", signatureL );
}

// Copies as many bytes as fit and returns their number; a buffer that is too small is no error
// here, unlike in getImage. For a 640 x 480 image and a buffer of 1000 bytes it copies the first
// 1000 and returns 1000. Without a grey item the toolkit image serves, provided it is an
// eim_ByteImage.
uint32 vtk_DCR::getGrayByteImage( void* bufferPtrA, uint32 bufferSizeA )
{
    const char* signatureL = "uint32 vtk_DCR::getGrayByteImage( void* bufferPtrA, uint32 bufferSizeA )";
    return vtk_wrap(
        [ & ]
        {
            // Without an image the message is imageWidth's.
            const eim_Image& imageL = viewImage( *dcrE, widthSignature );
            const eim_ByteImage* greyL = ebs_cast< eim_ByteImage >( &imageL );
            if( greyL == nullptr )
                throw ert_Error( "%s:\ndata carrier contains invalid image (%s)", signatureL, imageL.classId().name() );
            const uint32 bytesL = uint32( greyL->width() * greyL->height() );
            const uint32 countL = bufferSizeA < bytesL ? bufferSizeA : bytesL;
            // Comes before the null test, so a null buffer of size 0 simply gives 0.
            if( countL == 0 ) return countL;
            if( bufferPtrA == nullptr ) throw vtk_Error( "%s:\nbufferPtrA == NULL", signatureL );
            std::memcpy( bufferPtrA, greyL->data(), countL );
            return countL;
        },
        "%s:\n%s", signatureL );
}

// ================================================================ landmarks

namespace
{

// The result graph, or null without one.
const egp_SpatialGraph* resultGraph( const epi_CommonDCR& carrierA )
{
    // The node methods read this graph only. The one setFaceCoordinates stores lies under
    // epi_MAIN_SPATIAL_GRAPH and does not show up in them.
    return carrierA.contains( epi_TOOLKIT_GRAPH ) ? &carrierA.spatialGraph( epi_TOOLKIT_GRAPH ) : nullptr;
}

// The node at an index of the result graph; raises missingTextA without a
// graph (no placeholder) and vtk_BoundsError for an index outside it.
const egp_SpatialNode& indexedNode( const epi_CommonDCR& carrierA, int32 indexA, const char* signatureA,
                                    const char* missingTextA )
{
    const egp_SpatialGraph* graphL = resultGraph( carrierA );
    if( graphL == nullptr ) throw vtk_Error( "%s: %s", signatureA, missingTextA );
    // Valid indices run from 0 to the node count less one: with 5 nodes, 4 is accepted and 5
    // raises. A graph without nodes refuses every index with this error, not with missingTextA.
    if( indexA < 0 || indexA >= graphL->nodeCount() )
        throw vtk_BoundsError( "%s:\nnode index %i is out of range (%i nodes)", signatureA, indexA, graphL->nodeCount() );
    return graphL->node( indexA );
}

// The position of node indexA of the result graph.
const ets_Float3DVec& indexedPosition( const epi_CommonDCR& carrierA, int32 indexA, const char* signatureA )
{
    // The reference leads into the carrier's graph; the three callers copy one coordinate out of
    // it at once.
    return indexedNode( carrierA, indexA, signatureA, "no position information available" ).positionE;
}

// The position of the first node with the id into the pointers that are not
// null; false without such a node.
bool nodePosition( const egp_SpatialGraph& graphA, int32 nodeIdA, float* xA, float* yA, float* zA )
{
    const int32 indexL = graphA.nodeIndex( nodeIdA );
    // nodeIndex reports a missing id as a negative index, which must not go on to position. The
    // targets keep their values in that case.
    if( indexL < 0 ) return false;
    const ets_Float3DVec& positionL = graphA.position( indexL );
    vtk_put( xA, positionL.xE );
    vtk_put( yA, positionL.yE );
    vtk_put( zA, positionL.zE );
    return true;
}

} // namespace

// A carrier without a result graph counts as 0 nodes, so a loop over the indices does nothing,
// whereas asking for a single node there raises.
int32 vtk_DCR::numberOfNodes() const
{
    return vtk_wrap(
        [ & ]
        {
            const egp_SpatialGraph* graphL = resultGraph( *dcrE );
            return graphL != nullptr ? graphL->nodeCount() : 0;
        },
        "int32 vtk_DCR::numberOfNodes() const:\n%s" );
}

float vtk_DCR::nodeXPosition( int32 indexA ) const
{
    const char* signatureL = "float vtk_DCR::nodeXPosition( int32 indexA ) const";
    return vtk_wrap( [ & ] { return indexedPosition( *dcrE, indexA, signatureL ).xE; }, "%s:\n%s", signatureL );
}

float vtk_DCR::nodeYPosition( int32 indexA ) const
{
    const char* signatureL = "float vtk_DCR::nodeYPosition( int32 indexA ) const";
    return vtk_wrap( [ & ] { return indexedPosition( *dcrE, indexA, signatureL ).yE; }, "%s:\n%s", signatureL );
}

float vtk_DCR::nodeZPosition( int32 indexA ) const
{
    const char* signatureL = "float vtk_DCR::nodeZPosition( int32 indexA ) const";
    return vtk_wrap( [ & ] { return indexedPosition( *dcrE, indexA, signatureL ).zE; }, "%s:\n%s", signatureL );
}

// Turns an index, which runs from 0 to numberOfNodes() - 1, into the node's id. getNodePosition
// and getSurfaceNormal take ids, not indices, and the two need not be equal.
int32 vtk_DCR::nodeID( int32 indexA ) const
{
    const char* signatureL = "int32 vtk_DCR::nodeID( int32 indexA ) const";
    return vtk_wrap( [ & ] { return indexedNode( *dcrE, indexA, signatureL, "no node ID information available" ).idE; },
                     "%s:\n%s", signatureL );
}

// Looks a node up by id and answers false where the indexed methods raise: without a result graph
// or without such a node. Any of the pointers may be null.
bool vtk_DCR::getNodePosition( int32 nodeIdA, float* xPtrA, float* yPtrA, float* zPtrA ) const
{
    return vtk_wrap(
        [ & ]
        {
            const egp_SpatialGraph* graphL = resultGraph( *dcrE );
            return graphL != nullptr && nodePosition( *graphL, nodeIdA, xPtrA, yPtrA, zPtrA );
        },
        "bool vtk_DCR::getNodePosition( int32 nodeIdA, float* xPtrA, float* yPtrA, float* zPtrA ) const:\n%s" );
}

bool vtk_DCR::getSurfaceNormal( int nodeIdA, float* xPtrA, float* yPtrA, float* zPtrA ) const
{
    return vtk_wrap(
        [ & ]
        {
            // Normals are kept in a graph of their own, with the vector stored as the node's
            // position, so nodePosition serves for them too. False means that there is no such
            // graph or no node with this id in it.
            const egp_SpatialGraph* graphL = vtk_item< egp_SpatialGraph >( *dcrE, epi_SURFACE_GRAPH );
            return graphL != nullptr && nodePosition( *graphL, nodeIdA, xPtrA, yPtrA, zPtrA );
        },
        "bool vtk_DCR::getSurfaceNormal( int nodeIdA, float* xPtrA, float* yPtrA, float* zPtrA ) const:\n%s" );
}

// ================================================================ pose and box

bool vtk_DCR::getPoseAngles( float* tiltPtrA, float* panPtrA, float* rollPtrA ) const
{
    return vtk_wrap(
        [ & ]
        {
            ets_Float3DVec poseL;
            // Stored angles take precedence over the graph's matrix.
            if( dcrE->contains( epi_POSE_INFO ) )
            {
                const ebs_FloatArr anglesL = vtk_floatValues( dcrE->object( epi_POSE_INFO ) );
                // Too few stored angles end the search: the matrix is not tried as a substitute.
                if( anglesL.size() < 3 ) return false;
                poseL = ets_Float3DVec( anglesL[ 0 ], anglesL[ 1 ], anglesL[ 2 ] );
            }
            else if( dcrE->contains( epi_MAIN_SPATIAL_GRAPH ) )
            {
                // The angles are derived from the matrix in a form that matches the stored ones,
                // with tilt in x, pan in y and roll in z, so both sources share the output below.
                poseL = vde_poseVec( dcrE->spatialGraph( epi_MAIN_SPATIAL_GRAPH ).principalMatE, vde_EULER_ROLL_TILT_PAN );
            }
            else
            {
                return false;
            }
            vtk_put( tiltPtrA, poseL.xE );
            vtk_put( panPtrA, poseL.yE );
            vtk_put( rollPtrA, poseL.zE );
            return true;
        },
        "%s:\nInternal Error\n%s", "bool vtk_DCR::getPoseAngles( float* tiltPtrA, float* panPtrA, float* rollPtrA ) const" );
}

bool vtk_DCR::getPoseMatrix( float* xxA, float* xyA, float* xzA, float* yxA, float* yyA, float* yzA, float* zxA,
                             float* zyA, float* zzA ) const
{
    return vtk_wrap(
        [ & ]
        {
            // Only the graph counts here. A carrier that has just epi_POSE_INFO gives angles
            // through getPoseAngles but no matrix.
            if( !dcrE->contains( epi_MAIN_SPATIAL_GRAPH ) ) return false;
            // A copy, because normalizeDet changes the matrix in place and the carrier's graph
            // must stay as it is.
            ets_Float3DMat matL = dcrE->spatialGraph( epi_MAIN_SPATIAL_GRAPH ).principalMatE;
            matL.normalizeDet();
            // Values and targets are paired by position, row by row, so the two arrays must keep
            // the same order.
            const float valuesL[] = { matL.xxE, matL.xyE, matL.xzE, matL.yxE, matL.yyE, matL.yzE, matL.zxE, matL.zyE, matL.zzE };
            float* const targetsL[] = { xxA, xyA, xzA, yxA, yyA, yzA, zxA, zyA, zzA };
            for( int32 iL = 0; iL < 9; ++iL ) vtk_put( targetsL[ iL ], valuesL[ iL ] );
            return true;
        },
        "%s:\nInternal Error\n%s",
        "bool vtk_DCR::getPoseMatrix( float* xxA, float* xyA, float* xzA, float* yxA, float* yyA, float* yzA, foat* "
        "zxA, float* zyA, float* zzA ) const" );
}

namespace
{

// The face rectangle; missingA names the asking method when there is none.
const ets_FloatRect& boundingBox( const epi_CommonDCR& carrierA, const char* missingA )
{
    // A missing box raises, whereas the pose methods answer false; callers of getBoundingBox have
    // no return value to test.
    if( !carrierA.contains( epi_TOOLKIT_BOUNDING_BOX ) )
        throw vtk_Error( "%s:\nNo bounding box information available in data carrier.", missingA );
    const ebs_Object& itemL = carrierA.object( epi_TOOLKIT_BOUNDING_BOX );
    const ets_FloatRect* boxL = ebs_cast< ets_FloatRect >( &itemL );
    if( boxL == nullptr )
        throw ert_Error( "%s:\ndata carrier contains invalid bounding box (%s)", missingA, itemL.classId().name() );
    return *boxL;
}

} // namespace

void vtk_DCR::getBoundingBox( float& xMinA, float& yMinA, float& xMaxA, float& yMaxA ) const
{
    // The text names the method by its older name.
    const char* signatureL = "void vtk_DCR::boundingBox( float& xMinA, float& yMinA, float& xMaxA, float& yMaxA ) const";
    vtk_wrap(
        [ & ]
        {
            // The box is found before the first assignment, so the caller's variables are
            // unchanged when there is none.
            const ets_FloatRect& boxL = boundingBox( *dcrE, signatureL );
            xMinA = boxL.vecMinE.xE;
            yMinA = boxL.vecMinE.yE;
            xMaxA = boxL.vecMaxE.xE;
            yMaxA = boxL.vecMaxE.yE;
        },
        "%s:\n%s", signatureL );
}

// Same result as the overload with references, but any pointer may be null if that side of the box
// is not wanted.
void vtk_DCR::getBoundingBox( float* xMinPtrA, float* yMinPtrA, float* xMaxPtrA, float* yMaxPtrA ) const
{
    const char* signatureL =
        "void vtk_DCR::getBoundingBox( float* xMinPtrA, float* yMinPtrA, float* xMaxPtrA, float* yMaxPtrA ) const";
    vtk_wrap(
        [ & ]
        {
            const ets_FloatRect& boxL = boundingBox( *dcrE, signatureL );
            vtk_put( xMinPtrA, boxL.vecMinE.xE );
            vtk_put( yMinPtrA, boxL.vecMinE.yE );
            vtk_put( xMaxPtrA, boxL.vecMaxE.xE );
            vtk_put( yMaxPtrA, boxL.vecMaxE.yE );
        },
        "%s:\n%s", signatureL );
}

// Replaces the detection results by a graph of up to three given points, stored under the item
// from which getPoseAngles and getPoseMatrix take their matrix. A point is left out by giving it a
// coordinate above 1e10 or NaN; two points must remain.
void vtk_DCR::setFaceCoordinates( float xEyeLftA, float yEyeLftA, float xEyeRgtA, float yEyeRgtA, float xMouthCtrA,
                                  float yMouthCtrA )
{
    const char* signatureL = "void vtk_DCR::setFaceCoordinates( float xEyeLftA, float yEyeLftA,  float xEyeRgtA, float "
                             "yEyeRgtA, float xMouthCtrA, float yMouthCtrA )";
    vtk_wrap(
        [ & ]
        {
            // The ids tell the points apart once they are in the graph, where a left-out point
            // shifts the indices of those after it: without the left eye, the right eye has index
            // 0 but still id 1.
            struct Point
            {
                int32 id;
                float x, y;
            } const pointsL[] = { { 0, xEyeLftA, yEyeLftA }, { 1, xEyeRgtA, yEyeRgtA }, { 45, xMouthCtrA, yMouthCtrA } };
            egp_SpatialGraph graphL;
            for( const Point& pointL : pointsL )
            {
                // NaN fails the test, so it marks an absent point too.
                if( !( double( pointL.x ) <= 1e10 && double( pointL.y ) <= 1e10 ) ) continue;
                egp_SpatialNode& nodeL = graphL.newNode();
                nodeL.idE = pointL.id;
                nodeL.positionE = ets_Float3DVec( pointL.x, pointL.y, 0.0f );
            }
            // Tested before the carrier is touched, so a refused call keeps the earlier results.
            if( graphL.nodeCount() < 2 )
                throw vtk_Error( "%s:\nToo few face coordinates. At least two positions on the face must be specified.",
                                 signatureL );
            // Must come before the set below, so that the removal cannot take the new graph with
            // it.
            epi_CommonDCR::removeDetectionData( dcrE->items() );
            dcrE->set( epi_MAIN_SPATIAL_GRAPH, graphL );
        },
        "%s:\n%s", signatureL );
}
