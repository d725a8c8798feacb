/*
 * Compares, stores, reloads and extends a record of landmark candidates kept as groups of five
 * floats in one row per node. The text and binary branches of write and read mirror each other, so
 * a change to one side needs the same change on the other. add is what keeps the two counts in
 * step with the rows, while read takes the counts as they are stored.
 */
#include "v_LandmarkDetector/Detection.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

constexpr int32 detectionVersion = 100;

} // namespace

bool vtp_Detection::operator==( const ebs_Object& objectA ) const
{
    // An object of another class gives null here, and the null test comes first below so that no
    // field is reached through it.
    const vtp_Detection* detectionL = ebs_cast< vtp_Detection >( &objectA );
    return detectionL != nullptr && idArrE == detectionL->idArrE && detArrE == detectionL->detArrE &&
           detectionsE == detectionL->detectionsE && positionsE == detectionL->positionsE;
}

esm_OutStream& vtp_Detection::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), detectionVersion );
    if( !outA.ascii() )
    {
        // The binary form has no labels: a field is known by its position alone, so this order
        // must match the one in read.
        outA << idArrE;
        outA << detArrE;
        outA.write( detectionsE );
        outA.write( positionsE );
        return outA;
    }
    outA.write( "{\n" );
    outA.incIndent();
    outA.write( "id arr =     " );
    outA << idArrE;
    outA.write( "\n" );
    outA.write( "det arr =    " );
    outA << detArrE;
    outA.write( "\n" );
    outA.write( "detections = " );
    outA.write( detectionsE );
    outA.write( "\n" );
    outA.write( "positions =  " );
    outA.write( positionsE );
    outA.write( "\n" );
    outA.decIndent();
    outA.write( "}\n" );
    return outA;
}

esm_InStream& vtp_Detection::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), detectionVersion );
    if( !inA.ascii() )
    {
        inA >> idArrE;
        inA >> detArrE;
        inA.read( detectionsE );
        inA.read( positionsE );
        return inA;
    }
    inA.expect( "{" );
    // A field missing from the text keeps the value it had before the read.
    while( !inA.accept( "}" ) )
    {
        if( inA.accept( "id arr" ) )
        {
            inA.expect( "=" );
            inA >> idArrE;
        }
        else if( inA.accept( "det arr" ) )
        {
            inA.expect( "=" );
            inA >> detArrE;
        }
        else if( inA.accept( "detections" ) )
        {
            inA.expect( "=" );
            inA.read( detectionsE );
        }
        else if( inA.accept( "positions" ) )
        {
            inA.expect( "=" );
            inA.read( positionsE );
        }
        else
        {
            inA.parseError( "'}' expected" );
        }
    }
    return inA;
}

void vtp_Detection::add( int32 indexA, float xA, float yA, float xxA, float xyA, float yyA )
{
    constexpr const char* signatureL =
        "void vtp_Detection::add( int32 indexA, float xA, float yA, float xxA, float xyA, float yyA )";
    // The index is checked before the row is fetched below, and a record whose arrays were never
    // sized refuses every index.
    if( indexA < 0 || indexA >= detArrE.size() )
        throw ert_RangeError( "%s:\nrow %i is outside det arr of %i rows", signatureL, indexA, detArrE.size() );
    ets_FloatVec& rowL = detArrE[ indexA ];
    const int32 nL = rowL.size();
    // The counts may come from stored data.
    if( nL > INT32_MAX - 5 || detectionsE == INT32_MAX || ( nL == 0 && positionsE == INT32_MAX ) )
        throw ert_RangeError( "%s:\nrow %i or the counts cannot take another candidate", signatureL, indexA );
    // The row is grown in one step, so that a failed allocation leaves it
    // as it was.
    if( !rowL.exactSize() && rowL.capacity() - nL < 5 )
        rowL.reserve( ert_grownCapacity( rowL.capacity(), int64( nL ) + 5, 5, signatureL ) );
    // The old floats are kept and five are added: a row of 10 floats (two candidates) becomes 15,
    // and the new candidate fills elements 10 to 14.
    rowL.size( nL + 5, true );
    float* valuesL = rowL.data() + nL;
    valuesL[ 0 ] = xA;
    valuesL[ 1 ] = yA;
    valuesL[ 2 ] = xxA;
    valuesL[ 3 ] = xyA;
    valuesL[ 4 ] = yyA;
    // Counted only after the growth that may throw, so a failure leaves the counts matching the
    // rows. With counts 3 and 2, adding to an empty row gives 4 and 3, and adding to it again
    // gives 5 and 3.
    ++detectionsE;
    if( nL == 0 ) ++positionsE;
}
