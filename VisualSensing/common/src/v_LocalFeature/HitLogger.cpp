#include "v_LocalFeature/HitLogger.h"

#include <cmath>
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

float vlf_hitDistance( const vlf_Hit& hit1A, const vlf_Hit& hit2A )
{
    const int32 nL = hit1A.vecE.size() < hit2A.vecE.size() ? hit1A.vecE.size() : hit2A.vecE.size();
    const float* aL = hit1A.vecE.data();
    const float* bL = hit2A.vecE.data();
    double sumL = 0;
    for( int32 iL = 0; iL < nL; ++iL )
    {
        const float dL = aL[ iL ] - bL[ iL ];
        sumL += double( dL * dL );
    }
    return float( sumL );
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
    hitsE.reserve( capacityA );
    orderE.reserve( capacityA );
}

void vlf_HitLogger::clear()
{
    reserveFirst();
    hitsE.size( 0 );
    orderE.size( 0 );
    clusterSizesE.size( 0 );
    clusterStartsE.size( 0 );
    membersE.size( 0 );
    clusterCountE = 0;
}

float vlf_HitLogger::distance( const vlf_Hit& hit1A, const vlf_Hit& hit2A ) const
{
    return distanceE != nullptr ? distanceE( hit1A, hit2A ) : vlf_hitDistance( hit1A, hit2A );
}

void vlf_HitLogger::add( const vlf_Hit& hitA )
{
    // One of this logger's own hits: a copy, since the array may move.
    if( &hitA >= hitsE.data() && &hitA < hitsE.data() + hitsE.capacity() )
    {
        const vlf_Hit copyL( hitA );
        add( copyL );
        return;
    }
    reserveFirst();
    if( clusterCountE > 0 ) clear();
    // A NaN min weight limits nothing, as no weight is below it.
    if( hitA.weightE < minWeightE || !finiteHit( hitA ) ) return;
    const int32 kL = hitsE.size();
    if( kL == orderE.capacity() || kL == hitsE.capacity() )
        grow( ert_grownCapacity( orderE.capacity(), int64( kL ) + 1, 1, "void vlf_HitLogger::add( const vlf_Hit& hitA )" ) );

    hitsE.size( kL + 1, true );
    vlf_Hit& newL = hitsE[ kL ];
    newL = hitA;
    newL.parentIdxE = kL;
    newL.parentDevE = collectDistanceE * collectDistanceE;

    // Under the default measure a hit is no closer than the square of its
    // first difference, which rules most of them out without reading them
    // (the float square is the one the measure adds, so nothing changes).
    const bool plainL = distanceE == nullptr;
    const float firstL = newL.vecE.size() > 0 ? newL.vecE[ 0 ] : std::numeric_limits< float >::quiet_NaN();

    // The heavier hits: the closest one below the collect distance is the
    // parent (the first found among equals).
    Slot* orderL = orderE.data();
    const int32 countL = orderE.size();
    int32 atL = 0;
    for( ; atL < countL; ++atL )
    {
        const Slot& heavierL = orderL[ atL ];
        if( !( newL.weightE < heavierL.weightE ) ) break;
        if( plainL )
        {
            const float dL = firstL - heavierL.firstE;
            if( dL * dL >= newL.parentDevE ) continue;
        }
        const float devL = distance( newL, hitsE[ heavierL.indexE ] );
        if( devL < newL.parentDevE )
        {
            newL.parentIdxE = heavierL.indexE;
            newL.parentDevE = devL;
        }
    }

    // In before the hits of its weight and the lighter ones, each of which
    // it becomes the parent of when it is closer than their own.
    orderE.size( countL + 1, true );
    orderL = orderE.data();
    std::memmove( static_cast< void* >( orderL + atL + 1 ), orderL + atL, size_t( countL - atL ) * sizeof( Slot ) );
    orderL[ atL ] = Slot{ newL.weightE, firstL, newL.parentDevE, kL };
    for( int32 iL = atL + 1; iL <= countL; ++iL )
    {
        Slot& lighterL = orderL[ iL ];
        if( plainL )
        {
            const float dL = firstL - lighterL.firstE;
            if( dL * dL >= lighterL.parentDevE ) continue;
        }
        const float devL = distance( newL, hitsE[ lighterL.indexE ] );
        if( lighterL.parentDevE > devL )
        {
            vlf_Hit& hitL = hitsE[ lighterL.indexE ];
            hitL.parentIdxE = kL;
            hitL.parentDevE = devL;
            lighterL.parentDevE = devL;
        }
    }
}

int32 vlf_HitLogger::cluster()
{
    static constexpr const char* signatureL = "int32 vlf_HitLogger::cluster()";
    const int32 countL = orderE.size();
    const Slot* orderL = orderE.data();
    const float pruneL = pruneDistanceE * pruneDistanceE;
    clusterSizesE.size( 0 );
    int32 nL = 0;
    for( int32 iL = 0; iL < countL; ++iL )
    {
        const int32 kL = orderL[ iL ].indexE;
        vlf_Hit& hitL = hitsE[ kL ];
        if( hitL.parentIdxE == kL )
        {
            hitL.clusterIdE = nL++;
            clusterSizesE.reserveOneMore( signatureL );
            clusterSizesE.size( nL, true );
            clusterSizesE[ nL - 1 ] = 1;
            continue;
        }
        // Parents come first, so the parent already points at its root.
        const int32 rootL = hitsE[ hitL.parentIdxE ].parentIdxE;
        const vlf_Hit& rootHitL = hitsE[ rootL ];
        hitL.parentIdxE = rootL;
        hitL.clusterIdE = rootHitL.clusterIdE;
        hitL.parentDevE = distance( hitL, rootHitL );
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
        const int32 kL = orderL[ iL ].indexE;
        const int32 cL = hitsE[ kL ].clusterIdE;
        if( cL < 0 ) continue;
        membersE[ clusterStartsE[ cL ] + clusterSizesE[ cL ]++ ] = kL;
    }
    clusterCountE = nL;
    return nL;
}

vlf_Hit vlf_HitLogger::avgHit( int32 clusterIndexA ) const
{
    if( clusterIndexA < 0 || clusterIndexA >= clusterCountE )
        throw ert_Error( "%s:\nindex out of range", "vlf_Hit vlf_HitLogger::avgHit( int32 clusterIndexA ) const" );
    const int32* membersL = clusterMembers( clusterIndexA );
    const int32 sizeL = clusterSizesE[ clusterIndexA ];
    const vlf_Hit& rootL = hitsE[ membersL[ 0 ] ];
    float weightL = rootL.weightE;
    ets_FloatVec sumL;
    ets_FloatVec termL;
    for( int32 iL = 1; iL < sizeL; ++iL )
    {
        const vlf_Hit& memberL = hitsE[ membersL[ iL ] ];
        termL = memberL.vecE;
        termL -= rootL.vecE;
        termL *= memberL.weightE;
        sumL += termL;
        weightL += memberL.weightE;
    }
    // A negative sum divides as a positive one does; only 0 leaves the
    // differences unscaled.
    if( weightL != 0 )
        for( float& vL : sumL ) vL /= weightL;
    vlf_Hit avgL( rootL.vecE, weightL );
    avgL.vecE += sumL;
    return avgL;
}
