#include "Graphics/Graphics.h"

egr_GraphicsPtr& egr_GraphicsPtr::operator=( const ebs_ObjectPtr& objectPtrA )
{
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
    assign( graphicsL );
    return *this;
}
