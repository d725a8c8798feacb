// The texts that every landed library raises when an object is assigned
// from a class it does not take, and when a caller reaches an operation
// that a class leaves to its interface's default, against the texts the
// classes are specified with. Callers and peers see every one of them, so
// each is spelled out in full. Classes whose text is not fixed are left out.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Basic/ClassId.h"
#include "Basic/DataCarrier.h"
#include "Basic/ObjectCollection.h"
#include "Basic/ObjectList.h"
#include "Basic/ObjectPtr.h"
#include "Basic/ObjectSet.h"
#include "Basic/String.h"
#include "GaborConv/ClassRegistry.h"
#include "GaborConv/HomCueArr.h"
#include "GaborConv/JetCue.h"
#include "GaborConv/SpcKernel.h"
#include "GaborConv/SpcTrafo.h"
#include "Geometry/ClassRegistry.h"
#include "Geometry/Cluster2D.h"
#include "Geometry/Cluster3D.h"
#include "Graphics/Bitmap.h"
#include "Graphics/Graphics.h"
#include "GraphPoints/GraphMetric.h"
#include "GraphPoints/RawGraph.h"
#include "Image/BackgrSuppr.h"
#include "Image/ComplexImage.h"
#include "Image/FloatImage.h"
#include "Image/Image.h"
#include "Image/RGBByteImage.h"
#include "Image/SegmLCByteImage.h"
#include "Image/Sep2DConvolution.h"
#include "Tensor/Alt.h"
#include "Tensor/FloatMat.h"
#include "Tensor/ScalarOperator.h"
#include "Tensor/VectorMap.h"
#include "VisualCue/ClassRegistry.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/NullGraphics.h"
#include "support/TestObjects.h"
#include "support/TestDetectors.h"
#include "support/VisionTestLibs.h"
#include "v_Detector/Tracker.h"
#include "v_LocalFeature/TiledDetector.h"

namespace
{

// Fixture for the tests below. The tests look classes up by name or walk the library tables, so
// the libraries have to be registered before a row runs. The tables are built first and run
// afterwards: each row holds a deferred call, errorText turns what the call raises into a string,
// and that string is compared whole with the expected one.
class MessageTextTest : public ::testing::Test
{
protected:
    // The framework runs this before each test of the fixture, so in one process the init calls
    // are repeated and have to tolerate that.
    void SetUp() override
    {
        // Brings in the test library that the stranger comes from. The pointer rows also create an
        // ezq_Point by its name, which needs the class to be known by then.
        testObjectsInit();
        vlfTestInit();
        // The geometry, cue and Gabor libraries are initialised by name as well, so the rows for
        // ege_ and egc_ classes and the evc_Relator entry of the sweep do not rest on what the
        // detection framework happens to pull in.
        ege_init();
        evc_init();
        egc_init();
    }
};

// The wrong class of every assignment: a class of the test library that no
// library class takes.
const ebs_Object& stranger()
{
    // A function-local static is built on first use and lives to the end of the program, so the
    // reference stays valid in lambdas that run long after they were made. The point keeps its
    // default value, because the refusals depend on its class and not on its contents.
    static const ezq_Point pointS;
    return pointS;
}

// One check: a label, a call that is to raise, and the text it is to raise. The call is stored
// instead of made in place, since an error thrown while the table is being built would end the
// test before any comparison.
struct Row
{
    // Printed when the row fails, and otherwise unused. It is a bare pointer, so it has to be
    // given a string literal or something else that outlives the table.
    const char* what;
    // Takes no arguments, so whatever the call needs is captured. Rows that capture by reference
    // must run while the locals of their test are still in scope.
    std::function< void() > call;
    // The text starts with the kind of error, ert_Error or ert_NotImplementedError, so a row also
    // fails when the wording is right but another error type is thrown.
    std::string expected;
};

// Runs the rows in table order and compares each text exactly, including spaces and line breaks.
// The difference between "objectA ): cannot" for ebs_CodeVersion and "objectA ) : cannot" for
// ebs_DataCarrier is therefore part of what is checked. A call that raises nothing gives "(no
// error)" and so fails its row.
void expectTexts( const std::vector< Row >& rowsA )
{
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all the rows that differ.
    // The label tells them apart, as the source position is the same for each row.
    for( const Row& rowL : rowsA ) EXPECT_EQ( errorText( rowL.call ), rowL.expected ) << rowL.what;
}

// A new object of the class by its name, assigned from the stranger.
std::function< void() > assignCreated( const char* classNameA )
{
    // The name is captured as a pointer, which is enough for the string literals passed here but
    // would dangle for the buffer of a temporary string. The class lookup happens when the row
    // runs, not when the table is built.
    return [ classNameA ] {
        ebs_ObjectPtr objectL;
        // The assignment that follows goes through the object's ebs_Object interface, so the class
        // of the created object decides which operator runs. A class without an assignment of its
        // own falls back to the one it inherits: the "eim_Image" row creates an eim_FloatImage,
        // and the text it expects names eim_Image in both the signature and the target.
        objectL.create( ebs_classId( classNameA ) );
        *objectL = stranger();
    };
}

// An interface's own assignment reached on an object of a landed class
// derived from it: the target named is the object's class, except where the
// interface is to name itself (the vector map interfaces).
template< class Interface, class Concrete >
std::function< void() > assignAs()
{
    // Nothing is captured, as both classes are template arguments. Concrete must be default
    // constructible and must implement what Interface leaves pure, or the local object does not
    // compile.
    return [] {
        Concrete objectL;
        // The qualified name switches off virtual dispatch, so Interface's own operator runs even
        // where Concrete overrides it. For eim_ImageTrafo on an eim_Sep2DConvolution the signature
        // in the text is then that of eim_ImageTrafo, while the class after "into" is
        // eim_Sep2DConvolution. An unqualified call could reach the operator of Concrete, which
        // has a row of its own.
        objectL.Interface::operator=( stranger() );
    };
}

// Interfaces without a landed class that keeps their pure operations.
class TableTracker : public vde_Tracker
{
public:
    // Both bodies exist to make the class instantiable, and the assignment row calls neither. The
    // stub declares no class identity of its own, so the text expected for it names vde_Tracker as
    // the target.
    void reset() override {}
    int32 process( const eim_Image&, double, vde_TrackInfoArr& ) const override { return 0; }
};

// Stands in for an implementation of the scalar operator interface in one assignment row. The row
// casts to ebs_Object& first, because the copy assignment that the language generates for this
// class hides the inherited operator, and a plain assignment from the stranger would not compile.
class TableOperator : public ets_ScalarOperator
{
public:
    // Returns its input, though the value has no part in the test: the function is there so that
    // an object can be made.
    float map( float valueA ) const override { return valueA; }
};

} // namespace

// Assigns the stranger to one class after another, grouped by library. The form of the row decides
// which operator is reached: assignCreated takes the one virtual dispatch picks, assignAs the one
// of a chosen interface, and the rows with their own lambda use a local object through an
// ebs_Object reference.
TEST_F( MessageTextTest, AssignmentFromAnotherClass )
{
    // The texts have no common template, so a new row cannot be derived from its neighbour. The
    // spacing before the colon differs from class to class, ets_FloatVec and ets_DoubleVec give
    // their own type as the return type, and the byte, RGB, UV and segmented images break the line
    // after the signature and name both classes without quotes or ampersands. The interfaces
    // reached by assignAs name the concrete class, apart from the vector maps, whose rows expect
    // the interface.
    const std::vector< Row > rowsL = {
        // object kernel
        { "ebs_CodeVersion", assignCreated( "ebs_CodeVersion" ),
          "ert_Error ebs_Object& ebs_CodeVersion::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ebs_CodeVersion&'" },
        { "ebs_DataCarrier", [] { ebs_DataCarrier carrierL; static_cast< ebs_Object& >( carrierL ) = stranger(); },
          "ert_Error ebs_Object& ebs_DataCarrier::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_DataCarrier&'" },
        { "ebs_Processor", assignCreated( "ebs_Processor" ),
          "ert_Error ebs_Object& ebs_Processor::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_Processor&'" },
        { "ebs_CallbackProcessor", assignCreated( "ebs_CallbackProcessor" ),
          "ert_Error ebs_Object& ebs_CallbackProcessor::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_CallbackProcessor&'" },
        { "ebs_ObjectArr", assignCreated( "ebs_ObjectArr" ),
          "ert_Error ebs_Object& ebs_ObjectArr::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ebs_ObjectArr&'" },
        { "ebs_ObjectStack", assignCreated( "ebs_ObjectStack" ),
          "ert_Error ebs_Object& ebs_ObjectStack::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_ObjectStack&'" },
        { "ebs_AbsPhaseArr", assignCreated( "ebs_AbsPhaseArr" ),
          "ert_Error ebs_Object& ebs_AbsPhaseArr::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_AbsPhaseArr&'" },
        { "ebs_BoolArr", assignCreated( "ebs_BoolArr" ),
          "ert_Error ebs_Object& ebs_BoolArr::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_BoolArr&'" },
        { "ebs_ByteArr", assignCreated( "ebs_ByteArr" ),
          "ert_Error ebs_Object& ebs_ByteArr::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_ByteArr&'" },
        { "ebs_ComplexArr", assignCreated( "ebs_ComplexArr" ),
          "ert_Error ebs_Object& ebs_ComplexArr::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_ComplexArr&'" },
        { "ebs_DoubleArr", assignCreated( "ebs_DoubleArr" ),
          "ert_Error ebs_Object& ebs_DoubleArr::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_DoubleArr&'" },
        { "ebs_FloatArr", assignCreated( "ebs_FloatArr" ),
          "ert_Error ebs_Object& ebs_FloatArr::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_FloatArr&'" },
        { "ebs_FloatArrArr", assignCreated( "ebs_FloatArrArr" ),
          "ert_Error ebs_Object& ebs_FloatArrArr::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_FloatArrArr&'" },
        { "ebs_FloatArrArrArr", assignCreated( "ebs_FloatArrArrArr" ),
          "ert_Error ebs_Object& ebs_FloatArrArrArr::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_FloatArrArrArr&'" },
        { "ebs_IntArr", assignCreated( "ebs_IntArr" ),
          "ert_Error ebs_Object& ebs_IntArr::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_IntArr&'" },
        { "ebs_ShortArr", assignCreated( "ebs_ShortArr" ),
          "ert_Error ebs_Object& ebs_ShortArr::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_ShortArr&'" },
        { "ebs_Int64Arr", assignCreated( "ebs_Int64Arr" ),
          "ert_Error ebs_Object& ebs_Int64Arr::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_Int64Arr&'" },
        { "ebs_StringArr", assignCreated( "ebs_StringArr" ),
          "ert_Error ebs_Object& ebs_StringArr::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_StringArr&'" },
        { "ebs_BoolObj", assignCreated( "ebs_BoolObj" ),
          "ert_Error ebs_Object& ebs_BoolObj::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ebs_BoolObj&'" },
        { "ebs_IntObj", assignCreated( "ebs_IntObj" ),
          "ert_Error ebs_Object& ebs_IntObj::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ebs_IntObj&'" },
        { "ebs_Int64Obj", assignCreated( "ebs_Int64Obj" ),
          "ert_Error ebs_Object& ebs_Int64Obj::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ebs_Int64Obj&'" },
        { "ebs_FloatObj", assignCreated( "ebs_FloatObj" ),
          "ert_Error ebs_Object& ebs_FloatObj::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ebs_FloatObj&'" },
        { "ebs_DoubleObj", assignCreated( "ebs_DoubleObj" ),
          "ert_Error ebs_Object& ebs_DoubleObj::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ebs_DoubleObj&'" },
        { "ebs_StringObj", assignCreated( "ebs_StringObj" ),
          "ert_Error ebs_Object& ebs_StringObj::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_StringObj&'" },
        { "ebs_ObjectList", assignCreated( "ebs_ObjectList" ),
          "ert_Error ebs_Object& ebs_ObjectList::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ebs_ObjectList&'" },
        { "ebs_ObjectFList", assignCreated( "ebs_ObjectFList" ),
          "ert_Error ebs_Object& ebs_ObjectFList::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ebs_ObjectFList&'" },
        { "ebs_ObjectSet", assignCreated( "ebs_ObjectSet" ),
          "ert_Error ebs_Object& ebs_ObjectSet::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ebs_ObjectSet&'" },
        { "ebs_ObjectISet", assignCreated( "ebs_ObjectISet" ),
          "ert_Error ebs_Object& ebs_ObjectISet::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_ObjectISet&'" },
        { "ebs_ObjectSSet", assignCreated( "ebs_ObjectSSet" ),
          "ert_Error ebs_Object& ebs_ObjectSSet::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_ObjectSSet&'" },
        { "ebs_StringListObj", assignCreated( "ebs_StringListObj" ),
          "ert_Error ebs_Object& ebs_StringListObj::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ebs_StringListObj&'" },
        { "ebs_IntAssoc", assignCreated( "ebs_IntAssoc" ),
          "ert_Error ebs_Object& ebs_IntAssoc::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ebs_IntAssoc&'" },

        // vector library
        { "ets_Float2DMat", assignCreated( "ets_Float2DMat" ),
          "ert_Error ebs_Object& ets_Float2DMat::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ets_Float2DMat&'" },
        { "ets_Float3DMat", assignCreated( "ets_Float3DMat" ),
          "ert_Error ebs_Object& ets_Float3DMat::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ets_Float3DMat&'" },
        { "ets_VectorMap2D", assignAs< ets_VectorMap2D, ets_Float2DAlt >(),
          "ert_Error ebs_Object& ets_VectorMap2D::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ets_VectorMap2D&'" },
        { "ets_VectorMap3D", assignAs< ets_VectorMap3D, ets_Float3DAlt >(),
          "ert_Error ebs_Object& ets_VectorMap3D::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ets_VectorMap3D&'" },
        { "ets_Float2DAlt", assignCreated( "ets_Float2DAlt" ),
          "ert_Error ebs_Object& ets_Float2DAlt::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ets_Float2DAlt&'" },
        { "ets_Float3DAlt", assignCreated( "ets_Float3DAlt" ),
          "ert_Error ebs_Object& ets_Float3DAlt::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ets_Float3DAlt&'" },
        { "ets_IntRect", assignCreated( "ets_IntRect" ),
          "ert_Error ebs_Object& ets_IntRect::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ets_IntRect&'" },
        { "ets_FloatRect", assignCreated( "ets_FloatRect" ),
          "ert_Error ebs_Object& ets_FloatRect::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ets_FloatRect&'" },
        { "ets_FloatRectObj", assignCreated( "ets_FloatRectObj" ),
          "ert_Error ebs_Object& ets_FloatRectObj::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ets_FloatRectObj&'" },
        { "ets_Float2DVecArr", assignCreated( "ets_Float2DVecArr" ),
          "ert_Error ebs_Object& ets_Float2DVecArr::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ets_Float2DVecArr&'" },
        { "ets_Triangle3D", assignCreated( "ets_Triangle3D" ),
          "ert_Error ebs_Object& ets_Triangle3D::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ets_Triangle3D&'" },
        { "ets_VectorMap", assignAs< ets_VectorMap, ets_Normalizer >(),
          "ert_Error ebs_Object& ets_VectorMap::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ets_VectorMap&'" },
        { "ets_FloatVec", assignCreated( "ets_FloatVec" ),
          "ert_Error ets_FloatVec& ets_FloatVec::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ets_FloatVec&'" },
        { "ets_DoubleVec", assignCreated( "ets_DoubleVec" ),
          "ert_Error ets_DoubleVec& ets_DoubleVec::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ets_DoubleVec&'" },
        { "ets_FloatVecArr", assignCreated( "ets_FloatVecArr" ),
          "ert_Error ebs_Object& ets_FloatVecArr::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ets_FloatVecArr&'" },
        { "ets_DoubleVecArr", assignCreated( "ets_DoubleVecArr" ),
          "ert_Error ebs_Object& ets_DoubleVecArr::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ets_DoubleVecArr&'" },
        { "ets_FloatMat", assignCreated( "ets_FloatMat" ),
          "ert_Error ebs_Object& ets_FloatMat::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ets_FloatMat&'" },
        { "ets_DoubleMat", assignCreated( "ets_DoubleMat" ),
          "ert_Error ebs_Object& ets_DoubleMat::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ets_DoubleMat&'" },
        { "ets_FloatAlt", assignCreated( "ets_FloatAlt" ),
          "ert_Error ebs_Object& ets_FloatAlt::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ets_FloatAlt&'" },
        { "ets_SparseMat", assignCreated( "ets_SparseMat" ),
          "ert_Error ebs_Object& ets_SparseMat::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ets_SparseMat&'" },
        { "ets_SparseAlt", assignCreated( "ets_SparseAlt" ),
          "ert_Error ebs_Object& ets_SparseAlt::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ets_SparseAlt&'" },
        { "ets_CompactVec", assignCreated( "ets_CompactVec" ),
          "ert_Error ebs_Object& ets_CompactVec::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ets_CompactVec&'" },
        { "ets_CompactMat", assignCreated( "ets_CompactMat" ),
          "ert_Error ebs_Object& ets_CompactMat::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ets_CompactMat&'" },
        { "ets_CompactAlt", assignCreated( "ets_CompactAlt" ),
          "ert_Error ebs_Object& ets_CompactAlt::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ets_CompactAlt&'" },
        { "ets_Normalizer", assignCreated( "ets_Normalizer" ),
          "ert_Error ebs_Object& ets_Normalizer::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ets_Normalizer&'" },
        { "ets_VectorMapArr", assignCreated( "ets_VectorMapArr" ),
          "ert_Error ebs_Object& ets_VectorMapArr::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ets_VectorMapArr&'" },
        { "ets_VectorMap2DArr", assignCreated( "ets_VectorMap2DArr" ),
          "ert_Error ebs_Object& ets_VectorMap2DArr::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ets_VectorMap2DArr&'" },
        { "ets_ScalarOperator", [] { TableOperator operatorL; static_cast< ebs_Object& >( operatorL ) = stranger(); },
          "ert_Error ebs_Object& ets_ScalarOperator::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'ets_ScalarOperator&'" },

        // geometry
        { "ege_Cluster2D", assignCreated( "ege_Cluster2D" ),
          "ert_Error ebs_Object& ege_Cluster2D::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ege_Cluster2D&'" },
        { "ege_Cluster3D", assignCreated( "ege_Cluster3D" ),
          "ert_Error ebs_Object& ege_Cluster3D::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ege_Cluster3D&'" },
        { "ege_BallCluster2D", assignCreated( "ege_BallCluster2D" ),
          "ert_Error ebs_Object& ege_BallCluster2D::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ege_BallCluster2D&'" },
        { "ege_Cluster2DArr", assignCreated( "ege_Cluster2DArr" ),
          "ert_Error ebs_Object& ege_Cluster2DArr::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ege_Cluster2DArr&'" },
        { "ege_Cluster3DArr", assignCreated( "ege_Cluster3DArr" ),
          "ert_Error ebs_Object& ege_Cluster3DArr::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ege_Cluster3DArr&'" },
        { "ege_RBFMap2D", assignCreated( "ege_RBFMap2D" ),
          "ert_Error ebs_Object& ege_RBFMap2D::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ege_RBFMap2D&'" },
        { "ege_RBFMap3D", assignCreated( "ege_RBFMap3D" ),
          "ert_Error ebs_Object& ege_RBFMap3D::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ege_RBFMap3D&'" },

        // images and bitmaps
        { "eim_Image", assignCreated( "eim_FloatImage" ),
          "ert_Error ebs_Object& eim_Image::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'eim_Image&'" },
        { "eim_ByteImage", assignCreated( "eim_ByteImage" ),
          "ert_Error ebs_Object& eim_ByteImage::operator=( const ebs_Object& objectA ):\ncannot convert ezq_Point into "
          "eim_ByteImage" },
        { "eim_RGBByteImage", assignCreated( "eim_RGBByteImage" ),
          "ert_Error ebs_Object& eim_RGBByteImage::operator=( const ebs_Object& objectA ):\ncannot convert ezq_Point "
          "into eim_RGBByteImage" },
        { "eim_UVByteImage", assignCreated( "eim_UVByteImage" ),
          "ert_Error ebs_Object& eim_UVByteImage::operator=( const ebs_Object& objectA ):\ncannot convert ezq_Point "
          "into eim_UVByteImage" },
        { "eim_SegmLCByteImage", assignCreated( "eim_SegmLCByteImage" ),
          "ert_Error ebs_Object& eim_SegmLCByteImage::operator=( const ebs_Object& objectA ):\ncannot convert "
          "ezq_Point into eim_SegmLCByteImage" },
        { "eim_ImageTrafo", assignAs< eim_ImageTrafo, eim_Sep2DConvolution >(),
          "ert_Error ebs_Object& eim_ImageTrafo::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'eim_Sep2DConvolution&'" },
        { "eim_Sep2DConvolution", assignCreated( "eim_Sep2DConvolution" ),
          "ert_Error ebs_Object& eim_Sep2DConvolution::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'eim_Sep2DConvolution&'" },
        { "eim_BoundaryExtractor", assignCreated( "eim_BoundaryExtractor" ),
          "ert_Error ebs_Object& eim_BoundaryExtractor::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'eim_BoundaryExtractor&'" },
        { "eim_Camera", assignCreated( "eim_Camera" ),
          "ert_Error ebs_Object& eim_Camera::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'eim_Camera&'" },
        { "eim_ImageInfo", assignCreated( "eim_ImageInfo" ),
          "ert_Error ebs_Object& eim_ImageInfo::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'eim_ImageInfo&'" },
        { "eim_ToneDownBckSpp", assignCreated( "eim_ToneDownBckSpp" ),
          "ert_Error ebs_Object& eim_ToneDownBckSpp::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'eim_ToneDownBckSpp&'" },
        { "egr_BitmapObj", assignCreated( "egr_BitmapObj" ),
          "ert_Error ebs_Object& egr_BitmapObj::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'egr_BitmapObj&'" },

        // face graphs and Gabor jets
        { "egp_Graph", assignAs< egp_Graph, egp_RawGraph >(),
          "ert_Error ebs_Object& egp_Graph::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'egp_RawGraph&'" },
        { "egp_RawGraph", assignCreated( "egp_RawGraph" ),
          "ert_Error ebs_Object& egp_RawGraph::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'egp_RawGraph&'" },
        { "egp_RawNode", assignCreated( "egp_RawNode" ),
          "ert_Error ebs_Object& egp_RawNode::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'egp_RawNode&'" },
        { "egp_GraphMetric", assignAs< egp_GraphMetric, egp_StdGraphMetric >(),
          "ert_Error ebs_Object& egp_GraphMetric::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'egp_StdGraphMetric&'" },
        { "egp_StdGraphMetric", assignCreated( "egp_StdGraphMetric" ),
          "ert_Error ebs_Object& egp_StdGraphMetric::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'egp_StdGraphMetric&'" },
        { "egp_RigidFit", assignAs< egp_RigidFit, egp_StdRigidFit >(),
          "ert_Error ebs_Object& egp_RigidFit::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'egp_StdRigidFit&'" },
        { "egp_StdRigidFit", assignCreated( "egp_StdRigidFit" ),
          "ert_Error ebs_Object& egp_StdRigidFit::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'egp_StdRigidFit&'" },
        { "egc_GaborParam", assignCreated( "egc_GaborParam" ),
          "ert_Error ebs_Object& egc_GaborParam::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'egc_GaborParam&'" },
        { "egc_SpcKernel", assignCreated( "egc_SpcKernel" ),
          "ert_Error ebs_Object& egc_SpcKernel::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'egc_SpcKernel&'" },
        { "egc_SpcTrafo", assignCreated( "egc_SpcTrafo" ),
          "ert_Error ebs_Object& egc_SpcTrafo::operator=( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'egc_SpcTrafo&'" },
        { "egc_APhCue", assignCreated( "egc_APhCue" ),
          "ert_Error ebs_Object& egc_APhCue::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'egc_APhCue&'" },
        { "egc_AbsCue", assignCreated( "egc_AbsCue" ),
          "ert_Error ebs_Object& egc_AbsCue::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'egc_AbsCue&'" },
        { "egc_APhHomCueArr", assignCreated( "egc_APhHomCueArr" ),
          "ert_Error ebs_Object& egc_APhHomCueArr::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'egc_APhHomCueArr&'" },
        { "egc_AbsHomCueArr", assignCreated( "egc_AbsHomCueArr" ),
          "ert_Error ebs_Object& egc_AbsHomCueArr::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'egc_AbsHomCueArr&'" },

        // detection
        { "vde_DetInfo", assignCreated( "vde_DetInfo" ),
          "ert_Error ebs_Object& vde_DetInfo::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'vde_DetInfo&'" },
        { "vde_Detector", assignAs< vde_Detector, vlf_TiledDetector >(),
          "ert_Error ebs_Object& vde_Detector::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'vlf_TiledDetector&'" },
        { "vde_Tracker", [] { TableTracker trackerL; static_cast< ebs_Object& >( trackerL ) = stranger(); },
          "ert_Error ebs_Object& vde_Tracker::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'vde_Tracker&'" },
        { "vlf_Opinion", [] { vlf_Opinion opinionL; static_cast< ebs_Object& >( opinionL ) = stranger(); },
          "ert_Error ebs_Object& vlf_Opinion::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'vlf_Opinion&'" },
        { "vlf_TiledDetector", assignCreated( "vlf_TiledDetector" ),
          "ert_Error ebs_Object& vlf_TiledDetector::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'vlf_TiledDetector&'" },
        { "vop_LinInterpSclOp", assignCreated( "vop_LinInterpSclOp" ),
          "ert_Error ebs_Object& vop_LinInterpSclOp::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'vop_LinInterpSclOp&'" },
        { "vop_ScriptSclOp", assignCreated( "vop_ScriptSclOp" ),
          "ert_Error ebs_Object& vop_ScriptSclOp::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'vop_ScriptSclOp&'" },
        { "vtp_Detection", assignCreated( "vtp_Detection" ),
          "ert_Error ebs_Object& vtp_Detection::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'vtp_Detection&'" },
        { "vtp_Detector", assignAs< vtp_Detector, vyp_PlainLandmarkDetector >(),
          "ert_Error ebs_Object& vtp_Detector::operator=( const ebs_Object& objectA ) : cannot convert class "
          "'ezq_Point&' into 'vyp_PlainLandmarkDetector&'" },
    };
    // Up to this point the rows have merely been stored; the objects are created and the errors
    // raised inside this call.
    expectTexts( rowsL );
}

// Covers three other ways to hand over an object of the wrong class: copy on the collections,
// assignment between images of different kinds, and assignment of an untyped object pointer to a
// typed one. Each has its own operator and wording, which the assignments from a plain object do
// not reach.
TEST_F( MessageTextTest, CopiesTypedImageAssignmentsAndPointers )
{
    // Three source kinds, so that each target can be given one it refuses: the polar image for the
    // byte, int, short, RGB and segmented ones, the colour image for the float, complex and polar
    // ones, and the byte image for the UV and stereo ones. One pixel is enough, as the refusal
    // turns on the kind. The rows refer to these images, so they must stay alive until the table
    // has run.
    const eim_ByteImage byteL( 1, 1 );
    const eim_AbsPhaseImage polarL( 1, 1 );
    const eim_RGBByteImage colourL( 1, 1 );
    // The typed image assignment from a kind the class does not take.
    auto assignImage = [ & ]( const char* classNameA, const eim_Image& sourceA ) {
        // The reference capture refers to the image the caller passed, not to the parameter, so it
        // remains valid after assignImage has returned. It would dangle if a temporary image were
        // passed. The class name is copied as a pointer to a literal. Naming std::function here
        // gives both uses in the table the type that Row stores.
        return std::function< void() >( [ classNameA, &sourceA ] {
            ebs_ObjectPtr objectL;
            // The next line casts to eim_Image, which makes the assignment pick the overload
            // taking a const eim_Image&. Through the bare object pointer it would pick the one for
            // ebs_Object and raise the texts of the previous test instead. The created object's
            // class still decides which image operator answers.
            objectL.create( ebs_classId( classNameA ) );
            *ebs_cast< eim_Image >( objectL.ptr() ) = sourceA;
        } );
    };
    // The image texts differ in more than the class name: some say "unknown type" and others
    // "unhandled type", and the UV, segmented and stereo ones also name the source. The UV row
    // expects "ByteImage" in double quotes, the segmented row 'eim_AbsPhaseImage' in single
    // quotes. Changing the source image of such a row therefore changes its expected text too.
    const std::vector< Row > rowsL = {
        { "ebs_ObjectArr::copy", [] { ebs_ObjectArr().copy( stranger() ); },
          "ert_Error ebs_Object& ebs_ObjectArr::copy( const ebs_Object& objectA ): cannot convert class 'ezq_Point&' "
          "into 'ebs_ObjectArr&'" },
        { "ebs_ObjectList::copy", [] { ebs_ObjectList().copy( stranger() ); },
          "ert_Error ebs_Object& ebs_ObjectList::copy( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ebs_ObjectList&'" },
        { "ebs_ObjectFList::copy", [] { ebs_ObjectFList().copy( stranger() ); },
          "ert_Error ebs_Object& ebs_ObjectFList::copy( const ebs_Object& objectA ): cannot convert class "
          "'ezq_Point&' into 'ebs_ObjectFList&'" },
        { "ebs_ObjectSet::copy", [] { ebs_ObjectSet().copy( stranger() ); },
          "ert_Error ebs_Object& ebs_ObjectSet::copy( const ebs_Object& objectA ): cannot convert class 'ezq_Point&' "
          "into 'ebs_ObjectSet&'" },
        { "eim_ByteImage = polar", assignImage( "eim_ByteImage", polarL ),
          "ert_Error eim_Image& eim_ByteImage::operator=( const eim_Image& imageA ): attempt to copy an unknown type" },
        { "eim_FloatImage = colour", assignImage( "eim_FloatImage", colourL ),
          "ert_Error eim_FloatImage::operator=( const eim_Image& ): attempt to copy an unknown type" },
        { "eim_IntImage = polar", assignImage( "eim_IntImage", polarL ),
          "ert_Error eim_Image& eim_IntImage::operator=( const eim_Image& imageA ): attempt to copy an unknown type" },
        { "eim_ShortImage = polar", assignImage( "eim_ShortImage", polarL ),
          "ert_Error eim_Image& eim_ShortImage::operator=( const eim_Image& imageA ): attempt to copy an unknown type" },
        { "eim_ComplexImage = colour", assignImage( "eim_ComplexImage", colourL ),
          "ert_Error eim_Image& eim_ComplexImage::operator=( const eim_Image& imageA ): attempt to copy an unknown "
          "type" },
        { "eim_AbsPhaseImage = colour", assignImage( "eim_AbsPhaseImage", colourL ),
          "ert_Error eim_Image& eim_AbsPhaseImage::operator=( const eim_Image& imageA ): attempt to copy an unknown "
          "type" },
        { "eim_RGBByteImage = polar", assignImage( "eim_RGBByteImage", polarL ),
          "ert_Error eim_Image& eim_RGBByteImage::operator=( const eim_Image& imageA ): attempt to copy an unhandled "
          "type" },
        { "eim_UVByteImage = byte", assignImage( "eim_UVByteImage", byteL ),
          "ert_Error eim_Image& eim_UVByteImage::operator=( const eim_Image& imageA ): attempt to copy an unhandled "
          "type \"ByteImage\"" },
        { "eim_SegmLCByteImage = polar", assignImage( "eim_SegmLCByteImage", polarL ),
          "ert_Error eim_Image& eim_SegmLCByteImage::operator=( const eim_Image& imageA ): attempt to copy an "
          "unhandled type 'eim_AbsPhaseImage'" },
        { "eim_StereoImage = byte", assignImage( "eim_StereoImage", byteL ),
          "ert_Error operator=( const eim_Image& ) cannot copy image of type 'ByteImage'into StereoImage" },
        { "eim_ImagePtr",
          [] {
              // A typed pointer starts out empty here, so the error can come from the object
              // offered to it and not from one it already holds.
              eim_ImagePtr imageL;
              ebs_ObjectPtr objectL;
              // The untyped pointer has to hold a real object of a foreign class, since the text
              // quotes the name of that object's class.
              objectL.create( ebs_classId( "ezq_Point" ) );
              // The compiler accepts this, because the static type says nothing about the object
              // inside. The mismatch shows when the operator looks at the class at run time.
              imageL = objectL;
          },
          "ert_Error eim_ImagePtr& eim_ImagePtr::operator=( const ebs_ObjectPtr& objectPtrA ): pointer references "
          "wrong object 'ezq_Point'" },
        { "egr_GraphicsPtr",
          [] {
              // The same steps as for the image pointer, but this operator words its refusal as a
              // conversion between pointer types, 'ezq_Point*' to 'egr_Graphics*', where the image
              // pointer speaks of a wrong object.
              egr_GraphicsPtr graphicsL;
              ebs_ObjectPtr objectL;
              objectL.create( ebs_classId( "ezq_Point" ) );
              graphicsL = objectL;
          },
          "ert_Error egr_GraphicsPtr& egr_GraphicsPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot convert "
          "class 'ezq_Point*' to 'egr_Graphics*'" },
    };
    // Must stay in the scope of the three source images, which the stored calls refer to.
    expectTexts( rowsL );
}

// Walks the class tables instead of a hand-written list, so a class registered later in one of
// these libraries is checked without a new row. In return it tests less than the tables above: the
// phrase, the two names and their number, not the whole text.
TEST_F( MessageTextTest, EveryCreatableClassNamesBothClassesOnce )
{
    // Whatever a class's own signature, the refusal names the stranger and
    // the class (or the interface whose assignment it keeps) and says
    // "cannot convert" once (a signature that ended in the phrase said it
    // twice). The default relator keeps the object's assignment, which
    // takes anything.
    const std::vector< std::string > silentL = { "evc_Relator" };
    // Collects the classes that took the stranger without an error. They are judged together after
    // the sweep, so an unexpected one is reported by name and does not stop the loop.
    std::vector< std::string > acceptingL;
    // Counts the classes an object could be made of, whether they go on to refuse the stranger or
    // to take it.
    int32 classesL = 0;
    // The sweep visits the branches numbered 0 and 1. A library registered under another number
    // would not be reached and would need its branch added here.
    for( uint32 branchL : { 0u, 1u } )
    {
        const ebs_BranchId& branchIdL = ebs_branchId( branchL );
        // Libraries are counted from 0, unlike the class rows further down, which start at 1.
        for( int32 libL = 0; libL < branchIdL.size(); ++libL )
        {
            const ebs_LibId& libIdL = branchIdL.libTable()[ libL ];
            // An entry without a class table has no rows to read, and the check must come before
            // the table is indexed below. The second condition leaves out the library whose tag
            // matches the ezq_ prefix of the stranger, as its classes are the test's own. Wrapping
            // the literal in a std::string makes this a comparison of characters, not of
            // addresses.
            if( libIdL.classTable() == nullptr || libIdL.tag() == std::string( "zq" ) ) continue;
            // Row 0 is left out and size() counts it, so a table of size 5 gives the classes in
            // rows 1 to 4.
            for( int32 rowL = 1; rowL < libIdL.size(); ++rowL )
            {
                const ebs_ClassId& classL = libIdL.classTable()[ rowL ];
                // Declared outside the lambda below, so that the object made while errorText
                // watches is still there for the assignment afterwards. Each class gets a fresh
                // pointer.
                ebs_ObjectPtr objectL;
                // Some classes may refuse to be created on their own. Going through errorText
                // turns that error into a string, and the class is passed over instead of ending
                // the test; "(no error)" is what errorText gives for a call that completes.
                if( errorText( [ & ] { objectL.create( classL ); } ) != "(no error)" ) continue;
                // Placed after the creation check, so classes that were passed over do not help to
                // reach the minimum at the end.
                ++classesL;
                // The same virtual assignment as in assignCreated, with the text kept because
                // several checks read it.
                const std::string textL = errorText( [ & ] { *objectL = stranger(); } );
                // The checks below are shared by all classes, so a failure would not tell which
                // one it concerns. The trace adds the name to each failure until the end of this
                // round of the loop.
                SCOPED_TRACE( classL.name() );
                // The remaining checks examine a refusal text, and here there is none, so the
                // class is noted and the round ends.
                if( textL == "(no error)" )
                {
                    acceptingL.push_back( classL.name() );
                    continue;
                }
                // Keeps the position as well as the fact that the phrase is there, as the search
                // for a second occurrence starts from it.
                const size_t firstL = textL.find( "cannot convert" );
                // This one is fatal, unlike its neighbours. With npos as the position, firstL + 1
                // would wrap round to 0 and the next search would start over from the beginning. A
                // text without the phrase therefore ends the whole test, and the classes after it
                // are not visited in that run.
                ASSERT_NE( firstL, std::string::npos ) << textL;
                // Searching from one character further on skips the occurrence already found: with
                // the phrase at position 40 the search resumes at 41, and a result other than npos
                // means a second one.
                EXPECT_EQ( textL.find( "cannot convert", firstL + 1 ), std::string::npos ) << textL;
                // Looks for the bare name, because the texts of the byte image family write it
                // without quotes and the others write 'ezq_Point&'.
                EXPECT_NE( textL.find( "ezq_Point" ), std::string::npos ) << textL;
                bool namedL = false;
                // Climbs from the class to its bases and stops at the first name the text
                // contains. An eim_FloatImage is refused with 'eim_Image&', so its own name fails
                // and the match comes further up. The quotes and the ampersand matter: they keep
                // 'ets_FloatVec&' from matching inside 'ets_FloatVecArr&', and they keep the
                // unquoted ebs_Object& of the signature from counting as the target. The second
                // form, " into " and the name, serves the texts without quotes.
                for( const ebs_ClassId* cL = &classL; cL != nullptr && !namedL; cL = cL->base() )
                    namedL = textL.find( std::string( "'" ) + cL->name() + "&'" ) != std::string::npos ||
                             textL.find( std::string( " into " ) + cL->name() ) != std::string::npos;
                // Fails when neither the class nor a class it derives from is named as the target,
                // for example when an assignment was taken over from an unrelated class with its
                // old name in the text.
                EXPECT_TRUE( namedL ) << textL;
            }
        }
    }
    // Compares the lists in full and in the order of the sweep. The test fails when another class
    // starts to take the stranger and also when evc_Relator starts to refuse it, so the list has
    // to be kept up to date both ways.
    EXPECT_EQ( acceptingL, silentL );
    // The libraries are all there: the sweep is no empty loop.
    EXPECT_GT( classesL, 100 );
}

// Joins two tables: one gives the call and the text of each operation, the other lists for each
// image class the operations it leaves to the interface. The names link them. An operation missing
// from a class's list is not tested for that class, so a class that gains its own version of an
// operation needs that name removed from its list.
TEST_F( MessageTextTest, ImageDefaultsOfEachKind )
{
    // The interface's default texts, the placeholder being the class name;
    // the operation a kind leaves to the interface must raise exactly that
    // text, not another form's.
    const eim_ByteImage sourceL( 2, 2 );
    // Together with the source image and the bitmap, this is captured by reference in the calls
    // below, so all three must be declared before the table and outlive it. The source measures 2
    // by 2 so that the sections used, up to ets_IntRect( 0, 0, 2, 2 ), have an image of matching
    // size.
    const NullTestGraphics graphicsL;
    egr_Bitmap bitmapL;
    // One operation of the image interface. Unlike Row, its call takes the image as a parameter,
    // so a single entry serves all the classes that leave the operation to the interface.
    struct Default
    {
        // The key by which the class lists refer to the operation. It has to be unique, as the
        // search returns the first match.
        const char* name;
        std::function< void( eim_Image& ) > call;
        // A format string with one %s for the class name. The quotes around the name belong to the
        // text and not to the formatting, since the entry for warp has none.
        const char* text;
    };
    // Overloads have separate entries because each has its own text. If the form of copy taking a
    // vector passed its work on to the one taking two integers, it would raise "copy( int32,
    // int32, const eim_Image& )" and fail under "copy at vector". The error type varies as well:
    // the two rescale forms expect ert_Error and the other entries ert_NotImplementedError.
    const Default defaultsL[] = {
        { "+=", [ & ]( eim_Image& iA ) { iA += sourceL; },
          "ert_NotImplementedError operator+=( const eim_Image& ) not implemented for '%s'" },
        { "-=", [ & ]( eim_Image& iA ) { iA -= sourceL; },
          "ert_NotImplementedError operator-=( const eim_Image& ) not implemented for '%s'" },
        { "*=", [ & ]( eim_Image& iA ) { iA *= sourceL; },
          "ert_NotImplementedError operator*=( const eim_Image& ) not implemented for '%s'" },
        { "paint", [ & ]( eim_Image& iA ) { iA.paint( graphicsL, 0, 0 ); },
          "ert_NotImplementedError eim_Image::paint( const egr_Graphics& graphicsA, int32, int32 ) not implemented "
          "for '%s'" },
        { "paint sized", [ & ]( eim_Image& iA ) { iA.paint( graphicsL, 0, 0, 2, 2 ); },
          "ert_NotImplementedError eim_Image::paint( const egr_Graphics& graphicsA, int32, int32,int32, int32 ) not "
          "implemented for '%s'" },
        { "convertTo", [ & ]( eim_Image& iA ) { iA.convertTo( bitmapL ); },
          "ert_NotImplementedError egr_Bitmap& eim_Image::convertTo( egr_Bitmap& bitmapA ) const: not implemented for "
          "'%s'" },
        { "rescale", [ & ]( eim_Image& iA ) { iA.rescale( sourceL, 2, 2 ); },
          "ert_Error rescale( const eim_Image&, int32, int32 ) not implementd for '%s'" },
        { "rescale section", [ & ]( eim_Image& iA ) { iA.rescale( sourceL, ets_IntRect( 0, 0, 2, 2 ), 2, 2 ); },
          "ert_Error rescale( const eim_Image&, const ets_IntRect&, int32, int32 ) not implementd for '%s'" },
        { "copy section", [ & ]( eim_Image& iA ) { iA.copy( sourceL, ets_IntRect( 0, 0, 1, 1 ) ); },
          "ert_NotImplementedError copy( const eim_Image&, const ets_IntRect& ) not implemented for '%s'" },
        { "copy at", [ & ]( eim_Image& iA ) { iA.copy( 0, 0, sourceL ); },
          "ert_NotImplementedError copy( int32, int32, const eim_Image& ) not implemented for '%s'" },
        { "copy at vector", [ & ]( eim_Image& iA ) { iA.copy( ets_Int2DVec( 0, 0 ), sourceL ); },
          "ert_NotImplementedError copy( const ets_Int2DVec&, const eim_Image& ) not implemented for '%s'" },
        { "copy section at", [ & ]( eim_Image& iA ) { iA.copy( 0, 0, sourceL, ets_IntRect( 0, 0, 1, 1 ) ); },
          "ert_NotImplementedError copy( int32, int32, const eim_Image&, const ets_IntRect& ) not implemented for "
          "'%s'" },
        { "copy section at vector",
          [ & ]( eim_Image& iA ) { iA.copy( ets_Int2DVec( 0, 0 ), sourceL, ets_IntRect( 0, 0, 1, 1 ) ); },
          "ert_NotImplementedError copy( const ets_Int2DVec&, const eim_Image&, const ets_IntRect& ) not implemented "
          "for '%s'" },
        { "rotate", [ & ]( eim_Image& iA ) { iA.rotate( sourceL, 0.5f, 1, 1 ); },
          "ert_NotImplementedError rotate( const eim_Image&, float, int32, int32 ) not implemented for '%s'" },
        { "rotate at vector", [ & ]( eim_Image& iA ) { iA.rotate( sourceL, 0.5f, ets_Int2DVec( 1, 1 ) ); },
          "ert_NotImplementedError rotate( const eim_Image&, float, const ets_Int2DVec& ) not implemented for '%s'" },
        { "warp", [ & ]( eim_Image& iA ) { iA.warp( sourceL, ets_Float2DAlt(), 2, 2 ); },
          "ert_NotImplementedError eim_Image::warp( const eim_Image&, const ets_Float2Alt&, int32, int32 ) not "
          "implemented for %s" },
        { "mirrorX", []( eim_Image& iA ) { iA.mirrorX(); }, "ert_NotImplementedError mirrorX() not implemented for '%s'" },
        { "mirrorY", []( eim_Image& iA ) { iA.mirrorY(); }, "ert_NotImplementedError mirrorY() not implemented for '%s'" },
    };
    // The return type is spelled out so that the lambda gives a reference into the table; a
    // deduced type would copy the entry with its stored call.
    auto find = [ & ]( const std::string& nameA ) -> const Default& {
        for( const Default& dL : defaultsL )
            if( nameA == dL.name ) return dL;
        // Reached when a class list contains a name that has no entry, such as a misspelt one. The
        // search runs outside errorText, so the error ends the test as a failure and the operation
        // is not silently left out.
        throw ert_Error( "no default named %s", nameA.c_str() );
    };
    // The five forms of copy that the pyramidal and the stereo image both leave to the interface,
    // kept once and appended to their lists below.
    const std::vector< std::string > copiesL = { "copy section", "copy at", "copy at vector", "copy section at",
                                                 "copy section at vector" };
    // An image class with the names of its inherited operations. The names must be spelt as in the
    // table of defaults.
    struct Kind
    {
        const char* className;
        std::vector< std::string > defaults;
    };
    // Not const, because two of the lists are extended before use. After that the lists hold 75
    // names in all, from one for eim_FloatImage to 13 each for the pyramidal and the stereo image,
    // and each name gives one comparison.
    std::vector< Kind > kindsL = {
        { "eim_FloatImage", { "convertTo" } },
        { "eim_IntImage", { "paint", "paint sized", "convertTo", "warp" } },
        { "eim_ShortImage", { "convertTo", "warp" } },
        { "eim_ComplexImage",
          { "paint", "paint sized", "convertTo", "rescale", "rescale section", "rotate", "rotate at vector", "warp",
            "mirrorX", "mirrorY" } },
        { "eim_AbsPhaseImage",
          { "+=", "-=", "paint", "paint sized", "convertTo", "rescale", "rescale section", "rotate",
            "rotate at vector", "warp" } },
        { "eim_RGBByteImage", { "*=", "rotate", "rotate at vector" } },
        { "eim_UVByteImage",
          { "+=", "-=", "*=", "paint", "paint sized", "convertTo", "rescale", "rescale section", "rotate",
            "rotate at vector", "warp" } },
        { "eim_SegmLCByteImage",
          { "copy at", "copy at vector", "copy section at", "copy section at vector", "convertTo", "rotate",
            "rotate at vector", "warp" } },
        { "eim_PyramidalImage",
          { "convertTo", "rescale", "rescale section", "rotate", "rotate at vector", "warp", "mirrorX", "mirrorY" } },
        { "eim_StereoImage",
          { "convertTo", "rescale", "rescale section", "rotate", "rotate at vector", "warp", "mirrorX", "mirrorY" } },
    };
    // Has to come before the checking loop, and takes each entry by reference so that the
    // insertion changes the table and not a copy. Both lists grow from 8 names to 13.
    for( Kind& kL : kindsL )
        if( std::string( kL.className ) == "eim_PyramidalImage" || std::string( kL.className ) == "eim_StereoImage" )
            kL.defaults.insert( kL.defaults.end(), copiesL.begin(), copiesL.end() );
    for( const Kind& kL : kindsL )
        for( const std::string& nameL : kL.defaults )
        {
            // A new image for each operation, so that a call which does not raise and changes the
            // image cannot affect the check after it.
            ebs_ObjectPtr objectL;
            objectL.create( ebs_classId( kL.className ) );
            // The reference points into the object held by objectL, so it must not be used after
            // this round of the loop. The cast is needed because the calls take an eim_Image and
            // the pointer knows just an ebs_Object.
            eim_Image& imageL = *ebs_cast< eim_Image >( objectL.ptr() );
            // Looked up before the call is wrapped, so a missing name shows up as an error of the
            // test and is not compared as if the image had raised it.
            const Default& dL = find( nameL );
            // The class name is filled into the text here: for "mirrorX" on eim_ComplexImage,
            // "mirrorX() not implemented for '%s'" becomes "mirrorX() not implemented for
            // 'eim_ComplexImage'". The formatted string is a temporary, but it lives until the
            // comparison is done, so cStr() may point into it. The class and operation are added
            // to the message because all combinations fail at this one place.
            EXPECT_EQ( errorText( [ & ] { dL.call( imageL ); } ), ebs_format( dL.text, kL.className ).cStr() )
                << kL.className << " " << nameL;
        }
}

// The same kind of check for collections, vectors, clusters, graphs, cues and detectors. Each
// class has few such operations, so the texts are written out with the class name already in them
// and there is no table of formats.
TEST_F( MessageTextTest, OtherDefaultsTheLandedClassesKeep )
{
    // Receives the output of the map and vec rows. Its contents are not looked at, as those calls
    // are expected to raise, and so the rows can share it.
    ets_FloatVec outL;
    NullTestGraphics graphicsL;
    // Many of these texts carry the interface's signature and the name of the object's class, so
    // both the operation reached and the object it was reached on are checked. The cluster rows
    // name ege_Object2D or ege_Object3D in the call to get past the paint of the cluster itself.
    // The casts to a const reference choose the const form of refGraph and view the background
    // suppressor through its interface. The importArr row fills its array because a const array
    // needs an initialiser, while exportArr gets one it could write to.
    const std::vector< Row > rowsL = {
        { "ebs_ObjectArr::index", [] { ebs_ObjectArr().index( stranger() ); },
          "ert_NotImplementedError int32 ebs_ObjectCollection::index( const ebs_Object& ) const: function is not "
          "implemented in ebs_ObjectArr" },
        { "ebs_ObjectFList::index", [] { ebs_ObjectFList().index( stranger() ); },
          "ert_NotImplementedError int32 ebs_ObjectCollection::index( const ebs_Object& ) const: function is not "
          "implemented in ebs_ObjectFList" },
        { "ets_FloatVecArr::map", [ & ] { ets_FloatVecArr().map( ets_FloatVec(), outL ); },
          "ert_Error const ets_VectorMap& ets_FloatVecArr::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
          "const:\nFunction is not available in ets_FloatVecArr" },
        { "ege_Object2D::paint", [ & ] { ege_Cluster2D().ege_Object2D::paint( graphicsL, 0, 0 ); },
          "ert_NotImplementedError ege_Object2D::paint( egr_Graphics&, int32, int32 ): not implemented" },
        { "ege_Object3D::paint", [ & ] { ege_Cluster3D().ege_Object3D::paint( graphicsL, 0, 0 ); },
          "ert_NotImplementedError ege_Object3D::paint( egr_Graphics&, int32, int32 ): not implemented" },
        { "eim_ToneDownBckSpp::toneDecFactor", [] { static_cast< const eim_BackgrSuppr& >( eim_ToneDownBckSpp() ).toneDecFactor(); },
          "ert_NotImplementedError double eim_BackgrSuppr::toneDecFactor(): not implemented" },
        { "eim_SegmLCByteImage::ownData", [] { eim_SegmLCByteImage().ownData(); },
          "ert_NotImplementedError bool eim_SegmLCByteImage::ownData() const: not implemented, use yOwnData() or "
          "uvOwnData() instead" },
        { "eim_SegmLCByteImage::allocatedSize", [] { eim_SegmLCByteImage().allocatedSize(); },
          "ert_NotImplementedError int32 eim_SegmLCByteImage::allocatedSize() const: not implemented, doesn't make "
          "much sense here" },
        { "egp_RawGraph::paint", [ & ] { egp_RawGraph().paint( graphicsL, 0, 0 ); },
          "ert_Error egp_Graph::paint( const egr_Graphics&, int32, int32 ): 'egp_RawGraph' cannot be displayed" },
        { "egp_RawGraph::paint sized", [ & ] { egp_RawGraph().paint( graphicsL, 0, 0, 2, 2 ); },
          "ert_Error egp_Graph::paint( const egr_Graphics&, int32, int32, int32, int32 ): 'egp_RawGraph' cannot be "
          "displayed" },
        { "egc_SpcKernel::write", [] { writeToString( egc_SpcKernel(), esm_IO_BINARY ); },
          "ert_NotImplementedError esm_OutStream& egc_SpcKernel::write( esm_OutStream& ) const: function is not "
          "available" },
        { "egc_SpcKernel::read", [] { In inL( "egc_SpcKernel " ); egc_SpcKernel().read( *inL ); },
          "ert_NotImplementedError esm_InStream& egc_SpcKernel::read( esm_InStream& ): function is not available" },
        { "egc_SpcTrafo::write", [] { writeToString( egc_SpcTrafo(), esm_IO_BINARY ); },
          "ert_NotImplementedError esm_OutStream& egc_SpcTrafo::write( esm_OutStream& ) const: function is not "
          "available" },
        { "egc_SpcTrafo::read", [] { In inL( "egc_SpcTrafo " ); egc_SpcTrafo().read( *inL ); },
          "ert_NotImplementedError esm_InStream& egc_SpcTrafo::read( esm_InStream& ): function is not available" },
        { "egc_APhCue::score", [] { egc_APhCue().score( 1.0f ); },
          "ert_Error void evc_Cue::score( float scoreA ):\nFunction is not available for egc_APhCue.\n" },
        { "egc_APhCue::exportArr", [] { uint32 wordsL[ 4 ]; egc_APhCue().exportArr( wordsL, 4 ); },
          "ert_NotImplementedError int32 evc_Cue::exportArr( uint32* arrA, int32 arrSizeA ) const:\nFunction is not "
          "implemented in 'egc_APhCue'\n" },
        { "egc_AbsCue::importArr", [] { const uint32 wordsL[ 4 ] = {}; egc_AbsCue().importArr( wordsL, 4 ); },
          "ert_NotImplementedError int32 evc_Cue::importArr( const uint32* arrA, int32 arrSizeA ):\nFunction is not "
          "implemented in 'egc_AbsCue'\n" },
        { "egc_APhCue::vec", [ & ] { egc_APhCue().vec( egc_AbsCue(), outL ); },
          "ert_NotImplementedError void evc_Cue::vec( const evc_Cue& cueA, ets_FloatVec& vecA ) const: cue "
          "'egc_APhCue' cannot compute vector relation to 'egc_AbsCue'; function is not implemented" },
        { "egc_AbsCue::disp",
          [] {
              // The vector is an output parameter and needs a named object, as a temporary does
              // not bind to a non-const reference. That is why this row has a body of several
              // lines.
              ets_Float2DVec vecL;
              // Both cues are of the same class, so this text cannot show which name belongs to
              // the object and which to the argument. The egc_APhCue::vec row shows it: the
              // object's class comes first and the argument's class second.
              egc_AbsCue().disp( egc_AbsCue(), vecL );
          },
          "ert_NotImplementedError float evc_Cue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const: cue "
          "'egc_AbsCue' cannot compute disparity to 'egc_AbsCue'; function is not implemented" },
        { "egc_APhHomCueArr::exportArr", [] { uint32 wordsL[ 4 ]; egc_APhHomCueArr().exportArr( wordsL, 4 ); },
          "ert_NotImplementedError int32 evc_Cue::exportArr( uint32* arrA, int32 arrSizeA ) const:\nFunction is not "
          "implemented in 'egc_APhHomCueArr'\n" },
        { "vlf_TiledDetector::refGraph", [] { static_cast< const vlf_TiledDetector& >( vlf_TiledDetector() ).refGraph(); },
          "ert_Error const egp_SpatialGraph& vde_Detector::refGraph() const:\nfunction is not implemented in "
          "vlf_TiledDetector" },
        { "vlf_TiledDetector::createHeatMap",
          [] {
              // An image local to this lambda, which captures nothing; it has no connection with
              // the vector of the same name declared at the top of the test.
              eim_ByteImage outL;
              // The input may be a temporary, since it is taken by const reference and is needed
              // just for the duration of the call.
              vlf_TiledDetector().createHeatMap( eim_ByteImage( 1, 1 ), outL );
          },
          "ert_Error void vde_Detector::createHeatMap( const eim_Image& inImageA, eim_Image& outImageA ) "
          "const:\nFunction is not available in vlf_TiledDetector" },
        { "vtp_Detector::process",
          [] {
              // The detection passed as the third argument is what selects the overload under
              // test, the one that starts from a graph and fills in a detection.
              vtp_Detection detectionL;
              // The detector is a concrete class that leaves this form of process to vtp_Detector.
              // The signature in the text is therefore the interface's, and the name at its end is
              // that of the object. The default graph and the one-pixel image are there to
              // complete the argument list.
              vyp_PlainLandmarkDetector().process( eim_ByteImage( 1, 1 ), egp_SpatialGraph(), detectionL );
          },
          "ert_Error float vtp_Detector::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
          "vtp_Detection& detectionA ) const:\nFunction is not available in vyp_PlainLandmarkDetector" },
    };
    // Runs the rows while the vector and the graphics object they refer to are still in scope.
    expectTexts( rowsL );
}
