/*
 * Stores and reloads clustering records, singly or as an array. Both reads parse into a local
 * object and hand it over in one step at the end, after the last part of the input has been
 * accepted. The array leaves the form of its elements to the record's own operators, so each
 * element in a stored array carries its own header and version.
 */
#include "VisualCue/CueInfo.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"

namespace
{

// Record and array have separate versions, so the layout of one can change without touching the
// other's number.
constexpr int32 infoVersion = 100;
constexpr int32 infoArrVersion = 100;

} // namespace

// ---------------------------------------------------------------- evc_CueInfo

evc_CueInfo& evc_CueInfo::operator=( const evc_CueInfo& infoA )
{
    // The status is copied although it is never stored; read depends on this when it assigns its
    // local record back. Assigning a record to itself is harmless, as all fields are plain values.
    statusE = infoA.statusE;
    inClusterIdE = infoA.inClusterIdE;
    inRepelIdE = infoA.inRepelIdE;
    inAttractIdE = infoA.inAttractIdE;
    outClusterIdE = infoA.outClusterIdE;
    outConfidenceE = infoA.outConfidenceE;
    return *this;
}

bool evc_CueInfo::operator==( const ebs_Object& objectA ) const
{
    return objectA.isA( staticClassId() );
}

esm_OutStream& evc_CueInfo::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), infoVersion );
    if( !outA.ascii() )
    {
        // Without labels the order is the format: it must stay the same as in the binary branch of
        // read.
        outA.write( inClusterIdE );
        outA.write( inRepelIdE );
        outA.write( inAttractIdE );
        outA.write( outClusterIdE );
        outA.write( outConfidenceE );
        return outA;
    }
    outA.write( "{\n" );
    outA.incIndent();
    // The blanks line the values up at one column: "in cluster id =" has 15 characters and 5
    // blanks, "out confidence =" has 16 and 4, so both values start after 20 characters.
    outA.write( "in cluster id =     " );
    outA.write( inClusterIdE );
    outA.write( "\nin repel id =       " );
    outA.write( inRepelIdE );
    outA.write( "\nin attract id =     " );
    outA.write( inAttractIdE );
    outA.write( "\nout cluster id =    " );
    outA.write( outClusterIdE );
    outA.write( "\nout confidence =    " );
    outA.write( outConfidenceE );
    outA.write( "\n" );
    outA.decIndent();
    outA.write( "}\n" );
    return outA;
}

esm_InStream& evc_CueInfo::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), infoVersion );
    // Starting from a fresh record means that a field missing from a text block ends up as 0, not
    // as its earlier value.
    evc_CueInfo infoL;
    // The stream carries no status, so the current one is put into the local record to survive the
    // final assignment.
    infoL.statusE = statusE;
    if( !inA.ascii() )
    {
        inA.read( infoL.inClusterIdE );
        inA.read( infoL.inRepelIdE );
        inA.read( infoL.inAttractIdE );
        inA.read( infoL.outClusterIdE );
        inA.read( infoL.outConfidenceE );
        *this = infoL;
        return inA;
    }
    inA.expect( "{" );
    while( !inA.accept( "}" ) )
    {
        // Points at the id to fill. It stays null only for "out confidence", because an unknown
        // name raises in the last branch. If a name occurs twice, the later value wins.
        int64* idL = nullptr;
        if( inA.accept( "in cluster id" ) )
            idL = &infoL.inClusterIdE;
        else if( inA.accept( "in repel id" ) )
            idL = &infoL.inRepelIdE;
        else if( inA.accept( "in attract id" ) )
            idL = &infoL.inAttractIdE;
        else if( inA.accept( "out cluster id" ) )
            idL = &infoL.outClusterIdE;
        else if( !inA.accept( "out confidence" ) )
            inA.parseError( "'}' expected" );
        inA.expect( "=" );
        if( idL != nullptr )
            inA.read( *idL );
        else
            inA.read( infoL.outConfidenceE );
    }
    *this = infoL;
    return inA;
}

// ---------------------------------------------------------------- evc_CueInfoArr

evc_CueInfoArr::evc_CueInfoArr( const evc_CueInfoArr& arrA ) : ert_RefCounter(), ebs_Class(), ert_TmplArr()
{
    operator=( arrA );
}

evc_CueInfoArr& evc_CueInfoArr::operator=( const evc_CueInfoArr& arrA )
{
    // Self-assignment needs no work and returns before the array is resized.
    if( &arrA == this ) return *this;
    size( arrA.size() );
    for( int32 iL = 0; iL < arrA.size(); ++iL ) ( *this )[ iL ] = arrA[ iL ];
    return *this;
}

bool evc_CueInfoArr::operator==( const ebs_Object& objectA ) const
{
    return objectA.isA( staticClassId() );
}

esm_OutStream& evc_CueInfoArr::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), infoArrVersion );
    if( !outA.ascii() )
    {
        outA.write( size() );
        for( const evc_CueInfo& infoL : *this ) outA << infoL;
        return outA;
    }
    outA.write( "{\n" );
    outA.incIndent();
    outA.write( "size = " );
    outA.write( size() );
    outA.write( "\n" );
    for( const evc_CueInfo& infoL : *this )
    {
        outA << infoL;
        outA.write( "\n" );
    }
    outA.decIndent();
    outA.write( "}\n" );
    return outA;
}

esm_InStream& evc_CueInfoArr::read( esm_InStream& inA )
{
    const char* signatureL = "esm_InStream& evc_CueInfoArr::read( esm_InStream& inA )";
    ebs_Object::read( inA );
    ebs_version( inA, classId(), infoArrVersion );
    const bool textL = inA.ascii();
    if( textL )
    {
        inA.expect( "{" );
        inA.expect( "size" );
        inA.expect( "=" );
    }
    // The count is read together with the least size of a record: at 17 bytes each, a count of 10
    // needs at least 170 bytes.
    const int32 countL = esm_readCount( inA, evc_CueInfo::minStoredBytes, signatureL );
    ert_TmplArr< evc_CueInfo > infosL;
    // Only a first block is reserved here; the loop asks for more room as records are actually
    // read, so a large count alone does not claim all the memory.
    infosL.reserve( esm_firstBlock( inA, countL, int64( sizeof( evc_CueInfo ) ) ) );
    for( int32 iL = 0; iL < countL; ++iL )
    {
        infosL.reserveOneMore( signatureL );
        infosL.size( iL + 1, true );
        inA >> infosL[ iL ];
    }
    if( textL ) inA.expect( "}" );
    // The cast selects the array base's assignment, so the finished records are moved in and not
    // copied one by one. In text this is reached only after the closing brace.
    static_cast< ert_TmplArr< evc_CueInfo >& >( *this ) = std::move( infosL );
    return inA;
}

void evc_CueInfoArr::free()
{
    release();
}
