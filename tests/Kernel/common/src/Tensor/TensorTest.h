#ifndef TESTS_TENSOR_TENSOR_TEST_H
#define TESTS_TENSOR_TENSOR_TEST_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "Basic/StreamRef.h"
#include "Tensor/ClassRegistry.h"
#include "Tensor/FloatVec.h"

// Shared pieces of the vector library's tests.

// Every test starts with the library registered.
class TensorTest : public ::testing::Test
{
protected:
    void SetUp() override { ets_init(); }
};

// The unit roundoff of float: every float operation is exact up to a factor
// (1 + d) with |d| <= u.
constexpr double unitRoundoff = 1.0 / 16777216.0;

// gamma_k = k u / (1 - k u), the bound of k roundings in a row.
constexpr double gamma( int kA )
{
    return kA * unitRoundoff / ( 1 - kA * unitRoundoff );
}

// A float vector of the values.
inline ets_FloatVec vec( const std::vector< float >& valuesA )
{
    ets_FloatVec vL;
    vL.size( int32( valuesA.size() ) );
    for( int32 iL = 0; iL < vL.size(); ++iL ) vL[ iL ] = valuesA[ size_t( iL ) ];
    return vL;
}

// The elements of a float array, for comparisons that print them.
inline std::vector< float > elements( const ebs_FloatArr& arrA )
{
    return std::vector< float >( arrA.begin(), arrA.end() );
}

// Comparison through the base on both sides.
inline const ebs_Object& asObject( const ebs_Object& objectA )
{
    return objectA;
}

// One object of any class read from the bytes, the mode detected.
inline ebs_ObjectPtr loadFrom( const std::string& dataA )
{
    esm_InMemStream inL( dataA.data(), int64( dataA.size() ), esm_IO_AUTO );
    ebs_ObjectPtr objectL;
    objectL.load( inL );
    return objectL;
}

// Reads an object through a stream that cannot tell how many bytes it has
// left.
inline void readThroughRef( ebs_Object& objectA, const std::string& dataA, esm_IOType ioTypeA )
{
    esm_InMemStream memL( dataA.data(), int64( dataA.size() ), ioTypeA );
    esm_InStreamRef refL;
    refL.setStream( &memL );
    refL.setIOType( ioTypeA );
    refL >> objectA;
    refL.setStream( nullptr );
}

#endif
