#ifndef TESTS_VTK_CARRIER_CASES_H
#define TESTS_VTK_CARRIER_CASES_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Processing/CommonDCR.h"
#include "api/VtkErrorText.h"
#include "v_QKSDK/DCR.h"

// A carrier whose items a case fills by hand, a call of the exported
// carrier on it and the message the call raises.
struct CarrierCase
{
    const char* what;
    std::function< void( epi_CommonDCR& ) > fill;
    std::function< void( vtk_DCR& ) > call;
    std::string message;
};

// Each case on a carrier of its own.
inline void expectCarrierMessages( const std::vector< CarrierCase >& casesA )
{
    for( const CarrierCase& caseL : casesA )
    {
        vtk_DCR dcrL;
        caseL.fill( dcrL.dcr() );
        EXPECT_EQ( vtkErrorText( [ & ] { caseL.call( dcrL ); } ), caseL.message ) << caseL.what;
    }
}

#endif
