#ifndef EIM_BACKGR_SUPPR_H
#define EIM_BACKGR_SUPPR_H

#include "Basic/Object.h"
#include "Image/ByteImage.h"
#include "Image/ClassRegistry.h"
#include "Image/ImageTypes.h"
#include "Tensor/Rect.h"
#include "Tensor/VecArr.h"

class esm_InStream;
class esm_OutStream;

// Fades the parts of a grey image away from a region of interest toward one
// grey value: a band along the image border, the outside of a rectangle or
// the outside of a polygon. The three-argument forms make the destination a
// copy of the source first; the two-argument forms work in place.
// Stored as the class header only.
class eim_BackgrSuppr : public ebs_Class< eim_BackgrSuppr, eim_ID_BACKGR_SUPPR >
{
public:
    static constexpr const char* assignSignature = nullptr;

    // Whether this suppressor does anything (true for the tone-down).
    virtual bool available() const = 0;
    // The base raises ert_NotImplementedError for both.
    virtual double toneDecFactor() const;
    virtual void toneDecFactor( double factorA );
    virtual void suppress( eim_Image& imageA, const ets_IntPolygon& polygonA ) = 0;
    virtual void suppress( const eim_Image& srcImageA, const ets_IntPolygon& polygonA, eim_Image& dstImageA ) = 0;
    virtual void suppress( eim_Image& imageA, int32 widthA ) = 0;
    virtual void suppress( const eim_Image& srcImageA, int32 widthA, eim_Image& dstImageA ) = 0;
    virtual void suppress( eim_Image& imageA, const ets_IntRect& rectA, int32 widthA ) = 0;
    virtual void suppress( const eim_Image& srcImageA, const ets_IntRect& rectA, int32 widthA, eim_Image& dstImageA ) = 0;

protected:
    eim_BackgrSuppr() = default;
    eim_BackgrSuppr( const eim_BackgrSuppr& ) = default;
    eim_BackgrSuppr& operator=( const eim_BackgrSuppr& ) = default;
};

// Suppression by toning down: a treated pixel v becomes ( 1 - t ) a + t v
// (in double; byte images store it by unsigned truncation, float images
// rounded to float), a the average background grey value of the call and
// t = f^k for the pixel's distance k in pixels from the region, f the tone
// decrease factor per pixel (0.8 by default, always strictly between 0 and
// 1). Byte and float images are processed.
//
// - Border band of width w: b = min( w, W >> 1, H >> 1 ); a pixel at
//   distance k < b from the border gets t = f^( b - k ). a is the mean of
//   the ring at distance d = D / sqrt( 2 ) (D = ln 0.1 / ln f, the distance
//   at which a pixel counts as faded; d at most b).
// - Rectangle: the rectangle shrunk by b = min( height / 2, width / 2, w )
//   on every side; a pixel on or outside it at row-or-column distance k
//   gets t = f^( k + 1 ). a is the mean of the rectangle's ring inset by d.
//   Rectangles reaching outside the image are clamped to it.
// - Polygon: every pixel outside the polygon is toned by its distance from
//   the nearest edge's band (the edge with its two corner bisectors). a is
//   sampled at distance D outside each vertex (PixelAvgBackground) or at the
//   vertices (PixelAvgNodes). Vertices outside the image are clamped to it,
//   repeated vertices count once, and polygons with fewer than three
//   distinct vertices leave the copy as it is.
// A ring without pixels inside the image (very small images) takes the
// mean of the image border instead.
//
// Stored as the class header and the version 1.00, then text
// "tone decrease factor per pixel = " f and "pixel average type = " with the
// type's name, each on its own line; binary the double and the int32.
// Reading a stream whose next object is of another class warns "... old
// format detected", reads nothing and keeps the settings.
class eim_ToneDownBckSpp : public ebs_Class< eim_ToneDownBckSpp, eim_ID_TONE_DOWN_BCK_SPP, eim_BackgrSuppr >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& eim_ToneDownBckSpp::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    eim_ToneDownBckSpp() = default;
    // The settings; the working images are not copied.
    eim_ToneDownBckSpp( const eim_ToneDownBckSpp& suppressorA );
    eim_ToneDownBckSpp& operator=( const eim_ToneDownBckSpp& suppressorA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    // A factor outside ( 0, 1 ) is the stream's parse error and changes
    // nothing.
    esm_InStream& read( esm_InStream& inA ) override;

    bool available() const override { return true; }
    using eim_BackgrSuppr::toneDecFactor;
    // A factor outside ( 0, 1 ) (NaN included) raises ert_RangeError and
    // changes nothing.
    void toneDecFactor( double factorA ) override;
    eim_PixelAvgType pixelAvgType() const { return pixelAvgTypeE; }
    void pixelAvgType( eim_PixelAvgType typeA ) { pixelAvgTypeE = typeA; }

    // In place for byte images only (others raise ert_Error "... image type
    // "<name>" not supported").
    void suppress( eim_Image& imageA, const ets_IntPolygon& polygonA ) override;
    void suppress( const eim_Image& srcImageA, const ets_IntPolygon& polygonA, eim_Image& dstImageA ) override;
    void suppress( eim_Image& imageA, int32 widthA ) override;
    void suppress( const eim_Image& srcImageA, int32 widthA, eim_Image& dstImageA ) override;
    void suppress( eim_Image& imageA, const ets_IntRect& rectA, int32 widthA ) override;
    void suppress( const eim_Image& srcImageA, const ets_IntRect& rectA, int32 widthA, eim_Image& dstImageA ) override;

    // The average background grey value the polygon form uses: one sample
    // per vertex (see above). Image types other than byte and float, and
    // pixel average types other than 0 and 1, raise ert_Error.
    double compAvgGrayValue( const eim_Image& imageA, const ets_IntPolygon& polygonA ) const;

private:
    // The average of the polygon form over prepared vertices.
    double averageAtVertices( const eim_Image& imageA, const ert_TmplArr< ets_Int2DVec >& verticesA ) const;

    double factorE = 0.8;
    eim_PixelAvgType pixelAvgTypeE = eim_PIXEL_AVG_BACKGROUND;
    // Working storage, kept so that repeated calls do not allocate: the
    // source of the in-place polygon form, the prepared vertices and the
    // weights of the rectangle form.
    eim_ByteImage workE;
    ert_TmplArr< ets_Int2DVec > verticesE;
    ert_TmplArr< ets_Int2DVec > clampedE;
    ert_TmplArr< double > weightsE;
};

#endif
