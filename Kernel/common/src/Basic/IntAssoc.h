#ifndef EBS_INT_ASSOC_H
#define EBS_INT_ASSOC_H

#include "Basic/ClassRegistry.h"
#include "Basic/Object.h"
#include "Basic/String.h"
#include "Basic/TypedArr.h"

// A two-way association between non-empty strings and int32 keys: named
// landmark and label ids. No string and no key occurs twice. The strings are
// kept sorted by unsigned bytes (a prefix before the longer string), the keys
// parallel to them, and the key order is the permutation that lists the keys
// ascending, so either side is found by binary search.
//
// Stored form (class header, no version record):
// - text: a line break, then "key = \"string\"" on a line per pair in string
//   order, then "end_of_list". Read also with "numberOfAssocs = n" and n
//   lines "key = rest of the line", and as an end_of_list list whose strings
//   are the rest of their lines when the first one is not quoted; a list
//   cut off at the end of the stream is taken with a warning;
// - binary: the int32 count, then per pair the string's characters and a
//   line feed, and the int32 key.
// Every pair read goes through add, with all its checks.
//
// The virtual operator== is ebs_Object's: two associations are equal when
// their classes are.
class ebs_IntAssoc : public ebs_Class< ebs_IntAssoc, ebs_ID_INT_ASSOC >
{
public:
    // Assignment from any object accepts ebs_IntAssoc and derived classes;
    // anything else raises the "cannot convert class" error and leaves the
    // association unchanged.
    static constexpr const char* assignSignature = "ebs_Object& ebs_IntAssoc::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;

    ebs_IntAssoc() = default;
    ebs_IntAssoc( const ebs_IntAssoc& assocA ) : ert_RefCounter(), ebs_Class() { operator=( assocA ); }
    ~ebs_IntAssoc() override = default;

    // Copies the strings by text, the keys, the key order and the count.
    ebs_IntAssoc& operator=( const ebs_IntAssoc& assocA );
    esm_OutStream& write( esm_OutStream& outA ) const override;
    // Empties the association, then reads; on an error it keeps the pairs
    // read before.
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the three arrays; the count becomes 0.
    void free() override;

    // Adds a pair. Raises ert_Error, leaving the association unchanged, when
    // the string is empty, is already contained, or holds a line feed, a
    // carriage return, a double quote or a NUL (which the stored forms
    // cannot carry), and when the key is already contained.
    void add( const ebs_String& stringA, int32 keyA );

    // The number of pairs.
    int32 size() const { return countE; }
    // The key of a string; false (keyA untouched) when it is not contained.
    bool findKey( const ebs_String& stringA, int32* keyA ) const;
    // The string of a key; null when the key is not contained.
    const ebs_String* findString( int32 keyA ) const;
    // The pair at a position in string order; a position outside
    // [0, size()) raises ert_RangeError.
    const ebs_String& stringAt( int32 indexA ) const;
    int32 keyAt( int32 indexA ) const;

    // The members as they are kept (each holds size() entries).
    const ebs_StringPtrArr& strings() const { return stringsE; }
    const ebs_IntArr& keys() const { return keysE; }
    const ebs_IntArr& keyOrder() const { return keyOrderE; }

private:
    // The string's position, or -1.
    int32 stringIndex( const ebs_String& stringA ) const;
    // Makes room for one more pair in all three arrays.
    void reserveOneMore();
    // The checks of add on the string alone, and its two refusals of a pair
    // whose string or key is contained.
    static void checkString( const ebs_String& stringA );
    [[noreturn]] static void stringContained();
    [[noreturn]] static void keyContained();
    // The pairs of a read as they arrive (see IntAssoc.cpp).
    struct Arrivals;
    void readPairs( esm_InStream& inA, Arrivals& arrivalsA );
    // Takes the pairs read in sorted order; empty when that fails.
    void takeArrivals( Arrivals& arrivalsA );

    ebs_StringPtrArr stringsE;
    ebs_IntArr keysE;
    ebs_IntArr keyOrderE;
    int32 countE = 0;
};

#endif
