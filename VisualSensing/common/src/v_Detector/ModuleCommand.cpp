/*
 * Checks the corner order of a region block before building a rectangle from it, and picks the
 * image a module works on.
 */
#include "v_Detector/ModuleCommand.h"

#include "Basic/Error.h"

ets_IntRect vde_regionArgument( const void* argPtrA, const char* signatureA )
{
    const int32 xMinL = vde_argument< int32 >( argPtrA, 0 ), yMinL = vde_argument< int32 >( argPtrA, 1 );
    const int32 xMaxL = vde_argument< int32 >( argPtrA, 2 ), yMaxL = vde_argument< int32 >( argPtrA, 3 );
    // Equal corners pass: (5, 5, 5, 9) gives a rectangle, while (6, 5, 5, 9) throws.
    if( xMinL > xMaxL || yMinL > yMaxL )
        throw ert_Error( "%s:\nInvalid scan region: xMin = %i, yMin = %i, xMax = %i, yMax = %i", signatureA, xMinL, yMinL,
                         xMaxL, yMaxL );
    return ets_IntRect( xMinL, yMinL, xMaxL, yMaxL );
}

const eim_Image& vde_moduleFrame( const epi_CommonDCR& dcrA, const ebs_ObjectSet& privateA, bool passColourA,
                                  eim_SegmLCByteImage& joinA )
{
    if( passColourA && privateA.containsId( int32( epi_MAIN_UV_IMAGE ) ) )
    {
        joinA.imagePtr( privateA.objectRef( int32( epi_MAIN_BYTE_IMAGE ) ).ptr(),
                        privateA.objectRef( int32( epi_MAIN_UV_IMAGE ) ).ptr() );
        // The result is the caller's joinA itself, so joinA must outlive its use.
        return joinA;
    }
    return dcrA.image( epi_MAIN_BYTE_IMAGE );
}
