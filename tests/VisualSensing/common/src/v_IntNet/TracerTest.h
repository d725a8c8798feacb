#ifndef TESTS_INT_NET_TRACER_TEST_H
#define TESTS_INT_NET_TRACER_TEST_H

#include <vector>

#include "Image/ByteImage.h"
#include "v_IntNet/Image.h"
#include "v_IntNet/Net.h"

// Networks and images that show the tracers' geometry.

// A grey image whose pixel (x, y) is x + 16 y (at most 16 x 16 pixels).
inline eim_ByteImage positionImage( int32 wA, int32 hA )
{
    eim_ByteImage imageL( wA, hA );
    for( int32 yL = 0; yL < hA; ++yL )
        for( int32 xL = 0; xL < wA; ++xL ) imageL.row( yL )[ xL ] = uint8( xL + 16 * yL );
    return imageL;
}

// The float input value of the pixel at the nearest position inside the
// image (the edge replicated).
inline float inputAt( const eim_ByteImage& imageA, int64 xA, int64 yA )
{
    const int64 xL = xA < 0 ? 0 : xA >= imageA.width() ? imageA.width() - 1 : xA;
    const int64 yL = yA < 0 ? 0 : yA >= imageA.height() ? imageA.height() - 1 : yA;
    return ( float( imageA.row( int32( yL ) )[ xL ] ) - 128.0f ) * 0.0078f;
}

// A float network of front area F and rear area R that records each pass
// (offsets and the input's size) and samples its window: output (x, y) is
// the input at fOff + ( x ( F.w - 1 ) / ( R.w - 1 ), y ( F.h - 1 ) / ( R.h -
// 1 ) ) (0 for a side of 1), so a 2 x 2 output holds the window's corners.
// Its class is the rectified-linear layer's: it must not be cloned.
class RecordingNet : public vin_RlinActLayer
{
public:
    struct Pass
    {
        vin_Offset fOff, rOff;
        int32 width, height;
    };

    RecordingNet( vin_ImageSize frontA, vin_ImageSize rearA ) : frontE( frontA ) { rAreaE = rearA; }

    const vin_ImageSize& fArea() const override { return frontE; }
    void fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA, vin_Image& rImgA ) const override
    {
        passesE.push_back( { fOffA, rOffA, fImgA.width(), fImgA.height() } );
        for( int32 yL = 0; yL < rAreaE.hE; ++yL )
            for( int32 xL = 0; xL < rAreaE.wE; ++xL )
            {
                const int32 sxL = rAreaE.wE > 1 ? xL * ( frontE.wE - 1 ) / ( rAreaE.wE - 1 ) : 0;
                const int32 syL = rAreaE.hE > 1 ? yL * ( frontE.hE - 1 ) / ( rAreaE.hE - 1 ) : 0;
                rImgA.row( rOffA.yE + yL )[ rOffA.xE + xL ] = fImgA.row( fOffA.yE + syL )[ fOffA.xE + sxL ];
            }
    }

    vin_ImageSize frontE;
    mutable std::vector< Pass > passesE;
};

#endif
