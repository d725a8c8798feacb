#include "Basic/ValueObj.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Basic/ClassRegistry.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

// Exactly the same class: a derived class does not compare equal.
bool sameClass( const ebs_Object& aA, const ebs_Object& bA )
{
    return aA.classId().id() == bA.classId().id();
}

// Truncation toward zero into int64, saturated at its range; NaN gives 0.
// A plain conversion of an out-of-range float is undefined.
int64 truncToInt64( float valueA )
{
    constexpr float limitL = 9223372036854775808.0f; // 2^63
    if( std::isnan( valueA ) ) return 0;
    if( valueA >= limitL ) return INT64_MAX;
    if( valueA < -limitL ) return INT64_MIN;
    return int64( valueA );
}

// ---------------------------------------------------------------- rows

// What distinguishes the value classes besides their value type: the class
// number and the signature their conversion error starts with.
struct Row
{
    ebs_ClassNumber number;
    const char* assignSignature;
};

template< class Derived >
constexpr Row row = {};

// ebs_StringObj's signature keeps its blank before the colon.
template<>
constexpr Row row< ebs_BoolObj > = { ebs_ID_BOOL_OBJ, "ebs_Object& ebs_BoolObj::operator=( const ebs_Object& objectA ):" };
template<>
constexpr Row row< ebs_IntObj > = { ebs_ID_INT_OBJ, "ebs_Object& ebs_IntObj::operator=( const ebs_Object& objectA ):" };
template<>
constexpr Row row< ebs_Int64Obj > = { ebs_ID_INT64_OBJ, "ebs_Object& ebs_Int64Obj::operator=( const ebs_Object& objectA ):" };
template<>
constexpr Row row< ebs_FloatObj > = { ebs_ID_FLOAT_OBJ, "ebs_Object& ebs_FloatObj::operator=( const ebs_Object& objectA ):" };
template<>
constexpr Row row< ebs_DoubleObj > = { ebs_ID_DOUBLE_OBJ, "ebs_Object& ebs_DoubleObj::operator=( const ebs_Object& objectA ):" };
template<>
constexpr Row row< ebs_StringObj > = { ebs_ID_STRING_OBJ, "ebs_Object& ebs_StringObj::operator=( const ebs_Object& objectA ) :" };

// ---------------------------------------------------------------- value forms

// Numbers: the stream's form of the number; text puts a blank after it.
template< class Value >
    requires( std::is_arithmetic_v< Value > && !std::is_same_v< Value, bool > )
void writeValue( esm_OutStream& outA, Value valueA )
{
    outA.write( valueA );
    if( outA.ascii() ) outA.write( " " );
}

template< class Value >
    requires( std::is_arithmetic_v< Value > && !std::is_same_v< Value, bool > )
void readValue( esm_InStream& inA, Value& valueA )
{
    inA.read( valueA );
}

template< class Value >
    requires std::is_arithmetic_v< Value >
bool sameValue( Value value1A, Value value2A )
{
    return value1A == value2A;
}

// Flags: text the stream's boolean word (no blank), binary one byte.
void writeValue( esm_OutStream& outA, bool valueA )
{
    outA.write( valueA );
}

void readValue( esm_InStream& inA, bool& valueA )
{
    if( inA.ascii() )
    {
        inA.read( valueA );
        return;
    }
    // The stream's byte reader gives 0 at the end of the data; a cut value
    // must not read as false.
    uint8 byteL = 0;
    if( inA.readBytes( &byteL, 1 ) < 1 )
        inA.parseError( "%s", "esm_InStream& ebs_BoolObj::read( esm_InStream& inA ):\ncould not read binary value" );
    valueA = byteL != 0;
}

// Texts: the quoted form; equal when all characters are, NULs included.
void writeValue( esm_OutStream& outA, const ebs_String& valueA )
{
    valueA.writeQuoted( outA );
}

void readValue( esm_InStream& inA, ebs_String& valueA )
{
    valueA.readQuoted( inA );
}

bool sameValue( const ebs_String& value1A, const ebs_String& value2A )
{
    return value1A.length() == value2A.length() &&
           std::memcmp( value1A.cStr(), value2A.cStr(), size_t( value1A.length() ) ) == 0;
}

} // namespace

// ================================================================ ebs_ValueObj

template< class D, class V, class A >
ebs_Object& ebs_ValueObj< D, V, A >::operator=( const ebs_Object& objectA )
{
    if( !objectA.isA( staticClassId() ) ) conversionError( row< D >.assignSignature, objectA );
    const ebs_ValueObj& otherL = static_cast< const ebs_ValueObj& >( objectA );
    if( &otherL != this ) valueE = otherL.valueE;
    return *this;
}

template< class D, class V, class A >
bool ebs_ValueObj< D, V, A >::operator==( const ebs_Object& objectA ) const
{
    return sameClass( *this, objectA ) && sameValue( valueE, static_cast< const ebs_ValueObj& >( objectA ).valueE );
}

template< class D, class V, class A >
const ebs_ClassId& ebs_ValueObj< D, V, A >::staticClassId()
{
    static_assert( row< D >.assignSignature != nullptr, "every value class has a row" );
    return ebs_classRow( row< D >.number );
}

template< class D, class V, class A >
const ebs_ClassId& ebs_ValueObj< D, V, A >::classId() const
{
    return staticClassId();
}

template< class D, class V, class A >
esm_OutStream& ebs_ValueObj< D, V, A >::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    writeValue( outA, valueE );
    return outA;
}

template< class D, class V, class A >
esm_InStream& ebs_ValueObj< D, V, A >::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    readValue( inA, valueE );
    return inA;
}

template class ebs_ValueObj< ebs_BoolObj, bool >;
template class ebs_ValueObj< ebs_IntObj, int32 >;
template class ebs_ValueObj< ebs_Int64Obj, int64 >;
template class ebs_ValueObj< ebs_FloatObj, float >;
template class ebs_ValueObj< ebs_DoubleObj, double >;
template class ebs_ValueObj< ebs_StringObj, ebs_String, const char* >;

// ================================================================ ebs_Int64Obj

ebs_Object& ebs_Int64Obj::operator=( const ebs_Object& objectA )
{
    // The value classes are siblings: an object is at most one of them.
    if( objectA.isA( ebs_IntObj::staticClassId() ) )
        valueE = static_cast< const ebs_IntObj& >( objectA ).value();
    else if( objectA.isA( ebs_FloatObj::staticClassId() ) )
        valueE = truncToInt64( static_cast< const ebs_FloatObj& >( objectA ).value() );
    else
        ebs_ValueObj::operator=( objectA ); // the own class, or the conversion error
    return *this;
}

// ================================================================ ebs_StringObj

void ebs_StringObj::free()
{
    valueE.clear();
}
