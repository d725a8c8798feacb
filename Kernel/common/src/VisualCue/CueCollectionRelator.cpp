/*
 * Scores one cue against a whole collection by calling that cue's own sim once per entry and
 * storing the results under the same index. An evc_CueCollection is taken as it is, while an
 * ebs_ObjectCollection may hold objects of other classes and is checked in full first. The
 * displacement relator works on a single pair and turns a call of disp into a plain similarity.
 */
#include "VisualCue/CueCollectionRelator.h"

#include "Basic/ObjectCollection.h"
#include "Tensor/Points.h"

// ================================================================ evc_CueCollectionRelator

ebs_FloatArr& evc_CueCollectionRelator::simArr( const evc_Cue& cueA, const evc_CueCollection& collectionA,
                                                ebs_FloatArr& simsA ) const
{
    // The array is sized before the loop because the entries are written by index; an empty
    // collection skips the loop.
    const int32 nL = collectionA.size();
    simsA.size( nL );
    for( int32 iL = 0; iL < nL; ++iL ) simsA[ iL ] = cueA.sim( collectionA.cue( iL ) );
    return simsA;
}

ebs_FloatArr& evc_CueCollectionRelator::simArr( const evc_Cue& cueA, const evc_CueCollection& collectionA,
                                                ebs_FloatArr& simsA, int32 ) const
{
    // This call is virtual, so a derived class that overrides the three-argument form changes this
    // one too.
    return simArr( cueA, collectionA, simsA );
}

ebs_FloatArr& evc_CueCollectionRelator::simArrIgnoreId()
{
    throw ert_NotImplementedError( "ebs_FloatArr& evc_CueCollectionRelator::simArrIgnoreId(): not available in %s",
                                   classId().name() );
}

ebs_FloatArr& evc_CueCollectionRelator::simArrIgnoreId( int32 )
{
    return simArrIgnoreId();
}

// ================================================================ evc_DispSimRelator

float evc_DispSimRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const
{
    // disp needs a vector to write the displacement to; only its return value is passed on.
    ets_Float2DVec vecL;
    return cue1A.disp( cue2A, vecL );
}

// ================================================================ evc_ArrRelator

namespace
{

constexpr int32 arrRelatorVersion = 100;

} // namespace

bool evc_ArrRelator::operator==( const ebs_Object& objectA ) const
{
    return objectA.isA( staticClassId() );
}

esm_OutStream& evc_ArrRelator::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), arrRelatorVersion );
    return outA;
}

esm_InStream& evc_ArrRelator::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), arrRelatorVersion );
    return inA;
}

ebs_FloatArr& evc_ArrRelator::simArr( const evc_Cue& cueA, const ebs_ObjectCollection& collectionA,
                                      ebs_FloatArr& simsA ) const
{
    const int32 nL = collectionA.size();
    // The check runs over the whole collection before simsA is resized. With three objects of
    // which the last is no cue, the error names object 2 and no similarity has been computed.
    for( int32 iL = 0; iL < nL; ++iL )
        if( ebs_cast< evc_Cue >( &collectionA.object( iL ) ) == nullptr )
            throw ert_Error( "%s:\nobject %i of the collection is a '%s', not a cue",
                             "ebs_FloatArr& evc_ArrRelator::simArr( const evc_Cue& cueA, const ebs_ObjectCollection& "
                             "collectionA, ebs_FloatArr& simsA ) const",
                             iL, collectionA.object( iL ).classId().name() );
    simsA.size( nL );
    // The static cast relies on the loop above having tested every object.
    for( int32 iL = 0; iL < nL; ++iL )
        simsA[ iL ] = cueA.sim( static_cast< const evc_Cue& >( collectionA.object( iL ) ) );
    return simsA;
}
