#ifndef EIM_IMAGE_TRAFO_H
#define EIM_IMAGE_TRAFO_H

#include "Basic/ObjectRef.h"
#include "Image/Image.h"

class esm_InStream;
class esm_OutStream;

// A serialisable operation from an input image to an output image; model
// data names one by class id and the caller applies it without knowing its
// class.
class eim_ImageTrafo : public ebs_Class< eim_ImageTrafo, eim_ID_IMAGE_TRAFO >
{
public:
    // Another transform (else ert_Error "... cannot convert class"), then
    // the typed assignment, which copies nothing in the base.
    static constexpr const char* assignSignature = "ebs_Object& eim_ImageTrafo::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;
    eim_ImageTrafo& operator=( const eim_ImageTrafo& ) = default;

    // Whether this transform can process the pair; false in the base.
    virtual bool accepts( const eim_Image& inImageA, const eim_Image& outImageA ) const;
    virtual void process( const eim_Image& inImageA, eim_Image& outImageA ) const = 0;
    // A new image of the input's class, processed into.
    virtual ebs_ObjectRef process( const eim_Image& inImageA ) const;

protected:
    eim_ImageTrafo() = default;
    eim_ImageTrafo( const eim_ImageTrafo& ) = default;
};

// Histogram equalisation of grey images: every pixel value v becomes
// ( cum( v ) * 255 ) / total, cum( v ) the number of pixels at or below v.
// The product is formed in 64 bits, so frames of any size map correctly.
// Stored as the class header and the version 1.00 (ebs_Version); no fields.
class eim_HistEqualization : public ebs_Class< eim_HistEqualization, eim_ID_HIST_EQUALIZATION, eim_ImageTrafo >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& eim_HistEqualization::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    eim_HistEqualization() = default;
    eim_HistEqualization( const eim_HistEqualization& ) = default;
    eim_HistEqualization& operator=( const eim_HistEqualization& ) = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // Both images are byte images.
    bool accepts( const eim_Image& inImageA, const eim_Image& outImageA ) const override;
    void process( const eim_Image& inImageA, eim_Image& outImageA ) const override { equalize( inImageA, outImageA ); }
    using eim_ImageTrafo::process;

    // Both images must report the grey type (else ert_Error "... image type
    // "<name of the input's type>" not supported"); the output takes the
    // input's size. The input and output may be the same image.
    void equalize( const eim_Image& inImageA, eim_Image& outImageA ) const;
};

// The equalisation map of a 256-bin histogram: mapA[ i ] = ( cum * 255 ) /
// total in 64 bits; all 0 when the histogram is empty.
void eim_equalizationMap( const uint32* histogramA, uint8* mapA );
// The histogram of countA bytes (the bins are set, not added to).
void eim_histogram( const uint8* pixelsA, int32 countA, uint32* histogramA );
// dstA[ i ] = mapA[ srcA[ i ] ] for countA bytes; srcA may be dstA. A
// vector body where the processor has one (AVX2; on NEON the 256-byte
// table would take eight 32-byte lookups per 8 pixels, more than the
// scalar loads); the portable body gives the same results.
void eim_mapBytes( const uint8* srcA, int32 countA, const uint8* mapA, uint8* dstA );
void eim_mapBytesPortable( const uint8* srcA, int32 countA, const uint8* mapA, uint8* dstA );

#endif
