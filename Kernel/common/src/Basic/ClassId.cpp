/*
 * Keeps the registry that turns numeric class ids and class names into class descriptors, and
 * reads and writes those descriptors as stream headers. The tables nest: a branch holds library
 * slots and a slot holds class rows, so an id is three indexes, while a name leads through its
 * first letter and two-letter tag to a search by name. Libraries must be registered before their
 * classes are looked up, and a base class's library before the libraries that derive from it. On
 * streams, peek can leave a note of the header it recognised, which read then consumes without
 * parsing again.
 */
#include "Basic/ClassId.h"

#include "Basic/ReadBudget.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "Basic/Error.h"
#include "Basic/InStream.h"
#include "Basic/Memory.h"
#include "Basic/Once.h"
#include "Basic/OutStream.h"
#include "Basic/Path.h"

namespace
{

// The branch table: 0 is the kernel, 1 the vision branch; the others only
// keep the numbering and never get a library table.
constinit ebs_BranchId branchTableS[ ebs_BRANCH_COUNT ] = {
    { 0, "Kernel", "e" },       { 1, "VisualSensing", "v" }, { 2, "Reserved2", "a" },   { 3, "Reserved3", "b" },
    { 4, "Reserved4", "c" },    { 5, "Reserved5", "d" },     { 6, "Reserved6", "f" },   { 7, "Reserved7", "g" },
    { 8, "Reserved8", "h" },    { 9, "Reserved9", "i" },     { 10, "Reserved10", "j" }, { 11, "Reserved11", "k" },
    { 12, "Reserved12", "l" },  { 13, "Reserved13", "m" },   { 14, "Reserved14", "n" },
};

// The kernel branch's library slots. Absent libraries keep their slots so
// that the numbers, and so the ids, of the present ones stay fixed. Slot
// ebs_TEST_LIB is never claimed by a library of the system: test libraries
// register there.
constexpr int32 kernelLibCount = 32;
static_assert( ebs_TEST_LIB == uint32( kernelLibCount - 1 ), "the test slot is the last kernel slot" );
// A slot's position must equal its library number, and tags must differ, because findLib returns
// the first match. The entries are constant-initialised, so registrations that run during static
// initialisation find them ready. An unclaimed slot has size 0 and therefore yields no class.
constinit ebs_LibId kernelLibTableS[ kernelLibCount ] = {
    { 0, "Basic", "bs" },       { 1, "Tensor", "ts" },      { 2, "Graphics", "gr" },    { 3, "Geometry", "ge" },
    { 4, "Image", "im" },       { 5, "Reserved5", "za" },   { 6, "Reserved6", "zb" },   { 7, "GraphPoints", "gp" },
    { 8, "Reserved8", "zc" },   { 9, "Reserved9", "zd" },   { 10, "Reserved10", "ze" }, { 11, "Processing", "pi" },
    { 12, "Reserved12", "zf" }, { 13, "NeuralNet", "nn" },  { 14, "Reserved14", "zg" }, { 15, "Reserved15", "zh" },
    { 16, "Reserved16", "zi" }, { 17, "Reserved17", "zj" }, { 18, "Reserved18", "zk" }, { 19, "Reserved19", "zl" },
    { 20, "Reserved20", "zm" }, { 21, "VisualCue", "vc" },  { 22, "GaborConv", "gc" },  { 23, "Reserved23", "zn" },
    { 24, "Reserved24", "zo" }, { 25, "Reserved25", "zp" }, { 26, "Reserved26", "zv" }, { 27, "Reserved27", "zr" },
    { 28, "Reserved28", "zs" }, { 29, "Reserved29", "zt" }, { 30, "Reserved30", "zu" }, { 31, "Test", "zq" },
};

constinit ebs_Once branchTableCheckS;
// Set after a branch's table is bound. The flags are atomic because ebs_branchRegistered reads
// them without taking the registration mutex.
std::atomic< bool > branchRegisteredS[ ebs_BRANCH_COUNT ] = {};

constinit const ebs_ClassId noClassIdS;

// The tag of a class name: its second and third letters (fewer when the name
// is shorter).
void classNameTag( const char* classNameA, char* tagA )
{
    // Copying starts at the second character, so the name must not be empty; callers run
    // findBranch first, which refuses null and empty names. "ets_X" gives "ts" and "e" gives an
    // empty tag. tagA needs room for three characters.
    int32 iL = 0;
    while( iL < 2 && classNameA[ 1 + iL ] != 0 )
    {
        tagA[ iL ] = classNameA[ 1 + iL ];
        ++iL;
    }
    tagA[ iL ] = 0;
}

// Counts the libraries bound and unbound, so that what was found by name
// before is known to hold still.
std::atomic< uint32 > registrationsS{ 0 };

const ebs_BranchId* findBranch( const char* classNameA )
{
    if( classNameA == nullptr || classNameA[ 0 ] == 0 ) return nullptr;
    // Branch tags are single letters, so comparing the first characters is enough: a name starting
    // with 'e' gives row 0 and one starting with 'v' row 1.
    for( const ebs_BranchId& branchL : branchTableS )
        if( branchL.tag()[ 0 ] == classNameA[ 0 ] ) return &branchL;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- ebs_ClassId

bool ebs_ClassId::isA( const ebs_ClassId& classIdA ) const
{
    // The walk starts at this descriptor, so a class is also its own kind. Ids are compared rather
    // than addresses because descriptors are copied by value. Before registration baseE is null
    // and only the own id matches.
    for( const ebs_ClassId* cidL = this; cidL != nullptr; cidL = cidL->baseE )
        if( cidL->idE == classIdA.idE ) return true;
    return false;
}

ebs_Object* ebs_ClassId::create() const
{
    // libE is null in a descriptor that was not bound or copied from a bound row, the no-class
    // descriptor among them.
    if( libE == nullptr || libE->createFPtr() == nullptr )
        throw ert_Error( "%s: class '%s' is not registered", "ebs_Object* ebs_ClassId::create() const", nameE );
    return libE->createFPtr()( idE );
}

ebs_ClassId& ebs_ClassId::init( const ebs_LibId* libIdPtrA )
{
    if( libE != nullptr )
        throw ert_Error( "ebs_ClassId& ebs_ClassId::init( const ebs_LibId* libIdPtrA ): attempt to initialize class '%s' twice",
                         nameE );
    uint32 baseIdL = 0;
    // The base may stand before or after this row in the same library, since only its address is
    // kept and ebs_LibId::init binds the whole table before initialising rows. A base in another
    // library must already be registered.
    if( ebs_findClassId( baseNameE, &baseIdL ) )
    {
        baseE = &ebs_classIdEntry( baseIdL );
    }
    else if( baseNameE == nullptr || baseNameE[ 0 ] == 0 ||
             ( std::strlen( baseNameE ) == 11 && std::strcmp( baseNameE + 4, "NoClass" ) == 0 ) )
    {
        // A root class: its base name is null, empty, or eleven characters long with "NoClass"
        // after the first four, as in "ebs_NoClass". The length test runs before the comparison so
        // that baseNameE + 4 stays inside the string.
        baseE = nullptr;
    }
    else
    {
        throw ert_Error( "ebs_ClassId& ebs_ClassId::init( const ebs_LibId* libIdPtrA ): attempt to initialize class '%s': "
                         "could not find base class '%s'",
                         nameE, baseNameE );
    }
    // Set last, because a non-null libE marks the row as bound. A row whose base was not found
    // therefore stays unbound and needs no undoing.
    libE = libIdPtrA;
    return *this;
}

ebs_ClassId& ebs_ClassId::operator=( uint32 idA )
{
    // Tested before the copy, so a refused id leaves this descriptor as it was and the error names
    // this operator.
    if( !ebs_classIdValid( idA ) )
        throw ert_Error( "ebs_ClassId& ebs_ClassId::operator=( uint32 idA ): id 0x%x names no registered class", idA );
    *this = ebs_classIdEntry( idA );
    return *this;
}

// The lookup finishes before the assignment, so an unknown name raises its error with this
// descriptor unchanged. The base and library pointers are copied along with the names.
ebs_ClassId& ebs_ClassId::operator=( const char* classNameA )
{
    *this = ebs_classId( classNameA );
    return *this;
}

// ---------------------------------------------------------------- ebs_LibId

ebs_LibId& ebs_LibId::init( int32 sizeA, ebs_ClassId* classIdArrA, ebs_CreateFPtr createFPtrA,
                            const ebs_BranchId* branchIdPtrA )
{
    // A non-null branchE marks the slot as taken.
    if( branchE != nullptr )
        throw ert_Error( "ebs_LibId& ebs_LibId::init( int32 sizeA, const ebs_ClassId* classIdArrA, ebs_CreateFPtr "
                         "createFPtrA, const ebs_BranchId* branchIdPtrA ): attempt to initialize library '%s' in branch "
                         "'%s' twice",
                         nameE, branchE->name() );
    // Rows are checked before anything is bound, so a refused table leaves
    // the slot free.
    for( int32 iL = 0; iL < sizeA; ++iL )
    {
        // registeredRow uses the class number directly as the row index, so the two must agree:
        // row 2 needs an id whose low 12 bits are 2.
        if( int32( ebs_classNumber( classIdArrA[ iL ].id() ) ) != iL )
            throw ert_Error( "ebs_LibId& ebs_LibId::init( int32 sizeA, const ebs_ClassId* classIdArrA, ebs_CreateFPtr "
                             "createFPtrA, const ebs_BranchId* branchIdPtrA ): \ninitializing library '%s' in branch "
                             "'%s':\nmasked class id number '%i' of class '%s' and class registration position '%i' does "
                             "not match",
                             nameE, branchIdPtrA ? branchIdPtrA->name() : "", int32( ebs_classNumber( classIdArrA[ iL ].id() ) ),
                             classIdArrA[ iL ].name(), iL );
    }
    // The name order, for lookups by name (the rows' own bases among them).
    int32* byNameL = static_cast< int32* >( ert_allocateBlock( sizeof( int32 ) * size_t( sizeA > 0 ? sizeA : 1 ) ) );
    // At least one entry is requested even for an empty table, so null here means that the
    // allocation failed. Nothing is bound yet, and the slot stays free.
    if( byNameL == nullptr )
        throw ert_Error( "%s:\nFailed to allocate %i units of %i bytes\n",
                         "ebs_LibId& ebs_LibId::init( int32 sizeA, const ebs_ClassId* classIdArrA, ebs_CreateFPtr "
                         "createFPtrA, const ebs_BranchId* branchIdPtrA )",
                         sizeA, int32( sizeof( int32 ) ) );
    for( int32 iL = 0; iL < sizeA; ++iL ) byNameL[ iL ] = iL;
    // The sort moves row numbers, not rows, since rows must stay at their class numbers: names
    // "ebs_B", "ebs_A" give the order 1, 0. Stability keeps rows of one name in table order, so
    // findClass returns the first of them.
    std::stable_sort( byNameL, byNameL + sizeA, [ classIdArrA ]( int32 aA, int32 bA ) {
        return std::strcmp( classIdArrA[ aA ].name(), classIdArrA[ bA ].name() ) < 0;
    } );
    // The slot must be complete before the rows are initialised, because each row looks up its
    // base by name and that search may come back to this very table.
    createFPtrE = createFPtrA;
    sizeE = sizeA;
    classTableE = classIdArrA;
    byNameE = byNameL;
    branchE = branchIdPtrA;
    int32 doneL = 0;
    // A changed count makes peek drop the rows it remembers on each thread.
    registrationsS.fetch_add( 1 );
    try
    {
        // doneL counts the rows finished. A row that throws is not counted, so the handler resets
        // just those before it.
        for( ; doneL < sizeA; ++doneL ) classIdArrA[ doneL ].init( this );
    }
    catch( ... )
    {
        // Counted a second time so that rows peek remembered during the failed attempt are dropped
        // as well.
        registrationsS.fetch_add( 1 );
        // Undo the binding so that the table can be corrected and registered again.
        for( int32 iL = 0; iL < doneL; ++iL ) classIdArrA[ iL ] = ebs_ClassId( classIdArrA[ iL ].id(), classIdArrA[ iL ].name(), classIdArrA[ iL ].baseName() );
        // With branchE null again, the test at the top of init accepts the slot, and with sizeE 0
        // lookups find nothing in it.
        createFPtrE = nullptr;
        sizeE = 0;
        classTableE = nullptr;
        ert_freeBlock( const_cast< int32* >( byNameE ) );
        byNameE = nullptr;
        branchE = nullptr;
        throw;
    }
    return *this;
}

const ebs_ClassId* ebs_LibId::findClass( const char* nameA ) const
{
    // The first row of the name in name order.
    int32 loL = 0;
    // In a slot without a registered library sizeE is 0, so neither the loop nor the test after it
    // touches the null tables.
    int32 hiL = sizeE;
    while( loL < hiL )
    {
        // An equal name lowers hiL, so the search ends at the first of several. For B in A, B, B,
        // C the midpoints are 2, 1 and 0, and loL ends at 1.
        const int32 midL = loL + ( hiL - loL ) / 2;
        if( std::strcmp( classTableE[ byNameE[ midL ] ].name(), nameA ) < 0 )
            loL = midL + 1;
        else
            hiL = midL;
    }
    // loL equals sizeE when the name sorts after all rows, so the bound is tested before the row
    // is read.
    if( loL < sizeE && std::strcmp( classTableE[ byNameE[ loL ] ].name(), nameA ) == 0 ) return &classTableE[ byNameE[ loL ] ];
    return nullptr;
}

const ebs_ClassId& ebs_LibId::libId( const char* nameA ) const
{
    const ebs_ClassId* cidL = findClass( nameA );
    if( cidL == nullptr )
        throw ert_Error( "const ebs_ClassId& ebs_LibId::libId( const char* nameA ) const: could not find class '%s' in "
                         "library '%s'",
                         nameA, nameE );
    return *cidL;
}

// ---------------------------------------------------------------- ebs_BranchId

ebs_BranchId& ebs_BranchId::init( int32 sizeA, const ebs_LibId* libIdArrA )
{
    if( libTableE != nullptr )
        throw ert_Error( "ebs_BranchId& ebs_BranchId::init( int32 sizeA, const ebs_LibId* libIdArrA ): attempt to register "
                         "branch '%s' twice",
                         nameE );
    for( int32 iL = 0; iL < sizeA; ++iL )
    {
        // A library id carries its branch above the low ten bits: library 3 of branch 1 has id
        // 1027, and the mask gives back 3.
        if( int32( libIdArrA[ iL ].id() & 0x3ff ) != iL )
            throw ert_Error( "ebs_BranchId& ebs_BranchId::init( int32 sizeA, const ebs_LibId* libIdArrA ): initializing "
                             "branch '%s':\nmasked library id number '%i' of library '%s' and library registration "
                             "position '%i' does not match",
                             nameE, int32( libIdArrA[ iL ].id() & 0x3ff ), libIdArrA[ iL ].name(), iL );
    }
    sizeE = sizeA;
    // The array is kept by address, not copied, so it must outlive its use here. Libraries that
    // are bound into its slots later become visible through this pointer.
    libTableE = libIdArrA;
    return *this;
}

const ebs_LibId* ebs_BranchId::findLib( const char* tagA ) const
{
    // Whole tags are compared, so the shortened tag of a one- or two-letter class name does not
    // match a two-letter tag. An unregistered branch has size 0 and gives null.
    for( int32 iL = 0; iL < sizeE; ++iL )
        if( std::strcmp( libTableE[ iL ].tag(), tagA ) == 0 ) return &libTableE[ iL ];
    return nullptr;
}

const ebs_LibId& ebs_BranchId::libId( const char* tagA ) const
{
    const ebs_LibId* libL = findLib( tagA );
    if( libL == nullptr )
        throw ert_Error( "const ebs_LibId& ebs_BranchId::libId( const char* tagA ) const: could not find libary with tag "
                         "'%s' in branch '%s'",
                         tagA, nameE );
    return *libL;
}

// ---------------------------------------------------------------- lookup

const ebs_ClassId& ebs_noClassId()
{
    return noClassIdS;
}

const ebs_BranchId& ebs_branchId( uint32 branchA )
{
    if( branchA >= uint32( ebs_BRANCH_COUNT ) )
        throw ert_RangeError( "const ebs_BranchId& ebs_branchId( uint32 branchA ): branch number '%u' is out of range [0, %i]",
                              branchA, ebs_BRANCH_COUNT - 1 );
    return branchTableS[ branchA ];
}

namespace
{

// The registered row of an id with a class number other than 0, or null.
const ebs_ClassId* registeredRow( uint32 idA )
{
    // The id splits into three indexes, each checked before use: 4202501 is branch 1, library 2,
    // class 5. The branch field can hold up to 1023, far beyond the table.
    const uint32 branchL = ebs_branchNumber( idA );
    if( branchL >= uint32( ebs_BRANCH_COUNT ) ) return nullptr;
    const ebs_BranchId& bidL = branchTableS[ branchL ];
    // An unregistered branch has size 0, so this test also keeps its null library table from being
    // indexed. The class count below does the same for a slot with no library.
    if( ebs_libNumber( idA ) >= uint32( bidL.size() ) ) return nullptr;
    const ebs_LibId& libL = bidL.libTable()[ ebs_libNumber( idA ) ];
    if( ebs_classNumber( idA ) >= uint32( libL.size() ) ) return nullptr;
    const ebs_ClassId& rowL = libL.classTable()[ ebs_classNumber( idA ) ];
    // Registration made the row's class number equal to its position, so this refuses row 0 of a
    // library. Id 0, the no-class descriptor's, is therefore never valid.
    return ebs_classNumber( rowL.id() ) != 0 ? &rowL : nullptr;
}

} // namespace

bool ebs_classIdValid( uint32 idA )
{
    return registeredRow( idA ) != nullptr;
}

const ebs_ClassId& ebs_classIdEntry( uint32 idA )
{
    const ebs_ClassId* rowL = registeredRow( idA );
    if( rowL == nullptr )
        throw ert_Error( "const ebs_ClassId& ebs_classIdEntry( uint32 idA ): id 0x%x names no registered class", idA );
    return *rowL;
}

const ebs_ClassId& ebs_classId( const char* classNameA )
{
    // The name is resolved in three steps: "ets_X" leads by 'e' to the kernel branch, by "ts" to
    // slot 1, and then to the row with the full name. Each step raises its own error.
    const ebs_BranchId* branchL = findBranch( classNameA );
    if( branchL == nullptr )
        throw ert_Error( "const ebs_ClassId& ebs_classId( const char* classNameA ): could not find branch of class name %s",
                         classNameA != nullptr ? classNameA : "(null)" );
    char tagL[ 3 ];
    classNameTag( classNameA, tagL );
    const ebs_LibId& libL = branchL->libId( tagL );
    return libL.libId( classNameA );
}

bool ebs_findClassId( const char* classNameA, uint32* idA )
{
    // A failure at any step gives false and leaves idA untouched, which lets ebs_ClassId::init and
    // peek probe names that may not exist.
    const ebs_BranchId* branchL = findBranch( classNameA );
    if( branchL == nullptr ) return false;
    char tagL[ 3 ];
    classNameTag( classNameA, tagL );
    const ebs_LibId* libL = branchL->findLib( tagL );
    if( libL == nullptr ) return false;
    const ebs_ClassId* cidL = libL->findClass( classNameA );
    // Class number 0 is refused here, whereas ebs_classId returns such a row when the name
    // matches.
    if( cidL == nullptr || ebs_classNumber( cidL->id() ) == 0 ) return false;
    if( idA != nullptr ) *idA = cidL->id();
    return true;
}

// ---------------------------------------------------------------- registration

void ebs_branchRegistryInit()
{
    // registeredRow and ebs_branchId index the table by branch number, so each row's id must equal
    // its position.
    branchTableCheckS.run( [] {
        for( int32 iL = 0; iL < ebs_BRANCH_COUNT; ++iL )
        {
            if( int32( branchTableS[ iL ].id() ) != iL )
                throw ert_Error( "ebs_branchRegistryInit(): branch id number '%i' and branch registration position '%i' does "
                                 "not match",
                                 int32( branchTableS[ iL ].id() ), iL );
        }
    } );
}

void ebs_registerBranch( ebs_BranchType branchTypeA, const ebs_LibId* libIdArrA, uint32 sizeA )
{
    ebs_branchRegistryInit();
    // Checked before the number is used as an index into the branch table.
    if( branchTypeA >= uint32( ebs_BRANCH_COUNT ) )
        throw ert_Error( "void ebs_registerBranch( ebs_BranchType branchTypeA, const ebs_LibId* libIdArrA, uint32 sizeA ): "
                         "branch type number '%i' is out of range [0, %i]",
                         int32( branchTypeA ), ebs_BRANCH_COUNT - 1 );
    branchTableS[ branchTypeA ].init( int32( sizeA ), libIdArrA );
    // Set after init, which raises an error for a refused table, so the flag is true only for a
    // bound branch.
    branchRegisteredS[ branchTypeA ] = true;
}

void ebs_registerBranchLib( ebs_BranchType branchA, ebs_LibId* libTableA, int32 libCountA, ebs_LibType libTypeA,
                            ebs_ClassId* classIdArrA, int32 sizeA, ebs_CreateFPtr createFPtrA, const char* signatureA )
{
    // Libraries of one process may be initialised on several threads.
    static constinit std::mutex registrationMutexS;
    // Held over both the branch test and the library binding. Otherwise two threads could both
    // find the branch unregistered, and the second would fail as a repeated registration.
    std::lock_guard< std::mutex > lockL( registrationMutexS );
    // The branch keeps the table of its first registration. Later calls must pass the same
    // libTableA, or lookups will not see the library they bind.
    if( !ebs_branchRegistered( branchA ) ) ebs_registerBranch( branchA, libTableA, uint32( libCountA ) );
    // The type may carry branch bits above the slot number; 1027 selects slot 3.
    const uint32 numberL = libTypeA & 0x3ff;
    if( numberL >= uint32( libCountA ) )
        throw ert_Error( "%s: lib index number '%u' is out of range [0, %u]", signatureA, numberL, uint32( libCountA - 1 ) );
    libTableA[ numberL ].init( sizeA, classIdArrA, createFPtrA, &branchTableS[ branchA ] );
}

void ebs_registerLib( ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 sizeA, ebs_CreateFPtr createFPtrA )
{
    ebs_registerBranchLib( 0, kernelLibTableS, kernelLibCount, libTypeA, classIdArrA, sizeA, createFPtrA,
                           "void ebs_registerLib( ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 sizeA, "
                           "ebs_CreateFPtr createFPtrA )" );
}

bool ebs_branchRegistered( ebs_BranchType branchTypeA )
{
    // The range test comes first so that the flag array is not read beyond its end.
    return branchTypeA < uint32( ebs_BRANCH_COUNT ) && branchRegisteredS[ branchTypeA ];
}

// ---------------------------------------------------------------- creation

ebs_Object* ebs_createFromTable( uint32 classIdA, const ebs_ClassId* classTableA, const ebs_ObjectMaker* makerTableA,
                                 int32 sizeA, const char* signatureA )
{
    // Only the class number is used; the branch and library bits are ignored, so the caller must
    // pass the tables of the right library. Both tables need sizeA entries.
    const uint32 numberL = ebs_classNumber( classIdA );
    if( numberL >= uint32( sizeA ) )
        throw ert_Error( "%s: cannot create class of type number '%i' class is not registred", signatureA, int32( classIdA ) );
    if( makerTableA[ numberL ] == nullptr )
        throw ert_Error( "%s: creation of class '%s' is disabled or not implemented", signatureA,
                         classTableA[ numberL ].name() );
    // Runs after both refusals and before the maker, so an id that is turned away is not reported
    // here.
    ebs_ReadBudget::objectCreated();
    return makerTableA[ numberL ]();
}

// ---------------------------------------------------------------- stream forms

namespace
{

// Words of a text class header are at most this long.
constexpr uint32 classWordSize = 1024;
const char classWordDelimiters[] = " \t\r\n";

// A class id from the four 16-bit fields of a legacy binary header; false
// when a field is out of its range.
bool legacyClassId( int16 branchA, int16 libA, int16 numberA, uint32& idA )
{
    // The limits are those of the id's bit fields. A larger value would spill into its neighbour:
    // class number 4096 in library 0 would become class 0 of library 1.
    if( branchA < 0 || branchA >= ebs_BRANCH_COUNT || libA < 0 || libA >= 1024 || numberA < 0 || numberA >= 4096 )
        return false;
    idA = ebs_classIdOf( uint32( branchA ), uint32( libA ), uint32( numberA ) );
    return true;
}

int16 int16At( const uint8* bytesA )
{
    // The low byte comes first: 0x34, 0x12 gives 0x1234. Two 0xff bytes give -1, which
    // legacyClassId refuses.
    return int16( uint16( bytesA[ 0 ] | bytesA[ 1 ] << 8 ) );
}

// Reads up to countA bytes into bytesA and pushes them all back; returns how
// many there were.
int32 peekBytes( esm_InStream& inA, uint8* bytesA, int32 countA )
{
    int32 nL = 0;
    while( nL < countA )
    {
        const int32 cL = inA.getOrEnd();
        if( cL < 0 ) break;
        bytesA[ nL++ ] = uint8( cL );
    }
    // The byte read last goes back first, so the stream delivers them again in their original
    // order.
    for( int32 iL = nL; iL > 0; --iL ) inA.putBack( bytesA[ iL - 1 ] );
    return nL;
}

} // namespace

void ebs_ClassId::writeThrough( esm_OutStream& outA ) const
{
    if( outA.ascii() )
    {
        outA.write( nameE );
        outA.write( " " );
        return;
    }
    // The same layout as putBinaryHeader: a zero byte, the mode byte, then the id. This path
    // serves binary streams whose view has fewer than 6 bytes left.
    const uint8 headL[ 2 ] = { 0, uint8( outA.ioType() ) };
    if( outA.writeBytes( headL, 2 ) < 2 )
        throw ert_Error( "void ebs_ClassId::write( esm_OutStream& outA ) const: could not write binary value" );
    outA.write( idE );
}

const ebs_ClassId* ebs_ClassId::peekedHere( const esm_InStream& inA )
{
    const esm_InStream::PeekedHeader& peekedL = inA.peekedE;
    // The address alone does not identify the header, since a new view may lie at the same place;
    // the view count, the mode and the remaining length must match as well. A null at means that
    // there is no note.
    if( peekedL.at == nullptr || peekedL.at != inA.viewPosE || peekedL.viewSets != inA.viewSetsE ||
        peekedL.ioType != inA.ioType() || inA.viewEndE - inA.viewPosE < peekedL.length )
        return nullptr;
    return peekedL.classId;
}

bool ebs_ClassId::takePeeked( esm_InStream& inA )
{
    esm_InStream::PeekedHeader& peekedL = inA.peekedE;
    if( peekedHere( inA ) == nullptr ) return false;
    // No line feed to count: a text word holds none, and peek notes no binary
    // header whose mode byte is one.
    inA.viewPosE += peekedL.length;
    // Clearing at uses up the note, so it cannot match a second time. classId stays in place
    // because the copy below still reads it.
    peekedL.at = nullptr;
    *this = *peekedL.classId;
    return true;
}

void ebs_ClassId::notePeeked( esm_InStream& inA, int64 lengthA, const ebs_ClassId& classIdA )
{
    esm_InStream::PeekedHeader& peekedL = inA.peekedE;
    peekedL.at = inA.viewPosE;
    peekedL.viewSets = inA.viewSetsE;
    peekedL.length = lengthA;
    peekedL.ioType = inA.ioType();
    // The address is stored, not a copy, so classIdA must be a registered row that stays put, not
    // a temporary.
    peekedL.classId = &classIdA;
}

ebs_ClassId& ebs_ClassId::read( esm_InStream& inA )
{
    if( inA.ascii() )
    {
        // peek skips the same characters before it notes a position, so after this skip the two
        // positions can match.
        inA.skipSpaceAndComments();
        if( takePeeked( inA ) ) return *this;
        char wordL[ classWordSize ];
        inA.readUntil( wordL, classWordSize, classWordDelimiters );
        *this = ebs_classId( wordL );
        return *this;
    }
    if( takePeeked( inA ) ) return *this;
    const uint8 firstL = inA.get();
    uint32 idL = 0;
    bool knownL = false;
    // The first byte selects the form: 0 for the 6-byte header, 1 to 3 for the legacy one with
    // four 16-bit fields, 9 bytes in all.
    if( firstL == 0 )
    {
        inA.get(); // the writing stream's mode
        inA.read( idL );
        knownL = true;
    }
    else if( firstL >= 1 && firstL <= 3 )
    {
        int16 branchL, unusedL, libL, numberL;
        inA.read( branchL );
        inA.read( unusedL );
        inA.read( libL );
        inA.read( numberL );
        knownL = legacyClassId( branchL, libL, numberL, idL );
        // Legacy fields out of range become id 0, which is not valid, so they are reported as an
        // invalid id rather than as an unrecognised header.
        if( !knownL ) idL = 0;
        knownL = true;
    }
    if( !knownL ) inA.parseError( "esm_InStream& ebs_ClassId::read( esm_InStream& inA ): binary detection failed" );
    if( !ebs_classIdValid( idL ) )
        inA.parseError( "esm_InStream& ebs_ClassId::read( esm_InStream& inA ): binary detection failed (invalid id value)" );
    *this = ebs_classIdEntry( idL );
    return *this;
}

ebs_ClassId& ebs_ClassId::peek( esm_InStream& inA )
{
    uint32 idL = 0;
    bool foundL = false;
    // How many bytes reading the header takes, when they are all in the view.
    int64 lengthL = -1;
    // Relies on the image modes lying together between these two enumerators. lengthL stays -1
    // here, so no note is left for read.
    if( inA.ioType() >= esm_IO_TIFF && inA.ioType() <= esm_IO_PPM )
    {
        // An image file holds no class header: its mode names the image class
        // that reads it, known once the image library is registered.
        foundL = ebs_findClassId( ebs_classNameFromIOType( inA.ioType() ), &idL );
    }
    else if( inA.ascii() )
    {
        // Leading blanks and comments are consumed; only the class word itself stays in the
        // stream.
        inA.skipSpaceAndComments();
        // The header recognised here last is the same again.
        if( const ebs_ClassId* peekedL = peekedHere( inA ) )
        {
            *this = *peekedL;
            return *this;
        }
        char wordL[ classWordSize ];
        inA.readUntilPeek( wordL, classWordSize, classWordDelimiters );
        // Texts name a few classes many times over (a reference and the class
        // it holds, element after element): the classes found last on this
        // thread are the ones their names find, while no library was bound or
        // unbound since.
        constexpr int32 recentCount = 4;
        // Kept per thread, so the entries need no lock; only the registration count is shared.
        thread_local const ebs_ClassId* recentS[ recentCount ] = {};
        thread_local int32 nextRecentS = 0;
        thread_local uint32 recentRegistrationsS = 0;
        const uint32 registrationsL = registrationsS.load( std::memory_order_acquire );
        if( recentRegistrationsS != registrationsL )
        {
            for( const ebs_ClassId*& rowL : recentS ) rowL = nullptr;
            recentRegistrationsS = registrationsL;
        }
        for( const ebs_ClassId* rowL : recentS )
        {
            if( rowL != nullptr && std::strcmp( rowL->name(), wordL ) == 0 )
            {
                idL = rowL->id();
                foundL = true;
                break;
            }
        }
        if( !foundL && ebs_findClassId( wordL, &idL ) )
        {
            foundL = true;
            recentS[ nextRecentS ] = registeredRow( idL );
            // The oldest entry is replaced in turn: slots 0, 1, 2, 3, then 0 again.
            nextRecentS = ( nextRecentS + 1 ) % recentCount;
        }
        // Reading takes the word when a delimiter or the end of the data
        // follows it (a NUL would be taken too, a longer word cut).
        const int64 wordLengthL = int64( std::strlen( wordL ) );
        // The word must end before the view does, because the byte after it is inspected next. A
        // 7-letter word with 7 bytes left is recognised but not noted.
        const int64 roomL = inA.viewEndE - inA.viewPosE;
        // strchr also matches the terminator of the delimiter string, so a NUL byte has to be
        // excluded separately.
        if( foundL && wordLengthL < roomL && std::strchr( classWordDelimiters, inA.viewPosE[ wordLengthL ] ) != nullptr &&
            inA.viewPosE[ wordLengthL ] != 0 )
            lengthL = wordLengthL;
    }
    else
    {
        if( const ebs_ClassId* peekedL = peekedHere( inA ) )
        {
            *this = *peekedL;
            return *this;
        }
        uint8 bytesL[ 9 ];
        int32 nL = 0;
        // Nine bytes are the longest header, the legacy one. When the view holds them they are
        // copied without moving the read position; otherwise they are read and pushed back.
        if( inA.viewEndE - inA.viewPosE >= 9 )
        {
            std::memcpy( bytesL, inA.viewPosE, 9 );
            nL = 9;
        }
        else
        {
            nL = peekBytes( inA, bytesL, 9 );
        }
        // Six bytes are enough for this form, so a header close to the end of the data is still
        // recognised.
        if( nL >= 6 && bytesL[ 0 ] == 0 )
        {
            // The id is stored low byte first: bytes 05 20 40 00 give 0x402005, which is branch 1,
            // library 2, class 5.
            idL = uint32( bytesL[ 2 ] ) | uint32( bytesL[ 3 ] ) << 8 | uint32( bytesL[ 4 ] ) << 16 | uint32( bytesL[ 5 ] ) << 24;
            foundL = true;
            // Reading counts a mode byte that is a line feed.
            if( bytesL[ 1 ] != '\n' ) lengthL = 6;
        }
        else if( nL == 9 && bytesL[ 0 ] != 0 )
        {
            // The branch is at offset 1, the library at 5 and the class number at 7; the unused
            // field at 3 is passed over, as in read.
            foundL = legacyClassId( int16At( bytesL + 1 ), int16At( bytesL + 5 ), int16At( bytesL + 7 ), idL );
            // Reading takes the legacy form after a first byte of 1 to 3 only.
            if( bytesL[ 0 ] <= 3 ) lengthL = 9;
        }
    }
    // A header that was not recognised and an id that is not registered both end as the no-class
    // descriptor, without an error.
    const ebs_ClassId* rowL = foundL ? registeredRow( idL ) : nullptr;
    *this = rowL != nullptr ? *rowL : ebs_noClassId();
    // The view is measured again because peekBytes may have moved it. The note goes to the table
    // row rather than to this descriptor, which is only a copy.
    if( rowL != nullptr && lengthL >= 0 && inA.viewEndE - inA.viewPosE >= lengthL ) notePeeked( inA, lengthL, *rowL );
    return *this;
}
