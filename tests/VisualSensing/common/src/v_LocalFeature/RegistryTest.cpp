/*
 * Checks the class tables of four libraries against lists kept by hand: names, base classes, ids
 * and what each library's create function does with an id. An id whose row can be created must
 * give an object that stores exactly like a default-constructed one; any other id must raise an
 * error with a fixed text. The fixture registers the framework before each test, and the lookups
 * depend on that. The last test goes through model text instead, where a detector names the scalar
 * operator it needs and the resulting confidence shows that the operator was found and used.
 */
#include "v_LocalFeature/ClassRegistry.h"

#include <functional>
#include <string>
#include <vector>

#include "Basic/ClassRegistry.h"
#include "Basic/ObjectPtr.h"
#include "LocalFeatureTest.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "v_Classifier/ClassRegistry.h"
#include "v_LandmarkDetector/Detection.h"
#include "v_LocalFeature/HitLogger.h"
#include "v_LocalFeature/Specs.h"
#include "v_LocalFeature/TiledDetector.h"
#include "v_LocalFeature/TracerRevisor.h"
#include "v_LocalFeature/WayPoint.h"
#include "v_Operator/LinInterpSclOp.h"
#include "v_Operator/ScriptSclOp.h"

namespace
{

using RegistryTest = LocalFeatureTest;

// The rows that model data can create.
bool creatable( uint32 numberA )
{
    // The numbers are the low part of the ids: 12 is 0x42500C (vlf_Specs), 30 to 32 are vlf_Hit,
    // vlf_HitLogger and vlf_WayPoint, 34 and 35 are vlf_TiledDetector and vlf_TracerRevisor. 33,
    // vlf_Tracer, is left out on purpose of the range: creating it by id must raise. These six
    // must agree with the rows that carry defaults in EveryIdOfTheFourLibraries.
    return numberA == 12 || numberA == 30 || numberA == 31 || numberA == 32 || numberA == 34 || numberA == 35;
}

// The stored forms of a new object of the class in text and binary: what
// an object created by id must write.
template< class T >
std::string defaultForms()
{
    // A const object needs a default constructor that sets it up, so a class without one fails to
    // compile here rather than giving unset members to compare.
    const T objectL;
    // Both forms go into one string, so a single comparison covers them; the '|' must be put in
    // the same way where the created object is written.
    return writeToString( objectL, esm_IO_ASCII ) + "|" + writeToString( objectL, esm_IO_BINARY );
}

// One expected table row. A null base means that the class has no base in the registry, and an
// empty defaults function means that the create function must refuse the id.
struct LibRow
{
    const char* name;
    const char* base;
    // The stored forms of a new object, for the rows created by id.
    std::function< std::string() > defaults;
};

// One library with its expected table. The position in rows is the class number, so the id of a
// row is firstId plus its index. firstId is libId times 4096: 1061 is 0x425, which gives 0x425000.
struct Lib
{
    const char* createName;
    ebs_CreateFPtr create;
    uint32 firstId;
    const char* libName;
    uint32 libId;
    std::vector< LibRow > rows;
};

} // namespace

// Spot check of single rows through vlf's own lookup, with the ids written out, so that a shifted
// table shows up as a wrong name at a known id.
TEST_F( RegistryTest, TableNamesAndBases )
{
    vlf_registerClasses(); // a second call does nothing
    struct Row
    {
        uint32 id;
        const char* name;
        const char* base;
    } rowsL[] = {
        { 0x425000, "vlf_NoClass", nullptr },
        { 0x425001, "vlf_Feature", "ebs_Object" },
        { 0x425005, "vlf_PatchSize", "ebs_Object" },
        { 0x42500C, "vlf_Specs", "ebs_Object" },
        { 0x42500D, "vlf_ChannelDetector", "vde_Detector" },
        { 0x425012, "vlf_BinClassifier", "vcl_BinClassifier" },
        { 0x425014, "vlf_MclRegSclMap", "ets_ScalarMap" },
        { 0x42501A, "vlf_SelectiveGraphMerger", "egp_GraphMerger" },
        { 0x42501E, "vlf_Hit", "ebs_Object" },
        { 0x42501F, "vlf_HitLogger", "ebs_Object" },
        { 0x425020, "vlf_WayPoint", "ebs_Object" },
        { 0x425021, "vlf_Tracer", "ebs_Object" },
        { 0x425022, "vlf_TiledDetector", "vde_Detector" },
        { 0x425023, "vlf_TracerRevisor", "vtr_Revisor" },
    };
    for( const Row& rowL : rowsL )
    {
        SCOPED_TRACE( rowL.name );
        // The complete id is cast, library part included, not just the row number.
        const ebs_ClassId& cidL = ebs_classRow( vlf_ClassNumber( rowL.id ) );
        EXPECT_STREQ( cidL.name(), rowL.name );
        // A class without a base needs its own branch, because asking a null base for its name
        // would crash. For the others the ASSERT ends the test before the name is read.
        if( rowL.base == nullptr )
        {
            EXPECT_EQ( cidL.base(), nullptr );
        }
        else
        {
            ASSERT_NE( cidL.base(), nullptr );
            EXPECT_STREQ( cidL.base()->name(), rowL.base );
        }
        EXPECT_STREQ( cidL.lib()->name(), "LocalFeature" );
    }
    // Numbers run from 0 to 0x23 = 35, hence 36 rows, with the tracer revisor as the last one.
    EXPECT_EQ( vlf_CLASS_COUNT, 36 );
    EXPECT_EQ( ebs_classRow( vlf_ID_TRACER_REVISOR ).id(), 0x425023u );
}

// Walks the whole table once, each number either creating an object of that very class or raising,
// then tries ids outside the table and ids with another library part.
TEST_F( RegistryTest, CreateFunction )
{
    for( uint32 numberL = 0; numberL < 36; ++numberL )
    {
        const uint32 idL = 0x425000 + numberL;
        SCOPED_TRACE( numberL );
        if( creatable( numberL ) )
        {
            ebs_ObjectPtr objectL;
            // vlf_create returns a raw pointer, which goes straight into the object pointer so
            // that no path of the loop has to handle it by hand.
            objectL.adopt( vlf_create( idL ) );
            EXPECT_EQ( objectL->classId().id(), idL );
            continue;
        }
        // The whole text is compared, signature included. The class name comes from the registry
        // row, so this alone would not notice a wrong name there.
        EXPECT_EQ( errorText( [ & ] { vlf_create( idL ); } ),
                   std::string( "ert_Error ebs_Object* vlf_create( uint32 classIdA ): creation of class '" ) +
                       ebs_classRow( vlf_ClassNumber( idL ) ).name() + "' is disabled or not implemented" );
    }
    // The same message with the class name as a literal, which pins the name independently of the
    // registry.
    EXPECT_EQ( errorText( [] { vlf_create( 0x425005 ); } ),
               "ert_Error ebs_Object* vlf_create( uint32 classIdA ): creation of class 'vlf_PatchSize' is disabled or not "
               "implemented" );
    // Only the row number decides, whatever the library part of the id says.
    for( uint32 idL : { 0x425024u, 0x425FFFu, 0x24u } )
        EXPECT_EQ( errorText( [ & ] { vlf_create( idL ); } ),
                   "ert_Error ebs_Object* vlf_create( uint32 classIdA ): cannot create class of type number '" +
                       std::to_string( idL ) + "' class is not registred" );
    // The low three hex digits pick the row: 0x123005 gives number 5, vlf_PatchSize, although
    // 0x123 is not this library. In the loop before, 0x425024 and 0x24 both give 36, one past the
    // last row, and the message prints the id as passed, in decimal.
    EXPECT_NE( errorText( [] { vlf_create( 0x123005 ); } ).find( "creation of class 'vlf_PatchSize'" ), std::string::npos );
    ebs_ObjectPtr specsL;
    specsL.adopt( vlf_create( 0x12300C ) );
    // The object reports the id of its own table row, not the 0x12300C it was asked for.
    EXPECT_EQ( specsL->classId().id(), 0x42500Cu );

    // Model data name the classes.
    const char* textL = "vlf_HitLogger 1.00 { collect distance = 2 }";
    // The class name at the start of the text selects the class; the braces hold its members.
    const ebs_ObjectPtr loggerL = loadFrom( textL );
    ASSERT_NE( ebs_cast< vlf_HitLogger >( &*loggerL ), nullptr );
    EXPECT_EQ( ebs_cast< vlf_HitLogger >( &*loggerL )->collectDistanceE, 2 );
}

// Every id of the detection framework, classifier, operator and landmark
// detection libraries and the id one past each table: the row's name and
// base as the registry resolves them, then the created class with its
// defaults or the create function's message.
TEST_F( RegistryTest, EveryIdOfTheFourLibraries )
{
    // The order of the rows is part of the expectation, since ids come from positions: vlf_Specs
    // at index 12 is 0x42500C, vop_ScriptSclOp at index 17 is 0x42C011. A row inserted in the
    // middle shifts every id after it.
    const std::vector< Lib > libsL = {
        { "vlf_create", vlf_create, 0x425000, "LocalFeature", 1061,
          {
              { "vlf_NoClass", nullptr, nullptr },
              { "vlf_Feature", "ebs_Object", nullptr },
              { "vlf_Patch", "ebs_Object", nullptr },
              { "vlf_Opinion", "ebs_Object", nullptr },
              { "vlf_Sequence", "vlf_Feature", nullptr },
              { "vlf_PatchSize", "ebs_Object", nullptr },
              { "vlf_CompactRectData", nullptr, nullptr },
              { "vlf_CompactRectFeature", "vlf_Feature", nullptr },
              { "vlf_CompactQuadData", nullptr, nullptr },
              { "vlf_CompactQuadFeature", "vlf_Feature", nullptr },
              { "vlf_CompactWaveData", nullptr, nullptr },
              { "vlf_CompactWaveFeature", "vlf_Feature", nullptr },
              { "vlf_Specs", "ebs_Object", defaultForms< vlf_Specs > },
              { "vlf_ChannelDetector", "vde_Detector", nullptr },
              { "vlf_AngleMap", "ebs_Object", nullptr },
              { "vlf_LocalDetector", "vde_LocalDetector", nullptr },
              { "vlf_ChannelArr", "ebs_Object", nullptr },
              { "vlf_AdvancedDetector", "vde_Detector", nullptr },
              { "vlf_BinClassifier", "vcl_BinClassifier", nullptr },
              { "vlf_BinSymClassifier", "vcl_BinClassifier", nullptr },
              { "vlf_MclRegSclMap", "ets_ScalarMap", nullptr },
              { "vlf_PatchImageTrafo", "vde_ImageTrafo", nullptr },
              { "vlf_MultiClassifier", "vcl_MultiClassifier", nullptr },
              { "vlf_SingleLocalDetector", "vde_LocalDetector", nullptr },
              { "vlf_Branch", "vlf_Feature", nullptr },
              { "vlf_Tree", "vlf_Feature", nullptr },
              { "vlf_SelectiveGraphMerger", "egp_GraphMerger", nullptr },
              { "vlf_TwoPointPoseEstimator", "vde_PoseEstimator", nullptr },
              { "vlf_LocalTopologyLayer", "ebs_Object", nullptr },
              { "vlf_LocalTopologyLayerDetector", "vde_LocalDetector", nullptr },
              { "vlf_Hit", "ebs_Object", defaultForms< vlf_Hit > },
              { "vlf_HitLogger", "ebs_Object", defaultForms< vlf_HitLogger > },
              { "vlf_WayPoint", "ebs_Object", defaultForms< vlf_WayPoint > },
              { "vlf_Tracer", "ebs_Object", nullptr },
              { "vlf_TiledDetector", "vde_Detector", defaultForms< vlf_TiledDetector > },
              // Created by id once the tracer revisor is built.
              { "vlf_TracerRevisor", "vtr_Revisor", defaultForms< vlf_TracerRevisor > },
          } },
        { "vcl_create", vcl_create, 0x42A000, "Classifier", 1066,
          {
              { "vcl_NoClass", nullptr, nullptr },
              { "vcl_BinClassifier", "ebs_Object", nullptr },
              { "vcl_BinClassifierModule", "epi_Module", nullptr },
              { "vcl_MultiClassifier", "ebs_Object", nullptr },
              { "vcl_MultiClassifierModule", "epi_Module", nullptr },
              { "vcl_Switch", "ebs_Object", nullptr },
              { "vcl_BinSwitch", "vcl_Switch", nullptr },
              { "vcl_ScorerModule", "epi_Module", nullptr },
              { "vcl_MultiBinClassifier", "vcl_BinClassifier", nullptr },
          } },
        { "vop_create", vop_create, 0x42C000, "Operator", 1068,
          {
              { "vop_NoClass", nullptr, nullptr },
              { "vop_VecMapArrChnVecMap", "ets_VectorMap", nullptr },
              { "vop_SubVecMap", "ets_VectorMap", nullptr },
              { "vop_CubVecMap", "ets_VectorMap", nullptr },
              { "vop_SquVecMap", "ets_VectorMap", nullptr },
              { "vop_LinInterpSclOp", "ets_ScalarOperator", defaultForms< vop_LinInterpSclOp > },
              { "vop_LogitSclOp", "ets_ScalarOperator", nullptr },
              { "vop_VecMapPrlArrVecMap", "ets_VectorMap", nullptr },
              { "vop_PrjVecMap", "ets_VectorMap", nullptr },
              { "vop_L2NormVecMap", "ets_VectorMap", nullptr },
              { "vop_PairAvgVecMap", "ets_VectorMap", nullptr },
              { "vop_AddVecMap", "ets_VectorMap", nullptr },
              { "vop_ScaleVecMap", "ets_VectorMap", nullptr },
              { "vop_IdentityVecMap", "ets_VectorMap", nullptr },
              { "vop_Fd2AbsVecMap", "ets_VectorMap", nullptr },
              { "vop_Fourier32ImgVecMap", "ets_VectorMap", nullptr },
              { "vop_EigenShapeMap", "egp_SpatialMap", nullptr },
              { "vop_ScriptSclOp", "ets_ScalarOperator", defaultForms< vop_ScriptSclOp > },
              { "vop_LinSclMap", "ets_ScalarMap", nullptr },
              { "vop_SclMapSclOpChnSclMap", "ets_ScalarMap", nullptr },
              { "vop_ThrFlagOp", "ets_FlagOperator", nullptr },
              { "vop_RangeFlagOp", "ets_FlagOperator", nullptr },
              { "vop_InsertNodesGraphOp", "egp_GraphOperator", nullptr },
          } },
        { "vtp_create", vtp_create, 0x42F000, "LandmarkDetector", 1071,
          {
              { "vtp_NoClass", nullptr, nullptr },
              { "vtp_Topology", "ebs_Object", nullptr },
              { "vtp_Detection", "ebs_Object", defaultForms< vtp_Detection > },
              { "vtp_TopologyFit", "vde_PoseEstimator", nullptr },
              { "vtp_Mesh", "ebs_Object", nullptr },
              { "vtp_Model", "vtp_Mesh", nullptr },
              { "vtp_Renderer", "ebs_Object", nullptr },
              { "vtp_RenderImageTrafo", "vde_ImageTrafo", nullptr },
              { "vtp_LightEstimator", "vde_LightEstimator", nullptr },
              { "vtp_Detector", "ebs_Object", nullptr },
              { "vtp_LocalTopologyDetector", "vde_LocalDetector", nullptr },
          } },
    };
    // Row counts in the order of libsL. They are stated apart from the tables so that a row
    // dropped from a list is reported as such.
    const std::vector< int32 > sizesL = { 36, 9, 23, 11 };
    // How many rows of each library can be created, in the same order; the Classifier library has
    // none.
    const std::vector< int32 > createdL = { 6, 0, 2, 1 };
    for( size_t lL = 0; lL < libsL.size(); ++lL )
    {
        const Lib& libL = libsL[ lL ];
        // Stops the test on a wrong count, since the step one past the table would otherwise probe
        // an id that may be a real row.
        ASSERT_EQ( int32( libL.rows.size() ), sizesL[ lL ] ) << libL.libName;
        const std::string signatureL = std::string( "ert_Error ebs_Object* " ) + libL.createName + "( uint32 classIdA ): ";
        int32 creatableL = 0;
        // Runs one step beyond the last row on purpose; that step checks the upper end of the id
        // range and has no row to read.
        for( uint32 iL = 0; iL <= uint32( libL.rows.size() ); ++iL )
        {
            const uint32 idL = libL.firstId + iL;
            SCOPED_TRACE( idL );
            if( iL == libL.rows.size() )
            {
                // One past the table.
                EXPECT_FALSE( ebs_classIdValid( idL ) );
                // The error must come from the create function itself, with its own name in the
                // signature, and not from the registry lookup.
                EXPECT_EQ( errorText( [ & ] { libL.create( idL ); } ),
                           signatureL + "cannot create class of type number '" + std::to_string( idL ) +
                               "' class is not registred" );
                continue;
            }
            // The registry entry is taken by position from the tables, without going through the
            // id lookup under test. Library ids of branch 1 start at 1024, so 1061 is entry 37 of
            // its library table.
            const LibRow& rowL = libL.rows[ iL ];
            // The registry resolves the ids of every row but the "NoClass" one.
            const ebs_ClassId& cidL = ebs_branchId( 1 ).libTable()[ libL.libId - 1024 ].classTable()[ iL ];
            EXPECT_EQ( ebs_classIdValid( idL ), iL > 0 );
            if( iL > 0 )
            {
                // Compares addresses: the lookup by id must return this very entry, not an equal
                // copy.
                EXPECT_EQ( &ebs_classIdEntry( idL ), &cidL );
            }
            EXPECT_EQ( cidL.id(), idL );
            EXPECT_STREQ( cidL.name(), rowL.name );
            EXPECT_STREQ( cidL.lib()->name(), libL.libName );
            EXPECT_EQ( cidL.lib()->id(), libL.libId );
            // EXPECT_STREQ accepts two null pointers as equal and fails on null against a string,
            // so rows without a base need no branch here.
            EXPECT_STREQ( cidL.base() == nullptr ? nullptr : cidL.base()->name(), rowL.base ) << rowL.name;
            // An empty function converts to false, which marks the rows whose creation must raise.
            if( !rowL.defaults )
            {
                EXPECT_EQ( errorText( [ & ] { libL.create( idL ); } ),
                           signatureL + "creation of class '" + rowL.name + "' is disabled or not implemented" );
                continue;
            }
            ++creatableL;
            ebs_ObjectPtr objectL;
            objectL.adopt( libL.create( idL ) );
            // The class id is a reference into the table, so the address shows that the object
            // belongs to this row.
            EXPECT_EQ( &objectL->classId(), &cidL );
            // The expected side is a default-constructed object written the same way, so a create
            // function that sets members differently fails even when the class is right.
            EXPECT_EQ( writeToString( *objectL, esm_IO_ASCII ) + "|" + writeToString( *objectL, esm_IO_BINARY ),
                       rowL.defaults() )
                << rowL.name;
        }
        // Keeps the count fixed even if a row and its create function change together, which the
        // checks inside the loop would accept.
        EXPECT_EQ( creatableL, createdL[ lL ] ) << libL.libName;
    }
}

// The tiled detector maps its sensitivity through a scalar operator that its
// model data name.
TEST_F( RegistryTest, TheTiledDetectorReadsItsSensitivityOperator )
{
    // The operator is given by two points, 0 to 0 and 10 to 2, so it rises by 0.2 per unit: op( 10
    // ) is 2 and op( 5 ) is 1.
    const ebs_ObjectPtr objectL = loadFrom( "vlf_TiledDetector 1.03 {\n"
                                            "  sens scl op = vop_LinInterpSclOp 1.00 size = 2 0 --> 0 10 --> 2\n"
                                            "}" );
    const vlf_TiledDetector* detectorL = ebs_cast< vlf_TiledDetector >( &*objectL );
    // The confidence below is read through this pointer, so a failed cast has to end the test
    // here.
    ASSERT_NE( detectorL, nullptr );
    // Odds 3, plus op( 10 ) - op( 5 ) = 1: odds 4, confidence 0.8.
    EXPECT_FLOAT_EQ( detectorL->adjustConfidence( 0.75f, 10, 5 ), 0.8f );
    // The same line as a script, x / 5, stored behind an object reference instead of directly.
    // Both spellings must load, and since 10 / 5 - 5 / 5 is again 1, the expected confidence is
    // unchanged.
    const ebs_ObjectPtr scriptedL = loadFrom( "vlf_TiledDetector 1.03 {\n"
                                              "  sens scl op = ebs_ObjectRef to vop_ScriptSclOp 1.00 { x / 5 }\n"
                                              "}" );
    EXPECT_FLOAT_EQ( ebs_cast< vlf_TiledDetector >( &*scriptedL )->adjustConfidence( 0.75f, 10, 5 ), 0.8f );
}
