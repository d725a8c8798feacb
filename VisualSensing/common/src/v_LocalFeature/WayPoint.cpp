/*
 * Stores and restores three small records in a text and a binary form, and gives the way point its
 * copying and resetting. Every write puts the object header and version first and then branches on
 * ascii(); the matching read goes through the same steps. Binary data carries no keys, so the
 * order of the calls is the format, and each write and read pair must be changed together. Reads
 * store straight into the members, so a read that raises midway leaves the values already taken in
 * place.
 */
#include "v_LocalFeature/WayPoint.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

// Each class has its own version number, which its write stores and its read hands to ebs_version,
// so one layout can change without touching the other two.
constexpr int32 patchSizeVersion = 100;
constexpr int32 wayPointVersion = 100;
constexpr int32 opinionVersion = 100;

// Text: the label, the value and a line break.
template< class T >
void writeField( esm_OutStream& outA, const char* labelA, const T& valueA )
{
    outA.write( labelA );
    outA.write( valueA );
    outA.write( "\n" );
}

} // namespace

// ---------------------------------------------------------------- vlf_PatchSize

esm_OutStream& vlf_PatchSize::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), patchSizeVersion );
    if( !outA.ascii() )
    {
        outA.write( widthE );
        outA.write( heightE );
        return outA;
    }
    writeField( outA, "width =           ", widthE );
    writeField( outA, "height =          ", heightE );
    return outA;
}

esm_InStream& vlf_PatchSize::read( esm_InStream& inA )
{
    // The short form has to be tried before the header is read, since it has none. With "( 24, 32
    // )" the bracket is consumed, width becomes 24 and height 32, and the method returns early.
    // Without a bracket the long form is read from the same place. Binary input skips the test,
    // because its first byte could be mistaken for a bracket.
    if( inA.ascii() && inA.accept( "(" ) )
    {
        inA.read( widthE );
        inA.expect( "," );
        inA.read( heightE );
        inA.expect( ")" );
        return inA;
    }
    ebs_Object::read( inA );
    ebs_version( inA, classId(), patchSizeVersion );
    if( inA.ascii() ) inA.expect( "width =" );
    inA.read( widthE );
    if( inA.ascii() ) inA.expect( "height =" );
    inA.read( heightE );
    return inA;
}

// ---------------------------------------------------------------- vlf_WayPoint

vlf_WayPoint::vlf_WayPoint( const vlf_WayPoint& wayPointA ) : ert_RefCounter(), vde_Kind()
{
    // The bases are default-constructed rather than copied, so the copy does not take over the
    // source's reference count. The fields then come through the assignment, which keeps the list
    // of copied members in one place.
    operator=( wayPointA );
}

// The members are listed by hand because the object stack must stay out of the copy. A new field
// has to be added here as well as in write and read, or copies silently lose it.
vlf_WayPoint& vlf_WayPoint::operator=( const vlf_WayPoint& wayPointA )
{
    posE = wayPointA.posE;
    activityE = wayPointA.activityE;
    stageE = wayPointA.stageE;
    statusE = wayPointA.statusE;
    confidenceE = wayPointA.confidenceE;
    lScaleE = wayPointA.lScaleE;
    rollE = wayPointA.rollE;
    tiltE = wayPointA.tiltE;
    panE = wayPointA.panE;
    return *this;
}

void vlf_WayPoint::reset( const ets_Float2DVec& posA )
{
    // The test stands before the first assignment, so a raise cannot leave a half-reset way point.
    if( objectStackE.size() > 0 )
        throw ert_Error( "%s:\nattempting to reset while objects are on stack",
                         "void vlf_WayPoint::reset( const ets_Float2DVec& posA )" );
    posE = posA;
    activityE = 0;
    stageE = 0;
    statusE = 0;
    confidenceE = 0;
}

esm_OutStream& vlf_WayPoint::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), wayPointVersion );
    if( !outA.ascii() )
    {
        // This sequence must match the binary branch of read exactly, integers and floats
        // included; a swap would load values into the wrong members without an error.
        outA << posE;
        outA.write( activityE );
        outA.write( stageE );
        outA.write( statusE );
        outA.write( confidenceE );
        outA.write( lScaleE );
        outA.write( rollE );
        outA.write( tiltE );
        outA.write( panE );
        return outA;
    }
    outA.write( "{\n" );
    outA.incIndent();
    outA.write( "pos =        " );
    outA << posE;
    outA.write( "\n" );
    writeField( outA, "activity =   ", activityE );
    writeField( outA, "stage =      ", stageE );
    writeField( outA, "status =     ", statusE );
    writeField( outA, "confidence = ", confidenceE );
    writeField( outA, "l scale =    ", lScaleE );
    writeField( outA, "roll =       ", rollE );
    writeField( outA, "tilt =       ", tiltE );
    writeField( outA, "pan =        ", panE );
    outA.decIndent();
    outA.write( "}\n" );
    return outA;
}

esm_InStream& vlf_WayPoint::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), wayPointVersion );
    if( !inA.ascii() )
    {
        inA >> posE;
        inA.read( activityE );
        inA.read( stageE );
        inA.read( statusE );
        inA.read( confidenceE );
        inA.read( lScaleE );
        inA.read( rollE );
        inA.read( tiltE );
        inA.read( panE );
        return inA;
    }
    // Maps each float key to the member it fills. The pointers are float*, so the int32 members
    // stage and status, and the vector pos, have branches of their own in the loop.
    const struct
    {
        const char* key;
        float* value;
    } floatKeysL[] = { { "activity", &activityE }, { "confidence", &confidenceE }, { "l scale", &lScaleE },
                       { "roll", &rollE },         { "tilt", &tiltE },             { "pan", &panE } };
    inA.expect( "{" );
    // Nothing is cleared before the loop, so a field whose key is absent from the block keeps the
    // value it had before the read.
    while( !inA.accept( "}" ) )
    {
        if( inA.accept( "pos" ) )
        {
            inA.expect( "=" );
            inA >> posE;
            continue;
        }
        if( inA.accept( "stage" ) )
        {
            inA.expect( "=" );
            inA.read( stageE );
            continue;
        }
        if( inA.accept( "status" ) )
        {
            inA.expect( "=" );
            inA.read( statusE );
            continue;
        }
        bool foundL = false;
        for( const auto& keyL : floatKeysL )
        {
            // A key that does not match leaves the input where it is, which lets the next table
            // entry be tried at the same position.
            if( !inA.accept( keyL.key ) ) continue;
            inA.expect( "=" );
            inA.read( *keyL.value );
            foundL = true;
            break;
        }
        // Reached when neither the closing brace nor a known key follows. Raising here also keeps
        // the loop from spinning on input that no branch consumes.
        if( !foundL ) inA.parseError( "'}' expected" );
    }
    return inA;
}

// ---------------------------------------------------------------- vlf_Opinion

esm_OutStream& vlf_Opinion::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), opinionVersion );
    if( !outA.ascii() )
    {
        outA.write( activityE );
        outA.write( stageE );
        outA.write( stagesE );
        outA.write( statusE );
        outA.write( confidenceE );
        outA.write( hitE );
        return outA;
    }
    // Unlike the way point, this text has no braces and no free order: read expects the labels one
    // after another, so the lines must stay in this sequence.
    writeField( outA, "activity =   ", activityE );
    writeField( outA, "stage =      ", stageE );
    writeField( outA, "stages =     ", stagesE );
    writeField( outA, "status =     ", statusE );
    writeField( outA, "confidence = ", confidenceE );
    writeField( outA, "hit = ", hitE );
    return outA;
}

esm_InStream& vlf_Opinion::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), opinionVersion );
    if( inA.ascii() ) inA.expect( "activity =" );
    inA.read( activityE );
    // The equals sign is part of the expected text and tells this label from "stages =", which
    // follows it.
    if( inA.ascii() ) inA.expect( "stage =" );
    inA.read( stageE );
    if( inA.ascii() ) inA.expect( "stages =" );
    inA.read( stagesE );
    if( inA.ascii() ) inA.expect( "status =" );
    inA.read( statusE );
    if( inA.ascii() ) inA.expect( "confidence =" );
    inA.read( confidenceE );
    if( inA.ascii() ) inA.expect( "hit =" );
    inA.read( hitE );
    return inA;
}
