#ifndef VIN_CONV_GEOMETRY_H
#define VIN_CONV_GEOMETRY_H

#include "Basic/Types.h"
#include "Tensor/Points.h"
#include "v_IntNet/Image.h"
#include "v_IntNet/Int8Image.h"
#include "v_IntNet/Net.h"

// Where the patches of the convolutions lie: the float and the 8-bit layers
// share the geometry, the checks of their passes and the extents their
// fields are checked with, and the fields that describe a convolution.

// aA bA for factors at least 0, capped at 2^40 (beyond any image), so that
// sums of a few such extents never overflow.
int64 vin_cappedProduct( int64 aA, int64 bA );

// The patch of f bundle x kernel size.w values across and kernel size.h
// down, or -1 x -1 when that is no image size.
vin_ImageSize vin_patchOf( int32 bundleA, const vin_ImageSize& kernelA );

// The image a pass reads its patches from: its size and the signatures of
// its two window copies (getSubImage), which sign the window errors.
struct vin_PatchSource
{
    int32 width;
    int32 height;
    const char* plainSignature;
    const char* gatherSignature;
};

// The patches of a convolution: at origins ( x step.x bundle, y step.y ) from
// the input offset for x < rSize.w, y < rSize.h, the plain window of the
// patch size or, when spacing is given, the strided gather of kernel.w
// bundles of bundle values spacing.x bundles apart from kernel.h rows
// spacing.y rows apart. All fields at least 0.
struct vin_ConvPatches
{
    int32 bundle;
    vin_ImageSize kernel;
    vin_ImageSize patch;
    const ets_Int2DVec* spacing;
    ets_Int2DVec step;
    vin_ImageSize rSize;

    // The values across and rows down that all patches cover from the first
    // origin ((0, 0) without patches; beyond 2^40 capped there).
    int64 extentW() const;
    int64 extentH() const;
    // Raises the window error of the first patch, in the pass's order (rows,
    // then positions), that leaves the source at fOffA; nothing when all fit.
    void check( const vin_Offset& fOffA, const vin_PatchSource& sourceA ) const;
};

// The patches of a convolution with pooling: plain windows of the patch size
// at ( pool size.w conv step.x x + px conv step.x, pool size.h conv step.y y
// + py ) from the input offset, for pooled positions x < pool steps.w, y <
// pool steps.h and window positions px < pool size.w, py < pool size.h.
struct vin_PoolPatches
{
    vin_ImageSize patch;
    ets_Int2DVec convStep;
    vin_ImageSize poolSize;
    vin_ImageSize poolSteps;

    int64 extentW() const;
    int64 extentH() const;
    // As vin_ConvPatches::check, in the pass's order: pooled rows, pooled
    // positions, window rows, window columns.
    void check( const vin_Offset& fOffA, const vin_PatchSource& sourceA ) const;
};

// The fields both kinds of convolution layer share, float or 8-bit by the
// weight array (vin_ImageArr, vin_Int8ImageArr).
template< class Weights >
class vin_ConvFields
{
public:
    // The patch: (f bundle kernel size.w) x kernel size.h; -1 x -1 when that
    // is no image size.
    vin_ImageSize patchSize() const { return vin_patchOf( fBundleE, kernelSizeE ); }
    // The checks of these fields, for an output of positionsA.w x
    // positionsA.h positions of r bundle values: none negative, the patch an
    // image size (for exactSumsA, whose sums must be exact, of at most
    // vin_INT8_LONGEST_SUM values), at least r bundle weight images of at
    // least the patch's length each (the sums read that many), and an r area
    // that holds the output.
    void checkShared( vin_FieldCheck& checkA, const vin_ImageSize& positionsA, bool exactSumsA ) const;

    // Channels per input position.
    int32 fBundleE = 0;
    // Output channels per position: the number of kernels.
    int32 rBundleE = 0;
    // Kernel width in positions, height in rows.
    vin_ImageSize kernelSizeE;
    vin_ImageSize fAreaE;
    // Output area in values.
    vin_ImageSize rAreaE;
    // r bundle kernels of the patch's size (8-bit ones each with its own
    // exponent).
    Weights weightImageArrE;
    // The output exponent (of the 8-bit twin, for the float layers).
    int32 rExpE = -6;
};

extern template class vin_ConvFields< vin_ImageArr >;
extern template class vin_ConvFields< vin_Int8ImageArr >;

#endif
