#ifndef TESTS_NEURAL_NET_NET_TEST_H
#define TESTS_NEURAL_NET_NET_TEST_H

#include <gtest/gtest.h>

#include <bit>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Basic/ObjectPtr.h"
#include "Basic/TypedArr.h"
#include "Graphics/ClassRegistry.h"
#include "Graphics/Graphics.h"
#include "NeuralNet/ClassRegistry.h"

// Shared pieces of the perceptron library's tests.

// Every test starts with the library registered (and the bitmap library,
// whose painting target the networks draw on).
class NetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        enn_init();
        egr_init();
    }
};

inline ebs_FloatArr floats( std::initializer_list< float > valuesA )
{
    ebs_FloatArr arrL;
    for( const float vL : valuesA ) arrL.append( vL );
    return arrL;
}

// Float arrays of the bit patterns of a fixture.
inline ebs_FloatArr fromBits( const uint32* bitsA, int32 countA )
{
    ebs_FloatArr arrL;
    arrL.size( countA );
    for( int32 iL = 0; iL < countA; ++iL ) arrL[ iL ] = std::bit_cast< float >( bitsA[ iL ] );
    return arrL;
}

inline float fromBits( uint32 bitsA )
{
    return std::bit_cast< float >( bitsA );
}

// The bit patterns of floats, for comparisons that print them.
inline std::vector< uint32 > bitsOf( const ebs_FloatArr& arrA )
{
    std::vector< uint32 > bitsL;
    for( const float vL : arrA ) bitsL.push_back( std::bit_cast< uint32 >( vL ) );
    return bitsL;
}

inline std::vector< uint32 > bitsOf( const uint32* bitsA, int32 countA )
{
    return std::vector< uint32 >( bitsA, bitsA + countA );
}

// A painting target that records the calls it receives, in order, into a
// log shared with its clones; each entry names the handle that got it.
class RecordingGraphics : public egr_Graphics
{
public:
    static constexpr const char* assignSignature = nullptr;

    RecordingGraphics( int32 widthA = 0, int32 heightA = 0 )
        : logE( std::make_shared< std::vector< std::string > >() ), widthE( widthA ), heightE( heightA )
    {
    }
    RecordingGraphics( const RecordingGraphics& otherA, std::string nameA )
        : logE( otherA.logE ), nameE( std::move( nameA ) ), widthE( otherA.widthE ), heightE( otherA.heightE )
    {
    }

    ebs_ObjectPtr clone() const override
    {
        ebs_ObjectPtr ptrL;
        ptrL.adopt( new RecordingGraphics( *this, "clone" ) );
        return ptrL;
    }
    void drawBitmap( int32, int32, int32, int32, const egr_Bitmap&, int32, int32, int32, int32 ) const override
    {
        record( "bitmap" );
    }
    void setColor( uint8 redA, uint8 greenA, uint8 blueA ) override
    {
        record( "color " + std::to_string( redA ) + " " + std::to_string( greenA ) + " " + std::to_string( blueA ) );
    }
    void markPoint( int32, int32, int32 ) const override { record( "mark" ); }
    void drawCircle( int32, int32, int32 ) const override { record( "circle" ); }
    int32 width() const override { return widthE; }
    int32 height() const override { return heightE; }
    void drawLine( int32 x1A, int32 y1A, int32 x2A, int32 y2A ) const override
    {
        record( "line " + std::to_string( x1A ) + " " + std::to_string( y1A ) + " " + std::to_string( x2A ) + " " +
                std::to_string( y2A ) );
    }
    void drawRect( int32 xA, int32 yA, int32 wA, int32 hA ) const override
    {
        record( "rect " + std::to_string( xA ) + " " + std::to_string( yA ) + " " + std::to_string( wA ) + " " +
                std::to_string( hA ) );
    }

    const std::vector< std::string >& log() const { return *logE; }

private:
    void record( const std::string& callA ) const { logE->push_back( callA + " on " + nameE ); }

    std::shared_ptr< std::vector< std::string > > logE;
    std::string nameE = "original";
    int32 widthE;
    int32 heightE;
};

#endif
