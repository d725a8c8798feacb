// The exported interface from arbitrary bytes, as a user's program meets
// it: this target includes only the public headers and links only the
// shared library. The first byte steers:
// - bit 0 clear: the rest is a model buffer read by vtk_GeneralModule::read;
//   a module that was read takes the commands it accepts, a grey and a
//   colour frame, and hands out its results, whose every getter is asked;
// - bit 0 set: the rest is a carrier's memory image read by vtk_DCR::read
//   (with bit 1 its header is made right first: the total the size of the
//   rest, the identifier, the checksum of the body, so that inputs reach the
//   carrier's readers). A refused image leaves the carrier as it was; a
//   carrier that was read is asked every getter, written as a memory image
//   again (which must read back to the same bytes), copied and emptied.
// Nothing but vtk_Error may leave the library: any other exception ends the
// target (std::terminate), and so does a message that is not one of a
// vtk_Error.
//
// The library's file opens (model data may name files) go through this
// harness, which resolves them in an empty scratch directory of its own:
// relative names without "..", nothing else.

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "v_QKSDK/DCR.h"
#include "v_QKSDK/Module.h"

namespace
{

[[noreturn]] void finding( const char* whatA, const char* detailA )
{
    std::fprintf( stderr, "%s\n%s\n", whatA, detailA );
    std::abort();
}

// Runs a call that bad input may make raise; the error must be the
// interface's own.
template< class F >
bool mayRaise( F callA )
{
    try
    {
        callA();
        return true;
    }
    catch( const vtk_Error& errorL )
    {
        const char* textL = errorL.message();
        if( std::strncmp( textL, "vtk_Error ", 10 ) != 0 && std::strncmp( textL, "vtk_BoundsError ", 16 ) != 0 )
            finding( "a vtk_Error without its class name", textL );
        return false;
    }
}

bool allowedPath( const char* pathA )
{
    return pathA != nullptr && pathA[ 0 ] != '/' && pathA[ 0 ] != '\\' && std::strstr( pathA, ".." ) == nullptr &&
           std::strchr( pathA, ':' ) == nullptr;
}

// Every getter of a carrier, values thrown away.
void askEverything( vtk_DCR& dcrA )
{
    mayRaise( [ & ] { dcrA.trackID(); } );
    mayRaise( [ & ] { dcrA.imageID(); } );
    mayRaise( [ & ] { dcrA.imageNr(); } );
    mayRaise( [ & ] { dcrA.confidence(); } );
    mayRaise( [ & ] { dcrA.acquisitionTime(); } );
    mayRaise( [ & ] { dcrA.classConfidence( 1 ); } );
    mayRaise( [ & ] { dcrA.age(); } );
    mayRaise( [ & ] { dcrA.approved(); } );
    char tagL[ 16 ];
    mayRaise( [ & ] { dcrA.getImageTag( tagL, int32( sizeof( tagL ) ) ); } );
    float vL[ 9 ];
    mayRaise( [ & ] { dcrA.getLightInfo( &vL[ 0 ], &vL[ 1 ], &vL[ 2 ], &vL[ 3 ] ); } );
    mayRaise( [ & ] { dcrA.getPoseAngles( &vL[ 0 ], &vL[ 1 ], &vL[ 2 ] ); } );
    mayRaise( [ & ] { dcrA.getPoseMatrix( &vL[ 0 ], &vL[ 1 ], &vL[ 2 ], &vL[ 3 ], &vL[ 4 ], &vL[ 5 ], &vL[ 6 ], &vL[ 7 ], &vL[ 8 ] ); } );
    mayRaise( [ & ] { dcrA.getBoundingBox( vL[ 0 ], vL[ 1 ], vL[ 2 ], vL[ 3 ] ); } );
    mayRaise( [ & ] { dcrA.getBoundingBox( &vL[ 0 ], nullptr, &vL[ 2 ], nullptr ); } );
    int32 nodesL = 0;
    mayRaise( [ & ] { nodesL = dcrA.numberOfNodes(); } );
    for( int32 iL = -1; iL <= nodesL && iL < 4096; ++iL )
    {
        mayRaise( [ & ] { dcrA.nodeXPosition( iL ); } );
        mayRaise( [ & ] { dcrA.nodeYPosition( iL ); } );
        mayRaise( [ & ] { dcrA.nodeZPosition( iL ); } );
        mayRaise( [ & ] { dcrA.nodeID( iL ); } );
    }
    for( int32 idL : { 0, 1, 45 } )
    {
        mayRaise( [ & ] { dcrA.getNodePosition( idL, &vL[ 0 ], &vL[ 1 ], &vL[ 2 ] ); } );
        mayRaise( [ & ] { dcrA.getSurfaceNormal( idL, &vL[ 0 ], &vL[ 1 ], &vL[ 2 ] ); } );
    }
    mayRaise( [ & ] { dcrA.imageWidth(); } );
    mayRaise( [ & ] { dcrA.imageHeight(); } );
    for( vtk_ImageType typeL : { vtk_GRAY_BYTE, vtk_RGB_BYTE } )
    {
        int widthL = 0, heightL = 0, bytesL = 0;
        if( !mayRaise( [ & ] { bytesL = dcrA.imageSize( typeL, &widthL, &heightL ); } ) || bytesL > ( 64 << 20 ) ) continue;
        std::vector< uint8_t > bufferL( size_t( bytesL ) + 1 );
        mayRaise( [ & ] { dcrA.getImage( typeL, &widthL, &heightL, bufferL.data(), bytesL ); } );
        mayRaise( [ & ] { dcrA.getImage( typeL, &widthL, &heightL, bufferL.data(), bytesL - 1 ); } );
    }
    uint8_t greyL[ 64 ];
    mayRaise( [ & ] { dcrA.getGrayByteImage( greyL, uint32( sizeof( greyL ) ) ); } );
    // Templates, pre-templates and user data.
    uint32 templateL = 0;
    if( mayRaise( [ & ] { templateL = dcrA.templateSize(); } ) && templateL <= ( 64u << 20 ) )
    {
        // At an odd address, as a caller may hand one over.
        std::vector< uint8_t > recordL( size_t( templateL ) + 1 );
        uint32 wordsL = 0;
        if( mayRaise( [ & ] { wordsL = dcrA.getTemplate( recordL.data() + 1, templateL ); } ) && wordsL * 4 > templateL )
            finding( "more template words than the template's size", "" );
        mayRaise( [ & ] { dcrA.getTemplate( recordL.data() + 1, templateL - ( templateL > 0 ? 1 : 0 ) ); } );
    }
    uint8_t preL[ 64 ];
    mayRaise( [ & ] { dcrA.preTemplateSize(); } );
    mayRaise( [ & ] { dcrA.getPreTemplate( preL, uint32( sizeof( preL ) ) ); } );
    uint32 userL = 0;
    mayRaise( [ & ] { userL = dcrA.userDataSize(); } );
    std::vector< uint8_t > userBytesL( userL <= ( 64u << 20 ) ? userL : 0 );
    mayRaise( [ & ] { dcrA.getUserData( userBytesL.data(), uint32( userBytesL.size() ) ); } );
}

void putWord( uint8_t* atA, uint32_t wordA )
{
    for( int iL = 0; iL < 4; ++iL ) atA[ iL ] = uint8_t( wordA >> ( 8 * iL ) );
}

// The carrier's memory image, of exactly the size it announces.
std::vector< uint8_t > memoryImage( const vtk_DCR& dcrA )
{
    const uint32 sizeL = dcrA.writeMemSize();
    std::vector< uint8_t > memL( sizeL );
    if( dcrA.write( memL.data(), int32( sizeL ) ) != int32( sizeL ) )
        finding( "a memory image of another size than announced", "" );
    return memL;
}

// A memory image read into a carrier, which a refused image leaves as it
// was; a carrier read is asked everything and stored again.
void runCarrier( const uint8_t* dataA, size_t sizeA, bool fixHeaderA )
{
    // In a block of exactly its bytes, so that reading past it is a finding.
    uint8_t* imageL = static_cast< uint8_t* >( std::malloc( sizeA > 0 ? sizeA : 1 ) );
    if( sizeA > 0 ) std::memcpy( imageL, dataA, sizeA );
    if( fixHeaderA && sizeA >= 12 )
    {
        uint32_t sumL = 0;
        for( size_t iL = 12; iL < sizeA; ++iL ) sumL += imageL[ iL ];
        putWord( imageL, uint32_t( sizeA ) );
        putWord( imageL + 4, 0xCDC0CDC1u );
        putWord( imageL + 8, sumL );
    }
    vtk_DCR dcrL;
    dcrL.putImageTag( "kept" );
    const bool readL = mayRaise( [ & ] { dcrL.read( imageL, int32( sizeA ) ); } );
    std::free( imageL );
    if( !readL )
    {
        char tagL[ 8 ] = {};
        dcrL.getImageTag( tagL, int32( sizeof( tagL ) ) );
        if( std::strcmp( tagL, "kept" ) != 0 || dcrL.approved() ) finding( "a refused memory image changed the carrier", tagL );
        return;
    }
    askEverything( dcrL );
    std::vector< uint8_t > firstL;
    // A string the binary form cannot carry is refused on writing.
    if( !mayRaise( [ & ] { firstL = memoryImage( dcrL ); } ) ) return;
    vtk_DCR backL;
    if( !mayRaise( [ & ] { backL.read( firstL.data(), int32( firstL.size() ) ); } ) )
        finding( "a written memory image does not read back", "" );
    if( memoryImage( backL ) != firstL ) finding( "a memory image read back writes other bytes", "" );
    vtk_DCR copyL;
    mayRaise( [ & ] { copyL.copy( dcrL ); } );
    askEverything( copyL );
    mayRaise( [ & ] { dcrL.convertPreTemplateIntoDetection(); } );
    mayRaise( [ & ] { dcrL.free(); } );
    if( dcrL.approved() || dcrL.userDataSize() != 0 ) finding( "free left something", "" );
}

// The commands of this system's modules, each with a block of the layout it
// reads.
void runCommands( vtk_GeneralModule& moduleA )
{
    static const float rangeS[ 2 ] = { 20.0f, 4000.0f };
    static const float oneS[ 1 ] = { 0.5f };
    static const int32 regionS[ 4 ] = { 0, 0, 64, 48 };
    static const float hwResultS[ 10 ] = { 0, 8, 4, 4, 40, 40, 15, 0, 0, 0 };
    struct Command
    {
        const char* name;
        const void* block;
    } const commandsL[] = {
        { "set range", rangeS },     { "set scale range", rangeS }, { "set roll", oneS },
        { "set roll range", rangeS }, { "set pan range", rangeS },  { "set tilt range", rangeS },
        { "set region", regionS },   { "set sensitivity", oneS },   { "set max objects", oneS },
        { "set conf thresh", oneS }, { "set hw result", hwResultS }, { "set hw result", nullptr },
        { "set smoothness", oneS },  { "set quality", oneS },
    };
    for( const Command& commandL : commandsL )
    {
        bool acceptsL = false;
        mayRaise( [ & ] { acceptsL = moduleA.canExecute( commandL.name ); } );
        if( acceptsL ) mayRaise( [ & ] { moduleA.execute( commandL.name, commandL.block ); } );
    }
}

// A grey and a colour frame through the module, every result asked.
void runFrames( vtk_GeneralModule& moduleA )
{
    std::vector< uint8_t > frameL( 64 * 48 * 3 );
    for( size_t iL = 0; iL < frameL.size(); ++iL ) frameL[ iL ] = uint8_t( ( iL * 37 ) ^ ( iL >> 5 ) );
    for( vtk_ImageType typeL : { vtk_GRAY_BYTE, vtk_RGB_BYTE } )
    {
        vtk_DCR dcrL;
        mayRaise( [ & ] { dcrL.putImage( frameL.data(), 64, 48, typeL ); } );
        mayRaise( [ & ] { dcrL >> moduleA; } );
        for( int32 iL = 0; iL < 16; ++iL )
        {
            vtk_DCR resultL;
            if( !mayRaise( [ & ] { resultL = moduleA.out(); } ) ) break;
            askEverything( resultL );
            if( !resultL.approved() ) break;
        }
    }
}

// The scratch directory the library's relative opens resolve in. The
// working directory stays as it was, so that the fuzzer's own relative
// names (corpus, artifacts) keep their meaning.
int scratchDirS = -1;

bool setUp()
{
    char dirL[] = "/tmp/fuzz_public.XXXXXX";
    if( mkdtemp( dirL ) == nullptr ) finding( "no scratch directory", dirL );
    scratchDirS = int( syscall( SYS_openat, AT_FDCWD, dirL, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0 ) );
    if( scratchDirS < 0 ) finding( "no scratch directory", dirL );
    unsetenv( "KMX_PATH" );
    return true;
}

} // namespace

// The library's opens: inside the scratch directory only.
extern "C" int open( const char* pathA, int flagsA, ... )
{
    int modeL = 0;
    if( ( flagsA & O_CREAT ) != 0 )
    {
        va_list argsL;
        va_start( argsL, flagsA );
        modeL = va_arg( argsL, int );
        va_end( argsL );
    }
    if( !allowedPath( pathA ) || scratchDirS < 0 )
    {
        errno = EACCES;
        return -1;
    }
    return int( syscall( SYS_openat, scratchDirS, pathA, flagsA | O_NONBLOCK, modeL ) );
}

extern "C" int open64( const char* pathA, int flagsA, ... ) __attribute__( ( alias( "open" ) ) );

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* dataA, size_t sizeA )
{
    static const bool setUpS = setUp();
    (void)setUpS;
    if( sizeA == 0 || sizeA > ( 1u << 24 ) ) return 0;
    if( ( dataA[ 0 ] & 1 ) != 0 )
    {
        runCarrier( dataA + 1, sizeA - 1, ( dataA[ 0 ] & 2 ) != 0 );
        return 0;
    }
    vtk_GeneralModule moduleL;
    if( !mayRaise( [ & ] { moduleL.read( dataA + 1, uint32( sizeA - 1 ) ); } ) )
    {
        // A read that failed leaves the object empty.
        if( mayRaise( [ & ] { moduleL.out(); } ) ) finding( "a failed read left a module", "" );
        return 0;
    }
    runCommands( moduleL );
    runFrames( moduleL );
    // A copy holds a module of its own.
    vtk_GeneralModule copyL;
    if( mayRaise( [ & ] { copyL = moduleL; } ) ) runFrames( copyL );
    return 0;
}
