// A user's program: it includes only the installed public headers and links
// only libtolv_qksdk.so. It throws and catches the library's exported error,
// takes a block from the library's allocator and puts a colour image into a
// carrier and takes it back.
#include <cstdio>
#include <cstring>

#include "v_QKSDK/DCR.h"
#include "v_QKSDK/Error.h"
#include "v_QKSDK/Memory.h"
#include "v_QKSDK/Module.h"

namespace
{

void checkIndex( int32 indexA )
{
    if( indexA > 3 ) throw vtk_BoundsError( "%s:\nindex %i is out of bounds", "void checkIndex( int32 indexA )", indexA );
}

int fail( const char* whatA )
{
    std::fprintf( stderr, "consumer: %s\n", whatA );
    return 1;
}

} // namespace

int main()
{
    try
    {
        checkIndex( 7 );
        return fail( "no error raised" );
    }
    catch( const vtk_Error& errorA )
    {
        if( std::strcmp( errorA.className(), "vtk_BoundsError" ) != 0 ) return fail( errorA.className() );
        if( std::strcmp( errorA.message(), "vtk_BoundsError void checkIndex( int32 indexA ):\nindex 7 is out of bounds" ) != 0 )
            return fail( errorA.message() );
    }
    char* blockL = static_cast< char* >( vtk_malloc( 64 ) );
    if( blockL == nullptr ) return fail( "no block of 64 bytes" );
    std::memset( blockL, 0x5A, 64 );
    vtk_free( blockL );
    if( vtk_malloc( -1 ) != nullptr ) return fail( "a block of -1 bytes" );
    // Pure red as luminance and chroma, and back.
    const unsigned char redL[ 3 ] = { 255, 0, 0 };
    unsigned char backL[ 3 ] = {};
    vtk_DCR dcrL;
    dcrL.putImage( redL, 1, 1, vtk_RGB_BYTE );
    dcrL.getImage( vtk_RGB_BYTE, nullptr, nullptr, backL, 3 );
    if( backL[ 0 ] != 220 || backL[ 1 ] != 17 || backL[ 2 ] != 0 ) return fail( "red did not come back as 220, 17, 0" );
    vtk_GeneralModule moduleL;
    try
    {
        dcrL >> moduleL;
        return fail( "an empty module took a carrier" );
    }
    catch( const vtk_Error& errorA )
    {
        if( std::strstr( errorA.message(), "module is not loaded" ) == nullptr ) return fail( errorA.message() );
    }
    std::puts( "libtolv_qksdk: error caught, memory allocated and freed, a carrier filled and read" );
    return 0;
}
