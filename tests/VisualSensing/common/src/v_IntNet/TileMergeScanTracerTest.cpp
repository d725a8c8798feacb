#include "v_IntNet/TileMergeScanTracer.h"

#include <string>

#include "IntNetTest.h"

namespace
{

using TileMergeScanTracerTest = IntNetTest;

// A 5 x 4 image of distinct bytes.
eim_ByteImage smallImage()
{
    eim_ByteImage imageL( 5, 4 );
    for( int32 yL = 0; yL < 4; ++yL )
        for( int32 xL = 0; xL < 5; ++xL ) imageL.row( yL )[ xL ] = uint8( 7 + 40 * yL + 9 * xL );
    return imageL;
}

// The byte at the nearest position inside the image.
int32 replicated( const eim_ByteImage& imageA, int64 xA, int64 yA )
{
    const int64 xL = xA < 0 ? 0 : xA >= imageA.width() ? imageA.width() - 1 : xA;
    const int64 yL = yA < 0 ? 0 : yA >= imageA.height() ? imageA.height() - 1 : yA;
    return imageA.row( int32( yL ) )[ xL ];
}

} // namespace

TEST_F( TileMergeScanTracerTest, TileInputsReplicateTheBorder )
{
    const eim_ByteImage imageL = smallImage();
    const struct
    {
        int64 x, y;
        int32 w, h;
    } casesL[] = {
        { 1, 1, 3, 2 },     // inside
        { 0, 0, 5, 4 },     // the whole image
        { -2, -1, 4, 3 },   // over the top-left corner
        { 3, 2, 4, 4 },     // over the bottom-right corner
        { -1, 1, 7, 2 },    // wider than the image
        { 9, -6, 2, 2 },    // entirely outside
        { -( int64( 1 ) << 40 ), 1, 2, 1 }, // far outside: no wrap into the image
    };
    eim_ByteImage warpL;
    ebs_ByteArr bufL;
    for( const auto& caseL : casesL )
    {
        SCOPED_TRACE( testing::Message() << caseL.x << ", " << caseL.y << ", " << caseL.w << " x " << caseL.h );
        vin_Int8Image int8L;
        vin_Image floatL;
        vin_cutInt8Tile( imageL, caseL.x, caseL.y, caseL.w, caseL.h, int8L );
        vin_cutFloatTile( imageL, caseL.x, caseL.y, caseL.w, caseL.h, floatL, warpL, bufL );
        ASSERT_EQ( int8L.width(), caseL.w );
        ASSERT_EQ( int8L.height(), caseL.h );
        ASSERT_EQ( floatL.width(), caseL.w );
        ASSERT_EQ( floatL.height(), caseL.h );
        EXPECT_EQ( int8L.expE, -7 );
        for( int32 yL = 0; yL < caseL.h; ++yL )
            for( int32 xL = 0; xL < caseL.w; ++xL )
            {
                const int32 byteL = replicated( imageL, caseL.x + xL, caseL.y + yL );
                EXPECT_EQ( int8L.row( yL )[ xL ], byteL - 128 ) << xL << ", " << yL;
                EXPECT_EQ( floatL.row( yL )[ xL ], ( float( byteL ) - 128.0f ) * 0.0078f ) << xL << ", " << yL;
            }
    }

    // An image without pixels: zeros (exponent -7), and the warp's zeros.
    vin_Int8Image int8L;
    int8L.init( 2, 2, 5, 0 );
    vin_cutInt8Tile( eim_ByteImage(), -1, -1, 3, 2, int8L );
    EXPECT_EQ( int8L.expE, -7 );
    for( int32 iL = 0; iL < 6; ++iL ) EXPECT_EQ( int8L.data()[ iL ], 0 );
    vin_Image floatL;
    vin_cutFloatTile( eim_ByteImage(), 0, 0, 2, 2, floatL, warpL, bufL );
    for( int32 iL = 0; iL < 4; ++iL ) EXPECT_EQ( floatL.data()[ iL ], -128.0f * 0.0078f );
}
