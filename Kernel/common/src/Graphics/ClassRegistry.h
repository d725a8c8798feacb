#ifndef EGR_CLASS_REGISTRY_H
#define EGR_CLASS_REGISTRY_H

#include "Basic/ClassRegistry.h"

// The bitmap library's classes (branch 0, library 2); only egr_BitmapObj is
// created by id. Rows 4, 6 and 8 are reserved: their ids stay taken
// and nothing is created for them.
#define EGR_CLASSES( X ) \
    X(  0, egr_ID_NO_CLASS, "egr_NoClass", "egr_NoClass", ebs_NotCreatable ) \
    X(  1, egr_ID_BITMAP, "egr_Bitmap", "egr_NoClass", ebs_NotCreatable ) \
    X(  2, egr_ID_BMP, "egr_Bmp", "egr_NoClass", ebs_NotCreatable ) \
    X(  3, egr_ID_TIFF, "egr_Tiff", "egr_NoClass", ebs_NotCreatable ) \
    X(  4, egr_ID_RESERVED_4, "egr_Reserved4", "egr_NoClass", ebs_NotCreatable ) \
    X(  5, egr_ID_GRAPHICS, "egr_Graphics", "ebs_Object", ebs_NotCreatable ) \
    X(  6, egr_ID_RESERVED_6, "egr_Reserved6", "egr_NoClass", ebs_NotCreatable ) \
    X(  7, egr_ID_PGM, "egr_Pgm", "egr_NoClass", ebs_NotCreatable ) \
    X(  8, egr_ID_RESERVED_8, "egr_Reserved8", "egr_NoClass", ebs_NotCreatable ) \
    X(  9, egr_ID_PPM, "egr_Ppm", "egr_NoClass", ebs_NotCreatable ) \
    X( 10, egr_ID_BITMAP_OBJ, "egr_BitmapObj", "ebs_Object", egr_BitmapObj )

EBS_DECLARE_CLASS_TABLE( EGR_CLASSES, egr_ClassNumber, 0, 2, egr_create, egr_CLASS_COUNT );

// Bitmap library initialisation, once per process and safe to call from
// several threads at once: the libraries it builds on, then its own
// registration.
void egr_init();

#endif
