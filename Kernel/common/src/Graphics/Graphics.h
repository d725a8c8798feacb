#ifndef EGR_GRAPHICS_H
#define EGR_GRAPHICS_H

#include "Basic/Object.h"
#include "Basic/ObjectPtr.h"
#include "Basic/TmplPtr.h"
#include "Graphics/ClassRegistry.h"

class egr_Bitmap;

// A painting target that images, graphs and clusters draw into. The system
// contains none: a caller that wants pictures derives one (registered in a
// library of its own) and hands it to the paint operations. The target is a
// handle on a surface the caller owns; drawing does not change the handle,
// so the drawing operations are const, while the colour belongs to the
// handle (painters that set it work on a clone).
class egr_Graphics : public ebs_Class< egr_Graphics, egr_ID_GRAPHICS >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& egr_Graphics::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    // Draws the source rectangle of the bitmap into the destination
    // rectangle of the surface, scaled when the sizes differ.
    virtual void drawBitmap( int32 dstXA, int32 dstYA, int32 dstWidthA, int32 dstHeightA, const egr_Bitmap& bitmapA,
                             int32 srcXA, int32 srcYA, int32 srcWidthA, int32 srcHeightA ) const = 0;
    // The colour of the markers and circles drawn after it.
    virtual void setColor( uint8 redA, uint8 greenA, uint8 blueA ) = 0;
    // Marks the point (x, y) with a marker of the given size.
    virtual void markPoint( int32 xA, int32 yA, int32 sizeA ) const = 0;
    // Draws a circle around (x, y).
    virtual void drawCircle( int32 xA, int32 yA, int32 radiusA ) const = 0;
    // The size of the surface in pixels, which painters that are given only
    // a position fill; the base knows none and answers 0.
    virtual int32 width() const;
    virtual int32 height() const;
    // Draws the line from (x1, y1) to (x2, y2), and the outline of the
    // rectangle of the given corner and size; the base draws nothing, so
    // that targets that only show bitmaps and markers need not add them.
    virtual void drawLine( int32 x1A, int32 y1A, int32 x2A, int32 y2A ) const;
    virtual void drawRect( int32 xA, int32 yA, int32 widthA, int32 heightA ) const;

    egr_Graphics& operator=( const egr_Graphics& ) = default;

protected:
    egr_Graphics() = default;
    egr_Graphics( const egr_Graphics& ) = default;
};

// Counted pointer to a painting target.
class egr_GraphicsPtr : public ert_TmplPtr< egr_Graphics >
{
public:
    egr_GraphicsPtr() = default;
    egr_GraphicsPtr( egr_Graphics* graphicsA ) : ert_TmplPtr< egr_Graphics >( graphicsA ) {}
    egr_GraphicsPtr( const egr_GraphicsPtr& ) = default;
    egr_GraphicsPtr& operator=( const egr_GraphicsPtr& ) = default;
    ~egr_GraphicsPtr() override = default;

    // Shares the object, which must be an egr_Graphics (else ert_Error
    // "... cannot convert class '<name>*' to 'egr_Graphics*'" and the
    // pointer stays); a null pointer releases the target.
    egr_GraphicsPtr& operator=( const ebs_ObjectPtr& objectPtrA );
};

#endif
