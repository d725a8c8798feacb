#ifndef EGC_SPC_TRAFO_H
#define EGC_SPC_TRAFO_H

#include "Basic/Object.h"
#include "Basic/TmplArr.h"
#include "GaborConv/ClassRegistry.h"
#include "GaborConv/JetCue.h"
#include "GaborConv/SpcKernel.h"
#include "Image/Image.h"
#include "Image/PyramidalImage.h"

// The Gabor jet transform: for a point of an image pyramid, the amplitude
// and phase of the response to every kernel of a bank, each kernel centred
// on the point at its own pyramid level over a patch that wraps around the
// image borders. Eight kernels at a time share one patch and one call of the
// generated dot-product pipeline (16 int32 sums); the eight kernels of a
// group must therefore share level and size. The result is phase-corrected
// for the position of the point inside its coarse pixel and, for a full jet,
// normalised to unit length.
//
// The filters of each group are laid out once and kept until the bank
// changes (create, assignment, free) or another first kernel or size uses
// the group; after that a jet computation allocates nothing unless the patch
// must grow. The jet, the patch and the filters are state of the object:
// one transform serves one thread at a time. Not streamable: write and read
// raise ert_NotImplementedError after the class header.
class egc_SpcTrafo : public ebs_Class< egc_SpcTrafo, egc_ID_SPC_TRAFO >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& egc_SpcTrafo::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;

    // Eight kernels per group, at most three groups per computation.
    static constexpr int32 groupSize = 8;
    static constexpr int32 maxGroups = 3;

    egc_SpcTrafo() = default;
    egc_SpcTrafo( const egc_SpcTrafo& trafoA );
    // The image width, the kernels and the jet's bank and size; the filters
    // are laid out again on the next computation.
    virtual egc_SpcTrafo& operator=( const egc_SpcTrafo& trafoA );

    // Derives from egc_SpcTrafo and has the same image width.
    EBS_DECLARE_EQUALITY( egc_SpcTrafo )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the kernels and the jet; image width 0.
    void free() override;

    // Builds one kernel per entry of the bank for a pyramid whose level 0 is
    // imageWidthA wide with at most maxHalvingsA halvings, and sizes the jet
    // to the bank. Raises ert_RangeError for more than 24 kernels and for a
    // group of eight (from kernel 0) whose kernels differ in level or size,
    // besides the kernels' own errors; a failed create leaves the transform
    // empty.
    void create( const egc_GaborParam& bankA, int32 imageWidthA, int32 maxHalvingsA );

    // The full jet at (xA, yA) of level 0, normalised (every entry 0 stays
    // 0). Positions are rounded to the nearest pixel and taken modulo 2^16;
    // the rest turns the phases. Non-finite positions raise ert_RangeError.
    // Returns the transform's own jet, overwritten by the next computation.
    const egc_APhCue& jetAt( float xA, float yA, const eim_PyramidalImage& pyramidA, int32 unusedA = 0 ) const;
    // Entries [firstA, firstA + countA) only, not normalised; every other
    // entry is (0, 0).
    const egc_APhCue& partialJetAt( float xA, float yA, const eim_PyramidalImage& pyramidA, int32 firstA,
                                    int32 countA, int32 unusedA = 0 ) const;
    // The integer-position core: kernels firstA + 8 g ... for g below
    // countA / 8 computed, the rest (0, 0). firstA and countA outside the
    // bank, a pyramid level missing or empty, a pyramid that is not of
    // bytes, or a group of mixed levels or sizes raise ert_RangeError (or
    // ert_Error for the image class); a pipeline failure raises ert_Error
    // with its code and report.
    const egc_APhCue& computeJet( int32 xA, int32 yA, const eim_PyramidalImage& pyramidA, int32 firstA, int32 countA,
                                  int32 unusedA = 0 ) const;
    // Cuts widthA x heightA pixels of a byte image from (xA, yA) into the
    // patch, continuing at row 0 and column 0 past the borders. A patch
    // larger than the source raises the "dstImage must not be larger" error;
    // a start outside the source, a negative size or another image class
    // raise too.
    void copyImageSection( const eim_Image& srcA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const;

    int32 imageWidth() const { return imageWidthE; }
    int32 kernelCount() const { return kernelsE.size(); }
    const egc_SpcKernel& kernel( int32 indexA ) const { return kernelsE[ indexA ]; }
    const egc_APhCue& jet() const { return jetE; }
    // The last patch cut, row-major, patchWidth() x patchHeight().
    const int16* patch() const { return patchE.data(); }
    int32 patchWidth() const { return patchWidthE; }
    int32 patchHeight() const { return patchHeightE; }

private:
    // What a group's filters were laid out for; a generation of 0 never
    // matches, so a new transform lays them out on first use.
    struct Group
    {
        ert_TmplArr< int16 > filterE; // 16 x n^2, element [ x, t ] at x + 16 t
        int32 firstE = -1;
        int32 sizeE = 0;
        uint64 generationE = 0;
    };

    void checkGroup( int32 firstA, const char* signatureA ) const;
    // computeJet at the rounded position, the phases of kernels [firstA,
    // firstA + countA) turned for the rest.
    void shiftedJet( float xA, float yA, const eim_PyramidalImage& pyramidA, int32 firstA, int32 countA,
                     const char* signatureA ) const;

    int32 imageWidthE = 0;
    ert_TmplArr< egc_SpcKernel > kernelsE;
    // Changes whenever the kernels may have changed.
    uint64 generationE = 0;

    mutable egc_APhCue jetE;
    mutable Group groupsE[ maxGroups ];
    mutable int32 resultE[ 2 * groupSize ] = {};
    mutable ert_TmplArr< int16 > patchE;
    mutable int32 patchWidthE = 0;
    mutable int32 patchHeightE = 0;
};

#endif
