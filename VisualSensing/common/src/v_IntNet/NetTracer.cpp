/*
 * Refines a way point by running a network on the image patch around it. evaluate() cuts the
 * patch, turns its bytes into the network's input, runs the float or 8-bit network, optionally
 * sends the output through a vector map, and applies the values at the configured indices to the
 * way point. The network is either held in netE or named there by a string; resolvedE is the one
 * really run. A named network is found only by attachSharedData(), which must therefore come
 * before evaluate(), and again after copying or reading the tracer.
 */
#include "v_IntNet/NetTracer.h"

#include <cmath>

#include "Basic/Error.h"
#include "Basic/KeyedSet.h"
#include "Basic/ObjectStack.h"
#include "Basic/TypedArr.h"
#include "Basic/ValueObj.h"
#include "Image/Warp.h"
#include "Tensor/Alt.h"
#include "Tensor/FloatVec.h"
#include "Tensor/SmallMat.h"
#include "Tensor/VectorMap.h"
#include "v_IntNet/Int8Image.h"
#include "v_IntNet/Int8Net.h"
#include "v_IntNet/NetStack.h"
#include "v_LocalFeature/Specs.h"

namespace
{

constexpr int32 tracerVersion = 100;
constexpr const char* evaluateSignature =
    "int32 vin_NetTracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const";

// False for infinities as well as for NaN.
bool finite( float vA )
{
    return std::isfinite( vA );
}

// The images a tracer makes for its network's input and output.
void checkAreas( const vin_ImageSize& frontA, const vin_ImageSize& rearA )
{
    // The sides are tested before the area, since two negative ones would multiply to a harmless
    // looking positive area: -10 x -10 gives 100.
    for( const vin_ImageSize* areaL : { &frontA, &rearA } )
        if( areaL->wE < 0 || areaL->hE < 0 || areaL->area() > vin_MAX_MAP_VALUES )
            throw ert_Error( "%s:\nthe network's %s area (%i x %i) is no image of at most %lli values", evaluateSignature,
                             areaL == &frontA ? "front" : "rear", areaL->wE, areaL->hE, vin_MAX_MAP_VALUES );
}

// An index used (not -1) must lie inside the output.
void checkIndex( const ets_FloatVec& outA, int32 indexA, const char* fieldA )
{
    // With 4 output values, -1 and 0 to 3 pass, while -2 and 4 raise the error.
    if( indexA != -1 && ( indexA < 0 || indexA >= outA.size() ) )
        throw ert_Error( "%s:\noutput index %i of '%s' lies outside the %i output values", evaluateSignature, indexA, fieldA,
                         outA.size() );
}

} // namespace

// ================================================================ input

const uint8* vin_cutSample( const eim_ByteImage& imageA, const ets_Float2DVec& posA, bool warpA, float lScaleA,
                            float rollA, int32 wA, int32 hA, eim_ByteImage& dstA, ebs_ByteArr& bufA, int32& rowStepA )
{
    // The corners in 64 bits: a far position must not wrap into the image.
    const int64 x0L = std::llrint( double( posA.xE ) - double( wA ) * 0.5 );
    // The position is the centre of the patch, and halves round to the even neighbour in the
    // default rounding mode: y = 20 with height 9 gives 15.5 and so row 16.
    const int64 y0L = std::llrint( double( posA.yE ) - double( hA ) * 0.5 );
    // A window wholly inside the image needs no copy: the result points into imageA and lives no
    // longer than its data. In an image 100 wide, a patch of width 4 at x0 = 96 still fits; at 97
    // it goes through the warp below.
    if( !warpA && x0L >= 0 && y0L >= 0 && x0L + wA <= imageA.width() && y0L + hA <= imageA.height() )
    {
        rowStepA = imageA.width();
        return imageA.data() + y0L * imageA.width() + x0L;
    }
    // Stays the identity for an unwarped patch that crosses the border, so the warp then only
    // shifts.
    ets_Float2DMat matL( 1, 0, 0, 1 );
    if( warpA )
    {
        // Turned by the negative roll, degrees to radians, so that the way point's own rotation is
        // undone in the patch.
        matL.rotation( float( -double( rollA ) * M_PI / 180.0 ) );
        // The scale is a base 10 logarithm: 1 shrinks by 0.1, so the patch covers ten times the
        // length in the image; 0 changes nothing.
        matL *= float( std::pow( 10.0, -double( lScaleA ) ) );
    }
    const ets_Float2DVec mappedL = matL.map( posA );
    // The shift puts the way point at the patch centre: with width 20 and a mapped x of 7 it is 3,
    // and 7 + 3 = 10.
    const ets_Float2DAlt altL( ets_Float2DVec( float( wA ) * 0.5f - mappedL.xE, float( hA ) * 0.5f - mappedL.yE ), matL );
    eim_filterWarp( dstA, imageA, altL, wA, hA, bufA, 2.0f, true, false );
    rowStepA = dstA.width();
    // These bytes belong to dstA, which the caller must keep as long as it reads them.
    return dstA.data();
}

// ================================================================ vin_NetTracer

vin_NetTracer::vin_NetTracer( const vin_NetTracer& tracerA ) : ert_RefCounter(), ebs_Class()
{
    // The base classes start fresh, so the copy has a reference count of its own; the assignment
    // fills the fields and resolves the network.
    operator=( tracerA );
}

vin_NetTracer& vin_NetTracer::operator=( const vin_NetTracer& tracerA )
{
    if( this == &tracerA ) return *this;
    warpInputE = tracerA.warpInputE;
    netE = tracerA.netE;
    vecMapE = tracerA.vecMapE;
    refGraphRefE = tracerA.refGraphRefE;
    specsRefE = tracerA.specsRefE;
    actIndexE = tracerA.actIndexE;
    xIndexE = tracerA.xIndexE;
    yIndexE = tracerA.yIndexE;
    lScaleIndexE = tracerA.lScaleIndexE;
    rollIndexE = tracerA.rollIndexE;
    tiltIndexE = tracerA.tiltIndexE;
    panIndexE = tracerA.panIndexE;
    rejThrE = tracerA.rejThrE;
    transLimitE = tracerA.transLimitE;
    lScaleLimitE = tracerA.lScaleLimitE;
    rollLimitE = tracerA.rollLimitE;
    cosRollIndexE = tracerA.cosRollIndexE;
    cosRollLimitE = tracerA.cosRollLimitE;
    // resolvedE is derived from netE, not taken from the source: a copy that holds a name has no
    // network until shared data are attached.
    resolve();
    return *this;
}

// The one list that both write() and read() go through. A new stored member needs an entry here, a
// larger array size and a line in operator=.
std::array< vin_Field, 18 > vin_NetTracer::fields()
{
    return { vin_Field( "warp input", "warp input =     ", warpInputE ),
             vin_Field( "net", "net =            ", netE ),
             vin_Field( "vec map", "vec map =        ", vecMapE ),
             vin_Field( "ref graph ref", "ref graph ref =  ", refGraphRefE ),
             vin_Field( "specs ref", "specs ref =      ", specsRefE ),
             vin_Field( "act index", "act index =      ", actIndexE ),
             vin_Field( "x index", "x index =        ", xIndexE ),
             vin_Field( "y index", "y index =        ", yIndexE ),
             vin_Field( "l scale index", "l scale index =  ", lScaleIndexE ),
             vin_Field( "roll index", "roll index =     ", rollIndexE ),
             vin_Field( "tilt index", "tilt index =     ", tiltIndexE ),
             vin_Field( "pan index", "pan index =      ", panIndexE ),
             vin_Field( "rej thr", "rej thr =        ", rejThrE ),
             vin_Field( "trans limit", "trans limit =    ", transLimitE ),
             vin_Field( "l scale limit", "l scale limit =  ", lScaleLimitE ),
             vin_Field( "roll limit", "roll limit =     ", rollLimitE ),
             vin_Field( "cos roll index", "cos roll index = ", cosRollIndexE ),
             vin_Field( "cos roll limit", "cos roll limit = ", cosRollLimitE ) };
}

esm_OutStream& vin_NetTracer::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), tracerVersion );
    // Writing only reads the fields.
    vin_writeFields( outA, const_cast< vin_NetTracer& >( *this ).fields() );
    return outA;
}

esm_InStream& vin_NetTracer::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), tracerVersion );
    // Dropped before the fields are read, so a read that raises does not leave the old network in
    // use beside new fields.
    resolvedE.release();
    vin_readFields( inA, fields() );
    resolve();
    return inA;
}

void vin_NetTracer::free()
{
    netE.clear();
    // May be the same object as in netE, so both references are let go; the other fields keep
    // their values.
    resolvedE.release();
}

const ebs_String* vin_NetTracer::sharedName() const
{
    // A string object in netE is a name to look up; anything else, or nothing, yields null here.
    const ebs_StringObj* nameL = ebs_cast< ebs_StringObj >( netE.objectPtr() );
    return nameL == nullptr ? nullptr : &nameL->value();
}

// Must run after every change of netE. A name leaves resolvedE empty; otherwise it shares netE's
// object, which may be null.
void vin_NetTracer::resolve()
{
    if( sharedName() != nullptr )
        resolvedE.release();
    else
        resolvedE = netE.ptr();
}

// Null when netE holds no name, the data are no set, the name is not in it or its entry is empty,
// so callers need just one test.
const ebs_ObjectPtr* vin_NetTracer::sharedEntry( const ebs_Object& sharedDataA ) const
{
    const ebs_String* nameL = sharedName();
    const ebs_ObjectSSet* setL = ebs_cast< ebs_ObjectSSet >( &sharedDataA );
    if( nameL == nullptr || setL == nullptr ) return nullptr;
    const int32 indexL = setL->index( *nameL );
    if( indexL < 0 ) return nullptr;
    const ebs_ObjectPtr& entryL = ( *setL )[ indexL ].ptr();
    return entryL.isNull() ? nullptr : &entryL;
}

void vin_NetTracer::attachSharedData( const ebs_Object& sharedDataA )
{
    // Data without the entry leave resolvedE as it was, so attaching an unrelated set does not
    // drop a network found earlier.
    if( const ebs_ObjectPtr* entryL = sharedEntry( sharedDataA ) ) resolvedE = *entryL;
}

void vin_NetTracer::detachSharedData( const ebs_Object& sharedDataA )
{
    const ebs_ObjectPtr* entryL = sharedEntry( sharedDataA );
    // Compares the object itself, so detaching a set that did not supply the current network
    // changes nothing.
    if( entryL != nullptr && entryL->ptr() == resolvedE.ptr() ) resolvedE.release();
}

void vin_NetTracer::getRefGraph( egp_SpatialGraph& graphA ) const
{
    if( refGraphRefE.isNull() )
        throw ert_Error( "%s:\nno ref graph specified", "void vin_NetTracer::getRefGraph( egp_SpatialGraph& graphA ) const" );
    // Asked for by class id, so an object of another class raises the cast error instead of being
    // assigned.
    graphA = refGraphRefE.object( egp_SpatialGraph::staticClassId() );
}

void vin_NetTracer::getSpecs( vlf_Specs& specsA ) const
{
    if( specsRefE.isNull() )
        throw ert_Error( "%s:\nno specs specified", "void vin_NetTracer::getSpecs( vlf_Specs& specsA ) const" );
    specsA = specsRefE.object( vlf_Specs::staticClassId() );
}

void vin_NetTracer::specs( const vlf_Specs& specsA )
{
    specsRefE = specsA;
}

void vin_NetTracer::refGraph( const egp_SpatialGraph& graphA )
{
    refGraphRefE = graphA;
}

vlf_PatchSize vin_NetTracer::sampleSize() const
{
    // No network at all is an error, but a name still waiting for its shared data gives 0 x 0
    // below.
    if( netE.isNull() ) throw ert_Error( "%s:\nno network specified", "vlf_PatchSize vin_NetTracer::sampleSize() const" );
    const vin_ImageSize* areaL = nullptr;
    if( const vin_Net* netL = ebs_cast< vin_Net >( resolvedE.ptr() ) ) areaL = &netL->fArea();
    if( const vin_Int8Net* netL = ebs_cast< vin_Int8Net >( resolvedE.ptr() ) ) areaL = &netL->fArea();
    return areaL == nullptr ? vlf_PatchSize( 0, 0 ) : vlf_PatchSize( areaL->wE, areaL->hE );
}

// Returns the status it stores in the way point. With an act index that status is decided afresh;
// without one the incoming status stays unless a limit turns it into -1. Values are applied even
// when the step is rejected.
int32 vin_NetTracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const
{
    // Everything taken goes back on every exit.
    vin_StackTemps takenL( wayPointA.objectStack() );
    // A pointer, because a vector map may later replace the vector; both vectors are held by
    // takenL until the return.
    ets_FloatVec* outL = &takenL.take< ets_FloatVec >();
    const ebs_Object* networkL = resolvedE.ptr();
    if( networkL == nullptr ) throw ert_Error( "%s:\nmissing network", evaluateSignature );

    // Nothing is cut at a position (or, warped, a scale or roll) that is no
    // number: a float network's NaN output may have moved the way point.
    if( !finite( wayPointA.posE.xE ) || !finite( wayPointA.posE.yE ) ||
        ( warpInputE && ( !finite( wayPointA.lScaleE ) || !finite( wayPointA.rollE ) ) ) )
    {
        // Only the status changes here: position, confidence and stage stay as they were.
        wayPointA.statusE = -1;
        return -1;
    }

    // The input image (pixel type P) of the network's front area, its value
    // of each byte by valueA.
    const auto cutL = [ & ]< class P >( const vin_ImageSize& frontA, auto& inputA, P ( *valueA )( uint8 ) ) {
        inputA.size( frontA.wE, frontA.hE );
        eim_ByteImage& warpedL = takenL.take< eim_ByteImage >();
        ebs_ByteArr& bufferL = takenL.take< ebs_ByteArr >();
        int32 stepL = 0;
        const uint8* bytesL = vin_cutSample( imageA, wayPointA.posE, warpInputE, wayPointA.lScaleE, wayPointA.rollE,
                                             frontA.wE, frontA.hE, warpedL, bufferL, stepL );
        for( int32 yL = 0; yL < frontA.hE; ++yL )
        {
            // The step is the full image width when the bytes lie in imageA itself, so rows must
            // not be taken as wA apart.
            const uint8* rowL = bytesL + int64( yL ) * stepL;
            P* toL = inputA.row( yL );
            for( int32 xL = 0; xL < frontA.wE; ++xL ) toL[ xL ] = valueA( rowL[ xL ] );
        }
    };
    if( const vin_Net* netL = ebs_cast< vin_Net >( networkL ) )
    {
        vin_Image& inputL = takenL.take< vin_Image >();
        vin_Image& resultL = takenL.take< vin_Image >();
        // Comes before either image is sized, so that a model's excessive areas are refused
        // without allocating.
        checkAreas( netL->fArea(), netL->rArea() );
        resultL.init( netL->rArea().wE, netL->rArea().hE, 0.0f );
        // Byte 0 becomes -0.9984, 128 becomes 0 and 255 becomes 0.9906. The plus turns the lambda
        // into a function pointer, from which cutL deduces its pixel type; a bare lambda would not
        // match.
        cutL( netL->fArea(), inputL, +[]( uint8 bA ) { return ( float( bA ) - 128.0f ) * 0.0078f; } );
        netL->map( inputL, resultL );
        resultL.toVec( *outL );
    }
    else if( const vin_Int8Net* int8L = ebs_cast< vin_Int8Net >( networkL ) )
    {
        vin_Int8Image& inputL = takenL.take< vin_Int8Image >();
        vin_Int8Image& resultL = takenL.take< vin_Int8Image >();
        checkAreas( int8L->fArea(), int8L->rArea() );
        resultL.init( int8L->rArea().wE, int8L->rArea().hE, 0, 0 );
        // Shifts the byte range onto int8 exactly: 0 becomes -128, 128 becomes 0 and 255 becomes
        // 127.
        cutL( int8L->fArea(), inputL, +[]( uint8 bA ) { return int8( int32( bA ) - 128 ); } );
        inputL.expE = -7;
        int8L->map( inputL, resultL, wayPointA.objectStack() );
        resultL.toFloat( *outL );
    }
    else
    {
        throw ert_Error( "%s:\ninvalid network", evaluateSignature );
    }

    // From here on the indices count the mapped values, not the network's own; without a map the
    // output is used directly.
    if( const ets_VectorMap* mapL = ebs_cast< ets_VectorMap >( vecMapE.objectPtr() ) )
    {
        ets_FloatVec& mappedL = takenL.take< ets_FloatVec >();
        mapL->map( *outL, mappedL );
        outL = &mappedL;
    }
    else if( !vecMapE.isNull() )
    {
        // Not a vector map: the reference's cast error.
        vecMapE.object( ets_VectorMap::staticClassId() );
    }
    const ets_FloatVec& outputL = *outL;
    // The model's indices are checked before the way point changes.
    checkIndex( outputL, actIndexE, "act index" );
    // x and y work only as a pair: if one of them is -1, the other is neither checked nor used.
    if( xIndexE != -1 && yIndexE != -1 )
    {
        checkIndex( outputL, xIndexE, "x index" );
        checkIndex( outputL, yIndexE, "y index" );
    }
    checkIndex( outputL, lScaleIndexE, "l scale index" );
    checkIndex( outputL, rollIndexE, "roll index" );
    checkIndex( outputL, tiltIndexE, "tilt index" );
    checkIndex( outputL, panIndexE, "pan index" );
    checkIndex( outputL, cosRollIndexE, "cos roll index" );

    int32 statusL = wayPointA.statusE;
    if( actIndexE != -1 )
    {
        // Activity adds up over the calls, and the threshold applies to the sum, not to this
        // network's share.
        const float activityL = wayPointA.activityE + outputL[ actIndexE ];
        wayPointA.activityE = activityL;
        const float dL = activityL - rejThrE;
        // Overrides the incoming status, so an earlier -1 can become 0 again. It has to come
        // before the limits, which only ever set -1.
        statusL = dL > 0.0f ? 0 : -1;
        // Positive in both branches and equal to 1 at the threshold: dL = 0.25 adds 1.25, dL = -1
        // adds 0.5.
        const double incrementL = dL > 0.0f ? double( dL ) + 1.0 : 1.0 / ( 1.0 - double( dL ) );
        wayPointA.confidenceE = float( wayPointA.confidenceE + incrementL );
    }
    if( xIndexE != -1 && yIndexE != -1 )
    {
        const float sxL = outputL[ xIndexE ];
        const float syL = outputL[ yIndexE ];
        wayPointA.posE.xE += sxL;
        wayPointA.posE.yE += syL;
        // Compares squares to spare the root. With a limit of 5 a step of (3, 4) still passes, as
        // 25 is not greater than 25; a negative limit switches the test off.
        if( transLimitE >= 0.0f && sxL * sxL + syL * syL > transLimitE * transLimitE ) statusL = -1;
    }
    if( lScaleIndexE != -1 )
    {
        const float vL = outputL[ lScaleIndexE ];
        // A warped patch has the scale already removed, so the output is a correction to add;
        // otherwise it is the scale itself. The limit tests the output, not the sum.
        wayPointA.lScaleE = warpInputE ? wayPointA.lScaleE + vL : vL;
        if( lScaleLimitE >= 0.0f && std::fabs( vL ) > lScaleLimitE ) statusL = -1;
    }
    if( rollIndexE != -1 )
    {
        const float vL = outputL[ rollIndexE ];
        // Added or set by the same rule as the scale.
        wayPointA.rollE = warpInputE ? wayPointA.rollE + vL : vL;
        if( rollLimitE >= 0.0f && std::fabs( vL ) > rollLimitE ) statusL = -1;
    }
    // Tilt and pan replace the old values even for a warped input, since the warp does not use
    // them, and have no limit.
    if( tiltIndexE != -1 ) wayPointA.tiltE = outputL[ tiltIndexE ];
    if( panIndexE != -1 ) wayPointA.panE = outputL[ panIndexE ];
    if( cosRollIndexE != -1 )
    {
        const float cosL = outputL[ cosRollIndexE ];
        // A lower bound, unlike the other limits, and only a test: the roll is not changed by it.
        // A limit of 0 rejects negative values, a negative limit rejects nothing.
        if( cosRollLimitE >= 0.0f && cosL < cosRollLimitE ) statusL = -1;
    }
    // Must follow all the tests above: the stage counts only steps that end with status 0.
    if( statusL == 0 ) ++wayPointA.stageE;
    wayPointA.statusE = statusL;
    return statusL;
}
