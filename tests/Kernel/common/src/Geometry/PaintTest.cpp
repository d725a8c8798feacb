// Painting of clusters through a recording painting target.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/TypedArr.h"
#include "Geometry/Cluster2D.h"
#include "Geometry/Cluster3D.h"
#include "GeometryTest.h"
#include "support/ErrorText.h"

namespace
{

using PaintTest = GeometryTest;

// A target whose clone is not a painting target.
class OddGraphics : public RecordingGraphics
{
public:
    // The return type fits, since an ebs_ObjectPtr can carry an integer array as well, so the
    // mismatch shows up at run time, when paint converts the clone to a painting target.
    ebs_ObjectPtr clone() const override
    {
        ebs_ObjectPtr ptrL;
        ptrL.adopt( new ebs_IntArr() );
        return ptrL;
    }
};

using Log = std::vector< std::string >;

} // namespace

TEST_F( PaintTest, ClustersMarkRoundedPointsInGreenOnAClone )
{
    // floor( v + 0.5 ): 1.5 gives 2, -0.5 gives 0, -0.6 gives -1.
    const ege_Cluster2D clusterL = cluster2( { { 1.5f, -0.5f }, { -0.6f, 2.49f } } );
    // The clone writes into the same log, so this handle can report calls it never received
    // itself; painting straight on it would log "on original" instead. The first point becomes 1.5
    // + 10 = 11.5, rounded to 12, and -0.5 + 20 = 19.5, rounded to 20.
    RecordingGraphics graphicsL;
    clusterL.paint( graphicsL, 10, 20 );
    EXPECT_EQ( graphicsL.log(), ( Log{ "color 0 255 0 on clone", "mark 12 20 2 on clone", "mark 9 22 2 on clone" } ) );

    // 3.2 rounds to 3 and 4.7 to 5, so the offset ( -3, 1 ) gives ( 0, 6 ); z leaves no trace in
    // the log.
    RecordingGraphics offsetL;
    cluster3( { { 3.2f, 4.7f, 99 } } ).paint( offsetL, ets_Int2DVec( -3, 1 ) );
    EXPECT_EQ( offsetL.log(), ( Log{ "color 0 255 0 on clone", "mark 0 6 2 on clone" } ) );

    // Without points the target is still cloned and coloured, but nothing is marked.
    RecordingGraphics emptyL;
    ege_Cluster2D().paint( emptyL, 0, 0 );
    EXPECT_EQ( emptyL.log(), ( Log{ "color 0 255 0 on clone" } ) );
}

TEST_F( PaintTest, BallClustersDrawCircles )
{
    // The radii are set by point index, so the points have to be appended first. The centre -1.2
    // rounds to -1, and the radius -1.9 is cut to -1 where a floor would give -2.
    ege_BallCluster2D ballL;
    ballL.append( ets_Float2DVec( 4, 4 ) );
    ballL.append( ets_Float2DVec( -1.2f, 0 ) );
    ballL.radius( 0, 2.9f );
    ballL.radius( 1, -1.9f );
    RecordingGraphics graphicsL;
    ballL.paint( graphicsL, 0, 0 );
    // Radii truncated toward zero.
    EXPECT_EQ( graphicsL.log(),
               ( Log{ "color 0 255 0 on clone", "circle 4 4 2 on clone", "circle -1 0 -1 on clone" } ) );
}

TEST_F( PaintTest, TargetsAndTheAbstractObjects )
{
    OddGraphics oddL;
    EXPECT_EQ(
        errorText(
            [ & ] {
                cluster2( { { 1, 1 } } ).paint( oddL, 0, 0 );
            } ),
        "ert_Error egr_GraphicsPtr& egr_GraphicsPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot convert "
        "class 'ebs_IntArr*' to 'egr_Graphics*'" );
    // The conversion fails before the colour is set, so neither handle has logged a call.
    EXPECT_TRUE( oddL.log().empty() );

    // The abstract objects paint nothing.
    const BareObject3D bare3L;
    RecordingGraphics graphicsL;
    // The vector overload ends in the one taking two integers, which is why the message names that
    // signature.
    EXPECT_EQ( errorText( [ & ] { bare3L.paint( graphicsL, ets_Int2DVec( 1, 1 ) ); } ),
               "ert_NotImplementedError ege_Object3D::paint( egr_Graphics&, int32, int32 ): not implemented" );
    const BareObject2D bare2L;
    EXPECT_EQ( errorText( [ & ] { bare2L.paint( graphicsL, 1, 1 ); } ),
               "ert_NotImplementedError ege_Object2D::paint( egr_Graphics&, int32, int32 ): not implemented" );
    EXPECT_TRUE( graphicsL.log().empty() );
}
