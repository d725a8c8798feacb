#ifndef EVC_CUE_GRAPH_H
#define EVC_CUE_GRAPH_H

#include "Basic/ObjectRef.h"
#include "Basic/String.h"
#include "Basic/TmplPtr.h"
#include "Basic/TypedArr.h"
#include "VisualCue/Cue.h"

class ege_Cluster2D;

// A model graph whose nodes carry cues: node i has an id, a group bit field,
// a position (point i of a 2D cluster) and a cue (cue i of a cue
// collection); the connections list its edges. A graph-image relator
// compares it with a cue image. Similarity, displacement and template
// records keep the cue defaults.
//
// Stored form (class header, then the version line 1.02):
// - text, each field followed by a line feed: "spatial tag = " and the tag
//   in double quotes, "cluster ref = ", "cue collection ref = " and
//   "integrator ref = " with their references, "id arr = ", "group bit
//   field arr =  " (two blanks) and "connection arr = " with their arrays
//   (class header and body), "cue image width = " and "cue image height = "
//   with their ints;
// - binary the same fields: the tag and a NUL, three references, three
//   arrays, two int32.
// Reading takes versions up to 1.02: the tag only from 1.01 on, the
// integrator only from 1.02 on. A tag the quotes cannot carry (a double
// quote in text, a NUL) is refused before anything is written.
class evc_CueGraph : public ebs_Class< evc_CueGraph, evc_ID_CUE_GRAPH, evc_Cue >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& evc_CueGraph::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    evc_CueGraph() = default;
    evc_CueGraph( const evc_CueGraph& graphA );
    ~evc_CueGraph() override = default;
    // Clones of the cluster, the cue collection and the integrator, the
    // three arrays, the tag and both image sizes.
    evc_CueGraph& operator=( const evc_CueGraph& graphA );

    // The same class, equal cluster and cue collection references (the same
    // object or none, or equal objects) and equal id, group and connection
    // arrays; the tag, the integrator and the image size are not compared.
    EBS_DECLARE_EQUALITY( evc_CueGraph )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Resolves the file references inside the cluster and the cue
    // collection.
    void embed() override;
    // Releases the cluster and the cue collection and empties the arrays.
    void free() override;
    // The cue collection's transform at precision 0 (precisionA is not
    // passed on); null without a collection.
    ebs_ObjectPtr trafo( int32 precisionA ) const override;

    // The node positions and the node cues; without them ert_Error "no
    // object is referenced".
    const ege_Cluster2D& cluster() const;
    const evc_CueCollection& cueCollection() const;

    ebs_String spatialTagE;
    ebs_ObjectRef clusterRefE;
    ebs_ObjectRef cueCollectionRefE;
    // Would combine the node similarities; no integrator class exists in the
    // library, so it is only kept and stored.
    ebs_ObjectRef integratorRefE;
    ebs_IntArr idArrE;
    ebs_IntArr groupBFArrE;
    ebs_IntArr connectionArrE;
    int32 cueImageWidthE = 0;
    int32 cueImageHeightE = 0;
};

// Counted pointer to a cue graph.
class evc_CueGraphPtr : public ert_TmplPtr< evc_CueGraph >
{
public:
    evc_CueGraphPtr() = default;
    evc_CueGraphPtr( evc_CueGraph* graphA ) : ert_TmplPtr< evc_CueGraph >( graphA ) {}
    evc_CueGraphPtr( const evc_CueGraphPtr& ) = default;
    evc_CueGraphPtr& operator=( const evc_CueGraphPtr& ) = default;
    ~evc_CueGraphPtr() override = default;
};

#endif
