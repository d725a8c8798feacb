#ifndef TESTS_GEOMETRY_GEOMETRY_TEST_H
#define TESTS_GEOMETRY_GEOMETRY_TEST_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Basic/ObjectPtr.h"
#include "Geometry/ClassRegistry.h"
#include "Geometry/Cluster2D.h"
#include "Geometry/Cluster3D.h"
#include "Graphics/ClassRegistry.h"
#include "Graphics/Graphics.h"

// Shared pieces of the geometry library's tests.

// Every test starts with the library registered (and the bitmap library,
// whose painting target the clusters draw on).
class GeometryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ege_init();
        egr_init();
    }
};

struct XY
{
    float x, y;
};

struct XYZ
{
    float x, y, z;
};

inline ege_Cluster2D cluster2( std::initializer_list< XY > pointsA )
{
    ege_Cluster2D clusterL;
    for( const XY& pL : pointsA ) clusterL.append( ets_Float2DVec( pL.x, pL.y ) );
    return clusterL;
}

inline ege_Cluster3D cluster3( std::initializer_list< XYZ > pointsA )
{
    ege_Cluster3D clusterL;
    for( const XYZ& pL : pointsA ) clusterL.append( ets_Float3DVec( pL.x, pL.y, pL.z ) );
    return clusterL;
}

// The coordinates of a cluster's points, for comparisons that print them.
inline std::vector< float > coordinates( const ege_Cluster2D& clusterA )
{
    std::vector< float > outL;
    for( const ets_Float2DVec& pL : clusterA )
    {
        outL.push_back( pL.xE );
        outL.push_back( pL.yE );
    }
    return outL;
}

inline std::vector< float > coordinates( const ege_Cluster3D& clusterA )
{
    std::vector< float > outL;
    for( const ets_Float3DVec& pL : clusterA )
    {
        outL.push_back( pL.xE );
        outL.push_back( pL.yE );
        outL.push_back( pL.zE );
    }
    return outL;
}

// A painting target that records the calls it receives, in order, into a
// log shared with its clones; each entry names the handle that got it.
class RecordingGraphics : public egr_Graphics
{
public:
    static constexpr const char* assignSignature = nullptr;

    RecordingGraphics() : logE( std::make_shared< std::vector< std::string > >() ) {}
    RecordingGraphics( std::shared_ptr< std::vector< std::string > > logA, std::string nameA )
        : logE( std::move( logA ) ), nameE( std::move( nameA ) )
    {
    }

    ebs_ObjectPtr clone() const override
    {
        ebs_ObjectPtr ptrL;
        ptrL.adopt( new RecordingGraphics( logE, "clone" ) );
        return ptrL;
    }
    void drawBitmap( int32, int32, int32, int32, const egr_Bitmap&, int32, int32, int32, int32 ) const override
    {
        record( "bitmap" );
    }
    void setColor( uint8 redA, uint8 greenA, uint8 blueA ) override
    {
        record( "color " + std::to_string( redA ) + " " + std::to_string( greenA ) + " " + std::to_string( blueA ) );
    }
    void markPoint( int32 xA, int32 yA, int32 sizeA ) const override
    {
        record( "mark " + std::to_string( xA ) + " " + std::to_string( yA ) + " " + std::to_string( sizeA ) );
    }
    void drawCircle( int32 xA, int32 yA, int32 radiusA ) const override
    {
        record( "circle " + std::to_string( xA ) + " " + std::to_string( yA ) + " " + std::to_string( radiusA ) );
    }

    const std::vector< std::string >& log() const { return *logE; }

private:
    void record( const std::string& callA ) const { logE->push_back( callA + " on " + nameE ); }

    std::shared_ptr< std::vector< std::string > > logE;
    std::string nameE = "original";
};

// 2D and 3D objects that are not clusters: only the abstract classes' own
// operations (their painting raises, their assignment copies nothing).
class BareObject2D : public ege_Object2D
{
public:
    using ege_Object2D::operator=;

    ets_Float2DVec center() const override { return ets_Float2DVec(); }
    BareObject2D& translate( const ets_Float2DVec& ) override { return *this; }
    BareObject2D& scale( float, const ets_Float2DVec& ) override { return *this; }
    BareObject2D& rotate( float, const ets_Float2DVec& ) override { return *this; }
    BareObject2D& rescale( const ege_Object2D&, const ets_FloatRect&, float, float ) override { return *this; }
    BareObject2D& invRescale( const ege_Object2D&, const ets_FloatRect&, float, float ) override { return *this; }
    BareObject2D& transform( const ets_VectorMap2D& ) override { return *this; }
};

class BareObject3D : public ege_Object3D
{
public:
    ets_Float3DVec center() const override { return ets_Float3DVec(); }
    BareObject3D& translate( const ets_Float3DVec& ) override { return *this; }
    BareObject3D& scale( float, const ets_Float3DVec& ) override { return *this; }
    BareObject3D& transform( const ets_VectorMap3D& ) override { return *this; }
};

// Comparison through the base on both sides.
inline const ebs_Object& asObject( const ebs_Object& objectA )
{
    return objectA;
}

#endif
