/*
 * Packs a float vector into signed fields of 2 to 16 bits with one common scale, and streams,
 * compares, multiplies and unpacks the result. create finds the largest magnitude, rounds each
 * element to a field and stores the fields back to back in 16-bit words, together with the factor
 * that turns them back into floats. dot and decode hand those words to the kernels of CompactDot,
 * which do no bounds checks, so create and read must both leave size, width and word array
 * consistent.
 */
#include "Tensor/CompactVec.h"

#include <climits>
#include <cmath>
#include <utility>

#include "Basic/InStream.h"
#include "Basic/StreamLimits.h"
#include "Basic/OutStream.h"
#include "Tensor/CompactDot.h"

namespace
{

constexpr int32 compactVecVersion = 100;

// The field of one element: round to nearest, ties to even, in float as the
// forward factor says. A forward factor that overflowed (m subnormal) would
// turn every element into an infinity; those fields are computed in double
// from m instead, where they are representable.
int32 quantised( float valueA, float forwardA, int32 largestA, float mA )
{
    if( std::isfinite( forwardA ) ) return int32( std::lrint( forwardA * valueA ) );
    // With m = 1e-40 and 16 bits, 32767 / m is about 3.3e44, beyond float but well within double;
    // the element equal to m then gets field 32767.
    const double fieldL = std::nearbyint( double( valueA ) * ( double( largestA ) / double( mA ) ) );
    return int32( fieldL > largestA ? largestA : ( fieldL < -largestA ? -largestA : fieldL ) );
}

} // namespace

ebs_Object& ets_CompactVec::operator=( const ebs_Object& objectA )
{
    if( const ets_FloatVec* floatL = ebs_cast< ets_FloatVec >( &objectA ) )
    {
        // The target's present width is kept, so the same source gives different fields in targets
        // of different widths.
        create( *floatL, bitsE );
        return *this;
    }
    return ebs_Class::operator=( objectA );
}

bool ets_CompactVec::operator==( const ebs_Object& objectA ) const
{
    // Exact comparison of the stored form: the same floats packed at two widths are unequal, and
    // padding words count too.
    const ets_CompactVec* otherL = ebs_cast< ets_CompactVec >( &objectA );
    return otherL != nullptr && sizeE == otherL->sizeE && bitsE == otherL->bitsE && bwdFactorE == otherL->bwdFactorE &&
           dataE == otherL->dataE;
}

esm_OutStream& ets_CompactVec::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), compactVecVersion );
    if( !outA.ascii() )
    {
        outA.write( sizeE );
        outA.write( bitsE );
        outA.write( bwdFactorE );
        outA << dataE;
        return outA;
    }
    outA.write( "size =       " );
    outA.write( sizeE );
    outA.write( "\nbits =       " );
    outA.write( bitsE );
    outA.write( "\nbwd factor = " );
    outA.write( bwdFactorE );
    outA.write( "\ndata arr =   " );
    outA << dataE;
    outA.write( "\n" );
    return outA;
}

esm_InStream& ets_CompactVec::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), compactVecVersion );
    // Values go into locals first, and the members change only once the set is known to be
    // consistent.
    int32 sizeL = 0;
    int32 bitsL = 0;
    float factorL = 0;
    ebs_ShortArr dataL;
    if( inA.ascii() ) inA.expect( "size =" );
    sizeL = esm_readSize( inA, "size", "esm_InStream& ets_CompactVec::read( esm_InStream& inA )" );
    if( inA.ascii() ) inA.expect( "bits =" );
    inA.read( bitsL );
    if( inA.ascii() ) inA.expect( "bwd factor =" );
    inA.read( factorL );
    if( inA.ascii() ) inA.expect( "data arr =" );
    inA >> dataL;
    const char* const signatureL = "esm_InStream& ets_CompactVec::read( esm_InStream& inA )";
    // The kernels trust these values, so the words must cover the fields: 10 fields of 5 bits are
    // 50 bits and need 4 words. Surplus words are accepted, which create itself relies on.
    if( bitsL < 2 || bitsL > 16 || sizeL < 0 || dataL.size() < wordsNeeded( sizeL, bitsL ) )
    {
        *this = ets_CompactVec();
        if( bitsL < 2 || bitsL > 16 ) inA.parseError( "%s:\nfields of %i bits are not supported", signatureL, bitsL );
        if( sizeL < 0 ) inA.parseError( "%s:\nnegative size %i", signatureL, sizeL );
        inA.parseError( "%s:\n%i fields of %i bits need %lli words, the data holds %i", signatureL, sizeL, bitsL,
                        wordsNeeded( sizeL, bitsL ), dataL.size() );
    }
    sizeE = sizeL;
    bitsE = bitsL;
    bwdFactorE = factorL;
    dataE = std::move( dataL );
    return inA;
}

void ets_CompactVec::free()
{
    // Width and factor stay, so a later assignment from a float vector packs at the same width.
    dataE.release();
    sizeE = 0;
}

void ets_CompactVec::create( const ets_FloatVec& vecA, int32 bitsA )
{
    const char* const signatureL = "void ets_CompactVec::create( const ets_FloatVec& vecA, int32 bitsA )";
    if( bitsA > 16 || bitsA < 2 ) throw ert_Error( "%s\nbitsA > 16 or bitsA < 2 not supported", signatureL );
    for( int32 iL = 0; iL < vecA.size(); ++iL )
        if( !std::isfinite( vecA[ iL ] ) )
            throw ert_Error( "%s\nelement %i is not finite", signatureL, iL );
    // Whole words plus one, in 64 bits so the product cannot overflow: 10 elements of 5 bits give
    // 4 words, 8 elements of 4 bits give 3, the last of them zero.
    const int64 wordCountL = int64( bitsA ) * vecA.size() / 16 + 1;
    if( wordCountL > INT32_MAX ) throw ert_Error( "%s\n%i elements do not fit one word array", signatureL, vecA.size() );

    const float maxL = vecA.max();
    const float minL = vecA.min();
    const float mL = maxL > -minL ? maxL : -minL;
    // The range is symmetric: 8 bits use -127 to 127.
    const int32 largestL = ( 1 << ( bitsA - 1 ) ) - 1;
    // The backward factor also undoes the shift to the top of an int16. With m = 2 and 8 bits,
    // forward is 63.5, so 1.0 becomes field 64; it is read as 64 * 256 = 16384 and, times 2 /
    // 32512, gives about 1.008.
    const float forwardL = mL > 0 ? float( largestL ) / mL : 1.0f;
    // A zero vector's m is -0 (the negated minimum): its factor is +0.
    const float backwardL = mL > 0 ? mL / float( largestL * ( 1 << ( 16 - bitsA ) ) ) : 0.0f;
    const uint32 maskL = ( 1u << bitsA ) - 1;

    ebs_ShortArr dataL;
    dataL.size( int32( wordCountL ) );
    int32 wordL = 0;
    uint32 pendingL = 0;
    int32 pendingBitsL = 0;
    for( int32 iL = 0; iL < vecA.size(); ++iL )
    {
        // The mask cuts off the sign extension of negative fields, which would otherwise overwrite
        // the fields that follow.
        const uint32 fieldL = uint32( quantised( vecA[ iL ], forwardL, largestL, mL ) ) & maskL;
        pendingL |= fieldL << pendingBitsL;
        // At most 15 bits are left over and at most 16 are added, so 32 bits suffice.
        pendingBitsL += bitsA;
        if( pendingBitsL >= 16 )
        {
            dataL[ wordL++ ] = int16( uint16( pendingL ) );
            pendingL >>= 16;
            pendingBitsL -= 16;
        }
    }
    // The last, partial word zero-filled, or a zero word.
    dataL[ wordL++ ] = int16( uint16( pendingL ) );
    if( wordL != wordCountL ) throw ert_InternalError( "%s\nConversion error", signatureL );

    // Set only after the last possible error above, so a rejected input leaves the vector
    // unchanged.
    sizeE = vecA.size();
    bitsE = bitsA;
    bwdFactorE = backwardL;
    dataE = std::move( dataL );
}

float ets_CompactVec::dot( const float* xA ) const
{
    // xA must hold sizeE values. The sum is scaled in double and rounded to float once.
    return float( ets_compactDotSum( words(), sizeE, bitsE, xA ) * double( bwdFactorE ) );
}

void ets_CompactVec::decode( ebs_FloatArr& outA ) const
{
    // Sized before data() is taken, since resizing may move the storage.
    outA.size( sizeE );
    ets_compactDecode( words(), sizeE, bitsE, bwdFactorE, outA.data() );
}
