/*
 * Checks banks of wave vectors in their two forms: the parametric one, which derives its kernels
 * from level and direction counts, and the array one, which holds vectors, sigmas and precisions
 * kernel by kernel. Banks are made by create(), by setting kernels singly or by reading a stream,
 * then compared, written and read again. The way a bank was made matters, because the decreasing
 * flag of an array bank is computed when text is read, kept when binary is read and not set by
 * kernel(). A refused create() leaves the old bank in place, whereas a refused read leaves an
 * empty one.
 */
#include "GaborConv/GaborParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "Basic/MemStream.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

class GaborParamTest : public ::testing::Test
{
protected:
    // Runs before each test, so egc_init is called repeatedly within one process and must bear
    // that.
    void SetUp() override { egc_init(); }
};

constexpr double pi = std::numbers::pi;

// Gives all kernels the same sigma and precision. The bank it returns has its decreasing flag
// unset, even if the lengths do decrease.
egc_GaborParam arrayBank( std::initializer_list< ets_Float2DVec > kA, float sigmaA = 2.0f, float precisionA = 1.0f )
{
    egc_GaborParam bankL;
    // The count comes first, since kernel() then fills the slots by index.
    bankL.kernelCount( int32( kA.size() ) );
    int32 iL = 0;
    for( const ets_Float2DVec& kL : kA ) bankL.kernel( iL++, kL, sigmaA, precisionA );
    return bankL;
}

// Reads a bank from text, as model data holds it.
egc_GaborParam fromText( const std::string& textA )
{
    egc_GaborParam bankL;
    readInto( bankL, textA, esm_IO_ASCII );
    return bankL;
}

// Reads into a new bank, so whatever the result holds must have come through the stream.
egc_GaborParam roundTrip( const egc_GaborParam& bankA, esm_IOType ioTypeA )
{
    egc_GaborParam bankL;
    readInto( bankL, writeToString( bankA, ioTypeA ), ioTypeA );
    return bankL;
}

} // namespace

TEST_F( GaborParamTest, ParametricBankOfTwoLevelsAndFourDirections )
{
    egc_GaborParam bankL;
    // Two levels of four directions, longest vector pi / 2, each further level half as long, sigma
    // 2 pi and precision 1.
    bankL.create( 2, 4, pi / 2, 0.5, 2 * pi, 1.0 );
    ASSERT_EQ( bankL.size(), 8 );
    EXPECT_TRUE( bankL.parametric() );
    EXPECT_TRUE( bankL.decreasing() );
    for( int32 iL = 0; iL < 8; ++iL )
    {
        // Integer division gives the level: kernels 0 to 3 have length pi / 2, kernels 4 to 7 have
        // pi / 4.
        const double lengthL = pi / 2 * std::pow( 0.5, iL / 4 );
        // The directions divide half a turn, not a full one: 0, pi / 4, pi / 2 and 3 pi / 4.
        const double angleL = ( iL % 4 ) * pi / 4;
        // Compared exactly, so the bank has to compute in double and narrow to float only at the
        // end, as done here.
        EXPECT_EQ( bankL.k( iL ).xE, float( std::cos( angleL ) * lengthL ) ) << iL;
        EXPECT_EQ( bankL.k( iL ).yE, float( std::sin( angleL ) * lengthL ) ) << iL;
        EXPECT_FLOAT_EQ( bankL.length( iL ), float( lengthL ) ) << iL;
        EXPECT_EQ( bankL.sigma( iL ), float( 2 * pi ) );
        EXPECT_EQ( bankL.precision( iL ), 1.0f );
    }
    // Kernel 5: length pi / 4 at angle pi / 4.
    EXPECT_FLOAT_EQ( bankL.length( 5 ), float( pi / 4 ) );
    // 5 / 4 is level 1 and 5 % 4 is direction 1, so the direction can be recovered from the vector
    // itself.
    EXPECT_FLOAT_EQ( std::atan2( bankL.k( 5 ).yE, bankL.k( 5 ).xE ), float( pi / 4 ) );
    egc_GaborParam growingL;
    // A factor of 2 gives the lengths 0.5 and 1, so the flag must be false in the parametric form
    // too.
    growingL.create( 2, 4, 0.5, 2.0, 1.0, 1.0 );
    EXPECT_FALSE( growingL.decreasing() );
}

TEST_F( GaborParamTest, RefusesImproperCountsAndLeavesTheBankAlone )
{
    egc_GaborParam bankL;
    // A bank of two kernels that has to outlast the three refusals below.
    bankL.create( 1, 2, 1.0, 0.5, 1.0, 1.0 );
    const char* signatureL = "ert_RangeError void egc_GaborParam::create( int32 levelsA, int32 directionsA, double "
                             "maximumA, double factorA, double sigmaA, double precisionA ):\n";
    EXPECT_EQ( errorText( [ & ] { bankL.create( -1, 4, 1.0, 0.5, 1.0, 1.0 ); } ),
               std::string( signatureL ) + "negative level or direction count (-1, 4)" );
    EXPECT_EQ( errorText( [ & ] { bankL.create( 3, -8, 1.0, 0.5, 1.0, 1.0 ); } ),
               std::string( signatureL ) + "negative level or direction count (3, -8)" );
    // The product is 2^32, which would wrap to 0 in 32 bits and pass for an empty bank. The size
    // has to be checked in a wider type or before multiplying.
    EXPECT_EQ( errorText( [ & ] { bankL.create( 65536, 65536, 1.0, 0.5, 1.0, 1.0 ); } ),
               std::string( signatureL ) + "65536 levels of 65536 directions are too many kernels" );
    EXPECT_EQ( bankL.size(), 2 );
    EXPECT_EQ( bankL.levels(), 1 );
    // Levels without directions make no kernel, and no work per level.
    bankL.create( INT32_MAX, 0, 1.0, 0.5, 1.0, 1.0 );
    EXPECT_EQ( bankL.size(), 0 );
    // The level count is kept as given, although the bank holds no kernel.
    EXPECT_EQ( bankL.levels(), INT32_MAX );
}

TEST_F( GaborParamTest, DecreasingFlagOfArrayBanksRead )
{
    // The expected flag for vectors read as text. The ratio is that of a length's predecessor to
    // the length itself: 1 / 1.0005 is about 0.9995 and passes, 1 / 1.1 is about 0.909 and does
    // not. In the last case 0.5 follows a zero length, which gives 0 / 0.5 = 0 and clears the
    // flag.
    struct Case
    {
        int32 count;
        const char* vectors;
        bool decreasing;
    };
    // The ratio of consecutive lengths may dip to 0.999.
    const Case casesL[] = {
        { 2, "( 1, 0 ), ( 1.0005, 0 )", true },
        { 2, "( 1, 0 ), ( 1.1, 0 )", false },
        { 3, "( 2, 0 ), ( 0, 1 ), ( 0.5, 0 )", true },
        { 3, "( 1, 0 ), ( 0.5, 0 ), ( 0, 0 )", true }, // a zero length is skipped
        { 3, "( 1, 0 ), ( 0, 0 ), ( 0.5, 0 )", false }, // but not as the predecessor
    };
    for( const Case& caseL : casesL )
    {
        const int32 countL = caseL.count;
        // Sigmas and precisions must be as many as the vectors or the read is refused. Only counts
        // of 2 and 3 are provided for, so a case with another count needs its own string here.
        const std::string onesL = countL == 3 ? "1, 1, 1" : "1, 1";
        const egc_GaborParam bankL = fromText(
            "egc_GaborParam 1.00\nk arr = ets_Float2DVecArr size = " + std::to_string( countL ) + " ( " +
            caseL.vectors + " )\nsigma arr = ebs_FloatArr size = " + std::to_string( countL ) + " ( " + onesL +
            " )\nprecision arr = ebs_FloatArr size = " + std::to_string( countL ) + " ( " + onesL + " )\n" );
        EXPECT_EQ( bankL.decreasing(), caseL.decreasing ) << caseL.vectors;
        EXPECT_FALSE( bankL.parametric() );
        // The text holds no lengths; the read derives one for each vector.
        EXPECT_EQ( bankL.lengthArr().size(), countL );
    }
}

TEST_F( GaborParamTest, ComparisonsWithinTheRelativeTolerance )
{
    // Only the maximum and the precision vary; the other arguments equal those of baseL, so a
    // difference can be traced to one of the two.
    struct Case
    {
        double maximum;
        double precision;
        bool equal;
        bool equalIgnoringPrecision;
    };
    // A relative difference of 1 / 20000 = 0.00005 still counts as equal, 1 / 5000 = 0.0002 does
    // not.
    const Case casesL[] = {
        { 1.0, 1.0, true, true },
        { 1.0 + 1.0 / 20000, 1.0, true, true },
        { 1.0 + 1.0 / 5000, 1.0, false, false },
        { 1.0, 2.0, false, true },
    };
    egc_GaborParam baseL;
    baseL.create( 3, 8, 1.0, 0.5, 2.0, 1.0 );
    for( const Case& caseL : casesL )
    {
        egc_GaborParam otherL;
        otherL.create( 3, 8, caseL.maximum, 0.5, 2.0, caseL.precision );
        EXPECT_EQ( baseL == otherL, caseL.equal ) << caseL.maximum;
        EXPECT_EQ( baseL.sameIgnoringPrecision( otherL ), caseL.equalIgnoringPrecision ) << caseL.maximum;
    }
    // The array form compares arrays (and the decreasing flag); the forms
    // never equal each other.
    const egc_GaborParam arrayL = arrayBank( { ets_Float2DVec( 1.0f, 0.0f ), ets_Float2DVec( 0.5f, 0.0f ) } );
    // Differs from arrayL in its precisions alone, 3 instead of 1.
    egc_GaborParam precisionL = arrayBank( { ets_Float2DVec( 1.0f, 0.0f ), ets_Float2DVec( 0.5f, 0.0f ) }, 2.0f, 3.0f );
    // Set kernel by kernel the bank has no decreasing flag; text computes
    // it on reading, binary keeps the stored one.
    EXPECT_FALSE( arrayL.decreasing() );
    // The lengths 1 and 0.5 decrease, so reading the text sets the flag that the original lacks.
    EXPECT_TRUE( roundTrip( arrayL, esm_IO_ASCII ).decreasing() );
    EXPECT_FALSE( arrayL == roundTrip( arrayL, esm_IO_ASCII ) );
    // The vectors and sigmas are the same and only the flag differs, so this comparison has to
    // leave out the flag as well as the precisions.
    EXPECT_TRUE( arrayL.sameIgnoringPrecision( roundTrip( arrayL, esm_IO_ASCII ) ) );
    EXPECT_TRUE( arrayL == roundTrip( arrayL, esm_IO_BINARY ) );
    EXPECT_FALSE( arrayL == precisionL );
    EXPECT_TRUE( arrayL.sameIgnoringPrecision( precisionL ) );
    EXPECT_FALSE( arrayL == baseL );
    const ebs_FloatArr notABankL;
    // Comparing with an object of another class gives false, while assigning from one throws, as
    // checked below.
    EXPECT_FALSE( arrayL == notABankL );
    egc_GaborParam copyL;
    copyL = baseL;
    EXPECT_TRUE( copyL == baseL );
    EXPECT_EQ( copyL.size(), 24 );
    // The cast selects the assignment that takes a general object and can find out the class only
    // at run time.
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( copyL ) = notABankL; } ),
               "ert_Error ebs_Object& egc_GaborParam::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_FloatArr&' into 'egc_GaborParam&'" );
}

TEST_F( GaborParamTest, StoredFormsOfBothKinds )
{
    egc_GaborParam parametricL;
    // The text keeps six significant digits, so the factor comes back as 0.707107. The relative
    // tolerance of the comparison is what lets the bank read below still equal this one.
    parametricL.create( 3, 8, pi / 2, 1 / std::sqrt( 2.0 ), 2 * pi, 1.5 );
    EXPECT_EQ( writeToString( parametricL, esm_IO_ASCII ),
               "egc_GaborParam 1.00\nlevels =     3\ndirections = 8\nmaximum =    1.5708\nfactor =     "
               "0.707107\nsigma =      6.28319\nprecision =  1.5\n" );
    // The array bank goes through text once beforehand to get its decreasing flag. Without this
    // step the text round trip in the loop would set the flag and the banks would compare unequal.
    const egc_GaborParam arrayL = fromText( writeToString(
        arrayBank( { ets_Float2DVec( 1.0f, 0.0f ), ets_Float2DVec( 0.0f, 0.5f ) } ), esm_IO_ASCII ) );
    EXPECT_TRUE( arrayL.decreasing() );
    EXPECT_EQ( writeToString( arrayL, esm_IO_ASCII ),
               "egc_GaborParam 1.00\nk arr =         ets_Float2DVecArr size = 2 ( ( 1, 0 ), ( 0, 0.5 ) )\nsigma arr "
               "=     ebs_FloatArr size = 2 ( 2, 2 )\nprecision arr = ebs_FloatArr size = 2 ( 1, 1 )\n" );
    for( esm_IOType ioTypeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        const egc_GaborParam backL = roundTrip( parametricL, ioTypeL );
        EXPECT_TRUE( backL == parametricL );
        EXPECT_EQ( backL.size(), 24 ); // all three levels, in binary too
        // Writing the bank that was read must give the same characters again, so repeated saving
        // does not let the values drift.
        EXPECT_EQ( writeToString( backL, ioTypeL ), writeToString( parametricL, ioTypeL ) );
        const egc_GaborParam arrayBackL = roundTrip( arrayL, ioTypeL );
        EXPECT_TRUE( arrayBackL == arrayL );
        EXPECT_EQ( writeToString( arrayBackL, ioTypeL ), writeToString( arrayL, ioTypeL ) );
    }
}

TEST_F( GaborParamTest, BinaryLayout )
{
    egc_GaborParam bankL;
    bankL.create( 1, 2, 1.0, 0.5, 2.0, 4.0 );
    // The layout is compared from the end of the data, so the length of the class header does not
    // matter.
    const std::string bytesL = writeToString( bankL, esm_IO_BINARY );
    // After the class header and the int32 version: the two flags, the two
    // counts and the four floats.
    const std::string tailL( "\x01\x01\x01\x00\x00\x00\x02\x00\x00\x00"
                             "\x00\x00\x80\x3f\x00\x00\x00\x3f\x00\x00\x00\x40\x00\x00\x80\x40",
                             26 );
    // 26 bytes of tail and 4 of version; with fewer, the subtractions below would wrap around. The
    // tail is 2 flag bytes, 2 * 4 bytes of counts and 4 * 4 bytes of floats.
    ASSERT_GE( bytesL.size(), tailL.size() + 4 );
    EXPECT_EQ( bytesL.substr( bytesL.size() - 26 ), tailL );
    // 0x64 is 100, version 1.00. The explicit length is needed because the literal contains zero
    // bytes, at which the string would otherwise end.
    EXPECT_EQ( bytesL.substr( bytesL.size() - 30, 4 ), std::string( "\x64\x00\x00\x00", 4 ) );
}

TEST_F( GaborParamTest, RefusesImproperStoredBanks )
{
    const char* casesL[] = {
        // Unequal arrays.
        "egc_GaborParam 1.00\nk arr = ets_Float2DVecArr size = 2 ( ( 1, 0 ), ( 0, 1 ) )\nsigma arr = ebs_FloatArr "
        "size = 1 ( 2 )\nprecision arr = ebs_FloatArr size = 2 ( 1, 1 )\n",
        // Negative and overflowing counts.
        "egc_GaborParam 1.00\nlevels = -1\ndirections = 8\nmaximum = 1\nfactor = 0.5\nsigma = 1\nprecision = 1\n",
        "egc_GaborParam 1.00\nlevels = 3\ndirections = -8\nmaximum = 1\nfactor = 0.5\nsigma = 1\nprecision = 1\n",
        "egc_GaborParam 1.00\nlevels = 65536\ndirections = 65536\nmaximum = 1\nfactor = 0.5\nsigma = 1\n"
        "precision = 1\n",
        // A newer version.
        "egc_GaborParam 1.01\nlevels = 1\ndirections = 1\nmaximum = 1\nfactor = 0.5\nsigma = 1\nprecision = 1\n",
    };
    for( const char* caseL : casesL )
    {
        egc_GaborParam bankL;
        // Three kernels to begin with, so that an emptied bank can be told from one that was left
        // alone.
        bankL.create( 1, 3, 1.0, 0.5, 1.0, 1.0 );
        // errorText gives "(no error)" when nothing is thrown, so this asks for a refusal but not
        // for particular words.
        EXPECT_NE( errorText( [ & ] { readInto( bankL, caseL, esm_IO_ASCII ); } ), "(no error)" ) << caseL;
        EXPECT_EQ( bankL.size(), 0 ) << caseL;
        EXPECT_FALSE( bankL.parametric() );
    }
    // The same refusal of unequal arrays in binary.
    egc_GaborParam bankL = arrayBank( { ets_Float2DVec( 1.0f, 0.0f ), ets_Float2DVec( 0.0f, 1.0f ) } );
    std::string bytesL = writeToString( bankL, esm_IO_BINARY );
    // Written on its own, the sigma array gives the same bytes as inside the bank. The sigmas are
    // 2 and the precisions 1, so the search cannot hit the precision array instead.
    const std::string twoFloatsL = writeToString( bankL.sigmaArr(), esm_IO_BINARY );
    const size_t atL = bytesL.rfind( twoFloatsL );
    // Stops here if the bytes are not found, because replace() throws for a position beyond the
    // end.
    ASSERT_NE( atL, std::string::npos );
    ebs_FloatArr oneL;
    oneL.size( 1 );
    oneL[ 0 ] = 2.0f;
    // The replacement brings its own count, so the stream stays readable and only the comparison
    // of the three array sizes can refuse it.
    bytesL.replace( atL, twoFloatsL.size(), writeToString( oneL, esm_IO_BINARY ) );
    EXPECT_NE( errorText( [ & ] { readInto( bankL, bytesL, esm_IO_BINARY ); } ).find( "2 wave vectors, 1 sigmas and "
                                                                                     "2 precisions" ),
               std::string::npos );
}
