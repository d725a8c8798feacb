// Reads one object of any registered class from arbitrary bytes (automatic
// mode, so text, binary and legacy headers are all reached), writes it back
// in every mode and checks the written forms: reading a binary form and
// writing it again gives the same bytes; a text form reads back (text keeps
// six digits of a float and reads tiny values through pow, so it is not
// byte-stable for every value). Every bad input must end in an ert_Error.
// Each class becomes reachable through its library's registry: every
// library linked here is initialised.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "Graphics/ClassRegistry.h"

namespace
{

bool initS = ( egr_init(), ert_setWarningSink( []( const char* ) {} ), true );

std::string written( const ebs_Object& objectA, esm_IOType modeA )
{
    esm_OutMemStream outL( modeA );
    outL << objectA;
    return std::string( reinterpret_cast< const char* >( outL.data() ), size_t( outL.size() ) );
}

ebs_ObjectPtr readBack( const std::string& bytesA )
{
    esm_InMemStream inL( bytesA.data(), int64( bytesA.size() ), esm_IO_AUTO );
    ebs_ObjectPtr objectL;
    objectL.load( inL );
    return objectL;
}

[[noreturn]] void finding( const char* whatA, const ebs_Object& objectA, const std::string& firstA, const std::string& secondA )
{
    std::fprintf( stderr, "%s (%s):\n--- first (%zu bytes)\n%s\n--- second (%zu bytes)\n%s\n", whatA, objectA.classId().name(),
                  firstA.size(), firstA.c_str(), secondA.size(), secondA.c_str() );
    std::abort();
}

// A written form that the object cannot produce (a string its form cannot
// carry) is an ert_Error, not a finding.
bool tryWrite( const ebs_Object& objectA, esm_IOType modeA, std::string& bytesA )
{
    try
    {
        bytesA = written( objectA, modeA );
        return true;
    }
    catch( const ert_Error& )
    {
        return false;
    }
}

void checkFixedPoint( const ebs_Object& objectA, esm_IOType modeA )
{
    std::string firstL;
    if( !tryWrite( objectA, modeA, firstL ) ) return;
    ebs_ObjectPtr backL;
    try
    {
        backL = readBack( firstL );
    }
    catch( const ert_Error& errorL )
    {
        // Text cannot carry every float (inf, nan); binary must read back.
        if( modeA != esm_IO_ASCII )
        {
            std::fprintf( stderr, "binary form does not read back: %s\n", errorL.message() );
            finding( "binary read-back failed", objectA, firstL, "" );
        }
        return;
    }
    if( backL.isNull() ) finding( "read back as nothing", objectA, firstL, "" );
    std::string secondL;
    if( !tryWrite( *backL, modeA, secondL ) ) finding( "read-back object cannot be written", objectA, firstL, "" );
    if( modeA == esm_IO_ASCII ) return;
    if( secondL != firstL ) finding( "binary is no fixed point", objectA, firstL, secondL );
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* dataA, size_t sizeA )
{
    ebs_ObjectPtr objectL;
    try
    {
        objectL = readBack( std::string( reinterpret_cast< const char* >( dataA ), sizeA ) );
    }
    catch( const ert_Error& )
    {
        return 0;
    }
    if( objectL.isNull() ) return 0;
    try
    {
        // Named files are loaded so that what is written is what was read.
        objectL->embed();
    }
    catch( const ert_Error& )
    {
        return 0;
    }
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY, esm_IO_BINARY_2 } ) checkFixedPoint( *objectL, modeL );
    return 0;
}
