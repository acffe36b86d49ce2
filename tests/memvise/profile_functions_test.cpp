// The profile functions of the Windows stand-in, on files written byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/win.h"
#include "tests/support/temp_folder.h"

using namespace std::string_literals;

namespace {

// CRLF line ends, comments, blanks, quotes, duplicate keys and sections, a line before any section.
const std::string kIni =
    "; leading comment\r\n"
    "stray=before any section\r\n"
    "[General]\r\n"
    "  Hash =  5AD2 \t\r\n"
    "Name = \"quoted value\" \r\n"
    "Single='x y'\r\n"
    "Half=\"open\r\n"
    "Mixed=\"a'\r\n"
    "Dup=first\r\n"
    "   ; Hidden=1\r\n"
    "\r\n"
    "dup=second\r\n"
    "[Patch]\r\n"
    "Enabled=1abc\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "Hex=0x1F\r\n"
    "Negative=-1\r\n"
    "Letters=abc\r\n"
    "Spaced = 42 \r\n"
    "[general]\r\n"
    "Hash=other\r\n";

// Which profile function a table row calls.
enum class Call { Value, Int, SectionNames };

struct ProfileCase {
    const char* name;
    // A null pointer means the row reads absent.ini instead of a file written from this text.
    const std::string* ini;  // null: no file at all
    Call call;
    const char* app;
    const char* key;
    const char* fallback;  // default string, or for Int the default as text
    DWORD size;
    std::string expected;  // buffer bytes up to and including the last NUL; for Int the number
    DWORD result;
};

// LF-only line ends, and a last line with no line end.
const std::string kLfOnly = "[A]\nk = v\n[B]\nk=w";

// A UTF-8 byte-order mark stays part of line 1: a header there is no header, a comment or a blank
// line there is harmless.
const std::string kUtf8Mark = "\xEF\xBB\xBF";
const std::string kMarkThenHeader = kUtf8Mark + "[General]\r\nHash=5AD2\r\n[Patch]\r\nEnabled=1\r\n";
const std::string kMarkThenComment = kUtf8Mark + "; patches\r\n[General]\r\nHash=5AD2\r\n";
const std::string kMarkThenBlank = kUtf8Mark + "\r\n[General]\r\nHash=5AD2\r\n";

// Text as a Windows editor saves it "Unicode": UTF-16 LE, with or without its mark.
std::string utf16le(std::u16string_view text, bool mark) {
    // Writes each UTF-16 unit low byte first, with an optional FF FE mark in front.
    std::string out = mark ? "\xFF\xFE" : "";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}
// The euro sign is 0x80 in Windows-1252, where Latin-1 has none.
const std::u16string_view kWideText = u"[General]\r\nHash = Zo\u00EB \u20AC\r\n";
const std::string kUtf16WithMark = utf16le(kWideText, true);
const std::string kUtf16WithoutMark = utf16le(kWideText, false);

// For string calls, result is the returned count, which leaves out the final NUL. A value cut
// short returns size − 1, as in the size 6 row, which gives "quote" and 5. A list cut short
// returns size − 2, as in the size 12 row, which gives "General\0Pa\0\0" and 10. Lists end in two
// NULs.
const ProfileCase kCases[] = {
    {"value_trimmed_crlf", &kIni, Call::Value, "General", "Hash", "", 64, "5AD2\0"s, 4},
    {"names_ignore_case", &kIni, Call::Value, "GENERAL", "hASH", "", 64, "5AD2\0"s, 4},
    {"double_quotes_removed", &kIni, Call::Value, "General", "Name", "", 64, "quoted value\0"s, 12},
    {"single_quotes_removed", &kIni, Call::Value, "General", "Single", "", 64, "x y\0"s, 3},
    {"lone_quote_kept", &kIni, Call::Value, "General", "Half", "", 64, "\"open\0"s, 5},
    {"unlike_quotes_kept", &kIni, Call::Value, "General", "Mixed", "", 64, "\"a'\0"s, 3},
    {"first_duplicate_key", &kIni, Call::Value, "General", "DUP", "", 64, "first\0"s, 5},
    {"first_duplicate_section", &kIni, Call::Value, "general", "Hash", "", 64, "5AD2\0"s, 4},
    {"comment_is_no_key", &kIni, Call::Value, "General", "Hidden", "none", 64, "none\0"s, 4},
    {"line_before_sections_ignored", &kIni, Call::Value, "", "stray", "-", 64, "-\0"s, 1},
    {"default_loses_trailing_blanks", &kIni, Call::Value, "General", "Missing", "dflt  ", 64, "dflt\0"s, 4},
    {"null_default_is_empty", &kIni, Call::Value, "Nowhere", "Hash", nullptr, 64, "\0"s, 0},
    {"empty_value", &kIni, Call::Value, "Patch", "Empty", "dflt", 64, "\0"s, 0},
    {"line_without_equals_gives_default", &kIni, Call::Value, "Patch", "NoEquals", "d", 64, "d\0"s, 1},
    {"value_cut_returns_size_minus_one", &kIni, Call::Value, "General", "Name", "", 6, "quote\0"s, 5},
    {"value_exact_fit", &kIni, Call::Value, "General", "Name", "", 13, "quoted value\0"s, 12},
    {"lf_only_last_line_without_end", &kLfOnly, Call::Value, "B", "k", "", 64, "w\0"s, 1},
    {"utf8_mark_keeps_line_1_header_from_opening_a_section", &kMarkThenHeader, Call::Value, "General", "Hash", "d", 64, "d\0"s, 1},
    {"utf8_mark_costs_only_the_line_1_section", &kMarkThenHeader, Call::SectionNames, nullptr, nullptr, nullptr, 64, "Patch\0\0"s, 6},
    {"utf8_mark_before_a_comment_is_harmless", &kMarkThenComment, Call::Value, "General", "Hash", "d", 64, "5AD2\0"s, 4},
    {"utf8_mark_before_a_blank_line_is_harmless", &kMarkThenBlank, Call::Value, "General", "Hash", "d", 64, "5AD2\0"s, 4},
    {"utf16le_with_mark_in_windows_1252", &kUtf16WithMark, Call::Value, "General", "Hash", "", 64, "Zo\xEB \x80\0"s, 5},
    {"utf16le_without_mark_read_byte_by_byte", &kUtf16WithoutMark, Call::Value, "General", "Hash", "d", 64, "d\0"s, 1},
    {"missing_file_gives_default", nullptr, Call::Value, "General", "Hash", "d ", 64, "d\0"s, 1},

    {"section_names_in_file_order", &kIni, Call::SectionNames, nullptr, nullptr, nullptr, 64, "General\0Patch\0general\0\0"s, 22},
    {"section_names_cut_size_minus_two", &kIni, Call::SectionNames, nullptr, nullptr, nullptr, 12, "General\0Pa\0\0"s, 10},
    {"section_names_cut_after_a_name", &kIni, Call::SectionNames, nullptr, nullptr, nullptr, 10, "General\0\0\0"s, 8},
    {"section_names_missing_file", nullptr, Call::SectionNames, nullptr, nullptr, nullptr, 64, "\0\0"s, 0},
    {"section_names_through_string_call", &kLfOnly, Call::Value, nullptr, "ignored", nullptr, 64, "A\0B\0\0"s, 4},
    {"keys_in_file_order_with_duplicates", &kIni, Call::Value, "General", nullptr, nullptr, 64,
     "Hash\0Name\0Single\0Half\0Mixed\0Dup\0dup\0\0"s, 36},
    // A line without '=' is no key: the list leaves it out, so it neither counts nor takes room.
    {"keys_leave_out_lines_without_equals", &kIni, Call::Value, "Patch", nullptr, nullptr, 64,
     "Enabled\0Empty\0Hex\0Negative\0Letters\0Spaced\0\0"s, 42},
    {"keys_cut_size_minus_two", &kIni, Call::Value, "General", nullptr, nullptr, 8, "Hash\0N\0\0"s, 6},
    {"keys_of_missing_section", &kIni, Call::Value, "Nowhere", nullptr, nullptr, 64, "\0\0"s, 0},
    {"one_char_list_buffer", &kIni, Call::SectionNames, nullptr, nullptr, nullptr, 1, "\0"s, 0},

    {"int_digits_then_letters", &kIni, Call::Int, "Patch", "Enabled", "7", 0, "1", 0},
    {"int_empty_value_gives_default", &kIni, Call::Int, "Patch", "Empty", "7", 0, "7", 0},
    {"int_missing_key_gives_default", &kIni, Call::Int, "Patch", "Missing", "7", 0, "7", 0},
    {"int_missing_file_gives_default", nullptr, Call::Int, "Patch", "Enabled", "5", 0, "5", 0},
    {"int_hex_prefix", &kIni, Call::Int, "Patch", "Hex", "7", 0, "31", 0},
    {"int_negative_wraps", &kIni, Call::Int, "Patch", "Negative", "7", 0, "4294967295", 0},
    {"int_no_digits_is_zero", &kIni, Call::Int, "Patch", "Letters", "7", 0, "0", 0},
    {"int_trimmed", &kIni, Call::Int, "patch", "spaced", "7", 0, "42", 0},
};

// Names the case in test listings instead of its bytes.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

// Each row gets its own temp folder, so files never carry over between rows.
class ProfileFunctions : public ::testing::TestWithParam<ProfileCase> {
protected:
    kr_test::TempFolder folder;
};

TEST_P(ProfileFunctions, BehaveAsWindows) {
    const ProfileCase& c = GetParam();
    // Rows with no ini write nothing and then read absent.ini.
    if (c.ini) folder.write("test.ini", *c.ini);
    std::string file = folder.win_ansi(c.ini ? "test.ini" : "absent.ini");
    if (c.call == Call::Int) {
        // The default is given as text and parsed with stoi. Expected is parsed with stoul, so
        // "4294967295" compares equal to the UINT that -1 becomes.
        UINT got = GetPrivateProfileIntA(c.app, c.key, std::stoi(c.fallback), file.c_str());
        EXPECT_EQ(got, static_cast<UINT>(std::stoul(c.expected)));
        return;
    }
    // Four 'X' guard bytes follow the c.size bytes the call may use.
    std::vector<char> buffer(c.size + 4, 'X');
    DWORD got = c.call == Call::SectionNames
                    ? GetPrivateProfileSectionNamesA(buffer.data(), c.size, file.c_str())
                    : GetPrivateProfileStringA(c.app, c.key, c.fallback, buffer.data(), c.size, file.c_str());
    EXPECT_EQ(got, c.result);
    // Compares exactly c.expected.size() bytes, so NULs inside lists and after values are checked
    // too.
    EXPECT_EQ(std::string(buffer.data(), c.expected.size()), c.expected);
    // Only the first guard byte is checked; a write there means the call went past its size.
    EXPECT_EQ(buffer[c.size], 'X') << "wrote past the buffer";
}

// Each test instance is named after its row instead of an index.
INSTANTIATE_TEST_SUITE_P(Table, ProfileFunctions, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileFunctionsEdges, ZeroSizeWritesNothingAndBareNameIsNotTheCurrentFolder) {
    kr_test::TempFolder folder;
    folder.write("test.ini", kIni);
    std::string file = folder.win_ansi("test.ini");
    char buffer[4] = {'X', 'X', 'X', 'X'};
    // With size 0 both calls return 0 and leave the buffer untouched.
    EXPECT_EQ(GetPrivateProfileStringA("General", "Hash", "", buffer, 0, file.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileSectionNamesA(buffer, 0, file.c_str()), 0u);
    EXPECT_EQ(buffer[0], 'X');
    // Windows looks a bare file name up in its own folder, not the current one.
    char cwd[1024];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // Changes into the folder that holds test.ini to show that a bare name is still not found
    // there.
    ASSERT_EQ(::chdir(folder.root().c_str()), 0);
    // The default "d" is copied and 1 is returned, and the last error reports a missing file.
    EXPECT_EQ(GetPrivateProfileStringA("General", "Hash", "d", buffer, 4, "test.ini"), 1u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Switches back to the old folder before the next assertion so later tests do not run from the
    // temp folder.
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_STREQ(buffer, "d");
}

TEST(ProfileFunctionsEdges, CompareIgnoresCaseInTheAnsiCodePage) {
    EXPECT_EQ(lstrcmpiA("General", "gENERAL"), 0);
    EXPECT_EQ(lstrcmpiA("\xC9t\xE9", "\xE9T\xC9"), 0);  // accented letters of Windows-1252
    EXPECT_EQ(lstrcmpiA("\x8A", "\x9A"), 0);
    // Letters compare by their folded case, so "a" sorts before "B" even though 'B' is the smaller
    // byte.
    EXPECT_LT(lstrcmpiA("a", "B"), 0);
    EXPECT_GT(lstrcmpiA("b", "A"), 0);
    // When one string is a prefix of the other, the longer string sorts after it.
    EXPECT_GT(lstrcmpiA("ab", "A"), 0);
    // A null pointer sorts before any string, and two null pointers compare equal.
    EXPECT_LT(lstrcmpiA(nullptr, "a"), 0);
    EXPECT_EQ(lstrcmpiA(nullptr, nullptr), 0);
}

}  // namespace
