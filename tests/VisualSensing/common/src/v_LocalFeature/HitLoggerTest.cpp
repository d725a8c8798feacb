#include "v_LocalFeature/HitLogger.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Basic/Memory.h"
#include "LocalFeatureTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

using HitLoggerTest = LocalFeatureTest;

ets_FloatVec vec( std::initializer_list< float > valuesA )
{
    ets_FloatVec vL;
    vL.size( int32( valuesA.size() ) );
    int32 iL = 0;
    for( float valueL : valuesA ) vL[ iL++ ] = valueL;
    return vL;
}

vlf_HitLogger logger( float collectA, float pruneA = -1.0f )
{
    vlf_HitLogger loggerL;
    loggerL.collectDistanceE = collectA;
    loggerL.pruneDistanceE = pruneA;
    loggerL.clear();
    return loggerL;
}

std::vector< int32 > members( const vlf_HitLogger& loggerA, int32 clusterA )
{
    const int32* mL = loggerA.clusterMembers( clusterA );
    return std::vector< int32 >( mL, mL + loggerA.clusterSize( clusterA ) );
}

std::vector< int32 > orderOf( const vlf_HitLogger& loggerA )
{
    std::vector< int32 > orderL;
    for( int32 iL = 0; iL < loggerA.hitCount(); ++iL ) orderL.push_back( loggerA.order( iL ) );
    return orderL;
}

// ---- the clustering rules written out by brute force

struct Reference
{
    std::vector< int32 > order;
    std::vector< int32 > parent;      // after all adds
    std::vector< int32 > clusterId;   // after cluster
    std::vector< std::vector< int32 > > clusters;
};

Reference reference( const std::vector< vlf_Hit >& hitsA, float collectA, float pruneA, vlf_HitDistanceFPtr distA )
{
    const int32 nL = int32( hitsA.size() );
    Reference refL;
    refL.order.resize( size_t( nL ) );
    for( int32 iL = 0; iL < nL; ++iL ) refL.order[ size_t( iL ) ] = iL;
    // Falling weight, the newer first among equals.
    std::sort( refL.order.begin(), refL.order.end(), [ & ]( int32 aA, int32 bA ) {
        if( hitsA[ size_t( aA ) ].weightE != hitsA[ size_t( bA ) ].weightE )
            return hitsA[ size_t( aA ) ].weightE > hitsA[ size_t( bA ) ].weightE;
        return aA > bA;
    } );
    std::vector< int32 > positionL( static_cast< size_t >( nL ) );
    for( int32 iL = 0; iL < nL; ++iL ) positionL[ size_t( refL.order[ size_t( iL ) ] ) ] = iL;

    // Each hit: the closest of the hits before it in the order, below the
    // collect distance; among equals the one found first: those older than
    // it in order when it arrives, then the newer ones as they arrive. The
    // measure always takes the newer hit first.
    refL.parent.resize( size_t( nL ) );
    for( int32 hL = 0; hL < nL; ++hL )
    {
        std::vector< int32 > foundL;
        for( int32 pL : refL.order )
            if( pL < hL && positionL[ size_t( pL ) ] < positionL[ size_t( hL ) ] ) foundL.push_back( pL );
        for( int32 pL = hL + 1; pL < nL; ++pL )
            if( positionL[ size_t( pL ) ] < positionL[ size_t( hL ) ] ) foundL.push_back( pL );
        int32 parentL = hL;
        float bestL = collectA * collectA;
        for( int32 pL : foundL )
        {
            const float dL = pL < hL ? distA( hitsA[ size_t( hL ) ], hitsA[ size_t( pL ) ] )
                                     : distA( hitsA[ size_t( pL ) ], hitsA[ size_t( hL ) ] );
            if( dL < bestL )
            {
                bestL = dL;
                parentL = pL;
            }
        }
        refL.parent[ size_t( hL ) ] = parentL;
    }

    // Roots numbered in order; members by their root, kept within the prune distance.
    refL.clusterId.assign( size_t( nL ), -1 );
    for( int32 hL : refL.order )
    {
        if( refL.parent[ size_t( hL ) ] == hL )
        {
            refL.clusterId[ size_t( hL ) ] = int32( refL.clusters.size() );
            refL.clusters.push_back( { hL } );
            continue;
        }
        int32 rootL = hL;
        while( refL.parent[ size_t( rootL ) ] != rootL ) rootL = refL.parent[ size_t( rootL ) ];
        const float devL = distA( hitsA[ size_t( hL ) ], hitsA[ size_t( rootL ) ] );
        if( pruneA < 0 || devL <= pruneA * pruneA )
        {
            refL.clusterId[ size_t( hL ) ] = refL.clusterId[ size_t( rootL ) ];
            refL.clusters[ size_t( refL.clusterId[ size_t( rootL ) ] ) ].push_back( hL );
        }
    }
    return refL;
}

float plainDistance( const vlf_Hit& aA, const vlf_Hit& bA )
{
    return vlf_hitDistance( aA, bA );
}

} // namespace

TEST_F( HitLoggerTest, SmallCasesByHand )
{
    // Collect distance 0: every hit its own cluster, in order of falling weight.
    vlf_HitLogger loggerL = logger( 0 );
    loggerL.add( vlf_Hit( ets_Float2DVec( 0, 0 ), 1 ) );
    loggerL.add( vlf_Hit( ets_Float2DVec( 0, 0 ), 3 ) );
    loggerL.add( vlf_Hit( ets_Float2DVec( 0, 0 ), 2 ) );
    ASSERT_EQ( loggerL.cluster(), 3 );
    EXPECT_EQ( orderOf( loggerL ), ( std::vector< int32 >{ 1, 2, 0 } ) );
    for( int32 cL = 0; cL < 3; ++cL ) EXPECT_EQ( members( loggerL, cL ), std::vector< int32 >{ loggerL.order( cL ) } );
    EXPECT_EQ( loggerL.avgHit( 0 ).weightE, 3 );

    // Equal weights at distance 0: the newer one is inserted first and becomes the root.
    loggerL = logger( 1 );
    loggerL.add( vlf_Hit( ets_Float2DVec( 5, 5 ), 1 ) );
    loggerL.add( vlf_Hit( ets_Float2DVec( 5, 5 ), 1 ) );
    EXPECT_EQ( loggerL.hit( 0 ).parentIdxE, 1 );
    EXPECT_EQ( loggerL.hit( 0 ).parentDevE, 0 );
    EXPECT_EQ( loggerL.hit( 1 ).parentIdxE, 1 );
    ASSERT_EQ( loggerL.cluster(), 1 );
    EXPECT_EQ( members( loggerL, 0 ), ( std::vector< int32 >{ 1, 0 } ) );
}

TEST_F( HitLoggerTest, ChainWithPruning )
{
    // Four hits 1.5 apart on a line, weights falling along it, collect and
    // prune distance 2: one chain, of which the root and its neighbour stay.
    const float xsL[] = { 0, 1.5f, 3, 4.5f };
    const float weightsL[] = { 4, 3, 2, 1 };
    for( bool heaviestFirstL : { true, false } )
    {
        SCOPED_TRACE( heaviestFirstL );
        vlf_HitLogger loggerL = logger( 2, 2 );
        for( int32 iL = 0; iL < 4; ++iL )
        {
            const int32 kL = heaviestFirstL ? iL : 3 - iL;
            loggerL.add( vlf_Hit( ets_Float2DVec( xsL[ kL ], 0 ), weightsL[ kL ] ) );
        }
        auto indexOfL = [ & ]( int32 kA ) { return heaviestFirstL ? kA : 3 - kA; };
        for( int32 kL = 1; kL < 4; ++kL ) EXPECT_EQ( loggerL.hit( indexOfL( kL ) ).parentIdxE, indexOfL( kL - 1 ) );
        ASSERT_EQ( loggerL.cluster(), 1 );
        EXPECT_EQ( members( loggerL, 0 ), ( std::vector< int32 >{ indexOfL( 0 ), indexOfL( 1 ) } ) );
        EXPECT_EQ( loggerL.hit( indexOfL( 2 ) ).clusterIdE, -1 );
        EXPECT_EQ( loggerL.hit( indexOfL( 3 ) ).clusterIdE, -1 );
        EXPECT_EQ( loggerL.hit( indexOfL( 3 ) ).parentIdxE, indexOfL( 0 ) ); // points at its root
        EXPECT_EQ( loggerL.hit( indexOfL( 3 ) ).parentDevE, 20.25f );
        const vlf_Hit avgL = loggerL.avgHit( 0 );
        EXPECT_EQ( avgL.weightE, 7 );
        EXPECT_FLOAT_EQ( avgL.vecE[ 0 ], 4.5f / 7 );
        EXPECT_EQ( avgL.vecE[ 1 ], 0 );
    }
}

TEST_F( HitLoggerTest, BatchesAndMinWeight )
{
    vlf_HitLogger loggerL = logger( 3 );
    loggerL.minWeightE = 0.5f;
    loggerL.add( vlf_Hit( ets_Float2DVec( 0, 0 ), 1 ) );
    loggerL.add( vlf_Hit( ets_Float2DVec( 1, 0 ), 0.25f ) ); // too light
    EXPECT_EQ( loggerL.hitCount(), 1 );
    loggerL.add( vlf_Hit( ets_Float2DVec( 1, 0 ), 0.5f ) );
    ASSERT_EQ( loggerL.cluster(), 1 );
    // A light hit still discards the clustered batch.
    loggerL.add( vlf_Hit( ets_Float2DVec( 1, 0 ), 0.1f ) );
    EXPECT_EQ( loggerL.hitCount(), 0 );
    EXPECT_EQ( loggerL.clusterCount(), 0 );
    // So does a taken one, which starts the new batch.
    loggerL.add( vlf_Hit( ets_Float2DVec( 9, 9 ), 2 ) );
    ASSERT_EQ( loggerL.cluster(), 1 );
    loggerL.add( vlf_Hit( ets_Float2DVec( 7, 7 ), 2 ) );
    EXPECT_EQ( loggerL.hitCount(), 1 );
    EXPECT_EQ( loggerL.hit( 0 ).vecE[ 0 ], 7 );
    EXPECT_EQ( loggerL.clusterCount(), 0 );
}

TEST_F( HitLoggerTest, AddingItsOwnHitWhileGrowing )
{
    vlf_HitLogger loggerL;
    loggerL.collectDistanceE = 2;
    loggerL.preAllocE = 1;
    loggerL.add( vlf_Hit( ets_Float2DVec( 3, 4 ), 1 ) );
    ASSERT_EQ( loggerL.capacity(), 1 );
    for( int32 iL = 0; iL < 5; ++iL ) loggerL.add( loggerL.hit( 0 ) ); // each add may move the hits
    ASSERT_EQ( loggerL.hitCount(), 6 );
    for( int32 iL = 0; iL < 6; ++iL ) EXPECT_EQ( loggerL.hit( iL ).vecE[ 1 ], 4 );
    EXPECT_EQ( loggerL.cluster(), 1 );
}

TEST_F( HitLoggerTest, BadTracerAnswersAreNotTaken )
{
    const float nanL = std::numeric_limits< float >::quiet_NaN();
    const float infL = std::numeric_limits< float >::infinity();
    vlf_HitLogger loggerL = logger( 10 );
    loggerL.add( vlf_Hit( ets_Float2DVec( 0, 0 ), 1 ) );
    for( const vlf_Hit& badL : { vlf_Hit( ets_Float2DVec( 1, 1 ), nanL ), vlf_Hit( ets_Float2DVec( 1, 1 ), infL ),
                                 vlf_Hit( ets_Float2DVec( nanL, 1 ), 2 ), vlf_Hit( ets_Float2DVec( 1, -infL ), 2 ) } )
        loggerL.add( badL );
    EXPECT_EQ( loggerL.hitCount(), 1 );
    loggerL.add( vlf_Hit( ets_Float2DVec( 2, 0 ), 1 ) );
    ASSERT_EQ( loggerL.cluster(), 1 );
    EXPECT_EQ( loggerL.avgHit( 0 ).vecE[ 0 ], 1 );
}

TEST_F( HitLoggerTest, AveragesAndTheirWeightSums )
{
    struct Case
    {
        const char* name;
        float rootWeight, memberWeight;
        float expectedX, expectedWeight;
    } casesL[] = {
        { "positive", 3, 1, 0.5f, 4 },      // (3 * 0 + 1 * 2) / 4
        { "zero sum", 1, -1, -2, 0 },       // root plus the unscaled differences
        { "negative sum", -1, -3, 1.5f, -4 }, // the weighted mean, as for a positive sum
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.name );
        vlf_HitLogger loggerL = logger( 3 );
        loggerL.add( vlf_Hit( vec( { 0, 10 } ), caseL.rootWeight ) );
        loggerL.add( vlf_Hit( vec( { 2, 10 } ), caseL.memberWeight ) );
        ASSERT_EQ( loggerL.cluster(), 1 );
        const vlf_Hit avgL = loggerL.avgHit( 0 );
        EXPECT_EQ( avgL.vecE[ 0 ], caseL.expectedX );
        EXPECT_EQ( avgL.vecE[ 1 ], 10 );
        EXPECT_EQ( avgL.weightE, caseL.expectedWeight );
        EXPECT_EQ( avgL.parentIdxE, 0 );
        EXPECT_EQ( avgL.clusterIdE, 0 );
    }

    vlf_HitLogger loggerL = logger( 3 );
    loggerL.add( vlf_Hit( vec( { 1, 2, 3 } ), 0.5f ) );
    ASSERT_EQ( loggerL.cluster(), 1 );
    const vlf_Hit oneL = loggerL.avgHit( 0 );
    EXPECT_TRUE( oneL.vecE == vec( { 1, 2, 3 } ) );
    EXPECT_EQ( oneL.weightE, 0.5f );
    for( int32 indexL : { -1, 1 } )
        EXPECT_EQ( errorText( [ & ] { loggerL.avgHit( indexL ); } ),
                   "ert_Error vlf_Hit vlf_HitLogger::avgHit( int32 clusterIndexA ) const:\nindex out of range" );

    // Members of different lengths meet the vector arithmetic's size check.
    loggerL.add( vlf_Hit( vec( { 1, 2, 3 } ), 1 ) );
    loggerL.add( vlf_Hit( vec( { 1, 2 } ), 0.5f ) );
    ASSERT_EQ( loggerL.cluster(), 1 );
    EXPECT_NE( errorText( [ & ] { loggerL.avgHit( 0 ); } ).find( "floatVecA.sizeE (3) != sizeE (2)" ), std::string::npos );
}

TEST_F( HitLoggerTest, Measures )
{
    // Squares in float, their sum in double: 4096^2 + 1 + 1 is exact in
    // double and rounds to itself in float, where a float sum would lose both ones.
    EXPECT_EQ( vlf_hitDistance( vlf_Hit( vec( { 4096, 1, 1 } ), 0 ), vlf_Hit( vec( { 0, 0, 0, 99 } ), 0 ) ), 16777218.0f );
    EXPECT_EQ( vlf_hitDistance( vlf_Hit( vec( {} ), 0 ), vlf_Hit( vec( { 3 } ), 0 ) ), 0 );

    // x, y, log2 scale, six pose entries, L.
    const vlf_Hit aL( vec( { 0, 0, 1, 9, 9, 9, 9, 9, 9, 2 } ), 0 );
    EXPECT_EQ( vlf_globalDev( aL, vlf_Hit( vec( { 3, 4, 1 } ), 0 ) ), 6.25f );         // 25 * 2^-2
    EXPECT_EQ( vlf_globalDev( aL, vlf_Hit( vec( { 3, 4, 2, 0, 0 } ), 0 ) ), 7.125f );  // (2 * -1)^2 + 25 * 2^-3
    const char* textL = "ert_Error float vlf_TiledDetector::globalDev( const vlf_Hit& hit1A, const vlf_Hit& hit2A ):\n"
                        "incorrect vector size";
    EXPECT_EQ( errorText( [ & ] { vlf_globalDev( aL, vlf_Hit( vec( { 3, 4 } ), 0 ) ); } ), textL );
    // L is element 9 of the first hit: nine elements are too few.
    EXPECT_EQ( errorText( [ & ] { vlf_globalDev( vlf_Hit( vec( { 0, 0, 1, 9, 9, 9, 9, 9, 9 } ), 0 ), aL ); } ), textL );

    vlf_HitLogger loggerL;
    EXPECT_EQ( loggerL.distance( aL, vlf_Hit( vec( { 3, 4, 1 } ), 0 ) ), 25 + 81 * 0 + 0 ); // default: common elements
    loggerL.distanceFunction( vlf_globalDev );
    EXPECT_EQ( loggerL.distance( aL, vlf_Hit( vec( { 3, 4, 1 } ), 0 ) ), 6.25f );
}

TEST_F( HitLoggerTest, AgreesWithTheRulesOnRandomHits )
{
    std::mt19937 randomL( 22 );
    for( int32 roundL = 0; roundL < 300; ++roundL )
    {
        const bool globalL = roundL % 3 == 2;
        const int32 countL = 1 + int32( randomL() % 40 );
        const float collectL = float( randomL() % 5 ) * 0.75f;
        const float pruneL = randomL() % 3 == 0 ? -1.0f : float( randomL() % 4 );
        vlf_HitLogger loggerL = logger( collectL, pruneL );
        loggerL.preAllocE = 0;
        if( globalL ) loggerL.distanceFunction( vlf_globalDev );
        std::vector< vlf_Hit > hitsL;
        for( int32 iL = 0; iL < countL; ++iL )
        {
            // A small grid and few weights: many ties of both.
            ets_FloatVec vL;
            vL.size( globalL ? 10 : 2 );
            vL[ 0 ] = float( randomL() % 5 );
            vL[ 1 ] = float( randomL() % 5 );
            if( globalL )
            {
                vL[ 2 ] = float( randomL() % 3 ) * 0.5f;
                for( int32 jL = 3; jL < 9; ++jL ) vL[ jL ] = 0;
                vL[ 9 ] = float( randomL() % 3 );
            }
            hitsL.emplace_back( vL, float( randomL() % 4 ) );
            loggerL.add( hitsL.back() );
        }
        SCOPED_TRACE( roundL );
        const Reference refL = reference( hitsL, collectL, pruneL, globalL ? vlf_globalDev : plainDistance );
        ASSERT_EQ( loggerL.hitCount(), countL );
        ASSERT_EQ( orderOf( loggerL ), refL.order );
        for( int32 iL = 0; iL < countL; ++iL ) ASSERT_EQ( loggerL.hit( iL ).parentIdxE, refL.parent[ size_t( iL ) ] );
        ASSERT_EQ( loggerL.cluster(), int32( refL.clusters.size() ) );
        for( int32 iL = 0; iL < countL; ++iL ) ASSERT_EQ( loggerL.hit( iL ).clusterIdE, refL.clusterId[ size_t( iL ) ] );
        for( int32 cL = 0; cL < loggerL.clusterCount(); ++cL )
        {
            ASSERT_EQ( members( loggerL, cL ), refL.clusters[ size_t( cL ) ] );
            // With positive weights the average is the weighted mean.
            double sumL[ 2 ] = {};
            double weightL = 0;
            for( int32 kL : refL.clusters[ size_t( cL ) ] )
            {
                weightL += hitsL[ size_t( kL ) ].weightE;
                for( int32 jL = 0; jL < 2; ++jL ) sumL[ jL ] += hitsL[ size_t( kL ) ].weightE * hitsL[ size_t( kL ) ].vecE[ jL ];
            }
            if( weightL <= 0 ) continue;
            const vlf_Hit avgL = loggerL.avgHit( cL );
            EXPECT_EQ( avgL.weightE, float( weightL ) );
            for( int32 jL = 0; jL < 2; ++jL ) EXPECT_NEAR( avgL.vecE[ jL ], sumL[ jL ] / weightL, 1e-5 );
        }
    }
}

TEST_F( HitLoggerTest, TheGridAgreesWithTheRules )
{
    // Under the default measure only the hits of neighbouring cells are
    // compared: hits on a fine lattice of both signs (ties of distance and
    // weight, hits on cell borders), collect distances from tiny to larger
    // than the spread, vectors of three elements, and batches that fall back
    // to comparing every hit when a hit of one element or a new collect
    // distance comes midway.
    std::mt19937 randomL( 31 );
    for( int32 roundL = 0; roundL < 160; ++roundL )
    {
        const int32 countL = 1 + int32( randomL() % 300 );
        // Some just above a distance of the lattice, so that hits just
        // within them lie in cells apart.
        const float collectsL[] = { 0.25f, 1, 1.75f, 4, 50, 1e-3f, 1.01f, 2.6f, 5.1f };
        const float collectL = collectsL[ randomL() % 9 ];
        const int32 switchL = roundL % 4 == 3 ? int32( randomL() % uint32( countL ) ) : -1;
        vlf_HitLogger loggerL = logger( collectL, randomL() % 2 == 0 ? -1.0f : collectL * 1.5f );
        // The same measure as a function: no grid, every hit compared.
        vlf_HitLogger everyL = logger( collectL, loggerL.pruneDistanceE );
        everyL.distanceFunction( plainDistance );
        std::vector< vlf_Hit > hitsL;
        for( int32 iL = 0; iL < countL; ++iL )
        {
            const int32 sizeL = iL == switchL && roundL % 8 == 3 ? 1 : 3;
            ets_FloatVec vL;
            vL.size( sizeL );
            for( int32 jL = 0; jL < sizeL; ++jL ) vL[ jL ] = float( int32( randomL() % 81 ) - 40 ) * 0.25f;
            hitsL.emplace_back( vL, float( randomL() % 6 ) );
            if( iL == switchL && roundL % 8 == 7 ) loggerL.collectDistanceE = everyL.collectDistanceE = collectL * 2;
            loggerL.add( hitsL.back() );
            everyL.add( hitsL.back() );
        }
        SCOPED_TRACE( roundL );
        for( int32 iL = 0; iL < countL; ++iL ) ASSERT_EQ( loggerL.hit( iL ).parentIdxE, everyL.hit( iL ).parentIdxE ) << iL;
        // A collect distance changed midway links the later hits by it; the
        // rules are checked where it stayed.
        if( roundL % 8 == 7 && switchL >= 0 ) continue;
        const Reference refL = reference( hitsL, loggerL.collectDistanceE, loggerL.pruneDistanceE, plainDistance );
        ASSERT_EQ( orderOf( loggerL ), refL.order );
        for( int32 iL = 0; iL < countL; ++iL ) ASSERT_EQ( loggerL.hit( iL ).parentIdxE, refL.parent[ size_t( iL ) ] ) << iL;
        ASSERT_EQ( loggerL.cluster(), int32( refL.clusters.size() ) );
        for( int32 cL = 0; cL < loggerL.clusterCount(); ++cL ) ASSERT_EQ( members( loggerL, cL ), refL.clusters[ size_t( cL ) ] );
    }
}

TEST_F( HitLoggerTest, RepeatedBatchesAllocateNothing )
{
    vlf_HitLogger loggerL = logger( 2, 3 );
    loggerL.preAllocE = 2;
    std::vector< vlf_Hit > hitsL;
    for( int32 iL = 0; iL < 100; ++iL )
        hitsL.emplace_back( ets_Float2DVec( float( iL % 10 ), float( iL / 10 ) ), float( ( iL * 7 ) % 13 ) );
    vlf_Hit averageL;
    auto batchL = [ & ] {
        loggerL.clear();
        for( const vlf_Hit& hitL : hitsL ) loggerL.add( hitL );
        const int32 clustersL = loggerL.cluster();
        // Averages into a hit of the caller's, whose vector keeps its room.
        for( int32 cL = 0; cL < clustersL; ++cL ) loggerL.avgHit( cL, averageL );
        return clustersL;
    };
    const int32 clustersL = batchL();
    const int64 beforeL = ert_blockAllocations();
    EXPECT_EQ( batchL(), clustersL );
    EXPECT_EQ( ert_blockAllocations(), beforeL );
}

TEST_F( HitLoggerTest, HitStoredForms )
{
    vlf_Hit hitL( vec( { 1, 2 } ), 0.5f );
    hitL.parentIdxE = 3;
    hitL.parentDevE = 0.25f;
    hitL.clusterIdE = -1;
    const std::string textL = writeToString( hitL, esm_IO_ASCII );
    EXPECT_EQ( textL, "vlf_Hit 1.00\n{\n\tvec =        ets_FloatVec size = 2 ( 1, 2 )\n\tweight =     0.5\n\tparent idx = "
                      "3\n\tparent dev = 0.25\n\tcluster id = -1\n}\n" );
    const std::string binL = writeToString( hitL, esm_IO_BINARY );
    EXPECT_EQ( binL, header( 0x42501E ) + le( int32( 100 ) ) + writeToString( hitL.vecE, esm_IO_BINARY ) + le( 0.5f ) +
                         le( int32( 3 ) ) + le( 0.25f ) + le( int32( -1 ) ) );
    for( const std::string& dataL : { textL, binL } )
        EXPECT_EQ( writeToString( *loadFrom( dataL ), esm_IO_BINARY ), binL );

    vlf_Hit readL;
    readInto( readL, "vlf_Hit 1.00 { cluster id = 4 weight = 2 weight = 3 }", esm_IO_ASCII );
    EXPECT_EQ( readL.clusterIdE, 4 );
    EXPECT_EQ( readL.weightE, 3 );
    EXPECT_NE( errorText( [ & ] { readInto( readL, "vlf_Hit 1.00 { parent = 1 }", esm_IO_ASCII ); } ).find( "'}' expected" ),
               std::string::npos );
}

TEST_F( HitLoggerTest, LoggerStoredFormsKeepOnlyParameters )
{
    vlf_HitLogger loggerL;
    EXPECT_EQ( writeToString( loggerL, esm_IO_ASCII ),
               "vlf_HitLogger 1.00\n{\n\tcollect distance = 0\n\tprune distance =   -1\n\tmin weight =       "
               "-3.40282e+38\n\tpre alloc =        16\n}" );
    loggerL.collectDistanceE = 4;
    loggerL.pruneDistanceE = 6;
    loggerL.minWeightE = 0.5f;
    loggerL.preAllocE = 64;
    const std::string binL = writeToString( loggerL, esm_IO_BINARY );
    EXPECT_EQ( binL, header( 0x42501F ) + le( int32( 100 ) ) + le( 4.0f ) + le( 6.0f ) + le( 0.5f ) + le( int32( 64 ) ) );

    // Reading and assignment clear the hits.
    vlf_HitLogger readL = logger( 1 );
    readL.add( vlf_Hit( ets_Float2DVec( 0, 0 ), 1 ) );
    readInto( readL, binL, esm_IO_BINARY );
    EXPECT_EQ( readL.hitCount(), 0 );
    EXPECT_EQ( writeToString( readL, esm_IO_BINARY ), binL );
    readL.add( vlf_Hit( ets_Float2DVec( 0, 0 ), 1 ) );
    readL.cluster();
    readInto( readL, "vlf_HitLogger 1.00 { pre alloc = 8 min weight = 2 collect distance = 1 collect distance = 3 }",
              esm_IO_ASCII );
    EXPECT_EQ( readL.hitCount(), 0 );
    EXPECT_EQ( readL.clusterCount(), 0 );
    EXPECT_EQ( readL.collectDistanceE, 3 );
    EXPECT_EQ( readL.pruneDistanceE, 6 ); // absent keys keep their values
    EXPECT_EQ( readL.minWeightE, 2 );
    EXPECT_EQ( readL.preAllocE, 8 );

    vlf_HitLogger copyL = logger( 9 );
    copyL.distanceFunction( vlf_globalDev );
    copyL.add( vlf_Hit( ets_Float2DVec( 0, 0 ), 1 ) );
    loggerL.distanceFunction( vlf_globalDev );
    copyL = static_cast< const ebs_Object& >( readL );
    EXPECT_EQ( copyL.hitCount(), 0 );
    EXPECT_EQ( copyL.collectDistanceE, 3 );
    EXPECT_EQ( copyL.distanceFunction(), vlf_globalDev ); // its own stays
    EXPECT_EQ( vlf_HitLogger( loggerL ).distanceFunction(), nullptr );
}

TEST_F( HitLoggerTest, PreAllocIsOnlyAHint )
{
    struct Case
    {
        const char* text;
        const char* error;
    } casesL[] = {
        { "vlf_HitLogger 1.00 { pre alloc = -1 }", "pre alloc -1 is negative" },
        { "vlf_HitLogger 1.00 { pre alloc = 4294967297 }", "pre alloc" },
        { "vlf_HitLogger 1.00 { prune = 1 }", "'}' expected" },
        { "vlf_HitLogger 1.00 { min weight = 1", "'}' expected" },
        { "vlf_HitLogger 1.01 { }", "is newer" },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.text );
        vlf_HitLogger loggerL;
        EXPECT_NE( errorText( [ & ] { readInto( loggerL, caseL.text, esm_IO_ASCII ); } ).find( caseL.error ), std::string::npos );
    }
    const std::string binaryL = header( 0x42501F ) + le( int32( 100 ) ) + le( 1.0f ) + le( -1.0f ) + le( 0.0f );
    vlf_HitLogger loggerL;
    EXPECT_NE( errorText( [ & ] { readInto( loggerL, binaryL + le( int32( -5 ) ), esm_IO_BINARY ); } )
                   .find( "pre alloc -5 is negative" ),
               std::string::npos );
    // A huge hint reserves a bounded room; more hits grow as they come.
    readInto( loggerL, binaryL + le( int32( 2000000000 ) ), esm_IO_BINARY );
    EXPECT_EQ( loggerL.preAllocE, 2000000000 );
    EXPECT_EQ( loggerL.capacity(), vlf_HitLogger::maxPreAlloc );
    for( int32 iL = 0; iL <= vlf_HitLogger::maxPreAlloc; ++iL ) loggerL.add( vlf_Hit( ets_Float2DVec( 0, 0 ), 1 ) );
    EXPECT_EQ( loggerL.capacity(), 2 * vlf_HitLogger::maxPreAlloc );
}

namespace
{

int64 measuresS = 0;

float countedDistance( const vlf_Hit& aA, const vlf_Hit& bA )
{
    ++measuresS;
    return vlf_hitDistance( aA, bA );
}

} // namespace

TEST_F( HitLoggerTest, EachAddComparesOnceWithEveryHitHeld )
{
    // The measure is taken once per hit held (the walks over the heavier and
    // the lighter ones), so a batch of n costs n ( n - 1 ) / 2 of them.
    vlf_HitLogger loggerL = logger( 3 );
    loggerL.distanceFunction( countedDistance );
    measuresS = 0;
    for( int32 iL = 0; iL < 100; ++iL )
        loggerL.add( vlf_Hit( ets_Float2DVec( float( iL % 7 ), float( iL / 7 ) ), float( ( iL * 37 ) % 11 ) ) );
    EXPECT_EQ( measuresS, 100 * 99 / 2 );
}

TEST_F( HitLoggerTest, ABatchTakesAtMostMaxHits )
{
    // A tracer that accepts its whole grid gives hundreds of thousands of
    // hits; linking them would cost n^2 / 2. The batch takes maxHits, then
    // nothing more, heavier or lighter, and measures nothing for them.
    vlf_HitLogger loggerL = logger( 0 );
    for( int32 iL = 0; iL < vlf_HitLogger::maxHits; ++iL )
        loggerL.add( vlf_Hit( ets_Float2DVec( float( iL % 640 ), float( iL / 640 ) ), 1 ) );
    ASSERT_EQ( loggerL.hitCount(), vlf_HitLogger::maxHits );
    EXPECT_EQ( loggerL.capacity(), vlf_HitLogger::maxHits );
    loggerL.distanceFunction( countedDistance );
    measuresS = 0;
    for( float weightL : { 0.5f, 1.0f, 7.0f } ) loggerL.add( vlf_Hit( ets_Float2DVec( 1, 1 ), weightL ) );
    EXPECT_EQ( measuresS, 0 );
    EXPECT_EQ( loggerL.hitCount(), vlf_HitLogger::maxHits );
    loggerL.distanceFunction( nullptr );
    // Every hit its own cluster, the newest first among the equal weights.
    ASSERT_EQ( loggerL.cluster(), vlf_HitLogger::maxHits );
    EXPECT_EQ( loggerL.order( 0 ), vlf_HitLogger::maxHits - 1 );
    EXPECT_EQ( loggerL.avgHit( 0 ).vecE[ 1 ], float( ( vlf_HitLogger::maxHits - 1 ) / 640 ) );
}

TEST_F( HitLoggerTest, HitsLieSideBySide )
{
    // A batch grows a few blocks, none per hit (each hit's vector had a block
    // of its own).
    std::vector< vlf_Hit > hitsL;
    for( int32 iL = 0; iL < 4096; ++iL )
        hitsL.emplace_back( vec( { float( iL % 64 ), float( iL / 64 ), 0.5f } ), float( iL % 5 ) );
    vlf_HitLogger loggerL = logger( 4, 6 );
    loggerL.preAllocE = 0;
    const int64 beforeL = ert_blockAllocations();
    for( const vlf_Hit& hitL : hitsL ) loggerL.add( hitL );
    loggerL.cluster();
    EXPECT_EQ( loggerL.hitCount(), 4096 );
    EXPECT_LT( ert_blockAllocations() - beforeL, 64 );
}

