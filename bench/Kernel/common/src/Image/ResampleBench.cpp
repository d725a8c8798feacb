// The byte image's rescale of a 640 x 480 frame beside OpenCV's cv::resize
// in the same run: 0.73x, 0.5x and 1.37x against INTER_LINEAR, and the
// halving (the same 0.5x call) against INTER_AREA, which averages 2 x 2
// blocks. Single thread, outputs allocated before the timed loop. After the
// table the program prints our time / OpenCV's time for each size.
//
// The results are not OpenCV's: the rescale follows its own rules (pair
// averages width first, then bilinear sampling in float with truncation),
// which the tests hold bit for bit.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Image/ByteImage.h"
#include "OpenCVPeer.h"

namespace
{

constexpr int32 frameWidthS = 640;
constexpr int32 frameHeightS = 480;

struct Case
{
    const char* name;
    int32 width, height;
    OpenCVPeer::Interpolation interpolation;
};

// 0.73 x 640 = 467.2, 0.73 x 480 = 350.4; 1.37 x 640 = 876.8, 1.37 x 480 = 657.6.
const Case casesS[] = {
    { "0.73x", 467, 350, OpenCVPeer::Interpolation::linear },
    { "0.5x", 320, 240, OpenCVPeer::Interpolation::linear },
    { "1.37x", 877, 658, OpenCVPeer::Interpolation::linear },
    { "halving", 320, 240, OpenCVPeer::Interpolation::area },
};

// A frame with smooth shading and some texture, like a camera's.
const eim_ByteImage& frame()
{
    static const eim_ByteImage frameS = [] {
        eim_ByteImage imageL;
        imageL.size( frameWidthS, frameHeightS );
        uint32 seedL = 12345;
        for( int32 yL = 0; yL < frameHeightS; ++yL )
            for( int32 xL = 0; xL < frameWidthS; ++xL )
            {
                seedL = seedL * 1664525u + 1013904223u;
                imageL.data()[ yL * frameWidthS + xL ] = uint8( ( xL / 3 + yL / 2 + ( seedL >> 28 ) ) & 255 );
            }
        return imageL;
    }();
    return frameS;
}

void BM_Eim( benchmark::State& stateA, const Case& caseA )
{
    const eim_ByteImage& srcL = frame();
    eim_ByteImage dstL;
    dstL.rescale( srcL, caseA.width, caseA.height );
    for( auto _ : stateA )
    {
        dstL.rescale( srcL, caseA.width, caseA.height );
        benchmark::DoNotOptimize( dstL.data() );
    }
    stateA.SetItemsProcessed( stateA.iterations() * int64( caseA.width ) * caseA.height );
}

void BM_OpenCV( benchmark::State& stateA, const Case& caseA )
{
    OpenCVPeer peerL( frame().data(), frameWidthS, frameHeightS, caseA.width, caseA.height, caseA.interpolation );
    peerL.resize();
    for( auto _ : stateA )
    {
        peerL.resize();
        benchmark::DoNotOptimize( peerL.result() );
    }
    stateA.SetItemsProcessed( stateA.iterations() * int64( caseA.width ) * caseA.height );
}

// The console table, plus the times of every run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns( const std::vector< Run >& runsA ) override
    {
        // The median of repetitions where there are some, else the run.
        for( const Run& runL : runsA )
        {
            if( runL.error_occurred ) continue;
            const std::string nameL = runL.run_name.str();
            if( runL.run_type == Run::RT_Aggregate && runL.aggregate_name == "median" )
                medianE[ nameL ] = runL.GetAdjustedRealTime();
            else if( runL.run_type == Run::RT_Iteration )
                timesE[ nameL ] = runL.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns( runsA );
    }

    void printRatios()
    {
        for( const auto& medianL : medianE ) timesE[ medianL.first ] = medianL.second;
        std::printf( "\nrescale of a %i x %i frame, ours / OpenCV's (single thread):\n", frameWidthS, frameHeightS );
        for( const Case& caseL : casesS )
        {
            const auto eimL = timesE.find( std::string( "BM_Eim/" ) + caseL.name );
            const auto cvL = timesE.find( std::string( "BM_OpenCV/" ) + caseL.name );
            if( eimL == timesE.end() || cvL == timesE.end() ) continue;
            std::printf( "  %-8s %4i x %-4i %-13s %9.1f us %9.1f us  ratio %.2f\n", caseL.name, caseL.width,
                         caseL.height, caseL.interpolation == OpenCVPeer::Interpolation::area ? "INTER_AREA" : "INTER_LINEAR",
                         eimL->second / 1000.0, cvL->second / 1000.0, eimL->second / cvL->second );
        }
    }

private:
    std::map< std::string, double > timesE;
    std::map< std::string, double > medianE;
};

} // namespace

int main( int argcA, char** argvA )
{
    eim_init();
    OpenCVPeer::singleThread();
    for( const Case& caseL : casesS )
    {
        benchmark::RegisterBenchmark( ( std::string( "BM_Eim/" ) + caseL.name ).c_str(), BM_Eim, caseL );
        benchmark::RegisterBenchmark( ( std::string( "BM_OpenCV/" ) + caseL.name ).c_str(), BM_OpenCV, caseL );
    }
    benchmark::Initialize( &argcA, argvA );
    if( benchmark::ReportUnrecognizedArguments( argcA, argvA ) ) return 1;
    RatioReporter reporterL;
    benchmark::RunSpecifiedBenchmarks( &reporterL );
    reporterL.printRatios();
    benchmark::Shutdown();
    return 0;
}
