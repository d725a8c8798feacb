#ifndef EGC_JET_BASE_H
#define EGC_JET_BASE_H

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"
#include "Basic/TypedArr.h"
#include "Basic/ValueTypes.h"
#include "GaborConv/GaborParam.h"
#include "Tensor/VecArr.h"
#include "VisualCue/Cue.h"

// How the entries of the two jet kinds are stored: an amplitude and phase
// (binary float and int16; text "0exp(0PIi)" at the shortest), or a float
// (text a digit and a blank at the shortest).
struct egc_PhaseEntry
{
    typedef ebs_AbsPhase Entry;
    typedef ebs_AbsPhaseArr Arr;
    static void write( esm_OutStream& outA, const Entry& entryA ) { entryA.write( outA ); }
    static void read( esm_InStream& inA, Entry& entryA ) { entryA.read( inA ); }
    static int64 minBytes( const esm_InStream& inA ) { return inA.ascii() ? 10 : 6; }
};

struct egc_AmplitudeEntry
{
    typedef float Entry;
    typedef ebs_FloatArr Arr;
    static void write( esm_OutStream& outA, Entry entryA ) { outA.write( entryA ); }
    static void read( esm_InStream& inA, Entry& entryA ) { inA.read( entryA ); }
    static int64 minBytes( const esm_InStream& inA ) { return inA.ascii() ? 2 : 4; }
};

template< class Derived, class Jet >
class egc_HomCueArrBase;

// What both jet kinds share: the bank, the own entries and the view of the
// entries in use (the own ones, or a slot of a homogeneous array), and the
// stored form without a version record: text "gabor param ref = " and the
// bank object, "size = " and the count, the entries each followed by a
// blank; binary the bank object, int32 count and the entries.
template< class Derived, auto IdA, class Traits >
class egc_JetBase : public ebs_Class< Derived, IdA, evc_Cue >
{
public:
    typedef typename Traits::Entry Entry;
    typedef typename Traits::Arr EntryArr;

    int32 size() const { return countE; }
    // Resizes the own entries (contents not kept) and views them.
    void size( int32 countA )
    {
        entriesE.size( countA );
        view( entriesE.data(), entriesE.size() );
    }
    const Entry* entries() const { return viewE; }
    Entry* entries() { return viewE; }
    const Entry& operator[]( int32 indexA ) const { return viewE[ indexA ]; }
    Entry& operator[]( int32 indexA ) { return viewE[ indexA ]; }
    const egc_GaborParam& bank() const { return bankE; }
    void bank( const egc_GaborParam& bankA ) { bankE = bankA; }

    void free() override
    {
        entriesE.release();
        view( nullptr, 0 );
    }

    esm_OutStream& write( esm_OutStream& outA ) const override
    {
        ebs_Object::write( outA );
        if( outA.ascii() ) outA.write( "gabor param ref = " );
        outA << bankE;
        if( outA.ascii() ) outA.write( "\nsize = " );
        outA.write( countE );
        if( outA.ascii() ) outA.write( "\n" );
        for( int32 iL = 0; iL < countE; ++iL )
        {
            Traits::write( outA, viewE[ iL ] );
            if( outA.ascii() ) outA.write( " " );
        }
        if( outA.ascii() ) outA.write( "\n" );
        return outA;
    }

    // A failed read leaves the jet empty.
    esm_InStream& read( esm_InStream& inA ) override
    {
        try
        {
            ebs_Object::read( inA );
            if( inA.ascii() ) inA.expect( "gabor param ref =" );
            inA >> bankE;
            if( inA.ascii() ) inA.expect( "size =" );
            const int32 countL = esm_readSize( inA, "size", Derived::readSignature );
            ets_readElements( inA, entriesE, countL, Traits::minBytes( inA ), Derived::readSignature,
                              [ &inA ]( Entry& entryA, int32 ) { Traits::read( inA, entryA ); } );
            view( entriesE.data(), entriesE.size() );
        }
        catch( ... )
        {
            bankE = egc_GaborParam();
            free();
            throw;
        }
        return inA;
    }

protected:
    template< class, class >
    friend class egc_HomCueArrBase;

    egc_JetBase() = default;
    // A copy must not view the original's entries: the jets copy through
    // assign.
    egc_JetBase( const egc_JetBase& ) = delete;
    egc_JetBase& operator=( const egc_JetBase& ) = delete;

    // This jet's bank and own copies of countA entries at entriesA.
    void assign( const egc_GaborParam& bankA, const Entry* entriesA, int32 countA )
    {
        typename Traits::Arr entriesL;
        entriesL.size( countA );
        for( int32 iL = 0; iL < countA; ++iL ) entriesL[ iL ] = entriesA[ iL ];
        bankE = bankA;
        entriesE = std::move( entriesL );
        view( entriesE.data(), entriesE.size() );
    }

    // Views countA entries at dataA (a homogeneous array's slot).
    void view( Entry* dataA, int32 countA ) const
    {
        viewE = dataA;
        countE = countA;
    }

    egc_GaborParam bankE;
    typename Traits::Arr entriesE;
    mutable Entry* viewE = nullptr;
    mutable int32 countE = 0;
};

#endif
