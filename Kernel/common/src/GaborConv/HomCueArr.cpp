/*
 * Stores many jets of one kernel bank end to end in a single array and hands them out through one
 * movable view. The template base does the work for phase and amplitude jets alike, and the two
 * classes at the end forward to it. The view also owns the bank, so whatever replaces the storage
 * must set the bank, the counts and the view's pointer together. An array is set up by init or by
 * reading, after which store fills slots and jet looks at them.
 */
#include "GaborConv/HomCueArr.h"

#include <cstdio>

namespace
{

constexpr int32 arrVersion = 100;

} // namespace

// ---------------------------------------------------------------- shared

template< class Derived, class Jet >
void egc_HomCueArrBase< Derived, Jet >::init( int32 countA, const egc_GaborParam& bankA )
{
    const int64 sizeL = int64( countA ) * int64( bankA.size() );
    if( countA < 0 || sizeL > INT32_MAX )
        throw ert_RangeError( "void %s::init( int32 countA, const egc_GaborParam& bankA ):\nimproper count of %i "
                              "jets of %i kernels",
                              Derived::signature, countA, bankA.size() );
    // Only the total has to match, not the shape: 10 jets of 40 kernels and 20 jets of 20 both
    // need 400 entries. Count and kernels per cue are therefore set below in either case.
    if( storageE.size() == int32( sizeL ) && storageE.ownsData() )
    {
        // The same layout again (a cue image's jets every frame): in place.
        viewE.bank( bankA );
        for( Entry& entryL : storageE ) entryL = Entry();
    }
    else
    {
        // The new storage is allocated before any member changes, so a failing allocation leaves
        // the array as it was.
        typename Jet::EntryArr storageL;
        storageL.size( int32( sizeL ) );
        for( Entry& entryL : storageL ) entryL = Entry();
        viewE.bank( bankA );
        storageE = std::move( storageL );
    }
    countE = countA;
    perCueE = bankA.size();
    // The storage may have moved, so the view is pointed at slot 0 of the current one.
    viewE.view( storageE.data(), perCueE );
}

template< class Derived, class Jet >
void egc_HomCueArrBase< Derived, Jet >::store( int32 indexA, const Jet& cueA )
{
    if( indexA < 0 || indexA >= countE )
        throw ert_RangeError( "void %s::store( int32 indexA, const %s& cueA ): index %i is outside [0, %i)",
                              Derived::signature, cueA.classId().name(), indexA, countE );
    // The copy below writes exactly perCueE entries, so another size would read past the jet or
    // drop part of it. Only the count is compared, not the bank.
    if( cueA.size() != perCueE )
        throw ert_Error( "void %s::store( int32 indexA, const %s& cueA ): the jet has %i entries, the array %i per "
                         "cue",
                         Derived::signature, cueA.classId().name(), cueA.size(), perCueE );
    // With 40 kernels per cue, slot 3 starts at entry 120.
    Entry* slotL = storageE.data() + int64( indexA ) * perCueE;
    for( int32 iL = 0; iL < perCueE; ++iL ) slotL[ iL ] = cueA[ iL ];
}

template< class Derived, class Jet >
const Jet& egc_HomCueArrBase< Derived, Jet >::jet( int32 indexA ) const
{
    if( indexA < 0 || indexA >= countE )
        throw ert_RangeError( "const evc_Cue& %s::cue( int32 indexA ) const: index %i is outside [0, %i)",
                              Derived::signature, indexA, countE );
    // The view takes a writable pointer, hence the cast; callers receive it as const. As there is
    // one view, references from jet( 0 ) and then jet( 1 ) both show slot 1.
    viewE.view( const_cast< Entry* >( storageE.data() ) + int64( indexA ) * perCueE, perCueE );
    return viewE;
}

// Must not be given this same array, because init zeroes the storage before the entries are
// copied. Both assignment operators check for that first.
template< class Derived, class Jet >
void egc_HomCueArrBase< Derived, Jet >::assignArr( const egc_HomCueArrBase& arrA )
{
    init( arrA.countE, arrA.bank() );
    for( int32 iL = 0; iL < storageE.size(); ++iL ) storageE[ iL ] = arrA.storageE[ iL ];
}

template< class Derived, class Jet >
void egc_HomCueArrBase< Derived, Jet >::release()
{
    storageE.release();
    countE = 0;
    perCueE = 0;
    // Keeps the view from pointing into released memory. The bank stays, which is why a failed
    // read resets it separately.
    viewE.view( nullptr, 0 );
}

template< class Derived, class Jet >
esm_OutStream& egc_HomCueArrBase< Derived, Jet >::writeArr( esm_OutStream& outA ) const
{
    const Derived& selfL = static_cast< const Derived& >( *this );
    // The qualified name calls the base version directly. A virtual call would reach the derived
    // write, which comes back here without end.
    selfL.ebs_Object::write( outA );
    ebs_writeVersion( outA, selfL.classId(), arrVersion );
    if( outA.ascii() ) outA.write( "gabor param = " );
    outA << bank();
    if( outA.ascii() ) outA.write( "\nnumber of cues = " );
    outA.write( countE );
    if( outA.ascii() ) outA.write( "\ncue data:\n" );
    outA << storageE;
    return outA;
}

template< class Derived, class Jet >
esm_InStream& egc_HomCueArrBase< Derived, Jet >::readArr( esm_InStream& inA )
{
    Derived& selfL = static_cast< Derived& >( *this );
    char signatureL[ 80 ];
    std::snprintf( signatureL, sizeof( signatureL ), "esm_InStream& %s::read( esm_InStream& inA )", Derived::signature );
    try
    {
        selfL.ebs_Object::read( inA );
        ebs_version( inA, selfL.classId(), arrVersion );
        // Bank, count and storage are read into locals and checked against each other before they
        // replace the members.
        egc_GaborParam bankL;
        if( inA.ascii() ) inA.expect( "gabor param =" );
        inA >> bankL;
        if( inA.ascii() ) inA.expect( "number of cues =" );
        const int32 countL = esm_readSize( inA, "number of cues", signatureL );
        if( inA.ascii() ) inA.expect( "cue data:" );
        typename Jet::EntryArr storageL;
        inA >> storageL;
        // Cues of a bank without kernels hold nothing, so their count alone
        // would drive every loop over the array.
        if( countL < 0 || int64( countL ) * bankL.size() != storageL.size() || ( bankL.size() == 0 && countL > 0 ) )
            inA.parseError( "%s:\n%i entries for %i cues of %i kernels", signatureL, storageL.size(), countL,
                            bankL.size() );
        viewE.bank( bankL );
        storageE = std::move( storageL );
        countE = countL;
        perCueE = bankL.size();
        // The pointer is taken from storageE after the move, as storageL no longer holds the
        // entries.
        viewE.view( storageE.data(), perCueE );
    }
    catch( ... )
    {
        // Whatever the array held before the read is given up as well, so after a failure it is
        // empty and has a default bank.
        release();
        viewE.bank( egc_GaborParam() );
        throw;
    }
    return inA;
}

// The template's bodies are in this source file, so each jet type in use needs its instantiation
// here to link.
template class egc_HomCueArrBase< egc_APhHomCueArr, egc_APhCue >;
template class egc_HomCueArrBase< egc_AbsHomCueArr, egc_AbsCue >;

// ---------------------------------------------------------------- egc_APhHomCueArr

egc_APhHomCueArr::egc_APhHomCueArr( const egc_APhHomCueArr& arrA )
    : ert_RefCounter(), ebs_Class(), egc_HomCueArrBase()
{
    // Goes through init instead of copying members, so that the new view points into its own
    // storage and not into the source's.
    assignArr( arrA );
}

egc_APhHomCueArr& egc_APhHomCueArr::operator=( const egc_APhHomCueArr& arrA )
{
    if( &arrA != this ) assignArr( arrA );
    return *this;
}

void egc_APhHomCueArr::free()
{
    release();
}

ebs_ObjectPtr egc_APhHomCueArr::trafo( int32 precisionA ) const
{
    return egc_createTrafo( egc_APhCue::staticClassId(), bank(), precisionA );
}

esm_OutStream& egc_APhHomCueArr::write( esm_OutStream& outA ) const
{
    return writeArr( outA );
}

esm_InStream& egc_APhHomCueArr::read( esm_InStream& inA )
{
    return readArr( inA );
}

// ---------------------------------------------------------------- egc_AbsHomCueArr

egc_AbsHomCueArr::egc_AbsHomCueArr( const egc_AbsHomCueArr& arrA )
    : ert_RefCounter(), ebs_Class(), egc_HomCueArrBase()
{
    assignArr( arrA );
}

egc_AbsHomCueArr& egc_AbsHomCueArr::operator=( const egc_AbsHomCueArr& arrA )
{
    if( &arrA != this ) assignArr( arrA );
    return *this;
}

ebs_Object& egc_AbsHomCueArr::operator=( const ebs_Object& objectA )
{
    // A phase-jet array is converted entry by entry, keeping the amplitude and dropping the phase.
    // After init both storages have the same size and order, so one index serves both. Other
    // objects go to the general assignment.
    if( const egc_APhHomCueArr* arrL = ebs_cast< egc_APhHomCueArr >( &objectA ) )
    {
        init( arrL->count(), arrL->bank() );
        for( int32 iL = 0; iL < storageE.size(); ++iL ) storageE[ iL ] = arrL->storage()[ iL ].amplitudeE;
        return *this;
    }
    return ebs_Class::operator=( objectA );
}

void egc_AbsHomCueArr::free()
{
}

ebs_ObjectPtr egc_AbsHomCueArr::trafo( int32 precisionA ) const
{
    // Passes the amplitude jet's class id, where the phase array passes that of its own jets.
    return egc_createTrafo( egc_AbsCue::staticClassId(), bank(), precisionA );
}

esm_OutStream& egc_AbsHomCueArr::write( esm_OutStream& outA ) const
{
    return writeArr( outA );
}

esm_InStream& egc_AbsHomCueArr::read( esm_InStream& inA )
{
    return readArr( inA );
}
