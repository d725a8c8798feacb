/*
 * Fallbacks for the optional part of vde_Tracker: a setter that a concrete tracker does not
 * override drops its arguments and answers false, and the shared data hooks do nothing. reset and
 * process have no fallback, so a concrete tracker must supply both.
 */
#include "v_Detector/Tracker.h"

bool vde_Tracker::setRegion( const ets_IntRect& )
{
    return false;
}

bool vde_Tracker::setDistanceRange( float, float )
{
    return false;
}

bool vde_Tracker::setRollRange( float, float )
{
    return false;
}

bool vde_Tracker::setPanRange( float, float )
{
    return false;
}

bool vde_Tracker::setTiltRange( float, float )
{
    return false;
}

bool vde_Tracker::setSensitivity( float )
{
    return false;
}

bool vde_Tracker::setConfThresh( float )
{
    return false;
}

bool vde_Tracker::setHwResult( const float* )
{
    return false;
}

bool vde_Tracker::setSmoothness( float )
{
    return false;
}

bool vde_Tracker::setQuality( float )
{
    return false;
}

void vde_Tracker::attachSharedData( const ebs_Object& )
{
}

void vde_Tracker::detachSharedData( const ebs_Object& )
{
}
