#ifndef EGP_GRAPH_METRIC_H
#define EGP_GRAPH_METRIC_H

#include "Basic/Object.h"
#include "GraphPoints/ClassRegistry.h"
#include "GraphPoints/Graph.h"
#include "GraphPoints/SpatialGraph.h"
#include "Tensor/Alt.h"

// The interface of a similarity between two graphs. No fields; stored as
// the class header alone. Any metric assigns from any other (copying
// nothing here).
class egp_GraphMetric : public ebs_Class< egp_GraphMetric, egp_ID_GRAPH_METRIC >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& egp_GraphMetric::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    // The typed assignment: copies nothing here.
    egp_GraphMetric& operator=( const egp_GraphMetric& ) { return *this; }

    // sim of the two graphs.
    virtual float operator()( const egp_Graph& graph1A, const egp_Graph& graph2A ) const { return sim( graph1A, graph2A ); }
    // The similarity of the two graphs.
    virtual float sim( const egp_Graph& graph1A, const egp_Graph& graph2A ) const = 0;

protected:
    egp_GraphMetric() = default;
    egp_GraphMetric( const egp_GraphMetric& ) : ert_RefCounter(), ebs_Class() {}
};

// egp_graphSim of two spatial graphs. No fields; stored form: the class
// header and the version line 1.00 (newer data refused).
class egp_StdGraphMetric : public ebs_Class< egp_StdGraphMetric, egp_ID_STD_GRAPH_METRIC, egp_GraphMetric >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& egp_StdGraphMetric::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    egp_StdGraphMetric() = default;
    egp_StdGraphMetric( const egp_StdGraphMetric& ) : ert_RefCounter(), ebs_Class() {}
    egp_StdGraphMetric& operator=( const egp_StdGraphMetric& ) { return *this; }

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // Both graphs must be spatial graphs, else ert_Error.
    float sim( const egp_Graph& graph1A, const egp_Graph& graph2A ) const override;
};

// The interface of a rigid alignment of one spatial graph onto another. No
// fields; stored as the class header alone.
class egp_RigidFit : public ebs_Class< egp_RigidFit, egp_ID_RIGID_FIT >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& egp_RigidFit::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    // The typed assignment: copies nothing here.
    egp_RigidFit& operator=( const egp_RigidFit& ) { return *this; }

    // The map that carries srcA onto dstA.
    virtual ets_Float3DAlt alt( const egp_SpatialGraph& srcA, const egp_SpatialGraph& dstA ) const = 0;

protected:
    egp_RigidFit() = default;
    egp_RigidFit( const egp_RigidFit& ) : ert_RefCounter(), ebs_Class() {}
};

// The rigid fit over the common nodes by its two flags
// (egp_commonNodeRigidFit); only the source limited to xy raises ert_Error
// "limitSrcToXYE && !limitDstToXYE is not implemented".
// Stored form: class header, the version line 1.00, text "limit src to xy =
// " and "limit dst to xy = " with their bools, each on a line; binary the two
// bools. Text reading takes each line only when its label follows (in either
// order); a flag without its line keeps its value.
class egp_StdRigidFit : public ebs_Class< egp_StdRigidFit, egp_ID_STD_RIGID_FIT, egp_RigidFit >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& egp_StdRigidFit::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    egp_StdRigidFit() = default;
    egp_StdRigidFit( const egp_StdRigidFit& fitA );
    // Copies both flags.
    egp_StdRigidFit& operator=( const egp_StdRigidFit& fitA );

    // Equal classes and flags.
    EBS_DECLARE_EQUALITY( egp_StdRigidFit )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    ets_Float3DAlt alt( const egp_SpatialGraph& srcA, const egp_SpatialGraph& dstA ) const override;

    bool limitSrcToXYE = false;
    bool limitDstToXYE = false;
};

// The interface of an operation that changes a spatial graph in place (node
// insertion, smoothing, ...). No fields; stored as the class header alone;
// never created by id. Any operator assigns from any other (copying nothing
// here).
class egp_GraphOperator : public ebs_Class< egp_GraphOperator, egp_ID_GRAPH_OPERATOR >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& egp_GraphOperator::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    // The typed assignment: copies nothing here.
    egp_GraphOperator& operator=( const egp_GraphOperator& ) { return *this; }

    // Changes graphA in place.
    virtual void process( egp_SpatialGraph& graphA ) const = 0;

protected:
    egp_GraphOperator() = default;
    egp_GraphOperator( const egp_GraphOperator& ) : ert_RefCounter(), ebs_Class() {}
};

#endif
