/*
 * Copies, compares, stores and reloads a graph whose parts are held in object references and
 * integer arrays. Writing and reading go through the fields in the same order; in binary mode no
 * labels are written, so that order alone tells the fields apart. Reading also takes older
 * streams, where fields added later are passed over and left empty.
 */
#include "VisualCue/CueGraph.h"

#include <cstring>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Geometry/Cluster2D.h"

namespace
{

// A new stored field needs a higher number here and a matching test in read, as 101 has for the
// tag and 102 for the integrator.
constexpr int32 cueGraphVersion = 102;

} // namespace

evc_CueGraph::evc_CueGraph( const evc_CueGraph& graphA ) : ert_RefCounter(), ebs_Class()
{
    // The reference counter base is default-constructed above, so the copy does not take over the
    // source's count. The fields follow the rules of the assignment.
    operator=( graphA );
}

evc_CueGraph& evc_CueGraph::operator=( const evc_CueGraph& graphA )
{
    if( &graphA == this ) return *this;
    clusterRefE = graphA.clusterRefE;
    cueCollectionRefE = graphA.cueCollectionRefE;
    idArrE = graphA.idArrE;
    groupBFArrE = graphA.groupBFArrE;
    connectionArrE = graphA.connectionArrE;
    cueImageWidthE = graphA.cueImageWidthE;
    cueImageHeightE = graphA.cueImageHeightE;
    spatialTagE = graphA.spatialTagE;
    integratorRefE = graphA.integratorRefE;
    return *this;
}

bool evc_CueGraph::operator==( const ebs_Object& objectA ) const
{
    // The class ids must match exactly, which also justifies the static cast below. A graph of a
    // derived class with its own id is unequal even if its contents agree.
    if( objectA.classId().id() != classId().id() ) return false;
    const evc_CueGraph& graphL = static_cast< const evc_CueGraph& >( objectA );
    return clusterRefE == graphL.clusterRefE && cueCollectionRefE == graphL.cueCollectionRefE &&
           idArrE == graphL.idArrE && groupBFArrE == graphL.groupBFArrE && connectionArrE == graphL.connectionArrE;
}

void evc_CueGraph::embed()
{
    if( ebs_Object* objectL = cueCollectionRefE.objectPtr() ) objectL->embed();
    if( ebs_Object* objectL = clusterRefE.objectPtr() ) objectL->embed();
}

void evc_CueGraph::free()
{
    // The tag, the integrator and the image sizes keep their values.
    clusterRefE.clear();
    cueCollectionRefE.clear();
    idArrE.free();
    groupBFArrE.free();
    connectionArrE.free();
}

ebs_ObjectPtr evc_CueGraph::trafo( int32 ) const
{
    // The cast also gives null for a referenced object of another class, so that case ends in a
    // null transform as well.
    const evc_CueCollection* cuesL = ebs_cast< evc_CueCollection >( cueCollectionRefE.objectPtr() );
    return cuesL == nullptr ? ebs_ObjectPtr() : cuesL->trafo( 0 );
}

const ege_Cluster2D& evc_CueGraph::cluster() const
{
    return static_cast< const ege_Cluster2D& >( clusterRefE.object( ege_Cluster2D::staticClassId() ) );
}

const evc_CueCollection& evc_CueGraph::cueCollection() const
{
    return static_cast< const evc_CueCollection& >( cueCollectionRefE.object( evc_CueCollection::staticClassId() ) );
}

esm_OutStream& evc_CueGraph::write( esm_OutStream& outA ) const
{
    // The tag goes first after the version: refused before anything is
    // written, not half way.
    const bool nulL = int32( std::strlen( spatialTagE.cStr() ) ) != spatialTagE.length();
    // strlen stops at the first NUL: a tag of the three characters a, NUL, b measures 1 against a
    // length of 3 and is refused in both modes. A double quote matters only in text, where it
    // would end the quoted tag early.
    if( nulL || ( outA.ascii() && std::strchr( spatialTagE.cStr(), '"' ) != nullptr ) )
        throw ert_Error( "%s:\nspatial tag '%s' %s and cannot be written in quotes",
                         "esm_OutStream& evc_CueGraph::write( esm_OutStream& outA ) const", spatialTagE.cStr(),
                         nulL ? "contains a NUL character" : "contains '\"'" );
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), cueGraphVersion );
    const bool textL = outA.ascii();
    if( textL ) outA.write( "spatial tag = " );
    spatialTagE.writeQuoted( outA );
    if( textL ) outA.write( "\ncluster ref = " );
    clusterRefE.write( outA );
    if( textL ) outA.write( "\ncue collection ref = " );
    cueCollectionRefE.write( outA );
    if( textL ) outA.write( "\nintegrator ref = " );
    integratorRefE.write( outA );
    if( textL ) outA.write( "\nid arr = " );
    idArrE.write( outA );
    // The label ends in two blanks, but read expects it only up to the equals sign.
    if( textL ) outA.write( "\ngroup bit field arr =  " );
    groupBFArrE.write( outA );
    if( textL ) outA.write( "\nconnection arr = " );
    connectionArrE.write( outA );
    if( textL ) outA.write( "\ncue image width = " );
    outA.write( cueImageWidthE );
    if( textL ) outA.write( "\ncue image height = " );
    outA.write( cueImageHeightE );
    if( textL ) outA.write( "\n" );
    return outA;
}

esm_InStream& evc_CueGraph::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    const int32 versionL = ebs_version( inA, classId(), cueGraphVersion );
    const bool textL = inA.ascii();
    // Cleared first, so that a graph read from a version 100 stream does not keep the tag it held
    // before.
    spatialTagE.clear();
    if( versionL >= 101 )
    {
        if( textL ) inA.expect( "spatial tag =" );
        spatialTagE.readQuoted( inA );
    }
    if( textL ) inA.expect( "cluster ref =" );
    clusterRefE.read( inA );
    if( textL ) inA.expect( "cue collection ref =" );
    cueCollectionRefE.read( inA );
    // Streams of version 100 and 101 have no integrator; without this the old one would stay in
    // the reloaded graph.
    integratorRefE.clear();
    if( versionL >= 102 )
    {
        if( textL ) inA.expect( "integrator ref =" );
        integratorRefE.read( inA );
    }
    if( textL ) inA.expect( "id arr =" );
    inA >> idArrE;
    if( textL ) inA.expect( "group bit field arr =" );
    inA >> groupBFArrE;
    if( textL ) inA.expect( "connection arr =" );
    inA >> connectionArrE;
    if( textL ) inA.expect( "cue image width =" );
    inA.read( cueImageWidthE );
    if( textL ) inA.expect( "cue image height =" );
    inA.read( cueImageHeightE );
    return inA;
}
