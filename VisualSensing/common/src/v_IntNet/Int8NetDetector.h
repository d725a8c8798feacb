#ifndef VIN_INT8_NET_DETECTOR_H
#define VIN_INT8_NET_DETECTOR_H

#include "Basic/ObjectCollection.h"
#include "Basic/ObjectRef.h"
#include "Basic/ObjectStack.h"
#include "Basic/String.h"
#include "Basic/TmplArr.h"
#include "Basic/TypedArr.h"
#include "Geometry/Cluster2D.h"
#include "GraphPoints/SpatialGraph.h"
#include "Image/ByteImage.h"
#include "Tensor/Alt.h"
#include "v_Detector/RefDistance.h"
#include "v_IntNet/ClassRegistry.h"
#include "v_IntNet/Image.h"
#include "v_IntNet/Int8Image.h"
#include "v_IntNet/Int8Net.h"
#include "v_LandmarkDetector/Detector.h"

// What the network detectors share: the network input cut out of a sample.
class vin_NetDetector
{
public:
    // fImageA becomes the sizeA window at (xOffsA, yOffsA) of the sample,
    // each byte b as the element b - 128 at exponent -7 (so 0..255 stand for
    // -1 .. 127 / 128). A negative offset or a window beyond the sample
    // raises "vin_Int8Image& vin_NetDetector::createFImage( ... ):\noffset
    // (x,y) out of range", a negative size "...:\nsize (w,h) is negative";
    // fImageA is then unchanged.
    static vin_Int8Image& createFImage( const eim_ByteImage& sampleA, int32 xOffsA, int32 yOffsA,
                                        const vin_ImageSize& sizeA, vin_Int8Image& fImageA );
};

// The fit of one heat map: the weighted mean of its positions (with the
// prior) and the information matrix [[a, b], [b, d]] (precision times the
// inverse covariance), in heat-map pixels, and the total weight.
struct vin_NodeFit
{
    double meanXE = 0, meanYE = 0;
    double aE = 0, bE = 0, dE = 0;
    double weightE = 0;
};

// The landmark detector on an 8-bit network: it poses the reference graph
// like the input graph, fits it to the input graph's nodes, warps the face
// into a sample of the network's input size, runs the network once (its
// output holds one heat map per landmark, interleaved) and fits each heat
// map with a weighted Gaussian about a prior. Each node is stored in the
// detection with its position and information matrix in image
// coordinates; the total weight is the score.
//
// Configuration (stored in this order):
// - name: a free name;
// - pose estimator: an optional vde_PoseEstimator; no class of the library
//   implements one, so it is empty in practice (one that is set raises at
//   run time);
// - ref graph: the reference landmark graph (an egp_SpatialGraph);
// - ref distance: two node ids and the distance between them that the
//   sample is normalised to;
// - net: the vin_Int8Net;
// - one act, zero act: the heat-map activations of full and of no weight
//   (0.6, -0.6);
// - id arr: the node ids to detect, in heat-map (channel) order;
// - alt arr: one ets_Float2DAlt per id, from sample to that node's
//   heat-map coordinates;
// - input std dev, input activity: the prior's standard deviation (heat-map
//   pixels) and weight (1, 1);
// - precision: the factor of the information matrices (1);
// - allow mirroring: what allowMirroring answers (false);
// - filter warp coord adjust: the coordinate flag of the sample warp
//   (false).
//
// Stored form (class header, version 1.01): text "name = " and the quoted
// name, then the labels padded to 18 characters ("pose estimator =  ",
// "ref graph =       ", ..., "allow mirroring = ") and "filter warp coord
// adjust = ", one line each, in the order above; references in their own
// form, the reference distance and both arrays as full objects. Binary: the
// same values in order (the name's characters and a NUL, bools one byte
// each). Data of version 1.00 end after "allow mirroring" (adjust false). A
// refused read leaves the detector as it was.
//
// Before use (process), the model data are checked: the net and the ref
// graph must be set, id arr not empty, alt arr must hold one ets_Float2DAlt
// per id, each invertible with a finite inverse, every id must be a node of
// the reference graph, the net's output width a multiple of the id count,
// and one act above zero act (otherwise every weight divides by zero).
//
// Equality is the landmark detector interface's (any detector). The sample,
// the network images, the object stack and the graphs of a run are kept for
// the next, so a warm detector allocates nothing of its own; process is
// const but uses them: one detector serves one thread at a time.
class vin_Int8NetDetector : public ebs_Class< vin_Int8NetDetector, vin_ID_INT8_NET_DETECTOR, vtp_Detector >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_Int8NetDetector::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vin_Int8NetDetector();
    // The configuration (references and arrays cloned); the scratch starts
    // empty.
    vin_Int8NetDetector( const vin_Int8NetDetector& detectorA );
    // Copies every field of the configuration; the scratch stays.
    vin_Int8NetDetector& operator=( const vin_Int8NetDetector& detectorA );
    ~vin_Int8NetDetector() override = default;

    // A vin_Int8NetDetector (or derived): the typed assignment. An
    // ebs_ObjectSSet of settings: "input std dev", "input activity" and
    // "precision" take the number of their key (the set's toDouble), "allow
    // mirroring" its flag (toBool), each only where the key is present; other
    // keys are ignored, and a value the set cannot convert raises its error
    // with nothing changed. Any other class raises "ebs_Object&
    // vin_Int8NetDetector::operator=( const ebs_Object& objectA ) : cannot
    // convert class '<from>&' into 'vin_Int8NetDetector&'".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // The "allow mirroring" flag.
    bool allowMirroring() const override;
    // Places the nodes of id arr on imageA (an eim_ByteImage) for the face
    // that graphA roughly locates:
    // 1. the model data are checked (see above);
    // 2. G = createSample( image, graph, the net's f area, identity, ... );
    // 3. the net runs once on createFImage of the whole sample, into an
    //    image of its r area (zeros at exponent 0 before the pass);
    // 4. node i (n ids): its heat map is fitted (fitNode) about the prior
    //    A_i( cluster point i ), A_i entry i of alt arr; H_i = A_i G maps
    //    the image into the heat map (matrix L = L_A L_G, vector A_i( G's
    //    vector )); the node lies at H_i^-1( mean ) with the information
    //    L^T J L, J = [[a, b], [b, d]];
    // 5. the node is stored with vtp_Detection::add( row, x, y, xx, xy, yy ),
    //    row the position of its id in detectionA's id arr.
    // Returns the sum of the weights. Raises "float
    // vin_Int8NetDetector::process( ... ) const:\nnode id '<id>' not part of
    // topology\n" for an id the detection lacks (the nodes before it stay
    // stored), and, before any node is stored, the model data's errors,
    // createSample's, "...:\nthe map of node <i> from the image into its
    // heat map is singular or not finite" and the network's errors.
    float process( const eim_Image& imageA, const egp_SpatialGraph& graphA, vtp_Detection& detectionA ) const override;

    // The number of ids and the id at an index (ert_RangeError outside).
    virtual int32 idCount() const;
    virtual int32 id( int32 indexA ) const;

    // The sample of sizeA (sampleA) for the face of graphA and the map G
    // from image to sample coordinates it was warped by; clusterA gets one
    // sample point per id:
    // 1. imageA must be an eim_ByteImage;
    // 2. on a copy of the reference graph, s = ref distance value / the
    //    distance of the ref distance's nodes;
    // 3. Q = the pose (convention 1) of the pose estimator's matrix or else
    //    graphA's principal matrix, with roll 0;
    // 4. the copy is transformed by M = [matA, 1] Q s about the origin;
    // 5. G = the ets_RIGID_MIRROR fit of graphA's common nodes onto it;
    // 6. cluster point k is G( graphA's node of id k ) where graphA has it,
    //    else the transformed reference's node of id k;
    // 7. G and the cluster are moved by ( w / 2, h / 2 ) - the cluster's
    //    centre, so that the nodes' centre is the sample's centre;
    // 8. the sample is eim_filterWarp of the image through G (scale
    //    threshold 3, bilinear, the "filter warp coord adjust" flag).
    // Raises "ets_Float2DAlt vin_Int8NetDetector::createSample( ... )
    // const:\nimageA (<class>) must be eim_ByteImage", the references'
    // errors for a missing or foreign ref graph, "...:\nnode id '<id>' is
    // not part of the reference graph", "...:\nthe reference graph measures
    // <d> between nodes <id1> and <id2>, which cannot be scaled to <value>"
    // (a pair at distance 0 or missing), "...:\nthe sample size (w,h) is
    // negative", and "...:\nthe graph's nodes coincide or do not map onto
    // the reference graph" when two or more common nodes of graphA lie on
    // one point or G is singular or not finite; the outputs are then
    // unchanged but for the scratch.
    ets_Float2DAlt createSample( const eim_Image& imageA, const egp_SpatialGraph& graphA, const vin_ImageSize& sizeA,
                                 const ets_Float2DMat& matA, eim_ByteImage& sampleA, ege_Cluster2D& clusterA ) const;

    // The weighted Gaussian fit of heat map indexA of heatMapsA (n = idCount
    // maps interleaved: the value of map i at column c and row r is element
    // r W + c n + i of the W x H image, each map W / n wide), about the prior
    // (in heat-map pixels), in double:
    // 1. S = a0, Sx = px a0, Sy = py a0, Sxx = ( s2 + px^2 ) a0, Syy = ( s2 +
    //    py^2 ) a0, Sxy = px py a0, a0 the input activity, s2 the input std
    //    dev squared;
    // 2. every value v = q 2^e - zero act, if positive, weighs w = v 9 /
    //    ( ( one act - zero act ) 16 ) and adds w, c w, c^2 w, r w, r^2 w and
    //    c r w;
    // 3. k = 1 / S for S > 0, else 1; the mean is ( Sx k, Sy k ), the
    //    covariance cxx = Sxx k - mx^2, cyy = Syy k - my^2, cxy = Sxy k - mx
    //    my, det = cxx cyy - cxy^2;
    // 4. f = precision / det for det > 0, else 0; ( a, b, d ) = ( cyy f,
    //    -cxy f, cxx f ).
    // The weight is S. An index outside the ids or an image whose width is
    // not a multiple of their count raises ert_RangeError.
    vin_NodeFit fitNode( const vin_Int8Image& heatMapsA, int32 indexA, const ets_Float2DVec& priorA ) const;

    ebs_String nameE;
    ebs_ObjectRef poseEstimatorE;
    ebs_ObjectRef refGraphE;
    vde_RefDistance refDistanceE;
    ebs_ObjectRef netE;
    float oneActE = 0.6f;
    float zeroActE = -0.6f;
    ebs_IntArr idArrE;
    ebs_ObjectArr altArrE;
    float inputStdDevE = 1.0f;
    float inputActivityE = 1.0f;
    float precisionE = 1.0f;
    bool allowMirroringE = false;
    bool filterWarpCoordAdjustE = false;

private:
    // The model data's checks; the net on success.
    const vin_Int8Net& checkedNet() const;
    // Raises unless every id is a node of the reference graph.
    void checkIds( const egp_SpatialGraph& refA, const char* signatureA ) const;

    // The scratch of a run, kept for the next one.
    mutable egp_SpatialGraph refE;
    mutable ert_TmplArr< int32 > graphIndicesE;
    mutable ert_TmplArr< int32 > refIndicesE;
    mutable ege_Cluster2D clusterE;
    mutable ebs_ByteArr warpBufferE;
    mutable eim_ByteImage sampleE;
    mutable vin_Int8Image fImageE;
    mutable vin_Int8Image rImageE;
    mutable ert_TmplArr< ets_Float2DAlt > heatMapsE;
    mutable ebs_ObjectStack stackE;
};

#endif
