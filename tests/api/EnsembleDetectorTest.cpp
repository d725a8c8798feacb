// The ensemble detector and writePgm as a user of the shared library sees
// them, without a model: the debugging dump, the checks before a frame
// reaches a module and the bounds of GetTrack.

#include "v_QKSDK/EnsembleDetector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PublicFiles.h"
#include "api/VtkErrorText.h"

namespace
{

std::string pgm( const std::string& headerA, const std::vector< unsigned char >& pixelsA )
{
    return headerA + std::string( pixelsA.begin(), pixelsA.end() );
}

} // namespace

TEST( PublicEnsembleTest, WritePgmWritesTheRowsGiven )
{
    // Three rows of five bytes.
    std::vector< unsigned char > bytesL( 15 );
    for( size_t iL = 0; iL < bytesL.size(); ++iL ) bytesL[ iL ] = static_cast< unsigned char >( 10 + iL );
    struct Case
    {
        const char* name;
        int32 offset, width, height, stride;
        std::string file;
    };
    const Case casesL[] = {
        { "dense", 0, 5, 3, 5, pgm( "P5\n#\n5 3\n255\n", { 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24 } ) },
        // A stride above the width: only the width of each row.
        { "padded", 0, 2, 3, 5, pgm( "P5\n#\n2 3\n255\n", { 10, 11, 15, 16, 20, 21 } ) },
        // A negative stride walks up from the last row.
        { "bottom-up", 10, 3, 3, -5, pgm( "P5\n#\n3 3\n255\n", { 20, 21, 22, 15, 16, 17, 10, 11, 12 } ) },
        { "no rows", 0, 4, 0, 4, "P5\n#\n4 0\n255\n" },
    };
    PublicScratch scratchL;
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.name );
        const std::string pathL = scratchL.name( std::string( caseL.name ) + ".pgm" );
        testing::internal::CaptureStdout();
        EXPECT_TRUE( writePgm( pathL.c_str(), bytesL.data() + caseL.offset, caseL.width, caseL.height, caseL.stride ) );
        EXPECT_EQ( testing::internal::GetCapturedStdout(), "" );
        EXPECT_EQ( readWhole( pathL ), caseL.file );
    }
}

TEST( PublicEnsembleTest, WritePgmReportsFailuresAndReturns )
{
    PublicScratch scratchL;
    unsigned char pixelsL[ 4 ] = { 1, 2, 3, 4 };
    const std::string noDirL = scratchL.name( "no/such/dir.pgm" );
    const std::string goodL = scratchL.name( "good.pgm" );
    struct Case
    {
        const char* path;
        void* data;
        int32 width, height;
        std::string printed;
    };
    const Case casesL[] = {
        { noDirL.c_str(), pixelsL, 2, 2, "ERROR: could not open file '" + noDirL + "' for writing\n" },
        // The full device takes nothing: the rows cannot be written.
        { "/dev/full", pixelsL, 2, 2, "ERROR: writing file /dev/full; incomplete write\n" },
        { goodL.c_str(), nullptr, 2, 2, "ERROR: invalid image for file '" + goodL + "'\n" },
        { goodL.c_str(), pixelsL, -2, 2, "ERROR: invalid image for file '" + goodL + "'\n" },
        { goodL.c_str(), pixelsL, 2, -1, "ERROR: invalid image for file '" + goodL + "'\n" },
        { nullptr, pixelsL, 2, 2, "ERROR: invalid image for file ''\n" },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.printed );
        testing::internal::CaptureStdout();
        EXPECT_FALSE( writePgm( caseL.path, caseL.data, caseL.width, caseL.height, 2 ) );
        EXPECT_EQ( testing::internal::GetCapturedStdout(), caseL.printed );
    }
    // Nothing was left behind by the refused calls; the process goes on.
    EXPECT_EQ( readWhole( goodL ), "(missing)" );
}

TEST( PublicEnsembleTest, WithoutAModuleNothingHappens )
{
    const std::unique_ptr< EnsembleDetector > detectorL( EnsembleDetector::CreateEnsembleDetector() );
    EXPECT_EQ( detectorL->GetModule(), nullptr );
    EXPECT_EQ( detectorL->GetSensitivity(), 100 );
    // No module object: every frame is passed over, even a broken one.
    detectorL->TrackFace( nullptr, 0, 0 );
    EXPECT_EQ( detectorL->NumTracks(), 0 );
    EXPECT_TRUE( detectorL->GetTracks().empty() );
    TrackResult resultL{ 1, 2, 3, 4, 5, 6 };
    for( int32 indexL : { -1, 0, 1 } ) EXPECT_EQ( detectorL->GetTrack( indexL, &resultL ), -1 );
    EXPECT_EQ( detectorL->GetTrack( 0, nullptr ), -1 );
    EXPECT_EQ( resultL.xMin, 1 );
    EXPECT_EQ( resultL.confidence, 6 );
    const int32 blockL[] = { 1, 10, 20, 110, 120, 0, 0, 0, 0 };
    detectorL->SetHwResult( blockL );
    detectorL->SetHwResult( nullptr );
    detectorL->ClearTracks();
}

TEST( PublicEnsembleTest, AMissingModelFileLeavesAnEmptyModule )
{
    const std::unique_ptr< EnsembleDetector > detectorL( EnsembleDetector::CreateEnsembleDetector() );
    PublicScratch scratchL;
    detectorL->Init( scratchL.name( "missing.emd" ) );
    ASSERT_NE( detectorL->GetModule(), nullptr );
    unsigned char frameL[ 16 * 8 ] = {};
    // Odd frame indices are passed over; an even one reaches the module,
    // which holds nothing.
    for( int32 indexL : { 1, -1, 2147483647 } )
    {
        detectorL->SetFrameIndex( indexL );
        detectorL->TrackFace( frameL, 16, 8 );
    }
    detectorL->SetFrameIndex( -2 );
    EXPECT_EQ( vtkErrorText( [ & ] { detectorL->TrackFace( frameL, 16, 8 ); } ),
               "vtk_Error const epi_Module& vtk_GeneralModule::module() const: module is not loaded" );
    // A frame that is no image is refused before anything reaches the module.
    const std::string signatureL =
        "vtk_Error void EnsembleDetector::TrackFace( unsigned char* imageA, int32 widthA, int32 heightA ):\n";
    EXPECT_EQ( vtkErrorText( [ & ] { detectorL->TrackFace( nullptr, 16, 8 ); } ), signatureL + "no image" );
    struct Size
    {
        int32 width, height;
    };
    for( const Size& sizeL : { Size{ 0, 8 }, Size{ 16, 0 }, Size{ -16, 8 }, Size{ 16, -2147483647 - 1 } } )
        EXPECT_EQ( vtkErrorText( [ & ] { detectorL->TrackFace( frameL, sizeL.width, sizeL.height ); } ),
                   signatureL + "invalid image size " + std::to_string( sizeL.width ) + " x " +
                       std::to_string( sizeL.height ) );
    EXPECT_EQ( detectorL->NumTracks(), 0 );
}
