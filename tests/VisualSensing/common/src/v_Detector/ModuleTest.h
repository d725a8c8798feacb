#ifndef TESTS_V_DETECTOR_MODULE_TEST_H
#define TESTS_V_DETECTOR_MODULE_TEST_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Processing/CommonDCR.h"
#include "support/VisionTestLibs.h"

// What the detector and the tracker module tests share.

// Every test starts with the vision libraries registered.
class ModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { vlfTestInit(); }
};

// The module base's error for a command no module function takes.
inline std::string noFunction( const char* commandA )
{
    return std::string( "ert_Error virtual void* epi_Module::execute( const ebs_String& commandA, void* ): no function "
                        "matches command '" ) +
           commandA + "'";
}

// A 16 x 8 NV21 frame as a camera hands it over, in an approved carrier.
inline epi_CommonDCR frameCarrier( bool colourA )
{
    static const std::vector< uint8 > frameS( 16 * 8 * 3 / 2, 90 );
    epi_CommonDCR carrierL;
    const uint8* vuL = frameS.data() + 16 * 8;
    carrierL.putImage( 16, 8, frameS.data(), 1, 16, vuL + 1, 2, 16, vuL, 2, 16,
                       colourA ? epi_YUV_420_888_NV21 : epi_GRAY_BYTE );
    carrierL.approved( true );
    return carrierL;
}

#endif
