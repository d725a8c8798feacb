#ifndef VDE_POSE_H
#define VDE_POSE_H

#include "Basic/Types.h"
#include "Tensor/Points.h"
#include "Tensor/SmallMat.h"

// The angle conventions of a pose, carried as (tilt, pan, roll) in degrees
// in the x, y and z of a 3D point. With Rx, Ry and Rz the rotations about
// the axes (row-major matrices acting on column vectors):
// 0: M = Rz(roll) Ry(-pan) Rx(-tilt);
// 1: M = Rz(roll) Rx(-tilt) Ry(-pan), the one the trackers, the detector,
//    the modules and the public interface use.
enum vde_EulerConvention : int32
{
    vde_EULER_ROLL_PAN_TILT = 0,
    vde_EULER_ROLL_TILT_PAN = 1,
};

// The rotation matrix of a pose, computed in double and stored in float. A
// tilt whose cosine is below 1e-4 (a signed test) is scaled by 0.9999, a pan
// whose cosine is within 1e-4 of 0 by 0.9999 (1.0001 where the cosine is
// negative), so that right angles decompose again without reaching a
// degenerate case. Another convention raises ert_Error.
ets_Float3DMat vde_poseMat( const ets_Float3DVec& poseVecA, vde_EulerConvention conventionA );

// The pose of a rotation matrix, computed in double: the middle angle of
// the convention (pan in 0, tilt in 1) within [-90, 90], the other two
// within [-180, 180]. Where a cosine vanishes (elements below 1e-10) that
// angle becomes +-90 degrees by the signs of the matrix; where that locks
// the decomposition (the middle angle) the innermost angle (tilt in 0, pan
// in 1) is 0 and the roll takes their combination, so that vde_poseMat of
// the result gives the matrix back. Another convention raises ert_Error.
ets_Float3DVec vde_poseVec( const ets_Float3DMat& poseMatA, vde_EulerConvention conventionA );

#endif
