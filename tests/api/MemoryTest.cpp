// The exported allocation pair through the shared library.

#include "v_QKSDK/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

TEST( PublicMemoryTest, SizesOutsideTheAddressableRangeGiveNull )
{
    std::vector< int64 > sizesL = { -1, -4096, std::numeric_limits< int64 >::min() };
    if( SIZE_MAX < uint64_t( std::numeric_limits< int64 >::max() ) )
    {
        // 32-bit targets: a size above SIZE_MAX is refused, not cut to its
        // low bits (which would give 0 and 16 bytes here).
        const int64 firstAboveL = int64( SIZE_MAX ) + 1;
        sizesL.insert( sizesL.end(), { firstAboveL, firstAboveL + 16, std::numeric_limits< int64 >::max() } );
    }
    for( const int64 sizeL : sizesL )
    {
        void* blockL = vtk_malloc( sizeL );
        EXPECT_EQ( blockL, nullptr ) << sizeL;
        vtk_free( blockL );
    }
}

TEST( PublicMemoryTest, BlocksAreWritableAndGoBack )
{
    for( const int64 sizeL : { 1, 64, 4096, 1 << 20 } )
    {
        unsigned char* blockL = static_cast< unsigned char* >( vtk_malloc( sizeL ) );
        ASSERT_NE( blockL, nullptr ) << sizeL;
        std::memset( blockL, 0xA5, size_t( sizeL ) );
        EXPECT_EQ( blockL[ sizeL - 1 ], 0xA5 );
        vtk_free( blockL );
    }
    vtk_free( nullptr );
}
