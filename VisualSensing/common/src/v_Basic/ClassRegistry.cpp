// The vision branch's library slots, registration, and the vision basic
// library's class table, create function and initialisation.

#include "v_Basic/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/Once.h"

// The row list, enum, create function and count named here must match the header's
// EBS_DECLARE_CLASS_TABLE, which also fixes the branch as 1 and the library as 0.
EBS_DEFINE_CLASS_TABLE( VBS_CLASSES, vbs_ClassNumber, vbs_create, vbs_CLASS_COUNT );

namespace
{

// One slot for each library number from 0 to 50. A table with more rows than this would not
// compile, and the same count goes to the registry with the table.
constexpr int32 visionLibCount = 51;
// The shift binds tighter than the or, so this is ( 1u << 10 ) | numberA: library 31 gives 1024 |
// 31 = 1055. Or and plus agree as long as the number stays below 1024.
constexpr uint32 visionLib( uint32 numberA ) { return 1u << 10 | numberA; }

// Absent libraries keep their slots so that the numbers, and so the ids, of
// the present ones stay fixed. Slot vbs_TEST_LIB is never claimed by a
// library of the system: test libraries register there.
constinit ebs_LibId visionLibTableS[ visionLibCount ] = {
    { visionLib( 0 ), "Basic", "bs" },       { visionLib( 1 ), "Reserved1", "za" },   { visionLib( 2 ), "Reserved2", "zb" },
    { visionLib( 3 ), "Reserved3", "zc" },   { visionLib( 4 ), "Reserved4", "zd" },   { visionLib( 5 ), "Reserved5", "ze" },
    { visionLib( 6 ), "Reserved6", "zf" },   { visionLib( 7 ), "Reserved7", "zg" },   { visionLib( 8 ), "Reserved8", "zh" },
    { visionLib( 9 ), "Reserved9", "zi" },   { visionLib( 10 ), "Reserved10", "zj" }, { visionLib( 11 ), "Reserved11", "zk" },
    { visionLib( 12 ), "Reserved12", "zl" }, { visionLib( 13 ), "Reserved13", "zm" }, { visionLib( 14 ), "Reserved14", "zn" },
    { visionLib( 15 ), "Reserved15", "zo" }, { visionLib( 16 ), "Reserved16", "zp" }, { visionLib( 17 ), "Reserved17", "zq" },
    { visionLib( 18 ), "Reserved18", "zr" }, { visionLib( 19 ), "Reserved19", "zs" }, { visionLib( 20 ), "Reserved20", "zt" },
    { visionLib( 21 ), "Reserved21", "zu" }, { visionLib( 22 ), "Reserved22", "zv" }, { visionLib( 23 ), "Reserved23", "zw" },
    { visionLib( 24 ), "Reserved24", "zx" }, { visionLib( 25 ), "Reserved25", "zy" }, { visionLib( 26 ), "Reserved26", "zz" },
    { visionLib( 27 ), "Reserved27", "ya" }, { visionLib( 28 ), "Reserved28", "yb" }, { visionLib( 29 ), "Reserved29", "yc" },
    { visionLib( 30 ), "Reserved30", "yd" }, { visionLib( 31 ), "Detector", "de" },   { visionLib( 32 ), "Reserved32", "ye" },
    { visionLib( 33 ), "Reserved33", "yf" }, { visionLib( 34 ), "Reserved34", "yg" }, { visionLib( 35 ), "Reserved35", "yh" },
    { visionLib( 36 ), "Reserved36", "yi" }, { visionLib( 37 ), "LocalFeature", "lf" }, { visionLib( 38 ), "Reserved38", "yj" },
    { visionLib( 39 ), "Reserved39", "yk" }, { visionLib( 40 ), "Reserved40", "yl" }, { visionLib( 41 ), "Tracker", "tr" },
    { visionLib( 42 ), "Classifier", "cl" }, { visionLib( 43 ), "Reserved43", "ym" }, { visionLib( 44 ), "Operator", "op" },
    { visionLib( 45 ), "Reserved45", "yn" }, { visionLib( 46 ), "Reserved46", "yo" }, { visionLib( 47 ), "LandmarkDetector", "tp" },
    { visionLib( 48 ), "Test", "yp" }, { visionLib( 49 ), "Reserved49", "yq" }, { visionLib( 50 ), "IntNet", "in" },
};

// Being constinit, it is ready before any dynamic initialiser runs, so vbs_init does not depend on
// the order in which source files are initialised.
constinit ebs_Once visionBasicInitS;

} // namespace

// Ties the caller's classes to this branch by adding the branch number 1 and the slot table; the
// other arguments go through unchanged. The detection and classifier libraries hand this function
// to their own registerClassTable.
void vbs_registerLib( ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 sizeA, ebs_CreateFPtr createFPtrA )
{
    // The last argument spells out this function's own signature and has to follow any change to
    // it.
    ebs_registerBranchLib( 1, visionLibTableS, visionLibCount, libTypeA, classIdArrA, sizeA, createFPtrA,
                           "void vbs_registerLib( ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 sizeA, "
                           "ebs_CreateFPtr createFPtrA )" );
}

void vbs_init()
{
    visionBasicInitS.run( [] {
        // The kernel has to be up before the registration below, which goes through its registry.
        ebs_init();
        registerClassTable( vbs_registerLib );
    } );
}
