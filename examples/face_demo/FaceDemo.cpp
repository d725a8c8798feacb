// The example program of the face engine: a user of the shared library that
// includes only its public headers.
//
//   tolv_face_demo detect [-o DIR] MODEL IMAGE...
//     runs the detector module of MODEL over each whole photograph (PGM, PPM
//     or BMP), prints one line per face and writes the photograph with the
//     boxes drawn as DIR/<name>-faces.ppm (DIR defaults to .);
//   tolv_face_demo track [--hw FILE | --detector MODEL] TRACKER FRAME...
//     runs the ensemble detector with the tracker module of TRACKER over the
//     frames, the i-th frame with frame index i, and prints one line per face
//     published after each processed frame. The camera's face rectangles
//     come from FILE (lines "frame xMin yMin xMax yMax [roll]" in pixels of
//     the frames; a frame without lines has none), or from the detector
//     module of MODEL run over the whole frame on every 15th frame, or there
//     are none.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "v_QKSDK/DCR.h"
#include "v_QKSDK/EnsembleDetector.h"
#include "v_QKSDK/Error.h"
#include "v_QKSDK/Module.h"

namespace
{

const char* usageS = "usage: tolv_face_demo detect [-o DIR] MODEL IMAGE...\n"
                     "       tolv_face_demo track [--hw FILE | --detector MODEL] TRACKER FRAME...\n";

// The frames' face rectangles are given to the ensemble detector in a 640 x
// 480 frame.
constexpr float hwFrameWidth = 640.0f;
constexpr float hwFrameHeight = 480.0f;
constexpr int32 detectorInterval = 15;

struct Face
{
    float xMin, yMin, xMax, yMax;
    float roll;
    float confidence;
};

struct Rect
{
    int32 xMin, yMin, xMax, yMax, roll;
};

// The name of a path without its directories and its extension.
std::string stem( const std::string& pathA )
{
    const size_t slashL = pathA.find_last_of( '/' );
    std::string nameL = slashL == std::string::npos ? pathA : pathA.substr( slashL + 1 );
    const size_t dotL = nameL.find_last_of( '.' );
    return dotL == std::string::npos || dotL == 0 ? nameL : nameL.substr( 0, dotL );
}

// The ensemble detector passes over a model file it cannot open (a camera
// goes on without faces); the program says so at once.
void requireFile( const std::string& pathA )
{
    std::FILE* fileL = std::fopen( pathA.c_str(), "rb" );
    if( fileL == nullptr ) throw std::runtime_error( "cannot open model file '" + pathA + "'" );
    std::fclose( fileL );
}

// Every approved result of the module for the carrier, in the order handed
// out.
std::vector< Face > detectFaces( vtk_GeneralModule& moduleA, const vtk_DCR& dcrA )
{
    std::vector< Face > facesL;
    dcrA >> moduleA;
    for( ;; )
    {
        const vtk_DCR resultL = moduleA.out();
        if( !resultL.approved() ) break;
        Face faceL{};
        resultL.getBoundingBox( &faceL.xMin, &faceL.yMin, &faceL.xMax, &faceL.yMax );
        float tiltL = 0, panL = 0;
        resultL.getPoseAngles( &tiltL, &panL, &faceL.roll );
        faceL.confidence = resultL.confidence();
        facesL.push_back( faceL );
    }
    return facesL;
}

// A box outline of two pixels into interleaved RGB.
void drawBox( std::vector< unsigned char >& rgbA, int32 widthA, int32 heightA, const Face& faceA )
{
    const auto clampL = []( float vA, int32 limitA ) {
        const int32 iL = vA < 0 ? 0 : vA > float( limitA - 1 ) ? limitA - 1 : int32( vA );
        return iL;
    };
    const int32 x0L = clampL( faceA.xMin, widthA ), x1L = clampL( faceA.xMax, widthA );
    const int32 y0L = clampL( faceA.yMin, heightA ), y1L = clampL( faceA.yMax, heightA );
    const auto putL = [ & ]( int32 xA, int32 yA ) {
        unsigned char* pL = &rgbA[ ( size_t( yA ) * size_t( widthA ) + size_t( xA ) ) * 3 ];
        pL[ 0 ] = 255;
        pL[ 1 ] = 32;
        pL[ 2 ] = 32;
    };
    for( int32 tL = 0; tL < 2; ++tL )
    {
        for( int32 xL = x0L; xL <= x1L; ++xL )
        {
            putL( xL, y0L + tL < heightA ? y0L + tL : y0L );
            putL( xL, y1L - tL >= 0 ? y1L - tL : y1L );
        }
        for( int32 yL = y0L; yL <= y1L; ++yL )
        {
            putL( x0L + tL < widthA ? x0L + tL : x0L, yL );
            putL( x1L - tL >= 0 ? x1L - tL : x1L, yL );
        }
    }
}

void writePpm( const std::string& pathA, const std::vector< unsigned char >& rgbA, int32 widthA, int32 heightA )
{
    std::ofstream outL( pathA, std::ios::binary );
    outL << "P6\n" << widthA << " " << heightA << "\n255\n";
    outL.write( reinterpret_cast< const char* >( rgbA.data() ), std::streamsize( rgbA.size() ) );
    if( !outL ) throw std::runtime_error( "cannot write '" + pathA + "'" );
}

int detect( const std::vector< std::string >& argsA )
{
    std::string outDirL = ".";
    size_t iL = 0;
    if( iL + 1 < argsA.size() && argsA[ iL ] == "-o" )
    {
        outDirL = argsA[ iL + 1 ];
        iL += 2;
    }
    if( argsA.size() < iL + 2 )
    {
        std::fputs( usageS, stderr );
        return 2;
    }
    vtk_GeneralModule moduleL;
    moduleL.read( argsA[ iL ].c_str() );
    for( ++iL; iL < argsA.size(); ++iL )
    {
        const std::string& pathL = argsA[ iL ];
        vtk_DCR dcrL;
        dcrL.readImage( pathL.c_str() );
        int widthL = 0, heightL = 0;
        std::vector< unsigned char > rgbL( size_t( dcrL.imageSize( vtk_RGB_BYTE, &widthL, &heightL ) ) );
        dcrL.getImage( vtk_RGB_BYTE, &widthL, &heightL, rgbL.data(), int( rgbL.size() ) );
        const std::vector< Face > facesL = detectFaces( moduleL, dcrL );
        for( const Face& faceL : facesL )
        {
            std::printf( "%s box %.1f %.1f %.1f %.1f roll %.1f confidence %.3f\n", pathL.c_str(), faceL.xMin, faceL.yMin,
                         faceL.xMax, faceL.yMax, faceL.roll, faceL.confidence );
            drawBox( rgbL, widthL, heightL, faceL );
        }
        if( facesL.empty() ) std::printf( "%s no face\n", pathL.c_str() );
        writePpm( outDirL + "/" + stem( pathL ) + "-faces.ppm", rgbL, widthL, heightL );
    }
    return 0;
}

// The rectangles of a text file by frame.
std::map< int32, std::vector< Rect > > readRects( const std::string& pathA )
{
    std::ifstream inL( pathA );
    if( !inL ) throw std::runtime_error( "cannot open rectangle file '" + pathA + "'" );
    std::map< int32, std::vector< Rect > > rectsL;
    std::string lineL;
    for( int32 numberL = 1; std::getline( inL, lineL ); ++numberL )
    {
        const size_t hashL = lineL.find( '#' );
        if( hashL != std::string::npos ) lineL.erase( hashL );
        std::istringstream fieldsL( lineL );
        int32 frameL = 0;
        Rect rectL{ 0, 0, 0, 0, 0 };
        if( !( fieldsL >> frameL ) ) continue;
        if( !( fieldsL >> rectL.xMin >> rectL.yMin >> rectL.xMax >> rectL.yMax ) )
            throw std::runtime_error( pathA + ":" + std::to_string( numberL ) +
                                      ": expected frame xMin yMin xMax yMax [roll]" );
        if( !( fieldsL >> rectL.roll ) ) rectL.roll = 0;
        rectsL[ frameL ].push_back( rectL );
    }
    return rectsL;
}

// A frame's rectangles in the ensemble detector's block, scaled from the
// frame's pixels to the 640 x 480 frame of the block.
std::vector< int32 > hwBlock( const std::vector< Rect >& rectsA, int32 widthA, int32 heightA )
{
    const float sxL = hwFrameWidth / float( widthA ), syL = hwFrameHeight / float( heightA );
    std::vector< int32 > blockL{ int32( rectsA.size() ) };
    for( const Rect& rL : rectsA )
        blockL.insert( blockL.end(), { int32( float( rL.xMin ) * sxL ), int32( float( rL.yMin ) * syL ),
                                       int32( float( rL.xMax ) * sxL ), int32( float( rL.yMax ) * syL ), rL.roll, 0,
                                       0, 0 } );
    return blockL;
}

int track( const std::vector< std::string >& argsA )
{
    size_t iL = 0;
    std::string hwFileL, detectorModelL;
    if( iL + 1 < argsA.size() && ( argsA[ iL ] == "--hw" || argsA[ iL ] == "--detector" ) )
    {
        ( argsA[ iL ] == "--hw" ? hwFileL : detectorModelL ) = argsA[ iL + 1 ];
        iL += 2;
    }
    if( argsA.size() < iL + 2 )
    {
        std::fputs( usageS, stderr );
        return 2;
    }
    std::map< int32, std::vector< Rect > > rectsL;
    if( !hwFileL.empty() ) rectsL = readRects( hwFileL );
    vtk_GeneralModule detectorL;
    if( !detectorModelL.empty() ) detectorL.read( detectorModelL.c_str() );

    const std::unique_ptr< EnsembleDetector > ensembleL( EnsembleDetector::CreateEnsembleDetector() );
    requireFile( argsA[ iL ] );
    ensembleL->Init( argsA[ iL ] );
    std::vector< unsigned char > greyL;
    for( int32 frameL = 0; ++iL < argsA.size(); ++frameL )
    {
        vtk_DCR dcrL;
        dcrL.readGrayByteImage( argsA[ iL ].c_str() );
        const int32 widthL = dcrL.imageWidth(), heightL = dcrL.imageHeight();
        greyL.resize( size_t( widthL ) * size_t( heightL ) );
        int wL = 0, hL = 0;
        dcrL.getImage( vtk_GRAY_BYTE, &wL, &hL, greyL.data(), int( greyL.size() ) );
        if( !hwFileL.empty() )
        {
            const auto foundL = rectsL.find( frameL );
            const std::vector< int32 > blockL =
                hwBlock( foundL == rectsL.end() ? std::vector< Rect >() : foundL->second, widthL, heightL );
            ensembleL->SetHwResult( blockL.data() );
        }
        else if( !detectorModelL.empty() && frameL % detectorInterval == 0 )
        {
            std::vector< Rect > foundL;
            for( const Face& faceL : detectFaces( detectorL, dcrL ) )
                foundL.push_back( { int32( faceL.xMin ), int32( faceL.yMin ), int32( faceL.xMax ), int32( faceL.yMax ),
                                    int32( faceL.roll ) } );
            ensembleL->SetHwResult( hwBlock( foundL, widthL, heightL ).data() );
        }
        ensembleL->SetFrameIndex( frameL );
        ensembleL->TrackFace( greyL.data(), widthL, heightL );
        if( frameL % 2 != 0 ) continue;
        for( int32 tL = 0; tL < ensembleL->NumTracks(); ++tL )
        {
            TrackResult resultL;
            ensembleL->GetTrack( tL, &resultL );
            std::printf( "frame %d id %d box %d %d %d %d confidence %.3f\n", frameL, resultL.id, resultL.xMin,
                         resultL.yMin, resultL.xMax, resultL.yMax, double( resultL.confidence ) / 1000.0 );
        }
    }
    return 0;
}

} // namespace

int main( int argc, char** argv )
{
    if( argc < 2 )
    {
        std::fputs( usageS, stderr );
        return 2;
    }
    const std::string modeL = argv[ 1 ];
    const std::vector< std::string > argsL( argv + 2, argv + argc );
    try
    {
        if( modeL == "detect" ) return detect( argsL );
        if( modeL == "track" ) return track( argsL );
    }
    catch( const vtk_Error& errorA )
    {
        std::fprintf( stderr, "tolv_face_demo: %s\n", errorA.message() );
        return 1;
    }
    catch( const std::exception& errorA )
    {
        std::fprintf( stderr, "tolv_face_demo: %s\n", errorA.what() );
        return 1;
    }
    std::fputs( usageS, stderr );
    return 2;
}
