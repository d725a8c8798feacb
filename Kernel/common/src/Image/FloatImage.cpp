#include "Image/FloatImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/ValueTypes.h"
#include "Basic/Version.h"
#include "Image/ByteImage.h"
#include "Tensor/Alt.h"

namespace
{

constexpr int32 floatImageVersion = 100;

// The pixels of another image, each read as a float by the image's type.
struct FloatSource
{
    int32 typeE = 0;
    const void* pixelsE = nullptr;

    float operator[]( int64 indexA ) const
    {
        switch( typeE )
        {
            case eim_BYTE_IMAGE: return float( static_cast< const uint8* >( pixelsE )[ indexA ] );
            case eim_FLOAT_IMAGE: return static_cast< const float* >( pixelsE )[ indexA ];
            case eim_COMPLEX_IMAGE: return static_cast< const ebs_Complex* >( pixelsE )[ indexA ].abs();
            case eim_ABS_PHASE_IMAGE: return static_cast< const ebs_AbsPhase* >( pixelsE )[ indexA ].amplitudeE;
            default: return float( static_cast< const int32* >( pixelsE )[ indexA ] );
        }
    }
};

// The source view of a byte, float, complex or amplitude/phase image, and of
// an int image where intA allows it; false for any other type.
bool floatSource( const eim_Image& imageA, bool intA, FloatSource& sourceA )
{
    sourceA.typeE = imageA.imageType();
    switch( sourceA.typeE )
    {
        case eim_BYTE_IMAGE: sourceA.pixelsE = eim_pixelsOf< uint8 >( imageA ).data(); return true;
        case eim_FLOAT_IMAGE: sourceA.pixelsE = eim_pixelsOf< float >( imageA ).data(); return true;
        case eim_COMPLEX_IMAGE: sourceA.pixelsE = eim_pixelsOf< ebs_Complex >( imageA ).data(); return true;
        case eim_ABS_PHASE_IMAGE: sourceA.pixelsE = eim_pixelsOf< ebs_AbsPhase >( imageA ).data(); return true;
        case eim_INT_IMAGE:
            if( !intA ) return false;
            sourceA.pixelsE = eim_pixelsOf< int32 >( imageA ).data();
            return true;
        default: return false;
    }
}

// Pixel by pixel p = op( p, s ) with a converted source pixel s, after the
// size check and the type check.
template< class Op >
void combine( eim_FloatImage& imageA, const eim_Image& otherA, const char* signatureA, const char* verbA, Op opA )
{
    if( otherA.width() != imageA.width() || otherA.height() != imageA.height() )
        throw ert_RangeError( "%s: sizes do not fit", signatureA );
    FloatSource sourceL;
    if( !floatSource( otherA, true, sourceL ) ) throw ert_Error( "%s: attempt to %s an unknown type", signatureA, verbA );
    float* pixelsL = imageA.data();
    for( int32 iL = 0; iL < imageA.size(); ++iL ) pixelsL[ iL ] = opA( pixelsL[ iL ], sourceL[ iL ] );
}

int64 clampIndex( int64 valueA, int64 sizeA )
{
    return valueA < 0 ? 0 : ( valueA >= sizeA ? sizeA - 1 : valueA );
}

// The taps of one output coordinate of the bilinear pass: the lower source
// index and the weight of the upper one, both indices within the source.
struct Tap
{
    int32 lowE;
    int32 highE;
    float weightE;
};

Tap bilinearTap( float coordA, int32 sizeA )
{
    int64 lowL = int64( coordA );
    const int64 nextL = int64( coordA + 1.0f );
    float weightL = nextL == lowL ? 0.0f : ( coordA + 1.0f ) - float( nextL );
    if( nextL >= sizeA && lowL >= sizeA - 1 )
    {
        lowL -= 1;
        weightL = 1.0f;
    }
    // A source of one pixel (or a coordinate run past the last one) reads
    // the edge pixel only.
    return Tap{ int32( clampIndex( lowL, sizeA ) ), int32( clampIndex( lowL + 1, sizeA ) ), weightL };
}

// The step between the sample coordinates of the bilinear pass.
float bilinearStep( int32 targetA, int32 sourceA )
{
    const float ratioL = float( targetA ) / float( sourceA );
    if( ratioL < 1.0f ) return 1.0f / ratioL;
    if( ratioL > 1.0f ) return float( sourceA - 1 ) / float( targetA - 1 );
    return 1.0f;
}

// The sample index of a warp: round to nearest after the shift, held as a
// 16-bit integer; coordinates out of every range go to its limits first.
int16 warpIndex( float coordA )
{
    const float shiftedL = float( double( coordA ) - 0.49999 );
    if( !( std::fabs( shiftedL ) < 2147483520.0f ) ) return int16( shiftedL > 0 ? INT16_MAX : INT16_MIN );
    return int16( std::lrintf( shiftedL ) );
}

// A rotation coordinate brought into [0, sizeA): the source repeats
// periodically.
float wrapped( float coordA, int32 sizeA )
{
    if( !std::isfinite( coordA ) ) return 0.0f;
    float wrappedL = std::fmod( coordA, float( sizeA ) );
    if( wrappedL < 0 ) wrappedL += float( sizeA );
    return wrappedL;
}

void readVersion( esm_InStream& inA, const ebs_ClassId& classIdA )
{
    ebs_Version storedL;
    storedL.read( inA );
    ebs_Version( floatImageVersion ).checkNewer( storedL, classIdA );
}

} // namespace

eim_FloatImage::eim_FloatImage( const eim_FloatImage& imageA ) : ert_RefCounter(), eim_TmplImage< float >(), ebs_Class()
{
    operator=( static_cast< const eim_Image& >( imageA ) );
}

eim_FloatImage::eim_FloatImage( const eim_Image& imageA )
{
    operator=( imageA );
}

eim_FloatImage& eim_FloatImage::operator=( const eim_FloatImage& imageA )
{
    operator=( static_cast< const eim_Image& >( imageA ) );
    return *this;
}

void eim_FloatImage::free()
{
    freePixels();
}

eim_FloatImage& eim_FloatImage::scratch()
{
    if( scratchPtrE.isNull() || scratchPtrE->imageType() != eim_FLOAT_IMAGE ) ert_holdNew< eim_FloatImage >( scratchPtrE );
    return static_cast< eim_FloatImage& >( *scratchPtrE );
}

// ================================================================ assignment and comparison

ebs_Object& eim_FloatImage::operator=( const ebs_Object& objectA )
{
    if( eim_assignImage( *this, objectA ) ) return *this;
    throw ert_Error( "%s:\ncannot convert %s into %s", "ebs_Object& eim_FloatImage::operator=( const ebs_Object& objectA )",
                     objectA.classId().name(), "eim_FloatImage" );
}

eim_Image& eim_FloatImage::operator=( const eim_Image& imageA )
{
    if( &imageA == this ) return *this;
    FloatSource sourceL;
    if( !floatSource( imageA, true, sourceL ) )
        throw ert_Error( "eim_FloatImage::operator=( const eim_Image& ): attempt to copy an unknown type" );
    size( imageA.width(), imageA.height() );
    float* pixelsL = data();
    for( int32 iL = 0; iL < size(); ++iL ) pixelsL[ iL ] = sourceL[ iL ];
    return *this;
}

bool eim_FloatImage::sameElements( const eim_Image& imageA ) const
{
    if( !eim_Image::sameElements( imageA ) ) return false;
    const eim_TmplImage< float >& otherL = eim_pixelsOf< float >( imageA );
    if( otherL.width() != widthE || otherL.height() != heightE ) return false;
    return std::equal( data(), data() + size(), otherL.data() );
}

bool eim_FloatImage::sameElements( const eim_FloatImage& imageA ) const
{
    return imageA.widthE == widthE && imageA.heightE == heightE && std::equal( data(), data() + size(), imageA.data() );
}

eim_Image& eim_FloatImage::operator+=( const eim_Image& imageA )
{
    combine( *this, imageA, "eim_Image& eim_FloatImage::operator+=( const eim_Image& imageA )", "add",
             []( float pA, float sA ) { return pA + sA; } );
    return *this;
}

eim_Image& eim_FloatImage::operator-=( const eim_Image& imageA )
{
    combine( *this, imageA, "eim_Image& eim_FloatImage::operator-=( const eim_Image& imageA )", "subtract",
             []( float pA, float sA ) { return pA - sA; } );
    return *this;
}

eim_Image& eim_FloatImage::operator*=( const eim_Image& imageA )
{
    combine( *this, imageA, "eim_Image& eim_FloatImage::operator*=( const eim_Image& imageA )", "multiply with",
             []( float pA, float sA ) { return pA * sA; } );
    return *this;
}

// ================================================================ own operations

float eim_FloatImage::max() const
{
    if( size() == 0 )
    {
        ert_warning( "max: image is empty" );
        return 0;
    }
    float keptL = data()[ 0 ];
    for( const float pixelL : *this )
        if( !( keptL > pixelL ) ) keptL = pixelL;
    return keptL;
}

float eim_FloatImage::min() const
{
    if( size() == 0 )
    {
        ert_warning( "min: image is empty" );
        return 0;
    }
    float keptL = data()[ 0 ];
    for( const float pixelL : *this )
        if( !( keptL < pixelL ) ) keptL = pixelL;
    return keptL;
}

void eim_FloatImage::fill( float valueA )
{
    std::fill( begin(), end(), valueA );
}

eim_Image& eim_FloatImage::operator*=( float factorA )
{
    for( float& pixelL : *this ) pixelL *= factorA;
    return *this;
}

// ================================================================ painting

void eim_FloatImage::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const
{
    if( size() == 0 ) return;
    const float lowL = min();
    float rangeL = max() - lowL;
    if( rangeL == 0 ) rangeL = 1.0f;
    eim_ByteImage greyL;
    greyL.size( widthE, heightE );
    uint8* greyPixelsL = greyL.data();
    for( int32 iL = 0; iL < size(); ++iL )
        greyPixelsL[ iL ] = uint8( eim_unsignedTruncation( ( data()[ iL ] - lowL ) * 255.0f / rangeL ) );
    greyL.paint( graphicsA, xA, yA );
}

void eim_FloatImage::paint( const egr_Graphics&, int32, int32, int32, int32 ) const
{
    throw ert_NotImplementedError( "eim_FloatImage::paint( egr_Graphics& graphicsA, int32, int32,int32, int32 ) not "
                                   "implemented" );
}

// ================================================================ copies

void eim_FloatImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA )
{
    if( imageA.size() == 0 ) return;
    if( &imageA == this )
        throw ert_Error( "eim_FloatImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): destination and "
                         "source is the same image" );
    const int64 wL = int64( sectionA.vecMaxE.xE ) - sectionA.vecMinE.xE;
    const int64 hL = int64( sectionA.vecMaxE.yE ) - sectionA.vecMinE.yE;
    const int64 lastXL = int64( xA ) + wL - 1, lastYL = int64( yA ) + hL - 1;
    if( ( xA < 0 && lastXL < 0 ) || ( xA > widthE && lastXL > widthE ) || ( yA < 0 && lastYL < 0 ) ||
        ( yA > heightE && lastYL > heightE ) )
        throw ert_Error( "eim_FloatImage::copy( int32, int32, const eim_Image& ): no section shared by destination and "
                         "source rectangle" );
    FloatSource sourceL;
    if( !floatSource( imageA, false, sourceL ) )
        throw ert_Error( "eim_FloatImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown" );
    const int64 sourceWidthL = imageA.width(), sourceHeightL = imageA.height();
    const int64 x0L = std::max< int64 >( xA, 0 ), x1L = std::min< int64 >( int64( xA ) + wL, widthE );
    const int64 y0L = std::max< int64 >( yA, 0 ), y1L = std::min< int64 >( int64( yA ) + hL, heightE );
    for( int64 yL = y0L; yL < y1L; ++yL )
    {
        const int64 syL = clampIndex( yL - yA + sectionA.vecMinE.yE, sourceHeightL );
        float* rowL = row( int32( yL ) );
        for( int64 xL = x0L; xL < x1L; ++xL )
            rowL[ xL ] = sourceL[ syL * sourceWidthL + clampIndex( xL - xA + sectionA.vecMinE.xE, sourceWidthL ) ];
    }
}

void eim_FloatImage::copy( const eim_Image& imageA, const ets_IntRect& sectionA )
{
    if( &imageA == this )
        throw ert_Error( "eim_FloatImage::copy( const eim_Image&, const ets_IntRect& ): destination and source is the "
                         "same image" );
    const int64 wL = int64( sectionA.vecMaxE.xE ) - sectionA.vecMinE.xE;
    const int64 hL = int64( sectionA.vecMaxE.yE ) - sectionA.vecMinE.yE;
    eim_checkSize( wL, hL, "void eim_FloatImage::copy( const eim_Image& imageA, const ets_IntRect& sectionA )" );
    size( int32( wL ), int32( hL ) );
    copy( 0, 0, imageA, sectionA );
}

void eim_FloatImage::copy( int32 xA, int32 yA, const eim_Image& imageA )
{
    copy( xA, yA, imageA, ets_IntRect( 0, 0, imageA.width(), imageA.height() ) );
}

void eim_FloatImage::copy( const ets_Int2DVec& posA, const eim_Image& imageA )
{
    copy( posA.xE, posA.yE, imageA );
}

void eim_FloatImage::copy( const ets_Int2DVec& posA, const eim_Image& imageA, const ets_IntRect& sectionA )
{
    copy( posA.xE, posA.yE, imageA, sectionA );
}

// ================================================================ rescale

int32 eim_FloatImage::halve( int32 targetA, bool widthA )
{
    eim_FloatImage* imagesL[ 2 ] = { &scratch(), this };
    int64 droppedL = 0;
    int32 roundL = 0;
    for( int32 sizeL = widthA ? imagesL[ 0 ]->widthE : imagesL[ 0 ]->heightE; sizeL >= 2 * int64( targetA );
         ++roundL )
    {
        if( sizeL % 2 != 0 ) droppedL += int64( 1 ) << roundL;
        sizeL /= 2;
        const eim_FloatImage& srcL = *imagesL[ roundL % 2 ];
        eim_FloatImage& dstL = *imagesL[ 1 - roundL % 2 ];
        const int32 srcWidthL = srcL.widthE, heightL = srcL.heightE;
        if( widthA )
        {
            dstL.size( sizeL, heightL );
            for( int32 yL = 0; yL < heightL; ++yL )
            {
                const float* inL = srcL.row( yL );
                float* outL = dstL.row( yL );
                for( int32 xL = 0; xL < sizeL; ++xL ) outL[ xL ] = ( inL[ 2 * xL ] + inL[ 2 * xL + 1 ] ) * 0.5f;
            }
        }
        else
        {
            dstL.size( srcWidthL, sizeL );
            for( int32 yL = 0; yL < sizeL; ++yL )
            {
                const float* in0L = srcL.row( 2 * yL );
                const float* in1L = srcL.row( 2 * yL + 1 );
                float* outL = dstL.row( yL );
                for( int32 xL = 0; xL < srcWidthL; ++xL ) outL[ xL ] = ( in0L[ xL ] + in1L[ xL ] ) * 0.5f;
            }
        }
    }
    // The working data stay in the scratch image.
    if( roundL % 2 != 0 ) *imagesL[ 0 ] = *this;
    return int32( droppedL );
}

ets_IntRect eim_FloatImage::rescale( const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA, int32 heightA )
{
    ets_IntRect sectionL = sectionA;
    if( sectionA.isEmpty() )
    {
        size( widthA, heightA );
        fill( 0 );
        return sectionL;
    }
    if( widthA == 0 || heightA == 0 )
    {
        size( 0, 0 );
        return sectionL;
    }
    eim_checkSize( widthA, heightA, "ets_IntRect eim_FloatImage::rescale( const eim_Image& imageA, const ets_IntRect& "
                                    "sectionA, int32 widthA, int32 heightA )" );
    eim_FloatImage& workL = scratch();
    workL.copy( imageA, sectionA );
    if( widthA < workL.widthE ) sectionL.vecMaxE.xE -= halve( widthA, true );
    if( heightA < workL.heightE ) sectionL.vecMaxE.yE -= halve( heightA, false );
    if( workL.widthE == widthA && workL.heightE == heightA )
    {
        *this = workL;
        return sectionL;
    }
    const int32 sourceWidthL = workL.widthE, sourceHeightL = workL.heightE;
    size( widthA, heightA );
    const float stepXL = bilinearStep( widthA, sourceWidthL );
    const float stepYL = bilinearStep( heightA, sourceHeightL );
    float fyL = 0.0f;
    for( int32 yL = 0; yL < heightA; ++yL, fyL += stepYL )
    {
        const Tap tyL = bilinearTap( fyL, sourceHeightL );
        const float* row0L = workL.row( tyL.lowE );
        const float* row1L = workL.row( tyL.highE );
        float* outL = row( yL );
        float fxL = 0.0f;
        for( int32 xL = 0; xL < widthA; ++xL, fxL += stepXL )
        {
            const Tap txL = bilinearTap( fxL, sourceWidthL );
            const float tL = txL.weightE;
            outL[ xL ] = ( tL * row1L[ txL.highE ] + ( 1 - tL ) * row1L[ txL.lowE ] ) * tyL.weightE +
                         ( tL * row0L[ txL.highE ] + ( 1 - tL ) * row0L[ txL.lowE ] ) * ( 1 - tyL.weightE );
        }
    }
    return sectionL;
}

ets_IntRect eim_FloatImage::rescale( const eim_Image& imageA, int32 widthA, int32 heightA )
{
    return rescale( imageA, ets_IntRect( 0, 0, imageA.width(), imageA.height() ), widthA, heightA );
}

// ================================================================ rotation, warp, mirrors

void eim_FloatImage::rotate( const eim_Image& imageA, float angleA, int32 xA, int32 yA )
{
    if( imageA.imageType() != eim_FLOAT_IMAGE ) throw ert_Error( "rotate: only eim_FloatImage allowed as first argument" );
    eim_FloatImage copyL;
    const eim_TmplImage< float >* srcL = &eim_pixelsOf< float >( imageA );
    if( &imageA == this )
    {
        copyL = *this;
        srcL = &copyL;
    }
    const int32 wL = srcL->width(), hL = srcL->height();
    size( wL, hL );
    if( wL == 0 || hL == 0 ) return;
    const float cxL = float( std::clamp( xA, 0, wL - 1 ) ), cyL = float( std::clamp( yA, 0, hL - 1 ) );
    const float cL = float( std::cos( double( angleA ) ) ), sL = float( std::sin( double( angleA ) ) );
    for( int32 yL = 0; yL < hL; ++yL )
    {
        float* outL = row( yL );
        for( int32 xL = 0; xL < wL; ++xL )
        {
            const float sxL = wrapped( sL * cyL + ( 1 - cL ) * cxL - sL * float( yL ) + cL * float( xL ), wL );
            const float syL = wrapped( ( 1 - cL ) * cyL - sL * cxL + cL * float( yL ) + sL * float( xL ), hL );
            int32 ixL = int32( sxL ), iyL = int32( syL );
            const float fxL = sxL - float( ixL ), fyL = syL - float( iyL );
            if( ixL >= wL ) ixL -= wL;
            if( iyL >= hL ) iyL -= hL;
            const int32 ix1L = ixL + 1 == wL ? 0 : ixL + 1, iy1L = iyL + 1 == hL ? 0 : iyL + 1;
            const float* r0L = srcL->row( iyL );
            const float* r1L = srcL->row( iy1L );
            outL[ xL ] = fyL * ( fxL * r1L[ ix1L ] + ( 1 - fxL ) * r1L[ ixL ] ) +
                         ( 1 - fyL ) * ( fxL * r0L[ ix1L ] + ( 1 - fxL ) * r0L[ ixL ] );
        }
    }
}

void eim_FloatImage::rotate( const eim_Image& imageA, float angleA, const ets_Int2DVec& centerA )
{
    rotate( imageA, angleA, centerA.xE, centerA.yE );
}

eim_Image& eim_FloatImage::warp( const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA )
{
    if( ebs_cast< eim_FloatImage >( &imageA ) == nullptr )
        throw ert_Error( "warp: only eim_FloatImage allowed as first argument" );
    eim_ImagePtr copyL;
    const eim_FloatImage* srcL = ebs_cast< eim_FloatImage >( &imageA );
    if( &imageA == this )
    {
        copyL.create( imageA.classId() );
        *copyL = imageA;
        srcL = ebs_cast< eim_FloatImage >( copyL.ptr() );
    }
    size( widthA, heightA );
    const int32 wL = srcL->widthE, hL = srcL->heightE;
    if( wL == 0 || hL == 0 )
    {
        fill( 0 );
        return *this;
    }
    ets_Float2DAlt inverseL = altA;
    inverseL.invert();
    const ets_Float2DMat& mL = inverseL.matE;
    for( int32 yL = 0; yL < heightA; ++yL )
    {
        float sxL = inverseL.vecE.xE + float( yL ) * mL.xyE;
        float syL = inverseL.vecE.yE + float( yL ) * mL.yyE;
        float* outL = row( yL );
        for( int32 xL = 0; xL < widthA; ++xL, sxL += mL.xxE, syL += mL.yxE )
        {
            const int32 ixL = warpIndex( sxL ), iyL = warpIndex( syL );
            const float fxL = sxL - float( ixL ), fyL = syL - float( iyL );
            if( iyL < 0 || iyL >= hL - 1 )
            {
                const float* edgeL = srcL->row( iyL < 0 ? 0 : hL - 1 );
                outL[ xL ] = ixL < 0 ? edgeL[ 0 ]
                             : ixL >= wL - 1 ? edgeL[ wL - 1 ]
                                             : fxL * edgeL[ ixL + 1 ] + ( 1 - fxL ) * edgeL[ ixL ];
                continue;
            }
            const float* r0L = srcL->row( iyL );
            const float* r1L = srcL->row( iyL + 1 );
            if( ixL < 0 || ixL >= wL - 1 )
            {
                const int32 columnL = ixL < 0 ? 0 : wL - 1;
                outL[ xL ] = fyL * r1L[ columnL ] + ( 1 - fyL ) * r0L[ columnL ];
                continue;
            }
            outL[ xL ] = fyL * ( fxL * r1L[ ixL + 1 ] + ( 1 - fxL ) * r1L[ ixL ] ) +
                         ( 1 - fyL ) * ( fxL * r0L[ ixL + 1 ] + ( 1 - fxL ) * r0L[ ixL ] );
        }
    }
    return *this;
}

void eim_FloatImage::mirrorX()
{
    for( int32 yL = 0; yL < heightE; ++yL ) std::reverse( row( yL ), row( yL ) + widthE );
}

void eim_FloatImage::mirrorY()
{
    for( int32 yL = 0; yL < heightE / 2; ++yL ) std::swap_ranges( row( yL ), row( yL ) + widthE, row( heightE - 1 - yL ) );
}

// ================================================================ stored form

esm_OutStream& eim_FloatImage::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_Version( floatImageVersion ).write( outA );
    if( !outA.ascii() )
    {
        outA.write( widthE );
        outA.write( heightE );
        if( outA.writeBytes( data(), int64( size() ) * 4 ) != int64( size() ) * 4 )
            throw ert_Error( "esm_OutStream& eim_FloatImage::write( esm_OutStream& outA ) const:\ncould not write %i "
                             "pixels",
                             size() );
        return outA;
    }
    outA.write( "width = " );
    outA.write( widthE );
    outA.write( "\nheight = " );
    outA.write( heightE );
    outA.write( "\n" );
    for( int32 yL = 0; yL < heightE && widthE > 0; ++yL )
    {
        const float* rowL = row( yL );
        for( int32 xL = 0; xL < widthE; ++xL )
        {
            if( xL > 0 ) outA.write( ", " );
            outA.write( rowL[ xL ] );
        }
        outA.write( "\n" );
    }
    return outA;
}

esm_InStream& eim_FloatImage::read( esm_InStream& inA )
{
    const char* signatureL = "esm_InStream& eim_FloatImage::read( esm_InStream& inA )";
    ebs_Object::read( inA );
    readVersion( inA, classId() );
    const bool textL = inA.ascii();
    int32 widthL = 0, heightL = 0;
    if( textL ) inA.expect( "width =" );
    inA.read( widthL );
    if( textL ) inA.expect( "height =" );
    inA.read( heightL );
    // A text pixel takes at least one character, a binary one four bytes.
    eim_checkSize( inA, widthL, heightL, textL ? 8 : 32, signatureL );
    size( widthL, heightL );
    if( !textL )
    {
        if( inA.readRaw( data(), 4, size() ) != int64( size() ) * 4 ) inA.parseError( "%s:\nthe pixels end early", signatureL );
        return inA;
    }
    float* pixelsL = data();
    for( int32 iL = 0; iL < size(); ++iL )
    {
        if( iL % widthL > 0 ) inA.expect( "," );
        // A number read where none stands gives 0.
        inA.skipSpaceAndComments();
        const int64 atL = inA.tellg();
        inA.read( pixelsL[ iL ] );
        if( inA.tellg() == atL )
            inA.parseError( "%s:\npixel ( %i, %i ) is missing or unreadable", signatureL, iL % widthL, iL / widthL );
    }
    return inA;
}
