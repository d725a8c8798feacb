#ifndef TESTS_INT_NET_TRACER_TEST_H
#define TESTS_INT_NET_TRACER_TEST_H

#include <random>
#include <vector>

#include "Image/ByteImage.h"
#include "v_IntNet/BundledConvInt8Layer.h"
#include "v_IntNet/Image.h"
#include "v_IntNet/Int8Net.h"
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

// The 8-bit twin: output (x, y) is the input element at the same place of
// the window, with the input's exponent. Each pass also records the window's
// first and last element. Classed as the 8-bit rectified-linear layer; it
// raises "failing pass" when failE is set.
class RecordingInt8Net : public vin_RlinActInt8Layer
{
public:
    struct Pass
    {
        vin_Offset fOff, rOff;
        int32 width, height;
        int32 first, last;
    };

    RecordingInt8Net( vin_ImageSize frontA, vin_ImageSize rearA ) : frontE( frontA ) { rAreaE = rearA; }

    const vin_ImageSize& fArea() const override { return frontE; }
    void fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& fImgA, vin_Int8Image& rImgA,
                 ebs_ObjectStack& ) const override
    {
        if( failE ) throw ert_Error( "failing pass" );
        passesE.push_back( { fOffA, rOffA, fImgA.width(), fImgA.height(), fImgA.row( fOffA.yE )[ fOffA.xE ],
                             fImgA.row( fOffA.yE + frontE.hE - 1 )[ fOffA.xE + frontE.wE - 1 ] } );
        rImgA.expE = fImgA.expE;
        for( int32 yL = 0; yL < rAreaE.hE; ++yL )
            for( int32 xL = 0; xL < rAreaE.wE; ++xL )
            {
                const int32 sxL = rAreaE.wE > 1 ? xL * ( frontE.wE - 1 ) / ( rAreaE.wE - 1 ) : 0;
                const int32 syL = rAreaE.hE > 1 ? yL * ( frontE.hE - 1 ) / ( rAreaE.hE - 1 ) : 0;
                rImgA.row( rOffA.yE + yL )[ rOffA.xE + xL ] = fImgA.row( fOffA.yE + syL )[ fOffA.xE + sxL ];
            }
    }

    vin_ImageSize frontE;
    bool failE = false;
    mutable std::vector< Pass > passesE;
};

// The 8-bit input element of a pixel, the edge replicated.
inline int32 elementAt( const eim_ByteImage& imageA, int64 xA, int64 yA )
{
    const int64 xL = xA < 0 ? 0 : xA >= imageA.width() ? imageA.width() - 1 : xA;
    const int64 yL = yA < 0 ? 0 : yA >= imageA.height() ? imageA.height() - 1 : yA;
    return int32( imageA.row( int32( yL ) )[ xL ] ) - 128;
}

// A float vector of the values.
inline ets_FloatVec vecOf( std::initializer_list< float > valuesA )
{
    ets_FloatVec vecL;
    vecL.size( int32( valuesA.size() ) );
    int32 iL = 0;
    for( float vL : valuesA ) vecL[ iL++ ] = vL;
    return vecL;
}

// A random grey image.
inline eim_ByteImage randomImage( std::mt19937& randomA, int32 wA, int32 hA )
{
    eim_ByteImage imageL( wA, hA );
    for( int32 iL = 0; iL < wA * hA; ++iL ) imageL.data()[ iL ] = uint8( randomA() );
    return imageL;
}

// A plain 8-bit convolution of random kernels (exponent -8) of kernelA over
// bundles of bundleA values, kernelsA outputs per position at positions
// stepA apart, rSizeA positions; its f area just holds the patches.
inline vin_BundledConvInt8Layer randomConv( std::mt19937& randomA, int32 bundleA, int32 kernelsA,
                                            const vin_ImageSize& kernelA, const ets_Int2DVec& stepA,
                                            const vin_ImageSize& rSizeA )
{
    vin_BundledConvInt8Layer layerL;
    layerL.rExpE = -5;
    layerL.fBundleE = bundleA;
    layerL.rBundleE = kernelsA;
    layerL.kernelSizeE = kernelA;
    layerL.stepE = stepA;
    layerL.rSizeE = rSizeA;
    layerL.rAreaE = vin_ImageSize( rSizeA.wE * kernelsA, rSizeA.hE );
    layerL.fAreaE = vin_ImageSize( ( rSizeA.wE - 1 ) * stepA.xE * bundleA + bundleA * kernelA.wE,
                                   ( rSizeA.hE - 1 ) * stepA.yE + kernelA.hE );
    layerL.weightImageArrE.size( kernelsA );
    for( int32 kL = 0; kL < kernelsA; ++kL )
    {
        vin_Int8Image& wL = layerL.weightImageArrE[ kL ];
        wL.init( bundleA * kernelA.wE, kernelA.hE, 0, -8 );
        for( int8& qL : wL ) qL = int8( randomA() );
    }
    layerL.deriveValues();
    return layerL;
}

#endif
