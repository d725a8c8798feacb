#ifndef TESTS_LOCAL_FEATURE_TEST_H
#define TESTS_LOCAL_FEATURE_TEST_H

#include <gtest/gtest.h>

#include <string>

#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "support/VisionTestLibs.h"

// Every test of the detection framework starts with it registered.
class LocalFeatureTest : public ::testing::Test
{
protected:
    void SetUp() override { vlfTestInit(); }
};

// One object of any class read from the bytes, the mode detected.
inline ebs_ObjectPtr loadFrom( const std::string& dataA )
{
    esm_InMemStream inL( dataA.data(), int64( dataA.size() ), esm_IO_AUTO );
    ebs_ObjectPtr objectL;
    objectL.load( inL );
    return objectL;
}

#endif
