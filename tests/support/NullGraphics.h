#ifndef TESTS_NULL_GRAPHICS_H
#define TESTS_NULL_GRAPHICS_H

#include "Graphics/Graphics.h"

// A painting target that draws nothing, for tests that reach a paint
// operation only to see what it raises or that it returns.
class NullTestGraphics : public egr_Graphics
{
public:
    void drawBitmap( int32, int32, int32, int32, const egr_Bitmap&, int32, int32, int32, int32 ) const override {}
    void setColor( uint8, uint8, uint8 ) override {}
    void markPoint( int32, int32, int32 ) const override {}
    void drawCircle( int32, int32, int32 ) const override {}
};

#endif
