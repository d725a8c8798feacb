/*
 * Checks ebs_binarySearch on string arrays sorted in either direction. A hit gives the last equal
 * element, a miss the position at which the value would be inserted. Small tables with hand-set
 * positions cover order, duplicates and null entries, and a sweep over sizes 1 to 35 derives its
 * expectations from std::upper_bound.
 */
#include "Basic/BinarySearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Null entries stand for null pointers.
ert_TmplArr< ebs_StringPtr > stringArr( const std::vector< const char* >& textsA )
{
    ert_TmplArr< ebs_StringPtr > arrL;
    arrL.size( int32( textsA.size() ) );
    for( size_t iL = 0; iL < textsA.size(); ++iL )
    {
        // A skipped slot stays as size() left it, which the tests rely on to be a null pointer.
        if( textsA[ iL ] == nullptr ) continue;
        ebs_String* sL = new ebs_String( textsA[ iL ] );
        // Without this the initial reference would remain beside the pointer's own, and the string
        // would outlive the array.
        sL->decRefCount(); // the pointer becomes its only owner
        arrL[ int32( iL ) ] = ebs_StringPtr( sL );
    }
    return arrL;
}

int32 search( const char* valueA, const std::vector< const char* >& textsA )
{
    return ebs_binarySearch( ebs_String( valueA ), stringArr( textsA ) );
}

} // namespace

TEST( BinarySearchTest, Ascending )
{
    const std::vector< const char* > abbcL = { "a", "b", "b", "c" };
    // "bb" sorts behind both "b" entries and gets 3, the index of "c"; "d" lies past the end and
    // gets the size, 4.
    const struct
    {
        const char* value;
        int32 position;
    } casesL[] = { { "b", 2 }, { "bb", 3 }, { "a", 0 }, { "", 0 }, { "c", 3 }, { "d", 4 }, { "ab", 1 } };
    for( const auto& caseL : casesL ) EXPECT_EQ( search( caseL.value, abbcL ), caseL.position ) << caseL.value;

    EXPECT_EQ( search( "x", {} ), 0 );
    EXPECT_EQ( search( "m", { "m" } ), 0 );
    EXPECT_EQ( search( "a", { "m" } ), 0 );
    EXPECT_EQ( search( "z", { "m" } ), 1 );
    // First equal to last counts as ascending.
    EXPECT_EQ( search( "b", { "b", "b", "b" } ), 2 );
    EXPECT_EQ( search( "c", { "b", "b", "b" } ), 3 );
    EXPECT_EQ( search( "a", { "b", "b", "b" } ), 0 );
}

TEST( BinarySearchTest, Descending )
{
    const std::vector< const char* > cbbaL = { "c", "b", "b", "a" };
    // A miss follows the descending order: "bb" belongs between "c" and the first "b", at 1, and
    // the empty string goes last, at 4.
    const struct
    {
        const char* value;
        int32 position;
    } casesL[] = { { "b", 2 }, { "bb", 1 }, { "c", 0 }, { "z", 0 }, { "a", 3 }, { "", 4 }, { "ab", 3 } };
    for( const auto& caseL : casesL ) EXPECT_EQ( search( caseL.value, cbbaL ), caseL.position ) << caseL.value;
}

TEST( BinarySearchTest, ByteOrderCapitalsAndPrefixes )
{
    // Unsigned byte order: capitals before small letters, 0xE4 behind 'b',
    // a prefix before the longer string.
    const std::vector< const char* > arrL = { "B", "a", "ab", "abc", "b", "\xe4" };
    // A hit and a miss can share a position: "abb" would be inserted in front of "abc", at 3,
    // where "abc" itself is found.
    const struct
    {
        const char* value;
        int32 position;
    } casesL[] = { { "A", 0 },   { "B", 0 },   { "Ba", 1 },  { "Z", 1 },   { "a", 1 },      { "aa", 2 },
                   { "ab", 2 },  { "abb", 3 }, { "abc", 3 }, { "abcd", 4 }, { "\xe4", 5 }, { "\xff", 6 } };
    for( const auto& caseL : casesL ) EXPECT_EQ( search( caseL.value, arrL ), caseL.position ) << caseL.value;

    // Characters after a NUL still count.
    ebs_String nulL( "a" );
    // A comparison that stopped at the NUL would take this value as equal to "a" and give 1;
    // compared in full it sorts behind both entries, at 2.
    nulL += '\0';
    nulL += "b";
    EXPECT_EQ( ebs_binarySearch( nulL, stringArr( { "a", "a" } ) ), 2 );
    // A null pointer reads as the empty string.
    EXPECT_EQ( search( "", { nullptr, "a" } ), 0 );
    EXPECT_EQ( search( "0", { nullptr, "a" } ), 1 );
}

TEST( BinarySearchTest, MatchesUpperBoundForEverySize )
{
    // Sizes around powers of two, with duplicates, against std::upper_bound.
    for( int32 nL = 1; nL <= 35; ++nL )
    {
        std::vector< std::string > textsL;
        // Rounding iL down to even makes keys come in pairs, with a single last one for odd nL: 5
        // gives k10 k10 k12 k12 k14. Two digits throughout keep text order equal to number order.
        for( int32 iL = 0; iL < nL; ++iL ) textsL.push_back( "k" + std::to_string( 10 + iL / 2 * 2 ) );
        std::vector< const char* > ascL;
        for( const std::string& tL : textsL ) ascL.push_back( tL.c_str() );
        std::vector< const char* > descL( ascL.rbegin(), ascL.rend() );
        const auto ascArrL = stringArr( ascL );
        const auto descArrL = stringArr( descL );

        // Odd numbers fall into the gaps between keys, and k8 and k9 sort as text behind every
        // two-digit key.
        for( int32 vL = 8; vL <= 10 + nL + 2; ++vL )
        {
            const std::string valueL = "k" + std::to_string( vL );
            const auto lessL = []( const char* aA, const char* bA ) { return std::strcmp( aA, bA ) < 0; };
            const int32 ascExpectedL =
                int32( std::upper_bound( ascL.begin(), ascL.end(), valueL.c_str(), lessL ) - ascL.begin() );
            // upper_bound needs the comparison by which its range is sorted, so the reversed array
            // takes the reversed one.
            const auto greaterL = []( const char* aA, const char* bA ) { return std::strcmp( aA, bA ) > 0; };
            const int32 descExpectedL =
                int32( std::upper_bound( descL.begin(), descL.end(), valueL.c_str(), greaterL ) - descL.begin() );
            // upper_bound is one past the last occurrence; the search gives
            // the occurrence itself.
            auto expectL = [ & ]( const std::vector< const char* >& arrA, int32 upperA ) {
                // With nL = 5 ascending, k12 has upper bound 4 and entry 3 matches, so 3 is
                // expected; k13 also has bound 4, but entry 3 is k12, so 4 stays.
                return upperA > 0 && std::strcmp( arrA[ size_t( upperA - 1 ) ], valueL.c_str() ) == 0 ? upperA - 1 : upperA;
            };
            EXPECT_EQ( ebs_binarySearch( ebs_String( valueL.c_str() ), ascArrL ), expectL( ascL, ascExpectedL ) )
                << nL << " " << valueL;
            // With equal ends the search takes the array as ascending: for two entries k10, the
            // value k11 gives 2, where the descending expectation would be 0.
            if( nL > 1 && std::strcmp( descL.front(), descL.back() ) != 0 )
            {
                EXPECT_EQ( ebs_binarySearch( ebs_String( valueL.c_str() ), descArrL ), expectL( descL, descExpectedL ) )
                    << nL << " desc " << valueL;
            }
        }
    }
}
