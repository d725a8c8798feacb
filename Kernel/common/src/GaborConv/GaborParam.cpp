/*
 * Holds a bank of Gabor kernels in parallel arrays, where one index names the same kernel in each
 * and the lengths are derived from the wave vectors. A bank is filled by kernelCount followed by
 * kernel for each index, or by create, which goes through those two and then marks the result as
 * parametric. That mark decides what write stores and what the comparisons look at: the six
 * generating numbers or the arrays themselves. Reading takes the same two routes back, through
 * create or through deriveLengths.
 */
#include "GaborConv/GaborParam.h"

#include <cmath>
#include <numbers>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"

namespace
{

constexpr int32 paramVersion = 100;
const char* const readSignature = "esm_InStream& egc_GaborParam::read( esm_InStream& inA )";

} // namespace

// The reference counter is constructed afresh, so the copy does not take over the references held
// on the source.
egc_GaborParam::egc_GaborParam( const egc_GaborParam& paramA ) : ert_RefCounter(), ebs_Class()
{
    operator=( paramA );
}

egc_GaborParam& egc_GaborParam::operator=( const egc_GaborParam& paramA )
{
    if( &paramA == this ) return *this;
    kArrE = paramA.kArrE;
    sigmaArrE = paramA.sigmaArrE;
    precisionArrE = paramA.precisionArrE;
    lengthArrE = paramA.lengthArrE;
    parametricE = paramA.parametricE;
    decreasingE = paramA.decreasingE;
    levelsE = paramA.levelsE;
    directionsE = paramA.directionsE;
    maximumE = paramA.maximumE;
    factorE = paramA.factorE;
    sigmaE = paramA.sigmaE;
    precisionE = paramA.precisionE;
    return *this;
}

// Banks of different form are unequal even when their kernels agree. A parametric bank is compared
// by its generating numbers alone, since its arrays follow from them. Lengths are left out in both
// forms because they follow from the wave vectors.
bool egc_GaborParam::sameScalars( const egc_GaborParam& paramA, bool withPrecisionA ) const
{
    if( parametricE != paramA.parametricE ) return false;
    if( parametricE )
        return levelsE == paramA.levelsE && directionsE == paramA.directionsE &&
               ebs_floatEqual( maximumE, paramA.maximumE ) && ebs_floatEqual( factorE, paramA.factorE ) &&
               ebs_floatEqual( sigmaE, paramA.sigmaE ) &&
               ( !withPrecisionA || ebs_floatEqual( precisionE, paramA.precisionE ) );
    if( withPrecisionA )
        return decreasingE == paramA.decreasingE && kArrE == paramA.kArrE && sigmaArrE == paramA.sigmaArrE &&
               precisionArrE == paramA.precisionArrE;
    // Without the precisions the decreasing flag is ignored too.
    return kArrE == paramA.kArrE && sigmaArrE == paramA.sigmaArrE;
}

bool egc_GaborParam::operator==( const ebs_Object& objectA ) const
{
    const egc_GaborParam* paramL = ebs_cast< egc_GaborParam >( &objectA );
    return paramL != nullptr && sameScalars( *paramL, true );
}

bool egc_GaborParam::sameIgnoringPrecision( const egc_GaborParam& paramA ) const
{
    return sameScalars( paramA, false );
}

void egc_GaborParam::free()
{
    kArrE.release();
    sigmaArrE.release();
    precisionArrE.release();
    lengthArrE.release();
}

void egc_GaborParam::kernelCount( int32 countA )
{
    // Checked before the first resize, so a refused count leaves the bank as it was.
    if( countA < 0 )
        throw ert_RangeError( "void egc_GaborParam::kernelCount( int32 countA ): negative kernel count %i", countA );
    kArrE.size( countA );
    sigmaArrE.size( countA );
    precisionArrE.size( countA );
    lengthArrE.size( countA );
    // Zeroes every kernel, also those that survive the resize: going from 5 kernels to 3 loses the
    // values of the first three.
    for( int32 iL = 0; iL < countA; ++iL )
    {
        kArrE[ iL ] = ets_Float2DVec( 0.0f, 0.0f );
        sigmaArrE[ iL ] = 0.0f;
        precisionArrE[ iL ] = 0.0f;
        lengthArrE[ iL ] = 0.0f;
    }
    // The six numbers keep their old values here, which write and sameScalars ignore while
    // parametricE is false.
    parametricE = false;
    decreasingE = false;
}

void egc_GaborParam::kernel( int32 indexA, const ets_Float2DVec& kA, float sigmaA, float precisionA )
{
    if( indexA < 0 || indexA >= size() )
        throw ert_RangeError( "void egc_GaborParam::kernel( int32 indexA, const ets_Float2DVec& kA, float sigmaA, "
                              "float precisionA ): index %i is outside [0, %i)",
                              indexA, size() );
    kArrE[ indexA ] = kA;
    // Kept in step with the wave vector, as length() returns this value without recomputing it.
    lengthArrE[ indexA ] = float( kA.norm() );
    sigmaArrE[ indexA ] = sigmaA;
    precisionArrE[ indexA ] = precisionA;
    // One kernel set by hand may no longer fit the six numbers, so the bank has to be stored and
    // compared as arrays from now on. The order of lengths is not examined again, so decreasingE
    // false can also mean that it was not established.
    parametricE = false;
    decreasingE = false;
}

void egc_GaborParam::create( int32 levelsA, int32 directionsA, double maximumA, double factorA, double sigmaA,
                             double precisionA )
{
    const char* signatureL = "void egc_GaborParam::create( int32 levelsA, int32 directionsA, double maximumA, double "
                             "factorA, double sigmaA, double precisionA )";
    if( levelsA < 0 || directionsA < 0 )
        throw ert_RangeError( "%s:\nnegative level or direction count (%i, %i)", signatureL, levelsA, directionsA );
    // Multiplied in 64 bits: 65536 levels of 65536 directions give 2^32, which would wrap to 0 in
    // an int32 and pass the check.
    const int64 countL = int64( levelsA ) * int64( directionsA );
    if( countL > INT32_MAX )
        throw ert_RangeError( "%s:\n%i levels of %i directions are too many kernels", signatureL, levelsA,
                              directionsA );
    kernelCount( int32( countL ) );
    // No kernel, no loop: a huge level count of no direction costs nothing.
    for( int32 lL = 0; countL > 0 && lL < levelsA; ++lL )
    {
        // Computed from the level number, so rounding does not build up from level to level. A
        // maximum of 2 with a factor of 0.5 gives the lengths 2, 1 and 0.5.
        const double lengthL = maximumA * std::pow( factorA, double( lL ) );
        for( int32 dL = 0; dL < directionsA; ++dL )
        {
            // The directions cover a half circle without its end: 8 directions run from 0 to 157.5
            // degrees in steps of 22.5. The division is never by zero, because the outer loop runs
            // only for a positive kernel count.
            const double angleL = dL * std::numbers::pi / directionsA;
            // Directions vary fastest: with 8 directions, level 2 and direction 3 land at index
            // 19.
            kernel( lL * directionsA + dL, ets_Float2DVec( float( std::cos( angleL ) * lengthL ),
                                                           float( std::sin( angleL ) * lengthL ) ),
                    float( sigmaA ), float( precisionA ) );
        }
    }
    // Set after the loop, since each call of kernel clears both flags; set earlier, they would be
    // lost.
    levelsE = levelsA;
    directionsE = directionsA;
    maximumE = float( maximumA );
    factorE = float( factorA );
    sigmaE = float( sigmaA );
    precisionE = float( precisionA );
    parametricE = true;
    // A factor of exactly 1 counts as decreasing, because the lengths then stay equal.
    decreasingE = factorA <= 1.0;
}

// Needs the wave vectors in place. With keepDecreasingA the flag set by the caller stands,
// otherwise it is worked out from neighbouring lengths.
void egc_GaborParam::deriveLengths( bool keepDecreasingA )
{
    const int32 nL = size();
    lengthArrE.size( nL );
    for( int32 iL = 0; iL < nL; ++iL ) lengthArrE[ iL ] = float( kArrE[ iL ].norm() );
    if( keepDecreasingA ) return;
    decreasingE = true;
    // The tolerance absorbs rounding: 1.0 followed by 1.0005 has the ratio 0.9995 and passes, 1.0
    // followed by 1.002 has 0.998 and clears the flag. A zero length is skipped as a divisor, and
    // a bank of no or one kernel counts as decreasing.
    for( int32 iL = 1; iL < nL; ++iL )
        if( lengthArrE[ iL ] > 0.0f && lengthArrE[ iL - 1 ] / lengthArrE[ iL ] < 0.999 ) decreasingE = false;
}

esm_OutStream& egc_GaborParam::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), paramVersion );
    if( outA.ascii() )
    {
        // Text carries neither flag: read recognises the form by its first label and derives the
        // order of lengths anew. The labels must keep matching those that read expects.
        if( parametricE )
        {
            outA.write( "levels =     " );
            outA.write( levelsE );
            outA.write( "\ndirections = " );
            outA.write( directionsE );
            outA.write( "\nmaximum =    " );
            outA.write( maximumE );
            outA.write( "\nfactor =     " );
            outA.write( factorE );
            outA.write( "\nsigma =      " );
            outA.write( sigmaE );
            outA.write( "\nprecision =  " );
            outA.write( precisionE );
            outA.write( "\n" );
        }
        else
        {
            outA.write( "k arr =         " );
            outA << kArrE;
            outA.write( "\nsigma arr =     " );
            outA << sigmaArrE;
            outA.write( "\nprecision arr = " );
            outA << precisionArrE;
            outA.write( "\n" );
        }
        return outA;
    }
    // Both flags precede the data because read must know the form before it can choose what to
    // fetch.
    outA.write( uint8( parametricE ? 1 : 0 ) );
    outA.write( uint8( decreasingE ? 1 : 0 ) );
    if( parametricE )
    {
        outA.write( levelsE );
        outA.write( directionsE );
        outA.write( maximumE );
        outA.write( factorE );
        outA.write( sigmaE );
        outA.write( precisionE );
    }
    else
    {
        outA << kArrE;
        outA << sigmaArrE;
        outA << precisionArrE;
    }
    return outA;
}

esm_InStream& egc_GaborParam::read( esm_InStream& inA )
{
    try
    {
        ebs_Object::read( inA );
        ebs_version( inA, classId(), paramVersion );
        bool parametricL = false;
        bool decreasingL = false;
        // A text that does not begin with the array label is taken as parametric; a wrong label
        // then fails at the first expect.
        if( inA.ascii() )
            parametricL = !inA.lookAhead( "k arr" );
        else
        {
            uint8 byteL = 0;
            inA.read( byteL );
            parametricL = byteL != 0;
            inA.read( byteL );
            decreasingL = byteL != 0;
        }
        if( parametricL )
        {
            int32 levelsL = 0;
            int32 directionsL = 0;
            float maximumL = 0;
            float factorL = 0;
            float sigmaL = 0;
            float precisionL = 0;
            if( inA.ascii() ) inA.expect( "levels =" );
            levelsL = esm_readSize( inA, "levels", readSignature );
            if( inA.ascii() ) inA.expect( "directions =" );
            directionsL = esm_readSize( inA, "directions", readSignature );
            if( inA.ascii() ) inA.expect( "maximum =" );
            inA.read( maximumL );
            if( inA.ascii() ) inA.expect( "factor =" );
            inA.read( factorL );
            if( inA.ascii() ) inA.expect( "sigma =" );
            inA.read( sigmaL );
            if( inA.ascii() ) inA.expect( "precision =" );
            inA.read( precisionL );
            // Tested here although create tests the same limits, so that bad stored counts are
            // reported as a parse error of the stream.
            if( levelsL < 0 || directionsL < 0 || int64( levelsL ) * directionsL > INT32_MAX )
                inA.parseError( "%s:\nimproper bank of %i levels of %i directions", readSignature, levelsL,
                                directionsL );
            create( levelsL, directionsL, maximumL, factorL, sigmaL, precisionL );
            // The numbers as read, bit for bit (a NaN keeps its payload), so
            // that the bank writes what it read.
            maximumE = maximumL;
            factorE = factorL;
            sigmaE = sigmaL;
            precisionE = precisionL;
            return inA;
        }
        if( inA.ascii() ) inA.expect( "k arr =" );
        // The arrays are read straight into the members, so a failure from here on leaves a mixed
        // bank, which the handler below clears.
        inA >> kArrE;
        if( inA.ascii() ) inA.expect( "sigma arr =" );
        inA >> sigmaArrE;
        if( inA.ascii() ) inA.expect( "precision arr =" );
        inA >> precisionArrE;
        // The accessors use one index for all arrays, so unequal sizes cannot be accepted.
        if( sigmaArrE.size() != kArrE.size() || precisionArrE.size() != kArrE.size() )
            inA.parseError( "%s:\n%i wave vectors, %i sigmas and %i precisions", readSignature, kArrE.size(),
                            sigmaArrE.size(), precisionArrE.size() );
        parametricE = false;
        decreasingE = decreasingL;
        // Drops what an earlier parametric bank left in this object.
        levelsE = 0;
        directionsE = 0;
        maximumE = 0;
        factorE = 0;
        sigmaE = 0;
        precisionE = 0;
        // Binary data brought its own flag, which is kept; for text the flag assigned above is
        // only a placeholder and is replaced here.
        deriveLengths( !inA.ascii() );
    }
    catch( ... )
    {
        *this = egc_GaborParam();
        throw;
    }
    return inA;
}
