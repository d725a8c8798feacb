// A real task: face and non-face crops of 25 x 25 pixels (Debian's
// python3-skimage data, converted by fixtures/gen_faces.py), 150 for
// training and 50 held out. A 625-16-1 perceptron trained by batchLearn and
// AdaBoost of small perceptrons are compared with numpy's logistic
// regression on the same split. Training is exact, so its error and
// weights are the same on every machine: the test holds them to the bits of
// the development host's run (x86-64), which the ARM build must give too.

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "NetTest.h"
#include "NeuralNet/BoostedClassifier.h"
#include "NeuralNet/FastMlpNet.h"
#include "NeuralNet/LearnParam.h"
#include "NeuralNet/MlpNet.h"
#include "fixtures/FaceFixtures.h"

namespace
{

class FaceTaskTest : public NetTest
{
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        std::ifstream fileL( ENN_FIXTURE_DIR "/faces25.bin", std::ios::binary );
        bytesE.assign( std::istreambuf_iterator< char >( fileL ), std::istreambuf_iterator< char >() );
        ASSERT_EQ( bytesE.size(), size_t( fixtures::faceCrops * fixtures::faceSide * fixtures::faceSide ) );
        trainE.size( 150 );
        labelsE.size( 150 );
        for( int32 iL = 0; iL < 150; ++iL )
        {
            trainE[ iL ] = crop( fixtures::faceTrain[ iL ] );
            labelsE[ iL ] = fixtures::faceTrain[ iL ] < 100 ? 1.0f : 0.0f;
        }
    }

    // A crop as a network takes grey bytes: (byte - 128) * 0.0078.
    ebs_FloatArr crop( int32 indexA ) const
    {
        constexpr int32 pixelsL = fixtures::faceSide * fixtures::faceSide;
        ebs_FloatArr inL;
        inL.size( pixelsL );
        for( int32 kL = 0; kL < pixelsL; ++kL )
            inL[ kL ] = ( float( uint8( bytesE[ size_t( indexA * pixelsL + kL ) ] ) ) - 128.0f ) * 0.0078f;
        return inL;
    }

    // The share of held-out crops on the right side of 0.5.
    template< class Net >
    double heldOutAccuracy( const Net& netA ) const
    {
        int32 rightL = 0;
        for( const int32 indexL : fixtures::faceHeldOut )
            rightL += ( netA.floatRecall( crop( indexL ) ) > 0.5f ) == ( indexL < 100 ) ? 1 : 0;
        return double( rightL ) / 50.0;
    }

    std::vector< char > bytesE;
    ebs_FloatArrArr trainE;
    ebs_FloatArr labelsE;
};

// FNV-1a over the bits of every weight and threshold.
uint32 weightHash( const enn_FastMlpNet& netA )
{
    uint32 hashL = 2166136261u;
    for( const float wL : netA.weights() )
    {
        const uint32 bitsL = std::bit_cast< uint32 >( wL );
        for( int32 sL = 0; sL < 32; sL += 8 ) hashL = ( hashL ^ ( ( bitsL >> sL ) & 0xFF ) ) * 16777619u;
    }
    return hashL;
}

} // namespace

TEST_F( FaceTaskTest, PerceptronBesideLogisticRegression )
{
    // Weights from seed 4660 at the first recall; learn factor 2 and
    // momentum 0.5 end the epochs soon (the first one that is no better).
    enn_MlpNet netL;
    netL.inNodes( 625 );
    netL.appendLayer( 16 );
    netL.appendLayer( 1 );
    const float errorL = netL.batchLearn( trainE, labelsE, enn_MlpLearnParam( 2.0f, 0, 0.5f ) );
    const double accuracyL = heldOutAccuracy( netL );
    const enn_FastMlpNet fastL( netL );
    std::printf( "625-16-1 perceptron: training error %g, held-out accuracy %.2f; numpy's logistic regression %.2f\n",
                 double( errorL ), accuracyL, fixtures::faceRegressionHeldOutAccuracy );
    EXPECT_GE( accuracyL, 0.9 );
    EXPECT_GE( accuracyL, fixtures::faceRegressionHeldOutAccuracy - 0.05 );
    // The compact network decides alike.
    EXPECT_EQ( heldOutAccuracy( fastL ), accuracyL );
    EXPECT_EQ( std::bit_cast< uint32 >( errorL ), 0x3CEF09C0u );
    EXPECT_EQ( weightHash( fastL ), 0x3849DB27u );
}

TEST_F( FaceTaskTest, BoostedSmallPerceptrons )
{
    // Weak members of two hidden units, up to five rounds.
    enn_MlpNet seedL;
    seedL.inNodes( 625 );
    seedL.appendLayer( 2 );
    seedL.appendLayer( 1 );
    enn_AdaBoostParam paramL;
    paramL.maxClassifiersE = 5;
    paramL.seedNetworkE = seedL;
    paramL.seedLearnParamE = enn_MlpLearnParam( 2.0f, 0, 0.5f );
    enn_BoostedClassifier boostL;
    const float errorL = boostL.batchLearn( trainE, labelsE, paramL );
    const double accuracyL = heldOutAccuracy( boostL );
    std::printf( "AdaBoost of 625-2-1 perceptrons: %i members, training error %g, held-out accuracy %.2f; numpy's "
                 "logistic regression %.2f\n",
                 boostL.members().size(), double( errorL ), accuracyL, fixtures::faceRegressionHeldOutAccuracy );
    EXPECT_GE( accuracyL, 0.9 );
    EXPECT_EQ( std::bit_cast< uint32 >( errorL ), 0x3CDA9BDAu );
    ASSERT_EQ( boostL.members().size(), 3 );
    EXPECT_EQ( weightHash( enn_FastMlpNet( static_cast< const enn_MlpNet& >( boostL.members().object( 2 ) ) ) ),
               0xCB60D48Fu );
}
