/*
 * Drives the detector and tracker base classes through small subclasses that override one
 * operation or none, and checks what the base does with the rest. A setter that is not overridden
 * answers false, a value passes through unchanged, a call is forwarded to the related form that is
 * overridden, or an error is raised. The subclasses note what reached them in their members or in
 * the result array, which the tests read back. Errors are compared as text through errorText, so
 * the exact wording of the base class messages is part of what is fixed here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DetectorTest.h"
#include "support/ErrorText.h"
#include "Image/ByteImage.h"
#include "Image/UVByteImage.h"
#include "v_Detector/Detector.h"
#include "v_Detector/Tracker.h"

namespace
{

// Adds nothing to the shared fixture; the inherited SetUp still registers the library before each
// test.
class DetectorInterfaceTest : public DetectorTest
{
};

// A detector that overrides no operation of its own beyond the sizes.
class BareDetector : public vde_Detector
{
public:
    int32 patchWidth() const override { return 24; }
    int32 patchHeight() const override { return 32; }
};

// Overrides only the byte-image process form: one detection per call, its
// act the image width, and records the region it got.
class ByteDetector : public BareDetector
{
public:
    using vde_Detector::process;
    // Appends without clearing, so the answer is the size of the caller's array and not the
    // detections of this call. The using declaration keeps the inherited process forms callable,
    // which this override would otherwise hide.
    int32 process( const eim_ByteImage& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA ) const override
    {
        regionE = regionA;
        vde_DetInfo infoL;
        infoL.actE = float( imageA.width() );
        infoArrA.append( infoL );
        return infoArrA.size();
    }
    // Mutable because process is const. The start of -1 cannot be mistaken for the zero region
    // that stands for the whole image.
    mutable ets_IntRect regionE{ -1, -1, -1, -1 };
};

// Overrides only the image process form.
class ImageDetector : public BareDetector
{
public:
    using vde_Detector::process;
    // Records the height where ByteDetector records the width, so with a 5 x 3 image the value
    // tells which override ran.
    int32 process( const eim_Image& imageA, const ets_IntRect&, vde_DetInfoArr& infoArrA ) const override
    {
        infoArrA.append( vde_DetInfo( ets_Float3DVec(), float( imageA.height() ), 0, 0, 0, 0, 1 ) );
        return infoArrA.size();
    }
};

// Overrides the distance range, and places a one-node graph.
class RangeDetector : public BareDetector
{
public:
    // Answers true, unlike the setters that the base class refuses.
    bool setDistanceRange( float minA, float maxA ) override
    {
        minE = minA;
        maxE = maxA;
        return true;
    }
    using vde_Detector::detectionToGraph;
    // A record with hitE 0 is refused before graphA is touched; otherwise the graph is replaced by
    // one node with id 1 at the record's x and y.
    bool detectionToGraph( const vde_DetInfo& infoA, egp_SpatialGraph& graphA ) const override
    {
        if( infoA.hitE == 0 ) return false;
        graphA = graphOf( { { 1, infoA.ulsE.xE, infoA.ulsE.yE, 0 } } );
        return true;
    }
    float minE = 0, maxE = 0;
};

// Overrides the scale range only.
class ScaleDetector : public BareDetector
{
public:
    // Keeps only the width of the range, which is enough to show that both limits arrived in the
    // right order.
    void setScaleRange( float minA, float maxA ) override { scaleE = maxA - minA; }
    float scaleE = 0;
};

// Implements reset and process with no effect; the setters are left to the base class.
class BareTracker : public vde_Tracker
{
public:
    void reset() override {}
    int32 process( const eim_Image&, double, vde_TrackInfoArr& infoArrA ) const override { return infoArrA.size(); }
};

// The pixels are not set, so a test may rely on nothing but the size.
eim_ByteImage byteImage( int32 widthA, int32 heightA )
{
    eim_ByteImage imageL;
    imageL.size( widthA, heightA );
    return imageL;
}

// The ending that the refusals have in common. Each message starts with the signature of its own
// operation, so the loop over them searches for this part instead of comparing whole texts.
const char* const notImplemented = "function is not implemented in vde_Detector";

} // namespace

TEST_F( DetectorInterfaceTest, BaseSettersAnswerFalseAndDefaultsPassThrough )
{
    BareDetector detectorL;
    const ert_TmplList< ets_IntRect > regionsL;
    const ert_TmplList< int32 > rollsL;
    EXPECT_FALSE( detectorL.setRollRange( 0, 90 ) );
    EXPECT_FALSE( detectorL.setPanRange( 0, 90 ) );
    EXPECT_FALSE( detectorL.setTiltRange( 0, 90 ) );
    EXPECT_FALSE( detectorL.setQuadrant( -1 ) );
    EXPECT_FALSE( detectorL.setHwRegions( regionsL, rollsL ) );
    EXPECT_FALSE( detectorL.setSensitivity( 0.5f ) );
    EXPECT_FALSE( detectorL.setConfThresh( 0.5f ) );
    EXPECT_FALSE( detectorL.setMaxObjects( 3 ) );
    EXPECT_FALSE( detectorL.addExclusion( ets_IntRect( 0, 0, 4, 4 ) ) );
    EXPECT_FALSE( detectorL.clearExclusions() );
    // Class ids are compared by address: the same object must come back, not an equal one.
    EXPECT_EQ( &detectorL.graphClassId(), &egp_SpatialGraph::staticClassId() );
    EXPECT_EQ( detectorL.adjustConfidence( 0.25f, 1, 2 ), 0.25f );
    // These two have no result; the check is that they return without raising.
    detectorL.attachSharedData( vde_DetInfo() );
    detectorL.detachSharedData( vde_DetInfo() );
    egp_SpatialGraph graphL;
    // A start value that no conversion would give, so the later check shows that a refused
    // conversion does not write through the pointer.
    float confidenceL = -7;
    EXPECT_FALSE( detectorL.detectionToGraph( vde_DetInfo(), graphL ) );
    EXPECT_FALSE( detectorL.detectionToGraph( vde_DetInfo(), byteImage( 2, 2 ), graphL, &confidenceL ) );
    EXPECT_EQ( confidenceL, -7 );

    BareTracker trackerL;
    EXPECT_FALSE( trackerL.setRegion( ets_IntRect( 0, 0, 4, 4 ) ) );
    EXPECT_FALSE( trackerL.setDistanceRange( 20, 4000 ) );
    EXPECT_FALSE( trackerL.setRollRange( 0, 90 ) );
    EXPECT_FALSE( trackerL.setPanRange( 0, 90 ) );
    EXPECT_FALSE( trackerL.setTiltRange( 0, 90 ) );
    EXPECT_FALSE( trackerL.setSensitivity( 0.5f ) );
    EXPECT_FALSE( trackerL.setConfThresh( 0.5f ) );
    const float blockL[ 4 ] = {};
    EXPECT_FALSE( trackerL.setHwResult( blockL ) );
    EXPECT_FALSE( trackerL.setSmoothness( 0.2f ) );
    EXPECT_FALSE( trackerL.setQuality( 0.5f ) );
    trackerL.attachSharedData( vde_DetInfo() );
    trackerL.detachSharedData( vde_DetInfo() );
}

TEST_F( DetectorInterfaceTest, OptionalOperationsRaiseTheirMessages )
{
    BareDetector detectorL;
    // The cast makes the object const; the call below it uses a plain object, and both must report
    // the const signature.
    EXPECT_EQ( errorText( [ & ] { static_cast< const BareDetector& >( detectorL ).refGraph(); } ),
               "ert_Error const egp_SpatialGraph& vde_Detector::refGraph() const:\n"
               "function is not implemented in vde_Detector" );
    EXPECT_EQ( errorText( [ & ] { detectorL.refGraph(); } ),
               "ert_Error const egp_SpatialGraph& vde_Detector::refGraph() const:\n"
               "function is not implemented in vde_Detector" );
    eim_ByteImage outL;
    EXPECT_EQ( errorText( [ & ] { detectorL.createHeatMap( byteImage( 2, 2 ), outL ); } ),
               "ert_Error void vde_Detector::createHeatMap( const eim_Image& inImageA, eim_Image& outImageA ) const:\n"
               "Function is not available in vde_Detector" );
}

TEST_F( DetectorInterfaceTest, ProcessFormsReachTheOverriddenOne )
{
    // Width and height differ so that a swapped or wrong dimension shows up.
    const eim_ByteImage imageL = byteImage( 5, 3 );
    // Overloads are chosen by static type: through this reference the image form is called
    // although the object is a byte image.
    const eim_Image& asImageL = imageL;
    vde_DetInfoArr infoL;

    ByteDetector byteL;
    EXPECT_EQ( byteL.process( asImageL, ets_IntRect( 1, 1, 4, 2 ), infoL ), 1 );
    EXPECT_EQ( byteL.regionE.vecMaxE.xE, 4 );
    // infoL still holds the record of the first call, hence 2.
    EXPECT_EQ( byteL.process( imageL, infoL ), 2 );
    EXPECT_EQ( byteL.regionE.vecMaxE.xE, 0 ); // (0, 0, 0, 0): the whole image
    EXPECT_EQ( infoL[ 1 ].actE, 5 );
    eim_UVByteImage uvL;
    uvL.size( 2, 2 );
    EXPECT_EQ( errorText( [ & ] { byteL.process( uvL, ets_IntRect(), infoL ); } ),
               "ert_Error int32 process( const eim_Image& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA ) "
               "const:\neim_UVByteImage is not handled in vde_Detector" );

    ImageDetector imageDetectorL;
    vde_DetInfoArr imageInfoL;
    // One array is used for three calls, so the counts 1, 2, 3 show one append for each form,
    // including the image class that ByteDetector's route refuses.
    EXPECT_EQ( imageDetectorL.process( imageL, ets_IntRect( 0, 0, 5, 3 ), imageInfoL ), 1 );
    EXPECT_EQ( imageDetectorL.process( imageL, imageInfoL ), 2 );
    EXPECT_EQ( imageDetectorL.process( uvL, ets_IntRect(), imageInfoL ), 3 );
    EXPECT_EQ( imageInfoL[ 0 ].actE, 3 );
}

// A form that is not overridden hands the call to its sibling. With neither overridden that would
// go round forever, so the base must notice it and raise.
TEST_F( DetectorInterfaceTest, IncompleteDetectorsRaiseInsteadOfRecursing )
{
    BareDetector detectorL;
    const eim_ByteImage imageL = byteImage( 4, 4 );
    vde_DetInfoArr infoL;
    for( const std::string& messageL :
         { errorText( [ & ] { detectorL.process( static_cast< const eim_Image& >( imageL ), ets_IntRect(), infoL ); } ),
           errorText( [ & ] { detectorL.process( imageL, ets_IntRect(), infoL ); } ),
           errorText( [ & ] { detectorL.process( imageL, infoL ); } ),
           errorText( [ & ] { detectorL.setScaleRange( 1, 2 ); } ),
           errorText( [ & ] { detectorL.setDistanceRange( 1, 2 ); } ) } )
        EXPECT_NE( messageL.find( notImplemented ), std::string::npos ) << messageL;
    // After a refusal the detector works as before.
    EXPECT_NE( errorText( [ & ] { detectorL.setDistanceRange( 1, 2 ); } ).find( notImplemented ), std::string::npos );

    // One override of each pair completes it.
    RangeDetector rangeL;
    // Reaches setDistanceRange, the one that RangeDetector overrides, with the limits unchanged.
    rangeL.setScaleRange( 20, 4000 );
    EXPECT_EQ( rangeL.maxE, 4000 );
    ScaleDetector scaleL;
    // setScaleRange returns nothing, so the true comes from the base class after forwarding; 30 -
    // 20 gives the 10 below.
    EXPECT_TRUE( scaleL.setDistanceRange( 20, 30 ) );
    EXPECT_EQ( scaleL.scaleE, 10 );
}

TEST_F( DetectorInterfaceTest, DetectionToGraphStoresTheConfidenceOnlyThroughAPointer )
{
    const RangeDetector detectorL;
    // 0.625 is exact in binary, so the confidence can be compared without a tolerance.
    const vde_DetInfo infoL( ets_Float3DVec( 3, 4, 1 ), 0.625f, 0, 0, 0, 0, 1 );
    egp_SpatialGraph graphL;
    float confidenceL = 0;
    EXPECT_TRUE( detectorL.detectionToGraph( infoL, byteImage( 1, 1 ), graphL, &confidenceL ) );
    EXPECT_EQ( confidenceL, 0.625f );
    EXPECT_EQ( graphL.position( 0 ).yE, 4 );
    EXPECT_TRUE( detectorL.detectionToGraph( infoL, byteImage( 1, 1 ), graphL, nullptr ) );
    vde_DetInfo refusedL = infoL;
    // Makes RangeDetector refuse; the confidence is reset first to show that it stays 0.
    refusedL.hitE = 0;
    confidenceL = 0;
    EXPECT_FALSE( detectorL.detectionToGraph( refusedL, byteImage( 1, 1 ), graphL, &confidenceL ) );
    EXPECT_EQ( confidenceL, 0 );
}

TEST_F( DetectorInterfaceTest, AssignmentAndEqualityByKind )
{
    RangeDetector rangeL;
    ScaleDetector scaleL;
    // Two different detector classes with different members compare equal: the base looks at the
    // kind only.
    EXPECT_TRUE( rangeL == scaleL );
    EXPECT_FALSE( static_cast< const ebs_Object& >( rangeL ) == vde_DetInfo() );
    rangeL.minE = 5;
    // The cast selects the assignment from ebs_Object, which accepts another detector but leaves
    // minE at 5.
    static_cast< ebs_Object& >( rangeL ) = scaleL; // copies nothing
    EXPECT_EQ( rangeL.minE, 5 );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( rangeL ) = vde_DetInfo(); } ),
               "ert_Error ebs_Object& vde_Detector::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vde_DetInfo&' into 'vde_Detector&'" );
    BareTracker trackerL;
    EXPECT_TRUE( trackerL == BareTracker() );
    // A detector is not a tracker, so the comparison answers false, while the assignment below
    // raises.
    EXPECT_FALSE( static_cast< const ebs_Object& >( trackerL ) == rangeL );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( trackerL ) = rangeL; } ),
               "ert_Error ebs_Object& vde_Tracker::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vde_Detector&' into 'vde_Tracker&'" );
}
