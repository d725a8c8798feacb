#include "Basic/Object.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/FStream.h"
#include "Basic/InStream.h"
#include "Basic/ObjectPtr.h"
#include "Basic/OutStream.h"

namespace
{

thread_local int32 readDepthS = 0;
thread_local std::vector< std::string >* loadingFilesS = nullptr;

// Words of a text class header are at most this long.
constexpr uint32 classWordSize = 1024;
const char classWordDelimiters[] = " \t\r\n";

// A class id from the four 16-bit fields of a legacy binary header; false
// when a field is out of its range.
bool legacyClassId( int16 branchA, int16 libA, int16 numberA, uint32& idA )
{
    if( branchA < 0 || branchA >= ebs_BRANCH_COUNT || libA < 0 || libA >= 1024 || numberA < 0 || numberA >= 4096 )
        return false;
    idA = ebs_classIdOf( uint32( branchA ), uint32( libA ), uint32( numberA ) );
    return true;
}

int16 int16At( const uint8* bytesA )
{
    return int16( uint16( bytesA[ 0 ] | bytesA[ 1 ] << 8 ) );
}

// Reads up to countA bytes into bytesA and pushes them all back; returns how
// many there were.
int32 peekBytes( esm_InStream& inA, uint8* bytesA, int32 countA )
{
    int32 nL = 0;
    while( nL < countA )
    {
        const int32 cL = inA.getOrEnd();
        if( cL < 0 ) break;
        bytesA[ nL++ ] = uint8( cL );
    }
    for( int32 iL = nL; iL > 0; --iL ) inA.putBack( bytesA[ iL - 1 ] );
    return nL;
}

} // namespace

// ================================================================ ebs_ClassId stream forms

void ebs_ClassId::write( esm_OutStream& outA ) const
{
    if( outA.ascii() )
    {
        outA.write( nameE );
        outA.write( " " );
        return;
    }
    const uint8 headL[ 2 ] = { 0, uint8( outA.ioType() ) };
    if( outA.writeBytes( headL, 2 ) < 2 )
        throw ert_Error( "void ebs_ClassId::write( esm_OutStream& outA ) const: could not write binary value" );
    outA.write( idE );
}

ebs_ClassId& ebs_ClassId::read( esm_InStream& inA )
{
    if( inA.ascii() )
    {
        inA.skipSpaceAndComments();
        char wordL[ classWordSize ];
        inA.readUntil( wordL, classWordSize, classWordDelimiters );
        *this = ebs_classId( wordL );
        return *this;
    }
    const uint8 firstL = inA.get();
    uint32 idL = 0;
    bool knownL = false;
    if( firstL == 0 )
    {
        inA.get(); // the writing stream's mode
        inA.read( idL );
        knownL = true;
    }
    else if( firstL >= 1 && firstL <= 3 )
    {
        int16 branchL, unusedL, libL, numberL;
        inA.read( branchL );
        inA.read( unusedL );
        inA.read( libL );
        inA.read( numberL );
        knownL = legacyClassId( branchL, libL, numberL, idL );
        if( !knownL ) idL = 0;
        knownL = true;
    }
    if( !knownL ) inA.parseError( "esm_InStream& ebs_ClassId::read( esm_InStream& inA ): binary detection failed" );
    if( !ebs_classIdValid( idL ) )
        inA.parseError( "esm_InStream& ebs_ClassId::read( esm_InStream& inA ): binary detection failed (invalid id value)" );
    *this = ebs_classIdEntry( idL );
    return *this;
}

ebs_ClassId& ebs_ClassId::peek( esm_InStream& inA )
{
    uint32 idL = 0;
    bool foundL = false;
    if( inA.ascii() )
    {
        inA.skipSpaceAndComments();
        char wordL[ classWordSize ];
        inA.readUntilPeek( wordL, classWordSize, classWordDelimiters );
        foundL = ebs_findClassId( wordL, &idL );
    }
    else
    {
        uint8 bytesL[ 9 ];
        const int32 nL = peekBytes( inA, bytesL, 9 );
        if( nL >= 6 && bytesL[ 0 ] == 0 )
        {
            idL = uint32( bytesL[ 2 ] ) | uint32( bytesL[ 3 ] ) << 8 | uint32( bytesL[ 4 ] ) << 16 | uint32( bytesL[ 5 ] ) << 24;
            foundL = ebs_classIdValid( idL );
        }
        else if( nL == 9 && bytesL[ 0 ] != 0 )
        {
            foundL = legacyClassId( int16At( bytesL + 1 ), int16At( bytesL + 5 ), int16At( bytesL + 7 ), idL ) &&
                     ebs_classIdValid( idL );
        }
    }
    *this = foundL ? ebs_classIdEntry( idL ) : ebs_noClassId();
    return *this;
}

// ================================================================ ebs_Object

ebs_Object& ebs_Object::operator=( const ebs_Object& )
{
    return *this;
}

bool ebs_Object::operator==( const ebs_Object& objectA ) const
{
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
    ebs_FileLoading loadingL( fileA );
    esm_InFStream inL( fileA, esm_IO_AUTO );
    read( inL );
}

void ebs_Object::conversionError( const char* signatureA, const ebs_Object& objectA ) const
{
    throw ert_Error( "%s cannot convert class '%s&' into '%s&'", signatureA, objectA.classId().name(), classId().name() );
}

esm_OutStream& operator<<( esm_OutStream& outA, const ebs_Object& objectA )
{
    return objectA.write( outA );
}

esm_InStream& operator>>( esm_InStream& inA, ebs_Object& objectA )
{
    ebs_ReadNesting nestingL( inA );
    return objectA.read( inA );
}

// ================================================================ guards

ebs_ReadNesting::ebs_ReadNesting( esm_InStream& inA )
{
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
{
    if( loadingFilesS == nullptr ) loadingFilesS = new std::vector< std::string >();
    std::string keyL = fileA != nullptr ? fileA : "";
    if( char* realL = ::realpath( keyL.c_str(), nullptr ) )
    {
        keyL = realL;
        std::free( realL );
    }
    for( const std::string& loadingL : *loadingFilesS )
        if( loadingL == keyL )
            throw ert_Error( "%s:\nfile '%s' references itself (it is already being loaded)",
                             "ebs_FileLoading::ebs_FileLoading( const char* fileA )", fileA );
    if( int32( loadingFilesS->size() ) >= ebs_MAX_READ_DEPTH )
        throw ert_Error( "%s:\nfiles are nested deeper than %i levels at file '%s'",
                         "ebs_FileLoading::ebs_FileLoading( const char* fileA )", ebs_MAX_READ_DEPTH, fileA );
    loadingFilesS->push_back( keyL );
    depthE = int32( loadingFilesS->size() );
}

ebs_FileLoading::~ebs_FileLoading()
{
    loadingFilesS->resize( size_t( depthE - 1 ) );
    if( loadingFilesS->empty() )
    {
        delete loadingFilesS;
        loadingFilesS = nullptr;
    }
}

// ================================================================ versions

void ebs_writeVersion( esm_OutStream& outA, const ebs_ClassId& cidA, int32 versionA, bool shortFormA )
{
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
        const double scaledL = std::floor( 0.5 + xL * 100 );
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

// ================================================================ ebs_ObjectPtr

ebs_ObjectPtr& ebs_ObjectPtr::adopt( ebs_Object* objectA )
{
    ert_TmplPtr< ebs_Object >::adopt( objectA );
    return *this;
}

ebs_ObjectPtr& ebs_ObjectPtr::create( const ebs_ClassId& classIdA )
{
    if( !classIdA.isA( ebs_Object::staticClassId() ) )
        throw ert_Error( "ebs_ObjectPtr& ebs_ObjectPtr::create( const ebs_ClassId& classIdA ): '%s' is not derived from "
                         "ebs_Object",
                         classIdA.name() );
    return adopt( classIdA.create() );
}
