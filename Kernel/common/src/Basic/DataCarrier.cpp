/*
 * Stores, compares and streams two kinds of object: a carrier with one status word and a code
 * version record. Each read mirrors its write step by step, starting with the base class part, so
 * a change to one needs the same change in the other. Text streams carry labels that read expects
 * in the same order, while binary streams hold bare values and depend on order alone. The version
 * record also puts a layout version ahead of its fields, which read checks first.
 */
#include "Basic/DataCarrier.h"

#include "Basic/ClassRegistry.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/Version.h"

namespace
{

// Version of the stream layout, not of the code that a record describes; write emits it and read
// compares it with the stored one.
constexpr int32 codeVersionVersion = 100;

} // namespace

// ================================================================ ebs_DataCarrier

ebs_DataCarrier& ebs_DataCarrier::operator=( const ebs_DataCarrier& carrierA )
{
    statusE = carrierA.statusE;
    return *this;
}

bool ebs_DataCarrier::approved() const
{
    return ( statusE.word() & APPROVED ) != 0;
}

ebs_BitField ebs_DataCarrier::status() const
{
    // Works on a copy, so the stored word keeps its bits. A stored 0x00000001 is reported as
    // 0x40000001, and 0x80000001 comes back unchanged. Since approved() is virtual, an override
    // also decides the bit set here.
    ebs_BitField statusL = statusE;
    statusL.set( NOT_APPROVED, !approved() );
    return statusL;
}

esm_OutStream& ebs_DataCarrier::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    if( outA.ascii() ) outA.write( "status = " );
    // Writes the stored word, not the result of status(), so the derived bit is not added to the
    // stream.
    statusE.write( outA );
    if( outA.ascii() ) outA.write( "\n" );
    return outA;
}

esm_InStream& ebs_DataCarrier::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    if( inA.ascii() ) inA.expect( "status =" );
    statusE.read( inA );
    return inA;
}

// ================================================================ ebs_CodeVersion

ebs_CodeVersion::ebs_CodeVersion( int32 majorA, int32 minorA, int32 updateA, int32 buildA, const char* tagA )
    : majorE( majorA ), minorE( minorA ), updateE( updateA ), buildE( buildA ), tagE( tagA )
{
}

ebs_CodeVersion& ebs_CodeVersion::operator=( const ebs_CodeVersion& versionA )
{
    if( this == &versionA ) return *this;
    majorE = versionA.majorE;
    minorE = versionA.minorE;
    updateE = versionA.updateE;
    buildE = versionA.buildE;
    tagE = versionA.tagE;
    return *this;
}

bool ebs_CodeVersion::operator==( const ebs_Object& objectA ) const
{
    // The cast gives null for an object that is not a code version, which then compares unequal.
    const ebs_CodeVersion* otherL = ebs_cast< ebs_CodeVersion >( &objectA );
    return otherL != nullptr && majorE == otherL->majorE && minorE == otherL->minorE && updateE == otherL->updateE &&
           buildE == otherL->buildE && tagE == otherL->tagE;
}

esm_OutStream& ebs_CodeVersion::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    const ebs_Version versionL( codeVersionVersion );
    if( !outA.ascii() )
    {
        versionL.write( outA );
        outA.write( majorE );
        outA.write( minorE );
        outA.write( updateE );
        outA.write( buildE );
        tagE.writeQuoted( outA );
        return outA;
    }
    outA.write( "ebs_CodeVersion version = " );
    versionL.write( outA );
    outA.write( "\n" );
    const struct
    {
        const char* label;
        int32 value;
    } fieldsL[] = { { "major =  ", majorE }, { "minor =  ", minorE }, { "update = ", updateE }, { "build =  ", buildE } };
    for( const auto& fieldL : fieldsL )
    {
        outA.write( fieldL.label );
        outA.write( fieldL.value );
        outA.write( "\n" );
    }
    outA.write( "tag = " );
    tagE.writeQuoted( outA );
    outA.write( "\n" );
    return outA;
}

esm_InStream& ebs_CodeVersion::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    if( inA.ascii() ) inA.expect( "ebs_CodeVersion version =" );
    ebs_Version readL;
    readL.read( inA );
    // Checked before the first number is read, so no member has been overwritten by then.
    ebs_Version( codeVersionVersion ).checkNewer( readL, classId() );
    if( inA.ascii() ) inA.expect( "major =" );
    // Values go straight into the members; a read that stops midway leaves new values beside old
    // ones.
    inA.read( majorE );
    if( inA.ascii() ) inA.expect( "minor =" );
    inA.read( minorE );
    if( inA.ascii() ) inA.expect( "update =" );
    inA.read( updateE );
    if( inA.ascii() ) inA.expect( "build =" );
    inA.read( buildE );
    if( inA.ascii() ) inA.expect( "tag =" );
    tagE.readQuoted( inA );
    return inA;
}

void ebs_CodeVersion::free()
{
    tagE.clear();
}
