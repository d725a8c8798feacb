#ifndef VLF_HIT_LOGGER_H
#define VLF_HIT_LOGGER_H

#include <cfloat>

#include "Basic/Object.h"
#include "v_Detector/Record.h"
#include "Basic/TmplArr.h"
#include "Tensor/FloatVec.h"
#include "Tensor/Points.h"
#include "v_LocalFeature/ClassRegistry.h"

// One weighted hit: a vector (a position, in the detector's second step also
// scale and pose) with its weight and the bookkeeping of the clustering.
// Stored after the class header and version 1.00: text a "{" block of "vec"
// (the vector object in full), "weight", "parent idx", "parent dev",
// "cluster id" (read in any order; any other key raises "'}' expected");
// binary the five fields in that order. Equals any hit.
class vlf_Hit : public vde_Kind< vlf_Hit, vlf_ID_HIT >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vlf_Hit::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vlf_Hit() = default;
    vlf_Hit( const ets_FloatVec& vecA, float weightA ) : vecE( vecA ), weightE( weightA ) {}
    // The vector holds x and y.
    vlf_Hit( const ets_Float2DVec& pointA, float weightA );
    vlf_Hit( const vlf_Hit& hitA );
    vlf_Hit( vlf_Hit&& hitA ) noexcept;
    // Copies the vector (reusing this hit's storage) and the four scalars.
    vlf_Hit& operator=( const vlf_Hit& hitA );
    vlf_Hit& operator=( vlf_Hit&& hitA ) noexcept;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    ets_FloatVec vecE;
    float weightE = 0;
    // The hit it is linked to in its logger (itself for a root).
    int32 parentIdxE = 0;
    // The squared measure to that parent.
    float parentDevE = 0;
    // The cluster number after clustering; -1 when pruned.
    int32 clusterIdE = 0;
};

// A measure between two hits (a squared distance).
typedef float ( *vlf_HitDistanceFPtr )( const vlf_Hit& hit1A, const vlf_Hit& hit2A );

// The default measure: the squared Euclidean distance over the common
// leading elements, each square in float, their sum in double.
float vlf_hitDistance( const vlf_Hit& hit1A, const vlf_Hit& hit2A );

// The measure of the tiled detector's second clustering step over hits of
// (x, y, log2 scale s, six pose entries, L): with a the first hit, b the
// second and L element 9 of the first,
//   (L (a2 - b2))^2 + ((a0 - b0)^2 + (a1 - b1)^2) 2^-(a2 + b2).
// A second hit of fewer than 3 elements, or a first hit of fewer than 10,
// raises "incorrect vector size".
float vlf_globalDev( const vlf_Hit& hit1A, const vlf_Hit& hit2A );

// Collects hits in order of falling weight, links each one as it arrives to
// the closest heavier hit within the collect distance, and cuts the forest
// into clusters on request. Calling order: clear (or a fresh copy), add any
// number of hits, cluster, then avgHit for 0 .. count - 1; an add after
// cluster starts a new batch.
//
// The hits of a batch lie side by side (their vectors in one block), so a
// repeated batch allocates nothing and a walk over them follows no pointer.
// Each add compares the new hit with the hits that may lie within the
// collect distance: under the default measure those of the neighbouring
// cells of a grid of that size over the first two elements, otherwise all
// hits held. A batch takes at most maxHits hits, and hits beyond are not
// taken (as those below min weight are not), which bounds a batch at
// maxHits^2 / 2 comparisons; the order of falling weight is sorted when it
// is asked for.
//
// Only the four parameters are stored (after the class header and version
// 1.00: text a "{" block of "collect distance", "prune distance", "min
// weight", "pre alloc" lines, read in any order, and "}" without a line
// break of its own; binary the four values); reading ends by clearing. Assignment clears and copies the parameters; hits and
// the distance function are working state and are not copied. Equals any
// logger.
class vlf_HitLogger : public vde_Kind< vlf_HitLogger, vlf_ID_HIT_LOGGER >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vlf_HitLogger::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    // The room reserved up front is at most this many hits, whatever pre
    // alloc asks for; more grow as they arrive.
    static constexpr int32 maxPreAlloc = 4096;
    // The most hits one batch takes. A scan's hits are a few per face and
    // image; beyond this a tracer accepts a large share of its grid.
    static constexpr int32 maxHits = 8192;

    vlf_HitLogger() = default;
    vlf_HitLogger( const vlf_HitLogger& loggerA );
    vlf_HitLogger& operator=( const vlf_HitLogger& loggerA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    // A negative pre alloc raises the stream's parse error.
    esm_InStream& read( esm_InStream& inA ) override;

    // Reserves room on first use and empties hits and clusters; the capacity
    // stays for the next batch.
    void clear();
    // Room for hitsA hits (at most maxHits) of vectorSizeA elements, their
    // clusters and averages, so that batches up to that size allocate
    // nothing; room already there stays.
    void reserve( int32 hitsA, int32 vectorSizeA );

    // Takes a copy of the hit and links it (see the class comment). After
    // cluster the previous batch is cleared first, even when this hit is not
    // taken. Not taken: a hit below min weight, a hit whose weight is NaN or
    // infinite or whose vector holds a non-finite element, and every hit
    // once the batch holds maxHits.
    void add( const vlf_Hit& hitA );

    // Cuts the forest into clusters, each its root first and then its
    // members by falling weight; members beyond prune distance of their
    // root get cluster id -1 and join none. Returns the cluster count.
    int32 cluster();

    // The weighted average of a cluster: the root's vector r plus
    // sum w_k (x_k - r) / W over the other members, W the sum of all the
    // members' weights (unscaled when W is 0), with weight W. An index
    // outside 0 .. count - 1 raises "index out of range". The second form
    // fills a caller's hit, whose vector keeps its block when it has room.
    vlf_Hit avgHit( int32 clusterIndexA ) const;
    void avgHit( int32 clusterIndexA, vlf_Hit& averageA ) const;

    // The distance function, or vlf_hitDistance without one.
    float distance( const vlf_Hit& hit1A, const vlf_Hit& hit2A ) const;
    void distanceFunction( vlf_HitDistanceFPtr distanceA ) { distanceE = distanceA; }
    vlf_HitDistanceFPtr distanceFunction() const { return distanceE; }

    // The working state.
    int32 hitCount() const { return recordsE.size(); }
    // A copy of a hit held, with its link (or, after cluster, its root and
    // cluster id).
    vlf_Hit hit( int32 indexA ) const;
    // The hit at a position of the order of falling weight (the newer first
    // among equals).
    int32 order( int32 positionA ) const
    {
        sortOrder();
        return orderE[ positionA ];
    }
    int32 clusterCount() const { return clusterCountE; }
    int32 clusterSize( int32 clusterIndexA ) const { return clusterSizesE[ clusterIndexA ]; }
    // The hit indices of a cluster, its root first.
    const int32* clusterMembers( int32 clusterIndexA ) const
    {
        return membersE.data() + clusterStartsE[ clusterIndexA ];
    }
    // The number of hits room is reserved for.
    int32 capacity() const { return recordsE.capacity(); }

    // Parameters.
    float collectDistanceE = 0;
    // Negative: no pruning.
    float pruneDistanceE = -1.0f;
    float minWeightE = -FLT_MAX;
    int32 preAllocE = 16;

private:
    void reserveFirst();
    // The hit arrays and the grid to capacityA hits, keeping their contents.
    void grow( int32 capacityA );
    // The measure between two hits held (the first as the measure's first
    // argument).
    float measure( int32 firstA, int32 secondA ) const;
    // A hit held as a vlf_Hit over its block (for a distance function).
    const vlf_Hit& view( int32 indexA, vlf_Hit& viewA ) const;
    // The links between the new hit kA and the hit jA held, under the
    // default measure or under the distance function.
    template< bool PlainA >
    void link( int32 kA, int32 jA );
    // The grid cell of a hit, and the cell entry of a cell (found or made).
    void cellOf( int32 kA, int32& xA, int32& yA ) const;
    int32 cellEntry( int32 xA, int32 yA, bool makeA );
    // The order of falling weight (the newer first among equals), sorted
    // when it is out of date.
    void sortOrder() const;

    // One hit held: its vector in the value block, its weight and links,
    // and the next hit of its grid cell.
    struct Record
    {
        int32 offsetE;
        int32 sizeE;
        float weightE;
        int32 parentIdxE;
        float parentDevE;
        int32 clusterIdE;
        // The first element (NaN for an empty vector): its square alone can
        // rule a hit out under the default measure.
        float firstE;
        int32 nextInCellE;
    };

    // One cell of the grid: its coordinates, its newest hit, and the batch
    // it belongs to (older entries count as empty).
    struct Cell
    {
        int32 xE;
        int32 yE;
        int32 headE;
        int32 countE;
        uint32 batchE;
    };

    ert_TmplArr< Record > recordsE;
    ert_TmplArr< float > valuesE;
    mutable ert_TmplArr< int32 > orderE;
    mutable bool sortedE = true;
    ert_TmplArr< int32 > clusterSizesE;
    ert_TmplArr< int32 > clusterStartsE;
    ert_TmplArr< int32 > membersE;
    int32 clusterCountE = 0;
    bool reservedE = false;
    // The grid of this batch: whether every hit is in it, the reciprocal of
    // its cell size, its cells (a power of two of them) and the batch count.
    bool griddedE = false;
    double cellsPerUnitE = 0;
    ert_TmplArr< Cell > cellsE;
    uint32 batchE = 0;
    vlf_HitDistanceFPtr distanceE = nullptr;
    // Views for a distance function and the averages' working vectors.
    mutable vlf_Hit firstViewE;
    mutable vlf_Hit secondViewE;
    mutable ets_FloatVec termE;
    mutable ets_FloatVec sumE;
};

#endif
