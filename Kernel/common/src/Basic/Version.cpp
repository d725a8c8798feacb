/*
 * Keeps a version as one integer, major * 100 + minor, and converts it to and from streams. Binary
 * carries that integer as it is, while text is split at a dot and each side parsed by partValue.
 * checkNewer then compares such integers to refuse data newer than the version it is called on.
 */
#include "Basic/Version.h"

#include <cstdint>

#include "Basic/Error.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

// The leading integer of a part, read the way atoi reads it (blanks, a sign,
// digits, anything after them ignored; no digits give 0), but refusing values
// beyond int32 instead of overflowing.
bool partValue( const char* textA, int32 countA, int64& valueA )
{
    int32 iL = 0;
    while( iL < countA && ( textA[ iL ] == ' ' || ( textA[ iL ] >= '\t' && textA[ iL ] <= '\r' ) ) ) ++iL;
    bool negativeL = false;
    if( iL < countA && ( textA[ iL ] == '+' || textA[ iL ] == '-' ) )
    {
        negativeL = textA[ iL ] == '-';
        ++iL;
    }
    int64 valueL = 0;
    for( ; iL < countA && textA[ iL ] >= '0' && textA[ iL ] <= '9'; ++iL )
    {
        valueL = valueL * 10 + ( textA[ iL ] - '0' );
        // Testing after each digit keeps valueL far from int64 overflow however long the digits
        // run. The extra 1 lets 2147483648 through for a negative part; the final range test
        // refuses it when positive.
        if( valueL > int64( INT32_MAX ) + 1 ) return false;
    }
    valueA = negativeL ? -valueL : valueL;
    return valueA >= INT32_MIN && valueA <= INT32_MAX;
}

} // namespace

ebs_String ebs_Version::text() const
{
    // The minor part is padded to two digits, so 205 gives "2.05" and 210 gives "2.10".
    return ebs_format( "%i.%02i", versionE / 100, versionE % 100 );
}

void ebs_Version::write( esm_OutStream& outA ) const
{
    if( outA.ascii() )
    {
        outA.write( text().cStr() );
        outA.write( " " );
    }
    else
    {
        outA.write( versionE );
    }
}

ebs_Version& ebs_Version::read( esm_InStream& inA )
{
    if( !inA.ascii() )
    {
        inA.read( versionE );
        return *this;
    }
    ebs_String wordL;
    wordL.readWord( inA );
    int32 dotL = 0;
    int64 majorL = 0;
    int64 minorL = 0;
    // A word without a dot is an error. For "3.07" dotL is 1, the parts are 3 and 7, and the
    // result is 307. The minor part is a whole number, not a fraction, so "2.5" gives 205.
    bool okL = wordL.search( ".", 0, &dotL );
    okL = okL && partValue( wordL.cStr(), dotL, majorL );
    okL = okL && partValue( wordL.cStr() + dotL + 1, wordL.length() - dotL - 1, minorL );
    // Computed in int64 because a major part that fits int32 can exceed it once multiplied by 100.
    // versionE is set only after the check, so a failed parse keeps the old version.
    const int64 versionL = majorL * 100 + minorL;
    if( !okL || versionL < INT32_MIN || versionL > INT32_MAX )
        throw ert_Error( "ebs_Version& ebs_Version::read( esm_InStream& inA ): could not parse version number '%s'",
                         wordL.cStr() );
    versionE = int32( versionL );
    return *this;
}

void ebs_Version::checkNewer( const ebs_Version& versionA, ebs_ClassId classIdA ) const
{
    // Equal and older versions pass: with 205 here, 205 is accepted and 210 throws.
    if( versionA.versionE <= versionE ) return;
    throw ert_Error( "void ebs_Version::checkNewer( const ebs_Version& versionA, ebs_ClassId classIdA ) const: in class "
                     "'%s' of version '%s':\nDetected data block with higher version number '%s'.\nProbably an update "
                     "of the KMX library is required.",
                     classIdA.name(), text().cStr(), versionA.text().cStr() );
}
