// The kernel's one-time initialisation, in a process of its own: nothing may
// have initialised the registries before these tests run (CTest runs every
// case in a fresh process).

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/Once.h"
#include "Basic/Phase.h"
#include "Basic/TypedArr.h"
#include "v_Basic/ClassRegistry.h"

// Phases are right before any initialisation ran.
TEST( InitTest, PhasesNeedNoInitialisation )
{
    ASSERT_FALSE( ebs_classIdValid( ebs_ID_OBJECT_ARR ) ) << "the registries were initialised before this test";
    EXPECT_EQ( ebs_Phase( 0 ).cos(), 1.00001884f );
    EXPECT_EQ( ebs_Phase( 16384 ).sin(), 1.00001884f );
    EXPECT_EQ( ebs_Phase().atan2( 0, 1 ).value(), 16384 );
}

// Modules may be created on several threads at once: every init may be the
// first call on several threads, and each registers exactly once.
TEST( InitTest, ConcurrentFirstCallsRegisterOnce )
{
    ASSERT_FALSE( ebs_classIdValid( ebs_ID_OBJECT_ARR ) ) << "the registries were initialised before this test";
    constexpr int32 threadCount = 8;
    std::latch startL( threadCount );
    std::vector< std::string > errorsL( threadCount );
    std::vector< std::thread > threadsL;
    for( int32 iL = 0; iL < threadCount; ++iL )
        threadsL.emplace_back( [ &, iL ] {
            startL.arrive_and_wait();
            try
            {
                // Half of them through the vision library, which runs the
                // kernel's init first.
                if( iL % 2 == 0 )
                    ebs_init();
                else
                    vbs_init();
            }
            catch( const ert_Error& errorA )
            {
                errorsL[ size_t( iL ) ] = errorA.message();
            }
        } );
    for( std::thread& threadL : threadsL ) threadL.join();
    for( const std::string& errorL : errorsL ) EXPECT_EQ( errorL, "" );
    EXPECT_TRUE( ebs_classIdValid( ebs_ID_OBJECT_ARR ) );
    EXPECT_TRUE( ebs_branchRegistered( 1 ) );
    EXPECT_STREQ( ebs_classIdEntry( ebs_ID_FLOAT_ARR ).name(), "ebs_FloatArr" );
    EXPECT_EQ( ebs_FloatArr::staticClassId().base(), &ebs_classIdEntry( ebs_ID_OBJECT ) );
}

// The flag under every init: concurrent callers wait for the one that runs
// the work; work that raised runs again on the next call.
TEST( InitTest, OnceRunsTheWorkOnceAndRetriesAfterAFailure )
{
    constinit static ebs_Once onceS;
    std::atomic< int32 > runsL{ 0 };
    std::atomic< int32 > doneL{ 0 };
    bool failL = true;
    EXPECT_THROW( onceS.run( [ & ] {
        if( failL ) throw ert_Error( "first attempt fails" );
    } ),
                  ert_Error );
    EXPECT_FALSE( onceS.done() );
    failL = false;
    constexpr int32 threadCount = 8;
    std::latch startL( threadCount );
    std::vector< std::thread > threadsL;
    for( int32 iL = 0; iL < threadCount; ++iL )
        threadsL.emplace_back( [ & ] {
            startL.arrive_and_wait();
            onceS.run( [ & ] {
                std::this_thread::sleep_for( std::chrono::milliseconds( 20 ) );
                ++runsL;
            } );
            // Nobody returns before the work is done.
            if( runsL == 1 ) ++doneL;
        } );
    for( std::thread& threadL : threadsL ) threadL.join();
    EXPECT_EQ( runsL, 1 );
    EXPECT_EQ( doneL, threadCount );
    EXPECT_TRUE( onceS.done() );
}

// An init that its own dependency chain reaches again: the inner call finds
// the flag set and returns at once, on the thread doing the work only.
TEST( InitTest, OnceCalledFromItsOwnWorkReturnsAtOnce )
{
    constinit static ebs_Once outerS;
    constinit static ebs_Once innerS;
    int32 outerRunsL = 0;
    int32 innerRunsL = 0;
    bool innerDoneL = false;
    std::function< void() > outerL;
    const std::function< void() > innerL = [ & ] {
        innerS.run( [ & ] {
            ++innerRunsL;
            outerL(); // back into the flag whose work is running
        } );
    };
    outerL = [ & ] {
        outerS.run( [ & ] {
            ++outerRunsL;
            innerL();
            innerDoneL = innerS.done();
        } );
    };
    outerL();
    EXPECT_EQ( outerRunsL, 1 );
    EXPECT_EQ( innerRunsL, 1 );
    EXPECT_TRUE( innerDoneL );
    EXPECT_TRUE( outerS.done() );
    // A flag whose work raised runs its work again, and may be re-entered
    // then as well.
    constinit static ebs_Once failingS;
    int32 attemptsL = 0;
    const auto failingL = [ & ]( bool failA ) {
        failingS.run( [ & ] {
            ++attemptsL;
            failingS.run( [ & ] { ++attemptsL; } );
            if( failA ) throw ert_Error( "attempt fails" );
        } );
    };
    EXPECT_THROW( failingL( true ), ert_Error );
    failingL( false );
    EXPECT_EQ( attemptsL, 2 );
    EXPECT_TRUE( failingS.done() );
}
