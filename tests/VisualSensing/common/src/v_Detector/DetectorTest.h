#ifndef TESTS_V_DETECTOR_DETECTOR_TEST_H
#define TESTS_V_DETECTOR_DETECTOR_TEST_H

#include <gtest/gtest.h>

#include "support/Graphs.h"
#include "v_Detector/ClassRegistry.h"

// Shared pieces of the detection library's tests.

// Every test starts with the library registered (graphs make their nodes by
// class id; records are created by id).
class DetectorTest : public ::testing::Test
{
protected:
    void SetUp() override { vde_init(); }
};

#endif
