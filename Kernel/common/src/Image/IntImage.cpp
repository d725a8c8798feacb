/*
 * Draws int16 images through a temporary byte image and fills them from complex-valued images by a
 * linear mapping onto the int16 range. Scaled drawing resizes a copy and hands it to the plain
 * form. The import checks kind and range first, sizes this image to the source, then converts
 * pixel by pixel.
 */
#include "Image/IntImage.h"

#include "Image/ByteImage.h"

void eim_ShortImage::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const
{
    if( size() == 0 ) return;
    // The byte image's view of a short image over 0 .. 255.
    eim_ByteImage greyL;
    greyL.import( *this, 0.0f, 255.0f );
    greyL.paint( graphicsA, xA, yA );
}

void eim_ShortImage::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const
{
    if( size() == 0 ) return;
    eim_ShortImage scaledL;
    scaledL.rescale( *this, widthA, heightA );
    scaledL.paint( graphicsA, xA, yA );
}

eim_ShortImage& eim_ShortImage::import( const eim_Image& imageA, ebs_CmplConvType typeA, float minA, float maxA )
{
    const char* signatureL =
        "eim_ShortImage& eim_ShortImage::import( const eim_Image& imageA, ebs_CmplConvType typeA, float minA, float maxA )";
    const int32 kindL = imageA.imageType();
    if( kindL != eim_COMPLEX_IMAGE && kindL != eim_ABS_PHASE_IMAGE )
        throw ert_Error( "%s: only complex valued images allowed", signatureL );
    // The scale 65534 / (max - min) would be infinite.
    if( maxA == minA ) throw ert_Error( "%s: empty value range (maxA == minA == %g)", signatureL, double( minA ) );
    const float centreL = ( maxA + minA ) * 0.5f;
    // With minA = -1 and maxA = 1 the centre is 0 and the scale 32767, so 1 maps to 32767 and -1
    // to -32767.
    const float scaleL = 65534.0f / ( maxA - minA );
    size( imageA.width(), imageA.height() );
    if( typeA != ebs_CMPL_REAL && typeA != ebs_CMPL_IMAG && typeA != ebs_CMPL_ABS )
        throw ert_Error( "%s: wrong conversion type", signatureL );
    int16* pL = data();
    if( kindL == eim_COMPLEX_IMAGE )
    {
        const ebs_Complex* srcL = eim_pixelsOf< ebs_Complex >( imageA ).data();
        for( int32 iL = 0; iL < size(); ++iL )
        {
            const ebs_Complex& cL = srcL[ iL ];
            const float vL = typeA == ebs_CMPL_REAL ? cL.reE : ( typeA == ebs_CMPL_IMAG ? cL.imE : cL.abs() );
            // Values outside minA .. maxA are not clamped to int16: over -1 .. 1 a value of 2
            // gives 65534, whose low 16 bits read as -2.
            pL[ iL ] = eim_low16( eim_truncateToInt32( scaleL * ( vL - centreL ) ) );
        }
        return *this;
    }
    const ebs_AbsPhase* srcL = eim_pixelsOf< ebs_AbsPhase >( imageA ).data();
    for( int32 iL = 0; iL < size(); ++iL )
    {
        const ebs_AbsPhase& aL = srcL[ iL ];
        const float vL = typeA == ebs_CMPL_REAL  ? aL.amplitudeE * aL.phaseE.cos()
                         : typeA == ebs_CMPL_IMAG ? aL.amplitudeE * aL.phaseE.sin()
                                                  : aL.amplitudeE;
        // Halves round upward: over -1 .. 1 an amplitude of 0.5 gives 16383.5, stored as 16384,
        // where the complex branch stores 16383.
        pL[ iL ] = eim_low16( eim_truncateToInt32( std::floor( double( scaleL * ( vL - centreL ) ) + 0.5 ) ) );
    }
    return *this;
}
