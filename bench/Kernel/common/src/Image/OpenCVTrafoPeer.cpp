/*
 * Runs OpenCV's histogram equalisation on a byte frame and its separable filter on a float frame
 * of the same size. The two paths share no data: setGrey feeds equalize, setFloat feeds sepFilter,
 * whose result filtered() exposes. Each later sepFilter call overwrites that result in place.
 */
#include "OpenCVTrafoPeer.h"

#include <algorithm>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

struct OpenCVTrafoPeer::Mats
{
    cv::Mat grey, equalized, pixels, filtered;
};

OpenCVTrafoPeer::OpenCVTrafoPeer( int widthA, int heightA ) : matsE( new Mats )
{
    matsE->grey = cv::Mat( heightA, widthA, CV_8UC1 );
    matsE->equalized = cv::Mat( heightA, widthA, CV_8UC1 );
    matsE->pixels = cv::Mat( heightA, widthA, CV_32FC1 );
    matsE->filtered = cv::Mat( heightA, widthA, CV_32FC1 );
}

OpenCVTrafoPeer::~OpenCVTrafoPeer()
{
    delete matsE;
}

void OpenCVTrafoPeer::setGrey( const uint8_t* greyA )
{
    std::copy( greyA, greyA + matsE->grey.total(), matsE->grey.data );
}

void OpenCVTrafoPeer::setFloat( const float* pixelsA )
{
    std::copy( pixelsA, pixelsA + matsE->pixels.total(), matsE->pixels.ptr< float >() );
}

void OpenCVTrafoPeer::equalize()
{
    cv::equalizeHist( matsE->grey, matsE->equalized );
}

void OpenCVTrafoPeer::sepFilter( const float* kxA, int nxA, const float* kyA, int nyA )
{
    // Both kernels are headers over the caller's coefficients, needed only during this call. Each
    // is a row vector, even the vertical one; the argument order below decides the direction, kxL
    // along rows and kyL along columns.
    const cv::Mat kxL( 1, nxA, CV_32FC1, const_cast< float* >( kxA ) );
    const cv::Mat kyL( 1, nyA, CV_32FC1, const_cast< float* >( kyA ) );
    cv::sepFilter2D( matsE->pixels, matsE->filtered, CV_32F, kxL, kyL, cv::Point( -1, -1 ), 0.0, cv::BORDER_CONSTANT );
}

const float* OpenCVTrafoPeer::filtered() const
{
    return matsE->filtered.ptr< float >();
}
