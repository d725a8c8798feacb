#ifndef EVC_CUE_H
#define EVC_CUE_H

#include "Basic/Object.h"
#include "Basic/ObjectPtr.h"
#include "VisualCue/ClassRegistry.h"

class ebs_FloatArr;
class ege_Cluster2D;
class ets_Float2DVec;
class ets_Float2DVecArr;
class ets_FloatVec;
class evc_Relator;

// A feature: it compares with another cue (similarity, displacement, vector
// relation), exports itself to and imports itself from a template record (an
// array of 32-bit words) and names the transform that produces it from
// images. Every operation has a default, so a concrete cue overrides only
// what it supports; the others raise with the operation's signature and the
// classes involved, so a model that wires the wrong kind of cue fails at the
// first call. Stored as the class header only.
class evc_Cue : public ebs_Class< evc_Cue, evc_ID_CUE >
{
public:
    // Keeps ebs_Object's assignment (no effect); concrete cues take over.
    static constexpr const char* assignSignature = nullptr;
    using ebs_Class::operator=;

    // -1.
    virtual int32 formatId() const;
    // -1.0.
    virtual float score() const;
    // Raises "Function is not available for <class>".
    virtual void score( float scoreA );
    // Number of 32-bit words of the cue's template record: 0.
    virtual int32 exportSize() const;
    // Writes the record into arrA and returns the words written; the default
    // raises ert_NotImplementedError.
    virtual int32 exportArr( uint32* arrA, int32 arrSizeA ) const;
    // Reads the record from arrA and returns the words read; the default
    // raises ert_NotImplementedError.
    virtual int32 importArr( const uint32* arrA, int32 arrSizeA );
    // The similarity to cueA; the default raises ert_NotImplementedError.
    virtual float sim( const evc_Cue& cueA ) const;
    // relatorA's similarity of this cue and cueA.
    virtual float sim( const evc_Cue& cueA, const evc_Relator& relatorA ) const;
    // The similarity to cueA, and in vecA the displacement of this cue
    // relative to cueA; the default raises ert_NotImplementedError.
    virtual float disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const;
    // A vector of relation values in vecA; the default raises
    // ert_NotImplementedError.
    virtual void vec( const evc_Cue& cueA, ets_FloatVec& vecA ) const;
    // The transform object that produces cues of this class from images:
    // null.
    virtual ebs_ObjectPtr trafo( int32 precisionA ) const;

protected:
    evc_Cue() = default;
    evc_Cue( const evc_Cue& ) = default;
    evc_Cue& operator=( const evc_Cue& ) = default;
};

// A cue made of numbered cues. Compared with another collection the pairs
// run over the shorter of the two; compared with a single cue every element
// is compared with it.
class evc_CueCollection : public ebs_Class< evc_CueCollection, evc_ID_CUE_COLLECTION, evc_Cue >
{
public:
    static constexpr const char* assignSignature = nullptr;
    using ebs_Class::operator=;

    // Each concrete collection accepts its own kinds.
    ebs_Object& operator=( const ebs_Object& objectA ) override = 0;
    // The mean of the pairs' similarities; 0 without pairs.
    float sim( const evc_Cue& cueA ) const override;
    using evc_Cue::sim;
    // The mean similarity of the pairs, and in vecA the sum of their
    // displacements times float( 1.0 / n ); 0 and (0, 0) without pairs.
    float disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const override;
    // The first element's transform; null when empty.
    ebs_ObjectPtr trafo( int32 precisionA ) const override;

    virtual int32 size() const = 0;
    // Element i; out-of-range indices raise. The element may be a view that
    // the next call of cue() on the same collection redirects.
    virtual const evc_Cue& cue( int32 indexA ) const = 0;
    // simsA[ i ] = cue( i ).disp( cueA.cue( i ), vecsA[ i ] ) for every
    // element; cueA must hold at least as many cues (else ert_Error, the
    // outputs unchanged).
    virtual void dispArr( const evc_CueCollection& cueA, ets_Float2DVecArr& vecsA, ebs_FloatArr& simsA ) const;

protected:
    evc_CueCollection() = default;
    evc_CueCollection( const evc_CueCollection& ) = default;
    evc_CueCollection& operator=( const evc_CueCollection& ) = default;

    // The pair count against cueA (min of both sizes for a collection, else
    // size()), and cueA as a collection or null.
    int32 pairCount( const evc_Cue& cueA, const evc_CueCollection*& otherA ) const;
};

// A cue source that answers a cue for any position of an image. The cue it
// returns belongs to the image and is valid until the next request.
class evc_CueImage : public ebs_Class< evc_CueImage, evc_ID_CUE_IMAGE, evc_Cue >
{
public:
    static constexpr const char* assignSignature = nullptr;
    using ebs_Class::operator=;

    virtual int32 width() const = 0;
    virtual int32 height() const = 0;
    virtual const evc_Cue& cue( float xA, float yA ) const = 0;
    // Whether the image produces cues of the class: classes derived from
    // evc_Cue.
    virtual bool acceptsCueClass( const ebs_ClassId& classIdA ) const;
    // The collection class extractCues fills by default: evc_CueArr.
    virtual const ebs_ClassId& collectionClass() const;
    // 0; nonzero keeps a scanning graph-image relator from caching.
    virtual int32 cacheVeto( const ebs_Object& objectA, int32 valueA ) const;
    // The cues at all points of clusterA into outCueCollectionA. The default
    // fills only cue arrays (and classes derived from them): one element per
    // point, of the class of the cue at the first point, assigned the cue at
    // its point; other collections raise "cannot store extracted cues into".
    // A failure leaves the collection unchanged.
    virtual evc_CueCollection& extractCues( const ege_Cluster2D& clusterA, evc_CueCollection& outCueCollectionA ) const;
    // cue( x, y ).sim( cueA ).
    virtual float sim( float xA, float yA, const evc_Cue& cueA ) const;
    // cueA.sim( cue( x, y ) ).
    virtual float sim( const evc_Cue& cueA, float xA, float yA ) const;
    using evc_Cue::sim;
    // cue( x, y ).disp( cueA, vecA ).
    virtual float disp( float xA, float yA, const evc_Cue& cueA, ets_Float2DVec& vecA ) const;
    // cueA.disp( cue( x, y ), vecA ).
    virtual float disp( const evc_Cue& cueA, float xA, float yA, ets_Float2DVec& vecA ) const;
    using evc_Cue::disp;
    // One similarity per cluster point i, against collection cue i (cue at
    // the point first, then the other order). The collection must hold at
    // least as many cues as the cluster has points (else ert_Error, simsA
    // unchanged).
    virtual void simArr( const ege_Cluster2D& clusterA, const evc_CueCollection& cuesA, ebs_FloatArr& simsA ) const;
    virtual void simArr( const evc_CueCollection& cuesA, const ege_Cluster2D& clusterA, ebs_FloatArr& simsA ) const;
    // The same with the displacements of each pair in vecsA.
    virtual void dispArr( const ege_Cluster2D& clusterA, const evc_CueCollection& cuesA, ebs_FloatArr& simsA,
                          ets_Float2DVecArr& vecsA ) const;
    virtual void dispArr( const evc_CueCollection& cuesA, const ege_Cluster2D& clusterA, ebs_FloatArr& simsA,
                          ets_Float2DVecArr& vecsA ) const;

protected:
    evc_CueImage() = default;
    evc_CueImage( const evc_CueImage& ) = default;
    evc_CueImage& operator=( const evc_CueImage& ) = default;
};

#endif
