#include "support/VisionTestLibs.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/Once.h"
#include "support/TestTracers.h"
#include "v_Basic/ClassRegistry.h"
#include "v_Detector/ClassRegistry.h"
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

constinit ebs_Once initS;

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
