/*
 * Holds the class registry of the library against a table written out by hand. The first test
 * walks the table and compares id, name, base and library of each class, then creates it by id or
 * expects the exact refusal. The second asks real objects about their bases, so that the registry
 * and the C++ inheritance cannot drift apart unnoticed. The last puts one object of each creatable
 * class into a collection and sends it through both stored forms. A new class needs a new row here
 * and new values for the two counts.
 */
#include "v_IntNet/ClassRegistry.h"

#include <string>

#include "Basic/ClassRegistry.h"
#include "Basic/ObjectCollection.h"
#include "Basic/ObjectPtr.h"
#include "IntNetTest.h"
#include "support/ErrorText.h"
#include "v_IntNet/BundledConvInt8Layer.h"
#include "v_IntNet/BundledConvLayer.h"
#include "v_IntNet/Feature.h"
#include "v_IntNet/HmsTileMergeScanInt8Tracer.h"
#include "v_IntNet/HmsTracer.h"
#include "v_IntNet/Int8Image.h"
#include "v_IntNet/Int8Net.h"
#include "v_IntNet/Int8NetDetector.h"
#include "v_IntNet/Net.h"
#include "v_IntNet/NetStack.h"
#include "v_IntNet/NetTracer.h"
#include "v_IntNet/PoolNormFullInt8Layer.h"
#include "v_IntNet/PoolNormFullLayer.h"
#include "v_IntNet/TileMergeScanTracer.h"
#include "v_IntNet/TracerSequence.h"

namespace
{

using RegistryTest = IntNetTest;

// The text form of a default object of the class.
template< class T >
std::string defaultText()
{
    // Being a function, it can stand in the table as a plain pointer, and the default object is
    // not built until its row is tested.
    return writeToString( T(), esm_IO_ASCII );
}

using DefaultText = std::string ( * )();

// Start of each refusal by vin_create. The reason follows on the same line.
constexpr const char* createS = "ert_Error ebs_Object* vin_create( uint32 classIdA ): ";

// The null pointers sort the rows into three kinds: without a name the id is unknown, with a name
// but without defaults the class is registered but refused on creation, and with both it can be
// created. The two refusals have different messages.
struct Row
{
    uint32 id;
    const char* name; // nullptr: not a row of the table
    const char* base; // nullptr: no base (the library's own no-class)
    DefaultText defaults; // nullptr: not created by id
};

// Every id of the library and one past each end, written out here rather
// than taken from the class list. Only the no-class and the two network
// interfaces are not created by id.
const Row rowsS[] = {
    { 0x431fff, nullptr, nullptr, nullptr },
    { 0x432000, "vin_NoClass", nullptr, nullptr },
    { 0x432001, "vin_ImageSize", "ebs_Object", defaultText< vin_ImageSize > },
    { 0x432002, "vin_Region", "ebs_Object", defaultText< vin_Region > },
    { 0x432003, "vin_Image", "eim_FloatImage", defaultText< vin_Image > },
    { 0x432004, "vin_ImageArr", "ebs_Object", defaultText< vin_ImageArr > },
    { 0x432005, "vin_Net", "ets_VectorMap", nullptr },
    { 0x432006, "vin_NetStack", "vin_Net", defaultText< vin_NetStack > },
    { 0x432007, "vin_BiasedFermiLayer", "vin_Net", defaultText< vin_BiasedFermiLayer > },
    { 0x432008, "vin_BiasedTanhLayer", "vin_Net", defaultText< vin_BiasedTanhLayer > },
    { 0x432009, "vin_BundledConvLayer", "vin_Net", defaultText< vin_BundledConvLayer > },
    { 0x43200a, "vin_BundledConvPoolFwdLayer", "vin_Net", defaultText< vin_BundledConvPoolFwdLayer > },
    { 0x43200b, "vin_BundledMaxPoolLayer", "vin_Net", defaultText< vin_BundledMaxPoolLayer > },
    { 0x43200c, "vin_BundledNormLayer", "vin_Net", defaultText< vin_BundledNormLayer > },
    { 0x43200d, "vin_ClinActLayer", "vin_Net", defaultText< vin_ClinActLayer > },
    { 0x43200e, "vin_FullLayer", "vin_Net", defaultText< vin_FullLayer > },
    { 0x43200f, "vin_RlinActLayer", "vin_Net", defaultText< vin_RlinActLayer > },
    { 0x432010, "vin_TanhLayer", "vin_Net", defaultText< vin_TanhLayer > },
    { 0x432011, "vin_Feature", "vlf_Feature", defaultText< vin_Feature > },
    { 0x432012, "vin_Int8Image", "ebs_Object", defaultText< vin_Int8Image > },
    { 0x432013, "vin_Int8ImageArr", "ebs_Object", defaultText< vin_Int8ImageArr > },
    { 0x432014, "vin_Int8Net", "ebs_Object", nullptr },
    { 0x432015, "vin_Int8NetStack", "vin_Int8Net", defaultText< vin_Int8NetStack > },
    { 0x432016, "vin_BiasedTanhInt8Layer", "vin_Int8Net", defaultText< vin_BiasedTanhInt8Layer > },
    { 0x432017, "vin_BundledConvInt8Layer", "vin_Int8Net", defaultText< vin_BundledConvInt8Layer > },
    { 0x432018, "vin_BundledConvPoolInt8Layer", "vin_Int8Net", defaultText< vin_BundledConvPoolInt8Layer > },
    { 0x432019, "vin_BundledMaxPoolInt8Layer", "vin_Int8Net", defaultText< vin_BundledMaxPoolInt8Layer > },
    { 0x43201a, "vin_BundledNormInt8Layer", "vin_Int8Net", defaultText< vin_BundledNormInt8Layer > },
    { 0x43201b, "vin_ClinActInt8Layer", "vin_Int8Net", defaultText< vin_ClinActInt8Layer > },
    { 0x43201c, "vin_FullInt8Layer", "vin_Int8Net", defaultText< vin_FullInt8Layer > },
    { 0x43201d, "vin_Int8Feature", "vlf_Feature", defaultText< vin_Int8Feature > },
    { 0x43201e, "vin_RlinActInt8Layer", "vin_Int8Net", defaultText< vin_RlinActInt8Layer > },
    { 0x43201f, "vin_TanhInt8Layer", "vin_Int8Net", defaultText< vin_TanhInt8Layer > },
    { 0x432020, "vin_NetTracer", "vlf_Tracer", defaultText< vin_NetTracer > },
    { 0x432021, "vin_TracerSequence", "vlf_Tracer", defaultText< vin_TracerSequence > },
    { 0x432022, "vin_TileMergeScanTracer", "vlf_Tracer", defaultText< vin_TileMergeScanTracer > },
    { 0x432023, "vin_TileMergeScanInt8Tracer", "vlf_Tracer", defaultText< vin_TileMergeScanInt8Tracer > },
    { 0x432024, "vin_Int8NetDetector", "vtp_Detector", defaultText< vin_Int8NetDetector > },
    { 0x432025, "vin_HmsTracer", "vlf_Tracer", defaultText< vin_HmsTracer > },
    { 0x432026, "vin_HmsTileMergeScanInt8Tracer", "vlf_Tracer", defaultText< vin_HmsTileMergeScanInt8Tracer > },
    { 0x432027, nullptr, nullptr, nullptr },
};

} // namespace

// Each row's id, name, base and library; each creatable class created by id
// with its defaults, every other id refused with the exact message.
TEST_F( RegistryTest, EveryIdOfTheLibrary )
{
    // The ids 0x432000 to 0x432026 make 0x27 = 39 classes, the no-class included.
    EXPECT_EQ( vin_classCount(), 39 );
    for( const Row& rowL : rowsS )
    {
        // Prints the id in hexadecimal, as the table writes it, because the error texts show it in
        // decimal.
        SCOPED_TRACE( testing::Message() << std::hex << rowL.id );
        if( rowL.name == nullptr )
        {
            // The two ids just outside the range are tried here, so a bounds check that is off by
            // one at either end is caught.
            EXPECT_EQ( errorText( [ & ] { vin_create( rowL.id ); } ),
                       std::string( createS ) + "cannot create class of type number '" + std::to_string( rowL.id ) +
                           "' class is not registred" );
            // Such an id has no registry row, so the lookups below must not be reached with it.
            continue;
        }
        const ebs_ClassId& cidL = ebs_classRow( vin_ClassNumber( rowL.id ) );
        // Row 0 holds no class the registry hands out.
        if( rowL.id != 0x432000 )
        {
            // Compares addresses: the lookup by id must give the very same entry as the table row,
            // not an equal one.
            EXPECT_EQ( &ebs_classIdEntry( rowL.id ), &cidL );
        }
        EXPECT_EQ( cidL.id(), rowL.id );
        EXPECT_STREQ( cidL.name(), rowL.name );
        EXPECT_STREQ( cidL.lib()->name(), "IntNet" );
        if( rowL.base == nullptr )
        {
            EXPECT_EQ( cidL.base(), nullptr );
        }
        else
        {
            // Stops the test here if the base is missing, since the next line reads its name.
            ASSERT_NE( cidL.base(), nullptr );
            EXPECT_STREQ( cidL.base()->name(), rowL.base );
        }
        if( rowL.defaults == nullptr )
        {
            // The class is known, so the message gives its name instead of its number.
            EXPECT_EQ( errorText( [ & ] { vin_create( rowL.id ); } ),
                       std::string( createS ) + "creation of class '" + rowL.name + "' is disabled or not implemented" );
            continue;
        }
        ebs_ObjectPtr objectL;
        // The created object arrives as a raw pointer and is handed to objectL at once, so nothing
        // below has to delete it.
        objectL.adopt( vin_create( rowL.id ) );
        // Asks the object itself, which catches an id that creates an object of some other class.
        EXPECT_EQ( objectL->classId().id(), rowL.id );
        // An object created by id must write the same text as one built by the default
        // constructor, so both start with the same field values.
        EXPECT_EQ( writeToString( *objectL, esm_IO_ASCII ), rowL.defaults() );
    }
    // The Part's own examples, spelled out.
    EXPECT_EQ( errorText( [] { vin_create( 0x432005 ); } ),
               "ert_Error ebs_Object* vin_create( uint32 classIdA ): creation of class 'vin_Net' is disabled or not "
               "implemented" );
    EXPECT_EQ( errorText( [] { vin_create( 0x432014 ); } ),
               "ert_Error ebs_Object* vin_create( uint32 classIdA ): creation of class 'vin_Int8Net' is disabled or not "
               "implemented" );
    // Complete literals, independent of the table and of the text put together in the loop.
    // 4399143 is 0x432027, the first id past the end.
    EXPECT_EQ( errorText( [] { vin_create( 0x432027 ); } ),
               "ert_Error ebs_Object* vin_create( uint32 classIdA ): cannot create class of type number '4399143' class "
               "is not registred" );
}

// The C++ classes agree with their rows' bases.
TEST_F( RegistryTest, ClassesAgreeWithTheirRows )
{
    vin_Image imageL;
    EXPECT_TRUE( imageL.isA( eim_FloatImage::staticClassId() ) );
    vin_BundledConvLayer convL;
    // Reaches over two levels, from the layer to vin_Net and from there to ets_VectorMap, so isA
    // has to follow the chain of bases and not just the direct one.
    EXPECT_TRUE( convL.isA( ets_VectorMap::staticClassId() ) );
    vin_Int8NetDetector detectorL;
    EXPECT_TRUE( detectorL.isA( vtp_Detector::staticClassId() ) );
    vin_NetTracer tracerL;
    EXPECT_TRUE( tracerL.isA( vlf_Tracer::staticClassId() ) );
}

// A model holding one object of every creatable class, each named by its
// class id, reads back in text and in binary and writes the same bytes.
TEST_F( RegistryTest, ModelOfEveryCreatableClass )
{
    ebs_ObjectArr modelL;
    for( const Row& rowL : rowsS )
    {
        // Leaves out the ids outside the range as well as the three classes that are not created
        // by id.
        if( rowL.defaults == nullptr ) continue;
        ebs_ObjectPtr objectL;
        objectL.adopt( vin_create( rowL.id ) );
        // objectL ends with each turn of the loop, so the new element has to keep the content by
        // itself.
        modelL.append() = *objectL;
    }
    // 39 classes less the no-class, vin_Net and vin_Int8Net. If a class were skipped by mistake,
    // the round trip alone would not show it.
    ASSERT_EQ( modelL.size(), 36 );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        SCOPED_TRACE( int( modeL ) );
        const std::string bytesL = writeToString( modelL, modeL );
        // The mode is not passed on, so the reader has to recognise text or binary from the bytes.
        const ebs_ObjectPtr backL = loadFrom( bytesL );
        const ebs_ObjectArr* arrL = ebs_cast< ebs_ObjectArr >( &*backL );
        ASSERT_NE( arrL, nullptr );
        // Equal sizes are required before the loop uses one index for both collections.
        ASSERT_EQ( arrL->size(), modelL.size() );
        for( int32 iL = 0; iL < arrL->size(); ++iL )
            EXPECT_EQ( arrL->object( iL ).classId().id(), modelL.object( iL ).classId().id() );
        // The ids show that the classes and their order came back. Writing again and comparing the
        // bytes extends this to the stored fields of the elements.
        EXPECT_EQ( writeToString( *arrL, modeL ), bytesL );
    }
}
