/*
 * Turns an image into a source of Gabor jets at arbitrary points. init fills the pyramid and then
 * builds the transform for its width; the jet queries and extractCues first pass through
 * readyPyramid, which raises until both are in place. The transform computes each jet into storage
 * of its own, so a caller has to use or copy a jet before asking for the next one.
 */
#include "GaborConv/SpcCueImg.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "GaborConv/HomCueArr.h"
#include "Geometry/Cluster2D.h"

namespace
{

constexpr int32 cueImgVersion = 100;
// Four levels: level 0 and at most three halvings.
constexpr int32 pyramidDepth = 4;

} // namespace

esm_OutStream& egc_APhSpcCueImg::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), cueImgVersion );
    return outA;
}

esm_InStream& egc_APhSpcCueImg::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), cueImgVersion );
    return inA;
}

// The transform keeps its kernels, but without a pyramid readyPyramid raises until init runs
// again.
void egc_APhSpcCueImg::free()
{
    imageE.clear();
    widthE = 0;
    heightE = 0;
}

void egc_APhSpcCueImg::init( const eim_Image& imageA, const egc_GaborParam& bankA )
{
    // An existing pyramid object is reused from frame to frame; one is created only when the
    // reference holds none or an object of another class. This test is also what makes the
    // static_cast below valid.
    if( ebs_cast< eim_PyramidalImage >( imageE.objectPtr() ) == nullptr )
        imageE.ptr().create( eim_PyramidalImage::staticClassId() );
    eim_PyramidalImage& pyramidL = static_cast< eim_PyramidalImage& >( *imageE.objectPtr() );
    // The size is cleared before the steps that can throw, so a failed init leaves the image
    // marked as not ready instead of pairing a new pyramid with old kernels.
    widthE = 0;
    heightE = 0;
    pyramidL.depth( pyramidDepth );
    pyramidL = imageA;
    // The transform comes after the image because it needs the pyramid's width. Four levels allow
    // three halvings, so a kernel level stays within 0 to 3.
    trafoE.create( bankA, pyramidL.width(), pyramidDepth - 1 );
    widthE = pyramidL.width();
    heightE = pyramidL.height();
}

const eim_PyramidalImage* egc_APhSpcCueImg::pyramid() const
{
    return ebs_cast< eim_PyramidalImage >( imageE.objectPtr() );
}

const eim_PyramidalImage& egc_APhSpcCueImg::readyPyramid( const char* signatureA ) const
{
    const eim_PyramidalImage* pyramidL = pyramid();
    // A null pyramid means init has not run or free was called, width 0 that the last init failed,
    // and no kernels that there is nothing to compute a jet with.
    if( pyramidL == nullptr || widthE == 0 || trafoE.kernelCount() == 0 )
        throw ert_Error( "%s:\nthe cue image holds no image (init first)", signatureA );
    return *pyramidL;
}

const egc_APhCue& egc_APhSpcCueImg::jetAt( float xA, float yA ) const
{
    return trafoE.jetAt( xA, yA, readyPyramid( "const egc_APhCue& egc_APhSpcCueImg::jetAt( float xA, float yA ) const" ) );
}

const egc_APhCue& egc_APhSpcCueImg::partialJetAt( float xA, float yA, int32 firstA, int32 countA ) const
{
    return trafoE.partialJetAt(
        xA, yA,
        readyPyramid( "const egc_APhCue& egc_APhSpcCueImg::partialJetAt( float xA, float yA, int32 firstA, int32 "
                      "countA ) const" ),
        firstA, countA );
}

bool egc_APhSpcCueImg::acceptsCueClass( const ebs_ClassId& classIdA ) const
{
    // Amplitude jets are refused here, although extractCues can fill an amplitude array.
    return classIdA.isA( egc_APhCue::staticClassId() );
}

const ebs_ClassId& egc_APhSpcCueImg::collectionClass() const
{
    return egc_APhHomCueArr::staticClassId();
}

evc_CueCollection& egc_APhSpcCueImg::extractCues( const ege_Cluster2D& clusterA,
                                                  evc_CueCollection& outCueCollectionA ) const
{
    const char* const signatureL = "evc_CueCollection& extractCues( const ege_Cluster2D& clusterA, "
                                   "evc_CueCollection& outCueCollectionA ) const";
    egc_APhHomCueArr* phasesL = ebs_cast< egc_APhHomCueArr >( &outCueCollectionA );
    egc_AbsHomCueArr* amplitudesL = ebs_cast< egc_AbsHomCueArr >( &outCueCollectionA );
    if( phasesL == nullptr && amplitudesL == nullptr )
        throw ert_Error( "%s: cannot store cues in '%s'", signatureL, outCueCollectionA.classId().name() );
    const eim_PyramidalImage& pyramidL = readyPyramid( signatureL );
    const egc_GaborParam& bankL = trafoE.jet().bank();
    // The target is sized with the transform's own bank, so its slots match the jets stored below.
    // An empty cluster leaves an array of size 0.
    if( phasesL != nullptr ) phasesL->init( clusterA.size(), bankL );
    else amplitudesL->init( clusterA.size(), bankL );
    for( int32 iL = 0; iL < clusterA.size(); ++iL )
    {
        const ets_Float2DVec& pointL = clusterA[ iL ];
        const egc_APhCue& jetL = trafoE.jetAt( pointL.xE, pointL.yE, pyramidL );
        if( phasesL != nullptr ) phasesL->store( iL, jetL );
        else
        {
            // This assignment takes the amplitudes and drops the phases. The scratch jet is a
            // mutable member, so even this const method must not run in two threads on one object.
            amplitudesE = jetL;
            amplitudesL->store( iL, amplitudesE );
        }
    }
    return outCueCollectionA;
}
