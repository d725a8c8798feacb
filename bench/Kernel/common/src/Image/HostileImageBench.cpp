// Images without pixels whose other side is 2e9, as hostile files and
// stored forms make them, read and used the way a running system uses
// them: the 20-byte PGM "P5\n0 2000000000\n255\n" read as a grey image, a
// colour image, a camera frame and into a 4-level pyramid; the same from a
// 0-wide BMP and TIFF; the stored float image "eim_FloatImage 1.00 width =
// 0 height = 2000000000" and a camera frame of 0-wide planes turned into
// colours and halved. Each reports the time of one call (they took 2 to 20 s
// each, a loop over the empty rows).

#include <benchmark/benchmark.h>

#include <string>

#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "Graphics/Bitmap.h"
#include "Image/ClassRegistry.h"
#include "Image/PyramidalImage.h"
#include "Image/RGBByteImage.h"
#include "Image/SegmLCByteImage.h"

namespace
{

const std::string tallPgmS = "P5\n0 2000000000\n255\n";

std::string tallFile( esm_IOType modeA )
{
    eim_init();
    egr_Bitmap bitmapL;
    bitmapL.size( egr_BYTE_GRAY, 0, 2000000000, 2 );
    esm_OutMemStream outL( modeA );
    bitmapL.write( outL );
    return std::string( reinterpret_cast< const char* >( outL.data() ), size_t( outL.size() ) );
}

template< class I >
void readTall( benchmark::State& stateA, const std::string& bytesA, esm_IOType modeA, bool pyramidA = false )
{
    eim_init();
    for( auto _ : stateA )
    {
        esm_InMemStream inL( bytesA.data(), int64( bytesA.size() ), modeA );
        I imageL;
        imageL.read( inL );
        if( pyramidA )
        {
            eim_PyramidalImage pyramidL;
            pyramidL.depth( 4 );
            pyramidL = imageL;
            benchmark::DoNotOptimize( pyramidL.image( 3 ).height() );
        }
        benchmark::DoNotOptimize( imageL.height() );
    }
}

void BM_HostilePgmAsGrey( benchmark::State& stateA )
{
    readTall< eim_ByteImage >( stateA, tallPgmS, esm_IO_PGM );
}
BENCHMARK( BM_HostilePgmAsGrey )->Unit( benchmark::kMicrosecond );

void BM_HostilePgmAsColour( benchmark::State& stateA )
{
    readTall< eim_RGBByteImage >( stateA, tallPgmS, esm_IO_PGM );
}
BENCHMARK( BM_HostilePgmAsColour )->Unit( benchmark::kMicrosecond );

void BM_HostilePgmAsFrame( benchmark::State& stateA )
{
    readTall< eim_SegmLCByteImage >( stateA, tallPgmS, esm_IO_PGM );
}
BENCHMARK( BM_HostilePgmAsFrame )->Unit( benchmark::kMicrosecond );

void BM_HostilePgmIntoAPyramid( benchmark::State& stateA )
{
    readTall< eim_ByteImage >( stateA, tallPgmS, esm_IO_PGM, true );
}
BENCHMARK( BM_HostilePgmIntoAPyramid )->Unit( benchmark::kMicrosecond );

void BM_HostileBmpAsFrame( benchmark::State& stateA )
{
    readTall< eim_SegmLCByteImage >( stateA, tallFile( esm_IO_BMP ), esm_IO_BMP );
}
BENCHMARK( BM_HostileBmpAsFrame )->Unit( benchmark::kMicrosecond );

void BM_HostileTiffAsFrame( benchmark::State& stateA )
{
    readTall< eim_SegmLCByteImage >( stateA, tallFile( esm_IO_TIFF ), esm_IO_TIFF );
}
BENCHMARK( BM_HostileTiffAsFrame )->Unit( benchmark::kMicrosecond );

void BM_HostileStoredImages( benchmark::State& stateA )
{
    eim_init();
    eim_SegmLCByteImage frameL;
    frameL.size( 0, 2000000000 );
    esm_OutMemStream outL( esm_IO_BINARY );
    outL << frameL;
    const std::string frameBytesL( reinterpret_cast< const char* >( outL.data() ), size_t( outL.size() ) );
    const std::string floatTextL = "eim_FloatImage 1.00 width = 0 height = 2000000000";
    for( auto _ : stateA )
    {
        for( const std::string* bytesL : { &frameBytesL, &floatTextL } )
        {
            esm_InMemStream inL( bytesL->data(), int64( bytesL->size() ), esm_IO_AUTO );
            ebs_ObjectPtr objectL;
            objectL.load( inL );
            const eim_Image& imageL = static_cast< const eim_Image& >( *objectL );
            // A frame into colours, a float image through grey.
            eim_RGBByteImage colourL;
            if( imageL.imageType() == eim_SEGM_LC_BYTE_IMAGE )
                colourL = imageL;
            else
                colourL = eim_ByteImage( imageL );
            eim_PyramidalImage pyramidL;
            pyramidL.depth( 4 );
            pyramidL = colourL;
            benchmark::DoNotOptimize( pyramidL.image( 3 ).height() );
        }
    }
}
BENCHMARK( BM_HostileStoredImages )->Unit( benchmark::kMicrosecond );

} // namespace
