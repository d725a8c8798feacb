/*
 * Rebinds a painting-target pointer from a general object pointer by checked cast, and gives
 * optional target operations defaults of zero size and no drawing.
 */
#include "Graphics/Graphics.h"

egr_GraphicsPtr& egr_GraphicsPtr::operator=( const ebs_ObjectPtr& objectPtrA )
{
    // Null must leave here, since the error message below dereferences the source.
    if( objectPtrA.isNull() )
    {
        release();
        return *this;
    }
    egr_Graphics* graphicsL = ebs_cast< egr_Graphics >( objectPtrA.ptr() );
    if( graphicsL == nullptr )
        throw ert_Error( "egr_GraphicsPtr& egr_GraphicsPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot convert "
                         "class '%s*' to '%s*'",
                         objectPtrA->classId().name(), egr_Graphics::staticClassId().name() );
    // Reached only after a successful cast, so a throw keeps the old target.
    assign( graphicsL );
    return *this;
}

int32 egr_Graphics::width() const
{
    return 0;
}

int32 egr_Graphics::height() const
{
    return 0;
}

void egr_Graphics::drawLine( int32, int32, int32, int32 ) const
{
}

void egr_Graphics::drawRect( int32, int32, int32, int32 ) const
{
}
