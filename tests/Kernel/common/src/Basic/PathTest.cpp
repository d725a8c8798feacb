/*
 * Checks the path helpers: recognising absolute and explicitly local paths, mapping extensions and
 * stream modes to class names, normalising paths, and finding files through a directory list in an
 * environment variable. The normalising tests also capture warnings, since a parent that cannot be
 * resolved is reported and not thrown. The FindFileTest fixture builds a small directory tree that
 * its tests search through KMX_PATH. Some tests change the current directory, which belongs to the
 * whole process, and go back before they compare results.
 */
#include "Basic/Path.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Basic/FStream.h"
#include "support/ScratchDir.h"
#include "support/WarningCapture.h"

namespace
{

// Compared character by character; the "< T >" is literally part of the message, whatever the
// string's character type.
const char* const parentWarningS = "void ert_TmplString< T >::normalizePath(): processed path contains parent directory "
                                   "string '..' but parent directory cannot be determined";

std::string normalized( const char* pathA )
{
    // normalizePath changes the string in place, so it works on a local copy. The result is copied
    // into a std::string before that copy goes away.
    ebs_String pathL( pathA );
    pathL.normalizePath();
    return pathL.cStr();
}

std::string currentDir()
{
    return esm_currentDir().cStr();
}

} // namespace

TEST( PathTest, IsAbsolutePath )
{
    // A drive counts only as a letter, a colon and a forward slash, so "C:x" and "C:\x" are not
    // absolute. '@' and '[' are the ASCII neighbours of 'A' and 'Z' and probe both ends of the
    // letter range.
    const struct
    {
        const char* path;
        bool absolute;
    } casesL[] = {
        { "", false },     { "/", true },       { "/x/y", true },  { "C:/x", true },  { "c:/x", true },
        { "z:/", true },   { "C:x", false },    { "1:/x", false }, { "[:/x", false }, { "@:/x", false },
        { "C:\\x", false }, { "x/y", false },   { "./x", false },  { "C/:x", false }, { "\\x", false },
    };
    for( const auto& caseL : casesL ) EXPECT_EQ( ebs_isAbsolutePath( ebs_String( caseL.path ) ), caseL.absolute ) << caseL.path;
}

TEST( PathTest, ExplicitLocalPath )
{
    // Only a leading dot directly followed by a slash or backslash qualifies. A lone ".", a "./"
    // further inside, an empty string and a null pointer all give false.
    EXPECT_TRUE( ebs_explicitLocalPath( "./a" ) );
    EXPECT_TRUE( ebs_explicitLocalPath( ".\\a" ) );
    EXPECT_TRUE( ebs_explicitLocalPath( "./" ) );
    EXPECT_FALSE( ebs_explicitLocalPath( "../a" ) );
    EXPECT_FALSE( ebs_explicitLocalPath( "." ) );
    EXPECT_FALSE( ebs_explicitLocalPath( "a/./b" ) );
    EXPECT_FALSE( ebs_explicitLocalPath( "" ) );
    EXPECT_FALSE( ebs_explicitLocalPath( nullptr ) );
}

TEST( PathTest, FileExtensionAndClassName )
{
    // The extension keeps its case while the class lookup ignores it, so "PGM" and "pgm" give the
    // same class. "pg" checks that a mere prefix of a known extension does not match, and "\xff"
    // is a character that is negative where char is signed.
    const struct
    {
        const char* path;
        const char* extension;
        const char* className;
    } casesL[] = {
        { "dir/face.PGM", "PGM", "eim_ByteImage" },
        { "a.b.pgm", "pgm", "eim_ByteImage" },
        { "x.bmp", "bmp", "eim_RGBByteImage" },
        { "x.JPEG", "JPEG", "eim_RGBByteImage" },
        { "x.tiff", "tiff", "eim_RGBByteImage" },
        { "x.xpm", "xpm", "eim_RGBByteImage" },
        { "models.Lst", "Lst", "ebs_ObjectFList" },
        { "noext", "", "ebs_NoClass" },
        { "trailing.", "", "ebs_NoClass" },
        { "dir.d/file", "d/file", "ebs_NoClass" }, // the last '.' of the whole string
        { "x.aaa", "aaa", "ebs_NoClass" },         // sorts before the first row
        { "x.pg", "pg", "ebs_NoClass" },
        { "x.txt", "txt", "ebs_NoClass" },
        { "x.zzz", "zzz", "ebs_NoClass" },
        { "x.zzzz", "zzzz", "ebs_NoClass" }, // sorts behind the last row
        { "x.\xff", "\xff", "ebs_NoClass" },
    };
    for( const auto& caseL : casesL )
    {
        // The extension found here feeds the lookup two lines on, so each row tests the two
        // functions as a chain.
        const ebs_String extensionL = ebs_fileExtension( ebs_String( caseL.path ) );
        EXPECT_STREQ( extensionL.cStr(), caseL.extension ) << caseL.path;
        EXPECT_STREQ( ebs_classNameFromExtension( extensionL ), caseL.className ) << caseL.path;
    }
}

TEST( PathTest, ClassOfAnImageFileMode )
{
    // PGM is the one image mode here that maps to the byte image; the image modes in the next loop
    // give the RGB class.
    EXPECT_STREQ( ebs_classNameFromIOType( esm_IO_PGM ), "eim_ByteImage" );
    for( esm_IOType modeL : { esm_IO_TIFF, esm_IO_BMP, esm_IO_JPEG, esm_IO_TIFF_LZW, esm_IO_GIF, esm_IO_PCX, esm_IO_TGA,
                              esm_IO_PNM, esm_IO_PNG, esm_IO_PPM } )
        EXPECT_STREQ( ebs_classNameFromIOType( modeL ), "eim_RGBByteImage" ) << modeL;
    // Modes that name no image format, and plain numbers cast to the type, must fall back to
    // "ebs_NoClass".
    for( esm_IOType modeL : { esm_IO_AUTO, esm_IO_ASCII, esm_IO_BINARY, esm_IO_BINARY_2, esm_IO_BINARY_3, esm_IOType( 0 ),
                              esm_IOType( 17 ) } )
        EXPECT_STREQ( ebs_classNameFromIOType( modeL ), "ebs_NoClass" ) << modeL;
}

TEST( PathTest, NormalizePathRemovesDotComponents )
{
    WarningCapture warningsL;
    // The "." goes first, leaving "/a/b/../c"; then "b/.." is removed as a pair.
    EXPECT_EQ( normalized( "/a/./b/../c" ), "/a/c" );
    EXPECT_EQ( normalized( "/a/././b" ), "/a/b" );
    EXPECT_EQ( normalized( "/a/b/../../c" ), "/c" );
    EXPECT_EQ( normalized( "/a/b/c/../d/../e" ), "/a/b/e" );
    // Backslashes are turned into slashes, so the "." between them is recognised as a component.
    EXPECT_EQ( normalized( "\\a\\.\\b" ), "/a/b" );
    EXPECT_EQ( normalized( "C:/a/../b" ), "C:/b" );
    // Only components between slashes are touched.
    EXPECT_EQ( normalized( "/a/.." ), "/a/.." );
    EXPECT_EQ( normalized( "/a/..b/c" ), "/a/..b/c" );
    EXPECT_TRUE( WarningCapture::texts().empty() );
}

TEST( PathTest, NormalizePathWarnsAtUnresolvableParent )
{
    WarningCapture warningsL;
    // Nothing stands before the "..", so the path stays as it is and one warning is raised.
    EXPECT_EQ( normalized( "/../x" ), "/../x" );
    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ( WarningCapture::texts().size(), 1u );
    EXPECT_EQ( WarningCapture::texts()[ 0 ], parentWarningS );

    // "." components go first; the ".." pass stops at the warning.
    WarningCapture::texts().clear();
    // Dropping "." gives "/a/../../x/y/../z", and removing "a/.." gives "/../x/y/../z". The
    // leading ".." cannot be resolved, so the pass ends there and the later "y/.." remains.
    EXPECT_EQ( normalized( "/a/../../x/./y/../z" ), "/../x/y/../z" );
    ASSERT_EQ( WarningCapture::texts().size(), 1u );
    EXPECT_EQ( WarningCapture::texts()[ 0 ], parentWarningS );
}

TEST( PathTest, NormalizePathPrefixesCurrentDirectory )
{
    WarningCapture warningsL;
    const std::string dirL = currentDir();
    ASSERT_FALSE( dirL.empty() );
    EXPECT_EQ( normalized( "name.txt" ), dirL + "/name.txt" );
    // The relative path becomes dir/sub/x/../f after prefixing, and then "x/.." drops out.
    EXPECT_EQ( normalized( "sub\\x/../f" ), dirL + "/sub/f" );
    EXPECT_EQ( normalized( "" ), dirL + "/" );
    EXPECT_TRUE( WarningCapture::texts().empty() );

    // At the root the directory already ends in '/'.
    ASSERT_EQ( ::chdir( "/" ), 0 );
    // Has to run while "/" is the current directory. The result is kept and compared only after
    // the old directory is back.
    const std::string atRootL = normalized( "x" );
    ASSERT_EQ( ::chdir( dirL.c_str() ), 0 );
    EXPECT_EQ( atRootL, "/x" );
}

// Builds two directories below a scratch root: "one" holds both.txt, while "two" holds both.txt,
// only2.txt and sub/deep.txt. A file in only one of them shows that the search moves on, and the
// one in both shows which directory wins.
class FindFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir1E = rootE + "/one";
        dir2E = rootE + "/two";
        std::filesystem::create_directory( dir1E );
        std::filesystem::create_directory( dir2E );
        std::filesystem::create_directory( dir2E + "/sub" );
        touch( dir2E + "/only2.txt" );
        touch( dir2E + "/sub/deep.txt" );
        touch( dir1E + "/both.txt" );
        touch( dir2E + "/both.txt" );
    }

    // The temporary stream closes at the end of the statement, so the file exists on disk when
    // touch returns.
    static void touch( const std::string& fileA ) { std::ofstream( fileA ) << "x"; }

    static std::string find( const char* fileA, bool* foundA = nullptr )
    {
        // Starts with a text that no test expects, so a search that leaves the result untouched is
        // noticed.
        ebs_String resultL( "previous" );
        ebs_findFile( resultL, fileA, "KMX_PATH", ebs_READ_ACCESS, foundA );
        return resultL.cStr();
    }

    // Restores KMX_PATH too.
    ScratchDir scratchE;
    // A reference bound through scratchE. Members are initialised in declaration order, so
    // scratchE must stay declared before it.
    const std::string& rootE = scratchE.path();
    std::string dir1E;
    std::string dir2E;
};

TEST_F( FindFileTest, SearchesDirectoriesInOrder )
{
    ::setenv( "KMX_PATH", ( dir1E + "; " + dir2E ).c_str(), 1 );
    bool foundL = false;
    // "one" has no such file, so the search goes on to the second entry; the blank after the
    // semicolon must not become part of the directory name.
    EXPECT_EQ( find( "only2.txt", &foundL ), dir2E + "/only2.txt" );
    EXPECT_TRUE( foundL );
    // Both directories have this file, and the first one listed wins.
    EXPECT_EQ( find( "both.txt", &foundL ), dir1E + "/both.txt" );
    EXPECT_TRUE( foundL );
    // A backslash in the name is searched as a slash and comes back as one.
    EXPECT_EQ( find( "sub\\deep.txt", &foundL ), dir2E + "/sub/deep.txt" );
    EXPECT_TRUE( foundL );

    // Runs of separators, leading and trailing ones included.
    ::setenv( "KMX_PATH", ( " ;; " + dir1E + " ; ;  " + dir2E + " ;" ).c_str(), 1 );
    // Blanks and semicolons in any mixture separate entries, and the empty pieces between them are
    // passed over.
    EXPECT_EQ( find( "only2.txt", &foundL ), dir2E + "/only2.txt" );
    EXPECT_TRUE( foundL );
}

TEST_F( FindFileTest, DirectoryEndingInSlashAndBackslashes )
{
    ::setenv( "KMX_PATH", ( dir2E + "/" ).c_str(), 1 );
    // The entry already ends in a slash, so no second one is put before the name.
    EXPECT_EQ( find( "only2.txt" ), dir2E + "/only2.txt" );

    std::string backslashedL = dir2E;
    // Turns the last separator into a backslash, and another is appended below. The result must
    // still contain slashes only.
    backslashedL[ backslashedL.rfind( '/' ) ] = '\\';
    ::setenv( "KMX_PATH", ( backslashedL + "\\" ).c_str(), 1 );
    EXPECT_EQ( find( "only2.txt" ), dir2E + "/only2.txt" );
}

TEST_F( FindFileTest, NamesThatAreNotSearchedOrNotFound )
{
    // Preset to true, so the check for false proves that the function wrote the flag.
    bool foundL = true;
    ::unsetenv( "KMX_PATH" );
    EXPECT_EQ( find( "only2.txt", &foundL ), "only2.txt" );
    EXPECT_FALSE( foundL );
    // With the variable unset the name is returned untouched, backslash included. Once directories
    // are searched, a name that is not found comes back with slashes, as "no\such.txt" does below.
    EXPECT_EQ( find( "a\\b.txt", &foundL ), "a\\b.txt" );

    ::setenv( "KMX_PATH", ( dir1E + ";" + dir2E ).c_str(), 1 );
    foundL = true;
    EXPECT_EQ( find( "missing.txt", &foundL ), "missing.txt" );
    EXPECT_FALSE( foundL );
    EXPECT_EQ( find( "no\\such.txt" ), "no/such.txt" );
    // An empty name does not find the directories themselves.
    foundL = true;
    EXPECT_EQ( find( "", &foundL ), "" );
    EXPECT_FALSE( foundL );

    // Absolute names come back unchanged, existing or not.
    const std::string absoluteL = dir2E + "/only2.txt";
    foundL = true;
    // The file exists, yet the flag is false: it tells whether the search found something, not
    // whether the file is there.
    EXPECT_EQ( find( absoluteL.c_str(), &foundL ), absoluteL );
    EXPECT_FALSE( foundL );
    EXPECT_EQ( find( "C:/x\\y" ), "C:/x\\y" );

    ::setenv( "KMX_PATH", "", 1 );
    EXPECT_EQ( find( "only2.txt", &foundL ), "only2.txt" );
    EXPECT_FALSE( foundL );
}

TEST_F( FindFileTest, ReadsVariableAndDirectoryAtEachCall )
{
    ::setenv( "KMX_PATH", dir1E.c_str(), 1 );
    EXPECT_EQ( find( "only2.txt" ), "only2.txt" );
    ::setenv( "KMX_PATH", dir2E.c_str(), 1 );
    // The same call now succeeds, so the value of the variable was not remembered from the first
    // search.
    EXPECT_EQ( find( "only2.txt" ), dir2E + "/only2.txt" );

    // A relative directory entry is taken against the current directory.
    const std::string oldDirL = currentDir();
    ::setenv( "KMX_PATH", "two", 1 );
    // "two" exists below the root but not below "one", so the same entry finds the file from here
    // and misses it after the next chdir.
    ASSERT_EQ( ::chdir( rootE.c_str() ), 0 );
    const std::string inRootL = find( "only2.txt" );
    ASSERT_EQ( ::chdir( dir1E.c_str() ), 0 );
    const std::string inOneL = find( "only2.txt" );
    ASSERT_EQ( ::chdir( oldDirL.c_str() ), 0 );
    EXPECT_EQ( inRootL, "two/only2.txt" );
    EXPECT_EQ( inOneL, "only2.txt" );
}

TEST_F( FindFileTest, ResultMayHoldTheName )
{
    ::setenv( "KMX_PATH", dir2E.c_str(), 1 );
    ebs_String nameL( "only2.txt" );
    bool foundL = false;
    // The name points into the very string that receives the result, so the function must not
    // overwrite that string while it still needs the name.
    ebs_findFile( nameL, nameL.cStr(), "KMX_PATH", ebs_READ_ACCESS, &foundL );
    EXPECT_EQ( std::string( nameL.cStr() ), dir2E + "/only2.txt" );
    EXPECT_TRUE( foundL );
}
