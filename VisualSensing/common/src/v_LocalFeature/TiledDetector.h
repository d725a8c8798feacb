#ifndef VLF_TILED_DETECTOR_H
#define VLF_TILED_DETECTOR_H

#include <cstdint>

#include "Basic/ObjectRef.h"
#include "Basic/TmplArr.h"
#include "Basic/TmplPtr.h"
#include "Basic/TypedArr.h"
#include "v_Detector/Detector.h"
#include "v_LocalFeature/ClassRegistry.h"
#include "v_LocalFeature/HitLogger.h"
#include "v_LocalFeature/WayPoint.h"

class vlf_Tracer;

// The most scale steps per octave the detector scans.
constexpr int32 vlf_MAX_SCALES_PER_OCTAVE = 256;

// The work one scan may take. process works out its plan first (the grid
// points of every reduced, turned image it would scan, before exclusions,
// and the size of each enlarged copy) and refuses a plan beyond these
// before it evaluates anything. The standard limits are 16 times the grid
// of a 640 x 480 frame at 4 x 4 tiles (161 x 121 points) and copies of 16
// times its pixels: no sound model comes near them, and with a network at
// about a microsecond per evaluation a scan still ends within a second.
// Each grid point costs one evaluation and at most one more to refine the
// cluster it joins.
struct vlf_ScanLimits
{
    int64 evaluations;
    int64 enlargedPixels;

    static constexpr vlf_ScanLimits standard() { return { int64( 16 ) * 161 * 121, int64( 16 ) * 640 * 480 }; }
    // Both multiplied by factorA >= 1, saturated at the int64 limit.
    constexpr vlf_ScanLimits scaled( int64 factorA ) const
    {
        return { times( evaluations, factorA ), times( enlargedPixels, factorA ) };
    }

private:
    static constexpr int64 times( int64 aA, int64 bA )
    {
        return aA > 0 && bA > 0 && aA > INT64_MAX / bA ? INT64_MAX : aA * bA;
    }
};

// The limits of every scan from now on (process-wide); returns the ones
// they replace. Limits below 1 raise ert_RangeError.
vlf_ScanLimits vlf_setScanLimits( const vlf_ScanLimits& limitsA );
vlf_ScanLimits vlf_scanLimits();

// The face detector: scans a pyramid of reduced copies of an image, each in
// up to four quarter turns, with a scan tracer on a regular grid; clusters
// the accepted grid points of each copy (the local logger), refines each
// cluster centre with the local tracer, clusters the refined hits of all
// copies again (the global logger) and reports every global cluster whose
// confidence passes the threshold. When nothing passes, the list holds one
// entry with activity -1 at the best-scoring position seen.
//
// Stored after the class header and version 1.03:
// - text: a "{" block of "min distance", "max distance", "quadrants",
//   "scales per octave", "tile size", "min image size", "scan tracer",
//   "local tracer", "sensitivity", "local logger", "global logger",
//   "log2 scale to distance", "stage base", "min stage", "sens scl op",
//   "patch width", "patch height", "shared data", "tiled method" (written in
//   that order with padded labels; read in any order, absent fields keeping
//   their defaults; any other key raises "'}' expected");
// - binary: the same fields in that order; data of version 1.00 end after
//   the sensitivity operator, 1.01 after the patch size, 1.02 after the
//   shared data.
// Embedded objects (quadrants, sizes, loggers) are written in full, tracers,
// operator and shared data as references. After reading and after typed
// assignment, present shared data are attached to the tracers.
//
// process changes the stored quadrants (four entries; overwritten while a
// quadrant is set) and keeps its working images, loggers and way point
// between calls (so a warm scan of the same image size allocates nothing),
// so one detector serves one thread at a time.
class vlf_TiledDetector : public ebs_Class< vlf_TiledDetector, vlf_ID_TILED_DETECTOR, vde_Detector >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vlf_TiledDetector::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;
    using vde_Detector::process;

    vlf_TiledDetector();
    // The stored fields and the threshold; quadrant, exclusions and hardware
    // regions start empty.
    vlf_TiledDetector( const vlf_TiledDetector& detectorA );
    // Copies every stored field (tracers, operator and shared data as
    // clones, the loggers' parameters only) and the threshold, keeps
    // quadrant, exclusions and hardware regions, then attaches the shared
    // data.
    vlf_TiledDetector& operator=( const vlf_TiledDetector& detectorA );
    ~vlf_TiledDetector() override;

    // ---- ebs_Object
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Drops the quadrants, both tracers and the sensitivity operator; keeps
    // the shared data.
    void free() override;

    // ---- vde_Detector
    int32 patchWidth() const override { return patchWidthE; }
    int32 patchHeight() const override { return patchHeightE; }
    // The scan; returns the number of entries (at least 1). Raises before
    // touching infoArrA for a missing tracer or one that is not a tracer, an
    // error of the scan tracer's specs, a reference distance that
    // is not positive and finite, a tile size component at or below 0,
    // scales per octave outside 1 to vlf_MAX_SCALES_PER_OCTAVE, a stage
    // base at or below 0 or equal to 1, and a plan beyond the scan limits
    // (vlf_ScanLimits). Errors of the tracers pass through; infoArrA is then
    // empty.
    int32 process( const eim_Image& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA ) const override;
    // The plan of a scan of an image (or region) of widthA x heightA with
    // the settings as they are: the grid points it evaluates before
    // exclusions, and the pixels of its largest enlarged copy (0 when it
    // enlarges nothing). Raises what process raises before it scans, except
    // for the limits.
    struct Plan
    {
        int64 evaluations;
        int64 enlargedPixels;
        // The most grid points of one image.
        int64 largestGrid;
    };
    Plan plan( int32 widthA, int32 heightA ) const;
    // Both distances, unless each is within 0.1 of the stored one.
    bool setDistanceRange( float minA, float maxA ) override;
    // The quadrants become the quarter turns of the range.
    bool setRollRange( float startA, float widthA ) override;
    bool setQuadrant( int32 quadrantA ) override;
    // Replaces the hardware regions: for each rectangle (paired with the
    // rolls by index, as far as both lists go) its region twice its size in
    // the 640 x 480 frame and the quarters of its roll. An empty, inverted
    // or off-frame rectangle still restricts the quarters but gives no
    // region of interest.
    bool setHwRegions( const ert_TmplList< ets_IntRect >& regionsA, const ert_TmplList< int32 >& rollsA ) override;
    bool setSensitivity( float sensitivityA ) override;
    bool setConfThresh( float threshA ) override;
    bool addExclusion( const ets_IntRect& regionA ) override;
    bool clearExclusions() override;
    // The scan tracer's reference graph placed on the detection: each node p
    // becomes z R p + the box centre, R the pose of the detection, which
    // also becomes the principal matrix.
    bool detectionToGraph( const vde_DetInfo& infoA, egp_SpatialGraph& graphA ) const override;
    using vde_Detector::detectionToGraph;
    // Re-targets a confidence from one sensitivity to another through the
    // sensitivity operator's odds offset; unchanged without an operator.
    float adjustConfidence( float confidenceA, float fromSensitivityA, float toSensitivityA ) const override;
    // Handed to each tracer that is present and is a tracer.
    void attachSharedData( const ebs_Object& sharedA ) override;
    void detachSharedData( const ebs_Object& sharedA ) override;

    // The measure of the global clustering (see vlf_globalDev).
    static float globalDev( const vlf_Hit& hit1A, const vlf_Hit& hit2A ) { return vlf_globalDev( hit1A, hit2A ); }

    // ---- stored fields
    // Smallest and largest object, as the reference-node distance in image
    // pixels; a negative max means no upper limit.
    float minDistanceE = 10.0f;
    float maxDistanceE = -1.0f;
    // One flag per quarter turn; fewer than four entries count as
    // { true, false, false, false }.
    mutable ebs_BoolArr quadrantsE;
    int32 scalesPerOctaveE = 2;
    // The scan grid's step in pixels of the reduced image.
    vlf_PatchSize tileSizeE;
    // The smallest reduced image to scan; a negative component means 0.7 x
    // the tile size's.
    vlf_PatchSize minImageSizeE = vlf_PatchSize( -1, -1 );
    ebs_ObjectRef scanTracerE;
    ebs_ObjectRef localTracerE;
    float sensitivityE = 0;
    vlf_HitLogger localLoggerE;
    vlf_HitLogger globalLoggerE;
    float log2ScaleToDistanceE = 10.0f;
    float stageBaseE = 2.0f;
    // A way point that reached this stage counts as a hit even when
    // rejected; -1 switches the rule off.
    int32 minStageE = -1;
    // An ets_ScalarOperator from sensitivity to a confidence offset.
    ebs_ObjectRef sensSclOpE;
    int32 patchWidthE = 28;
    int32 patchHeightE = 28;
    ebs_ObjectRef sharedDataE;
    // 1 or 2; any other value logs nothing.
    int32 tiledMethodE = 1;

    // ---- runtime state
    float confThreshE = 0;
    int32 quadrantE = -1;
    ert_TmplArr< ets_IntRect > exclusionsE;
    // A hardware rectangle's quarters and, when it has one, its region.
    struct HwRegion
    {
        ets_IntRect regionE;
        bool hasRegionE;
        bool quartersE[ 4 ];
    };
    ert_TmplArr< HwRegion > hwRegionsE;

private:
    struct Scan;
    struct Workspace;
    void attachOwnSharedData();
    // The checks before a scan; returns the scan tracer's reference distance.
    float checkedRefDistance( vlf_Tracer*& scanA, const vlf_Tracer*& localA ) const;
    // The quarter flags a scan takes (four entries, as process leaves them).
    void scanQuarters( bool quartersA[ 4 ] ) const;
    Plan planOf( int32 widthA, int32 heightA, double refDistanceA, const bool quartersA[ 4 ] ) const;

    // The working data kept between calls (not copied).
    mutable ert_TmplPtr< Workspace > workspaceE;
};

#endif
