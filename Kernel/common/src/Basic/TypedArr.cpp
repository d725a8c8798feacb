/*
 * Gives the library's array classes one shared body for copying, comparing, growing and streaming,
 * and adds the conversions, statistics, sorts and index lists of single classes. The ebs_TypedArr
 * template works on an ert_TmplArr block, while a Traits specialization for each array class
 * supplies the marks, byte minimums, equality and element forms that are picked at compile time.
 * Writing puts out the class header, a version record where the class has one, then the body, and
 * reading must take them in that same order. A counted read sizes the array for a first part of
 * the elements, grows it as more arrive, and on failure cuts it back to those read completely.
 */
#include "Basic/TypedArr.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "Basic/BinarySearch.h"
#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/Functions.h"
#include "Basic/HeapSort.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"

// Binary bodies move sizeof( T ) bytes per element, and settleRaw for bool walks the block byte by
// byte; both need a bool to be exactly one byte.
static_assert( sizeof( bool ) == 1, "bool arrays are stored one byte per element" );

// Equality within a relative tolerance of about 1e-4 of the larger magnitude. 1000 and 1000.05 are
// equal (0.05 against 0.1), 1 and 1.001 are not. Zero equals nothing but zero, since the tolerance
// shrinks with the values, and a NaN is unequal to everything, itself included.
bool ebs_floatEqual( float value1A, float value2A )
{
    const float diffL = std::fabs( value1A - value2A );
    const float abs1L = std::fabs( value1A );
    const float abs2L = std::fabs( value2A );
    const float magL = abs1L > abs2L ? abs1L : abs2L;
    // The product is formed in double so that the tolerance of very small floats does not
    // underflow to zero.
    return double( diffL ) <= double( magL ) * double( 1e-4f );
}

namespace
{

// The same relative rule for double. It is not transitive: 1 equals 1.00009 and 1.00009 equals
// 1.00018, yet 1 and 1.00018 differ, so it cannot serve as a key or grouping test.
bool doubleEqual( double value1A, double value2A )
{
    const double abs1L = std::fabs( value1A );
    const double abs2L = std::fabs( value2A );
    return std::fabs( value1A - value2A ) <= ( abs1L > abs2L ? abs1L : abs2L ) * 0.0001;
}

// The magnitude sqrt(im * im + re * re) in double, rounded to float.
float magnitude( const ebs_Complex& valueA )
{
    // Widened before squaring: a part of 1e30 squares to 1e60, far beyond float but well inside
    // double. For 3 and 4 the result is 5.
    const double reL = valueA.reE;
    const double imL = valueA.imE;
    return float( std::sqrt( imL * imL + reL * reL ) );
}

// Resizes dstA to the source's size (not keeping) and converts each element.
template< class Dst, class Src, class Convert >
void convertEach( Dst& dstA, const Src& srcA, Convert convertA )
{
    // The old contents are dropped, but a block that is large enough is reused unless the
    // exact-size flag demands an exact fit. An empty source leaves an empty destination.
    dstA.size( srcA.size() );
    for( int32 iL = 0; iL < srcA.size(); ++iL ) dstA[ iL ] = convertA( srcA[ iL ] );
}

// The smallest (std::less) or largest (std::greater) element. The running
// value stays only while it is strictly better than the next element, so an
// equal or unordered (NaN) element takes its place. An empty array warns
// "<signature>: array is empty" and gives 0.
template< class Arr, class Better >
typename Arr::ElementType extremum( const Arr& arrA, Better betterA, const char* signatureA )
{
    // The zero returned here cannot be told from a real extremum of zero, so callers that care
    // must test the size first.
    if( arrA.size() == 0 )
    {
        ert_warning( "%s: array is empty", signatureA );
        return 0;
    }
    // With std::less, { 4, 2, 7 } runs 4, 2, 2. A NaN replaces the running value and is itself
    // replaced by the next element, so the search starts afresh behind it: { 1, NaN, 3 } gives 3.
    typename Arr::ElementType bestL = arrA[ 0 ];
    for( int32 iL = 1; iL < arrA.size(); ++iL )
        if( !betterA( bestL, arrA[ iL ] ) ) bestL = arrA[ iL ];
    return bestL;
}

// arrA becomes a copy of srcA sorted ascending (order 0) or descending
// (order 1) by the heap sort; other orders leave the copy unsorted.
template< class Arr >
Arr& sortCopy( Arr& arrA, const Arr& srcA, int32 orderA )
{
    // The sort works on the copy, so a separate srcA keeps its order.
    arrA = srcA;
    // Both bounds are inclusive, so an empty array hands the sort the range 0 to -1.
    if( orderA == 0 )
        ebs_heapSortAscend( arrA, 0, arrA.size() - 1 );
    else if( orderA == 1 )
        ebs_heapSortDescend( arrA, 0, arrA.size() - 1 );
    return arrA;
}

// Reads a count and sizes the array for the first of its elements
// (esm_firstBlock). A count that is refused leaves the array empty: nothing
// was read.
template< class T >
int32 readCount( esm_InStream& inA, ert_TmplArr< T >& arrA, int64 minBytesA, const char* signatureA )
{
    // Emptied before the count is read, so that an exception from esm_readCount cannot leave old
    // elements behind.
    arrA.size( 0 );
    const int32 countL = esm_readCount( inA, minBytesA, signatureA );
    // The array may now be shorter than the count. Callers must loop to the returned count, not to
    // size(), and call growForRead whenever the block is used up.
    arrA.size( esm_firstBlock( inA, countL, int64( sizeof( T ) ) ) );
    return countL;
}

// ---------------------------------------------------------------- element forms

// What distinguishes the members: class number, messages, stored forms.
template< class Arr >
struct Traits;

// The stored form of most members: "size = n ( a, b )" written, and read
// either counted or as a list "( a b, c )" with optional commas. A null mark
// is neither written nor expected.
struct ParenForm
{
    // These three marks are used for writing, with the blanks that make the text readable. The
    // counted marks below are expected after "size = n", and the list marks serve the form without
    // a count. Changing a written mark therefore needs the matching change in the marks that are
    // read.
    static constexpr const char* open = " ( ";
    static constexpr const char* separator = ", ";
    static constexpr const char* close = " )";
    static constexpr const char* countedOpen = "(";
    static constexpr const char* countedSeparator = ",";
    static constexpr const char* countedClose = ")";
    static constexpr const char* listOpen = "(";
    static constexpr const char* listSeparator = ",";
    static constexpr const char* listClose = ")";
    // Whether the list form is tried before "size =" (then "size =" is the
    // one expected when neither is there).
    static constexpr bool listFirst = false;
    // The version record written after the class header; 0 for none.
    static constexpr int32 version = 0;
};

// Numbers whose memory image is also their binary form. A specialization replaces single members
// by declaring the same name again; this is name hiding resolved at compile time, so a misspelt
// replacement goes unnoticed and the member here stays in use.
template< class T >
struct NumberTraits : ParenForm
{
    // Selects the block transfer with writeRaw and readRaw. There is no writeBinary or readBinary
    // here, so turning this off for a class requires supplying both.
    static constexpr bool rawBlock = true;
    // The fewest bytes an element can occupy in text, handed to esm_readCount along with the count
    // to be read; binaryBytes is its counterpart for binary streams.
    static constexpr int64 minTextBytes = 1;
    static constexpr int64 binaryBytes = sizeof( T );
    static void writeText( esm_OutStream& outA, const T& valueA ) { outA.write( valueA ); }
    static void readText( esm_InStream& inA, T& valueA ) { inA.read( valueA ); }
    static bool equal( const T& value1A, const T& value2A ) { return value1A == value2A; }
    // Makes raw bytes read into the block valid values.
    static void settleRaw( T*, int32 ) {}
};

// Elements stored as whole objects (class header and body) in both modes.
template< class T >
struct ObjectTraits : ParenForm
{
    // The elements are arrays holding a pointer to their own block, so their memory image means
    // nothing outside the process; each one has to stream itself.
    static constexpr bool rawBlock = false;
    // At least a short class name, a blank and "()"; in binary the six-byte
    // header and the count.
    static constexpr int64 minTextBytes = 4;
    // Six bytes of header plus the four of an int32 count, which is what an empty nested array
    // takes.
    static constexpr int64 binaryBytes = 10;
    static void writeText( esm_OutStream& outA, const T& valueA ) { outA << valueA; }
    static void readText( esm_InStream& inA, T& valueA ) { inA >> valueA; }
    static void writeBinary( esm_OutStream& outA, const T& valueA ) { outA << valueA; }
    static void readBinary( esm_InStream& inA, T& valueA ) { inA >> valueA; }
    static bool equal( const T& value1A, const T& value2A ) { return value1A == value2A; }
};

// Elements with stream forms of their own, written one by one in both modes.
template< class T >
struct ValueTraits : ParenForm
{
    // Text and binary call the same write and read of the element. The specializations still have
    // to provide equal and the two byte minimums.
    static constexpr bool rawBlock = false;
    static void writeText( esm_OutStream& outA, const T& valueA ) { valueA.write( outA ); }
    static void readText( esm_InStream& inA, T& valueA ) { valueA.read( inA ); }
    static void writeBinary( esm_OutStream& outA, const T& valueA ) { valueA.write( outA ); }
    static void readBinary( esm_InStream& inA, T& valueA ) { valueA.read( inA ); }
};

template<>
struct Traits< ebs_AbsPhaseArr > : ValueTraits< ebs_AbsPhase >
{
    static constexpr bool sizeRequired = true;
    static constexpr int64 minTextBytes = 1;
    static constexpr int64 binaryBytes = 6;
    static constexpr const char* readSignature = "esm_InStream& ebs_AbsPhaseArr::readBody( esm_InStream& inA )";
    static constexpr const char* writeSignature = "esm_OutStream& ebs_AbsPhaseArr::writeBody( esm_OutStream& outA ) const";
    static bool equal( const ebs_AbsPhase& value1A, const ebs_AbsPhase& value2A )
    {
        // The amplitude is compared within the relative tolerance, the phase exactly.
        return ebs_floatEqual( value1A.amplitudeE, value2A.amplitudeE ) && value1A.phaseE == value2A.phaseE;
    }
};

template<>
struct Traits< ebs_BoolArr > : NumberTraits< bool >
{
    // The body may also be a plain list such as "( 1 0 1 )"; where sizeRequired is true, the
    // reader insists on "size =".
    static constexpr bool sizeRequired = false;
    static constexpr const char* readSignature = "esm_InStream& ebs_BoolArr::readBody( esm_InStream& inA )";
    static constexpr const char* writeSignature = "esm_OutStream& ebs_BoolArr::writeBody( esm_OutStream& outA ) const";
    // Any non-zero byte is true; a bool must never hold another value.
    static void settleRaw( bool* blockA, int32 countA )
    {
        // Works on unsigned char because looking at a bool that holds, say, 7 is already undefined
        // behaviour. Bytes 0, 1, 7 become 0, 1, 1. This has to happen before anything reads the
        // elements as bool.
        unsigned char* bytesL = reinterpret_cast< unsigned char* >( blockA );
        for( int32 iL = 0; iL < countA; ++iL ) bytesL[ iL ] = bytesL[ iL ] != 0 ? 1 : 0;
    }
};

template<>
struct Traits< ebs_ByteArr > : NumberTraits< uint8 >
{
    static constexpr bool sizeRequired = true;
    static constexpr const char* readSignature = "esm_InStream& ebs_ByteArr::readBody( esm_InStream& inA )";
    static constexpr const char* writeSignature = "esm_OutStream& ebs_ByteArr::writeBody( esm_OutStream& outA ) const";
    // Text goes through int16 in both directions, so an element is handled as a number from 0 to
    // 255. Binary keeps the raw byte.
    static void writeText( esm_OutStream& outA, const uint8& valueA ) { outA.write( int16( valueA ) ); }
    static void readText( esm_InStream& inA, uint8& valueA )
    {
        int16 valueL = 0;
        inA.read( valueL );
        // A number outside 0 to 255 is reduced modulo 256 without an error: 300 is stored as 44
        // and -1 as 255.
        valueA = uint8( uint16( valueL ) );
    }
};

template<>
struct Traits< ebs_ComplexArr > : ValueTraits< ebs_Complex >
{
    static constexpr bool sizeRequired = true;
    static constexpr int64 minTextBytes = 6; // "(0+i0)"
    static constexpr int64 binaryBytes = 8;
    static constexpr const char* readSignature = "esm_InStream& ebs_ComplexArr::readBody( esm_InStream& inA )";
    static constexpr const char* writeSignature = "esm_OutStream& ebs_ComplexArr::writeBody( esm_OutStream& outA ) const";
    static bool equal( const ebs_Complex& value1A, const ebs_Complex& value2A )
    {
        // Each part has its own tolerance, so a tiny imaginary part does not equal zero even
        // beside a huge real part.
        return ebs_floatEqual( value1A.reE, value2A.reE ) && ebs_floatEqual( value1A.imE, value2A.imE );
    }
};

template<>
struct Traits< ebs_DoubleArr > : NumberTraits< double >
{
    static constexpr bool sizeRequired = true;
    static constexpr const char* readSignature = "esm_InStream& ebs_DoubleArr::readBody( esm_InStream& inA )";
    static constexpr const char* writeSignature = "esm_OutStream& ebs_DoubleArr::writeBody( esm_OutStream& outA ) const";
    // Hides the exact comparison of NumberTraits, so sameElements on double arrays is tolerant;
    // the integer arrays keep the exact one.
    static bool equal( double value1A, double value2A ) { return doubleEqual( value1A, value2A ); }
};

template<>
struct Traits< ebs_FloatArr > : NumberTraits< float >
{
    static constexpr bool sizeRequired = false;
    static constexpr const char* readSignature = "esm_InStream& ebs_FloatArr::readBody( esm_InStream& inA )";
    static constexpr const char* writeSignature = "esm_OutStream& ebs_FloatArr::writeBody( esm_OutStream& outA ) const";
    static bool equal( float value1A, float value2A ) { return ebs_floatEqual( value1A, value2A ); }
};

template<>
struct Traits< ebs_FloatArrArr > : ObjectTraits< ebs_FloatArr >
{
    static constexpr bool sizeRequired = true;
    // Puts each inner array on a line of its own. The counted marks inherited from ParenForm still
    // apply when reading.
    static constexpr const char* open = " (\n";
    static constexpr const char* separator = ", \n";
    static constexpr const char* readSignature = "esm_InStream& ebs_FloatArrArr::readBody( esm_InStream& inA )";
    static constexpr const char* writeSignature = "esm_OutStream& ebs_FloatArrArr::writeBody( esm_OutStream& outA ) const";
};

template<>
struct Traits< ebs_FloatArrArrArr > : ObjectTraits< ebs_FloatArrArr >
{
    static constexpr bool sizeRequired = true;
    static constexpr const char* open = " ( ";
    static constexpr const char* separator = ", ";
    static constexpr const char* readSignature = "esm_InStream& ebs_FloatArrArrArr::readBody( esm_InStream& inA )";
    static constexpr const char* writeSignature = "esm_OutStream& ebs_FloatArrArrArr::writeBody( esm_OutStream& outA ) const";
};

template<>
struct Traits< ebs_IntArr > : NumberTraits< int32 >
{
    static constexpr bool sizeRequired = false;
    static constexpr const char* readSignature = "esm_InStream& ebs_IntArr::readBody( esm_InStream& inA )";
    static constexpr const char* writeSignature = "esm_OutStream& ebs_IntArr::writeBody( esm_OutStream& outA ) const";
};

template<>
struct Traits< ebs_ShortArr > : NumberTraits< int16 >
{
    static constexpr bool sizeRequired = true;
    static constexpr const char* readSignature = "esm_InStream& ebs_ShortArr::readBody( esm_InStream& inA )";
    static constexpr const char* writeSignature = "esm_OutStream& ebs_ShortArr::writeBody( esm_OutStream& outA ) const";
};

template<>
struct Traits< ebs_Int64Arr > : NumberTraits< int64 >
{
    static constexpr bool sizeRequired = true;
    static constexpr const char* readSignature = "esm_InStream& ebs_Int64Arr::readBody( esm_InStream& inA )";
    static constexpr const char* writeSignature = "esm_OutStream& ebs_Int64Arr::writeBody( esm_OutStream& outA ) const";
};

// Strings: a version record, "size = n" and one quoted string per line; read
// also as a braced list "{ "a" "b" }". Binary: each string and its NUL.
template<>
struct Traits< ebs_StringArr >
{
    static constexpr bool sizeRequired = false;
    static constexpr bool rawBlock = false;
    // The line break after the count and the one that writeText adds behind each string do the
    // work of the separators, which is why separator and close are empty.
    static constexpr const char* open = "\n";
    static constexpr const char* separator = "";
    static constexpr const char* close = "";
    // Counted strings follow one another without marks around or between them.
    static constexpr const char* countedOpen = nullptr;
    static constexpr const char* countedSeparator = nullptr;
    static constexpr const char* countedClose = nullptr;
    static constexpr const char* listOpen = "{";
    static constexpr const char* listSeparator = nullptr;
    static constexpr const char* listClose = "}";
    // The reader tries "{" first and insists on "size =" if it is not there.
    static constexpr bool listFirst = true;
    // A value above zero makes write and read handle a version record between the class header and
    // the body. The classes with 0 have no such record in their streams.
    static constexpr int32 version = 100;
    static constexpr int64 minTextBytes = 2; // ""
    static constexpr int64 binaryBytes = 1;  // the NUL
    static constexpr const char* readSignature = "esm_InStream& ebs_StringArr::readBody( esm_InStream& inA )";
    static constexpr const char* writeSignature = "esm_OutStream& ebs_StringArr::writeBody( esm_OutStream& outA ) const";
    static void writeText( esm_OutStream& outA, const ebs_String& valueA )
    {
        valueA.writeQuoted( outA );
        outA.write( "\n" );
    }
    static void readText( esm_InStream& inA, ebs_String& valueA ) { valueA.readQuoted( inA ); }
    static void writeBinary( esm_OutStream& outA, const ebs_String& valueA ) { valueA.writeQuoted( outA ); }
    static void readBinary( esm_InStream& inA, ebs_String& valueA ) { valueA.readQuoted( inA ); }
    static bool equal( const ebs_String& value1A, const ebs_String& value2A ) { return value1A == value2A; }
};

} // namespace

// ================================================================ ebs_TypedArr

template< class D, class T, class B1, class B2 >
esm_OutStream& ebs_TypedArr< D, T, B1, B2 >::write( esm_OutStream& outA ) const
{
    // The order of header, version record and body is the stream format. read has to mirror it
    // step by step, and writeBody alone gives a body that read cannot take.
    ebs_Object::write( outA );
    if constexpr( Traits< D >::version > 0 ) ebs_writeVersion( outA, this->classId(), Traits< D >::version );
    return writeBody( outA );
}

template< class D, class T, class B1, class B2 >
esm_InStream& ebs_TypedArr< D, T, B1, B2 >::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    if constexpr( Traits< D >::version > 0 ) ebs_version( inA, this->classId(), Traits< D >::version );
    return readBody( inA );
}

template< class D, class T, class B1, class B2 >
void ebs_TypedArr< D, T, B1, B2 >::free()
{
    // Unlike size( 0 ), which may keep the block for reuse, this gives an owned block back.
    // Wrapped memory is merely let go.
    arr().release();
}

template< class D, class T, class B1, class B2 >
void ebs_TypedArr< D, T, B1, B2 >::assign( const D& srcA )
{
    // Copying an array onto itself ends here, before size() and before a memcpy whose two ranges
    // would overlap.
    if( &srcA == static_cast< const D* >( this ) ) return;
    const int32 nL = srcA.size();
    // If the present block fits, it is reused even when it is wrapped memory, and the copy then
    // lands in the caller's block. If a new block cannot be allocated, the exception leaves this
    // array empty.
    arr().size( nL );
    if constexpr( ert_isPlainElement< T > )
    {
        // An empty array may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if( nL > 0 ) std::memcpy( arr().data(), srcA.data(), size_t( nL ) * sizeof( T ) );
    }
    else
    {
        for( int32 iL = 0; iL < nL; ++iL ) arr()[ iL ] = srcA[ iL ];
    }
}

template< class D, class T, class B1, class B2 >
void ebs_TypedArr< D, T, B1, B2 >::take( D& srcA ) noexcept
{
    // The cast selects the move assignment of ert_TmplArr. This array's own block is released
    // first, then the fields are exchanged, so srcA ends up empty and with this array's former
    // exact-size flag. The owns-data flag travels along: wrapped memory stays wrapped.
    arr() = std::move( static_cast< ert_TmplArr< T >& >( srcA ) );
}

template< class D, class T, class B1, class B2 >
bool ebs_TypedArr< D, T, B1, B2 >::sameElements( const D& arrA ) const
{
    // Sizes must match exactly, while elements use the equality from Traits, which is tolerant for
    // floating-point values. Two empty arrays are equal; a float array containing a NaN is not
    // even equal to itself.
    const int32 nL = arr().size();
    if( nL != arrA.size() ) return false;
    for( int32 iL = 0; iL < nL; ++iL )
        if( !Traits< D >::equal( arr()[ iL ], arrA[ iL ] ) ) return false;
    return true;
}

// Overwrites the elements in use; size and block stay as they are, so a wrapped block is changed
// in the caller's memory.
template< class D, class T, class B1, class B2 >
void ebs_TypedArr< D, T, B1, B2 >::fill( const T& valueA )
{
    const T valueL = valueA; // valueA may be an element
    for( int32 iL = 0; iL < arr().size(); ++iL ) arr()[ iL ] = valueL;
}

template< class D, class T, class B1, class B2 >
void ebs_TypedArr< D, T, B1, B2 >::append( const T& valueA )
{
    const int32 nL = arr().size();
    // Stops before nL + 1 overflows. The exact-size path does not go through ert_grownCapacity, so
    // that function's own check would not cover it.
    if( nL == INT32_MAX )
        throw ert_RangeError( "%s:\nthe array already holds %i elements", "void ebs_TypedArr<Type>::append( const Type& valueA )",
                              nL );
    const T valueL = valueA; // valueA may be an element of the block that is replaced
    // Growth takes two steps: a full block is first resized to the doubled capacity, then the size
    // comes back to nL + 1, which allocates nothing. With 4 of 4 used, the block becomes 8 and the
    // size 5. An exact-size array skips this step, and the next line gives it a block of exactly
    // nL + 1. Both calls keep the contents, so a failed allocation leaves the array as it was.
    if( !arr().exactSize() && arr().capacity() == nL )
        arr().size( ert_grownCapacity( nL, int64( nL ) + 1, 1, "void ebs_TypedArr<Type>::append( const Type& valueA )" ), true );
    arr().size( nL + 1, true );
    arr()[ nL ] = valueL;
}

template< class D, class T, class B1, class B2 >
esm_OutStream& ebs_TypedArr< D, T, B1, B2 >::writeBody( esm_OutStream& outA ) const
{
    typedef Traits< D > TraitsL;
    const int32 nL = arr().size();
    // Three ints come out as "size = 3 ( 1, 2, 3 )". An empty array still writes its opening and
    // closing marks, which the reader expects.
    if( outA.ascii() )
    {
        outA.write( "size = " );
        outA.write( nL );
        outA.write( TraitsL::open );
        for( int32 iL = 0; iL < nL; ++iL )
        {
            if( iL > 0 ) outA.write( TraitsL::separator );
            TraitsL::writeText( outA, arr()[ iL ] );
        }
        outA.write( TraitsL::close );
        return outA;
    }
    outA.write( nL );
    if constexpr( TraitsL::rawBlock )
    {
        // Computed in 64 bits: 300 million doubles are 2.4 billion bytes, more than an int32
        // holds.
        const int64 bytesL = int64( nL ) * int64( sizeof( T ) );
        // writeRaw reports the bytes written, and anything short of the full block is raised as an
        // error instead of leaving a truncated body unnoticed. An empty array writes its count
        // alone.
        if( nL > 0 && outA.writeRaw( arr().data(), int64( sizeof( T ) ), nL ) != bytesL )
            throw ert_Error( "%s:\ncould not write the block of %i elements", TraitsL::writeSignature, nL );
    }
    else
    {
        for( int32 iL = 0; iL < nL; ++iL ) TraitsL::writeBinary( outA, arr()[ iL ] );
    }
    return outA;
}

template< class D, class T, class B1, class B2 >
esm_InStream& ebs_TypedArr< D, T, B1, B2 >::readBody( esm_InStream& inA )
{
    if( inA.ascii() )
        readTextBody( inA );
    else
        readBinaryBody( inA );
    return inA;
}

// Enlarges the array in the middle of a counted read. Memory thus follows the data that has really
// arrived, not the count the stream claims. From 1000 elements towards a count of 2500, with a
// first block no larger than that, the sizes go 1000, 2000, 2500. countA must exceed the present
// size, otherwise no room is gained.
template< class D, class T, class B1, class B2 >
void ebs_TypedArr< D, T, B1, B2 >::growForRead( int32 countA )
{
    const int64 firstL = esm_FIRST_BLOCK_BYTES / int64( sizeof( T ) );
    int32 nextL = ert_grownCapacity( arr().size(), int64( arr().size() ) + 1, int32( firstL ), Traits< D >::readSignature );
    if( nextL > countA ) nextL = countA;
    // Moves the elements, so nested arrays and strings hand over their blocks instead of being
    // copied. The new capacity equals nextL exactly, so the size() call below merely sets the
    // size, even under the exact-size flag.
    this->reallocateMoving( nextL );
    arr().size( nextL );
}

template< class D, class T, class B1, class B2 >
void ebs_TypedArr< D, T, B1, B2 >::readTextElement( esm_InStream& inA, T& elementA, int32 indexA )
{
    // Blanks and comments are skipped before the position is noted. Otherwise a failed read that
    // had merely passed over blanks would look like progress.
    inA.skipSpaceAndComments();
    const int64 atL = inA.tellg();
    Traits< D >::readText( inA, elementA );
    // An unmoved position is the sign that no element was there; without this test the default
    // value would be taken for data.
    if( inA.tellg() == atL ) inA.parseError( "%s:\nelement %i is missing or unreadable", Traits< D >::readSignature, indexA );
}

template< class D, class T, class B1, class B2 >
void ebs_TypedArr< D, T, B1, B2 >::readTextBody( esm_InStream& inA )
{
    typedef Traits< D > TraitsL;
    // Chooses between the two text forms. Classes with sizeRequired take the counted form alone.
    // Strings try "{" first and then insist on "size =". The remaining classes try "size =" and
    // otherwise go on to the list.
    bool countedL = true;
    if constexpr( TraitsL::sizeRequired )
        inA.expect( "size =" );
    else if constexpr( TraitsL::listFirst )
    {
        countedL = !inA.accept( TraitsL::listOpen );
        if( countedL ) inA.expect( "size =" );
    }
    else
        countedL = inA.accept( "size =" );

    if( !countedL )
    {
        // A list without a count: elements until its closing mark, separators
        // optional.
        arr().size( 0 );
        // With listFirst the opening mark was already consumed by the accept above, so expecting
        // it again would fail.
        if constexpr( !TraitsL::listFirst ) inA.expect( TraitsL::listOpen );
        // "( 1 2, 3 )" gives three elements. A comma before the closing mark is also accepted,
        // because that mark is looked for again after each separator.
        while( !inA.accept( TraitsL::listClose ) )
        {
            T valueL{};
            inA.skipSpaceAndComments();
            const int64 atL = inA.tellg();
            TraitsL::readText( inA, valueL );
            // Nothing readable and no ")": the list is cut off or holds
            // something else. expect raises the stream's parse error.
            if( inA.tellg() == atL )
            {
                inA.expect( TraitsL::listClose );
                return;
            }
            // The cast makes the append of the class itself run, which matters for ebs_StringArr,
            // whose version lifts the exact-size flag.
            static_cast< D* >( this )->append( valueL );
            inA.accept( TraitsL::listSeparator );
        }
        return;
    }

    const int32 countL = readCount( inA, arr(), TraitsL::minTextBytes, TraitsL::readSignature );
    // Counts complete elements. It is declared outside the try block so that the handler knows
    // where to cut.
    int32 doneL = 0;
    try
    {
        inA.expect( TraitsL::countedOpen );
        for( ; doneL < countL; ++doneL )
        {
            if( doneL > 0 ) inA.expect( TraitsL::countedSeparator );
            // Has to come before the element is addressed: growing replaces the block, and a
            // reference taken earlier would dangle.
            if( doneL == arr().size() ) growForRead( countL );
            readTextElement( inA, arr()[ doneL ], doneL );
        }
        // When just the closing mark is missing, doneL already equals the count, so the whole
        // array survives the exception.
        inA.expect( TraitsL::countedClose );
    }
    catch( ... )
    {
        // Only the elements read completely stay.
        arr().size( doneL, true );
        throw;
    }
}

template< class D, class T, class B1, class B2 >
void ebs_TypedArr< D, T, B1, B2 >::readBinaryBody( esm_InStream& inA )
{
    typedef Traits< D > TraitsL;
    const int32 countL = readCount( inA, arr(), TraitsL::binaryBytes, TraitsL::readSignature );
    int32 doneL = 0;
    try
    {
        while( doneL < countL )
        {
            if( doneL == arr().size() ) growForRead( countL );
            if constexpr( TraitsL::rawBlock )
            {
                // Raw elements are read a block at a time: for a count of 2500 that starts with
                // 1000, the reads ask for 1000, 1000 and 500 elements.
                const int32 wantL = arr().size() - doneL;
                const int64 gotL = inA.readRaw( arr().data() + doneL, int64( sizeof( T ) ), wantL );
                // The division drops a partly read last element: 10 bytes of int32 data count as 2
                // elements, and the handler below cuts off the rest.
                const int32 wholeL = int32( gotL / int64( sizeof( T ) ) );
                // Runs before the check for a short read, because the elements that did arrive
                // stay in the array and must hold valid values.
                TraitsL::settleRaw( arr().data() + doneL, wholeL );
                doneL += wholeL;
                if( wholeL < wantL )
                    inA.parseError( "%s:\nthe block of %i elements ends after %i", TraitsL::readSignature, countL, doneL );
            }
            else
            {
                TraitsL::readBinary( inA, arr()[ doneL ] );
                ++doneL;
            }
        }
    }
    catch( ... )
    {
        arr().size( doneL, true );
        throw;
    }
}

// The member definitions and Traits are visible in this source file alone, so each array class
// needs its instantiation here. A new class takes a Traits specialization and a line in this list.
template class ebs_TypedArr< ebs_AbsPhaseArr, ebs_AbsPhase, ert_TmplArr< ebs_AbsPhase >, ebs_Class< ebs_AbsPhaseArr, ebs_ID_ABS_PHASE_ARR > >;
template class ebs_TypedArr< ebs_BoolArr, bool, ert_TmplArr< bool >, ebs_Class< ebs_BoolArr, ebs_ID_BOOL_ARR > >;
template class ebs_TypedArr< ebs_ByteArr, uint8, ert_TmplArr< uint8 >, ebs_Class< ebs_ByteArr, ebs_ID_BYTE_ARR > >;
template class ebs_TypedArr< ebs_ComplexArr, ebs_Complex, ert_TmplArr< ebs_Complex >, ebs_Class< ebs_ComplexArr, ebs_ID_COMPLEX_ARR > >;
template class ebs_TypedArr< ebs_DoubleArr, double, ert_TmplArr< double >, ebs_Class< ebs_DoubleArr, ebs_ID_DOUBLE_ARR > >;
template class ebs_TypedArr< ebs_FloatArr, float, ert_TmplArr< float >, ebs_Class< ebs_FloatArr, ebs_ID_FLOAT_ARR > >;
template class ebs_TypedArr< ebs_FloatArrArr, ebs_FloatArr, ert_TmplArr< ebs_FloatArr >, ebs_Class< ebs_FloatArrArr, ebs_ID_FLOAT_ARR_ARR > >;
template class ebs_TypedArr< ebs_FloatArrArrArr, ebs_FloatArrArr, ert_TmplArr< ebs_FloatArrArr >, ebs_Class< ebs_FloatArrArrArr, ebs_ID_FLOAT_ARR_ARR_ARR > >;
// Here the ebs_Class argument comes before the ert_TmplArr one, unlike in the lines above. The
// order is part of the type and has to match the base named by the class, otherwise a different
// template is instantiated and the members stay undefined at link time.
template class ebs_TypedArr< ebs_IntArr, int32, ebs_Class< ebs_IntArr, ebs_ID_INT_ARR >, ert_TmplArr< int32 > >;
template class ebs_TypedArr< ebs_ShortArr, int16, ert_TmplArr< int16 >, ebs_Class< ebs_ShortArr, ebs_ID_SHORT_ARR > >;
template class ebs_TypedArr< ebs_Int64Arr, int64, ebs_Class< ebs_Int64Arr, ebs_ID_INT64_ARR >, ert_TmplArr< int64 > >;
template class ebs_TypedArr< ebs_StringArr, ebs_String, ebs_Class< ebs_StringArr, ebs_ID_STRING_ARR >, ert_TmplArr< ebs_String > >;

// ================================================================ ebs_BoolArr

int32 ebs_BoolArr::count( bool valueA ) const
{
    int32 countL = 0;
    for( int32 iL = 0; iL < size(); ++iL )
        if( ( *this )[ iL ] == valueA ) ++countL;
    return countL;
}

// ================================================================ ebs_DoubleArr

ebs_Object& ebs_DoubleArr::operator=( const ebs_Object& objectA )
{
    // Tries the accepted classes in turn, the same class first, and ends in conversionError if
    // none fits. Complex values contribute their magnitude, which passes through float and so
    // carries float precision; from amplitude and phase the phase is dropped.
    if( const ebs_DoubleArr* srcL = ebs_cast< ebs_DoubleArr >( &objectA ) )
        assign( *srcL );
    else if( const ebs_FloatArr* floatL = ebs_cast< ebs_FloatArr >( &objectA ) )
        convertEach( *this, *floatL, []( float vA ) { return double( vA ); } );
    else if( const ebs_ByteArr* byteL = ebs_cast< ebs_ByteArr >( &objectA ) )
        convertEach( *this, *byteL, []( uint8 vA ) { return double( vA ); } );
    else if( const ebs_IntArr* intL = ebs_cast< ebs_IntArr >( &objectA ) )
        convertEach( *this, *intL, []( int32 vA ) { return double( vA ); } );
    else if( const ebs_ComplexArr* complexL = ebs_cast< ebs_ComplexArr >( &objectA ) )
        convertEach( *this, *complexL, []( const ebs_Complex& vA ) { return double( magnitude( vA ) ); } );
    else if( const ebs_AbsPhaseArr* absPhaseL = ebs_cast< ebs_AbsPhaseArr >( &objectA ) )
        convertEach( *this, *absPhaseL, []( const ebs_AbsPhase& vA ) { return double( vA.amplitudeE ); } );
    else
        conversionError( assignSignature, objectA );
    return *this;
}

double ebs_DoubleArr::min() const
{
    return extremum( *this, std::less<>(), "double ebs_DoubleArr::min() const" );
}

double ebs_DoubleArr::max() const
{
    return extremum( *this, std::greater<>(), "double ebs_DoubleArr::max() const" );
}

// ================================================================ ebs_FloatArr

float ebs_FloatArr::min() const
{
    return extremum( *this, std::less<>(), "float ebs_FloatArr::min() const" );
}

float ebs_FloatArr::max() const
{
    return extremum( *this, std::greater<>(), "float ebs_FloatArr::max() const" );
}

int32 ebs_FloatArr::maxIndex() const
{
    if( size() == 0 )
    {
        ert_warning( "int32 ebs_FloatArr::maxIndex() const: array is empty" );
        // 0 is also a valid index, so a caller must check the size before using the result on an
        // array that may be empty.
        return 0;
    }
    int32 indexL = 0;
    float maxL = ( *this )[ 0 ];
    // The strict comparison keeps the first of equal maxima: { 2, 5, 5 } gives 1. A NaN further on
    // is passed over, but one in front stays, as nothing compares greater than it; max() treats
    // NaN differently.
    for( int32 iL = 1; iL < size(); ++iL )
        if( ( *this )[ iL ] > maxL )
        {
            maxL = ( *this )[ iL ];
            indexL = iL;
        }
    return indexL;
}

float ebs_FloatArr::sum() const
{
    if( size() == 0 ) return 0;
    // Summed in double because float drops small terms: 16777216 + 1 + 1 stays 16777216 in float
    // but gives 16777218 here. Rounding to float happens once, at the end.
    double sumL = ( *this )[ 0 ];
    for( int32 iL = 1; iL < size(); ++iL ) sumL += ( *this )[ iL ];
    return float( sumL );
}

float ebs_FloatArr::mean() const
{
    // Keeps the division below from becoming 0 / 0, which would give NaN.
    if( size() == 0 )
    {
        ert_warning( "float ebs_FloatArr::mean() const: array is empty" );
        return 0;
    }
    return sum() / float( size() );
}

// Strictly greater, so elements equal to valueA and NaN elements are not counted.
int32 ebs_FloatArr::countGreater( float valueA ) const
{
    int32 countL = 0;
    for( int32 iL = 0; iL < size(); ++iL )
        if( ( *this )[ iL ] > valueA ) ++countL;
    return countL;
}

void ebs_FloatArr::import( const ebs_DoubleArr& arrA )
{
    convertEach( *this, arrA, []( double vA ) { return float( vA ); } );
}

void ebs_FloatArr::import( const ebs_ComplexArr& arrA )
{
    convertEach( *this, arrA, []( const ebs_Complex& vA ) { return magnitude( vA ); } );
}

void ebs_FloatArr::import( const ebs_AbsPhaseArr& arrA )
{
    // Takes the amplitude as it is and drops the phase.
    convertEach( *this, arrA, []( const ebs_AbsPhase& vA ) { return vA.amplitudeE; } );
}

ebs_FloatArr& ebs_FloatArr::sort( const ebs_FloatArr& srcA, int32 orderA )
{
    return sortCopy( *this, srcA, orderA );
}

// ================================================================ ebs_IntArr

ebs_Object& ebs_IntArr::operator=( const ebs_Object& objectA )
{
    // The sources narrow differently. From int64 the low 32 bits are kept, so 4294967301 becomes 5
    // and 4294967295 becomes -1, while floating-point values, magnitudes and amplitudes go through
    // ebs_toInt32.
    if( const ebs_IntArr* srcL = ebs_cast< ebs_IntArr >( &objectA ) )
        assign( *srcL );
    else if( const ebs_Int64Arr* int64L = ebs_cast< ebs_Int64Arr >( &objectA ) )
        convertEach( *this, *int64L, []( int64 vA ) { return int32( uint32( uint64( vA ) ) ); } );
    else if( const ebs_FloatArr* floatL = ebs_cast< ebs_FloatArr >( &objectA ) )
        convertEach( *this, *floatL, []( float vA ) { return ebs_toInt32( vA ); } );
    else if( const ebs_ByteArr* byteL = ebs_cast< ebs_ByteArr >( &objectA ) )
        convertEach( *this, *byteL, []( uint8 vA ) { return int32( vA ); } );
    else if( const ebs_DoubleArr* doubleL = ebs_cast< ebs_DoubleArr >( &objectA ) )
        convertEach( *this, *doubleL, []( double vA ) { return ebs_toInt32( vA ); } );
    else if( const ebs_ComplexArr* complexL = ebs_cast< ebs_ComplexArr >( &objectA ) )
        convertEach( *this, *complexL, []( const ebs_Complex& vA ) { return ebs_toInt32( magnitude( vA ) ); } );
    else if( const ebs_AbsPhaseArr* absPhaseL = ebs_cast< ebs_AbsPhaseArr >( &objectA ) )
        convertEach( *this, *absPhaseL, []( const ebs_AbsPhase& vA ) { return ebs_toInt32( vA.amplitudeE ); } );
    else
        conversionError( assignSignature, objectA );
    return *this;
}

bool ebs_IntArr::operator==( const ebs_Object& objectA ) const
{
    const ebs_IntArr* otherL = ebs_cast< ebs_IntArr >( &objectA );
    // An object that ebs_cast does not accept as ebs_IntArr is unequal, whatever numbers it holds.
    return otherL != nullptr && sameElements( *otherL );
}

int32 ebs_IntArr::find( int32 valueA ) const
{
    for( int32 iL = 0; iL < size(); ++iL )
        if( ( *this )[ iL ] == valueA ) return iL;
    // A missing value is reported as size(), not -1, so callers test the result against size(). In
    // an empty array that is 0.
    return size();
}

// Fills the present size, which must be set beforehand. With 4 elements, order 0 gives 0 1 2 3 and
// order 1 gives 3 2 1 0; another order leaves the contents as they are.
void ebs_IntArr::fillIndices( int32 orderA )
{
    const int32 nL = size();
    if( orderA == 0 )
        for( int32 iL = 0; iL < nL; ++iL ) ( *this )[ iL ] = iL;
    else if( orderA == 1 )
        for( int32 iL = 0; iL < nL; ++iL ) ( *this )[ iL ] = nL - 1 - iL;
}

int32 ebs_IntArr::countGreater( int32 valueA ) const
{
    int32 countL = 0;
    for( int32 iL = 0; iL < size(); ++iL )
        if( ( *this )[ iL ] > valueA ) ++countL;
    return countL;
}

ebs_IntArr ebs_IntArr::indexArrGreater( int32 valueA ) const
{
    ebs_IntArr resultL;
    // A first pass counts the hits so that the result gets its final size at once. The test in the
    // loop below must stay the same as in countGreater, or nextL would run past the end. { 5, 1, 7
    // } with 4 gives { 0, 2 }.
    resultL.size( countGreater( valueA ) );
    int32 nextL = 0;
    for( int32 iL = 0; iL < size(); ++iL )
        if( ( *this )[ iL ] > valueA ) resultL[ nextL++ ] = iL;
    return resultL;
}

ebs_IntArr& ebs_IntArr::gather( const ebs_IntArr& srcA, const ebs_IntArr& indexArrA )
{
    // When this array is also a source, resizing and overwriting it would destroy values still to
    // be read. Copies are taken and the call repeated with them; the second call sees distinct
    // objects and goes straight on.
    if( &srcA == this || &indexArrA == this )
    {
        const ebs_IntArr srcL( srcA );
        const ebs_IntArr indexL( indexArrA );
        return gather( srcL, indexL );
    }
    // The indices are checked in full before this array is resized, so a bad index raises the
    // error with the old contents intact.
    const int32 nL = indexArrA.size();
    for( int32 iL = 0; iL < nL; ++iL )
        if( indexArrA[ iL ] < 0 || indexArrA[ iL ] >= srcA.size() )
            throw ert_RangeError( "%s:\nindex %i at position %i is outside [0, %i)",
                                  "ebs_IntArr& ebs_IntArr::gather( const ebs_IntArr& srcA, const ebs_IntArr& indexArrA )",
                                  indexArrA[ iL ], iL, srcA.size() );
    size( nL );
    // { 10, 20, 30 } with indices { 2, 0, 2 } gives { 30, 10, 30 }: indices may repeat, and the
    // result is as long as the index list.
    for( int32 iL = 0; iL < nL; ++iL ) ( *this )[ iL ] = srcA[ indexArrA[ iL ] ];
    return *this;
}

ebs_IntArr& ebs_IntArr::sort( const ebs_IntArr& srcA, int32 orderA )
{
    return sortCopy( *this, srcA, orderA );
}

// ================================================================ ebs_Int64Arr

ebs_Object& ebs_Int64Arr::operator=( const ebs_Object& objectA )
{
    // Accepts the two integer arrays alone; widening from int32 loses nothing.
    if( const ebs_Int64Arr* srcL = ebs_cast< ebs_Int64Arr >( &objectA ) )
        assign( *srcL );
    else if( const ebs_IntArr* intL = ebs_cast< ebs_IntArr >( &objectA ) )
        convertEach( *this, *intL, []( int32 vA ) { return int64( vA ); } );
    else
        conversionError( assignSignature, objectA );
    return *this;
}

bool ebs_Int64Arr::operator==( const ebs_Object& objectA ) const
{
    const ebs_Int64Arr* otherL = ebs_cast< ebs_Int64Arr >( &objectA );
    return otherL != nullptr && sameElements( *otherL );
}

// ================================================================ ebs_StringArr

bool ebs_StringArr::operator==( const ebs_Object& objectA ) const
{
    const ebs_StringArr* otherL = ebs_cast< ebs_StringArr >( &objectA );
    return otherL != nullptr && sameElements( *otherL );
}

void ebs_StringArr::append( const ebs_String& stringA )
{
    // An exact-size array would get a new block for each further string. Clearing the flag once
    // the block is full lets the append below double the capacity. The flag stays cleared
    // afterwards.
    if( size() == capacity() ) exactSize( false );
    // The qualified name is needed: a plain append would call this method again without end.
    ebs_TypedArr::append( stringA );
}

// ================================================================ index lists

ebs_IntArr sortIndexArr( ebs_IntArr& sortedA, const ebs_IntArr& arrA, int32 orderA )
{
    // Sorts a copy into sortedA and returns where each value came from, so that sortedA[ i ] is
    // arrA[ result[ i ] ]. { 30, 10, 20 } in order 0 gives { 10, 20, 30 } and { 1, 2, 0 }. Heap
    // sort is not stable, so equal values may come with their indices in any order.
    sortedA = arrA;
    ebs_IntArr permutationL;
    permutationL.size( sortedA.size() );
    // Must precede the sort: int32 elements are raw memory after size(), and the sort rearranges
    // these indices along with the values. For an order other than 0 or 1 this identity is the
    // result.
    permutationL.fillIndices( 0 );
    if( orderA == 0 )
        ebs_heapSortAscend( sortedA, permutationL, 0, sortedA.size() - 1 );
    else if( orderA == 1 )
        ebs_heapSortDescend( sortedA, permutationL, 0, sortedA.size() - 1 );
    return permutationL;
}

ebs_IntArr intersection( const ebs_IntArr& arr1A, const ebs_IntArr& arr2A )
{
    // Keeps the order and the repetitions of arr1A: { 3, 1, 3, 9 } with { 9, 3 } gives { 3, 3, 9
    // }. Swapping the arguments can therefore change the result.
    ebs_IntArr resultL;
    // Each element of arr1A adds at most one entry, so this size is enough and the loop needs no
    // growth.
    resultL.size( arr1A.size() );
    ebs_IntArr sortedL;
    // The binary search needs ascending values; sorting a copy leaves arr2A as it was.
    sortedL.sort( arr2A, 0 );
    int32 keptL = 0;
    for( int32 iL = 0; iL < arr1A.size(); ++iL )
    {
        const int32 valueL = arr1A[ iL ];
        const int32 posL = ebs_binarySearch( valueL, sortedL );
        // The bound is tested first, because a position equal to the size has no element to
        // compare. This also covers an empty arr2A.
        if( posL < sortedL.size() && sortedL[ posL ] == valueL ) resultL[ keptL++ ] = valueL;
    }
    resultL.size( keptL ); // the block stays
    return resultL;
}
