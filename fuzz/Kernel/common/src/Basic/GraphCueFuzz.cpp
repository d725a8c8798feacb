#include "GraphCueFuzz.h"

#include <cmath>

#include "Basic/Functions.h"
#include "FuzzSupport.h"
#include "Graphics/Graphics.h"
#include "GraphPoints/ObjGraph.h"
#include "Image/ByteImage.h"
#include "Image/FloatImage.h"
#include "VisualCue/CueGraph.h"
#include "VisualCue/GraphImageRelator.h"
#include "support/PeakCues.h"

namespace
{

// A painting target that draws nothing; its clones are targets too.
class QuietGraphics : public egr_Graphics
{
public:
    ebs_ObjectPtr clone() const override
    {
        ebs_ObjectPtr ptrL;
        ptrL.adopt( new QuietGraphics() );
        return ptrL;
    }
    void drawBitmap( int32, int32, int32, int32, const egr_Bitmap&, int32, int32, int32, int32 ) const override {}
    void setColor( uint8, uint8, uint8 ) override {}
    void markPoint( int32, int32, int32 ) const override {}
    void drawCircle( int32, int32, int32 ) const override {}
};

// A cue image that answers, at any position, one of the cues of its own
// copy of a collection (chosen by the position), so that the cues a graph
// read from the input holds meet cues they can compare with.
class CollectionImage : public evc_CueImage
{
public:
    explicit CollectionImage( const evc_CueCollection& cuesA ) : cuesE( cuesA.clone() ) {}
    int32 width() const override { return 64; }
    int32 height() const override { return 48; }
    const evc_Cue& cue( float xA, float yA ) const override
    {
        const evc_CueCollection& cuesL = static_cast< const evc_CueCollection& >( *cuesE );
        if( cuesL.size() == 0 ) throw ert_Error( "CollectionImage::cue: an empty collection answers no cue" );
        const uint32 keyL = uint32( ebs_toInt32( xA ) ) * 31u + uint32( ebs_toInt32( yA ) );
        return cuesL.cue( int32( keyL % uint32( cuesL.size() ) ) );
    }

private:
    ebs_ObjectPtr cuesE;
};

// Spatial graphs are drawn and take depth; object graphs are copied every
// way and grow nodes.
void evaluateGraph( const egp_SpatialGraph& graphA )
{
    constexpr int32 largestGraphL = 1 << 12;
    if( graphA.nodeCount() > largestGraphL ) return;
    const QuietGraphics graphicsL;
    fuzzMayRaise( [ & ] { graphA.paint( graphicsL, 3, -2 ); } );
    fuzzMayRaise( [ & ] { graphA.paint( graphicsL, 0, 0, 65, 40 ); } );
    fuzzMayRaise( [ & ] { graphA.paint( graphicsL, ets_IntRect( -5, 5, 0, 6 ) ); } );
    egp_SpatialGraph depthL( graphA );
    eim_ByteImage bytesL( 16, 12 );
    bytesL.fill( 0 );
    bytesL.row( 3 )[ 5 ] = 9;
    bytesL.row( 11 )[ 15 ] = 200;
    eim_FloatImage floatsL( 7, 5 );
    floatsL.fill( 0.0f );
    floatsL.row( 4 )[ 0 ] = -3.5f;
    for( int32 minL : { 1, 2, 3 } )
    {
        fuzzMayRaise( [ & ] { depthL.import( bytesL, 0.5f, minL ); } );
        fuzzMayRaise( [ & ] { depthL.import( floatsL, -2.0f, minL ); } );
    }
    const egp_ObjGraph* objL = ebs_cast< egp_ObjGraph >( &graphA );
    if( objL == nullptr ) return;
    fuzzMayRaise( [ & ] {
        egp_ObjGraph copyL( *objL );
        egp_ObjGraph deepL;
        deepL.copy( *objL );
        deepL.copy( copyL ); // the same layout
        copyL = static_cast< const egp_SpatialGraph& >( depthL );
        copyL.newNode();
        copyL.insertNode( 0 );
        deepL = copyL;
        deepL.embed();
    } );
}

// A graph of two peak cues at two points.
evc_CueGraphPtr peakGraph()
{
    evc_CueGraphPtr graphL;
    graphL.adopt( new evc_CueGraph() );
    ege_Cluster2D clusterL;
    clusterL.append( ets_Float2DVec( 10, 20 ) );
    clusterL.append( ets_Float2DVec( 30.25f, 5.5f ) );
    graphL->clusterRefE = clusterL;
    ebs_ObjectPtr cuesL;
    cuesL.adopt( new PeakCollection( { PeakCue( 10.5f, 20.5f ), PeakCue( 31, 4 ) } ) );
    graphL->cueCollectionRefE.ptr() = cuesL;
    return graphL;
}

// Every operation of a graph-image relator on the graph and the image, the
// held-graph ones twice and at moved positions (a scanning relator's cache
// answers the second).
void relate( evc_GraphImageRelator& relatorA, const evc_CueGraphPtr& graphA, const evc_CueImagePtr& imageA )
{
    ets_Float2DVecArr dispsL;
    ebs_FloatArr simsL;
    ets_Float2DVec vecL;
    fuzzMayRaise( [ & ] { relatorA.sim( *graphA, *imageA ); } );
    fuzzMayRaise( [ & ] {
        const ege_Cluster2D positionsL( graphA->cluster() );
        relatorA.disp( *graphA, positionsL, *imageA, dispsL, simsL );
    } );
    relatorA.setGraph( graphA );
    relatorA.setImage( imageA );
    relatorA.setImage( imageA );
    for( int32 iL = 0; iL < 2; ++iL ) fuzzMayRaise( [ & ] { relatorA.disp( dispsL, simsL ); } );
    fuzzMayRaise( [ & ] {
        ege_Cluster2D movedL( graphA->cluster() );
        movedL.translate( ets_Float2DVec( 1.0f, -0.5f ) );
        relatorA.disp( movedL, dispsL, simsL );
        movedL.append( ets_Float2DVec( 2, 2 ) );
        relatorA.disp( movedL, dispsL, simsL );
    } );
    fuzzMayRaise( [ & ] { relatorA.sim( 0, ets_Float2DVec( 1, 1 ) ); } );
    fuzzMayRaise( [ & ] { relatorA.disp( 1, ets_Float2DVec( 2, 1 ), vecL ); } );
}

} // namespace

bool fuzzEvaluateGraphsAndCues( const ebs_Object& objectA )
{
    constexpr int32 largestCueGraphL = 64;
    try
    {
        if( const egp_SpatialGraph* graphL = ebs_cast< egp_SpatialGraph >( &objectA ) )
        {
            evaluateGraph( *graphL );
            return false;
        }
        evc_CueImagePtr pointsL;
        pointsL.adopt( new PointImage() );
        if( const evc_CueGraph* cueGraphL = ebs_cast< evc_CueGraph >( &objectA ) )
        {
            // Its own cues as the image; a scanning relator with its cache.
            const ege_Cluster2D* clusterL = ebs_cast< ege_Cluster2D >( cueGraphL->clusterRefE.objectPtr() );
            const evc_CueCollection* cuesL = ebs_cast< evc_CueCollection >( cueGraphL->cueCollectionRefE.objectPtr() );
            if( clusterL != nullptr && clusterL->size() > largestCueGraphL ) return true;
            fuzzMayRaise( [ & ] { cueGraphL->trafo( 0 ); } );
            evc_CueGraphPtr heldL;
            heldL.adopt( new evc_CueGraph( *cueGraphL ) );
            evc_CueImagePtr imageL;
            if( cuesL != nullptr ) imageL.adopt( new CollectionImage( *cuesL ) );
            evc_GraphImageRelator plainL;
            evc_ScanDispGraphImageRelator scanL;
            scanL.setScan( 3, 1 );
            scanL.setUseCache( true );
            for( evc_GraphImageRelator* relatorL : { &plainL, static_cast< evc_GraphImageRelator* >( &scanL ) } )
                relate( *relatorL, heldL, imageL.isNull() ? pointsL : imageL );
            return true;
        }
        if( const evc_GraphImageRelator* relatorL = ebs_cast< evc_GraphImageRelator >( &objectA ) )
        {
            // The scan the input asks for, when it is small enough for the
            // harness (a limit of the harness, not of the relator).
            if( const evc_ScanDispGraphImageRelator* scanL = ebs_cast< evc_ScanDispGraphImageRelator >( relatorL ) )
            {
                const double widthL = scanL->scanWidth();
                const double stepL = scanL->scanStep();
                if( widthL > 0.0 && ( widthL > 64.0 || ( widthL / stepL ) * ( widthL / stepL ) > 4096.0 ) ) return true;
            }
            const ebs_ObjectPtr copyL = relatorL->clone();
            relate( static_cast< evc_GraphImageRelator& >( *copyL ), peakGraph(), pointsL );
            return true;
        }
    }
    catch( const ert_Error& errorL )
    {
        fuzzExpectBadInput( errorL );
    }
    return false;
}
