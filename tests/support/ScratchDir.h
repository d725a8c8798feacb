#ifndef TESTS_SCRATCH_DIR_H
#define TESTS_SCRATCH_DIR_H

#include <string>

// A temporary directory for file tests, removed with everything in it when
// the object goes. The current directory and KMX_PATH are restored then too
// (KMX_PATH starts unset).
class ScratchDir
{
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir( const ScratchDir& ) = delete;
    ScratchDir& operator=( const ScratchDir& ) = delete;

    const std::string& path() const { return pathE; }
    // The path of a name in the directory (nothing is created).
    std::string name( const std::string& nameA ) const { return pathE + "/" + nameA; }
    // Writes a file (relative to the directory) and returns its path.
    std::string put( const std::string& nameA, const std::string& contentA ) const;
    // Creates a subdirectory and returns its path.
    std::string mkdir( const std::string& nameA ) const;

private:
    std::string pathE;
    std::string oldCwdE;
    std::string oldKmxPathE;
    bool hadKmxPathE = false;
};

#endif
