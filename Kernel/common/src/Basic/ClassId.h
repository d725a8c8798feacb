#ifndef EBS_CLASS_ID_H
#define EBS_CLASS_ID_H

#include "Basic/OutStream.h"
#include "Basic/Types.h"

class ebs_Object;
class ebs_LibId;
class esm_InStream;
class ebs_BranchId;

// A new object of the class with the given id (creation count 1), or an error.
typedef ebs_Object* ( *ebs_CreateFPtr )( uint32 classIdA );

// Branch and library numbers as the registration functions take them.
typedef uint32 ebs_BranchType;
typedef uint32 ebs_LibType;

// Class id layout: branch << 22 | library << 12 | class number.
constexpr uint32 ebs_classIdOf( uint32 branchA, uint32 libraryA, uint32 numberA )
{
    return branchA << 22 | libraryA << 12 | numberA;
}
constexpr uint32 ebs_branchNumber( uint32 idA ) { return idA >> 22; }
constexpr uint32 ebs_libNumber( uint32 idA ) { return ( idA >> 12 ) & 0x3ff; }
constexpr uint32 ebs_classNumber( uint32 idA ) { return idA & 0xfff; }

constexpr int32 ebs_BRANCH_COUNT = 15;

// The kernel library slot (tag "zq", classes "ezq_...") that no library of
// the system will ever claim: test libraries register there.
constexpr uint32 ebs_TEST_LIB = 31;

// The class descriptor: id, name, base-class name, and the base and library
// bound when the library is registered. Descriptors are copied by value.
class ebs_ClassId
{
public:
    // The no-class descriptor: id 0, "ebs_NoClass", no base.
    constexpr ebs_ClassId() : idE( 0 ), nameE( "ebs_NoClass" ), baseNameE( "" ) {}
    constexpr ebs_ClassId( uint32 idA, const char* nameA, const char* baseNameA )
        : idE( idA ), nameE( nameA ), baseNameE( baseNameA )
    {
    }

    // True when this class or one of its bases has the other's id.
    bool isA( const ebs_ClassId& classIdA ) const;

    // A new object made by the library's create function.
    ebs_Object* create() const;

    // Binds the row to its library and resolves its base by name.
    ebs_ClassId& init( const ebs_LibId* libIdPtrA );

    // Copies the registered row of an id; an id that names no registered
    // class raises ert_Error.
    ebs_ClassId& operator=( uint32 idA );
    // Copies the row that ebs_classId finds for the name (with its errors).
    ebs_ClassId& operator=( const char* classNameA );

    // The class header: text the name and a blank; binary byte 0, the
    // stream's mode byte and the uint32 id.
    void write( esm_OutStream& outA ) const
    {
        if( !outA.putClassHeader( idE ) ) writeThrough( outA );
    }
    // The binary header of a class in the 6 bytes at atA, written in the
    // given mode.
    static void putBinaryHeader( uint8* atA, esm_IOType ioTypeA, uint32 idA )
    {
        atA[ 0 ] = 0;
        atA[ 1 ] = uint8( ioTypeA );
        std::memcpy( atA + 2, &idA, 4 );
    }
    // Reads a class header (text, binary, or the legacy binary form); ids
    // that name no registered class raise the stream's parse error.
    ebs_ClassId& read( esm_InStream& inA );
    // Recognises the header at the current position without consuming it:
    // the registered descriptor, or the no-class descriptor.
    ebs_ClassId& peek( esm_InStream& inA );

    uint32 id() const { return idE; }
    const char* name() const { return nameE; }
    const char* baseName() const { return baseNameE; }
    const ebs_ClassId* base() const { return baseE; }
    const ebs_LibId* lib() const { return libE; }

    bool operator==( const ebs_ClassId& classIdA ) const { return idE == classIdA.idE; }
    bool operator!=( const ebs_ClassId& classIdA ) const { return idE != classIdA.idE; }

private:
    // write through the stream's typed writes.
    void writeThrough( esm_OutStream& outA ) const;
    // Takes the header that peek recognised at the read position, if it did;
    // false otherwise (nothing consumed).
    bool takePeeked( esm_InStream& inA );
    // The header that peek recognised at the read position, if it did.
    static const ebs_ClassId* peekedHere( const esm_InStream& inA );
    // Remembers the header of lengthA bytes at the read position for read.
    static void notePeeked( esm_InStream& inA, int64 lengthA, const ebs_ClassId& classIdA );

    uint32 idE;
    const char* nameE;
    const char* baseNameE;
    const ebs_ClassId* baseE = nullptr;
    const ebs_LibId* libE = nullptr;
};

inline bool esm_OutStream::putClassHeader( uint32 idA )
{
    if( ioTypeE == esm_IO_ASCII || viewEndE - viewPosE < 6 ) return false;
    ebs_ClassId::putBinaryHeader( viewPosE, ioTypeE, idA );
    viewPosE += 6;
    return true;
}

// The library descriptor: id (branch << 10 | library number), name, tag (the
// two letters after the branch letter in its class names), and the class
// table and create function bound at registration.
class ebs_LibId
{
public:
    constexpr ebs_LibId( uint32 idA, const char* nameA, const char* tagA ) : idE( idA ), nameE( nameA ), tagE( tagA ) {}
    virtual ~ebs_LibId() = default;
    ebs_LibId( const ebs_LibId& ) = default;
    virtual ebs_LibId& operator=( const ebs_LibId& ) = default;

    // Binds the class table and create function; every row i must have class
    // number i; then each row is initialised in order.
    ebs_LibId& init( int32 sizeA, ebs_ClassId* classIdArrA, ebs_CreateFPtr createFPtrA,
                     const ebs_BranchId* branchIdPtrA );

    // The row whose name equals nameA (the first such row).
    const ebs_ClassId& libId( const char* nameA ) const;
    // The same without an error; null when absent. A binary search through
    // the rows in name order, which registration sorts once.
    const ebs_ClassId* findClass( const char* nameA ) const;

    uint32 id() const { return idE; }
    const char* name() const { return nameE; }
    const char* tag() const { return tagE; }
    int32 size() const { return sizeE; }
    const ebs_ClassId* classTable() const { return classTableE; }
    ebs_CreateFPtr createFPtr() const { return createFPtrE; }
    const ebs_BranchId* branch() const { return branchE; }

private:
    uint32 idE;
    const char* nameE;
    const char* tagE;
    int32 sizeE = 0;
    const ebs_ClassId* classTableE = nullptr;
    // The row numbers in name order (rows of one name in table order).
    const int32* byNameE = nullptr;
    ebs_CreateFPtr createFPtrE = nullptr;
    const ebs_BranchId* branchE = nullptr;
};

// The branch descriptor: number, name, one-letter tag and library table.
class ebs_BranchId
{
public:
    constexpr ebs_BranchId( uint32 idA, const char* nameA, const char* tagA ) : idE( idA ), nameE( nameA ), tagE( tagA ) {}
    virtual ~ebs_BranchId() = default;
    ebs_BranchId( const ebs_BranchId& ) = default;
    virtual ebs_BranchId& operator=( const ebs_BranchId& ) = default;

    // Binds the library table; every slot i must have library number i.
    ebs_BranchId& init( int32 sizeA, const ebs_LibId* libIdArrA );

    // The first library slot whose tag equals tagA.
    const ebs_LibId& libId( const char* tagA ) const;
    // The same without an error; null when absent.
    const ebs_LibId* findLib( const char* tagA ) const;

    uint32 id() const { return idE; }
    const char* name() const { return nameE; }
    const char* tag() const { return tagE; }
    int32 size() const { return sizeE; }
    const ebs_LibId* libTable() const { return libTableE; }

private:
    uint32 idE;
    const char* nameE;
    const char* tagE;
    int32 sizeE = 0;
    const ebs_LibId* libTableE = nullptr;
};

// The no-class descriptor (id 0, "ebs_NoClass").
const ebs_ClassId& ebs_noClassId();

// The registered row of an id (three index operations). The id must be valid.
const ebs_ClassId& ebs_classIdEntry( uint32 idA );
// True when the id names a registered row with a class number other than 0.
bool ebs_classIdValid( uint32 idA );
// The descriptor of a class name; raises the lookup errors.
const ebs_ClassId& ebs_classId( const char* classNameA );
// The same search without errors; the id goes through idA when not null.
bool ebs_findClassId( const char* classNameA, uint32* idA = nullptr );

// The branch table row of a branch number below 15.
const ebs_BranchId& ebs_branchId( uint32 branchA );

// Registers the library table of a branch (once per branch).
void ebs_registerBranch( ebs_BranchType branchTypeA, const ebs_LibId* libIdArrA, uint32 sizeA );
// Checks the branch table (once per process).
void ebs_branchRegistryInit();
// True once the branch's library table is registered.
bool ebs_branchRegistered( ebs_BranchType branchTypeA );
// Registers a library of the kernel branch.
void ebs_registerLib( ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 sizeA, ebs_CreateFPtr createFPtrA );
// The one registration routine behind ebs_registerLib and vbs_registerLib:
// registers the branch's library table first (once), then the library into
// the slot libTypeA & 0x3ff of libTableA. A slot number not below libCountA
// raises "<signatureA>: lib index number '%u' is out of range [0, %u]".
// Registrations are serialised, so libraries may be initialised from several
// threads at once.
void ebs_registerBranchLib( ebs_BranchType branchA, ebs_LibId* libTableA, int32 libCountA, ebs_LibType libTypeA,
                            ebs_ClassId* classIdArrA, int32 sizeA, ebs_CreateFPtr createFPtrA, const char* signatureA );

// The create-function pattern every library follows: a class number beyond
// the table raises "%s: cannot create class of type number '%i' class is not
// registred", a row without a maker "%s: creation of class '%s' is disabled or
// not implemented", with the library's create signature for %s.
typedef ebs_Object* ( *ebs_ObjectMaker )();
template< class T >
ebs_Object* ebs_makeObject()
{
    return new T();
}
ebs_Object* ebs_createFromTable( uint32 classIdA, const ebs_ClassId* classTableA, const ebs_ObjectMaker* makerTableA,
                                 int32 sizeA, const char* signatureA );

#endif
