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
}

TEST(ShownText, ANameAsTheGameReadsItAndAsLuaEscapes) {
    EXPECT_EQ(demo::name_as_the_game_reads("Zo\xC3\xAB"), "Zo\xC3\x83\xC2\xAB");
    EXPECT_EQ(demo::name_as_the_game_reads("Zo\xEB"), "Zo\xC3\xAB");
    EXPECT_EQ(demo::windows_1252_escapes("Zo\xC3\xAB \xE2\x82\xAC\"\\"), "Zo\\xEB \\x80\\\"\\\\");
    EXPECT_EQ(demo::windows_1252_escapes("\xD0\x96"), "");  // Windows-1252 has no such letter
}

}  // namespace
