// Drives the memory streams over arbitrary bytes: a small interpreter whose
// program comes from the input picks token operations, typed reads, raw blocks
// and seeks on an esm_InMemStream, and writes what it read back through
// growing esm_OutMemStreams in the same mode. Every bad input must end in an
// ert_Error; crashes, hangs, leaks and broken stream invariants are findings.
//
// Input layout:
//   byte 0        mode: AUTO, ASCII, BINARY, BINARY_2, BINARY_3 (value % 5)
//   byte 1        program length P (cut to what the input holds)
//   next P bytes  the program: an opcode byte, then argument bytes as needed;
//                 it repeats until the operation budget is spent (P = 0
//                 repeats a built-in program that holds every operation)
//   the rest      the stream's data

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Basic/Error.h"
#include "Basic/MemStream.h"
#include "Basic/Types.h"
#include "FuzzSupport.h"

namespace
{

// Fixed work per input, so that a slow unit cannot pass for a hang.
constexpr int32 opBudget = 512;

// The table order is part of the input format: byte 0 of the input and the argument of opSetIOType
// both index it, so byte 7 selects entry 7 % 5 = 2, esm_IO_BINARY. A new entry also needs the
// literal 5 in the entry function changed.
const esm_IOType modesS[] = { esm_IO_AUTO, esm_IO_ASCII, esm_IO_BINARY, esm_IO_BINARY_2, esm_IO_BINARY_3 };
// Null and empty come first as edge cases. "size" is a prefix of "sizes", and "\xff" is a negative
// value where char is signed.
const char* const keywordsS[] = { nullptr, "", "size", "sizes", "width =", "true", "FALSE", "#", "0x", "e", "-", "\xff" };
const char* const delimitersS[] = { nullptr, "", " \t\r\n", ",", "=#", "\xff" };
// No entry may exceed 64, the size of wordE and of the local buffer in opReadUntilPeek. Size 1
// leaves room for the terminator alone, and size 0 not even for that.
const uint32 bufferSizesS[] = { 0, 1, 2, 3, 8, 64 };
// The extreme values make position plus offset leave the int64 range unless the stream guards its
// arithmetic.
const int64 offsetsS[] = { -5, -1, 0, 1, 2, 3, 7, 64, 1 << 20, INT64_MAX, INT64_MIN, INT64_MAX - 1 };
// The largest entry times the largest count in opReadRaw, 8 * 16, exactly fills the 128-byte
// buffer there.
const int64 typeSizesS[] = { 0, 1, 2, 4, 8 };

// Aborts instead of throwing: an ert_Error would be caught in the entry function and pass as
// ordinary bad input.
[[noreturn]] void fail( const char* whatA )
{
    std::fprintf( stderr, "stream invariant broken: %s\n", whatA );
    std::abort();
}

// Unlike assert, this stays active in builds that define NDEBUG.
void check( bool okA, const char* whatA )
{
    if( !okA ) fail( whatA );
}

// The numeric values are the program's encoding. An enumerator inserted in the middle renumbers
// those after it and gives saved inputs another meaning; even one added at the end changes the
// modulo in run.
enum Op : uint8
{
    opAccept,
    opLookAhead,
    opExpect,
    opSkipSpaceAndComments,
    opSkipSpace,
    opSkipBlanks,
    opSkip,
    opReadUntil,
    opReadUntilPeek,
    opReadU8,
    opReadI8,
    opReadChar,
    opReadBool,
    opReadU16,
    opReadI16,
    opReadU32,
    opReadI32,
    opReadI64,
    opReadFloat,
    opReadDouble,
    opReadBoolAscii,
    opReadDigits,
    opReadSign,
    opReadExponent,
    opReadUInt64Ascii,
    opReadInt64Ascii,
    opReadDoubleAscii,
    opPeekGet,
    opGet,
    opPutBack,
    opSeekg,
    opReadRaw,
    opPeekBlock,
    opReadBytes,
    opSetIOType,
    opClose,
    opReopen,
    opWriteWord,
    opPut,
    opIndent,
    opNewLine,
    opWriteHex,
    opFixedWrite,
    opJoin,
    // Must stay last, since it serves as the number of operations: 44 here, so opcode byte 50 runs
    // operation 6, opSkip.
    opCount
};

// One value written to the round-trip sink, read back in the same mode.
enum Kind : uint8
{
    kindU8,
    kindBool,
    kindU16,
    kindI16,
    kindU32,
    kindI32,
    kindI64,
    kindFloat,
    kindDouble
};

// Binary modes compare floats by bits, so that even a NaN must come back exactly; text modes
// compare value within a tolerance. Integers narrower than 64 bits are stored zero-extended from
// their own width, and their value field is 0.
struct Record
{
    Kind kind;
    uint64 bits;  // integer values, and float/double bit patterns
    double value; // float and double values
};

// The program: opcode and argument bytes, repeated.
class Program
{
public:
    // Borrows the bytes without copying them, so they must outlive the object.
    Program( const uint8* bytesA, int32 sizeA ) : bytesE( bytesA ), sizeE( sizeA ) {}
    bool empty() const { return sizeE == 0; }
    // Opcodes and arguments come from one cursor that wraps, so a byte can change its role between
    // passes. The program {7, 4} runs opReadUntil with size index 4 and delimiter index 7 % 6 = 1,
    // and then takes the 4 as opcode opSkipSpace.
    uint8 next()
    {
        // Keeps the modulo below from dividing by zero.
        if( sizeE == 0 ) return 0;
        const uint8 bL = bytesE[ positionE ];
        positionE = ( positionE + 1 ) % sizeE;
        return bL;
    }
    // Consumes exactly one program byte. N is deduced from the table, so the index stays in range
    // whatever the table's length: byte 9 on a table of six gives entry 3.
    template< class T, size_t N >
    const T& pick( const T ( &tableA )[ N ] )
    {
        return tableA[ next() % N ];
    }

private:
    const uint8* bytesE;
    int32 sizeE;
    int32 positionE = 0;
};

// Runs operations on one input stream and mirrors the results into three sinks: valuesE for typed
// values that are read back later, rawE for bytes compared with a model, and fixedE for writes
// into a block of limited size. The block and the Program are borrowed and must outlive the
// driver.
class Driver
{
public:
    // The sinks take the mode that the input stream reports after opening, not the requested one.
    // This relies on the declaration order of the members: inE before modeE, and modeE before the
    // sinks.
    Driver( const uint8* blockA, int64 sizeA, esm_IOType modeA, Program& programA )
        : blockE( blockA ),
          sizeE( sizeA ),
          openModeE( modeA ),
          inE( blockA, sizeA, modeA ),
          modeE( inE.ioType() ),
          valuesE( modeE ),
          rawE( modeE ),
          fixedE( fixedBlockE, sizeof( fixedBlockE ), modeE ),
          programE( programA )
    {
    }

    void run( uint8 opA );
    void verify();

private:
    void verifySinks();
    int64 pos() { return inE.tellg(); }
    // False for a closed stream. The comparison with sizeE holds after a reopen too, because
    // opReopen passes the same size again.
    bool inside() { return inE.isOpen() && pos() < sizeE; }

    // The round-trip sink: typed writes with a separator, remembered.
    template< class T >
    void keep( Kind kindA, T valueA, uint64 bitsA, double asDoubleA );
    void keepFloat( float valueA );
    void keepDouble( double valueA );

    // The raw sink and its expected bytes (text indentation modelled).
    void expectPut( uint8 byteA );
    void rawPut( uint8 byteA );
    void rawWord( const char* wordA );
    void rawBlock( const uint8* bufA, int64 sizeA );

    const uint8* blockE;
    int64 sizeE;
    // The requested mode, handed to every reopen regardless of what opSetIOType has set in
    // between.
    esm_IOType openModeE;
    esm_InMemStream inE;
    // Fixed at construction. A later opSetIOType changes inE alone, so the sinks and the read-back
    // in verifySinks keep agreeing on one mode.
    esm_IOType modeE;
    esm_OutMemStream valuesE;
    // Holds one entry for each value in valuesE, in the order written; verifySinks depends on that
    // pairing.
    std::vector< Record > recordsE;
    // In text, non-finite values are written as words the reader does not
    // take: the check stops in front of the first.
    size_t checkableE = SIZE_MAX;
    esm_OutMemStream rawE;
    // The bytes rawE should hold. Each write to rawE needs a matching step here, or the next
    // verify aborts.
    std::vector< uint8 > rawExpectedE;
    bool rawLineStartE = true;
    // Can drop below zero, as opIndent does not clamp it. From -1 it takes two increments until
    // tabs are expected again.
    int32 rawIndentE = 0;
    // Declared before fixedE so that it is already zero-filled when the stream receives it.
    uint8 fixedBlockE[ 32 ] = {};
    esm_OutMemStream fixedE;
    // The same object from which the entry function draws opcodes, so arguments taken here advance
    // the cursor for both.
    Program& programE;
    // Filled by the readUntil operations and written out by opWriteWord and opFixedWrite. The zero
    // fill makes it an empty word before the first read.
    char wordE[ 64 ] = {};
    uint8 lastByteE = 0;
    uint32 lastU32E = 0;
};

// The type of valueA selects the write overload and kindA the read in verifySinks, so both must
// name the same width. The record is pushed only once the writes have returned.
template< class T >
void Driver::keep( Kind kindA, T valueA, uint64 bitsA, double asDoubleA )
{
    valuesE.write( valueA );
    // Text needs a separator; binary values follow each other directly.
    if( valuesE.ascii() ) valuesE.write( " " );
    recordsE.push_back( Record{ kindA, bitsA, asDoubleA } );
}

// checkableE is set before keep adds the record, so it is the index of this very value. With three
// records stored and a NaN arriving in text, it becomes 3 and verifySinks compares records 0 to 2.
// The SIZE_MAX test keeps the first such index.
void Driver::keepFloat( float valueA )
{
    uint32 bitsL;
    std::memcpy( &bitsL, &valueA, 4 );
    if( valuesE.ascii() && !std::isfinite( valueA ) && checkableE == SIZE_MAX ) checkableE = recordsE.size();
    keep( kindFloat, valueA, bitsL, double( valueA ) );
}

void Driver::keepDouble( double valueA )
{
    uint64 bitsL;
    std::memcpy( &bitsL, &valueA, 8 );
    if( valuesE.ascii() && !std::isfinite( valueA ) && checkableE == SIZE_MAX ) checkableE = recordsE.size();
    keep( kindDouble, valueA, bitsL, valueA );
}

// Models how a text sink indents: tabs appear before the first byte of a line, not right after the
// newline, so empty lines get none. With indent 2 at a line start, the bytes a, newline, newline,
// b become tab tab a, newline, newline, tab tab b.
void Driver::expectPut( uint8 byteA )
{
    if( rawE.ascii() )
    {
        // The test for at least 1 also keeps a negative indent from turning into a huge size_t
        // count.
        if( rawLineStartE && rawIndentE >= 1 && byteA != '\n' )
            rawExpectedE.insert( rawExpectedE.end(), size_t( rawIndentE ), uint8( '\t' ) );
        rawLineStartE = byteA == '\n';
    }
    rawExpectedE.push_back( byteA );
}

void Driver::rawPut( uint8 byteA )
{
    check( rawE.put( byteA ), "growing sink refused a byte" );
    expectPut( byteA );
}

// Goes byte by byte through expectPut because the word may start a line or contain newlines
// itself. It must be zero-terminated.
void Driver::rawWord( const char* wordA )
{
    rawE.write( wordA );
    for( const char* cL = wordA; *cL != 0; ++cL ) expectPut( uint8( *cL ) );
}

// Bypasses expectPut, so rawLineStartE keeps its value: after a block written at a line start, the
// next single byte in text is still expected to be indented.
void Driver::rawBlock( const uint8* bufA, int64 sizeA )
{
    // The memory sink copies blocks as they are: no indentation.
    check( rawE.writeRaw( bufA, 1, sizeA ) == sizeA, "growing sink took fewer bytes than given" );
    rawExpectedE.insert( rawExpectedE.end(), bufA, bufA + sizeA );
}

// Performs one operation and draws its arguments from programE. A stream call may raise out of
// here; as typed values reach keep only after their read has returned, a failed read leaves
// valuesE and recordsE in step.
void Driver::run( uint8 opA )
{
    switch( Op( opA % opCount ) )
    {
        case opAccept:
            inE.accept( programE.pick( keywordsS ) );
            break;
        case opLookAhead:
        {
            const char* keyL = programE.pick( keywordsS );
            const bool foundL = inE.lookAhead( keyL );
            const int64 atL = pos();
            // The skipped white space is gone; accepting again sees the same bytes.
            check( inE.accept( keyL ) == foundL, "accept disagrees with lookAhead" );
            // The expected move is zero for a null or absent keyword. If "width =" is found,
            // accept must advance 7 bytes.
            const int64 lengthL = ( foundL && keyL != nullptr ) ? int64( std::strlen( keyL ) ) : 0;
            check( pos() == atL + lengthL, "accept after lookAhead moved by other than the keyword" );
            break;
        }
        case opExpect:
            inE.expect( programE.pick( keywordsS ) );
            break;
        case opSkipSpaceAndComments:
            inE.skipSpaceAndComments();
            break;
        case opSkipSpace:
            inE.skipSpace();
            break;
        case opSkipBlanks:
            inE.skipBlanks();
            break;
        case opSkip:
            inE.skip( programE.pick( delimitersS ), programE.pick( delimitersS ) );
            break;
        case opReadUntil:
        {
            const uint32 sizeL = programE.pick( bufferSizesS );
            // Wipes the old word, so a terminator found below must have been written by this call.
            std::memset( wordE, 'x', sizeof( wordE ) );
            inE.readUntil( wordE, sizeL, programE.pick( delimitersS ) );
            // With size 0 nothing may be written. The word is then emptied by hand, as otherwise
            // opWriteWord would run through 64 x characters without finding an end.
            if( sizeL == 0 )
            {
                check( wordE[ 0 ] == 'x', "readUntil wrote into a buffer of size 0" );
                wordE[ 0 ] = 0;
            }
            check( std::memchr( wordE, 0, sizeL == 0 ? 1 : sizeL ) != nullptr, "readUntil left the word unterminated" );
            break;
        }
        case opReadUntilPeek:
        {
            const uint32 sizeL = programE.pick( bufferSizesS );
            const char* delimL = programE.pick( delimitersS );
            char peekedL[ 64 ];
            std::memset( peekedL, 'x', sizeof( peekedL ) );
            const int64 atL = pos();
            inE.readUntilPeek( peekedL, sizeL, delimL );
            check( pos() == atL, "readUntilPeek moved the stream" );
            // With size 0 the local buffer has no terminator, and strcmp below would read past it.
            if( sizeL == 0 ) break;
            check( std::memchr( peekedL, 0, sizeL ) != nullptr, "readUntilPeek left the word unterminated" );
            // The same size and delimiters as for the peek. The result stays in wordE for a later
            // opWriteWord.
            inE.readUntil( wordE, sizeL, delimL );
            check( std::strcmp( peekedL, wordE ) == 0, "readUntil read another word than readUntilPeek" );
            break;
        }
        case opReadU8:
        {
            uint8 vL = 0;
            inE.read( vL );
            keep( kindU8, vL, vL, 0 );
            break;
        }
        case opReadI8:
        {
            // There is no int8 write: it goes back as int16.
            int8 vL = 0;
            inE.read( vL );
            // The step through uint16 stops sign extension: -1 is stored as 65535, the form
            // verifySinks compares. A direct cast to uint64 would set all 64 bits and never match.
            keep( kindI16, int16( vL ), uint64( uint16( int16( vL ) ) ), 0 );
            break;
        }
        case opReadChar:
        {
            char vL = 0;
            inE.read( vL );
            lastByteE = uint8( vL );
            keep( kindU8, uint8( vL ), uint8( vL ), 0 );
            break;
        }
        case opReadBool:
        {
            bool vL = false;
            inE.read( vL );
            keep( kindBool, vL, vL, 0 );
            break;
        }
        case opReadU16:
        {
            uint16 vL = 0;
            inE.read( vL );
            keep( kindU16, vL, vL, 0 );
            break;
        }
        case opReadI16:
        {
            int16 vL = 0;
            inE.read( vL );
            keep( kindI16, vL, uint64( uint16( vL ) ), 0 );
            break;
        }
        case opReadU32:
        {
            uint32 vL = 0;
            inE.read( vL );
            lastU32E = vL;
            keep( kindU32, vL, vL, 0 );
            break;
        }
        case opReadI32:
        {
            int32 vL = 0;
            inE.read( vL );
            keep( kindI32, vL, uint64( uint32( vL ) ), 0 );
            break;
        }
        case opReadI64:
        {
            int64 vL = 0;
            inE.read( vL );
            keep( kindI64, vL, uint64( vL ), 0 );
            break;
        }
        case opReadFloat:
        {
            float vL = 0;
            inE.read( vL );
            keepFloat( vL );
            break;
        }
        case opReadDouble:
        {
            double vL = 0;
            inE.read( vL );
            keepDouble( vL );
            break;
        }
        case opReadBoolAscii:
        {
            bool vL = false;
            // The Ascii readers run in binary modes as well; nothing here tests the mode first.
            inE.readBoolAscii( vL );
            keep( kindBool, vL, vL, 0 );
            break;
        }
        case opReadDigits:
        {
            bool hexL = false;
            // Starts at -1 so that a call which leaves the count unset fails the check.
            int64 countL = -1;
            const int64 atL = pos();
            const int64 vL = inE.readDigits( &hexL, &countL );
            check( countL >= 0 && pos() - atL == countL, "readDigits count differs from the bytes consumed" );
            keep( kindI64, vL, uint64( vL ), 0 );
            break;
        }
        case opReadSign:
        {
            const int32 signL = inE.readSign();
            check( signL == 1 || signL == -1, "readSign gave neither +1 nor -1" );
            break;
        }
        case opReadExponent:
        {
            const int32 vL = inE.readExponent();
            keep( kindI32, vL, uint64( uint32( vL ) ), 0 );
            break;
        }
        case opReadUInt64Ascii:
        {
            const uint64 vL = inE.readUInt64Ascii();
            // There is no unsigned 64-bit kind, so the value travels as int64. The largest uint64
            // is written as -1 and has the same bits when cast back.
            keep( kindI64, int64( vL ), vL, 0 );
            break;
        }
        case opReadInt64Ascii:
        {
            const int64 vL = inE.readInt64Ascii();
            keep( kindI64, vL, uint64( vL ), 0 );
            break;
        }
        case opReadDoubleAscii:
            keepDouble( inE.readDoubleAscii() );
            break;
        case opPeekGet:
        {
            // Taken before get moves the stream. Past the end or on a closed stream there is no
            // consumed byte to put back, yet peek and get must still agree.
            const bool insideL = inside();
            const int64 atL = pos();
            const uint8 peekedL = inE.peek();
            const uint8 gotL = inE.get();
            check( peekedL == gotL, "peek and get disagree" );
            if( insideL )
            {
                inE.putBack( gotL );
                check( pos() == atL, "putBack did not undo get" );
            }
            break;
        }
        case opGet:
            lastByteE = inE.get();
            rawPut( lastByteE );
            break;
        case opPutBack:
            // The remembered byte can be stale after seeks or other reads, and the newline is
            // unrelated to the data, so putBack also meets bytes that differ from the one before
            // the position.
            inE.putBack( ( programE.next() & 1 ) != 0 ? lastByteE : uint8( '\n' ) );
            break;
        case opSeekg:
        {
            const int64 offsetL = programE.pick( offsetsS );
            const int32 typeL = int32( programE.next() % 4 );
            const int64 resultL = inE.seekg( offsetL, typeL );
            // Holds for the extreme offsets too: when seekg returns at all, the position must not
            // be negative.
            check( resultL == pos() && resultL >= 0, "seekg result is not the read position" );
            break;
        }
        case opReadRaw:
        {
            uint8 bufL[ 128 ];
            const int64 typeSizeL = programE.pick( typeSizesS );
            const uint8 countByteL = programE.next();
            // Byte 0xff stands for a negative count; the others give 0 to 16, which bufL can hold
            // at the largest type size.
            const int64 countL = countByteL == 0xff ? -1 : int64( countByteL % 17 );
            const int64 atL = pos();
            const int64 gotL = inE.readRaw( bufL, typeSizeL, countL );
            // The result counts bytes, not items. With count -1 and a nonzero type size the limit
            // is negative, so no return value passes and readRaw has to raise instead.
            check( gotL >= 0 && gotL <= typeSizeL * countL, "readRaw returned more than asked" );
            check( pos() == atL + gotL, "readRaw moved by other than its result" );
            rawBlock( bufL, gotL );
            break;
        }
        case opPeekBlock:
        {
            uint8 peekedL[ 32 ];
            uint8 readL[ 32 ];
            const uint8 countByteL = programE.next();
            // At most 32, the size of both buffers, or -1 for a negative request.
            const int64 countL = countByteL == 0xff ? -1 : int64( countByteL % 33 );
            const int64 atL = pos();
            const int64 peekCountL = inE._peek( peekedL, countL );
            check( pos() == atL, "block _peek moved the stream" );
            const int64 readCountL = inE.readBytes( readL, countL );
            // The counts are compared first, so memcmp runs only over a length that both calls
            // filled.
            check( peekCountL == readCountL && std::memcmp( peekedL, readL, size_t( readCountL ) ) == 0,
                   "block _peek and read disagree" );
            break;
        }
        case opReadBytes:
        {
            uint8 bufL[ 16 ];
            const int64 gotL = inE.readBytes( bufL, programE.next() % 17 );
            rawBlock( bufL, gotL );
            break;
        }
        case opSetIOType:
            inE.setIOType( programE.pick( modesS ) );
            break;
        case opClose:
            // Later operations meet a closed stream until opReopen comes up.
            inE.close();
            break;
        case opReopen:
            if( ( programE.next() & 3 ) == 0 )
                inE.open( nullptr, sizeE, openModeE ); // raises
            else
                inE.open( blockE, sizeE, openModeE );
            break;
        case opWriteWord:
            rawWord( wordE );
            break;
        case opPut:
            rawPut( programE.next() );
            break;
        case opIndent:
            // The two sinks and the counter must change together. In text, the tabs in valuesE
            // also make the read-back pass over leading white space.
            if( ( programE.next() & 1 ) != 0 )
            {
                valuesE.incIndent();
                rawE.incIndent();
                ++rawIndentE;
            }
            else
            {
                valuesE.decIndent();
                rawE.decIndent();
                --rawIndentE;
            }
            break;
        case opNewLine:
            // In binary, newLine still adds a newline byte, as the model for rawE shows. In
            // valuesE that byte would shift every following value, hence the text-only condition.
            if( valuesE.ascii() ) valuesE.newLine();
            rawE.newLine();
            expectPut( '\n' );
            break;
        case opWriteHex:
            valuesE.writeHex( lastU32E );
            if( valuesE.ascii() ) valuesE.write( " " );
            // Recorded as a plain uint32, so the ordinary typed read must understand the
            // hexadecimal form.
            recordsE.push_back( Record{ kindU32, lastU32E, 0 } );
            break;
        case opFixedWrite:
            // A fixed block of 32 bytes: esm_BoundsError once it is full.
            fixedE.write( wordE );
            fixedE.write( lastU32E );
            check( fixedE.size() <= int64( sizeof( fixedBlockE ) ), "fixed sink grew past its block" );
            break;
        case opJoin:
            // Verifying in mid-program also shows that the sinks accept further writes after
            // data() has been called on them.
            verify();
            break;
        // Unreachable because of the modulo above; it completes the switch over the enumerators.
        case opCount:
            break;
    }
}

// Six digits keep the relative error within 5e-6, below the 1e-5 allowed. For example 1234567
// comes back as 1234570: off by 3, with about 12 permitted. absA takes over near zero, where the
// relative part vanishes. A NaN on either side yields false.
bool roughlyEqual( double aA, double bA, double absA )
{
    return std::fabs( aA - bA ) <= 1e-5 * std::fmax( std::fabs( aA ), std::fabs( bA ) ) + absA;
}

// Compares the raw sink with the bytes it was given, then reads the
// round-trip sink back in its mode and compares every value. Reading back what
// the streams wrote must not raise.
void Driver::verify()
{
    // The error must be caught here: when called from opJoin, it would otherwise reach the entry
    // loop and count as bad input.
    try
    {
        verifySinks();
    }
    catch( const ert_Error& errorA )
    {
        fuzzExpectBadInput( errorA );
        std::fprintf( stderr, "%s\n", errorA.message() );
        fail( "reading back the written values raised" );
    }
}

// Builds a fresh reader and starts at record 0 on each call, leaving the records untouched, so it
// can run any number of times while the sinks grow.
void Driver::verifySinks()
{
    check( rawE.size() == int64( rawExpectedE.size() ), "raw sink size differs from the bytes written" );
    // Fetching the data may join the sink's pieces, which is why the size is compared both before
    // and after.
    const uint8* rawL = rawE.data();
    check( rawE.size() == int64( rawExpectedE.size() ), "joining changed the raw sink size" );
    check( rawExpectedE.empty() || std::memcmp( rawL, rawExpectedE.data(), rawExpectedE.size() ) == 0,
           "raw sink holds other bytes than written" );

    const int64 sizeL = valuesE.size();
    const uint8* dataL = valuesE.data();
    // Allocated at the exact size so that a memory checker can catch a read past the last written
    // byte.
    std::unique_ptr< uint8[] > copyL( new uint8[ size_t( sizeL ) ] );
    if( sizeL > 0 ) std::memcpy( copyL.get(), dataL, size_t( sizeL ) );
    esm_InMemStream backL( copyL.get(), sizeL, modeE );
    const bool textL = backL.ascii();
    // checkableE is SIZE_MAX unless a non-finite value was written in text, so normally all
    // records are compared.
    const size_t endL = std::min( checkableE, recordsE.size() );
    for( size_t iL = 0; iL < endL; ++iL )
    {
        const Record& recL = recordsE[ iL ];
        switch( recL.kind )
        {
            case kindU8:
            {
                uint8 vL;
                backL.read( vL );
                check( vL == recL.bits, "uint8 did not read back" );
                break;
            }
            case kindBool:
            {
                bool vL;
                backL.read( vL );
                check( vL == ( recL.bits != 0 ), "bool did not read back" );
                break;
            }
            case kindU16:
            {
                uint16 vL;
                backL.read( vL );
                check( vL == recL.bits, "uint16 did not read back" );
                break;
            }
            case kindI16:
            {
                int16 vL;
                backL.read( vL );
                check( uint16( vL ) == recL.bits, "int16 did not read back" );
                break;
            }
            case kindU32:
            {
                uint32 vL;
                backL.read( vL );
                check( vL == recL.bits, "uint32 did not read back" );
                break;
            }
            case kindI32:
            {
                int32 vL;
                backL.read( vL );
                check( uint32( vL ) == recL.bits, "int32 did not read back" );
                break;
            }
            case kindI64:
            {
                int64 vL;
                backL.read( vL );
                check( uint64( vL ) == recL.bits, "int64 did not read back" );
                break;
            }
            case kindFloat:
            {
                float vL;
                backL.read( vL );
                uint32 bitsL;
                std::memcpy( &bitsL, &vL, 4 );
                // Text keeps six digits.
                check( textL ? roughlyEqual( vL, recL.value, 1e-37 ) : bitsL == recL.bits, "float did not read back" );
                break;
            }
            case kindDouble:
            {
                double vL;
                backL.read( vL );
                uint64 bitsL;
                std::memcpy( &bitsL, &vL, 8 );
                check( textL ? roughlyEqual( vL, recL.value, 1e-300 ) : bitsL == recL.bits, "double did not read back" );
                break;
            }
        }
    }
    // If the loop stopped at a non-finite value, unread text remains and the end test would not
    // apply.
    if( endL == recordsE.size() )
    {
        // The separator written after the last value, and possibly newlines, are still unread in
        // text.
        if( textL ) backL.skipSpace();
        check( backL.eof(), "bytes left after reading every value back" );
    }
}

// Each opcode is followed by exactly as many arguments as its case in run consumes; one too many
// or too few would turn arguments into opcodes. opReadUntilPeek, 4, 2, for instance, means size 8
// with the white space delimiters. The last operation is complete, so the next pass starts on an
// opcode again.
const uint8 defaultProgramS[] = {
    opSkipSpaceAndComments, opLookAhead, 2, opAccept, 3, opReadI32, opReadFloat, opReadBool, opReadU8, opReadI8,
    opReadChar, opReadU16, opReadI16, opReadU32, opWriteHex, opReadI64, opReadDouble, opReadBoolAscii, opReadDigits,
    opReadSign, opReadExponent, opReadUInt64Ascii, opReadInt64Ascii, opReadDoubleAscii, opReadUntilPeek, 4, 2,
    opReadUntil, 4, 2, opWriteWord, opPeekGet, opGet, opPutBack, 1, opReadRaw, 3, 2, opPeekBlock, 5, opReadBytes, 3,
    opIndent, 1, opNewLine, opPut, 'a', opFixedWrite, opJoin, opSkip, 3, 4, opExpect, 4, opSeekg, 2, 0, opSetIOType,
    0, opClose, opGet, opReopen, 1, opSeekg, 9, 3 };

} // namespace

// Splits the input into mode, program and data, runs the fixed number of operations on one Driver
// and verifies the sinks at the end. Returning 0 means no invariant broke; a broken one aborts the
// process in fail.
extern "C" int LLVMFuzzerTestOneInput( const uint8_t* dataA, size_t sizeA )
{
    // Both header bytes are needed, and the subtraction of 2 below would wrap around without them.
    if( sizeA < 2 ) return 0;
    const esm_IOType modeL = modesS[ dataA[ 0 ] % 5 ];
    size_t programSizeL = dataA[ 1 ];
    // An input of 10 bytes that claims a program of 200 gets one of 8, which leaves the stream an
    // empty block.
    if( programSizeL > sizeA - 2 ) programSizeL = sizeA - 2;
    const uint8* programBytesL = dataA + 2;
    Program programL( programBytesL, int32( programSizeL ) );
    // Replaced before the Driver binds its reference, so opcodes and arguments come from the same
    // program.
    if( programL.empty() ) programL = Program( defaultProgramS, int32( sizeof( defaultProgramS ) ) );

    // An exact-size copy, so that any read outside the block is caught.
    const size_t blockSizeL = sizeA - 2 - programSizeL;
    std::unique_ptr< uint8[] > blockL( new uint8[ blockSizeL ] );
    // The guard skips a pointless copy of zero bytes; the empty block still has a non-null address
    // from new.
    if( blockSizeL > 0 ) std::memcpy( blockL.get(), dataA + 2 + programSizeL, blockSizeL );

    try
    {
        // Inside the outer try because the constructor already opens the stream, which may raise
        // before any operation has run.
        Driver driverL( blockL.get(), int64( blockSizeL ), modeL, programL );
        for( int32 iL = 0; iL < opBudget; ++iL )
        {
            try
            {
                driverL.run( programL.next() );
            }
            catch( const ert_Error& errorL )
            {
                // Bad input: the stream must stay usable for what follows.
                fuzzExpectBadInput( errorL );
            }
        }
        // Covers whatever was written since the last opJoin, and all of it if the program has
        // none.
        driverL.verify();
    }
    catch( const ert_Error& errorL )
    {
        fuzzExpectBadInput( errorL );
    }
    return 0;
}
