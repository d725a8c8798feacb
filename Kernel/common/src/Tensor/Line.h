#ifndef ETS_LINE_H
#define ETS_LINE_H

#include "Basic/ClassId.h"
#include "Tensor/Points.h"

// A 2D line start + t direction, in double: a value type without class
// header or version. Text "start = " start, a line feed, "direction = "
// direction, a line feed; binary the four doubles.
class ets_Line
{
public:
    ets_Line() = default;
    ets_Line( const ets_Double2DVec& startA, const ets_Double2DVec& directionA ) : startE( startA ), directionE( directionA ) {}
    ets_Line( const ets_Line& ) = default;
    ets_Line& operator=( const ets_Line& ) = default;
    virtual ~ets_Line() = default;

    virtual const ebs_ClassId& classId() const;
    virtual esm_OutStream& write( esm_OutStream& outA ) const;
    virtual esm_InStream& read( esm_InStream& inA );

    ets_Line& set( const ets_Double2DVec& startA, const ets_Double2DVec& directionA );

    // The t for which start + t direction lies on the other line, in double.
    // When |direction . normal of the other| is below parallelLimit the lines
    // count as parallel and the result is parallelResult.
    double intersect( const ets_Line& otherA ) const;

    // Cross products of the directions below this count as parallel
    // (the double with bits 0x37F0000010000010).
    static constexpr double parallelLimit = 2.938736052218037e-39;
    // The result for parallel lines: the largest float.
    static constexpr double parallelResult = 3.4028234663852886e+38;

    ets_Double2DVec startE;
    ets_Double2DVec directionE;
};

esm_OutStream& operator<<( esm_OutStream& outA, const ets_Line& lineA );
esm_InStream& operator>>( esm_InStream& inA, ets_Line& lineA );

#endif
