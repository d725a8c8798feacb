#ifndef ERT_TMPL_LIST_H
#define ERT_TMPL_LIST_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "Basic/Error.h"
#include "Basic/Memory.h"

// One element of a circular list: a value held by value and its two links.
// A free element links to itself in both directions.
template< class T >
class ert_TmplListElement
{
public:
    ert_TmplListElement() : prevE( this ), nextE( this ) {}
    explicit ert_TmplListElement( const T& valueA ) : valueE( valueA ), prevE( this ), nextE( this ) {}
    ert_TmplListElement( const ert_TmplListElement& ) = delete;
    ert_TmplListElement& operator=( const ert_TmplListElement& ) = delete;
    ~ert_TmplListElement() { unlink(); }

    bool isFree() const { return nextE == this && prevE == this; }

    // Elements take their memory where every block of the library does;
    // when it is not there, ert_Error ("Failed to allocate").
    static void* operator new( size_t sizeA )
    {
        if( void* blockL = ert_takeBlock( sizeA ) ) return blockL;
        throw ert_Error( "%s:\nFailed to allocate %i units of %i bytes\n",
                         "static void* ert_TmplListElement<Type>::operator new( size_t sizeA )", 1, int32( sizeA ) );
    }
    static void operator delete( void* blockA ) noexcept { ert_freeBlock( blockA ); }

    // Links a free element in front of this one.
    void linkFront( ert_TmplListElement& listElementA )
    {
        if( !listElementA.isFree() )
            throw ert_Error( "void ert_TmplListElement<Type>::linkFront( ert_TmplListElement<Type>& listElementA ): "
                             "listElementA is already part of a list" );
        listElementA.nextE = this;
        listElementA.prevE = prevE;
        prevE->nextE = &listElementA;
        prevE = &listElementA;
    }

    // Takes the element out of its list; its links point to itself again.
    void unlink()
    {
        prevE->nextE = nextE;
        nextE->prevE = prevE;
        prevE = nextE = this;
    }

    T& value() { return valueE; }
    const T& value() const { return valueE; }
    ert_TmplListElement* prev() const { return prevE; }
    ert_TmplListElement* next() const { return nextE; }

private:
    T valueE{};
    ert_TmplListElement* prevE;
    ert_TmplListElement* nextE;
};

// Doubly linked circular list with a cursor that caches the last position
// visited. An array of the elements in list order finds any position in one
// step; positions outside the list walk the circle from the cursor as the
// links lead. Positions are not range-checked here; the classes built on it
// check.
template< class T >
class ert_TmplList
{
public:
    typedef ert_TmplListElement< T > Element;

    ert_TmplList() = default;
    ert_TmplList( const ert_TmplList& listA ) { appendAll( listA ); }
    ert_TmplList& operator=( const ert_TmplList& listA )
    {
        if( this != &listA )
        {
            clear();
            appendAll( listA );
        }
        return *this;
    }
    virtual ~ert_TmplList()
    {
        clear();
        ert_freeBlock( indexE );
    }

    int32 count() const { return countE; }
    int32 cursorIndex() const { return cursorIndexE; }
    Element* first() const { return firstE; }

    // Moves the cursor to indexA (0 <= indexA < count). Starts from the
    // nearest of the cursor, the first and the last element.
    void seek( int32 indexA ) const
    {
        if( firstE == nullptr || indexA == cursorIndexE ) return;
        if( indexA >= 0 && indexA < countE )
        {
            cursorE = indexE[ indexA ];
            cursorIndexE = indexA;
            return;
        }
        int32 distL = indexA > cursorIndexE ? indexA - cursorIndexE : cursorIndexE - indexA;
        if( indexA < distL )
        {
            cursorE = firstE;
            cursorIndexE = 0;
            distL = indexA;
        }
        if( countE - 1 - indexA < distL && indexA < countE )
        {
            cursorE = firstE->prev();
            cursorIndexE = countE - 1;
        }
        while( cursorIndexE < indexA )
        {
            cursorE = cursorE->next();
            ++cursorIndexE;
        }
        while( cursorIndexE > indexA )
        {
            cursorE = cursorE->prev();
            --cursorIndexE;
        }
    }

    // Inserts a copy of valueA so that it gets index indexA (0..count); the
    // cursor is left on the new element, which is returned.
    Element& insert( int32 indexA, const T& valueA )
    {
        reserveOneMore();
        return link( indexA, new Element( valueA ) );
    }
    // The same with a default-constructed value.
    Element& insert( int32 indexA )
    {
        reserveOneMore();
        return link( indexA, new Element() );
    }
    // Appends at the end and returns the new value.
    T& append() { return insert( countE ).value(); }
    T& append( const T& valueA ) { return insert( countE, valueA ).value(); }

    // Removes the element at indexA; out of range does nothing.
    void remove( int32 indexA )
    {
        if( indexA < 0 || indexA >= countE ) return;
        seek( indexA );
        Element* goneL = cursorE;
        Element* nextL = goneL->next();
        std::memmove( indexE + indexA, indexE + indexA + 1, sizeof( Element* ) * size_t( countE - 1 - indexA ) );
        --countE;
        if( countE == 0 )
        {
            firstE = cursorE = nullptr;
            cursorIndexE = 0;
        }
        else
        {
            if( goneL == firstE ) firstE = nextL;
            if( indexA == countE )
            {
                cursorE = firstE;
                cursorIndexE = 0;
            }
            else
            {
                cursorE = nextL;
            }
        }
        delete goneL; // unlinks itself
    }

    void clear()
    {
        while( countE > 0 ) remove( countE - 1 );
    }

    T& operator[]( int32 indexA )
    {
        seek( indexA );
        return cursorE->value();
    }
    // Moves the cursor too: it is a cache, not part of the list's value.
    const T& operator[]( int32 indexA ) const
    {
        seek( indexA );
        return cursorE->value();
    }

    // Makes this list as long as listA: each element is assigned from the
    // element at its position with assignA( mine, theirs ), missing elements
    // are appended and assigned the same way, surplus ones removed from the
    // end.
    template< class U, class Assign >
    void assignElements( const ert_TmplList< U >& listA, Assign assignA )
    {
        while( countE > listA.count() ) remove( countE - 1 );
        const int32 commonL = countE;
        for( int32 iL = 0; iL < commonL; ++iL ) assignA( operator[]( iL ), listA[ iL ] );
        for( int32 iL = commonL; iL < listA.count(); ++iL ) assignA( append(), listA[ iL ] );
    }

private:
    // Room in the element array for one more element (capacity doubles);
    // without memory, ert_Error ("Failed to allocate") and nothing changes.
    void reserveOneMore()
    {
        if( countE < indexCapacityE ) return;
        if( countE == INT32_MAX )
            throw ert_Error( "%s:\nFailed to allocate %i units of %i bytes\n", "void ert_TmplList<Type>::reserveOneMore()",
                             countE, int32( sizeof( Element* ) ) );
        const int32 capacityL = indexCapacityE < 8 ? 8 : ( indexCapacityE > INT32_MAX / 2 ? INT32_MAX : 2 * indexCapacityE );
        Element** newL = static_cast< Element** >( ert_takeBlock( sizeof( Element* ) * size_t( capacityL ) ) );
        if( newL == nullptr )
            throw ert_Error( "%s:\nFailed to allocate %i units of %i bytes\n", "void ert_TmplList<Type>::reserveOneMore()",
                             capacityL, int32( sizeof( Element* ) ) );
        if( countE > 0 ) std::memcpy( newL, indexE, sizeof( Element* ) * size_t( countE ) );
        ert_freeBlock( indexE );
        indexE = newL;
        indexCapacityE = capacityL;
    }

    void appendAll( const ert_TmplList& listA )
    {
        Element* elemL = listA.firstE;
        for( int32 iL = 0; iL < listA.countE; ++iL, elemL = elemL->next() ) append( elemL->value() );
    }

    Element& link( int32 indexA, Element* elemA )
    {
        if( firstE == nullptr )
        {
            firstE = cursorE = elemA;
            cursorIndexE = 0;
            countE = 1;
            indexE[ 0 ] = elemA;
            return *elemA;
        }
        if( indexA >= countE )
        {
            firstE->linkFront( *elemA ); // in front of the first is the end of the circle
            indexA = countE;
        }
        else
        {
            seek( indexA < 0 ? 0 : indexA );
            cursorE->linkFront( *elemA );
            if( indexA <= 0 )
            {
                firstE = elemA;
                indexA = 0;
            }
        }
        std::memmove( indexE + indexA + 1, indexE + indexA, sizeof( Element* ) * size_t( countE - indexA ) );
        indexE[ indexA ] = elemA;
        ++countE;
        cursorE = elemA;
        cursorIndexE = indexA;
        return *elemA;
    }

    Element* firstE = nullptr;
    // The elements in list order; indexCapacityE entries of room.
    Element** indexE = nullptr;
    int32 indexCapacityE = 0;
    mutable Element* cursorE = nullptr;
    mutable int32 cursorIndexE = 0;
    int32 countE = 0;
};

#endif
