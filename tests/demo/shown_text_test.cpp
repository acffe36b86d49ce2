// The demo's text helpers: what it prints never holds a byte that acts on the terminal, and it
// tells a file saved as UTF-16 from one in an 8-bit encoding.
#include <gtest/gtest.h>

#include "sim/demo/shown_text.h"

namespace {

TEST(ShownText, ControlBytesAreWrittenOut) {
    using namespace std::string_view_literals;
    const struct {
        std::string_view in;
        const char* out;
    } cases[] = {
        {"a\tb"sv, "a\tb"},
        {"N\0e\r"sv, "N\\0e\\r"},
        {"\x1B[31mred"sv, "\\x1B[31mred"},
        {"del\x7F"sv, "del\\x7F"},
        // A C1 control in UTF-8 (an undefined Windows-1252 byte read as its code point) as that byte;
        // letters of the same lead byte stay.
        {"\xC2\x81x\xC2\x9F"sv, "\\x81x\\x9F"},
        {"Zo\xC3\xAB \xC2\xA0\xC2\xBF"sv, "Zo\xC3\xAB \xC2\xA0\xC2\xBF"},
    };
    for (const auto& c : cases) EXPECT_EQ(demo::without_control_bytes(c.in), c.out) << c.out;
    // Raw bytes: Windows-1252 read as letters, its undefined 0x8D written out.
    EXPECT_EQ(demo::shown_bytes("\xFF\xFE#\0\x8D"sv), "\xC3\xBF\xC3\xBE#\\0\\x8D");
}

TEST(ShownText, Utf16IsToldByItsMarkOrItsNuls) {
    using namespace std::string_view_literals;
    EXPECT_TRUE(demo::looks_like_utf16("\xFF\xFEN\0"sv));
    EXPECT_TRUE(demo::looks_like_utf16("\xFE\xFF\0N"sv));
    EXPECT_TRUE(demo::looks_like_utf16("N\0e\0x\0t\0"sv));
    EXPECT_TRUE(demo::looks_like_utf16("\0N\0e\0x\0t"sv));
    EXPECT_FALSE(demo::looks_like_utf16("\xEF\xBB\xBFNextVesk.dat\n"sv));
    EXPECT_FALSE(demo::looks_like_utf16("NextVesk.dat\r\n"sv));
    EXPECT_FALSE(demo::looks_like_utf16("1,2\0,3,4,5,6"sv));  // one stray NUL
    EXPECT_FALSE(demo::looks_like_utf16(""sv));
    // Data has NULs in every other byte too, and reads as UTF-16 with control characters.
    for (std::string_view data : {"\x01\0\0\0\x0C\0\0\0\x03\0\0\0@\0\0\0"sv,  // an archive's header words
                                  "MZ\x90\0\x03\0\0\0\x04\0\0\0\xFF\xFF\0\0"sv,  // a library's
                                  "\xFF\xFE\x01\0\x02\0"sv, "\xFE\xFF\0\x01\0\x02"sv, "A\0B\0\x1B\0"sv})
        EXPECT_FALSE(demo::looks_like_utf16(data)) << demo::shown_bytes(data);
    // Text has tabs and line ends.
    EXPECT_TRUE(demo::looks_like_utf16("\xFF\xFE" "a\0\t\0b\0\r\0\n\0"sv));
}

TEST(ShownText, ANameAsTheGameReadsItAndAsLuaEscapes) {
    EXPECT_EQ(demo::name_as_the_game_reads("Zo\xC3\xAB"), "Zo\xC3\x83\xC2\xAB");
    EXPECT_EQ(demo::name_as_the_game_reads("Zo\xEB"), "Zo\xC3\xAB");
    EXPECT_EQ(demo::windows_1252_escapes("Zo\xC3\xAB \xE2\x82\xAC\"\\"), "Zo\\xEB \\x80\\\"\\\\");
    EXPECT_EQ(demo::windows_1252_escapes("\xD0\x96"), "");  // Windows-1252 has no such letter
    EXPECT_EQ(demo::windows_1252_escapes("Zo\xC3\xAB\x7F\x01"), "Zo\\xEB\\x7F\\x01");
}

// Only well-formed UTF-8 beyond ASCII is a name given in UTF-8; its note holds no control byte.
TEST(ShownText, OnlyAUtf8NameGetsTheUtf8Note) {
    const struct {
        const char* bytes;
        bool utf8;
    } cases[] = {
        {"Zo\xC3\xAB", true},
        {"Zo\xC3\xAB\x7F", true},
        {"Mirel", false},                  // ASCII reads the same either way
        {"Zo\xEB", false},                 // Windows-1252
        {"\xC3\xA9\x9B\x32\x4A", false},  // UTF-8 mixed with other bytes
        {"\xC0\xAE", false},               // an overlong form
    };
    for (const auto& c : cases) EXPECT_EQ(demo::given_in_utf8(c.bytes), c.utf8) << demo::shown_bytes(c.bytes);
    EXPECT_EQ(demo::utf8_name_note("Zo\xC3\xAB\x7F"),
              "  (config/vesk2.lua gives this name in UTF-8, \"Zo\xC3\xAB\\x7F\"; the game reads names in Windows-1252, as "
              "\"Zo\xC3\x83\xC2\xAB\\x7F\": save the file in Windows-1252, or write the name as \"Zo\\xEB\\x7F\")");
}

}  // namespace
