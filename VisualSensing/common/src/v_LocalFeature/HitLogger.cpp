#include "v_LocalFeature/HitLogger.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"

namespace
{

constexpr int32 hitVersion = 100;
constexpr int32 hitLoggerVersion = 100;

template< class T >
void writeField( esm_OutStream& outA, const char* labelA, const T& valueA )
{
    outA.write( labelA );
    outA.write( valueA );
    outA.write( "\n" );
}

// A hit that cannot poison a cluster's average: finite weight and vector.
bool finiteHit( const vlf_Hit& hitA )
{
    if( !std::isfinite( hitA.weightE ) ) return false;
    const float* vL = hitA.vecE.data();
    for( int32 iL = hitA.vecE.size() - 1; iL >= 0; --iL )
        if( !std::isfinite( vL[ iL ] ) ) return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------- vlf_Hit

vlf_Hit::vlf_Hit( const ets_Float2DVec& pointA, float weightA ) : weightE( weightA )
{
    vecE.size( 2 );
    vecE[ 0 ] = pointA.xE;
    vecE[ 1 ] = pointA.yE;
}

vlf_Hit::vlf_Hit( const vlf_Hit& hitA ) : ert_RefCounter(), vde_Kind()
{
    operator=( hitA );
}

vlf_Hit::vlf_Hit( vlf_Hit&& hitA ) noexcept : ert_RefCounter(), vde_Kind()
{
    operator=( std::move( hitA ) );
}

vlf_Hit& vlf_Hit::operator=( const vlf_Hit& hitA )
{
    if( this == &hitA ) return *this;
    vecE = hitA.vecE;
    weightE = hitA.weightE;
    parentIdxE = hitA.parentIdxE;
    parentDevE = hitA.parentDevE;
    clusterIdE = hitA.clusterIdE;
    return *this;
}

vlf_Hit& vlf_Hit::operator=( vlf_Hit&& hitA ) noexcept
{
    if( this == &hitA ) return *this;
    vecE = std::move( hitA.vecE );
    weightE = hitA.weightE;
    parentIdxE = hitA.parentIdxE;
    parentDevE = hitA.parentDevE;
    clusterIdE = hitA.clusterIdE;
    return *this;
}

esm_OutStream& vlf_Hit::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), hitVersion );
    if( !outA.ascii() )
    {
        outA << vecE;
        outA.write( weightE );
        outA.write( parentIdxE );
        outA.write( parentDevE );
        outA.write( clusterIdE );
        return outA;
    }
    outA.write( "{\n" );
    outA.incIndent();
    outA.write( "vec =        " );
    outA << vecE;
    outA.write( "\n" );
    writeField( outA, "weight =     ", weightE );
    writeField( outA, "parent idx = ", parentIdxE );
    writeField( outA, "parent dev = ", parentDevE );
    writeField( outA, "cluster id = ", clusterIdE );
    outA.decIndent();
    outA.write( "}\n" );
    return outA;
}

esm_InStream& vlf_Hit::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), hitVersion );
    if( !inA.ascii() )
    {
        inA >> vecE;
        inA.read( weightE );
        inA.read( parentIdxE );
        inA.read( parentDevE );
        inA.read( clusterIdE );
        return inA;
    }
    inA.expect( "{" );
    while( !inA.accept( "}" ) )
    {
        if( inA.accept( "vec" ) )
        {
            inA.expect( "=" );
            inA >> vecE;
        }
        else if( inA.accept( "weight" ) )
        {
            inA.expect( "=" );
            inA.read( weightE );
        }
        else if( inA.accept( "parent idx" ) )
        {
            inA.expect( "=" );
            inA.read( parentIdxE );
        }
        else if( inA.accept( "parent dev" ) )
        {
            inA.expect( "=" );
            inA.read( parentDevE );
        }
        else if( inA.accept( "cluster id" ) )
        {
            inA.expect( "=" );
            inA.read( clusterIdE );
        }
        else
        {
            inA.parseError( "'}' expected" );
        }
    }
    return inA;
}

// ---------------------------------------------------------------- measures

namespace
{

// The default measure over raw vectors.
inline float plainDistance( const float* aA, int32 aSizeA, const float* bA, int32 bSizeA )
{
    const int32 nL = aSizeA < bSizeA ? aSizeA : bSizeA;
    double sumL = 0;
    for( int32 iL = 0; iL < nL; ++iL )
    {
        const float dL = aA[ iL ] - bA[ iL ];
        sumL += double( dL * dL );
    }
    return float( sumL );
}

// The grid's cells per unit of the first two elements: cells a little wider
// than the collect distance, so that hits two cells apart differ by more
// than it in one element, and their float square (monotone in the
// difference) and the measure reach its float square.
double cellsPerUnit( float collectDistanceA )
{
    return 1.0 / ( double( std::fabs( collectDistanceA ) ) * ( 1.0 + 1.0 / 1048576.0 ) );
}

} // namespace

float vlf_hitDistance( const vlf_Hit& hit1A, const vlf_Hit& hit2A )
{
    return plainDistance( hit1A.vecE.data(), hit1A.vecE.size(), hit2A.vecE.data(), hit2A.vecE.size() );
}

float vlf_globalDev( const vlf_Hit& hit1A, const vlf_Hit& hit2A )
{
    // L is element 9 of the first hit, so it needs ten elements.
    if( hit1A.vecE.size() < 10 || hit2A.vecE.size() < 3 )
        throw ert_Error( "%s:\nincorrect vector size",
                         "float vlf_TiledDetector::globalDev( const vlf_Hit& hit1A, const vlf_Hit& hit2A )" );
    const float* aL = hit1A.vecE.data();
    const float* bL = hit2A.vecE.data();
    const float scaleDevL = aL[ 9 ] * ( aL[ 2 ] - bL[ 2 ] );
    const float dxL = aL[ 0 ] - bL[ 0 ];
    const float dyL = aL[ 1 ] - bL[ 1 ];
    return scaleDevL * scaleDevL + ( dxL * dxL + dyL * dyL ) * std::exp2( -( aL[ 2 ] + bL[ 2 ] ) );
}

// ---------------------------------------------------------------- vlf_HitLogger

vlf_HitLogger::vlf_HitLogger( const vlf_HitLogger& loggerA ) : ert_RefCounter(), vde_Kind()
{
    operator=( loggerA );
}

vlf_HitLogger& vlf_HitLogger::operator=( const vlf_HitLogger& loggerA )
{
    clear();
    collectDistanceE = loggerA.collectDistanceE;
    pruneDistanceE = loggerA.pruneDistanceE;
    minWeightE = loggerA.minWeightE;
    preAllocE = loggerA.preAllocE;
    return *this;
}

esm_OutStream& vlf_HitLogger::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), hitLoggerVersion );
    if( !outA.ascii() )
    {
        outA.write( collectDistanceE );
        outA.write( pruneDistanceE );
        outA.write( minWeightE );
        outA.write( preAllocE );
        return outA;
    }
    outA.write( "{\n" );
    outA.incIndent();
    writeField( outA, "collect distance = ", collectDistanceE );
    writeField( outA, "prune distance =   ", pruneDistanceE );
    writeField( outA, "min weight =       ", minWeightE );
    writeField( outA, "pre alloc =        ", preAllocE );
    outA.decIndent();
    outA.write( "}" );
    return outA;
}

esm_InStream& vlf_HitLogger::read( esm_InStream& inA )
{
    static constexpr const char* signatureL = "esm_InStream& vlf_HitLogger::read( esm_InStream& inA )";
    ebs_Object::read( inA );
    ebs_version( inA, classId(), hitLoggerVersion );
    int32 preAllocL = preAllocE;
    if( !inA.ascii() )
    {
        inA.read( collectDistanceE );
        inA.read( pruneDistanceE );
        inA.read( minWeightE );
        preAllocL = esm_readSize( inA, "pre alloc", signatureL );
    }
    else
    {
        inA.expect( "{" );
        while( !inA.accept( "}" ) )
        {
            if( inA.accept( "collect distance" ) )
            {
                inA.expect( "=" );
                inA.read( collectDistanceE );
            }
            else if( inA.accept( "prune distance" ) )
            {
                inA.expect( "=" );
                inA.read( pruneDistanceE );
            }
            else if( inA.accept( "min weight" ) )
            {
                inA.expect( "=" );
                inA.read( minWeightE );
            }
            else if( inA.accept( "pre alloc" ) )
            {
                inA.expect( "=" );
                preAllocL = esm_readSize( inA, "pre alloc", signatureL );
            }
            else
            {
                inA.parseError( "'}' expected" );
            }
        }
    }
    if( preAllocL < 0 ) inA.parseError( "%s:\npre alloc %i is negative", signatureL, preAllocL );
    preAllocE = preAllocL;
    clear();
    return inA;
}

void vlf_HitLogger::reserveFirst()
{
    if( reservedE ) return;
    const int32 roomL = preAllocE < 0 ? 0 : preAllocE < maxPreAlloc ? preAllocE : maxPreAlloc;
    grow( roomL );
    reservedE = true;
}

void vlf_HitLogger::grow( int32 capacityA )
{
    recordsE.reserve( capacityA );
    orderE.reserve( capacityA );
    // The grid at most half full; a larger one takes the hits of the batch.
    int32 cellsL = 16;
    while( cellsL < 2 * int64( capacityA ) ) cellsL *= 2;
    if( cellsL <= cellsE.size() ) return;
    cellsE.size( cellsL );
    for( Cell& cellL : cellsE ) cellL = Cell{ 0, 0, -1, 0, 0 };
    if( batchE == 0 ) batchE = 1;
    if( !griddedE ) return;
    for( int32 kL = 0; kL < recordsE.size(); ++kL )
    {
        int32 xL = 0, yL = 0;
        cellOf( kL, xL, yL );
        Cell& cellL = cellsE[ cellEntry( xL, yL, true ) ];
        recordsE[ kL ].nextInCellE = cellL.headE;
        cellL.headE = kL;
        ++cellL.countE;
    }
}

void vlf_HitLogger::clear()
{
    reserveFirst();
    recordsE.size( 0 );
    valuesE.size( 0 );
    orderE.size( 0 );
    sortedE = true;
    clusterSizesE.size( 0 );
    clusterStartsE.size( 0 );
    membersE.size( 0 );
    clusterCountE = 0;
    // The cells of earlier batches count as empty.
    if( ++batchE == 0 )
    {
        for( Cell& cellL : cellsE ) cellL.batchE = 0;
        batchE = 1;
    }
    griddedE = false;
}

void vlf_HitLogger::reserve( int32 hitsA, int32 vectorSizeA )
{
    reserveFirst();
    const int32 hitsL = hitsA < 0 ? 0 : hitsA < maxHits ? hitsA : maxHits;
    const int32 sizeL = vectorSizeA < 0 ? 0 : vectorSizeA;
    grow( hitsL );
    valuesE.reserve( int64( hitsL ) * sizeL < INT32_MAX ? int32( int64( hitsL ) * sizeL ) : INT32_MAX );
    clusterSizesE.reserve( hitsL );
    clusterStartsE.reserve( hitsL );
    membersE.reserve( hitsL );
    termE.reserve( sizeL );
    sumE.reserve( sizeL );
}

float vlf_HitLogger::distance( const vlf_Hit& hit1A, const vlf_Hit& hit2A ) const
{
    return distanceE != nullptr ? distanceE( hit1A, hit2A ) : vlf_hitDistance( hit1A, hit2A );
}

const vlf_Hit& vlf_HitLogger::view( int32 indexA, vlf_Hit& viewA ) const
{
    const Record& recordL = recordsE[ indexA ];
    viewA.vecE.wrap( const_cast< float* >( valuesE.data() ) + recordL.offsetE, recordL.sizeE );
    viewA.weightE = recordL.weightE;
    viewA.parentIdxE = recordL.parentIdxE;
    viewA.parentDevE = recordL.parentDevE;
    viewA.clusterIdE = recordL.clusterIdE;
    return viewA;
}

float vlf_HitLogger::measure( int32 firstA, int32 secondA ) const
{
    if( distanceE != nullptr ) return distanceE( view( firstA, firstViewE ), view( secondA, secondViewE ) );
    const Record& aL = recordsE[ firstA ];
    const Record& bL = recordsE[ secondA ];
    const float* valuesL = valuesE.data();
    return plainDistance( valuesL + aL.offsetE, aL.sizeE, valuesL + bL.offsetE, bL.sizeE );
}

vlf_Hit vlf_HitLogger::hit( int32 indexA ) const
{
    vlf_Hit hitL;
    const Record& recordL = recordsE[ indexA ];
    hitL.vecE.size( recordL.sizeE );
    for( int32 iL = 0; iL < recordL.sizeE; ++iL ) hitL.vecE[ iL ] = valuesE[ recordL.offsetE + iL ];
    hitL.weightE = recordL.weightE;
    hitL.parentIdxE = recordL.parentIdxE;
    hitL.parentDevE = recordL.parentDevE;
    hitL.clusterIdE = recordL.clusterIdE;
    return hitL;
}

void vlf_HitLogger::cellOf( int32 kA, int32& xA, int32& yA ) const
{
    // Saturated far out: hits there share cells, which only costs time.
    const float* vL = valuesE.data() + recordsE[ kA ].offsetE;
    const double limitL = double( 1 << 30 );
    xA = int32( std::fmin( std::fmax( std::floor( double( vL[ 0 ] ) * cellsPerUnitE ), -limitL ), limitL ) );
    yA = int32( std::fmin( std::fmax( std::floor( double( vL[ 1 ] ) * cellsPerUnitE ), -limitL ), limitL ) );
}

int32 vlf_HitLogger::cellEntry( int32 xA, int32 yA, bool makeA )
{
    const uint32 maskL = uint32( cellsE.size() - 1 );
    for( uint32 iL = ( ( uint32( xA ) * 0x9E3779B1u ) ^ ( uint32( yA ) * 0x85EBCA77u ) ) & maskL;; iL = ( iL + 1 ) & maskL )
    {
        Cell& cellL = cellsE[ int32( iL ) ];
        if( cellL.batchE != batchE )
        {
            if( !makeA ) return -1;
            cellL = Cell{ xA, yA, -1, 0, batchE };
            return int32( iL );
        }
        if( cellL.xE == xA && cellL.yE == yA ) return int32( iL );
    }
}

// The links between a new hit and one held, under the default measure
// (inline, for the walks) or under the distance function.
template< bool PlainA >
inline void vlf_HitLogger::link( int32 kA, int32 jA )
{
    Record& newL = recordsE[ kA ];
    Record& otherL = recordsE[ jA ];
    // Under the default measure a hit is no closer than the square of its
    // first difference, which rules most of them out without reading them
    // (the float square is the one the measure adds, so nothing changes).
    const float firstL = newL.firstE - otherL.firstE;
    const float squareL = firstL * firstL;
    const auto devOfL = [ & ] {
        if constexpr( PlainA )
        {
            const float* valuesL = valuesE.data();
            // Points, as the first step's hits are: the same sum, unrolled.
            if( newL.sizeE == 2 && otherL.sizeE == 2 )
            {
                const float* aL = valuesL + newL.offsetE;
                const float* bL = valuesL + otherL.offsetE;
                const float dyL = aL[ 1 ] - bL[ 1 ];
                return float( double( squareL ) + double( dyL * dyL ) );
            }
            return plainDistance( valuesL + newL.offsetE, newL.sizeE, valuesL + otherL.offsetE, otherL.sizeE );
        }
        else
        {
            return measure( kA, jA );
        }
    };
    if( newL.weightE < otherL.weightE )
    {
        // A heavier hit: the closest one below the collect distance is the
        // parent, among equals the first in the order (the heavier, then
        // the newer).
        if( PlainA && ( squareL > newL.parentDevE || ( squareL == newL.parentDevE && newL.parentIdxE == kA ) ) ) return;
        const float devL = devOfL();
        bool takeL = devL < newL.parentDevE;
        if( !takeL && devL == newL.parentDevE && newL.parentIdxE != kA )
        {
            const Record& bestL = recordsE[ newL.parentIdxE ];
            takeL = otherL.weightE > bestL.weightE || ( otherL.weightE == bestL.weightE && jA > newL.parentIdxE );
        }
        if( !takeL ) return;
        newL.parentIdxE = jA;
        newL.parentDevE = devL;
        return;
    }
    // A lighter one, or an older one of the same weight (it follows the new
    // hit in the order): the new hit is its parent when closer than its own.
    if( PlainA && squareL >= otherL.parentDevE ) return;
    const float devL = devOfL();
    if( otherL.parentDevE > devL )
    {
        otherL.parentIdxE = kA;
        otherL.parentDevE = devL;
    }
}

void vlf_HitLogger::add( const vlf_Hit& hitA )
{
    static constexpr const char* signatureL = "void vlf_HitLogger::add( const vlf_Hit& hitA )";
    reserveFirst();
    if( clusterCountE > 0 ) clear();
    // A NaN min weight limits nothing, as no weight is below it.
    if( hitA.weightE < minWeightE || !finiteHit( hitA ) ) return;
    const int32 kL = recordsE.size();
    if( kL >= maxHits ) return;
    const float thresholdL = collectDistanceE * collectDistanceE;
    // The first hit of a batch decides whether the batch is gridded: the
    // default measure with a collect distance whose square is a positive
    // float (see cellsPerUnit).
    if( kL == 0 )
    {
        griddedE = distanceE == nullptr && thresholdL > 0.0f && thresholdL <= FLT_MAX;
        cellsPerUnitE = griddedE ? cellsPerUnit( collectDistanceE ) : 0.0;
    }
    // Another measure, distance or a hit of fewer than two elements
    // midway: every hit is compared from now on.
    if( griddedE && ( distanceE != nullptr || hitA.vecE.size() < 2 || cellsPerUnitE != cellsPerUnit( collectDistanceE ) ) )
        griddedE = false;
    if( kL == recordsE.capacity() )
    {
        const int32 grownL = ert_grownCapacity( recordsE.capacity(), int64( kL ) + 1, 1, signatureL );
        grow( grownL < maxHits ? grownL : maxHits );
    }
    const int32 sizeL = hitA.vecE.size();
    const int32 offsetL = valuesE.size();
    if( int64( offsetL ) + sizeL > valuesE.capacity() )
        valuesE.reserve( ert_grownCapacity( valuesE.capacity(), int64( offsetL ) + sizeL, 16, signatureL ) );
    valuesE.size( offsetL + sizeL, true );
    float* newValuesL = valuesE.data() + offsetL;
    for( int32 iL = 0; iL < sizeL; ++iL ) newValuesL[ iL ] = hitA.vecE[ iL ];
    recordsE.size( kL + 1, true );
    recordsE[ kL ] = Record{ offsetL, sizeL, hitA.weightE, kL, thresholdL, hitA.clusterIdE,
                             sizeL > 0 ? newValuesL[ 0 ] : std::numeric_limits< float >::quiet_NaN(), -1 };
    sortedE = false;

    // Neither the default measure nor the second step's is ever below 0, so
    // a collect distance of 0 (or NaN) links nothing.
    if( !( thresholdL > 0.0f ) && ( distanceE == nullptr || distanceE == vlf_globalDev ) ) return;
    if( !griddedE )
    {
        if( distanceE == nullptr )
            for( int32 jL = 0; jL < kL; ++jL ) link< true >( kL, jL );
        else
            for( int32 jL = 0; jL < kL; ++jL ) link< false >( kL, jL );
        return;
    }
    // Only the hits of the neighbouring cells can lie within the distance;
    // when they are most of the hits, a walk over all is the faster (the
    // same links).
    int32 xL = 0, yL = 0;
    cellOf( kL, xL, yL );
    int32 entriesL[ 9 ];
    int32 nearL = 0;
    for( int32 iL = 0; iL < 9; ++iL )
    {
        entriesL[ iL ] = cellEntry( xL + iL % 3 - 1, yL + iL / 3 - 1, false );
        if( entriesL[ iL ] >= 0 ) nearL += cellsE[ entriesL[ iL ] ].countE;
    }
    if( nearL > kL / 2 )
        for( int32 jL = 0; jL < kL; ++jL ) link< true >( kL, jL );
    else
        for( const int32 entryL : entriesL )
            if( entryL >= 0 )
                for( int32 jL = cellsE[ entryL ].headE; jL >= 0; jL = recordsE[ jL ].nextInCellE ) link< true >( kL, jL );
    Cell& cellL = cellsE[ cellEntry( xL, yL, true ) ];
    recordsE[ kL ].nextInCellE = cellL.headE;
    cellL.headE = kL;
    ++cellL.countE;
}

void vlf_HitLogger::sortOrder() const
{
    if( sortedE ) return;
    const int32 countL = recordsE.size();
    orderE.size( countL );
    int32* orderL = orderE.data();
    for( int32 iL = 0; iL < countL; ++iL ) orderL[ iL ] = iL;
    const Record* recordsL = recordsE.data();
    // Falling weight, the newer first among equals.
    std::sort( orderL, orderL + countL, [ recordsL ]( int32 aA, int32 bA ) {
        if( recordsL[ aA ].weightE != recordsL[ bA ].weightE ) return recordsL[ aA ].weightE > recordsL[ bA ].weightE;
        return aA > bA;
    } );
    sortedE = true;
}

int32 vlf_HitLogger::cluster()
{
    static constexpr const char* signatureL = "int32 vlf_HitLogger::cluster()";
    sortOrder();
    const int32 countL = orderE.size();
    const int32* orderL = orderE.data();
    const float pruneL = pruneDistanceE * pruneDistanceE;
    clusterSizesE.size( 0 );
    int32 nL = 0;
    for( int32 iL = 0; iL < countL; ++iL )
    {
        const int32 kL = orderL[ iL ];
        Record& hitL = recordsE[ kL ];
        if( hitL.parentIdxE == kL )
        {
            hitL.clusterIdE = nL++;
            clusterSizesE.reserveOneMore( signatureL );
            clusterSizesE.size( nL, true );
            clusterSizesE[ nL - 1 ] = 1;
            continue;
        }
        // Parents come first, so the parent already points at its root.
        const int32 rootL = recordsE[ hitL.parentIdxE ].parentIdxE;
        hitL.parentIdxE = rootL;
        hitL.clusterIdE = recordsE[ rootL ].clusterIdE;
        hitL.parentDevE = measure( kL, rootL );
        if( pruneDistanceE < 0 || hitL.parentDevE <= pruneL )
            ++clusterSizesE[ hitL.clusterIdE ];
        else
            hitL.clusterIdE = -1;
    }

    // The members of each cluster side by side, in order.
    clusterStartsE.size( 0 );
    if( clusterStartsE.capacity() < nL ) clusterStartsE.reserve( nL );
    clusterStartsE.size( nL );
    int32 startL = 0;
    for( int32 cL = 0; cL < nL; ++cL )
    {
        clusterStartsE[ cL ] = startL;
        startL += clusterSizesE[ cL ];
    }
    membersE.size( 0 );
    if( membersE.capacity() < startL ) membersE.reserve( startL );
    membersE.size( startL );
    for( int32 cL = 0; cL < nL; ++cL ) clusterSizesE[ cL ] = 0;
    for( int32 iL = 0; iL < countL; ++iL )
    {
        const int32 kL = orderL[ iL ];
        const int32 cL = recordsE[ kL ].clusterIdE;
        if( cL < 0 ) continue;
        membersE[ clusterStartsE[ cL ] + clusterSizesE[ cL ]++ ] = kL;
    }
    clusterCountE = nL;
    return nL;
}

vlf_Hit vlf_HitLogger::avgHit( int32 clusterIndexA ) const
{
    vlf_Hit averageL;
    avgHit( clusterIndexA, averageL );
    return averageL;
}

void vlf_HitLogger::avgHit( int32 clusterIndexA, vlf_Hit& averageA ) const
{
    if( clusterIndexA < 0 || clusterIndexA >= clusterCountE )
        throw ert_Error( "%s:\nindex out of range", "vlf_Hit vlf_HitLogger::avgHit( int32 clusterIndexA ) const" );
    const int32* membersL = clusterMembers( clusterIndexA );
    const int32 sizeL = clusterSizesE[ clusterIndexA ];
    // The vector arithmetic of the vectors themselves, on views of the
    // block and working vectors that keep their room.
    const vlf_Hit& rootL = view( membersL[ 0 ], firstViewE );
    float weightL = rootL.weightE;
    sumE.size( 0 );
    for( int32 iL = 1; iL < sizeL; ++iL )
    {
        const vlf_Hit& memberL = view( membersL[ iL ], secondViewE );
        termE = memberL.vecE;
        termE -= rootL.vecE;
        termE *= memberL.weightE;
        sumE += termE;
        weightL += memberL.weightE;
    }
    // A negative sum divides as a positive one does; only 0 leaves the
    // differences unscaled.
    if( weightL != 0 )
        for( float& vL : sumE ) vL /= weightL;
    averageA.vecE = rootL.vecE;
    averageA.vecE += sumE;
    averageA.weightE = weightL;
    averageA.parentIdxE = 0;
    averageA.parentDevE = 0;
    averageA.clusterIdE = 0;
}
