// Writes the frames of the moving-face scene (fixtures/) as PGM files and
// the camera's face rectangles of each frame as a text file, for the
// example program's check:
//   tolv_scene_frames SCENE_DIR OUT_DIR [FRAMES]
// gives OUT_DIR/frame-00.pgm ... and OUT_DIR/rects.txt (lines "frame xMin
// yMin xMax yMax roll").

#include <cstdio>
#include <string>
#include <vector>

#include "api/Scene.h"
#include "v_QKSDK/EnsembleDetector.h"

int main( int argc, char** argv )
{
    if( argc < 3 || argc > 4 )
    {
        std::fputs( "usage: tolv_scene_frames SCENE_DIR OUT_DIR [FRAMES]\n", stderr );
        return 2;
    }
    try
    {
        const Scene sceneL( argv[ 1 ] );
        const std::string outL = argv[ 2 ];
        const int framesL = argc == 4 ? std::stoi( argv[ 3 ] ) : 24;
        std::FILE* rectsL = std::fopen( ( outL + "/rects.txt" ).c_str(), "w" );
        if( rectsL == nullptr ) throw std::runtime_error( "cannot write " + outL + "/rects.txt" );
        std::fputs( "# frame xMin yMin xMax yMax roll\n", rectsL );
        for( int fL = 0; fL < framesL; ++fL )
        {
            std::vector< unsigned char > greyL = sceneL.frame( fL );
            char nameL[ 32 ];
            std::snprintf( nameL, sizeof( nameL ), "/frame-%02d.pgm", fL );
            if( !writePgm( ( outL + nameL ).c_str(), greyL.data(), sceneL.width(), sceneL.height(), sceneL.width() ) )
                return 1;
            const std::vector< int32 > blockL = sceneL.hwBlock( fL );
            for( int32 rL = 0; rL < blockL[ 0 ]; ++rL )
                std::fprintf( rectsL, "%d %d %d %d %d %d\n", fL, blockL[ size_t( 1 + 8 * rL ) ], blockL[ size_t( 2 + 8 * rL ) ],
                              blockL[ size_t( 3 + 8 * rL ) ], blockL[ size_t( 4 + 8 * rL ) ], blockL[ size_t( 5 + 8 * rL ) ] );
        }
        std::fclose( rectsL );
    }
    catch( const std::exception& errorA )
    {
        std::fprintf( stderr, "tolv_scene_frames: %s\n", errorA.what() );
        return 1;
    }
    catch( const vtk_Error& errorA )
    {
        std::fprintf( stderr, "tolv_scene_frames: %s\n", errorA.message() );
        return 1;
    }
    return 0;
}
