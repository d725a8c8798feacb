#ifndef EIM_STEREO_IMAGE_H
#define EIM_STEREO_IMAGE_H

#include "Image/Image.h"

class esm_InStream;
class esm_OutStream;

// A left and a right image of one kind held as one image. Sizes, flags and
// arithmetic go to both halves, queries are answered by the left half,
// painting draws the halves side by side with a 4-pixel gap. The pair's
// image type is 512 + the halves' type ("StereoByteImage" 513 ...).
//
// The halves are made on first use, of the part type. A half is never a
// pair itself: the plain stereo type 512 stands for byte halves (as a new
// pair has), 513 to 1023 for the type 512 below, and the chroma kind (8)
// makes eim_UVByteImage halves.
//
// Stored as the class header, the version 1.00, then the left and the right
// half as complete objects (missing halves are written empty). A read pair
// must have halves of one image type and size that are not pairs.
class eim_StereoImage : public ebs_Class< eim_StereoImage, eim_ID_STEREO_IMAGE, eim_Image >
{
public:
    static constexpr const char* assignSignature = nullptr;

    // Byte halves.
    eim_StereoImage() = default;
    // The halves' type from a stereo or plain type (see above); a type that
    // makes no image kind for the halves raises ert_Error "... unhandled
    // type '<name>'".
    explicit eim_StereoImage( eim_ImageType typeA );
    eim_StereoImage( const eim_StereoImage& imageA );
    eim_StereoImage& operator=( const eim_StereoImage& imageA );
    ~eim_StereoImage() override = default;

    // ---- ebs_Object
    using eim_Image::operator=;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Both halves released; the part type stays.
    void free() override;

    // ---- eim_Image
    // Another pair half by half; anything else raises ert_Error "...cannot
    // copy image of type '<name>'into StereoImage".
    eim_Image& operator=( const eim_Image& imageA ) override;
    // False for another image type; two pairs raise ert_NotImplementedError.
    bool sameElements( const eim_Image& imageA ) const override;
    // With a pair half by half, with any other image on both halves.
    eim_Image& operator+=( const eim_Image& imageA ) override;
    eim_Image& operator-=( const eim_Image& imageA ) override;
    eim_Image& operator*=( const eim_Image& imageA ) override;

    int32 width() const override { return left().width(); }
    int32 height() const override { return left().height(); }
    bool ownData() const override { return left().ownData(); }
    bool exactSize() const override { return left().exactSize(); }
    int32 allocatedSize() const override { return left().allocatedSize(); }
    int32 size() const override { return left().size(); }
    eim_ImageType imageType() const override { return eim_ImageType( eim_STEREO_IMAGE + partTypeE ); }
    int32 containerType() const override { return eim_STEREO_IMAGE; }
    void size( int32 widthA, int32 heightA ) override;
    void exactSize( bool exactA ) override;

    // The left half at ( x, y ), the right half at x + left width + 4.
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const override;
    // Each half into ( widthA / 2 - 2 ) x heightA, 4 pixels apart.
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const override;
    using eim_Image::paint;

    // ---- the pair's own operations
    // The halves, made first when missing.
    eim_Image& left() const;
    eim_Image& right() const;
    eim_ImageType partType() const { return partTypeE; }

    using ebs_Class::staticClassId;

private:
    eim_Image& half( eim_ImagePtr& ptrA ) const;

    mutable eim_ImagePtr leftE;
    mutable eim_ImagePtr rightE;
    eim_ImageType partTypeE = eim_BYTE_IMAGE;
};

// The kind of the halves of a pair of image type typeA: 512 gives byte
// halves, 513 to 1023 the type 512 below, plain kinds themselves; types
// without halves (pairs, sequences, kinds without a class) raise ert_Error
// "<signatureA>: unhandled type '<name>'".
eim_ImageType eim_stereoPartType( eim_ImageType typeA, const char* signatureA );

#endif
