// The exported carrier's templates, pre-templates, user data and storage.

#include <cstring>
#include <utility>
#include <vector>

#include "Basic/MemStream.h"
#include "Basic/ObjectRef.h"
#include "Basic/TypedArr.h"
#include "Processing/CommonDCR.h"
#include "VisualCue/Cue.h"
#include "VisualCue/IdCue.h"
#include "v_QKSDK/DCR.h"
#include "v_QKSDK/DCRItems.h"
#include "v_QKSDK/Wrap.h"

// ================================================================ templates

namespace
{

// The cue of the template item, the one an id cue holds in its place; an
// item that holds no cue is named.
const evc_Cue& templateCue( const epi_CommonDCR& carrierA, const char* signatureA )
{
    // Checked apart from the cast below, so a missing template and an unusable one give different
    // messages. An item that is present but empty passes this check and is reported further down
    // as "NULL".
    if( !carrierA.contains( epi_MAIN_VISUAL_CUE ) ) throw vtk_Error( "%s:\nNo template available.", signatureA );
    const ebs_Object* itemL = vtk_item< ebs_Object >( carrierA, epi_MAIN_VISUAL_CUE );
    const evc_Cue* cueL = ebs_cast< evc_Cue >( itemL );
    if( cueL == nullptr )
        throw vtk_Error( "%s:\nData carrier contains invalid template (%s).", signatureA,
                         itemL != nullptr ? itemL->classId().name() : "NULL" );
    // An id cue is itself an evc_Cue, so the cast above accepts it. It is replaced here by the cue
    // it holds, once only, so size and export both work on the inner cue and not on the id cue
    // around it.
    if( const evc_IdCue* idCueL = ebs_cast< evc_IdCue >( cueL ) )
    {
        cueL = idCueL->heldCue();
        if( cueL == nullptr )
            throw vtk_Error( "%s:\nData carrier contains invalid template (evc_IdCue without a cue).", signatureA );
    }
    return *cueL;
}

// The bytes of the cue's record; beyond what a signed 32-bit count holds
// the record has no size here.
int32 templateBytes( const evc_Cue& cueA, const char* signatureA )
{
    // exportSize counts 32-bit words. The widening comes before the multiplication, so the product
    // cannot overflow: 536870911 words give 2147483644 bytes and pass, while 536870912 words give
    // 2147483648 and are refused. A negative count is refused too.
    const int64 bytesL = int64( cueA.exportSize() ) * 4;
    if( bytesL < 0 || bytesL > int64( 0x7FFFFFFF ) )
        throw vtk_Error( "%s:\nthe template takes %lli bytes", signatureA, static_cast< long long >( bytesL ) );
    return int32( bytesL );
}

} // namespace

uint32 vtk_DCR::templateSize() const
{
    const char* signatureL = "uint32 vtk_DCR::templateSize() const";
    // The format has one %s more than the arguments given here; vtk_wrap fills the last one with
    // the inner error's message. The size comes from the same two helpers getTemplate uses, so a
    // buffer of this size passes the check there as long as the template is unchanged.
    return vtk_wrap( [ & ] { return uint32( templateBytes( templateCue( *dcrE, signatureL ), signatureL ) ); },
                     "%s:\nInternal Error\n%s", signatureL );
}

uint32 vtk_DCR::getTemplate( void* bufferPtrA, uint32 bufferSizeA ) const
{
    const char* signatureL = "uint32 vtk_DCR::getTemplate( void* bufferPtrA, uint32 bufferSizeA ) const";
    return vtk_wrap(
        [ & ]
        {
            const evc_Cue& cueL = templateCue( *dcrE, signatureL );
            const int32 bytesL = templateBytes( cueL, signatureL );
            // The size is checked before the pointer, so a null buffer of size 0 gets the message
            // with the bytes required. Null is let through only for a record of zero bytes.
            if( int32( bufferSizeA ) < bytesL )
                throw vtk_Error( "%s:\nBuffer size is too small - %i bytes required.", signatureL, bytesL );
            if( bufferPtrA == nullptr && bytesL > 0 ) throw vtk_Error( "%s:\nbufferPtrA == NULL", signatureL );
            // Words go through an aligned record: the caller's buffer need
            // not be aligned for them.
            std::vector< uint32 > wordsL( size_t( bytesL / 4 ) );
            // The count exportArr reports is clamped to 0 up to the size of wordsL before it is
            // used as a length. With room for 100 words, a report of 120 becomes 100 and 400 bytes
            // are copied, so the copy stays inside both the vector and the buffer checked above.
            int32 writtenL = cueL.exportArr( wordsL.data(), int32( wordsL.size() ) );
            if( writtenL < 0 ) writtenL = 0;
            if( writtenL > int32( wordsL.size() ) ) writtenL = int32( wordsL.size() );
            // memcpy may not be given null pointers even for zero bytes, and both pointers can be
            // null when the record is empty.
            if( writtenL > 0 ) std::memcpy( bufferPtrA, wordsL.data(), size_t( writtenL ) * 4 );
            return uint32( writtenL );
        },
        "%s:\nInternal Error\n%s", signatureL );
}

// ================================================================ pre-templates

namespace
{

// The pre-template item as the carrier reads it: an item of any class is
// refused with the carrier's text (as it is spelled).
[[noreturn]] void preTemplate( const epi_CommonDCR& carrierA, const char* signatureA )
{
    // Neither way out returns: the lambda throws for an empty item or one of another class, and
    // vtk_refusePreTemplate throws for a class derived from the pre-template's. The callers with a
    // uint32 result depend on [[noreturn]], as they have no return statement after the call.
    vtk_refusePreTemplate( carrierA, signatureA,
                           []( const char* classA )
                           {
                               throw ert_Error( "const evc_PreCue& epi_CommonDCR::preCue( uint32 dcrIdA ) constobject pid "
                                                "'%s' does not match evc_PreCue",
                                                classA );
                           } );
}

// Reads the pre-template into a reference of its own, stored only when the
// read succeeds.
template< class Read >
void storePreTemplate( epi_CommonDCR& carrierA, Read readA )
{
    ebs_ObjectRef readL;
    readA( readL );
    // The class of the object read is not checked here. An object of another class is stored as
    // well and is refused only when preTemplateSize or getPreTemplate looks at it.
    carrierA.set( epi_PRE_CUE ) = std::move( readL );
}

} // namespace

uint32 vtk_DCR::preTemplateSize() const
{
    const char* signatureL = "uint32 vtk_DCR::preTemplateSize() const";
    return vtk_wrap(
        [ & ]() -> uint32
        {
            // A carrier without the item has size 0, where getPreTemplate raises. With the item
            // present, both end in preTemplate, which raises whatever the item holds.
            if( !dcrE->contains( epi_PRE_CUE ) ) return 0;
            preTemplate( *dcrE, signatureL );
        },
        "%s:\nInternal Error\n%s", signatureL );
}

uint32 vtk_DCR::getPreTemplate( void*, uint32 ) const
{
    const char* signatureL = "uint32 vtk_DCR::getPreTemplate( void* bufferPtrA, uint32 bufferSizeA ) const";
    return vtk_wrap(
        [ & ]() -> uint32
        {
            if( !dcrE->contains( epi_PRE_CUE ) ) throw vtk_Error( "%s:\nNo pre-template available.", signatureL );
            preTemplate( *dcrE, signatureL );
        },
        "%s:\nInternal Error\n%s", signatureL );
}

void vtk_DCR::putPreTemplate( const void* bufferPtrA, unsigned int bufferSizeA )
{
    const char* signatureL = "void vtk_DCR::putPreTemplate( const void* bufferPtrA, unsigned int bufferSizeA )";
    vtk_wrap(
        [ & ]
        {
            // Null is refused even for size 0, unlike in putUserData.
            if( bufferPtrA == nullptr ) throw vtk_Error( "%s:\nbufferPtrA == NULL", signatureL );
            storePreTemplate( *dcrE,
                              [ & ]( ebs_ObjectRef& refA )
                              {
                                  // The size is widened to 64 bits, so sizes above 2147483647 stay
                                  // positive. The stream lives only inside this lambda, so the
                                  // read has to be finished before it returns.
                                  esm_InMemStream inL( bufferPtrA, int64( bufferSizeA ), esm_IO_BINARY );
                                  refA.read( inL );
                              } );
        },
        "%s:\n%s\n", signatureL );
}

void vtk_DCR::readPreTemplate( const char* fileA )
{
    const char* signatureL = "void vtk_DCR::readPreTemplate( const char* fileA )";
    vtk_wrap(
        [ & ]
        {
            if( fileA == nullptr ) throw vtk_Error( "%s:\nfileA == NULL", signatureL );
            storePreTemplate( *dcrE, [ & ]( ebs_ObjectRef& refA ) { refA.readFile( fileA ); } );
        },
        "%s:\n%s\n", signatureL );
}

void vtk_DCR::convertPreTemplateIntoDetection()
{
    vtk_wrap( [ & ] { dcrE->convertPreCueIntoDetection(); }, "%s:\n%s\n",
              "void vtk_DCR::convertPreTemplateIntoDetection()" );
}

// ================================================================ user data

void vtk_DCR::putUserData( const void* bufferPtrA, uint32 bufferSizeA )
{
    const char* signatureL = "void vtk_DCR::putUserData( const void* bufferPtrA, uint32 bufferSizeA )";
    vtk_wrap(
        [ & ]
        {
            // Must come before the cast to int32 below, which would turn 2147483648 into a
            // negative count. Null with size 0 is passed on as empty data.
            if( bufferSizeA > 0x7FFFFFFFu )
                throw vtk_Error( "%s:\nbufferSizeA (%u) exceeds 2147483647 bytes", signatureL, bufferSizeA );
            if( bufferPtrA == nullptr && bufferSizeA > 0 ) throw vtk_Error( "%s:\nbufferPtrA == NULL", signatureL );
            dcrE->putUserData( static_cast< const uint8* >( bufferPtrA ), int32( bufferSizeA ) );
        },
        "%s:\n%s", signatureL );
}

uint32 vtk_DCR::userDataSize() const
{
    return vtk_wrap(
        [ & ]
        {
            // vtk_item gives null for an absent item, an empty one and one that is no byte array,
            // so all three count as size 0 instead of raising.
            const ebs_ByteArr* bytesL = vtk_item< ebs_ByteArr >( *dcrE, epi_USER_DATA );
            return bytesL != nullptr ? uint32( bytesL->size() ) : 0u;
        },
        "uint32 vtk_DCR::userDataSize() const:\n%s" );
}

uint32 vtk_DCR::getUserData( void* bufferPtrA, uint32 bufferSizeA )
{
    return vtk_wrap(
        [ & ]
        {
            // A capacity above the signed range is lowered, not refused as in putUserData:
            // 3000000000 becomes 2147483647, where a plain cast would give -1294967296.
            // Understating the room of the caller's buffer cannot cause a write past its end.
            const int32 sizeL = bufferSizeA > 0x7FFFFFFFu ? int32( 0x7FFFFFFF ) : int32( bufferSizeA );
            return uint32( dcrE->getUserData( static_cast< uint8* >( bufferPtrA ), sizeL ) );
        },
        "uint32 vtk_DCR::getUserData( void* bufferPtrA, uint32 bufferSizeA ):\n%s" );
}

// ================================================================ storage

void vtk_DCR::write( const char* fileA ) const
{
    const char* signatureL = "void vtk_DCR::write( const char* fileA ) const";
    vtk_wrap(
        [ & ]
        {
            if( fileA == nullptr ) throw vtk_Error( "%s:\nfileA == NULL", signatureL );
            dcrE->writeFile( fileA, esm_IO_BINARY );
        },
        "%s:\n%s", signatureL );
}

void vtk_DCR::read( const char* fileA )
{
    const char* signatureL = "void vtk_DCR::read( const char* fileA )";
    vtk_wrap(
        [ & ]
        {
            if( fileA == nullptr ) throw vtk_Error( "%s:\nfileA == NULL", signatureL );
            // Reads straight into the carrier, without the separate reference storePreTemplate
            // uses, so the state after a failed read is whatever the carrier's readFile leaves.
            dcrE->readFile( fileA );
        },
        "%s:\n%s", signatureL );
}

uint32 vtk_DCR::writeMemSize() const
{
    return vtk_wrap( [ & ] { return uint32( dcrE->writeMemSize() ); }, "%s:\n%s", "uint32 vtk_DCR::writeMemSize() const" );
}

int32 vtk_DCR::write( void* bufferPtrA, int32 bufferSizeA ) const
{
    const char* signatureL = "int32 vtk_DCR::write( void* bufferPtrA, int32 bufferSizeA ) const";
    return vtk_wrap(
        [ & ]
        {
            // Only the pointer is checked here; the size goes to the carrier as given, and the
            // result is the carrier's own.
            if( bufferPtrA == nullptr ) throw vtk_Error( "%s:\nbufferPtrA == NULL", signatureL );
            return dcrE->writeToMem( bufferPtrA, bufferSizeA );
        },
        "%s:\n%s", signatureL );
}

int32 vtk_DCR::read( const void* bufferPtrA, int32 bufferSizeA )
{
    return vtk_wrap( [ & ] { return dcrE->readFromMem( bufferPtrA, bufferSizeA ); }, "%s:\n%s",
                     "int32 vtk_DCR::read( const void* bufferPtrA, int32 bufferSizeA )" );
}

void vtk_DCR::free()
{
    // Calls the carrier's own free and does not delete dcrE, which still points to the same
    // carrier afterwards.
    vtk_wrap( [ & ] { dcrE->free(); }, "void vtk_DCR::free():\n%s" );
}

vtk_DCR& vtk_DCR::copy( const vtk_DCR& dcrA )
{
    // There is no test for self-copy here, so copying a carrier onto itself reaches the inner copy
    // too. The error text names ebs_Object and not vtk_DCR, which matters when tracing a message
    // back to this method.
    vtk_wrap( [ & ] { dcrE->copy( *dcrA.dcrE ); }, "ebs_Object& vtk_DCR::copy( const ebs_Object& objectA ):\n%s" );
    return *this;
}
