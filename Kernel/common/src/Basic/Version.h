#ifndef EBS_VERSION_H
#define EBS_VERSION_H

#include "Basic/ClassId.h"
#include "Basic/String.h"

class esm_InStream;
class esm_OutStream;

// A version number, by custom 100 times a decimal version: 100 is 1.00,
// 201 is 2.01. Each class writes one before its fields and refuses data of
// a newer version.
class ebs_Version
{
public:
    ebs_Version() = default;
    ebs_Version( int32 versionA ) : versionE( versionA ) {}
    virtual ~ebs_Version() = default;

    int32 version() const { return versionE; }
    void version( int32 versionA ) { versionE = versionA; }

    // "%i.%02i" of version / 100 and version % 100: 100 gives "1.00".
    ebs_String text() const;

    // Text: the version text and one blank; binary: the int32.
    void write( esm_OutStream& outA ) const;
    // Text: a word a.b giving 100 * a + b; a word without '.' or with parts
    // whose value does not fit an int32 raises ert_Error "could not parse
    // version number". Binary: the int32.
    ebs_Version& read( esm_InStream& inA );

    // Raises ert_Error naming the class and both versions when versionA (the
    // version read) is newer than this one (the class's own version).
    void checkNewer( const ebs_Version& versionA, ebs_ClassId classIdA ) const;

private:
    int32 versionE = 0;
};

#endif
