#ifndef VTK_DCR_ITEMS_H
#define VTK_DCR_ITEMS_H

#include "Basic/ObjectSet.h"
#include "Basic/TypedArr.h"
#include "Processing/CommonDCR.h"
#include "Tensor/FloatVec.h"
#include "VisualCue/ClassRegistry.h"

// Helpers of the exported carrier's methods.

// The object under the id as a T, or null (absent, empty or of another
// class).
template< class T >
const T* vtk_item( const epi_CommonDCR& carrierA, uint32 idA )
{
    const ebs_ObjectSet& setL = carrierA.items();
    const int32 positionL = setL.position( int32( idA ) );
    if( positionL == setL.count() ) return nullptr;
    return ebs_cast< T >( setL[ positionL ].objectPtr() );
}

// The values of an item that holds floats: a float array (or a vector
// derived from one) as it is, any other vector as the float vector it
// converts to; other objects raise the vector's "cannot convert class".
inline ebs_FloatArr vtk_floatValues( const ebs_Object& itemA )
{
    if( const ebs_FloatArr* arrL = ebs_cast< ebs_FloatArr >( &itemA ) ) return *arrL;
    const ets_FloatVec vecL( itemA );
    return vecL;
}

// Raises for the pre-template item of a carrier, which no class of the
// system can be: an item of another class (or none) through
// unusableA( its class name ), one of a class derived from the
// pre-template's with the lack of an implementation.
template< class F >
[[noreturn]] void vtk_refusePreTemplate( const epi_CommonDCR& carrierA, const char* signatureA, F unusableA )
{
    const ebs_Object* itemL = vtk_item< ebs_Object >( carrierA, epi_PRE_CUE );
    if( itemL == nullptr || !itemL->isA( ebs_classRow( evc_ID_PRE_CUE ) ) )
        unusableA( itemL != nullptr ? itemL->classId().name() : "NULL" );
    throw ert_NotImplementedError( "%s:\nno pre-template class is implemented", signatureA );
}

// Writes a value where the caller's pointer is not null.
template< class T, class V >
void vtk_put( T* targetA, V valueA )
{
    if( targetA != nullptr ) *targetA = T( valueA );
}

#endif
