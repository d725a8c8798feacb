// The ensemble detector: the exported interface and its one implementation.

#include "EnsembleDetector.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "Basic/Error.h"
#include "Basic/Functions.h"
#include "v_QKSDK/DCR.h"
#include "v_QKSDK/Error.h"
#include "Processing/CommonDCR.h"
#include "v_QKSDK/ClassRegistry.h"
#include "v_QKSDK/Module.h"

namespace
{

const char* trackFaceSignature = "void EnsembleDetector::TrackFace( unsigned char* imageA, int32 widthA, int32 heightA )";
const char* initSignature = "void EnsembleDetector::Init( const std::string& pathA )";

constexpr int32 maxTracks = 100;
// The hardware block: two header elements and 798 values, 99 whole
// rectangles of eight.
constexpr int32 hwBlockSize = 800;
constexpr int32 hwValuesPerRect = 8;
constexpr int32 maxHwRects = ( hwBlockSize - 2 ) / hwValuesPerRect;
// More results than any module hands out for one frame: a module that never
// ends its results does not hold the frame forever.
constexpr int32 maxResultsPerFrame = 4096;

// The processed frames of every detector in the process; a track's age
// counts them.
std::atomic< int32 > frameCountS{ 0 };

// b - a in the counter's wrapping arithmetic.
int32 framesBetween( int32 aA, int32 bA )
{
    return int32( uint32( bA ) - uint32( aA ) );
}

// A result that is not approved and has a confidence below 0: a track the
// module has lost. Without a confidence it is the end of the results.
bool lostTrack( const vtk_DCR& dcrA )
{
    const epi_CommonDCR& dcrL = dcrA.dcr();
    return ( dcrL.contains( epi_CONFIDENCE ) || dcrL.contains( epi_MAIN_IMAGE_INFO ) ) && dcrA.confidence() < 0;
}

class EnsembleDetectorImpl : public EnsembleDetector
{
public:
    EnsembleDetectorImpl()
    {
        tracksE.reserve( maxTracks );
        outputE.reserve( maxTracks );
        hwResultE.reserve( size_t( maxHwRects * hwValuesPerRect ) );
    }
    ~EnsembleDetectorImpl() override { delete moduleE; }

    void Init() override { Init( "/vendor/media/ensemble_fd_model.emd" ); }
    void Init( const std::string& pathA ) override;
    vtk_GeneralModule* GetModule() override { return moduleE; }
    const std::vector< Track >& GetTracks() override { return outputE; }
    int32 NumTracks() override { return int32( outputE.size() ); }
    int32 GetTrack( int32 indexA, TrackResult* resultA ) override;
    void ClearTracks() override { outputE.clear(); }
    void SetHwResult( const int32* blockA ) override;
    int32 GetSensitivity() override { return sensitivityE; }
    void SetSensitivity( int32 sensitivityA ) override { sensitivityE = sensitivityA; }
    void SetFrameIndex( int32 frameIndexA ) override { frameIndexE = frameIndexA; }
    void TrackFace( unsigned char* imageA, int32 widthA, int32 heightA ) override;

private:
    // Runs a command of one float when the module takes acceptedA.
    void commandIf( const char* acceptedA, const char* commandA, float valueA );
    void configure();
    // Sends the stored rectangles as "set hw result", under the mutex.
    void sendHwResult();
    // The track with the id, or null.
    Track* track( int32 idA );

    std::mutex mutexE;
    vtk_DCR dcrE;
    vtk_GeneralModule* moduleE = nullptr;
    std::vector< Track > tracksE;
    std::vector< Track > outputE;
    int32 sensitivityE = 100;
    std::vector< int32 > hwResultE;
    const int32 frameIntervalE = 2;
    int32 frameIndexE = 0;
};

// ================================================================ operations

void EnsembleDetectorImpl::Init( const std::string& pathA )
{
    vtk_init();
    delete moduleE;
    moduleE = nullptr;
    moduleE = new vtk_GeneralModule();

    std::FILE* fileL = std::fopen( pathA.c_str(), "rb" );
    if( fileL == nullptr ) return;
    const std::unique_ptr< std::FILE, int ( * )( std::FILE* ) > closeL( fileL, &std::fclose );
    // A directory opens but has no size; a size the module's read cannot
    // take is treated alike.
    long sizeL = -1;
    if( std::fseek( fileL, 0, SEEK_END ) == 0 ) sizeL = std::ftell( fileL );
    if( sizeL < 0 || std::fseek( fileL, 0, SEEK_SET ) != 0 || uint64( sizeL ) > uint64( UINT32_MAX ) )
    {
        ert_warning( "%s:\ncannot tell the size of model file '%s'", initSignature, pathA.c_str() );
        return;
    }
    // One byte more, so that an empty file still has a buffer.
    const std::unique_ptr< void, void ( * )( void* ) > bufferL( std::malloc( size_t( sizeL ) + 1 ), &std::free );
    if( bufferL == nullptr ) return;
    if( std::fread( bufferL.get(), 1, size_t( sizeL ), fileL ) != size_t( sizeL ) )
    {
        ert_warning( "%s:\ncannot read model file '%s'", initSignature, pathA.c_str() );
        return;
    }
    moduleE->read( bufferL.get(), uint32( sizeL ) );
    configure();
}

void EnsembleDetectorImpl::commandIf( const char* acceptedA, const char* commandA, float valueA )
{
    if( moduleE->canExecute( acceptedA ) ) moduleE->execute( commandA, &valueA );
}

void EnsembleDetectorImpl::configure()
{
    if( moduleE->canExecute( "set range" ) )
    {
        const float rangeL[] = { 20.0f, 4000.0f };
        moduleE->execute( "set range", rangeL );
    }
    commandIf( "set sensitivity", "set conf thresh", float( sensitivityE ) / 1000.0f );
    commandIf( "set roll", "set roll", 45.0f );
    commandIf( "set quality", "set quality", 0.5f );
    commandIf( "set smoothness", "set smoothness", 0.2f );
}

int32 EnsembleDetectorImpl::GetTrack( int32 indexA, TrackResult* resultA )
{
    if( indexA < 0 || indexA >= NumTracks() || resultA == nullptr ) return -1;
    const Track& trackL = outputE[ size_t( indexA ) ];
    resultA->xMin = ebs_toInt32( trackL.xMin );
    resultA->yMin = ebs_toInt32( trackL.yMin );
    resultA->xMax = ebs_toInt32( trackL.xMax );
    resultA->yMax = ebs_toInt32( trackL.yMax );
    resultA->id = trackL.id;
    // In float, as the record has always been filled: 0.9 gives 900.
    resultA->confidence = ebs_toInt32( trackL.confidence * 1000.0f );
    return 0;
}

void EnsembleDetectorImpl::SetHwResult( const int32* blockA )
{
    const std::lock_guard< std::mutex > lockL( mutexE );
    if( blockA == nullptr ) return;
    // The block sent holds 99 whole rectangles; more are not read.
    const int32 countL = blockA[ 0 ] < 0 ? 0 : blockA[ 0 ] > maxHwRects ? maxHwRects : blockA[ 0 ];
    hwResultE.assign( blockA + 1, blockA + 1 + countL * hwValuesPerRect );
}

void EnsembleDetectorImpl::sendHwResult()
{
    float blockL[ hwBlockSize ];
    const std::lock_guard< std::mutex > lockL( mutexE );
    const int32 valuesL = int32( hwResultE.size() );
    blockL[ 0 ] = 0;
    blockL[ 1 ] = float( valuesL );
    for( int32 iL = 0; iL < valuesL; ++iL ) blockL[ 2 + iL ] = float( hwResultE[ size_t( iL ) ] );
    moduleE->execute( "set hw result", blockL );
}

Track* EnsembleDetectorImpl::track( int32 idA )
{
    for( Track& trackL : tracksE )
        if( trackL.id == idA ) return &trackL;
    return nullptr;
}

void EnsembleDetectorImpl::TrackFace( unsigned char* imageA, int32 widthA, int32 heightA )
{
    if( frameIndexE % frameIntervalE != 0 || moduleE == nullptr ) return;
    if( imageA == nullptr ) throw vtk_Error( "%s:\nno image", trackFaceSignature );
    if( widthA <= 0 || heightA <= 0 )
        throw vtk_Error( "%s:\ninvalid image size %i x %i", trackFaceSignature, widthA, heightA );
    commandIf( "set sensitivity", "set conf thresh", float( sensitivityE ) / 1000.0f );
    sendHwResult();
    dcrE.putImage( imageA, uint32( widthA ), uint32( heightA ), vtk_GRAY_BYTE );
    dcrE >> *moduleE;
    const int32 frameL = frameCountS.fetch_add( 1, std::memory_order_relaxed ) + 1;

    // A track the module has lost comes out not approved with a confidence
    // below 0, possibly before live ones: it is passed over. The end is the
    // first other result that is not approved.
    for( int32 iL = 0; iL < maxResultsPerFrame; ++iL )
    {
        dcrE = moduleE->out();
        if( !dcrE.approved() )
        {
            if( lostTrack( dcrE ) ) continue;
            break;
        }
        const int32 idL = dcrE.trackID();
        Track* trackL = track( idL );
        if( trackL == nullptr )
        {
            if( int32( tracksE.size() ) >= maxTracks ) continue;
            tracksE.push_back( Track{ idL, 0, 0, 0, 0, frameL, frameL, dcrE.confidence() } );
            trackL = &tracksE.back();
        }
        dcrE.getBoundingBox( trackL->xMin, trackL->yMin, trackL->xMax, trackL->yMax );
        trackL->lastSeen = frameL;
    }

    std::erase_if( tracksE, [ & ]( const Track& trackA ) { return trackA.lastSeen != frameL; } );
    outputE.clear();
    for( const Track& trackL : tracksE )
        if( trackL.confidence > 0 && framesBetween( trackL.firstSeen, frameL ) >= 2 ) outputE.push_back( trackL );
}

} // namespace

EnsembleDetector* EnsembleDetector::CreateEnsembleDetector()
{
    return new EnsembleDetectorImpl();
}

EnsembleDetector::EnsembleDetector() = default;

EnsembleDetector::~EnsembleDetector() = default;

bool writePgm( const char* pathA, void* dataA, int32 widthA, int32 heightA, int32 strideA )
{
    if( pathA == nullptr || dataA == nullptr || widthA < 0 || heightA < 0 )
    {
        std::printf( "ERROR: invalid image for file '%s'\n", pathA != nullptr ? pathA : "" );
        return false;
    }
    std::FILE* fileL = std::fopen( pathA, "wb" );
    if( fileL == nullptr )
    {
        std::printf( "ERROR: could not open file '%s' for writing\n", pathA );
        return false;
    }
    bool okL = std::fprintf( fileL, "P5\n#\n%i %i\n255\n", widthA, heightA ) > 0;
    const unsigned char* rowL = static_cast< const unsigned char* >( dataA );
    for( int32 rL = 0; okL && rL < heightA; ++rL )
        okL = std::fwrite( rowL + int64( rL ) * strideA, 1, size_t( widthA ), fileL ) == size_t( widthA );
    okL = std::fclose( fileL ) == 0 && okL;
    if( !okL ) std::printf( "ERROR: writing file %s; incomplete write\n", pathA );
    return okL;
}
