/*
 * Hands out object slots in stack order and leaves popped objects in place for later pushes. Slots
 * below sizeE are in use; those from sizeE to the end of arrE are spare and may still hold
 * objects. A push takes the slot at sizeE, and the form with a class tries that slot and then some
 * spare ones above it before it creates an object. The stored form carries the spare slots too.
 */
#include "Basic/ObjectStack.h"

#include <utility>

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"

namespace
{

constexpr int32 stackVersion = 100;
const char readSignature[] = "esm_InStream& ebs_ObjectStack::read( esm_InStream& inA )";

} // namespace

// The size is copied as well, so slots pushed in the source count as pushed here and must be
// popped here too, or the destructor warns.
ebs_ObjectStack::ebs_ObjectStack( const ebs_ObjectStack& stackA ) : ert_RefCounter(), ebs_Class()
{
    operator=( stackA );
}

ebs_ObjectStack::~ebs_ObjectStack()
{
    if( sizeE != 0 )
        ert_warning( "ebs_ObjectStack::~ebs_ObjectStack():\nStack is not empty at destruction.\nThis can be an indiaction "
                     "for a stack leak.\nPlease check the code where this instance was used.\n" );
}

ebs_ObjectStack& ebs_ObjectStack::operator=( const ebs_ObjectStack& stackA )
{
    if( this == &stackA ) return *this;
    arrE = stackA.arrE;
    sizeE = stackA.sizeE;
    lookAheadStepsE = stackA.lookAheadStepsE;
    return *this;
}

bool ebs_ObjectStack::operator==( const ebs_Object& objectA ) const
{
    return ebs_cast< ebs_ObjectStack >( &objectA ) != nullptr;
}

ebs_ObjectRef& ebs_ObjectStack::push()
{
    // Grows only when no spare slot is left. A reused slot may still hold an earlier object, so
    // callers must not expect it to be empty.
    if( sizeE == arrE.size() ) arrE.append();
    return arrE[ sizeE++ ];
}

ebs_Object& ebs_ObjectStack::push( const ebs_ClassId& classIdA )
{
    ebs_ObjectRef& slotL = push();
    if( slotL.objectPtr() != nullptr && slotL.objectPtr()->isA( classIdA ) ) return *slotL.objectPtr();
    // sizeE is already raised, so the candidates start right above the slot. With 12 slots and a
    // size of 5 there are 7 to try; with 20 slots the 15 are cut to the default of 8.
    int32 aheadL = arrE.size() - sizeE;
    if( aheadL > lookAheadStepsE ) aheadL = lookAheadStepsE;
    for( int32 iL = 0; iL < aheadL; ++iL )
    {
        ebs_ObjectRef& candidateL = arrE[ sizeE + iL ];
        if( candidateL.objectPtr() != nullptr && candidateL.objectPtr()->isA( classIdA ) )
        {
            // Exchanged rather than moved, so the object that did not fit stays in the pool.
            std::swap( slotL.ptr(), candidateL.ptr() );
            return *slotL.objectPtr();
        }
    }
    slotL.ptr().create( classIdA );
    return *slotL.objectPtr();
}

ebs_ObjectRef& ebs_ObjectStack::pop()
{
    if( sizeE == 0 ) throw ert_Error( "%s:\nStack is empty.", "ebs_ObjectRef& ebs_ObjectStack::pop()" );
    // Only the top moves; the next push hands out this same slot.
    return arrE[ --sizeE ];
}

void ebs_ObjectStack::pop( int32 sizeA )
{
    if( sizeE < sizeA )
        throw ert_Error( "%s:\nStack size (%i) is smaller than sizeA (%i).", "void ebs_ObjectStack::pop( int32 sizeA )", sizeE,
                         sizeA );
    // A negative count passes the test above, and subtracting it would raise the size.
    if( sizeA < 0 )
        throw ert_RangeError( "%s:\nnegative count %i", "void ebs_ObjectStack::pop( int32 sizeA )", sizeA );
    sizeE -= sizeA;
}

void ebs_ObjectStack::embed()
{
    arrE.embed();
}

void ebs_ObjectStack::free()
{
    arrE.free();
    // With the slots gone the top must be zero, or push would index into an empty array.
    sizeE = 0;
}

esm_OutStream& ebs_ObjectStack::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), stackVersion );
    if( !outA.ascii() )
    {
        outA << arrE;
        outA.write( sizeE );
        outA.write( lookAheadStepsE );
        return outA;
    }
    outA.write( "{\n" );
    outA.incIndent();
    outA.write( "arr =  " );
    outA << arrE;
    outA.write( "\n" );
    outA.write( "size = " );
    outA.write( sizeE );
    outA.write( "\n" );
    outA.write( "look ahead steps = " );
    outA.write( lookAheadStepsE );
    outA.write( "\n" );
    outA.decIndent();
    outA.write( "}\n" );
    return outA;
}

esm_InStream& ebs_ObjectStack::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), stackVersion );
    // Stays zero when the text has no size entry, and reaches sizeE only after the range check.
    int32 sizeL = 0;
    if( !inA.ascii() )
    {
        inA >> arrE;
        sizeL = esm_readSize( inA, "stack size", readSignature );
        lookAheadStepsE = esm_readSize( inA, "number of look ahead steps", readSignature );
    }
    else
    {
        inA.expect( "{" );
        while( !inA.accept( "}" ) )
        {
            const int64 beforeL = inA.tellg();
            if( inA.accept( "arr" ) )
            {
                inA.expect( "=" );
                inA >> arrE;
            }
            if( inA.accept( "size" ) )
            {
                inA.expect( "=" );
                sizeL = esm_readSize( inA, "stack size", readSignature );
            }
            if( inA.accept( "look ahead steps" ) )
            {
                inA.expect( "=" );
                lookAheadStepsE = esm_readSize( inA, "number of look ahead steps", readSignature );
            }
            // Entries may come in any order or be absent, and one pass can take several. A pass
            // that consumed nothing has met unknown text and would otherwise repeat forever.
            if( inA.tellg() == beforeL ) inA.parseError( "'}' expected" );
        }
    }
    // The top must lie within the slots.
    if( sizeL < 0 || sizeL > arrE.size() )
        inA.parseError( "%s:\nstack size %i is outside [0, %i]", readSignature, sizeL, arrE.size() );
    sizeE = sizeL;
    return inA;
}
