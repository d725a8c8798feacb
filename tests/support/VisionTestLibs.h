#ifndef TESTS_VISION_TEST_LIBS_H
#define TESTS_VISION_TEST_LIBS_H

// Registers the detection library (and so every library below it), then the
// detection framework's table and the test tracers (once; safe on several
// threads). The libraries that
// only name base classes of its rows and are not built yet (classifiers,
// tracking) get placeholder tables of those names first; a library that is
// already registered keeps its own table.
void vlfTestInit();

// vlfTestInit, then the network library's table; the landmark detection
// library, which holds a base of one of its rows and is not built yet, gets
// a placeholder table of that name first (unless it is registered).
void vinTestInit();

#endif
