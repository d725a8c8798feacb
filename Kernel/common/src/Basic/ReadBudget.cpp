/*
 * Limits what reading a stream may consume, measured against the bytes actually read. The
 * outermost ebs_ReadScope of a thread makes a budget current and installs it as the block meter;
 * nested scopes share that budget and only check it. Objects and opened files are counted through
 * the thread's current budget, and nothing is counted outside a scope. Each count is first
 * compared with the allowance found by the last full check, and only a count beyond it brings a
 * new calculation, which raises an error or moves the threshold. The limits themselves are shared
 * by all threads.
 */
#include "Basic/ReadBudget.h"

#include <atomic>
#include <climits>

#include "Basic/Error.h"
#include "Basic/Functions.h"
#include "Basic/InStream.h"

namespace
{

// Null while this thread is inside no read scope. The outermost scope sets and clears it; the
// budget belongs to the stream or to that scope.
thread_local ebs_ReadBudget* currentS = nullptr;

// The limits in force, field by field (set rarely, read at every check).
constexpr ebs_ReadLimits standardS = ebs_ReadLimits::standard();
constinit std::atomic< int64 > limitsS[ 8 ] = { standardS.objectFloor,  standardS.objectsPerByte,
                                                standardS.byteFloor,    standardS.bytesPerByte,
                                                standardS.fileFloor,    standardS.bytesPerFile,
                                                standardS.fileByteFloor, standardS.fileBytesPerByte };
// Indexes limitsS, so the order must match its initialiser and the value list in
// ebs_setReadLimits.
enum Limit
{
    objectFloor,
    objectsPerByte,
    byteFloor,
    bytesPerByte,
    fileFloor,
    bytesPerFile,
    fileByteFloor,
    fileBytesPerByte
};

int64 limit( Limit whichA )
{
    // Relaxed order makes each field whole by itself, but a reader may see old and new limits
    // mixed while another thread sets them.
    return limitsS[ whichA ].load( std::memory_order_relaxed );
}

// Distinct files remembered; beyond, they add nothing to what was read.
constexpr int32 maxSeenFiles = 65536;

const char checkSignature[] = "void ebs_ReadBudget::check()";

// aA * bA for aA, bA >= 0, saturated at INT64_MAX.
int64 saturatedProduct( int64 aA, int64 bA )
{
    // Also keeps the division below from dividing by zero.
    if( aA == 0 || bA == 0 ) return 0;
    return aA > INT64_MAX / bA ? INT64_MAX : aA * bA;
}

} // namespace

// ================================================================ ebs_ReadBudget

int64 ebs_ReadBudget::bytesRead() const
{
    // A read begun at 100 that got as far as 350 counts 250 bytes; distinct files of 1000 bytes in
    // total make it 1250.
    const int64 streamL = furthestE > firstPositionE ? furthestE - firstPositionE : 0;
    return streamL > INT64_MAX - fileBytesE ? INT64_MAX : streamL + fileBytesE;
}

void ebs_ReadBudget::update()
{
    if( streamE == nullptr ) return;
    const int64 hereL = streamE->tellg();
    // Only moves forward, so seeking back and reading the same bytes again earns nothing.
    if( hereL > furthestE ) furthestE = hereL;
}

int64 ebs_ReadBudget::allowed( int64 floorA, int64 perByteA, int64 bytesPerA ) const
{
    // With a floor of 10, one unit per 100 bytes and 1050 bytes read, 10 units are earned and 20
    // allowed; the division drops the last 50 bytes.
    const int64 earnedL = saturatedProduct( bytesRead() / ( bytesPerA > 0 ? bytesPerA : 1 ), perByteA );
    return earnedL > INT64_MAX - floorA ? INT64_MAX : earnedL + floorA;
}

void ebs_ReadBudget::refuse( const char* measureA, int64 budgetA ) const
{
    throw ert_Error( "%s:\nthe read is over its budget of %lli %s for the %lli bytes it has read (ebs_setReadLimits "
                     "raises the budget)",
                     checkSignature, budgetA, measureA, bytesRead() );
}

void ebs_ReadBudget::check()
{
    update();
    const int64 budgetL = allowed( limit( byteFloor ), limit( bytesPerByte ), 1 );
    if( bytesE > budgetL ) refuse( "bytes allocated", budgetL );
    // Under unchanged limits the allowance never shrinks during a read, so totals up to this value
    // need no new calculation. Lowered limits take effect at the next full check.
    checkAtE = budgetL;
}

void ebs_ReadBudget::safePoint()
{
    if( bytesE > checkAtE ) check();
}

void ebs_ReadBudget::objectCreated()
{
    ebs_ReadBudget* budgetL = currentS;
    if( budgetL == nullptr ) return;
    budgetL->safePoint();
    // The threshold starts at 0, so the first object gets the full check. With a floor of 1000 and
    // nothing read it becomes 1000, and the next 999 objects return here.
    if( ++budgetL->objectsE <= budgetL->objectsCheckAtE ) return;
    budgetL->update();
    const int64 allowedL = budgetL->allowed( limit( objectFloor ), limit( objectsPerByte ), 1 );
    if( budgetL->objectsE > allowedL ) budgetL->refuse( "objects created", allowedL );
    budgetL->objectsCheckAtE = allowedL;
}

void ebs_ReadBudget::fileOpened( int64 deviceA, int64 inodeA, int64 sizeA )
{
    ebs_ReadBudget* budgetL = currentS;
    if( budgetL == nullptr ) return;
    budgetL->safePoint();
    // seenBefore also records the file, so it runs even for an empty one. A 1000-byte file loaded
    // three times earns 1000 bytes of credit but is charged 3000.
    if( !budgetL->seenBefore( deviceA, inodeA ) && sizeA > 0 )
        budgetL->fileBytesE = ebs_saturatedAdd( budgetL->fileBytesE, sizeA );
    // Each load reads the whole file again: its bytes count each time.
    if( sizeA > 0 ) budgetL->fileBytesLoadedE = ebs_saturatedAdd( budgetL->fileBytesLoadedE, sizeA );
    ++budgetL->filesE;
    if( budgetL->filesE <= budgetL->filesCheckAtE && budgetL->fileBytesLoadedE <= budgetL->fileBytesCheckAtE ) return;
    budgetL->update();
    const int64 allowedL = budgetL->allowed( limit( fileFloor ), 1, limit( bytesPerFile ) );
    if( budgetL->filesE > allowedL ) budgetL->refuse( "files loaded", allowedL );
    const int64 allowedBytesL = budgetL->allowed( limit( fileByteFloor ), limit( fileBytesPerByte ), 1 );
    if( budgetL->fileBytesLoadedE > allowedBytesL ) budgetL->refuse( "bytes of files loaded", allowedBytesL );
    // Both thresholds move only after both checks have passed, so a refused load leaves them as
    // they were.
    budgetL->filesCheckAtE = allowedL;
    budgetL->fileBytesCheckAtE = allowedBytesL;
}

// Also true once the table is full: a further file then earns no credit, though its loads are
// still charged.
bool ebs_ReadBudget::seenBefore( int64 deviceA, int64 inodeA )
{
    // Entry e is the file of seenFilesE[ 2e ] (device) and [ 2e + 1 ] (inode).
    const ert_TmplArr< int64 >& seenL = seenFilesE;
    auto compareL = [ &seenL ]( int32 entryA, int64 otherDeviceA, int64 otherInodeA ) {
        const int64 deviceL = seenL[ 2 * entryA ];
        const int64 inodeL = seenL[ 2 * entryA + 1 ];
        if( deviceL != otherDeviceA ) return deviceL < otherDeviceA ? -1 : 1;
        return inodeL < otherInodeA ? -1 : ( inodeL > otherInodeA ? 1 : 0 );
    };
    if( seenRunsE.find( [ & ]( int32 entryA ) { return compareL( entryA, deviceA, inodeA ); } ) >= 0 ) return true;
    if( seenRunsE.count() >= maxSeenFiles ) return true;
    const int32 sizeL = seenFilesE.size();
    // Room is made in both containers before either grows, so a failed allocation here leaves them
    // in step.
    if( sizeL + 2 > seenFilesE.capacity() )
        seenFilesE.reserve( ert_grownCapacity( seenFilesE.capacity(), int64( sizeL ) + 2, 16, checkSignature ) );
    seenRunsE.reserveOneMore();
    seenFilesE.size( sizeL + 2 );
    seenFilesE[ sizeL ] = deviceA;
    seenFilesE[ sizeL + 1 ] = inodeA;
    // The new pair must already be stored, as the comparison looks entries up in seenFilesE.
    seenRunsE.add(
        [ & ]( int32 aA, int32 bA ) { return compareL( aA, seenL[ 2 * bA ], seenL[ 2 * bA + 1 ] ) < 0; } );
    return false;
}

void ebs_ReadBudget::reset( int64 positionA )
{
    bytesE = checkAtE = 0;
    objectsE = objectsCheckAtE = 0;
    filesE = filesCheckAtE = 0;
    fileBytesLoadedE = fileBytesCheckAtE = 0;
    fileBytesE = 0;
    seenFilesE.size( 0 );
    seenRunsE.clear();
    firstPositionE = furthestE = positionA;
}

// Scopes begun one after another at rising positions, say 0 and then 500, add to the same counts;
// beginning at 0 again clears them.
void ebs_ReadBudget::begin( esm_InStream* streamA )
{
    streamE = streamA;
    const int64 positionL = streamA != nullptr ? streamA->tellg() : 0;
    // A stream read again from an earlier place is a new read.
    if( !begunE || ( streamA != nullptr && positionL <= lastBeginE ) ) reset( positionL );
    begunE = true;
    lastBeginE = positionL;
}

// ================================================================ ebs_ReadScope

ebs_ReadScope::ebs_ReadScope( esm_InStream& inA )
{
    // Inside another scope inA is not used: the work stays charged to the outer budget.
    if( currentS == nullptr ) begin( inA.readBudget(), &inA );
    check();
}

ebs_ReadScope::ebs_ReadScope()
{
    if( currentS == nullptr ) begin( ownBudgetE.emplace(), nullptr );
    check();
}

void ebs_ReadScope::begin( ebs_ReadBudget& budgetA, esm_InStream* streamA )
{
    budgetA.begin( streamA );
    // Comes after budgetA.begin, so an error raised there leaves no budget installed.
    currentS = &budgetA;
    ert_setBlockMeter( &budgetA );
    outermostE = true;
}

void ebs_ReadScope::check()
{
    // Every nested read is a safe point for the small blocks taken so far.
    try
    {
        currentS->safePoint();
    }
    catch( ... )
    {
        // A constructor that throws does not get its destructor run, so the budget must be
        // uninstalled here or currentS would keep pointing to it. In a nested scope this does
        // nothing, and the outermost one cleans up.
        end();
        throw;
    }
}

void ebs_ReadScope::end() noexcept
{
    if( !outermostE ) return;
    currentS = nullptr;
    ert_setBlockMeter( nullptr );
    outermostE = false;
}

ebs_ReadScope::~ebs_ReadScope()
{
    end();
}

// ================================================================ limits

ebs_ReadLimits ebs_readLimits()
{
    return { limit( objectFloor ), limit( objectsPerByte ), limit( byteFloor ),     limit( bytesPerByte ),
             limit( fileFloor ),   limit( bytesPerFile ),   limit( fileByteFloor ), limit( fileBytesPerByte ) };
}

ebs_ReadLimits ebs_setReadLimits( const ebs_ReadLimits& limitsA )
{
    const int64 valuesL[ 8 ] = { limitsA.objectFloor, limitsA.objectsPerByte, limitsA.byteFloor,     limitsA.bytesPerByte,
                                 limitsA.fileFloor,   limitsA.bytesPerFile,   limitsA.fileByteFloor, limitsA.fileBytesPerByte };
    // All values are tested before the first is stored, so an error leaves the limits unchanged.
    for( int64 valueL : valuesL )
        if( valueL < 0 || limitsA.bytesPerFile < 1 )
            throw ert_RangeError( "%s:\nlimits must not be negative, and a file needs at least one byte read",
                                  "ebs_ReadLimits ebs_setReadLimits( const ebs_ReadLimits& limitsA )" );
    // Returned so that the caller can put the former limits back.
    const ebs_ReadLimits oldL = ebs_readLimits();
    for( int32 iL = 0; iL < 8; ++iL ) limitsS[ iL ].store( valuesL[ iL ], std::memory_order_relaxed );
    return oldL;
}
