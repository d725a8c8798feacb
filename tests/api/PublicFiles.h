#ifndef TESTS_API_PUBLIC_FILES_H
#define TESTS_API_PUBLIC_FILES_H

// Files for the programs of the library's user, which link nothing of the
// test support: a scratch directory and whole-file reads.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A temporary directory, removed with everything in it when the object goes.
class PublicScratch
{
public:
    PublicScratch()
    {
        std::string templateL = ( std::filesystem::temp_directory_path() / "tolv_api_XXXXXX" ).string();
        if( mkdtemp( templateL.data() ) == nullptr ) ADD_FAILURE() << "no scratch directory";
        pathE = templateL;
    }
    ~PublicScratch()
    {
        std::error_code errorL;
        std::filesystem::remove_all( pathE, errorL );
    }
    PublicScratch( const PublicScratch& ) = delete;
    PublicScratch& operator=( const PublicScratch& ) = delete;

    std::string name( const std::string& nameA ) const { return pathE + "/" + nameA; }

private:
    std::string pathE;
};

// The whole file, or "(missing)".
inline std::string readWhole( const std::string& pathA )
{
    std::ifstream inL( pathA, std::ios::binary );
    if( !inL ) return "(missing)";
    return std::string( std::istreambuf_iterator< char >( inL ), std::istreambuf_iterator< char >() );
}

#endif
