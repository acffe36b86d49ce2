// Deck files: splitting a line into card ids, and reading up to four lines into default decks.
#include <gtest/gtest.h>

#include "platform/file_access.h"
#include "vesk2/config/debug_console.h"
#include "vesk2/roster/deck_file.h"
#include "vesk2_test_support.h"

namespace {

struct SplitCase {
    std::string line;
    std::vector<uint16_t> cards;
};

class SplitDeckLine : public ::testing::TestWithParam<SplitCase> {};

// The output starts with 999 to show that split_deck_line appends cards rather than replacing what
// is already there.
TEST_P(SplitDeckLine, KeepsTokensThatStartWithANumberThatFits) {
    std::vector<uint16_t> out{999};
    vesk2::split_deck_line(GetParam().line, ",", out);
    std::vector<uint16_t> want{999};
    want.insert(want.end(), GetParam().cards.begin(), GetParam().cards.end());
    EXPECT_EQ(out, want) << "'" << GetParam().line << "'";
}

// Traced values: a token over 65535 such as 70000 is dropped. A token like 3x yields its leading
// digits. Empty tokens yield nothing. The first line gives {2} because its leading " 1" token is
// dropped.
INSTANTIATE_TEST_SUITE_P(Lines, SplitDeckLine,
                         ::testing::Values(SplitCase{"1,2,3", {1, 2, 3}}, SplitCase{" 1,2", {2}},
                                           SplitCase{"70000,5", {5}}, SplitCase{"1,2,", {1, 2}},
                                           SplitCase{"1, 2,3x,,4", {1, 2, 3, 4}}, SplitCase{"1,\t 2", {1, 2}},
                                           SplitCase{"abc", {}}, SplitCase{"", {}}, SplitCase{",", {}},
                                           SplitCase{"1, ", {1}}, SplitCase{"65535,65536", {65535}},
                                           SplitCase{"7", {7}}, SplitCase{"1,,", {1}},
                                           // Decimal digits only: no octal, hexadecimal or suffix spellings.
                                           SplitCase{"017,0x10,1Fh,$5,08", {17, 0, 1, 8}}));

TEST(SplitDeckLineBounds, NeverReadsPastTheLine) {
    // The line is a view into a larger buffer whose next byte is a digit: reading one past the
    // end would find it.
    std::string buffer = "1,2,9";
    std::vector<uint16_t> out;
    // The view covers only "1,2,", so the 9 after it lies outside the line.
    vesk2::split_deck_line(std::string_view(buffer.data(), 4), ",", out);
    EXPECT_EQ(out, (std::vector<uint16_t>{1, 2}));
    std::string spaces = "1, 9";
    out.clear();
    // The view is "1, ", so the trailing space ends the line before the 9.
    vesk2::split_deck_line(std::string_view(spaces.data(), 3), ",", out);
    EXPECT_EQ(out, (std::vector<uint16_t>{1}));
    out.clear();
    vesk2::split_deck_line("4;5", "", out);
    EXPECT_EQ(out, (std::vector<uint16_t>{4})) << "an empty delimiter does not loop";
}

class DeckFile : public ::testing::Test {
protected:
    void SetUp() override {
        vesk2_test::reset_vesk2_globals();
        vesk2::characters_dir = dir.win("characters");
        vesk2::mod_folder = dir.win();
    }
    // Builds 20 cards in which each value repeats four times: first, first, first, first, first+1,
    // and so on up to first+4. deck(2) therefore ends with 6.
    static std::string deck(int first) {
        std::string line;
        for (int i = 0; i < 20; ++i) line += (i ? "," : "") + std::to_string(first + i / 4);
        return line;
    }
    vesk2_test::TempFolder dir;
};

// The lines start with cards 0, 10, 20, 30, 40 and 50. Only the first four become decks 0-3, so
// deck 3 starts with 30.
TEST_F(DeckFile, SixLinesSetDecksZeroToThreeOnly) {
    std::string text;
    for (int i = 0; i < 6; ++i) text += deck(10 * i) + "\n";
    dir.write("characters/foo/deck.txt", text);
    EXPECT_EQ(vesk2::add_character(30, "foo", 3, {std::nullopt, std::nullopt, std::nullopt, std::string("deck.txt")}), 30);
    ASSERT_EQ(vesk2::default_decks[30].size(), 4u);
    EXPECT_EQ(vesk2::default_decks[30][3].front(), 30);
}

TEST_F(DeckFile, CrLfLinesReadLikeLfLines) {
    dir.write("characters/foo/deck.txt", deck(1) + "\r\n" + deck(2) + "\r\n");
    vesk2::read_deck_file(30, dir.win("characters/foo/deck.txt"));
    ASSERT_EQ(vesk2::default_decks[30].size(), 2u);
    // deck(2)'s last card is 2 + 19/4 = 6, so the CR is not part of that card.
    EXPECT_EQ(vesk2::default_decks[30][1].back(), 6);
}

TEST_F(DeckFile, AByteOrderMarkBeforeTheFirstLineIsNoPartOfItsFirstCard) {
    dir.write("d.txt", "\xEF\xBB\xBF" + deck(1) + "\n");
    vesk2::read_deck_file(30, dir.win("d.txt"));
    ASSERT_EQ(vesk2::default_decks[30].size(), 1u);
    ASSERT_EQ(vesk2::default_decks[30][0].size(), 20u);
    EXPECT_EQ(vesk2::default_decks[30][0].front(), 1);
}

TEST_F(DeckFile, ALastLineWithoutNewlineCountsAndABadLineIsReportedNotStored) {
    dir.write("d.txt", deck(1) + "\n1,2,3\n" + deck(5));
    testing::internal::CaptureStdout();
    vesk2::read_deck_file(31, dir.win("d.txt"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[deck error] there must be 20 cards in the deck. char_id: 31 deck_id: 1\n  in " +
                  kr::platform::wide_to_utf8(dir.win("d.txt")) + " line 2\n");
    EXPECT_EQ(vesk2::default_decks[31].size(), 2u);
    EXPECT_EQ(vesk2::default_decks[31].count(2), 1u);
}

TEST_F(DeckFile, InDebugModeWhatTheRulesLeaveOutIsSaidWithItsLine) {
    vesk2::debug_mode = true;
    dir.write("d.txt", deck(1) + "\n" + deck(1) + ",3x\n\n1, ,70000,,2\n\n" + deck(2) + "\n");
    testing::internal::CaptureStdout();
    vesk2::read_deck_file(33, dir.win("d.txt"));
    std::string out = testing::internal::GetCapturedStdout();
    vesk2::debug_mode = false;
    const std::string file = kr::platform::wide_to_utf8(dir.win("d.txt"));
    EXPECT_EQ(out, "[warning] " + file + " line 2: \"3x\" is read as card 3; what follows its digits is ignored\n"
                   "[deck error] there must be 20 cards in the deck. char_id: 33 deck_id: 1\n  in " + file + " line 2\n"
                   "[deck error] there must be 20 cards in the deck. char_id: 33 deck_id: 2\n  in " + file + " line 3\n"
                   "[warning] " + file + " line 4: \"\" is not a card id (0-65535) and is left out\n"
                   "[warning] " + file + " line 4: \"70000\" is not a card id (0-65535) and is left out\n"
                   "[warning] " + file + " line 4: \"\" is not a card id (0-65535) and is left out\n"
                   "[deck error] there must be 20 cards in the deck. char_id: 33 deck_id: 3\n  in " + file + " line 4\n"
                   "[warning] " + file + " line 6: a deck file holds four decks; this line and those after it are not read\n");
    EXPECT_EQ(vesk2::default_decks[33].size(), 1u) << "only the first line is a deck of 20";
}

// Neither a missing file nor an empty one creates an entry, even an empty one, for id 32.
TEST_F(DeckFile, AFileThatCannotBeReadDoesNothing) {
    vesk2::read_deck_file(32, dir.win("missing.txt"));
    dir.write("empty.txt", "");
    vesk2::read_deck_file(32, dir.win("empty.txt"));
    EXPECT_TRUE(vesk2::default_decks.empty());
}

}  // namespace
