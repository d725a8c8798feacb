/*
 * Keeps 8-bit text in an array block together with its length, and ends it with a NUL after each
 * change of length. Replacing text goes through assign, which measures its source with strlen;
 * extending it goes through appendChars, which takes an explicit count and reserves room before it
 * copies. The block can be larger than the text needs, so cutting moves only the length and the
 * terminator, and later appends use the spare bytes first. Formatting, substrings and path
 * normalisation build on these steps.
 */
#include "Basic/String.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Basic/Error.h"
#include "Basic/FStream.h"
#include "Basic/Path.h"

namespace
{

int32 textLength( const char* textA )
{
    return textA != nullptr ? int32( std::strlen( textA ) ) : 0;
}

} // namespace

ert_TmplString< char >::ert_TmplString()
{
    assign( nullptr );
}

ert_TmplString< char >::ert_TmplString( const char* textA )
{
    assign( textA );
}

ert_TmplString< char >::ert_TmplString( const ert_TmplString& stringA ) : ert_RefCounter(), ert_TmplArr< char >()
{
    assign( stringA.cStr() );
}

ert_TmplString< char >::~ert_TmplString() = default;

ert_TmplString< char >& ert_TmplString< char >::operator=( const ert_TmplString& stringA )
{
    if( this != &stringA ) assign( stringA.cStr() );
    return *this;
}

ert_TmplString< char >& ert_TmplString< char >::assign( const char* textA )
{
    // Measured before the block is resized, because textA may point into it. Null and "" both give
    // 0 and take the second path, which leaves a single NUL.
    const int32 lengthL = textLength( textA );
    if( lengthL > 0 && textA >= data() && textA < data() + ert_TmplArr< char >::size() )
    {
        // A tail of the own block: the resize below keeps the block.
        std::memmove( data(), textA, size_t( lengthL ) + 1 );
        lengthE = lengthL;
        ert_TmplArr< char >::size( lengthL + 1 );
        return *this;
    }
    ert_TmplArr< char >::size( lengthL + 1 );
    if( lengthL > 0 ) std::memcpy( data(), textA, size_t( lengthL ) );
    data()[ lengthL ] = 0;
    lengthE = lengthL;
    return *this;
}

void ert_TmplString< char >::clear()
{
    // The block stays: clearing (closing a stream, from destructors too)
    // takes no memory and so cannot fail.
    if( capacity() < 1 || exactSize() ) release();
    ert_TmplArr< char >::size( 1 );
    data()[ 0 ] = 0;
    lengthE = 0;
}

bool ert_TmplString< char >::operator==( const char* textA ) const
{
    return ebs_strEqual( cStr(), textA );
}

void ert_TmplString< char >::reserveChars( int32 addA )
{
    if( addA < 0 ) addA = 0;
    const int32 arrSizeL = ert_TmplArr< char >::size();
    // The comparison is strict because the terminator needs a byte too: with length 5 and a block
    // of 8, two more characters fit (8 > 7), while three need 9 bytes. The sums are 64-bit so that
    // they cannot wrap near INT32_MAX.
    if( int64( arrSizeL ) > int64( lengthE ) + addA ) return;
    const int64 neededL = int64( lengthE ) + addA + 1;
    if( neededL > INT32_MAX )
        throw ert_Error( "%s:\nFailed to allocate %lli units of %i bytes\n", "void ebs_String::reserve( int32 sizeA )",
                         neededL, 1 );
    // Keeping copies the characters and the terminator into the new block.
    ert_TmplArr< char >::size( ert_grownCapacity( arrSizeL, neededL, 32, "void ebs_String::reserve( int32 sizeA )" ), true );
}

void ert_TmplString< char >::appendChars( const char* textA, int32 countA )
{
    if( textA == nullptr || countA <= 0 ) return;
    // A pointer into the own block must survive the reallocation.
    const uintptr_t blockL = reinterpret_cast< uintptr_t >( data() );
    const uintptr_t textL = reinterpret_cast< uintptr_t >( textA );
    const bool aliasL = textL >= blockL && textL < blockL + uintptr_t( ert_TmplArr< char >::size() );
    const uintptr_t offsetL = aliasL ? textL - blockL : 0;
    reserveChars( countA );
    // The reservation may have moved the text, so the source is found again by its offset. When
    // "ab" is appended to itself the offset is 0, and two characters go to position 2, over the
    // old terminator.
    if( aliasL ) textA = data() + offsetL;
    std::memmove( data() + lengthE, textA, size_t( countA ) );
    lengthE += countA;
    data()[ lengthE ] = 0;
}

// Does not resize the block, so the caller must make sure that it holds lengthA + 1 bytes.
void ert_TmplString< char >::setLength( int32 lengthA )
{
    lengthE = lengthA;
    data()[ lengthE ] = 0;
}

ebs_String::ebs_String( const ert_String& firstA, const ert_String& secondA )
{
    reserve( firstA.length() + secondA.length() );
    appendChars( firstA.cStr(), firstA.length() );
    appendChars( secondA.cStr(), secondA.length() );
}

ebs_String& ebs_String::operator+=( const char* textA )
{
    appendChars( textA, textLength( textA ) );
    return *this;
}

ebs_String& ebs_String::operator+=( const ert_String& stringA )
{
    appendChars( stringA.cStr(), stringA.length() );
    return *this;
}

ebs_String& ebs_String::operator+=( char charA )
{
    appendChars( &charA, 1 );
    return *this;
}

ebs_String& ebs_String::format( const char* formatA, ... )
{
    va_list argsL;
    va_start( argsL, formatA );
    format( formatA, argsL );
    va_end( argsL );
    return *this;
}

// Formats into a separate buffer and assigns the result last, so an argument may point at this
// string's own text. A null format gives the empty string.
ebs_String& ebs_String::format( const char* formatA, va_list argsA )
{
    ::ert_TmplArr< char > workL;
    int32 sizeL = 1024;
    for( ;; )
    {
        workL.size( sizeL );
        va_list copyL;
        // vsnprintf uses up the list it is given, and a retry with a larger buffer needs the
        // arguments again.
        va_copy( copyL, argsA );
        const int writtenL = std::vsnprintf( workL.data(), size_t( sizeL - 1 ), formatA ? formatA : "", copyL );
        va_end( copyL );
        if( writtenL < 0 )
        {
            // The platform reports a formatting error: doubling would never end.
            assign( "(text could not be formatted)" );
            return *this;
        }
        // Only sizeL - 1 bytes are offered, one of them for the NUL, so the first round takes up
        // to 1022 characters; a result of 1023 is formatted again with 2048.
        if( writtenL < sizeL - 1 ) break;
        if( sizeL > INT32_MAX / 2 )
            throw ert_Error( "%s:\nFailed to allocate %i units of %i bytes\n", "ebs_String& ebs_String::format( const char* formatA, ... )",
                             writtenL, 1 );
        sizeL *= 2;
    }
    assign( workL.data() );
    return *this;
}

ebs_String ebs_String::subString( int32 startA, int32 countA ) const
{
    if( startA < 0 ) startA = 0;
    if( countA < 0 ) countA = 0;
    ebs_String resultL;
    if( startA >= length() ) return resultL;
    // Summed in 64 bits so that a huge count cannot overflow. For "hello" with start 3 and count
    // 10, 13 > 5 cuts the count to 2 and gives "lo".
    if( int64( startA ) + countA > length() ) countA = length() - startA;
    resultL.appendChars( cStr() + startA, countA );
    return resultL;
}

bool ebs_String::search( const char* patternA, int32 startA, int32* positionA ) const
{
    if( startA < 0 ) startA = 0;
    const int32 patternLengthL = textLength( patternA );
    if( patternLengthL == 0 )
    {
        if( positionA != nullptr ) *positionA = startA;
        return true;
    }
    const char* textL = cStr();
    for( int32 candL = startA; int64( candL ) + patternLengthL <= length(); ++candL )
    {
        int32 iL = 0;
        while( iL < patternLengthL && textL[ candL + iL ] == patternA[ iL ] ) ++iL;
        if( iL == patternLengthL )
        {
            if( positionA != nullptr ) *positionA = candL;
            return true;
        }
    }
    return false;
}

void ebs_String::erase( int32 positionA, int32 countA )
{
    if( positionA < 0 || countA <= 0 || positionA > length() ) return;
    if( int64( positionA ) + countA >= length() )
    {
        setLength( positionA );
        return;
    }
    // Removing 2 characters at 1 from "abcdef" moves 4 bytes, "def" and its NUL, and leaves
    // "adef". The length changes only afterwards, since the move is computed from the old one.
    char* charsL = chars();
    // The tail and its terminator move down.
    std::memmove( charsL + positionA, charsL + positionA + countA, size_t( length() - positionA - countA ) + 1 );
    setLength( length() - countA );
}

void ebs_String::toLower()
{
    char* charsL = chars();
    // tolower takes only unsigned char values and EOF, so a character that is negative as a char
    // must be cast first.
    for( int32 iL = 0; iL < length(); ++iL ) charsL[ iL ] = char( std::tolower( static_cast< unsigned char >( charsL[ iL ] ) ) );
}

ebs_String& ebs_String::normalisePathSeparators()
{
    char* charsL = chars();
    for( int32 iL = 0; iL < length(); ++iL )
        if( charsL[ iL ] == '\\' ) charsL[ iL ] = '/';
    return *this;
}

bool ebs_strEqual( const char* text1A, const char* text2A )
{
    if( text1A == nullptr ) text1A = "";
    if( text2A == nullptr ) text2A = "";
    return std::strcmp( text1A, text2A ) == 0;
}

ebs_String ebs_format( const char* formatA, ... )
{
    ebs_String resultL;
    va_list argsL;
    va_start( argsL, formatA );
    resultL.format( formatA, argsL );
    va_end( argsL );
    return resultL;
}

// ---------------------------------------------------------------- paths

ert_TmplString< char >& ert_TmplString< char >::normalizePath()
{
    ebs_String pathL( *this );
    pathL.normalisePathSeparators();

    if( !ebs_isAbsolutePath( pathL ) )
    {
        // An undeterminable current directory has been reported by
        // esm_currentDir; the path then stays relative rather than being
        // turned into a root path it never named.
        ebs_String dirL( esm_currentDir() );
        if( !dirL.empty() )
        {
            if( dirL[ dirL.length() - 1 ] != '/' ) dirL += '/';
            dirL += pathL;
            pathL = dirL;
        }
    }

    // The search resumes at the same position because the slash left there can start the next
    // match: "/a/././b" becomes "/a/./b" and then "/a/b".
    int32 posL = 0;
    while( pathL.search( "/./", posL, &posL ) ) pathL.erase( posL, 2 );

    posL = 0;
    while( pathL.search( "/../", posL, &posL ) )
    {
        // In "/a/b/../c" the match is at 4 and the slash before the parent at 2, so 4 + 3 - 2 = 5
        // characters go, leaving "/a/c". Going on from 2 catches a further "/../" that now starts
        // there.
        int32 parentL = posL - 1;
        while( parentL >= 0 && pathL[ parentL ] != '/' ) --parentL;
        // In "/../x" nothing precedes the match. The loop ends, and this and later ".." components
        // stay in the path assigned below.
        if( parentL < 0 )
        {
            ert_warning( "%s", "void ert_TmplString< T >::normalizePath(): processed path contains parent directory "
                               "string '..' but parent directory cannot be determined" );
            break;
        }
        // "/parent/../" becomes the '/' in front of the parent.
        pathL.erase( parentL, posL + 3 - parentL );
        posL = parentL;
    }

    assign( pathL.cStr() );
    return *this;
}
