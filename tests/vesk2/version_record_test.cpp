// The version record: text in both directions, order, and the two script functions' effects on
// the record and the changelogs.
#include <gtest/gtest.h>

#include "sim/host/host_image.h"
#include "vesk2_test_support.h"

using vesk2::version_s;

namespace {

// The starting values 9, 9 and 'z' show which fields a text leaves alone.
struct ParseCase {
    const char* text;
    uint8_t major, minor;
    int8_t letter;  // expected letter when starting from 'z'
};

class ParseVersion : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseVersion, ReadsLeadingDigitsOfEachPartAndATrailingLetter) {
    const ParseCase& c = GetParam();
    version_s v{0x77, 9, 9, 'z'};
    vesk2::parse_version(c.text, v);
    EXPECT_EQ(v.kind, 0x77) << "the kind byte is not touched";
    EXPECT_EQ(v.major, c.major);
    EXPECT_EQ(v.minor, c.minor);
    EXPECT_EQ(v.letter, c.letter);
}

// Worked cases: "7" fills both parts with 7, a part above 255 ("1.300", "256.") or one that starts
// with a non-digit ("x1.2", "3.x") gives 0, a third part is ignored, an uppercase letter is
// lowered ("1.2B" gives 'b') and no letter keeps 'z'.
INSTANTIATE_TEST_SUITE_P(Texts, ParseVersion,
                         ::testing::Values(ParseCase{"1.2", 1, 2, 'z'}, ParseCase{"1.05a", 1, 5, 'a'},
                                           ParseCase{"1.2.3", 1, 2, 'z'}, ParseCase{"7", 7, 7, 'z'},
                                           ParseCase{"1.300", 1, 0, 'z'}, ParseCase{"x1.2", 0, 2, 'z'},
                                           ParseCase{"1.2B", 1, 2, 'b'}, ParseCase{"", 0, 0, 'z'},
                                           ParseCase{"255.255", 255, 255, 'z'}, ParseCase{"256.", 0, 0, 'z'},
                                           ParseCase{"3.x", 3, 0, 'x'}));

// A letter of 0 adds nothing, and the kind byte plays no part in the text.
TEST(FormatVersion, PadsMinorBelowTenAndAppendsTheLetter) {
    EXPECT_EQ(vesk2::format_version({0xD3, 1, 5, 'a'}), "1.05a");
    EXPECT_EQ(vesk2::format_version({0xD3, 2, 10, 0}), "2.10");
    EXPECT_EQ(vesk2::format_version({0xD3, 0, 0, 0}), "0.00");
    EXPECT_EQ(vesk2::format_version({0xD3, 255, 255, 'z'}), "255.255z");
}

// Minor compares as an unsigned byte, so 200 beats 100, while the letter compares signed: 'a'
// beats 0, which beats -1.
TEST(CompareVersion, MajorThenMinorThenSignedLetterAndKindIgnored) {
    EXPECT_TRUE(vesk2::version_equal({0xD3, 1, 2, 0}, {0xD4, 1, 2, 0}));
    EXPECT_FALSE(vesk2::version_equal({0xD3, 1, 2, 0}, {0xD3, 1, 2, 'a'}));
    EXPECT_TRUE(vesk2::version_greater({0xD3, 2, 0, 0}, {0xD3, 1, 200, 'z'}));
    EXPECT_TRUE(vesk2::version_greater({0xD3, 1, 200, 0}, {0xD3, 1, 100, 0})) << "unsigned minor";
    EXPECT_TRUE(vesk2::version_greater({0xD3, 1, 1, 'a'}, {0xD3, 1, 1, 0})) << "no letter comes first";
    EXPECT_FALSE(vesk2::version_greater({0xD3, 1, 1, -1}, {0xD3, 1, 1, 0})) << "the letter compares signed";
    EXPECT_FALSE(vesk2::version_greater({0xD3, 1, 1, 0}, {0xD3, 1, 1, 0}));
}

class VersionScript : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset_host();
        vesk2_test::reset_vesk2_globals();
    }
    void TearDown() override { vesk2::remove_title_hook(); }
};

// The kind byte ends as 0xD3 whatever text is given, and "7" keeps the letter 'b' from before
// while its minor becomes 7.
TEST_F(VersionScript, ANewTextWithoutLetterKeepsTheOldLetter) {
    vesk2::set_version("1.2b", vesk2::TitleSuffix::keep);
    EXPECT_EQ(vesk2::format_version(vesk2::own_version), "1.02b");
    vesk2::set_version("1.3", vesk2::TitleSuffix::keep);
    EXPECT_EQ(vesk2::format_version(vesk2::own_version), "1.03b");
    vesk2::set_version("7", vesk2::TitleSuffix::keep);
    EXPECT_EQ(vesk2::format_version(vesk2::own_version), "7.07b");
    vesk2::set_version("x1.2C", vesk2::TitleSuffix::keep);
    EXPECT_EQ(vesk2::format_version(vesk2::own_version), "0.02c");
    EXPECT_EQ(vesk2::own_version.kind, 0xD3);
}

// An empty list still leaves one 0.00 entry; entries come out ascending, with 1.01 before 1.01a.
TEST_F(VersionScript, ChangelogStartsAtZeroIsSortedAndReplacedPerId) {
    vesk2::set_changelog(30, {});
    ASSERT_EQ(vesk2::changelogs[30].size(), 1u);
    EXPECT_EQ(vesk2::format_version(vesk2::changelogs[30][0]), "0.00");

    vesk2::set_changelog(30, {"1.2", "1.1a", "1.1"});
    std::vector<std::string> got;
    for (const auto& v : vesk2::changelogs[30]) got.push_back(vesk2::format_version(v));
    EXPECT_EQ(got, (std::vector<std::string>{"0.00", "1.01", "1.01a", "1.02"}));
    for (const auto& v : vesk2::changelogs[30]) EXPECT_EQ(v.kind, 0xD3);

    // A new call replaces the whole list for that id: 0.00 plus 2.00, still one id in the map.
    vesk2::set_changelog(30, {"2.0"});
    EXPECT_EQ(vesk2::changelogs[30].size(), 2u);
    EXPECT_EQ(vesk2::changelogs.size(), 1u);
}

}  // namespace
