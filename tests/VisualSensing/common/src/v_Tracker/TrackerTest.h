#ifndef TESTS_V_TRACKER_TRACKER_TEST_H
#define TESTS_V_TRACKER_TRACKER_TEST_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Graphs.h"
#include "support/TestDetectors.h"
#include "support/VisionTestLibs.h"

// Every test of the tracking library starts with it registered, with the
// test tracers, the recording detector and the recording scalar filter.
class TrackerTest : public ::testing::Test
{
protected:
    void SetUp() override { vlfTestInit(); }
};

// The calls of the scripted parts, readable in a failure message.
inline std::string describe( const std::vector< vyp_PartCall >& callsA )
{
    std::string textL;
    for( const vyp_PartCall& callL : callsA )
    {
        textL += callL.call;
        for( double argL : callL.args ) textL += " " + std::to_string( argL );
        textL += "; ";
    }
    return textL;
}

#endif
