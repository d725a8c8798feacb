#ifndef EBS_STRING_H
#define EBS_STRING_H

#include <cstdarg>

#include "Basic/RefCounter.h"
#include "Basic/TmplArr.h"
#include "Basic/TmplPtr.h"

class ebs_ClassId;
class esm_InStream;
class esm_OutStream;

template< class T >
class ert_TmplString;

// The library's string: plain 8-bit bytes with a length. The block always
// holds the length plus a terminating NUL; an empty string is a single NUL.
template<>
class ert_TmplString< char > : public virtual ert_RefCounter, private ert_TmplArr< char >
{
public:
    ert_TmplString();
    // Null gives the empty string.
    ert_TmplString( const char* textA );
    ert_TmplString( const ert_TmplString& stringA );
    ~ert_TmplString() override;

    ert_TmplString& operator=( const ert_TmplString& stringA );
    ert_TmplString& operator=( const char* textA ) { return assign( textA ); }
    // Length becomes strlen (0 for null); the text and its terminator are copied.
    ert_TmplString& assign( const char* textA );
    // Length 0, a block of one NUL.
    void clear();

    int32 length() const { return lengthE; }
    bool empty() const { return lengthE == 0; }
    const char* cStr() const { return data(); }
    operator const char*() const { return data(); }
    char& operator[]( int32 indexA ) { return data()[ indexA ]; }
    const char& operator[]( int32 indexA ) const { return data()[ indexA ]; }

    // Makes the path absolute (against the current directory) and removes
    // "." and ".." components; an unresolvable ".." warns and stops there.
    ert_TmplString& normalizePath();

    // Same characters up to and including the terminator (null counts as "").
    bool operator==( const char* textA ) const;
    bool operator!=( const char* textA ) const { return !operator==( textA ); }
    bool operator==( const ert_TmplString& stringA ) const { return operator==( stringA.cStr() ); }
    bool operator!=( const ert_TmplString& stringA ) const { return !operator==( stringA.cStr() ); }

protected:
    // Room for addA more characters: at least doubling, at least 32 bytes.
    void reserveChars( int32 addA );
    void appendChars( const char* textA, int32 countA );
    void setLength( int32 lengthA );
    char* chars() { return data(); }

private:
    int32 lengthE = 0;
};

typedef ert_TmplString< char > ert_String;

class ebs_String : public ert_String
{
public:
    ebs_String() = default;
    ebs_String( const char* textA ) : ert_String( textA ) {}
    ebs_String( const ert_String& stringA ) : ert_String( stringA ) {}
    ebs_String( const ebs_String& stringA ) : ert_RefCounter(), ert_String( stringA ) {}
    // Concatenation; room for both is reserved first.
    ebs_String( const ert_String& firstA, const ert_String& secondA );
    ~ebs_String() override = default;

    ebs_String& operator=( const ebs_String& stringA )
    {
        ert_String::operator=( stringA );
        return *this;
    }
    ebs_String& operator=( const ert_String& stringA )
    {
        ert_String::operator=( stringA );
        return *this;
    }
    ebs_String& operator=( const char* textA )
    {
        assign( textA );
        return *this;
    }

    // The class descriptor of ebs_String.
    virtual const ebs_ClassId& classId() const;

    // Makes room for addA more characters.
    void reserve( int32 addA ) { reserveChars( addA ); }

    // Appending null does nothing; appending the string itself works.
    ebs_String& operator+=( const char* textA );
    ebs_String& operator+=( const ert_String& stringA );
    ebs_String& operator+=( char charA );

    // The printf-style formatting of the arguments; never cut.
    ebs_String& format( const char* formatA, ... ) ERT_PRINTF( 2, 3 );
    ebs_String& format( const char* formatA, va_list argsA );

    // countA characters from startA; the rest when the range passes the end;
    // empty when startA is beyond the length. A negative start counts as 0,
    // a negative count as 0.
    ebs_String subString( int32 startA, int32 countA ) const;

    // First occurrence of patternA at or after startA (a negative start counts
    // as 0). An empty pattern is found at startA.
    bool search( const char* patternA, int32 startA, int32* positionA ) const;

    // Removes countA characters at positionA, or cuts the string there when
    // the range reaches the end. Nothing for a position beyond the length or a
    // negative position or count.
    void erase( int32 positionA, int32 countA );

    // Every character lower-cased with the C library's tolower.
    void toLower();

    // Every backslash and slash becomes '/'.
    ebs_String& normalisePathSeparators();

    // ---- stream forms
    // Text: the characters in double quotes; binary: the characters and a
    // NUL. A string that its form cannot carry (a NUL, or a double quote in
    // text) raises ert_Error instead of being written to read back cut.
    void writeQuoted( esm_OutStream& outA ) const;
    // The characters only, in every mode.
    void writePlain( esm_OutStream& outA ) const;
    // Text: a double quote (after white space and comments), then characters
    // up to the closing quote or the end. Binary: characters up to a NUL; the
    // end of the data before the NUL is a parse error.
    void readQuoted( esm_InStream& inA );
    // Up to a line feed (consumed) or the end; carriage returns are dropped.
    void readLine( esm_InStream& inA );
    // Skips white space (not comments), then reads up to a blank, TAB, CR or
    // LF (left in the stream) or the end.
    void readWord( esm_InStream& inA );
};

typedef ert_TmplPtr< ebs_String > ebs_StringPtr;
// An array of counted string pointers, each owning its string.
typedef ert_TmplArr< ebs_StringPtr > ebs_StringPtrArr;

// Same characters up to and including the terminator (null counts as "").
bool ebs_strEqual( const char* text1A, const char* text2A );

// A new string formatted printf-style.
ebs_String ebs_format( const char* formatA, ... ) ERT_PRINTF( 1, 2 );

#endif
