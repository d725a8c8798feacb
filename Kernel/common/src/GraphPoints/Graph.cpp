/*
 * Supplies the fallbacks of a graph: assignment shares the attachment, free and the coordinate
 * forms of paint throw, and the vector and rectangle forms unpack their argument and call the
 * coordinate forms virtually, so a class that overrides those serves both.
 */
#include "GraphPoints/Graph.h"

#include "Graphics/Graphics.h"

ebs_Object& egp_Graph::operator=( const ebs_Object& objectA )
{
    const egp_Graph* graphL = ebs_cast< egp_Graph >( &objectA );
    if( graphL == nullptr ) conversionError( assignSignature, objectA );
    shareAttachment( *graphL );
    return *this;
}

egp_Graph& egp_Graph::operator=( const egp_Graph& graphA )
{
    // The cast picks the virtual overload, so the target's own class does the assignment; without
    // it this function would call itself without end.
    operator=( static_cast< const ebs_Object& >( graphA ) );
    return *this;
}

void egp_Graph::free()
{
    throw ert_NotImplementedError( "void egp_Graph::free(): not implemented" );
}

void egp_Graph::paint( const egr_Graphics&, int32, int32 ) const
{
    throw ert_Error( "egp_Graph::paint( const egr_Graphics&, int32, int32 ): '%s' cannot be displayed", classId().name() );
}

void egp_Graph::paint( const egr_Graphics& graphicsA, const ets_Int2DVec& offsetA ) const
{
    paint( graphicsA, offsetA.xE, offsetA.yE );
}

void egp_Graph::paint( const egr_Graphics&, int32, int32, int32, int32 ) const
{
    throw ert_Error( "egp_Graph::paint( const egr_Graphics&, int32, int32, int32, int32 ): '%s' cannot be displayed",
                     classId().name() );
}

void egp_Graph::paint( const egr_Graphics& graphicsA, const ets_IntRect& boxA ) const
{
    paint( graphicsA, boxA.vecMinE.xE, boxA.vecMinE.yE, boxA.width(), boxA.height() );
}
