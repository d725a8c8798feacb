/*
 * Supplies the fallbacks of a single cue and builds the comparisons of collections and images on
 * top of them. A collection walks its elements and averages what their own sim() or disp() gives.
 * An image asks cue( x, y ) for the cue at a point and hands it to the same functions, and its
 * array forms repeat this for each cluster point. The left operand picks the implementation by
 * virtual dispatch, so the order of a pair is kept throughout. A cue returned by an image lasts
 * only until the next request to that image.
 */
#include "VisualCue/Cue.h"

#include "Basic/TypedArr.h"
#include "Geometry/Cluster2D.h"
#include "Tensor/FloatVec.h"
#include "Tensor/VecArr.h"
#include "VisualCue/CueArr.h"
#include "VisualCue/Relator.h"

// ---------------------------------------------------------------- evc_Cue

int32 evc_Cue::formatId() const
{
    return -1;
}

float evc_Cue::score() const
{
    return -1.0f;
}

void evc_Cue::score( float )
{
    throw ert_Error( "%s:\nFunction is not available for %s.\n", "void evc_Cue::score( float scoreA )",
                     classId().name() );
}

int32 evc_Cue::exportSize() const
{
    return 0;
}

int32 evc_Cue::exportArr( uint32*, int32 ) const
{
    throw ert_NotImplementedError(
        "int32 evc_Cue::exportArr( uint32* arrA, int32 arrSizeA ) const:\nFunction is not implemented in '%s'\n",
        classId().name() );
}

int32 evc_Cue::importArr( const uint32*, int32 )
{
    throw ert_NotImplementedError(
        "int32 evc_Cue::importArr( const uint32* arrA, int32 arrSizeA ):\nFunction is not implemented in '%s'\n",
        classId().name() );
}

float evc_Cue::sim( const evc_Cue& cueA ) const
{
    throw ert_NotImplementedError( "float evc_Cue::sim( const evc_Cue& cueA ) const: cue '%s' cannot compute "
                                   "similarity to '%s'; function is not implemented",
                                   classId().name(), cueA.classId().name() );
}

float evc_Cue::sim( const evc_Cue& cueA, const evc_Relator& relatorA ) const
{
    // This cue stays the first argument. The order matters to a relator that demands a certain
    // class of its first cue, as evc_CompactCueRelator does.
    return relatorA.sim( *this, cueA );
}

float evc_Cue::disp( const evc_Cue& cueA, ets_Float2DVec& ) const
{
    throw ert_NotImplementedError( "float evc_Cue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const: cue '%s' "
                                   "cannot compute disparity to '%s'; function is not implemented",
                                   classId().name(), cueA.classId().name() );
}

void evc_Cue::vec( const evc_Cue& cueA, ets_FloatVec& ) const
{
    throw ert_NotImplementedError( "void evc_Cue::vec( const evc_Cue& cueA, ets_FloatVec& vecA ) const: cue '%s' "
                                   "cannot compute vector relation to '%s'; function is not implemented",
                                   classId().name(), cueA.classId().name() );
}

ebs_ObjectPtr evc_Cue::trafo( int32 ) const
{
    return ebs_ObjectPtr();
}

// ---------------------------------------------------------------- evc_CueCollection

int32 evc_CueCollection::pairCount( const evc_Cue& cueA, const evc_CueCollection*& otherA ) const
{
    // A null otherA tells the caller to reuse cueA itself for each pair. With 5 elements here, a
    // single cue gives 5 pairs and a collection of 3 gives 3.
    otherA = ebs_cast< evc_CueCollection >( &cueA );
    const int32 nL = size();
    if( otherA == nullptr ) return nL;
    const int32 otherSizeL = otherA->size();
    return nL < otherSizeL ? nL : otherSizeL;
}

float evc_CueCollection::sim( const evc_Cue& cueA ) const
{
    const evc_CueCollection* otherL = nullptr;
    const int32 nL = pairCount( cueA, otherL );
    // Without pairs the mean below would be 0 / 0, a NaN.
    if( nL == 0 ) return 0.0f;
    float sumL = 0.0f;
    // Elements beyond the shorter collection count neither in the sum nor in the divisor: sizes 5
    // and 3 give the sum of three similarities divided by 3. An element that is itself a
    // collection averages its own pairs first and weighs as one value here.
    for( int32 iL = 0; iL < nL; ++iL )
        sumL += cue( iL ).sim( otherL != nullptr ? otherL->cue( iL ) : cueA );
    return sumL / float( nL );
}

float evc_CueCollection::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const
{
    const evc_CueCollection* otherL = nullptr;
    const int32 nL = pairCount( cueA, otherL );
    if( nL == 0 )
    {
        // The vector is set here too, so that the caller does not go on with the value it held
        // before the call.
        vecA = ets_Float2DVec( 0.0f, 0.0f );
        return 0.0f;
    }
    float sumL = 0.0f;
    ets_Float2DVec vecSumL( 0.0f, 0.0f );
    for( int32 iL = 0; iL < nL; ++iL )
    {
        // Each pair writes into its own vector, and vecA is assigned only after the loop, so a
        // pair that raises leaves vecA as it was.
        ets_Float2DVec vecL;
        sumL += cue( iL ).disp( otherL != nullptr ? otherL->cue( iL ) : cueA, vecL );
        vecSumL += vecL;
    }
    // The reciprocal is formed in double and rounded to float once, then multiplied in. This can
    // differ in the last bit from dividing each component by n, as the similarity is.
    vecSumL *= float( 1.0 / nL );
    vecA = vecSumL;
    return sumL / float( nL );
}

ebs_ObjectPtr evc_CueCollection::trafo( int32 precisionA ) const
{
    // An empty collection is answered before cue( 0 ), which raises for an index out of range.
    if( size() == 0 ) return ebs_ObjectPtr();
    return cue( 0 ).trafo( precisionA );
}

void evc_CueCollection::dispArr( const evc_CueCollection& cueA, ets_Float2DVecArr& vecsA, ebs_FloatArr& simsA ) const
{
    const int32 nL = size();
    // Unlike pairCount(), which cuts to the shorter side, this needs a partner for each element of
    // *this; surplus cues in cueA are ignored. The test precedes the resizing, so a refusal leaves
    // both outputs alone.
    if( cueA.size() < nL )
        throw ert_Error( "void evc_CueCollection::dispArr( const evc_CueCollection& cueA, ets_Float2DVecArr& vecsA, "
                         "ebs_FloatArr& simsA ) const:\ncueA holds %i cues, fewer than the %i of *this",
                         cueA.size(), nL );
    vecsA.size( nL );
    simsA.size( nL );
    for( int32 iL = 0; iL < nL; ++iL )
        simsA[ iL ] = cue( iL ).disp( cueA.cue( iL ), vecsA[ iL ] );
}

// ---------------------------------------------------------------- evc_CueImage

namespace
{

// A collection shorter than the cluster would be read past its end.
void checkCollection( const ege_Cluster2D& clusterA, const evc_CueCollection& cuesA, const char* signatureA )
{
    // A longer collection passes, and its surplus cues are not used. The signature is passed in so
    // that the message names the overload that was called. Callers run this before they resize
    // their outputs.
    if( cuesA.size() < clusterA.size() )
        throw ert_Error( "%s:\nthe collection holds %i cues for %i cluster points", signatureA, cuesA.size(),
                         clusterA.size() );
}

} // namespace

bool evc_CueImage::acceptsCueClass( const ebs_ClassId& classIdA ) const
{
    return classIdA.isA( evc_Cue::staticClassId() );
}

const ebs_ClassId& evc_CueImage::collectionClass() const
{
    return ebs_classRow( evc_ID_CUE_ARR );
}

int32 evc_CueImage::cacheVeto( const ebs_Object&, int32 ) const
{
    return 0;
}

evc_CueCollection& evc_CueImage::extractCues( const ege_Cluster2D& clusterA, evc_CueCollection& outCueCollectionA ) const
{
    // The cast also admits classes derived from evc_CueArr; for other collections it gives null
    // and nothing is extracted.
    evc_CueArr* arrL = ebs_cast< evc_CueArr >( &outCueCollectionA );
    if( arrL == nullptr )
        throw ert_Error( "virtual evc_CueCollection& extractCues( const ege_Cluster2D& clusterA, evc_CueCollection& "
                         "outCueCollectionA ) const: cannot store extracted cues into '%s'",
                         outCueCollectionA.classId().name() );
    // Filled aside, so that a failure leaves the array as it was; the class
    // is taken before the next cue request overwrites the cue.
    evc_CueArr cuesL;
    const int32 nL = clusterA.size();
    // An empty cluster requests no cue and has no class to take, so the target ends up as an empty
    // array.
    if( nL > 0 )
    {
        const ebs_ClassId classL = cue( clusterA[ 0 ].xE, clusterA[ 0 ].yE ).classId();
        cuesL.create( nL, classL );
        // Going through ebs_Object& calls the virtual assignment of the element's own class, where
        // evc_Cue's own assignment is protected. The first point is requested twice, once for its
        // class and once for its value, so 3 points cost 4 requests.
        for( int32 iL = 0; iL < nL; ++iL )
            static_cast< ebs_Object& >( cuesL.cue( iL ) ) = cue( clusterA[ iL ].xE, clusterA[ iL ].yE );
    }
    *arrL = cuesL;
    return outCueCollectionA;
}

float evc_CueImage::sim( float xA, float yA, const evc_Cue& cueA ) const
{
    // The cue at the point is the left operand, so its class decides how the two are compared.
    return cue( xA, yA ).sim( cueA );
}

float evc_CueImage::sim( const evc_Cue& cueA, float xA, float yA ) const
{
    // Here cueA's class decides. Since cue( x, y ) ends the validity of the cue returned before
    // it, cueA must not be a cue still held from this image.
    return cueA.sim( cue( xA, yA ) );
}

float evc_CueImage::disp( float xA, float yA, const evc_Cue& cueA, ets_Float2DVec& vecA ) const
{
    return cue( xA, yA ).disp( cueA, vecA );
}

float evc_CueImage::disp( const evc_Cue& cueA, float xA, float yA, ets_Float2DVec& vecA ) const
{
    return cueA.disp( cue( xA, yA ), vecA );
}

void evc_CueImage::simArr( const ege_Cluster2D& clusterA, const evc_CueCollection& cuesA, ebs_FloatArr& simsA ) const
{
    // The length is tested while simsA still has its old size and contents.
    checkCollection( clusterA, cuesA,
                     "void evc_CueImage::simArr( const ege_Cluster2D& clusterA, const evc_CueCollection& cuesA, "
                     "ebs_FloatArr& simsA ) const" );
    const int32 nL = clusterA.size();
    simsA.size( nL );
    // Each pair goes through the virtual point form of sim(), so an image that overrides that form
    // changes this loop as well. A pair that raises leaves simsA resized and filled only up to
    // that point.
    for( int32 iL = 0; iL < nL; ++iL )
        simsA[ iL ] = sim( clusterA[ iL ].xE, clusterA[ iL ].yE, cuesA.cue( iL ) );
}

void evc_CueImage::simArr( const evc_CueCollection& cuesA, const ege_Cluster2D& clusterA, ebs_FloatArr& simsA ) const
{
    checkCollection( clusterA, cuesA,
                     "void evc_CueImage::simArr( const evc_CueCollection& cuesA, const ege_Cluster2D& clusterA, "
                     "ebs_FloatArr& simsA ) const" );
    const int32 nL = clusterA.size();
    simsA.size( nL );
    // The collection cue is now on the left, so for a similarity that is not symmetric the values
    // can differ from those of the other overload.
    for( int32 iL = 0; iL < nL; ++iL )
        simsA[ iL ] = sim( cuesA.cue( iL ), clusterA[ iL ].xE, clusterA[ iL ].yE );
}

void evc_CueImage::dispArr( const ege_Cluster2D& clusterA, const evc_CueCollection& cuesA, ebs_FloatArr& simsA,
                            ets_Float2DVecArr& vecsA ) const
{
    checkCollection( clusterA, cuesA,
                     "void evc_CueImage::dispArr( const ege_Cluster2D& clusterA, const evc_CueCollection& cuesA, "
                     "ebs_FloatArr& simsA, ets_Float2DVecArr& vecsA ) const" );
    const int32 nL = clusterA.size();
    simsA.size( nL );
    // The vectors must exist before the loop, because each disp() call writes straight into its
    // own slot vecsA[ i ].
    vecsA.size( nL );
    for( int32 iL = 0; iL < nL; ++iL )
        simsA[ iL ] = disp( clusterA[ iL ].xE, clusterA[ iL ].yE, cuesA.cue( iL ), vecsA[ iL ] );
}

void evc_CueImage::dispArr( const evc_CueCollection& cuesA, const ege_Cluster2D& clusterA, ebs_FloatArr& simsA,
                            ets_Float2DVecArr& vecsA ) const
{
    checkCollection( clusterA, cuesA,
                     "void evc_CueImage::dispArr( const evc_CueCollection& cuesA, const ege_Cluster2D& clusterA, "
                     "ebs_FloatArr& simsA, ets_Float2DVecArr& vecsA ) const" );
    const int32 nL = clusterA.size();
    simsA.size( nL );
    vecsA.size( nL );
    // With the operands swapped, each vector is the displacement of the collection cue relative to
    // the image's cue, the reverse of the overload above.
    for( int32 iL = 0; iL < nL; ++iL )
        simsA[ iL ] = disp( cuesA.cue( iL ), clusterA[ iL ].xE, clusterA[ iL ].yE, vecsA[ iL ] );
}
