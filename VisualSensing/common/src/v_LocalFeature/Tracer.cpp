/*
 * Supplies fallbacks for the optional tracer operations: queries and setters end in one throwing
 * helper, while tiling and shared-data hooks do nothing.
 */
#include "v_LocalFeature/Tracer.h"

void vlf_Tracer::unavailable( const char* signatureA ) const
{
    throw ert_Error( "%s:\nFunction is not available in %s\n", signatureA, classId().name() );
}

void vlf_Tracer::getRefGraph( egp_SpatialGraph& ) const
{
    unavailable( "void vlf_Tracer::getRefGraph( egp_SpatialGraph& graphA ) const" );
}

void vlf_Tracer::getSpecs( vlf_Specs& ) const
{
    unavailable( "void vlf_Tracer::getSpecs( vlf_Specs& specsA ) const" );
}

// Needs no return statement because unavailable is [[noreturn]]; were it ever to return, this
// value would be undefined.
vlf_PatchSize vlf_Tracer::sampleSize() const
{
    unavailable( "vlf_PatchSize vlf_Tracer::sampleSize() const" );
}

void vlf_Tracer::specs( const vlf_Specs& )
{
    unavailable( "void vlf_Tracer::specs( const vlf_Specs& specsA )" );
}

void vlf_Tracer::refGraph( const egp_SpatialGraph& )
{
    unavailable( "void vlf_Tracer::refGraph( const egp_SpatialGraph& graphA )" );
}

void vlf_Tracer::initTiling( const eim_ByteImage&, int32, int32, int32, int32, int32, int32, int32, const ets_IntRectArr& )
{
}

// Must not throw: the revisor calls this on each tracer it holds without asking whether it uses
// shared data.
void vlf_Tracer::attachSharedData( const ebs_Object& )
{
}

void vlf_Tracer::detachSharedData( const ebs_Object& )
{
}
