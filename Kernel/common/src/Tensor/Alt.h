#ifndef ETS_ALT_H
#define ETS_ALT_H

#include "Basic/String.h"
#include "Tensor/ClassRegistry.h"
#include "Tensor/SmallMat.h"

// The kinds of affine fit, stored as int32 and written by name.
enum ets_AltType : int32
{
    ets_IDENTITY = 1,
    ets_TRANS = 2,
    ets_TRANS_SCALE = 3,
    ets_RIGID = 4,
    ets_LINEAR = 5,
    ets_TRANS_SCALE_XYZ = 6,
    ets_RIGID_MIRROR = 7,
    ets_RIGID_L2 = 8,
    ets_RIGID_MIRROR_L2 = 9,
};

// The kind whose name equals the string exactly; others raise "invalid string".
ets_AltType ets_altType( ebs_String stringA );
// The name of a kind; values outside 1..9 raise "invalid type number".
ebs_String ets_string( ets_AltType altTypeA );
// The name as plain characters, in every mode.
esm_OutStream& operator<<( esm_OutStream& outA, ets_AltType altTypeA );
// One word, converted by ets_altType.
esm_InStream& operator>>( esm_InStream& inA, ets_AltType& altTypeA );

// The 2D affine map out = mat in + vec. Starts as the zero map. Stored as the
// class header (no version), then text "mat = " and the matrix object, a line
// feed, "vec = " and the vector, a line feed; binary the matrix object and
// the vector's raw coordinates.
class ets_Float2DAlt : public ebs_Class< ets_Float2DAlt, ets_ID_FLOAT_2D_ALT, ets_VectorMap2D >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_Float2DAlt::operator=( const ebs_Object& objectA ):";

    ets_Float2DAlt() = default;
    ets_Float2DAlt( const ets_Float2DAlt& ) = default;
    // Note the order: the vector first.
    ets_Float2DAlt( const ets_Float2DVec& vecA, const ets_Float2DMat& matA );
    ets_Float2DAlt& operator=( const ets_Float2DAlt& altA );

    // Copies a 2D affine map; a 3D affine map gives its upper-left 2x2 block
    // and (x, y); anything else raises "cannot convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    ets_VectorMap2D& operator=( const ets_VectorMap2D& mapA ) override;
    // Equal class ids, tolerantly equal vectors and exactly equal matrices.
    EBS_DECLARE_EQUALITY( ets_Float2DAlt )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    using ets_VectorMap2D::map;
    ets_Float2DVec map( const ets_Float2DVec& inVecA ) const override;
    const ets_VectorMap2D& map( const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA ) const override;

    // mat = identity, vec = (0, 0).
    ets_Float2DAlt& setIdentity();
    // In place: the matrix inverted (zero when singular), vec = -(mat' vec).
    ets_Float2DAlt& invert();
    // The map that applies altA first and then this one: mat = this mat *
    // altA's mat, vec = this mat * altA's vec + this vec.
    ets_Float2DAlt operator*( const ets_Float2DAlt& altA ) const;

    ets_Float2DMat matE;
    ets_Float2DVec vecE;
};

// The 3D affine map out = mat in + vec. Starts as the zero map. Stored like
// the 2D map; the text reader also takes "center = " c " scale = " s, the
// uniform scaling by s about c.
class ets_Float3DAlt : public ebs_Class< ets_Float3DAlt, ets_ID_FLOAT_3D_ALT, ets_VectorMap3D >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_Float3DAlt::operator=( const ebs_Object& objectA ):";

    ets_Float3DAlt() = default;
    ets_Float3DAlt( const ets_Float3DAlt& ) = default;
    // The full embedding (set).
    explicit ets_Float3DAlt( const ets_Float2DAlt& altA );
    ets_Float3DAlt& operator=( const ets_Float3DAlt& altA );
    // Copies only the upper-left part: xx, xy, yx, yy and vec x, y; the other
    // elements keep their values.
    ets_Float3DAlt& operator=( const ets_Float2DAlt& altA );
    // The full embedding: mat [[xx, xy, 0], [yx, yy, 0], [0, 0, 1]], vec (x, y, 0).
    ets_Float3DAlt& set( const ets_Float2DAlt& altA );

    // Copies a 3D affine map; a 2D affine map is embedded fully (set);
    // anything else raises "cannot convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // Equal class ids, tolerantly equal vectors and matrices.
    EBS_DECLARE_EQUALITY( ets_Float3DAlt )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    using ets_VectorMap3D::map;
    ets_Float3DVec map( const ets_Float3DVec& inVecA ) const override;
    const ets_VectorMap3D& map( const ets_Float3DVec& inVecA, ets_Float3DVec& outVecA ) const override;

    // mat = identity, vec = (0, 0, 0).
    ets_Float3DAlt& setIdentity();

    ets_Float3DMat matE;
    ets_Float3DVec vecE;
};

#endif
