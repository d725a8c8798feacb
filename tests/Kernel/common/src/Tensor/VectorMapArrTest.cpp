/*
 * Builds chains of vector maps from object collections and checks that they apply the maps first
 * to last, can be copied, refuse elements of the wrong kind and come back from their stored forms.
 * One helper makes a 1x1 affine map whose results can be worked out by hand, the other gathers
 * maps into the collection that is assigned to a chain. Assignment goes through the base class, so
 * the source's type is checked at run time and refusals are compared by message text. The fixture
 * registers the library first, as later steps create objects by class id and load them from
 * streams.
 */
#include "Tensor/VectorMapArr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/ObjectCollection.h"
#include "Basic/TypedArr.h"
#include "Tensor/Alt.h"
#include "Tensor/FloatAlt.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "TensorTest.h"

namespace
{

using VectorMapArrTest = TensorTest;

// out = a in + b on one element.
ets_FloatAlt scalarAlt( float aA, float bA )
{
    ets_FloatAlt altL;
    altL.matE.size( 1, 1 );
    altL.matE[ 0 ][ 0 ] = aA;
    altL.vecE = vec( { bA } );
    return altL;
}

// Keeps the order of the list, which becomes the order of the maps. A null pointer takes up a slot
// without putting an object there, which gives the tests an element that holds nothing.
ebs_ObjectArr arrOf( std::initializer_list< const ebs_Object* > objectsA )
{
    ebs_ObjectArr arrL;
    arrL.size( int32( objectsA.size() ) );
    int32 iL = 0;
    for( const ebs_Object* objectL : objectsA )
    {
        if( objectL != nullptr ) arrL.set( iL, *objectL );
        ++iL;
    }
    return arrL;
}

} // namespace

TEST_F( VectorMapArrTest, ChainsApplyTheirMapsInOrder )
{
    // Without a collection a chain maps every vector to itself.
    ets_VectorMapArr chainL;
    EXPECT_EQ( chainL.maps(), nullptr );
    EXPECT_EQ( elements( chainL.map( vec( { 1, -2 } ) ) ), ( std::vector< float >{ 1, -2 } ) );
    // x -> 2x + 1, then x -> 3x: the first map first (9, not 7).
    const ets_FloatAlt firstL = scalarAlt( 2, 1 );
    const ets_FloatAlt secondL = scalarAlt( 3, 0 );
    // The collection is a temporary that is gone after this statement, so the chain must not
    // depend on it afterwards.
    chainL = asObject( arrOf( { &firstL, &secondL } ) );
    EXPECT_EQ( chainL.mapCount(), 2 );
    EXPECT_EQ( elements( chainL.map( vec( { 1 } ) ) ), ( std::vector< float >{ 9 } ) );
    ets_FloatVec inOutL = vec( { 1 } );
    // Input and output are the same vector, so the chain must not need the original input once it
    // has written a result: 1 becomes 3, then 9.
    chainL.map( inOutL, inOutL );
    EXPECT_EQ( elements( inOutL ), ( std::vector< float >{ 9 } ) );
    // Chains nest, and a copy owns its own collection.
    ets_VectorMapArr outerL;
    const ets_Normalizer normalizerL;
    outerL = asObject( arrOf( { &chainL, &normalizerL } ) );
    // The inner chain turns 1 into 9, and the normalizer scales that one-element vector to length
    // 1.
    EXPECT_EQ( elements( outerL.map( vec( { 1 } ) ) ), ( std::vector< float >{ 1 } ) );
    ets_VectorMapArr copyL;
    // Going through asObject selects the operator= that takes a base object, not a copy assignment
    // of the class itself.
    copyL = asObject( chainL );
    chainL.free();
    EXPECT_EQ( chainL.mapCount(), 0 );
    // The source is already freed, yet the copy still maps 0 to 1 and then to 3.
    EXPECT_EQ( elements( copyL.map( vec( { 0 } ) ) ), ( std::vector< float >{ 3 } ) );
    // The copy holds two maps and the freed chain none, so this equality cannot depend on the
    // collection.
    EXPECT_TRUE( asObject( copyL ) == asObject( chainL ) ); // the interface equality

    // 2D chains: the same order over points.
    ets_Float2DAlt shiftL( ets_Float2DVec( 1, 0 ), ets_Float2DMat( 1, 0, 0, 1 ) );
    // The matrix maps ( x, y ) to ( -y, x ). Shifting ( 1, 2 ) first gives ( 2, 2 ) and then ( -2,
    // 2 ); turning first would end at ( -1, 1 ).
    ets_Float2DAlt turnL( ets_Float2DVec( 0, 0 ), ets_Float2DMat( 0, -1, 1, 0 ) );
    ets_VectorMap2DArr chain2L;
    EXPECT_TRUE( chain2L.map( ets_Float2DVec( 3, 4 ) ) == ets_Float2DVec( 3, 4 ) );
    chain2L = asObject( arrOf( { &shiftL, &turnL } ) );
    EXPECT_TRUE( chain2L.map( ets_Float2DVec( 1, 2 ) ) == ets_Float2DVec( -2, 2 ) );
    ets_Float2DVec pointL( 1, 2 );
    chain2L.map( pointL, pointL );
    EXPECT_TRUE( pointL == ets_Float2DVec( -2, 2 ) );
    // The 2D chain compares class ids only.
    EXPECT_TRUE( asObject( chain2L ) == asObject( ets_VectorMap2DArr() ) );
    EXPECT_FALSE( asObject( chain2L ) == asObject( shiftL ) );
}

TEST_F( VectorMapArrTest, ElementsMustBeMapsOfTheKind )
{
    ets_VectorMapArr chainL;
    const ets_FloatAlt altL = scalarAlt( 2, 0 );
    chainL = asObject( arrOf( { &altL } ) );
    const ebs_IntArr intsL;
    const ets_Float2DAlt alt2L;
    // The valid map in front shows that the check goes on past element 0 and that the message
    // gives the index of the element at fault.
    EXPECT_EQ( errorText( [ & ] { chainL = asObject( arrOf( { &altL, &intsL } ) ); } ),
               "ert_Error ebs_Object& ets_VectorMapArr::operator=( const ebs_Object& objectA ) :\nelement 1 is a "
               "'ebs_IntArr', not a 'ets_VectorMap'" );
    EXPECT_EQ( errorText( [ & ] { chainL = asObject( arrOf( { &alt2L } ) ); } ),
               "ert_Error ebs_Object& ets_VectorMapArr::operator=( const ebs_Object& objectA ) :\nelement 0 is a "
               "'ets_Float2DAlt', not a 'ets_VectorMap'" );
    EXPECT_EQ( errorText( [ & ] { chainL = asObject( arrOf( { &altL, nullptr } ) ); } ),
               "ert_Error ebs_Object& ets_VectorMapArr::operator=( const ebs_Object& objectA ) :\nelement 1 holds no object" );
    // A single map is not a collection, so this is refused as a class conversion and no element
    // index is reported.
    EXPECT_EQ( errorText( [ & ] { chainL = asObject( altL ); } ),
               "ert_Error ebs_Object& ets_VectorMapArr::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_FloatAlt&' into 'ets_VectorMapArr&'" );
    ets_VectorMap2DArr chain2L;
    EXPECT_EQ( errorText( [ & ] { chain2L = asObject( arrOf( { &altL } ) ); } ),
               "ert_Error ebs_Object& ets_VectorMap2DArr::operator=( const ebs_Object& objectA ) :\nelement 0 is a "
               "'ets_FloatAlt', not a 'ets_VectorMap2D'" );
    // A refused assignment keeps the chain.
    EXPECT_EQ( elements( chainL.map( vec( { 4 } ) ) ), ( std::vector< float >{ 8 } ) );

    // Stored chains: the same refusals, and the chain is left without maps.
    struct Case
    {
        // Class id of the chain to create; it also decides which concrete type is asked for its
        // map count below.
        uint32 target;
        // Stored text at the place where the chain expects its collection.
        const char* reference;
        // Part of the message expected right after the signature of read.
        const char* fault;
    };
    const Case casesL[] = {
        { ets_ID_VECTOR_MAP_ARR, "ebs_ObjectArr size = 1 ebs_ObjectRef to ebs_IntArr size = 0 ( )",
          "element 0 is a 'ebs_IntArr', not a 'ets_VectorMap'" },
        { ets_ID_VECTOR_MAP_ARR, "ets_FloatVec size = 1 ( 1 )", "a 'ets_FloatVec' is not an object collection" },
        { ets_ID_VECTOR_MAP_ARR, "ebs_ObjectArr size = 1 ebs_ObjectRef to NULL", "element 0 holds no object" },
        { ets_ID_VECTOR_MAP_2D_ARR, "ebs_ObjectArr size = 1 ebs_ObjectRef to ets_Normalizer 1.00",
          "element 0 is a 'ets_Normalizer', not a 'ets_VectorMap2D'" },
    };
    for( const Case& cL : casesL )
    {
        ebs_ObjectPtr chainReadL;
        chainReadL.adopt( ets_create( cL.target ) );
        // The class name is taken from the created object, so the stored header fits the target
        // and the reference is the part at fault.
        const std::string textL = std::string( chainReadL->classId().name() ) + " 1.00 map arr ref = ebs_ObjectRef to " +
                                  cL.reference;
        // The vector chain starts with one map, so a count of 0 after the refused read shows that
        // the old map was dropped, unlike after a refused assignment.
        if( cL.target == ets_ID_VECTOR_MAP_ARR ) *chainReadL = asObject( arrOf( { &altL } ) );
        const std::string messageL = errorText( [ & ] { readInto( *chainReadL, textL, esm_IO_ASCII ); } );
        // The search text starts at the scope operator, so one pattern serves both chain classes.
        EXPECT_NE( messageL.find( std::string( "::read( esm_InStream& inA ):\n" ) + cL.fault ), std::string::npos )
            << messageL;
        const int32 countL = cL.target == ets_ID_VECTOR_MAP_ARR ? ebs_cast< ets_VectorMapArr >( chainReadL.ptr() )->mapCount()
                                                                : ebs_cast< ets_VectorMap2DArr >( chainReadL.ptr() )->mapCount();
        EXPECT_EQ( countL, 0 );
    }
}

TEST_F( VectorMapArrTest, StoredFormsOfChainsAndTheNormalizer )
{
    ets_VectorMapArr emptyL;
    EXPECT_EQ( writeToString( emptyL, esm_IO_ASCII ), "ets_VectorMapArr 1.00\nmap arr ref = ebs_ObjectRef to NULL \n" );
    const ets_Normalizer normalizerL;
    EXPECT_EQ( writeToString( normalizerL, esm_IO_ASCII ), "ets_Normalizer 1.00\n" );
    // The binary form holds the version as the integer 100 where the text form prints 1.00.
    EXPECT_EQ( writeToString( normalizerL, esm_IO_BINARY ), header( 4138 ) + le( int32( 100 ) ) );
    ets_VectorMapArr chainL;
    const ets_FloatAlt altL = scalarAlt( 2, 1 );
    chainL = asObject( arrOf( { &altL, &normalizerL } ) );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        ebs_ObjectPtr backL = loadFrom( writeToString( chainL, modeL ) );
        const ets_VectorMapArr* readL = ebs_cast< ets_VectorMapArr >( backL.ptr() );
        ASSERT_NE( readL, nullptr );
        EXPECT_EQ( readL->mapCount(), 2 );
        // -3 becomes 2 * -3 + 1 = -5, which the normalizer scales to -1, so the sign survives.
        EXPECT_EQ( elements( readL->map( vec( { -3 } ) ) ), ( std::vector< float >{ -1 } ) );
    }
    ets_VectorMap2DArr chain2L;
    const ets_Float2DAlt shiftL( ets_Float2DVec( 1, 0 ), ets_Float2DMat( 1, 0, 0, 1 ) );
    chain2L = asObject( arrOf( { &shiftL } ) );
    // Ten bytes cover the header and the four bytes of the version, which leaves the stored
    // collection out of the comparison.
    EXPECT_EQ( writeToString( chain2L, esm_IO_BINARY ).substr( 0, 10 ), header( 4140 ) + le( int32( 100 ) ) );
    ebs_ObjectPtr back2L = loadFrom( writeToString( chain2L, esm_IO_ASCII ) );
    EXPECT_TRUE( ebs_cast< ets_VectorMap2DArr >( back2L.ptr() )->map( ets_Float2DVec( 0, 0 ) ) == ets_Float2DVec( 1, 0 ) );
    back2L->embed();
    // Called on a base pointer, free still has to reach the chain, which then counts no maps.
    back2L->free();
    EXPECT_EQ( ebs_cast< ets_VectorMap2DArr >( back2L.ptr() )->mapCount(), 0 );

    // The normaliser: a unit copy, zero stays zero, only its own class.
    EXPECT_EQ( elements( normalizerL.map( vec( { 3, 4 } ) ) ), ( std::vector< float >{ 3 * 0.2f, 4 * 0.2f } ) );
    // A zero vector has norm 0, and multiplying by its inverse would give 0 times infinity, a NaN.
    EXPECT_EQ( elements( normalizerL.map( vec( { 0, 0 } ) ) ), ( std::vector< float >{ 0, 0 } ) );
    ets_Normalizer otherL;
    otherL = asObject( normalizerL );
    EXPECT_EQ( errorText( [ & ] { otherL = asObject( altL ); } ),
               "ert_Error ebs_Object& ets_Normalizer::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_FloatAlt&' into 'ets_Normalizer&'" );
}
