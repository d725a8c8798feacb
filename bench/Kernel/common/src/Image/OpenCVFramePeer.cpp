/*
 * Runs OpenCV's colour conversions, two kinds of pyramid and an affine warp on frames of one fixed
 * size. The setters copy pixels into matrices allocated by the constructor, and each operation
 * reads those inputs and writes its own output. A setter must therefore run before the operations
 * that use its frame. The pyramids and the warp all start from the same grey frame.
 */
#include "OpenCVFramePeer.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

struct OpenCVFramePeer::Mats
{
    cv::Mat nv21, rgb, rgbOut, i420, yuv, grey;
    cv::Mat pyr[ 4 ];
    cv::Mat area[ 4 ];
    cv::Mat patch;
};

OpenCVFramePeer::OpenCVFramePeer( int widthA, int heightA ) : matsE( new Mats )
{
    // 4:2:0 data as one byte plane: 640 x 480 needs 720 rows, 480 of luma and 240 holding the two
    // chroma planes at quarter size each.
    matsE->nv21 = cv::Mat( heightA * 3 / 2, widthA, CV_8UC1 );
    matsE->rgb = cv::Mat( heightA, widthA, CV_8UC3 );
    matsE->rgbOut = cv::Mat( heightA, widthA, CV_8UC3 );
    matsE->i420 = cv::Mat( heightA * 3 / 2, widthA, CV_8UC1 );
    matsE->yuv = cv::Mat( heightA, widthA, CV_8UC3 );
    matsE->grey = cv::Mat( heightA, widthA, CV_8UC1 );
    // Assigning a cv::Mat shares its pixels, so level 0 of both pyramids is the grey frame itself.
    // setGrey must keep writing into this buffer; giving grey a new matrix would leave both
    // pyramids on the old pixels.
    matsE->pyr[ 0 ] = matsE->area[ 0 ] = matsE->grey;
    for( int lL = 1; lL < 4; ++lL )
    {
        matsE->pyr[ lL ] = cv::Mat( heightA >> lL, widthA >> lL, CV_8UC1 );
        matsE->area[ lL ] = cv::Mat( heightA >> lL, widthA >> lL, CV_8UC1 );
    }
}

OpenCVFramePeer::~OpenCVFramePeer()
{
    delete matsE;
}

void OpenCVFramePeer::setNv21( const uint8_t* yA, const uint8_t* vuA )
{
    const size_t yBytesL = size_t( matsE->grey.total() );
    std::copy( yA, yA + yBytesL, matsE->nv21.data );
    std::copy( vuA, vuA + yBytesL / 2, matsE->nv21.data + yBytesL );
}

void OpenCVFramePeer::setRgb( const uint8_t* rgbA )
{
    std::copy( rgbA, rgbA + matsE->rgb.total() * 3, matsE->rgb.data );
}

void OpenCVFramePeer::setGrey( const uint8_t* greyA )
{
    std::copy( greyA, greyA + matsE->grey.total(), matsE->grey.data );
}

void OpenCVFramePeer::nv21ToRgb()
{
    cv::cvtColor( matsE->nv21, matsE->rgbOut, cv::COLOR_YUV2RGB_NV21 );
}

void OpenCVFramePeer::rgbToI420()
{
    cv::cvtColor( matsE->rgb, matsE->i420, cv::COLOR_RGB2YUV_I420 );
}

void OpenCVFramePeer::rgbToYuv()
{
    cv::cvtColor( matsE->rgb, matsE->yuv, cv::COLOR_RGB2YUV );
}

void OpenCVFramePeer::pyrDownOnce()
{
    cv::pyrDown( matsE->grey, matsE->pyr[ 1 ], matsE->pyr[ 1 ].size() );
}

void OpenCVFramePeer::areaOnce()
{
    cv::resize( matsE->grey, matsE->area[ 1 ], matsE->area[ 1 ].size(), 0, 0, cv::INTER_AREA );
}

void OpenCVFramePeer::pyrDownThrice()
{
    // Each level reads the one just written, so the order matters: 640 x 480 gives 320 x 240, 160
    // x 120 and 80 x 60.
    for( int lL = 1; lL < 4; ++lL ) cv::pyrDown( matsE->pyr[ lL - 1 ], matsE->pyr[ lL ], matsE->pyr[ lL ].size() );
}

void OpenCVFramePeer::areaThrice()
{
    for( int lL = 1; lL < 4; ++lL )
        cv::resize( matsE->area[ lL - 1 ], matsE->area[ lL ], matsE->area[ lL ].size(), 0, 0, cv::INTER_AREA );
}

void OpenCVFramePeer::warp( const double* mapA, int widthA, int heightA, bool nearestA )
{
    // Reallocates only on a change of size, which also ends the validity of a pointer obtained
    // earlier from patch().
    if( matsE->patch.cols != widthA || matsE->patch.rows != heightA ) matsE->patch = cv::Mat( heightA, widthA, CV_8UC1 );
    const cv::Mat mapL( 2, 3, CV_64F, const_cast< double* >( mapA ) );
    // Without WARP_INVERSE_MAP OpenCV inverts the map itself, so callers pass source to patch.
    cv::warpAffine( matsE->grey, matsE->patch, mapL, matsE->patch.size(), nearestA ? cv::INTER_NEAREST : cv::INTER_LINEAR,
                    cv::BORDER_REPLICATE );
}

const uint8_t* OpenCVFramePeer::areaLevel( int levelA ) const
{
    // Level 1 is filled by areaOnce or areaThrice, levels 2 and 3 by areaThrice alone.
    return matsE->area[ levelA ].data;
}

const uint8_t* OpenCVFramePeer::patch() const
{
    return matsE->patch.data;
}

void OpenCVFramePeer::singleThread()
{
    cv::setNumThreads( 1 );
}
