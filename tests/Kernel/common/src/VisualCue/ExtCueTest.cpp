/*
 * Checks cues that point at an exported record, and the relator that compares them. The relator
 * picks its way at each call: its comparison function if one is set, then an inner relator, and
 * without either the similarity of the cues themselves. A recording function and an inner relator
 * with recognisable answers show which way a call went. The cues and relators hold plain pointers,
 * so the records, the call data and the inner relators have to outlive them.
 */
#include "VisualCue/ExtCue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/String.h"
#include "VisualCue/CompactCue.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

class ExtCueTest : public ::testing::Test
{
protected:
    void SetUp() override { evc_init(); }
};

// Packs the values into a compact cue and exports it, so the result has the layout that an
// external cue expects: three values give 11 words, six give 12, and the first word holds that
// length. The buffer is sized from exportSize before exportArr fills it.
std::vector< uint32 > record( std::initializer_list< int32 > valuesA )
{
    evc_CompactCue cueL;
    cueL.pack( std::data( valuesA ), uint32( valuesA.size() ), 8 );
    cueL.invNorm( 0.002f );
    std::vector< uint32 > wordsL( size_t( cueL.exportSize() ) );
    cueL.exportArr( wordsL.data(), int32( wordsL.size() ) );
    return wordsL;
}

// What the comparison function was called with.
struct Call
{
    const uint32* first = nullptr;
    const uint32* second = nullptr;
    int32 value = -1;
};

// userDataA must point to a Call, as it is cast without a check. The fixed 0.75 does not depend on
// the records, so seeing it shows that this function gave the answer.
float remember( void* userDataA, const uint32* record1A, const uint32* record2A, int32 valueA )
{
    Call& callL = *static_cast< Call* >( userDataA );
    callL = Call{ record1A, record2A, valueA };
    return 0.75f;
}

// An inner relator whose answers show that they were asked.
class InnerRelator : public evc_Relator
{
public:
    float sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA ) const override
    {
        // Noted before the base class does the comparison, so a test can see both that this
        // relator was asked and with which lengths.
        sizesE = { arr1SizeA, arr2SizeA };
        return evc_Relator::sim( arr1A, arr1SizeA, arr2A, arr2SizeA );
    }
    using evc_Relator::sim;
    uint32 templateStamp( const uint32*, int32 arrSizeA ) const override { return 1000u + uint32( arrSizeA ); }
    int32 forwarded( const uint32*, int32 arrSizeA ) const override { return 2 * arrSizeA; }
    bool isConsistent( const void*, ebs_String* reportPtrA ) const override
    {
        if( reportPtrA != nullptr ) *reportPtrA = "asked the inner relator\n";
        return true;
    }
    mutable std::vector< int32 > sizesE;
};

} // namespace

TEST_F( ExtCueTest, ExternalCuesCompareTheirRecords )
{
    const std::vector< uint32 > aL = record( { 10, -20, 30 } );
    const std::vector< uint32 > bL = record( { 12, -18, 25 } );
    evc_ExtCue cueAL( aL.data() );
    const evc_ExtCue cueBL( bL.data() );
    EXPECT_EQ( cueAL.sim( cueBL ), evc_sim( aL.data(), 11, bL.data(), 11 ) );
    EXPECT_EQ( cueAL.record(), aL.data() );
    // Assignment leaves the record alone.
    static_cast< ebs_Object& >( cueAL ) = cueBL;
    EXPECT_EQ( cueAL.record(), aL.data() );

    const evc_ExtCue emptyL;
    const char* noRecordL = "ert_Error float evc_ExtCue::sim( const evc_Cue& cueA ) const:\nthe external cue holds no record";
    EXPECT_EQ( errorText( [ & ] { emptyL.sim( cueBL ); } ), noRecordL );
    EXPECT_EQ( errorText( [ & ] { cueAL.sim( emptyL ); } ), noRecordL );
    EXPECT_EQ( errorText( [ & ] { cueAL.sim( evc_CompactCue() ); } ),
               "ert_Error float evc_ExtCue::sim( const evc_Cue& cueA ) const:\ncannot compare with evc_CompactCue" );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( cueAL ) = evc_CompactCue(); } ),
               "ert_Error ebs_Object& evc_ExtCue::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'evc_CompactCue&' into 'evc_ExtCue&'" );
    // The stored form is the class name or header and the version. The record's address is not
    // part of it, so the fresh cue read below holds no record.
    EXPECT_EQ( writeToString( cueAL, esm_IO_ASCII ), "evc_ExtCue 1.00\n" );
    EXPECT_EQ( writeToString( cueAL, esm_IO_BINARY ), header( 0x15014 ) + le( int32( 100 ) ) );
    evc_ExtCue backL;
    readInto( backL, "evc_ExtCue 1.00\n", esm_IO_ASCII );
    EXPECT_EQ( backL.record(), nullptr );
}

TEST_F( ExtCueTest, RelatorWithoutHooks )
{
    const evc_ExtRelator relatorL;
    evc_CompactCue aL;
    const int32 valuesL[] = { 5, 6 };
    aL.pack( valuesL, 2, 8 );
    // With no function and no inner relator, compact cues are accepted and compared by themselves;
    // the next test shows that setting either one limits the relator to external cues.
    EXPECT_EQ( relatorL.sim( aL, aL ), aL.sim( aL ) );
    EXPECT_EQ( relatorL.imageStamp( aL ), 0u );
    EXPECT_EQ( relatorL.templateStamp( nullptr, 0 ), 0u );
    EXPECT_EQ( relatorL.forwarded( nullptr, 0 ), 0 );
    ebs_String reportL;
    // Stamps and the forwarded operation answer 0 without an inner relator, but the deep check
    // raises even when it is given a report to write to.
    EXPECT_EQ( errorText( [ & ] { relatorL.isConsistent( nullptr, &reportL ); } ),
               "ert_Error bool evc_ExtRelator::isConsistent( const void* templatePtrA, ebs_String* reportPtrA ) const;\t"
               "\n:deep consistency check not supported" );
    EXPECT_EQ( writeToString( relatorL, esm_IO_ASCII ), "evc_ExtRelator 1.00\n" );
    EXPECT_EQ( writeToString( relatorL, esm_IO_BINARY ), header( 0x15015 ) + le( int32( 100 ) ) );
}

TEST_F( ExtCueTest, RelatorThroughItsFunctionOrInnerRelator )
{
    const std::vector< uint32 > aL = record( { 10, -20, 30 } );
    const std::vector< uint32 > bL = record( { 12, -18, 25, 4, 4, 4 } );
    const evc_ExtCue cueAL( aL.data() );
    const evc_ExtCue cueBL( bL.data() );
    const evc_ExtCue emptyL;
    const evc_CompactCue compactL;

    // The function comes first and gets the records and the value as they
    // are (a missing record too).
    Call callL;
    InnerRelator innerL;
    evc_ExtRelator relatorL;
    relatorL.function( remember, &callL );
    relatorL.innerRelator( &innerL );
    EXPECT_EQ( relatorL.sim( cueAL, cueBL, 9 ), 0.75f );
    EXPECT_EQ( callL.first, aL.data() );
    EXPECT_EQ( callL.second, bL.data() );
    EXPECT_EQ( callL.value, 9 );
    // The missing record reaches the function as a null pointer, and the value left out of the
    // call arrives as 0.
    EXPECT_EQ( relatorL.sim( emptyL, cueBL ), 0.75f );
    EXPECT_EQ( callL.first, nullptr );
    EXPECT_EQ( callL.value, 0 );
    EXPECT_TRUE( innerL.sizesE.empty() );
    const char* notExternalL = "ert_Error float evc_ExtRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A, int32 "
                               "valueA ) const:\nthe cues are 'evc_CompactCue' and 'evc_ExtCue' but must be evc_ExtCue";
    EXPECT_EQ( errorText( [ & ] { relatorL.sim( compactL, cueBL ); } ), notExternalL );

    // Without a function: the inner relator's record similarity, each record
    // as long as its first word says.
    evc_ExtRelator innerOnlyL;
    innerOnlyL.innerRelator( &innerL );
    EXPECT_EQ( innerOnlyL.sim( cueAL, cueAL ), evc_sim( aL.data(), 11, aL.data(), 11 ) );
    EXPECT_EQ( innerL.sizesE, ( std::vector< int32 >{ 11, 11 } ) );
    EXPECT_EQ( errorText( [ & ] { innerOnlyL.sim( compactL, cueBL ); } ), notExternalL );
    // Unlike the function, the inner relator needs a length taken from the record, so a missing
    // record is refused.
    EXPECT_EQ( errorText( [ & ] { innerOnlyL.sim( cueAL, emptyL ); } ),
               "ert_Error float evc_ExtRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A, int32 valueA ) "
               "const:\nthe external cue holds no record" );
    // Stamps, the forwarded operation and the deep check are the inner's.
    EXPECT_EQ( innerOnlyL.imageStamp( cueBL ), 1012u );
    EXPECT_EQ( innerOnlyL.templateStamp( aL.data(), 3 ), 1003u );
    EXPECT_EQ( innerOnlyL.forwarded( aL.data(), 4 ), 8 );
    ebs_String reportL;
    EXPECT_TRUE( innerOnlyL.isConsistent( aL.data(), &reportL ) );
    EXPECT_STREQ( reportL.cStr(), "asked the inner relator\n" );
    EXPECT_EQ( errorText( [ & ] { innerOnlyL.imageStamp( compactL ); } ),
               "ert_Error uint32 evc_ExtRelator::imageStamp( const evc_Cue& cueA ) const:\n cueA is 'evc_CompactCue' but "
               "must be evc_ExtCue" );
    EXPECT_EQ( errorText( [ & ] { innerOnlyL.imageStamp( emptyL ); } ),
               "ert_Error uint32 evc_ExtRelator::imageStamp( const evc_Cue& cueA ) const:\nthe external cue holds no "
               "record" );

    // The typed assignment copies all three; no chain of inner relators may
    // lead back to a relator.
    evc_ExtRelator copyL;
    // What is copied are the pointers: both relators now share the same call data and the same
    // inner relator.
    static_cast< ebs_Object& >( copyL ) = relatorL;
    EXPECT_EQ( copyL.function(), &remember );
    EXPECT_EQ( copyL.userData(), &callL );
    EXPECT_EQ( copyL.innerRelator(), &innerL );
    evc_ExtRelator outerL;
    // outerL now leads to copyL. The direct loop from copyL to itself is refused, and so is the
    // longer one through outerL, since a request for a stamp would otherwise go round without end.
    outerL.innerRelator( &copyL );
    EXPECT_EQ( errorText( [ & ] { copyL.innerRelator( &copyL ); } ),
               "ert_Error void evc_ExtRelator::innerRelator( const evc_Relator* relatorA ):\nthe inner relators would "
               "lead back to this one" );
    EXPECT_NE( errorText( [ & ] { copyL.innerRelator( &outerL ); } ).find( "would lead back to this one" ),
               std::string::npos );
    evc_ExtRelator viaOuterL;
    viaOuterL.innerRelator( &outerL );
    // Assignment has to make the same check, because taking over the inner relator of viaOuterL
    // would link copyL to outerL and so back to itself. The refused assignment leaves innerL in
    // place.
    EXPECT_NE( errorText( [ & ] { copyL = viaOuterL; } ).find( "would lead back to this one" ), std::string::npos );
    EXPECT_EQ( copyL.innerRelator(), &innerL );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( copyL ) = evc_Relator(); } ),
               "ert_Error ebs_Object& evc_ExtRelator::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'evc_Relator&' into 'evc_ExtRelator&'" );
}
