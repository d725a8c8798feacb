#ifndef EBS_PATH_H
#define EBS_PATH_H

#include "Basic/IOType.h"
#include "Basic/String.h"

// Path operations for file names in model files.

// The access mode that file searches use (the platform's read test).
constexpr int32 ebs_READ_ACCESS = 4;

// False for the empty string; true for "/..." and for a letter, ':' and '/'.
bool ebs_isAbsolutePath( const ert_String& pathA );
// True for names starting with "./" or ".\"; false for null.
bool ebs_explicitLocalPath( const char* pathA );
// The characters after the last '.'; empty when there is none.
ebs_String ebs_fileExtension( const ert_String& pathA );
// The class to load a file of that extension as (case-insensitive):
// "eim_RGBByteImage", "eim_ByteImage", "ebs_ObjectFList" or "ebs_NoClass".
const char* ebs_classNameFromExtension( const ert_String& extensionA );
// The class that reads an image file of an image-file stream mode: the class
// of the extension the mode stands for ("eim_ByteImage" for esm_IO_PGM,
// "eim_RGBByteImage" for the other image-file modes); "ebs_NoClass" for the
// modes that are no image files.
const char* ebs_classNameFromIOType( esm_IOType ioTypeA );
// The file that a name in a model file stands for, the same for every form
// that names files (references, file references, file lists, "load" lines):
// a name starting with "./" or ".\" resolves against directoryA, the
// directory of the file being read (null or empty: the rule is off); every
// other name goes through ebs_findFile along KMX_PATH.
ebs_String ebs_resolveModelPath( const char* nameA, const char* directoryA );
// The directory to keep with a name read from a stream, for resolving it
// later: for a "./" name the stream's directory made absolute, else empty.
ebs_String ebs_nameDirectory( const char* nameA, const char* streamDirectoryA );

// Searches a relative name along the directories (blanks or ';' between
// them) of the environment variable envNameA; the first candidate passing
// the access test wins. Absolute names, an unset variable and names found
// nowhere come back unchanged (separators normalised); foundA tells.
ebs_String& ebs_findFile( ebs_String& resultA, const char* fileA, const char* envNameA, int32 accessModeA,
                          bool* foundA = nullptr );

#endif
