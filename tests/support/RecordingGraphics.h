#ifndef TESTS_RECORDING_GRAPHICS_H
#define TESTS_RECORDING_GRAPHICS_H

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Graphics/Graphics.h"

// A painting target that records every call it receives, in order, into a
// log that its clones share (they are handles on one surface, as painting
// targets are). Each entry names the call, its arguments, the colour the
// receiving handle had when it drew ("(none)" before a colour was set) and
// the receiver: "original", or "clone 1", "clone 2" ... in the order the
// clones were made (a clone's clone too):
//     "clone 1 of original", "color 0 64 192 on clone 1",
//     "line 1 2 3 4 in 0 64 192 on clone 1", "mark 5 6 2 in 255 0 0 on clone 1"
class RecordingTestGraphics : public egr_Graphics
{
public:
    RecordingTestGraphics() : logE( std::make_shared< Log >() ) {}

    ebs_ObjectPtr clone() const override
    {
        const std::string nameL = "clone " + std::to_string( ++logE->clonesE );
        record( nameL + " of " + nameE );
        ebs_ObjectPtr ptrL;
        ptrL.adopt( new RecordingTestGraphics( logE, nameL ) );
        return ptrL;
    }
    void drawBitmap( int32 xA, int32 yA, int32 wA, int32 hA, const egr_Bitmap&, int32, int32, int32, int32 ) const override
    {
        drawn( "bitmap " + numbers( { xA, yA, wA, hA } ) );
    }
    void setColor( uint8 redA, uint8 greenA, uint8 blueA ) override
    {
        colourE = numbers( { redA, greenA, blueA } );
        record( "color " + colourE + " on " + nameE );
    }
    void markPoint( int32 xA, int32 yA, int32 sizeA ) const override { drawn( "mark " + numbers( { xA, yA, sizeA } ) ); }
    void drawCircle( int32 xA, int32 yA, int32 radiusA ) const override
    {
        drawn( "circle " + numbers( { xA, yA, radiusA } ) );
    }
    void drawLine( int32 x1A, int32 y1A, int32 x2A, int32 y2A ) const override
    {
        drawn( "line " + numbers( { x1A, y1A, x2A, y2A } ) );
    }
    void drawRect( int32 xA, int32 yA, int32 wA, int32 hA ) const override { drawn( "rect " + numbers( { xA, yA, wA, hA } ) ); }

    // Every call received by this target and its clones, in order.
    const std::vector< std::string >& log() const { return logE->entriesE; }

private:
    struct Log
    {
        std::vector< std::string > entriesE;
        int clonesE = 0;
    };

    RecordingTestGraphics( std::shared_ptr< Log > logA, std::string nameA ) : logE( std::move( logA ) ), nameE( std::move( nameA ) ) {}

    static std::string numbers( std::initializer_list< int32 > valuesA )
    {
        std::string textL;
        for( int32 vL : valuesA ) textL += ( textL.empty() ? "" : " " ) + std::to_string( vL );
        return textL;
    }
    void drawn( const std::string& callA ) const { record( callA + " in " + colourE + " on " + nameE ); }
    void record( const std::string& entryA ) const { logE->entriesE.push_back( entryA ); }

    std::shared_ptr< Log > logE;
    std::string nameE = "original";
    std::string colourE = "(none)";
};

#endif
