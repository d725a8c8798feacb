#ifndef EBS_VALUE_OBJ_H
#define EBS_VALUE_OBJ_H

#include <type_traits>

#include "Basic/Object.h"
#include "Basic/String.h"

// Value objects: one number, flag or text as an object, so that it can live
// in an object collection and be read from a model file. Each writes its
// class header and then its value, without a version record. Equality needs
// exactly the same class and an equal value (== on numbers, so NaN is
// unequal to itself). Assignment from any object accepts the own class and
// the classes derived from it and raises "cannot convert class" otherwise,
// keeping the value.

// The common part of the value objects. Derived is the value class itself,
// Value the type held and Arg what the constructor and setValue take.
template< class Derived, class Value, class Arg = Value >
class ebs_ValueObj : public ebs_Object
{
public:
    ebs_ValueObj() = default;
    explicit ebs_ValueObj( Arg valueA ) : valueE( valueA ) {}

    ebs_Object& operator=( const ebs_Object& objectA ) override;
    bool operator==( const ebs_Object& objectA ) const override;
    const ebs_ClassId& classId() const override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // The class's registered row.
    static const ebs_ClassId& staticClassId();

    // Numbers by value, the text by reference.
    std::conditional_t< std::is_scalar_v< Value >, Value, const Value& > value() const { return valueE; }
    void setValue( Arg valueA ) { valueE = valueA; }

protected:
    Value valueE{};
};

// A bool; text: the stream's boolean word, binary one byte.
class ebs_BoolObj : public ebs_ValueObj< ebs_BoolObj, bool >
{
public:
    using ebs_ValueObj::ebs_ValueObj;
    using ebs_ValueObj::operator=;
};

// An int32; text: the number and a blank, binary 4 bytes.
class ebs_IntObj : public ebs_ValueObj< ebs_IntObj, int32 >
{
public:
    using ebs_ValueObj::ebs_ValueObj;
    using ebs_ValueObj::operator=;
};

// An int64; text: the number and a blank, binary 8 bytes.
class ebs_Int64Obj : public ebs_ValueObj< ebs_Int64Obj, int64 >
{
public:
    using ebs_ValueObj::ebs_ValueObj;

    // Also takes an ebs_IntObj (sign-extended) and an ebs_FloatObj (truncated
    // toward zero, saturated at the int64 range, NaN as 0).
    ebs_Object& operator=( const ebs_Object& objectA ) override;
};

// A float; text: the number and a blank, binary 4 bytes.
class ebs_FloatObj : public ebs_ValueObj< ebs_FloatObj, float >
{
public:
    using ebs_ValueObj::ebs_ValueObj;
    using ebs_ValueObj::operator=;
};

// A double; text: the number and a blank, binary 8 bytes.
class ebs_DoubleObj : public ebs_ValueObj< ebs_DoubleObj, double >
{
public:
    using ebs_ValueObj::ebs_ValueObj;
    using ebs_ValueObj::operator=;
};

// A text, in the string's quoted form: text in double quotes, binary the
// characters and a NUL.
class ebs_StringObj : public ebs_ValueObj< ebs_StringObj, ebs_String, const char* >
{
public:
    using ebs_ValueObj::ebs_ValueObj;
    using ebs_ValueObj::operator=;

    // The text becomes empty.
    void free() override;
};

// The members are instantiated once, in ValueObj.cpp.
extern template class ebs_ValueObj< ebs_BoolObj, bool >;
extern template class ebs_ValueObj< ebs_IntObj, int32 >;
extern template class ebs_ValueObj< ebs_Int64Obj, int64 >;
extern template class ebs_ValueObj< ebs_FloatObj, float >;
extern template class ebs_ValueObj< ebs_DoubleObj, double >;
extern template class ebs_ValueObj< ebs_StringObj, ebs_String, const char* >;

#endif
