#ifndef EIM_IMAGE_TYPES_H
#define EIM_IMAGE_TYPES_H

#include "Basic/String.h"
#include "Basic/Types.h"

class esm_InStream;
class esm_OutStream;

// The kind of an image: a plain kind (1 to 11), possibly combined with the
// flags of a pyramid (256), a stereo pair (512) and a sequence (1024). Any
// int32 may be held; the names below say which values stand for a kind.
enum eim_ImageType : int32
{
    eim_BYTE_IMAGE = 1,
    eim_FLOAT_IMAGE = 2,
    eim_COMPLEX_IMAGE = 3,
    eim_ABS_PHASE_IMAGE = 4,
    eim_JET_IMAGE = 5,
    eim_RGB_BYTE_IMAGE = 6,
    eim_RGB_FLOAT_IMAGE = 7,
    eim_UV_BYTE_IMAGE = 8,
    eim_SEGM_LC_BYTE_IMAGE = 9,
    eim_INT_IMAGE = 10,
    eim_SHORT_IMAGE = 11,
    eim_PYRAMIDAL_IMAGE = 256,
    eim_STEREO_IMAGE = 512,
    eim_IMAGE_SEQUENCE = 1024,
};

// Which pixels a background average is taken over.
enum eim_PixelAvgType : int32
{
    eim_PIXEL_AVG_BACKGROUND = 0, // "PixelAvgBackground"
    eim_PIXEL_AVG_NODES = 1,      // "PixelAvgNodes"
};

// The binary storage of a byte image.
enum eim_CompressionType : int32
{
    eim_UNCOMPRESSED = 1, // "eim_UNCOMPRESSED": the raw pixel bytes
    eim_4x4_PATCH = 2,    // "eim_4x4_PATCH": 4 x 4 patches of packed differences
};

// How the chroma plane of a camera frame changes resolution by a factor of
// 2: box halving averages 2 x 2 blocks and box doubling repeats each pair
// 2 x 2; filter halving applies [1 2 1] / 4 and filter doubling interpolates
// linearly (a filtered output sample i sits over input position 2i + 1).
// Other values raise the operation's "undefined UV sample type" error.
enum eim_YuvSampleType : int32
{
    eim_YUV_SAMPLE_BOX = 1,
    eim_YUV_SAMPLE_FILTER = 2,
};

// Which real value a complex or amplitude/phase pixel gives.
enum ebs_CmplConvType : int32
{
    ebs_CMPL_REAL = 1, // the real part: re, or amplitude x cos( phase )
    ebs_CMPL_IMAG = 2, // the imaginary part: im, or amplitude x sin( phase )
    ebs_CMPL_ABS = 3,  // the magnitude
};

// The text name of an image type ("ByteImage", "PyramidalByteImage",
// "StereoSeqmLCByteImage" ...); a value without a name raises ert_Error
// "... undefined image type".
ebs_String& operator<<( ebs_String& stringA, eim_ImageType imageTypeA );
ebs_String eim_string( eim_ImageType imageTypeA );

// "PixelAvgBackground", "PixelAvgNodes"; other values raise ert_Error.
ebs_String& operator<<( ebs_String& stringA, eim_PixelAvgType pixelAvgTypeA );
ebs_String eim_string( eim_PixelAvgType pixelAvgTypeA );
// The exact, case-sensitive names; anything else raises "could not parse".
const ebs_String& operator>>( const ebs_String& stringA, eim_PixelAvgType& pixelAvgTypeA );

// "eim_UNCOMPRESSED", "eim_4x4_PATCH"; other values raise ert_Error.
ebs_String& operator<<( ebs_String& stringA, eim_CompressionType compressionTypeA );
ebs_String eim_string( eim_CompressionType compressionTypeA );
const ebs_String& operator>>( const ebs_String& stringA, eim_CompressionType& compressionTypeA );

// Stream forms, the same in text and binary streams: the name's characters
// only (no quotes, no terminator); reading takes one word and parses it.
esm_OutStream& operator<<( esm_OutStream& outA, eim_PixelAvgType pixelAvgTypeA );
esm_InStream& operator>>( esm_InStream& inA, eim_PixelAvgType& pixelAvgTypeA );
esm_OutStream& operator<<( esm_OutStream& outA, eim_CompressionType compressionTypeA );
esm_InStream& operator>>( esm_InStream& inA, eim_CompressionType& compressionTypeA );

#endif
