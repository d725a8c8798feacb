#ifndef EPI_OLD_DCRID_H
#define EPI_OLD_DCRID_H

#include "Processing/CommonDCR.h"

// The item ids of carriers stored by older versions, which lack the
// current-format status bit 0x01000000. The comment gives the current id
// each one converts to; the values without one cannot be converted.
enum epi_OldDCRID : int32
{
    epi_OLD_UNUSED = 0, // 45056
    epi_OLD_MAIN_IMAGE = 256, // 45057
    epi_OLD_MAIN_BYTE_IMAGE = 257, // 45057
    epi_OLD_BEGIN_REGULAR_IO_DATA = 258, // none
    epi_OLD_MAIN_ROI_MAP = 261, // 45060
    epi_OLD_AUDIO_BUFFER = 262, // 45069
    epi_OLD_MAIN_SPATIAL_GRAPH = 1024, // 45061
    epi_OLD_MAIN_PLAIN_GRAPH = 1026, // 45062
    epi_OLD_MAIN_IMAGE_INFO = 2816, // 45059
    epi_OLD_MAIN_POI_CLUSTER = 6658, // 45063
    epi_OLD_USER_DATA = 6666, // 45064
    epi_OLD_USER1 = 6667, // 45065
    epi_OLD_USER2 = 6668, // 45066
    epi_OLD_USER3 = 6669, // 45067
    epi_OLD_MAIN_CUE = 6670, // 45068
    epi_OLD_END_REGULAR_IO_DATA = 6671, // none
    epi_OLD_MAIN_LEFT_BYTE_IMAGE = 6672, // none
    epi_OLD_MAIN_RIGHT_BYTE_IMAGE = 6673, // none
    epi_OLD_TEMP_IMAGE = 6674, // 45569, and so on one by one up to
    epi_OLD_ALPHA_MASK,
    epi_OLD_SEGM_IMAGE,
    epi_OLD_TEMP_IMAGE_INFO,
    epi_OLD_IMAGE_TRAFO_OBJ_LIST,
    epi_OLD_IMAGE_TRAFO_DCR_OBJ_LIST,
    epi_OLD_SPATIAL_GRAPH_OBJ_LIST,
    epi_OLD_TEMP_SPATIAL_GRAPH,
    epi_OLD_AUX1_PLAIN_GRAPH,
    epi_OLD_AUX2_PLAIN_GRAPH,
    epi_OLD_AUX1_SPATIAL_GRAPH,
    epi_OLD_AUX2_SPATIAL_GRAPH,
    epi_OLD_MAIN_JET_ARR,
    epi_OLD_MAIN_COM_RESULT,
    epi_OLD_MODALITY_LIST,
    epi_OLD_MAIN_ROI,
    epi_OLD_TEMP_POI_CLUSTER,
    epi_OLD_MAIN_CONF_ARR,
    epi_OLD_TEMP_CONF_ARR,
    epi_OLD_MAIN_SIZE_ARR,
    epi_OLD_TEMP_SIZE_ARR,
    epi_OLD_MAIN_IMAGE_TRAFO_DCR,
    epi_OLD_TEMP_ALT, // 6696: 45591
};

// The old id's name ("epi_OLD_MAIN_BYTE_IMAGE" ...); any other value raises
// ert_Error "const char* epi_name( epi_OldDCRID oldDcrIdA ): unhandled type
// value '<value>'".
const char* epi_name( epi_OldDCRID oldDcrIdA );

// The current id of an old id. A value without one raises "epi_DCRID
// epi_dcrId( epi_OldDCRID idA ): cannot convert old dcr id value '<value>'
// '<name>'"; a value without a name raises the name's message instead.
epi_DCRID epi_dcrId( epi_OldDCRID idA );

// Whether the value is an old id with a current id (nothing raises).
bool epi_hasDcrId( int32 idA );

// The items of an old carrier under their current ids, the same objects:
// true when every id converts; false, and outA left as it was, when one does
// not (raiseA makes that raise epi_dcrId's message instead).
bool epi_rekeyOldItems( const ebs_ObjectSet& oldA, ebs_ObjectSet& outA, bool raiseA );

#endif
