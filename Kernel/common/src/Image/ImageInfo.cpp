/*
 * Fills a camera's projection matrix, compares cameras and image records, and stores both in a
 * text or a binary form. The stream decides the form: each write and read asks it for ascii() and
 * then follows one fixed field order, so a writer and its reader have to be changed together. An
 * image record holds a camera by value and passes its own stream on to it, which puts the camera,
 * with its own header and version, inside the record. Readers fill the members directly as the
 * fields arrive.
 */
#include "Image/ImageInfo.h"

#include <cmath>
#include <cstring>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"
#include "Basic/Version.h"

namespace
{

// Versions count in hundredths: 200 is the 2.00 of the stored text. Writer and reader share the
// constant, so raising it changes both what is written and what a stored version is checked
// against.
constexpr int32 cameraVersion = 100;
constexpr int32 imageInfoVersion = 200;

// The horizontal visual angle of a new camera: 28.8 degrees.
constexpr double defaultVisualAngle = 0.5026548245743669;

// Takes the stored version off the stream and has the class's own version check it. The number is
// not handed back, so once the check returns the caller reads one field layout, whatever version
// was stored.
void readVersion( esm_InStream& inA, int32 ownA, const ebs_ClassId& classA )
{
    ebs_Version versionL;
    versionL.read( inA );
    ebs_Version( ownA ).checkNewer( versionL, classA );
}

} // namespace

// ================================================================ eim_Camera

eim_Camera::eim_Camera()
{
    // Sets all nine matrix elements; base width and vergence angle come from their in-class
    // initialisers. The focal length is 320 / ( 2 tan( 0.2513 ) ), about 623.2 pixels.
    computeProjectionMatrix( 320.0, 240.0, defaultVisualAngle );
}

void eim_Camera::computeProjectionMatrix( double widthA, double heightA, double angleA )
{
    // tan( 0 ) is 0 and would be the divisor below. The test comes before the first assignment, so
    // the old matrix survives the error.
    if( angleA == 0.0 )
        throw ert_RangeError( "void eim_Camera::computeProjectionMatrix( double, double, double ): horizontal visual angle "
                              "is zero" );
    const double fL = widthA / ( 2.0 * std::tan( angleA / 2.0 ) );
    ets_Double3DMat& mL = projectionMatrixE;
    // A point on the optical axis, ( 0, 0, -1 ), maps to ( widthA / 2, heightA / 2, 1 ), the image
    // centre: ( 160, 120 ) for 320 x 240. One focal length serves both axes, so the height shifts
    // the centre but does not change the scale.
    mL.xxE = fL, mL.xyE = 0.0, mL.xzE = -widthA / 2.0;
    mL.yxE = 0.0, mL.yyE = -fL, mL.yzE = -heightA / 2.0;
    mL.zxE = 0.0, mL.zyE = 0.0, mL.zzE = -1.0;
}

// The image record's equality calls this rather than ==, which would accept two cameras with
// different matrices.
bool eim_Camera::equalContent( const eim_Camera& cameraA ) const
{
    return projectionMatrixE == cameraA.projectionMatrixE && ets_doubleEqual( baseWidthE, cameraA.baseWidthE ) &&
           ets_doubleEqual( vergenceAngleE, cameraA.vergenceAngleE );
}

// The labels exist in text only; the values and their order are the same in both forms.
esm_OutStream& eim_Camera::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_Version( cameraVersion ).write( outA );
    const bool textL = outA.ascii();
    if( textL ) outA.write( "projection matrix:\n" );
    outA << projectionMatrixE;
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
    readVersion( inA, cameraVersion, classId() );
    const bool textL = inA.ascii();
    // The labels are expected without the line breaks and trailing blanks that write puts around
    // them, so only the wording and its punctuation have to agree.
    if( textL ) inA.expect( "projection matrix:" );
    inA >> projectionMatrixE;
    if( textL ) inA.expect( "base width =" );
    inA.read( baseWidthE );
    if( textL ) inA.expect( "vergence angle =" );
    inA.read( vergenceAngleE );
    return inA;
}

// ================================================================ eim_ImageInfo

eim_ImageInfo::eim_ImageInfo()
{
    // The remaining members start from their in-class values or their own default constructors.
    principalMatrixE.setIdentity();
}

bool eim_ImageInfo::operator==( const ebs_Object& objectA ) const
{
    // The cast gives null for an object of another class, which counts as unequal and not as an
    // error.
    const eim_ImageInfo* otherL = ebs_cast< eim_ImageInfo >( &objectA );
    if( otherL == nullptr ) return false;
    const eim_ImageInfo& oL = *otherL;
    // The time is compared exactly, and a new record takes the time of its construction. Two
    // default records made at different moments therefore differ, while a copy keeps the time of
    // its source.
    return acquisitionTimeE.seconds() == oL.acquisitionTimeE.seconds() && idE == oL.idE &&
           sequenceNumberE == oL.sequenceNumberE && sequenceCounterE == oL.sequenceCounterE &&
           imageNumberE == oL.imageNumberE && boundingBoxE.sameElements( oL.boundingBoxE ) &&
           boundingPolygonE.sameElements( oL.boundingPolygonE ) && cameraParamE.equalContent( oL.cameraParamE ) &&
           imageTagE == oL.imageTagE &&
           principalMatrixE.sameElements( oL.principalMatrixE ) && ets_doubleEqual( confidenceE, oL.confidenceE ) &&
           backgroundSuppressionE == oL.backgroundSuppressionE && histogramEqualizationE == oL.histogramEqualizationE;
}

void eim_ImageInfo::free()
{
    // Only the tag and the polygon are emptied. Numbers, flags, camera and time keep their values,
    // so a freed record is not the same as a new one.
    imageTagE.clear();
    boundingPolygonE.release();
}

esm_OutStream& eim_ImageInfo::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    if( !outA.ascii() )
    {
        // The binary order is not the text order: here the tag comes before the time, in text the
        // time comes before the tag.
        ebs_Version( imageInfoVersion ).write( outA );
        imageTagE.writeQuoted( outA );
        outA.write( acquisitionTimeE.seconds() );
        outA.write( idE );
        outA.write( sequenceNumberE );
        outA.write( sequenceCounterE );
        outA.write( imageNumberE );
        boundingBoxE.writeFields( outA );
        // The count goes first because the points follow bare, with nothing to mark their end.
        outA.write( boundingPolygonE.size() );
        for( const ets_Float2DVec& pointL : boundingPolygonE ) outA << pointL;
        outA << cameraParamE << principalMatrixE;
        outA.write( confidenceE );
        outA.write( backgroundSuppressionE );
        outA.write( histogramEqualizationE );
        return outA;
    }
    // The tag runs to the end of its line: a line break inside it would
    // end it early and shift every later field.
    if( std::strpbrk( imageTagE.cStr(), "\r\n" ) != nullptr )
        throw ert_Error( "esm_OutStream& eim_ImageInfo::write( esm_OutStream& outA ) const: image tag with a line break "
                         "has no text form" );
    outA.write( "version = " );
    ebs_Version( imageInfoVersion ).write( outA );
    outA.write( "\nacquisition time = " );
    acquisitionTimeE.write( outA );
    // This label has no leading line break, unlike those after it: the line end has to come from
    // the time's own write.
    outA.write( "image tag =        " );
    imageTagE.writePlain( outA );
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
    outA << principalMatrixE;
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
        readVersion( inA, imageInfoVersion, classId() );
        imageTagE.readQuoted( inA );
        // The time is set through a call, so the stored double needs a local to land in.
        double secondsL = 0.0;
        inA.read( secondsL );
        acquisitionTimeE.seconds( secondsL );
        inA.read( idE );
        inA.read( sequenceNumberE );
        inA.read( sequenceCounterE );
        inA.read( imageNumberE );
        boundingBoxE.readFields( inA );
        // The size passed is that of one stored point, two floats or 8 bytes, and has to follow
        // the point type if that changes.
        ets_readCounted( inA, boundingPolygonE, 2 * int64( sizeof( float ) ),
                         "esm_InStream& eim_ImageInfo::read( esm_InStream& inA )" );
        inA >> cameraParamE >> principalMatrixE;
        inA.read( confidenceE );
        inA.read( backgroundSuppressionE );
        inA.read( histogramEqualizationE );
        return inA;
    }
    inA.expect( "version =" );
    readVersion( inA, imageInfoVersion, classId() );
    inA.expect( "acquisition time =" );
    inA.skipBlanks();
    acquisitionTimeE.read( inA );
    inA.expect( "image tag =" );
    // The writer pads its labels with blanks to line up the values. Since the tag is taken as the
    // rest of the line, padding left here would become part of it.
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
    inA >> principalMatrixE;
    inA.expect( "confidence =" );
    inA.read( confidenceE );
    inA.expect( "background suppression =" );
    inA.read( backgroundSuppressionE );
    inA.expect( "histogram equalization =" );
    inA.read( histogramEqualizationE );
    return inA;
}
