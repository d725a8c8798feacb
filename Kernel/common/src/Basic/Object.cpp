/*
 * Gives serialisable objects their common behaviour: class headers, version records, whole-file
 * reading and writing, and guards on recursive reading. Writing puts out the class header, and
 * reading checks that it names an object. Nested objects come in through operator>>, which counts
 * a level, while readFile puts its file on a per-thread chain. Both guards rely on strictly nested
 * lifetimes on one thread, since each destructor undoes what its constructor did.
 */
#include "Basic/Object.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/FStream.h"
#include "Basic/InStream.h"
#include "Basic/ObjectPtr.h"
#include "Basic/OutStream.h"

namespace
{

thread_local int32 readDepthS = 0;
// The innermost file being loaded on the thread; each links to the one
// around it.
thread_local ebs_FileLoading* loadingFilesS = nullptr;

} // namespace

// ================================================================ ebs_Object

ebs_Object& ebs_Object::operator=( const ebs_Object& )
{
    return *this;
}

bool ebs_Object::operator==( const ebs_Object& objectA ) const
{
    // Compares the class ids only; fields play no part, so two objects of one class are equal here
    // whatever they hold.
    return classId().id() == objectA.classId().id();
}

const ebs_ClassId& ebs_Object::staticClassId()
{
    return ebs_classRow( ebs_ID_OBJECT );
}

const ebs_ClassId& ebs_Object::classId() const
{
    return staticClassId();
}

esm_OutStream& ebs_Object::write( esm_OutStream& outA ) const
{
    classId().write( outA );
    return outA;
}

esm_InStream& ebs_Object::read( esm_InStream& inA )
{
    ebs_ClassId cidL;
    try
    {
        cidL.read( inA );
    }
    catch( const ert_Error& errorL )
    {
        inA.parseError( "esm_InStream& ebs_Object(%s)::read( esm_InStream& inA ): Error reading class id from file. Original "
                        "error message:\n%s",
                        classId().name(), errorL.message() );
    }
    // Passes for a registered object class other than this object's own too; the header goes into
    // a local and is dropped after the check.
    if( !cidL.isA( staticClassId() ) )
        inA.parseError( "esm_InStream& ebs_Object(%s)::read( esm_InStream& inA ): reading file of class '%s' which is not an "
                        "object",
                        classId().name(), cidL.name() );
    return inA;
}

ebs_Object& ebs_Object::copy( const ebs_Object& objectA )
{
    return operator=( objectA );
}

void ebs_Object::embed() {}

void ebs_Object::free() {}

void ebs_Object::spare() {}

ebs_ObjectPtr ebs_Object::clone() const
{
    ebs_ObjectPtr ptrL;
    // classId is virtual, so the new object has the full derived class; ptrL holds it before the
    // assignment, which may raise.
    ptrL.adopt( classId().create() );
    ptrL->operator=( *this );
    return ptrL;
}

void ebs_Object::writeFile( const char* fileA, esm_IOType ioTypeA ) const
{
    esm_OutFStream outL;
    outL.open( fileA, ioTypeA, true );
    write( outL );
    outL.close();
}

void ebs_Object::readFile( const char* fileA )
{
    // Marked before the file is opened, so that a file that leads back to itself raises here. read
    // is called directly, so the top object takes no nesting level.
    ebs_FileLoading loadingL( fileA );
    esm_InFStream inL( fileA, esm_IO_AUTO );
    ebs_ReadScope scopeL( inL );
    read( inL );
}

void ebs_Object::conversionError( const char* signatureA, const ebs_Object& objectA ) const
{
    throw ert_Error( "%s cannot convert class '%s&' into '%s&'", signatureA, objectA.classId().name(), classId().name() );
}

esm_InStream& operator>>( esm_InStream& inA, ebs_Object& objectA )
{
    ebs_ReadNesting nestingL( inA );
    return objectA.read( inA );
}

// ================================================================ guards

ebs_ReadNesting::ebs_ReadNesting( esm_InStream& inA ) : scopeE( inA )
{
    // Tested before the count goes up: no destructor runs for a constructor that raises, so the
    // level would never be given back.
    if( readDepthS >= ebs_MAX_READ_DEPTH )
        inA.parseError( "%s:\nobjects are nested deeper than %i levels", "ebs_ReadNesting::ebs_ReadNesting( esm_InStream& inA )",
                        ebs_MAX_READ_DEPTH );
    ++readDepthS;
}

ebs_ReadNesting::~ebs_ReadNesting()
{
    --readDepthS;
}

ebs_FileLoading::ebs_FileLoading( const char* fileA )
    : nameE( fileA != nullptr ? fileA : "" ), realPathE( ::realpath( nameE, nullptr ) ), outerE( loadingFilesS ),
      depthE( outerE != nullptr ? outerE->depthE + 1 : 1 )
{
    // Nothing here allocates but realpath, whose failure leaves the name.
    for( const ebs_FileLoading* loadingL = outerE; loadingL != nullptr; loadingL = loadingL->outerE )
    {
        // Real paths make "a.dat" and "./a.dat" the same file. The path is freed by hand below, as
        // the destructor does not run after a raise, and the message uses nameE, which is not
        // freed.
        if( std::strcmp( loadingL->key(), key() ) != 0 ) continue;
        std::free( realPathE );
        throw ert_Error( "%s:\nfile '%s' references itself (it is already being loaded)",
                         "ebs_FileLoading::ebs_FileLoading( const char* fileA )", nameE );
    }
    if( depthE > ebs_MAX_READ_DEPTH )
    {
        std::free( realPathE );
        throw ert_Error( "%s:\nfiles are nested deeper than %i levels at file '%s'",
                         "ebs_FileLoading::ebs_FileLoading( const char* fileA )", ebs_MAX_READ_DEPTH, nameE );
    }
    // Linked in last, so that a constructor that raises leaves the chain as it was.
    loadingFilesS = this;
}

ebs_FileLoading::~ebs_FileLoading()
{
    loadingFilesS = outerE;
    std::free( realPathE );
}

// ================================================================ versions

void ebs_writeVersion( esm_OutStream& outA, const ebs_ClassId& cidA, int32 versionA, bool shortFormA )
{
    // Binary records hold just the number, so shortFormA matters only in text, where writer and
    // reader must agree on it.
    if( !outA.ascii() )
    {
        outA.write( versionA );
        return;
    }
    if( !shortFormA )
    {
        outA.write( cidA.name() );
        outA.write( " version = " );
    }
    char textL[ 32 ];
    // Version 115 becomes 1.15 and 305 becomes 3.05; the two digits keep 305 apart from 3.5, which
    // reads back as 350.
    std::snprintf( textL, sizeof( textL ), "%i.%02i", versionA / 100, versionA % 100 );
    outA.write( textL );
    outA.write( "\n" );
}

int32 ebs_version( esm_InStream& inA, const ebs_ClassId& cidA, int32 versionA, bool shortFormA )
{
    int32 versionL = 0;
    if( inA.ascii() )
    {
        if( !shortFormA )
        {
            inA.expect( cidA.name() );
            inA.expect( "version =" );
        }
        double xL = 0;
        inA.read( xL );
        // Adding 0.5 before the floor rounds to the nearest number: 1.15 * 100 is slightly below
        // 115 in binary floating point, and plain truncation would give 114.
        const double scaledL = std::floor( 0.5 + xL * 100 );
        // Checked before the cast, since converting NaN or an out-of-range double to int32 is
        // undefined.
        if( !std::isfinite( scaledL ) || scaledL < double( INT32_MIN ) || scaledL > double( INT32_MAX ) )
            inA.parseError( "%s:\ninvalid version number of class '%s'",
                            "int32 ebs_version( ebs_InStream& inA, const ebs_ClassId& cidA, int32 versionA )", cidA.name() );
        versionL = int32( scaledL );
    }
    else
    {
        inA.read( versionL );
    }
    if( versionL > versionA )
    {
        if( inA.fileName() != nullptr )
            throw ert_Error( "int32 ebs_version( ebs_InStream& inA, const ebs_ClassId& cidA, int32 versionA ):\nreading file "
                             "'%s' into class '%s'\nversion number '%i' of file is newer than version number '%i' of class",
                             inA.fileName(), cidA.name(), versionL, versionA );
        throw ert_Error( "int32 ebs_version( ebs_InStream& inA, const ebs_ClassId& cidA, int32 versionA ):\nreading stream "
                         "data into class '%s'\nversion number '%i' of stream data is newer than version number '%i' of class",
                         cidA.name(), versionL, versionA );
    }
    return versionL;
}
