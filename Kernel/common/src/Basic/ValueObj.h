#ifndef EBS_VALUE_OBJ_H
#define EBS_VALUE_OBJ_H

#include <type_traits>

#include "Basic/ClassRegistry.h"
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
// IdA its enumerator, Value the type held and Arg what the constructor and
// setValue take.
template< class Derived, auto IdA, class Value, class Arg = Value >
class ebs_ValueObj : public ebs_Class< Derived, IdA >
{
public:
    ebs_ValueObj() = default;
    explicit ebs_ValueObj( Arg valueA ) : valueE( valueA ) {}
    using ebs_Class< Derived, IdA >::operator=;

    bool operator==( const ebs_Object& objectA ) const override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // Numbers by value, the text by reference.
    std::conditional_t< std::is_scalar_v< Value >, Value, const Value& > value() const { return valueE; }
    void setValue( Arg valueA ) { valueE = valueA; }

protected:
    Value valueE{};
};

// A bool; text: the stream's boolean word, binary one byte.
class ebs_BoolObj : public ebs_ValueObj< ebs_BoolObj, ebs_ID_BOOL_OBJ, bool >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_BoolObj::operator=( const ebs_Object& objectA ):";
    using ebs_ValueObj::ebs_ValueObj;
    using ebs_ValueObj::operator=;
};

// An int32; text: the number and a blank, binary 4 bytes.
class ebs_IntObj : public ebs_ValueObj< ebs_IntObj, ebs_ID_INT_OBJ, int32 >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_IntObj::operator=( const ebs_Object& objectA ):";
    using ebs_ValueObj::ebs_ValueObj;
    using ebs_ValueObj::operator=;
};

// An int64; text: the number and a blank, binary 8 bytes.
class ebs_Int64Obj : public ebs_ValueObj< ebs_Int64Obj, ebs_ID_INT64_OBJ, int64 >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_Int64Obj::operator=( const ebs_Object& objectA ):";
    using ebs_ValueObj::ebs_ValueObj;
    using ebs_ValueObj::operator=;

    // Also takes an ebs_IntObj (sign-extended) and an ebs_FloatObj (truncated
    // toward zero, saturated at the int64 range, NaN as 0).
    ebs_Object& operator=( const ebs_Object& objectA ) override;
};

// A float; text: the number and a blank, binary 4 bytes.
class ebs_FloatObj : public ebs_ValueObj< ebs_FloatObj, ebs_ID_FLOAT_OBJ, float >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_FloatObj::operator=( const ebs_Object& objectA ):";
    using ebs_ValueObj::ebs_ValueObj;
    using ebs_ValueObj::operator=;
};

// A double; text: the number and a blank, binary 8 bytes.
class ebs_DoubleObj : public ebs_ValueObj< ebs_DoubleObj, ebs_ID_DOUBLE_OBJ, double >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_DoubleObj::operator=( const ebs_Object& objectA ):";
    using ebs_ValueObj::ebs_ValueObj;
    using ebs_ValueObj::operator=;
};

// A text, in the string's quoted form: text in double quotes, binary the
// characters and a NUL.
class ebs_StringObj : public ebs_ValueObj< ebs_StringObj, ebs_ID_STRING_OBJ, ebs_String, const char* >
{
public:
    // Its signature keeps the blank before the colon.
    static constexpr const char* assignSignature = "ebs_Object& ebs_StringObj::operator=( const ebs_Object& objectA ) :";
    using ebs_ValueObj::ebs_ValueObj;
    using ebs_ValueObj::operator=;

    // The text becomes empty.
    void free() override;
};

// The members are instantiated once, in ValueObj.cpp.
extern template class ebs_ValueObj< ebs_BoolObj, ebs_ID_BOOL_OBJ, bool >;
extern template class ebs_ValueObj< ebs_IntObj, ebs_ID_INT_OBJ, int32 >;
extern template class ebs_ValueObj< ebs_Int64Obj, ebs_ID_INT64_OBJ, int64 >;
extern template class ebs_ValueObj< ebs_FloatObj, ebs_ID_FLOAT_OBJ, float >;
extern template class ebs_ValueObj< ebs_DoubleObj, ebs_ID_DOUBLE_OBJ, double >;
extern template class ebs_ValueObj< ebs_StringObj, ebs_ID_STRING_OBJ, ebs_String, const char* >;

#endif
