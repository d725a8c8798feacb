// The exported module interface as a user's program sees it: only the public
// headers, only libtolv_qksdk.so. The module read is a tracker module
// without a tracker (the shared library holds no tracker yet), enough for
// loading, commands and the errors of a run.

#include "v_QKSDK/Module.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api/TrackerModel.h"
#include "api/VtkErrorText.h"

namespace
{

// Drives vtk_GeneralModule through reading, commands, carriers and copying, and compares the
// complete error text in nearly every failing case. That text shows how far a call got: a missing
// module is reported by module() itself, while an error from inside a loaded module comes wrapped
// in the signature of the public call. Most cases sit in tables of a callable and its expected
// message, run through vtkErrorText. The tests on a loaded module share one object across their
// cases, so a failed call must leave it usable for the next.
const std::string notLoaded = "vtk_Error epi_Module& vtk_GeneralModule::module(): module is not loaded";
// The const overload has its own text, so a case also pins which of the two overloads an operation
// goes through: execute uses the other one, canExecute, in and out use this one.
const std::string notLoadedConst = "vtk_Error const epi_Module& vtk_GeneralModule::module() const: module is not loaded";
// The start shared by failures while the buffer is being parsed; the inner error follows on the
// next line.
const std::string memoryRead =
    "vtk_Error Error in void vtk_GeneralModule::read( void* bufferPtrA, uint32 bufferSizeA ):\nReading memory buffer\n";

// A tracking model without its tracker.
const std::string trackerModel = trackerModuleText( 7, "NULL\n" );

void readText( vtk_GeneralModule& moduleA, const std::string& textA )
{
    // The length is passed separately, so the end of the model comes from the size and not from a
    // closing zero.
    moduleA.read( textA.data(), uint32( textA.size() ) );
}

vtk_DCR greyFrame()
{
    // One byte per pixel, two rows of two. The values do not matter to the case that uses the
    // frame, which expects the missing detector to be reported.
    const uint8_t pixelsL[ 4 ] = { 10, 20, 30, 40 };
    vtk_DCR dcrL;
    dcrL.putImage( pixelsL, 2, 2, vtk_GRAY_BYTE );
    return dcrL;
}

// A module of a user's own: it has no module of the library's inside.
class UserModule : public vtk_Module
{
public:
    // The two overrides throw different texts, so the test below can tell which one the base class
    // called.
    epi_Module& module() override { throw vtk_Error( "user module" ); }
    const epi_Module& module() const override { throw vtk_Error( "user module, const" ); }
};

} // namespace

TEST( PublicModuleTest, WithoutAModuleEveryOperationSaysSoUnwrapped )
{
    const vtk_DCR dcrL;
    const float rangeL[ 2 ] = { 20, 4000 };
    struct Case
    {
        const char* what;
        // Takes the module as a parameter because the loop makes a new empty one for each case;
        // what setPlugin does in one case cannot reach another.
        std::function< void( vtk_GeneralModule& ) > call;
        std::string message;
    } const casesL[] = {
        { "execute", [ & ]( vtk_GeneralModule& mA ) { mA.execute( "set range", rangeL ); }, notLoaded },
        { "canExecute", []( vtk_GeneralModule& mA ) { mA.canExecute( "set range" ); }, notLoadedConst },
        { "in", [ & ]( vtk_GeneralModule& mA ) { mA.in( dcrL ); }, notLoadedConst },
        { "carrier into the module", [ & ]( vtk_GeneralModule& mA ) { dcrL >> mA; }, notLoadedConst },
        { "out", []( vtk_GeneralModule& mA ) { mA.out(); }, notLoadedConst },
        { "module", []( vtk_GeneralModule& mA ) { mA.module(); }, notLoaded },
        { "after setPlugin( nullptr )",
          []( vtk_GeneralModule& mA )
          {
              // The module stays empty after a null plugin, so the out that follows gives the
              // usual error.
              mA.setPlugin( nullptr );
              mA.out();
          },
          notLoadedConst },
        { "a copy of an empty module",
          []( vtk_GeneralModule& mA )
          {
              // Copying an empty module is allowed and gives another empty one; the error comes
              // only when the copy is used.
              const vtk_GeneralModule copyL( mA );
              copyL.canExecute( "set range" );
          },
          notLoadedConst },
    };
    for( const Case& caseL : casesL )
    {
        vtk_GeneralModule moduleL;
        EXPECT_EQ( vtkErrorText( [ & ] { caseL.call( moduleL ); } ), caseL.message ) << caseL.what;
    }
}

TEST( PublicModuleTest, TheBaseRefusesInAndOutAndPassesTheModulesOwnError )
{
    UserModule moduleL;
    const vtk_DCR dcrL;
    // in and out are refused by the base class itself: the text names vtk_Module and not the
    // override's "user module, const".
    EXPECT_EQ( vtkErrorText( [ & ] { moduleL.in( dcrL ); } ),
               "vtk_Error void vtk_Module::in( const vtk_DCR& dcrA ) const: function is not available" );
    EXPECT_EQ( vtkErrorText( [ & ] { moduleL.out(); } ),
               "vtk_Error vtk_DCR vtk_Module::out() const: function is not available" );
    // The vtk_Error from module() arrives without the signature of execute in front, unlike the
    // ert_Error cases in the next test. The null argument plays no part, as module() throws first.
    EXPECT_EQ( vtkErrorText( [ & ] { moduleL.execute( "set range", nullptr ); } ), "vtk_Error user module" );
    EXPECT_EQ( vtkErrorText( [ & ] { moduleL.canExecute( "set range" ); } ), "vtk_Error user module, const" );
}

TEST( PublicModuleTest, AModuleReadFromMemoryTakesCommandsAndCarriers )
{
    vtk_GeneralModule moduleL;
    readText( moduleL, trackerModel );
    // canExecute tells whether the module knows the command, not whether it would succeed: "set
    // range" gives true here, yet executing it below fails for want of a detector.
    EXPECT_TRUE( moduleL.canExecute( "set range" ) );
    EXPECT_TRUE( moduleL.canExecute( "set roll" ) );
    EXPECT_FALSE( moduleL.canExecute( "set pan range" ) );
    // Command names are case-sensitive.
    EXPECT_FALSE( moduleL.canExecute( "set Range" ) );
    const float rangeL[ 2 ] = { 20, 4000 };
    struct Case
    {
        const char* what;
        std::function< void() > call;
        // Reads from the outside in: the public call's signature comes first, then the ert_Error
        // raised inside. For a frame there is one more level, which names the module before the
        // error of its inProcess.
        std::string message;
    } const casesL[] = {
        { "a command for the missing tracker", [ & ] { moduleL.execute( "set range", rangeL ); },
          "vtk_Error void* vtk_Module::execute( const char* nameA, const void* argPtrA ):\nert_Error const void* "
          "vde_TrackerModule::execute( const ebs_String& commandA, const void* argPtrA ):\ndetector is missing" },
        { "a command the module does not know", [ & ] { moduleL.execute( "set pan range", rangeL ); },
          "vtk_Error void* vtk_Module::execute( const char* nameA, const void* argPtrA ):\nert_Error virtual void* "
          "epi_Module::execute( const ebs_String& commandA, void* ): no function matches command 'set pan range'" },
        { "no command", [ & ] { moduleL.execute( nullptr, rangeL ); },
          "vtk_Error void* vtk_Module::execute( const char* nameA, const void* argPtrA ):\nnameA == NULL" },
        { "no command to ask for", [ & ] { moduleL.canExecute( nullptr ); },
          "vtk_Error bool vtk_Module::canExecute( const char* nameA ) const:\nnameA == NULL" },
        { "a frame for the missing tracker", [ & ] { greyFrame() >> moduleL; },
          "vtk_Error void vtk_GeneralModule::in( const vtk_DCR& dcrA ) const:\nert_Error const epi_Module& "
          "epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module 'vde_TrackerModule':\n-> ert_Error void "
          "vde_TrackerModule::inProcess() const:\ndetector is missing" },
    };
    for( const Case& caseL : casesL ) EXPECT_EQ( vtkErrorText( caseL.call ), caseL.message ) << caseL.what;
    // A carrier that is not approved is not processed; nothing comes out.
    vtk_DCR waitingL;
    // The operator returns the module it was given, so calls can be chained. No missing-detector
    // error comes up, which shows that the carrier was skipped before processing.
    EXPECT_EQ( &( waitingL >> moduleL ), &moduleL );
    // With no result waiting, out returns a carrier that is not approved instead of throwing.
    EXPECT_FALSE( moduleL.out().approved() );
}

TEST( PublicModuleTest, AReadThatFailsKeepsTheModuleAndCopiesCloneIt )
{
    vtk_GeneralModule moduleL;
    readText( moduleL, trackerModel );
    struct Case
    {
        const char* what;
        // The cases fail at different stages. A null pointer is refused at once, bytes that cannot
        // be parsed give the memoryRead text, and an object that parses but is no module, such as
        // ebs_IntObj or NULL, is refused afterwards without that text.
        std::string bytes;
        // Needed because data() of an empty string is not null: the flag separates a null buffer
        // from a valid one of size 0.
        bool nullBuffer;
        std::string message; // the whole message, or its start followed by "..."
    } const casesL[] = {
        { "an object that is no module", "ebs_IntObj 7 ", false,
          "vtk_Error void vtk_GeneralModule::read( void* bufferPtrA, uint32 bufferSizeA ): invalid object 'ebs_IntObj' "
          "in memory buffer" },
        { "no object", "NULL", false,
          "vtk_Error void vtk_GeneralModule::read( void* bufferPtrA, uint32 bufferSizeA ): invalid object 'NULL' in "
          "memory buffer" },
        { "a null buffer", "", true,
          "vtk_Error void vtk_GeneralModule::read( void* bufferPtrA, uint32 bufferSizeA ):\nbufferPtrA == NULL" },
        { "a model cut short", trackerModel.substr( 0, 60 ), false, memoryRead + "ert_..." },
        { "no bytes", "", false, memoryRead + "ert_..." },
        { "bytes of no class", "\x01\x02\x03\x04 garbage", false, memoryRead + "ert_..." },
        // The network library's classes are known: its create function
        // answers for the interface it holds.
        { "a network interface class", "vin_Net ", false,
          memoryRead + "ert_Error ebs_Object* vin_create( uint32 classIdA ): creation of class 'vin_Net' is disabled or "
                       "not implemented" },
    };
    for( const Case& caseL : casesL )
    {
        const std::string textL = vtkErrorText(
            [ & ] { moduleL.read( caseL.nullBuffer ? nullptr : caseL.bytes.data(), uint32( caseL.bytes.size() ) ); } );
        const std::string& expectedL = caseL.message;
        // The size is tested first so that size() - 3 cannot wrap around. For memoryRead +
        // "ert_..." the comparison runs up to and including "ert_", which leaves the inner error's
        // wording open.
        if( expectedL.size() > 3 && expectedL.compare( expectedL.size() - 3, 3, "..." ) == 0 )
            EXPECT_EQ( textL.substr( 0, expectedL.size() - 3 ), expectedL.substr( 0, expectedL.size() - 3 ) ) << caseL.what;
        else
            EXPECT_EQ( textL, expectedL ) << caseL.what;
        // The same module goes through all the failing reads, so the one loaded at the start must
        // still answer after each of them.
        EXPECT_TRUE( moduleL.canExecute( "set range" ) ) << caseL.what;
    }
    // Copies hold a module of their own.
    vtk_GeneralModule copyL( moduleL );
    vtk_GeneralModule assignedL;
    assignedL = moduleL;
    // Different addresses show that the copy has its own module object and does not share the
    // source's; the same holds for assignment.
    EXPECT_NE( &copyL.module(), &moduleL.module() );
    EXPECT_NE( &assignedL.module(), &moduleL.module() );
    EXPECT_TRUE( copyL.canExecute( "set roll" ) );
    EXPECT_TRUE( assignedL.canExecute( "set roll" ) );
    // Assigning an empty one empties.
    assignedL = vtk_GeneralModule();
    // The module cloned into assignedL earlier must be gone, so out reports the same error as on a
    // module that was never loaded.
    EXPECT_EQ( vtkErrorText( [ & ] { assignedL.out(); } ), notLoadedConst );
}
