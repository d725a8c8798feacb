#ifndef VTK_TYPES_H
#define VTK_TYPES_H

// The types of the library's exported interface. This header and the other
// public headers of this directory are installed with the shared library;
// they include nothing of the library's inside and name its types only by
// forward declarations.

// The fixed-width types of the signatures; the same definitions as inside
// the library (int64 is 'long long' on every target).
typedef int int32;
typedef unsigned int uint32;
typedef long long int64;

// Marks a class or function of the exported interface: everything else in
// the shared library stays hidden.
#if defined( __GNUC__ )
#define VTK_EXPORT __attribute__( ( visibility( "default" ) ) )
#define VTK_PRINTF( fmtIndex, argIndex ) __attribute__( ( format( printf, fmtIndex, argIndex ) ) )
#else
#define VTK_EXPORT
#define VTK_PRINTF( fmtIndex, argIndex )
#endif

// The pixel layout of an image handed to or taken from a carrier.
enum vtk_ImageType : int32
{
    // One byte per pixel.
    vtk_GRAY_BYTE = 1,
    // Three interleaved bytes R, G, B per pixel.
    vtk_RGB_BYTE = 2,
    // The camera planes of putImage (separate Y, U and V planes, each with
    // its pixel and row strides): chroma at half resolution in both
    // directions (4:2:0, even width and height) or at full resolution
    // (4:4:4); NATIVE chroma is stored as given, NV21 chroma is rescaled
    // to the library's range.
    vtk_YUV_420_888_NATIVE = 3,
    vtk_YUV_444_888_NATIVE = 4,
    vtk_YUV_420_888_NV21 = 5,
    vtk_YUV_444_888_NV21 = 6,
};

// The class type whose confidence classConfidence asks for, as the library
// keys the class confidences of a carrier.
typedef int32 vtk_ObjectClassType;

#endif
