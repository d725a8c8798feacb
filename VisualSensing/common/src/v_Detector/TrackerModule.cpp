/*
 * Runs a tracker over frames in two phases and turns named commands into calls of its setters.
 * inProcess keeps a stripped set of the carrier's items, has the tracker fill the result list and
 * rewinds the cursor; each outProcess then hands out the track at the cursor and moves on, so it
 * relies on an inProcess before it. Two tables drive the rest: the command table serves canExecute
 * and execute, and the flag table serves assignment, writing and reading.
 */
#include "v_Detector/TrackerModule.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/TypedArr.h"
#include "Basic/ValueObj.h"
#include "v_Detector/ModuleCommand.h"
#include "v_Detector/Pose.h"
#include "v_Detector/Tracker.h"

namespace
{

const char* executeSignature = "const void* vde_TrackerModule::execute( const ebs_String& commandA, const void* argPtrA )";

using Action = vde_CommandAction;
using Command = vde_Command< vde_TrackerModule >;

// Each row holds a name, its action and the flag that must be set for it, where nullptr means that
// no flag gates the command. Several names may share an action or a flag.
const Command commandsS[] = {
    { "set range", Action::distanceRange, nullptr },
    { "set scale range", Action::distanceRange, nullptr },
    { "set roll", Action::roll, &vde_TrackerModule::allowRollChangeE },
    { "set roll range", Action::rollRange, &vde_TrackerModule::allowRollChangeE },
    { "set pan range", Action::panRange, &vde_TrackerModule::allowPanChangeE },
    { "set tilt range", Action::tiltRange, &vde_TrackerModule::allowTiltChangeE },
    { "set region", Action::region, &vde_TrackerModule::allowRegionChangeE },
    { "set sensitivity", Action::sensitivity, &vde_TrackerModule::allowSensitivityChangeE },
    { "set conf thresh", Action::confThresh, nullptr },
    { "set hw result", Action::hwResult, nullptr },
    { "set smoothness", Action::smoothness, &vde_TrackerModule::allowSmoothnessChangeE },
    { "set quality", Action::quality, &vde_TrackerModule::allowQualityChangeE },
};

// The order of the rows is the order of the flags in the stored form. A row added here is copied,
// written and read without further code, but it also changes the binary layout, so older data then
// needs a version test in read.
const vde_ModuleFlag< vde_TrackerModule > flagsS[] = {
    { "pass color image =         ", "pass color image =", &vde_TrackerModule::passColorImageE },
    { "allow region change =      ", "allow region change =", &vde_TrackerModule::allowRegionChangeE },
    { "allow roll change =        ", "allow roll change =", &vde_TrackerModule::allowRollChangeE },
    { "allow pan change =         ", "allow pan change =", &vde_TrackerModule::allowPanChangeE },
    { "allow tilt change =        ", "allow tilt change =", &vde_TrackerModule::allowTiltChangeE },
    { "allow sensitivity change = ", "allow sensitivity change =", &vde_TrackerModule::allowSensitivityChangeE },
    { "allow smoothness change =  ", "allow smoothness change =", &vde_TrackerModule::allowSmoothnessChangeE },
    { "allow quality change =     ", "allow quality change =", &vde_TrackerModule::allowQualityChangeE },
};

} // namespace

// ================================================================ assignment

vde_TrackerModule::vde_TrackerModule( const vde_TrackerModule& moduleA ) : ert_RefCounter(), ebs_Class()
{
    // The bases start out fresh and the assignment does all the copying, so the list of copied
    // members exists once. The new object also counts its own references, not those of the source.
    operator=( moduleA );
}

vde_TrackerModule& vde_TrackerModule::operator=( const vde_TrackerModule& moduleA )
{
    // The results, the cursor, the private items and the colour frame are not copied below: they
    // belong to a pass, and the target keeps its own.
    if( this == &moduleA ) return *this;
    epi_Module::operator=( moduleA );
    linkE = moduleA.linkE;
    for( const auto& flagL : flagsS ) this->*flagL.member = moduleA.*flagL.member;
    boxParamE = moduleA.boxParamE;
    // Comes after the link is copied, so that this module's tracker gets this module's shared
    // data.
    linkE.attachShared();
    return *this;
}

epi_Module& vde_TrackerModule::operator=( const epi_Module& moduleA )
{
    // The cast selects the overload for ebs_Object. Without it the call would resolve to this very
    // function and recurse without end.
    operator=( static_cast< const ebs_Object& >( moduleA ) );
    return *this;
}

void vde_TrackerModule::tracker( const ebs_Object& trackerA )
{
    linkE.processor( trackerA );
}

void vde_TrackerModule::sharedData( const ebs_Object& sharedA )
{
    linkE.sharedData( sharedA );
}

// ================================================================ stored form

esm_OutStream& vde_TrackerModule::write( esm_OutStream& outA ) const
{
    epi_Module::write( outA );
    ebs_writeVersion( outA, classId(), trackerModuleVersion );
    if( !outA.ascii() )
    {
        linkE.processorE.write( outA );
        linkE.sharedDataE.write( outA );
        vde_writeFlags( outA, flagsS, *this );
        outA << boxParamE;
        return outA;
    }
    outA.write( "tracker =                  " );
    linkE.processorE.write( outA );
    outA.write( "\nshared data =              " );
    linkE.sharedDataE.write( outA );
    outA.write( "\n" );
    vde_writeFlags( outA, flagsS, *this );
    outA.write( "box param =                " );
    outA << boxParamE;
    outA.write( "\n" );
    return outA;
}

esm_InStream& vde_TrackerModule::read( esm_InStream& inA )
{
    epi_Module::read( inA );
    const int32 versionL = ebs_version( inA, classId(), trackerModuleVersion );
    if( inA.ascii() )
    {
        inA.expect( "tracker =" );
        linkE.processorE.read( inA );
        // Text shows by its label whether shared data follows. When it does not, the reference is
        // cleared, so that a module read into a second time does not keep the old object.
        if( inA.accept( "shared data =" ) )
            linkE.sharedDataE.read( inA );
        else
            linkE.sharedDataE.clear();
        vde_readFlags( inA, flagsS, *this );
        inA.expect( "box param =" );
    }
    else
    {
        linkE.processorE.read( inA );
        // Binary data has no labels, so the version decides. In version 101 the flags follow the
        // tracker directly, and reading a reference there would consume their bytes.
        if( versionL >= 102 )
            linkE.sharedDataE.read( inA );
        else
            linkE.sharedDataE.clear();
        vde_readFlags( inA, flagsS, *this );
    }
    inA >> boxParamE;
    linkE.attachShared();
    return inA;
}

void vde_TrackerModule::embed()
{
    // Only the tracker is embedded, not the shared data; an empty reference is skipped.
    if( ebs_Object* trackerL = linkE.processorE.objectPtr() ) trackerL->embed();
}

// ================================================================ commands

bool vde_TrackerModule::canExecute( const ebs_String& commandA ) const
{
    // Does not look at the tracker: a command accepted here can still make execute raise an error
    // when none is attached.
    return vde_accepts( *this, vde_findCommand( commandsS, commandA ) );
}

const void* vde_TrackerModule::execute( const ebs_String& commandA, const void* argPtrA )
{
    const Command* commandL = vde_findCommand( commandsS, commandA );
    // noFunction has to leave by an exception, because commandL is null for an unknown name and is
    // dereferenced right after.
    if( !vde_accepts( *this, commandL ) ) epi_Module::noFunction( commandA );
    // A null hardware block clears the rectangles; every other block is read.
    if( argPtrA == nullptr && commandL->action != Action::hwResult )
        throw ert_Error( "%s:\nargPtrA == NULL", executeSignature );
    ets_IntRect regionL;
    // The region is checked before the tracker is fetched, so a bad region is reported even when
    // there is no tracker.
    if( commandL->action == Action::region ) regionL = vde_regionArgument( argPtrA, executeSignature );
    vde_Tracker* trackerL = linkE.get();
    if( trackerL == nullptr ) throw ert_Error( "%s:\ndetector is missing", executeSignature );
    // Actions that the shared helper carries out end here; the switch holds the ones it leaves to
    // this module.
    if( vde_applySharedCommand( commandL->action, argPtrA, *trackerL ) ) return nullptr;
    switch( commandL->action )
    {
        case Action::region: trackerL->setRegion( regionL ); break;
        case Action::hwResult: trackerL->setHwResult( static_cast< const float* >( argPtrA ) ); break;
        case Action::smoothness: trackerL->setSmoothness( vde_argument< float >( argPtrA, 0 ) ); break;
        case Action::quality: trackerL->setQuality( vde_argument< float >( argPtrA, 0 ) ); break;
        default: break;
    }
    return nullptr;
}

// ================================================================ processing

const eim_Image& vde_TrackerModule::frame() const
{
    // privateItemsE must be filled before this call. The colour frame is a member because the
    // returned reference has to outlive the call.
    return vde_moduleFrame( dcr(), privateItemsE, passColorImageE, colourFrameE );
}

void vde_TrackerModule::inProcess() const
{
    const char* signatureL = "void vde_TrackerModule::inProcess() const";
    // An empty link and an object of the wrong class get separate messages. This test also makes
    // the objectPtr() dereference below valid.
    if( linkE.processorE.isNull() ) throw ert_Error( "%s:\ndetector is missing", signatureL );
    const vde_Tracker* trackerL = linkE.get();
    if( trackerL == nullptr )
        throw ert_Error( "%s:\nincorrect tracker attached (%s); must be vde_Tracker", signatureL,
                         linkE.processorE.objectPtr()->classId().name() );
    const epi_CommonDCR& dcrL = dcr();
    privateItemsE = dcrL.items();
    epi_CommonDCR::removeDetectionData( privateItemsE );
    const eim_Image& frameL = frame();
    // Stays at -1, the mark for an unknown time, when the carrier has no time or holds it as
    // another class than ebs_DoubleObj.
    double timeL = -1.0;
    if( dcrL.contains( epi_ACQUISITION_TIME ) )
        if( const ebs_DoubleObj* timeObjL = ebs_cast< ebs_DoubleObj >( &dcrL.object( epi_ACQUISITION_TIME ) ) )
            timeL = timeObjL->value();
    resultsE.size( 0 );
    cursorE = 0;
    trackerL->process( frameL, timeL, resultsE );
}

void vde_TrackerModule::outProcess() const
{
    epi_CommonDCR& dcrL = dcr();
    // With two tracks the first two calls hand out 0 and 1, and the third finds the cursor at 2
    // and only marks the carrier as not approved.
    if( cursorE >= resultsE.size() )
    {
        dcrL.approved( false );
        dcrL.confidence( 0.0f );
        return;
    }
    const vde_TrackInfo& trackL = resultsE[ cursorE ];
    const ets_FloatRect boxL = boxParamE.box( trackL.graphE );
    // Has to precede the set calls, since it replaces the whole item set and would wipe them. It
    // also lets each track start from the same items, with nothing left over from the track
    // before.
    dcrL.items() = privateItemsE;
    dcrL.confidence( trackL.confE );
    dcrL.set( epi_TOOLKIT_BOUNDING_BOX, boxL );
    dcrL.approved( trackL.confE > 0 );
    dcrL.set( epi_MAIN_SPATIAL_GRAPH, trackL.graphE );
    dcrL.set( epi_TOOLKIT_GRAPH, trackL.graphE );
    // set is given the class id of the wanted object and returns that object to be filled in,
    // which is why the static cast fits; the pose array works the same way.
    static_cast< ebs_IntObj& >( dcrL.set( epi_TRACK_ID, ebs_IntObj::staticClassId() ) ).setValue( trackL.idE );
    const ets_Float3DVec poseL = vde_poseVec( trackL.graphE.principalMatE, vde_EULER_ROLL_TILT_PAN );
    ebs_FloatArr& poseArrL = static_cast< ebs_FloatArr& >( dcrL.set( epi_POSE_INFO, ebs_FloatArr::staticClassId() ) );
    poseArrL.size( 3 );
    poseArrL[ 0 ] = poseL.xE;
    poseArrL[ 1 ] = poseL.yE;
    poseArrL[ 2 ] = poseL.zE;
    ++cursorE;
}
