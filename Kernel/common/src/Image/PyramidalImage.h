#ifndef EIM_PYRAMIDAL_IMAGE_H
#define EIM_PYRAMIDAL_IMAGE_H

#include "Basic/ClassId.h"
#include "Basic/TmplArr.h"
#include "Image/Image.h"

class esm_InStream;
class esm_OutStream;

// An image with its successive halvings: level 0 is the image, level i is
// (width >> i) x (height >> i), all levels of one image class. Grey levels
// are 2 x 2 means ( a + b + c + d + 2 ) >> 2, colour levels the same per
// channel, camera-frame levels the frame's box halving (downsampleBy2). The
// pyramid reports the size of level 0, paints level 0, and rebuilds every
// level whenever level 0 changes through it; the other image operations are
// the interface's defaults. It has image type 257 ("PyramidalByteImage")
// and cannot be stored: write and read raise after the header and version.
class eim_PyramidalImage : public ebs_Class< eim_PyramidalImage, eim_ID_PYRAMIDAL_IMAGE, eim_Image >
{
public:
    static constexpr const char* assignSignature = nullptr;

    // Depth 1, level 0 an empty grey image, level class eim_ByteImage.
    eim_PyramidalImage();
    eim_PyramidalImage( const eim_PyramidalImage& imageA );
    ~eim_PyramidalImage() override = default;
    eim_PyramidalImage& operator=( const eim_PyramidalImage& imageA );

    // ---- ebs_Object
    using eim_Image::operator=;
    // The class header and the version, then ert_NotImplementedError.
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Depth 1 with a new empty level 0 of the level class.
    void free() override;

    // ---- eim_Image
    // Another image: the levels take its class when it differs (new empty
    // levels), the pyramid its size when it differs (size may raise), level
    // 0 its pixels, and create rebuilds the rest. Another pyramid: its depth
    // first, then the same with its level 0.
    eim_Image& operator=( const eim_Image& imageA ) override;
    // False for another image type; two pyramids raise
    // ert_NotImplementedError.
    bool sameElements( const eim_Image& imageA ) const override;
    // Level 0 applies the operator (with a pyramid's level 0, which must have
    // the same size, else ert_RangeError), then create.
    eim_Image& operator+=( const eim_Image& imageA ) override;
    eim_Image& operator-=( const eim_Image& imageA ) override;
    eim_Image& operator*=( const eim_Image& imageA ) override;

    int32 width() const override { return level0().width(); }
    int32 height() const override { return level0().height(); }
    bool ownData() const override { return level0().ownData(); }
    // The level array's exact-size flag.
    bool exactSize() const override { return levelsE.exactSize(); }
    int32 allocatedSize() const override { return level0().allocatedSize(); }
    int32 size() const override { return level0().size(); }
    eim_ImageType imageType() const override { return eim_ImageType( eim_PYRAMIDAL_IMAGE | eim_BYTE_IMAGE ); }
    int32 containerType() const override { return eim_PYRAMIDAL_IMAGE; }
    // Both divisible by 2^( depth - 1 ) (else ert_RangeError "... cannot
    // allocate pyramid of depth ..."); level i becomes ( widthA >> i ) x
    // ( heightA >> i ), its pixels not computed.
    void size( int32 widthA, int32 heightA ) override;
    void exactSize( bool exactA ) override { levelsE.exactSize( exactA ); }

    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const override;
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const override;
    using eim_Image::paint;

    // ---- the pyramid's own operations
    int32 depth() const { return levelsE.size(); }
    // The number of levels (at least 1, else ert_RangeError); within the
    // capacity the remaining levels keep their images, beyond it they all
    // become null (made again when needed). The levels are not resized.
    void depth( int32 depthA );
    // Level indexA (0 to depth - 1, else ert_RangeError); a missing level is
    // made first, of the class of level 0.
    const eim_Image& image( int32 indexA ) const;
    // The class of new levels when level 0 is missing too.
    const ebs_ClassId& levelClass() const { return *levelClassE; }
    // Levels 1 to depth - 1 from level 0, each sized before it is written.
    // Levels of other classes than grey, colour and camera frames raise
    // ert_Error "... instance of baseImageL '<class>' is not handled".
    void create();

    using ebs_Class::staticClassId;

private:
    eim_Image& level0() const;
    eim_Image& level( int32 indexA ) const;
    // Every level a new empty image of classA (all made before any is
    // replaced).
    void replaceLevels( const ebs_ClassId& classA );

    // Created on demand, hence mutable.
    mutable ert_TmplArr< eim_ImagePtr > levelsE;
    const ebs_ClassId* levelClassE;
};

#endif
