/*
 * Stores, restores and applies the rule that turns a landmark graph into a face rectangle. The box
 * takes two passes over the nodes, one for their mean and one for their spread around it, and then
 * shifts and stretches a square of that size. The setter and the reader share one ratio test,
 * which keeps a zero out of the box's division.
 */
#include "v_Detector/BoxParam.h"

#include <cmath>

namespace
{

constexpr int32 boxParamVersion = 101;

// NaN already fails the comparison with 0; isfinite is there for positive infinity.
bool validRatio( float ratioA )
{
    return ratioA > 0 && std::isfinite( ratioA );
}

} // namespace

void vde_BoxParam::aspectRatio( float ratioA )
{
    if( !validRatio( ratioA ) )
        throw ert_RangeError( "%s:\naspect ratio %g is not a positive finite number",
                              "void vde_BoxParam::aspectRatio( float ratioA )", double( ratioA ) );
    aspectRatioE = ratioA;
}

esm_OutStream& vde_BoxParam::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), boxParamVersion );
    const bool textL = outA.ascii();
    if( textL ) outA.write( "aspect ratio = " );
    outA.write( aspectRatioE );
    if( textL ) outA.write( "\nscale =        " );
    outA.write( scaleE );
    if( textL ) outA.write( "\noffset =       " );
    outA << offsetE;
    if( textL ) outA.write( "\npose offset =  " );
    outA << poseOffsetE;
    if( textL ) outA.write( "\n" );
    return outA;
}

esm_InStream& vde_BoxParam::read( esm_InStream& inA )
{
    static const char* const signatureL = "esm_InStream& vde_BoxParam::read( esm_InStream& inA )";
    ebs_Object::read( inA );
    const int32 versionL = ebs_version( inA, classId(), boxParamVersion );
    // The fields are gathered in locals and reach the members only after the ratio has passed, so
    // a parse error changes nothing.
    float ratioL = 1.0f;
    float scaleL = 1.0f;
    ets_Float2DVec offsetL;
    ets_Float3DVec poseOffsetL;
    if( inA.ascii() )
    {
        const bool bracedL = inA.accept( "{" );
        inA.expect( "aspect ratio =" );
        inA.read( ratioL );
        inA.expect( "scale =" );
        inA.read( scaleL );
        inA.expect( "offset =" );
        inA >> offsetL;
        // In text the label itself decides whether the field is there, not the version.
        if( inA.accept( "pose offset =" ) ) inA >> poseOffsetL;
        if( bracedL ) inA.expect( "}" );
    }
    else
    {
        inA.read( ratioL );
        inA.read( scaleL );
        inA >> offsetL;
        // Version 100 data ends with the offset; reading on would eat bytes that belong to
        // whatever follows.
        if( versionL > 100 ) inA >> poseOffsetL;
    }
    if( !validRatio( ratioL ) )
        inA.parseError( "%s:\naspect ratio %g is not a positive finite number", signatureL, double( ratioL ) );
    aspectRatioE = ratioL;
    scaleE = scaleL;
    offsetE = offsetL;
    poseOffsetE = poseOffsetL;
    return inA;
}

ets_FloatRect vde_BoxParam::box( const egp_SpatialGraph& graphA ) const
{
    const int32 countL = graphA.nodeCount();
    // Leaves before the division by the node count.
    if( countL == 0 ) return ets_FloatRect( 0, 0, 0, 0 );
    ets_Float3DVec centerL;
    for( int32 iL = 0; iL < countL; ++iL ) centerL += graphA.position( iL );
    centerL *= float( 1.0 / countL );
    float sumL = 0;
    for( int32 iL = 0; iL < countL; ++iL )
    {
        ets_Float3DVec dL = graphA.position( iL );
        dL -= centerL;
        sumL += dL.dot( dL );
    }
    // Nodes at x = 0 and x = 6 have their mean at 3 and squared distances 9 + 9 = 18, so the
    // radius is sqrt( 18 / 2 ) = 3; scale 2 makes the size 6. A single node gives size 0.
    const float sizeL = float( std::sqrt( double( sumL / float( countL ) ) ) ) * scaleE;
    const ets_Float3DVec turnedL = graphA.principalMatE.map( poseOffsetE );
    const float xL = centerL.xE + sizeL * offsetE.xE + sizeL * turnedL.xE;
    const float yL = centerL.yE + sizeL * offsetE.yE + sizeL * turnedL.yE;
    // Size 6 with ratio 2 gives 12 by 3: the ratio changes the shape but keeps the area at size
    // squared.
    return ets_FloatRect( ets_Float2DVec( xL, yL ), sizeL * aspectRatioE, sizeL / aspectRatioE );
}
