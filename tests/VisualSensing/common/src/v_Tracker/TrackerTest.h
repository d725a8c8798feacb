#ifndef TESTS_V_TRACKER_TRACKER_TEST_H
#define TESTS_V_TRACKER_TRACKER_TEST_H

#include <gtest/gtest.h>

#include "support/Graphs.h"
#include "support/VisionTestLibs.h"

// Every test of the tracking library starts with it registered, with the
// test tracers, the recording detector and the recording scalar filter.
class TrackerTest : public ::testing::Test
{
protected:
    void SetUp() override { vlfTestInit(); }
};

#endif
