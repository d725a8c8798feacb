#ifndef VDE_RECORD_H
#define VDE_RECORD_H

#include "Basic/InStream.h"
#include "Basic/Object.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"
#include "Basic/TmplArr.h"
#include "v_Detector/ClassRegistry.h"

// What the detection library's records and interfaces share: the equality
// of the whole family answers whether the other object is of the class or a
// class derived from it; field values are not compared (records are matched
// by kind when a model is checked, never by content). Base is the C++ base
// of a class derived from another registered class (the tracking library's
// filters and revisors compare the same way).
template< class Derived, auto IdA, class Base = ebs_Object >
class vde_Kind : public ebs_Class< Derived, IdA, Base >
{
public:
    bool operator==( const ebs_Object& objectA ) const override { return objectA.isA( Derived::staticClassId() ); }
    friend bool operator==( const ebs_Object& aA, const Derived& bA )
    {
        return aA.operator==( static_cast< const ebs_Object& >( bA ) );
    }
    friend bool operator!=( const ebs_Object& aA, const Derived& bA )
    {
        return !aA.operator==( static_cast< const ebs_Object& >( bA ) );
    }

protected:
    vde_Kind() = default;
    vde_Kind( const vde_Kind& ) = default;
    vde_Kind& operator=( const vde_Kind& ) = default;
    ~vde_Kind() override = default;
};

// The record arrays: an object and an array of records in one, owning the
// records. Stored form (class header, version 1.00):
// - text: "size = ", the count and a line break, then every record in its
//   full text form (class header, version, fields) and a line break;
// - binary: int32 count, then every record in its full binary form.
// The count read is checked against what the stream has left before the
// array is sized; a stream that cannot tell gets a first block and grows as
// records arrive. The typed assignment copies record by record.
template< class Derived, auto IdA, class Record >
class vde_RecordArr : public vde_Kind< Derived, IdA >, public ert_TmplArr< Record >
{
public:
    typedef Record RecordType;

    esm_OutStream& write( esm_OutStream& outA ) const override
    {
        ebs_Object::write( outA );
        ebs_writeVersion( outA, this->classId(), arrVersion );
        if( outA.ascii() ) outA.write( "size = " );
        outA.write( this->size() );
        if( outA.ascii() ) outA.write( "\n" );
        for( const Record& recordL : *this )
        {
            outA << recordL;
            if( outA.ascii() ) outA.write( "\n" );
        }
        return outA;
    }

    esm_InStream& read( esm_InStream& inA ) override
    {
        ebs_Object::read( inA );
        ebs_version( inA, this->classId(), arrVersion );
        if( inA.ascii() ) inA.expect( "size =" );
        const int32 countL = esm_readCount( inA, Record::minStoredBytes, Derived::readSignature );
        this->size( 0 );
        this->reserve( esm_firstBlock( inA, countL, int64( sizeof( Record ) ) ) );
        for( int32 iL = 0; iL < countL; ++iL )
        {
            this->reserveOneMore( Derived::readSignature );
            this->size( iL + 1, true );
            inA >> ( *this )[ iL ];
        }
        return inA;
    }

    void free() override { this->release(); }

    // Adds a copy of the record at the end: without the exact-size flag a
    // full array doubles its capacity (at least 1), with it the block grows
    // by one. The record may be an element of this array.
    void append( const Record& recordA )
    {
        const Record copyL( recordA );
        if( !this->exactSize() ) this->reserveOneMore( Derived::appendSignature );
        this->size( this->size() + 1, true );
        ( *this )[ this->size() - 1 ] = copyL;
    }

protected:
    static constexpr int32 arrVersion = 100;

    vde_RecordArr() = default;
    vde_RecordArr( const vde_RecordArr& arrA ) : ert_RefCounter(), vde_Kind< Derived, IdA >(), ert_TmplArr< Record >()
    {
        assign( arrA );
    }
    ~vde_RecordArr() override = default;

    // Resized to the other's size, then assigned record by record.
    void assign( const vde_RecordArr& arrA )
    {
        if( &arrA == this ) return;
        this->size( arrA.size() );
        for( int32 iL = 0; iL < arrA.size(); ++iL ) ( *this )[ iL ] = arrA[ iL ];
    }
};

#endif
