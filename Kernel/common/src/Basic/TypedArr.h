#ifndef EBS_TYPED_ARR_H
#define EBS_TYPED_ARR_H

#include <type_traits>

#include "Basic/ClassRegistry.h"
#include "Basic/Object.h"
#include "Basic/String.h"
#include "Basic/TmplArr.h"
#include "Basic/ValueTypes.h"

class esm_InStream;
class esm_OutStream;

// The typed arrays: growable blocks of one element type that are also
// objects. Every member is an ebs_TypedArr over its element type; the two
// base orders are kept as stored models know them: the array part first for
// most members, the object part first for ebs_IntArr, ebs_Int64Arr and
// ebs_StringArr. The
// array-first members keep ebs_Object's virtual operator==, which compares
// class ids only; a == b for two arrays of one class is their element
// comparison (sameElements).
//
// Stored form of the numeric members (no version record): the class header,
// then the body; ebs_StringArr differs (see there).
// - text: "size = ", the count, the opening mark (" ( " for numbers), the
//   elements separated by ", ", then " )"; an empty array is "size = 0 (  )".
//   Members that take "size =" as optional also read "( 1 2, 3, )", a list
//   without a count, with or without commas.
// - binary: the int32 count, then the elements, as one raw block for the
//   plain numeric types.
// Counts read from a stream are checked before they drive an allocation: a
// negative count, or one that needs more bytes than the stream has left, is
// the stream's parse error; when the stream cannot tell how much is left,
// large arrays grow while they are read. A truncated body is a parse error
// and the array keeps the elements read completely.

// Tolerant float equality: |a - b| <= max(|a|, |b|) * 1e-4f, the difference
// and magnitudes in float, the comparison in double. Two zeros are equal, a
// zero and any non-zero value are not, and a NaN equals nothing.
bool ebs_floatEqual( float value1A, float value2A );

// The common part of every typed array. Derived is the member class itself;
// Base1 and Base2 are ert_TmplArr< T > and the member's object part, its
// typed base ebs_Class< Derived, id >, in the member's order (see
// ebs_ArrayFirstArr and ebs_ObjectFirstArr). The object part gives the class
// id and the assignment from any object: the member's own class and classes
// derived from it (typed copy); anything else raises "<signature> cannot
// convert class '%s&' into '%s&'" and leaves the array unchanged.
template< class Derived, class T, class Base1, class Base2 >
class ebs_TypedArr : public Base1, public Base2
{
    typedef std::conditional_t< std::is_base_of_v< ebs_Object, Base1 >, Base1, Base2 > ObjectPart;

public:
    typedef T ElementType;

    using ObjectPart::operator=;
    // The class header, then the body.
    esm_OutStream& write( esm_OutStream& outA ) const override;
    // The class header (checked by ebs_Object), then the body.
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the element storage: size and capacity become 0.
    void free() override;

    // The body alone, in the stream's mode.
    esm_OutStream& writeBody( esm_OutStream& outA ) const;
    // Reads a body; parse errors as described above.
    esm_InStream& readBody( esm_InStream& inA );

    // Element comparison: equal sizes and every element pair equal (tolerant
    // for float and double elements, exact for the integer types). It is
    // what a == b means for two arrays of one member class.
    bool sameElements( const Derived& arrA ) const;

    // Sets every element.
    void fill( const T& valueA );
    // Adds one element at the end; without the exact-size flag the capacity
    // doubles when it is full (1, 2, 4, 8, ...).
    void append( const T& valueA );

protected:
    ebs_TypedArr() = default;
    ebs_TypedArr( const ebs_TypedArr& ) = delete;
    ebs_TypedArr& operator=( const ebs_TypedArr& ) = delete;
    ~ebs_TypedArr() override = default;

    // Typed copy: nothing for the array itself, otherwise resize without
    // keeping and copy the elements.
    void assign( const Derived& srcA );
    // Takes over the other's block; the other is left empty.
    void take( Derived& srcA ) noexcept;

private:
    ert_TmplArr< T >& arr() { return *this; }
    const ert_TmplArr< T >& arr() const { return *this; }
    void readTextBody( esm_InStream& inA );
    void readBinaryBody( esm_InStream& inA );
    void readTextElement( esm_InStream& inA, T& elementA, int32 indexA );
    // Makes room for at least one more element while reading countA of them.
    void growForRead( int32 countA );
};

// The two base orders: the array part first, or the object part first.
template< class Derived, auto IdA, class T >
using ebs_ArrayFirstArr = ebs_TypedArr< Derived, T, ert_TmplArr< T >, ebs_Class< Derived, IdA > >;
template< class Derived, auto IdA, class T >
using ebs_ObjectFirstArr = ebs_TypedArr< Derived, T, ebs_Class< Derived, IdA >, ert_TmplArr< T > >;

// ---------------------------------------------------------------- members

class ebs_FloatArr;
class ebs_DoubleArr;
class ebs_ComplexArr;
class ebs_AbsPhaseArr;

// Amplitude and phase pairs; elements are written one by one.
class ebs_AbsPhaseArr : public ebs_ArrayFirstArr< ebs_AbsPhaseArr, ebs_ID_ABS_PHASE_ARR, ebs_AbsPhase >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_AbsPhaseArr::operator=( const ebs_Object& objectA ) :";
    ebs_AbsPhaseArr() = default;
    ebs_AbsPhaseArr( const ebs_AbsPhaseArr& arrA ) : ert_RefCounter(), ebs_TypedArr() { assign( arrA ); }
    ebs_AbsPhaseArr( ebs_AbsPhaseArr&& arrA ) noexcept : ebs_TypedArr() { take( arrA ); }
    explicit ebs_AbsPhaseArr( const ebs_Object& objectA ) : ebs_TypedArr() { operator=( objectA ); }
    ebs_AbsPhaseArr& operator=( const ebs_AbsPhaseArr& arrA ) { assign( arrA ); return *this; }
    ebs_AbsPhaseArr& operator=( ebs_AbsPhaseArr&& arrA ) noexcept { take( arrA ); return *this; }
    using ebs_TypedArr::operator=;
};

// Flags; text elements are the stream's bool words.
class ebs_BoolArr : public ebs_ArrayFirstArr< ebs_BoolArr, ebs_ID_BOOL_ARR, bool >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_BoolArr::operator=( const ebs_Object& objectA ) :";
    ebs_BoolArr() = default;
    ebs_BoolArr( const ebs_BoolArr& arrA ) : ert_RefCounter(), ebs_TypedArr() { assign( arrA ); }
    ebs_BoolArr( ebs_BoolArr&& arrA ) noexcept : ebs_TypedArr() { take( arrA ); }
    explicit ebs_BoolArr( const ebs_Object& objectA ) : ebs_TypedArr() { operator=( objectA ); }
    ebs_BoolArr& operator=( const ebs_BoolArr& arrA ) { assign( arrA ); return *this; }
    ebs_BoolArr& operator=( ebs_BoolArr&& arrA ) noexcept { take( arrA ); return *this; }
    using ebs_TypedArr::operator=;

    // The number of elements equal to valueA.
    int32 count( bool valueA ) const;
};

// Bytes; text elements are decimal numbers read as int16 and cut to their low
// byte (300 is stored as 44). The byte image stores its pixels as this body.
class ebs_ByteArr : public ebs_ArrayFirstArr< ebs_ByteArr, ebs_ID_BYTE_ARR, uint8 >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_ByteArr::operator=( const ebs_Object& objectA ) :";
    ebs_ByteArr() = default;
    ebs_ByteArr( const ebs_ByteArr& arrA ) : ert_RefCounter(), ebs_TypedArr() { assign( arrA ); }
    ebs_ByteArr( ebs_ByteArr&& arrA ) noexcept : ebs_TypedArr() { take( arrA ); }
    explicit ebs_ByteArr( const ebs_Object& objectA ) : ebs_TypedArr() { operator=( objectA ); }
    ebs_ByteArr& operator=( const ebs_ByteArr& arrA ) { assign( arrA ); return *this; }
    ebs_ByteArr& operator=( ebs_ByteArr&& arrA ) noexcept { take( arrA ); return *this; }
    using ebs_TypedArr::operator=;
};

// Complex values; elements are written one by one, in text "( re + iim )".
class ebs_ComplexArr : public ebs_ArrayFirstArr< ebs_ComplexArr, ebs_ID_COMPLEX_ARR, ebs_Complex >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_ComplexArr::operator=( const ebs_Object& objectA ) :";
    ebs_ComplexArr() = default;
    ebs_ComplexArr( const ebs_ComplexArr& arrA ) : ert_RefCounter(), ebs_TypedArr() { assign( arrA ); }
    ebs_ComplexArr( ebs_ComplexArr&& arrA ) noexcept : ebs_TypedArr() { take( arrA ); }
    explicit ebs_ComplexArr( const ebs_Object& objectA ) : ebs_TypedArr() { operator=( objectA ); }
    ebs_ComplexArr& operator=( const ebs_ComplexArr& arrA ) { assign( arrA ); return *this; }
    ebs_ComplexArr& operator=( ebs_ComplexArr&& arrA ) noexcept { take( arrA ); return *this; }
    using ebs_TypedArr::operator=;
};

// Doubles.
class ebs_DoubleArr : public ebs_ArrayFirstArr< ebs_DoubleArr, ebs_ID_DOUBLE_ARR, double >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_DoubleArr::operator=( const ebs_Object& objectA ) :";
    ebs_DoubleArr() = default;
    ebs_DoubleArr( const ebs_DoubleArr& arrA ) : ert_RefCounter(), ebs_TypedArr() { assign( arrA ); }
    ebs_DoubleArr( ebs_DoubleArr&& arrA ) noexcept : ebs_TypedArr() { take( arrA ); }
    explicit ebs_DoubleArr( const ebs_Object& objectA ) : ebs_TypedArr() { operator=( objectA ); }
    ebs_DoubleArr& operator=( const ebs_DoubleArr& arrA ) { assign( arrA ); return *this; }
    ebs_DoubleArr& operator=( ebs_DoubleArr&& arrA ) noexcept { take( arrA ); return *this; }

    // Accepts, in this order: ebs_DoubleArr (copy), ebs_FloatArr (widened),
    // ebs_ByteArr, ebs_IntArr (values), ebs_ComplexArr (magnitude rounded to
    // float), ebs_AbsPhaseArr (amplitude); anything else raises.
    ebs_Object& operator=( const ebs_Object& objectA ) override;

    // Statistics; an empty array warns "... array is empty" and gives 0.
    double min() const;
    double max() const;
};

// Floats.
class ebs_FloatArr : public ebs_ArrayFirstArr< ebs_FloatArr, ebs_ID_FLOAT_ARR, float >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_FloatArr::operator=( const ebs_Object& objectA ) :";
    ebs_FloatArr() = default;
    ebs_FloatArr( const ebs_FloatArr& arrA ) : ert_RefCounter(), ebs_TypedArr() { assign( arrA ); }
    ebs_FloatArr( ebs_FloatArr&& arrA ) noexcept : ebs_TypedArr() { take( arrA ); }
    explicit ebs_FloatArr( const ebs_Object& objectA ) : ebs_TypedArr() { operator=( objectA ); }
    ebs_FloatArr& operator=( const ebs_FloatArr& arrA ) { assign( arrA ); return *this; }
    ebs_FloatArr& operator=( ebs_FloatArr&& arrA ) noexcept { take( arrA ); return *this; }
    using ebs_TypedArr::operator=;

    // Statistics. min, max, maxIndex and mean of an empty array warn
    // "<signature>: array is empty" and give 0; sum gives 0 silently.
    float min() const;
    float max() const;
    // The first index of the largest element (a NaN never wins).
    int32 maxIndex() const;
    // Accumulated in double, rounded to float.
    float sum() const;
    float mean() const;
    // The number of elements strictly greater than valueA.
    int32 countGreater( float valueA ) const;

    // Conversions: resize to the source's size, then element by element.
    void import( const ebs_DoubleArr& arrA );
    // The magnitudes, computed in double.
    void import( const ebs_ComplexArr& arrA );
    // The amplitudes.
    void import( const ebs_AbsPhaseArr& arrA );

    // A copy of srcA, sorted ascending (order 0) or descending (order 1) by
    // the heap sort; other orders leave the copy unsorted.
    ebs_FloatArr& sort( const ebs_FloatArr& srcA, int32 orderA );
};

// Arrays of float arrays; each element is stored as a whole object.
class ebs_FloatArrArr : public ebs_ArrayFirstArr< ebs_FloatArrArr, ebs_ID_FLOAT_ARR_ARR, ebs_FloatArr >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_FloatArrArr::operator=( const ebs_Object& objectA ) :";
    ebs_FloatArrArr() = default;
    ebs_FloatArrArr( const ebs_FloatArrArr& arrA ) : ert_RefCounter(), ebs_TypedArr() { assign( arrA ); }
    ebs_FloatArrArr( ebs_FloatArrArr&& arrA ) noexcept : ebs_TypedArr() { take( arrA ); }
    explicit ebs_FloatArrArr( const ebs_Object& objectA ) : ebs_TypedArr() { operator=( objectA ); }
    ebs_FloatArrArr& operator=( const ebs_FloatArrArr& arrA ) { assign( arrA ); return *this; }
    ebs_FloatArrArr& operator=( ebs_FloatArrArr&& arrA ) noexcept { take( arrA ); return *this; }
    using ebs_TypedArr::operator=;
};

// Arrays of arrays of float arrays; each element is stored as a whole object.
class ebs_FloatArrArrArr : public ebs_ArrayFirstArr< ebs_FloatArrArrArr, ebs_ID_FLOAT_ARR_ARR_ARR, ebs_FloatArrArr >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_FloatArrArrArr::operator=( const ebs_Object& objectA ) :";
    ebs_FloatArrArrArr() = default;
    ebs_FloatArrArrArr( const ebs_FloatArrArrArr& arrA ) : ert_RefCounter(), ebs_TypedArr() { assign( arrA ); }
    ebs_FloatArrArrArr( ebs_FloatArrArrArr&& arrA ) noexcept : ebs_TypedArr() { take( arrA ); }
    explicit ebs_FloatArrArrArr( const ebs_Object& objectA ) : ebs_TypedArr() { operator=( objectA ); }
    ebs_FloatArrArrArr& operator=( const ebs_FloatArrArrArr& arrA ) { assign( arrA ); return *this; }
    ebs_FloatArrArrArr& operator=( ebs_FloatArrArrArr&& arrA ) noexcept { take( arrA ); return *this; }
    using ebs_TypedArr::operator=;
};

// int32 values: the kernel's index lists. Equality through ebs_Object& is
// exact (class, size and elements).
class ebs_IntArr : public ebs_ObjectFirstArr< ebs_IntArr, ebs_ID_INT_ARR, int32 >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_IntArr::operator=( const ebs_Object& objectA ) :";
    ebs_IntArr() = default;
    ebs_IntArr( const ebs_IntArr& arrA ) : ert_RefCounter(), ebs_TypedArr() { assign( arrA ); }
    ebs_IntArr( ebs_IntArr&& arrA ) noexcept : ebs_TypedArr() { take( arrA ); }
    explicit ebs_IntArr( const ebs_Object& objectA ) : ebs_TypedArr() { operator=( objectA ); }
    ebs_IntArr& operator=( const ebs_IntArr& arrA ) { assign( arrA ); return *this; }
    ebs_IntArr& operator=( ebs_IntArr&& arrA ) noexcept { take( arrA ); return *this; }

    // Accepts, in this order: ebs_IntArr (copy), ebs_Int64Arr (low 32 bits),
    // ebs_FloatArr, ebs_ByteArr, ebs_DoubleArr, ebs_ComplexArr (magnitude),
    // ebs_AbsPhaseArr (amplitude); real values are truncated toward zero,
    // saturated at the int32 limits, NaN gives 0. Anything else raises.
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // True when the other is an ebs_IntArr (or derived) of the same size and
    // equal elements.
    EBS_DECLARE_EQUALITY( ebs_IntArr )

    // The index of the first element equal to valueA; the size when none is.
    int32 find( int32 valueA ) const;
    // Order 0 writes 0, 1, ..., n-1; order 1 writes n-1, ..., 0; any other
    // order changes nothing. The size stays.
    void fillIndices( int32 orderA );
    // The number of elements strictly greater than valueA.
    int32 countGreater( int32 valueA ) const;
    // The indices, ascending, of the elements strictly greater than valueA.
    ebs_IntArr indexArrGreater( int32 valueA ) const;
    // Element i becomes srcA[indexArrA[i]] (srcA or indexArrA may be this
    // array). An index outside [0, srcA.size()) raises ert_RangeError and
    // leaves the array unchanged.
    ebs_IntArr& gather( const ebs_IntArr& srcA, const ebs_IntArr& indexArrA );
    // A copy of srcA, sorted ascending (order 0) or descending (order 1) by
    // the heap sort; other orders leave the copy unsorted.
    ebs_IntArr& sort( const ebs_IntArr& srcA, int32 orderA );
};

// Plain array of index lists; no object part and no class number.
typedef ert_TmplArr< ebs_IntArr > ebs_IntArrArr;

// int16 values.
class ebs_ShortArr : public ebs_ArrayFirstArr< ebs_ShortArr, ebs_ID_SHORT_ARR, int16 >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_ShortArr::operator=( const ebs_Object& objectA ) :";
    ebs_ShortArr() = default;
    ebs_ShortArr( const ebs_ShortArr& arrA ) : ert_RefCounter(), ebs_TypedArr() { assign( arrA ); }
    ebs_ShortArr( ebs_ShortArr&& arrA ) noexcept : ebs_TypedArr() { take( arrA ); }
    explicit ebs_ShortArr( const ebs_Object& objectA ) : ebs_TypedArr() { operator=( objectA ); }
    ebs_ShortArr& operator=( const ebs_ShortArr& arrA ) { assign( arrA ); return *this; }
    ebs_ShortArr& operator=( ebs_ShortArr&& arrA ) noexcept { take( arrA ); return *this; }
    using ebs_TypedArr::operator=;
};

// int64 values. Equality through ebs_Object& is exact.
class ebs_Int64Arr : public ebs_ObjectFirstArr< ebs_Int64Arr, ebs_ID_INT64_ARR, int64 >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_Int64Arr::operator=( const ebs_Object& objectA ) :";
    ebs_Int64Arr() = default;
    ebs_Int64Arr( const ebs_Int64Arr& arrA ) : ert_RefCounter(), ebs_TypedArr() { assign( arrA ); }
    ebs_Int64Arr( ebs_Int64Arr&& arrA ) noexcept : ebs_TypedArr() { take( arrA ); }
    explicit ebs_Int64Arr( const ebs_Object& objectA ) : ebs_TypedArr() { operator=( objectA ); }
    ebs_Int64Arr& operator=( const ebs_Int64Arr& arrA ) { assign( arrA ); return *this; }
    ebs_Int64Arr& operator=( ebs_Int64Arr&& arrA ) noexcept { take( arrA ); return *this; }

    // Accepts ebs_Int64Arr (copy) and ebs_IntArr (sign-extended); anything
    // else raises.
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // True when the other is an ebs_Int64Arr (or derived) of the same size
    // and equal elements.
    EBS_DECLARE_EQUALITY( ebs_Int64Arr )
};

// Strings, owned by the array. Equality through ebs_Object& compares class,
// size and characters.
// Stored form: the class header, the version record (1.00), then
// - text: "size = n", a line break, and each string quoted on a line of its
//   own; read also as a braced list of quoted strings, { "a" "b" };
// - binary: the int32 count, then each string's characters and a NUL.
// A string holding a double quote (text) or a NUL (binary) cannot be written.
class ebs_StringArr : public ebs_ObjectFirstArr< ebs_StringArr, ebs_ID_STRING_ARR, ebs_String >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_StringArr::operator=( const ebs_Object& objectA ) :";
    ebs_StringArr() = default;
    ebs_StringArr( const ebs_StringArr& arrA ) : ert_RefCounter(), ebs_TypedArr() { assign( arrA ); }
    ebs_StringArr( ebs_StringArr&& arrA ) noexcept : ebs_TypedArr() { take( arrA ); }
    explicit ebs_StringArr( const ebs_Object& objectA ) : ebs_TypedArr() { operator=( objectA ); }
    // Resizes to the source's size without keeping, then assigns each text.
    virtual ebs_StringArr& operator=( const ebs_StringArr& arrA )
    {
        assign( arrA );
        return *this;
    }
    ebs_StringArr& operator=( ebs_StringArr&& arrA ) noexcept
    {
        take( arrA );
        return *this;
    }
    using ebs_TypedArr::operator=;

    // True when the other is an ebs_StringArr (or derived) of the same size
    // and pairwise equal strings.
    EBS_DECLARE_EQUALITY( ebs_StringArr )

    // A full array clears its exact-size flag and doubles its capacity (at
    // least 1); then the string's text is added at the end.
    void append( const ebs_String& stringA );
};

// ---------------------------------------------------------------- index lists

// sortedA becomes a copy of arrA sorted ascending (order 0) or descending
// (order 1) by the index heap sort; the result is the permutation, so that
// sortedA[k] == arrA[result[k]]. Other orders give the identity.
ebs_IntArr sortIndexArr( ebs_IntArr& sortedA, const ebs_IntArr& arrA, int32 orderA );

// The elements of arr1A (in its order, with its repetitions) that occur in
// arr2A; the result's capacity is arr1A's size.
ebs_IntArr intersection( const ebs_IntArr& arr1A, const ebs_IntArr& arr2A );

// The members are instantiated once, in TypedArr.cpp.
extern template class ebs_TypedArr< ebs_AbsPhaseArr, ebs_AbsPhase, ert_TmplArr< ebs_AbsPhase >, ebs_Class< ebs_AbsPhaseArr, ebs_ID_ABS_PHASE_ARR > >;
extern template class ebs_TypedArr< ebs_BoolArr, bool, ert_TmplArr< bool >, ebs_Class< ebs_BoolArr, ebs_ID_BOOL_ARR > >;
extern template class ebs_TypedArr< ebs_ByteArr, uint8, ert_TmplArr< uint8 >, ebs_Class< ebs_ByteArr, ebs_ID_BYTE_ARR > >;
extern template class ebs_TypedArr< ebs_ComplexArr, ebs_Complex, ert_TmplArr< ebs_Complex >, ebs_Class< ebs_ComplexArr, ebs_ID_COMPLEX_ARR > >;
extern template class ebs_TypedArr< ebs_DoubleArr, double, ert_TmplArr< double >, ebs_Class< ebs_DoubleArr, ebs_ID_DOUBLE_ARR > >;
extern template class ebs_TypedArr< ebs_FloatArr, float, ert_TmplArr< float >, ebs_Class< ebs_FloatArr, ebs_ID_FLOAT_ARR > >;
extern template class ebs_TypedArr< ebs_FloatArrArr, ebs_FloatArr, ert_TmplArr< ebs_FloatArr >, ebs_Class< ebs_FloatArrArr, ebs_ID_FLOAT_ARR_ARR > >;
extern template class ebs_TypedArr< ebs_FloatArrArrArr, ebs_FloatArrArr, ert_TmplArr< ebs_FloatArrArr >, ebs_Class< ebs_FloatArrArrArr, ebs_ID_FLOAT_ARR_ARR_ARR > >;
extern template class ebs_TypedArr< ebs_IntArr, int32, ebs_Class< ebs_IntArr, ebs_ID_INT_ARR >, ert_TmplArr< int32 > >;
extern template class ebs_TypedArr< ebs_ShortArr, int16, ert_TmplArr< int16 >, ebs_Class< ebs_ShortArr, ebs_ID_SHORT_ARR > >;
extern template class ebs_TypedArr< ebs_Int64Arr, int64, ebs_Class< ebs_Int64Arr, ebs_ID_INT64_ARR >, ert_TmplArr< int64 > >;
extern template class ebs_TypedArr< ebs_StringArr, ebs_String, ebs_Class< ebs_StringArr, ebs_ID_STRING_ARR >, ert_TmplArr< ebs_String > >;

#endif
