/*
 * Scores image patches with a neural network, in a float and an 8-bit variant that share one
 * template base. Both activity and opinion go through output, which has the derived class turn the
 * pixels into its own input image, runs the network and scales the result by the factor. The
 * opinion also adds that result to a running activity and judges the sum against the rejection
 * threshold. One field list drives both reading and writing, and the 8-bit variant converts a
 * float network as it is read.
 */
#include "v_IntNet/Feature.h"

#include <cmath>
#include <cstdlib>

#include "Basic/Error.h"

namespace
{

constexpr int32 featureVersion = 100;

} // namespace

// ================================================================ the shared part

template< class D, auto I >
std::array< vin_Field, 10 > vin_FeatureBase< D, I >::fields()
{
    // The order here is the order in the stream for reading and writing alike, so moving an entry
    // changes the data format.
    return { vin_Field( "patch width", "patch width =        ", patchWidthE ),
             vin_Field( "patch height", "patch height =       ", patchHeightE ),
             vin_Field( "ground variance", "ground variance =    ", groundVarianceE ),
             vin_Field( "min variance", "min variance =       ", minVarianceE ),
             vin_Field( "specs", "specs =              ", specsE ),
             vin_Field( "factor", "factor =             ", factorE ),
             vin_Field( "rej thr", "rej thr =            ", rejThrE ),
             vin_Field( "normalize variance", "normalize variance = ", normalizeVarianceE ),
             vin_Field( "net", "net =                ", netE ),
             vin_Field( "classic confidence", "classic confidence = ", classicConfidenceE ) };
}

template< class D, auto I >
esm_OutStream& vin_FeatureBase< D, I >::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, this->classId(), featureVersion );
    // Writing only reads the fields.
    vin_writeFields( outA, const_cast< vin_FeatureBase& >( *this ).fields() );
    return outA;
}

template< class D, auto I >
esm_InStream& vin_FeatureBase< D, I >::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, this->classId(), featureVersion );
    vin_readFields( inA, fields() );
    return inA;
}

template< class D, auto I >
void vin_FeatureBase< D, I >::checkIntegrity() const
{
    // Each check relies on the one before: the type test needs an object, the area tests a network
    // of the right type. A missing network is an error here, though activity and opinion tolerate
    // it.
    const ebs_Object* netL = netE.objectPtr();
    if( netL == nullptr ) throw ert_Error( "%s:\nnetwork is missing", D::checkSignature );
    const typename D::NetType* typedL = ebs_cast< typename D::NetType >( netL );
    if( typedL == nullptr )
        throw ert_Error( "%s:\nincorrect network (%s); %s expected.", D::checkSignature, netL->classId().name(),
                         D::NetType::staticClassId().name() );
    const vin_ImageSize& frontL = typedL->fArea();
    if( frontL.wE != patchWidthE || frontL.hE != patchHeightE )
        throw ert_Error( "%s:\nnetwork front area (%ix%i) differs from patch size (%ix%i).", D::checkSignature, frontL.wE,
                         frontL.hE, patchWidthE, patchHeightE );
    if( typedL->rArea().area() == 0 ) throw ert_Error( "%s:\nnetwork has no output", D::checkSignature );
}

template< class D, auto I >
float vin_FeatureBase< D, I >::output( const vlf_Patch& patchA ) const
{
    // Callers must have ruled out a null network before this point.
    const typename D::NetType& netL =
        static_cast< const typename D::NetType& >( netE.object( D::NetType::staticClassId() ) );
    typename D::InputType inputL;
    // Resolved at compile time through D, so preparePatch needs no virtual call.
    static_cast< const D& >( *this ).preparePatch( patchA, inputL );
    return D::netActivity( netL, inputL ) * factorE;
}

template< class D, auto I >
float vin_FeatureBase< D, I >::activity( const vlf_Patch& patchA ) const
{
    // Without a network the result is 0 and the patch size is not looked at.
    if( netE.isNull() ) return 0.0f;
    if( patchA.widthE != patchWidthE || patchA.heightE != patchHeightE )
        throw ert_Error( "%s:\npatch size mismatch", D::activitySignature );
    return output( patchA );
}

template< class D, auto I >
int32 vin_FeatureBase< D, I >::opinion( const vlf_Patch& patchA, vlf_Opinion& opinionA ) const
{
    // Without a network the patch passes, and activity, confidence and stage counts stay as they
    // were.
    if( netE.isNull() )
    {
        opinionA.statusE = 0;
        return 0;
    }
    // Larger patches are accepted, unlike in activity; only their top left patch width x patch
    // height pixels are read.
    if( patchA.widthE < patchWidthE || patchA.heightE < patchHeightE )
        throw ert_Error( "%s:\npatch size mismatch", D::opinionSignature );
    // The threshold applies to the sum over the stages so far, not to this network's output alone.
    const float activityL = opinionA.activityE + output( patchA );
    opinionA.activityE = activityL;
    ++opinionA.stageE;
    ++opinionA.stagesE;
    const float dL = activityL - rejThrE;
    // A sum exactly at the threshold is rejected.
    opinionA.statusE = dL > 0.0f ? 0 : -1;
    double incrementL;
    // Classic confidence grows only by the margin above the threshold. The other form always grows
    // and meets at 1 from both sides: a margin of 1 adds 2, a margin of -1 adds 0.5.
    if( classicConfidenceE )
        incrementL = dL > 0.0f ? dL : 0.0;
    else
        incrementL = dL > 0.0f ? double( dL ) + 1.0 : 1.0 / ( 1.0 - double( dL ) );
    opinionA.confidenceE = float( opinionA.confidenceE + incrementL );
    return opinionA.statusE;
}

template< class D, auto I >
void vin_FeatureBase< D, I >::roll( float )
{
    throw ert_Error( "%s:\nFunction is not implemented", D::rollSignature );
}

template< class D, auto I >
void vin_FeatureBase< D, I >::mirror( float )
{
    throw ert_Error( "%s:\nFunction is not implemented", D::mirrorSignature );
}

// The member definitions are in this source file, so a further feature class needs its own
// instantiation here.
template class vin_FeatureBase< vin_Feature, vin_ID_FEATURE >;
template class vin_FeatureBase< vin_Int8Feature, vin_ID_INT8_FEATURE >;

// ================================================================ vin_Feature

void vin_Feature::preparePatch( const vlf_Patch& patchA, vin_Image& imageA ) const
{
    imageA.size( patchWidthE, patchHeightE );
    const int32 nL = imageA.size();
    float* outL = imageA.data();
    if( !normalizeVarianceE )
    {
        for( int32 yL = 0; yL < patchHeightE; ++yL )
        {
            const uint8* rowL = patchA.pixelsE + int64( yL ) * patchA.rowStepE;
            // Maps pixels 0 to 255 onto about -0.998 to 0.991, with 128 at 0.
            for( int32 xL = 0; xL < patchWidthE; ++xL ) *outL++ = ( float( rowL[ xL ] ) - 128.0f ) * 0.0078f;
        }
        return;
    }
    // The first pass stores raw pixels and gathers the sums; the last loop then normalises in
    // place.
    float sumL = 0.0f, squaresL = 0.0f;
    for( int32 yL = 0; yL < patchHeightE; ++yL )
    {
        const uint8* rowL = patchA.pixelsE + int64( yL ) * patchA.rowStepE;
        for( int32 xL = 0; xL < patchWidthE; ++xL )
        {
            const float vL = float( rowL[ xL ] );
            outL[ xL ] = vL;
            sumL += vL;
            squaresL += vL * vL;
        }
        outL += patchWidthE;
    }
    if( nL == 0 ) return;
    const float meanL = sumL / float( nL );
    // Mean square minus squared mean, plus the ground variance. Pixels 100 and 140 with no ground
    // variance give 14800 - 14400 = 400, so scale 0.05 and values -1 and 1.
    float varianceL = groundVarianceE + squaresL / float( nL ) - meanL * meanL;
    if( minVarianceE > varianceL ) varianceL = minVarianceE;
    // A variance of 0 yields an all-zero image instead of a division by zero.
    const float scaleL = varianceL > 0.0f ? 1.0f / std::sqrt( varianceL ) : 0.0f;
    for( float& vL : imageA ) vL = scaleL * ( vL - meanL );
}

// ================================================================ vin_Int8Feature

esm_InStream& vin_Int8Feature::read( esm_InStream& inA )
{
    vin_FeatureBase::read( inA );
    const ebs_Object* netL = netE.objectPtr();
    // A missing network is let through here; checkIntegrity reports it.
    if( netL == nullptr || ebs_cast< vin_Int8Net >( netL ) != nullptr ) return inA;
    const vin_Net* floatL = ebs_cast< vin_Net >( netL );
    if( floatL == nullptr )
        throw ert_Error( "%s:\ninvalid network (%s)", "esm_InStream& vin_Int8Feature::read( esm_InStream& inA )",
                         netL->classId().name() );
    // floatL points into the object netE holds, so the conversion must finish before netE is
    // replaced. Writing the feature afterwards stores the 8-bit network.
    ebs_ObjectRef convertedL = floatL->convertToInt8();
    netE = std::move( convertedL );
    return inA;
}

void vin_Int8Feature::preparePatch( const vlf_Patch& patchA, vin_Int8Image& imageA ) const
{
    imageA.size( patchWidthE, patchHeightE );
    // A stored value q stands for q times 2^expE, so pixel 192 becomes 64 and means 0.5.
    imageA.expE = -7;
    const int32 nL = imageA.size();
    int8* outL = imageA.data();
    // Squares reach 16384, so a 32-bit sum could overflow from 131072 pixels on.
    int64 sumL = 0, squaresL = 0;
    for( int32 yL = 0; yL < patchHeightE; ++yL )
    {
        const uint8* rowL = patchA.pixelsE + int64( yL ) * patchA.rowStepE;
        for( int32 xL = 0; xL < patchWidthE; ++xL )
        {
            const int32 qL = int32( rowL[ xL ] ) - 128;
            *outL++ = int8( qL );
            sumL += qL;
            squaresL += qL * qL;
        }
    }
    if( !normalizeVarianceE || nL == 0 ) return;
    const float meanL = float( sumL ) / float( nL );
    const float varianceL = float( squaresL ) / float( nL ) + groundVarianceE - meanL * meanL;
    const float scaleL = varianceL > 0.0f ? 1.0f / std::sqrt( varianceL ) : 0.0f;
    if( !( scaleL > 0.0f ) || !std::isfinite( scaleL ) )
    {
        // No power of two splits 0 (the split would never end): every value 0.
        imageA.fill( 0, -7 );
        return;
    }
    // Splits the scale into mantissaL times 2^expL with the mantissa above 0.25 and at most 0.5.
    // For 0.05, four doublings give 0.8 and one halving 0.4, with exponent -3.
    float mantissaL = scaleL;
    int32 expL = 0;
    while( mantissaL < 0.5f )
    {
        mantissaL += mantissaL;
        --expL;
    }
    while( mantissaL > 0.5f )
    {
        mantissaL *= 0.5f;
        ++expL;
    }
    imageA.expE = expL;
    for( int32 iL = 0; iL < nL; ++iL )
    {
        const float vL = mantissaL * ( float( imageA.data()[ iL ] ) - meanL );
        // Deviations from the mean stay within 255, so the mantissa limit keeps values within
        // about 127.5 and the clamp catches the rest before the narrowing cast.
        imageA.data()[ iL ] = vL < -128.0f ? int8( -128 ) : vL > 127.0f ? int8( 127 ) : int8( std::lrint( vL ) );
    }
}
