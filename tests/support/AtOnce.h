#ifndef TESTS_AT_ONCE_H
#define TESTS_AT_ONCE_H

#include <latch>
#include <thread>
#include <vector>

// Runs workA on threadCountA threads that start together, and waits for all:
// first calls of one-time initialisations race as closely as a test can make
// them.
template< class Work >
void runAtOnce( int threadCountA, Work workA )
{
    std::latch startL( threadCountA );
    std::vector< std::thread > threadsL;
    for( int iL = 0; iL < threadCountA; ++iL )
        threadsL.emplace_back( [ & ] {
            startL.arrive_and_wait();
            workA();
        } );
    for( std::thread& threadL : threadsL ) threadL.join();
}

#endif
