#ifndef EBS_KEYED_SET_H
#define EBS_KEYED_SET_H

#include "Basic/BinarySearch.h"
#include "Basic/ObjectCollection.h"
#include "Basic/String.h"
#include "Basic/TypedArr.h"

// Object arrays whose elements are found by a key: ebs_ObjectISet (int64
// keys) and ebs_ObjectSSet (string keys). Position i of the object array
// holds the object of key i. The keys form two sorted blocks: the main block
// [0, block size) and a tail [block size, size) that takes new keys in
// sorted order and is merged into the main block once it holds fill merge
// size entries. A lookup is two binary searches; a merge moves object
// pointers, never objects.
//
// Stored form (version record 100, short form, after the class header):
// - text: "fill merge size = ", "block size =    ", "size =          " with
//   their values on three lines, then per position the key, " = " and the
//   object with its header (or "NULL") on a line;
// - binary: int32 fill merge size, int32 block size, int32 count, then per
//   position the key and the element's reference.
// Reading also takes a key list ending in "end_of_list", a braced list, and
// "interpret { ... }", whose values become value objects. Every read ends
// with a merge and checkConsistency; a read that fails leaves the set empty.

// How ebs_ObjectISet keeps, compares, stores and reports its keys.
struct ebs_IntKeyTraits
{
    typedef int64 Arg;      // a key as callers pass it
    typedef int64 Key;      // a key as readers produce it
    typedef int64 Element;  // a key as the key array holds it
    typedef ebs_Int64Arr Arr;

    static int64 view( int64 elementA ) { return elementA; }
    static int64 element( int64 keyA ) { return keyA; }
    static int32 compare( int64 aA, int64 bA ) { return aA < bA ? -1 : ( aA > bA ? 1 : 0 ); }
    // A key element is never missing.
    static constexpr bool NULLABLE = false;
    // Text: the decimal number; binary 8 bytes.
    static void write( esm_OutStream& outA, int64 keyA );
    static int64 read( esm_InStream& inA );
    // After the opening quote of an interpreted reference: the number and
    // the closing quote.
    static int64 readReferenced( esm_InStream& inA );
    // Every int64 is a valid key.
    static void checkNew( int64 ) {}
    static void checkRead( esm_InStream&, int64 ) {}
    // The minimum stored size of one entry, for checking counts.
    static int64 minEntryBytes( bool asciiA ) { return asciiA ? 6 : 14; }

    [[noreturn]] static void notContained( const char* signatureA, int64 keyA );
    [[noreturn]] static void notDefined( esm_InStream& inA, int64 keyA );
    [[noreturn]] static void sizeMismatch( int32 keysA, int32 objectsA );
    [[noreturn]] static void orderError( int32 index1A, int64 key1A, int32 index2A, int64 key2A );

    static constexpr const char* className = "ebs_ObjectISet";
    static constexpr const char* objectRefSignature = "ebs_ObjectRef& ebs_ObjectISet::objectRef( int64 idA )";
    static constexpr const char* constObjectRefSignature =
        "const ebs_ObjectRef& ebs_ObjectISet::objectRef( int64 idA ) const";
    static constexpr const char* setSignature = "ebs_ObjectRef& ebs_ObjectISet::set( int64 idA )";
    static constexpr const char* mergeSignature = "void ebs_ObjectISet::mergeBlocks()";
    static constexpr const char* readSignature = "esm_InStream& ebs_ObjectISet::read( esm_InStream& inA )";
};

// How ebs_ObjectSSet keeps, compares, stores and reports its keys. Strings
// compare byte by byte as unsigned characters; a prefix sorts first.
struct ebs_StringKeyTraits
{
    typedef const ebs_String& Arg;
    typedef ebs_String Key;
    typedef ebs_StringPtr Element;
    typedef ebs_StringPtrArr Arr;

    static const ebs_String& view( const ebs_StringPtr& elementA ) { return *elementA; }
    // A new string of its own with the key's text.
    static ebs_StringPtr element( const ebs_String& keyA );
    static int32 compare( const ebs_String& aA, const ebs_String& bA ) { return ebs_compareStrings( aA, bA ); }
    // A key element is a pointer that must not be null.
    static constexpr bool NULLABLE = true;
    // The string's quoted form.
    static void write( esm_OutStream& outA, const ebs_String& keyA );
    static ebs_String read( esm_InStream& inA );
    // After the opening quote of an interpreted reference: the characters up
    // to the next single quote (consumed) or the end.
    static ebs_String readReferenced( esm_InStream& inA );
    // A double quote in a new key: ert_Error "stringA contains '\"'"; a NUL
    // (the key's own copy would be cut there): "stringA '...' contains a NUL
    // character".
    static void checkNew( const ebs_String& keyA );
    // The same refusal for a key read in the block or binary form, as the
    // stream's parse error.
    static void checkRead( esm_InStream& inA, const ebs_String& keyA );
    static int64 minEntryBytes( bool ) { return 7; }

    [[noreturn]] static void notContained( const char* signatureA, const ebs_String& keyA );
    [[noreturn]] static void notDefined( esm_InStream& inA, const ebs_String& keyA );
    [[noreturn]] static void sizeMismatch( int32 keysA, int32 objectsA );
    [[noreturn]] static void nullKey( int32 indexA );
    [[noreturn]] static void orderError( int32 index1A, const ebs_String& key1A, int32 index2A, const ebs_String& key2A );

    static constexpr const char* className = "ebs_ObjectSSet";
    static constexpr const char* objectRefSignature = "ebs_ObjectRef& ebs_ObjectSSet::objectRef( const ebs_String& stringA )";
    static constexpr const char* constObjectRefSignature =
        "const ebs_ObjectRef& ebs_ObjectSSet::objectRef( const ebs_String& stringA ) const";
    static constexpr const char* setSignature = "ebs_ObjectRef& ebs_ObjectSSet::set( const ebs_String& stringA )";
    static constexpr const char* mergeSignature = "void ebs_ObjectSSet::mergeBlocks()";
    static constexpr const char* readSignature = "esm_InStream& ebs_ObjectSSet::read( esm_InStream& inA )";
};

// The common part of both keyed sets; KeyTraits is one of the two above.
template< class KeyTraits >
class ebs_KeyedSet : public ebs_ObjectArr
{
public:
    typedef typename KeyTraits::Arg Arg;
    typedef typename KeyTraits::Key Key;
    typedef typename KeyTraits::Element Element;
    typedef typename KeyTraits::Arr KeyArr;

    // The stored data version.
    static constexpr int32 VERSION = 100;
    // The fill merge size after construction.
    static constexpr int32 DEFAULT_FILL_MERGE_SIZE = 1024;

    // The same class (or derived), the same size, and for every key of the
    // other set an element of this set that compares equal as a reference.
    bool operator==( const ebs_Object& objectA ) const override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    // Every stored form; raises the stream's parse error for bad counts,
    // a block size outside [0, count], refused keys and undefined
    // references, and checkConsistency's errors.
    esm_InStream& read( esm_InStream& inA ) override;
    // Objects and keys released, block size 0; the fill merge size stays.
    void free() override;
    // A deep copy of the other set's objects (each made by class and copied
    // into), with its keys; the same class or a derived one, else "cannot
    // convert".
    ebs_Object& copy( const ebs_Object& objectA ) override;

    // The object array's operations that change the number of elements keep
    // the keys in step whatever they are called through: shrinking drops the
    // keys of the positions that go; what would need new keys (growing,
    // append, assign from a collection) raises ert_Error, since new elements
    // come with a key (set). The array assignment is the assignment from any
    // object. A mismatch made through the plain block underneath is reported
    // by the keyed operations (checkConsistency's error), never dereferenced.
    void size( int32 sizeA ) override;
    using ebs_ObjectArr::size;
    ebs_ObjectRef& append() override;
    void assign( const ebs_ObjectCollection& collectionA, int32 modeA = 1 ) override;
    ebs_ObjectArr& operator=( const ebs_ObjectArr& arrA ) override;

    // Typed assignment: nothing for the set itself; otherwise the objects are
    // cloned, fill merge size, block size and keys copied (strings as new
    // strings), then the blocks merged.
    virtual ebs_KeyedSet& operator=( const ebs_KeyedSet& setA );

    // The position of a key, or -1 when absent.
    int32 index( Arg keyA ) const;
    using ebs_ObjectArr::index;
    // The element of a key; an absent key raises "'<key>' is not contained".
    ebs_ObjectRef& objectRef( Arg keyA );
    const ebs_ObjectRef& objectRef( Arg keyA ) const;
    // The element of a key, inserted empty when the key is new (string keys
    // with a double quote are refused then).
    ebs_ObjectRef& set( Arg keyA );
    // The array's set( int32 indexA, objectA ) and object( int32 indexA )
    // stay: they address positions, not keys.
    using ebs_ObjectArr::set;
    // The key's object when it is of exactly the class (no derivation), else
    // a new object of the class in the key's element.
    ebs_Object& object( Arg keyA, const ebs_ClassId& classIdA );
    using ebs_ObjectArr::object;
    // The key's element takes its own copy of the object: the object of the
    // key for objectA's class, assigned from objectA.
    ebs_Object& setObject( Arg keyA, const ebs_Object& objectA );

    // Merges the tail into the main block; afterwards block size = size.
    void mergeBlocks();
    // Raises ert_Error when the key array does not match the object array,
    // a string key is null, or a block is not strictly ascending.
    void checkConsistency() const;

    int32 fillMergeSize() const { return fillMergeSizeE; }
    // A size below 1 merges at every insertion.
    void fillMergeSize( int32 sizeA ) { fillMergeSizeE = sizeA; }
    int32 blockSize() const { return blockSizeE; }
    const KeyArr& keyArr() const { return keyArrE; }

protected:
    ebs_KeyedSet() = default;
    ebs_KeyedSet( const ebs_KeyedSet& setA );
    ~ebs_KeyedSet() override = default;

private:
    // Raises checkConsistency's size error when keys and objects differ in
    // number.
    void checkInStep() const;
    // After the objects: the keys (strings as new strings), fill merge size
    // and block size of the other set, then the merge.
    void copyKeys( const ebs_KeyedSet& setA );
    // Binary search of [beginA, endA); -1 when absent.
    int32 search( Arg keyA, int32 beginA, int32 endA ) const;
    // Appends a key with an empty element; full arrays double their capacity.
    void pushEntry( Element&& keyA );
    // Room for capacityA entries in an empty set.
    void reserve( int32 capacityA );
    void readBody( esm_InStream& inA );
    void readFillMergeSize( esm_InStream& inA );
    // Block size, count and entries of the block and binary forms.
    void readBlocks( esm_InStream& inA );
    // Key-value pairs up to endA or the end of the stream, in any order.
    void readPairs( esm_InStream& inA, const char* endA, bool interpretA );
    // The entries of the text list forms as they arrive (see KeyedSet.cpp).
    struct Arrivals;
    void readInterpreted( esm_InStream& inA, Arrivals& arrivalsA, Arg keyA );
    // The position of a key read so far, or -1.
    int32 arrived( const Arrivals& arrivalsA, Arg keyA ) const;
    // The element of a key read so far, or a new one at the end.
    ebs_ObjectRef& arrivedEntry( Arrivals& arrivalsA, Arg keyA );
    // As object( key, class ) among the keys read so far.
    template< class T >
    T& arrivedObject( Arrivals& arrivalsA, Arg keyA );
    // Puts the entries in key order.
    void sortArrivals( Arrivals& arrivalsA );
    // Whether the key at position aA sorts before the one at bA.
    bool entryBefore( int32 aA, int32 bA ) const;

    int32 fillMergeSizeE = DEFAULT_FILL_MERGE_SIZE;
    int32 blockSizeE = 0;
    KeyArr keyArrE;
};

extern template class ebs_KeyedSet< ebs_IntKeyTraits >;
extern template class ebs_KeyedSet< ebs_StringKeyTraits >;

// A keyed set with int64 keys (kernel class 41). Assignment from any object
// takes the same class or a derived one, and an ebs_ObjectSet: without
// emptying this set, every id of the set (widened) gets a copy of its
// element; anything else raises "cannot convert".
class ebs_ObjectISet : public ebs_Class< ebs_ObjectISet, ebs_ID_OBJECT_I_SET, ebs_KeyedSet< ebs_IntKeyTraits > >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_ObjectISet::operator=( const ebs_Object& objectA ) :";

    ebs_ObjectISet() = default;
    ebs_ObjectISet( const ebs_ObjectISet& setA ) : ert_RefCounter(), ebs_Class( setA ) {}
    ~ebs_ObjectISet() override = default;

    ebs_ObjectISet& operator=( const ebs_ObjectISet& setA )
    {
        ebs_KeyedSet::operator=( setA );
        return *this;
    }
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    using ebs_KeyedSet::operator=;
    using ebs_KeyedSet::classId;

    const ebs_Int64Arr& idArr() const { return keyArr(); }
};

// A keyed set with string keys (kernel class 39). Assignment from any object
// takes the same class or a derived one; anything else raises "cannot
// convert".
class ebs_ObjectSSet : public ebs_Class< ebs_ObjectSSet, ebs_ID_OBJECT_S_SET, ebs_KeyedSet< ebs_StringKeyTraits > >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_ObjectSSet::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    ebs_ObjectSSet() = default;
    ebs_ObjectSSet( const ebs_ObjectSSet& setA ) : ert_RefCounter(), ebs_Class( setA ) {}
    ~ebs_ObjectSSet() override = default;

    ebs_ObjectSSet& operator=( const ebs_ObjectSSet& setA )
    {
        ebs_KeyedSet::operator=( setA );
        return *this;
    }
    using ebs_KeyedSet::operator=;
    using ebs_KeyedSet::classId;

    // The key's object as a flag: ebs_BoolObj its value, ebs_Int64Obj and
    // ebs_IntObj value != 0; other classes raise "cannot convert '<class>' to
    // bool", an empty element "holds no object", an absent key the
    // not-contained error.
    bool toBool( const ebs_String& stringA ) const;
    // The key's object as a number: ebs_DoubleObj, ebs_FloatObj, ebs_IntObj,
    // ebs_Int64Obj, or ebs_StringObj (its text converted in the C locale);
    // errors as toBool.
    double toDouble( const ebs_String& stringA ) const;

    const ebs_StringPtrArr& stringPtrArr() const { return keyArr(); }
};

#endif
