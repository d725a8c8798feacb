/*
 * Turns two float feature vectors into a single logistic similarity, or into the vector of their
 * elementwise products. Both operations first pass the other cue through comparable(), which
 * rejects a foreign class or format id before any element is read. sim() then averages the two
 * cues' fermi values, so swapping the operands leaves the centre and factor unchanged. read() and
 * write() must keep the same field order, and read() fills a temporary cue that replaces this one
 * in its last step.
 */
#include "VisualCue/FloatCue.h"

#include <cmath>

#include "Basic/Dot.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Tensor/ScalarOperator.h"

namespace
{

constexpr int32 floatCueVersion = 102;

} // namespace

evc_FloatCue& evc_FloatCue::operator=( const evc_FloatCue& cueA )
{
    if( &cueA == this ) return *this;
    vecE = cueA.vecE;
    formatIdE = cueA.formatIdE;
    fermiCenterE = cueA.fermiCenterE;
    fermiFactorE = cueA.fermiFactorE;
    return *this;
}

esm_OutStream& evc_FloatCue::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), floatCueVersion );
    if( !outA.ascii() )
    {
        outA << vecE;
        outA.write( formatIdE );
        outA.write( fermiCenterE );
        outA.write( fermiFactorE );
        return outA;
    }
    outA.write( "vec = " );
    outA << vecE;
    outA.write( "\nformat id = " );
    outA.write( formatIdE );
    outA.write( "\nfermi center = " );
    outA.write( fermiCenterE );
    outA.write( "\nfermi factor = " );
    outA.write( fermiFactorE );
    outA.write( "\n" );
    return outA;
}

esm_InStream& evc_FloatCue::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    const int32 versionL = ebs_version( inA, classId(), floatCueVersion );
    const bool textL = inA.ascii();
    // Starts from the member defaults, so fields absent from older data get known values: a
    // version 101 stream supplies vector and format id, leaving centre 0 and factor 20.
    evc_FloatCue cueL;
    if( textL ) inA.expect( "vec =" );
    inA >> cueL.vecE;
    if( versionL >= 101 )
    {
        if( textL ) inA.expect( "format id =" );
        inA.read( cueL.formatIdE );
    }
    if( versionL >= 102 )
    {
        if( textL ) inA.expect( "fermi center =" );
        inA.read( cueL.fermiCenterE );
        if( textL ) inA.expect( "fermi factor =" );
        inA.read( cueL.fermiFactorE );
    }
    *this = cueL;
    return inA;
}

void evc_FloatCue::free()
{
    // The format id and both fermi values survive.
    vecE.release();
}

void evc_FloatCue::fermi( float centerA, float factorA )
{
    fermiCenterE = centerA;
    fermiFactorE = factorA;
}

const evc_FloatCue& evc_FloatCue::comparable( const evc_Cue& cueA, const char* signatureA ) const
{
    // The class is tested before the format id, since that id is read through the cast pointer.
    const evc_FloatCue* otherL = ebs_cast< evc_FloatCue >( &cueA );
    if( otherL == nullptr ) throw ert_Error( "%s:\ncannot compare with %s", signatureA, cueA.classId().name() );
    if( otherL->formatIdE != formatIdE ) throw ert_Error( "%s:\nCues have incompatible formats", signatureA );
    return *otherL;
}

float evc_FloatCue::sim( const evc_Cue& cueA ) const
{
    const evc_FloatCue& otherL = comparable( cueA, "float evc_FloatCue::sim( const evc_Cue& cueA ) const" );
    // With centres 0 and 0.5 and factors 20 and 10, a dot product of 0.75 gives (0.75 - 0.25) * 15
    // = 7.5 as the argument of fermiApprox().
    const float centerL = ( fermiCenterE + otherL.fermiCenterE ) / 2.0f;
    const float factorL = ( fermiFactorE + otherL.fermiFactorE ) / 2.0f;
    const int32 sizeL = vecE.size();
    const int32 otherSizeL = otherL.vecE.size();
    if( sizeL == otherSizeL )
        return fermiApprox( ( ebs_dotFloat( vecE.data(), otherL.vecE.data(), sizeL ) - centerL ) * factorL );
    // Normalised by the longer vector's part that both share.
    const ets_FloatVec& longerL = sizeL > otherSizeL ? vecE : otherL.vecE;
    const ets_FloatVec& shorterL = sizeL > otherSizeL ? otherL.vecE : vecE;
    // For a longer vector (3, 4, 7) and a shorter one (1, 2), xxL is 25 and xyL is 11, so 11 / 5 =
    // 2.2 replaces the dot product; the 7 has no influence.
    double xxL = 0.0;
    double xyL = 0.0;
    for( int32 iL = 0; iL < shorterL.size(); ++iL )
    {
        xxL += double( longerL[ iL ] ) * longerL[ iL ];
        xyL += double( longerL[ iL ] ) * shorterL[ iL ];
    }
    // Also covers an empty shorter vector and a NaN sum. The plain 0 bypasses fermiApprox() and
    // avoids a division by zero.
    if( !( xxL > 0.0 ) ) return 0.0f;
    return fermiApprox( float( ( xyL / std::sqrt( xxL ) - centerL ) * factorL ) );
}

void evc_FloatCue::vec( const evc_Cue& cueA, ets_FloatVec& vecA ) const
{
    const evc_FloatCue& otherL =
        comparable( cueA, "void evc_FloatCue::vec( const evc_Cue& cueA, ets_FloatVec& vecA ) const" );
    const int32 sizeL = vecE.size() < otherL.vecE.size() ? vecE.size() : otherL.vecE.size();
    // A local result keeps the inputs intact while they are read, even if vecA is the vector of
    // one of the two cues. (1, 2, 3) with (4, 5) gives (4, 10).
    ets_FloatVec productsL;
    productsL.size( sizeL );
    for( int32 iL = 0; iL < sizeL; ++iL ) productsL[ iL ] = vecE[ iL ] * otherL.vecE[ iL ];
    vecA = std::move( productsL );
}
