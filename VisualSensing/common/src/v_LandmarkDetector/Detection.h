#ifndef VTP_DETECTION_H
#define VTP_DETECTION_H

#include "Basic/Object.h"
#include "Basic/TypedArr.h"
#include "Tensor/FloatMat.h"
#include "v_LandmarkDetector/ClassRegistry.h"

// The candidates a landmark detector found for the nodes of interest: row i
// of det arr belongs to node id id arr[ i ] and holds five floats per
// candidate (its x and y and the entries xx, xy and yy of its 2 x 2
// information matrix), with the counts of candidates and of rows that hold
// any. The caller sizes both arrays, one row per id, before adding.
//
// Stored form (class header, version 1.00):
// - text: "{" and a line break, then indented "id arr =     " and
//   "det arr =    " with the arrays as whole objects, "detections = " and
//   "positions =  " with the int32 counts, each line ending in a line
//   break, then "}" and a line break; a reader takes the four fields in any
//   order, each label followed by "=", until "}" (any other label raises
//   "'}' expected");
// - binary: id arr and det arr as whole objects, then the two int32 counts.
class vtp_Detection : public ebs_Class< vtp_Detection, vtp_ID_DETECTION >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vtp_Detection::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vtp_Detection() = default;
    vtp_Detection( const vtp_Detection& ) = default;
    // Copies the four fields.
    vtp_Detection& operator=( const vtp_Detection& ) = default;
    ~vtp_Detection() override = default;

    // A detection (or a class derived from it) with the same ids, rows
    // tolerantly equal and the same counts.
    EBS_DECLARE_EQUALITY( vtp_Detection )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // Appends one candidate to row indexA: detections grows by 1, positions
    // by 1 when the row was empty. A row outside det arr, or counts (as read
    // from data) that cannot grow, raise ert_RangeError and change nothing.
    void add( int32 indexA, float xA, float yA, float xxA, float xyA, float yyA );

    ebs_IntArr idArrE;
    ets_FloatVecArr detArrE;
    int32 detectionsE = 0;
    int32 positionsE = 0;
};

#endif
