#ifndef EBS_OBJECT_STACK_H
#define EBS_OBJECT_STACK_H

#include "Basic/ClassRegistry.h"
#include "Basic/ObjectCollection.h"

// A pool of reusable temporary objects. A computation pushes slots, asks for
// objects of a class, and pops the slots again; the objects stay in their
// slots, so that repeating the same computation allocates nothing.
class ebs_ObjectStack : public ebs_Class< ebs_ObjectStack, ebs_ID_OBJECT_STACK >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_ObjectStack::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    ebs_ObjectStack() = default;
    ebs_ObjectStack( const ebs_ObjectStack& stackA );
    // Warns when slots are still pushed; never throws.
    ~ebs_ObjectStack() override;

    // True for any stack; the contents are not compared.
    EBS_DECLARE_EQUALITY( ebs_ObjectStack )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    void embed() override;
    // Releases every slot and its object.
    void free() override;

    // Slots cloned; size and look-ahead copied.
    virtual ebs_ObjectStack& operator=( const ebs_ObjectStack& stackA );

    // The slot at the old top, with whatever it still holds.
    ebs_ObjectRef& push();
    // An object of the class in the slot at the old top: the one it holds, one
    // found within the look-ahead above (exchanged into it), or a new one.
    ebs_Object& push( const ebs_ClassId& classIdA );
    // The slot at the new top (its object stays for reuse).
    ebs_ObjectRef& pop();
    void pop( int32 sizeA );

    int32 size() const { return sizeE; }
    int32 lookAheadSteps() const { return lookAheadStepsE; }
    void lookAheadSteps( int32 stepsA ) { lookAheadStepsE = stepsA; }
    const ebs_ObjectArr& slots() const { return arrE; }

private:
    ebs_ObjectArr arrE;
    int32 sizeE = 0;
    int32 lookAheadStepsE = 8;
};

#endif
