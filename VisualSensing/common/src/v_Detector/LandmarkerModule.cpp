/*
 * Places landmarks on the spatial graph that the carrier already holds and derives pose, toolkit
 * graph, box and confidence from it, with light and surface if those parts are attached. The order
 * of steps in inProcess matters, because each later step reads the graph or the matrix that
 * earlier ones left behind. Only the local detector is required; the other parts are skipped when
 * their reference is null. One table of references drives copying, storing and embedding, so these
 * stay in step.
 */
#include "v_Detector/LandmarkerModule.h"

#include "Basic/InStream.h"
#include "Basic/KeyedSet.h"
#include "Basic/OutStream.h"
#include "Basic/ValueObj.h"
#include "GraphPoints/GraphFit.h"
#include "GraphPoints/GraphMetric.h"
#include "Tensor/FloatVec.h"
#include "Tensor/ScalarOperator.h"
#include "v_Detector/BoxParam.h"
#include "v_Detector/LandmarkParts.h"
#include "v_Detector/Pose.h"

namespace
{

// The references in stored order: the text keyword, the written label and
// the first version whose binary form holds the reference.
struct Part
{
    const char* keyword;
    const char* label;
    // A pointer to member, so the one static table serves every module object.
    ebs_ObjectRef vde_LandmarkerModule::*ref;
    // Consulted only for binary streams; the text form recognises a reference by its keyword.
    int32 since;
};

// The row order is the binary order. A row may stand in the middle as long as its version is
// right: a version 101 stream holds local detector, pose estimator, light estimator, conf map, sdk
// graph and box param, and read skips graph operator (103) and surface estimator (102).
const Part partsS[] = {
    { "local detector", "local detector =    ", &vde_LandmarkerModule::localDetectorE, 100 },
    { "graph operator", "graph operator =    ", &vde_LandmarkerModule::graphOperatorE, 103 },
    { "pose estimator", "pose estimator =    ", &vde_LandmarkerModule::poseEstimatorE, 100 },
    { "light estimator", "light estimator =   ", &vde_LandmarkerModule::lightEstimatorE, 101 },
    { "surface estimator", "surface estimator = ", &vde_LandmarkerModule::surfaceEstimatorE, 102 },
    { "conf map", "conf map =          ", &vde_LandmarkerModule::confMapE, 100 },
    { "sdk graph", "sdk graph =         ", &vde_LandmarkerModule::sdkGraphE, 100 },
    { "box param", "box param =         ", &vde_LandmarkerModule::boxParamE, 100 },
};

// The part a reference holds as class T, or null when it holds none; another
// class raises the reference's "cannot cast".
template< class T >
const T* part( const ebs_ObjectRef& refA )
{
    if( refA.isNull() ) return nullptr;
    // The static_cast relies on object having checked the class. The reference keeps ownership, so
    // the pointer is good only while the part stays attached.
    return &static_cast< const T& >( refA.object( T::staticClassId() ) );
}

} // namespace

// ================================================================ assignment

vde_LandmarkerModule::vde_LandmarkerModule( const vde_LandmarkerModule& moduleA ) : ert_RefCounter(), ebs_Class()
{
    operator=( moduleA );
}

// Assigns the base part, the references and the colour flag. The working members rbfMapE and
// colourFrameE are left out, since processing fills them before it uses them.
vde_LandmarkerModule& vde_LandmarkerModule::operator=( const vde_LandmarkerModule& moduleA )
{
    if( this == &moduleA ) return *this;
    epi_Module::operator=( moduleA );
    for( const Part& partL : partsS ) this->*partL.ref = moduleA.*partL.ref;
    allowColorE = moduleA.allowColorE;
    return *this;
}

epi_Module& vde_LandmarkerModule::operator=( const epi_Module& moduleA )
{
    // Called with the epi_Module reference itself, this would resolve to the same function and
    // never return; as an ebs_Object it reaches the generic assignment.
    operator=( static_cast< const ebs_Object& >( moduleA ) );
    return *this;
}

// ================================================================ stored form

esm_OutStream& vde_LandmarkerModule::write( esm_OutStream& outA ) const
{
    epi_Module::write( outA );
    ebs_writeVersion( outA, classId(), landmarkerModuleVersion );
    // The binary form writes all eight references, empty ones included, because nothing else marks
    // their places.
    if( !outA.ascii() )
    {
        outA.write( allowColorE );
        for( const Part& partL : partsS ) ( this->*partL.ref ).write( outA );
        return outA;
    }
    outA.write( "{\n" );
    outA.incIndent();
    outA.write( "allow color =       " );
    outA.write( allowColorE );
    outA.write( "\n" );
    for( const Part& partL : partsS )
    {
        outA.write( partL.label );
        ( this->*partL.ref ).write( outA );
        outA.write( "\n" );
    }
    outA.decIndent();
    outA.write( "}\n" );
    return outA;
}

esm_InStream& vde_LandmarkerModule::read( esm_InStream& inA )
{
    epi_Module::read( inA );
    const int32 versionL = ebs_version( inA, classId(), landmarkerModuleVersion );
    // What the stream does not hold keeps no trace of an earlier model.
    allowColorE = false;
    // Clearing all of them first covers both a reference newer than a binary stream and one left
    // out of a text stream.
    for( const Part& partL : partsS ) ( this->*partL.ref ).clear();
    if( !inA.ascii() )
    {
        inA.read( allowColorE );
        for( const Part& partL : partsS )
            if( versionL >= partL.since ) ( this->*partL.ref ).read( inA );
        return inA;
    }
    inA.expect( "{" );
    // Text fields may come in any order and each may be absent; the closing brace ends the loop.
    while( !inA.accept( "}" ) )
    {
        if( inA.accept( "allow color" ) )
        {
            inA.expect( "=" );
            inA.read( allowColorE );
            continue;
        }
        const Part* foundL = nullptr;
        for( const Part& partL : partsS )
            if( inA.accept( partL.keyword ) )
            {
                foundL = &partL;
                break;
            }
        // parseError has to raise here, because foundL is dereferenced right after.
        if( foundL == nullptr ) inA.parseError( "'}' expected" );
        inA.expect( "=" );
        ( this->*foundL->ref ).read( inA );
    }
    return inA;
}

void vde_LandmarkerModule::embed()
{
    for( const Part& partL : partsS )
        if( ebs_Object* objectL = ( this->*partL.ref ).objectPtr() ) objectL->embed();
}

// ================================================================ processing

const eim_Image& vde_LandmarkerModule::frame() const
{
    const epi_CommonDCR& dcrL = dcr();
    // Colour needs both the flag and the UV image; if either is lacking, the byte image alone is
    // used and no error is raised.
    if( allowColorE && dcrL.contains( epi_MAIN_UV_IMAGE ) )
    {
        ebs_ObjectSet& itemsL = dcrL.items();
        // The joined frame is given pointers to the carrier's own images, and being a member it
        // outlives this call.
        colourFrameE.imagePtr( itemsL.objectRef( int32( epi_MAIN_BYTE_IMAGE ) ).ptr(),
                               itemsL.objectRef( int32( epi_MAIN_UV_IMAGE ) ).ptr() );
        return colourFrameE;
    }
    return dcrL.image( epi_MAIN_BYTE_IMAGE );
}

// A step that raises leaves the carrier not approved, but the items set by earlier steps, and the
// graph they moved, stay as they are.
void vde_LandmarkerModule::inProcess() const
{
    epi_CommonDCR& dcrL = dcr();
    // Approved again only when every step succeeded.
    dcrL.approved( false );
    const eim_Image& frameL = frame();
    if( localDetectorE.isNull() )
        throw ert_Error( "%s:\ndetector is missing", "void vqk_VdeLandmarker::inProcess() const" );
    // The typed reader checks the class; the graph is changed in place.
    dcrL.spatialGraph( epi_MAIN_SPATIAL_GRAPH );
    egp_SpatialGraph& graphL = static_cast< egp_SpatialGraph& >( dcrL.object( epi_MAIN_SPATIAL_GRAPH ) );

    // Input and output are the same graph, so the landmarks are moved in place on the carrier. The
    // raw confidence waits until the conf map near the end.
    float confidenceL = part< vde_LocalDetector >( localDetectorE )->process( frameL, graphL, graphL );
    // Runs before pose, light and surface so that they see the graph after the operator.
    if( const egp_GraphOperator* operatorL = part< egp_GraphOperator >( graphOperatorE ) ) operatorL->process( graphL );
    if( const vde_PoseEstimator* poseL = part< vde_PoseEstimator >( poseEstimatorE ) )
    {
        // The matrix reaches the graph only after estimate has returned. Without a pose estimator
        // the graph keeps the matrix it has, and the angles below come from that one.
        ets_Float3DMat matL;
        poseL->estimate( frameL, graphL, matL );
        graphL.principalMatE = matL;
    }
    if( const vde_LightEstimator* lightL = part< vde_LightEstimator >( lightEstimatorE ) )
        dcrL.set( epi_LIGHT_INFO, lightL->estimate( frameL, graphL ) );
    if( const vde_SurfaceEstimator* surfaceL = part< vde_SurfaceEstimator >( surfaceEstimatorE ) )
        dcrL.set( epi_SURFACE_GRAPH, surfaceL->estimate( graphL ) );

    const ets_Float3DVec angleL = vde_poseVec( graphL.principalMatE, vde_EULER_ROLL_TILT_PAN );
    ets_FloatVec& poseVecL = static_cast< ets_FloatVec& >( dcrL.set( epi_POSE_INFO, ets_FloatVec::staticClassId() ) );
    poseVecL.size( 3 );
    poseVecL[ 0 ] = angleL.xE;
    poseVecL[ 1 ] = angleL.yE;
    poseVecL[ 2 ] = angleL.zE;

    const egp_SpatialGraph* referenceL = part< egp_SpatialGraph >( sdkGraphE );
    // set returns the stored item, so the changes below act directly on the carrier's toolkit
    // graph. It starts as a copy of the sdk graph, or of the landmark graph when there is none.
    egp_SpatialGraph& toolkitL =
        static_cast< egp_SpatialGraph& >( dcrL.set( epi_TOOLKIT_GRAPH, referenceL != nullptr ? *referenceL : graphL ) );
    if( referenceL != nullptr )
    {
        // The map is fitted while toolkitL still has the sdk graph's own coordinates and is then
        // applied to all groups, which brings it onto the face. Its matrix still belongs to the
        // sdk graph, so the landmark graph's replaces it.
        egp_commonNodeRBFMap( toolkitL, graphL, rbfMapE, ets_RIGID, ege_RBF_LINEAR );
        toolkitL.map( rbfMapE, egp_ALL_GROUPS );
        toolkitL.principalMatE = graphL.principalMatE;
    }
    // Must follow the mapping: taken earlier, the box would describe the sdk graph's own position
    // instead of the face.
    if( const vde_BoxParam* boxL = part< vde_BoxParam >( boxParamE ) )
        dcrL.set( epi_TOOLKIT_BOUNDING_BOX, boxL->box( toolkitL ) );

    // Without a conf map the local detector's value is passed on unchanged.
    if( const ets_ScalarOperator* mapL = part< ets_ScalarOperator >( confMapE ) ) confidenceL = mapL->map( confidenceL );
    dcrL.confidence( confidenceL );
    static const ebs_String confKeyS( "lm-conf" );
    ebs_ObjectSSet& attributesL =
        static_cast< ebs_ObjectSSet& >( dcrL.set( epi_ATTRIBUTES, ebs_ObjectSSet::staticClassId() ) );
    // Reads the confidence back from the carrier, so the attribute matches what the carrier
    // reports.
    static_cast< ebs_FloatObj& >( attributesL.object( confKeyS, ebs_FloatObj::staticClassId() ) )
        .setValue( dcrL.confidence() );
    static_cast< ebs_IntObj& >( dcrL.set( epi_LM_ID, ebs_IntObj::staticClassId() ) ).setValue( moduleId() );
    dcrL.approved( true );
}
