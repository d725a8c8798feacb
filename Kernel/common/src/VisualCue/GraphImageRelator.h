#ifndef EVC_GRAPH_IMAGE_RELATOR_H
#define EVC_GRAPH_IMAGE_RELATOR_H

#include "Basic/TmplPtr.h"
#include "Basic/TypedArr.h"
#include "Geometry/Cluster2D.h"
#include "Tensor/VecArr.h"
#include "VisualCue/Cue.h"
#include "VisualCue/CueGraph.h"
#include "VisualCue/Relator.h"

// Counted pointer to a cue image.
class evc_CueImagePtr : public ert_TmplPtr< evc_CueImage >
{
public:
    evc_CueImagePtr() = default;
    evc_CueImagePtr( evc_CueImage* imageA ) : ert_TmplPtr< evc_CueImage >( imageA ) {}
    evc_CueImagePtr( const evc_CueImagePtr& ) = default;
    evc_CueImagePtr& operator=( const evc_CueImagePtr& ) = default;
    ~evc_CueImagePtr() override = default;
};

// Compares a cue graph with a cue image: node i's cue (cue i of the graph's
// collection) with the image's cue at position i, giving per-node
// similarities and displacements and their mean. The graph and the image
// are given with each call, or held (setGraph, setImage) for the calls
// without them. The graph's collection must hold a cue for every position
// (else ert_Error, the outputs unchanged); the calls on the held graph and
// image raise ert_Error while either is missing. The graph's integrator is
// not used: the similarity at positions is always the mean.
//
// The last similarity at positions leaves its per-node values in simArr():
// one relator serves one thread at a time, also for its const operations.
// Stored as its class header and the version line 1.00; copies and
// assignments copy nothing (a copy holds no graph and no image).
class evc_GraphImageRelator : public ebs_Class< evc_GraphImageRelator, evc_ID_GRAPH_IMAGE_RELATOR, evc_Relator >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& evc_GraphImageRelator::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    evc_GraphImageRelator() = default;
    evc_GraphImageRelator( const evc_GraphImageRelator& ) : ert_RefCounter(), ebs_Class() {}
    ~evc_GraphImageRelator() override = default;
    // No effect.
    evc_GraphImageRelator& operator=( const evc_GraphImageRelator& ) { return *this; }

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // First operand: cue graphs; second: cue images.
    bool acceptsFirst( const ebs_ClassId& classIdA ) const override;
    bool acceptsSecond( const ebs_ClassId& classIdA ) const override;
    // The similarity at the graph's own positions; graphA must be a cue
    // graph and imageA a cue image (else ert_Error).
    float sim( const evc_Cue& graphA, const evc_Cue& imageA ) const override;
    using evc_Relator::sim;
    using evc_Relator::disp;

    // The similarity at the positions: simArr() gets C.cue( i ).sim(
    // image.cue( position i ) ) for each position (C the graph's cue
    // collection); the result is its mean (0, with the float array's
    // "array is empty" warning, for no positions).
    virtual float sim( const evc_CueGraph& graphA, const ege_Cluster2D& positionsA, const evc_CueImage& imageA ) const;
    // The displacements at the positions: simsA[ i ] = C.cue( i ).disp(
    // image.cue( position i ), dispsA[ i ] ); the result is the sum of the
    // similarities over their count, 0 for no positions.
    virtual float disp( const evc_CueGraph& graphA, const ege_Cluster2D& positionsA, const evc_CueImage& imageA,
                        ets_Float2DVecArr& dispsA, ebs_FloatArr& simsA ) const;
    // Hold a graph or an image (shared; the previous one is released).
    virtual void setGraph( const evc_CueGraphPtr& graphA );
    virtual void setImage( const evc_CueImagePtr& imageA );
    // The operations above on the held graph and image.
    virtual float sim( const ege_Cluster2D& positionsA ) const;
    virtual float disp( const ege_Cluster2D& positionsA, ets_Float2DVecArr& dispsA, ebs_FloatArr& simsA );
    // The displacements at the held graph's own positions.
    virtual float disp( ets_Float2DVecArr& dispsA, ebs_FloatArr& simsA );
    // Node nodeA's cue compared with the held image's cue at positionA: the
    // similarity, and the similarity with the displacement. A node without
    // a cue raises ert_RangeError.
    virtual float sim( int32 nodeA, const ets_Float2DVec& positionA ) const;
    virtual float disp( int32 nodeA, const ets_Float2DVec& positionA, ets_Float2DVec& dispA ) const;

    // The per-node similarities of the last similarity at positions.
    const ebs_FloatArr& simArr() const { return simArrE; }
    const evc_CueGraphPtr& graph() const { return graphE; }
    const evc_CueImagePtr& image() const { return imageE; }

protected:
    // Raises naming signatureA while the graph or the image is not held.
    void requireHeld( const char* signatureA ) const;
    // The graph's cue collection, which must hold countA cues.
    static const evc_CueCollection& cuesFor( const evc_CueGraph& graphA, int32 countA, const char* signatureA );

    evc_CueGraphPtr graphE;
    evc_CueImagePtr imageE;
    mutable ebs_FloatArr simArrE;
};

// A graph-image relator that searches, for each node, a square window of
// the scan width around its position in steps of the scan step, and takes
// the best position: the node's position first, then the window row by row
// (x fastest) from p - w / 2 while below float( p + w / 2 ); a later
// position wins only when strictly better. The displacement is the best
// position minus the node's position. A scan width of 0 or less compares at
// the position alone. A step too small to move a coordinate ends that row
// or column, so every scan ends.
//
// With use cache set, the held-graph displacements keep each node's window
// of similarities from one call to the next: the cache becomes active when
// the graph or the image is set while a graph and an image are held, the
// scan step is exactly 1, the scan width above 0 and the image's cache veto
// (asked with the relator and 0) is 0. A node whose window origin p - w / 2,
// rounded to whole pixels (int16), has not moved returns its previous
// displacement and similarity without asking the image for any cue; one
// that moved reuses the cells the two windows share. The cache holds
// ceil( w )^2 cells per node for the current number of positions and is
// prepared again when that number changes; a change of the scan parameters
// drops it until the next graph or image is set. A window too large for one
// block of floats keeps the cache off. Nothing is allocated once the cache
// has held as many nodes.
//
// Stored form: the base's (class header, version line 1.00), then its own
// version line 1.01 and, in text, "scan width = ", "scan step =  " (two
// blanks) and "use cache = " with their values, each followed by a line
// feed; binary float, float and one byte. A stored version 1.00 has no use
// cache flag (false). A scan step of 0 or less with a scan width above 0,
// and a scan width that is not finite, are refused on reading and setting
// (the scan would not end).
class evc_ScanDispGraphImageRelator
    : public ebs_Class< evc_ScanDispGraphImageRelator, evc_ID_SCAN_DISP_GRAPH_IMAGE_RELATOR, evc_GraphImageRelator >
{
public:
    static constexpr const char* assignSignature = nullptr;

    evc_ScanDispGraphImageRelator() = default;
    // The scan parameters; no graph, no image, no cache.
    evc_ScanDispGraphImageRelator( const evc_ScanDispGraphImageRelator& relatorA );
    ~evc_ScanDispGraphImageRelator() override = default;
    // Scan width, scan step and use cache; the cache is dropped.
    evc_ScanDispGraphImageRelator& operator=( const evc_ScanDispGraphImageRelator& relatorA );
    // A scanning relator: as above; another graph-image relator: no effect;
    // anything else raises the graph-image relator's "cannot convert".
    ebs_Object& operator=( const ebs_Object& objectA ) override;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // The scanning displacements at the positions; the result is the mean
    // of the similarities (0, with the "array is empty" warning, for none).
    float disp( const evc_CueGraph& graphA, const ege_Cluster2D& positionsA, const evc_CueImage& imageA,
                ets_Float2DVecArr& dispsA, ebs_FloatArr& simsA ) const override;
    // Prepare the cache against the graph and image held so far, then hold
    // the new one.
    void setGraph( const evc_CueGraphPtr& graphA ) override;
    void setImage( const evc_CueImagePtr& imageA ) override;
    // Through the cache when it is active, else the scanning displacements.
    float disp( const ege_Cluster2D& positionsA, ets_Float2DVecArr& dispsA, ebs_FloatArr& simsA ) override;
    // The scanning displacement of one node.
    float disp( int32 nodeA, const ets_Float2DVec& positionA, ets_Float2DVec& dispA ) const override;
    using evc_GraphImageRelator::disp;

    // Sets both scan parameters; a step of 0 or less (or NaN) with a width
    // above 0, or a width that is not finite, raises ert_RangeError and
    // changes nothing. The cache is dropped.
    void setScan( float widthA, float stepA );
    // The cache is dropped.
    void setUseCache( bool useCacheA );
    float scanWidth() const { return scanWidthE; }
    float scanStep() const { return scanStepE; }
    bool useCache() const { return useCacheE; }
    bool cacheActive() const { return cacheActiveE; }

private:
    // Node cueA's scan around positionA in imageA.
    float scanNode( const evc_Cue& cueA, const evc_CueImage& imageA, const ets_Float2DVec& positionA,
                    ets_Float2DVec& dispA ) const;
    // The cache made ready for nodesA nodes when its conditions hold, else
    // inactive.
    void prepareCache( int32 nodesA );

    float scanWidthE = 0.0f;
    float scanStepE = 0.0f;
    bool useCacheE = false;
    // The cache: per node the origin of its window, its best similarity
    // (0: not computed), its displacement; the windows of all nodes and one
    // scratch window, cacheCellsE x cacheCellsE cells each.
    ege_Cluster2D cacheOriginsE;
    ebs_FloatArr cacheBestE;
    ege_Cluster2D cacheDispsE;
    ebs_FloatArr cacheWindowsE;
    bool cacheActiveE = false;
    int32 cacheNodesE = 0;
    int32 cacheCellsE = 0;
};

#endif
