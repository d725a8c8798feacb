#ifndef TESTS_VISION_TEST_LIBS_H
#define TESTS_VISION_TEST_LIBS_H

// Initialises the detection framework (and so every library below it:
// detection, classifier, operator, landmark detection and tracking), then
// registers the test tracers and the recording detector (once; safe on
// several threads).
void vlfTestInit();

// vlfTestInit, then the network library's init.
void vinTestInit();

#endif
