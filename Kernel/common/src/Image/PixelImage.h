#ifndef EIM_PIXEL_IMAGE_H
#define EIM_PIXEL_IMAGE_H

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Basic/Error.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"
#include "Basic/TypedArr.h"
#include "Basic/Version.h"
#include "Image/PixelFamily.h"
#include "Image/Resample.h"
#include "Image/SegmLCByteImage.h"

// The one implementation of the template images' operations over the
// family table (Image/PixelFamily.h): converting assignment, equality,
// pixel arithmetic, the copies with edge replication, rescaling by halving
// and bilinear resampling, rotation, mirrors and the stored form. An
// operation the table does not give a pixel type keeps the interface's
// default, which raises. Derived is the image class, which adds what is
// only its own.
//
// The stored form (version 1.00): the class header and version record, then
// text "width = ", "height = " and one line per row of pixels in their text
// form (separated by ", ", or each followed by a blank for integers);
// binary the int32 width and height, then the pixels' binary forms.
template< class Derived, class T, eim_ClassNumber IdA >
class eim_PixelImage : public eim_TmplImage< T >, public ebs_Class< Derived, IdA, eim_Image >
{
    using R = eim_PixelRules< T >;
    using Tmpl = eim_TmplImage< T >;

public:
    static constexpr const char* assignSignature = nullptr;
    static constexpr int32 storedVersion = 100;

    // ---- ebs_Object
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    void free() override { this->freePixels(); }

    // ---- eim_Image
    // Sized to the source, every pixel converted by the family table; a
    // kind the table does not list raises ert_Error "... attempt to copy an
    // unknown type".
    eim_Image& operator=( const eim_Image& imageA ) override;
    // The same image type, width and height, and every pixel equal by the
    // pixel type's equality.
    bool sameElements( const eim_Image& imageA ) const override;
    // Pixel by pixel with a converted source pixel; sizes first
    // (ert_RangeError "... sizes do not fit"), then the kind (ert_Error).
    eim_Image& operator+=( const eim_Image& imageA ) override;
    eim_Image& operator-=( const eim_Image& imageA ) override;
    eim_Image& operator*=( const eim_Image& imageA ) override;

    int32 width() const override { return this->widthE; }
    int32 height() const override { return this->heightE; }
    bool ownData() const override { return this->ownsData(); }
    bool exactSize() const override { return Tmpl::exactSize(); }
    int32 allocatedSize() const override { return this->capacity(); }
    int32 size() const override { return Tmpl::size(); }
    eim_ImageType imageType() const override { return R::imageType; }
    // Validated by eim_checkSize; the pixel values are not kept.
    void size( int32 widthA, int32 heightA ) override { Tmpl::size( widthA, heightA ); }
    void exactSize( bool exactA ) override { Tmpl::exactSize( exactA ); }

    // The section of the source (the kinds of copy) scaled to widthA x
    // heightA: halvings by pair averages while the section is at least twice
    // the target, then bilinear resampling. Returns the part of the source
    // covered (odd last columns and rows dropped by the halvings).
    ets_IntRect rescale( const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA, int32 heightA ) override;
    ets_IntRect rescale( const eim_Image& imageA, int32 widthA, int32 heightA ) override;

    // Sized to the section, then the positioned copy to (0, 0).
    void copy( const eim_Image& imageA, const ets_IntRect& sectionA ) override;
    void copy( int32 xA, int32 yA, const eim_Image& imageA ) override;
    void copy( const ets_Int2DVec& posA, const eim_Image& imageA ) override;
    // The section placed at (xA, yA), clipped to this image; source
    // positions outside the source take its nearest edge pixel. A source
    // without pixels copies nothing; a placement wholly beside this image
    // raises (the colour image only warns).
    void copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA ) override;
    void copy( const ets_Int2DVec& posA, const eim_Image& imageA, const ets_IntRect& sectionA ) override;
    using eim_Image::copy;

    // This image becomes the source (of its own kind) rotated by angleA
    // (radians) about the centre, the source repeated periodically beyond
    // its edges. The float image clamps the centre into the source; the
    // integer images raise ert_NotImplementedError for a centre outside.
    void rotate( const eim_Image& imageA, float angleA, int32 xA, int32 yA ) override;
    void rotate( const eim_Image& imageA, float angleA, const ets_Int2DVec& centerA ) override;

    void mirrorX() override;
    void mirrorY() override;

    // ---- the family's own operations
    // Sets every pixel.
    void fill( const T& valueA ) { std::fill( this->begin(), this->end(), valueA ); }

    using ebs_Class< Derived, IdA, eim_Image >::staticClassId;

protected:
    eim_PixelImage() = default;
    eim_PixelImage( const eim_PixelImage& imageA ) : ert_RefCounter(), Tmpl(), ebs_Class< Derived, IdA, eim_Image >()
    {
        operator=( static_cast< const eim_Image& >( imageA ) );
    }
    eim_PixelImage& operator=( const eim_PixelImage& imageA )
    {
        operator=( static_cast< const eim_Image& >( imageA ) );
        return *this;
    }
    ~eim_PixelImage() override = default;

    // A camera frame by its Y plane; the colour image has its own.
    void assignFrame( const eim_SegmLCByteImage& frameA ) { operator=( static_cast< const eim_Image& >( frameA.yImage() ) ); }

    // The image of the own class that rescale works in, kept between calls.
    Derived& scratch()
    {
        if( scratchE.isNull() || scratchE->imageType() != R::imageType ) ert_holdNew< Derived >( scratchE );
        return static_cast< Derived& >( *scratchE );
    }
    eim_ImagePtr scratchE;

private:
    template< uint32 KindsA, class Op >
    eim_Image& combine( const eim_Image& imageA, const char* operatorA, const char* verbA, Op opA );
    // Halves the scratch image in place along one axis while it is at least
    // twice the target; returns the source pixels dropped by odd sizes.
    static int64 halve( Derived& imageA, int32 targetA, bool widthA );

    // The taps of the bilinear resampling, kept between calls.
    ert_TmplArr< int32 > tapsE;
    ert_TmplArr< float > weightsE;
    ert_TmplArr< typename R::Blend > rowsE;
};

// ================================================================ helpers

// Whether a kind is in a set of kinds.
inline bool eim_inKinds( uint32 kindsA, int32 kindA )
{
    return kindA >= 0 && kindA < 32 && ( ( kindsA >> kindA ) & 1u ) != 0;
}

// Copies a widthA x heightA block whose top left corner is the source
// position (srcXA, srcYA) into dstA, each pixel through convertA; source
// rows and columns are clamped into the source (at least one pixel).
template< class S, class D, class Convert >
void eim_copyClamped( const S* srcA, int32 srcWidthA, int32 srcHeightA, int64 srcXA, int64 srcYA, int32 widthA,
                      int32 heightA, D* dstA, int32 dstStrideA, Convert convertA )
{
    // The columns that lie inside the source run as one plain loop.
    const int64 insideBeginL = std::clamp< int64 >( -srcXA, 0, widthA );
    const int64 insideEndL = std::clamp< int64 >( int64( srcWidthA ) - srcXA, insideBeginL, widthA );
    for( int32 yL = 0; yL < heightA; ++yL )
    {
        const S* rowL = srcA + std::clamp< int64 >( srcYA + yL, 0, srcHeightA - 1 ) * srcWidthA;
        D* dL = dstA + int64( yL ) * dstStrideA;
        const D leftL = convertA( rowL[ 0 ] ), rightL = convertA( rowL[ srcWidthA - 1 ] );
        for( int64 xL = 0; xL < insideBeginL; ++xL ) dL[ xL ] = leftL;
        const S* fromL = rowL + srcXA;
        for( int64 xL = insideBeginL; xL < insideEndL; ++xL ) dL[ xL ] = convertA( fromL[ xL ] );
        for( int64 xL = insideEndL; xL < widthA; ++xL ) dL[ xL ] = rightL;
    }
}

// The taps of one axis of the family's bilinear resampling from srcSizeA to
// dstSizeA pixels (both at least 1): output i blends source pixels i0A[ i ]
// and i0A[ i ] + 1 (clamped into the source, as i1A[ i ]) with the weight
// wA[ i ] of the second. The step is 1 / r with r = dst / src when
// shrinking, (src - 1) / (dst - 1) when enlarging, 1 when equal; positions
// run as float sums from 0. At the last pixel it is taken whole; a source of
// one pixel is only that pixel.
void eim_familyTaps( int32 srcSizeA, int32 dstSizeA, int32* i0A, int32* i1A, float* wA );

// ================================================================ assignment and equality

template< class Derived, class T, eim_ClassNumber IdA >
eim_Image& eim_PixelImage< Derived, T, IdA >::operator=( const eim_Image& imageA )
{
    if( &imageA == this ) return *this;
    const int32 kindL = imageA.imageType();
    if constexpr( ( R::assignKinds >> eim_SEGM_LC_BYTE_IMAGE ) & 1u )
    {
        if( kindL == eim_SEGM_LC_BYTE_IMAGE )
        {
            const eim_SegmLCByteImage* frameL = dynamic_cast< const eim_SegmLCByteImage* >( &imageA );
            if( frameL == nullptr )
                throw ert_InternalError( "eim_Image& %s::operator=( const eim_Image& imageA ):\nimage of class '%s' "
                                         "reports the camera frame's type",
                                         R::name, imageA.classId().name() );
            static_cast< Derived& >( *this ).assignFrame( *frameL );
            return *this;
        }
    }
    if( !eim_inKinds( R::assignKinds, kindL ) )
    {
        if constexpr( requires { R::assignRefused; } ) throw ert_Error( "%s", R::assignRefused );
        throw ert_Error( "eim_Image& %s::operator=( const eim_Image& imageA ): attempt to copy an %s type", R::name,
                         R::unknown );
    }
    size( imageA.width(), imageA.height() );
    T* pixelsL = this->data();
    const int32 nL = size();
    eim_visitPixels< R::assignKinds >( imageA, [ & ]( const auto* srcA ) {
        if constexpr( std::is_same_v< std::remove_cv_t< std::remove_pointer_t< decltype( srcA ) > >, T > )
            std::copy( srcA, srcA + nL, pixelsL );
        else
            for( int32 iL = 0; iL < nL; ++iL ) pixelsL[ iL ] = R::from( srcA[ iL ] );
    } );
    return *this;
}

template< class Derived, class T, eim_ClassNumber IdA >
bool eim_PixelImage< Derived, T, IdA >::sameElements( const eim_Image& imageA ) const
{
    if( !eim_Image::sameElements( imageA ) || imageA.width() != this->widthE || imageA.height() != this->heightE )
        return false;
    const T* otherL = eim_pixelsOf< T >( imageA ).data();
    const T* pixelsL = this->data();
    for( int32 iL = 0; iL < size(); ++iL )
        if( !R::equal( pixelsL[ iL ], otherL[ iL ] ) ) return false;
    return true;
}

// ================================================================ arithmetic

template< class Derived, class T, eim_ClassNumber IdA >
template< uint32 KindsA, class Op >
eim_Image& eim_PixelImage< Derived, T, IdA >::combine( const eim_Image& imageA, const char* operatorA,
                                                        const char* verbA, Op opA )
{
    if( imageA.width() != this->widthE || imageA.height() != this->heightE )
        throw ert_RangeError( "eim_Image& %s::operator%s( const eim_Image& imageA ): sizes do not fit", R::name,
                              operatorA );
    T* pixelsL = this->data();
    const int32 nL = size();
    const bool doneL = eim_visitPixels< KindsA >( imageA, [ & ]( const auto* srcA ) {
        for( int32 iL = 0; iL < nL; ++iL ) opA( pixelsL[ iL ], srcA[ iL ] );
    } );
    if( !doneL )
        throw ert_Error( "eim_Image& %s::operator%s( const eim_Image& imageA ): attempt to %s an %s type", R::name,
                         operatorA, verbA, R::unknown );
    return *this;
}

template< class Derived, class T, eim_ClassNumber IdA >
eim_Image& eim_PixelImage< Derived, T, IdA >::operator+=( const eim_Image& imageA )
{
    if constexpr( R::addKinds == 0 )
        return eim_Image::operator+=( imageA );
    else
        return combine< R::addKinds >( imageA, "+=", "add", []( T& pA, const auto& sA ) { R::add( pA, sA ); } );
}

template< class Derived, class T, eim_ClassNumber IdA >
eim_Image& eim_PixelImage< Derived, T, IdA >::operator-=( const eim_Image& imageA )
{
    if constexpr( R::subtractKinds == 0 )
        return eim_Image::operator-=( imageA );
    else
        return combine< R::subtractKinds >( imageA, "-=", "subtract",
                                             []( T& pA, const auto& sA ) { R::subtract( pA, sA ); } );
}

template< class Derived, class T, eim_ClassNumber IdA >
eim_Image& eim_PixelImage< Derived, T, IdA >::operator*=( const eim_Image& imageA )
{
    if constexpr( R::multiplyKinds == 0 )
        return eim_Image::operator*=( imageA );
    else
        return combine< R::multiplyKinds >( imageA, "*=", "multiply with",
                                             []( T& pA, const auto& sA ) { R::multiply( pA, sA ); } );
}

// ================================================================ copies

template< class Derived, class T, eim_ClassNumber IdA >
void eim_PixelImage< Derived, T, IdA >::copy( const eim_Image& imageA, const ets_IntRect& sectionA )
{
    if( &imageA == this ) throw ert_Error( "%s", R::copySelf );
    const int64 widthL = int64( sectionA.vecMaxE.xE ) - sectionA.vecMinE.xE;
    const int64 heightL = int64( sectionA.vecMaxE.yE ) - sectionA.vecMinE.yE;
    eim_checkSize( widthL, heightL, R::copySelf );
    size( int32( widthL ), int32( heightL ) );
    // Nothing is copied from an empty source: no earlier pixels stay.
    if( imageA.size() == 0 ) fill( T() );
    copy( 0, 0, imageA, sectionA );
}

template< class Derived, class T, eim_ClassNumber IdA >
void eim_PixelImage< Derived, T, IdA >::copy( int32 xA, int32 yA, const eim_Image& imageA )
{
    copy( xA, yA, imageA, ets_IntRect( 0, 0, imageA.width(), imageA.height() ) );
}

template< class Derived, class T, eim_ClassNumber IdA >
void eim_PixelImage< Derived, T, IdA >::copy( const ets_Int2DVec& posA, const eim_Image& imageA )
{
    copy( posA.xE, posA.yE, imageA );
}

template< class Derived, class T, eim_ClassNumber IdA >
void eim_PixelImage< Derived, T, IdA >::copy( const ets_Int2DVec& posA, const eim_Image& imageA,
                                              const ets_IntRect& sectionA )
{
    copy( posA.xE, posA.yE, imageA, sectionA );
}

template< class Derived, class T, eim_ClassNumber IdA >
void eim_PixelImage< Derived, T, IdA >::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA )
{
    if( imageA.size() == 0 ) return;
    if( &imageA == this ) throw ert_Error( "%s", R::copyAtSelf );
    const int64 widthL = int64( sectionA.vecMaxE.xE ) - sectionA.vecMinE.xE;
    const int64 heightL = int64( sectionA.vecMaxE.yE ) - sectionA.vecMinE.yE;
    const int64 lastXL = int64( xA ) + widthL - 1, lastYL = int64( yA ) + heightL - 1;
    const int32 wL = this->widthE, hL = this->heightE;
    if( ( xA < 0 && lastXL < 0 ) || ( xA > wL && lastXL > wL ) || ( yA < 0 && lastYL < 0 ) ||
        ( yA > hL && lastYL > hL ) )
    {
        if constexpr( R::copyMissWarns )
        {
            ert_warning( "%s", R::copyMisses );
            return;
        }
        else
        {
            throw ert_Error( "%s", R::copyMisses );
        }
    }
    const int64 x0L = std::max< int64 >( xA, 0 ), y0L = std::max< int64 >( yA, 0 );
    const int64 x1L = std::min< int64 >( lastXL + 1, wL ), y1L = std::min< int64 >( lastYL + 1, hL );
    const int32 srcWidthL = imageA.width(), srcHeightL = imageA.height();
    T* dstL = this->data();
    const bool doneL = eim_visitPixels< R::copyKinds >( imageA, [ & ]( const auto* srcA ) {
        if( x1L <= x0L || y1L <= y0L ) return;
        eim_copyClamped( srcA, srcWidthL, srcHeightL, x0L - xA + sectionA.vecMinE.xE, y0L - yA + sectionA.vecMinE.yE,
                         int32( x1L - x0L ), int32( y1L - y0L ), dstL + y0L * wL + x0L, wL,
                         []( const auto& pA ) { return T( R::from( pA ) ); } );
    } );
    if( !doneL ) throw ert_Error( "%s", R::copyUnknown );
}

// ================================================================ rescale

template< class Derived, class T, eim_ClassNumber IdA >
int64 eim_PixelImage< Derived, T, IdA >::halve( Derived& imageA, int32 targetA, bool widthA )
{
    int64 droppedL = 0;
    int32 wL = imageA.width(), hL = imageA.height();
    int32& nL = widthA ? wL : hL;
    if( targetA >= nL ) return 0;
    for( int32 roundL = 0; nL >= 2 * int64( targetA ); ++roundL )
    {
        if( nL & 1 ) droppedL += int64( 1 ) << roundL;
        // In place: every output pixel lies at or before the inputs still to
        // be read.
        T* pL = imageA.data();
        if( widthA )
        {
            const int32 outL = wL / 2;
            for( int32 yL = 0; yL < hL; ++yL )
            {
                const T* srcL = pL + int64( yL ) * wL;
                T* dstL = pL + int64( yL ) * outL;
                for( int32 xL = 0; xL < outL; ++xL ) dstL[ xL ] = R::halveWidth( srcL[ 2 * xL ], srcL[ 2 * xL + 1 ] );
            }
        }
        else
        {
            for( int32 yL = 0; yL < hL / 2; ++yL )
            {
                const T* r0L = pL + int64( 2 * yL ) * wL;
                const T* r1L = r0L + wL;
                T* dstL = pL + int64( yL ) * wL;
                for( int32 xL = 0; xL < wL; ++xL ) dstL[ xL ] = R::halveHeight( r0L[ xL ], r1L[ xL ] );
            }
        }
        nL /= 2;
        // A smaller size keeps the block and the averages in it.
        imageA.size( wL, hL );
    }
    return droppedL;
}

template< class Derived, class T, eim_ClassNumber IdA >
ets_IntRect eim_PixelImage< Derived, T, IdA >::rescale( const eim_Image& imageA, int32 widthA, int32 heightA )
{
    // A kind without rescale raises this form's own default.
    if constexpr( !R::rescales )
        return eim_Image::rescale( imageA, widthA, heightA );
    else
        return rescale( imageA, ets_IntRect( 0, 0, imageA.width(), imageA.height() ), widthA, heightA );
}

template< class Derived, class T, eim_ClassNumber IdA >
ets_IntRect eim_PixelImage< Derived, T, IdA >::rescale( const eim_Image& imageA, const ets_IntRect& sectionA,
                                                        int32 widthA, int32 heightA )
{
    if constexpr( !R::rescales )
    {
        return eim_Image::rescale( imageA, sectionA, widthA, heightA );
    }
    else
    {
        if constexpr( R::rescaleUnknown != nullptr )
            if( !eim_inKinds( R::rescaleKinds, imageA.imageType() ) ) throw ert_Error( "%s", R::rescaleUnknown );
        // A negative target would never end the halving.
        eim_checkSize( widthA, heightA, "ets_IntRect rescale( const eim_Image&, const ets_IntRect&, int32, int32 )" );
        if( sectionA.isEmpty() )
        {
            if constexpr( R::emptySectionFills )
            {
                size( widthA, heightA );
                fill( T() );
            }
            else
            {
                size( 0, 0 );
            }
            return sectionA;
        }
        if( widthA == 0 || heightA == 0 )
        {
            size( 0, 0 );
            return sectionA;
        }
        const int64 sectionWidthL = int64( sectionA.vecMaxE.xE ) - sectionA.vecMinE.xE;
        const int64 sectionHeightL = int64( sectionA.vecMaxE.yE ) - sectionA.vecMinE.yE;
        ets_IntRect resultL( sectionA );
        // A section inside another image of this kind that needs no halving
        // is read in place; everything else goes through the scratch image,
        // which the halvings work in.
        const T* srcL;
        int32 swL, shL, strideL;
        if( &imageA != this && imageA.imageType() == R::imageType && sectionWidthL > 0 && sectionHeightL > 0 &&
            sectionWidthL <= 2 * int64( widthA ) - 1 &&
            sectionHeightL <= 2 * int64( heightA ) - 1 && sectionA.vecMinE.xE >= 0 && sectionA.vecMinE.yE >= 0 &&
            sectionA.vecMaxE.xE <= imageA.width() && sectionA.vecMaxE.yE <= imageA.height() )
        {
            strideL = imageA.width();
            srcL = eim_pixelsOf< T >( imageA ).data() + int64( sectionA.vecMinE.yE ) * strideL + sectionA.vecMinE.xE;
            swL = int32( sectionWidthL );
            shL = int32( sectionHeightL );
        }
        else
        {
            Derived& workL = scratch();
            workL.copy( imageA, sectionA );
            resultL.vecMaxE.xE = int32( resultL.vecMaxE.xE - halve( workL, widthA, true ) );
            resultL.vecMaxE.yE = int32( resultL.vecMaxE.yE - halve( workL, heightA, false ) );
            srcL = workL.data();
            swL = strideL = workL.width();
            shL = workL.height();
        }
        if( swL == widthA && shL == heightA )
        {
            size( widthA, heightA );
            for( int32 yL = 0; yL < shL; ++yL ) std::copy( srcL + int64( yL ) * strideL, srcL + int64( yL ) * strideL + swL, this->row( yL ) );
            return resultL;
        }
        // Both axes' taps in one block each: columns first, then rows.
        tapsE.size( 2 * ( int64( widthA ) + heightA ) );
        weightsE.size( int64( widthA ) + heightA );
        int32* x0L = tapsE.data();
        int32* x1L = x0L + widthA;
        int32* y0L = x1L + widthA;
        int32* y1L = y0L + heightA;
        float* wxL = weightsE.data();
        float* wyL = wxL + widthA;
        eim_familyTaps( swL, widthA, x0L, x1L, wxL );
        eim_familyTaps( shL, heightA, y0L, y1L, wyL );
        size( widthA, heightA );
        // Two passes with the same operations as the whole formula: each
        // source row blended horizontally once (two rows kept), then the
        // rows blended per output row.
        using Blend = typename R::Blend;
        rowsE.size( 2 * int64( widthA ) );
        Blend* rowL[ 2 ] = { rowsE.data(), rowsE.data() + widthA };
        int32 cachedL[ 2 ] = { -1, -1 };
        auto blendRowL = [ & ]( int32 slotA, int32 sourceRowA ) {
            const T* sL = srcL + int64( sourceRowA ) * strideL;
            Blend* dL = rowL[ slotA ];
            R::horizontal( sL, swL, x0L, x1L, wxL, widthA, dL );
            cachedL[ slotA ] = sourceRowA;
        };
        for( int32 yL = 0; yL < heightA; ++yL )
        {
            const int32 r0L = y0L[ yL ], r1L = y1L[ yL ];
            int32 k0L = cachedL[ 0 ] == r0L ? 0 : ( cachedL[ 1 ] == r0L ? 1 : -1 );
            int32 k1L = cachedL[ 0 ] == r1L ? 0 : ( cachedL[ 1 ] == r1L ? 1 : -1 );
            if( k0L < 0 )
            {
                k0L = k1L == 0 ? 1 : 0;
                blendRowL( k0L, r0L );
            }
            if( k1L < 0 )
            {
                k1L = r1L == r0L ? k0L : 1 - k0L;
                if( k1L != k0L ) blendRowL( k1L, r1L );
            }
            R::vertical( rowL[ k0L ], rowL[ k1L ], wyL[ yL ], widthA, this->row( yL ) );
        }
        return resultL;
    }
}

// ================================================================ rotation

template< class Derived, class T, eim_ClassNumber IdA >
void eim_PixelImage< Derived, T, IdA >::rotate( const eim_Image& imageA, float angleA, const ets_Int2DVec& centerA )
{
    // A kind without rotation raises this form's own default.
    if constexpr( R::rotateSource == nullptr )
        eim_Image::rotate( imageA, angleA, centerA );
    else
        rotate( imageA, angleA, centerA.xE, centerA.yE );
}

template< class Derived, class T, eim_ClassNumber IdA >
void eim_PixelImage< Derived, T, IdA >::rotate( const eim_Image& imageA, float angleA, int32 xA, int32 yA )
{
    if constexpr( R::rotateSource == nullptr )
    {
        eim_Image::rotate( imageA, angleA, xA, yA );
    }
    else
    {
        if( imageA.imageType() != R::imageType ) throw ert_Error( "%s", R::rotateSource );
        const int32 wL = imageA.width(), hL = imageA.height();
        if constexpr( R::clampsCentre )
        {
            xA = std::max( 0, std::min( xA, wL - 1 ) );
            yA = std::max( 0, std::min( yA, hL - 1 ) );
        }
        else if( xA < 0 || xA > wL || yA < 0 || yA > hL )
        {
            throw ert_NotImplementedError( "rotate: rotation center not within image : not implemented " );
        }
        // A source without pixels has no period to wrap by.
        if( wL == 0 || hL == 0 )
        {
            size( wL, hL );
            return;
        }
        const T* srcL = eim_pixelsOf< T >( imageA ).data();
        Derived ownL;
        if( &imageA == this )
        {
            ownL = static_cast< const Derived& >( *this );
            srcL = ownL.data();
        }
        size( wL, hL );
        float cL = float( std::cos( double( angleA ) ) ), sL = float( std::sin( double( angleA ) ) );
        eim_snapQuarterTurn( angleA, cL, sL );
        const float cxL = float( xA ), cyL = float( yA );
        const float xBaseL = sL * cyL + ( 1.0f - cL ) * cxL;
        const float yBaseL = ( 1.0f - cL ) * cyL - sL * cxL;
        for( int32 yL = 0; yL < hL; ++yL )
        {
            const float xRowL = xBaseL - sL * float( yL );
            const float yRowL = yBaseL + cL * float( yL );
            T* dL = this->row( yL );
            for( int32 xL = 0; xL < wL; ++xL )
            {
                int32 ix0L, ix1L, iy0L, iy1L;
                float fxL, fyL;
                eim_periodicTaps( xRowL + cL * float( xL ), wL, ix0L, ix1L, fxL );
                eim_periodicTaps( yRowL + sL * float( xL ), hL, iy0L, iy1L, fyL );
                const T* r0L = srcL + int64( iy0L ) * wL;
                const T* r1L = srcL + int64( iy1L ) * wL;
                const float topL = fyL * ( fxL * float( r1L[ ix1L ] ) + ( 1.0f - fxL ) * float( r1L[ ix0L ] ) );
                const float bottomL = fxL * float( r0L[ ix1L ] ) + ( 1.0f - fxL ) * float( r0L[ ix0L ] );
                dL[ xL ] = R::fromRotation( topL, fyL, bottomL );
            }
        }
    }
}

// ================================================================ mirrors

template< class Derived, class T, eim_ClassNumber IdA >
void eim_PixelImage< Derived, T, IdA >::mirrorX()
{
    if constexpr( !R::mirrors )
        eim_Image::mirrorX();
    else if( size() > 0 )
        for( int32 yL = 0; yL < this->heightE; ++yL ) std::reverse( this->row( yL ), this->row( yL ) + this->widthE );
}

template< class Derived, class T, eim_ClassNumber IdA >
void eim_PixelImage< Derived, T, IdA >::mirrorY()
{
    if constexpr( !R::mirrors )
        eim_Image::mirrorY();
    else if( size() > 0 )
        for( int32 yL = 0; yL < this->heightE / 2; ++yL )
            std::swap_ranges( this->row( yL ), this->row( yL ) + this->widthE, this->row( this->heightE - 1 - yL ) );
}

// ================================================================ stored form

template< class Derived, class T, eim_ClassNumber IdA >
esm_OutStream& eim_PixelImage< Derived, T, IdA >::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, this->classId(), storedVersion );
    const int32 wL = this->widthE, hL = this->heightE;
    if( outA.ascii() )
    {
        outA.write( "width = " );
        outA.write( wL );
        outA.write( "\nheight = " );
        outA.write( hL );
        outA.write( "\n" );
        // Rows without pixels write nothing.
        for( int32 yL = 0; yL < hL && wL > 0; ++yL )
        {
            const T* rowL = this->row( yL );
            for( int32 xL = 0; xL < wL; ++xL )
            {
                if( xL > 0 && !R::trailingSeparator ) outA.write( R::separator );
                R::writeText( outA, rowL[ xL ] );
                if( R::trailingSeparator ) outA.write( R::separator );
            }
            outA.write( "\n" );
        }
        return outA;
    }
    outA.write( wL );
    outA.write( hL );
    if constexpr( R::storedBytes == int32( sizeof( T ) ) )
    {
        // Raw pixels: their scalar fields are 4, 2 or 1 bytes wide.
        constexpr int32 scalarL = std::is_arithmetic_v< T > ? int32( sizeof( T ) ) : ( R::storedBytes == 8 ? 4 : 1 );
        const int64 bytesL = int64( size() ) * R::storedBytes;
        if( outA.writeRaw( this->data(), scalarL, bytesL / scalarL ) != bytesL )
            throw ert_Error( "esm_OutStream& %s::write( esm_OutStream& outA ) const:\ncould not write %i pixels", R::name,
                             size() );
    }
    else
    {
        for( int32 iL = 0; iL < size(); ++iL ) this->data()[ iL ].write( outA );
    }
    return outA;
}

template< class Derived, class T, eim_ClassNumber IdA >
esm_InStream& eim_PixelImage< Derived, T, IdA >::read( esm_InStream& inA )
{
    const ebs_String signatureL = ebs_format( "esm_InStream& %s::read( esm_InStream& inA )", R::name );
    ebs_Object::read( inA );
    ebs_version( inA, this->classId(), storedVersion );
    const bool textL = inA.ascii();
    if( textL ) inA.expect( "width =" );
    const int32 widthL = esm_readSize( inA, "width", signatureL.cStr() );
    if( textL ) inA.expect( "height =" );
    const int32 heightL = esm_readSize( inA, "height", signatureL.cStr() );
    eim_checkSize( inA, widthL, heightL, 8 * int64( textL ? R::minTextBytes : R::storedBytes ), signatureL.cStr() );
    size( widthL, heightL );
    T* pixelsL = this->data();
    if( textL )
    {
        // Rows without pixels hold nothing to read.
        for( int32 yL = 0; yL < heightL && widthL > 0; ++yL )
        {
            T* rowL = this->row( yL );
            for( int32 xL = 0; xL < widthL; ++xL )
            {
                if( xL > 0 && !R::trailingSeparator ) inA.expect( "," );
                R::readText( inA, rowL[ xL ], signatureL.cStr() );
            }
        }
        return inA;
    }
    if constexpr( R::storedBytes == int32( sizeof( T ) ) )
    {
        constexpr int32 scalarL = std::is_arithmetic_v< T > ? int32( sizeof( T ) ) : ( R::storedBytes == 8 ? 4 : 1 );
        const int64 bytesL = int64( size() ) * R::storedBytes;
        if( inA.readRaw( pixelsL, scalarL, bytesL / scalarL ) != bytesL )
            inA.parseError( "%s:\nthe pixels end early", signatureL.cStr() );
    }
    else
    {
        for( int32 iL = 0; iL < size(); ++iL ) pixelsL[ iL ].read( inA );
    }
    return inA;
}

#endif
