/*
 * Resolves the file names found in model files and picks the class that loads a file. A name
 * starting with "./" or ".\" is joined to the directory of the file being read; other names are
 * searched for along the directories in an environment variable. ebs_nameDirectory yields the
 * directory to keep with a name, and ebs_resolveModelPath takes one when the name is looked up.
 * The class goes by extension; an image-file mode is first turned into an extension, so both
 * routes end in the same sorted table.
 */
#include "Basic/Path.h"

#include <cstdlib>
#include <cstring>

#include "Basic/Error.h"
#include "Basic/FStream.h"

namespace
{

bool isAsciiLetter( char cA )
{
    return ( cA >= 'A' && cA <= 'Z' ) || ( cA >= 'a' && cA <= 'z' );
}

// ':' is no separator, so drive letters survive: "c:/a;d:/b" splits into "c:/a" and "d:/b". A
// directory with a blank in its name cannot be listed, as the blank splits it.
bool isPathListSeparator( char cA )
{
    return cA == ' ' || cA == ';';
}

struct ExtensionRow
{
    const char* extension;
    const char* className;
};

// Sorted by extension; the last row catches everything that sorts behind.
const ExtensionRow extensionTableS[] = {
    { "bmp", "eim_RGBByteImage" },  { "dcx", "eim_RGBByteImage" },  { "dib", "eim_RGBByteImage" },
    { "eps", "eim_RGBByteImage" },  { "gif", "eim_RGBByteImage" },  { "ico", "eim_RGBByteImage" },
    { "iff", "eim_RGBByteImage" },  { "jpeg", "eim_RGBByteImage" }, { "jpg", "eim_RGBByteImage" },
    { "lst", "ebs_ObjectFList" },   { "pbm", "eim_RGBByteImage" },  { "pcx", "eim_RGBByteImage" },
    { "pct", "eim_RGBByteImage" },  { "pgm", "eim_ByteImage" },     { "pict", "eim_RGBByteImage" },
    { "png", "eim_RGBByteImage" },  { "pnm", "eim_RGBByteImage" },  { "ppm", "eim_RGBByteImage" },
    { "tga", "eim_RGBByteImage" },  { "tif", "eim_RGBByteImage" },  { "tiff", "eim_RGBByteImage" },
    { "wmf", "eim_RGBByteImage" },  { "xbm", "eim_RGBByteImage" },  { "xpm", "eim_RGBByteImage" },
    { "zzz", "ebs_NoClass" },
};

constexpr const char* noClassNameS = "ebs_NoClass";

} // namespace

bool ebs_isAbsolutePath( const ert_String& pathA )
{
    const int32 lengthL = pathA.length();
    if( lengthL == 0 ) return false;
    if( pathA[ 0 ] == '/' ) return true;
    // The length test comes first, so that index 2 exists. "c:/m" passes, "c:m" does not.
    return lengthL >= 3 && pathA[ 2 ] == '/' && pathA[ 1 ] == ':' && isAsciiLetter( pathA[ 0 ] );
}

bool ebs_explicitLocalPath( const char* pathA )
{
    return pathA != nullptr && pathA[ 0 ] == '.' && ( pathA[ 1 ] == '/' || pathA[ 1 ] == '\\' );
}

ebs_String ebs_fileExtension( const ert_String& pathA )
{
    const char* dotL = std::strrchr( pathA.cStr(), '.' );
    return ebs_String( dotL != nullptr ? dotL + 1 : "" );
}

// The result points to a string literal, so callers may keep it and must not free it.
const char* ebs_classNameFromExtension( const ert_String& extensionA )
{
    ebs_String lowerL( extensionA );
    lowerL.toLower();
    // The rows are sorted, so the walk stops at the first row behind the
    // extension; it is also bounded by the table, since extensions can sort
    // behind the last row ("zzzz", bytes above 'z').
    for( const ExtensionRow& rowL : extensionTableS )
    {
        const int cmpL = std::strcmp( rowL.extension, lowerL.cStr() );
        if( cmpL == 0 ) return rowL.className;
        // "jpe" passes "iff", meets "jpeg", which sorts behind it, and ends here without a class.
        if( cmpL > 0 ) break;
    }
    return noClassNameS;
}

const char* ebs_classNameFromIOType( esm_IOType ioTypeA )
{
    // The extension of each image-file mode, esm_IO_TIFF to esm_IO_PPM.
    static const char* const extensionsS[] = { "tif", "bmp", "jpg", "tif", "gif", "pcx",
                                               "tga", "pnm", "png", "pgm", "ppm" };
    // Ties the list to the enum range: a mode added between the two ends without an extension here
    // stops the build.
    static_assert( sizeof( extensionsS ) / sizeof( extensionsS[ 0 ] ) == esm_IO_PPM - esm_IO_TIFF + 1 );
    if( ioTypeA < esm_IO_TIFF || ioTypeA > esm_IO_PPM ) return noClassNameS;
    return ebs_classNameFromExtension( ebs_String( extensionsS[ ioTypeA - esm_IO_TIFF ] ) );
}

ebs_String& ebs_findFile( ebs_String& resultA, const char* fileA, const char* envNameA, int32 accessModeA,
                          bool* foundA )
{
    // Stays false for an absolute name even if the file exists, since that branch makes no access
    // test.
    if( foundA != nullptr ) *foundA = false;
    // resultA may hold fileA itself.
    ebs_String nameL( fileA );
    if( ebs_isAbsolutePath( nameL ) )
    {
        resultA = nameL;
        return resultA;
    }
    const char* valueL = envNameA != nullptr ? std::getenv( envNameA ) : nullptr;
    if( valueL == nullptr )
    {
        resultA = nameL;
        return resultA;
    }

    ebs_String dirsL( valueL );
    dirsL.normalisePathSeparators();
    nameL.normalisePathSeparators();

    // An empty name would find the directory itself.
    if( !nameL.empty() )
    {
        const int32 lengthL = dirsL.length();
        int32 startL = 0;
        while( startL < lengthL )
        {
            while( startL < lengthL && isPathListSeparator( dirsL[ startL ] ) ) ++startL;
            int32 endL = startL;
            while( endL < lengthL && !isPathListSeparator( dirsL[ endL ] ) ) ++endL;
            // Only separators were left. Without this stop the candidate would be empty and its
            // last character would be read at index -1.
            if( endL == startL ) break;

            // With "/a; /b/" and the name "m.x" the candidates are "/a/m.x" and then "/b/m.x".
            ebs_String candidateL( dirsL.subString( startL, endL - startL ) );
            if( candidateL[ candidateL.length() - 1 ] != '/' ) candidateL += '/';
            candidateL += nameL;
            if( esm_fileExists( candidateL.cStr(), accessModeA ) )
            {
                resultA = candidateL;
                if( foundA != nullptr ) *foundA = true;
                return resultA;
            }
            startL = endL;
        }
    }

    resultA = nameL;
    return resultA;
}

ebs_String ebs_resolveModelPath( const char* nameA, const char* directoryA )
{
    ebs_String pathL;
    if( directoryA != nullptr && directoryA[ 0 ] != 0 && ebs_explicitLocalPath( nameA ) )
    {
        pathL = directoryA;
        pathL += '/';
        // Skips the two characters of "./": directory "/p" and name "./sub/m" give "/p/sub/m".
        // Whether that file exists is not tested.
        pathL += nameA + 2;
        return pathL;
    }
    return ebs_findFile( pathL, nameA, "KMX_PATH", ebs_READ_ACCESS );
}

ebs_String ebs_nameDirectory( const char* nameA, const char* streamDirectoryA )
{
    ebs_String dirL;
    if( streamDirectoryA == nullptr || !ebs_explicitLocalPath( nameA ) ) return dirL;
    dirL = streamDirectoryA;
    dirL.normalizePath();
    return dirL;
}
