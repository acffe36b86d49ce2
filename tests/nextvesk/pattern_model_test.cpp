// Look-ups and edits of the pattern model.
#include <gtest/gtest.h>

#include "tests/nextvesk/pattern_test_support.h"

namespace {

using Pattern_Tools::PatternData;
using namespace pat_test;

// Sequence 100 with subsequences 0 and 1 (2 and 1 frames), sequence 200 with one, alias 150 -> 100.
PatternData two_moves() {
    PatBuilder b;
    b.header(4, {}).entry_count(4);
    b.subsequence(100, 1, 2, 0, {sample_frame(1), sample_frame(2)}, 4);
    b.subsequence(-2, 3, 4, 1, {sample_frame(3)}, 4);
    b.mapping(150, 100);
    b.subsequence(200, 5, 6, 0, {sample_frame(4)}, 4);
    PatternData d;
    EXPECT_TRUE(parse(b.bytes, d));
    return d;
}

TEST(PatternModel, SubsequencesResolveOnlyInsideTheirOwnRun) {
    PatternData d = two_moves();
    EXPECT_EQ(d.find_sequence(100, 0), &d.sequences[0]);
    EXPECT_EQ(d.find_sequence(100, 1), &d.sequences[1]);
    EXPECT_EQ(d.find_sequence(100, 2), nullptr);  // would be sequence 200's entry
    EXPECT_EQ(d.find_sequence(100, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(d.find_sequence(200, 0), &d.sequences[2]);
    EXPECT_EQ(d.find_sequence(200, 1), nullptr);
    EXPECT_EQ(d.find_sequence(150, 1), &d.sequences[1]);
    EXPECT_EQ(d.find_sequence(7, 0), nullptr);
    EXPECT_EQ(d.sequence_at(2), &d.sequences[2]);
    EXPECT_EQ(d.sequence_at(3), nullptr);
}

TEST(PatternModel, FindFrameChecksTheFrameIndex) {
    PatternData d = two_moves();
    EXPECT_EQ(d.find_frame(100, 0, 1), &d.sequences[0].frames[1]);
    EXPECT_EQ(d.find_frame(100, 0, 2), nullptr);
    EXPECT_EQ(d.find_frame(100, 1, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(d.find_frame(100, 2, 0), nullptr);
}

TEST(PatternModel, AddedSubsequencesJoinOnlyTheirOwnSequence) {
    PatternData d = two_moves();
    ASSERT_TRUE(d.add_sequence(500, 0, true, 40, 50));
    ASSERT_TRUE(d.add_sequence(500, 1, false, 41, 51));
    EXPECT_EQ(d.find_sequence(500, 1), &d.sequences[4]);
    EXPECT_EQ(d.find_sequence(500, 1)->id, -2);
    EXPECT_EQ(d.find_sequence(500, 0)->looped, 1);
    // A subsequence added out of order, even right behind its sequence, or on its own reaches
    // nothing, not even the move before.
    ASSERT_TRUE(d.add_sequence(500, 3, false, 0, 0));
    ASSERT_TRUE(d.add_sequence(600, 1, false, 0, 0));
    EXPECT_EQ(d.find_sequence(500, 2), nullptr);
    EXPECT_EQ(d.find_sequence(600, 0), nullptr);
    EXPECT_EQ(d.sequences.size(), 7u);

    PatBuilder expected;
    expected.header(4, {}).entry_count(6);
    expected.subsequence(100, 1, 2, 0, {sample_frame(1), sample_frame(2)}, 4);
    expected.subsequence(-2, 3, 4, 1, {sample_frame(3)}, 4);
    expected.mapping(150, 100);
    expected.subsequence(200, 5, 6, 0, {sample_frame(4)}, 4);
    expected.subsequence(500, 40, 50, 1, {}, 4).subsequence(-2, 41, 51, 0, {}, 4);
    EXPECT_EQ(write(d), expected.bytes);
}

TEST(PatternModel, AddingAnExistingIdReplacesItAndRefusesNegatives) {
    PatternData d = two_moves();
    EXPECT_FALSE(d.add_sequence(-1, 0, false, 0, 0));
    EXPECT_FALSE(d.add_sequence(1, -1, false, 0, 0));
    ASSERT_TRUE(d.add_sequence(100, 0, false, 9, 9));
    EXPECT_EQ(d.find_sequence(100, 0), &d.sequences[3]);
    EXPECT_TRUE(d.find_sequence(100, 0)->frames.empty());
    EXPECT_EQ(d.find_sequence(100, 1), nullptr);
    // The alias follows its target to the new entry.
    EXPECT_EQ(d.find_sequence(150, 0), &d.sequences[3]);
    EXPECT_EQ(d.find_sequence(150, 1), nullptr);
}

TEST(PatternModel, EditsThroughAnAliasReachTheWrittenFile) {
    PatternData d = two_moves();
    // Sequence 100 replaced after the alias was indexed: an edit through 150 must land in the
    // entry the writer writes, not in the old one.
    ASSERT_TRUE(d.add_sequence(100, 0, false, 7, 8));
    d.find_sequence(100, 0)->frames.push_back({});
    d.find_frame(150, 0, 0)->damage = 1234;
    PatternData back;
    ASSERT_TRUE(parse(write(d), back));
    ASSERT_NE(back.find_frame(100, 0, 0), nullptr);
    EXPECT_EQ(back.find_frame(100, 0, 0)->damage, 1234);

    // Chains resolve through every alias; a loop or a removed target resolves to nothing.
    ASSERT_TRUE(d.add_mapping(300, 150));
    EXPECT_EQ(d.find_sequence(300, 0), d.find_sequence(100, 0));
    ASSERT_TRUE(d.add_mapping(150, 300));  // 150 -> 300 -> 150
    EXPECT_EQ(d.find_sequence(150, 0), nullptr);
    EXPECT_EQ(d.find_sequence(300, 0), nullptr);
}

TEST(PatternModel, MappingsAliasIndexedTargetsOnly) {
    PatternData d = two_moves();
    const auto before = d.index.size();
    EXPECT_FALSE(d.add_mapping(300, 999));
    EXPECT_FALSE(d.add_mapping(-5, 100));
    EXPECT_EQ(d.index.size(), before);
    EXPECT_EQ(d.mappings.size(), 1u);
    ASSERT_TRUE(d.add_mapping(300, 150));  // a mapping to a mapping resolves to the same sequence
    EXPECT_EQ(d.find_sequence(300, 1), &d.sequences[1]);
    ASSERT_TRUE(d.add_mapping(200, 100));  // replaces a sequence's entry
    EXPECT_TRUE(d.is_mapping(200));
    EXPECT_EQ(d.find_sequence(200, 0), &d.sequences[0]);

    EXPECT_FALSE(d.is_mapping(-1));
    EXPECT_FALSE(d.is_mapping(100));
    d.remove_mapping(100);  // a sequence: nothing happens
    d.remove_mapping(12345);
    EXPECT_NE(d.find_sequence(100, 0), nullptr);
    d.remove_mapping(150);
    EXPECT_EQ(d.find_sequence(150, 0), nullptr);
    EXPECT_EQ(d.mappings.size(), 3u);  // the record stays
}

}  // namespace
