#include "Basic/Time.h"

#include <sys/time.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

// Length of the text form without its line feed:
// "Www Mmm dd hh:mm:ss.mmm +0h yyyy".
constexpr size_t textLengthS = 32;
// Length of the platform's ctime text: "Www Mmm dd hh:mm:ss yyyy" and a line feed.
constexpr size_t ctimeLengthS = 25;

const char* const monthNamesS[ 12 ] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

// The whole seconds of a time, when it lies in [0, 2^32) and fits the
// platform's time_t (32 bits on some targets).
bool wholeSeconds( double timeA, uint32& secondsA )
{
    if( !( timeA >= 0.0 && timeA < 4294967296.0 ) ) return false;
    secondsA = uint32( timeA );
    return uint64( secondsA ) <= uint64( std::numeric_limits< time_t >::max() );
}

// The text form, or false when the time has none.
bool timeText( double timeA, ebs_String& textA )
{
    uint32 secondsL = 0;
    if( wholeSeconds( timeA, secondsL ) )
    {
        const time_t timeL = time_t( secondsL );
        // The reentrant forms need not look at TZ again; ctime and localtime do.
        tzset();
        char ctimeL[ 64 ];
        struct tm tmL;
        if( ctime_r( &timeL, ctimeL ) != nullptr && localtime_r( &timeL, &tmL ) != nullptr &&
            std::strlen( ctimeL ) == ctimeLengthS )
        {
            uint32 millisL = uint32( ( timeA - double( secondsL ) ) * 1000.0 );
            if( millisL > 999 ) millisL = 999;
            const int32 daylightL = tmL.tm_isdst > 0 ? 1 : 0;
            textA.format( "%.19s.%03u +%1ih %s", ctimeL, millisL, daylightL, ctimeL + 20 );
            return true;
        }
        textA.format( "time expression '%u seconds' cannot be converted to a date", secondsL );
        return false;
    }
    // No integer can hold these: the truncated value is shown as a decimal
    // (adding 0.0 turns the -0 of a small negative fraction into 0).
    const ebs_String numberL( ebs_format( "%.0f", std::trunc( timeA ) + 0.0 ) );
    textA.format( "time expression '%s seconds' cannot be converted to a date", numberL.cStr() );
    return false;
}

// The leading integer of a fixed field, read as atoi reads it but never
// beyond the field.
int32 fieldValue( const char* textA, int32 startA, int32 countA )
{
    const char* pL = textA + startA;
    const char* endL = pL + countA;
    while( pL < endL && *pL == ' ' ) ++pL;
    bool negativeL = false;
    if( pL < endL && ( *pL == '+' || *pL == '-' ) ) negativeL = *pL++ == '-';
    int32 valueL = 0;
    for( ; pL < endL && *pL >= '0' && *pL <= '9'; ++pL ) valueL = valueL * 10 + ( *pL - '0' );
    return negativeL ? -valueL : valueL;
}

} // namespace

ebs_Time::ebs_Time()
{
    now();
}

const ebs_ClassId& ebs_Time::classId() const
{
    return ebs_classRow( ebs_ID_TIME );
}

ebs_Time& ebs_Time::now()
{
    struct timeval tvL;
    gettimeofday( &tvL, nullptr );
    timeE = double( tvL.tv_sec ) + double( tvL.tv_usec ) / 1000000.0;
    return *this;
}

ebs_String ebs_Time::asString() const
{
    ebs_String textL;
    timeText( timeE, textL );
    return textL;
}

ebs_Time& ebs_Time::time( const char* timeA )
{
    const char* textL = timeA != nullptr ? timeA : "";
    const size_t lengthL = std::strlen( textL );

    int32 monthL = -1;
    for( int32 iL = 0; lengthL >= 7 && iL < 12 && monthL < 0; ++iL )
        if( std::memcmp( textL + 4, monthNamesS[ iL ], 3 ) == 0 ) monthL = iL;
    if( monthL < 0 )
        throw ert_Error( "ebs_Time& ebs_Time::time( const char* timeA ): could not parse month of '%s'", textL );

    int32 daylightL = -1;
    if( lengthL >= 27 )
    {
        if( std::memcmp( textL + 24, "+1h", 3 ) == 0 ) daylightL = 1;
        if( std::memcmp( textL + 24, "+0h", 3 ) == 0 ) daylightL = 0;
    }
    if( daylightL < 0 )
        throw ert_Error( "ebs_Time& ebs_Time::time( const char* timeA ): could not parse daylight savings time "
                         "indicator of '%s'",
                         textL );

    if( lengthL < textLengthS )
        throw ert_Error( "ebs_Time& ebs_Time::time( const char* timeA ): could not parse date of '%s'", textL );

    struct tm tmL;
    std::memset( &tmL, 0, sizeof( tmL ) );
    tmL.tm_year = fieldValue( textL, 28, 4 ) - 1900;
    tmL.tm_mon = monthL;
    tmL.tm_mday = fieldValue( textL, 8, 2 );
    tmL.tm_hour = fieldValue( textL, 11, 2 );
    tmL.tm_min = fieldValue( textL, 14, 2 );
    tmL.tm_sec = fieldValue( textL, 17, 2 );
    tmL.tm_wday = 0;
    tmL.tm_yday = 0;
    tmL.tm_isdst = daylightL;
    const int32 millisL = fieldValue( textL, 20, 3 );

    // mktime's failure value -1 lies outside the range as well.
    const time_t secondsL = mktime( &tmL );
    if( secondsL < 0 || uint64( secondsL ) > uint64( UINT32_MAX ) )
        throw ert_Error( "ebs_Time& ebs_Time::time( const char* timeA ): could not parse date of '%s'", textL );
    timeE = double( secondsL ) + millisL / 1000.0;
    return *this;
}

void ebs_Time::write( esm_OutStream& outA ) const
{
    if( !outA.ascii() )
    {
        outA.write( timeE );
        return;
    }
    ebs_String textL;
    if( !timeText( timeE, textL ) )
        throw ert_Error( "void ebs_Time::write( esm_OutStream& outA ) const:\n%s", textL.cStr() );
    outA.write( textL.cStr() );
}

ebs_Time& ebs_Time::read( esm_InStream& inA )
{
    if( !inA.ascii() )
    {
        inA.read( timeE );
        return *this;
    }
    inA.skipSpaceAndComments();
    ebs_String lineL;
    lineL.readLine( inA );
    return time( lineL.cStr() );
}
