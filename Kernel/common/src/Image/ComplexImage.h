#ifndef EIM_COMPLEX_IMAGE_H
#define EIM_COMPLEX_IMAGE_H

#include "Image/PixelImage.h"

// The image of complex pixels (float re and im), the carrier of filter
// responses. Real pixels become (value, 0), polar ones re + i im by the
// phase tables. Pixels compare with the tolerant float equality. No
// rescale, rotation, warp or mirrors.
class eim_ComplexImage : public eim_PixelImage< eim_ComplexImage, ebs_Complex, eim_ID_COMPLEX_IMAGE >
{
public:
    eim_ComplexImage() = default;
    eim_ComplexImage( const eim_ComplexImage& imageA ) : ert_RefCounter(), eim_PixelImage( imageA ) {}
    eim_ComplexImage( int32 widthA, int32 heightA ) { size( widthA, heightA ); }
    ~eim_ComplexImage() override = default;
    eim_ComplexImage& operator=( const eim_ComplexImage& ) = default;
    using eim_PixelImage::operator=;
    using eim_PixelImage::operator+=;

    // Adds the constant to every pixel.
    eim_Image& operator+=( const ebs_Complex& valueA );
};

// The image of polar pixels (float amplitude, 16-bit phase). Real pixels
// become their absolute value with phase 0, complex ones their magnitude
// and table phase. Only multiplication: amplitudes multiply, phases add
// modulo a full turn. Pixels compare with the tolerant float equality and
// phases within 9 units.
class eim_AbsPhaseImage : public eim_PixelImage< eim_AbsPhaseImage, ebs_AbsPhase, eim_ID_ABS_PHASE_IMAGE >
{
public:
    eim_AbsPhaseImage() = default;
    eim_AbsPhaseImage( const eim_AbsPhaseImage& imageA ) : ert_RefCounter(), eim_PixelImage( imageA ) {}
    eim_AbsPhaseImage( int32 widthA, int32 heightA ) { size( widthA, heightA ); }
    ~eim_AbsPhaseImage() override = default;
    eim_AbsPhaseImage& operator=( const eim_AbsPhaseImage& ) = default;
    using eim_PixelImage::operator=;
};

#endif
