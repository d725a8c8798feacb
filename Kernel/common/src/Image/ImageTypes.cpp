#include "Image/ImageTypes.h"

#include "Basic/Error.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

struct TypeName
{
    int32 value;
    const char* name;
};

// "Seqm" is how the stereo Y+UV kind is spelled.
constexpr TypeName imageTypeNamesS[] = {
    { 1, "ByteImage" },
    { 2, "FloatImage" },
    { 3, "ComplexImage" },
    { 4, "AbsPhaseImage" },
    { 5, "JetImage" },
    { 6, "RGBByteImage" },
    { 7, "RGBFloatImage" },
    { 8, "UVByteImage" },
    { 9, "SegmLCByteImage" },
    { 10, "IntImage" },
    { 11, "ShortImage" },
    { 256, "PyramidalImage" },
    { 257, "PyramidalByteImage" },
    { 512, "StereoImage" },
    { 513, "StereoByteImage" },
    { 518, "StereoRGBByteImage" },
    { 520, "StereoUVByteImage" },
    { 521, "StereoSeqmLCByteImage" },
    { 769, "StereoPyramidalByteImage" },
    { 1024, "ImageSequence" },
    { 1025, "ByteImageSequence" },
    { 1026, "FloatImageSequence" },
    { 1030, "RGBByteImageSequence" },
    { 1033, "SegmLCByteImageSequence" },
    { 1035, "ShortImageSequence" },
    { 1537, "StereoByteImageSequence" },
    { 1542, "StereoRGBByteImageSequence" },
    { 1545, "StereoSegmLCByteImageSequence" },
};

constexpr TypeName pixelAvgNamesS[] = { { 0, "PixelAvgBackground" }, { 1, "PixelAvgNodes" } };
constexpr TypeName compressionNamesS[] = { { 1, "eim_UNCOMPRESSED" }, { 2, "eim_4x4_PATCH" } };

template< size_t N >
const char* nameOf( const TypeName ( &tableA )[ N ], int32 valueA )
{
    for( const TypeName& rowL : tableA )
        if( rowL.value == valueA ) return rowL.name;
    return nullptr;
}

template< size_t N >
bool valueOf( const TypeName ( &tableA )[ N ], const ebs_String& nameA, int32& valueA )
{
    for( const TypeName& rowL : tableA )
        if( nameA == rowL.name )
        {
            valueA = rowL.value;
            return true;
        }
    return false;
}

} // namespace

ebs_String& operator<<( ebs_String& stringA, eim_ImageType imageTypeA )
{
    const char* nameL = nameOf( imageTypeNamesS, imageTypeA );
    if( nameL == nullptr )
        throw ert_Error( "ebs_String& operator<<( ebs_String& stringA, eim_ImageType imageTypeA ): undefined image type" );
    stringA = nameL;
    return stringA;
}

ebs_String eim_string( eim_ImageType imageTypeA )
{
    ebs_String stringL;
    stringL << imageTypeA;
    return stringL;
}

ebs_String& operator<<( ebs_String& stringA, eim_PixelAvgType pixelAvgTypeA )
{
    const char* nameL = nameOf( pixelAvgNamesS, pixelAvgTypeA );
    if( nameL == nullptr )
        throw ert_Error( "ebs_String& operator<<( ebs_String& stringA, eim_PixelAvgType pixelAvgTypeA ): undefined pixel "
                         "average type" );
    stringA = nameL;
    return stringA;
}

ebs_String eim_string( eim_PixelAvgType pixelAvgTypeA )
{
    ebs_String stringL;
    stringL << pixelAvgTypeA;
    return stringL;
}

const ebs_String& operator>>( const ebs_String& stringA, eim_PixelAvgType& pixelAvgTypeA )
{
    int32 valueL = 0;
    if( !valueOf( pixelAvgNamesS, stringA, valueL ) )
        throw ert_Error( "const ebs_String& operator>>( const ebs_String& stringA, eim_PixelAvgType& pixelAvgTypeA ): "
                         "could not parse '%s'",
                         stringA.cStr() );
    pixelAvgTypeA = eim_PixelAvgType( valueL );
    return stringA;
}

ebs_String& operator<<( ebs_String& stringA, eim_CompressionType compressionTypeA )
{
    const char* nameL = nameOf( compressionNamesS, compressionTypeA );
    if( nameL == nullptr )
        throw ert_Error( "ebs_String& operator<<( ebs_String& stringA, eim_CompressionType compressionTypeA ): undefined "
                         "compression type" );
    stringA = nameL;
    return stringA;
}

ebs_String eim_string( eim_CompressionType compressionTypeA )
{
    ebs_String stringL;
    stringL << compressionTypeA;
    return stringL;
}

const ebs_String& operator>>( const ebs_String& stringA, eim_CompressionType& compressionTypeA )
{
    int32 valueL = 0;
    if( !valueOf( compressionNamesS, stringA, valueL ) )
        throw ert_Error( "const ebs_String& operator>>( const ebs_String& stringA, eim_CompressionType& compressionTypeA ): "
                         "could not parse '%s'",
                         stringA.cStr() );
    compressionTypeA = eim_CompressionType( valueL );
    return stringA;
}

esm_OutStream& operator<<( esm_OutStream& outA, eim_PixelAvgType pixelAvgTypeA )
{
    eim_string( pixelAvgTypeA ).writePlain( outA );
    return outA;
}

esm_InStream& operator>>( esm_InStream& inA, eim_PixelAvgType& pixelAvgTypeA )
{
    ebs_String wordL;
    wordL.readWord( inA );
    wordL >> pixelAvgTypeA;
    return inA;
}

esm_OutStream& operator<<( esm_OutStream& outA, eim_CompressionType compressionTypeA )
{
    eim_string( compressionTypeA ).writePlain( outA );
    return outA;
}

esm_InStream& operator>>( esm_InStream& inA, eim_CompressionType& compressionTypeA )
{
    ebs_String wordL;
    wordL.readWord( inA );
    wordL >> compressionTypeA;
    return inA;
}
