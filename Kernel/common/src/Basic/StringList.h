#ifndef EBS_STRING_LIST_H
#define EBS_STRING_LIST_H

#include "Basic/ClassRegistry.h"
#include "Basic/Object.h"
#include "Basic/String.h"
#include "Basic/TmplList.h"

// A linked list of strings; not an object by itself. The body of
// ebs_StringListObj and the reader of plain files of names.
class ebs_StringList : public ert_TmplList< ebs_String >
{
public:
    ebs_StringList() = default;
    ebs_StringList( const ebs_StringList& listA ) : ert_TmplList< ebs_String >() { operator=( listA ); }
    // Strings assigned for the common length, missing ones appended, surplus
    // removed from the end.
    ebs_StringList& operator=( const ebs_StringList& listA );
    // The same count and pairwise equal strings.
    bool operator==( const ebs_StringList& listA ) const;
    bool operator!=( const ebs_StringList& listA ) const { return !operator==( listA ); }

    using ert_TmplList< ebs_String >::append;
    void append( const char* textA ) { append( ebs_String( textA ) ); }

    // Text: a line break, each string quoted on its own line, "end_of_list";
    // binary: int32 0, int32 count, the strings.
    void write( esm_OutStream& outA ) const;
    // The "size =", "{ ... }" and "end_of_list" forms (text) or the binary form.
    void readBlock( esm_InStream& inA );
    // A plain text of lines; an empty last line is not a string.
    void readLines( esm_InStream& inA );
};

// A list of strings as an object.
class ebs_StringListObj : public ebs_Class< ebs_StringListObj, ebs_ID_STRING_LIST_OBJ >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_StringListObj::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    ebs_StringListObj() = default;
    ebs_StringListObj( const ebs_StringListObj& ) = default;
    ~ebs_StringListObj() override;
    ebs_StringListObj& operator=( const ebs_StringListObj& ) = default;

    // Exactly the same class and the same strings.
    EBS_DECLARE_EQUALITY( ebs_StringListObj )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    void free() override;

    ebs_StringList& list() { return listE; }
    const ebs_StringList& list() const { return listE; }

private:
    ebs_StringList listE;
};

#endif
