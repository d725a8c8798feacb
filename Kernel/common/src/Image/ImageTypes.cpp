/*
 * Translates image, pixel average and compression types to their names, and the last two back
 * again. Each kind has one table, searched in both directions, so a name and its number are kept
 * in a single place. The string operators work on the tables; the stream operators go through the
 * string operators and add only the writing or reading of a word. Values and names outside the
 * tables raise ert_Error.
 */
#include "Image/ImageTypes.h"

#include "Basic/Error.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

// The value is a plain int32 so that one row type and one set of templates serve all three
// enumerations. The names are string literals, so pointers to them stay valid for the whole run.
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

// These names are also what the stream operators store, so changing one makes text written earlier
// unreadable.
constexpr TypeName pixelAvgNamesS[] = { { 0, "PixelAvgBackground" }, { 1, "PixelAvgNodes" } };
// Numbering starts at 1, so a compression type of 0 has no name and raises.
constexpr TypeName compressionNamesS[] = { { 1, "eim_UNCOMPRESSED" }, { 2, "eim_4x4_PATCH" } };

// A linear search, because the values have gaps (11 is followed by 256) and cannot serve as an
// index. The table length N is deduced from the array, so a new row needs no other change. Null
// means no such value.
template< size_t N >
const char* nameOf( const TypeName ( &tableA )[ N ], int32 valueA )
{
    for( const TypeName& rowL : tableA )
        if( rowL.value == valueA ) return rowL.name;
    return nullptr;
}

// The string becomes the name of the value; a value without a name raises
// ert_Error "<signatureA>: undefined <whatA>".
template< size_t N >
ebs_String& nameInto( ebs_String& stringA, const TypeName ( &tableA )[ N ], int32 valueA, const char* signatureA,
                      const char* whatA )
{
    // The lookup comes before the assignment, so a failure leaves the string as it was. Despite
    // the << of its callers, the name replaces the old content and is not appended.
    const char* nameL = nameOf( tableA, valueA );
    if( nameL == nullptr ) throw ert_Error( "%s: undefined %s", signatureA, whatA );
    stringA = nameL;
    return stringA;
}

// The value of an exact name; another string raises ert_Error
// "<signatureA>: could not parse '<string>'".
template< class E, size_t N >
void parseName( const ebs_String& stringA, const TypeName ( &tableA )[ N ], E& valueA, const char* signatureA )
{
    // valueA is set only on a match and keeps its old value when the error is raised.
    for( const TypeName& rowL : tableA )
        if( stringA == rowL.name )
        {
            valueA = E( rowL.value );
            return;
        }
    throw ert_Error( "%s: could not parse '%s'", signatureA, stringA.cStr() );
}

template< class E >
esm_OutStream& writeName( esm_OutStream& outA, E valueA )
{
    // The name is formed before anything is written, so a value without a name raises with nothing
    // added to the stream. Written plain, without quotes, it suits readWord, as the names hold no
    // blanks.
    eim_string( valueA ).writePlain( outA );
    return outA;
}

template< class E >
esm_InStream& readName( esm_InStream& inA, E& valueA )
{
    ebs_String wordL;
    wordL.readWord( inA );
    // The type of valueA selects the parsing operator, and with it the table. A word that does not
    // parse has already been taken from the stream.
    wordL >> valueA;
    return inA;
}

} // namespace

ebs_String& operator<<( ebs_String& stringA, eim_ImageType imageTypeA )
{
    // 513 gives "StereoByteImage", while 514 is not in the table and raises. The signature text is
    // passed along to begin the error message.
    return nameInto( stringA, imageTypeNamesS, imageTypeA,
                     "ebs_String& operator<<( ebs_String& stringA, eim_ImageType imageTypeA )", "image type" );
}

ebs_String eim_string( eim_ImageType imageTypeA )
{
    // The operator returns a reference to this local string; returning by value copies it before
    // the local goes away.
    ebs_String stringL;
    return stringL << imageTypeA;
}

ebs_String& operator<<( ebs_String& stringA, eim_PixelAvgType pixelAvgTypeA )
{
    return nameInto( stringA, pixelAvgNamesS, pixelAvgTypeA,
                     "ebs_String& operator<<( ebs_String& stringA, eim_PixelAvgType pixelAvgTypeA )", "pixel average type" );
}

ebs_String eim_string( eim_PixelAvgType pixelAvgTypeA )
{
    ebs_String stringL;
    return stringL << pixelAvgTypeA;
}

const ebs_String& operator>>( const ebs_String& stringA, eim_PixelAvgType& pixelAvgTypeA )
{
    // The comparison is with the whole name: "PixelAvgNodes" gives 1, while "Nodes" raises.
    parseName( stringA, pixelAvgNamesS, pixelAvgTypeA,
               "const ebs_String& operator>>( const ebs_String& stringA, eim_PixelAvgType& pixelAvgTypeA )" );
    return stringA;
}

ebs_String& operator<<( ebs_String& stringA, eim_CompressionType compressionTypeA )
{
    return nameInto( stringA, compressionNamesS, compressionTypeA,
                     "ebs_String& operator<<( ebs_String& stringA, eim_CompressionType compressionTypeA )",
                     "compression type" );
}

ebs_String eim_string( eim_CompressionType compressionTypeA )
{
    ebs_String stringL;
    return stringL << compressionTypeA;
}

const ebs_String& operator>>( const ebs_String& stringA, eim_CompressionType& compressionTypeA )
{
    // The eim_ prefix belongs to the name: "4x4_PATCH" alone does not parse, "eim_4x4_PATCH" gives
    // 2.
    parseName( stringA, compressionNamesS, compressionTypeA,
               "const ebs_String& operator>>( const ebs_String& stringA, eim_CompressionType& compressionTypeA )" );
    return stringA;
}

esm_OutStream& operator<<( esm_OutStream& outA, eim_PixelAvgType pixelAvgTypeA )
{
    return writeName( outA, pixelAvgTypeA );
}

esm_InStream& operator>>( esm_InStream& inA, eim_PixelAvgType& pixelAvgTypeA )
{
    return readName( inA, pixelAvgTypeA );
}

esm_OutStream& operator<<( esm_OutStream& outA, eim_CompressionType compressionTypeA )
{
    return writeName( outA, compressionTypeA );
}

esm_InStream& operator>>( esm_InStream& inA, eim_CompressionType& compressionTypeA )
{
    return readName( inA, compressionTypeA );
}
