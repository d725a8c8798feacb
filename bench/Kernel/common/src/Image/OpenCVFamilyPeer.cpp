/*
 * Keeps one grey and one colour frame in OpenCV matrices and runs single conversions and resizes
 * on them. The constructor copies both inputs and derives the float frame, and no later call
 * writes to these three, so the operations can run repeatedly and in any order. Both conversions
 * to grey share one output, which holds the result of the latest call.
 */
#include "OpenCVFamilyPeer.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

struct OpenCVFamilyPeer::Mats
{
    cv::Mat grey, rgb, floats, greyOut, floatsOut, rgbOut, floatsSmall;
};

OpenCVFamilyPeer::OpenCVFamilyPeer( int widthA, int heightA, const uint8_t* greyA, const uint8_t* rgbA )
    : matsE( new Mats )
{
    matsE->grey = cv::Mat( heightA, widthA, CV_8UC1 );
    matsE->rgb = cv::Mat( heightA, widthA, CV_8UC3 );
    std::copy( greyA, greyA + matsE->grey.total(), matsE->grey.data );
    std::copy( rgbA, rgbA + matsE->rgb.total() * 3, matsE->rgb.data );
    matsE->grey.convertTo( matsE->floats, CV_32F );
    matsE->floatsOut = cv::Mat( heightA, widthA, CV_32F );
    matsE->greyOut = cv::Mat( heightA, widthA, CV_8UC1 );
}

OpenCVFamilyPeer::~OpenCVFamilyPeer()
{
    delete matsE;
}

void OpenCVFamilyPeer::greyToFloat()
{
    matsE->grey.convertTo( matsE->floatsOut, CV_32F );
}

void OpenCVFamilyPeer::floatToGrey()
{
    matsE->floats.convertTo( matsE->greyOut, CV_8U );
}

void OpenCVFamilyPeer::rgbToGrey()
{
    cv::cvtColor( matsE->rgb, matsE->greyOut, cv::COLOR_RGB2GRAY );
}

void OpenCVFamilyPeer::resizeRgb( int widthA, int heightA )
{
    // rgbOut starts empty, so the first call also pays for its allocation; later calls reuse the
    // buffer until the size changes.
    cv::resize( matsE->rgb, matsE->rgbOut, cv::Size( widthA, heightA ), 0, 0, cv::INTER_LINEAR );
}

void OpenCVFamilyPeer::resizeFloat( int widthA, int heightA )
{
    cv::resize( matsE->floats, matsE->floatsSmall, cv::Size( widthA, heightA ), 0, 0, cv::INTER_LINEAR );
}
