#ifndef EBS_VALUE_TYPES_H
#define EBS_VALUE_TYPES_H

#include "Basic/Phase.h"
#include "Basic/Types.h"

class esm_InStream;
class esm_OutStream;
class ebs_AbsPhase;

// Small plain value types: element and pixel types of arrays and images,
// not objects. Their binary forms are written field by field.

// A complex number. Trivial on purpose: arrays of it are raw memory, so a
// default-constructed value is uninitialised.
class ebs_Complex
{
public:
    ebs_Complex() = default;
    constexpr ebs_Complex( float reA, float imA ) : reE( reA ), imE( imA ) {}
    // amplitude * cos( phase ) + i amplitude * sin( phase ), with the table
    // cosine and sine; the products in float.
    explicit ebs_Complex( const ebs_AbsPhase& absPhaseA );

    // The magnitude, computed in double.
    float abs() const;

    // Text "( re + iim )"; binary the two floats.
    esm_OutStream& write( esm_OutStream& outA ) const;
    // Text: "(", re, "+ i", im, ")" (parse error when a mark is missing);
    // binary two floats.
    esm_InStream& read( esm_InStream& inA );

    float reE;
    float imE;
};

// A complex number as amplitude and phase.
class ebs_AbsPhase
{
public:
    constexpr ebs_AbsPhase() = default;
    constexpr ebs_AbsPhase( float amplitudeA, ebs_Phase phaseA ) : amplitudeE( amplitudeA ), phaseE( phaseA ) {}

    // Text: the amplitude, " exp( ", the phase's text form and "i ) ";
    // binary: float, then int16.
    esm_OutStream& write( esm_OutStream& outA ) const;
    // Text: amplitude, "exp( ", phase, "i )" (parse error when a mark is
    // missing); binary: float, then int16.
    esm_InStream& read( esm_InStream& inA );

    float amplitudeE = 0;
    ebs_Phase phaseE;
};

// Three colour channels, in the order r, g, b.
class ebs_RGBByte
{
public:
    constexpr ebs_RGBByte() = default;
    constexpr ebs_RGBByte( uint8 rA, uint8 gA, uint8 bA ) : rE( rA ), gE( gA ), bE( bA ) {}

    // The channels as floats, in the order r, g, b.
    void toFloat( float* rgbA ) const;

    // Text "[r = 1, g = 2, b = 3]"; binary the bytes r, g, b.
    esm_OutStream& write( esm_OutStream& outA ) const;
    // Text: each channel read as an int16 whose low byte is kept; binary three
    // bytes.
    esm_InStream& read( esm_InStream& inA );

    bool operator==( const ebs_RGBByte& rgbA ) const { return rE == rgbA.rE && gE == rgbA.gE && bE == rgbA.bE; }
    bool operator!=( const ebs_RGBByte& rgbA ) const { return !operator==( rgbA ); }

    uint8 rE = 0;
    uint8 gE = 0;
    uint8 bE = 0;
};

// A 32-bit flag word.
class ebs_BitField
{
public:
    constexpr ebs_BitField() = default;
    constexpr ebs_BitField( uint32 wordA ) : wordE( wordA ) {}

    uint32 word() const { return wordE; }
    // ORs the mask in when onA is true, else clears the mask's bits.
    void set( uint32 maskA, bool onA ) { wordE = onA ? ( wordE | maskA ) : ( wordE & ~maskA ); }

    // Text "0X%X"; binary 4 bytes.
    esm_OutStream& write( esm_OutStream& outA ) const;
    // The stream's uint32 reader.
    esm_InStream& read( esm_InStream& inA );

    bool operator==( const ebs_BitField& fieldA ) const { return wordE == fieldA.wordE; }
    bool operator!=( const ebs_BitField& fieldA ) const { return wordE != fieldA.wordE; }

private:
    uint32 wordE = 0;
};

#endif
