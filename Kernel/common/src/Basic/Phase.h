#ifndef EBS_PHASE_H
#define EBS_PHASE_H

#include "Basic/Types.h"

class esm_InStream;
class esm_OutStream;
class ebs_Complex;

// Fills the sine, cosine and arctangent tables behind ebs_Phase now. They
// are also filled on first use, so a phase is right before the kernel
// initialisation (which calls this) too; every call after the first returns
// at once.
void ebs_initPhaseTables();

// A 16-bit fixed-point angle in units of pi/32768: 16384 is a quarter turn,
// -32768 is a half turn, and the full int16 range is one turn, so arithmetic
// wraps modulo 65536. Sine, cosine and arctangent come from tables
// built once from the maths library (ebs_initPhaseTables).
class ebs_Phase
{
public:
    constexpr ebs_Phase() = default;
    constexpr explicit ebs_Phase( int16 valueA ) : valueE( valueA ) {}
    // The angle of re + i im (atan2( re, im )).
    explicit ebs_Phase( const ebs_Complex& complexA );

    // An angle given in units of pi, rounded to the nearest step and
    // wrapped into one turn; NaN and infinities give 0.
    static ebs_Phase fromPi( float piUnitsA );

    int16 value() const { return valueE; }

    // Table sine and cosine, corrected linearly from the cell centre.
    float sin() const;
    float cos() const;

    // Sets the phase to the angle of the vector ( xA, yA ), that is of the
    // complex number xA + i yA, by the arctangent table. ( 0, 0 ) gives 0;
    // so does a NaN in either coordinate.
    ebs_Phase& atan2( float xA, float yA );

    // Text: the phase in units of pi and "PI "; binary: the int16.
    esm_OutStream& write( esm_OutStream& outA ) const;
    // Text: a number, then "PI" (parse error when missing); binary: an int16.
    esm_InStream& read( esm_InStream& inA );

    bool operator==( const ebs_Phase& phaseA ) const { return valueE == phaseA.valueE; }
    bool operator!=( const ebs_Phase& phaseA ) const { return valueE != phaseA.valueE; }

    ebs_Phase operator-() const { return ebs_Phase( wrap( 0u - unsignedOf( *this ) ) ); }
    ebs_Phase operator+( ebs_Phase phaseA ) const { return ebs_Phase( wrap( unsignedOf( *this ) + unsignedOf( phaseA ) ) ); }
    ebs_Phase operator-( ebs_Phase phaseA ) const { return ebs_Phase( wrap( unsignedOf( *this ) - unsignedOf( phaseA ) ) ); }
    ebs_Phase& operator+=( ebs_Phase phaseA ) { return *this = *this + phaseA; }
    ebs_Phase& operator-=( ebs_Phase phaseA ) { return *this = *this - phaseA; }

private:
    // Modulo 65536 in unsigned arithmetic, so nothing overflows.
    static constexpr uint32 unsignedOf( ebs_Phase phaseA ) { return uint16( phaseA.valueE ); }
    static constexpr int16 wrap( uint32 valueA ) { return int16( uint16( valueA ) ); }

    int16 valueE = 0;
};

#endif
