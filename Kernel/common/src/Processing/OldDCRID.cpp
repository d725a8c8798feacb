/*
 * Translates the item ids of old carriers into current ones through a single constant table. Every
 * lookup is a linear search by value, and a row whose current id is 0 has a name but no
 * conversion. The single-id functions either raise or answer a yes/no question, and the set
 * conversion combines them to offer both ways of failing. It changes its output only once every
 * item has been converted.
 */
#include "Processing/OldDCRID.h"

namespace
{

// One row of the table: the stored number, its name for messages and the id it turns into.
struct OldId
{
    int32 value;
    const char* name;
    // 0: no current id.
    uint32 current;
};

// Old values are unique, but current ids are not: 256 and 257 both become 45057. Zero can mark a
// missing conversion because even epi_OLD_UNUSED, whose old value is 0, maps to a nonzero id,
// 45056.
constexpr OldId oldIdsS[] = {
    { epi_OLD_UNUSED, "epi_OLD_UNUSED", epi_UNUSED },
    { epi_OLD_MAIN_IMAGE, "epi_OLD_MAIN_IMAGE", epi_MAIN_BYTE_IMAGE },
    { epi_OLD_MAIN_BYTE_IMAGE, "epi_OLD_MAIN_BYTE_IMAGE", epi_MAIN_BYTE_IMAGE },
    { epi_OLD_BEGIN_REGULAR_IO_DATA, "epi_OLD_BEGIN_REGULAR_IO_DATA", 0 },
    { epi_OLD_MAIN_ROI_MAP, "epi_OLD_MAIN_ROI_MAP", epi_MAIN_ROI_MAP },
    { epi_OLD_AUDIO_BUFFER, "epi_OLD_AUDIO_BUFFER", epi_AUDIO_BUFFER },
    { epi_OLD_MAIN_SPATIAL_GRAPH, "epi_OLD_MAIN_SPATIAL_GRAPH", epi_MAIN_SPATIAL_GRAPH },
    { epi_OLD_MAIN_PLAIN_GRAPH, "epi_OLD_MAIN_PLAIN_GRAPH", epi_MAIN_PLAIN_GRAPH },
    { epi_OLD_MAIN_IMAGE_INFO, "epi_OLD_MAIN_IMAGE_INFO", epi_MAIN_IMAGE_INFO },
    { epi_OLD_MAIN_POI_CLUSTER, "epi_OLD_MAIN_POI_CLUSTER", epi_MAIN_POI_CLUSTER },
    { epi_OLD_USER_DATA, "epi_OLD_USER_DATA", epi_USER_DATA },
    { epi_OLD_USER1, "epi_OLD_USER1", epi_USER1 },
    { epi_OLD_USER2, "epi_OLD_USER2", epi_USER2 },
    { epi_OLD_USER3, "epi_OLD_USER3", epi_USER3 },
    { epi_OLD_MAIN_CUE, "epi_OLD_MAIN_CUE", epi_MAIN_CUE },
    { epi_OLD_END_REGULAR_IO_DATA, "epi_OLD_END_REGULAR_IO_DATA", 0 },
    { epi_OLD_MAIN_LEFT_BYTE_IMAGE, "epi_OLD_MAIN_LEFT_BYTE_IMAGE", 0 },
    { epi_OLD_MAIN_RIGHT_BYTE_IMAGE, "epi_OLD_MAIN_RIGHT_BYTE_IMAGE", 0 },
    { epi_OLD_TEMP_IMAGE, "epi_OLD_TEMP_IMAGE", epi_TEMP_IMAGE },
    { epi_OLD_ALPHA_MASK, "epi_OLD_ALPHA_MASK", epi_ALPHA_MASK },
    { epi_OLD_SEGM_IMAGE, "epi_OLD_SEGM_IMAGE", epi_SEGM_IMAGE },
    { epi_OLD_TEMP_IMAGE_INFO, "epi_OLD_TEMP_IMAGE_INFO", epi_TEMP_IMAGE_INFO },
    { epi_OLD_IMAGE_TRAFO_OBJ_LIST, "epi_OLD_IMAGE_TRAFO_OBJ_LIST", epi_IMAGE_TRAFO_OBJ_LIST },
    { epi_OLD_IMAGE_TRAFO_DCR_OBJ_LIST, "epi_OLD_IMAGE_TRAFO_DCR_OBJ_LIST", epi_IMAGE_TRAFO_DCR_OBJ_LIST },
    { epi_OLD_SPATIAL_GRAPH_OBJ_LIST, "epi_OLD_SPATIAL_GRAPH_OBJ_LIST", epi_SPATIAL_GRAPH_OBJ_LIST },
    { epi_OLD_TEMP_SPATIAL_GRAPH, "epi_OLD_TEMP_SPATIAL_GRAPH", epi_TEMP_SPATIAL_GRAPH },
    { epi_OLD_AUX1_PLAIN_GRAPH, "epi_OLD_AUX1_PLAIN_GRAPH", epi_AUX1_PLAIN_GRAPH },
    { epi_OLD_AUX2_PLAIN_GRAPH, "epi_OLD_AUX2_PLAIN_GRAPH", epi_AUX2_PLAIN_GRAPH },
    { epi_OLD_AUX1_SPATIAL_GRAPH, "epi_OLD_AUX1_SPATIAL_GRAPH", epi_AUX1_SPATIAL_GRAPH },
    { epi_OLD_AUX2_SPATIAL_GRAPH, "epi_OLD_AUX2_SPATIAL_GRAPH", epi_AUX2_SPATIAL_GRAPH },
    { epi_OLD_MAIN_JET_ARR, "epi_OLD_MAIN_JET_ARR", epi_MAIN_JET_ARR },
    { epi_OLD_MAIN_COM_RESULT, "epi_OLD_MAIN_COM_RESULT", epi_MAIN_COM_RESULT },
    { epi_OLD_MODALITY_LIST, "epi_OLD_MODALITY_LIST", epi_MODALITY_LIST },
    { epi_OLD_MAIN_ROI, "epi_OLD_MAIN_ROI", epi_MAIN_ROI },
    { epi_OLD_TEMP_POI_CLUSTER, "epi_OLD_TEMP_POI_CLUSTER", epi_TEMP_POI_CLUSTER },
    { epi_OLD_MAIN_CONF_ARR, "epi_OLD_MAIN_CONF_ARR", epi_MAIN_CONF_ARR },
    { epi_OLD_TEMP_CONF_ARR, "epi_OLD_TEMP_CONF_ARR", epi_TEMP_CONF_ARR },
    { epi_OLD_MAIN_SIZE_ARR, "epi_OLD_MAIN_SIZE_ARR", epi_MAIN_SIZE_ARR },
    { epi_OLD_TEMP_SIZE_ARR, "epi_OLD_TEMP_SIZE_ARR", epi_TEMP_SIZE_ARR },
    { epi_OLD_MAIN_IMAGE_TRAFO_DCR, "epi_OLD_MAIN_IMAGE_TRAFO_DCR", epi_MAIN_IMAGE_TRAFO_DCR },
    { epi_OLD_TEMP_ALT, "epi_OLD_TEMP_ALT", epi_TEMP_ALT },
};

// Takes a plain int32 because stored data may hold numbers outside the enum. The result points
// into the constant table and is null for an unknown value, so callers must test it or know that
// the value exists.
const OldId* find( int32 valueA )
{
    for( const OldId& idL : oldIdsS )
        if( idL.value == valueA ) return &idL;
    return nullptr;
}

} // namespace

const char* epi_name( epi_OldDCRID oldDcrIdA )
{
    if( const OldId* idL = find( oldDcrIdA ) ) return idL->name;
    // The value is printed as unsigned, so an id of -1 appears as 4294967295.
    throw ert_Error( "const char* epi_name( epi_OldDCRID oldDcrIdA ): unhandled type value '%lu'",
                     static_cast< unsigned long >( uint32( oldDcrIdA ) ) );
}

epi_DCRID epi_dcrId( epi_OldDCRID idA )
{
    // Called first because it raises for an unknown value, which guarantees that find below does
    // not return null. So 257 gives 45057, 258 has a name but raises the conversion error, and 259
    // already raises here.
    const char* nameL = epi_name( idA );
    const OldId* idL = find( idA );
    if( idL->current == 0 )
        throw ert_Error( "epi_DCRID epi_dcrId( epi_OldDCRID idA ): cannot convert old dcr id value '%i' '%s'", int32( idA ),
                         nameL );
    return epi_DCRID( idL->current );
}

bool epi_hasDcrId( int32 idA )
{
    const OldId* idL = find( idA );
    return idL != nullptr && idL->current != 0;
}

bool epi_rekeyOldItems( const ebs_ObjectSet& oldA, ebs_ObjectSet& outA, bool raiseA )
{
    // Collected in a local set so that outA stays untouched when a later id fails; it also lets
    // oldA and outA be the same object. An empty set converts to an empty set and returns true.
    ebs_ObjectSet rekeyedL;
    for( int32 iL = 0; iL < oldA.count(); ++iL )
    {
        const int32 oldL = oldA.idArr()[ iL ];
        // With raiseA set this test is skipped, and epi_dcrId on the next line raises the message
        // for the offending id.
        if( !raiseA && !epi_hasDcrId( oldL ) ) return false;
        rekeyedL.set( int32( epi_dcrId( epi_OldDCRID( oldL ) ) ) ).ptr() = oldA[ iL ].ptr();
    }
    outA = rekeyedL;
    return true;
}
