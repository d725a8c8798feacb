#ifndef EIM_IMAGE_INFO_H
#define EIM_IMAGE_INFO_H

#include "Basic/Object.h"
#include "Basic/String.h"
#include "Basic/Time.h"
#include "Image/ClassRegistry.h"
#include "Tensor/Rect.h"
#include "Tensor/SmallMat.h"
#include "Tensor/VecArr.h"

// The camera model of an image: a projection matrix computed from the image
// size and the horizontal visual angle, and the base width and vergence
// angle of a stereo rig. A new camera is that of a 320 x 240 image with a
// visual angle of 28.8 degrees.
//
// Stored form (class header, version 1.00 as a version value): text
// "projection matrix:" and a line feed, the matrix, a line feed,
// "base width = " and "vergence angle = " with their doubles, one line
// each; binary the matrix and the two doubles.
class eim_Camera : public ebs_Class< eim_Camera, eim_ID_CAMERA >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& eim_Camera::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    eim_Camera();
    eim_Camera( const eim_Camera& ) = default;
    eim_Camera& operator=( const eim_Camera& ) = default;
    ~eim_Camera() override = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // With f = width / (2 tan(angle / 2)) the matrix becomes
    // [ f, 0, -width/2 ; 0, -f, -height/2 ; 0, 0, -1 ]. A visual angle of
    // 0 raises ert_RangeError and changes nothing.
    void computeProjectionMatrix( double widthA, double heightA, double angleA );
    // Tolerantly equal matrices, base widths and vergence angles.
    bool sameContent( const eim_Camera& cameraA ) const;

    ets_Double3DMat projectionMatE;
    double baseWidthE = 0.08;
    double vergenceAngleE = 0.0;
};

// What travels with an image: where it came from (id, sequence numbers,
// tag, acquisition time), the region that matters (bounding box and
// polygon), how it was taken (camera and principal matrix), how much to
// trust it and which preprocessing it went through.
//
// Stored form (class header, version 2.00 as a version value):
// - text, one member per line: "version = ", "acquisition time = ",
//   "image tag =        " with the tag to the end of its line, "id =
//   ", "sequence number =  ", "sequence counter = ", "image number =     ",
//   "bounding box:" and the rectangle's fields, "bounding polygon =",
//   "camera param:" and "principal matrix:" each with an object,
//   "confidence =  ", "background suppression =  ", "histogram equalization
//   =  ";
// - binary: the version, the tag with its NUL, the time, the four int32,
//   the rectangle's fields, the polygon's count and points, the camera and
//   the matrix as objects, the confidence and the two flags.
// A read that fails leaves the members read so far changed.
class eim_ImageInfo : public ebs_Class< eim_ImageInfo, eim_ID_IMAGE_INFO >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& eim_ImageInfo::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;

    // Acquired now.
    eim_ImageInfo() = default;
    eim_ImageInfo( const eim_ImageInfo& ) = default;
    eim_ImageInfo& operator=( const eim_ImageInfo& ) = default;
    ~eim_ImageInfo() override = default;

    // Of an image info: the same acquisition time (exactly), ids and
    // numbers, tolerantly equal box, polygon, camera, principal matrix and
    // confidence, the same tag and flags.
    EBS_DECLARE_EQUALITY( eim_ImageInfo )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Empties the tag and the polygon; the other members stay.
    void free() override;

    // The number of this kind of record among the image records: 106.
    virtual int32 recordType() const;

    int32 idE = 0;
    int32 sequenceNumberE = -1;
    int32 sequenceCounterE = 0;
    int32 imageNumberE = 0;
    ets_FloatRect boundingBoxE;
    ets_FloatPolygon boundingPolygonE;
    eim_Camera cameraParamE;
    ebs_String imageTagE;
    ets_Float3DMat principalMatE = ets_Float3DMat( 1, 0, 0, 0, 1, 0, 0, 0, 1 );
    ebs_Time acquisitionTimeE;
    double confidenceE = 0.0;
    bool backgroundSuppressionE = false;
    bool histogramEqualizationE = false;
};

#endif
