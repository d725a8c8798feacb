// Carrier memory images from arbitrary bytes. The first byte steers: with
// bit 0 set the header of the image that follows is made right (the total
// the size of the rest, the identifier, the checksum of the body), so that
// half the inputs reach the carrier's readers. readFromMem must refuse bad
// input with an ert_Error and then leave the carrier as it was; a carrier
// that was read is written as a memory image again, which must read back
// and write the same bytes, and is copied, its detection data removed and
// its values asked for. The image lies in a heap block of exactly its bytes,
// so that reading past the size given is a finding.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Basic/ValueObj.h"
#include "FuzzSupport.h"
#include "Processing/ClassRegistry.h"
#include "Processing/CommonDCR.h"

namespace
{

[[noreturn]] void finding( const char* whatA )
{
    std::fprintf( stderr, "%s\n", whatA );
    std::abort();
}

void putWord( uint8_t* atA, uint32_t wordA )
{
    for( int iL = 0; iL < 4; ++iL ) atA[ iL ] = uint8_t( wordA >> ( 8 * iL ) );
}

std::vector< uint8_t > memoryImage( const epi_CommonDCR& carrierA )
{
    std::vector< uint8_t > memL( size_t( carrierA.writeMemSize() ) );
    if( carrierA.writeToMem( memL.data(), int32( memL.size() ) ) != int32( memL.size() ) )
        finding( "writeToMem wrote another size than writeMemSize announced" );
    return memL;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* dataA, size_t sizeA )
{
    static const bool initS = ( epi_init(), ert_setWarningSink( []( const char* ) {} ), true );
    (void)initS;
    if( sizeA == 0 || sizeA > ( 1u << 24 ) ) return 0;
    const size_t imageSizeL = sizeA - 1;
    uint8_t* imageL = static_cast< uint8_t* >( std::malloc( imageSizeL > 0 ? imageSizeL : 1 ) );
    if( imageSizeL > 0 ) std::memcpy( imageL, dataA + 1, imageSizeL );
    if( ( dataA[ 0 ] & 1 ) != 0 && imageSizeL >= 12 )
    {
        uint32_t sumL = 0;
        for( size_t iL = 12; iL < imageSizeL; ++iL ) sumL += imageL[ iL ];
        putWord( imageL, uint32_t( imageSizeL ) );
        putWord( imageL + 4, epi_CommonDCR::MEM_IDENTIFIER );
        putWord( imageL + 8, sumL );
    }
    epi_CommonDCR carrierL;
    carrierL.set( epi_TRACK_ID, ebs_IntObj( 77 ) );
    bool readL = false;
    try
    {
        carrierL.readFromMem( ( dataA[ 0 ] & 2 ) != 0 && imageSizeL == 0 ? nullptr : imageL, int32( imageSizeL ) );
        readL = true;
    }
    catch( const ert_Error& errorL )
    {
        fuzzExpectBadInput( errorL );
    }
    std::free( imageL );
    if( !readL )
    {
        if( carrierL.items().count() != 1 || !carrierL.contains( epi_TRACK_ID ) ||
            carrierL.storedStatus().word() != epi_CommonDCR::CURRENT_FORMAT )
            finding( "a refused memory image changed the carrier" );
        return 0;
    }
    std::vector< uint8_t > firstL;
    try
    {
        firstL = memoryImage( carrierL );
    }
    catch( const ert_Error& errorL )
    {
        // A string the binary form cannot carry is refused on writing.
        fuzzExpectBadInput( errorL );
        return 0;
    }
    epi_CommonDCR backL;
    try
    {
        backL.readFromMem( firstL.data(), int32( firstL.size() ) );
    }
    catch( const ert_Error& errorL )
    {
        fuzzExpectBadInput( errorL );
        std::fprintf( stderr, "%s\n", errorL.message() );
        finding( "a written memory image does not read back" );
    }
    if( memoryImage( backL ) != firstL ) finding( "a memory image read back writes other bytes" );
    epi_CommonDCR copyL;
    fuzzMayRaise( [ & ] { copyL.copy( backL ); } );
    epi_CommonDCR::removeDetectionData( backL.items() );
    fuzzMayRaise( [ & ] { backL.trackID(); } );
    fuzzMayRaise( [ & ] { backL.imageID(); } );
    fuzzMayRaise( [ & ] { backL.imageTag(); } );
    fuzzMayRaise( [ & ] { backL.confidence(); } );
    fuzzMayRaise( [ & ] { backL.acquisitionTime(); } );
    fuzzMayRaise( [ & ] { backL.classConfidence( 1 ); } );
    uint8_t userL[ 16 ];
    backL.getUserData( userL, int32( sizeof( userL ) ) );
    return 0;
}
