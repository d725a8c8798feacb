#ifndef VDE_TRACKER_H
#define VDE_TRACKER_H

#include "Image/Image.h"
#include "Tensor/Rect.h"
#include "v_Detector/ClassRegistry.h"
#include "v_Detector/Record.h"
#include "v_Detector/TrackInfo.h"

// The interface through which the tracker module drives whatever tracker a
// model attached. Every setter answers whether the setting took effect: the
// base answers false (not supported). The operations come in this order.
class vde_Tracker : public vde_Kind< vde_Tracker, vde_ID_TRACKER >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vde_Tracker::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    ~vde_Tracker() override = default;
    // Copies nothing: the interface holds no state.
    vde_Tracker& operator=( const vde_Tracker& ) { return *this; }

    // Forgets every track.
    virtual void reset() = 0;
    // Processes one frame and fills the list of current tracks; returns
    // their number. A negative time stamp (seconds) means no time is known.
    virtual int32 process( const eim_Image& imageA, double timeStampA, vde_TrackInfoArr& infoArrA ) const = 0;
    // The region to scan.
    virtual bool setRegion( const ets_IntRect& regionA );
    virtual bool setDistanceRange( float minA, float maxA );
    virtual bool setRollRange( float startA, float widthA );
    virtual bool setPanRange( float startA, float widthA );
    virtual bool setTiltRange( float startA, float widthA );
    virtual bool setSensitivity( float sensitivityA );
    virtual bool setConfThresh( float threshA );
    // The block of hardware face rectangles.
    virtual bool setHwResult( const float* blockA );
    virtual bool setSmoothness( float smoothnessA );
    virtual bool setQuality( float qualityA );
    // Shared objects for the tracker's parts; the base does nothing.
    virtual void attachSharedData( const ebs_Object& sharedA );
    virtual void detachSharedData( const ebs_Object& sharedA );

protected:
    vde_Tracker() = default;
    vde_Tracker( const vde_Tracker& ) = default;
};

#endif
