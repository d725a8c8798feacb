/*
 * Scores how well the cues of a graph fit an image at given positions and finds the displacement
 * that improves the fit. Calls without a graph or image check that both are held and then mostly
 * forward to the overloads taking them explicitly, which pair cue i with position i. The base
 * relator leaves the per-node work to the image or the cue, while the scanning relator tries the
 * positions of a window itself. Its held-graph displacement can keep those windows between calls;
 * changing the scan parameters, the graph or the image discards what was computed, because the
 * stored similarities depend on all of them.
 */
#include "VisualCue/GraphImageRelator.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

constexpr int32 relatorVersion = 100;
// Counted apart from relatorVersion because a stored scanning relator carries both version lines,
// so either class can change its form without the other.
constexpr int32 scanVersion = 101;

// Narrows the first operand of the two-cue sim(). The message names that signature, so another
// caller would be reported under the wrong operation.
const evc_CueGraph& graphOperand( const evc_Cue& cueA )
{
    const evc_CueGraph* graphL = ebs_cast< evc_CueGraph >( &cueA );
    if( graphL == nullptr )
        throw ert_Error( "%s:\nthe first cue is a '%s', not an evc_CueGraph",
                         "float evc_GraphImageRelator::sim( const evc_Cue& graphA, const evc_Cue& imageA ) const",
                         cueA.classId().name() );
    return *graphL;
}

const evc_CueImage& imageOperand( const evc_Cue& cueA )
{
    const evc_CueImage* imageL = ebs_cast< evc_CueImage >( &cueA );
    if( imageL == nullptr )
        throw ert_Error( "%s:\nthe second cue is a '%s', not an evc_CueImage",
                         "float evc_GraphImageRelator::sim( const evc_Cue& graphA, const evc_Cue& imageA ) const",
                         cueA.classId().name() );
    return *imageL;
}

// The cue of node nodeA of the graph; nodes without a cue raise.
const evc_Cue& nodeCue( const evc_CueGraph& graphA, int32 nodeA, const char* signatureA )
{
    const evc_CueCollection& cuesL = graphA.cueCollection();
    // The limit is the number of cues, not of positions: a collection of 5 accepts nodes 0 to 4.
    if( nodeA < 0 || nodeA >= cuesL.size() )
        throw ert_RangeError( "%s:\nnode %i has no cue; the graph's collection holds %i", signatureA, nodeA,
                              cuesL.size() );
    return cuesL.cue( nodeA );
}

// Whether scan parameters are refused, with the reason in textA: the scan
// would not end for a step of 0 or less (or NaN) with a width above 0, nor
// for an infinite width.
bool scanRefused( float widthA, float stepA, char ( &textA )[ 128 ] )
{
    // Tested first because a NaN width would fail widthA > 0.0f below and pass as harmless. Width
    // 0 with step 0, the default pair, is accepted; width 4 with step 0 is refused.
    if( !std::isfinite( widthA ) )
        std::snprintf( textA, sizeof( textA ), "scan width %g is not finite", double( widthA ) );
    else if( widthA > 0.0f && !( stepA > 0.0f ) )
        std::snprintf( textA, sizeof( textA ), "scan step %g must be above 0 for the scan width %g", double( stepA ),
                       double( widthA ) );
    else
        return false;
    // Reached after one of the branches has filled textA; on a false result the buffer stays
    // unwritten and must not be read.
    return true;
}

} // namespace

// ================================================================ evc_GraphImageRelator

esm_OutStream& evc_GraphImageRelator::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), relatorVersion );
    return outA;
}

esm_InStream& evc_GraphImageRelator::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    // The returned version is dropped because no field follows it.
    ebs_version( inA, classId(), relatorVersion );
    return inA;
}

bool evc_GraphImageRelator::acceptsFirst( const ebs_ClassId& classIdA ) const
{
    return classIdA.isA( evc_CueGraph::staticClassId() );
}

bool evc_GraphImageRelator::acceptsSecond( const ebs_ClassId& classIdA ) const
{
    return classIdA.isA( evc_CueImage::staticClassId() );
}

float evc_GraphImageRelator::sim( const evc_Cue& graphA, const evc_Cue& imageA ) const
{
    const evc_CueGraph& graphL = graphOperand( graphA );
    const evc_CueImage& imageL = imageOperand( imageA );
    const ege_Cluster2D positionsL( graphL.cluster() );
    // Goes through the virtual overload, so simArr() is filled by this call as well and an
    // override of that overload also serves the generic comparison.
    return sim( graphL, positionsL, imageL );
}

const evc_CueCollection& evc_GraphImageRelator::cuesFor( const evc_CueGraph& graphA, int32 countA,
                                                          const char* signatureA )
{
    const evc_CueCollection& cuesL = graphA.cueCollection();
    // A one-sided test: for 5 positions, 7 cues pass and 4 raise. Callers run it before touching
    // their outputs.
    if( cuesL.size() < countA )
        throw ert_Error( "%s:\nthe graph's cue collection holds %i cues for %i positions", signatureA, cuesL.size(),
                         countA );
    return cuesL;
}

// Callers dereference graphE and imageE right afterwards, so a new operation on the held objects
// has to call this first.
void evc_GraphImageRelator::requireHeld( const char* signatureA ) const
{
    if( graphE.isNull() ) throw ert_Error( "%s:\nno cue graph is set", signatureA );
    if( imageE.isNull() ) throw ert_Error( "%s:\nno cue image is set", signatureA );
}

float evc_GraphImageRelator::sim( const evc_CueGraph& graphA, const ege_Cluster2D& positionsA,
                                  const evc_CueImage& imageA ) const
{
    const evc_CueCollection& cuesL =
        cuesFor( graphA, positionsA.size(),
                 "float evc_GraphImageRelator::sim( const evc_CueGraph& graphA, const ege_Cluster2D& positionsA, const "
                 "evc_CueImage& imageA ) const" );
    // The results go to the member rather than a local so that simArr() can hand them out after
    // the call; the next similarity at positions overwrites them.
    imageA.simArr( cuesL, positionsA, simArrE );
    return simArrE.mean();
}

float evc_GraphImageRelator::disp( const evc_CueGraph& graphA, const ege_Cluster2D& positionsA,
                                   const evc_CueImage& imageA, ets_Float2DVecArr& dispsA, ebs_FloatArr& simsA ) const
{
    const evc_CueCollection& cuesL =
        cuesFor( graphA, positionsA.size(),
                 "float evc_GraphImageRelator::disp( const evc_CueGraph& graphA, const ege_Cluster2D& positionsA, "
                 "const evc_CueImage& imageA, ets_Float2DVecArr& dispsA, ebs_FloatArr& simsA ) const" );
    imageA.dispArr( cuesL, positionsA, simsA, dispsA );
    // The guard returns 0 without reaching mean(), which warns about an empty array.
    return simsA.size() == 0 ? 0.0f : simsA.mean();
}

void evc_GraphImageRelator::setGraph( const evc_CueGraphPtr& graphA )
{
    // A null pointer is accepted here and surfaces later as the error of requireHeld(). The same
    // holds for setImage().
    graphE = graphA;
}

void evc_GraphImageRelator::setImage( const evc_CueImagePtr& imageA )
{
    imageE = imageA;
}

float evc_GraphImageRelator::sim( const ege_Cluster2D& positionsA ) const
{
    requireHeld( "float evc_GraphImageRelator::sim( const ege_Cluster2D& positionsA ) const" );
    return sim( *graphE, positionsA, *imageE );
}

float evc_GraphImageRelator::disp( const ege_Cluster2D& positionsA, ets_Float2DVecArr& dispsA, ebs_FloatArr& simsA )
{
    requireHeld( "float evc_GraphImageRelator::disp( const ege_Cluster2D& positionsA, ets_Float2DVecArr& dispsA, "
                 "ebs_FloatArr& simsA )" );
    // Dispatches virtually, so a derived class that overrides the overload with explicit graph and
    // image changes this one too.
    return disp( *graphE, positionsA, *imageE, dispsA, simsA );
}

float evc_GraphImageRelator::disp( ets_Float2DVecArr& dispsA, ebs_FloatArr& simsA )
{
    requireHeld( "float evc_GraphImageRelator::disp( ets_Float2DVecArr& dispsA, ebs_FloatArr& simsA )" );
    // A copy: the calls below may replace the graph's objects.
    const ege_Cluster2D positionsL( graphE->cluster() );
    // Also a virtual call: in the scanning relator it reaches the override that uses the cache.
    return disp( positionsL, dispsA, simsA );
}

float evc_GraphImageRelator::sim( int32 nodeA, const ets_Float2DVec& positionA ) const
{
    const char* const signatureL = "float evc_GraphImageRelator::sim( int32 nodeA, const ets_Float2DVec& positionA ) const";
    requireHeld( signatureL );
    // Compares one node directly and leaves simArrE as it was.
    return nodeCue( *graphE, nodeA, signatureL ).sim( imageE->cue( positionA.xE, positionA.yE ) );
}

float evc_GraphImageRelator::disp( int32 nodeA, const ets_Float2DVec& positionA, ets_Float2DVec& dispA ) const
{
    const char* const signatureL = "float evc_GraphImageRelator::disp( int32 nodeA, const ets_Float2DVec& positionA, "
                                   "ets_Float2DVec& dispA ) const";
    requireHeld( signatureL );
    return nodeCue( *graphE, nodeA, signatureL ).disp( imageE->cue( positionA.xE, positionA.yE ), dispA );
}

// ================================================================ evc_ScanDispGraphImageRelator

evc_ScanDispGraphImageRelator::evc_ScanDispGraphImageRelator( const evc_ScanDispGraphImageRelator& relatorA )
    : ert_RefCounter(), ebs_Class(), scanWidthE( relatorA.scanWidthE ), scanStepE( relatorA.scanStepE ),
      useCacheE( relatorA.useCacheE )
{
}

evc_ScanDispGraphImageRelator& evc_ScanDispGraphImageRelator::operator=( const evc_ScanDispGraphImageRelator& relatorA )
{
    scanWidthE = relatorA.scanWidthE;
    scanStepE = relatorA.scanStepE;
    useCacheE = relatorA.useCacheE;
    // This object keeps its own graph and image, but its windows were filled for the previous scan
    // width and can no longer be indexed with the new one.
    cacheActiveE = false;
    return *this;
}

ebs_Object& evc_ScanDispGraphImageRelator::operator=( const ebs_Object& objectA )
{
    // The scanning class is tested first because the base assignment copies no scan parameters.
    if( const evc_ScanDispGraphImageRelator* scanL = ebs_cast< evc_ScanDispGraphImageRelator >( &objectA ) )
        return *this = *scanL;
    return evc_GraphImageRelator::operator=( objectA );
}

void evc_ScanDispGraphImageRelator::setScan( float widthA, float stepA )
{
    char refusalL[ 128 ];
    if( scanRefused( widthA, stepA, refusalL ) )
        throw ert_RangeError( "%s:\n%s", "void evc_ScanDispGraphImageRelator::setScan( float widthA, float stepA )",
                              refusalL );
    scanWidthE = widthA;
    scanStepE = stepA;
    // cacheCellsE still belongs to the old width, so an active cache would scan the wrong number
    // of cells. The next setGraph() or setImage() decides whether it can be used again.
    cacheActiveE = false;
}

void evc_ScanDispGraphImageRelator::setUseCache( bool useCacheA )
{
    useCacheE = useCacheA;
    // Dropped even when the flag does not change. Switching the flag on prepares nothing by
    // itself.
    cacheActiveE = false;
}

esm_OutStream& evc_ScanDispGraphImageRelator::write( esm_OutStream& outA ) const
{
    // The base part comes first, matching the order in which read() consumes it.
    evc_GraphImageRelator::write( outA );
    ebs_writeVersion( outA, classId(), scanVersion );
    if( !outA.ascii() )
    {
        outA.write( scanWidthE );
        outA.write( scanStepE );
        outA.write( useCacheE );
        return outA;
    }
    outA.write( "scan width = " );
    outA.write( scanWidthE );
    outA.write( "\nscan step =  " );
    outA.write( scanStepE );
    outA.write( "\nuse cache = " );
    outA.write( useCacheE );
    outA.write( "\n" );
    return outA;
}

esm_InStream& evc_ScanDispGraphImageRelator::read( esm_InStream& inA )
{
    evc_GraphImageRelator::read( inA );
    const int32 versionL = ebs_version( inA, classId(), scanVersion );
    const bool textL = inA.ascii();
    // Values are collected in locals, so an exception while parsing leaves the scan parameters as
    // they were. useCacheL keeps false for version 100, which has no such field.
    float widthL = 0.0f;
    float stepL = 0.0f;
    bool useCacheL = false;
    if( textL ) inA.expect( "scan width =" );
    inA.read( widthL );
    if( textL ) inA.expect( "scan step =" );
    inA.read( stepL );
    if( versionL >= 101 )
    {
        if( textL ) inA.expect( "use cache =" );
        inA.read( useCacheL );
    }
    char refusalL[ 128 ];
    // Stored values pass the same test as setScan(), since scanNode() relies on it to terminate.
    if( scanRefused( widthL, stepL, refusalL ) )
        inA.parseError( "%s:\n%s", "esm_InStream& evc_ScanDispGraphImageRelator::read( esm_InStream& inA )", refusalL );
    scanWidthE = widthL;
    scanStepE = stepL;
    useCacheE = useCacheL;
    cacheActiveE = false;
    return inA;
}

float evc_ScanDispGraphImageRelator::scanNode( const evc_Cue& cueA, const evc_CueImage& imageA,
                                               const ets_Float2DVec& positionA, ets_Float2DVec& dispA ) const
{
    // The node's own position sets the mark to beat. In a flat neighbourhood nothing is strictly
    // better, so the displacement stays zero.
    float bestL = cueA.sim( imageA.cue( positionA.xE, positionA.yE ) );
    ets_Float2DVec bestPositionL = positionA;
    if( scanWidthE > 0.0f )
    {
        // The upper bounds are exclusive: position 10 with width 4 and step 1 visits 8, 9, 10 and
        // 11, and with step 2 it visits 8 and 10.
        const double halfL = double( scanWidthE ) / 2.0;
        const float x0L = float( positionA.xE - halfL );
        const float x1L = float( positionA.xE + halfL );
        const float y1L = float( positionA.yE + halfL );
        for( float yL = float( positionA.yE - halfL ); yL < y1L; )
        {
            for( float xL = x0L; xL < x1L; )
            {
                const float simL = cueA.sim( imageA.cue( xL, yL ) );
                if( simL > bestL )
                {
                    bestL = simL;
                    bestPositionL = ets_Float2DVec( xL, yL );
                }
                const float nextL = xL + scanStepE;
                // At large coordinates a float step can vanish in rounding: 16777216 + 1 is again
                // 16777216, and without this test the loop would not end.
                if( !( nextL > xL ) ) break;
                xL = nextL;
            }
            const float nextL = yL + scanStepE;
            if( !( nextL > yL ) ) break;
            yL = nextL;
        }
    }
    dispA = bestPositionL - positionA;
    return bestL;
}

float evc_ScanDispGraphImageRelator::disp( const evc_CueGraph& graphA, const ege_Cluster2D& positionsA,
                                           const evc_CueImage& imageA, ets_Float2DVecArr& dispsA,
                                           ebs_FloatArr& simsA ) const
{
    const int32 nL = positionsA.size();
    // Checked before the outputs are resized, so a collection that is too small leaves them as
    // they were. This overload does not consult the cache, whose windows belong to the held graph
    // and image and not to the ones passed in.
    const evc_CueCollection& cuesL =
        cuesFor( graphA, nL,
                 "float evc_ScanDispGraphImageRelator::disp( const evc_CueGraph& graphA, const ege_Cluster2D& "
                 "positionsA, const evc_CueImage& imageA, ets_Float2DVecArr& dispsA, ebs_FloatArr& simsA ) const" );
    // Sized before the loop because scanNode() writes straight into dispsA[ iL ].
    dispsA.size( nL );
    simsA.size( nL );
    for( int32 iL = 0; iL < nL; ++iL ) simsA[ iL ] = scanNode( cuesL.cue( iL ), imageA, positionsA[ iL ], dispsA[ iL ] );
    return simsA.mean();
}

float evc_ScanDispGraphImageRelator::disp( int32 nodeA, const ets_Float2DVec& positionA, ets_Float2DVec& dispA ) const
{
    const char* const signatureL = "float evc_ScanDispGraphImageRelator::disp( int32 nodeA, const ets_Float2DVec& "
                                   "positionA, ets_Float2DVec& dispA ) const";
    requireHeld( signatureL );
    // Scans afresh, neither reading nor updating the cached windows.
    return scanNode( nodeCue( *graphE, nodeA, signatureL ), *imageE, positionA, dispA );
}

void evc_ScanDispGraphImageRelator::setGraph( const evc_CueGraphPtr& graphA )
{
    // A graph without a cluster counts as 0 nodes. The number is just a first size: disp()
    // prepares again when it is called with a different number of positions.
    const ege_Cluster2D* clusterL = graphE.isNull() ? nullptr : ebs_cast< ege_Cluster2D >( graphE->clusterRefE.objectPtr() );
    // Runs before the pointer is replaced. Either the cache ends up inactive or its best
    // similarities are reset to 0, so nothing computed with the previous graph is reused.
    prepareCache( clusterL == nullptr ? 0 : clusterL->size() );
    evc_GraphImageRelator::setGraph( graphA );
}

void evc_ScanDispGraphImageRelator::setImage( const evc_CueImagePtr& imageA )
{
    const ege_Cluster2D* clusterL = graphE.isNull() ? nullptr : ebs_cast< ege_Cluster2D >( graphE->clusterRefE.objectPtr() );
    // The tests inside see the image held before this call. On a fresh relator, setGraph()
    // followed by setImage() therefore leaves the cache off, as imageE is still null here; a
    // further call of either can activate it.
    prepareCache( clusterL == nullptr ? 0 : clusterL->size() );
    evc_GraphImageRelator::setImage( imageA );
}

void evc_ScanDispGraphImageRelator::prepareCache( int32 nodesA )
{
    // Cleared first, so each early return below leaves disp() on the uncached path.
    cacheActiveE = false;
    // The step must be exactly 1 because the cache is shifted by whole cells: a window moved by
    // one pixel then lines up with the neighbouring column or row of the old one.
    if( !useCacheE || graphE.isNull() || imageE.isNull() || scanStepE != 1.0f || !( scanWidthE > 0.0f ) ) return;
    if( imageE->cacheVeto( *this, 0 ) != 0 ) return;
    // The number of steps per row in scanNode() at step 1: width 2.5 visits offsets -1.25, -0.25
    // and 0.75, hence 3 cells. Kept in double so that the size test below cannot overflow.
    const double cellsL = std::ceil( double( scanWidthE ) );
    // (n + 1) windows of cells x cells floats in one block.
    if( cellsL * cellsL * ( double( nodesA ) + 1.0 ) > double( INT32_MAX ) ) return;
    const int32 sideL = int32( cellsL );
    cacheOriginsE.size( nodesA );
    for( ets_Float2DVec& originL : cacheOriginsE ) originL = ets_Float2DVec( 0.0f, 0.0f );
    cacheDispsE.size( nodesA );
    cacheBestE.size( nodesA );
    // A best similarity of 0 marks a node as not computed, so the windows need no clearing and the
    // zero origins are not taken for real ones.
    cacheBestE.fill( 0.0f );
    // The int32 product fits because of the test above: width 1000 with 2999 nodes would need
    // 3000000000 floats and has already returned.
    cacheWindowsE.size( ( nodesA + 1 ) * sideL * sideL );
    cacheNodesE = nodesA;
    cacheCellsE = sideL;
    cacheActiveE = true;
}

float evc_ScanDispGraphImageRelator::disp( const ege_Cluster2D& positionsA, ets_Float2DVecArr& dispsA,
                                           ebs_FloatArr& simsA )
{
    const char* const signatureL = "float evc_ScanDispGraphImageRelator::disp( const ege_Cluster2D& positionsA, "
                                   "ets_Float2DVecArr& dispsA, ebs_FloatArr& simsA )";
    requireHeld( signatureL );
    const int32 nL = positionsA.size();
    // The windows are laid out for a fixed number of nodes, and the scratch window sits behind the
    // last one. Preparing again may also switch the cache off, which is why cacheActiveE is tested
    // once more afterwards.
    if( cacheActiveE && nL != cacheNodesE ) prepareCache( nL );
    if( !cacheActiveE ) return disp( *graphE, positionsA, *imageE, dispsA, simsA );
    const evc_CueCollection& cuesL = cuesFor( *graphE, nL, signatureL );
    const evc_CueImage& imageL = *imageE;
    const int32 sideL = cacheCellsE;
    const int32 cellsL = sideL * sideL;
    // The extra window after the nL node windows, shared by all nodes in turn.
    float* const scratchL = cacheWindowsE.data() + int64( nL ) * cellsL;
    const double halfL = double( scanWidthE ) / 2.0;
    for( int32 iL = 0; iL < nL; ++iL )
    {
        const ets_Float2DVec& pL = positionsA[ iL ];
        const ets_Float2DVec originL( float( pL.xE - halfL ), float( pL.yE - halfL ) );
        ets_Float2DVec& cachedOriginL = cacheOriginsE[ iL ];
        // The shift in whole cells between the stored window and the new one. With width 4, moving
        // a node from x = 10 to 11 moves the origin from 8 to 9 and gives dxL = 1.
        const int32 dxL = int32( int16( std::lrintf( originL.xE ) ) ) - int32( int16( std::lrintf( cachedOriginL.xE ) ) );
        const int32 dyL = int32( int16( std::lrintf( originL.yE ) ) ) - int32( int16( std::lrintf( cachedOriginL.yE ) ) );
        // A node whose best similarity really is 0 counts as not computed and is evaluated in full
        // on each call.
        const bool cachedL = cacheBestE[ iL ] != 0.0f;
        // The stored origin is not updated here, so small moves add up instead of being lost: from
        // 8.0, an origin of 8.4 is skipped, but a following 8.8 rounds to 9 and is processed.
        if( cachedL && dxL == 0 && dyL == 0 ) continue;
        float* const windowL = cacheWindowsE.data() + int64( iL ) * cellsL;
        const evc_Cue& cueL = cuesL.cue( iL );
        // Evaluated anew for each node that is not skipped, since its position need not coincide
        // with a cell of the window.
        float bestL = cueL.sim( imageL.cue( pL.xE, pL.yE ) );
        ets_Float2DVec bestPositionL = pL;
        for( int32 rL = 0; rL < sideL; ++rL )
            for( int32 cL = 0; cL < sideL; ++cL )
            {
                const float xL = originL.xE + float( cL );
                const float yL = originL.yE + float( rL );
                // With dxL = 1 and 4 columns, new column 0 takes old column 1, while new column 3
                // would need old column 4 and asks the image instead.
                const int32 oldColumnL = cL + dxL;
                const int32 oldRowL = rL + dyL;
                const bool reusedL = cachedL && oldColumnL >= 0 && oldColumnL < sideL && oldRowL >= 0 && oldRowL < sideL;
                // A reused value was sampled near, not necessarily at, ( xL, yL ): origins 8.4 and
                // 8.6 round to 8 and 9, so column 0 at 8.6 takes the value from 9.4. Results can
                // thus differ slightly from the uncached scan.
                const float simL = reusedL ? windowL[ oldRowL * sideL + oldColumnL ] : cueL.sim( imageL.cue( xL, yL ) );
                // Written to scratch because old cells are still needed: with dxL = -1, column 1
                // reads old column 0, which writing in place would already have replaced.
                scratchL[ rL * sideL + cL ] = simL;
                // The same strict comparison and row order as in scanNode(), so ties are settled
                // alike.
                if( simL > bestL )
                {
                    bestL = simL;
                    bestPositionL = ets_Float2DVec( xL, yL );
                }
            }
        for( int32 kL = 0; kL < cellsL; ++kL ) windowL[ kL ] = scratchL[ kL ];
        cacheDispsE[ iL ] = bestPositionL - pL;
        cacheBestE[ iL ] = bestL;
        // Stored together with the window it describes; the next call measures its shift from
        // here.
        cachedOriginL = originL;
    }
    // The outputs are filled from the cache arrays in a separate loop, so that skipped nodes also
    // deliver their earlier values.
    dispsA.size( nL );
    simsA.size( nL );
    for( int32 iL = 0; iL < nL; ++iL )
    {
        dispsA[ iL ] = cacheDispsE[ iL ];
        simsA[ iL ] = cacheBestE[ iL ];
    }
    return simsA.mean();
}
