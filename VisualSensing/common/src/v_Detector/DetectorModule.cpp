/*
 * Runs the attached detector once per frame and then hands its results out one at a time.
 * inProcess fills the private items, the detection list and the sorted order and puts the cursor
 * back to 0; each outProcess turns the entry under the cursor into carrier items and moves on, so
 * it depends on a preceding inProcess. Commands go through a table to the detector held by linkE,
 * except the region, which stays in the module. A second table of flags drives copying, writing
 * and reading alike.
 */
#include "v_Detector/DetectorModule.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/ValueObj.h"
#include "GraphPoints/SpatialGraph.h"
#include "v_Detector/Detector.h"
#include "v_Detector/ModuleCommand.h"

namespace
{

const char* executeSignature = "const void* vde_DetectorModule::execute( const ebs_String& commandA, const void* argPtrA )";

using Action = vde_CommandAction;
using Command = vde_Command< vde_DetectorModule >;

// The third column is the flag that must be on for the command to be accepted; null means no flag
// is needed. Two names may share one action, as "set range" and "set scale range" do.
const Command commandsS[] = {
    { "set range", Action::distanceRange, nullptr },
    { "set scale range", Action::distanceRange, nullptr },
    { "set roll", Action::roll, &vde_DetectorModule::allowRollChangeE },
    { "set roll range", Action::rollRange, &vde_DetectorModule::allowRollChangeE },
    { "set pan range", Action::panRange, &vde_DetectorModule::allowPanChangeE },
    { "set tilt range", Action::tiltRange, &vde_DetectorModule::allowTiltChangeE },
    { "set region", Action::region, nullptr },
    { "set sensitivity", Action::sensitivity, &vde_DetectorModule::allowSensitivityChangeE },
    { "set max objects", Action::maxObjects, &vde_DetectorModule::allowMaxObjectsChangeE },
};

// The last one is stored from version 1.01 on.
const vde_ModuleFlag< vde_DetectorModule > flagsS[] = {
    { "pass color image =         ", "pass color image =", &vde_DetectorModule::passColorImageE },
    { "allow roll change =        ", "allow roll change =", &vde_DetectorModule::allowRollChangeE },
    { "allow pan change =         ", "allow pan change =", &vde_DetectorModule::allowPanChangeE },
    { "allow tilt change =        ", "allow tilt change =", &vde_DetectorModule::allowTiltChangeE },
    { "allow sensitivity change = ", "allow sensitivity change =", &vde_DetectorModule::allowSensitivityChangeE },
    { "allow max objects change = ", "allow max objects change =", &vde_DetectorModule::allowMaxObjectsChangeE },
};
// read takes flagCount - 1 flags from streams before version 1.01, so the rows are in stored order
// and a further row changes what that expression leaves out.
constexpr size_t flagCount = sizeof( flagsS ) / sizeof( flagsS[ 0 ] );

} // namespace

// ================================================================ assignment

vde_DetectorModule::vde_DetectorModule( const vde_DetectorModule& moduleA ) : ert_RefCounter(), ebs_Class()
{
    operator=( moduleA );
}

// Copies configuration only. Detections, order, cursor and private items are not assigned, so
// results of an earlier in stay with the module that produced them.
vde_DetectorModule& vde_DetectorModule::operator=( const vde_DetectorModule& moduleA )
{
    if( this == &moduleA ) return *this;
    epi_Module::operator=( moduleA );
    linkE = moduleA.linkE;
    scanRegionE = moduleA.scanRegionE;
    for( const auto& flagL : flagsS ) this->*flagL.member = moduleA.*flagL.member;
    linkE.attachShared();
    return *this;
}

epi_Module& vde_DetectorModule::operator=( const epi_Module& moduleA )
{
    // The cast selects the generic assignment of ebs_Class. Without it overload resolution would
    // pick this very function again and recurse without end.
    operator=( static_cast< const ebs_Object& >( moduleA ) );
    return *this;
}

void vde_DetectorModule::detector( const ebs_Object& detectorA )
{
    linkE.processor( detectorA );
}

void vde_DetectorModule::sharedData( const ebs_Object& sharedA )
{
    linkE.sharedData( sharedA );
}

// ================================================================ stored form

esm_OutStream& vde_DetectorModule::write( esm_OutStream& outA ) const
{
    epi_Module::write( outA );
    ebs_writeVersion( outA, classId(), detectorModuleVersion );
    // The binary form has no labels, so this order of fields must match the one in read exactly.
    if( !outA.ascii() )
    {
        linkE.processorE.write( outA );
        linkE.sharedDataE.write( outA );
        outA << scanRegionE;
        vde_writeFlags( outA, flagsS, *this );
        return outA;
    }
    outA.write( "detector =                 " );
    linkE.processorE.write( outA );
    outA.write( "\nshared data =              " );
    linkE.sharedDataE.write( outA );
    outA.write( "\nscan region =              " );
    outA << scanRegionE;
    outA.write( "\n" );
    vde_writeFlags( outA, flagsS, *this );
    return outA;
}

esm_InStream& vde_DetectorModule::read( esm_InStream& inA )
{
    epi_Module::read( inA );
    const int32 versionL = ebs_version( inA, classId(), detectorModuleVersion );
    // Fields a stream may lack read as their defaults.
    linkE.sharedDataE.clear();
    scanRegionE = ets_IntRect();
    allowMaxObjectsChangeE = false;
    // A version 100 stream holds five of the six flags, so allowMaxObjectsChangeE keeps the false
    // set above; from 101 on all six are read.
    const size_t flagsL = versionL >= 101 ? flagCount : flagCount - 1;
    if( inA.ascii() )
    {
        inA.expect( "detector =" );
        linkE.processorE.read( inA );
        // In text the label itself tells whether an optional field is there. The binary branch has
        // no labels and must go by the version instead.
        if( inA.accept( "shared data =" ) ) linkE.sharedDataE.read( inA );
        if( inA.accept( "scan region =" ) ) inA >> scanRegionE;
    }
    else
    {
        linkE.processorE.read( inA );
        if( versionL >= 102 ) linkE.sharedDataE.read( inA );
        inA >> scanRegionE;
    }
    vde_readFlags( inA, flagsS, *this, flagsL );
    // Comes after both references are read, because the detector and its shared data arrive
    // separately.
    linkE.attachShared();
    return inA;
}

void vde_DetectorModule::embed()
{
    if( ebs_Object* detectorL = linkE.processorE.objectPtr() ) detectorL->embed();
}

// ================================================================ commands

bool vde_DetectorModule::canExecute( const ebs_String& commandA ) const
{
    // Uses the same lookup and flag test as execute. A true answer does not cover a null argument
    // block or a missing detector, which execute checks later.
    return vde_accepts( *this, vde_findCommand( commandsS, commandA ) );
}

const void* vde_DetectorModule::execute( const ebs_String& commandA, const void* argPtrA )
{
    const Command* commandL = vde_findCommand( commandsS, commandA );
    // This covers an unknown command too, where commandL is null; noFunction raises, so the
    // dereferences below see a valid entry.
    if( !vde_accepts( *this, commandL ) ) epi_Module::noFunction( commandA );
    if( argPtrA == nullptr ) throw ert_Error( "%s:\nargPtrA == NULL", executeSignature );
    // Handled before the detector is looked up, so a region can be set while no detector is
    // attached.
    if( commandL->action == Action::region )
    {
        scanRegionE = vde_regionArgument( argPtrA, executeSignature );
        return nullptr;
    }
    vde_Detector* detectorL = linkE.get();
    if( detectorL == nullptr ) throw ert_Error( "%s:\ndetector is missing", executeSignature );
    // The count is read here, as the first int32 of the block, only when the shared helper answers
    // false for the action.
    if( !vde_applySharedCommand( commandL->action, argPtrA, *detectorL ) && commandL->action == Action::maxObjects )
        detectorL->setMaxObjects( vde_argument< int32 >( argPtrA, 0 ) );
    return nullptr;
}

// ================================================================ processing

const eim_Image& vde_DetectorModule::frame() const
{
    // A joined colour frame lives in the member colourFrameE because callers receive only a
    // reference. privateItemsE must be filled first, and outProcess comes here again to give
    // detectionToGraph the image.
    return vde_moduleFrame( dcr(), privateItemsE, passColorImageE, colourFrameE );
}

void vde_DetectorModule::inProcess() const
{
    const char* signatureL = "void vde_DetectorModule::inProcess() const";
    if( linkE.processorE.isNull() ) throw ert_Error( "%s:\ndetector is missing", signatureL );
    const vde_Detector* detectorL = linkE.get();
    // The reference is not null at this point, so a null from get means that the object has the
    // wrong class.
    if( detectorL == nullptr )
        throw ert_Error( "%s:\nincorrect detector attached (%s); must be vde_Detector", signatureL,
                         linkE.processorE.objectPtr()->classId().name() );
    privateItemsE = dcr().items();
    epi_CommonDCR::removeDetectionData( privateItemsE );
    const eim_Image& frameL = frame();
    // process appends, so without this the last frame's detections would be handed out again. As
    // the order is emptied first, a detector that raises leaves nothing for outProcess to hand
    // out.
    detectionsE.size( 0 );
    orderE.size( 0 );
    cursorE = 0;
    detectorL->process( frameL, scanRegionE, detectionsE );
    // Only indices are sorted; detectionsE keeps the detector's order. Acts 0.2, 0.9, -0.1 give
    // the order 1, 0, 2, and all three are handed out, the last one not approved. Acts -0.8, -0.3
    // give 1, 0, which is then cut to 1.
    orderE = detectionsE.sortedIndices( 1 );
    // A best detection below 0 is the detector's "nothing found": only it is
    // handed out, not approved.
    if( orderE.size() > 0 && detectionsE[ orderE[ 0 ] ].actE < 0 ) orderE.size( 1 );
}

void vde_DetectorModule::outProcess() const
{
    const char* signatureL = "void vde_DetectorModule::outProcess() const";
    epi_CommonDCR& dcrL = dcr();
    // The cursor stays where it is, so further calls give the same answer until the next in.
    if( cursorE >= orderE.size() )
    {
        dcrL.approved( false );
        return;
    }
    // The detector may have been replaced since in.
    const vde_Detector* detectorPtrL = linkE.get();
    if( detectorPtrL == nullptr ) throw ert_Error( "%s:\ndetector is missing", signatureL );
    const vde_Detector& detectorL = *detectorPtrL;
    const vde_DetInfo& infoL = detectionsE[ orderE[ cursorE ] ];
    const float scaleL = infoL.ulsE.zE;
    ets_FloatRect boxL;
    boxL.vecMinE = ets_Float2DVec( infoL.ulsE.xE, infoL.ulsE.yE );
    // With the corner at (10, 20), scale 2 and a patch of 32 by 40, the box ends at (10 + 64, 20 +
    // 80) = (74, 100).
    boxL.vecMaxE = ets_Float2DVec( infoL.ulsE.xE + float( detectorL.patchWidth() ) * scaleL,
                                   infoL.ulsE.yE + float( detectorL.patchHeight() ) * scaleL );
    // The detector chooses the graph class, so the graph is created by id and its type checked
    // before use. graphPtrL holds it for this call only; the carrier receives copies.
    ebs_ObjectPtr graphPtrL;
    graphPtrL.create( detectorL.graphClassId() );
    egp_SpatialGraph* graphL = ebs_cast< egp_SpatialGraph >( graphPtrL.ptr() );
    if( graphL == nullptr )
        throw ert_Error( "%s:\ngraph class '%s' is not a egp_SpatialGraph", signatureL, graphPtrL->classId().name() );
    float confidenceL = 0.0f;
    if( !detectorL.detectionToGraph( infoL, frame(), *graphL, &confidenceL ) )
        throw ert_Error( "%s:\ndetector could not create graph", signatureL );
    // The checks that can raise come before this line, so a failure there leaves the carrier's
    // items alone. The assignment replaces the whole set and therefore has to precede the results
    // set below.
    dcrL.items() = privateItemsE;
    // Maps -1 to 0, 0 to 0.5 and 1 to 1.
    dcrL.confidence( ( confidenceL + 1.0f ) * 0.5f );
    dcrL.set( epi_TOOLKIT_BOUNDING_BOX, boxL );
    // Approval follows the detection's act, not the confidence from detectionToGraph; an act of
    // exactly 0 is not approved.
    dcrL.approved( infoL.actE > 0 );
    ebs_FloatArr& poseL = static_cast< ebs_FloatArr& >( dcrL.set( epi_POSE_INFO, ebs_FloatArr::staticClassId() ) );
    poseL.size( 3 );
    poseL[ 0 ] = infoL.tiltE;
    poseL[ 1 ] = infoL.panE;
    poseL[ 2 ] = infoL.rollE;
    dcrL.set( epi_MAIN_SPATIAL_GRAPH, *graphL );
    dcrL.set( epi_TOOLKIT_GRAPH, *graphL );
    // Advances only after success, so a detection whose graph failed is tried again by the next
    // call.
    ++cursorE;
}
