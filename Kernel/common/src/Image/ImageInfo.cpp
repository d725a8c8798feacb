#include "Image/ImageInfo.h"

#include <cmath>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"
#include "Basic/Version.h"

namespace
{

constexpr int32 cameraVersion = 100;
constexpr int32 imageInfoVersion = 200;

bool closeEnough( double aA, double bA )
{
    return std::fabs( aA - bA ) <= std::fmax( std::fabs( aA ), std::fabs( bA ) ) * 0.0001;
}

void readVersion( esm_InStream& inA, const ebs_ClassId& classIdA, int32 versionA )
{
    ebs_Version storedL;
    storedL.read( inA );
    ebs_Version( versionA ).checkNewer( storedL, classIdA );
}

} // namespace

// ---------------------------------------------------------------- eim_Camera

eim_Camera::eim_Camera()
{
    computeProjectionMatrix( 320.0, 240.0, 0.5026548245743669 );
}

void eim_Camera::computeProjectionMatrix( double widthA, double heightA, double angleA )
{
    if( angleA == 0.0 )
        throw ert_RangeError(
            "void eim_Camera::computeProjectionMatrix( double, double, double ): horizontal visual angle is zero" );
    const double focalL = widthA / ( 2.0 * std::tan( angleA / 2.0 ) );
    projectionMatE = ets_Double3DMat();
    projectionMatE.xxE = focalL;
    projectionMatE.xzE = -widthA / 2.0;
    projectionMatE.yyE = -focalL;
    projectionMatE.yzE = -heightA / 2.0;
    projectionMatE.zzE = -1.0;
}

bool eim_Camera::sameContent( const eim_Camera& cameraA ) const
{
    return projectionMatE == cameraA.projectionMatE && closeEnough( baseWidthE, cameraA.baseWidthE ) &&
           closeEnough( vergenceAngleE, cameraA.vergenceAngleE );
}

esm_OutStream& eim_Camera::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_Version( cameraVersion ).write( outA );
    const bool textL = outA.ascii();
    if( textL ) outA.write( "projection matrix:\n" );
    projectionMatE.write( outA );
    if( textL ) outA.write( "\nbase width = " );
    outA.write( baseWidthE );
    if( textL ) outA.write( "\nvergence angle = " );
    outA.write( vergenceAngleE );
    if( textL ) outA.write( "\n" );
    return outA;
}

esm_InStream& eim_Camera::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    readVersion( inA, classId(), cameraVersion );
    const bool textL = inA.ascii();
    if( textL ) inA.expect( "projection matrix:" );
    projectionMatE.read( inA );
    if( textL ) inA.expect( "base width =" );
    inA.read( baseWidthE );
    if( textL ) inA.expect( "vergence angle =" );
    inA.read( vergenceAngleE );
    return inA;
}

// ---------------------------------------------------------------- eim_ImageInfo

bool eim_ImageInfo::operator==( const ebs_Object& objectA ) const
{
    const eim_ImageInfo* otherL = ebs_cast< eim_ImageInfo >( &objectA );
    if( otherL == nullptr ) return false;
    return acquisitionTimeE.seconds() == otherL->acquisitionTimeE.seconds() && idE == otherL->idE &&
           sequenceNumberE == otherL->sequenceNumberE && sequenceCounterE == otherL->sequenceCounterE &&
           imageNumberE == otherL->imageNumberE && boundingBoxE.sameElements( otherL->boundingBoxE ) &&
           boundingPolygonE.sameElements( otherL->boundingPolygonE ) && cameraParamE.sameContent( otherL->cameraParamE ) &&
           imageTagE == otherL->imageTagE && principalMatE.sameElements( otherL->principalMatE ) &&
           closeEnough( confidenceE, otherL->confidenceE ) && backgroundSuppressionE == otherL->backgroundSuppressionE &&
           histogramEqualizationE == otherL->histogramEqualizationE;
}

void eim_ImageInfo::free()
{
    imageTagE.clear();
    boundingPolygonE.free();
}

int32 eim_ImageInfo::recordType() const
{
    return 106;
}

esm_OutStream& eim_ImageInfo::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    if( !outA.ascii() )
    {
        ebs_Version( imageInfoVersion ).write( outA );
        imageTagE.writeQuoted( outA );
        outA.write( acquisitionTimeE.seconds() );
        outA.write( idE );
        outA.write( sequenceNumberE );
        outA.write( sequenceCounterE );
        outA.write( imageNumberE );
        boundingBoxE.writeFields( outA );
        outA.write( boundingPolygonE.size() );
        for( const ets_Float2DVec& pointL : boundingPolygonE ) outA << pointL;
        outA << cameraParamE;
        outA << principalMatE;
        outA.write( confidenceE );
        outA.write( backgroundSuppressionE );
        outA.write( histogramEqualizationE );
        return outA;
    }
    outA.write( "version = " );
    ebs_Version( imageInfoVersion ).write( outA );
    outA.write( "\nacquisition time = " );
    acquisitionTimeE.write( outA );
    outA.write( "image tag =        " );
    outA.write( imageTagE.cStr() );
    outA.write( "\nid =               " );
    outA.write( idE );
    outA.write( "\nsequence number =  " );
    outA.write( sequenceNumberE );
    outA.write( "\nsequence counter = " );
    outA.write( sequenceCounterE );
    outA.write( "\nimage number =     " );
    outA.write( imageNumberE );
    outA.write( "\nbounding box:\n" );
    boundingBoxE.writeFields( outA );
    outA.write( "\nbounding polygon =\n" );
    outA << boundingPolygonE;
    outA.write( "\ncamera param:\n" );
    outA << cameraParamE;
    outA.write( "\nprincipal matrix:\n" );
    outA << principalMatE;
    outA.write( "\nconfidence =  " );
    outA.write( confidenceE );
    outA.write( "\nbackground suppression =  " );
    outA.write( backgroundSuppressionE );
    outA.write( "\nhistogram equalization =  " );
    outA.write( histogramEqualizationE );
    outA.write( "\n" );
    return outA;
}

esm_InStream& eim_ImageInfo::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    if( !inA.ascii() )
    {
        readVersion( inA, classId(), imageInfoVersion );
        imageTagE.readQuoted( inA );
        double secondsL = 0;
        inA.read( secondsL );
        acquisitionTimeE.seconds( secondsL );
        inA.read( idE );
        inA.read( sequenceNumberE );
        inA.read( sequenceCounterE );
        inA.read( imageNumberE );
        boundingBoxE.readFields( inA );
        const int32 countL =
            esm_readCount( inA, int64( sizeof( ets_Float2DVec::xE ) ) * 2, "esm_InStream& eim_ImageInfo::read( esm_InStream& inA )" );
        boundingPolygonE.size( 0 );
        boundingPolygonE.reserve( esm_firstBlock( inA, countL, 8 ) );
        for( int32 iL = 0; iL < countL; ++iL )
        {
            ets_Float2DVec pointL;
            inA >> pointL;
            boundingPolygonE.reserveOneMore( "esm_InStream& eim_ImageInfo::read( esm_InStream& inA )" );
            boundingPolygonE.size( iL + 1, true );
            boundingPolygonE[ iL ] = pointL;
        }
        inA >> cameraParamE;
        inA >> principalMatE;
        inA.read( confidenceE );
        inA.read( backgroundSuppressionE );
        inA.read( histogramEqualizationE );
        return inA;
    }
    inA.expect( "version =" );
    readVersion( inA, classId(), imageInfoVersion );
    inA.expect( "acquisition time =" );
    acquisitionTimeE.read( inA );
    inA.expect( "image tag =" );
    inA.skipBlanks();
    imageTagE.readLine( inA );
    inA.expect( "id =" );
    inA.read( idE );
    inA.expect( "sequence number =" );
    inA.read( sequenceNumberE );
    inA.expect( "sequence counter =" );
    inA.read( sequenceCounterE );
    inA.expect( "image number =" );
    inA.read( imageNumberE );
    inA.expect( "bounding box:" );
    boundingBoxE.readFields( inA );
    inA.expect( "bounding polygon =" );
    inA >> boundingPolygonE;
    inA.expect( "camera param:" );
    inA >> cameraParamE;
    inA.expect( "principal matrix:" );
    inA >> principalMatE;
    inA.expect( "confidence =" );
    inA.read( confidenceE );
    inA.expect( "background suppression =" );
    inA.read( backgroundSuppressionE );
    inA.expect( "histogram equalization =" );
    inA.read( histogramEqualizationE );
    return inA;
}
