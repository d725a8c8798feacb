#ifndef ETS_RECT_H
#define ETS_RECT_H

#include "Basic/Object.h"
#include "Tensor/ClassRegistry.h"
#include "Tensor/Points.h"

class ets_FloatRect;

// Half-open rectangles: a point is inside when it is at least vecMin and
// below vecMax on both axes. Nothing checks that vecMin <= vecMax. Stored
// as the class header (no version), then text "vecMin = " vecMin
// " vecMax = " vecMax " "; binary the two corners' raw coordinates.

class ets_IntRect : public ebs_Class< ets_IntRect, ets_ID_INT_RECT >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_IntRect::operator=( const ebs_Object& objectA ) :";

    ets_IntRect() = default;
    ets_IntRect( int32 minXA, int32 minYA, int32 maxXA, int32 maxYA ) : vecMinE( minXA, minYA ), vecMaxE( maxXA, maxYA ) {}
    ets_IntRect( const ets_Int2DVec& vecMinA, const ets_Int2DVec& vecMaxA ) : vecMinE( vecMinA ), vecMaxE( vecMaxA ) {}
    ets_IntRect( const ets_IntRect& ) = default;
    ets_IntRect& operator=( const ets_IntRect& ) = default;
    // Each coordinate truncated toward zero (saturated at the int32 limits).
    explicit ets_IntRect( const ets_FloatRect& rectA );

    // Copies an integer rectangle; converts a float one by truncation;
    // anything else raises "cannot convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // Stores the values unchanged.
    ets_IntRect& set( int32 minXA, int32 minYA, int32 maxXA, int32 maxYA );
    ets_IntRect& set( const ets_Int2DVec& vecMinA, const ets_Int2DVec& vecMaxA );
    // vecMax - vecMin on each axis (negative when the corners are reversed;
    // the difference wraps like every int32 sum).
    int32 width() const { return int32( uint32( vecMaxE.xE ) - uint32( vecMinE.xE ) ); }
    int32 height() const { return int32( uint32( vecMaxE.yE ) - uint32( vecMinE.yE ) ); }
    // Zero width or zero height (a rectangle with max below min is not empty).
    bool isEmpty() const { return vecMinE.xE == vecMaxE.xE || vecMinE.yE == vecMaxE.yE; }
    bool contains( int32 xA, int32 yA ) const
    {
        return vecMinE.xE <= xA && xA < vecMaxE.xE && vecMinE.yE <= yA && yA < vecMaxE.yE;
    }
    // The overlap of a and b; disjoint rectangles give zero width or height
    // at the larger minimum, never a negative size.
    ets_IntRect& intersection( const ets_IntRect& aA, const ets_IntRect& bA );
    // The smallest rectangle holding both corners of a and b.
    ets_IntRect& unite( const ets_IntRect& aA, const ets_IntRect& bA );

    ets_Int2DVec vecMinE;
    ets_Int2DVec vecMaxE;
};

class ets_FloatRect : public ebs_Class< ets_FloatRect, ets_ID_FLOAT_RECT >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_FloatRect::operator=( const ebs_Object& objectA ) :";

    ets_FloatRect() = default;
    ets_FloatRect( float minXA, float minYA, float maxXA, float maxYA ) : vecMinE( minXA, minYA ), vecMaxE( maxXA, maxYA ) {}
    // centre -+ (w / 2, h / 2), computed in double.
    ets_FloatRect( const ets_Float2DVec& centerA, float widthA, float heightA );
    ets_FloatRect( const ets_FloatRect& ) = default;
    ets_FloatRect& operator=( const ets_FloatRect& ) = default;

    // Copies a float rectangle; converts an integer one; takes the rectangle
    // of an ets_FloatRectObj; anything else raises "cannot convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // The stored fields without the class header (shared with the wrapper).
    esm_OutStream& writeFields( esm_OutStream& outA ) const;
    esm_InStream& readFields( esm_InStream& inA );

    // Both corners by the tolerant float rule.
    bool sameElements( const ets_FloatRect& rectA ) const { return vecMinE == rectA.vecMinE && vecMaxE == rectA.vecMaxE; }

    ets_Float2DVec vecMinE;
    ets_Float2DVec vecMaxE;
};

// A float rectangle as an object of its own: its class header, then the
// rectangle as a complete object.
class ets_FloatRectObj : public ebs_Class< ets_FloatRectObj, ets_ID_FLOAT_RECT_OBJ >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_FloatRectObj::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    ets_FloatRectObj() = default;
    explicit ets_FloatRectObj( const ets_FloatRect& rectA ) : rectE( rectA ) {}
    ets_FloatRectObj( const ets_FloatRectObj& ) = default;
    ets_FloatRectObj& operator=( const ets_FloatRectObj& ) = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    ets_FloatRect rectE;
};

#endif
