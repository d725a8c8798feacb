/*
 * Exercises the class registry: lookup by name and number, base chains, creation, and registration
 * of libraries and branches, with error texts compared in full. The fixture calls ebs_init before
 * each test, and the tests then share one process-wide registry. Tests that add libraries
 * therefore use a slot of their own in branch 0, and their tables are static because registration
 * works on the rows in place.
 */
#include "Basic/ClassId.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "support/ErrorText.h"

namespace
{

class ClassIdTest : public ::testing::Test
{
protected:
    // Runs before every test, so each test can also run alone; ebs_init must therefore tolerate
    // repeated calls.
    void SetUp() override { ebs_init(); }
};

} // namespace

TEST_F( ClassIdTest, LookupByNameResolvesBaseChain )
{
    // The chain runs from number 22 through 33 to 11, so a base can have a higher number than the
    // class derived from it; the order of numbers says nothing about inheritance.
    const ebs_ClassId& arrL = ebs_classId( "ebs_ObjectArr" );
    EXPECT_EQ( arrL.id(), 22u );
    ASSERT_NE( arrL.base(), nullptr );
    EXPECT_STREQ( arrL.base()->name(), "ebs_ObjectCollection" );
    EXPECT_EQ( arrL.base()->id(), 33u );
    ASSERT_NE( arrL.base()->base(), nullptr );
    EXPECT_EQ( arrL.base()->base()->id(), 11u );
    EXPECT_EQ( arrL.base()->base()->base(), nullptr );
    // isA holds for the class itself and its ancestors, but not from a base down to a derived
    // class.
    EXPECT_TRUE( arrL.isA( ebs_classRow( ebs_ID_OBJECT ) ) );
    EXPECT_TRUE( arrL.isA( arrL ) );
    EXPECT_FALSE( ebs_classRow( ebs_ID_OBJECT ).isA( arrL ) );
    EXPECT_STREQ( arrL.lib()->name(), "Basic" );
    // Addresses are compared, because the lookups by name, number and enumerator must all give the
    // one registered row and not an equal copy.
    EXPECT_EQ( &ebs_classIdEntry( 22 ), &arrL );
    EXPECT_EQ( &ebs_classRow( ebs_ID_OBJECT_ARR ), &arrL );
}

TEST_F( ClassIdTest, KernelTableBases )
{
    struct Case
    {
        ebs_ClassNumber number;
        const char* name;
        const char* base; // null: no base
    };
    const Case casesL[] = {
        { ebs_ID_FLOAT_ARR, "ebs_FloatArr", "ebs_Object" },
        { ebs_ID_RGB_BYTE_ARR, "ebs_RGBByteArr", nullptr },
        { ebs_ID_STRING, "ebs_String", nullptr },
        { ebs_ID_REMOVED, "removed", nullptr },
        { ebs_ID_OBJECT_F_REF, "ebs_ObjectFRef", nullptr },
        { ebs_ID_OBJECT_SET, "ebs_ObjectSet", "ebs_ObjectCollection" },
        { ebs_ID_OBJECT_S_SET, "ebs_ObjectSSet", "ebs_ObjectArr" },
        { ebs_ID_OBJECT_I_SET_TEST, "ebs_ObjectISetTest", "ebs_Test" },
        { ebs_ID_CALLBACK_PROCESSOR, "ebs_CallbackProcessor", "ebs_Processor" },
        { ebs_ID_OBJECT_STACK, "ebs_ObjectStack", "ebs_Object" },
    };
    for( const Case& cL : casesL )
    {
        const ebs_ClassId& rowL = ebs_classRow( cL.number );
        EXPECT_STREQ( rowL.name(), cL.name );
        // The enumerator has to equal the number stored in its row, so an enumerator inserted
        // without its row shifts the later ones and fails here.
        EXPECT_EQ( rowL.id(), uint32( cL.number ) );
        if( cL.base == nullptr )
            EXPECT_EQ( rowL.base(), nullptr ) << cL.name;
        else
            EXPECT_STREQ( rowL.base()->name(), cL.base ) << cL.name;
    }
}

TEST_F( ClassIdTest, ValidityOfIds )
{
    // 0 is refused although row 0 exists under the name ebs_NoClass; 47 is the last kernel class
    // and 48 the first number behind it.
    EXPECT_FALSE( ebs_classIdValid( 0 ) );
    EXPECT_TRUE( ebs_classIdValid( 22 ) );
    EXPECT_TRUE( ebs_classIdValid( 47 ) );
    EXPECT_FALSE( ebs_classIdValid( 48 ) );
    // The branch number starts at bit 22. 15 is one past the highest branch, 14.
    EXPECT_FALSE( ebs_classIdValid( 15u << 22 | 1 ) );        // branch 15
    EXPECT_FALSE( ebs_classIdValid( 0xffffffffu ) );
    // The arguments are branch, library slot and position in the library's table, so each of these
    // numbers fails for a different part.
    EXPECT_FALSE( ebs_classIdValid( ebs_classIdOf( 0, 32, 1 ) ) ); // beyond the kernel's slots
    EXPECT_FALSE( ebs_classIdValid( ebs_classIdOf( 0, 5, 1 ) ) );  // an unregistered slot
    EXPECT_FALSE( ebs_classIdValid( ebs_classIdOf( 3, 0, 1 ) ) );  // a branch without libraries
}

TEST_F( ClassIdTest, FindClassIdWithoutErrors )
{
    uint32 idL = 0;
    EXPECT_TRUE( ebs_findClassId( "ebs_ObjectStack", &idL ) );
    EXPECT_EQ( idL, 47u );
    // The output pointer is optional. A failed lookup returns false where ebs_classId would raise
    // an ert_Error, and that includes the empty and the null name.
    EXPECT_TRUE( ebs_findClassId( "ebs_IntArr" ) );
    // Row 0 bears this name, yet it counts as not found, in line with 0 not being a valid number.
    EXPECT_FALSE( ebs_findClassId( "ebs_NoClass", &idL ) );
    EXPECT_FALSE( ebs_findClassId( "ebs_Nothing" ) );
    EXPECT_FALSE( ebs_findClassId( "eqq_Thing" ) );
    EXPECT_FALSE( ebs_findClassId( "x" ) );
    EXPECT_FALSE( ebs_findClassId( "" ) );
    EXPECT_FALSE( ebs_findClassId( nullptr ) );
}

TEST_F( ClassIdTest, LookupErrorMessages )
{
    struct Case
    {
        const char* name;
        const char* message;
    };
    // The stage at which the lookup stops decides the message. The first letter selects the
    // branch, the next two the library, and the whole name the class: "xbs_Thing" fails at the
    // branch, "eqq_Thing" finds Kernel but no tag "qq", and "ebs_Nothing" gets as far as library
    // Basic.
    const Case casesL[] = {
        { "xbs_Thing", "ert_Error const ebs_ClassId& ebs_classId( const char* classNameA ): could not find branch of class "
                       "name xbs_Thing" },
        { "eqq_Thing", "ert_Error const ebs_LibId& ebs_BranchId::libId( const char* tagA ) const: could not find libary "
                       "with tag 'qq' in branch 'Kernel'" },
        { "ebs_Nothing", "ert_Error const ebs_ClassId& ebs_LibId::libId( const char* nameA ) const: could not find class "
                         "'ebs_Nothing' in library 'Basic'" },
        // Names shorter than a branch letter and a tag: no read past the end.
        { "e", "ert_Error const ebs_LibId& ebs_BranchId::libId( const char* tagA ) const: could not find libary with tag "
               "'' in branch 'Kernel'" },
        { "eb", "ert_Error const ebs_LibId& ebs_BranchId::libId( const char* tagA ) const: could not find libary with tag "
                "'b' in branch 'Kernel'" },
        { "", "ert_Error const ebs_ClassId& ebs_classId( const char* classNameA ): could not find branch of class name " },
        { nullptr, "ert_Error const ebs_ClassId& ebs_classId( const char* classNameA ): could not find branch of class "
                   "name (null)" },
    };
    for( const Case& cL : casesL )
    {
        try
        {
            ebs_classId( cL.name );
            // Reached only when the lookup raised nothing. The message check sits in the catch
            // block, so without this line a lookup that succeeded would pass unnoticed.
            ADD_FAILURE() << "no error for " << ( cL.name ? cL.name : "null" );
        }
        catch( const ert_Error& errorL )
        {
            EXPECT_STREQ( errorL.message(), cL.message );
        }
    }
}

TEST_F( ClassIdTest, AssignmentFromIdAndName )
{
    // A default-constructed ebs_ClassId names the placeholder class until a number or a name is
    // assigned.
    ebs_ClassId cidL;
    EXPECT_STREQ( cidL.name(), "ebs_NoClass" );
    cidL = uint32( 10 );
    EXPECT_STREQ( cidL.name(), "ebs_IntArr" );
    EXPECT_TRUE( cidL.isA( ebs_classRow( ebs_ID_OBJECT ) ) ); // the copy keeps the resolved base
    cidL = "ebs_FloatObj";
    EXPECT_EQ( cidL.id(), 25u );
    // A refused assignment must leave the target unchanged, hence the check below that it still
    // holds 25.
    EXPECT_THROW( cidL = uint32( 0 ), ert_Error );
    EXPECT_THROW( cidL = uint32( 4000 ), ert_Error );
    EXPECT_EQ( cidL.id(), 25u );
    EXPECT_THROW( ebs_classIdEntry( 48 ), ert_Error );
}

TEST_F( ClassIdTest, CreateFunctionErrors )
{
    // 11 and 14 are registered but not creatable, so the message can name the class; 48 has no
    // row, so only the number can be reported.
    EXPECT_EQ( errorText( [] { ebs_create( 11 ); } ),
               "ert_Error ebs_Object* ebs_create( uint32 classIdA ): creation of class 'ebs_Object' is disabled or not "
               "implemented" );
    EXPECT_EQ( errorText( [] { ebs_create( 14 ); } ),
               "ert_Error ebs_Object* ebs_create( uint32 classIdA ): creation of class 'ebs_String' is disabled or not "
               "implemented" );
    EXPECT_EQ( errorText( [] { ebs_create( 48 ); } ),
               "ert_Error ebs_Object* ebs_create( uint32 classIdA ): cannot create class of type number '48' class is not "
               "registred" );
    // Creation through the row ends in the same error text as ebs_create( 11 ), function name
    // included.
    EXPECT_EQ( errorText( [] { ebs_classRow( ebs_ID_OBJECT ).create(); } ),
               "ert_Error ebs_Object* ebs_create( uint32 classIdA ): creation of class 'ebs_Object' is disabled or not "
               "implemented" );
}

TEST_F( ClassIdTest, EveryCreatableRowCreatesItsClassAndNoOtherRowDoes )
{
    // Numbers of the classes that can be created. All others below ebs_CLASS_COUNT must raise, so
    // a class that gains or loses its creation has to be added or removed here.
    const std::set< uint32 > creatableL = { 1,  2,  3,  5,  6,  7,  8,  9,  10, 13, 16, 21, 22, 25, 26,
                                            27, 28, 29, 30, 31, 32, 34, 35, 36, 37, 39, 41, 45, 46, 47 };
    for( uint32 idL = 0; idL < ebs_CLASS_COUNT; ++idL )
    {
        if( creatableL.count( idL ) )
        {
            ebs_ObjectPtr objectL;
            // adopt takes over the reference that ebs_create hands out, which is why a count of 1
            // is expected below.
            objectL.adopt( ebs_create( idL ) );
            // An ASSERT, because the following lines dereference the pointer; a null would
            // otherwise end the whole program instead of this test.
            ASSERT_FALSE( objectL.isNull() ) << idL;
            EXPECT_EQ( objectL->classId().id(), idL );
            EXPECT_EQ( objectL->refCount(), 1 );
            // A fresh object survives a round trip through both modes.
            for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
            {
                esm_OutMemStream outL( modeL );
                outL << *objectL;
                // Automatic mode makes the reader work out the form from the data, so the loop
                // also checks that both forms are recognized.
                esm_InMemStream inL( outL.data(), outL.size(), esm_IO_AUTO );
                ebs_ObjectPtr backL;
                // backL starts out empty, so the class of the object it gets comes from the stream
                // alone.
                backL.load( inL );
                EXPECT_EQ( backL->classId().id(), idL ) << ebs_classRow( ebs_ClassNumber( idL ) ).name();
            }
        }
        else
        {
            const std::string expectL = std::string( "ert_Error ebs_Object* ebs_create( uint32 classIdA ): creation of class '" ) +
                                        ebs_classRow( ebs_ClassNumber( idL ) ).name() + "' is disabled or not implemented";
            EXPECT_EQ( errorText( [ idL ] { ebs_create( idL ); } ), expectL ) << idL;
        }
    }
}

TEST_F( ClassIdTest, InitTwiceRegistersOnce )
{
    // SetUp has already made the first call. Registering the kernel library again would raise the
    // "twice" error that the next test expects, so these calls must leave the registry as it is.
    ebs_init();
    ebs_init();
    EXPECT_TRUE( ebs_classIdValid( 22 ) );
}

// ------------------------------------------------------- registration checks

namespace
{

// Creation function for the test libraries. Registration takes one, but the tests create no object
// of the classes registered with it.
ebs_Object* noCreate( uint32 )
{
    return nullptr;
}

} // namespace

TEST_F( ClassIdTest, RegisteringTheKernelLibraryAgainFails )
{
    // Number 0 is correct for position 0 of slot 0, so the row itself gives no cause for refusal;
    // the slot does, since Basic already holds it. A static table can also be named in a lambda
    // without a capture.
    static ebs_ClassId tableL[] = { { 0, "ebs_NoClass", "ebs_NoClass" } };
    EXPECT_EQ( errorText( [] { ebs_registerLib( 0, tableL, 1, noCreate ); } ),
               "ert_Error ebs_LibId& ebs_LibId::init( int32 sizeA, const ebs_ClassId* classIdArrA, ebs_CreateFPtr "
               "createFPtrA, const ebs_BranchId* branchIdPtrA ): attempt to initialize library 'Basic' in branch 'Kernel' "
               "twice" );
}

TEST_F( ClassIdTest, LibraryIndexOutOfRange )
{
    static ebs_ClassId tableL[] = { { 0, "ebs_NoClass", "ebs_NoClass" } };
    // 32 is the first index past the end, so a range check that is off by one shows here.
    EXPECT_EQ( errorText( [] { ebs_registerLib( 32, tableL, 1, noCreate ); } ),
               "ert_Error void ebs_registerLib( ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 sizeA, "
               "ebs_CreateFPtr createFPtrA ): lib index number '32' is out of range [0, 31]" );
}

TEST_F( ClassIdTest, BranchErrors )
{
    static const ebs_LibId libsL[] = { { 0, "Only", "oo" } };
    // 15 fails on the range of branch numbers, while 0 below is in range but already held by
    // Kernel.
    EXPECT_EQ( errorText( [] { ebs_registerBranch( 15, libsL, 1 ); } ),
               "ert_Error void ebs_registerBranch( ebs_BranchType branchTypeA, const ebs_LibId* libIdArrA, uint32 sizeA ): "
               "branch type number '15' is out of range [0, 14]" );
    EXPECT_EQ( errorText( [] { ebs_registerBranch( 0, libsL, 1 ); } ),
               "ert_Error ebs_BranchId& ebs_BranchId::init( int32 sizeA, const ebs_LibId* libIdArrA ): attempt to register "
               "branch 'Kernel' twice" );
    // The second entry has number 5 at position 1. One mismatch refuses the whole branch, although
    // the first entry is in order, and branch 14 must stay unregistered.
    static const ebs_LibId badL[] = { { 0, "First", "aa" }, { 5, "Second", "ab" } };
    EXPECT_EQ( errorText( [] { ebs_registerBranch( 14, badL, 2 ); } ),
               "ert_Error ebs_BranchId& ebs_BranchId::init( int32 sizeA, const ebs_LibId* libIdArrA ): initializing branch "
               "'Reserved14':\nmasked library id number '5' of library 'Second' and library registration position '1' "
               "does not match" );
    EXPECT_FALSE( ebs_branchRegistered( 14 ) );
}

TEST_F( ClassIdTest, MisnumberedRowIsRefusedAndSlotStaysFree )
{
    // Only the class part of the number is compared with the position: ebs_classIdOf( 0, 30, 2 )
    // is masked to 2, but the row stands at position 1.
    static ebs_ClassId badL[] = { { ebs_classIdOf( 0, 30, 0 ), "ezu_NoClass", "ezu_NoClass" },
                                  { ebs_classIdOf( 0, 30, 2 ), "ezu_Thing", "ebs_Object" } };
    EXPECT_EQ( errorText( [] { ebs_registerLib( 30, badL, 2, noCreate ); } ),
               "ert_Error ebs_LibId& ebs_LibId::init( int32 sizeA, const ebs_ClassId* classIdArrA, ebs_CreateFPtr "
               "createFPtrA, const ebs_BranchId* branchIdPtrA ): \ninitializing library 'Reserved30' in branch "
               "'Kernel':\nmasked class id number '2' of class 'ezu_Thing' and class registration position '1' does not "
               "match" );
    static ebs_ClassId goodL[] = { { ebs_classIdOf( 0, 30, 0 ), "ezu_NoClass", "ezu_NoClass" },
                                   { ebs_classIdOf( 0, 30, 1 ), "ezu_Thing", "ebs_Object" } };
    // Succeeds only if the refused attempt above left slot 30 free. The slot then stays taken for
    // the rest of the process.
    ebs_registerLib( 30, goodL, 2, noCreate );
    EXPECT_TRUE( ebs_findClassId( "ezu_Thing" ) );
}

TEST_F( ClassIdTest, MissingBaseIsRefusedAndRegistrationUndone )
{
    // The faulty row stands last, behind one that is valid on its own, so the test can tell
    // whether a failure also takes back the rows before it.
    static ebs_ClassId tableL[] = { { ebs_classIdOf( 0, 29, 0 ), "ezt_NoClass", "ezt_NoClass" },
                                    { ebs_classIdOf( 0, 29, 1 ), "ezt_Good", "ebs_Object" },
                                    { ebs_classIdOf( 0, 29, 2 ), "ezt_Orphan", "ezt_Missing" } };
    EXPECT_EQ( errorText( [] { ebs_registerLib( 29, tableL, 3, noCreate ); } ),
               "ert_Error ebs_ClassId& ebs_ClassId::init( const ebs_LibId* libIdPtrA ): attempt to initialize class "
               "'ezt_Orphan': could not find base class 'ezt_Missing'" );
    EXPECT_FALSE( ebs_findClassId( "ezt_Good" ) );
    // The library pointer in the caller's own table must be null after the failure, so the row
    // carries no trace of the attempt.
    EXPECT_EQ( tableL[ 1 ].lib(), nullptr );
}

TEST_F( ClassIdTest, BaseLaterInTheSameTableIsFound )
{
    // ezs_Derived stands in front of its base, so the base search cannot be limited to rows
    // already passed.
    static ebs_ClassId tableL[] = { { ebs_classIdOf( 0, 28, 0 ), "ezs_NoClass", "ezs_NoClass" },
                                    { ebs_classIdOf( 0, 28, 1 ), "ezs_Derived", "ezs_Base" },
                                    { ebs_classIdOf( 0, 28, 2 ), "ezs_Base", "ebs_ObjectArr" } };
    ebs_registerLib( 28, tableL, 3, noCreate );
    const ebs_ClassId& derivedL = ebs_classId( "ezs_Derived" );
    EXPECT_EQ( derivedL.id(), ebs_classIdOf( 0, 28, 1 ) );
    EXPECT_TRUE( derivedL.isA( ebs_classId( "ezs_Base" ) ) );
    // Reached in three steps, ezs_Base, ebs_ObjectArr and ebs_ObjectCollection, so the chain
    // crosses from the test library into Basic.
    EXPECT_TRUE( derivedL.isA( ebs_classRow( ebs_ID_OBJECT_COLLECTION ) ) );
    EXPECT_TRUE( ebs_classIdValid( ebs_classIdOf( 0, 28, 2 ) ) );
    // Position 0 holds the NoClass row and is not a valid number here either, just as 0 is not in
    // the kernel library.
    EXPECT_FALSE( ebs_classIdValid( ebs_classIdOf( 0, 28, 0 ) ) );
    // The row was initialized by the registration above, and that is what the error reports, not
    // the null library.
    EXPECT_EQ( errorText( [] { tableL[ 1 ].init( nullptr ); } ),
               "ert_Error ebs_ClassId& ebs_ClassId::init( const ebs_LibId* libIdPtrA ): attempt to initialize class "
               "'ezs_Derived' twice" );
}
