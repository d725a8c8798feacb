#include "Basic/InStream.h"

#include <cfloat>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Basic/Error.h"
#include "Basic/StreamError.h"

static_assert( __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "binary stream values are little-endian" );

namespace
{

// The classes of bytes that the token rules test, one table lookup each.
enum ByteClass : uint8
{
    SPACE = 1, // blank, TAB, LF, CR
    DIGIT = 2, // 0 to 9
};

struct ByteClasses
{
    uint8 classE[ 256 ] = {};
    constexpr ByteClasses()
    {
        classE[ uint8( ' ' ) ] = classE[ uint8( '\t' ) ] = classE[ uint8( '\n' ) ] = classE[ uint8( '\r' ) ] = SPACE;
        for( int32 cL = '0'; cL <= '9'; ++cL ) classE[ cL ] = DIGIT;
    }
};
constexpr ByteClasses byteClassesS;

bool isSpace( uint8 byteA )
{
    return ( byteClassesS.classE[ byteA ] & SPACE ) != 0;
}

bool isDigit( uint8 byteA )
{
    return ( byteClassesS.classE[ byteA ] & DIGIT ) != 0;
}

// The bytes of a set given as a string (null: none), for loops that test
// each byte against it; NUL is in no set.
class ByteSet
{
public:
    explicit ByteSet( const char* setA )
    {
        if( setA == nullptr ) return;
        for( const char* cL = setA; *cL != 0; ++cL ) wordsE[ uint8( *cL ) >> 6 ] |= uint64( 1 ) << ( uint8( *cL ) & 63 );
    }
    bool has( int32 byteA ) const
    {
        return byteA > 0 && byteA < 256 && ( wordsE[ byteA >> 6 ] >> ( byteA & 63 ) & 1 ) != 0;
    }

private:
    uint64 wordsE[ 4 ] = {};
};

int32 hexDigit( int32 byteA )
{
    if( byteA >= '0' && byteA <= '9' ) return byteA - '0';
    if( byteA >= 'a' && byteA <= 'f' ) return byteA - 'a' + 10;
    if( byteA >= 'A' && byteA <= 'F' ) return byteA - 'A' + 10;
    return -1;
}

// Out-of-range doubles become infinities explicitly (the plain conversion is
// undefined for them). Values below half a unit beyond FLT_MAX still round
// to FLT_MAX, as "3.4028235e38" must.
float toFloat( double valueA )
{
    static const double limitS = double( FLT_MAX ) + std::ldexp( 1.0, FLT_MAX_EXP - FLT_MANT_DIG - 1 );
    if( valueA >= limitS ) return HUGE_VALF;
    if( valueA <= -limitS ) return -HUGE_VALF;
    return float( valueA );
}

// The powers that scale decimal digits: exactly the platform's
// std::pow( 10.0, e ) and std::pow( 0.1, n ), taken once into tables, so
// that every number converts as it always did without a call of pow each.
class DecimalPowers
{
public:
    static constexpr int32 RANGE = 400;

    DecimalPowers()
    {
        for( int32 eL = -RANGE; eL <= RANGE; ++eL ) tenE[ eL + RANGE ] = std::pow( 10.0, double( eL ) );
        for( int32 nL = 0; nL <= RANGE; ++nL ) tenthE[ nL ] = std::pow( 0.1, double( nL ) );
    }
    // std::pow( 10.0, double( eA ) ).
    double ten( int64 eA ) const
    {
        return eA >= -RANGE && eA <= RANGE ? tenE[ eA + RANGE ] : std::pow( 10.0, double( eA ) );
    }
    // std::pow( 0.1, double( nA ) ).
    double tenth( int64 nA ) const
    {
        return nA >= 0 && nA <= RANGE ? tenthE[ nA ] : std::pow( 0.1, double( nA ) );
    }

private:
    double tenE[ 2 * RANGE + 1 ];
    double tenthE[ RANGE + 1 ];
};

const DecimalPowers& decimalPowers()
{
    static const DecimalPowers powersS;
    return powersS;
}

} // namespace

// The result of reading a run of digits.
struct esm_InStream::Digits
{
    uint64 value = 0;    // wrapping accumulation, as the integer readers use it
    bool hex = false;
    int64 count = 0;     // bytes consumed ("0x" included)
    uint64 lead = 0;     // the first 19 significant decimal digits, exact
    int32 leadCount = 0; // how many digits lead holds
    int64 dropped = 0;   // significant digits behind those of lead
    bool wrapped = false; // value lost digits beyond 64 bits
};

namespace
{

constexpr int32 exactDigits = 19; // every 19-digit decimal fits uint64

// Adds one decimal digit to a run as the byte-by-byte reader does.
template< class Digits >
void addDecimal( Digits& dA, uint64 digA )
{
    if( dA.value > ( UINT64_MAX - digA ) / 10 ) dA.wrapped = true;
    dA.value = dA.value * 10 + digA;
    // Leading zeros are no significant digits.
    if( dA.leadCount > 0 || digA != 0 )
    {
        if( dA.leadCount < exactDigits )
        {
            dA.lead = dA.lead * 10 + digA;
            ++dA.leadCount;
        }
        else
        {
            ++dA.dropped;
        }
    }
}

template< class Digits >
void addHex( Digits& dA, int32 digA )
{
    if( dA.value > ( UINT64_MAX - uint64( digA ) ) / 16 ) dA.wrapped = true;
    dA.value = dA.value * 16 + uint64( digA );
}

// The run of digits at pA when it ends before endA: its end, or null when
// the bytes up to endA do not tell where it ends.
template< class Digits >
const uint8* scanDigits( const uint8* pA, const uint8* endA, Digits& dA )
{
    const uint8* const startL = pA;
    if( pA >= endA ) return nullptr;
    if( *pA == '0' )
    {
        if( endA - pA < 2 ) return nullptr;
        if( pA[ 1 ] == 'x' || pA[ 1 ] == 'X' )
        {
            dA.hex = true;
            for( pA += 2;; ++pA )
            {
                if( pA == endA ) return nullptr;
                const int32 digL = hexDigit( *pA );
                if( digL < 0 ) break;
                addHex( dA, digL );
            }
            dA.count = pA - startL;
            return pA;
        }
    }
    // One pass while the significant digits are exact: nothing wraps then.
    while( pA < endA && *pA == '0' ) ++pA;
    const uint8* const significantL = pA;
    const uint8* const exactEndL = endA - significantL > exactDigits ? significantL + exactDigits : endA;
    uint64 valueL = 0;
    for( ; pA < exactEndL; ++pA )
    {
        const uint32 digL = uint32( *pA ) - uint32( '0' );
        if( digL > 9 ) break;
        valueL = valueL * 10 + digL;
    }
    if( pA == endA ) return nullptr;
    if( isDigit( *pA ) )
    {
        // More significant digits than are exact: digit by digit.
        while( pA < endA && isDigit( *pA ) ) ++pA;
        if( pA == endA ) return nullptr;
        for( const uint8* qL = startL; qL < pA; ++qL ) addDecimal( dA, uint64( *qL - '0' ) );
    }
    else
    {
        dA.value = dA.lead = valueL;
        dA.leadCount = int32( pA - significantL );
    }
    dA.count = pA - startL;
    return pA;
}

} // namespace

void esm_InStream::readDigitRun( Digits& dA )
{
    dA = Digits();
    if( const uint8* endL = scanDigits( viewPosE, viewEndE, dA ) )
    {
        viewPosE = endL;
        return;
    }
    dA = Digits();
    readDigitRunThrough( dA );
}

void esm_InStream::readDigitRunThrough( Digits& dL )
{
    int32 cL = getOrEnd();
    if( cL >= 0 ) ++dL.count;
    if( cL == '0' )
    {
        const uint8 pL = peek();
        if( pL == 'x' || pL == 'X' )
        {
            dL.hex = true;
            get();
            ++dL.count;
            cL = getOrEnd();
            if( cL >= 0 ) ++dL.count;
        }
    }
    if( dL.hex )
    {
        for( int32 dig = hexDigit( cL ); dig >= 0; dig = hexDigit( cL ) )
        {
            addHex( dL, dig );
            cL = getOrEnd();
            if( cL >= 0 ) ++dL.count;
        }
    }
    else
    {
        while( cL >= '0' && cL <= '9' )
        {
            addDecimal( dL, uint64( cL - '0' ) );
            cL = getOrEnd();
            if( cL >= 0 ) ++dL.count;
        }
    }
    // Only a byte that was really consumed goes back.
    if( cL >= 0 )
    {
        putBack( uint8( cL ) );
        --dL.count;
    }
}

// ---------------------------------------------------------------- source defaults

int64 esm_InStream::_read( void* bufA, int64 sizeA )
{
    if( sizeA < 0 )
        throw ert_RangeError( "%s:\nnegative size %lli", "int64 esm_InStream::_read( void* bufA, int64 sizeA )", sizeA );
    uint8* dstL = static_cast< uint8* >( bufA );
    int64 iL = 0;
    for( ; iL < sizeA; ++iL )
    {
        const int32 cL = getOrEnd();
        if( cL < 0 ) break;
        dstL[ iL ] = uint8( cL );
    }
    return iL;
}

int64 esm_InStream::_peek( void*, int64 )
{
    throw ert_NotImplementedError( "int64 esm_InStream::_peek( void*, int64 ): function is not implemented" );
}

esm_InStream& esm_InStream::operator=( const esm_InStream& streamA )
{
    ioTypeE = streamA.ioTypeE;
    legacyBinaryE = streamA.legacyBinaryE;
    lineCountE = streamA.lineCountE;
    return *this;
}

const char* esm_InStream::fileName() const
{
    return nullptr;
}

const char* esm_InStream::directory() const
{
    return nullptr;
}

int32 esm_InStream::handle() const
{
    return 0;
}

int64 esm_InStream::bytesLeft()
{
    return -1;
}

// ---------------------------------------------------------------- basic access

uint8 esm_InStream::getThrough()
{
    const uint8 byteL = _get();
    if( byteL == 10 ) ++lineCountE;
    return byteL;
}

int64 esm_InStream::readRaw( void* bufA, int64 typeSizeA, int64 countA )
{
    if( typeSizeA < 0 || countA < 0 || ( typeSizeA > 0 && countA > INT64_MAX / typeSizeA ) )
        throw ert_RangeError( "%s:\ninvalid block of %lli units of %lli bytes",
                              "int64 esm_InStream::readRaw( void* bufA, int64 typeSizeA, int64 countA )", countA, typeSizeA );
    const int64 sizeL = typeSizeA * countA;
    // The view's bytes are the next ones: a block it holds is copied from it.
    if( sizeL > 0 && viewEndE - viewPosE >= sizeL )
    {
        std::memcpy( bufA, viewPosE, size_t( sizeL ) );
        viewPosE += sizeL;
        return sizeL;
    }
    return _read( bufA, sizeL );
}

int64 esm_InStream::peekRaw( void* bufA, int64 typeSizeA, int64 countA )
{
    if( typeSizeA < 0 || countA < 0 || ( typeSizeA > 0 && countA > INT64_MAX / typeSizeA ) )
        throw ert_RangeError( "%s:\ninvalid block of %lli units of %lli bytes",
                              "int64 esm_InStream::peekRaw( void* bufA, int64 typeSizeA, int64 countA )", countA, typeSizeA );
    return _peek( bufA, typeSizeA * countA );
}

void esm_InStream::setIOType( esm_IOType ioTypeA )
{
    if( ioTypeA == esm_IO_AUTO ) ioTypeA = detectIOType();
    ioTypeE = ioTypeA;
    lineCountE = 0;
    forgetPeekedHeader();
}

esm_IOType esm_InStream::detectIOType()
{
    legacyBinaryE = 0;
    const char* nameL = fileName();
    if( nameL != nullptr )
    {
        const char* dotL = std::strrchr( nameL, '.' );
        esm_IOType extTypeL = esm_IO_ASCII;
        if( esm_ioTypeFromExtension( dotL != nullptr ? dotL + 1 : "", extTypeL ) ) return extTypeL;
    }
    if( eof() ) return esm_IO_ASCII;

    // Every byte looked at goes back, so the stream stays at its start.
    uint8 seenL[ 8 ];
    int32 countL = 0;
    auto nextL = [ & ]() -> int32 {
        const int32 cL = getOrEnd();
        if( cL >= 0 ) seenL[ countL++ ] = uint8( cL );
        return cL;
    };
    auto matchL = [ & ]( const char* bytesA, int32 nA ) {
        for( int32 iL = 0; iL < nA; ++iL )
            if( nextL() != uint8( bytesA[ iL ] ) ) return false;
        return true;
    };

    esm_IOType resultL = esm_IO_ASCII;
    const int32 firstL = nextL();
    switch( firstL )
    {
        case 0:
        {
            // The binary class header: 0, then the writing mode.
            const int32 modeL = nextL();
            resultL = ( modeL >= esm_IO_BINARY && modeL <= esm_IO_BINARY_3 ) ? esm_IOType( modeL ) : esm_IO_BINARY;
            break;
        }
        case 1:
        case 2:
        case 3:
            resultL = esm_IOType( firstL + 2 );
            legacyBinaryE = 1;
            break;
        case 'I':
            if( matchL( "I*\0", 3 ) ) resultL = esm_IO_TIFF;
            break;
        case 'M':
            if( matchL( "M\0*", 3 ) ) resultL = esm_IO_TIFF;
            break;
        case 'B':
            if( nextL() == 'M' )
            {
                // Byte 6 of the file, the low byte of the first reserved field,
                // counts only when all five bytes up to it are there.
                int32 lastL = -1;
                int32 iL = 0;
                for( ; iL < 5; ++iL )
                    if( ( lastL = nextL() ) < 0 ) break;
                if( iL == 5 && lastL == 0 ) resultL = esm_IO_BMP;
            }
            break;
        default:
            break;
    }
    while( countL > 0 ) putBack( seenL[ --countL ] );
    return resultL;
}

// ---------------------------------------------------------------- tokens

esm_InStream& esm_InStream::skip( const char* whiteA, const char* commentA )
{
    const ByteSet whiteL( whiteA );
    const ByteSet commentL( commentA );
    for( ;; )
    {
        const int32 cL = getOrEnd();
        if( cL < 0 ) break;
        if( commentL.has( cL ) )
        {
            // The comment runs to its line feed, which goes back to be skipped
            // as white space.
            for( ;; )
            {
                const int32 dL = getOrEnd();
                if( dL < 0 ) break;
                if( dL == '\n' )
                {
                    putBack( '\n' );
                    break;
                }
            }
            continue;
        }
        if( whiteL.has( cL ) ) continue;
        putBack( uint8( cL ) );
        break;
    }
    return *this;
}

bool esm_InStream::skipInView( bool commentsA )
{
    const uint8* pL = viewPosE;
    const uint8* const endL = viewEndE;
    int32 linesL = 0;
    bool foundL = false;
    while( pL < endL )
    {
        const uint8 cL = *pL;
        if( isSpace( cL ) )
        {
            linesL += cL == '\n';
            ++pL;
            continue;
        }
        if( commentsA && cL == '#' )
        {
            // To the line feed, which the loop then skips as white space.
            const void* lineEndL = std::memchr( pL, '\n', size_t( endL - pL ) );
            if( lineEndL == nullptr ) break;
            pL = static_cast< const uint8* >( lineEndL );
            continue;
        }
        foundL = true;
        break;
    }
    viewPosE = pL;
    lineCountE += linesL;
    return foundL;
}

esm_InStream& esm_InStream::skipSpace()
{
    if( !skipInView( false ) ) skip( " \t\n\r", nullptr );
    return *this;
}

esm_InStream& esm_InStream::skipBlanks()
{
    return skip( " \t", nullptr );
}

esm_InStream& esm_InStream::skipSpaceAndComments()
{
    if( !skipInView( true ) ) skip( " \t\n\r", "#" );
    return *this;
}

bool esm_InStream::accept( const char* keywordA )
{
    if( keywordA == nullptr ) return true;
    skipSpaceAndComments();
    // Compared in place: a keyword that is not there leaves every byte. Only
    // a keyword that runs beyond the view goes byte by byte.
    const uint8* pL = viewPosE;
    const char* kL = keywordA;
    while( *kL != 0 && pL < viewEndE && *pL == uint8( *kL ) )
    {
        ++pL;
        ++kL;
    }
    if( *kL == 0 )
    {
        for( const char* cL = keywordA; cL < kL; ++cL ) lineCountE += *cL == '\n';
        viewPosE = pL;
        return true;
    }
    if( pL < viewEndE ) return false;
    const int32 lengthL = int32( std::strlen( keywordA ) );
    for( int32 iL = 0; iL < lengthL; ++iL )
    {
        const int32 cL = getOrEnd();
        if( cL != uint8( keywordA[ iL ] ) )
        {
            if( cL >= 0 ) putBack( uint8( cL ) );
            for( int32 jL = iL - 1; jL >= 0; --jL ) putBack( uint8( keywordA[ jL ] ) );
            return false;
        }
    }
    return true;
}

bool esm_InStream::lookAhead( const char* keywordA )
{
    if( keywordA == nullptr ) return true;
    skipSpaceAndComments();
    const int32 lengthL = int32( std::strlen( keywordA ) );
    if( viewPosE != nullptr && viewEndE - viewPosE >= lengthL )
        return std::memcmp( viewPosE, keywordA, size_t( lengthL ) ) == 0;
    if( !accept( keywordA ) ) return false;
    for( int32 iL = lengthL - 1; iL >= 0; --iL ) putBack( uint8( keywordA[ iL ] ) );
    return true;
}

void esm_InStream::expect( const char* keywordA )
{
    if( accept( keywordA ) ) return;
    char restL[ 64 ];
    int32 nL = 0;
    while( nL < 63 && !eof() )
    {
        const uint8 pL = peek();
        if( pL == '\r' || pL == '\n' ) break;
        restL[ nL++ ] = char( get() );
    }
    restL[ nL ] = 0;
    parseError( "reading  '%s'\nexpected '%s'", restL, keywordA );
}

namespace
{

// The length of the word at pA in the view: up to a delimiter or a NUL, at
// most maxA bytes; -1 when the view ends before the word does.
int64 wordInView( const uint8* pA, const uint8* endA, int64 maxA, const ByteSet& delimitersA )
{
    if( pA == nullptr ) return -1;
    const int64 roomL = endA - pA < maxA ? endA - pA : maxA;
    int64 nL = 0;
    while( nL < roomL && pA[ nL ] != 0 && !delimitersA.has( pA[ nL ] ) ) ++nL;
    return nL < maxA && nL == endA - pA ? -1 : nL;
}

} // namespace

void esm_InStream::readUntil( char* bufA, uint32 sizeA, const char* delimitersA )
{
    if( sizeA == 0 ) return;
    const ByteSet delimitersL( delimitersA );
    const int64 wordL = wordInView( viewPosE, viewEndE, int64( sizeA ) - 1, delimitersL );
    if( wordL >= 0 )
    {
        if( wordL > 0 ) std::memcpy( bufA, viewPosE, size_t( wordL ) );
        bufA[ wordL ] = 0;
        // A NUL that ends the word is consumed with it.
        const int64 consumedL = wordL < int64( sizeA ) - 1 && viewPosE[ wordL ] == 0 ? wordL + 1 : wordL;
        for( int64 iL = 0; iL < wordL; ++iL ) lineCountE += viewPosE[ iL ] == '\n';
        viewPosE += consumedL;
        return;
    }
    uint32 nL = 0;
    while( nL + 1 < sizeA )
    {
        const int32 cL = getOrEnd();
        if( cL <= 0 ) break; // the end, or a NUL that ends the word anyway
        if( delimitersL.has( cL ) )
        {
            putBack( uint8( cL ) );
            break;
        }
        bufA[ nL++ ] = char( cL );
    }
    bufA[ nL ] = 0;
}

void esm_InStream::readUntilPeek( char* bufA, uint32 sizeA, const char* delimitersA )
{
    if( sizeA == 0 ) return;
    const ByteSet delimitersL( delimitersA );
    const int64 wordL = wordInView( viewPosE, viewEndE, int64( sizeA ) - 1, delimitersL );
    if( wordL >= 0 )
    {
        if( wordL > 0 ) std::memcpy( bufA, viewPosE, size_t( wordL ) );
        bufA[ wordL ] = 0;
        return;
    }
    uint32 nL = 0;
    bool nulL = false;
    while( nL + 1 < sizeA )
    {
        const int32 cL = getOrEnd();
        if( cL < 0 ) break;
        if( cL == 0 )
        {
            nulL = true; // consumed: it goes back with the word
            break;
        }
        if( delimitersL.has( cL ) )
        {
            putBack( uint8( cL ) );
            break;
        }
        bufA[ nL++ ] = char( cL );
    }
    bufA[ nL ] = 0;
    if( nulL ) putBack( 0 );
    for( uint32 iL = nL; iL > 0; --iL ) putBack( uint8( bufA[ iL - 1 ] ) );
}

void esm_InStream::parseError( const char* formatA, ... )
{
    char detailL[ 1024 ];
    va_list argsL;
    va_start( argsL, formatA );
    if( std::vsnprintf( detailL, sizeof( detailL ), formatA, argsL ) < 0 ) std::snprintf( detailL, sizeof( detailL ), "?" );
    va_end( argsL );
    const char* titleL = "esm_InStream parse error";
    const char* nameL = fileName();
    if( ascii() )
    {
        if( nameL != nullptr ) throw ert_Error( "%s in file '%s', line %i:\n%s\n", titleL, nameL, lineCountE + 1, detailL );
        throw ert_Error( "%s in line %i:\n%s\n", titleL, lineCountE + 1, detailL );
    }
    if( nameL != nullptr ) throw ert_Error( "%s in file '%s':\n%s\n", titleL, nameL, detailL );
    throw ert_Error( "%s:\n%s\n", titleL, detailL );
}

// ---------------------------------------------------------------- numbers

int64 esm_InStream::readDigits( bool* hexA, int64* countA )
{
    Digits dL;
    readDigitRun( dL );
    if( hexA != nullptr ) *hexA = dL.hex;
    if( countA != nullptr ) *countA = dL.count;
    return int64( dL.value );
}

int32 esm_InStream::readSign()
{
    skipSpaceAndComments();
    if( atEnd() ) return 1;
    const uint8 cL = peek();
    if( cL == '+' )
    {
        get();
        return 1;
    }
    if( cL == '-' )
    {
        get();
        return -1;
    }
    return 1;
}

int32 esm_InStream::readExponent()
{
    if( atEnd() ) return 0;
    const uint8 cL = peek();
    if( cL != 'e' && cL != 'E' ) return 0;
    get();
    const int32 signL = readSign();
    const uint64 digitsL = uint64( readDigits() );
    // Exponents beyond the int32 range saturate.
    const uint64 limitL = signL < 0 ? uint64( INT32_MAX ) + 1 : uint64( INT32_MAX );
    const uint64 magL = digitsL > limitL ? limitL : digitsL;
    return signL < 0 ? int32( -int64( magL ) ) : int32( magL );
}

uint64 esm_InStream::scaleByExponent( uint64 mantissaA, int32 exponentA )
{
    // Once the value is 0 it stays 0, and 64 factors of 10 hold 2^64: the
    // wrapped product is 0 from there on.
    if( exponentA >= 64 ) return 0;
    for( int32 iL = 0; iL < exponentA && mantissaA != 0; ++iL ) mantissaA *= 10;
    return mantissaA;
}

uint64 esm_InStream::readUInt64Ascii()
{
    if( readSign() < 0 ) return 0;
    const uint64 mantissaL = uint64( readDigits() );
    const int32 exponentL = readExponent();
    if( exponentL < 0 ) return 0;
    return scaleByExponent( mantissaL, exponentL );
}

int64 esm_InStream::readInt64Ascii()
{
    return readInt64Ascii( nullptr );
}

int64 esm_InStream::readInt64Ascii( bool* exactA )
{
    if( viewPosE != nullptr )
    {
        int64 valueL = 0;
        if( readInt64InView( valueL, exactA ) ) return valueL;
    }
    const int32 signL = readSign();
    Digits digitsL;
    readDigitRun( digitsL );
    const int32 exponentL = readExponent();
    return scaledInt64( signL, digitsL, exponentL, exactA );
}

int64 esm_InStream::scaledInt64( int32 signA, const Digits& digitsA, int32 exponentA, bool* exactA )
{
    const uint64 mantissaL = digitsA.value;
    bool exactL = !digitsA.wrapped;
    uint64 valueL = 0;
    if( exponentA >= 0 )
    {
        valueL = scaleByExponent( mantissaL, exponentA );
        // The scaled value is exact while no factor of 10 overflowed.
        uint64 checkL = mantissaL;
        for( int32 iL = 0; iL < exponentA && checkL != 0 && exactL; ++iL )
        {
            if( checkL > UINT64_MAX / 10 ) exactL = false;
            checkL *= 10;
        }
        const uint64 limitL = signA < 0 ? uint64( INT64_MAX ) + 1 : uint64( INT64_MAX );
        if( valueL > limitL ) exactL = false;
    }
    if( exactA != nullptr ) *exactA = exactL;
    return int64( signA < 0 ? uint64( 0 ) - valueL : valueL );
}

const uint8* esm_InStream::scanExponent( const uint8* pA, const uint8* endA, int32& exponentA )
{
    // As readExponent, for an exponent mark followed by a sign or a digit.
    exponentA = 0;
    if( *pA != 'e' && *pA != 'E' ) return pA;
    ++pA;
    if( pA == endA ) return nullptr;
    bool negativeL = false;
    if( *pA == '+' || *pA == '-' )
    {
        negativeL = *pA == '-';
        ++pA;
    }
    else if( !isDigit( *pA ) )
    {
        return nullptr;
    }
    Digits expL;
    pA = scanDigits( pA, endA, expL );
    if( pA == nullptr ) return nullptr;
    // Exponents beyond the int32 range saturate.
    const uint64 limitL = negativeL ? uint64( INT32_MAX ) + 1 : uint64( INT32_MAX );
    const uint64 magL = expL.value > limitL ? limitL : expL.value;
    exponentA = negativeL ? int32( -int64( magL ) ) : int32( magL );
    return pA;
}

const uint8* esm_InStream::scanSignedDigits( int32& signA, Digits& digitsA )
{
    // As readSign and readDigitRun: white space and comments, a sign, digits.
    if( !skipInView( true ) ) return nullptr;
    const uint8* pL = viewPosE;
    signA = 1;
    if( *pL == '+' || *pL == '-' )
    {
        if( *pL == '-' ) signA = -1;
        ++pL;
    }
    return scanDigits( pL, viewEndE, digitsA );
}

bool esm_InStream::readInt64InView( int64& valueA, bool* exactA )
{
    int32 signL = 1;
    Digits digitsL;
    const uint8* pL = scanSignedDigits( signL, digitsL );
    if( pL == nullptr ) return false;
    const uint8* const endL = viewEndE;
    int32 exponentL = 0;
    pL = scanExponent( pL, endL, exponentL );
    if( pL == nullptr ) return false;
    viewPosE = pL;
    valueA = scaledInt64( signL, digitsL, exponentL, exactA );
    return true;
}

bool esm_InStream::readDoubleInView( double& valueA )
{
    // What readDoubleAscii does through the stream, on the view's bytes: the
    // same steps, committed only when the view held the whole number and no
    // rarer form (hexadecimal, blanks after the exponent mark) was in it.
    int32 signL = 1;
    Digits intL;
    const uint8* pL = scanSignedDigits( signL, intL );
    if( pL == nullptr || intL.hex ) return false;
    const uint8* const endL = viewEndE;
    const DecimalPowers& powersL = decimalPowers();
    double valueL = intL.dropped > 0 ? double( intL.lead ) * powersL.ten( intL.dropped ) : double( intL.value );
    if( *pL == '.' )
    {
        Digits fracL;
        pL = scanDigits( pL + 1, endL, fracL );
        if( pL == nullptr ) return false;
        if( fracL.dropped > 0 && !fracL.hex )
            valueL = valueL + double( fracL.lead ) * powersL.tenth( fracL.count - fracL.dropped );
        else
            valueL = valueL + double( fracL.value ) * powersL.tenth( fracL.count );
    }
    int32 exponentL = 0;
    pL = scanExponent( pL, endL, exponentL );
    if( pL == nullptr ) return false;
    valueL = valueL * double( signL );
    // 0 stays 0 whatever the exponent (0 * inf would be NaN).
    if( exponentL != 0 && valueL != 0.0 ) valueL = valueL * powersL.ten( exponentL );
    viewPosE = pL;
    valueA = valueL;
    return true;
}

double esm_InStream::readDoubleAscii()
{
    if( viewPosE != nullptr )
    {
        double valueL = 0.0;
        if( readDoubleInView( valueL ) ) return valueL;
    }
    const DecimalPowers& powersL = decimalPowers();
    const int32 signL = readSign();
    Digits intL;
    readDigitRun( intL );
    if( intL.hex ) return double( signL ) * double( intL.value );
    // Up to 19 significant digits the wrapping value is exact; beyond, the
    // first 19 of them are scaled by the digits dropped.
    double valueL = intL.dropped > 0 ? double( intL.lead ) * powersL.ten( intL.dropped ) : double( intL.value );
    if( !atEnd() && peek() == '.' )
    {
        get();
        Digits fracL;
        readDigitRun( fracL );
        if( fracL.dropped > 0 && !fracL.hex )
            valueL = valueL + double( fracL.lead ) * powersL.tenth( fracL.count - fracL.dropped );
        else
            valueL = valueL + double( fracL.value ) * powersL.tenth( fracL.count );
    }
    const int32 exponentL = readExponent();
    valueL = valueL * double( signL );
    // 0 stays 0 whatever the exponent (0 * inf would be NaN).
    if( exponentL != 0 && valueL != 0.0 ) valueL = valueL * powersL.ten( exponentL );
    return valueL;
}

esm_InStream& esm_InStream::readBoolAscii( bool& boolA )
{
    skipSpaceAndComments();
    const uint8 cL = atEnd() ? 0 : peek();
    const char* wordL = nullptr;
    switch( cL )
    {
        case '0':
        case '1':
            get();
            boolA = cL == '1';
            return *this;
        case 'F': wordL = "FALSE"; break;
        case 'T': wordL = "TRUE"; break;
        case 'f': wordL = "false"; break;
        case 't': wordL = "true"; break;
        default: break;
    }
    if( wordL == nullptr || !accept( wordL ) )
        throw esm_Error( "bool esm_InStream::readBoolAscii( bool& boolA ): could not read boolean from stream" );
    boolA = cL == 'T' || cL == 't';
    return *this;
}

// ---------------------------------------------------------------- typed reads

void esm_InStream::readBinary( void* bufA, int32 sizeA, const char* whatA )
{
    if( viewEndE - viewPosE >= sizeA )
    {
        std::memcpy( bufA, viewPosE, size_t( sizeA ) );
        viewPosE += sizeA;
        return;
    }
    if( _read( bufA, sizeA ) < sizeA ) parseError( "%s", whatA );
}

void esm_InStream::read( uint8& uint8A )
{
    uint8A = ascii() ? uint8( readUInt64Ascii() ) : get();
}

void esm_InStream::read( int8& int8A )
{
    int8A = ascii() ? int8( uint8( uint64( readInt64Ascii() ) ) ) : int8( get() );
}

void esm_InStream::read( char& charA )
{
    charA = char( get() );
}

void esm_InStream::read( bool& boolA )
{
    if( ascii() )
        readBoolAscii( boolA );
    else
        boolA = get() != 0;
}

void esm_InStream::readValue( uint16& uint16A )
{
    if( ascii() )
        uint16A = uint16( readUInt64Ascii() );
    else
        readBinary( &uint16A, 2, "void esm_InStream::read( uint16& uint16A ): could not read binary value" );
}

void esm_InStream::readValue( int16& int16A )
{
    if( ascii() )
        int16A = int16( uint16( uint64( readInt64Ascii() ) ) );
    else
        readBinary( &int16A, 2, "void esm_InStream::read( int16& int16A ): could not read binary value" );
}

void esm_InStream::readValue( uint32& uint32A )
{
    if( ascii() )
        uint32A = uint32( readUInt64Ascii() );
    else
        readBinary( &uint32A, 4, "void esm_InStream::read( uint32& uint32A ): could not read binary value" );
}

void esm_InStream::readValue( int32& int32A )
{
    if( ascii() )
        int32A = int32( uint32( uint64( readInt64Ascii() ) ) );
    else
        readBinary( &int32A, 4, "void esm_InStream::read( int32& int32A ): could not read binary value" );
}

void esm_InStream::readValue( int64& int64A )
{
    if( ascii() )
        int64A = readInt64Ascii();
    else
        readBinary( &int64A, 8, "void esm_InStream::read( int64& int64A ): could not read binary value" );
}

void esm_InStream::readValue( float& floatA )
{
    if( ascii() )
        floatA = toFloat( readDoubleAscii() );
    else
        readBinary( &floatA, 4, "void esm_InStream::read( float& floatA ): could not read binary value" );
}

void esm_InStream::readValue( double& doubleA )
{
    if( ascii() )
        doubleA = readDoubleAscii();
    else
        readBinary( &doubleA, 8, "void esm_InStream::read( double& doubleA ): could not read binary value" );
}
