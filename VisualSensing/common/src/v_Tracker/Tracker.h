#ifndef VTR_TRACKER_H
#define VTR_TRACKER_H

#include "Basic/ObjectRef.h"
#include "Tensor/Rect.h"
#include "v_Detector/Detector.h"
#include "v_Detector/Record.h"
#include "v_Detector/Tracker.h"
#include "v_Tracker/Fields.h"
#include "v_Tracker/Range.h"

// What the multi-face and the single-face tracker share: the settings they
// hand their detector with the setters that store them, the checked
// smoothness and quality, quality, smoothness and frame rate. Derived names
// the signatures of its refusals (smoothnessSignature, qualitySignature,
// processSignature).
template< class Derived, auto IdA >
class vtr_ScanTracker : public vde_Kind< Derived, IdA, vde_Tracker >
{
public:
    bool setRegion( const ets_IntRect& regionA ) override
    {
        regionE = regionA;
        return true;
    }
    // The scale range.
    bool setDistanceRange( float minA, float maxA ) override
    {
        scaleRangeE = vtr_Range( minA, maxA );
        return true;
    }
    // [start, start + width].
    bool setRollRange( float startA, float widthA ) override
    {
        rollRangeE = vtr_Range( startA, startA + widthA );
        return true;
    }
    bool setPanRange( float startA, float widthA ) override
    {
        panRangeE = vtr_Range( startA, startA + widthA );
        return true;
    }
    bool setTiltRange( float startA, float widthA ) override
    {
        tiltRangeE = vtr_Range( startA, startA + widthA );
        return true;
    }
    bool setSensitivity( float sensitivityA ) override
    {
        detectorSensitivityE = sensitivityA;
        return true;
    }
    bool setConfThresh( float threshA ) override
    {
        confThreshE = threshA;
        return true;
    }
    float confThresh() const { return confThreshE; }

    ets_IntRect regionE;
    vtr_Range scaleRangeE;
    vtr_Range rollRangeE;
    vtr_Range panRangeE;
    vtr_Range tiltRangeE;
    float detectorSensitivityE = 0;
    float detectorSensitivityOffsetE = 0;
    float qualityE = 1.0f;
    float smoothnessE = 0;
    float frameRateE = 30.0f;

protected:
    vtr_ScanTracker() = default;
    vtr_ScanTracker( const vtr_ScanTracker& ) = default;
    ~vtr_ScanTracker() override = default;

    // These settings, quality, smoothness and frame rate.
    void assignSettings( const vtr_ScanTracker& trackerA )
    {
        regionE = trackerA.regionE;
        scaleRangeE = trackerA.scaleRangeE;
        rollRangeE = trackerA.rollRangeE;
        panRangeE = trackerA.panRangeE;
        tiltRangeE = trackerA.tiltRangeE;
        detectorSensitivityE = trackerA.detectorSensitivityE;
        detectorSensitivityOffsetE = trackerA.detectorSensitivityOffsetE;
        qualityE = trackerA.qualityE;
        smoothnessE = trackerA.smoothnessE;
        frameRateE = trackerA.frameRateE;
    }
    // The stored fields of these settings from the scale range to the frame
    // rate, in that order; text labels padded to widthA columns, those of
    // the sensitivity and its offset to 30.
    void writeSettings( esm_OutStream& outA, int32 widthA ) const
    {
        const auto objectL = [ & ]( const char* labelA, const ebs_Object& objectA ) {
            vtr_writeLabel( outA, labelA, widthA );
            outA << objectA;
            vtr_endField( outA );
        };
        const auto floatL = [ & ]( const char* labelA, int32 labelWidthA, float valueA ) {
            vtr_writeLabel( outA, labelA, labelWidthA );
            outA.write( valueA );
            vtr_endField( outA );
        };
        objectL( "scale range = ", scaleRangeE );
        objectL( "roll range = ", rollRangeE );
        objectL( "pan range = ", panRangeE );
        objectL( "tilt range = ", tiltRangeE );
        floatL( "detector sensitivity = ", 30, detectorSensitivityE );
        floatL( "detector sensitivity offset = ", 30, detectorSensitivityOffsetE );
        floatL( "quality = ", widthA, qualityE );
        floatL( "smoothness = ", widthA, smoothnessE );
        floatL( "frame rate = ", widthA, frameRateE );
    }
    void readSettings( esm_InStream& inA )
    {
        vtr_expectLabel( inA, "scale range =" );
        inA >> scaleRangeE;
        vtr_expectLabel( inA, "roll range =" );
        inA >> rollRangeE;
        vtr_expectLabel( inA, "pan range =" );
        inA >> panRangeE;
        vtr_expectLabel( inA, "tilt range =" );
        inA >> tiltRangeE;
        vtr_expectLabel( inA, "detector sensitivity =" );
        inA.read( detectorSensitivityE );
        vtr_expectLabel( inA, "detector sensitivity offset =" );
        inA.read( detectorSensitivityOffsetE );
        vtr_expectLabel( inA, "quality =" );
        inA.read( qualityE );
        vtr_expectLabel( inA, "smoothness =" );
        inA.read( smoothnessE );
        vtr_expectLabel( inA, "frame rate =" );
        inA.read( frameRateE );
    }
    // The smoothness or quality to store, or ert_Error "...:\n<what> out of
    // range (allowed range is 0.0 ... 1.0)" outside [0, 1].
    static float checkedUnit( float valueA, const char* whatA, const char* signatureA )
    {
        if( !( valueA >= 0 && valueA <= 1 ) )
            throw ert_Error( "%s:\n%s out of range (allowed range is 0.0 ... 1.0)", signatureA, whatA );
        return valueA;
    }
    // Roll, pan and tilt windows as (min, max - min), then the sensitivity
    // with its offset.
    void handWindows( vde_Detector& detectorA ) const
    {
        detectorA.setRollRange( rollRangeE.minE, rollRangeE.maxE - rollRangeE.minE );
        detectorA.setPanRange( panRangeE.minE, panRangeE.maxE - panRangeE.minE );
        detectorA.setTiltRange( tiltRangeE.minE, tiltRangeE.maxE - tiltRangeE.minE );
        detectorA.setSensitivity( detectorSensitivityE + detectorSensitivityOffsetE );
    }
    // The detector of the reference (null when none); another class raises
    // "...:\nwrong detector (%s) attached" with Derived's process signature.
    static vde_Detector* detectorOf( const ebs_ObjectRef& refA )
    {
        ebs_Object* objectL = refA.objectPtr();
        if( objectL == nullptr ) return nullptr;
        vde_Detector* detectorL = ebs_cast< vde_Detector >( objectL );
        if( detectorL == nullptr )
            throw ert_Error( "%s:\nwrong detector (%s) attached", Derived::processSignature, objectL->classId().name() );
        return detectorL;
    }

    float confThreshE = 0;
};

#endif
