/*
 * Works out the processor count and nominal frequency once per SystemInfo, and reads the wall
 * clock that times lock waits. Both getters go through callOnce on the same flag, so whichever
 * comes first makes compute fill both fields from the object's sources.
 */
#include "base/SysInfo.h"

#include <cstdlib>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include "base/SpinLock.h"

namespace base
{

namespace
{

long processorsOnline() { return sysconf( _SC_NPROCESSORS_ONLN ); }

constexpr SystemSources kPlatformSources{
    "/sys/devices/system/cpu/cpu0/tsc_freq_khz",
    "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq",
    &processorsOnline,
};

constinit SystemInfo systemInfoG( kPlatformSources );

}

const SystemSources& platformSources() { return kPlatformSources; }

SystemInfo& systemInfo() { return systemInfoG; }

int32 numCPUs() { return systemInfoG.numCPUs(); }

// Runs inside callOnce on onceE, so it must not call the getters of the same object: they would
// wait for its own return.
void SystemInfo::compute( void* infoA )
{
    SystemInfo& infoL = *static_cast< SystemInfo* >( infoA );
    const long countL = infoL.sourcesE->processorsOnlineE();
    infoL.numCPUsE = countL > 0 ? int32( countL ) : 0;
    int64 kiloHertzL = 0;
    // The second path is read when the first gives no number. A file holding 2400000 gives 2.4e9.
    if( readNumberFromFile( infoL.sourcesE->tscFrequencyPathE, &kiloHertzL )
        || readNumberFromFile( infoL.sourcesE->maxFrequencyPathE, &kiloHertzL ) )
        infoL.nominalFrequencyE = double( kiloHertzL ) * 1000.0;
    else
        infoL.nominalFrequencyE = 1.0;
}

int32 SystemInfo::numCPUs()
{
    callOnce( onceE, &compute, this );
    return numCPUsE;
}

double SystemInfo::nominalFrequency()
{
    callOnce( onceE, &compute, this );
    return nominalFrequencyE;
}

void initAdaptiveSpinCount( SystemInfo& infoA )
{
    if( infoA.numCPUs() >= 2 ) SpinLock::setAdaptiveSpinCount( 1000 );
}

bool readNumberFromFile( const char* pathA, int64* valueA )
{
    const int fdL = open( pathA, O_RDONLY );
    if( fdL < 0 ) return false;
    // Zero-filled and read one byte short, so the text stays terminated; a failed read leaves it
    // empty, which counts as not found.
    char lineL[ 1024 ] = {};
    [[maybe_unused]] const ssize_t readL = read( fdL, lineL, sizeof( lineL ) - 1 );
    char* endL = nullptr;
    const long valueL = std::strtol( lineL, &endL, 10 );
    const bool foundL = lineL[ 0 ] != 0 && ( *endL == '\n' || *endL == 0 );
    if( foundL ) *valueA = valueL;
    close( fdL );
    return foundL;
}

int64 nowNanos()
{
    timeval nowL;
    gettimeofday( &nowL, nullptr );
    // Widened to 64 bits before multiplying. The result moves in whole microseconds: 1 s and 5 us
    // give 1000005000.
    return ( int64( nowL.tv_sec ) * 1000000 + nowL.tv_usec ) * 1000;
}

}
