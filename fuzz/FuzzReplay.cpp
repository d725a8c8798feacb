// Replays fuzz inputs without libFuzzer: every file named on the command line
// (a directory stands for the files in it) is fed once to the target's
// LLVMFuzzerTestOneInput, under AddressSanitizer and UndefinedBehaviorSanitizer.
//   fuzz_stream_replay crash-1234 fuzz/corpus/fuzz_stream

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* dataA, size_t sizeA );

namespace
{

bool replayFile( const std::filesystem::path& pathA )
{
    std::ifstream inL( pathA, std::ios::binary );
    if( !inL )
    {
        std::fprintf( stderr, "cannot read %s\n", pathA.c_str() );
        return false;
    }
    const std::vector< char > bytesL( ( std::istreambuf_iterator< char >( inL ) ), std::istreambuf_iterator< char >() );
    // An exact-size heap copy, as libFuzzer passes it, so overreads are caught.
    std::vector< uint8_t > dataL( bytesL.begin(), bytesL.end() );
    std::fprintf( stderr, "replaying %s (%zu bytes)\n", pathA.c_str(), dataL.size() );
    LLVMFuzzerTestOneInput( dataL.data(), dataL.size() );
    return true;
}

} // namespace

int main( int argcA, char** argvA )
{
    if( argcA < 2 )
    {
        std::fprintf( stderr, "usage: %s FILE_OR_DIRECTORY...\n", argvA[ 0 ] );
        return 2;
    }
    // A target may change the current directory: every name is made
    // absolute first.
    std::vector< std::filesystem::path > namesL;
    for( int iL = 1; iL < argcA; ++iL ) namesL.push_back( std::filesystem::absolute( argvA[ iL ] ) );
    bool okL = true;
    int countL = 0;
    for( const std::filesystem::path& pathL : namesL )
    {
        std::error_code errorL;
        if( std::filesystem::is_directory( pathL, errorL ) )
        {
            std::vector< std::filesystem::path > filesL;
            for( const auto& entryL : std::filesystem::recursive_directory_iterator( pathL ) )
                if( entryL.is_regular_file() ) filesL.push_back( entryL.path() );
            std::sort( filesL.begin(), filesL.end() );
            for( const auto& fileL : filesL )
            {
                okL = replayFile( fileL ) && okL;
                ++countL;
            }
        }
        else
        {
            okL = replayFile( pathL ) && okL;
            ++countL;
        }
    }
    std::fprintf( stderr, "replayed %i input(s)%s\n", countL, okL ? "" : ", some could not be read" );
    return okL ? 0 : 1;
}
