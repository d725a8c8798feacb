#ifndef TESTS_VISUAL_CUE_VALUE_CUES_H
#define TESTS_VISUAL_CUE_VALUE_CUES_H

#include <initializer_list>
#include <vector>

#include "Basic/TypedArr.h"
#include "Tensor/Points.h"
#include "VisualCue/Cue.h"

// Cues of one value for the cue library's tests (not registered: held by
// pointer or by value, never cloned).

// A cue of one value: similarity the product of the values, displacement
// (value, -value) with the value as similarity.
class ValueCue : public evc_Cue
{
public:
    explicit ValueCue( float valueA = 0.0f ) : valueE( valueA ) {}
    float sim( const evc_Cue& cueA ) const override
    {
        return valueE * static_cast< const ValueCue& >( cueA ).valueE;
    }
    using evc_Cue::sim;
    float disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const override
    {
        const float otherL = static_cast< const ValueCue& >( cueA ).valueE;
        vecA = ets_Float2DVec( valueE - otherL, otherL - valueE );
        return valueE;
    }
    using evc_Cue::disp;
    ebs_ObjectPtr trafo( int32 precisionA ) const override
    {
        ebs_ObjectPtr trafoL;
        if( precisionA == 7 ) trafoL.adopt( new ebs_FloatArr );
        return trafoL;
    }
    float valueE;
};

class ValueCollection : public evc_CueCollection
{
public:
    ValueCollection( std::initializer_list< float > valuesA )
    {
        for( float valueL : valuesA ) cuesE.emplace_back( valueL );
    }
    ebs_Object& operator=( const ebs_Object& ) override { return *this; }
    int32 size() const override { return int32( cuesE.size() ); }
    const evc_Cue& cue( int32 indexA ) const override { return cuesE.at( size_t( indexA ) ); }
    std::vector< ValueCue > cuesE;
};

#endif
