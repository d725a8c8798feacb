#ifndef TESTS_VISION_TEST_LIBS_H
#define TESTS_VISION_TEST_LIBS_H

// Registers the detection and tracking libraries (and so every library below
// them), then the detection framework's table, the test tracers and the
// recording detector (once; safe on several threads). The library that only
// names base classes of its rows and is not built yet (classifiers) gets a
// placeholder table of those names first; a library that is already
// registered keeps its own table.
void vlfTestInit();

// vlfTestInit, then the network library's table; the landmark detection
// library, which holds a base of one of its rows and is not built yet, gets
// a placeholder table of that name first (unless it is registered).
void vinTestInit();

#endif
