#ifndef TESTS_INT_NET_TEST_H
#define TESTS_INT_NET_TEST_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "support/MemStreams.h"
#include "support/VisionTestLibs.h"
#include "v_IntNet/Image.h"

// Every test of the network library starts with it registered.
class IntNetTest : public ::testing::Test
{
protected:
    void SetUp() override { vinTestInit(); }
};

// One object of any class read from the bytes, the mode detected.
inline ebs_ObjectPtr loadFrom( const std::string& dataA )
{
    esm_InMemStream inL( dataA.data(), int64( dataA.size() ), esm_IO_AUTO );
    ebs_ObjectPtr objectL;
    objectL.load( inL );
    return objectL;
}

// A wA x hA image of the values in row order.
inline vin_Image imageOf( int32 wA, int32 hA, std::initializer_list< float > valuesA )
{
    vin_Image imageL( vin_ImageSize( wA, hA ) );
    int32 iL = 0;
    for( float vL : valuesA ) imageL.data()[ iL++ ] = vL;
    return imageL;
}

// The object written in a mode and read back into a new object of its class.
template< class T >
T roundTrip( const T& objectA, esm_IOType modeA )
{
    T backL;
    readInto( backL, writeToString( objectA, modeA ), modeA );
    return backL;
}

#endif
