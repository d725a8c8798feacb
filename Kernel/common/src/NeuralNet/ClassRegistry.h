#ifndef ENN_CLASS_REGISTRY_H
#define ENN_CLASS_REGISTRY_H

// Perceptron library initialisation, once per process and safe to call from
// several threads at once. The library's classes are not part of the build
// yet, so it only sets its one-time flag; the libraries that depend on it
// already call it.
void enn_init();

#endif
