#ifndef BASE_SYS_INFO_H
#define BASE_SYS_INFO_H

#include "base/Once.h"
#include "base/Types.h"

// What the system reports about its processors, and the clock of the spin
// lock's waits. Computed once, at start-up; nothing of the vision engine reads
// it.

namespace base
{

// Where the system information comes from; tests hand in their own.
struct SystemSources
{
    // Files holding a frequency in kilohertz, tried in this order.
    const char* tscFrequencyPathE;
    const char* maxFrequencyPathE;
    // The number of processors online (a result of 0 or less counts as 0).
    long ( *processorsOnlineE )();
};

// "/sys/devices/system/cpu/cpu0/tsc_freq_khz",
// "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq" and sysconf's
// processors online.
const SystemSources& platformSources();

class SystemInfo
{
public:
    explicit constexpr SystemInfo( const SystemSources& sourcesA ) : sourcesE( &sourcesA ) {}
    SystemInfo( const SystemInfo& ) = delete;
    SystemInfo& operator=( const SystemInfo& ) = delete;

    // Both values are computed together on the first call of either.
    int32 numCPUs();
    // The nominal frequency in hertz: the first frequency file that holds a
    // number, times 1000; 1.0 when neither does.
    double nominalFrequency();
    // The one-time flag of the computation.
    OnceFlag& onceFlag() { return onceE; }

private:
    static void compute( void* infoA );

    const SystemSources* sourcesE;
    OnceFlag onceE;
    int32 numCPUsE = 0;
    double nominalFrequencyE = 1.0;
};

// The process's system information, from the platform's sources.
SystemInfo& systemInfo();
// The number of processors online, computed once.
int32 numCPUs();

// The spin count that start-up gives the spin lock for infoA: 1000 when it
// reports two processors or more; else the count stays as it is.
void initAdaptiveSpinCount( SystemInfo& infoA );

// The decimal number in the file at pathA: at most 1023 bytes are read; the
// number counts when the file is not empty and the number ends at a line feed
// or at the end of the text. False when the file cannot be opened or holds no
// such number.
bool readNumberFromFile( const char* pathA, int64* valueA );

// Nanoseconds since the epoch, in microsecond steps (the wall clock).
int64 nowNanos();

}

#endif
