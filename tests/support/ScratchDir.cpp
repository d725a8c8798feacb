/*
 * Makes a uniquely named directory under /tmp and deletes the tree in the destructor, while put
 * and mkdir work on paths below it. The working directory and KMX_PATH belong to the whole
 * process, so objects that overlap must go in reverse order of creation.
 */
#include "support/ScratchDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

ScratchDir::ScratchDir()
{
    std::string templL = "/tmp/kmx_testXXXXXX";
    // mkdtemp replaces the six X's in place, so templL names the real directory only after this
    // call.
    if( mkdtemp( templL.data() ) == nullptr ) throw std::runtime_error( "mkdtemp failed" );
    pathE = templL;
    char cwdL[ 4096 ];
    if( getcwd( cwdL, sizeof( cwdL ) ) != nullptr ) oldCwdE = cwdL;
    const char* kmxL = std::getenv( "KMX_PATH" );
    hadKmxPathE = kmxL != nullptr;
    // The value is copied before unsetenv, which may invalidate the pointer getenv returned.
    if( hadKmxPathE ) oldKmxPathE = kmxL;
    unsetenv( "KMX_PATH" );
}

ScratchDir::~ScratchDir()
{
    if( !oldCwdE.empty() && chdir( oldCwdE.c_str() ) != 0 ) std::perror( "chdir" );
    if( hadKmxPathE )
        setenv( "KMX_PATH", oldKmxPathE.c_str(), 1 );
    else
        unsetenv( "KMX_PATH" );
    // A test may have taken the permissions away.
    std::error_code errorL;
    std::filesystem::permissions( pathE, std::filesystem::perms::owner_all, errorL );
    // This overwrites errorL, so a failed permission change goes unreported if the removal works.
    std::filesystem::remove_all( pathE, errorL );
    if( errorL ) std::fprintf( stderr, "cannot remove %s: %s\n", pathE.c_str(), errorL.message().c_str() );
}

std::string ScratchDir::put( const std::string& nameA, const std::string& contentA ) const
{
    const std::string fileL = name( nameA );
    FILE* fL = std::fopen( fileL.c_str(), "wb" );
    if( fL == nullptr ) throw std::runtime_error( "cannot write " + fileL );
    std::fwrite( contentA.data(), 1, contentA.size(), fL );
    std::fclose( fL );
    return fileL;
}

std::string ScratchDir::mkdir( const std::string& nameA ) const
{
    const std::string dirL = name( nameA );
    ::mkdir( dirL.c_str(), 0700 );
    return dirL;
}
