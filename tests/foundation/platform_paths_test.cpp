// Path* functions, the current directory and the path mapping, with Windows semantics.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/file_access.h"
#include "platform/linux/test_control.h"
#include "platform/win.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

struct RemoveCase {
    const char* in;
    const char* out;
    BOOL changed;
};

TEST(PlatformPaths, PathRemoveFileSpec) {
    const RemoveCase cases[] = {
        {"C:\\game\\mods\\vesk2.dll", "C:\\game\\mods", TRUE},
        {"C:\\vesk2.dll", "C:\\", TRUE},
        {"C:\\", "C:\\", FALSE},
        {"\\vesk2.dll", "\\", TRUE},
        {"vesk2.dll", "", TRUE},
        {"", "", FALSE},
        {"mods\\x\\", "mods\\x", TRUE},
        // Only a backslash separates; a UNC server keeps its two leading backslashes.
        {"mods/x.dll", "", TRUE},
        {"\\\\server", "\\\\", TRUE},
        {"\\\\server\\share", "\\\\server", TRUE},
        {"\\", "\\", FALSE},
        {"C:", "C:", FALSE},
        {"C:x.dll", "C:", TRUE},
    };
    for (const auto& c : cases) {
        char buf[MAX_PATH];
        std::strcpy(buf, c.in);
        EXPECT_EQ(PathRemoveFileSpecA(buf), c.changed) << c.in;
        EXPECT_STREQ(buf, c.out) << c.in;
        wchar_t wbuf[MAX_PATH];
        std::wstring w = kr::platform::ansi_to_wide(c.in);
        std::wcscpy(wbuf, w.c_str());
        EXPECT_EQ(PathRemoveFileSpecW(wbuf), c.changed) << c.in;
        EXPECT_EQ(kr::platform::wide_to_ansi(wbuf), c.out) << c.in;
    }
}

struct AppendCase {
    const char* base;
    const char* more;
    const char* out;
};

TEST(PlatformPaths, PathAppendJoinsAndCanonicalizes) {
    const AppendCase cases[] = {
        {"C:\\game", "Memvise.ini", "C:\\game\\Memvise.ini"},
        {"C:\\game\\", "Memvise.ini", "C:\\game\\Memvise.ini"},
        {"C:\\game", "\\config\\init.lua", "C:\\game\\config\\init.lua"},
        {"C:\\game\\mods", "..\\data\\x.dat", "C:\\game\\data\\x.dat"},
        {"C:\\game", ".\\x", "C:\\game\\x"},
        {"", "x.ini", "x.ini"},
        {"C:\\game", "", "C:\\game"},
        // A full path in place of a relative one replaces the base, as does a UNC name.
        {"C:\\game", "D:\\x\\y.ini", "D:\\x\\y.ini"},
        {"C:\\game", "\\\\server\\x.ini", "\\\\server\\x.ini"},
    };
    for (const auto& c : cases) {
        char buf[MAX_PATH];
        std::strcpy(buf, c.base);
        EXPECT_TRUE(PathAppendA(buf, c.more)) << c.base << " + " << c.more;
        EXPECT_STREQ(buf, c.out) << c.base << " + " << c.more;
    }
    char buf[MAX_PATH];
    std::strcpy(buf, "C:\\game");
    std::string long_name(MAX_PATH, 'a');
    EXPECT_FALSE(PathAppendA(buf, long_name.c_str()));
    EXPECT_STREQ(buf, "C:\\game");
}

TEST(PlatformPaths, PathIsRelative) {
    const std::pair<const char*, BOOL> cases[] = {
        {".\\config\\vesk2.lua", TRUE}, {"config", TRUE}, {"C:\\x", FALSE}, {"c:x", FALSE}, {"\\x", FALSE}, {"", TRUE},
        // Only a backslash is a root; any character before a colon counts as a drive.
        {"/usr/x", TRUE}, {"1:x", FALSE}};
    for (const auto& [path, relative] : cases) EXPECT_EQ(PathIsRelativeA(path), relative) << path;
}

class PlatformFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.write("Config/Init.lua", "x = 1\n");
        saved_ = fs::current_path();
    }
    void TearDown() override { fs::current_path(saved_); }
    kr_test::TempFolder folder_;
    const fs::path& dir_ = folder_.root();
    fs::path saved_;
};

TEST_F(PlatformFiles, WindowsPathsReachFilesIgnoringCase) {
    std::wstring win = kr::winsim::windows_path(dir_.string());
    EXPECT_EQ(win.substr(0, 3), L"Z:\\");
    EXPECT_TRUE(PathFileExistsW((win + L"\\config\\init.lua").c_str()));
    EXPECT_TRUE(PathFileExistsW((win + L"\\CONFIG").c_str()));
    EXPECT_FALSE(PathFileExistsW((win + L"\\config\\missing.lua").c_str()));
    auto text = kr::platform::read_file(win + L"\\config\\init.lua");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "x = 1\n");
    EXPECT_TRUE(kr::platform::is_regular_file(win + L"\\config\\init.lua"));
    EXPECT_FALSE(kr::platform::is_regular_file(win + L"\\config"));
}

TEST_F(PlatformFiles, CurrentDirectoryIsAWindowsPathAndRelativePathsFollowIt) {
    std::wstring win = kr::winsim::windows_path(dir_.string());
    ASSERT_TRUE(SetCurrentDirectoryW(win.c_str()));
    wchar_t buf[MAX_PATH];
    DWORD n = GetCurrentDirectoryW(MAX_PATH, buf);
    EXPECT_EQ(std::wstring(buf, n), kr::winsim::windows_path(fs::canonical(dir_).string()));
    EXPECT_TRUE(PathFileExistsA(".\\config\\init.lua"));
    // Too small a buffer: the size needed, terminator included.
    char small[4];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), n + 1);
    EXPECT_FALSE(SetCurrentDirectoryA("Z:\\no\\such\\folder"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(PlatformCodePage, AnsiIsWindows1252) {
    EXPECT_EQ(kr::platform::ansi_to_wide("\x80\xE9"), L"\u20AC\u00E9");
    EXPECT_EQ(kr::platform::wide_to_ansi(L"\u20AC\u00E9\u0416"), "\x80\xE9?");
    EXPECT_EQ(kr::platform::utf8_to_wide("\xD0\x96\xE2\x82\xAC"), L"\u0416\u20AC");
    EXPECT_EQ(kr::platform::wide_to_utf8(L"\u0416\u20AC"), "\xD0\x96\xE2\x82\xAC");
    BOOL used_default = FALSE;
    char out[8];
    int n = WideCharToMultiByte(CP_ACP, 0, L"a\u0416", 2, out, sizeof out, nullptr, &used_default);
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(used_default);
}

// Only well-formed UTF-8 is read as UTF-8: an overlong form, a surrogate or a code point past
// U+10FFFF is no character. Windows' decoder gives U+FFFD for each of its bytes, and a name on disk
// with such bytes reads as Windows-1252, never as the character the bytes would spell if decoded
// regardless ("\xC0\xAF" and "\xE0\x80\xAF" as '/', "\xE0\x80\x80" as NUL).
TEST(PlatformCodePage, OnlyWellFormedUtf8IsReadAsUtf8) {
    const struct {
        const char* bytes;
        const char* readable;  // UTF-8
        const wchar_t* wide;   // what MultiByteToWideChar(CP_UTF8) gives
    } cases[] = {
        {"a\xC0\xAF" "b", "a\u00C0\u00AF" "b", L"a\uFFFD\uFFFD" "b"},
        {"a\xE0\x80\xAF" "b", "a\u00E0\u20AC\u00AF" "b", L"a\uFFFD\uFFFD\uFFFD" "b"},
        {"a\xE0\x80\x80" "b", "a\u00E0\u20AC\u20AC" "b", L"a\uFFFD\uFFFD\uFFFD" "b"},
        {"a\xED\xA0\x80" "b", "a\u00ED\u00A0\u20AC" "b", L"a\uFFFD\uFFFD\uFFFD" "b"},
        {"a\xF4\x90\x80\x80" "b", "a\u00F4\u0090\u20AC\u20AC" "b", L"a\uFFFD\uFFFD\uFFFD\uFFFD" "b"},
        {"a\xF0\x8F\xBF\xBF" "b", "a\u00F0\u008F\u00BF\u00BF" "b", L"a\uFFFD\uFFFD\uFFFD\uFFFD" "b"},
        {"a\xF5\x80\x80\x80" "b", "a\u00F5\u20AC\u20AC\u20AC" "b", L"a\uFFFD\uFFFD\uFFFD\uFFFD" "b"},
        // The well-formed forms next to each of those edges stay characters.
        {"\xC2\x80\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80", "\u0080\u0800\uD7FF\uE000", L"\u0080\u0800\uD7FF\uE000"},
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "\U00010000\U0010FFFF", L"\U00010000\U0010FFFF"},
        // A sequence cut short.
        {"\xC3", "\u00C3", L"\uFFFD"},
        {"\xE2\x82" "A", "\u00E2\u201A" "A", L"\uFFFD\uFFFD" "A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kr::winsim::readable_text(c.bytes), c.readable) << c.bytes;
        EXPECT_EQ(kr::platform::utf8_to_wide(c.bytes), c.wide) << c.bytes;
        wchar_t out[16] = {};
        int n = MultiByteToWideChar(CP_UTF8, 0, c.bytes, -1, out, 16);
        EXPECT_EQ(std::wstring(out, n > 0 ? n - 1 : 0), c.wide) << c.bytes;
        // Asked to fail on a malformed sequence, it does.
        const bool malformed = std::wstring(c.wide).find(L'\uFFFD') != std::wstring::npos;
        SetLastError(0);
        n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes, -1, out, 16);
        EXPECT_EQ(n == 0, malformed) << c.bytes;
        EXPECT_EQ(GetLastError(), malformed ? static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION) : 0u) << c.bytes;
    }
}

// A file whose name holds an overlong form is the file its Windows-1252 reading names, not the
// file a/b that decoding the overlong '/' would reach.
TEST_F(PlatformFiles, ANameWithMalformedUtf8IsFoundByItsWindows1252Reading) {
    folder_.write("a/b", "decoy");
    for (const std::string name : {"a\xE0\x80\xAF" "b", "a\xC0\xAF" "b", "n\xE0\x80\x80" "ul"}) {
        folder_.write(name, "mine");
        const std::wstring asked = kr::winsim::windows_path(dir_.string()) + L"\\" +
                                   kr::platform::utf8_to_wide(kr::winsim::readable_text(name));
        EXPECT_EQ(kr::winsim::host_path(asked), (dir_ / name).string()) << name;
        auto text = kr::platform::read_file(asked);
        EXPECT_EQ(text.value_or("(none)"), "mine") << name;
    }
}

// UTF-8 has no default character and takes no flag but the one for invalid characters: Windows
// refuses a call that asks otherwise, so a caller that does must fail here too.
TEST(PlatformCodePage, Utf8RefusesDefaultCharacterArgumentsAndOtherFlags) {
    constexpr DWORD kNoBestFit = 0x400;  // WC_NO_BEST_FIT_CHARS
    char out[8];
    BOOL used_default = FALSE;
    struct Case {
        DWORD flags;
        LPCSTR default_char;
        LPBOOL used;
        DWORD error;  // 0: the call converts
    };
    const Case cases[] = {
        {0, nullptr, &used_default, ERROR_INVALID_PARAMETER},
        {0, "?", nullptr, ERROR_INVALID_PARAMETER},
        {kNoBestFit, nullptr, nullptr, ERROR_INVALID_FLAGS},
        {0, nullptr, nullptr, 0},
        {WC_ERR_INVALID_CHARS, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        int n = WideCharToMultiByte(CP_UTF8, c.flags, L"a\u0416", 2, out, sizeof out, c.default_char, c.used);
        EXPECT_EQ(n, c.error ? 0 : 3) << "flags " << c.flags;
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error) << "flags " << c.flags;
        }
    }
    // The ANSI code page takes both.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, kNoBestFit, L"a", 1, out, sizeof out, "?", &used_default), 1);
}

}  // namespace
