/*
 * Supplies the do-nothing defaults of the revisor interface and the revisor that searches again
 * for a face with a borrowed detector. A search derives a window, a size range and angle windows
 * from the incoming graph, hands them to the detector, runs it and turns the strongest detection
 * into the outgoing graph. The owner has to set the detector before the first search. Copying and
 * reading both go through the typed assignment, which leaves the detector pointer alone.
 */
#include "v_Tracker/Revisor.h"

#include <cmath>

#include "Tensor/Rect.h"
#include "v_Detector/Pose.h"

namespace
{

constexpr int32 scanRevisorVersion = 101;

template< class T >
void writeLabelled( esm_OutStream& outA, const char* labelA, const T& valueA )
{
    if( outA.ascii() ) outA.write( labelA );
    outA.write( valueA );
    if( outA.ascii() ) outA.write( "\n" );
}

void writeObject( esm_OutStream& outA, const char* labelA, const ebs_Object& objectA )
{
    if( outA.ascii() ) outA.write( labelA );
    outA << objectA;
    if( outA.ascii() ) outA.write( "\n" );
}

// In text the label comes first; binary holds the value alone.
void expectLabel( esm_InStream& inA, const char* labelA )
{
    if( inA.ascii() ) inA.expect( labelA );
}

} // namespace

// ================================================================ vtr_Revisor

bool vtr_Revisor::needsDetector() const
{
    return false;
}

vde_Detector* vtr_Revisor::detector() const
{
    return nullptr;
}

void vtr_Revisor::setDetector( vde_Detector* )
{
}

bool vtr_Revisor::setSensitivity( float )
{
    return false;
}

void vtr_Revisor::attachSharedData( const ebs_Object& )
{
}

void vtr_Revisor::detachSharedData( const ebs_Object& )
{
}

// ================================================================ vtr_ScanRevisor

vtr_ScanRevisor::vtr_ScanRevisor( const vtr_ScanRevisor& revisorA ) : ert_RefCounter(), vde_Kind()
{
    // The detector pointer keeps its null initializer here, so a copy needs its own setDetector
    // call before it can process.
    operator=( revisorA );
}

vtr_ScanRevisor& vtr_ScanRevisor::operator=( const vtr_ScanRevisor& revisorA )
{
    regionE = revisorA.regionE;
    refDistanceE = revisorA.refDistanceE;
    sizeRatioE = revisorA.sizeRatioE;
    rollRangeE = revisorA.rollRangeE;
    panRangeE = revisorA.panRangeE;
    sensitivityE = revisorA.sensitivityE;
    return *this;
}

esm_OutStream& vtr_ScanRevisor::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), scanRevisorVersion );
    writeObject( outA, "region =       ", regionE );
    writeObject( outA, "ref distance = ", refDistanceE );
    writeLabelled( outA, "size ratio =   ", sizeRatioE );
    writeLabelled( outA, "roll range =   ", rollRangeE );
    writeLabelled( outA, "pan range =    ", panRangeE );
    writeLabelled( outA, "sensitivity =  ", sensitivityE );
    return outA;
}

esm_InStream& vtr_ScanRevisor::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    const int32 versionL = ebs_version( inA, classId(), scanRevisorVersion );
    // Read into a copy, so that a refused read leaves the revisor as it was.
    vtr_ScanRevisor readL;
    expectLabel( inA, "region =" );
    inA >> readL.regionE;
    // For version 100 the field is absent from the data, and the default held by the fresh copy
    // replaces whatever this revisor had before.
    if( versionL > 100 )
    {
        expectLabel( inA, "ref distance =" );
        inA >> readL.refDistanceE;
    }
    expectLabel( inA, "size ratio =" );
    inA.read( readL.sizeRatioE );
    expectLabel( inA, "roll range =" );
    inA.read( readL.rollRangeE );
    expectLabel( inA, "pan range =" );
    inA.read( readL.panRangeE );
    expectLabel( inA, "sensitivity =" );
    inA.read( readL.sensitivityE );
    // Only the stored fields are taken over, so a detector attached before the read stays
    // attached.
    operator=( readL );
    return inA;
}

bool vtr_ScanRevisor::setSensitivity( float sensitivityA )
{
    sensitivityE = sensitivityA;
    return true;
}

float vtr_ScanRevisor::process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                                egp_SpatialGraph& outGraphA ) const
{
    static const char* const signatureL = "float vtr_ScanRevisor::process( const eim_Image& imageA, const "
                                          "egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA ) const";
    if( detectorE == nullptr ) throw ert_Error( "%s:\nno detector specified", signatureL );
    // The negated comparison also refuses NaN; the check has to precede the division by the root
    // below.
    if( !( sizeRatioE > 0 ) || !std::isfinite( sizeRatioE ) )
        throw ert_Error( "%s:\nsize ratio %g is not a positive finite number", signatureL, double( sizeRatioE ) );

    const ets_IntRect windowL( regionE.box( inGraphA ) );
    const float distanceL = refDistanceE.distance( inGraphA );
    // An unmeasurable face ends the call here, before any detector setting is changed.
    if( !( distanceL > 0 ) || !std::isfinite( distanceL ) ) return 0;
    // The root splits the ratio evenly to both sides: distance 60 with ratio 4 gives a root of 2
    // and a range from 30 to 120.
    const double rootL = std::sqrt( double( sizeRatioE ) );
    detectorE->setDistanceRange( float( double( distanceL ) / rootL ), float( double( distanceL ) * rootL ) );
    const ets_Float3DVec poseL = vde_poseVec( inGraphA.principalMatE, vde_EULER_ROLL_TILT_PAN );
    // The setters take a start and a width, so half the width is subtracted: a roll of 10 with
    // range 30 starts at -5 and ends at 25. These settings remain on the detector after the call,
    // so an owner that shares it must set its own before its next run.
    detectorE->setRollRange( poseL.zE - 0.5f * rollRangeE, rollRangeE );
    detectorE->setPanRange( poseL.yE - 0.5f * panRangeE, panRangeE );
    detectorE->setQuadrant( -1 );

    // Emptied first, so that detections of an earlier call cannot be taken for answers to this
    // one.
    detectionsE.size( 0 );
    detectorE->process( imageA, windowL, detectionsE );
    if( detectionsE.size() == 0 ) return 0;
    // Only the first entry is tested for the negative mark, and this must happen before the search
    // for the maximum.
    if( detectionsE[ 0 ].actE < 0 ) return -1.0f;
    int32 bestL = 0;
    // The strict comparison keeps the earlier of equal detections: 0.4, 0.9, 0.9 selects index 1.
    for( int32 iL = 1; iL < detectionsE.size(); ++iL )
        if( detectionsE[ iL ].actE > detectionsE[ bestL ].actE ) bestL = iL;
    float confidenceL = 0;
    // The incoming graph is not read after this point by this method, which lets the caller pass
    // one graph as both input and output.
    if( !detectorE->detectionToGraph( detectionsE[ bestL ], imageA, outGraphA, &confidenceL ) ) return 0;
    return confidenceL;
}
