#ifndef TESTS_VISION_TEST_LIBS_H
#define TESTS_VISION_TEST_LIBS_H

// Initialises the detection framework (and so every library below it:
// detection, classifier, operator, landmark detection and tracking), then
// registers the test tracers and the recording detector (once; safe on
// several threads).
void vlfTestInit();

// vlfTestInit (which registers every library the network library's rows
// name bases of), then the network library's table.
void vinTestInit();

#endif
