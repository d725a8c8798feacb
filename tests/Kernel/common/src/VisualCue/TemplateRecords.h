#ifndef TESTS_TEMPLATE_RECORDS_H
#define TESTS_TEMPLATE_RECORDS_H

#include <gtest/gtest.h>

#include <vector>

#include "VisualCue/Cue.h"
#include "fixtures/TemplateFixtures.h"

// The template records the cue tests share.

// The words of compact record indexA of the fixtures.
inline std::vector< uint32 > fixtureRecord( int32 indexA )
{
    const fixtures::CompactRecord& recordL = fixtures::compactRecords[ indexA ];
    return std::vector< uint32 >( fixtures::templateWords + recordL.offset,
                                  fixtures::templateWords + recordL.offset + recordL.words );
}

// The record a cue exports into a buffer of exactly its export size.
inline std::vector< uint32 > exported( const evc_Cue& cueA )
{
    std::vector< uint32 > wordsL( size_t( cueA.exportSize() ), 0xDEADBEEFu );
    EXPECT_EQ( cueA.exportArr( wordsL.data(), int32( wordsL.size() ) ), int32( wordsL.size() ) );
    return wordsL;
}

#endif
