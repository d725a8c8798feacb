#ifndef EIM_SEGM_LC_BYTE_IMAGE_H
#define EIM_SEGM_LC_BYTE_IMAGE_H

#include "Basic/ObjectPtr.h"
#include "Basic/TmplArr.h"
#include "Basic/ValueTypes.h"
#include "Image/ByteImage.h"
#include "Image/UVByteImage.h"

class esm_InStream;
class esm_OutStream;

// A camera frame: a luminance plane (Y, a grey image) and a chrominance plane
// (UV, interleaved pairs) kept apart. With the ratio k >= 0 one chroma pair
// covers a 2^k x 2^k block of luminance pixels: luminance pixel (x, y) takes
// the pair ( ( x + uvOffsetX ) >> k, ( y + uvOffsetY ) >> k ), and a frame
// of width w needs a chroma plane ceil( ( w + uvOffsetX ) / 2^k ) wide
// (requiredUVWidth; likewise the height). The ratio lies in 0 to 16 and the
// offsets in 0 to 2^k - 1.
//
// Both planes are held by counted pointers: imagePtr joins two planes handed
// in (a data carrier's, for example) without copying a pixel, and every
// operation then works on them; free gives the frame planes of its own
// again. Every operation that reads pixels through the layout checks the
// planes' sizes first, since the planes may be resized by their other
// owners.
//
// Colours convert to and from RGB by eim_rgbToY, eim_rgbToUV and
// eim_yuvToRgb (Image/Colour.h). Stored forms (version 1.01): text
// "luminance image (y):", the Y plane as an object, "log2SizeRatio = ",
// "uvOffsetX = ", "uvOffsetY = ", "chrominance image (uv):" and the UV plane
// as an object; binary the Y plane, three int32 and the UV plane. Version
// 1.00 (no ratio and offsets) is read too. In the image-file modes a frame is
// written as a colour picture and read from one (full chroma resolution).
class eim_SegmLCByteImage : public ebs_Class< eim_SegmLCByteImage, eim_ID_SEGM_LC_BYTE_IMAGE, eim_Image >
{
public:
    static constexpr const char* assignSignature = nullptr;
    // The largest ratio: a pair may cover 65536 x 65536 pixels.
    static constexpr int32 maxLog2SizeRatio = 16;

    // Empty planes of its own, ratio and offsets 0, no work frame.
    eim_SegmLCByteImage();
    // Deep copies.
    eim_SegmLCByteImage( const eim_SegmLCByteImage& imageA );
    explicit eim_SegmLCByteImage( const eim_Image& imageA );
    ~eim_SegmLCByteImage() override = default;

    eim_SegmLCByteImage& operator=( const eim_SegmLCByteImage& imageA );

    // ---- ebs_Object
    // An image: the image assignment; an eim_PreImage: it fills this frame;
    // anything else raises ert_Error "...:\ncannot convert <name> into
    // eim_SegmLCByteImage".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    // Checks what it read: the planes' classes, 0 <= ratio <= 16, 0 <=
    // offset < 2^ratio, and a chroma plane of at least the required size.
    esm_InStream& read( esm_InStream& inA ) override;
    // New empty planes of its own; the offsets become 0, the ratio stays.
    void free() override;

    // ---- eim_Image
    // A frame: both planes copied, ratio and offsets taken. A grey image:
    // ratio 0, its pixels as Y and the neutral pair (128, 128). A colour
    // image: ratio 0, each pixel converted. Others raise ert_Error "...
    // attempt to copy an unhandled type '<class>'".
    eim_Image& operator=( const eim_Image& imageA ) override;
    // The same image type, ratio, offsets and planes.
    bool sameElements( const eim_Image& imageA ) const override;

    int32 width() const override { return yImagePtrE->width(); }
    int32 height() const override { return yImagePtrE->height(); }
    // Not provided (ert_NotImplementedError): ask the planes.
    bool ownData() const override;
    bool exactSize() const override { return yImagePtrE->exactSize(); }
    // Not provided (ert_NotImplementedError).
    int32 allocatedSize() const override;
    int32 size() const override { return yImagePtrE->size(); }
    eim_ImageType imageType() const override { return eim_SEGM_LC_BYTE_IMAGE; }
    // The Y plane widthA x heightA, the UV plane the size the ratio and
    // offsets require; the pixels are not kept.
    void size( int32 widthA, int32 heightA ) override;
    // Sets the flag on both planes.
    void exactSize( bool exactA ) override;

    // Paints the frame as a colour bitmap at (x, y); nothing for an empty
    // frame.
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const override;
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const override;
    using eim_Image::paint;

    // This frame becomes the section of a frame scaled to widthA x heightA at
    // full chroma resolution: repeated halving by pair averages while the
    // section is at least twice the target, then bilinear resampling in
    // float. Returns the part of the source covered. A target without area
    // gives an empty frame; negative targets raise ert_RangeError.
    ets_IntRect rescale( const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA, int32 heightA ) override;
    ets_IntRect rescale( const eim_Image& imageA, int32 widthA, int32 heightA ) override;

    // This frame becomes the section of a frame, grey or colour image,
    // clipped to the source. A frame at a ratio above 0 keeps its ratio (the
    // offsets follow the section) and its chroma pairs; everything else
    // arrives at full chroma resolution.
    void copy( const eim_Image& imageA, const ets_IntRect& sectionA ) override;
    // Copies the section of a grey image, colour image or frame at full
    // chroma resolution so that its minimum corner lands at (xA, yA), clipped
    // to the source and to this frame, which must be at ratio 0 with both
    // planes of one size. A section that misses raises.
    void copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA,
               const eim_YuvSampleType& sampleTypeA );
    using eim_Image::copy;

    void mirrorX() override;
    void mirrorY() override;

    // ---- planes and layout
    // Joins two planes without copying: yImagePtrA must hold an
    // eim_ByteImage, uvImagePtrA an eim_UVByteImage, the Y plane measuring
    // the UV plane times 2^k in both directions; the ratio becomes k and the
    // offsets 0. A failed check changes nothing.
    void imagePtr( const ebs_ObjectPtr& yImagePtrA, const ebs_ObjectPtr& uvImagePtrA );
    const eim_ByteImage& yImage() const { return *yImagePtrE; }
    const eim_UVByteImage& uvImage() const { return *uvImagePtrE; }
    eim_ByteImage& yImage() { return *yImagePtrE; }
    eim_UVByteImage& uvImage() { return *uvImagePtrE; }
    bool yOwnData() const { return yImagePtrE->ownData(); }
    bool uvOwnData() const { return uvImagePtrE->ownData(); }

    int32 log2SizeRatio() const { return log2SizeRatioE; }
    int32 uvOffsetX() const { return uvOffsetXE; }
    int32 uvOffsetY() const { return uvOffsetYE; }
    // The ratio recomputed from the plane sizes and the offsets: the
    // smallest k with offset + Y size <= UV size x 2^k in both directions.
    void determineLog2SizeRatio();
    // Resamples the chroma plane to the ratio k (0 to 16): halvings up,
    // doublings down, by the sample type. A frame with an empty plane only
    // records k.
    void log2SizeRatio( int32 kA, const eim_YuvSampleType& sampleTypeA = eim_YUV_SAMPLE_BOX );
    // The chroma plane's size that the current ratio and offsets need.
    int32 requiredUVWidth() const;
    int32 requiredUVHeight() const;
    // Ratio and offsets 0.
    void resetLayout();

    // ---- halving and doubling
    // One plane halved into ceil( w / 2 ) x ceil( h / 2 ) (box: 2 x 2 means,
    // truncated; filter: [1 2 1] / 4). The box forms need two distinct
    // planes; the filtered ones work in place.
    static void downsampleBy2( const eim_ByteImage& srcA, eim_ByteImage& dstA, const eim_YuvSampleType& sampleTypeA );
    static void downsampleBy2( const eim_UVByteImage& srcA, eim_UVByteImage& dstA, const eim_YuvSampleType& sampleTypeA );
    // A chroma plane doubled into 2w x 2h (box: repeated; filter: linear).
    static void upsampleBy2( const eim_UVByteImage& srcA, eim_UVByteImage& dstA, const eim_YuvSampleType& sampleTypeA );
    // This frame becomes the half-size version of another, at its ratio.
    void downsampleBy2( const eim_SegmLCByteImage& srcA, const eim_YuvSampleType& sampleTypeA );

    // The repeated halvings of rescale: the work frame (at full chroma
    // resolution) is halved while it is at least twice widthA wide (at least
    // 1), alternating with this frame, and the result ends in the work
    // frame. Returns the source columns dropped at the right edge.
    int32 sampleWidthDown( int32 widthA );
    int32 sampleHeightDown( int32 heightA );
    // One halving step of the width (the height) by rounded pair averages of
    // Y, u and v; this frame and both arguments must be at full chroma
    // resolution, and dstA is sized before.
    void sampleWidthDownBy2( const eim_SegmLCByteImage& srcA, eim_SegmLCByteImage& dstA );
    void sampleHeightDownBy2( const eim_SegmLCByteImage& srcA, eim_SegmLCByteImage& dstA );

    // ---- colour pixels
    // The frame's colours (eim_yuvToRgb), sized to the frame; the pixel array
    // of a colour image. A chroma plane smaller than the layout requires
    // raises ert_Error.
    void toRGB( eim_TmplImage< ebs_RGBByte >& pixelsA ) const;
    // The frame becomes the colours at full chroma resolution (eim_rgbToY,
    // eim_rgbToUV).
    void fromRGB( const eim_TmplImage< ebs_RGBByte >& pixelsA );

    using ebs_Class::staticClassId;

private:
    // Raises ert_Error naming signatureA when the chroma plane is smaller
    // than the layout requires (pixels would be read past its end).
    void checkLayout( const char* signatureA ) const;
    // Raises ert_Error textA (with signatureA) when the ratio or an offset
    // is not 0, and, with planesA, when the planes differ in size.
    void checkFullChroma( const char* signatureA, const char* textA, bool planesA ) const;
    // One halving step of the width (widthA) or the height, with its checks.
    void halvingStep( const eim_SegmLCByteImage& srcA, eim_SegmLCByteImage& dstA, bool widthA,
                      const char* signatureA ) const;
    eim_SegmLCByteImage& workFrame();
    void readObjectForm( esm_InStream& inA );

    eim_ByteImagePtr yImagePtrE;
    eim_UVByteImagePtr uvImagePtrE;
    int32 log2SizeRatioE = 0;
    int32 uvOffsetXE = 0;
    int32 uvOffsetYE = 0;
    // The work frame of rescale, kept between calls.
    eim_ImagePtr workImagePtrE;
    // Taps of rescale, kept between calls.
    ert_TmplArr< int32 > tapsE;
    ert_TmplArr< float > weightsE;
};

#endif
