#include "Basic/ReadBudget.h"

#include <gtest/gtest.h>

#include <string>

#include "Basic/ClassRegistry.h"
#include "Basic/KeyedSet.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectCollection.h"
#include "Basic/ObjectList.h"
#include "Basic/ObjectPtr.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/ScratchDir.h"
#include "support/TestObjects.h"

namespace
{

// Each test sets limits of its own, far below the standard ones, so that a
// small input shows how a read ends when its work outgrows what it read.
class ReadBudgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testObjectsInit();
        savedE = ebs_readLimits();
    }
    void TearDown() override { ebs_setReadLimits( savedE ); }

    // The standard limits with one field changed.
    static ebs_ReadLimits limitsWith( int64 ebs_ReadLimits::*fieldA, int64 valueA )
    {
        ebs_ReadLimits limitsL = ebs_ReadLimits::standard();
        limitsL.*fieldA = valueA;
        return limitsL;
    }

private:
    ebs_ReadLimits savedE = ebs_ReadLimits::standard();
};

// An interpreted set whose key "a" holds the set of the level inside (the
// innermost holds 1) and whose keys "0" to "n-1" copy "a": depth levels make
// n^depth copies of the innermost value.
std::string nestedCopies( int nA, int depthA )
{
    std::string textL = "1";
    for( int dL = 0; dL < depthA; ++dL )
    {
        std::string levelL = "ebs_ObjectSSet 1.00 interpret {\n\"a\" = " + textL + "\n";
        for( int iL = 0; iL < nA; ++iL ) levelL += "\"" + std::to_string( iL ) + "\" = 'a'\n";
        textL = levelL + "}";
    }
    return textL;
}

std::string loadError( const std::string& textA )
{
    esm_InMemStream inL( textA.data(), int64( textA.size() ), esm_IO_AUTO );
    ebs_ObjectPtr objectL;
    return errorText( [ & ] { objectL.load( inL ); } );
}

const std::string refusal = "ert_Error void ebs_ReadBudget::check():\nthe read is over its budget of ";

// The measure a budget error names ("" for another message).
std::string measureOf( const std::string& messageA )
{
    if( messageA.compare( 0, refusal.size(), refusal ) != 0 ) return "";
    const size_t startL = messageA.find( ' ', refusal.size() ) + 1;
    return messageA.substr( startL, messageA.find( " for the ", startL ) - startL );
}

} // namespace

TEST_F( ReadBudgetTest, CopiesOfCopiesInNestedSetsAreBounded )
{
    // 361 bytes create 820 objects: 8^3 copies of the innermost value.
    const std::string textL = nestedCopies( 8, 3 );
    EXPECT_EQ( loadError( textL ), "(no error)" );
    ebs_ReadLimits limitsL = limitsWith( &ebs_ReadLimits::objectFloor, 500 );
    limitsL.objectsPerByte = 0;
    ebs_setReadLimits( limitsL );
    const std::string messageL = loadError( textL );
    EXPECT_EQ( measureOf( messageL ), "objects created" ) << messageL;
    EXPECT_EQ( messageL.substr( 0, refusal.size() + 19 ), refusal + "500 objects created" );
    EXPECT_NE( messageL.find( "(ebs_setReadLimits raises the budget)" ), std::string::npos );
    // A budget twice as large takes the same input.
    ebs_setReadLimits( limitsL.scaled( 2 ) );
    EXPECT_EQ( loadError( textL ), "(no error)" );
}

TEST_F( ReadBudgetTest, LargeCopiesSpendTheBytes )
{
    std::string textL = "ebs_ObjectSSet 1.00 interpret {\n\"a\" = \"" + std::string( 4000, 'x' ) + "\"\n";
    for( int iL = 0; iL < 100; ++iL ) textL += "\"" + std::to_string( iL ) + "\" = 'a'\n";
    textL += "}";
    ebs_ReadLimits limitsL = limitsWith( &ebs_ReadLimits::byteFloor, 64 << 10 );
    limitsL.bytesPerByte = 8;
    ebs_setReadLimits( limitsL );
    const std::string messageL = loadError( textL );
    EXPECT_EQ( measureOf( messageL ), "bytes allocated" ) << messageL;
}

TEST_F( ReadBudgetTest, FilesThatNameFilesManyTimesAreBounded )
{
    // x3 names x2 four times, x2 names x1 four times ...: 85 loads.
    ScratchDir dirL;
    dirL.put( "x0.txt", "ebs_IntObj 1\n" );
    for( int kL = 1; kL <= 3; ++kL )
    {
        std::string textL = "ebs_ObjectArr size = 4\n";
        for( int iL = 0; iL < 4; ++iL ) textL += "\"./x" + std::to_string( kL - 1 ) + ".txt\"\n";
        dirL.put( "x" + std::to_string( kL ) + ".txt", textL );
    }
    const std::string topL = "ebs_ObjectArr size = 1\n\"" + dirL.name( "x3.txt" ) + "\"\n";
    EXPECT_EQ( loadError( topL ), "(no error)" );
    ebs_ReadLimits limitsL = limitsWith( &ebs_ReadLimits::fileFloor, 20 );
    limitsL.bytesPerFile = 1000;
    ebs_setReadLimits( limitsL );
    const std::string messageL = loadError( topL );
    EXPECT_EQ( measureOf( messageL ), "files loaded" ) << messageL;
    EXPECT_EQ( messageL.substr( 0, refusal.size() + 19 ), refusal + "20 files loaded for" );

    // A plain text of names read directly loads each file within one read.
    std::string namesL;
    for( int iL = 0; iL < 10; ++iL ) namesL += dirL.name( "x1.txt" ) + "\n";
    esm_InMemStream namesInL( namesL.data(), int64( namesL.size() ), esm_IO_ASCII );
    ebs_ObjectList listL;
    EXPECT_EQ( measureOf( errorText( [ & ] { listL.read( namesInL ); } ) ), "files loaded" );
}

TEST_F( ReadBudgetTest, AFileLoadedAgainCountsItsBytesAgain )
{
    ScratchDir dirL;
    std::string bigL = "ebs_FloatArr size = 5000 ( 1.5";
    for( int iL = 1; iL < 5000; ++iL ) bigL += ", 1.5";
    const std::string pathL = dirL.put( "big.txt", bigL + " )\n" );
    std::string topL = "ebs_ObjectArr size = 50\n";
    for( int iL = 0; iL < 50; ++iL ) topL += "\"" + pathL + "\"\n";
    EXPECT_EQ( loadError( topL ), "(no error)" );
    ebs_setReadLimits( limitsWith( &ebs_ReadLimits::fileByteFloor, 100000 ) );
    const std::string messageL = loadError( topL );
    EXPECT_EQ( measureOf( messageL ), "bytes of files loaded" ) << messageL;

    // Embedding named file references is one read of its own.
    std::string namesL = "ebs_ObjectFList\n";
    for( int iL = 0; iL < 50; ++iL ) namesL += "ebs_ObjectFRef to \"" + pathL + "\"\n";
    ebs_ObjectFList listL;
    readInto( listL, namesL + "end_of_list\n", esm_IO_ASCII );
    EXPECT_EQ( measureOf( errorText( [ & ] { listL.embed(); } ) ), "bytes of files loaded" );
}

TEST_F( ReadBudgetTest, ReadsFromOneStreamShareItsBudgetUntilItIsReadAgain )
{
    // One set alone takes 91 objects; the second read from the stream
    // brings the total beyond 150 ...
    const std::string oneL = nestedCopies( 8, 2 ) + "\n";
    ebs_ReadLimits limitsL = limitsWith( &ebs_ReadLimits::objectFloor, 150 );
    limitsL.objectsPerByte = 0;
    ebs_setReadLimits( limitsL );
    EXPECT_EQ( loadError( oneL ), "(no error)" );
    const std::string twoL = oneL + oneL;
    esm_InMemStream inL( twoL.data(), int64( twoL.size() ), esm_IO_ASCII );
    ebs_ObjectSSet setL;
    inL >> setL;
    EXPECT_EQ( measureOf( errorText( [ & ] { inL >> setL; } ) ), "objects created" );
    // ... while reading it again from the start is a new read.
    inL.seekg( 0, 0 );
    EXPECT_EQ( errorText( [ & ] { inL >> setL; } ), "(no error)" );

    // Reading a collection directly, element by element, is one read.
    const std::string arrL = "ebs_ObjectArr size = 2\n" + oneL + oneL;
    esm_InMemStream arrInL( arrL.data(), int64( arrL.size() ), esm_IO_ASCII );
    ebs_ObjectArr collectionL;
    EXPECT_EQ( measureOf( errorText( [ & ] { collectionL.read( arrInL ); } ) ), "objects created" );
}

TEST_F( ReadBudgetTest, LimitsAreSetWhole )
{
    const ebs_ReadLimits standardL = ebs_ReadLimits::standard();
    EXPECT_EQ( standardL.objectFloor, 1 << 20 );
    EXPECT_EQ( standardL.byteFloor, 64 << 20 );
    EXPECT_EQ( standardL.fileFloor, 4096 );
    EXPECT_EQ( standardL.fileByteFloor, 16 << 20 );
    const ebs_ReadLimits scaledL = standardL.scaled( 4 );
    EXPECT_EQ( scaledL.bytesPerByte, 256 );
    EXPECT_EQ( scaledL.bytesPerFile, 4 );
    EXPECT_EQ( standardL.scaled( INT64_MAX ).byteFloor, INT64_MAX );
    const ebs_ReadLimits oldL = ebs_setReadLimits( scaledL );
    EXPECT_EQ( oldL.byteFloor, standardL.byteFloor );
    EXPECT_EQ( ebs_readLimits().bytesPerByte, 256 );
    EXPECT_THROW( ebs_setReadLimits( limitsWith( &ebs_ReadLimits::byteFloor, -1 ) ), ert_RangeError );
    EXPECT_THROW( ebs_setReadLimits( limitsWith( &ebs_ReadLimits::bytesPerFile, 0 ) ), ert_RangeError );
    EXPECT_EQ( ebs_readLimits().bytesPerByte, 256 );
}
