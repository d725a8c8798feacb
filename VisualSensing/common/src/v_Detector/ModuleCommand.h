#ifndef VDE_MODULE_COMMAND_H
#define VDE_MODULE_COMMAND_H

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Basic/InStream.h"
#include "Basic/ObjectRef.h"
#include "Basic/ObjectSet.h"
#include "Basic/OutStream.h"
#include "Basic/String.h"
#include "Image/SegmLCByteImage.h"
#include "Processing/CommonDCR.h"

// What the detector and the tracker module share: the processor and the
// shared data they hold, their command tables, the reading of argument
// blocks, the commands that reach a detector or a tracker through setters of
// the same names, their allow-change flags and the frame handed on.

// A module's detector or tracker and the shared data handed to it (both
// held as clones): whenever either is set the shared data is attached to
// the processor (attachSharedData) when both are there.
template< class Processor >
struct vde_ProcessorLink
{
    ebs_ObjectRef processorE;
    ebs_ObjectRef sharedDataE;

    // The processor, or null for none or an object of another class.
    Processor* get() const { return ebs_cast< Processor >( processorE.objectPtr() ); }
    void attachShared() const
    {
        Processor* processorL = get();
        if( processorL != nullptr && !sharedDataE.isNull() ) processorL->attachSharedData( *sharedDataE.objectPtr() );
    }
    void processor( const ebs_Object& processorA )
    {
        processorE = processorA;
        attachShared();
    }
    void sharedData( const ebs_Object& sharedA )
    {
        sharedDataE = sharedA;
        attachShared();
    }
};

// What a command does with its argument block.
enum class vde_CommandAction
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
    maxObjects,
};

// A row of a module's command table: the exact name, the action and the
// flag that gates it (null for the commands always accepted).
template< class Module >
struct vde_Command
{
    const char* name;
    vde_CommandAction action;
    bool Module::*flag;
};

// The row named commandA exactly, or null.
template< class Module, size_t N >
const vde_Command< Module >* vde_findCommand( const vde_Command< Module > ( &tableA )[ N ], const ebs_String& commandA )
{
    for( const vde_Command< Module >& commandL : tableA )
        if( commandA == commandL.name ) return &commandL;
    return nullptr;
}

// Whether the module accepts the row now (false for null).
template< class Module >
bool vde_accepts( const Module& moduleA, const vde_Command< Module >* commandA )
{
    return commandA != nullptr && ( commandA->flag == nullptr || moduleA.*( commandA->flag ) );
}

// Element iA of an argument block of floats or int32 (blocks need not be
// aligned).
template< class T >
T vde_argument( const void* argPtrA, int32 iA )
{
    T valueL;
    std::memcpy( &valueL, static_cast< const uint8* >( argPtrA ) + sizeof( T ) * size_t( iA ), sizeof( T ) );
    return valueL;
}

// The rectangle of a "set region" block (four int32 xMin, yMin, xMax,
// yMax); a reversed one raises "<signatureA>:\nInvalid scan region: xMin =
// ..., yMin = ..., xMax = ..., yMax = ...".
ets_IntRect vde_regionArgument( const void* argPtrA, const char* signatureA );

// Applies the commands that reach a detector or a tracker through setters of
// the same names (ranges, sensitivity, conf thresh) and answers true; false
// for any other action, which the module applies itself. A range block
// (lo, hi) becomes (lo, max( hi, lo ) - lo); "set roll" r the range from -r
// to r (width 0 at -r when r < 0); "set range" (a, b) is (a, max( a, b )).
template< class Target >
bool vde_applySharedCommand( vde_CommandAction actionA, const void* argPtrA, Target& targetA )
{
    const auto startL = [ & ] { return vde_argument< float >( argPtrA, 0 ); };
    const auto widthL = [ & ] { return std::max( vde_argument< float >( argPtrA, 1 ), startL() ) - startL(); };
    switch( actionA )
    {
        case vde_CommandAction::distanceRange:
            targetA.setDistanceRange( startL(), std::max( startL(), vde_argument< float >( argPtrA, 1 ) ) );
            return true;
        case vde_CommandAction::roll:
            targetA.setRollRange( -startL(), std::max( startL(), -startL() ) + startL() );
            return true;
        case vde_CommandAction::rollRange: targetA.setRollRange( startL(), widthL() ); return true;
        case vde_CommandAction::panRange: targetA.setPanRange( startL(), widthL() ); return true;
        case vde_CommandAction::tiltRange: targetA.setTiltRange( startL(), widthL() ); return true;
        case vde_CommandAction::sensitivity: targetA.setSensitivity( startL() ); return true;
        case vde_CommandAction::confThresh: targetA.setConfThresh( startL() ); return true;
        default: return false;
    }
}

// An allow-change flag (or pass color image) with its text labels: written
// padded so that the values line up, read unpadded.
template< class Module >
struct vde_ModuleFlag
{
    const char* writeLabel;
    const char* readLabel;
    bool Module::*member;
};

// Writes the flags of a table in order: text one padded line each, binary
// one bool each.
template< class Module, size_t N >
void vde_writeFlags( esm_OutStream& outA, const vde_ModuleFlag< Module > ( &flagsA )[ N ], const Module& moduleA )
{
    for( const vde_ModuleFlag< Module >& flagL : flagsA )
    {
        if( outA.ascii() ) outA.write( flagL.writeLabel );
        outA.write( moduleA.*( flagL.member ) );
        if( outA.ascii() ) outA.write( "\n" );
    }
}

// Reads the first countA flags of a table in order (each label required in
// text).
template< class Module, size_t N >
void vde_readFlags( esm_InStream& inA, const vde_ModuleFlag< Module > ( &flagsA )[ N ], Module& moduleA,
                    size_t countA = N )
{
    for( size_t iL = 0; iL < countA && iL < N; ++iL )
    {
        if( inA.ascii() ) inA.expect( flagsA[ iL ].readLabel );
        inA.read( moduleA.*( flagsA[ iL ].member ) );
    }
}

// The frame a module hands on: with passColourA set and 45058 in the
// private set, a camera frame joining the private set's 45057 and 45058
// without copying (joinA holds it); otherwise the carrier's 45057.
const eim_Image& vde_moduleFrame( const epi_CommonDCR& dcrA, const ebs_ObjectSet& privateA, bool passColourA,
                                  eim_SegmLCByteImage& joinA );

#endif
