#ifndef TESTS_API_SCENE_H
#define TESTS_API_SCENE_H

// The moving-face scene of fixtures/gen_scene.py, composed frame by frame
// with the public interface alone: two faces pasted on a photograph, each
// through a round mask with a soft rim, moving by whole pixels per frame.
// Integer arithmetic only, so every target composes the same bytes.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "v_QKSDK/DCR.h"

struct SceneFace
{
    std::vector< unsigned char > pixels;
    int32 side = 0;
    int32 x0 = 0, y0 = 0, dx = 0, dy = 0, first = 0, last = -1;

    bool present( int32 frameA ) const { return frameA >= first && frameA <= last; }
    int32 x( int32 frameA ) const { return x0 + dx * ( frameA - first ); }
    int32 y( int32 frameA ) const { return y0 + dy * ( frameA - first ); }
    // Present and wholly inside a frame of the size given: a camera reports it.
    bool inside( int32 frameA, int32 widthA, int32 heightA ) const
    {
        return present( frameA ) && x( frameA ) >= 0 && y( frameA ) >= 0 && x( frameA ) + side <= widthA &&
               y( frameA ) + side <= heightA;
    }
    float centreX( int32 frameA ) const { return float( x( frameA ) ) + float( side ) / 2; }
    float centreY( int32 frameA ) const { return float( y( frameA ) ) + float( side ) / 2; }
};

// A grey image file read through a carrier.
inline std::vector< unsigned char > readGrey( const std::string& pathA, int32& widthA, int32& heightA )
{
    vtk_DCR dcrL;
    dcrL.readGrayByteImage( pathA.c_str() );
    widthA = dcrL.imageWidth();
    heightA = dcrL.imageHeight();
    std::vector< unsigned char > pixelsL( size_t( widthA ) * size_t( heightA ) );
    int wL = 0, hL = 0;
    dcrL.getImage( vtk_GRAY_BYTE, &wL, &hL, pixelsL.data(), int( pixelsL.size() ) );
    return pixelsL;
}

class Scene
{
public:
    // The parts in directory dirA.
    explicit Scene( const std::string& dirA )
    {
        backgroundE = readGrey( dirA + "/scene-background.pgm", widthE, heightE );
        std::ifstream motionL( dirA + "/scene.txt" );
        if( !motionL ) throw std::runtime_error( "no " + dirA + "/scene.txt" );
        std::string lineL;
        while( std::getline( motionL, lineL ) )
        {
            std::istringstream fieldsL( lineL );
            std::string wordL;
            SceneFace faceL;
            int32 indexL = 0;
            if( !( fieldsL >> wordL ) || wordL != "face" ) continue;
            fieldsL >> indexL >> faceL.x0 >> faceL.y0 >> faceL.dx >> faceL.dy >> faceL.first >> faceL.last;
            int32 heightL = 0;
            faceL.pixels = readGrey( dirA + "/scene-face" + std::to_string( indexL ) + ".pgm", faceL.side, heightL );
            if( heightL != faceL.side ) throw std::runtime_error( "a scene face is not square" );
            facesE.push_back( faceL );
        }
    }

    int32 width() const { return widthE; }
    int32 height() const { return heightE; }
    const std::vector< SceneFace >& faces() const { return facesE; }

    // Frame frameA into greyA (width x height bytes).
    void compose( int32 frameA, unsigned char* greyA ) const
    {
        std::copy( backgroundE.begin(), backgroundE.end(), greyA );
        for( const SceneFace& faceL : facesE )
        {
            if( !faceL.present( frameA ) ) continue;
            const int32 sL = faceL.side, x0L = faceL.x( frameA ), y0L = faceL.y( frameA );
            // Squared distances from the centre in quarter pixels: full
            // weight within 0.42 side, none beyond 0.5 side.
            const int64 outerL = int64( 2 * sL ) * int64( 2 * sL );
            const int64 innerL = outerL * 42 * 42 / ( 50 * 50 );
            for( int32 vL = 0; vL < sL; ++vL )
                for( int32 uL = 0; uL < sL; ++uL )
                {
                    const int32 xL = x0L + uL, yL = y0L + vL;
                    if( xL < 0 || yL < 0 || xL >= widthE || yL >= heightE ) continue;
                    const int64 duL = 4 * uL + 2 - 2 * sL, dvL = 4 * vL + 2 - 2 * sL;
                    const int64 dL = duL * duL + dvL * dvL;
                    if( dL >= outerL ) continue;
                    const int64 alphaL = dL <= innerL ? 256 : 256 * ( outerL - dL ) / ( outerL - innerL );
                    unsigned char& pL = greyA[ size_t( yL ) * size_t( widthE ) + size_t( xL ) ];
                    const int64 faceValueL = faceL.pixels[ size_t( vL ) * size_t( sL ) + size_t( uL ) ];
                    pL = static_cast< unsigned char >( ( faceValueL * alphaL + int64( pL ) * ( 256 - alphaL ) + 128 ) >> 8 );
                }
        }
    }

    std::vector< unsigned char > frame( int32 frameA ) const
    {
        std::vector< unsigned char > greyL( size_t( widthE ) * size_t( heightE ) );
        compose( frameA, greyL.data() );
        return greyL;
    }

    // The chroma of an NV21 frame (V, U pairs at half resolution): smooth
    // gradients, the same for every frame.
    std::vector< unsigned char > chroma() const
    {
        std::vector< unsigned char > vuL( size_t( widthE ) * size_t( heightE / 2 ) );
        for( int32 yL = 0; yL < heightE / 2; ++yL )
            for( int32 xL = 0; xL < widthE / 2; ++xL )
            {
                vuL[ size_t( yL ) * size_t( widthE ) + 2 * size_t( xL ) ] = static_cast< unsigned char >( 96 + xL / 5 );
                vuL[ size_t( yL ) * size_t( widthE ) + 2 * size_t( xL ) + 1 ] = static_cast< unsigned char >( 160 - yL / 4 );
            }
        return vuL;
    }

    // The ensemble detector's hardware block of frame frameA: each face
    // wholly inside the frame as its square, in the frame's pixels (a 640 x
    // 480 frame).
    std::vector< int32 > hwBlock( int32 frameA ) const
    {
        std::vector< int32 > blockL{ 0 };
        for( const SceneFace& faceL : facesE )
        {
            if( !faceL.inside( frameA, widthE, heightE ) ) continue;
            ++blockL[ 0 ];
            const int32 xL = faceL.x( frameA ), yL = faceL.y( frameA );
            blockL.insert( blockL.end(), { xL, yL, xL + faceL.side, yL + faceL.side, 0, 0, 0, 0 } );
        }
        return blockL;
    }

private:
    int32 widthE = 0, heightE = 0;
    std::vector< unsigned char > backgroundE;
    std::vector< SceneFace > facesE;
};

#endif
