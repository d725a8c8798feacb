#include "support/VisionTestLibs.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/Once.h"
#include "support/TestTracers.h"
#include "v_Basic/ClassRegistry.h"
#include "v_Detector/ClassRegistry.h"
#include "v_IntNet/ClassRegistry.h"
#include "v_LocalFeature/ClassRegistry.h"
#include "v_Tracker/ClassRegistry.h"

namespace
{

ebs_Object* placeholderCreate( uint32 classIdA )
{
    throw ert_Error( "ebs_Object* placeholderCreate( uint32 classIdA ): class id 0x%x is a placeholder", classIdA );
}

constexpr ebs_ClassId row( uint32 libA, uint32 numberA, const char* nameA, const char* baseA )
{
    return ebs_ClassId( ebs_classIdOf( 1, libA, numberA ), nameA, baseA );
}

// The classifier library (slot 42): rows 1 and 3 are bases of the framework's rows.
constinit ebs_ClassId classifierRowsS[] = {
    row( 42, 0, "vcl_NoClass", "vcl_NoClass" ),
    row( 42, 1, "vcl_BinClassifier", "ebs_Object" ),
    row( 42, 2, "vcl_NoClass", "vcl_NoClass" ),
    row( 42, 3, "vcl_MultiClassifier", "ebs_Object" ),
};

// The landmark detection library (slot 47): row 9 is a base of the network
// library's landmark detector.
constinit ebs_ClassId landmarkRowsS[] = {
    row( 47, 0, "vtp_NoClass", "vtp_NoClass" ), row( 47, 1, "vtp_NoClass", "vtp_NoClass" ),
    row( 47, 2, "vtp_NoClass", "vtp_NoClass" ), row( 47, 3, "vtp_NoClass", "vtp_NoClass" ),
    row( 47, 4, "vtp_NoClass", "vtp_NoClass" ), row( 47, 5, "vtp_NoClass", "vtp_NoClass" ),
    row( 47, 6, "vtp_NoClass", "vtp_NoClass" ), row( 47, 7, "vtp_NoClass", "vtp_NoClass" ),
    row( 47, 8, "vtp_NoClass", "vtp_NoClass" ), row( 47, 9, "vtp_Detector", "ebs_Object" ),
};

constinit ebs_Once initS;
constinit ebs_Once networkInitS;

template< int N >
void registerUnlessPresent( const char* baseA, ebs_ClassId ( &rowsA )[ N ], uint32 libA )
{
    if( ebs_findClassId( baseA ) ) return;
    vbs_registerLib( 1024 + libA, rowsA, N, placeholderCreate );
}

} // namespace

void vlfTestInit()
{
    initS.run( [] {
        vde_init();
        registerUnlessPresent( "vcl_BinClassifier", classifierRowsS, 42 );
        // The tracking library holds the revisor's base.
        vtr_init();
        vlf_registerClasses();
        testTracersRegister();
    } );
}

void vinTestInit()
{
    networkInitS.run( [] {
        vlfTestInit();
        registerUnlessPresent( "vtp_Detector", landmarkRowsS, 47 );
        vin_registerClasses();
    } );
}
