#include "Tensor/Points.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "Tensor/SmallMat.h"
#include "fixtures/LinalgFixtures.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "TensorTest.h"

namespace
{

using PointsTest = TensorTest;

template< class T >
T readValue( const std::string& dataA, esm_IOType ioTypeA )
{
    esm_InMemStream inL( dataA.data(), int64( dataA.size() ), ioTypeA );
    T valueL;
    inL >> valueL;
    return valueL;
}

ets_Float3DMat mat3( std::initializer_list< float > valuesA )
{
    const float* vL = valuesA.begin();
    return ets_Float3DMat( vL[ 0 ], vL[ 1 ], vL[ 2 ], vL[ 3 ], vL[ 4 ], vL[ 5 ], vL[ 6 ], vL[ 7 ], vL[ 8 ] );
}

void expectMat3( const ets_Float3DMat& matA, std::initializer_list< float > valuesA, float tolA )
{
    const float gotL[] = { matA.xxE, matA.xyE, matA.xzE, matA.yxE, matA.yyE, matA.yzE, matA.zxE, matA.zyE, matA.zzE };
    int32 iL = 0;
    for( float vL : valuesA ) EXPECT_NEAR( gotL[ iL++ ], vL, tolA ) << "element " << iL - 1;
}

} // namespace

TEST_F( PointsTest, IntegerConversionsTruncateTowardZero )
{
    struct Case
    {
        double x, y;
        int32 ix, iy;
    };
    const double nanL = std::numeric_limits< double >::quiet_NaN();
    const Case casesL[] = {
        { 2.7, -2.7, 2, -2 },       { 0.999, -0.999, 0, 0 },     { -0.5, 1.9, 0, 1 },
        { 3.99, -2.5, 3, -2 },      { 1e10, -1e10, INT_MAX, INT_MIN }, { nanL, 7.0, 0, 7 },
        { 2147483646.9, -2147483647.9, 2147483646, -2147483647 },
    };
    for( const Case& cL : casesL )
    {
        const ets_Int2DVec fromDoubleL( ets_Double2DVec( cL.x, cL.y ) );
        EXPECT_EQ( fromDoubleL, ets_Int2DVec( cL.ix, cL.iy ) ) << cL.x << ", " << cL.y;
        ets_Int2DVec fromFloatL;
        fromFloatL = ets_Float2DVec( float( cL.x ), float( cL.y ) );
        // Through float the large values round first; the small ones truncate alike.
        if( std::fabs( cL.x ) < 1e6 && std::fabs( cL.y ) < 1e6 )
        {
            EXPECT_EQ( fromFloatL, ets_Int2DVec( cL.ix, cL.iy ) );
        }
    }
    // The product is formed in double, then truncated; out of range saturates.
    struct ScaleCase
    {
        ets_Int2DVec in;
        double factor;
        ets_Int2DVec out;
    };
    const ScaleCase scalesL[] = {
        { { 3, -3 }, 0.5, { 1, -1 } },
        { { 7, -7 }, 1.0 / 3.0, { 2, -2 } },
        { { 2000000000, -2000000000 }, 2.0, { INT_MAX, INT_MIN } },
        { { 5, 5 }, nanL, { 0, 0 } },
    };
    for( const ScaleCase& sL : scalesL )
    {
        ets_Int2DVec vL = sL.in;
        vL *= sL.factor;
        EXPECT_EQ( vL, sL.out ) << sL.in.xE << " * " << sL.factor;
    }
    // Integer sums wrap instead of overflowing.
    ets_Int2DVec sumL( INT_MAX, INT_MIN );
    sumL += ets_Int2DVec( 1, 0 );
    sumL -= ets_Int2DVec( 0, 1 );
    EXPECT_EQ( sumL, ets_Int2DVec( INT_MIN, INT_MAX ) );
}

TEST_F( PointsTest, TolerantEquality )
{
    struct Case
    {
        float a, b;
        bool equal;
    };
    const float nanL = std::numeric_limits< float >::quiet_NaN();
    const Case casesL[] = {
        { 1.0f, 1.00009f, true }, { 1.0f, 1.0002f, false },  { 0.0f, 0.0f, true },      { 0.0f, 1e-30f, false },
        { -0.0f, 0.0f, true },    { -1.0f, -1.00009f, true }, { 1.0f, -1.0f, false },    { nanL, nanL, false },
        { 1e30f, 1.00005e30f, true },
    };
    for( const Case& cL : casesL )
    {
        EXPECT_EQ( ets_Float2DVec( cL.a, 0 ) == ets_Float2DVec( cL.b, 0 ), cL.equal ) << cL.a << " " << cL.b;
        EXPECT_EQ( ets_Float3DVec( 5, 5, cL.a ) == ets_Float3DVec( 5, 5, cL.b ), cL.equal ) << cL.a << " " << cL.b;
        EXPECT_EQ( mat3( { 1, 1, 1, 1, cL.a, 1, 1, 1, 1 } ) == mat3( { 1, 1, 1, 1, cL.b, 1, 1, 1, 1 } ), cL.equal );
        // The 2x2 matrix compares exactly.
        EXPECT_EQ( ets_Float2DMat( cL.a, 0, 0, 1 ) == ets_Float2DMat( cL.b, 0, 0, 1 ), cL.a == cL.b );
        // The double rule has the same threshold in double.
        ets_Double3DMat aL;
        ets_Double3DMat bL;
        aL.zyE = cL.a;
        bL.zyE = cL.b;
        EXPECT_EQ( aL == bL, cL.equal ) << cL.a << " " << cL.b;
    }
    EXPECT_TRUE( ets_doubleEqual( 1.0, 1.0 + 0.99e-4 ) );
    EXPECT_FALSE( ets_doubleEqual( 1.0, 1.0 + 1.01e-4 ) );
}

TEST_F( PointsTest, NormsNormalisationAndCross )
{
    ets_Float3DVec zeroL;
    zeroL.normalize();
    EXPECT_EQ( zeroL.xE, 0.0f );
    EXPECT_EQ( zeroL.zE, 0.0f );
    ets_Float3DVec vL( 3, 0, 4 );
    EXPECT_DOUBLE_EQ( vL.norm(), 5.0 );
    vL.normalize();
    EXPECT_FLOAT_EQ( vL.xE, 0.6f );
    EXPECT_FLOAT_EQ( vL.zE, 0.8f );

    ets_Double2DVec dL( 3, 4 );
    EXPECT_EQ( dL.normalize(), 5.0 );
    EXPECT_DOUBLE_EQ( dL.xE, 0.6 );
    EXPECT_DOUBLE_EQ( dL.yE, 0.8 );
    ets_Double2DVec dZeroL;
    EXPECT_EQ( dZeroL.normalize(), 0.0 );
    EXPECT_EQ( dZeroL.xE, 0.0 );

    // The square sum is rounded to float before it widens.
    const ets_Float2DVec pL( 16777217.0f, 1.0f );
    EXPECT_EQ( pL.sqrNorm(), double( 16777216.0f * 16777216.0f + 1.0f ) );

    const ets_Float3DVec crossL = ets_Float3DVec::cross( ets_Float3DVec( 1, 2, 3 ), ets_Float3DVec( 4, 5, 6 ) );
    EXPECT_TRUE( crossL == ets_Float3DVec( -3, 6, -3 ) );
    EXPECT_EQ( ets_Float3DVec( 1, 2, 3 ).dot( ets_Float3DVec( 4, 5, 6 ) ), 32.0f );
    ets_Float3DVec fromPlaneL( 9, 9, 9 );
    fromPlaneL = ets_Float2DVec( 1, 2 );
    EXPECT_TRUE( fromPlaneL == ets_Float3DVec( 1, 2, 0 ) );
}

TEST_F( PointsTest, ValueStoredForms )
{
    EXPECT_EQ( writeToString( ets_Float2DVec( 1.5f, -2 ), esm_IO_ASCII ), "( 1.5, -2 )" );
    EXPECT_EQ( writeToString( ets_Float3DVec( 0.25f, 0, 1e-3f ), esm_IO_ASCII ), "( 0.25, 0, 0.001 )" );
    EXPECT_EQ( writeToString( ets_Int2DVec( 3, -4 ), esm_IO_ASCII ), "( 3, -4 )" );
    EXPECT_EQ( writeToString( ets_Int3DVec( 1, 2, 3 ), esm_IO_ASCII ), "( 1, 2, 3 )" );
    EXPECT_EQ( writeToString( ets_Double2DVec( 0.5, 7 ), esm_IO_ASCII ), "( 0.5, 7 )" );
    EXPECT_EQ( writeToString( ets_Int2DVec( 3, -4 ), esm_IO_BINARY ), le( int32( 3 ) ) + le( int32( -4 ) ) );
    EXPECT_EQ( writeToString( ets_Float2DVec( 1.5f, -2 ), esm_IO_BINARY ), le( 1.5f ) + le( -2.0f ) );

    // Reading takes tokens, so any spacing and comments are accepted.
    EXPECT_TRUE( readValue< ets_Float2DVec >( "(1.5,-2)", esm_IO_ASCII ) == ets_Float2DVec( 1.5f, -2 ) );
    EXPECT_TRUE( readValue< ets_Float3DVec >( " ( 1 ,\n 2 , # c\n 3 ) ", esm_IO_ASCII ) == ets_Float3DVec( 1, 2, 3 ) );
    EXPECT_EQ( readValue< ets_Int3DVec >( le( int32( -1 ) ) + le( int32( 2 ) ) + le( int32( 3 ) ), esm_IO_BINARY ),
               ets_Int3DVec( -1, 2, 3 ) );
    const ets_Double2DVec dL = readValue< ets_Double2DVec >( le( 0.1 ) + le( -1e300 ), esm_IO_BINARY );
    EXPECT_EQ( dL.xE, 0.1 );
    EXPECT_EQ( dL.yE, -1e300 );

    // A missing mark is the stream's parse error and leaves the point as it was.
    ets_Int2DVec keptL( 5, 6 );
    esm_InMemStream badL = textStream( "( 1 2 )" );
    EXPECT_NE( errorText( [ & ] { keptL.read( badL ); } ).find( "expected ','" ), std::string::npos );
    EXPECT_EQ( keptL, ets_Int2DVec( 5, 6 ) );

    // Value types take their descriptors from the table.
    EXPECT_STREQ( ets_Float2DVec().classId().name(), "ets_Float2DVec" );
    EXPECT_EQ( ets_Int3DVec().classId().id(), 4119u );
    EXPECT_EQ( ets_Double2DVec().classId().id(), 4102u );
    EXPECT_EQ( ets_Double3DMat().classId().id(), 4103u );
}

TEST_F( PointsTest, Double3DMatRoundTrips )
{
    ets_Double3DMat matL;
    const double valuesL[] = { 1, -2.5, 1e-300, 4, 5, 6, 7, 8, 0.1 };
    double* dstL[] = { &matL.xxE, &matL.xyE, &matL.xzE, &matL.yxE, &matL.yyE, &matL.yzE, &matL.zxE, &matL.zyE, &matL.zzE };
    for( int32 iL = 0; iL < 9; ++iL ) *dstL[ iL ] = valuesL[ iL ];
    EXPECT_EQ( matL.refCount(), 1 );
    const std::string binL = writeToString( matL, esm_IO_BINARY );
    EXPECT_EQ( binL.size(), 72u );
    const ets_Double3DMat backL = readValue< ets_Double3DMat >( binL, esm_IO_BINARY );
    EXPECT_EQ( backL.xzE, 1e-300 );
    EXPECT_EQ( backL.zzE, 0.1 );
    EXPECT_TRUE( backL == matL );
    EXPECT_EQ( writeToString( matL, esm_IO_ASCII ), "( ( 1, -2.5, 1e-300 ), ( 4, 5, 6 ), ( 7, 8, 0.1 ) )" );
    EXPECT_TRUE( readValue< ets_Double3DMat >( "( (1,-2.5,1e-300), (4,5,6), (7,8,0.1) )", esm_IO_ASCII ) == matL );
}

TEST_F( PointsTest, SmallInversesAndSingularMatrices )
{
    struct Case2
    {
        ets_Float2DMat in;
        ets_Float2DMat out;
    };
    const Case2 cases2L[] = {
        { { 1, 0, 0, 1 }, { 1, 0, 0, 1 } },
        { { 4, 7, 2, 6 }, { 0.6f, -0.7f, -0.2f, 0.4f } },
        { { 2, 4, 1, 2 }, { 0, 0, 0, 0 } },         // singular
        { { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
        { { 0, 1, 1, 0 }, { 0, 1, 1, 0 } },
    };
    for( const Case2& cL : cases2L )
    {
        ets_Float2DMat mL = cL.in;
        mL.invert();
        EXPECT_NEAR( mL.xxE, cL.out.xxE, 1e-6 );
        EXPECT_NEAR( mL.xyE, cL.out.xyE, 1e-6 );
        EXPECT_NEAR( mL.yxE, cL.out.yxE, 1e-6 );
        EXPECT_NEAR( mL.yyE, cL.out.yyE, 1e-6 );
    }

    ets_Float3DMat identityL;
    identityL.setIdentity();
    ets_Float3DMat iL = identityL;
    iL.invert();
    EXPECT_TRUE( iL == identityL );
    // det 0 exactly in float by the rule of Sarrus.
    ets_Float3DMat singularL = mat3( { 1, 2, 3, 4, 5, 6, 7, 8, 9 } );
    EXPECT_EQ( singularL.det(), 0.0f );
    singularL.invert();
    expectMat3( singularL, { 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 0 );
    // An inverse times its matrix is the identity.
    const ets_Float3DMat aL = mat3( { 2, -1, 0, -1, 2, -1, 0, -1, 2 } );
    ets_Float3DMat invL = aL;
    invL.invert();
    expectMat3( invL, { 0.75f, 0.5f, 0.25f, 0.5f, 1, 0.5f, 0.25f, 0.5f, 0.75f }, 1e-6f );
    EXPECT_TRUE( invL * aL == identityL );
}

TEST_F( PointsTest, NormalizeDetScalesToUnitDeterminant )
{
    ets_Float3DMat twoL = mat3( { 2, 0, 0, 0, 2, 0, 0, 0, 2 } );
    EXPECT_EQ( twoL.det(), 8.0f );
    twoL.normalizeDet();
    expectMat3( twoL, { 1, 0, 0, 0, 1, 0, 0, 0, 1 }, 1e-6f );
    ets_Float3DMat negativeL = mat3( { -2, 0, 0, 0, 2, 0, 0, 0, 2 } );
    negativeL.normalizeDet();
    EXPECT_NEAR( negativeL.det(), -1.0f, 1e-6 );
    ets_Float3DMat generalL = mat3( { 1, 2, 0, 0, 1, 3, 4, 0, 1 } );
    EXPECT_EQ( generalL.det(), 25.0f );
    generalL.normalizeDet();
    EXPECT_NEAR( generalL.det(), 1.0f, 1e-6 );
    EXPECT_NEAR( generalL.xyE, 2.0f / std::cbrt( 25.0f ), 1e-6 );
    ets_Float3DMat singularL = mat3( { 1, 2, 3, 4, 5, 6, 7, 8, 9 } );
    singularL.normalizeDet();
    expectMat3( singularL, { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, 0 );
}

TEST_F( PointsTest, DeterminantsAgainstLapack )
{
    // Each term is a product of at most three floats and the terms are added
    // and subtracted one by one: at most 2 + 5 roundings along any path, so
    // |det - exact| <= gamma_7 * sum |term| (gamma_k = k u / (1 - k u)).
    for( const linalg::DetCase& cL : linalg::detCases )
    {
        const float* aL = cL.a;
        const float detL = cL.n == 2 ? ets_Float2DMat( aL[ 0 ], aL[ 1 ], aL[ 2 ], aL[ 3 ] ).det()
                                     : mat3( { aL[ 0 ], aL[ 1 ], aL[ 2 ], aL[ 3 ], aL[ 4 ], aL[ 5 ], aL[ 6 ], aL[ 7 ], aL[ 8 ] } ).det();
        // LAPACK's own error in double is below 1e-14 of the scale.
        EXPECT_NEAR( detL, cL.det, gamma( 7 ) * cL.scale + 1e-14 * cL.scale ) << cL.n << "x" << cL.n;
    }
}

TEST_F( PointsTest, MatrixMapsProductsAndRotation )
{
    const ets_Float2DMat mL( 1, 2, 3, 4 );
    ets_Float2DVec pL( 1, -1 );
    EXPECT_TRUE( mL.map( pL ) == ets_Float2DVec( -1, -1 ) );
    mL.map( pL, pL ); // in place
    EXPECT_TRUE( pL == ets_Float2DVec( -1, -1 ) );
    EXPECT_TRUE( mL.mapped( ets_Float2DVec( 2, 0 ) ) == ets_Float2DVec( 2, 6 ) );
    const ets_Float2DMat productL = mL * ets_Float2DMat( 0, 1, 1, 0 );
    EXPECT_TRUE( productL == ets_Float2DMat( 2, 1, 4, 3 ) );
    EXPECT_EQ( mL.det(), -2.0f );
    ets_Float2DMat scaledL = mL;
    scaledL *= 2;
    EXPECT_TRUE( scaledL == ets_Float2DMat( 2, 4, 6, 8 ) );

    ets_Float2DMat rotL;
    rotL.rotation( float( std::numbers::pi / 2 ) );
    const ets_Float2DVec turnedL = rotL.map( ets_Float2DVec( 1, 0 ) );
    EXPECT_NEAR( turnedL.xE, 0, 1e-7 );
    EXPECT_NEAR( turnedL.yE, 1, 1e-7 );
    EXPECT_EQ( rotL.xyE, -rotL.yxE );

    const ets_Float3DMat m3L = mat3( { 1, 2, 3, 4, 5, 6, 7, 8, 10 } );
    ets_Float3DVec qL( 1, 1, 1 );
    m3L.map( qL, qL );
    EXPECT_TRUE( qL == ets_Float3DVec( 6, 15, 25 ) );
    EXPECT_TRUE( m3L.map( ets_Float3DVec( 0, 0, 1 ) ) == ets_Float3DVec( 3, 6, 10 ) );
    // Integer entries: the float product is exact, checked by hand.
    expectMat3( m3L * mat3( { 0, 0, 1, 0, 1, 0, 1, 0, 0 } ), { 3, 2, 1, 6, 5, 4, 10, 8, 7 }, 0 );
    // A scalar scales all nine elements; the product with s I is the same.
    expectMat3( m3L * 0.5f, { 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 5 }, 0 );
    ets_Float3DMat scaled3L = m3L;
    scaled3L *= -2;
    expectMat3( scaled3L, { -2, -4, -6, -8, -10, -12, -14, -16, -20 }, 0 );
    EXPECT_TRUE( scaled3L.sameElements( mat3( { -2, 0, 0, 0, -2, 0, 0, 0, -2 } ) * m3L ) );
}

TEST_F( PointsTest, MatrixStoredForms )
{
    const ets_Float2DMat m2L( 1, 2, 3.5f, -4 );
    const std::string text2L = writeToString( m2L, esm_IO_ASCII );
    EXPECT_EQ( text2L, "ets_Float2DMat ( ( 1, 2 ), ( 3.5, -4 ) )" );
    const std::string bin2L = writeToString( m2L, esm_IO_BINARY );
    EXPECT_EQ( bin2L, header( 4106 ) + le( 1.0f ) + le( 2.0f ) + le( 3.5f ) + le( -4.0f ) );
    for( const std::string& dataL : { text2L, bin2L } )
    {
        esm_InMemStream inL( dataL.data(), int64( dataL.size() ), esm_IO_AUTO );
        ebs_ObjectPtr objectL;
        objectL.load( inL );
        const ets_Float2DMat* readL = ebs_cast< ets_Float2DMat >( objectL.ptr() );
        ASSERT_NE( readL, nullptr );
        EXPECT_TRUE( *readL == m2L );
    }
    // The 2x2 reader always wants its class header.
    ets_Float2DMat bareL;
    esm_InMemStream bare2L = textStream( "( ( 1, 2 ), ( 3, 4 ) )" );
    EXPECT_NE( errorText( [ & ] { bare2L >> bareL; } ).find( "Error reading class id" ), std::string::npos );

    const ets_Float3DMat m3L = mat3( { 1, 2, 3, 4, 5, 6, 7, 8, 9 } );
    const std::string text3L = writeToString( m3L, esm_IO_ASCII );
    EXPECT_EQ( text3L, "ets_Float3DMat ( ( 1, 2, 3 ), ( 4, 5, 6 ), ( 7, 8, 9 ) )" );
    EXPECT_EQ( writeToString( m3L, esm_IO_BINARY ).size(), 6u + 36u );
    // With and without the class name the same matrix comes back.
    for( const char* textL : { text3L.c_str(), "((1,2,3),(4,5,6),(7,8,9))", "  ( ( 1, 2, 3 ), ( 4, 5, 6 ), ( 7, 8, 9 ) )" } )
    {
        ets_Float3DMat readL;
        readInto( readL, textL, esm_IO_ASCII );
        EXPECT_TRUE( readL == m3L ) << textL;
    }
    // Binary without a header: nine raw floats.
    std::string rawL;
    for( float vL : { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f } ) rawL += le( vL );
    ets_Float3DMat rawReadL;
    readInto( rawReadL, rawL, esm_IO_BINARY );
    EXPECT_TRUE( rawReadL == m3L );
    // A truncated matrix leaves the target as it was.
    ets_Float3DMat keptL = m3L;
    EXPECT_NE( errorText( [ & ] { readInto( keptL, "( ( 9, 9, 9 ), ( 9, 9", esm_IO_ASCII ); } ), "(no error)" );
    EXPECT_TRUE( keptL == m3L );
}

TEST_F( PointsTest, MatricesRefuseForeignObjects )
{
    ets_Float2DMat m2L( 1, 2, 3, 4 );
    EXPECT_EQ( errorText( [ & ] { m2L = static_cast< const ebs_Object& >( ets_Float3DMat() ); } ),
               "ert_Error ebs_Object& ets_Float2DMat::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_Float3DMat&' into 'ets_Float2DMat&'" );
    EXPECT_TRUE( m2L == ets_Float2DMat( 1, 2, 3, 4 ) );
    ets_Float3DMat m3L;
    EXPECT_EQ( errorText( [ & ] { m3L = static_cast< const ebs_Object& >( m2L ); } ),
               "ert_Error ebs_Object& ets_Float3DMat::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_Float2DMat&' into 'ets_Float3DMat&'" );
    // Through the 2D map interface the object copy runs.
    ets_VectorMap2D& asMapL = m2L;
    asMapL = ets_Float2DMat( 5, 6, 7, 8 );
    EXPECT_TRUE( m2L == ets_Float2DMat( 5, 6, 7, 8 ) );
    // The clone copies; the virtual equality only compares class ids.
    ebs_ObjectPtr cloneL = m2L.clone();
    EXPECT_TRUE( *ebs_cast< ets_Float2DMat >( cloneL.ptr() ) == m2L );
    EXPECT_TRUE( static_cast< const ebs_Object& >( ets_Float2DMat() ) == static_cast< const ebs_Object& >( m2L ) );
}
