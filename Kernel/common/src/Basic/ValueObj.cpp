#include "Basic/ValueObj.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Basic/ClassRegistry.h"
#include "Basic/Functions.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

// Exactly the same class: a derived class does not compare equal.
bool sameClass( const ebs_Object& aA, const ebs_Object& bA )
{
    return aA.classId().id() == bA.classId().id();
}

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

template< class D, auto I, class V, class A >
bool ebs_ValueObj< D, I, V, A >::operator==( const ebs_Object& objectA ) const
{
    return sameClass( *this, objectA ) && sameValue( valueE, ebs_cast< D >( &objectA )->valueE );
}

template< class D, auto I, class V, class A >
esm_OutStream& ebs_ValueObj< D, I, V, A >::write( esm_OutStream& outA ) const
{
    // A binary number goes with its header in one piece where the sink has
    // room for both.
    if constexpr( std::is_arithmetic_v< V > && !std::is_same_v< V, bool > )
    {
        if( !outA.ascii() )
        {
            if( uint8* roomL = outA.takeRoom( 6 + int64( sizeof( V ) ) ) )
            {
                ebs_ClassId::putBinaryHeader( roomL, outA.ioType(), this->classId().id() );
                std::memcpy( roomL + 6, &valueE, sizeof( V ) );
                return outA;
            }
        }
    }
    ebs_Object::write( outA );
    writeValue( outA, valueE );
    return outA;
}

template< class D, auto I, class V, class A >
esm_InStream& ebs_ValueObj< D, I, V, A >::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    readValue( inA, valueE );
    return inA;
}

template class ebs_ValueObj< ebs_BoolObj, ebs_ID_BOOL_OBJ, bool >;
template class ebs_ValueObj< ebs_IntObj, ebs_ID_INT_OBJ, int32 >;
template class ebs_ValueObj< ebs_Int64Obj, ebs_ID_INT64_OBJ, int64 >;
template class ebs_ValueObj< ebs_FloatObj, ebs_ID_FLOAT_OBJ, float >;
template class ebs_ValueObj< ebs_DoubleObj, ebs_ID_DOUBLE_OBJ, double >;
template class ebs_ValueObj< ebs_StringObj, ebs_ID_STRING_OBJ, ebs_String, const char* >;

// ================================================================ ebs_Int64Obj

ebs_Object& ebs_Int64Obj::operator=( const ebs_Object& objectA )
{
    // The value classes are siblings: an object is at most one of them.
    if( const ebs_IntObj* intL = ebs_cast< ebs_IntObj >( &objectA ) )
        valueE = intL->value();
    else if( const ebs_FloatObj* floatL = ebs_cast< ebs_FloatObj >( &objectA ) )
        valueE = ebs_toInt64( floatL->value() );
    else
        ebs_ValueObj::operator=( objectA ); // the own class, or the conversion error
    return *this;
}

// ================================================================ ebs_StringObj

void ebs_StringObj::free()
{
    valueE.clear();
}
