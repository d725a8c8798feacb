/*
 * Runs the egc_gaborDot pipeline, which sums image taps times filter taps for each filter column,
 * and compares it with a plain loop, bit for bit. Valid runs go through expectReference, which
 * draws extreme-heavy data from a seeded generator and places the result between guard words.
 * Refused runs start from a valid Call, which one entry of the failure table then breaks; the same
 * table serves the plain call, which returns a code, and the checked call, which raises an error.
 * Both leave their text in a report kept per thread, so the tests clear or overwrite it before
 * they read it. The last test covers calls with buffers that have no memory, which are answered
 * with shapes instead of sums.
 */
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/ErrorText.h"
#include "generated/GaborDot.h"

namespace
{

// The sums as plain C++ computes them: int16 products widened to int32 and
// added modulo 2^32 (uint32 wraps where int32 would overflow).
std::vector< int32 > referenceDot( const int16* imageA, int32 tapsA, const int16* filterA, int32 filterStrideA,
                                   int32 firstA, int32 countA )
{
    std::vector< int32 > outL;
    // The filter stores one row of columns per tap, so column x of tap t lies at x + t * stride:
    // with a stride of 21, column 3 of tap 2 is element 45. With no taps each column's sum is 0.
    for( int32 xL = firstA; xL < firstA + countA; ++xL )
    {
        uint32 sumL = 0;
        for( int32 tL = 0; tL < tapsA; ++tL )
            sumL += uint32( int32( imageA[ tL ] ) * int32( filterA[ xL + tL * filterStrideA ] ) );
        // Reads the wrapped sum as signed again: 3252715520 becomes -1042251776.
        outL.push_back( int32( sumL ) );
    }
    return outL;
}

// Random int16 taps, one in eight of them an extreme (-32768 or 32767), the
// first and the last always.
std::vector< int16 > randomTaps( std::mt19937& randomA, std::size_t sizeA )
{
    std::uniform_int_distribution< int > valueL( -32768, 32767 );
    // Two of the sixteen kinds, 0 and 1, stand for the extremes, which gives the one in eight.
    std::uniform_int_distribution< int > kindL( 0, 15 );
    std::vector< int16 > outL( sizeA );
    for( std::size_t iL = 0; iL < sizeA; ++iL )
    {
        // At both ends the parity of the index picks the extreme: index 0 gives -32768, and a last
        // index of 25 gives 32767. The ends draw no kind from the generator.
        const int kL = ( iL == 0 || iL + 1 == sizeA ) ? int( iL % 2 ) : kindL( randomA );
        outL[ iL ] = kL == 0 ? int16( -32768 ) : kL == 1 ? int16( 32767 ) : int16( valueL( randomA ) );
    }
    return outL;
}

// Fills result memory before a run, so that a write outside the range, or any write by a refused
// call, shows as a changed word.
constexpr int32 GUARD = 0x5A5A5A5A;

// One run over a result range [firstA, firstA + countA) inside a filter of
// widthA columns; the result sits between guard words that must survive.
void expectReference( std::mt19937& randomA, int32 tapsA, int32 firstA, int32 countA, int32 widthA )
{
    SCOPED_TRACE( "T " + std::to_string( tapsA ) + ", result [" + std::to_string( firstA ) + ", " +
                  std::to_string( firstA + countA ) + ") of " + std::to_string( widthA ) + " columns" );
    // One spare tap: no taps must still be memory (a null host would make
    // the run a bounds query).
    const std::vector< int16 > imageL = randomTaps( randomA, std::size_t( tapsA ) + 1 );
    const std::vector< int16 > filterL = randomTaps( randomA, std::size_t( widthA ) * std::size_t( tapsA ) + 1 );
    // One guard in front and one behind. The elements between start as guards too, so a column
    // that the run leaves out differs from its expected sum.
    std::vector< int32 > resultL( std::size_t( countA ) + 2, GUARD );

    egc_BufferView imageViewL( imageL.data(), tapsA );
    egc_BufferView filterViewL( filterL.data(), widthA, tapsA );
    egc_BufferView resultViewL( resultL.data() + 1, countA );
    // The host pointer addresses the element at min, so shifting min changes which filter columns
    // are summed but not where the result is stored. With firstA 3 and countA 16, columns 3 to 18
    // land in resultL[ 1 ] to resultL[ 16 ].
    resultViewL.buffer()->dim[ 0 ].min = firstA;
    // The checked form raises an error if the run is refused, so a refusal is reported as such and
    // not as a wrong sum.
    egc_gaborDotChecked( imageViewL.buffer(), filterViewL.buffer(), resultViewL.buffer() );

    // The stride is the filter's full width, not the number of results: for { 3, 16, 21 } the rows
    // are 21 elements apart.
    const std::vector< int32 > expectedL = referenceDot( imageL.data(), tapsA, filterL.data(), widthA, firstA, countA );
    EXPECT_EQ( std::vector< int32 >( resultL.begin() + 1, resultL.end() - 1 ), expectedL );
    EXPECT_EQ( resultL.front(), GUARD );
    EXPECT_EQ( resultL.back(), GUARD );
}

TEST( GaborDotTest, MatchesThePlainSumsBitForBit )
{
    // The fixed seed makes failures repeatable. One generator serves all the cases in turn, so
    // adding or moving a case changes the data of those after it.
    std::mt19937 randomL( 20240611 );
    // The jet transform's shape (16 outputs over n x n taps), ranges that
    // are and are not multiples of 16 blocks (the last block moves back),
    // ranges shorter than a block, and ranges that start inside the filter.
    const struct
    {
        int32 firstE, countE, widthE;
    } rangesL[] = { { 0, 16, 16 }, { 0, 8, 8 },   { 0, 1, 1 },   { 0, 15, 15 }, { 0, 17, 17 },
                    { 0, 24, 24 }, { 0, 32, 32 }, { 0, 40, 40 }, { 3, 16, 21 }, { 5, 8, 16 } };
    // 25, 289 and 961 taps are squares of 5, 17 and 31; 1 leaves a single product, and 0 must
    // write zeros.
    for( const int32 tapsL : { 0, 1, 25, 289, 961 } )
        for( const auto& rangeL : rangesL )
            expectReference( randomL, tapsL, rangeL.firstE, rangeL.countE, rangeL.widthE );
}

TEST( GaborDotTest, SumsWrapInInt32 )
{
    // 961 products of (-32768)^2 = 2^30 wrap to 2^30; 961 products of
    // -32768 * 32767 to -1042251776 (both worked out by hand modulo 2^32).
    const std::vector< int16 > imageL( 961, int16( -32768 ) );
    // 961 is 4 * 240 + 1 and four times 2^30 is 2^32, so only one 2^30 remains of the first sum.
    // The second product is -2^30 + 2^15; 961 of them leave -1073741824 + 961 * 32768 =
    // -1073741824 + 31490048 = -1042251776.
    const struct
    {
        int16 filterE;
        int32 sumE;
    } casesL[] = { { int16( -32768 ), 1073741824 }, { int16( 32767 ), -1042251776 } };
    for( const auto& caseL : casesL )
    {
        // With all filter taps equal, each of the 16 columns must reach the same sum.
        const std::vector< int16 > filterL( 16 * 961, caseL.filterE );
        std::vector< int32 > resultL( 16 );
        egc_BufferView imageViewL( imageL.data(), 961 );
        egc_BufferView filterViewL( filterL.data(), 16, 961 );
        egc_BufferView resultViewL( resultL.data(), 16 );
        egc_gaborDotChecked( imageViewL.buffer(), filterViewL.buffer(), resultViewL.buffer() );
        EXPECT_EQ( resultL, std::vector< int32 >( 16, caseL.sumE ) ) << caseL.filterE;
    }
}

// Valid buffers for 16 outputs over 16 taps, then one change that breaks a
// check.
struct Call
{
    // Members are initialised in the order of declaration: the vectors first, then the views on
    // their data, then the pointers into the views. Reordering them would build views on vectors
    // that do not exist yet, and the pointers of a copied Call would still lead into the original.
    std::vector< int16 > imageE = std::vector< int16 >( 16, 1 );
    // Twice the 16 x 16 taps that the view describes, so a column stride of 2 still stays inside
    // the memory: its last element is 15 * 2 + 15 * 16 = 270 of 512. The 32 result words give the
    // same room.
    std::vector< int16 > filterE = std::vector< int16 >( 2 * 16 * 16, 1 );
    std::vector< int32 > resultE = std::vector< int32 >( 32, GUARD );
    egc_BufferView imageViewE{ imageE.data(), 16 };
    egc_BufferView filterViewE{ filterE.data(), 16, 16 };
    egc_BufferView resultViewE{ resultE.data(), 16 };
    // A case can set one of these to null to pass no buffer, while the view behind it stays
    // intact.
    halide_buffer_t* imageA = imageViewE.buffer();
    halide_buffer_t* filterA = filterViewE.buffer();
    halide_buffer_t* resultA = resultViewE.buffer();

    // Returns the error code, 0 for success; the text is left in egc_pipelineReport().
    int run() { return egc_gaborDot( imageA, filterA, resultA ); }
};

const halide_type_t INT32_TYPE( halide_type_int, 32 );

// The rows follow the order of the checks, and rows with two faults pin that order down: the code
// and text must be those of the check that comes first. A new check needs its row in the matching
// group.
const struct
{
    const char* nameE;
    // The lambdas capture nothing and so convert to this plain function pointer; each changes a
    // Call that was valid until then.
    void ( *breakE )( Call& );
    int codeE;
    const char* reportE;
} failuresS[] = {
    // Non-null buffers, result first.
    { "no result", []( Call& c ) { c.resultA = nullptr; }, halide_error_code_buffer_argument_is_null,
      "Buffer argument result is nullptr" },
    { "no image", []( Call& c ) { c.imageA = nullptr; }, halide_error_code_buffer_argument_is_null,
      "Buffer argument inputImage is nullptr" },
    { "no filter", []( Call& c ) { c.filterA = nullptr; }, halide_error_code_buffer_argument_is_null,
      "Buffer argument inputFilter is nullptr" },
    { "none at all", []( Call& c ) { c.imageA = c.filterA = c.resultA = nullptr; },
      halide_error_code_buffer_argument_is_null, "Buffer argument result is nullptr" },
    { "no image, no filter", []( Call& c ) { c.imageA = c.filterA = nullptr; },
      halide_error_code_buffer_argument_is_null, "Buffer argument inputImage is nullptr" },
    // Element types, filter first; before any shape or stride.
    { "int32 filter", []( Call& c ) { c.filterA->type = INT32_TYPE; }, halide_error_code_bad_type,
      "Input buffer inputFilter has type int16 but type of the buffer passed in is int32" },
    { "uint16 image", []( Call& c ) { c.imageA->type = halide_type_t( halide_type_uint, 16 ); },
      halide_error_code_bad_type, "Input buffer inputImage has type int16 but type of the buffer passed in is uint16" },
    { "two-lane result", []( Call& c ) { c.resultA->type = halide_type_t( halide_type_int, 32, 2 ); },
      halide_error_code_bad_type, "Output buffer result has type int32 but type of the buffer passed in is int32x2" },
    { "int16 result and image stride 2",
      []( Call& c ) {
          // Two faults at once: the type is reported, so types are checked before strides.
          c.resultA->type = halide_type_t( halide_type_int, 16 );
          c.imageA->dim[ 0 ].stride = 2;
      },
      halide_error_code_bad_type, "Output buffer result has type int32 but type of the buffer passed in is int16" },
    { "one-dimensional filter", []( Call& c ) { c.filterA->dimensions = 1; }, halide_error_code_bad_dimensions,
      "Input buffer inputFilter requires a buffer of exactly 2 dimensions, but the buffer passed in has 1 "
      "dimensions" },
    // The filter covers the result's range and [0, T); the image starts at 0.
    { "filter narrower than the result", []( Call& c ) { c.filterA->dim[ 0 ].extent = 15; },
      halide_error_code_access_out_of_bounds,
      "Input buffer inputFilter is accessed at 15, which is beyond the max (14) in dimension 0" },
    { "result starting left of the filter", []( Call& c ) { c.resultA->dim[ 0 ].min = -1; },
      halide_error_code_access_out_of_bounds,
      "Input buffer inputFilter is accessed at -1, which is before the min (0) in dimension 0" },
    { "filter with fewer taps", []( Call& c ) { c.filterA->dim[ 1 ].extent = 15; },
      halide_error_code_access_out_of_bounds,
      "Input buffer inputFilter is accessed at 15, which is beyond the max (14) in dimension 1" },
    { "filter taps from 1", []( Call& c ) { c.filterA->dim[ 1 ].min = 1; }, halide_error_code_access_out_of_bounds,
      "Input buffer inputFilter is accessed at 0, which is before the min (1) in dimension 1" },
    { "image from 1", []( Call& c ) { c.imageA->dim[ 0 ].min = 1; }, halide_error_code_access_out_of_bounds,
      "Input buffer inputImage is accessed at 0, which is before the min (1) in dimension 0" },
    { "filter narrower and stride 2",
      []( Call& c ) {
          // Columns 0 to 15 are needed, but an extent of 8 ends at 7. The bounds are reported
          // although the stride of 2 is refused as well, so bounds come before strides.
          c.filterA->dim[ 0 ].extent = 8;
          c.filterA->dim[ 0 ].stride = 2;
      },
      halide_error_code_access_out_of_bounds,
      "Input buffer inputFilter is accessed at 15, which is beyond the max (7) in dimension 0" },
    // No negative extent.
    { "negative image extent", []( Call& c ) { c.imageA->dim[ 0 ].extent = -1; },
      halide_error_code_buffer_extents_negative,
      "The extents for buffer Input buffer inputImage dimension 0 is negative (-1)" },
    { "negative result extent", []( Call& c ) { c.resultA->dim[ 0 ].extent = -1; },
      halide_error_code_buffer_extents_negative,
      "The extents for buffer Output buffer result dimension 0 is negative (-1)" },
    // Innermost strides of 1, filter first.
    { "filter stride 2", []( Call& c ) { c.filterA->dim[ 0 ].stride = 2; }, halide_error_code_constraint_violated,
      "Constraint violated: inputFilter.stride.0 (2) == 1 (1)" },
    { "image stride -1", []( Call& c ) { c.imageA->dim[ 0 ].stride = -1; }, halide_error_code_constraint_violated,
      "Constraint violated: inputImage.stride.0 (-1) == 1 (1)" },
    { "result stride 2", []( Call& c ) { c.resultA->dim[ 0 ].stride = 2; }, halide_error_code_constraint_violated,
      "Constraint violated: result.stride.0 (2) == 1 (1)" },
    // The filter's extent times stride stays below 2^31 elements; checked
    // before anything is read.
    { "filter spanning 2^31 elements", []( Call& c ) { c.filterA->dim[ 1 ].stride = 1 << 27; },
      halide_error_code_buffer_allocation_too_large,
      "Total allocation for buffer inputFilter is 2147483648, which exceeds the maximum size of 2147483647" },
    { "filter spanning 2^31 elements and result stride 2",
      []( Call& c ) {
          // 16 taps times 2^27 are 2^31 elements, one more than the maximum of 2147483647. The
          // result's stride is reported all the same, so the size is checked after the strides.
          c.filterA->dim[ 1 ].stride = 1 << 27;
          c.resultA->dim[ 0 ].stride = 2;
      },
      halide_error_code_constraint_violated, "Constraint violated: result.stride.0 (2) == 1 (1)" },
};

TEST( GaborDotTest, ReportsTheFirstFailedCheckAndComputesNothing )
{
    for( const auto& failureL : failuresS )
    {
        SCOPED_TRACE( failureL.nameE );
        // A fresh Call for each row, so the damage of one row does not reach the next.
        Call callL;
        failureL.breakE( callL );
        // Without this, a run that reported nothing could pass on the text of the row before.
        egc_clearPipelineReport();
        // Both streams are captured before the run, so that an error message printed by the
        // pipeline would show; failures may speak only through the code and the report.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int codeL = callL.run();
        EXPECT_EQ( testing::internal::GetCapturedStderr(), "" );
        EXPECT_EQ( testing::internal::GetCapturedStdout(), "" );
        EXPECT_EQ( codeL, failureL.codeE );
        EXPECT_STREQ( egc_pipelineReport(), failureL.reportE );
        // Compares all 32 words, including the 16 behind the described range.
        EXPECT_EQ( callL.resultE, std::vector< int32 >( 32, GUARD ) );
    }
}

TEST( GaborDotTest, CheckedCallRaisesTheCodeAndReport )
{
    for( const auto& failureL : failuresS )
    {
        SCOPED_TRACE( failureL.nameE );
        Call callL;
        failureL.breakE( callL );
        testing::internal::CaptureStderr();
        // The call sits in a lambda so that errorText can run it and hand back the text of the
        // error it raises.
        const std::string textL =
            errorText( [ & ] { egc_gaborDotChecked( callL.imageA, callL.filterA, callL.resultA ); } );
        EXPECT_EQ( testing::internal::GetCapturedStderr(), "" );
        // The expected text is the signature of the checked function, then the code, then the
        // report that the plain call gives for the same fault.
        EXPECT_EQ( textL, "ert_Error void egc_gaborDotChecked( halide_buffer_t* inputImageA, halide_buffer_t* "
                          "inputFilterA, halide_buffer_t* resultA ):\negc_gaborDot failed with error code " +
                              std::to_string( failureL.codeE ) + ": " + failureL.reportE );
    }
    Call callL;
    callL.filterA->type = INT32_TYPE;
    // Here the code is written out as -3. The rows above take it from the same constants as the
    // table and would not notice a changed number.
    EXPECT_EQ( errorText( [ & ] { egc_gaborDotChecked( callL.imageA, callL.filterA, callL.resultA ); } ),
               "ert_Error void egc_gaborDotChecked( halide_buffer_t* inputImageA, halide_buffer_t* inputFilterA, "
               "halide_buffer_t* resultA ):\negc_gaborDot failed with error code -3: Input buffer inputFilter has "
               "type int16 but type of the buffer passed in is int32" );
    // A run that succeeds clears the report of an earlier failure.
    callL.filterA->type = halide_type_t( halide_type_int, 16 );
    egc_gaborDotChecked( callL.imageA, callL.filterA, callL.resultA );
    EXPECT_STREQ( egc_pipelineReport(), "" );
    // 16 taps of 1 * 1 give 16, so the repaired Call was really computed.
    EXPECT_EQ( callL.resultE[ 0 ], 16 );
}

TEST( GaborDotTest, ReportsStayWithTheirThread )
{
    Call callL;
    callL.resultA = nullptr;
    // Leaves a report on this thread, which the other thread must not see.
    EXPECT_EQ( callL.run(), halide_error_code_buffer_argument_is_null );
    // Differs from the empty text expected below, so a lambda that did not run cannot pass for an
    // empty report.
    std::string otherL = "(not run)";
    // The text is copied into the string while the other thread still exists, and the join orders
    // that write before the comparison.
    std::thread( [ & ] { otherL = egc_pipelineReport(); } ).join();
    EXPECT_EQ( otherL, "" );
    EXPECT_STREQ( egc_pipelineReport(), "Buffer argument result is nullptr" );
}

// A buffer without host memory is answered with the shape the run needs
// (dense, innermost stride 1), and nothing is computed.
TEST( GaborDotTest, BoundsQueryAnswersTheRequiredShapes )
{
    Call callL;
    halide_dimension_t filterDimsL[ 2 ] = {};
    // Zeroed, so it has neither host nor device memory, which is what makes Halide treat the call
    // as a bounds query.
    halide_buffer_t filterL = {};
    filterL.type = halide_type_t( halide_type_int, 16 );
    filterL.dimensions = 2;
    filterL.dim = filterDimsL;
    callL.filterA = &filterL;
    // The result asks for columns 4 to 23 and the image offers 9 taps; the filter's answer has to
    // be put together from these two.
    callL.resultA->dim[ 0 ].min = 4;
    callL.resultA->dim[ 0 ].extent = 20;
    callL.imageA->dim[ 0 ].extent = 9;
    // Succeeds although a filter with zero extents covers nothing: a query fills in the shape
    // where a run would refuse it.
    EXPECT_EQ( callL.run(), 0 );
    // The values are min, extent and stride. The taps in the next dimension are 20 elements apart
    // because a dense row holds the 20 columns.
    EXPECT_EQ( filterDimsL[ 0 ], halide_dimension_t( 4, 20, 1 ) );
    EXPECT_EQ( filterDimsL[ 1 ], halide_dimension_t( 0, 9, 20 ) );
    // One buffer without memory is enough to turn the whole call into a query, even though the
    // result has memory.
    EXPECT_EQ( callL.resultE, std::vector< int32 >( 32, GUARD ) );

    // Every buffer a query: the image keeps its T and starts at 0, the
    // result keeps its range.
    Call queryL;
    queryL.imageA->host = nullptr;
    // Of these three values only the extent 25 survives, as the number of taps; min 3 and stride 7
    // are replaced by 0 and 1.
    queryL.imageA->dim[ 0 ] = halide_dimension_t( 3, 25, 7 );
    queryL.filterA->host = nullptr;
    // Emptied so that the 16 columns and 25 taps in the answer can only come from the result and
    // the image.
    queryL.filterA->dim[ 0 ] = halide_dimension_t( 0, 0, 0 );
    queryL.filterA->dim[ 1 ] = halide_dimension_t( 0, 0, 0 );
    queryL.resultA->host = nullptr;
    queryL.resultA->dim[ 0 ].stride = 2;
    EXPECT_EQ( queryL.run(), 0 );
    EXPECT_EQ( queryL.imageA->dim[ 0 ], halide_dimension_t( 0, 25, 1 ) );
    EXPECT_EQ( queryL.filterA->dim[ 0 ], halide_dimension_t( 0, 16, 1 ) );
    EXPECT_EQ( queryL.filterA->dim[ 1 ], halide_dimension_t( 0, 25, 16 ) );
    EXPECT_EQ( queryL.resultA->dim[ 0 ], halide_dimension_t( 0, 16, 1 ) );

    // The answered shapes are what a run then takes.
    std::vector< int16 > imageL( 25, 2 );
    std::vector< int16 > filterTapsL( 16 * 25, 3 );
    // Only the host pointers are set; the dimensions stay as the query left them, so this run
    // tests the answer itself.
    queryL.imageA->host = reinterpret_cast< uint8_t* >( imageL.data() );
    queryL.filterA->host = reinterpret_cast< uint8_t* >( filterTapsL.data() );
    queryL.resultA->host = reinterpret_cast< uint8_t* >( queryL.resultE.data() );
    EXPECT_EQ( queryL.run(), 0 );
    // Each column sums 25 products of 2 * 3, which is 150.
    EXPECT_EQ( std::vector< int32 >( queryL.resultE.begin(), queryL.resultE.begin() + 16 ),
               std::vector< int32 >( 16, 25 * 6 ) );

    // No taps and no tap memory: a query as well, which leaves the result.
    Call emptyL;
    emptyL.imageA->host = nullptr;
    emptyL.imageA->dim[ 0 ].extent = 0;
    emptyL.filterA->host = nullptr;
    // Memory makes the difference here: a run without taps that has its buffers writes zeros, as
    // the cases with 0 taps above expect, while this call leaves the guards in place.
    emptyL.filterA->dim[ 1 ].extent = 0;
    EXPECT_EQ( emptyL.run(), 0 );
    EXPECT_EQ( emptyL.resultE, std::vector< int32 >( 32, GUARD ) );
}

} // namespace
