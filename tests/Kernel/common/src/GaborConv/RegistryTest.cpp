/*
 * Walks the class table of the library "gc" and checks each row against a literal list of class
 * and base names. A row's position is its number: the id is 0x16000 plus the index, so the
 * expected list, the table and the numbers of the creatable classes must keep one order. Each id
 * then goes through egc_create, which has to give either an object that clones to an equal one or
 * an error naming the class. The last checks follow base classes over more than one step.
 */
#include "GaborConv/ClassRegistry.h"

#include <gtest/gtest.h>

#include <string>

#include "Basic/ClassRegistry.h"
#include "Basic/ObjectPtr.h"
#include "VisualCue/ClassRegistry.h"
#include "support/ErrorText.h"

TEST( GaborRegistryTest, TableCreationAndInit )
{
    // The second call must leave the registration as the first one made it; rows added twice would
    // break the size check below.
    egc_init();
    egc_init();
    struct Row
    {
        const char* name;
        const char* base;
    };
    const Row rowsL[] = {
        { "egc_NoClass", "egc_NoClass" },
        { "egc_GaborParam", "ebs_Object" },
        { "egc_SpcTrafo", "ebs_Object" },
        { "egc_FrqTrafo", "ebs_Object" },
        { "egc_SpcKernel", "ebs_Object" },
        { "egc_FrqKernel", "ebs_Object" },
        { "egc_AbsCue", "evc_Cue" },
        { "egc_APhCue", "evc_Cue" },
        { "egc_AbsHomCueArr", "evc_CueCollection" },
        { "egc_APhHomCueArr", "evc_CueCollection" },
        { "egc_AbsHomCueImg", "evc_CueImage" },
        { "egc_APhHomCueImg", "evc_CueImage" },
        { "egc_AbsPyrCueImg", "evc_CueImage" },
        { "egc_APhPyrCueImg", "evc_CueImage" },
        { "egc_APhSpcCueImg", "evc_CueImage" },
        { "egc_AbsHomTrf", "evc_Trafo" },
        { "egc_APhHomTrf", "evc_Trafo" },
        { "egc_AbsPyrTrf", "evc_Trafo" },
        { "egc_APhPyrTrf", "evc_Trafo" },
        { "egc_APhSpcTrf", "evc_Trafo" },
        { "egc_AbsNetCue", "evc_Cue" },
        { "egc_AbsNetCueArr", "evc_CueCollection" },
        { "egc_AbsNetGraph", "evc_CueGraph" },
        { "egc_APhBunchCue", "egc_APhHomCueArr" },
        { "egc_APhBunchCueArr", "evc_CueCollection" },
        { "egc_APhBunchGraph", "evc_CueGraph" },
        { "egc_DispGraphImageRelator", "evc_GraphImageRelator" },
        { "egc_DispCueArrThrRelator", "evc_DispSimRelator" },
        { "egc_DispCueArrThrWgtRelator", "evc_DispSimRelator" },
        { "egc_NetIntegrator", "evc_Integrator" },
        { "egc_TrainDataParam", "ebs_Object" },
        { "egc_NetGraphTrainParam", "evc_GraphTrainParam" },
        { "egc_APhCompactCueArr", "evc_CueCollection" },
        { "egc_APhCompactCueArrRelator", "evc_Relator" },
        { "egc_APhReducedCueArr", "evc_CueCollection" },
    };
    // Created by id; the transform (2) and the spatial cue image (14) are
    // built later and raise until then.
    const int32 createdL[] = { 1, 4, 6, 7, 8, 9 };
    const ebs_LibId& libL = ebs_branchId( 0 ).libId( "gc" );
    // Fatal, because the loop below reads 35 rows and must not run past a shorter table.
    ASSERT_EQ( libL.size(), 35 );
    EXPECT_STREQ( libL.name(), "GaborConv" );
    for( int32 iL = 0; iL < 35; ++iL )
    {
        const ebs_ClassId& rowL = libL.classTable()[ iL ];
        EXPECT_EQ( rowL.id(), uint32( 0x16000 + iL ) );
        EXPECT_STREQ( rowL.name(), rowsL[ iL ].name );
        EXPECT_STREQ( rowL.baseName(), rowsL[ iL ].base );
        bool createdByIdL = false;
        for( int32 numberL : createdL ) createdByIdL = createdByIdL || numberL == iL;
        if( createdByIdL )
        {
            ebs_ObjectPtr objectL;
            objectL.adopt( egc_create( rowL.id() ) );
            EXPECT_EQ( objectL->classId().id(), rowL.id() );
            EXPECT_TRUE( *objectL->clone() == *objectL ) << rowL.name();
        }
        else
        {
            // The delete matters only if a creation unexpectedly succeeds: the object is released,
            // and the missing error text fails the comparison.
            EXPECT_EQ( errorText( [ & ] { delete egc_create( rowL.id() ); } ),
                       std::string( "ert_Error ebs_Object* egc_create( uint32 classIdA ): creation of class '" ) +
                           rowsL[ iL ].name + "' is disabled or not implemented" );
        }
    }
    // 0x16023 is 0x16000 + 35, the first id past the last row. The message prints it in decimal:
    // 90112 + 35 = 90147.
    EXPECT_EQ( errorText( [] { delete egc_create( 0x16023 ); } ),
               "ert_Error ebs_Object* egc_create( uint32 classIdA ): cannot create class of type number '90147' class "
               "is not registred" );
    // isA has to climb two steps here: the rows above give egc_APhHomCueArr as the base of
    // egc_APhBunchCue, and evc_CueCollection as the base of that.
    EXPECT_TRUE( ebs_classIdEntry( egc_ID_APH_BUNCH_CUE ).isA( ebs_classRow( evc_ID_CUE_COLLECTION ) ) );
    EXPECT_TRUE( ebs_classIdEntry( egc_ID_APH_HOM_CUE_ARR ).isA( ebs_classRow( evc_ID_CUE ) ) );
}
