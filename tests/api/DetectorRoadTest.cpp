// The detector module with the tiled detector and a tiny 8-bit network, read
// and run through the exported module interface alone: only the public
// headers, only libtolv_qksdk.so.

#include "v_QKSDK/Module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/TinyModels.h"
#include "api/VtkErrorText.h"

namespace
{

struct Square
{
    int x, y, side;
    float cx() const { return float( x ) + float( side ) / 2; }
    float cy() const { return float( y ) + float( side ) / 2; }
};

struct Found
{
    float xMin, yMin, xMax, yMax, confidence;
    bool approved;
};

// White squares on a dark frame with a faint texture.
std::vector< uint8_t > frameOf( int widthA, int heightA, const std::vector< Square >& squaresA )
{
    std::vector< uint8_t > greyL( size_t( widthA ) * size_t( heightA ) );
    for( int yL = 0; yL < heightA; ++yL )
        for( int xL = 0; xL < widthA; ++xL ) greyL[ size_t( yL * widthA + xL ) ] = uint8_t( 20 + ( xL * 7 + yL * 3 ) % 11 );
    for( const Square& sL : squaresA )
        for( int yL = sL.y; yL < sL.y + sL.side; ++yL )
            for( int xL = sL.x; xL < sL.x + sL.side; ++xL ) greyL[ size_t( yL * widthA + xL ) ] = 235;
    return greyL;
}

// Every result of one frame, the last (not approved) included.
std::vector< Found > run( vtk_GeneralModule& moduleA, const vtk_DCR& frameA )
{
    std::vector< Found > foundL;
    frameA >> moduleA;
    for( int iL = 0; iL < 64; ++iL )
    {
        const vtk_DCR resultL = moduleA.out();
        Found fL{ 0, 0, 0, 0, 0, resultL.approved() };
        fL.confidence = resultL.confidence();
        if( fL.approved || resultL.numberOfNodes() > 0 ) resultL.getBoundingBox( fL.xMin, fL.yMin, fL.xMax, fL.yMax );
        foundL.push_back( fL );
        if( !fL.approved ) break;
    }
    return foundL;
}

vtk_GeneralModule tinyModule( bool passColourA )
{
    vtk_GeneralModule moduleL;
    const std::string textL = tinyDetectorModule( passColourA );
    moduleL.read( textL.data(), uint32_t( textL.size() ) );
    return moduleL;
}

} // namespace

TEST( PublicDetectorRoadTest, SquaresComeOutBestFirstWithTheirBoxes )
{
    const int wL = 160, hL = 120;
    const std::vector< Square > squaresL = { { 20, 30, 16, }, { 100, 60, 24 } };
    const std::vector< uint8_t > greyL = frameOf( wL, hL, squaresL );
    vtk_GeneralModule moduleL = tinyModule( false );
    vtk_DCR dcrL;
    dcrL.putImage( greyL.data(), wL, hL, vtk_GRAY_BYTE );
    const std::vector< Found > foundL = run( moduleL, dcrL );
    ASSERT_EQ( foundL.size(), 3u );
    EXPECT_FALSE( foundL.back().approved );
    std::vector< bool > seenL( squaresL.size() );
    for( size_t iL = 0; iL + 1 < foundL.size(); ++iL )
    {
        const Found& fL = foundL[ iL ];
        EXPECT_TRUE( fL.approved );
        // (c + 1) / 2 of an approved detection lies above one half.
        EXPECT_GT( fL.confidence, 0.5f );
        EXPECT_LE( fL.confidence, 1.0f );
        if( iL > 0 ) { EXPECT_LE( fL.confidence, foundL[ iL - 1 ].confidence ); }
        // The box is the window of the scales that found the square (its
        // inner part holds the square), square, about the square's centre.
        const float cxL = ( fL.xMin + fL.xMax ) / 2, cyL = ( fL.yMin + fL.yMax ) / 2;
        for( size_t sL = 0; sL < squaresL.size(); ++sL )
        {
            const Square& qL = squaresL[ sL ];
            if( std::fabs( cxL - qL.cx() ) > 3 || std::fabs( cyL - qL.cy() ) > 3 ) continue;
            seenL[ sL ] = true;
            EXPECT_GT( fL.xMax - fL.xMin, 0.9f * float( qL.side ) ) << sL;
            EXPECT_LT( fL.xMax - fL.xMin, 2.2f * float( qL.side ) ) << sL;
            EXPECT_NEAR( fL.yMax - fL.yMin, fL.xMax - fL.xMin, 1e-3f );
        }
    }
    EXPECT_EQ( seenL, std::vector< bool >( squaresL.size(), true ) );
}

TEST( PublicDetectorRoadTest, TheColourFrameGivesTheGreyResults )
{
    const int wL = 160, hL = 120;
    const std::vector< uint8_t > greyL = frameOf( wL, hL, { { 40, 40, 20 } } );
    vtk_DCR greyDcrL;
    greyDcrL.putImage( greyL.data(), wL, hL, vtk_GRAY_BYTE );
    vtk_GeneralModule greyModuleL = tinyModule( false );
    const std::vector< Found > expectedL = run( greyModuleL, greyDcrL );
    ASSERT_EQ( expectedL.size(), 2u );

    // The same frame as Y with a flat chroma (NV21, V U pairs of 128), and as
    // R, G, B of equal values: the module passes the Y+UV frame on.
    const std::vector< uint8_t > vuL( size_t( wL ) * size_t( hL / 2 ), 128 );
    vtk_DCR planesL;
    planesL.putImage( wL, hL, greyL.data(), 1, wL, vuL.data() + 1, 2, wL, vuL.data(), 2, wL, vtk_YUV_420_888_NV21 );
    std::vector< uint8_t > rgbL;
    for( uint8_t gL : greyL ) rgbL.insert( rgbL.end(), { gL, gL, gL } );
    vtk_DCR rgbDcrL;
    rgbDcrL.putImage( rgbL.data(), wL, hL, vtk_RGB_BYTE );
    vtk_GeneralModule colourModuleL = tinyModule( true );
    for( const vtk_DCR* dcrL : { &planesL, &rgbDcrL } )
    {
        const std::vector< Found > foundL = run( colourModuleL, *dcrL );
        ASSERT_EQ( foundL.size(), expectedL.size() );
        for( size_t iL = 0; iL < foundL.size(); ++iL )
        {
            EXPECT_EQ( foundL[ iL ].approved, expectedL[ iL ].approved );
            EXPECT_FLOAT_EQ( foundL[ iL ].confidence, expectedL[ iL ].confidence );
            EXPECT_FLOAT_EQ( foundL[ iL ].xMin, expectedL[ iL ].xMin );
            EXPECT_FLOAT_EQ( foundL[ iL ].yMax, expectedL[ iL ].yMax );
        }
    }
}

TEST( PublicDetectorRoadTest, AnEmptyFrameGivesOneResultNotApproved )
{
    const int wL = 64, hL = 48;
    const std::vector< uint8_t > greyL = frameOf( wL, hL, {} );
    vtk_GeneralModule moduleL = tinyModule( false );
    vtk_DCR dcrL;
    dcrL.putImage( greyL.data(), wL, hL, vtk_GRAY_BYTE );
    const std::vector< Found > foundL = run( moduleL, dcrL );
    // The tiled detector's fallback (activity -1): confidence ( -1 + 1 ) / 2.
    ASSERT_EQ( foundL.size(), 1u );
    EXPECT_FALSE( foundL[ 0 ].approved );
    EXPECT_EQ( foundL[ 0 ].confidence, 0.0f );
    // Commands reach the detector; "set max objects" is refused by this model.
    const float rangeL[ 2 ] = { 8, 100 };
    moduleL.execute( "set range", rangeL );
    EXPECT_FALSE( moduleL.canExecute( "set max objects" ) );
    const int32_t maxL = 1;
    EXPECT_EQ( vtkErrorText( [ & ] { moduleL.execute( "set max objects", &maxL ); } ),
               "vtk_Error void* vtk_Module::execute( const char* nameA, const void* argPtrA ):\nert_Error virtual void* "
               "epi_Module::execute( const ebs_String& commandA, void* ): no function matches command 'set max "
               "objects'" );
}
