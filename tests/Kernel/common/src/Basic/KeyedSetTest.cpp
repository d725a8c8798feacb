/*
 * Exercises two object containers whose elements are looked up by key, one with int64 keys and one
 * with string keys, against exact key orders, error texts and stored bytes. Keys and object
 * references lie in parallel arrays, split into a sorted main block and a sorted tail; a new key
 * enters the tail, and the tail is merged into the main block once it holds as many keys as the
 * fill merge size. The tests follow that state through insertion, lookup, copying, comparison and
 * shrinking, then through the text, binary, list and interpret forms of storage. Failures are
 * compared as full message texts in most places, so a changed signature or wording in the
 * containers shows up here.
 */
#include "Basic/KeyedSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Basic/ClassRegistry.h"
#include "Basic/Memory.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectList.h"
#include "Basic/ObjectSet.h"
#include "Basic/ValueObj.h"
#include "support/Bytes.h"
#include "support/MemStreams.h"
#include "support/TestObjects.h"
#include "support/WarningCapture.h"

namespace
{

// gtest builds a new fixture for each test, so testObjectsInit() runs once per test in the same
// process and has to bear being called again.
class KeyedSetTest : public ::testing::Test
{
protected:
    void SetUp() override { testObjectsInit(); }
};

// Gives the keys in array order, main block first and then the tail. The result is therefore
// ascending as a whole only when the tail is empty or happens to sort after the main block: { 2,
// 7, 9, 1, 4 } is a valid answer for a main block of three.
std::vector< int64 > keysOf( const ebs_ObjectISet& setA )
{
    return std::vector< int64 >( setA.idArr().begin(), setA.idArr().end() );
}

// Copies each key into a std::string of its own, so the result stays comparable after the set is
// changed, merged or freed. The copy goes through cStr() and thus ends at the first NUL.
std::vector< std::string > keysOf( const ebs_ObjectSSet& setA )
{
    std::vector< std::string > keysL;
    for( const ebs_StringPtr& ptrL : setA.stringPtrArr() ) keysL.push_back( ptrL->cStr() );
    return keysL;
}

// The value of the ebs_IntObj held for a key.
int32 intAt( const ebs_ObjectISet& setA, int64 keyA )
{
    // The cast is unchecked: the caller must know that the key holds an ebs_IntObj. An absent key
    // raises in objectRef() before the cast, but an empty reference would be dereferenced here.
    return static_cast< const ebs_IntObj& >( *setA.objectRef( keyA ).objectPtr() ).value();
}

// Binary form of a reference that holds no object: the class header and one zero byte. The byte is
// built with the count constructor because std::string( "\0" ) would be empty. The constant is
// initialized before main(), hence before any SetUp().
const std::string nullRef = header( ebs_classIdOf( 0, 0, ebs_ID_OBJECT_REF ) ) + std::string( 1, '\0' );

// Takes a plain C string, so the text ends at its first NUL; tests that need a NUL inside the text
// use readInto() with a std::string instead.
template< class Set >
void readText( Set& setA, const char* textA )
{
    esm_InMemStream inL = textStream( textA );
    inL >> setA;
}

// Passes the length explicitly, since binary data is full of zero bytes that would end a C string.
// The stream is opened with esm_IO_AUTO, the mode other tests here use for text and binary cases
// alike.
template< class Set >
void readBinary( Set& setA, const std::string& dataA )
{
    esm_InMemStream inL( dataA.data(), int64( dataA.size() ), esm_IO_AUTO );
    inL >> setA;
}

} // namespace

// ---------------------------------------------------------------- blocks

TEST_F( KeyedSetTest, NewKeysGoToTheSortedTailUntilTheFillMergeSize )
{
    // One insertion sequence with the state it must end in. The field keys is in array order, main
    // block then tail, and blockSize tells where the one ends and the other begins.
    struct Case
    {
        int32 fillMergeSize;
        std::vector< int64 > inserted;
        std::vector< int64 > keys;
        int32 blockSize;
    };
    // With fill merge size 3 and the insertions 7, 2, 9, 4, 1, the third key fills the tail and
    // the merge makes the main block { 2, 7, 9 }; 4 and 1 then form the tail { 1, 4 }, so the
    // array reads 2, 7, 9, 1, 4 with block size 3. A sixth key would fill the tail again, as the
    // case after it shows with block size 6. Size 1 merges at each insertion.
    const Case casesL[] = {
        { 1024, { 5, 3, 9 }, { 3, 5, 9 }, 0 },
        { 2, { 5, 3 }, { 3, 5 }, 2 },
        { 2, { 5, 3, 9 }, { 3, 5, 9 }, 2 },
        { 2, { 5, 3, 9, 1 }, { 1, 3, 5, 9 }, 4 },
        { 3, { 7, 2, 9, 4, 1 }, { 2, 7, 9, 1, 4 }, 3 },
        { 3, { 7, 2, 9, 8, 1, 0 }, { 0, 1, 2, 7, 8, 9 }, 6 },
        { 1, { -4, 9000000000LL, -9000000000LL }, { -9000000000LL, -4, 9000000000LL }, 3 },
    };
    for( const Case& caseL : casesL )
    {
        ebs_ObjectISet setL;
        setL.fillMergeSize( caseL.fillMergeSize );
        std::map< int64, const ebs_Object* > objectsL;
        for( int64 keyL : caseL.inserted )
        {
            // The remainder keeps the value inside int32 for keys that need 64 bits. Both
            // 9000000000 and -9000000000 give 0, so for these two it is the pointer comparison
            // below that tells the objects apart.
            setL.set( keyL ) = ebs_IntObj( int32( keyL % 1000 ) );
            // Recorded straight after the assignment, when the reference holds its object;
            // insertions and merges that follow may move the reference but must not clone or
            // replace the object.
            objectsL[ keyL ] = setL.objectRef( keyL ).objectPtr();
        }
        EXPECT_EQ( keysOf( setL ), caseL.keys ) << caseL.fillMergeSize;
        EXPECT_EQ( setL.blockSize(), caseL.blockSize ) << caseL.fillMergeSize;
        // Objects move with their keys, as the same objects.
        for( int32 iL = 0; iL < setL.size(); ++iL )
        {
            const int64 keyL = setL.idArr()[ iL ];
            // index() has to answer with the position in the whole array, also for a key in the
            // tail, where the position counts on from the end of the main block.
            EXPECT_EQ( setL.index( keyL ), iL );
            EXPECT_EQ( setL[ iL ].objectPtr(), objectsL[ keyL ] );
            EXPECT_EQ( intAt( setL, keyL ), int32( keyL % 1000 ) );
        }
        // A set with an unmerged tail is consistent: the order is required within each block, not
        // across the border, where 9 may be followed by 1.
        EXPECT_NO_THROW( setL.checkConsistency() );
    }
}

// Pins the default threshold to the exact key. Counting from 1024 down to 2 inserts 1023 keys,
// which all stay in the tail; key 1 is the 1024th and triggers the merge. Key 500000 sorts after
// all others and still starts a new tail instead of extending the main block.
TEST_F( KeyedSetTest, The1024thKeyMergesAndTheNextStartsANewTail )
{
    ebs_ObjectISet setL;
    EXPECT_EQ( setL.fillMergeSize(), 1024 );
    // Descending keys: every insertion walks the whole tail.
    for( int32 iL = 1024; iL >= 2; --iL ) setL.set( iL ) = ebs_IntObj( iL );
    EXPECT_EQ( setL.size(), 1023 );
    EXPECT_EQ( setL.blockSize(), 0 );
    setL.set( 1 ) = ebs_IntObj( 1 );
    EXPECT_EQ( setL.blockSize(), 1024 );
    setL.set( 500000 ) = ebs_IntObj( 7 );
    EXPECT_EQ( setL.blockSize(), 1024 );
    EXPECT_EQ( setL.size(), 1025 );
    // ASSERT_EQ ends the test at the first misplaced key, as a single shift would otherwise report
    // up to 1024 failures. Position 0 holds key 1, hence iL + 1.
    for( int32 iL = 0; iL < 1024; ++iL ) ASSERT_EQ( setL.idArr()[ iL ], iL + 1 );
    EXPECT_EQ( intAt( setL, 777 ), 777 );
    EXPECT_EQ( intAt( setL, 500000 ), 7 );
}

// With fill merge size 3, the keys 10, 30, 20 become the main block { 10, 20, 30 } at positions 0
// to 2, and 25 and 5 become the tail { 5, 25 } at positions 3 and 4. Key 15 lies between existing
// keys, so a search that returned the nearest position would be caught.
TEST_F( KeyedSetTest, LookupFindsKeysInBothBlocksAndAbsentKeysAreReported )
{
    ebs_ObjectISet setL;
    setL.fillMergeSize( 3 );
    // set() without an assignment adds the key with an empty reference; lookup has to work on keys
    // alone.
    for( int64 keyL : { 10, 30, 20, 25, 5 } ) setL.set( keyL );
    ASSERT_EQ( setL.blockSize(), 3 );
    EXPECT_EQ( setL.index( 20 ), 1 ); // main block
    EXPECT_EQ( setL.index( 5 ), 3 );  // tail
    EXPECT_EQ( setL.index( 25 ), 4 );
    EXPECT_EQ( setL.index( 15 ), -1 );
    // For a key that is already there, set() returns the existing reference and adds nothing,
    // which the unchanged size confirms. Overwriting an entry relies on this.
    EXPECT_EQ( &setL.set( 25 ), &setL.objectRef( 25 ) );
    EXPECT_EQ( setL.size(), 5 );
    // The const reference selects the const overload of objectRef(). The two overloads raise texts
    // that differ in their signature, so each needs its own expectation.
    const ebs_ObjectISet& constL = setL;
    EXPECT_EQ( errorText( [ & ] { setL.objectRef( 15 ); } ),
               "ert_Error ebs_ObjectRef& ebs_ObjectISet::objectRef( int64 idA ):\n'15' is not contained" );
    EXPECT_EQ( errorText( [ & ] { constL.objectRef( -9000000000LL ); } ),
               "ert_Error const ebs_ObjectRef& ebs_ObjectISet::objectRef( int64 idA ) const:\n'-9000000000' is not contained" );

    ebs_ObjectSSet stringsL;
    stringsL.set( "x" );
    const ebs_ObjectSSet& constStringsL = stringsL;
    EXPECT_EQ( stringsL.index( "y" ), -1 );
    EXPECT_EQ( errorText( [ & ] { stringsL.objectRef( "y" ); } ),
               "ert_Error ebs_ObjectRef& ebs_ObjectSSet::objectRef( const ebs_String& stringA ):\n'y' is not contained" );
    EXPECT_EQ( errorText( [ & ] { constStringsL.objectRef( "y" ); } ),
               "ert_Error const ebs_ObjectRef& ebs_ObjectSSet::objectRef( const ebs_String& stringA ) const:\n'y' is not "
               "contained" );
}

// A byte of 0xe9 is 233 as unsigned and must sort after the letters; where char is signed, a plain
// comparison would take it as -23 and put it before "B". The empty string is a prefix of every key
// and comes first.
TEST_F( KeyedSetTest, StringKeysSortByUnsignedBytesWithPrefixesFirst )
{
    const std::vector< std::string > expectL = { "", "B", "a", "ab", "abc", "b", "\xe9" };
    for( int32 fillL : { 1024, 2 } )
    {
        ebs_ObjectSSet setL;
        setL.fillMergeSize( fillL );
        for( const char* keyL : { "abc", "\xe9", "ab", "a", "b", "B", "" } ) setL.set( keyL );
        // With fill merge size 2 the first six keys merge in three pairs and the seventh, the
        // empty string, is left alone in the tail at position 6. Merging brings it to the front,
        // so both rounds can share one expected order; with 1024 the single sorted tail already
        // has it.
        if( fillL == 2 ) setL.mergeBlocks();
        EXPECT_EQ( keysOf( setL ), expectL ) << fillL;
        EXPECT_EQ( setL.index( "ab" ), 3 );
        EXPECT_NO_THROW( setL.checkConsistency() );
    }
}

// A merge must carry key strings and objects over by pointer, without making new ones. References
// that callers hold to an object thus survive a merge.
TEST_F( KeyedSetTest, MergeMovesThePointersOfBothBlocks )
{
    ebs_ObjectSSet setL;
    // Larger than the number of keys used, so merges happen just where the test calls
    // mergeBlocks(). The first call leaves the main block { b, d, f } and the second batch the
    // tail { a, c, e, g }, which makes the next merge alternate between the blocks at each step.
    setL.fillMergeSize( 100 );
    for( const char* keyL : { "d", "b", "f" } ) setL.set( keyL ) = ebs_StringObj( keyL );
    setL.mergeBlocks();
    for( const char* keyL : { "e", "a", "g", "c" } ) setL.set( keyL ) = ebs_StringObj( keyL );
    // Both lists are filled in alphabetical order, which is the order after the merge, while
    // index() supplies the positions before it: "a" is found at 3, "b" at 0, "c" at 4. After the
    // merge, entry iL of each list must match array position iL.
    std::vector< const void* > keyPtrsL;
    std::vector< const ebs_Object* > objectsL;
    for( const char* keyL : { "a", "b", "c", "d", "e", "f", "g" } )
    {
        const int32 iL = setL.index( keyL );
        keyPtrsL.push_back( setL.stringPtrArr()[ iL ].ptr() );
        objectsL.push_back( setL[ iL ].objectPtr() );
    }
    ASSERT_EQ( setL.blockSize(), 3 );
    setL.mergeBlocks();
    EXPECT_EQ( setL.blockSize(), 7 );
    EXPECT_EQ( keysOf( setL ), ( std::vector< std::string >{ "a", "b", "c", "d", "e", "f", "g" } ) );
    for( int32 iL = 0; iL < 7; ++iL )
    {
        EXPECT_EQ( setL.stringPtrArr()[ iL ].ptr(), keyPtrsL[ size_t( iL ) ] );
        EXPECT_EQ( setL[ iL ].objectPtr(), objectsL[ size_t( iL ) ] );
        // Each object was given its own key as value, so this shows that keys and objects were
        // moved in the same order and not just that both sets of pointers survived.
        EXPECT_EQ( static_cast< const ebs_StringObj& >( *objectsL[ size_t( iL ) ] ).value(), *setL.stringPtrArr()[ iL ] );
    }
    setL.mergeBlocks(); // nothing left to merge
    EXPECT_EQ( setL.blockSize(), 7 );
}

TEST_F( KeyedSetTest, BrokenArraysAreReportedNotDereferenced )
{
    // Only the plain block underneath can still put keys and objects out of
    // step (the object array's own operations keep them in step).
    ebs_ObjectISet setL;
    setL.set( 1 );
    static_cast< ert_TmplArr< ebs_ObjectRef >& >( setL ).size( 3 );
    // One text serves four different calls: writing, setObject() and objectRef() report the
    // mismatch through checkConsistency(), so the message names that method and not the one
    // called.
    const char* mismatchL =
        "ert_Error void ebs_ObjectISet::checkConsistency() const:\nsize mismatch: idArrE.size() = 1, ebs_ObjectArr::size() = 3";
    EXPECT_EQ( errorText( [ & ] { setL.checkConsistency(); } ), mismatchL );
    EXPECT_EQ( errorText( [ & ] { writeToString( setL, esm_IO_ASCII ); } ), mismatchL );
    // index() still answers, since the key array itself is intact and the position it returns is
    // not used to reach an object.
    EXPECT_EQ( setL.index( 1 ), 0 );

    // Key 2 is new while key 1 below exists, so insertion and lookup are both shown to check the
    // sizes before touching an element.
    EXPECT_EQ( errorText( [ & ] { setL.setObject( 2, ebs_IntObj( 2 ) ); } ), mismatchL );
    EXPECT_EQ( errorText( [ & ] { setL.objectRef( 1 ); } ), mismatchL );

    ebs_ObjectSSet stringsL;
    stringsL.set( "a" );
    static_cast< ert_TmplArr< ebs_ObjectRef >& >( stringsL ).size( 2 );
    EXPECT_EQ( errorText( [ & ] { stringsL.checkConsistency(); } ),
               "ert_Error void ebs_ObjectSSet::checkConsistency() const:\nsize mismatch: stringPtrArrE.size() = 1, "
               "ebs_ObjectArr::size() = 2" );
}

// The keyed sets are object arrays: every operation of the array that
// changes the number of elements keeps the keys in step, or raises.
TEST_F( KeyedSetTest, ArrayOperationsKeepTheKeysInStepOrRaise )
{
    // The four insertions merge in two pairs, so all keys are in the main block { 10, 20, 30, 40 }
    // when the array operations start.
    ebs_ObjectISet setL;
    setL.fillMergeSize( 2 );
    for( int64 keyL : { 30, 10, 20, 40 } ) setL.set( keyL ) = ebs_IntObj( int32( keyL ) );
    // The calls below go through the base class reference; the texts they raise name
    // ebs_ObjectISet, so the overrides of the keyed set must be reached from there.
    ebs_ObjectArr& arrL = setL;
    EXPECT_EQ( errorText( [ & ] { arrL.append(); } ),
               "ert_Error ebs_ObjectRef& ebs_ObjectISet::append():\nnew elements of a keyed set come with a key (set)" );
    EXPECT_EQ( errorText( [ & ] { arrL.size( 5 ); } ),
               "ert_Error void ebs_ObjectISet::size( int32 sizeA ):\n5 elements asked of a set of 4 keys: new elements come "
               "with a key (set)" );
    EXPECT_EQ( errorText( [ & ] { arrL.assign( ebs_ObjectArr() ); } ),
               "ert_Error void ebs_ObjectISet::assign( const ebs_ObjectCollection& collectionA, int32 modeA ):\nthe elements "
               "of a keyed set come with keys: assign a keyed set" );
    // Assignment fails as a class conversion, whereas assign() above has a message of its own: two
    // separate paths by which keyless elements could come in.
    EXPECT_EQ( errorText( [ & ] { arrL = ebs_ObjectArr(); } ),
               "ert_Error ebs_Object& ebs_ObjectISet::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_ObjectArr&' into 'ebs_ObjectISet&'" );
    EXPECT_EQ( keysOf( setL ), ( std::vector< int64 >{ 10, 20, 30, 40 } ) );
    setL.checkConsistency();
    // What failed changed nothing: a key is added as before.
    setL.setObject( 25, ebs_IntObj( 25 ) );
    EXPECT_EQ( intAt( setL, 25 ), 25 );

    // Shrinking drops the keys of the positions that go.
    arrL.size( 3 );
    // Before the shrink, the array read 10, 20, 30, 40 and then 25 in the tail. Cutting to three
    // positions drops 40 and 25, by position and not by key order, and leaves 10, 20, 30.
    setL.checkConsistency();
    EXPECT_EQ( setL.size(), 3 );
    EXPECT_EQ( setL.keyArr().size(), 3 );
    // The main block held four keys before the cut. A block size left at 4 would count keys that
    // are gone, and later searches would run past the end.
    EXPECT_LE( setL.blockSize(), 3 );
    // Adding a key after the cut shows that the set is still usable, with the insertion point
    // computed from the reduced block.
    setL.setObject( 50, ebs_IntObj( 50 ) );
    EXPECT_EQ( intAt( setL, 50 ), 50 );
    setL.checkConsistency();

    // The array's deep copy copies the keys too.
    ebs_ObjectISet copyL;
    static_cast< ebs_ObjectArr& >( copyL ).copy( setL );
    // Array order can be compared directly here: 10, 20, 30, 50 ascends whether 50 is still in the
    // tail or already merged.
    EXPECT_EQ( keysOf( copyL ), keysOf( setL ) );
    EXPECT_TRUE( asObject( copyL ) == asObject( setL ) );
    // The contents are equal but the object is another one, so a change in one set cannot reach
    // the other.
    EXPECT_NE( copyL.objectRef( 50 ).objectPtr(), setL.objectRef( 50 ).objectPtr() );
    EXPECT_EQ( errorText( [ & ] { copyL.copy( ebs_ObjectArr() ); } ),
               "ert_Error ebs_Object& ebs_ObjectISet::copy( const ebs_Object& objectA ): cannot convert class "
               "'ebs_ObjectArr&' into 'ebs_ObjectISet&'" );

    ebs_ObjectSSet stringsL;
    stringsL.set( "b" );
    stringsL.set( "a" );
    // Shrinking to zero has to empty the key array as well; a key left behind would raise a size
    // mismatch in the set() that follows.
    static_cast< ebs_ObjectArr& >( stringsL ).size( 0 );
    EXPECT_EQ( stringsL.size(), 0 );
    EXPECT_EQ( stringsL.stringPtrArr().size(), 0 );
    stringsL.set( "c" ) = ebs_IntObj( 3 );
    stringsL.checkConsistency();
}

// ---------------------------------------------------------------- entries

// A key is kept as a string of its own, which copies up to a NUL: such keys
// are refused instead of being stored cut (and then never found).
TEST_F( KeyedSetTest, KeysWithANulAreRefused )
{
    ebs_ObjectSSet setL;
    // The string is made with two characters and the second is overwritten with zero, so its
    // length still covers the NUL. The message prints the key as 'a' because the output stops
    // there.
    ebs_String nulKeyL( "ab" );
    nulKeyL[ 1 ] = 0;
    EXPECT_EQ( errorText( [ & ] { setL.set( nulKeyL ); } ),
               "ert_Error ebs_ObjectRef& ebs_ObjectSSet::set( const ebs_String& stringA ):\nstringA 'a' contains a NUL "
               "character" );
    EXPECT_EQ( setL.size(), 0 );
    // The text forms read such keys from quoted strings.
    const std::string textL = std::string( "ebs_ObjectSSet 1.00 interpret {\n\"a" ) + '\0' + "b\" = 1.5\n}\n";
    // The interpret form adds its entries through set(), so the error is the one from set()
    // itself, without the parse error prefix that the reader puts before its own messages.
    // readInto() takes the std::string with the NUL in it.
    EXPECT_EQ( errorText( [ & ] { readInto( setL, textL, esm_IO_ASCII ); } ),
               "ert_Error ebs_ObjectRef& ebs_ObjectSSet::set( const ebs_String& stringA ):\nstringA 'a' contains a NUL "
               "character" );
    const std::string blockL =
        std::string( "ebs_ObjectSSet 1.00\nblock size = 0\nsize = 1\n\"a" ) + '\0' + "b\" = NULL\n";
    // The block form does not add keys through set() and needs a check of its own, which names
    // read(). Only the relevant part is searched for, leaving the surrounding text open.
    EXPECT_NE( errorText( [ & ] { readInto( setL, blockL, esm_IO_ASCII ); } )
                   .find( "esm_InStream& ebs_ObjectSSet::read( esm_InStream& inA ):\nkey 'a' contains a NUL character" ),
               std::string::npos );
    EXPECT_EQ( setL.size(), 0 );
}

// Text storage puts string keys between double quotes, so a key containing one could not be read
// back. set(), object() and setObject() give the identical message, which shows that the latter
// two add their keys by way of set(), and a refusal must leave the existing key alone.
TEST_F( KeyedSetTest, ANewStringKeyWithADoubleQuoteIsRefused )
{
    ebs_ObjectSSet setL;
    setL.set( "kept" );
    const char* errorL = "ert_Error ebs_ObjectRef& ebs_ObjectSSet::set( const ebs_String& stringA ):\nstringA contains '\"'";
    EXPECT_EQ( errorText( [ & ] { setL.set( "a\"b" ); } ), errorL );
    EXPECT_EQ( errorText( [ & ] { setL.object( "\"", ebs_IntObj::staticClassId() ); } ), errorL );
    EXPECT_EQ( errorText( [ & ] { setL.setObject( "x\"", ebs_IntObj( 1 ) ); } ), errorL );
    EXPECT_EQ( keysOf( setL ), std::vector< std::string >{ "kept" } );
}

// object() returns the held object if its class is exactly the one asked for, and otherwise puts a
// new object of that class in its place. The first two calls therefore give the same address,
// while asking for ezq_Label replaces the point.
TEST_F( KeyedSetTest, ObjectForAKeyNeedsExactlyTheClass )
{
    ebs_ObjectISet setL;
    ebs_Object& pointL = setL.object( 4, ezq_Point::staticClassId() );
    EXPECT_EQ( &setL.object( 4, ezq_Point::staticClassId() ), &pointL );
    // From here on pointL no longer names the object of key 4 and must not be used.
    ebs_Object& labelL = setL.object( 4, ezq_Label::staticClassId() );
    EXPECT_EQ( labelL.classId().id(), testLabelId );
    // A label is a point, but not exactly one.
    ebs_Object& againL = setL.object( 4, ezq_Point::staticClassId() );
    EXPECT_EQ( againL.classId().id(), testPointId );
    EXPECT_EQ( setL.size(), 1 );
    // A class that cannot be created leaves no new key behind.
    EXPECT_THROW( setL.object( 8, ebs_ObjectCollection::staticClassId() ), ert_Error );
    // Key 8 must not remain with an empty reference after the failed creation; the one entry left
    // is key 4.
    EXPECT_EQ( setL.size(), 1 );
}

// setObject() stores a clone and returns a reference to the held object, not to the argument.
// While the class stays the same, later calls assign into that object, so references to it stay
// valid.
TEST_F( KeyedSetTest, AssigningAnObjectToAKeyKeepsItsOwnCopy )
{
    ebs_ObjectISet setL;
    ezq_Point sourceL( 1, 2 );
    ebs_Object& heldL = setL.setObject( 3, sourceL );
    EXPECT_NE( &heldL, &sourceL );
    // Changing the source after the call must not show in the set: the held object keeps 1 until
    // the next setObject() copies the 9.
    sourceL.xE = 9;
    EXPECT_EQ( static_cast< ezq_Point& >( heldL ).xE, 1 );
    // Same class: assigned in place.
    EXPECT_EQ( &setL.setObject( 3, sourceL ), &heldL );
    EXPECT_EQ( static_cast< ezq_Point& >( heldL ).xE, 9 );
    // Assigning the key's own object to it changes nothing.
    EXPECT_EQ( &setL.setObject( 3, heldL ), &heldL );
    EXPECT_EQ( static_cast< ezq_Point& >( heldL ).xE, 9 );
}

TEST_F( KeyedSetTest, ToBoolAndToDoubleConvertTheValueObjects )
{
    ebs_ObjectSSet setL;
    setL.set( "bool" ) = ebs_BoolObj( true );
    setL.set( "int0" ) = ebs_IntObj( 0 );
    setL.set( "int64" ) = ebs_Int64Obj( -5 );
    setL.set( "float" ) = ebs_FloatObj( 2.5f );
    setL.set( "double" ) = ebs_DoubleObj( 1.25 );
    setL.set( "string" ) = ebs_StringObj( "3.75" );
    setL.set( "point" ) = ezq_Point( 1, 1 );
    // A key without an object, which must be told apart from a key that is not contained: the
    // first gets a message from the conversion, the second from objectRef().
    setL.set( "empty" );
    EXPECT_TRUE( setL.toBool( "bool" ) );
    EXPECT_FALSE( setL.toBool( "int0" ) );
    EXPECT_TRUE( setL.toBool( "int64" ) );
    struct Number
    {
        const char* key;
        double value;
    };
    // The fractions used are exact in binary, also as float, so the results can be compared with
    // EXPECT_EQ and need no tolerance.
    const Number numbersL[] = {
        { "double", 1.25 }, { "float", 2.5 }, { "int0", 0.0 }, { "int64", -5.0 }, { "string", 3.75 },
    };
    for( const Number& numberL : numbersL )
        EXPECT_EQ( setL.toDouble( numberL.key ), numberL.value ) << numberL.key;

    const char* boolL = "ert_Error bool ebs_ObjectSSet::toBool( const ebs_String& stringA ) const:\n";
    const char* doubleL = "ert_Error double ebs_ObjectSSet::toDouble( const ebs_String& stringA ) const:\n";
    // Both conversions look the key up through the const objectRef(), which raises before any
    // conversion starts; hence one text for both, without the prefix of either.
    const char* absentL = "ert_Error const ebs_ObjectRef& ebs_ObjectSSet::objectRef( const ebs_String& stringA ) const:\n'none' "
                          "is not contained";
    EXPECT_EQ( errorText( [ & ] { setL.toBool( "string" ); } ), std::string( boolL ) + "cannot convert 'ebs_StringObj' to bool" );
    EXPECT_EQ( errorText( [ & ] { setL.toBool( "double" ); } ), std::string( boolL ) + "cannot convert 'ebs_DoubleObj' to bool" );
    EXPECT_EQ( errorText( [ & ] { setL.toDouble( "point" ); } ),
               std::string( doubleL ) + "cannot convert 'ezq_Point' to double" );
    EXPECT_EQ( errorText( [ & ] { setL.toDouble( "bool" ); } ),
               std::string( doubleL ) + "cannot convert 'ebs_BoolObj' to double" );
    EXPECT_EQ( errorText( [ & ] { setL.toBool( "empty" ); } ), std::string( boolL ) + "'empty' holds no object" );
    EXPECT_EQ( errorText( [ & ] { setL.toDouble( "empty" ); } ), std::string( doubleL ) + "'empty' holds no object" );
    EXPECT_EQ( errorText( [ & ] { setL.toBool( "none" ); } ), absentL );
    EXPECT_EQ( errorText( [ & ] { setL.toDouble( "none" ); } ), absentL );
}

// ---------------------------------------------------------------- object operations

TEST_F( KeyedSetTest, TypedAssignmentClonesCopiesKeysAndMerges )
{
    // "m" and "c" merge to the main block and "x" stays as a tail. The array order c, m, x is
    // already ascending, so positions in the source and in the merged copy correspond and can be
    // compared one by one below.
    ebs_ObjectSSet setL;
    setL.fillMergeSize( 2 );
    for( const char* keyL : { "m", "c", "x" } ) setL.set( keyL ) = ezq_Point( int32( keyL[ 0 ] ), 0 );
    ASSERT_EQ( setL.blockSize(), 2 );
    ebs_ObjectSSet copyL;
    // The assignment goes through the general object interface. It takes over the fill merge size
    // but not the block split: the copy comes out merged, with block size 3 where the source has
    // 2.
    copyL = asObject( setL );
    EXPECT_EQ( copyL.fillMergeSize(), 2 );
    EXPECT_EQ( copyL.blockSize(), 3 );
    EXPECT_EQ( keysOf( copyL ), ( std::vector< std::string >{ "c", "m", "x" } ) );
    for( int32 iL = 0; iL < 3; ++iL )
    {
        EXPECT_NE( copyL[ iL ].objectPtr(), setL[ iL ].objectPtr() );
        EXPECT_NE( copyL.stringPtrArr()[ iL ].ptr(), setL.stringPtrArr()[ iL ].ptr() );
    }
    EXPECT_TRUE( asObject( copyL ) == asObject( setL ) );
    // Editing the source through its own reference must make the two sets unequal. If the copy
    // shared its objects, the comparison would still find them equal.
    static_cast< ezq_Point& >( *setL.objectRef( "m" ).objectPtr() ).yE = 5;
    EXPECT_FALSE( asObject( copyL ) == asObject( setL ) );
    const ebs_ObjectSSet constructedL( setL );
    EXPECT_TRUE( asObject( constructedL ) == asObject( setL ) );
    // The alias makes source and target the same set. An assignment that emptied its target before
    // reading the source would lose the three entries here.
    const ebs_ObjectSSet& aliasL = copyL;
    copyL = aliasL;
    EXPECT_EQ( copyL.size(), 3 );
}

TEST_F( KeyedSetTest, AssignmentFromOtherClasses )
{
    ebs_ObjectISet setL;
    setL.set( 100 ) = ebs_IntObj( 1 );
    // A set of another class with integer ids is accepted as a source for integer keys. Its
    // contents replace those of the target: key 100 goes from 1 to 2, and id -3 arrives as a key
    // with an empty reference.
    ebs_ObjectSet idsL;
    idsL.add( 7 ) = ezq_Point( 7, 7 );
    idsL.add( 100 ) = ebs_IntObj( 2 );
    idsL.add( -3 );
    setL = asObject( idsL );
    EXPECT_EQ( keysOf( setL ), ( std::vector< int64 >{ -3, 7, 100 } ) );
    EXPECT_EQ( intAt( setL, 100 ), 2 );
    EXPECT_TRUE( setL.objectRef( -3 ).isNull() );
    // The objects are cloned, so the source keeps its own.
    EXPECT_NE( setL.objectRef( 7 ).objectPtr(), idsL.objectRef( 7 ).objectPtr() );

    EXPECT_EQ( errorText( [ & ] { setL = asObject( ebs_ObjectSSet() ); } ),
               "ert_Error ebs_Object& ebs_ObjectISet::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_ObjectSSet&' into 'ebs_ObjectISet&'" );
    ebs_ObjectSSet stringsL;
    // A plain object array has no keys: refused, not taken as one.
    EXPECT_EQ( errorText( [ & ] { stringsL = asObject( ebs_ObjectArr() ); } ),
               "ert_Error ebs_Object& ebs_ObjectSSet::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_ObjectArr&' into 'ebs_ObjectSSet&'" );
    // The same ebs_ObjectSet that an integer keyed set accepts is refused by the string keyed one.
    EXPECT_EQ( errorText( [ & ] { stringsL = asObject( idsL ); } ),
               "ert_Error ebs_Object& ebs_ObjectSSet::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_ObjectSet&' into 'ebs_ObjectSSet&'" );
    // The refused assignment further up left the target with the three entries it had.
    EXPECT_EQ( setL.size(), 3 );
}

// Equality looks at the class, the keys and the elements. The block split and the fill merge size
// do not count: the same entries inserted in another order with threshold 2 are equal to those
// built with 1024.
TEST_F( KeyedSetTest, EqualityComparesKeysAndElementsWhateverTheBlocks )
{
    // Builds a set from keys in the given order; fillA decides how they split into blocks. For 1,
    // 2, 0, 3 a threshold of 1024 leaves four keys in the tail, while 2 merges twice and leaves
    // none there.
    auto makeL = [ & ]( std::vector< int64 > keysA, int32 fillA ) {
        ebs_ObjectISet setL;
        setL.fillMergeSize( fillA );
        // Key 0 stays empty.
        for( int64 keyL : keysA )
        {
            ebs_ObjectRef& refL = setL.set( keyL );
            if( keyL != 0 ) refL = ebs_IntObj( int32( keyL ) );
        }
        return setL;
    };
    const ebs_ObjectISet baseL = makeL( { 1, 2, 0, 3 }, 1024 );
    EXPECT_TRUE( asObject( makeL( { 3, 0, 2, 1 }, 2 ) ) == asObject( baseL ) );
    EXPECT_FALSE( asObject( makeL( { 1, 2, 3 }, 2 ) ) == asObject( baseL ) );
    // Same number of keys, but 4 instead of 0, so a comparison of sizes alone would not notice.
    EXPECT_FALSE( asObject( makeL( { 1, 2, 4, 3 }, 2 ) ) == asObject( baseL ) );
    ebs_ObjectISet otherL = makeL( { 1, 2, 0, 3 }, 2 );
    otherL.set( 0 ) = ebs_IntObj( 0 ); // empty against an object
    EXPECT_FALSE( asObject( otherL ) == asObject( baseL ) );
    // clear() empties the reference and keeps its key, which is what makes the set equal to the
    // base again; without key 0 it would be unequal.
    otherL.set( 0 ).clear();
    EXPECT_TRUE( asObject( otherL ) == asObject( baseL ) );
    // Two empty containers of different classes are not equal, although there is no element to
    // tell them apart.
    EXPECT_FALSE( asObject( ebs_ObjectSSet() ) == asObject( ebs_ObjectISet() ) );
    EXPECT_FALSE( asObject( ebs_ObjectISet() ) == asObject( ebs_ObjectArr() ) );
    EXPECT_TRUE( otherL.operator!=( makeL( { 1 }, 2 ) ) );
}

// free() gives back the storage, as the zero capacity shows, and resets the block size, but the
// fill merge size is a setting of the set and survives.
TEST_F( KeyedSetTest, FreeKeepsTheFillMergeSize )
{
    ebs_ObjectSSet setL;
    setL.fillMergeSize( 1 );
    setL.set( "a" ) = ebs_IntObj( 1 );
    setL.set( "b" );
    setL.free();
    EXPECT_EQ( setL.size(), 0 );
    EXPECT_EQ( setL.stringPtrArr().size(), 0 );
    EXPECT_EQ( setL.stringPtrArr().capacity(), 0 );
    EXPECT_EQ( setL.blockSize(), 0 );
    EXPECT_EQ( setL.fillMergeSize(), 1 );
    EXPECT_EQ( setL.index( "a" ), -1 );
}

// ---------------------------------------------------------------- stored forms

TEST_F( KeyedSetTest, TextFormIsWrittenExactlyAndReadsBackMerged )
{
    // Keys 5 and -3 merge at the threshold of 2 and 9000000000 starts a tail. The written form
    // records this split, block size 2 of size 3, so equal sets may be stored as different texts
    // depending on how they were filled.
    ebs_ObjectISet setL;
    setL.fillMergeSize( 2 );
    setL.set( 5 ) = ebs_IntObj( 50 );
    setL.set( -3 );
    setL.set( 9000000000LL ) = ezq_Point( 1, 2 );
    ASSERT_EQ( setL.blockSize(), 2 );
    const std::string textL = writeToString( setL, esm_IO_ASCII );
    // Each entry is the key, an equals sign and the reference, with NULL for an empty one. The
    // spacing is part of the expectation, including the blank after an int value and the empty
    // line that ends the point.
    EXPECT_EQ( textL, "ebs_ObjectISet 1.00\n"
                      "fill merge size = 2\n"
                      "block size =    2\n"
                      "size =          3\n"
                      "-3 = NULL\n"
                      "5 = ebs_IntObj 50 \n"
                      "9000000000 = ezq_Point 1.00\nx = 1\ny = 2\n\n" );
    ebs_ObjectISet backL;
    readText( backL, textL.c_str() );
    EXPECT_EQ( backL.fillMergeSize(), 2 );
    // Reading merges the two stored blocks, hence 3 where the text says 2. Equality ignores the
    // difference.
    EXPECT_EQ( backL.blockSize(), 3 );
    EXPECT_TRUE( asObject( backL ) == asObject( setL ) );

    ebs_ObjectSSet stringsL;
    stringsL.set( "b" ) = ebs_StringObj( "two words" );
    stringsL.set( "a" );
    // String keys are written in double quotes, the form the reader expects. Two keys are far
    // below the default threshold, so both are in the sorted tail and the block size is 0.
    EXPECT_EQ( writeToString( stringsL, esm_IO_ASCII ), "ebs_ObjectSSet 1.00\n"
                                                         "fill merge size = 1024\n"
                                                         "block size =    0\n"
                                                         "size =          2\n"
                                                         "\"a\" = NULL\n"
                                                         "\"b\" = ebs_StringObj \"two words\"\n" );
}

TEST_F( KeyedSetTest, BinaryFormIsTheFieldsInOrderAndReadsBackMerged )
{
    ebs_ObjectISet setL;
    setL.set( 7 );
    // After the header come int32 100, where the text form has 1.00, then the fill merge size,
    // block size and number of entries, and for each entry an eight byte key followed by its
    // reference.
    const std::string expectL = header( ebs_classIdOf( 0, 0, ebs_ID_OBJECT_I_SET ) ) + le< int32 >( 100 ) + le< int32 >( 1024 ) +
                                le< int32 >( 0 ) + le< int32 >( 1 ) + le< int64 >( 7 ) + nullRef;
    EXPECT_EQ( writeToString( setL, esm_IO_BINARY ), expectL );

    ebs_ObjectSSet stringsL;
    stringsL.fillMergeSize( 2 );
    for( const char* keyL : { "q", "b", "k" } ) stringsL.set( keyL ) = ebs_IntObj( int32( keyL[ 0 ] ) );
    ebs_ObjectSSet backL;
    readBinary( backL, writeToString( stringsL, esm_IO_BINARY ) );
    EXPECT_EQ( backL.blockSize(), 3 );
    EXPECT_EQ( backL.fillMergeSize(), 2 );
    EXPECT_TRUE( asObject( backL ) == asObject( stringsL ) );
    // The length 2 takes in the NUL after the letter, so string keys are stored zero-terminated.
    // Block size 1 of 2 puts "z" in the main block and "a" in the tail; each is in order by
    // itself, and the merge on reading yields a, z.
    const std::string sL = header( ebs_classIdOf( 0, 0, ebs_ID_OBJECT_S_SET ) ) + le< int32 >( 100 ) + le< int32 >( 5 ) +
                           le< int32 >( 1 ) + le< int32 >( 2 ) + std::string( "z", 2 ) + nullRef + std::string( "a", 2 ) +
                           nullRef;
    readBinary( backL, sL );
    EXPECT_EQ( keysOf( backL ), ( std::vector< std::string >{ "a", "z" } ) );
    // The stored value replaces the 2 that backL had from the read before.
    EXPECT_EQ( backL.fillMergeSize(), 5 );
}

// Three notations for one list: closed by end_of_list, enclosed in braces, and in braces after a
// fill merge size. Key 2 is given twice and keeps the later value 3 without a second entry, and
// the set ends up merged with block size 2.
TEST_F( KeyedSetTest, TheListFormsGoThroughSetSoRepeatedKeysReplace )
{
    const char* formsL[] = {
        "ebs_ObjectISet 1.00 2 = ebs_IntObj 1 1 = NULL 2 = ebs_IntObj 3 end_of_list",
        "ebs_ObjectISet 1.00 { 2 = ebs_IntObj 1 1 = NULL 2 = ebs_IntObj 3 }",
        "ebs_ObjectISet 1.00\nfill merge size = 1\n{ 2 = ebs_IntObj 1\n1 = NULL\n2 = ebs_IntObj 3 }",
    };
    for( const char* formL : formsL )
    {
        ebs_ObjectISet setL;
        setL.set( 99 ); // replaced by what is read
        readText( setL, formL );
        EXPECT_EQ( keysOf( setL ), ( std::vector< int64 >{ 1, 2 } ) ) << formL;
        EXPECT_EQ( setL.blockSize(), 2 ) << formL;
        EXPECT_EQ( intAt( setL, 2 ), 3 ) << formL;
        EXPECT_TRUE( setL.objectRef( 1 ).isNull() ) << formL;
    }
}

TEST_F( KeyedSetTest, TheListFormsReadInAnyOrderAsInsertingOneByOne )
{
    // Descending keys inserted one by one moved the whole tail each time
    // (fill merge size 2147483647) or merged each time (0); shuffled keys
    // with repeats, too. The read gives the state of inserting them with
    // set and merging at the end: keys, blocks, capacities, elements.
    std::vector< int64 > descendingL;
    // Gives 1500, 1495 and so on down to 5: each key sorts before those already there.
    for( int64 kL = 300; kL > 0; --kL ) descendingL.push_back( kL * 5 );
    std::vector< int64 > shuffledL;
    for( int64 kL = 0; kL < 400; ++kL ) shuffledL.push_back( ( kL * 7919 ) % 251 - 100 );
    std::shuffle( shuffledL.begin(), shuffledL.end(), std::mt19937( 7 ) );
    // Since 251 is prime and does not divide 7919, the first 251 values of the formula are
    // distinct, -100 to 150, and the other 149 of the 400 repeat some of them. std::shuffle may
    // order them differently from one standard library to another, which does no harm because text
    // and expectation are built from the same vector.
    for( const std::vector< int64 >* keysL : { &descendingL, &shuffledL } )
        for( int32 fillL : { 0, 1, 7, 1024, 2147483647 } )
        {
            // The reference set is filled with set() in the same order as the entries of the text,
            // so it defines what the read must produce for each threshold.
            ebs_ObjectISet expectedL;
            expectedL.fillMergeSize( fillL );
            std::string textL = "ebs_ObjectISet 1.00\nfill merge size = " + std::to_string( fillL ) + "\n{\n";
            for( size_t iL = 0; iL < keysL->size(); ++iL )
            {
                const int64 keyL = ( *keysL )[ iL ];
                // Every third entry is empty. For a repeated key, clear() has to wipe an object
                // that an earlier entry left, just as a later NULL in the text does.
                if( iL % 3 == 0 )
                {
                    textL += std::to_string( keyL ) + " = NULL\n";
                    expectedL.set( keyL ).clear();
                }
                else
                {
                    textL += std::to_string( keyL ) + " = ebs_IntObj " + std::to_string( iL ) + "\n";
                    expectedL.set( keyL ) = ebs_IntObj( int32( iL ) );
                }
            }
            // A read finishes with a merge, so the reference set needs one too before blocks and
            // capacities can be compared.
            expectedL.mergeBlocks();
            ebs_ObjectISet setL;
            readText( setL, ( textL + "}\n" ).c_str() );
            EXPECT_EQ( keysOf( setL ), keysOf( expectedL ) ) << fillL;
            EXPECT_EQ( setL.blockSize(), expectedL.blockSize() );
            EXPECT_EQ( setL.fillMergeSize(), fillL );
            EXPECT_EQ( setL.capacity(), expectedL.capacity() );
            EXPECT_EQ( setL.idArr().capacity(), expectedL.idArr().capacity() );
            // The binary form covers the fill merge size, block size, keys and elements in one
            // comparison.
            EXPECT_EQ( writeToString( setL, esm_IO_BINARY ), writeToString( expectedL, esm_IO_BINARY ) );
        }
}

TEST_F( KeyedSetTest, StringKeysInAnyOrderReadAsInsertingOneByOne )
{
    ebs_ObjectSSet expectedL;
    std::string textL = "ebs_ObjectSSet 1.00 {\n";
    // The engine is used directly, without a distribution, so its fixed seed gives the same keys
    // with every standard library.
    std::mt19937 randomL( 3 );
    for( int32 iL = 0; iL < 500; ++iL )
    {
        std::string keyL;
        // Keys have one to four letters out of five. About a quarter of the 500 draws are single
        // letters, of which there are just five, so many keys are repeated and the last value has
        // to win.
        for( uint32 nL = randomL() % 4 + 1; nL > 0; --nL ) keyL += char( 'a' + randomL() % 5 );
        textL += "\"" + keyL + "\" = ebs_IntObj " + std::to_string( iL ) + "\n";
        expectedL.set( keyL.c_str() ) = ebs_IntObj( iL );
    }
    expectedL.mergeBlocks();
    ebs_ObjectSSet setL;
    readText( setL, ( textL + "}" ).c_str() );
    EXPECT_EQ( keysOf( setL ), keysOf( expectedL ) );
    EXPECT_EQ( setL.blockSize(), expectedL.blockSize() );
    EXPECT_EQ( writeToString( setL, esm_IO_ASCII ), writeToString( expectedL, esm_IO_ASCII ) );
}

TEST_F( KeyedSetTest, DescendingKeysWithoutATailMergeOnce )
{
    // Fill merge size 0 merged at every insertion, taking two blocks each
    // time: thousands for a thousand keys.
    std::string textL = "ebs_ObjectISet 1.00\nfill merge size = 0\n{\n";
    for( int32 kL = 1000; kL > 0; --kL ) textL += std::to_string( kL ) + " = NULL\n";
    ebs_ObjectISet setL;
    // The counter is read after the text and the set have been built, so the difference covers the
    // read alone. At two blocks per insertion, a thousand keys would take about 2000; the limit of
    // 100 leaves room for growing arrays but not for a merge per key.
    const int64 beforeL = ert_blockAllocations();
    readText( setL, ( textL + "}" ).c_str() );
    EXPECT_LT( ert_blockAllocations() - beforeL, 100 );
    EXPECT_EQ( setL.size(), 1000 );
    EXPECT_EQ( setL.blockSize(), 1000 );
    EXPECT_EQ( setL.idArr()[ 0 ], 1 );
}

// The block forms store keys by position and not through set(), so repeats and disorder are caught
// by checkConsistency(). Its messages arrive without a parse error prefix.
TEST_F( KeyedSetTest, RepeatedOrUnsortedKeysInTheBlockFormsAreRefused )
{
    // Both prefixes end after the fill merge size; the binary cases append block size, number of
    // entries and the entries.
    const std::string isetL = header( ebs_classIdOf( 0, 0, ebs_ID_OBJECT_I_SET ) ) + le< int32 >( 100 ) + le< int32 >( 1024 );
    const std::string ssetL = header( ebs_classIdOf( 0, 0, ebs_ID_OBJECT_S_SET ) ) + le< int32 >( 100 ) + le< int32 >( 1024 );
    const char* isetOrderL = "ert_Error void ebs_ObjectISet::checkConsistency() const:\norder error: ";
    const char* ssetOrderL = "ert_Error void ebs_ObjectSSet::checkConsistency() const:\norder error: ";
    struct Case
    {
        bool strings;
        std::string data;
        std::string error;
    };
    // The order is checked within the stored blocks: 2, 1 fails inside a main block of two at
    // positions 0 and 1, and 1, 3, 2 with block size 0 fails inside the tail at positions 1 and 2.
    const Case casesL[] = {
        { false, "ebs_ObjectISet 1.00 block size = 2 size = 2 4 = NULL 4 = NULL",
          std::string( isetOrderL ) + "idArrE[ 0 ] = 4, idArrE[ 1 ] = 4" },
        // Main block and tail each hold the key once; the merge makes them neighbours.
        { false, "ebs_ObjectISet 1.00 block size = 1 size = 2 4 = NULL 4 = NULL",
          std::string( isetOrderL ) + "idArrE[ 0 ] = 4, idArrE[ 1 ] = 4" },
        { false, "ebs_ObjectISet 1.00 block size = 2 size = 3 2 = NULL 1 = NULL 7 = NULL",
          std::string( isetOrderL ) + "idArrE[ 0 ] = 2, idArrE[ 1 ] = 1" },
        { false, "ebs_ObjectISet 1.00 block size = 0 size = 3 1 = NULL 3 = NULL 2 = NULL",
          std::string( isetOrderL ) + "idArrE[ 1 ] = 3, idArrE[ 2 ] = 2" },
        { true, "ebs_ObjectSSet 1.00 fill merge size = 8 block size = 2 size = 2 \"a\" = NULL \"a\" = NULL",
          std::string( ssetOrderL ) + "*stringPtrArrE[ 0 ] = a, *stringPtrArrE[ 1 ] = a" },
        { false, isetL + le< int32 >( 1 ) + le< int32 >( 2 ) + le< int64 >( 6 ) + nullRef + le< int64 >( 6 ) + nullRef,
          std::string( isetOrderL ) + "idArrE[ 0 ] = 6, idArrE[ 1 ] = 6" },
        { true, ssetL + le< int32 >( 2 ) + le< int32 >( 2 ) + std::string( "b", 2 ) + nullRef + std::string( "a", 2 ) + nullRef,
          std::string( ssetOrderL ) + "*stringPtrArrE[ 0 ] = b, *stringPtrArrE[ 1 ] = a" },
    };
    for( const Case& caseL : casesL )
    {
        ebs_ObjectISet intsL;
        ebs_ObjectSSet stringsL;
        // The cast on one branch gives the conditional a common type; the other operand then
        // converts to the base class. Reading through the base reference still has to use the form
        // of the actual set.
        ebs_ObjectArr& setL = caseL.strings ? static_cast< ebs_ObjectArr& >( stringsL ) : intsL;
        esm_InMemStream inL( caseL.data.data(), int64( caseL.data.size() ), esm_IO_AUTO );
        EXPECT_EQ( errorText( [ & ] { inL >> setL; } ), caseL.error );
        EXPECT_EQ( setL.size(), 0 ); // nothing refused stays behind
        // The sum covers both sets, so it holds whichever one was read: the key array must be
        // emptied together with the objects.
        EXPECT_EQ( intsL.idArr().size() + stringsL.stringPtrArr().size(), 0 );
    }
}

// The numbers are checked as they are read. An entry needs at least one byte, so a count above the
// bytes left cannot be true, and refusing it at once avoids reserving room for billions of
// entries. The block size must lie between 0 and the count.
TEST_F( KeyedSetTest, StoredCountsAndBlockSizesAreCheckedBeforeUse )
{
    const char* readL = "esm_InStream& ebs_ObjectISet::read( esm_InStream& inA ):\n";
    // Ends after int32 100, so the binary cases supply fill merge size, block size and count
    // themselves.
    const std::string isetL = header( ebs_classIdOf( 0, 0, ebs_ID_OBJECT_I_SET ) ) + le< int32 >( 100 );
    struct Case
    {
        std::string data;
        std::string error;
    };
    // The byte counts follow from the data: after size = 2000000000 the text " 1 = NULL" has 9
    // characters, and the binary case has 15 bytes left, 8 for the key and 7 for the empty
    // reference. Text errors carry a line number, binary ones do not.
    const Case casesL[] = {
        { "ebs_ObjectISet 1.00 block size = 0 size = -1",
          std::string( "ert_Error esm_InStream parse error in line 1:\n" ) + readL + "negative count -1\n" },
        { "ebs_ObjectISet 1.00 block size = 0 size = 2000000000 1 = NULL",
          std::string( "ert_Error esm_InStream parse error in line 1:\n" ) + readL +
              "count 2000000000 exceeds the 9 bytes left in the stream\n" },
        { "ebs_ObjectISet 1.00 block size = -1 size = 1 1 = NULL",
          std::string( "ert_Error esm_InStream parse error in line 1:\n" ) + readL + "block size -1 is outside [0, 1]\n" },
        { "ebs_ObjectISet 1.00 block size = 3 size = 2 1 = NULL 2 = NULL",
          std::string( "ert_Error esm_InStream parse error in line 1:\n" ) + readL + "block size 3 is outside [0, 2]\n" },
        { "ebs_ObjectISet 1.00 fill merge size = -2 block size = 0 size = 0",
          std::string( "ert_Error esm_InStream parse error in line 1:\n" ) + readL + "negative fill merge size -2\n" },
        { isetL + le< int32 >( 1024 ) + le< int32 >( 0 ) + le< int32 >( INT32_MAX ) + le< int64 >( 1 ) + nullRef,
          std::string( "ert_Error esm_InStream parse error:\n" ) + readL +
              "count 2147483647 exceeds the 15 bytes left in the stream\n" },
        { isetL + le< int32 >( 1024 ) + le< int32 >( 2 ) + le< int32 >( 1 ) + le< int64 >( 1 ) + nullRef,
          std::string( "ert_Error esm_InStream parse error:\n" ) + readL + "block size 2 is outside [0, 1]\n" },
    };
    for( const Case& caseL : casesL )
    {
        ebs_ObjectISet setL;
        // This entry is there before the read and must be gone after the failure: a failed read
        // leaves the set empty and does not restore the former contents.
        setL.set( 5 );
        esm_InMemStream inL( caseL.data.data(), int64( caseL.data.size() ), esm_IO_AUTO );
        EXPECT_EQ( errorText( [ & ] { inL >> setL; } ), caseL.error );
        EXPECT_EQ( setL.size(), 0 );
    }
    // A text marked 1.01 is refused as newer than the 1.00 that the set writes.
    ebs_ObjectISet setL;
    EXPECT_NE( errorText( [ & ] { readText( setL, "ebs_ObjectISet 1.01 block size = 0 size = 0" ); } ).find( "is newer" ),
               std::string::npos );
}

TEST_F( KeyedSetTest, BinaryKeysWithADoubleQuoteAreRefusedLikeSetRefusesThem )
{
    // A zero-terminated key can carry a double quote in binary data. The count 4 takes a, the
    // quote, b and the NUL.
    const std::string dataL = header( ebs_classIdOf( 0, 0, ebs_ID_OBJECT_S_SET ) ) + le< int32 >( 100 ) + le< int32 >( 1024 ) +
                              le< int32 >( 0 ) + le< int32 >( 1 ) + std::string( "a\"b", 4 ) + nullRef;
    ebs_ObjectSSet setL;
    // The reader makes this check itself, so the text names read() and has the parse error prefix,
    // unlike the message of set() for the same key.
    EXPECT_EQ( errorText( [ & ] { readBinary( setL, dataL ); } ),
               "ert_Error esm_InStream parse error:\nesm_InStream& ebs_ObjectSSet::read( esm_InStream& inA ):\nkey 'a\"b' "
               "contains '\"'\n" );
    EXPECT_EQ( setL.size(), 0 );
}

TEST_F( KeyedSetTest, AListWithoutItsEndIsTakenWithAWarning )
{
    struct Case
    {
        const char* text;
        std::vector< std::string > keys;
        std::vector< std::string > missing;
    };
    // The end of the data closes a list, with one warning for each end that is missing. The last
    // case leaves two braces open, the inner list of "e" and the interpret block, and so gives two
    // warnings; its entries are kept all the same.
    const Case casesL[] = {
        { "ebs_ObjectSSet 1.00 \"a\" = NULL \"b\" = ebs_IntObj 2", { "a", "b" }, { "'end_of_list' missing" } },
        { "ebs_ObjectSSet 1.00 { \"a\" = NULL\n", { "a" }, { "'}' missing" } },
        { "ebs_ObjectSSet 1.00 interpret { \"a\" = 1 \"e\" = { NULL, NULL ", { "a", "e" }, { "'}' missing", "'}' missing" } },
    };
    for( const Case& caseL : casesL )
    {
        // The capture has to exist before the read starts. A new one for each case keeps the
        // warnings of the cases apart.
        WarningCapture captureL;
        ebs_ObjectSSet setL;
        readText( setL, caseL.text );
        EXPECT_EQ( keysOf( setL ), caseL.keys ) << caseL.text;
        // ASSERT_EQ, because the loop below indexes texts() up to the expected number.
        ASSERT_EQ( WarningCapture::texts().size(), caseL.missing.size() ) << caseL.text;
        for( size_t iL = 0; iL < caseL.missing.size(); ++iL )
            EXPECT_NE( WarningCapture::texts()[ iL ].find( caseL.missing[ iL ] ), std::string::npos ) << caseL.text;
    }
    // The counterpart: a list closed by end_of_list must give no warning.
    WarningCapture captureL;
    ebs_ObjectSSet setL;
    readText( setL, "ebs_ObjectSSet 1.00 \"a\" = NULL end_of_list" );
    EXPECT_TRUE( WarningCapture::texts().empty() );
}

// ---------------------------------------------------------------- interpret

TEST_F( KeyedSetTest, TheInterpretBlockMakesValueObjects )
{
    // The kind of object follows from how the value is written: a bare number becomes a double
    // object, quoted text a string object, true or false a bool object, braces an object list, and
    // a class name an object read in its own form. A key in single quotes copies the value of that
    // key.
    ebs_ObjectSSet setL;
    readText( setL, "ebs_ObjectSSet 1.00\n"
                    "interpret {\n"
                    "  \"a\" = 1.5\n"
                    "  \"b\" = \"some text\"   # a comment\n"
                    "  \"c\" = true\n"
                    "  \"d\" = 'a'\n"
                    "  \"e\" = { ezq_Point 1.00 x = 1 y = 2, ezq_Point 1.00 x = 3 y = 4 }\n"
                    "  \"f\" = false\n"
                    "  \"g\" = -2e1\n"
                    "  \"h\" = \\ NULL\n"
                    "  \"i\" = ezq_Point 1.00 x = 5 y = 6\n"
                    "  \"j\" = .25\n"
                    "}\n" );
    EXPECT_EQ( keysOf( setL ), ( std::vector< std::string >{ "a", "b", "c", "d", "e", "f", "g", "h", "i", "j" } ) );
    EXPECT_EQ( setL.blockSize(), 10 );
    // Dereferences the object without a check, so it must not be called for "h", whose reference
    // is empty.
    auto classOfL = [ & ]( const char* keyA ) { return std::string( setL.objectRef( keyA ).objectPtr()->classId().name() ); };
    EXPECT_EQ( classOfL( "a" ), "ebs_DoubleObj" );
    EXPECT_EQ( setL.toDouble( "a" ), 1.5 );
    EXPECT_EQ( classOfL( "b" ), "ebs_StringObj" );
    EXPECT_EQ( static_cast< const ebs_StringObj& >( *setL.objectRef( "b" ).objectPtr() ).value(), "some text" );
    EXPECT_EQ( classOfL( "c" ), "ebs_BoolObj" );
    EXPECT_TRUE( setL.toBool( "c" ) );
    EXPECT_EQ( classOfL( "d" ), "ebs_DoubleObj" );
    EXPECT_EQ( setL.toDouble( "d" ), 1.5 );
    // The reference 'a' yields an object of its own with the same value, not a second pointer to
    // the first.
    EXPECT_NE( setL.objectRef( "d" ).objectPtr(), setL.objectRef( "a" ).objectPtr() );
    // ASSERT_EQ guards the unchecked cast on the next line.
    ASSERT_EQ( classOfL( "e" ), "ebs_ObjectList" );
    const ebs_ObjectList& listL = static_cast< const ebs_ObjectList& >( *setL.objectRef( "e" ).objectPtr() );
    ASSERT_EQ( listL.size(), 2 );
    EXPECT_TRUE( listL.object( 1 ) == ezq_Point( 3, 4 ) );
    EXPECT_FALSE( setL.toBool( "f" ) );
    EXPECT_EQ( setL.toDouble( "g" ), -20.0 );
    EXPECT_TRUE( setL.objectRef( "h" ).isNull() );
    EXPECT_TRUE( *setL.objectRef( "i" ).objectPtr() == ezq_Point( 5, 6 ) );
    EXPECT_DOUBLE_EQ( setL.toDouble( "j" ), 0.25 );
}

TEST_F( KeyedSetTest, InterpretedIntKeysAndReplacedValues )
{
    ebs_ObjectISet setL;
    readText( setL, "ebs_ObjectISet 1.00 interpret { 3 = 7 -1 = '3' 3 = \"x\" 9 = { NULL } 9 = { NULL, NULL } }" );
    // Five entries name three keys. Reading works from left to right: -1 copies key 3 while that
    // is still 7, and the later "x" replaces key 3 without touching the copy.
    EXPECT_EQ( keysOf( setL ), ( std::vector< int64 >{ -1, 3, 9 } ) );
    EXPECT_EQ( static_cast< const ebs_DoubleObj& >( *setL.objectRef( -1 ).objectPtr() ).value(), 7.0 );
    EXPECT_EQ( static_cast< const ebs_StringObj& >( *setL.objectRef( 3 ).objectPtr() ).value(), "x" );
    // A list that is given again is reused: the new elements are appended.
    EXPECT_EQ( static_cast< const ebs_ObjectList& >( *setL.objectRef( 9 ).objectPtr() ).size(), 3 );
}

TEST_F( KeyedSetTest, InterpretedReferencesCopyTheValueOfTheirPlace )
{
    // A reference copies the key's value as far as the text has read it.
    ebs_ObjectSSet setL;
    // In order: "y" copies 1, then "z" becomes 2 and "x" copies that. "v" copies the list of "w"
    // while it has one element; the second list is appended to "w" and must not grow "v". The 3
    // then replaces the list, so the last list has nothing to append to and ends with one element.
    readText( setL, "ebs_ObjectSSet 1.00 interpret { \"z\" = 1 \"y\" = 'z' \"z\" = 2 \"x\" = 'z' \"w\" = { NULL } "
                    "\"v\" = 'w' \"w\" = { NULL } \"w\" = 3 \"w\" = { NULL } }" );
    EXPECT_EQ( keysOf( setL ), ( std::vector< std::string >{ "v", "w", "x", "y", "z" } ) );
    EXPECT_EQ( setL.toDouble( "y" ), 1.0 );
    EXPECT_EQ( setL.toDouble( "x" ), 2.0 );
    EXPECT_EQ( setL.toDouble( "z" ), 2.0 );
    EXPECT_EQ( static_cast< const ebs_ObjectList& >( *setL.objectRef( "v" ).objectPtr() ).size(), 1 );
    // A list given after another value starts anew.
    EXPECT_EQ( static_cast< const ebs_ObjectList& >( *setL.objectRef( "w" ).objectPtr() ).size(), 1 );
}

// A reference fails with the same text whether the key is absent or, as with "n", present without
// an object, since there is no value to copy in either case.
TEST_F( KeyedSetTest, InterpretParseErrors )
{
    struct Case
    {
        bool strings;
        const char* text;
        const char* detail;
    };
    const Case casesL[] = {
        { true, "ebs_ObjectSSet 1.00 interpret \"a\" = 1", "Interpretable content must be enclosed in brackets '{ ... }'" },
        { true, "ebs_ObjectSSet 1.00 interpret { \"a\" = 'b' }", "Identifier 'b' was not defined." },
        { true, "ebs_ObjectSSet 1.00 interpret { \"n\" = NULL \"m\" = 'n' }", "Identifier 'n' was not defined." },
        { false, "ebs_ObjectISet 1.00 interpret { 1 = 2 3 = '7' }", "Identifier '7' was not defined." },
        { false, "ebs_ObjectISet 1.00 interpret { 1 = \\NULL 3 = '1' }", "Identifier '1' was not defined." },
    };
    for( const Case& caseL : casesL )
    {
        ebs_ObjectISet intsL;
        ebs_ObjectSSet stringsL;
        ebs_ObjectArr& setL = caseL.strings ? static_cast< ebs_ObjectArr& >( stringsL ) : intsL;
        esm_InMemStream inL = textStream( caseL.text );
        EXPECT_EQ( errorText( [ & ] { inL >> setL; } ),
                   std::string( "ert_Error esm_InStream parse error in line 1:\n" ) + caseL.detail + "\n" );
        // Entries read before the error go as well: in the fourth case, 1 = 2 was complete when
        // the reference '7' failed.
        EXPECT_EQ( setL.size(), 0 );
    }
}
