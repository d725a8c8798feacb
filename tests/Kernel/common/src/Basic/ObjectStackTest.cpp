/*
 * Exercises a stack that doubles as an object pool: pop() lowers the size but leaves the objects
 * in their slots, and a later push() of the same class hands them out again. When the slot at the
 * top holds another class, the push may look some slots further and exchange objects. The tests
 * compare object addresses and allocation counts to prove the reuse, and also cover errors, stored
 * forms and the destructor's warning. They pop what they pushed before a stack goes out of scope,
 * except where that warning is the subject.
 */
#include "Basic/ObjectStack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Basic/Memory.h"
#include "Basic/MemStream.h"
#include "Basic/TypedArr.h"
#include "Basic/ValueObj.h"
#include "support/TestObjects.h"
#include "support/WarningCapture.h"

namespace
{

class ObjectStackTest : public ::testing::Test
{
protected:
    void SetUp() override { testObjectsInit(); }
};

const ebs_ClassId& pointId()
{
    return ezq_Point::staticClassId();
}

const ebs_ClassId& holderId()
{
    return ezq_Holder::staticClassId();
}


} // namespace

TEST_F( ObjectStackTest, TypedPushReusesTheSlotsObject )
{
    ebs_ObjectStack stackL;
    // The address is kept to recognise the object later: the second push must return this very
    // instance, not an equal one.
    ebs_Object& firstL = stackL.push( pointId() );
    EXPECT_TRUE( firstL.isA( pointId() ) );
    stackL.pop();
    EXPECT_EQ( &stackL.push( pointId() ), &firstL );
    // Leaves the stack empty, since its destructor warns about slots still pushed.
    stackL.pop();
}

TEST_F( ObjectStackTest, LookAheadExchangesObjectsBetweenSlots )
{
    ebs_ObjectStack stackL;
    ebs_Object& aL = stackL.push( pointId() );
    ebs_Object& bL = stackL.push( holderId() );
    stackL.pop( 2 );
    // Slot 0 holds the point; the holder is found one slot above and swapped.
    EXPECT_EQ( &stackL.push( holderId() ), &bL );
    // The exchange moved the point up to slot 1, where this push finds it. Both objects are reused
    // and the stack still has two slots.
    EXPECT_EQ( &stackL.push( pointId() ), &aL );
    EXPECT_EQ( stackL.slots().size(), 2 );
    stackL.pop( 2 );
}

TEST_F( ObjectStackTest, WithoutLookAheadAnotherClassGetsANewObject )
{
    ebs_ObjectStack stackL;
    // With no steps allowed, only the slot being pushed is considered. Slot 0 holds a point, so a
    // new holder is made although slot 1 has one.
    stackL.lookAheadSteps( 0 );
    ebs_Object& aL = stackL.push( pointId() );
    ebs_Object& bL = stackL.push( holderId() );
    stackL.pop( 2 );
    ebs_Object& newL = stackL.push( holderId() );
    EXPECT_NE( &newL, &bL );
    EXPECT_NE( &newL, &aL );
    stackL.pop();
}

TEST_F( ObjectStackTest, PopErrorsLeaveTheSize )
{
    ebs_ObjectStack stackL;
    EXPECT_EQ( errorText( [ & ] { stackL.pop(); } ), "ert_Error ebs_ObjectRef& ebs_ObjectStack::pop():\nStack is empty." );
    stackL.push();
    stackL.push();
    // A pop larger than the stack is refused as a whole: nothing is removed, and the size of 2 can
    // still be popped afterwards.
    EXPECT_EQ( errorText( [ & ] { stackL.pop( 3 ); } ),
               "ert_Error void ebs_ObjectStack::pop( int32 sizeA ):\nStack size (2) is smaller than sizeA (3)." );
    EXPECT_EQ( stackL.size(), 2 );
    stackL.pop( 2 );
}

TEST_F( ObjectStackTest, FieldsInAnyOrderAndUnknownFields )
{
    ebs_ObjectStack stackL;
    stackL.push( pointId() );
    const std::string textL = writeToString( stackL, esm_IO_ASCII );
    // The stored form holds the slots, the size and the look-ahead, whose default is 8.
    EXPECT_EQ( textL, "ebs_ObjectStack 1.00\n{\n\tarr =  ebs_ObjectArr size = 1\n\tebs_ObjectRef to ezq_Point 1.00\n\tx = "
                      "0\n\ty = 0\n\n\n\tsize = 1\n\tlook ahead steps = 8\n}\n" );
    // The size comes before the slots here. The result has one slot ready for reuse and none
    // pushed, because slots and size are separate values.
    esm_InMemStream reorderedL = textStream( "ebs_ObjectStack 1.00 { size = 0 look ahead steps = 3 arr = ebs_ObjectArr "
                                             "size = 1 NULL }" );
    ebs_ObjectStack readL;
    reorderedL >> readL;
    EXPECT_EQ( readL.lookAheadSteps(), 3 );
    EXPECT_EQ( readL.slots().size(), 1 );
    // A name that matches no field ends the field list, so the reader asks for the closing brace.
    esm_InMemStream unknownL = textStream( "ebs_ObjectStack 1.00 { depth = 3 }" );
    EXPECT_EQ( errorText( [ & ] { unknownL >> readL; } ), "ert_Error esm_InStream parse error in line 1:\n'}' expected\n" );
    // The size is held against the slots read: with one slot, only 0 and 1 are possible.
    esm_InMemStream tooBigL = textStream( "ebs_ObjectStack 1.00 { arr = ebs_ObjectArr size = 1 NULL size = 2 }" );
    EXPECT_NE( errorText( [ & ] { tooBigL >> readL; } ).find( "stack size 2 is outside [0, 1]" ), std::string::npos );

    const std::string binL = writeToString( stackL, esm_IO_BINARY );
    esm_InMemStream binInL( binL.data(), int64( binL.size() ), esm_IO_AUTO );
    // Reading replaces what the earlier reads left in readL, so its size is now 1 and it needs a
    // pop of its own.
    binInL >> readL;
    EXPECT_EQ( readL.size(), 1 );
    readL.pop();
    stackL.pop();
}

TEST_F( ObjectStackTest, DestroyingAStackWithPushedSlotsWarnsOnce )
{
    // The capture must exist before the inner scope ends, because the warning is raised when the
    // stack is destroyed there.
    WarningCapture captureL;
    {
        ebs_ObjectStack stackL;
        stackL.push( pointId() );
    }
    ASSERT_EQ( WarningCapture::texts().size(), 1u );
    EXPECT_EQ( WarningCapture::texts()[ 0 ],
               "ebs_ObjectStack::~ebs_ObjectStack():\nStack is not empty at destruction.\nThis can be an indiaction for a "
               "stack leak.\nPlease check the code where this instance was used.\n" );
}

// The pool's purpose: after the first round of a computation nothing is
// allocated, neither objects nor blocks (every kernel allocation is counted).
TEST_F( ObjectStackTest, RepeatedRoundsAllocateNothing )
{
    // One round pushes five slots and pops all five, so the next round starts at slot 0 and meets
    // the same classes in the same order.
    auto roundL = []( ebs_ObjectStack& stackA ) {
        ebs_FloatArr& floatsL = static_cast< ebs_FloatArr& >( stackA.push( ebs_FloatArr::staticClassId() ) );
        // The first round needs a block for the 64 floats; later rounds find the array with its
        // block still attached.
        floatsL.size( 64 );
        stackA.push( ebs_IntArr::staticClassId() );
        stackA.push( ebs_FloatArr::staticClassId() );
        stackA.push( ebs_DoubleObj::staticClassId() );
        stackA.push( pointId() );
        stackA.pop( 5 );
    };
    ebs_ObjectStack stackL;
    const int64 firstL = ert_blockAllocations();
    // Five objects and the block of the float array already make 6; the storage for the slots
    // comes on top, hence a lower bound.
    roundL( stackL );
    // The counter does see the first round: the objects, their blocks and the slots.
    EXPECT_GE( ert_blockAllocations() - firstL, 6 );
    // A new baseline after the first round, so that only the 100 repeats on the same stack are
    // counted.
    const int64 beforeL = ert_blockAllocations();
    for( int32 iL = 0; iL < 100; ++iL ) roundL( stackL );
    EXPECT_EQ( ert_blockAllocations() - beforeL, 0 );
}
