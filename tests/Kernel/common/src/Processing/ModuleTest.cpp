/*
 * Tests how a module takes a carrier through in, hands results back through out, and stores,
 * copies and refuses things. A scripted subclass records what the base class asks of it, so the
 * tests can tell a skipped call from a processed one. The usual path is one in, then repeated out
 * until a carrier comes back not approved. The later tests put the same demands on the module
 * pointer and on the general module, which wraps an inner module and forwards to it. Error texts
 * and stored forms are compared whole, so a changed signature or wording in a message fails here.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Basic/ObjectList.h"
#include "Processing/GeneralModule.h"
#include "Processing/Module.h"
#include "ProcessingTest.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/NullGraphics.h"
#include "support/WarningCapture.h"

namespace
{

class ModuleTest : public ProcessingTest
{
};

// A module whose steps are scripted: inProcess counts its calls (or raises
// failE), outProcess hands out one result per entry of approvalsE (the
// track id its index, approved as the entry says), then a carrier that is
// not approved. It keeps the painting target it saw.
class ScriptedModule : public epi_Module
{
public:
    void inProcess() const override
    {
        // Counted before the possible throw, so a failing call counts too. The text goes through
        // "%s", so a percent sign in failE is not taken as a format.
        ++inCallsE;
        if( failE != nullptr ) throw ert_RangeError( "%s", failE );
        // Each successful in restarts the script at entry 0. After a throw the old position stays.
        nextE = 0;
    }
    void outProcess() const override
    {
        // Recorded before the end test, so even a call that yields no result shows which target
        // was in force.
        seenGraphicsE = graphicsPtr().ptr();
        if( nextE >= approvalsE.size() )
        {
            // Only the approval changes here; the track id of the last result stays in the
            // carrier. With three entries, the fourth call therefore yields id 2, not approved.
            dcr().approved( false );
            return;
        }
        // The id must be set before the next line advances nextE, otherwise the first result would
        // carry 1 instead of 0.
        dcr().set( epi_TRACK_ID, ebs_IntObj( int32( nextE ) ) );
        dcr().approved( approvalsE[ nextE++ ] );
    }
    bool canExecute( const ebs_String& commandA ) const override { return commandA == "go"; }
    using epi_Module::execute;
    // Overriding this one overload would hide the base's version taking an object list, which the
    // using declaration keeps callable.
    const void* execute( const ebs_String& commandA, const void* argPtrA ) override
    {
        // Unknown commands go to the base class, which raises the "no function matches" error.
        if( !canExecute( commandA ) ) return epi_Module::execute( commandA, argPtrA );
        lastArgE = argPtrA;
        return nullptr;
    }

    // The script: { true, false, true } gives ids 0, 1 and 2, with the middle one not approved.
    // Empty means the first out already reports the end.
    std::vector< bool > approvalsE;
    // Null lets inProcess succeed; any other text is raised as the message of an ert_RangeError.
    const char* failE = nullptr;
    // Mutable, like the next two fields, because inProcess and outProcess are const yet have to
    // leave a record.
    mutable int32 inCallsE = 0;
    mutable size_t nextE = 0;
    mutable const egr_Graphics* seenGraphicsE = nullptr;
    const void* lastArgE = nullptr;
};

// The image id gives the carrier an item of its own, so tests can see whether items are shared or
// copied. No track id is set; only outProcess adds one.
epi_CommonDCR carrierWithId( int32 idA, bool approvedA )
{
    epi_CommonDCR carrierL;
    carrierL.set( epi_IMAGE_ID, ebs_IntObj( idA ) );
    carrierL.approved( approvedA );
    return carrierL;
}

} // namespace

TEST_F( ModuleTest, InSharesTheCarrierAndOutHandsOutEachResult )
{
    ScriptedModule moduleL;
    moduleL.approvalsE = { true, false, true };
    const epi_CommonDCR inputL = carrierWithId( 4, true );
    // in returns the module itself, so calls can be chained.
    EXPECT_EQ( &moduleL.in( inputL ), &moduleL );
    EXPECT_EQ( moduleL.inCallsE, 1 );
    // Comparing addresses, not contents, proves that the module works on the caller's items and
    // not on a copy.
    EXPECT_EQ( &moduleL.dcr().items(), &inputL.items() );
    std::vector< std::pair< int32, bool > > resultsL;
    // The bound of 5 only stops a module that never reports its end; the break is expected at iL =
    // 3, after four results.
    for( int32 iL = 0; iL < 5; ++iL )
    {
        const epi_CommonDCR resultL = moduleL.out();
        // All results share one set of items, so each new track id also shows in earlier results.
        // That is why id and approval are noted inside the loop. The approval is held per carrier:
        // the result keeps it although the module's own is cleared.
        EXPECT_EQ( &resultL.items(), &inputL.items() );
        // out clears the working carrier's approval after handing it out.
        EXPECT_FALSE( moduleL.approved() );
        resultsL.emplace_back( resultL.contains( epi_TRACK_ID ) ? resultL.trackID() : -1, resultL.approved() );
        // Entry 1 is not approved either, so a missing approval alone must not end the loop before
        // the three scripted entries are through.
        if( !resultL.approved() && iL >= 3 ) break;
    }
    EXPECT_EQ( resultsL, ( std::vector< std::pair< int32, bool > >{ { 0, true }, { 1, false }, { 2, true }, { 2, false } } ) );
}

TEST_F( ModuleTest, ProcessApprovedOnlySkipsCarriersThatAreNotApproved )
{
    ScriptedModule moduleL;
    const epi_CommonDCR inputL = carrierWithId( 4, false );
    moduleL.in( inputL );
    // A fresh module processes approved carriers only, so inProcess is not reached. The carrier is
    // still taken over, with its items shared and its status word unchanged.
    EXPECT_EQ( moduleL.inCallsE, 0 );
    EXPECT_EQ( &moduleL.dcr().items(), &inputL.items() );
    EXPECT_EQ( moduleL.dcr().storedStatus().word(), inputL.storedStatus().word() );
    moduleL.processApprovedOnly( false );
    moduleL.in( inputL );
    EXPECT_EQ( moduleL.inCallsE, 1 );
}

// in catches what inProcess raises and raises a new ert_Error that names the module and appends
// the original class and text after "->". The line break inside the inner message must survive.
TEST_F( ModuleTest, ErrorsOfInProcessNameTheModule )
{
    ScriptedModule moduleL;
    moduleL.failE = "inner:\nbroken";
    try
    {
        moduleL.in( carrierWithId( 1, true ) );
        FAIL() << "no error";
    }
    catch( const ert_Error& errorL )
    {
        // The class name is checked because this handler would also accept an error of a derived
        // class. The message says 'epi_Module' since ScriptedModule supplies no class id of its
        // own.
        EXPECT_STREQ( errorL.className(), "ert_Error" );
        EXPECT_STREQ( errorL.message(), "ert_Error const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) "
                                        "const: In module 'epi_Module':\n-> ert_RangeError inner:\nbroken" );
    }
}

TEST_F( ModuleTest, BaseOperationsRefuse )
{
    epi_Module moduleL;
    EXPECT_FALSE( moduleL.canExecute( "set range" ) );
    // Each entry pairs a call with the full text it must raise. The lambdas hold moduleL by
    // reference, so all of them act on the same module.
    const struct
    {
        std::function< void() > call;
        const char* text;
    } casesL[] = {
        { [ & ] { moduleL.execute( "set range", nullptr ); },
          "ert_Error virtual void* epi_Module::execute( const ebs_String& commandA, void* ): no function matches command "
          "'set range'" },
        { [ & ] { moduleL.execute( "list", ebs_ObjectList() ); },
          "ert_Error ebs_ObjectPtr epi_Module::execute( const ebs_String& commandA, const ebs_ObjectList& ): no function "
          "matches comand 'list'" },
        { [ & ] { moduleL.getParameter( "p" ); },
          "ert_Error ebs_ObjectPtr epi_Module::getParameter( const ebs_String& idStringA ) const: 'p' is not handled" },
        { [ & ] { moduleL.setParameter( "q", ebs_IntObj( 1 ) ); },
          "ert_Error void epi_Module::setParameter( const ebs_String& idStringA, const ebs_Object& ): 'q' is not "
          "handled" },
        { [ & ] { static_cast< ebs_Object& >( moduleL ) = ezq_Point(); },
          "ert_Error ebs_Object& epi_Module::operator=( const ebs_Object& objectA ): cannot convert class 'ezq_Point&' "
          "into 'epi_Module&'" },
    };
    for( const auto& caseL : casesL ) EXPECT_EQ( errorText( caseL.call ), caseL.text );
}

// Every value set on the source differs from that of a new module, so an assignment that skipped
// one would show. The carrier belongs to the running process of one module and must stay behind.
TEST_F( ModuleTest, TypedAssignmentSharesTargetAndPointerButNotTheCarrier )
{
    epi_Module sourceL;
    sourceL.moduleId( 17 );
    sourceL.processApprovedOnly( false );
    egr_GraphicsPtr graphicsL;
    ert_holdNew< NullTestGraphics >( graphicsL );
    sourceL.setGraphics( graphicsL );
    ebs_ObjectPtr pointL;
    ert_holdNew< ezq_Point >( pointL );
    sourceL.objectPtr( pointL );
    sourceL.dcr().set( epi_IMAGE_ID, ebs_IntObj( 1 ) );
    epi_Module targetL;
    targetL = sourceL;
    EXPECT_EQ( targetL.moduleId(), 17 );
    EXPECT_FALSE( targetL.processApprovedOnly() );
    // Equal addresses show that painting target and object are shared, not cloned.
    EXPECT_EQ( targetL.graphics().ptr(), graphicsL.ptr() );
    EXPECT_EQ( targetL.objectPtr().ptr(), pointL.ptr() );
    EXPECT_FALSE( targetL.dcr().contains( epi_IMAGE_ID ) );
}

TEST_F( ModuleTest, StoredForms )
{
    epi_Module moduleL;
    moduleL.moduleId( 3 );
    EXPECT_EQ( writeToString( moduleL, esm_IO_ASCII ),
               "epi_Module \nepi_Module version =    2.01\nmodule id =             3\nprocess approved only = true\n" );
    // The length is given explicitly because the bytes include zeros, and a string built from the
    // bare literal would end at the first one.
    EXPECT_EQ( writeToString( moduleL, esm_IO_BINARY ),
               std::string( "\0\3\x0F\xB0\0\0\xC9\0\0\0\3\0\0\0\1", 15 ) );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        epi_Module backL;
        // A new module starts with true, so the flag is turned off first; otherwise a read that
        // ignored it would pass.
        backL.processApprovedOnly( false );
        readInto( backL, writeToString( moduleL, modeL ), modeL );
        EXPECT_EQ( backL.moduleId(), 3 );
        EXPECT_TRUE( backL.processApprovedOnly() );
    }
    // Without the version line: module id 0, every carrier processed.
    epi_Module bareL;
    // Set to 5 so that the 0 below proves the read resets the id. The flag likewise ends as false,
    // although a newly built module has true.
    bareL.moduleId( 5 );
    readInto( bareL, "epi_Module\n", esm_IO_ASCII );
    EXPECT_EQ( bareL.moduleId(), 0 );
    EXPECT_FALSE( bareL.processApprovedOnly() );
    // Versions are compared as hundredfold integers: 2.02 becomes 202, which exceeds the class's
    // 201, so the read is refused instead of guessing at an unknown layout.
    EXPECT_EQ( errorText( [ & ] {
                   readInto( bareL, "epi_Module epi_Module version = 2.02 module id = 1 process approved only = 1",
                             esm_IO_ASCII );
               } ),
               "ert_Error int32 ebs_version( ebs_InStream& inA, const ebs_ClassId& cidA, int32 versionA ):\nreading stream "
               "data into class 'epi_Module'\nversion number '202' of stream data is newer than version number '201' of "
               "class" );
}

// Version 2.00 stored two bit masks where 2.01 stores one flag. The top bit of the input mask,
// 0X80000000, becomes "approved only". Bit 0X1 of the input mask is dropped silently, while the
// other bits tried here, and any tried in the output mask, raise a warning that quotes the whole
// mask.
TEST_F( ModuleTest, OldVersionsReadTheirMasks )
{
    const char* prefixL = "esm_InStream& epi_Module::read( esm_InStream& inA ): module epi_Module reading file stream data\n";
    struct Case
    {
        const char* masks;
        bool approvedOnly;
        std::vector< std::string > warnings;
    };
    const Case casesL[] = {
        { "0X80000000 0X0", true, {} },
        { "0X1 0X0", false, {} },
        { "0X80000002 0X0", true, { std::string( prefixL ) + "incompatible bits in inprocess mask '80000002'" } },
        { "0X0 0X10", false, { std::string( prefixL ) + "incompatible bits in outprocess mask '10'" } },
        { "0X40000001 0X1",
          false,
          { std::string( prefixL ) + "incompatible bits in inprocess mask '40000001'",
            std::string( prefixL ) + "incompatible bits in outprocess mask '1'" } },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.masks );
        // Splits at the blank: "0X1 0X0" gives "0X1" for the input mask and "0X0" for the output
        // mask.
        const std::string masksL = caseL.masks;
        const std::string textL = "epi_Module epi_Module version = 2.00 module id = 9 input process mask = " +
                                  masksL.substr( 0, masksL.find( ' ' ) ) +
                                  " output process mask = " + masksL.substr( masksL.find( ' ' ) + 1 );
        // The texts are read through a static function, so a new capture for each case keeps the
        // warnings of one case out of the next.
        WarningCapture warningsL;
        epi_Module moduleL;
        // Preset to the opposite of the expected value, so only the read can make the check below
        // pass.
        moduleL.processApprovedOnly( !caseL.approvedOnly );
        readInto( moduleL, textL, esm_IO_ASCII );
        EXPECT_EQ( moduleL.moduleId(), 9 );
        EXPECT_EQ( moduleL.processApprovedOnly(), caseL.approvedOnly );
        EXPECT_EQ( WarningCapture::texts(), caseL.warnings );
    }
    // Binary: the two masks as words.
    WarningCapture warningsL;
    epi_Module moduleL;
    readInto( moduleL, std::string( "\0\3\x0F\xB0\0\0\xC8\0\0\0\4\0\0\0\0\0\0\x80\0\0\0\0", 22 ), esm_IO_BINARY );
    EXPECT_EQ( moduleL.moduleId(), 4 );
    EXPECT_TRUE( moduleL.processApprovedOnly() );
    EXPECT_TRUE( WarningCapture::texts().empty() );
}

TEST_F( ModuleTest, ModulePointer )
{
    epi_ModulePtr ptrL;
    ptrL.create( epi_GeneralModule::staticClassId() );
    EXPECT_EQ( &ptrL->classId(), &epi_GeneralModule::staticClassId() );
    // create checks the derivation of the class id, since any registered class could be named
    // here.
    EXPECT_EQ( errorText( [ & ] { ptrL.create( ebs_IntObj::staticClassId() ); } ),
               "ert_Error epi_ModulePtr& epi_ModulePtr::create( const ebs_ClassId& classIdA ): 'ebs_IntObj' is not derived "
               "from epi_Module" );
    ebs_ObjectPtr pointL;
    ert_holdNew< ezq_Point >( pointL );
    EXPECT_EQ( errorText( [ & ] { ptrL = pointL; } ),
               "ert_Error epi_ModulePtr& epi_ModulePtr::operator=( const ebs_ObjectPtr& objectPtrA ): referenced class "
               "'ezq_Point' is not an 'epi_Module'" );
    // The two refusals above must leave the pointer as it was, still holding the general module.
    EXPECT_FALSE( ptrL.isNull() );
    // An empty object pointer has no class to check, so it clears the module pointer instead of
    // raising an error.
    ptrL = ebs_ObjectPtr();
    EXPECT_TRUE( ptrL.isNull() );

    // Stored forms of an empty pointer: binary the flag, text nothing.
    EXPECT_EQ( writeToString( ptrL, esm_IO_BINARY ), std::string( "\0", 1 ) );
    EXPECT_EQ( writeToString( ptrL, esm_IO_ASCII ), "" );
    epi_ModulePtr heldL;
    heldL.create( epi_GeneralModule::staticClassId() );
    // Text: a class that is not a module is left unread.
    epi_ModulePtr textL = heldL;
    In pointTextL( "ezq_Point 1.00 x = 1 y = 2\n" );
    textL.read( *pointTextL );
    EXPECT_TRUE( textL.isNull() );
    // Nothing may be consumed, not even the class name, so that whoever reads the stream next
    // finds the object complete.
    EXPECT_EQ( rest( *pointTextL ), "ezq_Point 1.00 x = 1 y = 2\n" );
    // Binary: another class is refused before anything is created (the
    // class below cannot be created, so creating first would raise the
    // registry's error instead).
    epi_ModulePtr binaryL;
    std::string bytesL( "\1\0\3", 3 );
    const uint32 idL = ebs_classId( "epi_MotionCorState" ).id();
    // The id is copied straight from memory, so its bytes follow the order of the machine running
    // the test.
    bytesL.append( reinterpret_cast< const char* >( &idL ), 4 );
    In binaryInL( bytesL, esm_IO_BINARY );
    EXPECT_EQ( errorText( [ & ] { binaryL.read( *binaryInL ); } ),
               "ert_Error esm_InStream parse error:\nesm_InStream& epi_ModulePtr::read( esm_InStream& inA ):\nclass "
               "'epi_MotionCorState' is not derived from epi_Module\n" );
}

TEST_F( ModuleTest, GeneralModuleForwardsToItsInnerModule )
{
    epi_GeneralModule generalL;
    // Unlike the base class, a general module starts with this flag off: it passes every carrier
    // on and leaves the approval test to the inner module.
    EXPECT_FALSE( generalL.processApprovedOnly() );
    EXPECT_FALSE( generalL.canExecute( "go" ) );
    EXPECT_EQ( errorText( [ & ] { generalL.execute( "go", nullptr ); } ),
               "ert_Error virtual void* epi_Module::execute( const ebs_String& commandA, void* ): no function matches command "
               "'go'" );
    // Without an inner module nothing is processed: the input comes out
    // once as it went in.
    generalL.in( carrierWithId( 1, true ) );
    EXPECT_TRUE( generalL.out().approved() );
    EXPECT_FALSE( generalL.out().approved() );
    EXPECT_EQ( writeToString( generalL, esm_IO_ASCII ), "" );

    epi_ModulePtr innerPtrL;
    // The returned reference gives access to the script while innerPtrL owns the object. The
    // checks through innerL work only because setModule shares the module and does not clone it.
    ScriptedModule& innerL = ert_holdNew< ScriptedModule >( innerPtrL );
    innerL.approvalsE = { true };
    generalL.setModule( innerPtrL );
    egr_GraphicsPtr graphicsL;
    ert_holdNew< NullTestGraphics >( graphicsL );
    generalL.setGraphics( graphicsL );
    EXPECT_TRUE( generalL.canExecute( "go" ) );
    const int32 argL = 5;
    generalL.execute( "go", &argL );
    // The address itself must arrive, so the argument is passed through untouched.
    EXPECT_EQ( innerL.lastArgE, &argL );
    // The inner module applies its own approval test.
    generalL.in( carrierWithId( 2, false ) );
    EXPECT_EQ( innerL.inCallsE, 0 );
    const epi_CommonDCR inputL = carrierWithId( 3, true );
    generalL.in( inputL );
    EXPECT_EQ( innerL.inCallsE, 1 );
    // This in restarted the script, so the first result has id 0. Its items are still those of
    // inputL, which shows that the carrier is shared through both levels.
    const epi_CommonDCR firstL = generalL.out();
    EXPECT_TRUE( firstL.approved() );
    EXPECT_EQ( firstL.trackID(), 0 );
    EXPECT_EQ( &firstL.items(), &inputL.items() );
    // The target was given to the general module only, so seeing it in the inner one proves that
    // it is handed down before outProcess runs.
    EXPECT_EQ( innerL.seenGraphicsE, graphicsL.ptr() );
    EXPECT_FALSE( generalL.out().approved() );
    // Errors come wrapped twice: by the inner module and by the general one.
    innerL.failE = "x";
    EXPECT_EQ( errorText( [ & ] { generalL.in( inputL ); } ),
               "ert_Error const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module "
               "'epi_GeneralModule':\n-> ert_Error const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) "
               "const: In module 'epi_Module':\n-> ert_RangeError x" );
    generalL.free();
    EXPECT_TRUE( generalL.module().isNull() );
}

TEST_F( ModuleTest, GeneralModuleStoredFormIsItsInnerModule )
{
    // General modules leave no trace of their own when written: nested ones
    // around nothing write nothing.
    epi_GeneralModule outerL;
    // The argument is a temporary that ends with this statement, so the outer module has to keep a
    // copy of its own.
    outerL.module( epi_GeneralModule() );
    EXPECT_EQ( writeToString( outerL, esm_IO_ASCII ), "" );
    EXPECT_EQ( writeToString( outerL, esm_IO_BINARY ), "" );
    // Reading needs a module after the header; another class is refused
    // before it is created.
    epi_GeneralModule backL;
    // The first text ends after the header, which is reported as 'ebs_NoClass'. The last holds a
    // complete, readable object, so only its class can be the reason for refusing it.
    const struct
    {
        const char* text;
        const char* className;
    } casesL[] = {
        { "epi_GeneralModule ", "ebs_NoClass" },
        { "epi_GeneralModule epi_MotionCorState ", "epi_MotionCorState" },
        { "epi_GeneralModule ezq_Point 1.00 x = 1 y = 2", "ezq_Point" },
    };
    for( const auto& caseL : casesL )
        EXPECT_EQ( errorText( [ & ] { readInto( backL, caseL.text, esm_IO_ASCII ); } ),
                   std::string( "ert_Error esm_InStream parse error in line 1:\nesm_InStream& epi_GeneralModule::read( "
                                "esm_InStream& inA ):\nclass '" ) +
                       caseL.className + "' is not derived from epi_Module\n" );
    EXPECT_TRUE( backL.module().isNull() );
}

TEST_F( ModuleTest, GeneralModuleAssignment )
{
    epi_GeneralModule sourceL;
    sourceL.module( epi_GeneralModule() );
    epi_GeneralModule targetL;
    static_cast< ebs_Object& >( targetL ) = sourceL;
    // Has to stop the test on null: a null pointer would also differ from the source's and let the
    // next check pass for the wrong reason.
    ASSERT_FALSE( targetL.module().isNull() );
    EXPECT_NE( targetL.module().ptr(), sourceL.module().ptr() );
    // From a general module without an inner module: released.
    static_cast< ebs_Object& >( targetL ) = epi_GeneralModule();
    EXPECT_TRUE( targetL.module().isNull() );
    // The module operation does the whole assignment.
    static_cast< epi_Module& >( targetL ) = static_cast< const epi_Module& >( sourceL );
    ASSERT_FALSE( targetL.module().isNull() );
    EXPECT_EQ( &targetL.module()->classId(), &epi_GeneralModule::staticClassId() );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( targetL ) = ezq_Point(); } ),
               "ert_Error ebs_Object& epi_GeneralModule::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ezq_Point&' into 'epi_GeneralModule&'" );
    const ebs_ObjectPtr cloneL = sourceL.clone();
    // clone returns a pointer to the general object class, so the cast is needed to reach the
    // inner module, which the clone must have too.
    EXPECT_FALSE( static_cast< const epi_GeneralModule& >( *cloneL ).module().isNull() );
}
