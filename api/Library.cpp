// The shared library's own translation unit. The public API it exports comes
// from the public API library, linked whole, and the ensemble detector
// (EnsembleDetector.cpp).
