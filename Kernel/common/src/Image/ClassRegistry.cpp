// The image library's class table, create function and initialisation.

#include "Image/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "Graphics/ClassRegistry.h"
#include "Image/BackgrSuppr.h"
#include "Image/ByteImage.h"
#include "Image/ComplexImage.h"
#include "Image/FloatImage.h"
#include "Image/ImageInfo.h"
#include "Image/ImageTrafo.h"
#include "Image/IntImage.h"
#include "Image/PyramidalImage.h"
#include "Image/RGBByteImage.h"
#include "Image/SegmLCByteImage.h"
#include "Image/Sep2DConvolution.h"
#include "Image/StereoImage.h"
#include "Image/UVByteImage.h"
#include "Tensor/ClassRegistry.h"

namespace
{

EBS_CHECK_CLASS_ORDER( EIM_CLASSES );

constinit ebs_ClassId classTableS[] = { EIM_CLASSES( EBS_CLASS_ROW ) };
constexpr ebs_ObjectMaker makerTableS[] = { EIM_CLASSES( EBS_CLASS_MAKER ) };

constinit ebs_Once imageInitS;

} // namespace

const ebs_ClassId& ebs_classRow( eim_ClassNumber numberA )
{
    return ebs_tableRow( classTableS, numberA );
}

ebs_Object* eim_create( uint32 classIdA )
{
    return ebs_createFromTable( classIdA, classTableS, makerTableS, eim_CLASS_COUNT,
                                "ebs_Object* eim_create( uint32 classIdA )" );
}

void eim_init()
{
    imageInitS.run( [] {
        ets_init();
        egr_init();
        ebs_registerLib( 4, classTableS, eim_CLASS_COUNT, eim_create );
    } );
}
