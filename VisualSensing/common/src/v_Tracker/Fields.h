#ifndef VTR_FIELDS_H
#define VTR_FIELDS_H

#include <cstring>

#include "Basic/InStream.h"
#include "Basic/Object.h"
#include "Basic/ObjectRef.h"
#include "Basic/OutStream.h"

// The stored fields of the tracking library's classes: in text each field is
// its label (padded as the class writes it) and its value on a line of its
// own, and a reader expects the label without the padding; binary holds the
// values alone. And the parts a class holds by reference.

inline void vtr_writeLabel( esm_OutStream& outA, const char* labelA )
{
    if( outA.ascii() ) outA.write( labelA );
}

// The label, padded with blanks to widthA characters.
inline void vtr_writeLabel( esm_OutStream& outA, const char* labelA, int32 widthA )
{
    if( !outA.ascii() ) return;
    outA.write( labelA );
    for( int32 iL = int32( std::strlen( labelA ) ); iL < widthA; ++iL ) outA.write( " " );
}

inline void vtr_endField( esm_OutStream& outA )
{
    if( outA.ascii() ) outA.write( "\n" );
}

// A field of a plain value (int32, float, bool).
template< class T >
void vtr_writeField( esm_OutStream& outA, const char* labelA, T valueA )
{
    vtr_writeLabel( outA, labelA );
    outA.write( valueA );
    vtr_endField( outA );
}

// A field holding an object in full.
inline void vtr_writeObject( esm_OutStream& outA, const char* labelA, const ebs_Object& objectA )
{
    vtr_writeLabel( outA, labelA );
    outA << objectA;
    vtr_endField( outA );
}

// A field holding a reference.
inline void vtr_writeRef( esm_OutStream& outA, const char* labelA, const ebs_ObjectRef& refA )
{
    vtr_writeLabel( outA, labelA );
    refA.write( outA );
    vtr_endField( outA );
}

inline void vtr_expectLabel( esm_InStream& inA, const char* labelA )
{
    if( inA.ascii() ) inA.expect( labelA );
}

// The object of a part reference as a T: null when the reference is empty;
// an object of another class raises the reference's "cannot cast".
template< class T >
T* vtr_part( const ebs_ObjectRef& refA )
{
    if( refA.isNull() ) return nullptr;
    refA.object( T::staticClassId() );
    return ebs_cast< T >( refA.objectPtr() );
}

#endif
