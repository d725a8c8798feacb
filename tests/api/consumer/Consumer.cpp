// A user's program: it includes only the installed public headers and links
// only libtolv_qksdk.so. It throws and catches the library's exported error
// and takes a block from the library's allocator.
#include <cstdio>
#include <cstring>

#include "v_QKSDK/Error.h"
#include "v_QKSDK/Memory.h"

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
    std::puts( "libtolv_qksdk: error caught, memory allocated and freed" );
    return 0;
}
