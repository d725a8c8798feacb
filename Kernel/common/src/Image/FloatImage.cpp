/*
 * Scans, scales, draws and warps images of float pixels. Drawing stretches the pixels between
 * their minimum and maximum into a temporary byte image, which does the painting; the form of
 * paint that also takes a width and height throws. Warping resizes this image and fills it by
 * sampling the source through the inverted transform.
 */
#include "Image/FloatImage.h"

#include "Graphics/Graphics.h"
#include "Image/ByteImage.h"
#include "Image/Warp.h"
#include "Tensor/Alt.h"

namespace
{

// The kept value is replaced unless it is beyond the pixel already, so a
// NaN start value stays and NaN pixels after it are passed over.
template< class Beyond >
float extreme( const eim_FloatImage& imageA, const char* emptyA, Beyond beyondA )
{
    // The scan starts from pixel 0, so an empty image has to leave before that read.
    if( imageA.size() == 0 )
    {
        ert_warning( "%s", emptyA );
        return 0.0f;
    }
    const float* pL = imageA.data();
    float keptL = pL[ 0 ];
    for( int32 iL = 1; iL < imageA.size(); ++iL )
        if( !beyondA( keptL, pL[ iL ] ) ) keptL = pL[ iL ];
    return keptL;
}

} // namespace

float eim_FloatImage::max() const
{
    return extreme( *this, "max: image is empty", []( float keptA, float pA ) { return keptA > pA; } );
}

float eim_FloatImage::min() const
{
    return extreme( *this, "min: image is empty", []( float keptA, float pA ) { return keptA < pA; } );
}

eim_Image& eim_FloatImage::operator*=( float factorA )
{
    for( float& pL : *this ) pL *= factorA;
    return *this;
}

void eim_FloatImage::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const
{
    eim_ByteImage greyL( widthE, heightE );
    const float lowL = min(), highL = max();
    float rangeL = highL - lowL;
    // An image of one value would divide 0 by 0; with a range of 1 its pixels all become grey
    // level 0.
    if( rangeL == 0.0f ) rangeL = 1.0f;
    const float* pL = data();
    uint8* gL = greyL.data();
    // With pixels from -1 to 3 the range is 4: pixel 3 gives 255, and pixel 1 gives 2 * 255 / 4 =
    // 127.5, stored as 127.
    for( int32 iL = 0; iL < size(); ++iL ) gL[ iL ] = uint8( eim_unsignedTruncation( ( pL[ iL ] - lowL ) * 255.0f / rangeL ) );
    greyL.paint( graphicsA, xA, yA );
}

void eim_FloatImage::paint( const egr_Graphics&, int32, int32, int32, int32 ) const
{
    throw ert_NotImplementedError( "eim_FloatImage::paint( egr_Graphics& graphicsA, int32, int32,int32, int32 ) not "
                                   "implemented" );
}

eim_Image& eim_FloatImage::warp( const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA )
{
    if( !imageA.isA( staticClassId() ) ) throw ert_Error( "warp: only eim_FloatImage allowed as first argument" );
    eim_checkSize( widthA, heightA,
                   "eim_Image& eim_FloatImage::warp( const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, "
                   "int32 heightA )" );
    eim_FloatImage ownL;
    const eim_TmplImage< float >* srcL = &eim_pixelsOf< float >( imageA );
    // Resizing below changes this image's own pixels, so a warp onto itself must read from a copy
    // taken first.
    if( &imageA == this )
    {
        ownL = *this;
        srcL = &ownL;
    }
    size( widthA, heightA );
    if( size() == 0 ) return *this;
    // An empty source has no edge pixel to repeat, so the sampling can't run on it.
    if( srcL->width() == 0 || srcL->height() == 0 )
    {
        fill( 0.0f );
        return *this;
    }
    // The inversion works in place, hence on a copy of the caller's transform.
    ets_Float2DAlt inverseL( altA );
    inverseL.invert();
    eim_warpFloatPixels( srcL->data(), srcL->width(), srcL->height(), inverseL, widthA, heightA, data() );
    return *this;
}
