/*
 * Keeps the vector library's classes in one table, from which the class numbers, the descriptors
 * and the create function are all made, so that they cannot drift apart. Each row gives the
 * number, the id constant, the class name, the name of its base and the type to create, with
 * ebs_NotCreatable where no object can be made from the id. The id constants are also template
 * arguments of the classes themselves, as in ets_Float2DAlt, so a row's id and base must agree
 * with the class declaration. Callers run ets_init before they rely on the registered classes.
 */
#ifndef ETS_CLASS_REGISTRY_H
#define ETS_CLASS_REGISTRY_H

#include "Basic/ClassRegistry.h"

// The vector library's classes (branch 0, library 1; ids 4096 + number).
// Rows whose names have no class in this library only keep their ids; the
// value types (points, lines, the double matrix) take their descriptors from
// their rows although they are not objects.
#define ETS_CLASSES( X ) \
    X(  0, ets_ID_NO_CLASS, "ets_NoClass", "ets_NoClass", ebs_NotCreatable ) \
    X(  1, ets_ID_ABS_PHASE_VEC, "ets_AbsPhaseVec", "ebs_AbsPhaseArr", ets_AbsPhaseVec ) \
    X(  2, ets_ID_REMOVED, "removed", "ets_NoClass", ebs_NotCreatable ) \
    X(  3, ets_ID_COMPLEX_MAT, "ets_ComplexMat", "ets_NoClass", ebs_NotCreatable ) \
    X(  4, ets_ID_COMPLEX_VEC, "ets_ComplexVec", "ebs_ComplexArr", ets_ComplexVec ) \
    X(  5, ets_ID_DOUBLE_2D_MAT, "ets_Double2DMat", "ets_NoClass", ebs_NotCreatable ) \
    X(  6, ets_ID_DOUBLE_2D_VEC, "ets_Double2DVec", "ets_NoClass", ebs_NotCreatable ) \
    X(  7, ets_ID_DOUBLE_3D_MAT, "ets_Double3DMat", "ets_NoClass", ebs_NotCreatable ) \
    X(  8, ets_ID_DOUBLE_3D_VEC, "ets_Double3DVec", "ets_NoClass", ebs_NotCreatable ) \
    X(  9, ets_ID_DOUBLE_VEC, "ets_DoubleVec", "ebs_DoubleArr", ets_DoubleVec ) \
    X( 10, ets_ID_FLOAT_2D_MAT, "ets_Float2DMat", "ets_VectorMap2D", ets_Float2DMat ) \
    X( 11, ets_ID_FLOAT_2D_VEC, "ets_Float2DVec", "ets_NoClass", ebs_NotCreatable ) \
    X( 12, ets_ID_FLOAT_2D_VEC_ARR, "ets_Float2DVecArr", "ebs_Object", ets_Float2DVecArr ) \
    X( 13, ets_ID_FLOAT_3D_MAT, "ets_Float3DMat", "ets_VectorMap3D", ets_Float3DMat ) \
    X( 14, ets_ID_FLOAT_3D_MAT_ARR, "ets_Float3DMatArr", "ebs_Object", ets_Float3DMatArr ) \
    X( 15, ets_ID_FLOAT_3D_VEC, "ets_Float3DVec", "ets_NoClass", ebs_NotCreatable ) \
    X( 16, ets_ID_FLOAT_3D_VEC_ARR, "ets_Float3DVecArr", "ebs_Object", ets_Float3DVecArr ) \
    X( 17, ets_ID_FLOAT_MAT, "ets_FloatMat", "ets_FloatVecArr", ets_FloatMat ) \
    X( 18, ets_ID_FLOAT_POLYGON, "ets_FloatPolygon", "ets_Float2DVecArr", ebs_NotCreatable ) \
    X( 19, ets_ID_FLOAT_RECT, "ets_FloatRect", "ebs_Object", ets_FloatRect ) \
    X( 20, ets_ID_FLOAT_VEC, "ets_FloatVec", "ebs_FloatArr", ets_FloatVec ) \
    X( 21, ets_ID_INT_2D_VEC, "ets_Int2DVec", "ets_NoClass", ebs_NotCreatable ) \
    X( 22, ets_ID_INT_2D_VEC_ARR, "ets_Int2DVecArr", "ebs_Object", ets_Int2DVecArr ) \
    X( 23, ets_ID_INT_3D_VEC, "ets_Int3DVec", "ets_NoClass", ebs_NotCreatable ) \
    X( 24, ets_ID_INT_3D_VEC_ARR, "ets_Int3DVecArr", "ebs_Object", ets_Int3DVecArr ) \
    X( 25, ets_ID_INT_POLYGON, "ets_IntPolygon", "ets_Int2DVecArr", ebs_NotCreatable ) \
    X( 26, ets_ID_INT_RECT, "ets_IntRect", "ebs_Object", ets_IntRect ) \
    X( 27, ets_ID_FLOAT_ALT, "ets_FloatAlt", "ets_VectorMap", ets_FloatAlt ) \
    X( 28, ets_ID_LINE, "ets_Line", "ets_NoClass", ebs_NotCreatable ) \
    X( 29, ets_ID_FLOAT_VEC_ARR, "ets_FloatVecArr", "ets_VectorMap", ets_FloatVecArr ) \
    X( 30, ets_ID_FLOAT_RECT_OBJ, "ets_FloatRectObj", "ebs_Object", ets_FloatRectObj ) \
    X( 31, ets_ID_FLOAT_2D_ALT, "ets_Float2DAlt", "ets_VectorMap2D", ets_Float2DAlt ) \
    X( 32, ets_ID_FLOAT_3D_ALT, "ets_Float3DAlt", "ets_VectorMap3D", ets_Float3DAlt ) \
    X( 33, ets_ID_VECTOR_MAP_2D, "ets_VectorMap2D", "ebs_Object", ebs_NotCreatable ) \
    X( 34, ets_ID_VECTOR_MAP_3D, "ets_VectorMap3D", "ebs_Object", ebs_NotCreatable ) \
    X( 35, ets_ID_VECTOR_MAP, "ets_VectorMap", "ebs_Object", ebs_NotCreatable ) \
    X( 36, ets_ID_SPARSE_MAT, "ets_SparseMat", "ets_VectorMap", ets_SparseMat ) \
    X( 37, ets_ID_SPARSE_ALT, "ets_SparseAlt", "ets_VectorMap", ets_SparseAlt ) \
    X( 38, ets_ID_COMPACT_VEC, "ets_CompactVec", "ebs_Object", ets_CompactVec ) \
    X( 39, ets_ID_COMPACT_MAT, "ets_CompactMat", "ets_VectorMap", ets_CompactMat ) \
    X( 40, ets_ID_COMPACT_ALT, "ets_CompactAlt", "ets_VectorMap", ets_CompactAlt ) \
    X( 41, ets_ID_SCALAR_RELATION, "ets_ScalarRelation", "ebs_Object", ebs_NotCreatable ) \
    X( 42, ets_ID_NORMALIZER, "ets_Normalizer", "ets_VectorMap", ets_Normalizer ) \
    X( 43, ets_ID_VECTOR_MAP_ARR, "ets_VectorMapArr", "ets_VectorMap", ets_VectorMapArr ) \
    X( 44, ets_ID_VECTOR_MAP_2D_ARR, "ets_VectorMap2DArr", "ets_VectorMap2D", ets_VectorMap2DArr ) \
    X( 45, ets_ID_SCALAR_MAP, "ets_ScalarMap", "ebs_Object", ebs_NotCreatable ) \
    X( 46, ets_ID_VECTOR_RELATION, "ets_VectorRelation", "ebs_Object", ebs_NotCreatable ) \
    X( 47, ets_ID_DOUBLE_VEC_ARR, "ets_DoubleVecArr", "ebs_Object", ets_DoubleVecArr ) \
    X( 48, ets_ID_DOUBLE_MAT, "ets_DoubleMat", "ets_DoubleVecArr", ets_DoubleMat ) \
    X( 49, ets_ID_SCALAR_OPERATOR, "ets_ScalarOperator", "ebs_Object", ebs_NotCreatable ) \
    X( 50, ets_ID_FLAG_OPERATOR, "ets_FlagOperator", "ebs_Object", ebs_NotCreatable ) \
    X( 51, ets_ID_TRIANGLE_3D, "ets_Triangle3D", "ebs_Object", ets_Triangle3D )

// Declares what EBS_DEFINE_CLASS_TABLE defines in the source file, so the table, the enum name,
// ets_create and ets_CLASS_COUNT must be the same in both places. The arguments 0 and 1 are the
// branch and the library, which put the ids at 4096 and up: row 31, ets_Float2DAlt, has id 4127,
// and the last row, 51, has 4147. Numbers run from 0 without gaps, and a row that is no longer
// used stays in place, as row 2 does, because dropping it and renumbering would change the id of
// each later class. A new class therefore goes at the end, with number 52.
EBS_DECLARE_CLASS_TABLE( ETS_CLASSES, ets_ClassNumber, 0, 1, ets_create, ets_CLASS_COUNT );

// Vector library initialisation, once per process and safe to call from
// several threads at once: the kernel first, then library 1's registration.
void ets_init();

#endif
