// The exported error's part in the library's error protocol: the
// last-error text, and its separation from the internal error class.

#include "v_QKSDK/Error.h"

#include <gtest/gtest.h>

#include <string>

#include "Basic/Error.h"

TEST( ErrorTest, EveryMessageGoesToTheLastErrorTextAndEveryDestructionEmptiesIt )
{
    {
        const vtk_BoundsError errorL( "%s:\nindex %i", "float vtk_DCR::nodeXPosition( int32 indexA ) const", 4 );
        EXPECT_STREQ( ert_lastErrorText(), "vtk_BoundsError float vtk_DCR::nodeXPosition( int32 indexA ) const:\nindex 4" );
        vtk_Error otherL;
        otherL.msg( "replaced %i", 2 );
        EXPECT_STREQ( ert_lastErrorText(), "vtk_Error replaced 2" );
        {
            // A copy writes nothing; its end empties the text, the
            // original keeps its message.
            const vtk_BoundsError copyL( errorL );
            EXPECT_STREQ( ert_lastErrorText(), "vtk_Error replaced 2" );
        }
        EXPECT_STREQ( ert_lastErrorText(), "" );
        EXPECT_STREQ( errorL.message(), "vtk_BoundsError float vtk_DCR::nodeXPosition( int32 indexA ) const:\nindex 4" );
    }
    // The cut message is the text, whole.
    const std::string longL( 3000, 'z' );
    const vtk_Error longErrorL( "%s", longL.c_str() );
    EXPECT_EQ( std::string( ert_lastErrorText() ), longErrorL.message() );
    EXPECT_EQ( std::string( ert_lastErrorText() ).size(), 1022u );
}

TEST( ErrorTest, AnInternalHandlerNeverCatchesIt )
{
    bool caughtL = false;
    try
    {
        try
        {
            throw vtk_Error( "outside" );
        }
        catch( const ert_Error& )
        {
            FAIL() << "caught as an internal error";
        }
    }
    catch( const vtk_Error& errorL )
    {
        caughtL = true;
        EXPECT_STREQ( errorL.message(), "vtk_Error outside" );
    }
    EXPECT_TRUE( caughtL );
}
