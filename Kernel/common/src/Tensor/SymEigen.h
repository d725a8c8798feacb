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
// (m x n) the left singular vectors as columns; a column of U whose
// singular value is at most 1e-10 is zero. The eigen decomposition of A^T A
// with max( n - m, 0 ) eigenvalues forced to 0. Rows of unequal length
// raise ert_Error.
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
