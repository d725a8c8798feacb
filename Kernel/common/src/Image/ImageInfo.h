#ifndef EIM_IMAGE_INFO_H
#define EIM_IMAGE_INFO_H

#include "Basic/Object.h"
#include "Basic/String.h"
#include "Basic/Time.h"
#include "Image/ClassRegistry.h"
#include "Tensor/Rect.h"
#include "Tensor/SmallMat.h"
#include "Tensor/VecArr.h"

class esm_InStream;
class esm_OutStream;

// A pinhole camera: the 3 x 3 projection matrix of an image size and a
// horizontal visual angle, and the base width and vergence angle of a
// stereo rig. New cameras have the matrix of a 320 x 240 image seen at
// 28.8 degrees, base width 0.08 and vergence 0. Stored as the class header,
// the version 1.00 (ebs_Version), then text "projection matrix:\n" and the
// matrix, "\nbase width = " and "\nvergence angle = " with their doubles,
// each on its own line; binary the nine doubles and the two doubles.
class eim_Camera : public ebs_Class< eim_Camera, eim_ID_CAMERA >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& eim_Camera::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    eim_Camera();
    eim_Camera( const eim_Camera& ) = default;
    eim_Camera& operator=( const eim_Camera& ) = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // With f = widthA / ( 2 tan( angleA / 2 ) ), angleA in radians, the
    // matrix becomes [ f, 0, -widthA / 2 ; 0, -f, -heightA / 2 ; 0, 0, -1 ].
    // An angle of 0 raises ert_RangeError and changes nothing.
    void computeProjectionMatrix( double widthA, double heightA, double angleA );

    // Matrices, base widths and vergence angles equal by the tolerant double
    // rule (the object equality compares classes only).
    bool equalContent( const eim_Camera& cameraA ) const;

    ets_Double3DMat projectionMatrixE;
    double baseWidthE = 0.08;
    double vergenceAngleE = 0.0;
};

// What travels with an image through the pipeline: where it came from,
// which region matters, how it was taken, how much to trust it and which
// preprocessing it went through. The acquisition time is the time of
// construction.
//
// Stored as the class header, then
// - text, one member per line with its label: "version = " 2.00,
//   "acquisition time = ", "image tag =        " (the tag to the end of the
//   line), "id =               ", "sequence number =  ", "sequence counter = ",
//   "image number =     ", "bounding box:\n" and the rectangle's fields,
//   "bounding polygon =\n", "camera param:\n" and "principal matrix:\n" each
//   with an object, "confidence =  ", "background suppression =  ",
//   "histogram equalization =  ";
// - binary: the version, the tag with its NUL, the time, the four int32,
//   the rectangle, the polygon's count and points, the camera and the
//   matrix as objects, the confidence and the two flags.
class eim_ImageInfo : public ebs_Class< eim_ImageInfo, eim_ID_IMAGE_INFO >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& eim_ImageInfo::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;

    eim_ImageInfo();
    eim_ImageInfo( const eim_ImageInfo& ) = default;
    eim_ImageInfo& operator=( const eim_ImageInfo& ) = default;

    // False for other classes; then every member in turn, the time exactly,
    // the real values by the tolerant rules.
    EBS_DECLARE_EQUALITY( eim_ImageInfo )
    // Text: a tag holding a line feed or a carriage return has no text form
    // and raises ert_Error. Binary: a tag holding a NUL raises.
    esm_OutStream& write( esm_OutStream& outA ) const override;
    // Members read before a failure keep their new values.
    esm_InStream& read( esm_InStream& inA ) override;
    // The tag becomes empty and the polygon loses its points.
    void free() override;

    // The kind number of this record, 106.
    virtual int32 infoKind() const { return 106; }

    int32 idE = 0;
    int32 sequenceNumberE = -1;
    int32 sequenceCounterE = 0;
    int32 imageNumberE = 0;
    ets_FloatRect boundingBoxE;
    ets_FloatPolygon boundingPolygonE;
    eim_Camera cameraParamE;
    ebs_String imageTagE;
    ets_Float3DMat principalMatrixE;
    ebs_Time acquisitionTimeE;
    double confidenceE = 0.0;
    bool backgroundSuppressionE = false;
    bool histogramEqualizationE = false;
};

#endif
