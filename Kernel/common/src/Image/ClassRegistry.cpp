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

EBS_DEFINE_CLASS_TABLE( EIM_CLASSES, eim_ClassNumber, eim_create, eim_CLASS_COUNT );

namespace
{

// Constant initialisation makes the flag ready before any dynamic initialiser runs, so eim_init
// may be called from one.
constinit ebs_Once imageInitS;

} // namespace

void eim_init()
{
    imageInitS.run( [] {
        // The libraries that this one builds on come first, so that their set-up is complete when
        // the image classes are registered. Later calls of eim_init skip the whole block.
        ets_init();
        egr_init();
        registerClassTable( ebs_registerLib );
    } );
}
