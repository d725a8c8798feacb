#ifndef VTK_MEMORY_H
#define VTK_MEMORY_H

#include "v_QKSDK/Types.h"

// Allocation for buffers that cross the exported interface (such as a
// carrier's memory image): blocks from vtk_malloc go back through vtk_free.

// A block of sizeA bytes from the platform's allocator, or null when there
// is no memory, when sizeA is negative or when it exceeds what the
// platform can address (above 4 GiB - 1 on 32-bit targets; never cut to
// fewer bits).
VTK_EXPORT void* vtk_malloc( int64 sizeA );

// Releases a block of vtk_malloc; null does nothing.
VTK_EXPORT void vtk_free( void* blockA );

#endif
