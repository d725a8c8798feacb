#include "v_LocalFeature/Specs.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

constexpr int32 specsVersion = 101;

} // namespace

vlf_Specs::vlf_Specs( const vlf_Specs& specsA ) : ert_RefCounter(), vde_Kind()
{
    operator=( specsA );
}

vlf_Specs& vlf_Specs::operator=( const vlf_Specs& specsA )
{
    if( this == &specsA ) return *this;
    tiltE = specsA.tiltE;
    panE = specsA.panE;
    rollE = specsA.rollE;
    tiltDevE = specsA.tiltDevE;
    panDevE = specsA.panDevE;
    rollDevE = specsA.rollDevE;
    transDevE = specsA.transDevE;
    scaleDevE = specsA.scaleDevE;
    refDistanceE = specsA.refDistanceE;
    return *this;
}

esm_OutStream& vlf_Specs::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), specsVersion );
    const struct
    {
        const char* label;
        float value;
    } fieldsL[] = { { "tilt =      ", tiltE },    { "pan =       ", panE },     { "roll =      ", rollE },
                    { "tilt dev =  ", tiltDevE }, { "pan dev =   ", panDevE },  { "roll dev =  ", rollDevE },
                    { "trans dev = ", transDevE }, { "scale dev = ", scaleDevE } };
    for( const auto& fieldL : fieldsL )
    {
        if( outA.ascii() ) outA.write( fieldL.label );
        outA.write( fieldL.value );
        if( outA.ascii() ) outA.write( "\n" );
    }
    if( outA.ascii() ) outA.write( "ref distance = " );
    outA << refDistanceE;
    if( outA.ascii() ) outA.write( "\n" );
    return outA;
}

esm_InStream& vlf_Specs::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    const int32 versionL = ebs_version( inA, classId(), specsVersion );
    const struct
    {
        const char* label;
        float* value;
    } fieldsL[] = { { "tilt =", &tiltE },         { "pan =", &panE },         { "roll =", &rollE },
                    { "tilt dev =", &tiltDevE },  { "pan dev =", &panDevE },  { "roll dev =", &rollDevE },
                    { "trans dev =", &transDevE }, { "scale dev =", &scaleDevE } };
    for( const auto& fieldL : fieldsL )
    {
        if( inA.ascii() ) inA.expect( fieldL.label );
        inA.read( *fieldL.value );
    }
    if( versionL > 100 )
    {
        if( inA.ascii() ) inA.expect( "ref distance =" );
        inA >> refDistanceE;
    }
    else
    {
        refDistanceE = vde_RefDistance();
    }
    return inA;
}
