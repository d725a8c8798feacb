#ifndef VLF_SCAN_GEOMETRY_H
#define VLF_SCAN_GEOMETRY_H

#include "Basic/TmplArr.h"
#include "Basic/TypedArr.h"
#include "Tensor/Points.h"
#include "Tensor/Rect.h"

class eim_ByteImage;

// The geometry of the tiled detector's scan. Each reduced copy of an image
// is scanned in up to four quarter turns, numbered 0 to 3 for the angles 0,
// 90, 180 and -90 degrees: a face found upright in the copy turned by quarter
// q has, in the unturned image, the roll found minus that angle, so quarter 0
// holds rolls in [-45, 45), 1 in [-135, -45), 2 in [135, 225) and 3 in
// [45, 135).

// The frame of the camera's face detector, whose rectangles become scan
// regions whatever the size of the images scanned.
constexpr int32 vlf_HW_FRAME_WIDTH = 640;
constexpr int32 vlf_HW_FRAME_HEIGHT = 480;

// ---------------------------------------------------------------- quarter turns of angle ranges

// The quarters an angle range calls for (start startA, width widthA,
// degrees): the range is cut into steps of 360 / 256 degrees (start rounded
// to the nearest step modulo 256, the width to at most 256 steps, none for a
// width at or below 0); a quarter is flagged when more than 16 steps
// (22.5 degrees) fall into it, and when none is, the quarter with the most
// steps (ties keep the lower quarter). Angles that are not finite raise
// ert_Error.
void vlf_quarterFlags( float startA, float widthA, bool flagsA[ 4 ] );
// The same as a four-entry array.
ebs_BoolArr vlf_quarterFlags( float startA, float widthA );

// ---------------------------------------------------------------- hardware regions

// The scan region of a rectangle of the camera's face detector: twice its
// size around its centre (rounded toward minus infinity), clipped to the
// 640 x 480 frame. False, and regionA unchanged, for an empty or inverted
// rectangle and for one whose region lies outside the frame.
bool vlf_hwRegion( const ets_IntRect& rectA, ets_IntRect& regionA );
// The quarters of a hardware rectangle's roll (degrees; 180 and above count
// as roll - 360): those of the range roll -+ 30 degrees clipped to
// -180 ... 180.
void vlf_hwRegionFlags( int32 rollA, bool flagsA[ 4 ] );

// ---------------------------------------------------------------- byte-image transforms

// Halves the image in place: output pixel (x, y) is the rounded-down
// ( a + b + c + d + 2 ) / 4 of the 2 x 2 block at (2x, 2y); an odd last row
// or column is dropped. The pixels are written into the front of the image's
// own block, which then keeps its capacity (the exact-size flag is
// cleared): nothing is allocated.
void vlf_halveInPlace( eim_ByteImage& imageA );

// dstA becomes srcA turned by quarter quarterA: 1 moves source pixel (x, y)
// to (H - 1 - y, x) of an H x W result, 2 to (W - 1 - x, H - 1 - y), 3 to
// (y, W - 1 - x) of an H x W result, 0 copies. Raises ert_Error for another
// quarter or when both are the same image.
void vlf_turnQuarter( const eim_ByteImage& srcA, int32 quarterA, eim_ByteImage& dstA );

// The plain kernel of the turns: srcA of widthA x heightA pixels (rows
// contiguous) into dstA, rows contiguous at the turned width.
void vlf_turnQuarterPixels( const uint8* srcA, int32 widthA, int32 heightA, int32 quarterA, uint8* dstA );

// ---------------------------------------------------------------- coordinates

// A point of an image turned by quarterA (turnedWidthA x turnedHeightA
// pixels) and reduced by factorA, mapped back into the unturned, unreduced
// image: quarter 0 (x, y), 1 (y, Wr - x), 2 (Wr - x, Hr - y), 3 (Hr - y, x),
// times the factor.
ets_Float2DVec vlf_mapBack( const ets_Float2DVec& pointA, int32 quarterA, int32 turnedWidthA, int32 turnedHeightA,
                            float factorA );

// The exclusion rectangles (image coordinates) that overlap the scan
// region regionA, carried into the image turned by quarterA after the
// region was cut out and reduced by factorA: each overlap moved to the
// region's origin, multiplied by k = 1 / factor (0 for a factor at or below
// 0) and rounded, then turned within the reduced region's rounded size.
// mappedA is resized in place to the overlaps with a positive area; returns
// whether there are any.
bool vlf_mapExclusions( const ets_IntRect* exclusionsA, int32 countA, const ets_IntRect& regionA, float factorA,
                        int32 quarterA, ert_TmplArr< ets_IntRect >& mappedA );

// The pairs (xMin, xMax) of every mapped rectangle with yMin <= yA < yMax,
// in array order, into intervalsA (resized in place; empty for a free row).
void vlf_rowIntervals( const ets_IntRect* mappedA, int32 countA, int32 yA, ert_TmplArr< int32 >& intervalsA );
// Whether xA lies in one of the row's intervals (xMin <= x < xMax).
bool vlf_inIntervals( const ert_TmplArr< int32 >& intervalsA, int32 xA );

// A hardware region turned by quarterA within the 640 x 480 frame (1:
// (480 - yMax, xMin, 480 - yMin, xMax), 2: (640 - xMax, 480 - yMax,
// 640 - xMin, 480 - yMin), 3: (yMin, 640 - xMax, yMax, 640 - xMin)), each
// coordinate then divided by factorA and truncated toward zero.
ets_IntRect vlf_turnedRegion( const ets_IntRect& regionA, int32 quarterA, float factorA );

#endif
