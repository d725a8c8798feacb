// The image model: the library's class table and create function, the names
// of the image enumerations, the counted image pointer, the interface's
// defaults and the one size check of every image.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "Basic/ClassRegistry.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "Basic/TypedArr.h"
#include "Graphics/Bitmap.h"
#include "Graphics/Graphics.h"
#include "Image/ByteImage.h"
#include "Image/ClassRegistry.h"
#include "Image/Image.h"
#include "ImageSupport.h"
#include "Tensor/Alt.h"

namespace
{

// eim_init runs before each test, so lookups by class name and loads from streams find their
// classes.
class ImageModelTest : public ImageTest
{
};

TEST_F( ImageModelTest, ClassTableRowByRow )
{
    // The numbers run without a gap from 16384 to 16416, 33 rows, and rows without a class still
    // take their place. Stored objects carry these numbers, as the camera frame carries 16405, so
    // a shift would make existing files name other classes.
    const struct
    {
        uint32 id;
        const char* name;
        const char* base;
    } rowsL[] = {
        { 16384, "eim_NoClass", "eim_NoClass" },
        { 16385, "eim_AbsPhaseImage", "eim_Image" },
        { 16386, "eim_AbsPhsImgArr", "eim_ImgPtrArr" },
        { 16387, "eim_BackgrSuppr", "ebs_Object" },
        { 16388, "eim_ImageTrafo", "ebs_Object" },
        { 16389, "eim_ByteImage", "eim_Image" },
        { 16390, "eim_Camera", "ebs_Object" },
        { 16391, "eim_CmplImgArr", "eim_ImgPtrArr" },
        { 16392, "eim_ComplexImage", "eim_Image" },
        { 16393, "eim_FloatImage", "eim_Image" },
        { 16394, "eim_FltImgArr", "eim_ImgPtrArr" },
        { 16395, "eim_HistEqualization", "eim_ImageTrafo" },
        { 16396, "eim_Image", "ebs_Object" },
        { 16397, "eim_ImageInfo", "ebs_Object" },
        { 16398, "eim_Reserved14", "eim_NoClass" },
        { 16399, "eim_ImgPtrArr", "eim_NoClass" },
        { 16400, "eim_IntImage", "eim_Image" },
        { 16401, "eim_NoClass", "eim_NoClass" },
        { 16402, "eim_PyramidalImage", "eim_Image" },
        { 16403, "eim_RGBByteImage", "eim_Image" },
        { 16404, "eim_Reserved20", "eim_NoClass" },
        { 16405, "eim_SegmLCByteImage", "eim_Image" },
        { 16406, "eim_ShortImage", "eim_Image" },
        { 16407, "eim_StereoImage", "eim_Image" },
        { 16408, "eim_NoClass", "eim_NoClass" },
        { 16409, "eim_ToneDownBckSpp", "eim_BackgrSuppr" },
        { 16410, "eim_UVByteImage", "eim_Image" },
        { 16411, "eim_NoClass", "eim_NoClass" },
        { 16412, "eim_BoundaryExtractor", "ebs_Object" },
        { 16413, "eim_Sep2DConvolution", "eim_ImageTrafo" },
        { 16414, "eim_ImageVecMap", "ebs_Object" },
        { 16415, "eim_PreImage", "ebs_Object" },
        { 16416, "eim_PreImageCreator", "ebs_Object" },
    };
    // A class added to the list needs a row above as well; otherwise this count stops the test.
    ASSERT_EQ( eim_CLASS_COUNT, 33 );
    for( const auto& rowL : rowsL )
    {
        const ebs_ClassId& cidL = ebs_classRow( eim_ClassNumber( rowL.id ) );
        EXPECT_EQ( cidL.id(), rowL.id );
        EXPECT_STREQ( cidL.name(), rowL.name ) << rowL.id;
        EXPECT_STREQ( cidL.baseName(), rowL.base ) << rowL.id;
    }
    // Bases resolve across the library and into the kernel.
    EXPECT_TRUE( ebs_classRow( eim_ID_BYTE_IMAGE ).isA( ebs_Object::staticClassId() ) );
    // isA climbs the base names of the rows: one step in this line and the next, two in the line
    // above, from eim_ByteImage over eim_Image to ebs_Object.
    EXPECT_TRUE( ebs_classRow( eim_ID_ABS_PHS_IMG_ARR ).isA( ebs_classRow( eim_ID_IMG_PTR_ARR ) ) );
    EXPECT_TRUE( ebs_classRow( eim_ID_TONE_DOWN_BCK_SPP ).isA( ebs_classRow( eim_ID_BACKGR_SUPPR ) ) );
    // The way back from the name has to end at the same number.
    EXPECT_EQ( ebs_classId( "eim_ByteImage" ).id(), 16389u );
}

TEST_F( ImageModelTest, CreateByClassId )
{
    ebs_ObjectPtr objectL;
    // eim_create returns a bare pointer. The counted pointer takes it over at once, so the object
    // has an owner even when an ASSERT leaves the test early.
    objectL.adopt( eim_create( 16389 ) );
    const eim_ByteImage* imageL = ebs_cast< eim_ByteImage >( objectL.ptr() );
    ASSERT_NE( imageL, nullptr );
    EXPECT_EQ( imageL->width(), 0 );
    EXPECT_EQ( imageL->compressionType(), eim_4x4_PATCH );
    // The chroma plane, the camera frame, the pyramid, the family of
    // template images and the stereo pair.
    for( uint32 idL : { 16410u, 16405u, 16402u, 16385u, 16392u, 16393u, 16400u, 16403u, 16406u, 16407u } )
    {
        ebs_ObjectPtr madeL;
        madeL.adopt( eim_create( idL ) );
        ASSERT_FALSE( madeL.isNull() );
        EXPECT_EQ( madeL->classId().id(), idL );
        // The numbers in this loop are all images, so each object is also asked for its width
        // through eim_Image; a new image is empty.
        EXPECT_EQ( ebs_cast< eim_Image >( madeL.ptr() )->width(), 0 );
    }
    // The tools: camera, image info, transforms, background suppression.
    for( uint32 idL : { 16390u, 16395u, 16397u, 16409u, 16412u, 16413u } )
    {
        ebs_ObjectPtr madeL;
        madeL.adopt( eim_create( idL ) );
        ASSERT_FALSE( madeL.isNull() );
        // None of these classes derives from eim_Image, so the class number is all that is
        // compared.
        EXPECT_EQ( madeL->classId().id(), idL );
    }
    // Every row without a class (reserved, not built yet, never built)
    // names itself.
    for( uint32 idL : { 16384u, 16387u, 16388u, 16396u, 16398u, 16401u, 16414u, 16416u } )
        EXPECT_EQ( errorText( [ & ] { eim_create( idL ); } ),
                   std::string( "ert_Error ebs_Object* eim_create( uint32 classIdA ): creation of class '" ) +
                       ebs_classRow( eim_ClassNumber( idL ) ).name() + "' is disabled or not implemented" );
    // 16417 is 16384 + 33, the first number past the table, and 16424 lies further out. There is
    // no row to take a name from, so the message gives the number.
    EXPECT_EQ( errorText( [] { eim_create( 16424 ); } ),
               "ert_Error ebs_Object* eim_create( uint32 classIdA ): cannot create class of type number '16424' class is "
               "not registred" );
    EXPECT_EQ( errorText( [] { eim_create( 16417 ); } ),
               "ert_Error ebs_Object* eim_create( uint32 classIdA ): cannot create class of type number '16417' class is "
               "not registred" );
}

TEST_F( ImageModelTest, InitRegistersTheLibrariesBelow )
{
    // One class each from the graphics library, the tensor library and the image library, found by
    // name after the single eim_init of SetUp.
    EXPECT_TRUE( ebs_findClassId( "egr_BitmapObj" ) );
    EXPECT_TRUE( ebs_findClassId( "ets_IntRect" ) );
    EXPECT_TRUE( ebs_findClassId( "eim_ByteImage" ) );
    eim_init(); // a second call changes nothing
    EXPECT_TRUE( ebs_findClassId( "eim_ByteImage" ) );
}

TEST_F( ImageModelTest, ImageTypeNames )
{
    // The low byte is the kind of pixel, and 256, 512 and 1024 add pyramid, stereo and sequence.
    // 769 is 512 + 256 + 1, a stereo pair of byte pyramids, and 1545 is 1024 + 512 + 9.
    const struct
    {
        int32 value;
        const char* name;
    } namesL[] = {
        { 1, "ByteImage" },
        { 2, "FloatImage" },
        { 3, "ComplexImage" },
        { 4, "AbsPhaseImage" },
        { 5, "JetImage" },
        { 6, "RGBByteImage" },
        { 7, "RGBFloatImage" },
        { 8, "UVByteImage" },
        { 9, "SegmLCByteImage" },
        { 10, "IntImage" },
        { 11, "ShortImage" },
        { 256, "PyramidalImage" },
        { 257, "PyramidalByteImage" },
        { 512, "StereoImage" },
        { 513, "StereoByteImage" },
        { 518, "StereoRGBByteImage" },
        { 520, "StereoUVByteImage" },
        { 521, "StereoSeqmLCByteImage" },
        { 769, "StereoPyramidalByteImage" },
        { 1024, "ImageSequence" },
        { 1025, "ByteImageSequence" },
        { 1026, "FloatImageSequence" },
        { 1030, "RGBByteImageSequence" },
        { 1033, "SegmLCByteImageSequence" },
        { 1035, "ShortImageSequence" },
        { 1537, "StereoByteImageSequence" },
        { 1542, "StereoRGBByteImageSequence" },
        { 1545, "StereoSegmLCByteImageSequence" },
    };
    for( const auto& rowL : namesL )
    {
        // The string starts with other text, which shows that the operator replaces the content
        // and does not append.
        ebs_String stringL( "old" );
        stringL << eim_ImageType( rowL.value );
        EXPECT_STREQ( stringL.cStr(), rowL.name );
        EXPECT_STREQ( eim_string( eim_ImageType( rowL.value ) ).cStr(), rowL.name );
    }
    // Being made of known parts is not enough for a name: 258 is 256 + 2 and 514 is 512 + 2, a
    // float pyramid and a float stereo pair, and both are refused. 12 is one past the last kind.
    for( int32 valueL : { 0, 12, 258, 514, 1023, 2048, -1 } )
        EXPECT_EQ( errorText( [ & ] { eim_string( eim_ImageType( valueL ) ); } ),
                   "ert_Error ebs_String& operator<<( ebs_String& stringA, eim_ImageType imageTypeA ): undefined image "
                   "type" )
            << valueL;
    EXPECT_EQ( int32( eim_PYRAMIDAL_IMAGE | eim_BYTE_IMAGE ), 257 );
    EXPECT_EQ( int32( eim_STEREO_IMAGE | eim_IMAGE_SEQUENCE | eim_SEGM_LC_BYTE_IMAGE ), 1545 );
}

TEST_F( ImageModelTest, PixelAverageAndCompressionNames )
{
    EXPECT_STREQ( eim_string( eim_PIXEL_AVG_BACKGROUND ).cStr(), "PixelAvgBackground" );
    EXPECT_STREQ( eim_string( eim_PIXEL_AVG_NODES ).cStr(), "PixelAvgNodes" );
    EXPECT_STREQ( eim_string( eim_UNCOMPRESSED ).cStr(), "eim_UNCOMPRESSED" );
    EXPECT_STREQ( eim_string( eim_4x4_PATCH ).cStr(), "eim_4x4_PATCH" );
    // Each variable starts at the other value, so the comparison can pass only if parsing has
    // written to it.
    eim_PixelAvgType avgL = eim_PIXEL_AVG_BACKGROUND;
    ebs_String( "PixelAvgNodes" ) >> avgL;
    EXPECT_EQ( avgL, eim_PIXEL_AVG_NODES );
    eim_CompressionType compressionL = eim_4x4_PATCH;
    ebs_String( "eim_UNCOMPRESSED" ) >> compressionL;
    EXPECT_EQ( compressionL, eim_UNCOMPRESSED );

    // Names are matched with their case; a lower-case spelling is an error and leaves no guess to
    // the parser.
    EXPECT_EQ( errorText( [ & ] { ebs_String( "pixelavgnodes" ) >> avgL; } ),
               "ert_Error const ebs_String& operator>>( const ebs_String& stringA, eim_PixelAvgType& pixelAvgTypeA ): "
               "could not parse 'pixelavgnodes'" );
    EXPECT_EQ( errorText( [ & ] { ebs_String( "eim_4x4_patch" ) >> compressionL; } ),
               "ert_Error const ebs_String& operator>>( const ebs_String& stringA, eim_CompressionType& compressionTypeA "
               "): could not parse 'eim_4x4_patch'" );
    EXPECT_EQ( errorText( [] { eim_string( eim_PixelAvgType( 2 ) ); } ),
               "ert_Error ebs_String& operator<<( ebs_String& stringA, eim_PixelAvgType pixelAvgTypeA ): undefined pixel "
               "average type" );
    EXPECT_EQ( errorText( [] { eim_string( eim_CompressionType( 0 ) ); } ),
               "ert_Error ebs_String& operator<<( ebs_String& stringA, eim_CompressionType compressionTypeA ): undefined "
               "compression type" );

    // On streams the name alone, text and binary alike; reading takes one word.
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        esm_OutMemStream outL( modeL );
        outL << eim_PIXEL_AVG_NODES;
        // The operators write no separator. Without this blank the two names would run together,
        // and the reader, which takes one word, would find neither.
        outL.write( " " );
        outL << eim_UNCOMPRESSED;
        EXPECT_EQ( contents( outL ), "PixelAvgNodes eim_UNCOMPRESSED" );
        const std::string bytesL = contents( outL );
        esm_InMemStream inL( bytesL.data(), int64( bytesL.size() ), modeL );
        eim_PixelAvgType readAvgL = eim_PIXEL_AVG_BACKGROUND;
        eim_CompressionType readCompressionL = eim_4x4_PATCH;
        inL >> readAvgL >> readCompressionL;
        EXPECT_EQ( readAvgL, eim_PIXEL_AVG_NODES );
        EXPECT_EQ( readCompressionL, eim_UNCOMPRESSED );
    }
}

TEST_F( ImageModelTest, PointerCreatesByImageType )
{
    eim_ImagePtr ptrL;
    // The columns are the type asked for, the class made and the type the new image reports. A
    // bare 256 or 512 names no pixel kind and becomes a byte image, 257 or 513. The byte row
    // stands last, so the pointer holds a byte image when the refusals below begin.
    const struct
    {
        int32 type;
        const char* className;
        int32 imageType;
    } createdL[] = {
        { 9, "eim_SegmLCByteImage", 9 },
        { 256, "eim_PyramidalImage", 257 },
        { 257, "eim_PyramidalImage", 257 },
        { 2, "eim_FloatImage", 2 },
        { 3, "eim_ComplexImage", 3 },
        { 4, "eim_AbsPhaseImage", 4 },
        { 6, "eim_RGBByteImage", 6 },
        { 10, "eim_IntImage", 10 },
        { 11, "eim_ShortImage", 11 },
        { 512, "eim_StereoImage", 513 },
        { 513, "eim_StereoImage", 513 },
        { 518, "eim_StereoImage", 518 },
        { 520, "eim_StereoImage", 520 },
        { 521, "eim_StereoImage", 521 },
        { 769, "eim_StereoImage", 769 },
        { 1, "eim_ByteImage", 1 },
    };
    for( const auto& rowL : createdL )
    {
        // Each create replaces the image of the round before, and the count of 1 shows that the
        // pointer is the sole holder.
        ptrL.create( eim_ImageType( rowL.type ) );
        ASSERT_FALSE( ptrL.isNull() );
        EXPECT_STREQ( ptrL->classId().name(), rowL.className );
        EXPECT_EQ( int32( ptrL->imageType() ), rowL.imageType );
        EXPECT_EQ( ptrL->width(), 0 );
        EXPECT_EQ( ptrL->refCount(), 1 );
    }
    eim_Image* byteL = ptrL.ptr();

    // A failed create leaves the pointer as it was.
    const struct
    {
        // 8 is refused here although eim_create builds an eim_UVByteImage from 16410: creating by
        // image type accepts a different set of kinds than creating by class number.
        int32 type;
        const char* text;
    } refusedL[] = {
        { 5, "unhandled type 'JetImage'" },
        { 7, "unhandled type 'RGBFloatImage'" },
        { 8, "unhandled type 'UVByteImage'" },
        { 1024, "unhandled type 'ImageSequence'" },
        { 1025, "unhandled type 'ByteImageSequence'" },
    };
    for( const auto& rowL : refusedL )
        EXPECT_EQ( errorText( [ & ] { ptrL.create( eim_ImageType( rowL.type ) ); } ),
                   std::string( "ert_Error eim_ImagePtr& eim_ImagePtr::create( eim_ImageType typeA ): " ) + rowL.text );
    // A value without a name raises the name's own error.
    EXPECT_EQ( errorText( [ & ] { ptrL.create( eim_ImageType( 12 ) ); } ),
               "ert_Error ebs_String& operator<<( ebs_String& stringA, eim_ImageType imageTypeA ): undefined image type" );
    // Six failed creates later the pointer still holds the very same object, not just an equal
    // one.
    EXPECT_EQ( ptrL.ptr(), byteL );
}

TEST_F( ImageModelTest, PointerChecksClasses )
{
    eim_ImagePtr ptrL;
    ptrL.create( ebs_classRow( eim_ID_BYTE_IMAGE ) );
    eim_Image* heldL = ptrL.ptr();
    ASSERT_NE( heldL, nullptr );
    // The class is checked before the held image is let go, so heldL is still in place after both
    // refusals.
    EXPECT_EQ( errorText( [ & ] { ptrL.create( ebs_classRow( ebs_ID_FLOAT_ARR ) ); } ),
               "ert_Error eim_ImagePtr::create( const ebs_ClassId& classIdA ): request to create a class 'ebs_FloatArr' "
               "that is not derived from eim_Image" );
    ebs_ObjectPtr arrL;
    arrL.create( ebs_classRow( ebs_ID_FLOAT_ARR ) );
    EXPECT_EQ( errorText( [ & ] { ptrL = arrL; } ),
               "ert_Error eim_ImagePtr& eim_ImagePtr::operator=( const ebs_ObjectPtr& objectPtrA ): pointer references "
               "wrong object 'ebs_FloatArr'" );
    EXPECT_EQ( ptrL.ptr(), heldL );

    // An image is shared; a null pointer empties.
    ebs_ObjectPtr imageL;
    imageL.create( ebs_classRow( eim_ID_BYTE_IMAGE ) );
    ptrL = imageL;
    // Both pointers lead to one object and no copy is made, hence the count of 2; emptying one of
    // them brings it back to 1.
    EXPECT_EQ( static_cast< ebs_Object* >( ptrL.ptr() ), imageL.ptr() );
    EXPECT_EQ( imageL->refCount(), 2 );
    ptrL = ebs_ObjectPtr();
    EXPECT_TRUE( ptrL.isNull() );
    EXPECT_EQ( imageL->refCount(), 1 );

    // This pointer has an empty image of its own from construction on, with no create call.
    eim_ByteImagePtr byteL;
    ASSERT_FALSE( byteL.isNull() );
    EXPECT_EQ( byteL->width(), 0 );
    EXPECT_EQ( byteL->refCount(), 1 );
}

TEST_F( ImageModelTest, PointerLoadsImagesOnly )
{
    eim_ByteImage imageL = byteImage( 2, { 5, 6 } );
    const std::string bytesL = writeToString( imageL, esm_IO_BINARY );
    eim_ImagePtr ptrL;
    {
        // The stream ends with this block, so the checks below also show that the image does not
        // need it any longer.
        esm_InMemStream inL( bytesL.data(), int64( bytesL.size() ), esm_IO_AUTO );
        ptrL.load( inL );
    }
    ASSERT_FALSE( ptrL.isNull() );
    EXPECT_TRUE( *ptrL == imageL );
    EXPECT_EQ( ptrL->refCount(), 1 );
    eim_Image* heldL = ptrL.ptr();
    // A well-formed object of another class, so it is the class and not the text that load
    // refuses.
    esm_InMemStream arrL = textStream( "ebs_IntArr size = 1 ( 3 )" );
    EXPECT_EQ( errorText( [ & ] { ptrL.load( arrL ); } ),
               "ert_Error esm_InStream& eim_ImagePtr::load( esm_InStream& inA ): unsupported file format" );
    EXPECT_EQ( ptrL.ptr(), heldL );
}

// An image class that provides nothing beyond the pixel array: every
// operation of the interface is its default. It takes the interface's own
// row of the class list, which is never built (a reserved row would not be
// an image to the registry), so its messages name the interface.
typedef StandIn< uint8, eim_BYTE_IMAGE, eim_ID_IMAGE > BareImage;

// A drawing target whose operations do nothing. paint needs an object of this kind for its
// argument, but the default raises and no drawing is expected.
class NullGraphics : public egr_Graphics
{
public:
    static constexpr const char* assignSignature = nullptr;
    void drawBitmap( int32, int32, int32, int32, const egr_Bitmap&, int32, int32, int32, int32 ) const override {}
    void setColor( uint8, uint8, uint8 ) override {}
    void markPoint( int32, int32, int32 ) const override {}
    void drawCircle( int32, int32, int32 ) const override {}
};

TEST_F( ImageModelTest, DefaultsRaiseNamingTheOperationAndClass )
{
    // The one pixel holds 7 and otherL holds 1, so a default that copied would show at the end.
    BareImage imageL( 1, { 7 } );
    const eim_ByteImage otherL = byteImage( 1, { 1 } );
    const NullGraphics graphicsL;
    egr_Bitmap bitmapL;
    const ets_IntRect rectL( 0, 0, 1, 1 );
    const ets_Int2DVec posL( 0, 0 );
    const ets_Float2DAlt altL;
    const char* nie = "ert_NotImplementedError ";
    // The texts are compared whole, error class and punctuation included, so they have to follow
    // the messages letter by letter. Both rescale forms raise ert_Error where the others raise
    // ert_NotImplementedError.
    const struct
    {
        std::string text;
        // std::function lets lambdas of different types share one table. They capture by
        // reference, so the images and rectangles above have to live until the loop has called
        // them.
        std::function< void() > call;
    } casesL[] = {
        { std::string( nie ) + "operator+=( const eim_Image& ) not implemented for 'eim_Image'", [ & ] { imageL += otherL; } },
        { std::string( nie ) + "operator-=( const eim_Image& ) not implemented for 'eim_Image'", [ & ] { imageL -= otherL; } },
        { std::string( nie ) + "operator*=( const eim_Image& ) not implemented for 'eim_Image'", [ & ] { imageL *= otherL; } },
        { std::string( nie ) + "eim_Image::paint( const egr_Graphics& graphicsA, int32, int32 ) not implemented for "
                               "'eim_Image'",
          [ & ] { imageL.paint( graphicsL, posL ); } },
        { std::string( nie ) + "eim_Image::paint( const egr_Graphics& graphicsA, int32, int32,int32, int32 ) not "
                               "implemented for 'eim_Image'",
          [ & ] { imageL.paint( graphicsL, rectL ); } },
        { std::string( nie ) + "egr_Bitmap& eim_Image::convertTo( egr_Bitmap& bitmapA ) const: not implemented for "
                               "'eim_Image'",
          [ & ] { imageL.convertTo( bitmapL ); } },
        { "ert_Error rescale( const eim_Image&, int32, int32 ) not implementd for 'eim_Image'",
          [ & ] { imageL.rescale( otherL, 1, 1 ); } },
        { "ert_Error rescale( const eim_Image&, const ets_IntRect&, int32, int32 ) not implementd for 'eim_Image'",
          [ & ] { imageL.rescale( otherL, rectL, 1, 1 ); } },
        { std::string( nie ) + "copy( const eim_Image&, const ets_IntRect& ) not implemented for 'eim_Image'",
          [ & ] { imageL.copy( otherL, rectL ); } },
        { std::string( nie ) + "copy( int32, int32, const eim_Image& ) not implemented for 'eim_Image'",
          [ & ] { imageL.copy( 0, 0, otherL ); } },
        { std::string( nie ) + "copy( const ets_Int2DVec&, const eim_Image& ) not implemented for 'eim_Image'",
          [ & ] { imageL.copy( posL, otherL ); } },
        { std::string( nie ) + "copy( int32, int32, const eim_Image&, const ets_IntRect& ) not implemented for "
                               "'eim_Image'",
          [ & ] { imageL.copy( 0, 0, otherL, rectL ); } },
        { std::string( nie ) + "copy( const ets_Int2DVec&, const eim_Image&, const ets_IntRect& ) not implemented for "
                               "'eim_Image'",
          [ & ] { imageL.copy( posL, otherL, rectL ); } },
        { std::string( nie ) + "rotate( const eim_Image&, float, int32, int32 ) not implemented for 'eim_Image'",
          [ & ] { imageL.rotate( otherL, 0.5f, 0, 0 ); } },
        { std::string( nie ) + "rotate( const eim_Image&, float, const ets_Int2DVec& ) not implemented for "
                               "'eim_Image'",
          [ & ] { imageL.rotate( otherL, 0.5f, posL ); } },
        { std::string( nie ) + "eim_Image::warp( const eim_Image&, const ets_Float2Alt&, int32, int32 ) not "
                               "implemented for eim_Image",
          [ & ] { imageL.warp( otherL, altL, 1, 1 ); } },
        { std::string( nie ) + "mirrorX() not implemented for 'eim_Image'", [ & ] { imageL.mirrorX(); } },
        { std::string( nie ) + "mirrorY() not implemented for 'eim_Image'", [ & ] { imageL.mirrorY(); } },
    };
    for( const auto& caseL : casesL ) EXPECT_EQ( errorText( caseL.call ), caseL.text );
    EXPECT_EQ( imageL.containerType(), 0 );
    // The image assignment of the interface assigns nothing.
    static_cast< eim_Image& >( imageL ) = otherL;
    // The pixel is still 7 and not otherL's 1.
    EXPECT_EQ( imageL.data()[ 0 ], 7 );
}

TEST_F( ImageModelTest, InterfaceAssignmentAndEquality )
{
    BareImage imageL( 1, { 7 } );
    const ebs_IntArr arrL;
    // The cast selects the assignment from ebs_Object, which has to check the class at run time.
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( imageL ) = arrL; } ),
               "ert_Error ebs_Object& eim_Image::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ebs_IntArr&' into 'eim_Image&'" );
    // Different classes are unequal before any typed comparison; the
    // interface's typed comparison only compares image types.
    const eim_ByteImage byteL = byteImage( 1, { 9 } );
    // imageL carries the class of the interface and byteL that of eim_ByteImage, so the classes
    // differ although both report eim_BYTE_IMAGE.
    EXPECT_FALSE( static_cast< const ebs_Object& >( imageL ) == byteL );
    // True with pixels 7 and 9, because only the image types are compared.
    EXPECT_TRUE( imageL.sameElements( byteL ) );
    // Same class and same image type are enough for the default, even at other sizes: one pixel
    // against two.
    EXPECT_TRUE( static_cast< const ebs_Object& >( imageL ) == BareImage( 2, { 1, 2 } ) );
    // eim_ByteImage has a comparison of its own that looks at the pixels.
    EXPECT_FALSE( byteL == byteImage( 1, { 8 } ) );
    EXPECT_TRUE( byteL == byteImage( 1, { 9 } ) );
    EXPECT_FALSE( static_cast< const ebs_Object& >( byteL ) == imageL );
}

TEST_F( ImageModelTest, OneSizeCheck )
{
    // The check sits in the template, so its signature and not one of eim_ByteImage opens each
    // message.
    const char* sigL = "void eim_TmplImage< T >::size( int32 widthA, int32 heightA )";
    // 46341 x 46341 is 2147488281, just 4634 above the largest int32; wrapped to 32 bits it would
    // come out negative, and INT32_MAX x 2 would become -2. A zero side makes no pixels, so the
    // other side may be as large as INT32_MAX and is kept.
    const struct
    {
        int32 width, height;
        const char* refusal; // null: accepted
    } casesL[] = {
        { 0, 0, nullptr },
        { 0, INT32_MAX, nullptr },
        { INT32_MAX, 0, nullptr },
        { 3, 2, nullptr },
        { -1, 2, "negative image size -1 x 2" },
        { 2, -1, "negative image size 2 x -1" },
        { INT32_MIN, INT32_MIN, "negative image size -2147483648 x -2147483648" },
        { 46341, 46341, "image of 46341 x 46341 pixels has more than 2147483647 pixels" },
        { INT32_MAX, 2, "image of 2147483647 x 2 pixels has more than 2147483647 pixels" },
    };
    for( const auto& caseL : casesL )
    {
        // A fresh image with known pixels for each case, so that a refusal which still changed
        // something would show.
        eim_ByteImage imageL = byteImage( 2, { 1, 2, 3, 4 } );
        const std::string textL = errorText( [ & ] { imageL.size( caseL.width, caseL.height ); } );
        if( caseL.refusal == nullptr )
        {
            EXPECT_EQ( textL, "(no error)" );
            EXPECT_EQ( imageL.width(), caseL.width );
            EXPECT_EQ( imageL.height(), caseL.height );
            continue;
        }
        EXPECT_EQ( textL, std::string( "ert_RangeError " ) + sigL + ":\n" + caseL.refusal );
        // A refused size changes nothing.
        EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 1, 2, 3, 4 } ) );
        // The pixel list alone would not tell 2 x 2 from 4 x 1.
        EXPECT_EQ( imageL.width(), 2 );
    }

    // Readers also need the stored pixels in what the stream has left.
    const std::string bytesL( 10, '\0' );
    esm_InMemStream inL( bytesL.data(), int64( bytesL.size() ), esm_IO_BINARY );
    // The fourth argument counts bits per pixel and the result is the number of pixels: 5 x 2 at 8
    // bits fill the 10 bytes, and so do 80 x 1 at 1 bit.
    EXPECT_EQ( eim_checkSize( inL, 5, 2, 8, "reader" ), 10 );
    EXPECT_EQ( eim_checkSize( inL, 80, 1, 1, "reader" ), 80 );
    const std::string refusedL = errorText( [ & ] { eim_checkSize( inL, 11, 1, 8, "reader" ); } );
    EXPECT_NE( refusedL.find( "reader:\nimage of 11 x 1 pixels needs at least 11 bytes, more than the 10 bytes left in "
                              "the stream" ),
               std::string::npos )
        << refusedL;
    // -1 x 0 has a product of 0, so a test of the pixel count alone would let it pass.
    EXPECT_NE( errorText( [ & ] { eim_checkSize( inL, -1, 0, 8, "reader" ); } ).find( "negative image size -1 x 0" ),
               std::string::npos );
}

TEST_F( ImageModelTest, SizingAllocatesBeforeChangingAndZeroesNewBlocks )
{
    // Six pixels fix the size of the block that the next steps first stay within and then outgrow.
    eim_ByteImage imageL = byteImage( 3, { 1, 2, 3, 4, 5, 6 } );
    const uint8* blockL = imageL.data();
    imageL.size( 2, 2 ); // within the block: it stays, with its values
    EXPECT_EQ( imageL.data(), blockL );
    EXPECT_EQ( imageL.data()[ 0 ], 1 );
    imageL.size( 5, 5 ); // a new block, all zero
    EXPECT_EQ( pixelsOf( imageL ), std::vector< int >( 25, 0 ) );
    // With exactSize set, even a smaller size gets a block that fits: 1 pixel allocated where the
    // last size had 25.
    imageL.exactSize( true );
    imageL.size( 1, 1 );
    EXPECT_EQ( imageL.allocatedSize(), 1 );

    // Pixels so large that the block cannot exist: the allocation fails
    // before the image changes.
    struct Huge
    {
        // 1024 of these make about twice PTRDIFF_MAX bytes, more than an allocation can give, yet
        // the total still fits in size_t and does not wrap to a small number.
        char bytes[ PTRDIFF_MAX / 512 ];
    };
    eim_TmplImage< Huge > hugeL;
    // No pixels means nothing to allocate, while the height of 5 is a mark to look for after the
    // failure.
    hugeL.size( 0, 5 );
    // 32 x 32 is 1024 pixels, which the size check accepts, so the failure comes from the
    // allocation itself.
    EXPECT_NE( errorText( [ & ] { hugeL.size( 32, 32 ); } ).find( "Failed to allocate 1024 units of" ), std::string::npos );
    EXPECT_EQ( hugeL.width(), 0 );
    EXPECT_EQ( hugeL.height(), 5 );

    // A wrapped block is the caller's.
    uint8 bufferL[ 6 ] = { 9, 9, 9, 9, 9, 9 };
    eim_ByteImage wrappedL;
    wrappedL.wrap( bufferL, 3, 2 );
    EXPECT_FALSE( wrappedL.ownData() );
    wrappedL.fill( 4 );
    // fill wrote through to the caller's memory, not to a copy.
    EXPECT_EQ( bufferL[ 5 ], 4 );
    // free lets go of the buffer without releasing it, which matters because bufferL lives on the
    // stack. Its values stay.
    wrappedL.free();
    EXPECT_EQ( wrappedL.width(), 0 );
    EXPECT_EQ( bufferL[ 0 ], 4 );
}

} // namespace
