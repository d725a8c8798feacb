#include "v_Detector/TrackerModule.h"

#include <algorithm>
#include <cstring>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/TypedArr.h"
#include "Basic/ValueObj.h"
#include "v_Detector/Pose.h"
#include "v_Detector/Tracker.h"

namespace
{

const char* executeSignature = "const void* vde_TrackerModule::execute( const ebs_String& commandA, const void* argPtrA )";

// What a command does with its argument block.
enum class Action
{
    distanceRange,
    roll,
    rollRange,
    panRange,
    tiltRange,
    region,
    sensitivity,
    confThresh,
    hwResult,
    smoothness,
    quality,
};

struct Command
{
    const char* name;
    Action action;
    // The flag that gates it; null for the commands always accepted.
    bool vde_TrackerModule::*flag;
};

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

const Command* findCommand( const ebs_String& commandA )
{
    for( const Command& commandL : commandsS )
        if( commandA == commandL.name ) return &commandL;
    return nullptr;
}

// Element iA of an argument block of floats or int32 (blocks need not be
// aligned).
template< class T >
T argument( const void* argPtrA, int32 iA )
{
    T valueL;
    std::memcpy( &valueL, static_cast< const uint8* >( argPtrA ) + sizeof( T ) * size_t( iA ), sizeof( T ) );
    return valueL;
}

// A range command's (start, width) from (lo, hi).
void rangeOf( const void* argPtrA, float& startA, float& widthA )
{
    const float loL = argument< float >( argPtrA, 0 );
    const float hiL = argument< float >( argPtrA, 1 );
    startA = loL;
    widthA = std::max( hiL, loL ) - loL;
}

struct Flag
{
    const char* writeLabel;
    const char* readLabel;
    bool vde_TrackerModule::*member;
};

const Flag flagsS[] = {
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
    operator=( moduleA );
}

vde_TrackerModule& vde_TrackerModule::operator=( const vde_TrackerModule& moduleA )
{
    if( this == &moduleA ) return *this;
    epi_Module::operator=( moduleA );
    trackerE = moduleA.trackerE;
    sharedDataE = moduleA.sharedDataE;
    for( const Flag& flagL : flagsS ) this->*flagL.member = moduleA.*flagL.member;
    boxParamE = moduleA.boxParamE;
    attachShared();
    return *this;
}

epi_Module& vde_TrackerModule::operator=( const epi_Module& moduleA )
{
    operator=( static_cast< const ebs_Object& >( moduleA ) );
    return *this;
}

void vde_TrackerModule::tracker( const ebs_Object& trackerA )
{
    trackerE = trackerA;
    attachShared();
}

void vde_TrackerModule::sharedData( const ebs_Object& sharedA )
{
    sharedDataE = sharedA;
    attachShared();
}

vde_Tracker* vde_TrackerModule::trackerPtr() const
{
    return ebs_cast< vde_Tracker >( trackerE.objectPtr() );
}

void vde_TrackerModule::attachShared()
{
    vde_Tracker* trackerL = trackerPtr();
    if( trackerL != nullptr && !sharedDataE.isNull() ) trackerL->attachSharedData( *sharedDataE.objectPtr() );
}

// ================================================================ stored form

esm_OutStream& vde_TrackerModule::write( esm_OutStream& outA ) const
{
    epi_Module::write( outA );
    ebs_writeVersion( outA, classId(), trackerModuleVersion );
    if( !outA.ascii() )
    {
        trackerE.write( outA );
        sharedDataE.write( outA );
        for( const Flag& flagL : flagsS ) outA.write( this->*flagL.member );
        outA << boxParamE;
        return outA;
    }
    outA.write( "tracker =                  " );
    trackerE.write( outA );
    outA.write( "\nshared data =              " );
    sharedDataE.write( outA );
    outA.write( "\n" );
    for( const Flag& flagL : flagsS )
    {
        outA.write( flagL.writeLabel );
        outA.write( this->*flagL.member );
        outA.write( "\n" );
    }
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
        trackerE.read( inA );
        if( inA.accept( "shared data =" ) )
            sharedDataE.read( inA );
        else
            sharedDataE.clear();
        for( const Flag& flagL : flagsS )
        {
            inA.expect( flagL.readLabel );
            inA.read( this->*flagL.member );
        }
        inA.expect( "box param =" );
    }
    else
    {
        trackerE.read( inA );
        if( versionL >= 102 )
            sharedDataE.read( inA );
        else
            sharedDataE.clear();
        for( const Flag& flagL : flagsS ) inA.read( this->*flagL.member );
    }
    inA >> boxParamE;
    attachShared();
    return inA;
}

void vde_TrackerModule::embed()
{
    if( ebs_Object* trackerL = trackerE.objectPtr() ) trackerL->embed();
}

// ================================================================ commands

bool vde_TrackerModule::canExecute( const ebs_String& commandA ) const
{
    const Command* commandL = findCommand( commandA );
    if( commandL == nullptr ) return false;
    return commandL->flag == nullptr || this->*commandL->flag;
}

const void* vde_TrackerModule::execute( const ebs_String& commandA, const void* argPtrA )
{
    const Command* commandL = findCommand( commandA );
    if( commandL == nullptr || ( commandL->flag != nullptr && !( this->*commandL->flag ) ) )
        epi_Module::noFunction( commandA );
    // A null hardware block clears the rectangles; every other block is read.
    if( argPtrA == nullptr && commandL->action != Action::hwResult )
        throw ert_Error( "%s:\nargPtrA == NULL", executeSignature );
    ets_IntRect regionL;
    if( commandL->action == Action::region )
    {
        const int32 xMinL = argument< int32 >( argPtrA, 0 ), yMinL = argument< int32 >( argPtrA, 1 );
        const int32 xMaxL = argument< int32 >( argPtrA, 2 ), yMaxL = argument< int32 >( argPtrA, 3 );
        if( xMinL > xMaxL || yMinL > yMaxL )
            throw ert_Error( "%s:\nInvalid scan region: xMin = %i, yMin = %i, xMax = %i, yMax = %i", executeSignature,
                             xMinL, yMinL, xMaxL, yMaxL );
        regionL.set( xMinL, yMinL, xMaxL, yMaxL );
    }
    vde_Tracker* trackerL = trackerPtr();
    if( trackerL == nullptr ) throw ert_Error( "%s:\ndetector is missing", executeSignature );
    float startL = 0, widthL = 0;
    switch( commandL->action )
    {
        case Action::distanceRange:
        {
            const float aL = argument< float >( argPtrA, 0 );
            trackerL->setDistanceRange( aL, std::max( aL, argument< float >( argPtrA, 1 ) ) );
            break;
        }
        case Action::roll:
        {
            const float rL = argument< float >( argPtrA, 0 );
            trackerL->setRollRange( -rL, std::max( rL, -rL ) + rL );
            break;
        }
        case Action::rollRange:
            rangeOf( argPtrA, startL, widthL );
            trackerL->setRollRange( startL, widthL );
            break;
        case Action::panRange:
            rangeOf( argPtrA, startL, widthL );
            trackerL->setPanRange( startL, widthL );
            break;
        case Action::tiltRange:
            rangeOf( argPtrA, startL, widthL );
            trackerL->setTiltRange( startL, widthL );
            break;
        case Action::region: trackerL->setRegion( regionL ); break;
        case Action::sensitivity: trackerL->setSensitivity( argument< float >( argPtrA, 0 ) ); break;
        case Action::confThresh: trackerL->setConfThresh( argument< float >( argPtrA, 0 ) ); break;
        case Action::hwResult: trackerL->setHwResult( static_cast< const float* >( argPtrA ) ); break;
        case Action::smoothness: trackerL->setSmoothness( argument< float >( argPtrA, 0 ) ); break;
        case Action::quality: trackerL->setQuality( argument< float >( argPtrA, 0 ) ); break;
    }
    return nullptr;
}

// ================================================================ processing

const eim_Image& vde_TrackerModule::frame() const
{
    if( passColorImageE && privateItemsE.containsId( int32( epi_MAIN_UV_IMAGE ) ) )
    {
        colourFrameE.imagePtr( privateItemsE.objectRef( int32( epi_MAIN_BYTE_IMAGE ) ).ptr(),
                               privateItemsE.objectRef( int32( epi_MAIN_UV_IMAGE ) ).ptr() );
        return colourFrameE;
    }
    return dcr().image( epi_MAIN_BYTE_IMAGE );
}

void vde_TrackerModule::inProcess() const
{
    const char* signatureL = "void vde_TrackerModule::inProcess() const";
    if( trackerE.isNull() ) throw ert_Error( "%s:\ndetector is missing", signatureL );
    const vde_Tracker* trackerL = trackerPtr();
    if( trackerL == nullptr )
        throw ert_Error( "%s:\nincorrect tracker attached (%s); must be vde_Tracker", signatureL,
                         trackerE.objectPtr()->classId().name() );
    const epi_CommonDCR& dcrL = dcr();
    privateItemsE = dcrL.items();
    epi_CommonDCR::removeDetectionData( privateItemsE );
    const eim_Image& frameL = frame();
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
    if( cursorE >= resultsE.size() )
    {
        dcrL.approved( false );
        dcrL.confidence( 0.0f );
        return;
    }
    const vde_TrackInfo& trackL = resultsE[ cursorE ];
    const ets_FloatRect boxL = boxParamE.box( trackL.graphE );
    dcrL.items() = privateItemsE;
    dcrL.confidence( trackL.confE );
    dcrL.set( epi_TOOLKIT_BOUNDING_BOX, boxL );
    dcrL.approved( trackL.confE > 0 );
    dcrL.set( epi_MAIN_SPATIAL_GRAPH, trackL.graphE );
    dcrL.set( epi_TOOLKIT_GRAPH, trackL.graphE );
    static_cast< ebs_IntObj& >( dcrL.set( epi_TRACK_ID, ebs_IntObj::staticClassId() ) ).setValue( trackL.idE );
    const ets_Float3DVec poseL = vde_poseVec( trackL.graphE.principalMatE, vde_EULER_ROLL_TILT_PAN );
    ebs_FloatArr& poseArrL = static_cast< ebs_FloatArr& >( dcrL.set( epi_POSE_INFO, ebs_FloatArr::staticClassId() ) );
    poseArrL.size( 3 );
    poseArrL[ 0 ] = poseL.xE;
    poseArrL[ 1 ] = poseL.yE;
    poseArrL[ 2 ] = poseL.zE;
    ++cursorE;
}
