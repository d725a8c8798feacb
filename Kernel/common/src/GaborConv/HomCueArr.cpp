#include "GaborConv/HomCueArr.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"

namespace
{

constexpr int32 arrVersion = 100;

// The storage entries of countA jets of kernelsA entries each; negative
// counts and products beyond int32 raise.
int32 storageSize( int32 countA, int32 kernelsA, const char* signatureA )
{
    const int64 sizeL = int64( countA ) * int64( kernelsA );
    if( countA < 0 || sizeL > INT32_MAX )
        throw ert_RangeError( "%s:\nimproper count of %i jets of %i kernels", signatureA, countA, kernelsA );
    return int32( sizeL );
}

template< class Storage >
void writeArr( esm_OutStream& outA, const ebs_ClassId& cidA, const egc_GaborParam& bankA, int32 countA,
               const Storage& storageA )
{
    ebs_writeVersion( outA, cidA, arrVersion );
    if( outA.ascii() ) outA.write( "gabor param = " );
    outA << bankA;
    if( outA.ascii() ) outA.write( "\nnumber of cues = " );
    outA.write( countA );
    if( outA.ascii() ) outA.write( "\ncue data:\n" );
    outA << storageA;
}

// Reads the fields into the temporaries; the storage must hold exactly
// count x kernels entries.
template< class Storage >
void readArr( esm_InStream& inA, const ebs_ClassId& cidA, egc_GaborParam& bankA, int32& countA, Storage& storageA,
              const char* signatureA )
{
    ebs_version( inA, cidA, arrVersion );
    if( inA.ascii() ) inA.expect( "gabor param =" );
    inA >> bankA;
    if( inA.ascii() ) inA.expect( "number of cues =" );
    countA = esm_readSize( inA, "number of cues", signatureA );
    if( inA.ascii() ) inA.expect( "cue data:" );
    inA >> storageA;
    if( countA < 0 || int64( countA ) * bankA.size() != storageA.size() )
        inA.parseError( "%s:\n%i entries for %i cues of %i kernels", signatureA, storageA.size(), countA,
                        bankA.size() );
}

void checkIndex( int32 indexA, int32 countA, const char* signatureA )
{
    if( indexA < 0 || indexA >= countA )
        throw ert_RangeError( "%s: index %i is outside [0, %i)", signatureA, indexA, countA );
}

} // namespace

// ---------------------------------------------------------------- egc_APhHomCueArr

egc_APhHomCueArr::egc_APhHomCueArr( const egc_APhHomCueArr& arrA ) : ert_RefCounter(), ebs_Class()
{
    operator=( arrA );
}

egc_APhHomCueArr& egc_APhHomCueArr::operator=( const egc_APhHomCueArr& arrA )
{
    if( &arrA == this ) return *this;
    init( arrA.countE, arrA.bank() );
    for( int32 iL = 0; iL < storageE.size(); ++iL ) storageE[ iL ] = arrA.storageE[ iL ];
    return *this;
}

void egc_APhHomCueArr::init( int32 countA, const egc_GaborParam& bankA )
{
    const int32 sizeL = storageSize( countA, bankA.size(),
                                     "void egc_APhHomCueArr::init( int32 countA, const egc_GaborParam& bankA )" );
    ebs_AbsPhaseArr storageL;
    storageL.size( sizeL );
    for( ebs_AbsPhase& entryL : storageL ) entryL = ebs_AbsPhase();
    viewE.bank( bankA );
    storageE = std::move( storageL );
    countE = countA;
    perCueE = bankA.size();
    viewE.view( storageE.data(), perCueE );
}

void egc_APhHomCueArr::store( int32 indexA, const egc_APhCue& cueA )
{
    const char* signatureL = "void egc_APhHomCueArr::store( int32 indexA, const egc_APhCue& cueA )";
    checkIndex( indexA, countE, signatureL );
    if( cueA.size() != perCueE )
        throw ert_Error( "%s: the jet has %i entries, the array %i per cue", signatureL, cueA.size(), perCueE );
    ebs_AbsPhase* slotL = storageE.data() + int64( indexA ) * perCueE;
    for( int32 iL = 0; iL < perCueE; ++iL ) slotL[ iL ] = cueA[ iL ];
}

const egc_APhCue& egc_APhHomCueArr::jet( int32 indexA ) const
{
    checkIndex( indexA, countE, "const evc_Cue& egc_APhHomCueArr::cue( int32 indexA ) const" );
    viewE.view( const_cast< ebs_AbsPhase* >( storageE.data() ) + int64( indexA ) * perCueE, perCueE );
    return viewE;
}

const evc_Cue& egc_APhHomCueArr::cue( int32 indexA ) const
{
    return jet( indexA );
}

void egc_APhHomCueArr::free()
{
    storageE.release();
    countE = 0;
    perCueE = 0;
    viewE.view( nullptr, 0 );
}

ebs_ObjectPtr egc_APhHomCueArr::trafo( int32 precisionA ) const
{
    return egc_createTrafo( egc_APhCue::staticClassId(), bank(), precisionA );
}

esm_OutStream& egc_APhHomCueArr::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    writeArr( outA, classId(), bank(), countE, storageE );
    return outA;
}

esm_InStream& egc_APhHomCueArr::read( esm_InStream& inA )
{
    try
    {
        ebs_Object::read( inA );
        egc_GaborParam bankL;
        int32 countL = 0;
        ebs_AbsPhaseArr storageL;
        readArr( inA, classId(), bankL, countL, storageL, "esm_InStream& egc_APhHomCueArr::read( esm_InStream& inA )" );
        viewE.bank( bankL );
        storageE = std::move( storageL );
        countE = countL;
        perCueE = bankL.size();
        viewE.view( storageE.data(), perCueE );
    }
    catch( ... )
    {
        free();
        viewE.bank( egc_GaborParam() );
        throw;
    }
    return inA;
}

// ---------------------------------------------------------------- egc_AbsHomCueArr

egc_AbsHomCueArr::egc_AbsHomCueArr( const egc_AbsHomCueArr& arrA ) : ert_RefCounter(), ebs_Class()
{
    operator=( arrA );
}

egc_AbsHomCueArr& egc_AbsHomCueArr::operator=( const egc_AbsHomCueArr& arrA )
{
    if( &arrA == this ) return *this;
    init( arrA.countE, arrA.bank() );
    for( int32 iL = 0; iL < storageE.size(); ++iL ) storageE[ iL ] = arrA.storageE[ iL ];
    return *this;
}

ebs_Object& egc_AbsHomCueArr::operator=( const ebs_Object& objectA )
{
    if( const egc_APhHomCueArr* arrL = ebs_cast< egc_APhHomCueArr >( &objectA ) )
    {
        init( arrL->size(), arrL->bank() );
        for( int32 iL = 0; iL < storageE.size(); ++iL ) storageE[ iL ] = arrL->storage()[ iL ].amplitudeE;
        return *this;
    }
    return ebs_Class::operator=( objectA );
}

void egc_AbsHomCueArr::init( int32 countA, const egc_GaborParam& bankA )
{
    const int32 sizeL = storageSize( countA, bankA.size(),
                                     "void egc_AbsHomCueArr::init( int32 countA, const egc_GaborParam& bankA )" );
    ebs_FloatArr storageL;
    storageL.size( sizeL );
    for( float& entryL : storageL ) entryL = 0.0f;
    viewE.bank( bankA );
    storageE = std::move( storageL );
    countE = countA;
    perCueE = bankA.size();
    viewE.view( storageE.data(), perCueE );
}

void egc_AbsHomCueArr::store( int32 indexA, const egc_AbsCue& cueA )
{
    const char* signatureL = "void egc_AbsHomCueArr::store( int32 indexA, const egc_AbsCue& cueA )";
    checkIndex( indexA, countE, signatureL );
    if( cueA.size() != perCueE )
        throw ert_Error( "%s: the jet has %i entries, the array %i per cue", signatureL, cueA.size(), perCueE );
    float* slotL = storageE.data() + int64( indexA ) * perCueE;
    for( int32 iL = 0; iL < perCueE; ++iL ) slotL[ iL ] = cueA[ iL ];
}

const egc_AbsCue& egc_AbsHomCueArr::jet( int32 indexA ) const
{
    checkIndex( indexA, countE, "const evc_Cue& egc_AbsHomCueArr::cue( int32 indexA ) const" );
    viewE.view( const_cast< float* >( storageE.data() ) + int64( indexA ) * perCueE, perCueE );
    return viewE;
}

const evc_Cue& egc_AbsHomCueArr::cue( int32 indexA ) const
{
    return jet( indexA );
}

void egc_AbsHomCueArr::free()
{
}

ebs_ObjectPtr egc_AbsHomCueArr::trafo( int32 precisionA ) const
{
    return egc_createTrafo( egc_AbsCue::staticClassId(), bank(), precisionA );
}

esm_OutStream& egc_AbsHomCueArr::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    writeArr( outA, classId(), bank(), countE, storageE );
    return outA;
}

esm_InStream& egc_AbsHomCueArr::read( esm_InStream& inA )
{
    try
    {
        ebs_Object::read( inA );
        egc_GaborParam bankL;
        int32 countL = 0;
        ebs_FloatArr storageL;
        readArr( inA, classId(), bankL, countL, storageL, "esm_InStream& egc_AbsHomCueArr::read( esm_InStream& inA )" );
        viewE.bank( bankL );
        storageE = std::move( storageL );
        countE = countL;
        perCueE = bankL.size();
        viewE.view( storageE.data(), perCueE );
    }
    catch( ... )
    {
        storageE.release();
        countE = 0;
        perCueE = 0;
        viewE.view( nullptr, 0 );
        viewE.bank( egc_GaborParam() );
        throw;
    }
    return inA;
}
