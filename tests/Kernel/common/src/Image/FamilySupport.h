/*
 * Builds small images from pixel lists, turns pixels into text for comparison and records what is
 * painted. pixelsText joins the pixels of an image through the pixelText overload for their type.
 * Those overloads have to stand ahead of it, because for plain number types a template finds just
 * the functions declared before it.
 */
#ifndef TESTS_FAMILY_SUPPORT_H
#define TESTS_FAMILY_SUPPORT_H

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "Graphics/Bitmap.h"
#include "Graphics/Graphics.h"
#include "Image/ComplexImage.h"
#include "Image/FloatImage.h"
#include "Image/IntImage.h"
#include "Image/RGBByteImage.h"
#include "ImageSupport.h"

// Images of the template family built pixel by pixel, and the text of a
// pixel for tables of expectations.

template< class I >
I imageOf( int32 widthA, std::initializer_list< typename I::PixelType > pixelsA )
{
    // The height is the pixel count divided by the width: six pixels at width 3 give 2 rows. The
    // count must be a multiple of the width, and a width of 0 needs an empty list, because the
    // loop stores whatever the list holds.
    I imageL;
    imageL.size( widthA, widthA > 0 ? int32( pixelsA.size() ) / widthA : 0 );
    int32 iL = 0;
    for( const auto& pL : pixelsA ) imageL.data()[ iL++ ] = pL;
    return imageL;
}

inline std::string pixelText( uint8 vA )
{
    return std::to_string( vA );
}
inline std::string pixelText( int32 vA )
{
    return std::to_string( vA );
}
inline std::string pixelText( int16 vA )
{
    return std::to_string( vA );
}
inline std::string pixelText( float vA )
{
    char bufL[ 32 ];
    // Nine significant digits tell any two different floats apart, while 2.5 still prints as 2.5.
    std::snprintf( bufL, sizeof bufL, "%.9g", double( vA ) );
    return bufL;
}
inline std::string pixelText( const ebs_Complex& cA )
{
    return "(" + pixelText( cA.reE ) + ", " + pixelText( cA.imE ) + ")";
}
inline std::string pixelText( const ebs_AbsPhase& pA )
{
    return pixelText( pA.amplitudeE ) + "@" + std::to_string( pA.phaseE.value() );
}
inline std::string pixelText( const ebs_RGBByte& pA )
{
    return "[" + std::to_string( pA.rE ) + " " + std::to_string( pA.gE ) + " " + std::to_string( pA.bE ) + "]";
}

// The pixels of a template image, separated by blanks.
template< class I >
std::string pixelsText( const I& imageA )
{
    std::string textL;
    for( int32 iL = 0; iL < imageA.size(); ++iL ) textL += ( iL > 0 ? " " : "" ) + pixelText( imageA.data()[ iL ] );
    return textL;
}

// A painting target that keeps the last bitmap.
class KeepingGraphics : public egr_Graphics
{
public:
    static constexpr const char* assignSignature = nullptr;
    void drawBitmap( int32 dxA, int32 dyA, int32 dwA, int32 dhA, const egr_Bitmap& bitmapA, int32, int32, int32,
                     int32 ) const override
    {
        // Target x, y, width and height, in this order. The source rectangle is not kept.
        placeE = { dxA, dyA, dwA, dhA };
        bitmapE = bitmapA;
        ++callsE;
    }
    void setColor( uint8, uint8, uint8 ) override {}
    void markPoint( int32, int32, int32 ) const override {}
    void drawCircle( int32, int32, int32 ) const override {}

    // Mutable because drawBitmap is const in the base class but has to record here.
    mutable std::vector< int32 > placeE;
    mutable egr_Bitmap bitmapE;
    mutable int32 callsE = 0;
};

#endif
