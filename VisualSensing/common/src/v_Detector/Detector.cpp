/*
 * Supplies the base behaviour of a detector, so that a derived class overrides just what it
 * supports. The two process forms that take an image and a region call each other, as do the scale
 * and distance range setters, so overriding one of a pair serves both. A per-thread mark of the
 * innermost running base form turns the endless recursion of a pair with no override into an
 * error. Optional settings answer false, while the reference graph and the heat map raise an
 * error.
 */
#include "v_Detector/Detector.h"

namespace
{

// The base operations of a pair that call each other. A base form entered
// while the other base form of the same pair on the same detector is the
// innermost one running means that the class overrides neither.
enum class BaseForm : int32
{
    none,
    imageProcess,
    byteProcess,
    scaleRange,
    distanceRange,
};

struct ActiveForm
{
    // Null while no base form runs on the thread, which no real detector can match.
    const vde_Detector* detectorE = nullptr;
    BaseForm formE = BaseForm::none;
};

// One mark per thread, so that two threads using the same detector do not take each other's calls
// for recursion.
thread_local ActiveForm activeFormS;

// Marks a base form as running on a detector while it lives.
class FormScope
{
public:
    // Keeps the outer mark before replacing it: when a detector's work calls a second detector,
    // the first one's mark comes back afterwards.
    FormScope( const vde_Detector* detectorA, BaseForm formA ) : outerE( activeFormS ) { activeFormS = { detectorA, formA }; }
    // Also runs when an exception unwinds the call, so a failed operation leaves no stale mark
    // behind.
    ~FormScope() { activeFormS = outerE; }
    FormScope( const FormScope& ) = delete;
    FormScope& operator=( const FormScope& ) = delete;

private:
    ActiveForm outerE;
};

// With neither process form overridden, the eim_Image form marks imageProcess and calls the byte
// form, which finds that mark on the same detector and raises. Had the byte form been overridden,
// the call would have ended there. Each base form must call this before setting its own mark,
// which would hide the other's.
void refuseReentry( const vde_Detector* detectorA, BaseForm otherA, const char* signatureA )
{
    if( activeFormS.detectorE == detectorA && activeFormS.formE == otherA )
        throw ert_Error( "%s:\nfunction is not implemented in %s", signatureA, detectorA->classId().name() );
}

} // namespace

const egp_SpatialGraph& vde_Detector::refGraph() const
{
    throw ert_Error( "%s:\nfunction is not implemented in %s", "const egp_SpatialGraph& vde_Detector::refGraph() const",
                     classId().name() );
}

egp_SpatialGraph& vde_Detector::refGraph()
{
    // The cast to const selects the const overload; without it this function would call itself. An
    // override of the const form therefore serves both.
    return const_cast< egp_SpatialGraph& >( static_cast< const vde_Detector& >( *this ).refGraph() );
}

void vde_Detector::createHeatMap( const eim_Image&, eim_Image& ) const
{
    throw ert_Error( "%s:\nFunction is not available in %s",
                     "void vde_Detector::createHeatMap( const eim_Image& inImageA, eim_Image& outImageA ) const",
                     classId().name() );
}

int32 vde_Detector::process( const eim_Image& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA ) const
{
    static const char* const signatureL =
        "int32 process( const eim_Image& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA ) const";
    // Other image classes stop here, so a detector that takes them has to override this form.
    const eim_ByteImage* byteImageL = ebs_cast< eim_ByteImage >( &imageA );
    if( byteImageL == nullptr )
        throw ert_Error( "%s:\n%s is not handled in %s", signatureL, imageA.classId().name(), classId().name() );
    refuseReentry( this, BaseForm::byteProcess, signatureL );
    const FormScope scopeL( this, BaseForm::imageProcess );
    return process( *byteImageL, regionA, infoArrA );
}

int32 vde_Detector::process( const eim_ByteImage& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA ) const
{
    refuseReentry( this, BaseForm::imageProcess,
                   "int32 vde_Detector::process( const eim_ByteImage& imageA, const ets_IntRect& regionA, "
                   "vde_DetInfoArr& infoArrA ) const" );
    const FormScope scopeL( this, BaseForm::byteProcess );
    // The cast to the base class selects the other overload; passing imageA as it is would come
    // straight back here.
    return process( static_cast< const eim_Image& >( imageA ), regionA, infoArrA );
}

int32 vde_Detector::process( const eim_ByteImage& imageA, vde_DetInfoArr& infoArrA ) const
{
    // The all-zero rectangle stands in for the region the caller did not give.
    return process( imageA, ets_IntRect( 0, 0, 0, 0 ), infoArrA );
}

void vde_Detector::setScaleRange( float minA, float maxA )
{
    refuseReentry( this, BaseForm::distanceRange, "void vde_Detector::setScaleRange( float minA, float maxA )" );
    const FormScope scopeL( this, BaseForm::scaleRange );
    setDistanceRange( minA, maxA );
}

bool vde_Detector::setDistanceRange( float minA, float maxA )
{
    refuseReentry( this, BaseForm::scaleRange, "bool vde_Detector::setDistanceRange( float minA, float maxA )" );
    const FormScope scopeL( this, BaseForm::distanceRange );
    setScaleRange( minA, maxA );
    // setScaleRange returns nothing, so coming back without an exception counts as accepted.
    return true;
}

// Like the setters below down to clearExclusions, it ignores its arguments and answers false: the
// base class keeps no such setting.
bool vde_Detector::setRollRange( float, float )
{
    return false;
}

bool vde_Detector::setPanRange( float, float )
{
    return false;
}

bool vde_Detector::setTiltRange( float, float )
{
    return false;
}

bool vde_Detector::setQuadrant( int32 )
{
    return false;
}

bool vde_Detector::setHwRegions( const ert_TmplList< ets_IntRect >&, const ert_TmplList< int32 >& )
{
    return false;
}

bool vde_Detector::setSensitivity( float )
{
    return false;
}

bool vde_Detector::setConfThresh( float )
{
    return false;
}

bool vde_Detector::setMaxObjects( int32 )
{
    return false;
}

bool vde_Detector::addExclusion( const ets_IntRect& )
{
    return false;
}

bool vde_Detector::clearExclusions()
{
    return false;
}

const ebs_ClassId& vde_Detector::graphClassId() const
{
    return egp_SpatialGraph::staticClassId();
}

bool vde_Detector::detectionToGraph( const vde_DetInfo&, egp_SpatialGraph& ) const
{
    return false;
}

// Falls back on the form without an image, so overriding that one is enough for both. The
// confidence is written only on success, and a null pointer skips it.
bool vde_Detector::detectionToGraph( const vde_DetInfo& infoA, const eim_Image&, egp_SpatialGraph& graphA,
                                     float* confidenceA ) const
{
    if( !detectionToGraph( infoA, graphA ) ) return false;
    if( confidenceA != nullptr ) *confidenceA = infoA.actE;
    return true;
}

float vde_Detector::adjustConfidence( float confidenceA, float, float ) const
{
    return confidenceA;
}

// Keeps no reference to the object, which is why detachSharedData has nothing to release.
void vde_Detector::attachSharedData( const ebs_Object& )
{
}

void vde_Detector::detachSharedData( const ebs_Object& )
{
}
