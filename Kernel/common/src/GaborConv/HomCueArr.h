#ifndef EGC_HOM_CUE_ARR_H
#define EGC_HOM_CUE_ARR_H

#include "GaborConv/JetCue.h"

// What both homogeneous arrays share. Jets of one bank are stored cue after
// cue in one array of count x kernels-per-cue entries; cue( i ) points the
// array's single element view (a Jet) at slot i and returns it, valid until
// the next cue() call on the same array, so an array serves one thread at a
// time. Stored after the class header and the version record (100): text
// "gabor param = " and the bank object, "number of cues = " and the count,
// "cue data:" and the storage array object; binary the bank, int32 count and
// the storage. A stored array whose storage is not count x kernels per cue
// entries is refused and leaves the array empty.
template< class Derived, class Jet >
class egc_HomCueArrBase
{
public:
    typedef typename Jet::Entry Entry;

    // countA jets of bankA's kernel count, all entries zero (in the storage
    // it has when that is already of this size, so that repeated extractions
    // allocate nothing); negative counts and more than int32 entries raise
    // ert_RangeError.
    void init( int32 countA, const egc_GaborParam& bankA );
    // Copies jet cueA, which must have kernels-per-cue entries, into slot
    // indexA.
    void store( int32 indexA, const Jet& cueA );
    // The element view at slot indexA; indices outside the array raise
    // ert_RangeError.
    const Jet& jet( int32 indexA ) const;
    int32 count() const { return countE; }
    int32 kernelsPerCue() const { return perCueE; }
    const egc_GaborParam& bank() const { return viewE.bank(); }
    const typename Jet::EntryArr& storage() const { return storageE; }

protected:
    // The storage, count and kernels per cue of another array.
    void assignArr( const egc_HomCueArrBase& arrA );
    void release();
    // The whole stored form, class header included.
    esm_OutStream& writeArr( esm_OutStream& outA ) const;
    esm_InStream& readArr( esm_InStream& inA );

    typename Jet::EntryArr storageE;
    Jet viewE;
    int32 countE = 0;
    int32 perCueE = 0;
};

// Phase jets sharing one bank.
class egc_APhHomCueArr : public ebs_Class< egc_APhHomCueArr, egc_ID_APH_HOM_CUE_ARR, evc_CueCollection >,
                         public egc_HomCueArrBase< egc_APhHomCueArr, egc_APhCue >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& egc_APhHomCueArr::operator=( const ebs_Object& objectA ) :";
    static constexpr const char* signature = "egc_APhHomCueArr";
    using ebs_Class::operator=;

    egc_APhHomCueArr() = default;
    egc_APhHomCueArr( const egc_APhHomCueArr& arrA );
    // init with the other's count and bank, then its storage.
    virtual egc_APhHomCueArr& operator=( const egc_APhHomCueArr& arrA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the storage; count and kernels per cue become 0.
    void free() override;
    ebs_ObjectPtr trafo( int32 precisionA ) const override;
    int32 size() const override { return countE; }
    const evc_Cue& cue( int32 indexA ) const override { return jet( indexA ); }
};

// Amplitude jets sharing one bank.
class egc_AbsHomCueArr : public ebs_Class< egc_AbsHomCueArr, egc_ID_ABS_HOM_CUE_ARR, evc_CueCollection >,
                         public egc_HomCueArrBase< egc_AbsHomCueArr, egc_AbsCue >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& egc_AbsHomCueArr::operator=( const ebs_Object& objectA ) :";
    static constexpr const char* signature = "egc_AbsHomCueArr";

    egc_AbsHomCueArr() = default;
    egc_AbsHomCueArr( const egc_AbsHomCueArr& arrA );
    virtual egc_AbsHomCueArr& operator=( const egc_AbsHomCueArr& arrA );
    // Also converts a phase-jet array (its bank and amplitudes).
    ebs_Object& operator=( const ebs_Object& objectA ) override;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Keeps the array as it is.
    void free() override;
    ebs_ObjectPtr trafo( int32 precisionA ) const override;
    int32 size() const override { return countE; }
    const evc_Cue& cue( int32 indexA ) const override { return jet( indexA ); }
};

#endif
