#ifndef EGP_GRAPH_H
#define EGP_GRAPH_H

#include "Basic/Object.h"
#include "Basic/ObjectPtr.h"
#include "GraphPoints/ClassRegistry.h"
#include "Tensor/Points.h"
#include "Tensor/Rect.h"

class egr_Graphics;

// The interface of every graph: a node class, node and edge counts, painting
// and an attachment, a counted pointer to any object that a graph's owner
// hangs on it (null by default, shared by copies, never stored). Stored as
// its class header alone.
class egp_Graph : public ebs_Class< egp_Graph, egp_ID_GRAPH >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& egp_Graph::operator=( const ebs_Object& objectA ):";

    // Accepts any graph and shares its attachment; anything else raises
    // "cannot convert class". Every concrete graph copies in full.
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // The assignment from any object, of the target's own class.
    egp_Graph& operator=( const egp_Graph& graphA );
    // Here: raises ert_NotImplementedError.
    void free() override;

    // The class of the nodes the graph creates.
    virtual const ebs_ClassId& nodeClassId() const = 0;
    // 102 in every graph class; nothing relies on it beyond that.
    virtual int32 interfaceVersion() const { return 102; }
    virtual int32 nodeCount() const = 0;
    virtual int32 edgeCount() const = 0;
    // Draws the graph shifted by (x, y). Here: raises ert_Error "'<class>'
    // cannot be displayed".
    virtual void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const;
    // The offset's x and y to the previous one.
    virtual void paint( const egr_Graphics& graphicsA, const ets_Int2DVec& offsetA ) const;
    // Draws the graph scaled into a box. Here: raises like the shifted one.
    virtual void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const;
    // The rectangle as x = vecMin.x, y = vecMin.y, width and height from the
    // corners, to the previous one.
    virtual void paint( const egr_Graphics& graphicsA, const ets_IntRect& boxA ) const;

    const ebs_ObjectPtr& attachment() const { return attachmentE; }
    void attach( const ebs_ObjectPtr& objectA ) { attachmentE = objectA; }

protected:
    egp_Graph() = default;
    egp_Graph( const egp_Graph& graphA ) : ert_RefCounter(), ebs_Class(), attachmentE( graphA.attachmentE ) {}
    void shareAttachment( const egp_Graph& graphA ) { attachmentE = graphA.attachmentE; }

private:
    ebs_ObjectPtr attachmentE;
};

#endif
