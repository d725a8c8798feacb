// The stored forms of the carrier: the object stream and the memory image.

#include <climits>
#include <cstring>

#include "Basic/InStream.h"
#include "Basic/MemStream.h"
#include "Basic/OutStream.h"
#include "GraphPoints/SpatialGraph.h"
#include "Processing/CommonDCR.h"
#include "Processing/OldDCRID.h"

namespace
{

// Stores the low byte first whatever the host's byte order, and needs no alignment of atA:
// 0xCDC0CDC1 becomes C1 CD C0 CD.
void putWord( uint8* atA, uint32 wordA )
{
    for( int32 iL = 0; iL < 4; ++iL ) atA[ iL ] = uint8( wordA >> ( 8 * iL ) );
}

// The inverse of putWord. Each byte is widened to uint32 before its shift, so a top byte of 0x80
// or more does not run into a sign bit.
uint32 wordAt( const uint8* atA )
{
    return uint32( atA[ 0 ] ) | uint32( atA[ 1 ] ) << 8 | uint32( atA[ 2 ] ) << 16 | uint32( atA[ 3 ] ) << 24;
}

// The sum wraps modulo 2^32 by unsigned arithmetic, so a long body needs no special case; an empty
// one gives 0.
uint32 byteSum( const uint8* bytesA, int64 sizeA )
{
    uint32 sumL = 0;
    for( int64 iL = 0; iL < sizeA; ++iL ) sumL += bytesA[ iL ];
    return sumL;
}

// The size of a memory image of a body, refused beyond int32.
int32 imageSize( int64 bodyA, const char* signatureA )
{
    // Compared in 64 bits before the header is added, so the int32 result cannot overflow: the
    // largest body accepted is 2147483647 - 12 = 2147483635 bytes.
    if( bodyA > int64( INT32_MAX ) - epi_CommonDCR::MEM_HEADER_SIZE )
        throw ert_Error( "%s:\nthe carrier takes %lli bytes, more than a memory image holds", signatureA,
                         static_cast< long long >( bodyA ) );
    return int32( bodyA ) + epi_CommonDCR::MEM_HEADER_SIZE;
}

} // namespace

// ================================================================ object stream

esm_OutStream& epi_CommonDCR::write( esm_OutStream& outA ) const
{
    const ebs_ObjectSet& setL = *itemsE;
    // A carrier without the current-format bit holds old ids, whose numbers
    // say nothing of temporaries: it is written whole. Read back in binary
    // its ids must convert, so one that cannot has no binary form.
    const bool currentL = ( storedStatus().word() & CURRENT_FORMAT ) != 0;
    // Checked before the first byte goes out, so a refused carrier leaves the stream untouched.
    if( !currentL && !outA.ascii() )
        for( int32 iL = 0; iL < setL.count(); ++iL )
            if( !epi_hasDcrId( setL.idArr()[ iL ] ) )
                throw ert_Error( "%s:\nthe carrier has no current-format bit, and its item id %i is no old id of a current "
                                 "one: it has no binary form",
                                 "esm_OutStream& epi_CommonDCR::write( esm_OutStream& outA ) const", setL.idArr()[ iL ] );
    ebs_DataCarrier::write( outA );
    bool temporaryL = false;
    // Stops at the first temporary item. 45568 (0xB200, low bits 512) does not count, 45569
    // (0xB201, low bits 513) does.
    for( int32 iL = 0; iL < setL.count() && currentL && !temporaryL; ++iL )
        temporaryL = epi_isTemporary( uint32( setL.idArr()[ iL ] ) );
    if( !temporaryL )
    {
        outA << setL;
        return outA;
    }
    // The same objects without the temporaries.
    ebs_ObjectSet keptL;
    for( int32 iL = 0; iL < setL.count(); ++iL )
    {
        const int32 idL = setL.idArr()[ iL ];
        // The slot takes a reference to the same object, so filtering copies no images or graphs
        // and leaves the carrier's own set unchanged.
        if( !epi_isTemporary( uint32( idL ) ) ) keptL.add( idL ).ptr() = setL[ iL ].ptr();
    }
    outA << keptL;
    return outA;
}

esm_InStream& epi_CommonDCR::read( esm_InStream& inA )
{
    // The base class reads the status word straight into this carrier, so the old one is kept for
    // the catch block. The items need no such copy, because they are replaced only after
    // everything that can fail on the input.
    const ebs_BitField statusL = storedStatus();
    try
    {
        ebs_DataCarrier::read( inA );
        ebs_ObjectSetPtr readL;
        inA >> *readL;
        if( ( storedStatus().word() & CURRENT_FORMAT ) != 0 )
        {
            // The carrier switches to the new set instead of refilling the old one, so carriers
            // that shared the old set keep their items.
            itemsE = readL;
            return inA;
        }
        // An older carrier: its items under their current ids (the same
        // objects), in a carrier of its own until everything has worked. In
        // binary an id that does not convert raises; a text carrier whose
        // ids do not all convert keeps them and stays without the bit.
        epi_CommonDCR convertedL;
        convertedL.storedStatus() = storedStatus();
        if( epi_rekeyOldItems( *readL, convertedL.items(), !inA.ascii() ) )
            convertedL.storedStatus().set( CURRENT_FORMAT, true );
        else
            convertedL.items( readL );
        // Runs on the separate carrier, so an exception here still leaves this one's items alone.
        convertedL.completeOldItems();
        *this = convertedL;
    }
    catch( ... )
    {
        storedStatus() = statusL;
        throw;
    }
    return inA;
}

void epi_CommonDCR::completeOldItems()
{
    if( infoPtr() != nullptr )
    {
        // The getter prefers 45073 and falls back to the information; the setter then writes both,
        // so the two agree afterwards.
        imageID( imageID() );
        putImageTag( imageTag() );
    }
    // position returns count() for an absent id, which ends the work without a graph.
    const int32 positionL = itemsE->position( int32( epi_MAIN_SPATIAL_GRAPH ) );
    if( positionL == itemsE->count() ) return;
    // Holds a counted reference of its own, so the graph stays alive while the calls below insert
    // items into the same set.
    const ebs_ObjectPtr graphPtrL = ( *itemsE )[ positionL ].ptr();
    if( const egp_SpatialGraph* graphL = ebs_cast< egp_SpatialGraph >( graphPtrL.ptr() ) )
    {
        set( epi_TOOLKIT_GRAPH, *graphL );
        set( epi_TOOLKIT_BOUNDING_BOX, graphL->boundingBoxXY() );
    }
}

// ================================================================ memory image

void epi_CommonDCR::writeBody( esm_OutStream& outA ) const
{
    write( outA );
}

int32 epi_CommonDCR::writeMemSize() const
{
    // The size is found by serializing the whole carrier, so calling this before writeToMem does
    // that work twice. A change to the items in between can change the size, which is why
    // writeToMem measures again.
    esm_OutMemStream outL( esm_IO_BINARY_2 );
    writeBody( outL );
    return imageSize( outL.size(), "int32 epi_CommonDCR::writeMemSize() const" );
}

int32 epi_CommonDCR::writeToMem( void* memPtrA, int32 memSizeInBytesA ) const
{
    const char* signatureL = "int32 epi_CommonDCR::writeToMem( void* memPtrA, int32 memSizeInBytesA ) const";
    esm_OutMemStream outL( esm_IO_BINARY_2 );
    writeBody( outL );
    const int32 totalL = imageSize( outL.size(), signatureL );
    // The body is built in a stream of its own first, so the total is known before the caller's
    // block is touched.
    if( totalL > memSizeInBytesA )
        throw ert_Error( "%s:\nInsufficient memory allocated (memSizeInBytesA = %i); required is at least %i bytes\n",
                         signatureL, memSizeInBytesA, totalL );
    const int64 bodyL = outL.size();
    const uint8* bytesL = outL.data();
    uint8* memL = static_cast< uint8* >( memPtrA );
    putWord( memL, uint32( totalL ) );
    putWord( memL + 4, MEM_IDENTIFIER );
    putWord( memL + 8, byteSum( bytesL, bodyL ) );
    if( bodyL > 0 ) std::memcpy( memL + MEM_HEADER_SIZE, bytesL, size_t( bodyL ) );
    return totalL;
}

int32 epi_CommonDCR::readFromMem( const void* memPtrA, int32 memSizeInBytesA )
{
    const char* signatureL = "int32 epi_CommonDCR::readFromMem( const void* memPtrA, int32 memSizeInBytesA )";
    const char* sizeTextL = "%s:\nMemory size mismatch (size of data block = %i) data might be corrupt\n";
    // The three header words may be read only once the block is known to hold 12 bytes.
    if( memPtrA == nullptr || memSizeInBytesA < MEM_HEADER_SIZE ) throw ert_Error( sizeTextL, signatureL, memSizeInBytesA );
    const uint8* memL = static_cast< const uint8* >( memPtrA );
    const int32 totalL = int32( wordAt( memL ) );
    // Must precede the checksum, which reads up to the stored total. A stored word of 2^31 or more
    // turns negative and fails the first test; a block longer than the image is accepted.
    if( totalL < MEM_HEADER_SIZE || totalL > memSizeInBytesA ) throw ert_Error( sizeTextL, signatureL, totalL );
    if( wordAt( memL + 4 ) != MEM_IDENTIFIER )
        throw ert_Error( "%s:\nIdentifier mismatch. Input data is corrupt.\n", signatureL );
    const int64 bodyL = totalL - MEM_HEADER_SIZE;
    if( wordAt( memL + 8 ) != byteSum( memL + MEM_HEADER_SIZE, bodyL ) )
        throw ert_Error( "%s:\nChecksum incorrect. Input data is corrupt.\n", signatureL );
    esm_InMemStream inL( memL + MEM_HEADER_SIZE, bodyL, esm_IO_BINARY_2 );
    epi_CommonDCR freshL;
    inL >> freshL;
    *this = freshL;
    // The stored total, not the block size, so a caller can step to whatever follows the image in
    // a larger block.
    return totalL;
}
