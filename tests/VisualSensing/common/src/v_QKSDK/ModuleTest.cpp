// The exported module interface over modules of the library: a tracker
// module with the recording tracker of the vision test support, read from
// model files along the search path and from memory, plugins and copies.

#include "v_QKSDK/Module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Basic/MemStream.h"
#include "Basic/ValueObj.h"
#include "GraphPoints/SpatialGraph.h"
#include "Processing/GeneralModule.h"
#include "api/TrackerModel.h"
#include "api/VtkErrorText.h"
#include "support/ScratchDir.h"
#include "support/TestDetectors.h"
#include "support/VisionTestLibs.h"
#include "v_Detector/BoxParam.h"
#include "v_Detector/TrackerModule.h"

namespace
{

class VtkModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { vlfTestInit(); }
};

// A tracking model whose recording tracker answers, for every frame, a track
// of confidence -0.2 (id 5) before one of 0.7 (id 9, centre ( 100, 60 ),
// roll 10); module id as given.
std::string trackerModel( int32 moduleIdA )
{
    return trackerModuleText( moduleIdA, "vyp_RecordingTracker 1.00\n"
                                         "  frames = 1\n"
                                         "  tracks = 2\n"
                                         "  track = 5 -0.2 40 30 0\n"
                                         "  track = 9 0.7 100 60 10\n" );
}

const vyp_RecordingTracker& recorder( const epi_Module& moduleA )
{
    return *ebs_cast< vyp_RecordingTracker >( ebs_cast< vde_TrackerModule >( &moduleA )->tracker().objectPtr() );
}

vtk_DCR greyFrame()
{
    const std::vector< uint8 > pixelsL( 16 * 8, 90 );
    vtk_DCR dcrL;
    dcrL.putImage( pixelsL.data(), 16, 8, vtk_GRAY_BYTE );
    return dcrL;
}

} // namespace

TEST_F( VtkModuleTest, AFrameInAndEveryResultOut )
{
    vtk_GeneralModule moduleL;
    const std::string modelL = trackerModel( 7 );
    moduleL.read( modelL.data(), uint32( modelL.size() ) );
    const float rollL = 30;
    EXPECT_EQ( moduleL.execute( "set roll", &rollL ), nullptr );
    const vtk_DCR frameL = greyFrame();
    frameL >> moduleL;
    const std::vector< vyp_RecordingTracker::Call > callsL = {
        { "setRollRange", { -30, 60 } }, { "process", { 16, 8, 1, -1 } } };
    EXPECT_EQ( recorder( moduleL.module() ).callsE, callsL );

    // The track of negative confidence is not approved, the next one is.
    const vtk_DCR firstL = moduleL.out();
    EXPECT_FALSE( firstL.approved() );
    EXPECT_EQ( firstL.trackID(), 5 );
    const vtk_DCR secondL = moduleL.out();
    EXPECT_TRUE( secondL.approved() );
    EXPECT_EQ( secondL.trackID(), 9 );
    EXPECT_EQ( secondL.confidence(), 0.7f );
    ASSERT_EQ( secondL.numberOfNodes(), 2 );
    EXPECT_EQ( secondL.nodeXPosition( 0 ), 92.0f );
    EXPECT_EQ( secondL.nodeXPosition( 1 ), 108.0f );
    EXPECT_EQ( secondL.nodeYPosition( 1 ), 60.0f );
    float tiltL = 1, panL = 1, rollOutL = 0;
    EXPECT_TRUE( secondL.getPoseAngles( &tiltL, &panL, &rollOutL ) );
    EXPECT_NEAR( rollOutL, 10, 1e-4 );
    // The box is the model's box parameters' rectangle of the graph.
    vde_BoxParam boxParamL;
    const std::string boxTextL = "vde_BoxParam 1.01 aspect ratio = 1 scale = 1 offset = ( 0, 0 )";
    esm_InMemStream boxInL( boxTextL.data(), int64( boxTextL.size() ), esm_IO_AUTO );
    boxInL >> boxParamL;
    const ets_FloatRect expectedL = boxParamL.box( secondL.dcr().spatialGraph( epi_TOOLKIT_GRAPH ) );
    float boxL[ 4 ];
    secondL.getBoundingBox( &boxL[ 0 ], &boxL[ 1 ], &boxL[ 2 ], &boxL[ 3 ] );
    EXPECT_EQ( std::vector< float >( boxL, boxL + 4 ), ( std::vector< float >{ expectedL.vecMinE.xE, expectedL.vecMinE.yE,
                                                                             expectedL.vecMaxE.xE, expectedL.vecMaxE.yE } ) );
    EXPECT_EQ( boxL[ 0 ] + boxL[ 2 ], 200.0f );
    // The end, and the carrier given in shares its items with the results.
    const vtk_DCR endL = moduleL.out();
    EXPECT_FALSE( endL.approved() );
    EXPECT_EQ( endL.confidence(), 0.0f );
    EXPECT_EQ( &frameL.dcr().items(), &moduleL.module().dcr().items() );
}

TEST_F( VtkModuleTest, ModelFilesAlongTheSearchPathNamedAsPassed )
{
    ScratchDir dirL;
    const std::string modelsL = dirL.mkdir( "models" );
    dirL.put( "models/face.emd", trackerModel( 3 ) );
    esm_OutMemStream graphTextL( esm_IO_ASCII );
    graphTextL << egp_SpatialGraph();
    dirL.put( "models/graph.txt", std::string( reinterpret_cast< const char* >( graphTextL.data() ), size_t( graphTextL.size() ) ) );
    setenv( "KMX_PATH", modelsL.c_str(), 1 );

    vtk_GeneralModule moduleL;
    moduleL.read( "face.emd" );
    const epi_Module* readL = &moduleL.module();
    EXPECT_EQ( readL->moduleId(), 3 );
    // A file of another object, and a file that is not there: named as
    // passed; the module read before stays.
    EXPECT_EQ( vtkErrorText( [ & ] { moduleL.read( "graph.txt" ); } ),
               "vtk_Error vtk_GeneralModule::read( fileA ): invalid object 'egp_SpatialGraph' in file graph.txt" );
    const std::string missingL = vtkErrorText( [ & ] { moduleL.read( "faces/none.emd" ); } );
    const std::string prefixL = "vtk_Error Error in function vtk_GeneralModule::read( fileA )\nReading file faces/none.emd\nesm_";
    EXPECT_EQ( missingL.substr( 0, prefixL.size() ), prefixL );
    EXPECT_EQ( vtkErrorText( [ & ] { moduleL.read( static_cast< const char* >( nullptr ) ); } ),
               "vtk_Error void vtk_GeneralModule::read( const char* fileA ):\nfileA == NULL" );
    EXPECT_EQ( &moduleL.module(), readL );
    EXPECT_TRUE( moduleL.canExecute( "set roll" ) );
}

TEST_F( VtkModuleTest, BinaryModelsFromMemory )
{
    vde_TrackerModule storedL;
    const std::string modelL = trackerModel( 11 );
    esm_InMemStream inL( modelL.data(), int64( modelL.size() ), esm_IO_AUTO );
    inL >> storedL;
    esm_OutMemStream outL( esm_IO_BINARY );
    outL << storedL;
    vtk_GeneralModule moduleL;
    moduleL.read( outL.data(), uint32( outL.size() ) );
    EXPECT_EQ( moduleL.module().moduleId(), 11 );
    EXPECT_TRUE( moduleL.canExecute( "set roll" ) );
    // A binary stream cut short raises and keeps the module.
    vtk_GeneralModule otherL;
    otherL.read( outL.data(), uint32( outL.size() ) );
    const std::string cutL = vtkErrorText( [ & ] { otherL.read( outL.data(), uint32( outL.size() - 3 ) ); } );
    const std::string prefixL =
        "vtk_Error Error in void vtk_GeneralModule::read( void* bufferPtrA, uint32 bufferSizeA ):\nReading memory buffer\n";
    EXPECT_EQ( cutL.substr( 0, prefixL.size() ), prefixL );
    EXPECT_EQ( otherL.module().moduleId(), 11 );
}

TEST_F( VtkModuleTest, PluginsAreBorrowedAndNeverCopied )
{
    vtk_GeneralModule moduleL;
    const std::string modelL = trackerModel( 1 );
    moduleL.read( modelL.data(), uint32( modelL.size() ) );
    epi_Module* readL = &moduleL.module();
    epi_GeneralModule pluginL;
    pluginL.moduleId( 99 );
    moduleL.setPlugin( &pluginL );
    EXPECT_EQ( &moduleL.module(), &pluginL );
    // Without an inner module the plugin takes no command.
    EXPECT_FALSE( moduleL.canExecute( "set roll" ) );
    // A copy clones the module read.
    const vtk_GeneralModule copyL( moduleL );
    EXPECT_EQ( copyL.module().moduleId(), 1 );
    EXPECT_NE( &copyL.module(), readL );
    // Not a module: refused, the plugin stays.
    ebs_IntObj notAModuleL( 3 );
    EXPECT_EQ( vtkErrorText( [ & ] { moduleL.setPlugin( &notAModuleL ); } ),
               "vtk_Error Error in void vtk_GeneralModule::setPlugin( ebs_Object* pluginA ):\nObject 'ebs_IntObj' is not a "
               "valid plugin for this module.\n" );
    EXPECT_EQ( &moduleL.module(), &pluginL );
    moduleL.setPlugin( nullptr );
    EXPECT_EQ( &moduleL.module(), readL );
    // A read replaces a plugin.
    moduleL.setPlugin( &pluginL );
    moduleL.read( modelL.data(), uint32( modelL.size() ) );
    EXPECT_NE( &moduleL.module(), &pluginL );
    EXPECT_EQ( moduleL.module().moduleId(), 1 );
    // An object that never read a module and had only a plugin copies empty.
    vtk_GeneralModule borrowedL;
    borrowedL.setPlugin( &pluginL );
    EXPECT_EQ( vtkErrorText( [ & ] { vtk_GeneralModule( borrowedL ).out(); } ),
               "vtk_Error const epi_Module& vtk_GeneralModule::module() const: module is not loaded" );
}
