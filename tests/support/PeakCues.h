#ifndef TESTS_PEAK_CUES_H
#define TESTS_PEAK_CUES_H

#include <utility>
#include <vector>

#include "Basic/ValueObj.h"
#include "Tensor/Points.h"
#include "VisualCue/Cue.h"

// A synthetic cue image and node cues of known similarity, for the
// graph-image relators: the image's cue at (x, y) is the point itself, a
// node's cue peaks at a point of its own. None is a registered class: they
// are held by pointer, never cloned.

// The cue of the image at a point: the point.
class PointCue : public evc_Cue
{
public:
    float xE = 0.0f;
    float yE = 0.0f;
};

// A node's cue: similarity peak - d^2 at squared distance d^2 from its
// peak; the displacement is the peak minus the point.
class PeakCue : public evc_Cue
{
public:
    PeakCue( float xA, float yA, float peakA = 100.0f ) : xE( xA ), yE( yA ), peakE( peakA ) {}
    float sim( const evc_Cue& cueA ) const override
    {
        const PointCue& pL = static_cast< const PointCue& >( cueA );
        return peakE - ( pL.xE - xE ) * ( pL.xE - xE ) - ( pL.yE - yE ) * ( pL.yE - yE );
    }
    using evc_Cue::sim;
    float disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const override
    {
        const PointCue& pL = static_cast< const PointCue& >( cueA );
        vecA = ets_Float2DVec( xE - pL.xE, yE - pL.yE );
        return sim( cueA );
    }
    using evc_Cue::disp;
    // A transform only at precision 0.
    ebs_ObjectPtr trafo( int32 precisionA ) const override
    {
        ebs_ObjectPtr trafoL;
        if( precisionA == 0 ) trafoL.adopt( new ebs_IntObj( 77 ) );
        return trafoL;
    }
    float xE, yE, peakE;
};

class PeakCollection : public evc_CueCollection
{
public:
    explicit PeakCollection( std::vector< PeakCue > cuesA ) : cuesE( std::move( cuesA ) ) {}
    ebs_Object& operator=( const ebs_Object& ) override { return *this; }
    int32 size() const override { return int32( cuesE.size() ); }
    const evc_Cue& cue( int32 indexA ) const override { return cuesE.at( size_t( indexA ) ); }
    std::vector< PeakCue > cuesE;
};

// Answers the point at any position, counting and logging the requests.
class PointImage : public evc_CueImage
{
public:
    int32 width() const override { return 64; }
    int32 height() const override { return 48; }
    const evc_Cue& cue( float xA, float yA ) const override
    {
        ++queriesE;
        askedE.emplace_back( xA, yA );
        cueE.xE = xA;
        cueE.yE = yA;
        return cueE;
    }
    int32 cacheVeto( const ebs_Object&, int32 ) const override { return vetoE; }

    int32 vetoE = 0;
    mutable int32 queriesE = 0;
    mutable std::vector< std::pair< float, float > > askedE;
    mutable PointCue cueE;
};

#endif
