#ifndef EBS_SORTED_RUNS_H
#define EBS_SORTED_RUNS_H

#include <algorithm>

#include "Basic/TmplArr.h"
#include "Basic/Types.h"

// Finds entries by key while they arrive in any order, for readers that must
// refuse or join repeated keys as they come and sort once at the end:
// O(log^2 n) per lookup and amortised O(log n) per insertion, where keeping
// the entries sorted as they come moves O(n) of them each time.
//
// The entries are the numbers 0, 1, 2, ... in the order they are added; the
// caller keeps their keys. They are held in sorted runs whose lengths are the
// binary digits of the count, longest first; a new entry is a run of one, and
// two runs of one length merge into one twice as long.
class ebs_SortedRuns
{
public:
    int32 count() const { return entriesE.size(); }
    // No entries (the memory stays).
    void clear() { entriesE.size( 0 ); }

    // Room for one more entry, so that the next add takes no memory and
    // cannot fail: readers reserve first and change nothing when that fails.
    void reserveOneMore()
    {
        const int32 countL = entriesE.size();
        if( countL == entriesE.capacity() )
            entriesE.reserve( ert_grownCapacity( entriesE.capacity(), int64( countL ) + 1, 64, signature ) );
        // An add merges runs of at most half the new count.
        const int32 mergedL = ( countL + 1 ) / 2;
        if( scratchE.capacity() < mergedL )
            scratchE.reserve( ert_grownCapacity( scratchE.capacity(), mergedL, 64, signature ) );
    }

    // Adds entry count(); lessA( a, b ) tells whether entry a's key sorts
    // before entry b's.
    template< class Less >
    void add( Less lessA )
    {
        reserveOneMore();
        const int32 countL = entriesE.size();
        entriesE.size( countL + 1 );
        entriesE[ countL ] = countL;
        // The runs at the end are 1, 2, 4, ... long for every trailing 1 bit
        // of the old count: each merges with the run grown before it.
        int32 lengthL = 1;
        for( int32 bitsL = countL; ( bitsL & 1 ) != 0; bitsL >>= 1, lengthL *= 2 )
            merge( countL + 1 - 2 * lengthL, countL + 1 - lengthL, countL + 1, lessA );
    }

    // The entry whose key compareA( entry ) finds equal (it answers < 0, 0
    // or > 0 for an entry's key against the one looked for), or -1.
    template< class Compare >
    int32 find( Compare compareA ) const
    {
        const int32 countL = entriesE.size();
        int32 startL = 0;
        for( int32 bitL = 30; bitL >= 0; --bitL )
        {
            const int32 lengthL = int32( 1 ) << bitL;
            if( ( countL & lengthL ) == 0 ) continue;
            int32 loL = startL;
            int32 hiL = startL + lengthL;
            while( loL < hiL )
            {
                const int32 midL = loL + ( hiL - loL ) / 2;
                const int32 cL = compareA( entriesE[ midL ] );
                if( cL == 0 ) return entriesE[ midL ];
                if( cL < 0 )
                    loL = midL + 1;
                else
                    hiL = midL;
            }
            startL += lengthL;
        }
        return -1;
    }

    // Every entry in key order (the runs merged into one). The entries are
    // the caller's from then on (to apply the order in place, say); nothing
    // may be added or found afterwards.
    template< class Less >
    ert_TmplArr< int32 >& sorted( Less lessA )
    {
        const int32 countL = entriesE.size();
        // The shortest runs are at the end: merge from there.
        int32 endL = countL;
        int32 tailL = 0;
        for( int32 bitL = 0; bitL <= 30; ++bitL )
        {
            const int32 lengthL = int32( 1 ) << bitL;
            if( ( countL & lengthL ) == 0 ) continue;
            if( tailL > 0 ) merge( endL - tailL - lengthL, endL - tailL, endL, lessA );
            tailL += lengthL;
        }
        return entriesE;
    }

private:
    static constexpr const char* signature = "void ebs_SortedRuns::add( Less lessA )";

    // Merges the sorted ranges [beginA, middleA) and [middleA, endA).
    template< class Less >
    void merge( int32 beginA, int32 middleA, int32 endA, Less lessA )
    {
        const int32 firstL = middleA - beginA;
        if( scratchE.capacity() < firstL ) scratchE.reserve( ert_grownCapacity( scratchE.capacity(), firstL, 64, signature ) );
        scratchE.size( firstL );
        std::copy( entriesE.data() + beginA, entriesE.data() + middleA, scratchE.data() );
        // The first run waits in the scratch block; the output never passes
        // the next unread entry of the second.
        int32 iL = 0;
        int32 jL = middleA;
        int32 kL = beginA;
        while( iL < firstL && jL < endA )
            entriesE[ kL++ ] = lessA( entriesE[ jL ], scratchE[ iL ] ) ? entriesE[ jL++ ] : scratchE[ iL++ ];
        while( iL < firstL ) entriesE[ kL++ ] = scratchE[ iL++ ];
    }

    ert_TmplArr< int32 > entriesE;
    ert_TmplArr< int32 > scratchE;
};

#endif
