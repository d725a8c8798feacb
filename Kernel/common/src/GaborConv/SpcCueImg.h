#ifndef EGC_SPC_CUE_IMG_H
#define EGC_SPC_CUE_IMG_H

#include "Basic/ObjectRef.h"
#include "GaborConv/SpcTrafo.h"
#include "VisualCue/Cue.h"

// The spatial cue image: a four-level pyramid of one image and the jet
// transform over it, answering Gabor jets at any point and extracting the
// jets at the points of a cluster into a homogeneous jet array. init
// prepares it for each frame; every jet it returns is the transform's own
// and valid until the next one is computed, so one cue image serves one
// thread at a time. Stored as the class header and version 100 only (reading
// changes nothing); assignment from another spatial cue image changes
// nothing.
class egc_APhSpcCueImg : public ebs_Class< egc_APhSpcCueImg, egc_ID_APH_SPC_CUE_IMG, evc_CueImage >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& egc_APhSpcCueImg::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;

    egc_APhSpcCueImg() = default;
    egc_APhSpcCueImg( const egc_APhSpcCueImg& ) : ert_RefCounter(), ebs_Class() {}
    virtual egc_APhSpcCueImg& operator=( const egc_APhSpcCueImg& ) { return *this; }

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the pyramid; width and height 0.
    void free() override;

    // The pyramid of imageA (4 levels: its sides must be multiples of 8) and
    // the transform for bankA at its width with at most 3 halvings.
    void init( const eim_Image& imageA, const egc_GaborParam& bankA );

    int32 width() const override { return widthE; }
    int32 height() const override { return heightE; }
    // The full jet at the point (jetAt).
    const evc_Cue& cue( float xA, float yA ) const override { return jetAt( xA, yA ); }
    using evc_Cue::sim;
    using evc_Cue::disp;
    using evc_CueImage::sim;
    using evc_CueImage::disp;

    // Full jets, normalised; the int32 has no effect. Before init they raise
    // ert_Error.
    const egc_APhCue& jetAt( float xA, float yA ) const;
    const egc_APhCue& jetAt( float xA, float yA, int32 ) const { return jetAt( xA, yA ); }
    const egc_APhCue& jetAt( const ets_Float2DVec& pointA ) const { return jetAt( pointA.xE, pointA.yE ); }
    const egc_APhCue& jetAt( const ets_Float2DVec& pointA, int32 ) const { return jetAt( pointA.xE, pointA.yE ); }
    // The entries of kernels [firstA, firstA + countA), not normalised.
    const egc_APhCue& partialJetAt( float xA, float yA, int32 firstA, int32 countA ) const;
    const egc_APhCue& partialJetAt( float xA, float yA, int32 firstA, int32 countA, int32 ) const
    {
        return partialJetAt( xA, yA, firstA, countA );
    }
    const egc_APhCue& partialJetAt( const ets_Float2DVec& pointA, int32 firstA, int32 countA ) const
    {
        return partialJetAt( pointA.xE, pointA.yE, firstA, countA );
    }
    const egc_APhCue& partialJetAt( const ets_Float2DVec& pointA, int32 firstA, int32 countA, int32 ) const
    {
        return partialJetAt( pointA.xE, pointA.yE, firstA, countA );
    }

    // Classes derived from egc_APhCue.
    bool acceptsCueClass( const ebs_ClassId& classIdA ) const override;
    // egc_APhHomCueArr.
    const ebs_ClassId& collectionClass() const override;
    // The full jet at every point of clusterA into a phase or amplitude jet
    // array (derived classes too), sized to the cluster and the bank; any
    // other collection raises "cannot store cues in".
    evc_CueCollection& extractCues( const ege_Cluster2D& clusterA,
                                    evc_CueCollection& outCueCollectionA ) const override;

    const egc_SpcTrafo& transform() const { return trafoE; }
    // The pyramid (null before init).
    const eim_PyramidalImage* pyramid() const;

private:
    const eim_PyramidalImage& readyPyramid( const char* signatureA ) const;

    int32 widthE = 0;
    int32 heightE = 0;
    ebs_ObjectRef imageE;
    egc_SpcTrafo trafoE;
    mutable egc_AbsCue amplitudesE;
};

#endif
