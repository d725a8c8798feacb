#ifndef TESTS_PROCESSING_PROCESSING_TEST_H
#define TESTS_PROCESSING_PROCESSING_TEST_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/ValueObj.h"
#include "Processing/ClassRegistry.h"
#include "Processing/CommonDCR.h"
#include "support/TestObjects.h"

// Shared pieces of the module framework's tests.

// Every test starts with the framework and the kernel's test library
// registered.
class ProcessingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        epi_init();
        testObjectsInit();
    }
};

// The ids a carrier holds, in order.
inline std::vector< int32 > idsOf( const epi_CommonDCR& carrierA )
{
    const ebs_IntArr& idsL = carrierA.items().idArr();
    return std::vector< int32 >( idsL.data(), idsL.data() + idsL.size() );
}

// The int32 value under an id.
inline int32 intItem( const epi_CommonDCR& carrierA, uint32 idA )
{
    return static_cast< const ebs_IntObj& >( carrierA.object( idA ) ).value();
}

#endif
