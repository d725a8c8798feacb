/*
 * Lets image code written once for a pixel type T look up at compile time which source kinds it
 * accepts and how their pixels are combined. eim_visitPixels turns the run-time kind of a source
 * into a typed pixel pointer, and the functor it calls can then use the overloads of
 * eim_PixelRules< T > that fit that pixel type. A kind set and the overloads behind it belong
 * together: a kind added to a set needs a matching conversion. The rules hold constants and static
 * functions only, so there is no state to set up or share.
 */
#ifndef EIM_PIXEL_FAMILY_H
#define EIM_PIXEL_FAMILY_H

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "Basic/TypedArr.h"
#include "Basic/ValueTypes.h"
#include "Image/FamilyKernels.h"
#include "Image/Image.h"

// The family table of the template images: for each pixel type, which image
// kinds each operation takes, how a pixel of another kind becomes one of
// this type, and the arithmetic, halving, blending and equality of the
// type. eim_PixelImage (Image/PixelImage.h) is the one implementation of the
// operations over these rules; the image classes only add what is theirs.

// ---------------------------------------------------------------- conversions

// Truncation toward zero into int32, saturated at both ends; NaN gives 0.
inline int32 eim_truncateToInt32( double valueA )
{
    // NaN is the one value that differs from itself. It has to be caught first, because both range
    // tests below are false for it and the cast of a NaN is undefined.
    if( !( valueA == valueA ) ) return 0;
    // A double holds both int32 limits exactly, so after these two tests the cast sees only values
    // that fit. 2147483647.5 saturates to the maximum, while -2.7 reaches the cast and becomes -2.
    if( valueA >= 2147483647.0 ) return INT32_MAX;
    if( valueA <= -2147483648.0 ) return INT32_MIN;
    return int32( valueA );
}

// The int16 with the same value modulo 65536.
inline int16 eim_low16( int32 valueA )
{
    // Going through unsigned types drops the high bits: 40000 becomes -25536 and 65541 becomes 5.
    return int16( uint16( uint32( valueA ) ) );
}

// Two's-complement sums and products of int32 that wrap instead of
// overflowing.
inline int32 eim_wrapAdd( int32 aA, int32 bA )
{
    // Signed overflow is undefined in C++, unsigned arithmetic is not, hence the casts. INT32_MAX
    // + 1 gives INT32_MIN.
    return int32( uint32( aA ) + uint32( bA ) );
}
inline int32 eim_wrapSubtract( int32 aA, int32 bA )
{
    return int32( uint32( aA ) - uint32( bA ) );
}
inline int32 eim_wrapMultiply( int32 aA, int32 bA )
{
    // Keeps the low 32 bits of the product, so 65536 x 65536 gives 0.
    return int32( uint32( aA ) * uint32( bA ) );
}

inline uint8 eim_saturateByte( int32 valueA )
{
    // The colour rules pass sums and differences of two bytes, which lie in -255 .. 510, so the
    // argument must be wider than a byte for the clamp to see the excess.
    return uint8( valueA < 0 ? 0 : ( valueA > 255 ? 255 : valueA ) );
}

// The set of image kinds an operation takes, one bit per plain kind.
template< class... Kinds >
constexpr uint32 eim_kinds( Kinds... kindsA )
{
    // Each kind is a shift count and must stay below 32, which rules out the pyramid, stereo and
    // sequence flags. Kinds 1, 2 and 10 give 2 + 4 + 1024 = 1030; an empty list gives 0.
    return ( 0u | ... | ( 1u << uint32( kindsA ) ) );
}

// Calls fnA with the pixel array of imageA when its kind is in KindsA, and
// tells whether it did. Only the kinds of the set are instantiated.
template< uint32 KindsA, class Fn >
bool eim_visitPixels( const eim_Image& imageA, Fn&& fnA )
{
// The test is an if constexpr so that fnA is not instantiated for pixel types outside the set.
// With a plain if, a functor calling Rules::from would have to compile for them too, for instance
// for a complex pixel in the int32 rules, which have no such conversion.
#define EIM_VISIT_KIND( kindA, PixelA )                                        \
    case kindA:                                                                \
        if constexpr( ( KindsA >> kindA ) & 1u )                               \
        {                                                                      \
            fnA( eim_pixelsOf< PixelA >( imageA ).data() );                   \
            return true;                                                       \
        }                                                                      \
        break;
    // Kinds 7 and 9 have no case here, so they give false even when their bit is set, as it is for
    // 9 in the int16 and colour assignKinds; such sources have to be handled apart from this
    // visit. A kind combined with a pyramid, stereo or sequence flag matches no case either.
    switch( imageA.imageType() )
    {
        EIM_VISIT_KIND( eim_BYTE_IMAGE, uint8 )
        EIM_VISIT_KIND( eim_FLOAT_IMAGE, float )
        EIM_VISIT_KIND( eim_COMPLEX_IMAGE, ebs_Complex )
        EIM_VISIT_KIND( eim_ABS_PHASE_IMAGE, ebs_AbsPhase )
        EIM_VISIT_KIND( eim_RGB_BYTE_IMAGE, ebs_RGBByte )
        EIM_VISIT_KIND( eim_INT_IMAGE, int32 )
        EIM_VISIT_KIND( eim_SHORT_IMAGE, int16 )
        default: break;
    }
#undef EIM_VISIT_KIND
    // fnA has not been called at this point. The functor receives only a pointer, so it must know
    // the number of pixels itself.
    return false;
}

// ---------------------------------------------------------------- the rules

template< class T >
struct eim_PixelRules;

// The bilinear blend of real pixels in two passes, with the operations of
// the whole formula (tx S11 + (1 - tx) S10) ty + (tx S01 + (1 - tx) S00)
// (1 - ty): each source row blended horizontally in float, then two such
// rows per output row; Rules::fromBlend makes the pixel.
template< class Rules, class T >
struct eim_RealBlend
{
    using Blend = float;
    // One source row of rowWidthA pixels into widthA blends by the taps.
    static void horizontal( const T* rowA, int32 rowWidthA, const int32* x0A, const int32* x1A, const float* wA,
                            int32 widthA, float* dstA )
    {
        // wA is the weight of the pixel at x1A and 1 - wA that of the pixel at x0A: pixels 10 and
        // 20 with weight 0.25 give 0.25 x 20 + 0.75 x 10 = 12.5. Both indices must lie inside the
        // source row.
        if constexpr( std::is_same_v< T, float > )
            eim_blendFloatTaps( rowA, rowWidthA, x0A, x1A, wA, widthA, dstA );
        else
        {
            (void)rowWidthA;
            // The tap indices are not checked against the row width here, which only the float
            // kernel is given.
            for( int32 iL = 0; iL < widthA; ++iL )
                dstA[ iL ] = wA[ iL ] * float( rowA[ x1A[ iL ] ] ) + ( 1.0f - wA[ iL ] ) * float( rowA[ x0A[ iL ] ] );
        }
    }
    static void vertical( const float* upperA, const float* lowerA, float tyA, int32 widthA, T* dstA )
    {
        // tyA is the weight of the lower row. The inputs are still unrounded floats, so integer
        // pixels lose their fraction once, in fromBlend: 10 above 20 with tyA = 0.25 gives 12.5,
        // stored as 12.
        if constexpr( std::is_same_v< T, float > )
            eim_blendFloatRows( upperA, lowerA, tyA, widthA, dstA );
        else
            for( int32 iL = 0; iL < widthA; ++iL )
                dstA[ iL ] = Rules::fromBlend( lowerA[ iL ] * tyA + upperA[ iL ] * ( 1.0f - tyA ) );
    }
};

// What every numeric rule set shares: the stored form's text and binary
// element forms for plain numbers.
template< class T >
struct eim_NumberStore
{
    // 4 for float and int32, 2 for int16.
    static constexpr int32 storedBytes = int32( sizeof( T ) );
    template< class Out >
    static void writeText( Out& outA, T valueA )
    {
        outA.write( valueA );
    }
    // A number read where none stands would give 0: a pixel missing at the
    // end of a stream that cannot tell its length is an error, as the size
    // check makes it for the others.
    template< class In >
    static void readText( In& inA, T& valueA, const char* signatureA )
    {
        // Blanks and comments are skipped before the position is taken. Otherwise moving over them
        // could look like progress and hide that no number followed.
        inA.skipSpaceAndComments();
        const int64 atL = inA.tellg();
        inA.read( valueA );
        // An unchanged position means that the read consumed nothing, which tells a missing pixel
        // from one whose value really is 0.
        if( inA.tellg() == atL ) inA.parseError( "%s:\na pixel is missing or unreadable", signatureA );
    }
};

// Rules for float pixels: plain float arithmetic with no saturation or rounding to whole numbers.
// Complex-valued sources take part with their magnitude.
template<>
struct eim_PixelRules< float > : eim_NumberStore< float >, eim_RealBlend< eim_PixelRules< float >, float >
{
    static constexpr eim_ImageType imageType = eim_FLOAT_IMAGE;
    static constexpr const char* name = "eim_FloatImage";
    static constexpr const char* unknown = "unknown";
    // The float image's own text, not the family's pattern.
    static constexpr const char* assignRefused =
        "eim_FloatImage::operator=( const eim_Image& ): attempt to copy an unknown type";
    // The numbers are eim_ImageType values: byte, float, complex, amplitude/phase and int32. Each
    // has its own from overload below.
    static constexpr uint32 assignKinds = eim_kinds( 1, 2, 3, 4, 10 );
    static constexpr uint32 addKinds = assignKinds, subtractKinds = assignKinds, multiplyKinds = assignKinds;
    // Narrower than the assignment set: int32 sources can be assigned but not copied as a section.
    static constexpr uint32 copyKinds = eim_kinds( 1, 2, 3, 4 );
    static constexpr const char* copySelf =
        "eim_FloatImage::copy( const eim_Image&, const ets_IntRect& ): destination and source is the same image";
    static constexpr const char* copyAtSelf =
        "eim_FloatImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): destination and source is the "
        "same image";
    static constexpr const char* copyMisses =
        "eim_FloatImage::copy( int32, int32, const eim_Image& ): no section shared by destination and source rectangle";
    static constexpr const char* copyUnknown =
        "eim_FloatImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown";
    static constexpr bool copyMissWarns = false;
    static constexpr bool mirrors = true;
    static constexpr bool rescales = true;
    static constexpr const char* rescaleUnknown = nullptr;
    static constexpr bool emptySectionFills = true;
    static constexpr const char* rotateSource = "rotate: only eim_FloatImage allowed as first argument";
    static constexpr bool clampsCentre = true;
    static constexpr const char* separator = ", ";
    static constexpr bool trailingSeparator = false;
    static constexpr int32 minTextBytes = 1;

    static float from( uint8 vA ) { return vA; }
    static float from( float vA ) { return vA; }
    // The magnitude is never negative, so a complex pixel of -3 + 0i arrives as 3.
    static float from( const ebs_Complex& cA ) { return cA.abs(); }
    static float from( const ebs_AbsPhase& pA ) { return pA.amplitudeE; }
    // A float has 24 significant bits, so larger integers may be rounded: 16777217 becomes
    // 16777216.
    static float from( int32 vA ) { return float( vA ); }
    // The operand is converted first, so adding the complex pixel 3 + 4i adds 5. Subtraction and
    // multiplication go the same way.
    template< class S >
    static void add( float& pA, const S& sA ) { pA += from( sA ); }
    template< class S >
    static void subtract( float& pA, const S& sA ) { pA -= from( sA ); }
    template< class S >
    static void multiply( float& pA, const S& sA ) { pA *= from( sA ); }
    // Exact comparison, without the ebs_floatEqual used for complex values: a NaN pixel is unequal
    // even to itself, and 0 equals -0.
    static bool equal( float aA, float bA ) { return aA == bA; }

    // Halving first in width and then in height gives the mean of a 2 x 2 block: rows 1, 3 and 5,
    // 7 give 2 and 6, then 4.
    static float halveWidth( float aA, float bA ) { return ( aA + bA ) * 0.5f; }
    static float halveHeight( float aA, float bA ) { return ( aA + bA ) * 0.5f; }
    static float fromBlend( float vA ) { return vA; }
    // fy (fx S11 + (1 - fx) S10) is topA, fx S01 + (1 - fx) S00 is bottomA.
    static float fromRotation( float topA, float fyA, float bottomA ) { return topA + ( 1.0f - fyA ) * bottomA; }
};

// Rules for int32 pixels. Fractions are cut toward zero wherever a float is turned into a pixel,
// and integer sums and products wrap.
template<>
struct eim_PixelRules< int32 > : eim_NumberStore< int32 >, eim_RealBlend< eim_PixelRules< int32 >, int32 >
{
    static constexpr eim_ImageType imageType = eim_INT_IMAGE;
    static constexpr const char* name = "eim_IntImage";
    static constexpr const char* unknown = "unknown";
    // Complex-valued kinds are left out, and there is no from overload for them.
    static constexpr uint32 assignKinds = eim_kinds( 1, 2, 10 );
    static constexpr uint32 addKinds = assignKinds, subtractKinds = assignKinds, multiplyKinds = assignKinds;
    static constexpr uint32 copyKinds = assignKinds;
    static constexpr const char* copySelf =
        "eim_IntImage::copy( const eim_Image&, const ets_IntRect& ): destination and source is the same image";
    static constexpr const char* copyAtSelf =
        "eim_IntImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): destination and source is the "
        "same image";
    static constexpr const char* copyMisses =
        "eim_IntImage::copy( int32, int32, const eim_Image& ): no section shared by destination and source rectangle";
    static constexpr const char* copyUnknown =
        "eim_IntImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown";
    static constexpr bool copyMissWarns = false;
    static constexpr bool mirrors = true;
    static constexpr bool rescales = true;
    static constexpr const char* rescaleUnknown = nullptr;
    static constexpr bool emptySectionFills = true;
    static constexpr const char* rotateSource = "rotate: only eim_IntImage allowed as first argument";
    static constexpr bool clampsCentre = false;
    static constexpr const char* separator = " ";
    static constexpr bool trailingSeparator = true;
    static constexpr int32 minTextBytes = 1;

    static int32 from( uint8 vA ) { return vA; }
    // -2.7 gives -2 and 3e9 gives 2147483647.
    static int32 from( float vA ) { return eim_truncateToInt32( vA ); }
    static int32 from( int32 vA ) { return vA; }
    // A float operand loses its fraction before the sum, so 5 + 2.9 gives 7; a NaN operand adds 0.
    template< class S >
    static void add( int32& pA, const S& sA ) { pA = eim_wrapAdd( pA, from( sA ) ); }
    template< class S >
    static void subtract( int32& pA, const S& sA ) { pA = eim_wrapSubtract( pA, from( sA ) ); }
    // Serves byte and int32 factors. For a float factor the overload below wins, since a
    // non-template function is preferred on an equal match. Through this template 10 x 0.5 would
    // become 10 x 0 = 0; the overload gives 5.
    template< class S >
    static void multiply( int32& pA, const S& sA ) { pA = eim_wrapMultiply( pA, from( sA ) ); }
    // A float factor: the product in float, then truncated.
    static void multiply( int32& pA, float fA ) { pA = eim_truncateToInt32( float( pA ) * fA ); }
    static bool equal( int32 aA, int32 bA ) { return aA == bA; }

    // Integer division cuts toward zero, so the pair -1, -2 gives -1, and 1, 2 gives 1.
    static int32 halveWidth( int32 aA, int32 bA ) { return eim_wrapAdd( aA, bA ) / 2; }
    // The sum passes through float, so for large values the result can differ from halveWidth: a
    // sum of 16777219 is rounded to 16777220 and gives 8388610, where halveWidth gives 8388609.
    // The two are not interchangeable.
    static int32 halveHeight( int32 aA, int32 bA ) { return eim_truncateToInt32( float( eim_wrapAdd( aA, bA ) ) / 2.0f ); }
    static int32 fromBlend( float vA ) { return eim_truncateToInt32( vA ); }
    // topA already carries the weight fyA, bottomA does not yet carry 1 - fyA. With topA = 5, fyA
    // = 0.25 and bottomA = 8 the result is 5 + 0.75 x 8 = 11. The last step runs in double before
    // the single truncation.
    static int32 fromRotation( float topA, float fyA, float bottomA )
    {
        return eim_truncateToInt32( double( topA ) + ( 1.0 - double( fyA ) ) * double( bottomA ) );
    }
};

// Rules for int16 pixels. Results are formed in int32 and cut to their low 16 bits at the end, so
// an excess wraps instead of stopping at the int16 limits.
template<>
struct eim_PixelRules< int16 > : eim_NumberStore< int16 >, eim_RealBlend< eim_PixelRules< int16 >, int16 >
{
    static constexpr eim_ImageType imageType = eim_SHORT_IMAGE;
    static constexpr const char* name = "eim_ShortImage";
    static constexpr const char* unknown = "unknown";
    // The camera frame (9) gives its Y plane.
    static constexpr uint32 assignKinds = eim_kinds( 1, 2, 3, 6, 9, 10, 11 );
    // Smaller than the assignment set: complex, colour and camera sources can be assigned but not
    // used in arithmetic, and operand has no overload for them.
    static constexpr uint32 addKinds = eim_kinds( 1, 2, 10, 11 );
    static constexpr uint32 subtractKinds = addKinds, multiplyKinds = addKinds;
    // int32 sources are missing here although assignment and arithmetic take them.
    static constexpr uint32 copyKinds = eim_kinds( 1, 2, 11 );
    static constexpr const char* copySelf =
        "eim_ShortImage::copy( const eim_Image&, const ets_IntRect& ): destination and source is the same image";
    static constexpr const char* copyAtSelf =
        "void eim_ShortImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA ): "
        "destination and source is the same image";
    static constexpr const char* copyMisses =
        "void eim_ShortImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA ): no "
        "section shared by destination and source rectangle";
    static constexpr const char* copyUnknown =
        "void eim_ShortImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA ): source "
        "image type unknown";
    static constexpr bool copyMissWarns = false;
    static constexpr bool mirrors = true;
    static constexpr bool rescales = true;
    static constexpr const char* rescaleUnknown = nullptr;
    static constexpr bool emptySectionFills = true;
    static constexpr const char* rotateSource = "rotate: only eim_ShortImage allowed as first argument";
    static constexpr bool clampsCentre = false;
    static constexpr const char* separator = " ";
    static constexpr bool trailingSeparator = true;
    static constexpr int32 minTextBytes = 1;

    static int16 from( uint8 vA ) { return vA; }
    // Saturation applies at the int32 limits, not the int16 ones: 40000.7 gives 40000 and then
    // -25536, while 3e9 saturates to INT32_MAX, whose low 16 bits read as -1.
    static int16 from( float vA ) { return eim_low16( eim_truncateToInt32( vA ) ); }
    // The magnitude, as the import over -32767 .. 32767 gives it (scale 1).
    static int16 from( const ebs_Complex& cA ) { return eim_low16( eim_truncateToInt32( cA.abs() ) ); }
    static int16 from( const ebs_RGBByte& pA ) { return eim_luminance( pA.rE, pA.gE, pA.bE ); }
    static int16 from( int32 vA ) { return eim_low16( vA ); }
    static int16 from( int16 vA ) { return vA; }
    // The arithmetic runs in int32 and keeps the low 16 bits.
    static int32 operand( uint8 vA ) { return vA; }
    // Kept at int32 width, unlike from, so that the cut to 16 bits happens once, after the
    // operation.
    static int32 operand( float vA ) { return eim_truncateToInt32( vA ); }
    static int32 operand( int32 vA ) { return vA; }
    static int32 operand( int16 vA ) { return vA; }
    // 32767 + 1 gives 32768 in int32, stored as -32768.
    template< class S >
    static void add( int16& pA, const S& sA ) { pA = eim_low16( eim_wrapAdd( pA, operand( sA ) ) ); }
    template< class S >
    static void subtract( int16& pA, const S& sA ) { pA = eim_low16( eim_wrapSubtract( pA, operand( sA ) ) ); }
    template< class S >
    static void multiply( int16& pA, const S& sA ) { pA = eim_low16( eim_wrapMultiply( pA, operand( sA ) ) ); }
    // Chosen over the template for a float factor, which keeps its fraction: 1000 x 0.5 gives 500,
    // where operand would turn 0.5 into 0. The product may still wrap, as 30000 x 2 = 60000 is
    // stored as -5536.
    static void multiply( int16& pA, float fA ) { pA = eim_low16( eim_truncateToInt32( float( pA ) * fA ) ); }
    static bool equal( int16 aA, int16 bA ) { return aA == bA; }

    // Halves round toward plus infinity (arithmetic shift of the sum + 1).
    static int16 halveWidth( int16 aA, int16 bA ) { return int16( ( int32( aA ) + bA + 1 ) >> 1 ); }
    // Rounding up in both directions adds up: a 2 x 2 block with rows 0, 1 and 0, 0 gives 1 and 0
    // in width, then 1 in height, although its mean is 0.25. The pair -3, -4 gives -3.
    static int16 halveHeight( int16 aA, int16 bA ) { return halveWidth( aA, bA ); }
    static int16 fromBlend( float vA ) { return eim_low16( eim_truncateToInt32( vA ) ); }
    static int16 fromRotation( float topA, float fyA, float bottomA )
    {
        // Shares the double arithmetic of the int32 rule, then wraps its saturated result to 16
        // bits.
        return eim_low16( eim_PixelRules< int32 >::fromRotation( topA, fyA, bottomA ) );
    }
};

// The complex product of two values, from the old values, in float.
inline ebs_Complex eim_complexProduct( const ebs_Complex& aA, const ebs_Complex& bA )
{
    // Both parts are computed before a new value is returned, so a caller may assign the result to
    // one of the factors. (1 + 2i)(3 + 4i) gives (3 - 8) + (6 + 4)i = -5 + 10i.
    return ebs_Complex( aA.reE * bA.reE - aA.imE * bA.imE, aA.imE * bA.reE + aA.reE * bA.imE );
}

// The stored form of the two pixel types of complex values: their own text
// and binary forms.
template< class T >
struct eim_ValueStore
{
    // Same signatures as in eim_NumberStore, so that callers can treat both stores alike.
    template< class Out >
    static void writeText( Out& outA, const T& valueA )
    {
        valueA.write( outA );
    }
    // The signature text is unused here; what happens on bad input is left to the pixel type's own
    // read.
    template< class In >
    static void readText( In& inA, T& valueA, const char* )
    {
        valueA.read( inA );
    }
};

// No rescale, rotation or mirrors for complex pixels.
struct eim_ComplexFamilyRules
{
    using Blend = uint8;
    static constexpr const char* unknown = "unknown";
    static constexpr uint32 assignKinds = eim_kinds( 1, 2, 3, 4 );
    static constexpr uint32 copyKinds = assignKinds;
    static constexpr bool copyMissWarns = false;
    // Neither rule set built on this base defines halving or blend functions, so switching this on
    // would need them first.
    static constexpr bool rescales = false;
    static constexpr const char* rotateSource = nullptr;
    static constexpr const char* separator = ", ";
    static constexpr bool trailingSeparator = false;
};

// Rules for complex pixels in real and imaginary parts. Real sources count as complex values with
// a zero imaginary part, and the overloads for them avoid touching that part where they can.
template<>
struct eim_PixelRules< ebs_Complex > : eim_ValueStore< ebs_Complex >, eim_ComplexFamilyRules
{
    static constexpr eim_ImageType imageType = eim_COMPLEX_IMAGE;
    static constexpr const char* name = "eim_ComplexImage";
    // Float sources can be subtracted and multiplied but are not in the set for addition.
    static constexpr uint32 addKinds = eim_kinds( 1, 3, 4 );
    static constexpr uint32 subtractKinds = eim_kinds( 1, 2, 3, 4 ), multiplyKinds = subtractKinds;
    static constexpr const char* copySelf =
        "void eim_ComplexImage::copy( const eim_Image&, const ets_IntRect& ): destination and source is the same image";
    static constexpr const char* copyAtSelf =
        "void eim_ComplexImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): destination and source "
        "is the same image";
    static constexpr const char* copyMisses =
        "void eim_ComplexImage::copy( int32, int32, const eim_Image& ): no section shared by destination and source "
        "rectangle";
    static constexpr const char* copyUnknown =
        "void eim_ComplexImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown";
    static constexpr bool mirrors = false;
    static constexpr int32 storedBytes = 8;
    // "(0+i0)"
    static constexpr int32 minTextBytes = 6;

    // The value goes into the real part with its sign, unlike the conversion to amplitude/phase
    // below, which drops it.
    static ebs_Complex from( uint8 vA ) { return ebs_Complex( vA, 0.0f ); }
    static ebs_Complex from( float vA ) { return ebs_Complex( vA, 0.0f ); }
    static ebs_Complex from( const ebs_Complex& cA ) { return cA; }
    static ebs_Complex from( const ebs_AbsPhase& pA ) { return ebs_Complex( pA ); }
    template< class S >
    static void add( ebs_Complex& pA, const S& sA )
    {
        const ebs_Complex cL = from( sA );
        pA.reE += cL.reE;
        pA.imE += cL.imE;
    }
    // A byte only changes the real part.
    static void add( ebs_Complex& pA, uint8 vA ) { pA.reE += float( vA ); }
    template< class S >
    static void subtract( ebs_Complex& pA, const S& sA )
    {
        const ebs_Complex cL = from( sA );
        pA.reE -= cL.reE;
        pA.imE -= cL.imE;
    }
    static void subtract( ebs_Complex& pA, uint8 vA ) { pA.reE -= float( vA ); }
    // Preferred over the template for float sources, so the imaginary part is left as it is.
    static void subtract( ebs_Complex& pA, float vA ) { pA.reE -= vA; }
    // Takes the full complex product, for byte factors too, which arrive here as v + 0i.
    // eim_complexProduct reads both old parts of pA before the assignment replaces them.
    template< class S >
    static void multiply( ebs_Complex& pA, const S& sA ) { pA = eim_complexProduct( pA, from( sA ) ); }
    // A real factor scales both parts, so 3 + 4i times -2 gives -6 - 8i.
    static void multiply( ebs_Complex& pA, float fA )
    {
        pA.reE *= fA;
        pA.imE *= fA;
    }
    // Both parts must agree, each judged by ebs_floatEqual and not by ==.
    static bool equal( const ebs_Complex& aA, const ebs_Complex& bA )
    {
        return ebs_floatEqual( aA.reE, bA.reE ) && ebs_floatEqual( aA.imE, bA.imE );
    }
};

// Rules for pixels held as amplitude and phase. This form suits multiplication, the only
// arithmetic defined here.
template<>
struct eim_PixelRules< ebs_AbsPhase > : eim_ValueStore< ebs_AbsPhase >, eim_ComplexFamilyRules
{
    static constexpr eim_ImageType imageType = eim_ABS_PHASE_IMAGE;
    static constexpr const char* name = "eim_AbsPhaseImage";
    // With no bit set, eim_visitPixels gives false for every source, and no add or subtract
    // function is needed.
    static constexpr uint32 addKinds = 0, subtractKinds = 0;
    static constexpr uint32 multiplyKinds = eim_kinds( 1, 2, 3, 4 );
    static constexpr const char* copySelf =
        "copy( const eim_Image&, const ets_IntRect& ): destination and source is the same image";
    static constexpr const char* copyAtSelf =
        "eim_AbsPhaseImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): destination and source is "
        "the same image";
    static constexpr const char* copyMisses =
        "eim_AbsPhaseImage::copy( int32, int32, const eim_Image& ): no section shared by destination and source "
        "rectangle";
    static constexpr const char* copyUnknown =
        "eim_AbsPhaseImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown";
    // Set in each rule set and not in the shared base, because this kind mirrors while
    // eim_ComplexImage does not.
    static constexpr bool mirrors = true;
    // A float amplitude and an int16 phase.
    static constexpr int32 storedBytes = 6;
    // "0exp(0PIi)"
    static constexpr int32 minTextBytes = 6;

    static ebs_AbsPhase from( uint8 vA ) { return ebs_AbsPhase( vA, ebs_Phase() ); }
    // The amplitude is kept non-negative, and the sign is dropped instead of being turned into a
    // phase: -3 and 3 give the same pixel.
    static ebs_AbsPhase from( float vA ) { return ebs_AbsPhase( std::fabs( vA ), ebs_Phase() ); }
    static ebs_AbsPhase from( const ebs_Complex& cA ) { return ebs_AbsPhase( cA.abs(), ebs_Phase( cA ) ); }
    static ebs_AbsPhase from( const ebs_AbsPhase& pA ) { return pA; }
    // Amplitudes multiply, phases add (wrapping a full turn); a real factor
    // leaves the phase, whatever its sign.
    template< class S >
    static void multiply( ebs_AbsPhase& pA, const S& sA )
    {
        // The factor is first brought to amplitude and phase. An amplitude of 2 times the complex
        // value 3 + 4i gives 2 x 5 = 10, with the phase of 3 + 4i added.
        const ebs_AbsPhase qL = from( sA );
        pA.amplitudeE *= qL.amplitudeE;
        pA.phaseE += qL.phaseE;
    }
    static bool equal( const ebs_AbsPhase& aA, const ebs_AbsPhase& bA )
    {
        // The difference is taken as a phase and only then read as a number, so that two phases on
        // either side of the wrap count as close. Differences up to 9 units either way pass.
        // Equality is therefore not transitive: phases 0 and 9 match, 9 and 18 match, 0 and 18 do
        // not.
        const int32 differenceL = ( aA.phaseE - bA.phaseE ).value();
        return ebs_floatEqual( aA.amplitudeE, bA.amplitudeE ) && differenceL >= -9 && differenceL <= 9;
    }
};

// Rules for colour pixels of three bytes. They bring their own blend, which works on bytes
// throughout, in place of the float passes of eim_RealBlend, and they clamp sums and differences
// where the integer rules wrap.
template<>
struct eim_PixelRules< ebs_RGBByte > : eim_ValueStore< ebs_RGBByte >
{
    static constexpr eim_ImageType imageType = eim_RGB_BYTE_IMAGE;
    static constexpr const char* name = "eim_RGBByteImage";
    static constexpr const char* unknown = "unhandled";
    // The camera frame (9) by its colours.
    static constexpr uint32 assignKinds = eim_kinds( 1, 6, 9 );
    static constexpr uint32 addKinds = eim_kinds( 6 ), subtractKinds = addKinds;
    // Colour pixels have no multiply function, so this set has to stay empty until one exists.
    static constexpr uint32 multiplyKinds = 0;
    static constexpr uint32 copyKinds = eim_kinds( 6 );
    static constexpr const char* copySelf =
        "eim_RGBByteImage::copy( const eim_Image&, const ets_IntRect& ): destination and source is the same image";
    static constexpr const char* copyAtSelf =
        "eim_RGBByteImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): destination and source is "
        "the same image";
    static constexpr const char* copyMisses =
        "eim_RGBByteImage::copy( int32, int32, const eim_Image& ): no section shared by destination and source "
        "rectangle";
    static constexpr const char* copyUnknown =
        "eim_RGBByteImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown";
    // A block beside the image is only a warning.
    static constexpr bool copyMissWarns = true;
    static constexpr bool mirrors = true;
    // Rescale: colour sources only; an empty section gives an empty image;
    // byte halving; the blend in two stages of bytes.
    static constexpr bool rescales = true;
    // eim_visitPixels has no case for kind 7, so a source of that kind cannot be reached through
    // it.
    static constexpr uint32 rescaleKinds = eim_kinds( 6, 7 );
    static constexpr const char* rescaleUnknown =
        "eim_RGBByteImage::rescale( const eim_Image&, const ets_IntRect&, int32, int32 ): only color image types are "
        "supported";
    static constexpr bool emptySectionFills = false;
    static constexpr const char* rotateSource = nullptr;
    static constexpr const char* separator = ", ";
    static constexpr bool trailingSeparator = false;
    static constexpr int32 storedBytes = 3;
    // "[r=0,g=0,b=0]"
    static constexpr int32 minTextBytes = 10;

    // A grey value fills all three channels alike.
    static ebs_RGBByte from( uint8 vA ) { return ebs_RGBByte( vA, vA, vA ); }
    static ebs_RGBByte from( const ebs_RGBByte& pA ) { return pA; }
    // Each channel saturates at 0 and 255.
    static void add( ebs_RGBByte& pA, const ebs_RGBByte& qA )
    {
        // Bytes are promoted to int before the addition, so the clamp sees the true sum: 200 + 100
        // = 300 becomes 255, where byte arithmetic would wrap to 44.
        pA = ebs_RGBByte( eim_saturateByte( pA.rE + qA.rE ), eim_saturateByte( pA.gE + qA.gE ),
                          eim_saturateByte( pA.bE + qA.bE ) );
    }
    static void subtract( ebs_RGBByte& pA, const ebs_RGBByte& qA )
    {
        // The difference can be negative as an int: 50 - 80 = -30 becomes 0.
        pA = ebs_RGBByte( eim_saturateByte( pA.rE - qA.rE ), eim_saturateByte( pA.gE - qA.gE ),
                          eim_saturateByte( pA.bE - qA.bE ) );
    }
    static bool equal( const ebs_RGBByte& aA, const ebs_RGBByte& bA ) { return aA == bA; }

    static ebs_RGBByte halveWidth( const ebs_RGBByte& aA, const ebs_RGBByte& bA )
    {
        // The added 1 rounds halves up, so 10 and 11 give 11. The sum is an int and at most 511,
        // which halves to 255 and still fits a byte.
        return ebs_RGBByte( uint8( ( aA.rE + bA.rE + 1 ) >> 1 ), uint8( ( aA.gE + bA.gE + 1 ) >> 1 ),
                            uint8( ( aA.bE + bA.bE + 1 ) >> 1 ) );
    }
    static ebs_RGBByte halveHeight( const ebs_RGBByte& aA, const ebs_RGBByte& bA ) { return halveWidth( aA, bA ); }
    // Per channel: each row's two taps weighted and truncated into bytes,
    // their sum clamped; then the rows blended and truncated.
    using Blend = ebs_RGBByte;
    static void horizontal( const ebs_RGBByte* rowA, int32 rowWidthA, const int32* x0A, const int32* x1A,
                            const float* wA, int32 widthA, ebs_RGBByte* dstA )
    {
        eim_blendColourTaps( rowA, rowWidthA, x0A, x1A, wA, widthA, dstA );
    }
    static void vertical( const ebs_RGBByte* topA, const ebs_RGBByte* bottomA, float wyA, int32 widthA, ebs_RGBByte* dstA )
    {
        // The rows are handed over as plain bytes, three per pixel, with one weight for all
        // channels. This relies on ebs_RGBByte being exactly its three bytes without padding; an
        // added member would break both the cast and the count 3 * widthA.
        eim_blendByteRows( reinterpret_cast< const uint8* >( topA ), reinterpret_cast< const uint8* >( bottomA ), wyA,
                           3 * widthA, reinterpret_cast< uint8* >( dstA ) );
    }
};

#endif
