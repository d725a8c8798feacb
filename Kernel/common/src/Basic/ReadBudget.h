#ifndef EBS_READ_BUDGET_H
#define EBS_READ_BUDGET_H

#include <cstdint>
#include <optional>

#include "Basic/Memory.h"
#include "Basic/SortedRuns.h"
#include "Basic/TmplArr.h"
#include "Basic/Types.h"

class esm_InStream;

// The limits of one read's work: for each measure a floor and how much each
// byte the read has read adds to it.
struct ebs_ReadLimits
{
    int64 objectFloor;       // objects created
    int64 objectsPerByte;
    int64 byteFloor;         // bytes allocated
    int64 bytesPerByte;
    int64 fileFloor;         // files loaded
    int64 bytesPerFile;      // (one more file per this many bytes read)
    int64 fileByteFloor;     // bytes of files loaded (a file loaded again counts again)
    int64 fileBytesPerByte;

    // The limits in force after start-up.
    static constexpr ebs_ReadLimits standard()
    {
        return { int64( 1 ) << 20, 2, int64( 64 ) << 20, 64, 4096, 16, int64( 16 ) << 20, 4 };
    }
    // Every floor and factor multiplied by factorA >= 1 (the bytes per file
    // divided by it), saturated at the int64 limit.
    constexpr ebs_ReadLimits scaled( int64 factorA ) const
    {
        return { times( objectFloor, factorA ),   times( objectsPerByte, factorA ),
                 times( byteFloor, factorA ),     times( bytesPerByte, factorA ),
                 times( fileFloor, factorA ),     bytesPerFile / factorA > 0 ? bytesPerFile / factorA : 1,
                 times( fileByteFloor, factorA ), times( fileBytesPerByte, factorA ) };
    }

private:
    static constexpr int64 times( int64 aA, int64 bA )
    {
        return aA > 0 && bA > 0 && aA > INT64_MAX / bA ? INT64_MAX : aA * bA;
    }
};

// The work that one read may do, bounded by what it reads. Stored objects can
// ask for far more work than their size (copies of copies in interpreted
// keyed sets, files that name files many times), so a read counts what it
// spends, and each measure may reach a floor plus a multiple of the bytes the
// read has read: those consumed from the stream it began on and the size of
// every distinct file it loaded. Standard limits:
//
//   measure                 floor       per byte read
//   objects created         1048576     2
//   bytes allocated         64 MiB      64
//   files loaded            4096        1/16
//   bytes of files loaded   16 MiB      4
//
// A measure that goes beyond raises ert_Error naming it; ebs_setReadLimits
// raises the limits for models that need more.
//
// A read begins when an object starts to be read from a stream while no read
// is in progress on the calling thread (ebs_ReadScope), and ends when that
// reading returns; files loaded meanwhile count against it. Reads from one
// stream one after another share its budget, so reading the elements of a
// collection one by one is still one read, unless a read begins where an
// earlier one began or before it (the stream is read again): that starts
// afresh. Loads that no stream asks for (embedding file references) are reads
// of their own.
class ebs_ReadBudget : public ert_BlockMeter
{
public:
    ebs_ReadBudget() = default;
    ebs_ReadBudget( const ebs_ReadBudget& ) = delete;
    ebs_ReadBudget& operator=( const ebs_ReadBudget& ) = delete;
    virtual ~ebs_ReadBudget() = default;

    // Charges of the read in progress on the calling thread; nothing happens
    // when no read is in progress. Each raises ert_Error naming its measure
    // when the read's budget of it is spent.
    static void objectCreated();
    // A file of sizeA bytes opened for reading; deviceA and inodeA tell
    // whether the read has seen it before.
    static void fileOpened( int64 deviceA, int64 inodeA, int64 sizeA );

    int64 objects() const { return objectsE; }
    int64 files() const { return filesE; }
    // What the read has read so far: bytes of its stream and of distinct files.
    int64 bytesRead() const;

private:
    friend class ebs_ReadScope;

    // Raises when the small blocks counted so far went beyond the budget.
    void safePoint();
    // The read begins on a stream (null: on loads that no stream asked for).
    void begin( esm_InStream* streamA );
    void reset( int64 positionA );
    // Takes in how far the stream has been read.
    void update();
    // Whether the file was loaded before in this read; remembers it if not
    // (up to a limit, beyond which every file counts as seen).
    bool seenBefore( int64 deviceA, int64 inodeA );
    void check() override;
    [[noreturn]] void refuse( const char* measureA, int64 budgetA ) const;
    // A floor plus perByteA for every bytesPerA bytes that have been read.
    int64 allowed( int64 floorA, int64 perByteA, int64 bytesPerA ) const;

    // The stream the read began on (null for loads no stream asked for),
    // where it began, how far it got, and where the last read began.
    esm_InStream* streamE = nullptr;
    bool begunE = false;
    int64 firstPositionE = 0;
    int64 furthestE = 0;
    int64 lastBeginE = 0;
    // The bytes of the distinct files loaded (they count as read).
    int64 fileBytesE = 0;
    // What has been spent (the bytes allocated are the meter's), and where
    // the next charge needs a look at the limits.
    int64 objectsE = 0;
    int64 objectsCheckAtE = 0;
    int64 filesE = 0;
    int64 filesCheckAtE = 0;
    int64 fileBytesLoadedE = 0;
    int64 fileBytesCheckAtE = 0;
    // Device and inode of every distinct file loaded, found through runs.
    ert_TmplArr< int64 > seenFilesE;
    ebs_SortedRuns seenRunsE;
};

// Marks a read in progress on the calling thread while it lives. The first
// one on a thread begins the read (on its stream's budget, or on a budget of
// its own when it has no stream); those within it change nothing.
class ebs_ReadScope
{
public:
    explicit ebs_ReadScope( esm_InStream& inA );
    // For loads that no stream asks for (embedding file references).
    ebs_ReadScope();
    ~ebs_ReadScope();
    ebs_ReadScope( const ebs_ReadScope& ) = delete;
    ebs_ReadScope& operator=( const ebs_ReadScope& ) = delete;

private:
    void begin( ebs_ReadBudget& budgetA, esm_InStream* streamA );
    void check();
    void end() noexcept;

    bool outermostE = false;
    // The budget of a read that no stream asks for; made only for one (a
    // scope is opened for every nested object read).
    std::optional< ebs_ReadBudget > ownBudgetE;
};

// The limits of every read from now on (process-wide); returns the ones they
// replace. Negative values raise ert_RangeError, a bytes-per-file below 1 too.
ebs_ReadLimits ebs_setReadLimits( const ebs_ReadLimits& limitsA );
ebs_ReadLimits ebs_readLimits();

#endif
