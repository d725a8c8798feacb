/*
 * Shifts complex pixels in place, part by part.
 */
#include "Image/ComplexImage.h"

eim_Image& eim_ComplexImage::operator+=( const ebs_Complex& valueA )
{
    // valueA is reread for each pixel, so it must not refer into this image.
    for( ebs_Complex& pL : *this )
    {
        pL.reE += valueA.reE;
        pL.imE += valueA.imE;
    }
    return *this;
}
