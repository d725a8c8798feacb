// Template records from arbitrary bytes: one or two records of 32-bit words
// go through the checksum tests, the compact cue's and the cue array's
// imports (an imported cue is exported, imported again and compared with
// itself), the free comparison evc_sim, the compact record similarity under
// every map and the external cues. The first byte steers: bit 0 makes the
// checksums of the records and of every element they nest right, so that
// half the inputs pass the checksum tests and reach the readers' bodies; bit
// 1 splits the words into two records at the first record's own length
// (else one record is compared with itself); bits 2 and 3 choose the map
// (3 is no map). Each record lies in a heap block of exactly its words, so
// that reading past the size a reader was given is a finding. Bad input
// must end in an ert_Error; a broken invariant (ert_InternalError) aborts.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Basic/String.h"
#include "FuzzSupport.h"
#include "VisualCue/CompactCue.h"
#include "VisualCue/CueArr.h"
#include "VisualCue/ExtCue.h"

namespace
{

constexpr uint32 compactId = 0x15010;
constexpr uint32 arrayId = 0x15007;

// Makes the checksums of the record in wordsA words (and of its elements)
// right where its layout shows where they are.
void seal( uint32* recordA, uint32 wordsA, int32 depthA )
{
    if( wordsA < 2 || depthA > evc_MAX_RECORD_DEPTH + 2 ) return;
    const uint32 lengthL = recordA[ 0 ] >> 2 < wordsA ? recordA[ 0 ] >> 2 : wordsA;
    if( recordA[ 1 ] == compactId && lengthL >= 10 )
    {
        uint32 sumL = 0;
        for( uint32 iL = 0; iL < lengthL; ++iL )
            if( iL != 9 ) sumL += recordA[ iL ];
        recordA[ 9 ] = 0xFFFFFFFFu - sumL;
    }
    else if( recordA[ 1 ] == arrayId && lengthL >= 4 )
    {
        recordA[ 3 ] = 0xFFFFFFFFu - recordA[ 0 ] - recordA[ 1 ];
        uint32 positionL = 4;
        for( uint32 iL = 0; iL < recordA[ 2 ] && positionL + 2 <= lengthL; ++iL )
        {
            const uint32 elementL = recordA[ positionL ] >> 2;
            if( elementL < 4 ) break;
            seal( recordA + positionL, lengthL - positionL, depthA + 1 );
            positionL += elementL;
        }
    }
}

template< class F >
bool mayRaise( F callA )
{
    try
    {
        callA();
        return true;
    }
    catch( const ert_Error& errorL )
    {
        fuzzExpectBadInput( errorL );
        return false;
    }
}

[[noreturn]] void finding( const char* whatA )
{
    std::fprintf( stderr, "%s\n", whatA );
    std::abort();
}

std::vector< uint32 > exported( const evc_Cue& cueA )
{
    std::vector< uint32 > wordsL( size_t( cueA.exportSize() ) );
    if( cueA.exportArr( wordsL.data(), int32( wordsL.size() ) ) != int32( wordsL.size() ) )
        finding( "an export wrote another length than its export size" );
    return wordsL;
}

// An imported cue exports a record that imports again; from then on export
// and import are the identity.
template< class Cue >
void checkRoundTrip( const Cue& cueA )
{
    const std::vector< uint32 > firstL = exported( cueA );
    Cue backL;
    if( !mayRaise( [ & ] { backL.importArr( firstL.data(), int32( firstL.size() ) ); } ) )
        finding( "an exported record does not import" );
    const std::vector< uint32 > secondL = exported( backL );
    Cue againL;
    againL.importArr( secondL.data(), int32( secondL.size() ) );
    if( exported( againL ) != secondL ) finding( "export and import are not the identity" );
    mayRaise( [ & ] { cueA.sim( backL ); } );
    mayRaise( [ & ] {
        evc_CompactCue::sim( secondL.data(), int32( secondL.size() ), secondL.data(), int32( secondL.size() ) );
    } );
    mayRaise( [ & ] { evc_sim( secondL.data(), int32( secondL.size() ), firstL.data(), int32( firstL.size() ) ); } );
}

void checkRecord( const std::vector< uint32 >& recordA )
{
    const uint32* wordsL = recordA.data();
    const int32 sizeL = int32( recordA.size() );
    const evc_Relator relatorL;
    evc_templateChecksumOk( wordsL, sizeL );
    relatorL.checkTemplate( wordsL, sizeL );
    // These trust the record's first word.
    if( ( wordsL[ 0 ] >> 2 ) <= uint32( sizeL ) )
    {
        relatorL.checkTemplate( wordsL );
        ebs_String reportL;
        relatorL.isConsistent( wordsL, &reportL );
    }
    evc_CompactCue compactL;
    if( mayRaise( [ & ] { compactL.importArr( wordsL, sizeL ); } ) ) checkRoundTrip( compactL );
    evc_CueArr arrL;
    if( mayRaise( [ & ] { arrL.importArr( wordsL, sizeL ); } ) ) checkRoundTrip( arrL );
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* dataA, size_t sizeA )
{
    static const bool setUpS = ( evc_init(), true );
    (void)setUpS;
    if( sizeA < 5 ) return 0;
    const uint8 flagsL = dataA[ 0 ];
    std::vector< uint32 > wordsL( ( sizeA - 1 ) / 4 );
    std::memcpy( wordsL.data(), dataA + 1, wordsL.size() * 4 );
    size_t splitL = wordsL.size();
    if( ( flagsL & 2 ) != 0 && ( wordsL[ 0 ] >> 2 ) >= 1 && ( wordsL[ 0 ] >> 2 ) < wordsL.size() )
        splitL = wordsL[ 0 ] >> 2;
    std::vector< uint32 > firstL( wordsL.begin(), wordsL.begin() + std::ptrdiff_t( splitL ) );
    std::vector< uint32 > secondL( wordsL.begin() + std::ptrdiff_t( splitL ), wordsL.end() );
    if( secondL.empty() ) secondL = firstL;
    if( ( flagsL & 1 ) != 0 )
    {
        seal( firstL.data(), uint32( firstL.size() ), 0 );
        seal( secondL.data(), uint32( secondL.size() ), 0 );
    }
    firstL.shrink_to_fit();
    secondL.shrink_to_fit();
    checkRecord( firstL );
    if( splitL < wordsL.size() ) checkRecord( secondL );

    const int32 size1L = int32( firstL.size() ), size2L = int32( secondL.size() );
    const evc_SimMapType mapL = evc_SimMapType( ( flagsL >> 2 ) & 3 );
    mayRaise( [ & ] { evc_sim( firstL.data(), size1L, secondL.data(), size2L ); } );
    mayRaise( [ & ] { evc_sim( secondL.data(), size2L, firstL.data(), size1L ); } );
    mayRaise( [ & ] { evc_CompactCue::sim( firstL.data(), size1L, secondL.data(), size2L, mapL ); } );
    mayRaise( [ & ] { evc_CompactCueRelator( mapL ).sim( firstL.data(), size1L, secondL.data(), size2L ); } );
    // External cues read their records as long as the first words say.
    if( ( firstL[ 0 ] >> 2 ) <= uint32( size1L ) && ( secondL[ 0 ] >> 2 ) <= uint32( size2L ) )
    {
        const evc_ExtCue ext1L( firstL.data() ), ext2L( secondL.data() );
        mayRaise( [ & ] { ext1L.sim( ext2L ); } );
        evc_ExtRelator extRelatorL;
        const evc_CompactCueRelator innerL( mapL );
        extRelatorL.innerRelator( &innerL );
        mayRaise( [ & ] { extRelatorL.sim( ext1L, ext2L ); } );
    }
    return 0;
}
