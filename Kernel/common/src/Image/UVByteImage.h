#ifndef EIM_UV_BYTE_IMAGE_H
#define EIM_UV_BYTE_IMAGE_H

#include "Basic/UVByte.h"
#include "Image/Image.h"

class esm_InStream;
class esm_OutStream;

// The chroma plane of a camera frame: one pair (u, v) per pixel, row-major
// with the row stride equal to the width; in memory the bytes run u, v, u,
// v, ... Arithmetic, painting, bitmap export, rescaling, rotation and warps
// are the interface's defaults, which raise.
//
// Stored forms (version 1.00): text "width = ", "height = " and one line per
// row of pairs "[u = 12, v = 250]" separated by ", "; binary the int32 width
// and height, then two bytes per pixel.
class eim_UVByteImage : public eim_TmplImage< ebs_UVByte >,
                        public ebs_Class< eim_UVByteImage, eim_ID_UV_BYTE_IMAGE, eim_Image >
{
public:
    static constexpr const char* assignSignature = nullptr;

    eim_UVByteImage() = default;
    eim_UVByteImage( const eim_UVByteImage& imageA );
    // widthA x heightA zeroed pairs; exactSizeA sets the array's flag.
    eim_UVByteImage( int32 widthA, int32 heightA, bool exactSizeA = false );
    ~eim_UVByteImage() override = default;

    eim_UVByteImage& operator=( const eim_UVByteImage& imageA );

    // ---- ebs_Object
    // An image: the image assignment; an eim_PreImage: it fills this image;
    // anything else raises ert_Error "...:\ncannot convert <name> into
    // eim_UVByteImage".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the pixels; width and height become 0.
    void free() override;

    // ---- eim_Image
    // Only from another chroma plane (else ert_Error "... attempt to copy an
    // unhandled type "<type name>""): its size and pairs.
    eim_Image& operator=( const eim_Image& imageA ) override;
    // The same image type, size and pairs.
    bool sameElements( const eim_Image& imageA ) const override;

    int32 width() const override { return widthE; }
    int32 height() const override { return heightE; }
    bool ownData() const override { return ownsData(); }
    bool exactSize() const override { return eim_TmplImage::exactSize(); }
    int32 allocatedSize() const override { return capacity(); }
    int32 size() const override { return eim_TmplImage::size(); }
    eim_ImageType imageType() const override { return eim_UV_BYTE_IMAGE; }
    // Validated by eim_checkSize; the pairs are not kept.
    void size( int32 widthA, int32 heightA ) override { eim_TmplImage::size( widthA, heightA ); }
    void exactSize( bool exactA ) override { eim_TmplImage::exactSize( exactA ); }

    // This image becomes the section of another chroma plane, sized to the
    // section (not clipped to the source; outside it the edge pairs repeat).
    void copy( const eim_Image& imageA, const ets_IntRect& sectionA ) override;
    // The whole source to (x, y).
    void copy( int32 xA, int32 yA, const eim_Image& imageA ) override;
    void copy( const ets_Int2DVec& posA, const eim_Image& imageA ) override;
    // Copies the section of a chroma plane so that its minimum corner lands
    // at (xA, yA), clipped to this image, which keeps its size; outside the
    // source its edge pairs repeat. A block that misses this image is only a
    // warning; a source without pixels copies nothing.
    void copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA ) override;
    void copy( const ets_Int2DVec& posA, const eim_Image& imageA, const ets_IntRect& sectionA ) override;
    using eim_Image::copy;

    void mirrorX() override;
    void mirrorY() override;

    // ---- the chroma plane's own operations
    // Sets every pair.
    void fill( const ebs_UVByte& pairA );
    // The same size and pairs.
    bool equalContent( const eim_UVByteImage& imageA ) const;

    using ebs_Class::staticClassId;
};

// Counted pointer to a chroma plane; the default constructor holds a new
// empty plane.
class eim_UVByteImagePtr : public ert_TmplPtr< eim_UVByteImage >
{
public:
    eim_UVByteImagePtr();
    eim_UVByteImagePtr( eim_UVByteImage* imageA ) : ert_TmplPtr< eim_UVByteImage >( imageA ) {}
    eim_UVByteImagePtr( const eim_UVByteImagePtr& ) = default;
    eim_UVByteImagePtr& operator=( const eim_UVByteImagePtr& ) = default;
    ~eim_UVByteImagePtr() override = default;
};

#endif
