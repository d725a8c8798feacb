/*
 * Traces a way point with one network, float or 8-bit. evaluate() cuts a sample around the
 * position, converts its bytes to the network's input, runs the network, and reads the output rows
 * as heat maps whose estimates update the way point. Which output row drives which quantity comes
 * from the stored row index array, while vin_moveByRows() offers the fixed order. The soft-argmax,
 * scaling, activity and sample-cutting steps are free functions that keep no state of their own,
 * so what passes between them goes through their arguments. The network in use is resolved from
 * the stored reference after copying and reading.
 */
#include "v_IntNet/HmsTracer.h"

#include <cmath>

#include "Basic/ObjectStack.h"
#include "Image/Warp.h"
#include "Tensor/Alt.h"
#include "Tensor/SmallMat.h"
#include "v_IntNet/Int8Net.h"
#include "v_IntNet/Net.h"
#include "v_LocalFeature/ScaleByteImage.h"

namespace
{

constexpr int32 hmsVersion = 102;

const char* const hmsEvaluateSignatureS =
    "int32 vin_HmsTracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const";

// One pass over the rows; valueA( row pointer, column ) gives the weight
// before the zero test.
template< class T, class Value >
double softArgmaxRows( const T* pixelsA, int32 widthA, int32 heightA, float groundActA, ets_FloatVec& resultA,
                       Value valueA )
{
    resultA.size( heightA );
    // Width 3 gives step 1 and the positions -1, 0, 1. For width 1 the step goes unused, as the
    // single column sits at 0.
    const double stepL = 2.0 / double( widthA - 1 > 1 ? widthA - 1 : 1 );
    const double firstL = widthA >= 2 ? -1.0 : 0.0;
    double totalL = 0;
    for( int32 rL = 0; rL < heightA; ++rL )
    {
        const T* rowL = pixelsA + int64( rL ) * widthA;
        // The ground act weighs in at position 0 and so pulls weak rows towards the centre. A
        // single weight of 1 in the last column with ground act 0.1 gives 1 / 1.1, about 0.91,
        // instead of 1.
        double sumL = groundActA;
        double accL = 0;
        double tL = firstL;
        for( int32 cL = 0; cL < widthA; ++cL )
        {
            const double vL = valueA( rowL, cL );
            accL += tL * vL;
            sumL += vL;
            tL += stepL;
        }
        resultA[ rL ] = float( sumL > 0 ? accL / sumL : accL );
        // Every row brings its ground act along, so two empty rows with ground act 0.1 still
        // return about 0.2.
        totalL += sumL;
    }
    return totalL;
}

} // namespace

double vin_softArgmax( const vin_Image& imageA, float zeroActA, float groundActA, ets_FloatVec& resultA )
{
    return softArgmaxRows( imageA.data(), imageA.width(), imageA.height(), groundActA, resultA,
                           [ zeroActA ]( const float* rowA, int32 cA ) {
                               // Elements below the zero act count as 0, not as negative weights,
                               // which could otherwise push an estimate outside [-1, 1].
                               const float vL = rowA[ cA ] - zeroActA;
                               return double( vL < 0.0f ? 0.0f : vL );
                           } );
}

double vin_softArgmax( const vin_Int8Image& imageA, float zeroActA, float groundActA, ets_FloatVec& resultA )
{
    // The scale is the same for the whole image, so it is computed once. With exponent -7 an
    // element of 64 stands for 0.5.
    const double scaleL = std::ldexp( 1.0, imageA.expE );
    const double zeroL = zeroActA;
    return softArgmaxRows( imageA.data(), imageA.width(), imageA.height(), groundActA, resultA,
                           [ scaleL, zeroL ]( const int8* rowA, int32 cA ) {
                               const double vL = double( rowA[ cA ] ) * scaleL - zeroL;
                               return vL < 0.0 ? 0.0 : vL;
                           } );
}

void vin_scaleEstimates( ets_FloatVec& estimatesA, const ets_FloatVec& diagA, const ets_FloatVec& offsA,
                         const char* signatureA )
{
    const int32 nL = estimatesA.size();
    if( diagA.size() > 0 && diagA.size() < nL )
        throw ert_Error( "%s:\ndiag holds %i entries for %i estimates", signatureA, diagA.size(), nL );
    if( offsA.size() > 0 && offsA.size() < nL )
        throw ert_Error( "%s:\noffs holds %i entries for %i estimates", signatureA, offsA.size(), nL );
    float* eL = estimatesA.data();
    // Multiplying comes first, so the offsets are in the units of the result: 0.5 with diag 16 and
    // offs 2 gives 10.
    if( diagA.size() > 0 )
        for( int32 iL = 0; iL < nL; ++iL ) eL[ iL ] *= diagA[ iL ];
    if( offsA.size() > 0 )
        for( int32 iL = 0; iL < nL; ++iL ) eL[ iL ] += offsA[ iL ];
}

int32 vin_heatMapActivity( double totalA, float wpaSclA, float rejThrA, vlf_WayPoint& wayPointA )
{
    // Activity 1, total 3 and factor 0.5 give 2.5. Against threshold 2 that is status 0 and a
    // confidence gain of 1.25.
    const double aL = double( wayPointA.activityE ) + totalA * double( wpaSclA );
    wayPointA.activityE = float( aL );
    // An activity equal to the threshold is rejected, and so is a NaN, because the comparison is
    // then false.
    wayPointA.statusE = aL > double( rejThrA ) ? 0 : -1;
    wayPointA.confidenceE = float( wayPointA.confidenceE + ( rejThrA > 0.0f ? aL / double( rejThrA ) : 1.0 ) );
    return wayPointA.statusE;
}

// Rows are taken in a fixed order. The first two are offsets added to the position, while the
// later ones replace the scale, roll, pan and tilt. An output with fewer rows leaves the remaining
// quantities as they were.
void vin_moveByRows( const ets_FloatVec& estimatesA, vlf_WayPoint& wayPointA )
{
    const int32 nL = estimatesA.size();
    if( nL > 0 ) wayPointA.posE.xE += estimatesA[ 0 ];
    if( nL > 1 ) wayPointA.posE.yE += estimatesA[ 1 ];
    if( nL > 2 ) wayPointA.lScaleE = estimatesA[ 2 ];
    if( nL > 3 ) wayPointA.rollE = estimatesA[ 3 ];
    if( nL > 4 ) wayPointA.panE = estimatesA[ 4 ];
    if( nL > 5 ) wayPointA.tiltE = estimatesA[ 5 ];
}

// ================================================================ input

const uint8* vin_cutAreaSample( const eim_ByteImage& imageA, const ets_Float2DVec& posA, const vin_SampleCut& cutA,
                                eim_ByteImage& dstA, eim_ByteImage& cropA, ebs_ByteArr& bufA, int32& rowStepA,
                                const char* signatureA )
{
    // There are three ways to the sample: a view into the image itself, a copied window that is
    // rescaled, and a filtered warp. The result points into imageA or dstA, so it holds just as
    // long as that image stays unchanged, and rows must be stepped by rowStepA, not by the sample
    // width.
    const int32 wL = cutA.wE, hL = cutA.hE;
    // A side of 0 means the front area's side, separately for width and height.
    const int32 fwL = cutA.fwE != 0 ? cutA.fwE : wL;
    const int32 fhL = cutA.fhE != 0 ? cutA.fhE : hL;
    // The corners in 64 bits: a far position must not wrap into the image
    // (beyond 2^30 every window lies outside alike).
    const auto cornerL = []( double vA ) {
        return std::llrint( vA < -1073741824.0 ? -1073741824.0 : vA > 1073741824.0 ? 1073741824.0 : vA );
    };
    // The window is centred on the position: x = 50 with width 32 starts at 34 and ends before 66.
    // The position must be finite, since a NaN would pass the clamp into llrint.
    const int64 x0L = cornerL( double( posA.xE ) - double( fwL ) * 0.5 );
    const int64 y0L = cornerL( double( posA.yE ) - double( fhL ) * 0.5 );
    const bool sameL = fwL == wL && fhL == hL;
    // A window of the front area's size lying wholly inside the image needs no copy. Its rows are
    // still those of the image, hence the image width as row step.
    if( sameL && !cutA.warpE && x0L >= 0 && y0L >= 0 && x0L + wL <= imageA.width() && y0L + hL <= imageA.height() )
    {
        rowStepA = imageA.width();
        return imageA.data() + y0L * imageA.width() + x0L;
    }
    if( !cutA.warpE && !sameL )
    {
        // Whole positions of the window, the edge replicated outside.
        cropA.copy( imageA, ets_IntRect( int32( x0L ), int32( y0L ), int32( x0L + fwL ), int32( y0L + fhL ) ) );
        // The factor comes from the widths alone. An f area of 64 x 48 for a front area of 32 x 32
        // gives factor 2 and thus 24 rows instead of 32; the size check then throws, because the
        // caller reads the full front height.
        const double factorL = double( fwL ) / double( wL );
        thread_local vlf_ScaleScratch scratchS;
        vlf_scaleByteImage( cropA, factorL, dstA, scratchS );
        if( dstA.width() != wL || dstA.height() != hL )
            throw ert_Error( "%s:\nthe f area (%i x %i) rescaled by %g gives %i x %i values, not the front area %i x %i",
                             signatureA, fwL, fhL, factorL, dstA.width(), dstA.height(), wL, hL );
        rowStepA = dstA.width();
        return dstA.data();
    }
    // What is left is a warp, or a plain window that reaches over the image border; the latter
    // keeps the identity matrix and is merely shifted.
    ets_Float2DMat matL( 1, 0, 0, 1 );
    if( cutA.warpE )
    {
        // The matrix maps image coordinates to sample coordinates, so it undoes the way point's
        // pose: the roll, in degrees, is turned back, and the base 10 log scale is divided out.
        matL.rotation( float( -double( cutA.rollE ) * M_PI / 180.0 ) );
        matL *= float( std::pow( 10.0, -double( cutA.lScaleE ) ) );
        // An f area 64 wide shown on a front area 32 wide halves the image once more. With a log
        // scale of about 0.301, which already gives 0.5, the total factor is 0.25.
        matL *= float( double( wL ) / double( fwL ) );
    }
    const ets_Float2DVec mappedL = matL.map( posA );
    // The shift puts the position at the centre of the sample. Without rotation or scale, x = 100
    // and width 32 give 16 - 100 = -84, and 100 - 84 = 16.
    const ets_Float2DAlt altL( ets_Float2DVec( float( wL ) * 0.5f - mappedL.xE, float( hL ) * 0.5f - mappedL.yE ), matL );
    eim_filterWarp( dstA, imageA, altL, wL, hL, bufA, 2.0f, true, cutA.coordAdjustE );
    rowStepA = dstA.width();
    return dstA.data();
}

// ================================================================ vin_HmsTracer

vin_HmsTracer::vin_HmsTracer( const vin_HmsTracer& tracerA ) : ert_RefCounter(), ebs_Class()
{
    // Starts from default members and bases and leaves the copying to the assignment, so a new
    // stored field needs adding there and not here.
    operator=( tracerA );
}

vin_HmsTracer& vin_HmsTracer::operator=( const vin_HmsTracer& tracerA )
{
    if( this == &tracerA ) return *this;
    warpInputE = tracerA.warpInputE;
    netE = tracerA.netE;
    oneActE = tracerA.oneActE;
    zeroActE = tracerA.zeroActE;
    groundActE = tracerA.groundActE;
    wpaSclE = tracerA.wpaSclE;
    refGraphRefE = tracerA.refGraphRefE;
    specsRefE = tracerA.specsRefE;
    diagE = tracerA.diagE;
    offsE = tracerA.offsE;
    netRowIdxArrE = tracerA.netRowIdxArrE;
    rejThrE = tracerA.rejThrE;
    fAreaE = tracerA.fAreaE;
    filterWarpCoordAdjustE = tracerA.filterWarpCoordAdjustE;
    // Has to follow the copy of netE, since the network in use is derived from it.
    resolve();
    return *this;
}

std::array< vin_Field, 14 > vin_HmsTracer::fields()
{
    // New fields may only be appended: binary data of earlier versions hold the first 12 or 13
    // entries of this table.
    return { vin_Field( "warp input", "warp input =      ", warpInputE ),
             vin_Field( "net", "net =             ", netE ),
             vin_Field( "one act", "one act =         ", oneActE ),
             vin_Field( "zero act", "zero act =        ", zeroActE ),
             vin_Field( "ground act", "ground act =      ", groundActE ),
             vin_Field( "wpa scl", "wpa scl =         ", wpaSclE ),
             vin_Field( "ref graph ref", "ref graph ref =   ", refGraphRefE ),
             vin_Field( "specs ref", "specs ref =       ", specsRefE ),
             vin_Field::array( "diag", "diag =            ", diagE ),
             vin_Field::array( "offs", "offs =            ", offsE ),
             vin_Field::array( "net row idx arr", "net row idx arr = ", netRowIdxArrE ),
             vin_Field( "rej thr", "rej thr =         ", rejThrE ),
             vin_Field( "f area", "f area =          ", fAreaE ),
             vin_Field( "filter warp coord adjust", "filter warp coord adjust = ", filterWarpCoordAdjustE ) };
}

esm_OutStream& vin_HmsTracer::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), hmsVersion );
    vin_writeFields( outA, const_cast< vin_HmsTracer& >( *this ).fields() );
    return outA;
}

esm_InStream& vin_HmsTracer::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    const int32 versionL = ebs_version( inA, classId(), hmsVersion );
    const std::array< vin_Field, 14 > fieldsL = fields();
    // Binary data of version 1.00 end after "rej thr", of 1.01 after "f
    // area"; the fields they lack take their defaults.
    const int32 countL = inA.ascii() || versionL > 101 ? 14 : versionL > 100 ? 13 : 12;
    // The defaults are set by hand because the shortened read below does not touch these fields,
    // and the object may hold values from earlier use.
    if( countL < 14 ) filterWarpCoordAdjustE = false;
    if( countL < 13 ) fAreaE = vin_ImageSize();
    vin_readFields( inA, fieldsL.data(), countL );
    resolve();
    return inA;
}

void vin_HmsTracer::attachSharedData( const ebs_Object& sharedDataA )
{
    // No class is demanded here, as the network may be of either kind; evaluate() tests the class
    // itself.
    netInUseE.attach( netE, sharedDataA, nullptr );
}

void vin_HmsTracer::detachSharedData( const ebs_Object& sharedDataA )
{
    netInUseE.detach( netE, sharedDataA );
}

namespace
{

// A network's area, or the f area, that the tracer makes images of.
void checkArea( const char* whatA, const vin_ImageSize& areaA )
{
    // Sizes are tested before any buffer is made from them. An area of 0 passes, which the f area
    // needs, as 0 there selects the front area.
    if( areaA.wE < 0 || areaA.hE < 0 || areaA.area() > vin_MAX_TILE_VALUES )
        throw ert_Error( "%s:\nthe %s (%i x %i) is no image of at most %lli values", hmsEvaluateSignatureS, whatA, areaA.wE,
                         areaA.hE, static_cast< long long >( vin_MAX_TILE_VALUES ) );
}

// The estimate of a row index (-1 none), checked.
int32 rowOf( const ebs_IntArr& rowsA, int32 entryA, int32 estimatesA )
{
    // An array shorter than six counts as -1 for the missing entries. With the array 0, 1 just the
    // position is updated, and an index of 2 with two estimates throws.
    const int32 indexL = entryA < rowsA.size() ? rowsA[ entryA ] : -1;
    if( indexL != -1 && ( indexL < 0 || indexL >= estimatesA ) )
        throw ert_Error( "%s:\nrow index %i of 'net row idx arr' lies outside the %i estimates", hmsEvaluateSignatureS,
                         indexL, estimatesA );
    return indexL;
}

} // namespace

// The errors raised here come before the first change to the way point, so a caller that catches
// one still has the old pose, activity and stage. A pose that is not finite is no error but a
// rejection, which sets the status alone.
int32 vin_HmsTracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const
{
    vin_StackTemps takenL( wayPointA.objectStack() );
    ets_FloatVec& estimatesL = takenL.take< ets_FloatVec >();
    const ebs_Object* networkL = netInUseE.get();
    if( networkL == nullptr ) throw ert_Error( "%s:\nmissing network", hmsEvaluateSignatureS );
    const vin_Net* floatL = ebs_cast< vin_Net >( networkL );
    const vin_Int8Net* int8L = ebs_cast< vin_Int8Net >( networkL );
    if( floatL == nullptr && int8L == nullptr ) throw ert_Error( "%s:\ninvalid network", hmsEvaluateSignatureS );
    // Scale and roll are tested just for warped input, because without it they do not enter the
    // sampling.
    if( !std::isfinite( wayPointA.posE.xE ) || !std::isfinite( wayPointA.posE.yE ) ||
        ( warpInputE && ( !std::isfinite( wayPointA.lScaleE ) || !std::isfinite( wayPointA.rollE ) ) ) )
    {
        wayPointA.statusE = -1;
        return -1;
    }
    const vin_ImageSize& frontL = floatL != nullptr ? floatL->fArea() : int8L->fArea();
    const vin_ImageSize& rearL = floatL != nullptr ? floatL->rArea() : int8L->rArea();
    checkArea( "network's front area", frontL );
    checkArea( "network's rear area", rearL );
    checkArea( "f area", fAreaE );

    vin_SampleCut cutL;
    cutL.wE = frontL.wE;
    cutL.hE = frontL.hE;
    cutL.fwE = fAreaE.wE;
    cutL.fhE = fAreaE.hE;
    cutL.warpE = warpInputE;
    cutL.lScaleE = wayPointA.lScaleE;
    cutL.rollE = wayPointA.rollE;
    cutL.coordAdjustE = filterWarpCoordAdjustE;
    eim_ByteImage& sampleL = takenL.take< eim_ByteImage >();
    eim_ByteImage& cropL = takenL.take< eim_ByteImage >();
    ebs_ByteArr& bufferL = takenL.take< ebs_ByteArr >();
    int32 stepL = 0;
    double totalL = 0;
    if( floatL != nullptr )
    {
        vin_Image& inputL = takenL.take< vin_Image >();
        vin_Image& outputL = takenL.take< vin_Image >();
        const uint8* bytesL = vin_cutAreaSample( imageA, wayPointA.posE, cutL, sampleL, cropL, bufferL, stepL,
                                                 hmsEvaluateSignatureS );
        inputL.size( frontL.wE, frontL.hE );
        // Rows are converted one by one because the bytes may be a view into the image: in an
        // image 640 wide, row 2 of the sample starts 1280 bytes after its first, whatever the
        // front width.
        for( int32 yL = 0; yL < frontL.hE; ++yL )
            vin_bytesToFloat( bytesL + int64( yL ) * stepL, frontL.wE, inputL.row( yL ) );
        outputL.init( rearL.wE, rearL.hE, 0.0f );
        floatL->map( inputL, outputL );
        totalL = vin_softArgmax( outputL, zeroActE, groundActE, estimatesL );
    }
    else
    {
        vin_Int8Image& inputL = takenL.take< vin_Int8Image >();
        vin_Int8Image& outputL = takenL.take< vin_Int8Image >();
        const uint8* bytesL = vin_cutAreaSample( imageA, wayPointA.posE, cutL, sampleL, cropL, bufferL, stepL,
                                                 hmsEvaluateSignatureS );
        inputL.size( frontL.wE, frontL.hE );
        // Exponent -7 makes an input element q stand for q / 128, so the int8 range covers -1 to
        // 127 / 128.
        inputL.expE = -7;
        for( int32 yL = 0; yL < frontL.hE; ++yL )
            vin_bytesToInt8( bytesL + int64( yL ) * stepL, frontL.wE, inputL.row( yL ) );
        outputL.init( rearL.wE, rearL.hE, 0, 0 );
        int8L->map( inputL, outputL, wayPointA.objectStack() );
        totalL = vin_softArgmax( outputL, zeroActE, groundActE, estimatesL );
    }

    // The model's rows and arrays are checked before the way point changes.
    const int32 nL = estimatesL.size();
    // The indices are resolved for all six quantities at once, in the order x, y, log scale, roll,
    // pan, tilt, so a bad one throws before any of them is applied.
    int32 rowsL[ 6 ];
    for( int32 kL = 0; kL < 6; ++kL ) rowsL[ kL ] = rowOf( netRowIdxArrE, kL, nL );
    // The factors and offsets belong to output rows, not to quantities: if x is read from row 1,
    // it is scaled by entry 1 of diag.
    vin_scaleEstimates( estimatesL, diagE, offsE, hmsEvaluateSignatureS );
    const int32 statusL = vin_heatMapActivity( totalL, wpaSclE, rejThrE, wayPointA );
    // Valid for quantities whose index is not -1; the tests below guard each use.
    const auto rowL = [ & ]( int32 kA ) { return estimatesL[ rowsL[ kA ] ]; };
    if( rowsL[ 0 ] != -1 ) wayPointA.posE.xE += rowL( 0 );
    if( rowsL[ 1 ] != -1 ) wayPointA.posE.yE += rowL( 1 );
    // A warped sample already has the current scale and roll taken out, so the estimate is a
    // correction to them; otherwise it is the value itself. Roll 10 with estimate 3 becomes 13
    // with warping and 3 without.
    if( rowsL[ 2 ] != -1 ) wayPointA.lScaleE = warpInputE ? wayPointA.lScaleE + rowL( 2 ) : rowL( 2 );
    if( rowsL[ 3 ] != -1 ) wayPointA.rollE = warpInputE ? wayPointA.rollE + rowL( 3 ) : rowL( 3 );
    if( rowsL[ 4 ] != -1 ) wayPointA.panE = rowL( 4 );
    if( rowsL[ 5 ] != -1 ) wayPointA.tiltE = rowL( 5 );
    // The pose updates above also apply to a rejected way point; the stage counts accepted
    // evaluations.
    if( statusL == 0 ) ++wayPointA.stageE;
    return statusL;
}
