#ifndef ETS_SYM_EIGEN_H
#define ETS_SYM_EIGEN_H

#include "Basic/TypedArr.h"
#include "Tensor/FloatMat.h"

// The eigen decomposition of symmetric matrices and the singular value
// decomposition built on it (the rigid fits decompose 3 x 3 cross
// covariances with it). Inputs and results are float, parts of the
// arithmetic double. Every loop is bounded: at most 30 n + 1 QR steps, at
// most min( n, 100 ) random starts and 100 refinement rounds per eigenvalue,
// at most 100 rounds of subspace iteration. Repeated calls with the same
// input give the same result: the random starts are seeded by the largest
// eigenvalue.

// A (m rows, n columns) = U diag( w ) V^T: w the n singular values in
// descending order, V (n x n) the right singular vectors as columns, U
// (m x n) the left singular vectors as columns. The eigen decomposition of
// A^T A with max( n - m, 0 ) eigenvalues forced to 0; column k of U is
// A v_k / w_k.
// Whatever the rank, V is orthonormal and so are the first min( m, n )
// columns of U: from the first value that vanishes numerically on (at most
// 1e-10, or a column A v_k / w_k whose squared length is off 1 by more than
// 0.5: the value is then rounding of the eigenvalue), the values are 0 and
// the columns are completed deterministically (for three rows the third is
// the cross product of the first two; otherwise v_k for square input, else
// a unit axis, made orthogonal to the columns before it). For square input
// the completion gives U the orientation of V (det U = det V), so U V^T is
// a rotation whenever the rank is below n; for full rank its determinant
// is the sign of det A. Input whose columns all hold keeps its result as
// computed. Columns beyond m (fewer rows than columns) are zero. Rows of
// unequal length raise ert_Error.
void est_svd( const ets_FloatMat& aA, ets_FloatMat& uA, ebs_FloatArr& wA, ets_FloatMat& vA );

// The eigenvalues of the symmetric n x n matrix aA in descending order in
// wA, and in row k of vA the unit eigenvector of wA[ k ]; aA is overwritten
// (it becomes tridiagonal). Eigenvalues below 0 are reported as 0; the last
// zeroCountA of them are set to 0 before the eigenvectors are computed;
// firstA drops that many of the largest, countA (-1: all the rest) limits
// the number of results. With firstA 0 and countA -1 every eigenvalue gets
// a vector and the vectors are orthonormal: those that inverse iteration
// cannot separate come from subspace iteration or, for eigenvalues below
// 1e-5 of the largest (the zero matrix among them), from random vectors
// orthogonal to all others, which keep their eigenvalue as it was
// estimated. Otherwise only the eigenvalues whose vectors inverse iteration
// finds are kept. A matrix that is not square raises ert_Error.
void est_symEigen( ets_FloatMat& aA, ebs_FloatArr& wA, ets_FloatMat& vA, int32 firstA, int32 countA, int32 zeroCountA );

#endif
