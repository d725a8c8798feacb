/*
 * Computes Gabor responses at single points as dot products between a float patch and prebuilt
 * OpenCV kernels. The constructor builds a real and an imaginary kernel per entry and wraps the
 * caller's level pixels without copying them, so those must outlive the object. jet() then cuts
 * the patch around the point and turns each pair of sums into amplitude and phase. It writes to a
 * patch held in the shared state, so calls on one object must not overlap.
 */
#include "OpenCVJetPeer.h"

#include <cmath>
#include <numbers>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

struct OpenCVJetPeer::State
{
    // kernels, real and imag run in parallel by kernel index, while levels is indexed by pyramid
    // level.
    std::vector< OpenCVJetKernel > kernels;
    std::vector< cv::Mat > real, imag, levels;
    cv::Mat patch;
};

OpenCVJetPeer::OpenCVJetPeer( const std::vector< OpenCVJetKernel >& kernelsA,
                              const std::vector< OpenCVJetLevel >& levelsA )
    : stateE( std::make_unique< State >() )
{
    stateE->kernels = kernelsA;
    for( const OpenCVJetKernel& kernelL : kernelsA )
    {
        // Both the envelope width and the wavelength are divided by this length, so k must not be
        // zero.
        const double lengthL = std::sqrt( kernelL.kx * kernelL.kx + kernelL.ky * kernelL.ky );
        const cv::Size sizeL( kernelL.size, kernelL.size );
        const double thetaL = std::atan2( kernelL.ky, kernelL.kx );
        // With length pi / 2 the wavelength is 4 pixels, and a sigma of 2 pi gives an envelope 4
        // pixels wide.
        const double lambdaL = 2 * std::numbers::pi / lengthL;
        stateE->real.push_back(
            cv::getGaborKernel( sizeL, kernelL.sigma / lengthL, thetaL, lambdaL, 1.0, 0.0, CV_32F ) );
        stateE->imag.push_back(
            cv::getGaborKernel( sizeL, kernelL.sigma / lengthL, thetaL, lambdaL, 1.0, std::numbers::pi / 2, CV_32F ) );
    }
    // cv::Mat takes only a mutable pointer, hence the cast; jet() only reads these pixels.
    for( const OpenCVJetLevel& levelL : levelsA )
        stateE->levels.push_back(
            cv::Mat( levelL.height, levelL.width, CV_8UC1, const_cast< unsigned char* >( levelL.pixels ) ) );
}

// Defined here because unique_ptr needs the complete State to delete it.
OpenCVJetPeer::~OpenCVJetPeer() = default;

void OpenCVJetPeer::jet( int xA, int yA, float* amplitudesA, double* phasesA )
{
    State& stateL = *stateE;
    // No kernel has level or size -1, so the first one always cuts a patch.
    int lastLevelL = -1, lastSizeL = -1;
    for( std::size_t iL = 0; iL < stateL.kernels.size(); ++iL )
    {
        const OpenCVJetKernel& kernelL = stateL.kernels[ iL ];
        // Only the previous patch is remembered, so kernels of equal level and size should be
        // adjacent; otherwise the conversion is repeated.
        if( kernelL.level != lastLevelL || kernelL.size != lastSizeL )
        {
            const cv::Rect rectL( ( xA >> kernelL.level ) - kernelL.size / 2, ( yA >> kernelL.level ) - kernelL.size / 2,
                                  kernelL.size, kernelL.size );
            stateL.levels[ kernelL.level ]( rectL ).convertTo( stateL.patch, CV_32F );
            lastLevelL = kernelL.level;
            lastSizeL = kernelL.size;
        }
        const double reL = stateL.patch.dot( stateL.real[ iL ] );
        const double imL = stateL.patch.dot( stateL.imag[ iL ] );
        amplitudesA[ iL ] = float( std::sqrt( reL * reL + imL * imL ) );
        phasesA[ iL ] = std::atan2( imL, reL );
    }
}
