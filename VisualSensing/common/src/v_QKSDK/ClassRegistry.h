#ifndef VTK_CLASS_REGISTRY_H
#define VTK_CLASS_REGISTRY_H

// The public API library (vtk_) registers no classes of its own: its
// classes are the exported interface, not stored objects.

// Initialises, once per process, every vision library whose classes a model
// file or a carrier may name, each with the libraries below it. The
// exported classes run it before they read or create anything; first calls
// on several threads at once are safe, a later call costs one atomic load.
void vtk_init();

#endif
