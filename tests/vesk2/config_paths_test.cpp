// The path rule of the configuration and the script functions that set paths and the language.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_access.h"
#include "vesk2/config/path_text.h"
#include "vesk2_test_support.h"

namespace {

struct PathCase {
    const wchar_t* mod_folder;
    const char* text;
    const wchar_t* want;
};

class ModRelativePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ModRelativePath, KeepsAbsolutePathsAndJoinsTheRestToTheModFolder) {
    vesk2_test::reset_vesk2_globals();
    vesk2::mod_folder = GetParam().mod_folder;
    // Both sides are compared as UTF-8 so a mismatch prints readable text.
    EXPECT_EQ(kr::platform::wide_to_utf8(vesk2::resolve_mod_relative_path(std::string_view(GetParam().text))),
              kr::platform::wide_to_utf8(GetParam().want))
        << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ModRelativePath,
    ::testing::Values(PathCase{L"C:\\game\\mods", "D:\\x\\y.lua", L"D:\\x\\y.lua"},
                      PathCase{L"C:\\game\\mods", "d:/x", L"d:/x"},
                      PathCase{L"C:\\game\\mods", "\\\\server\\share\\a", L"\\\\server\\share\\a"},
                      PathCase{L"C:\\game\\mods", "//server/a", L"//server/a"},
                      PathCase{L"C:\\game\\mods", "\\\\?\\C:\\a", L"\\\\?\\C:\\a"},
                      PathCase{L"C:\\game\\mods", "\\\\.\\pipe\\a", L"\\\\.\\pipe\\a"},
                      PathCase{L"C:\\game\\mods", "\\??\\C:\\a", L"\\??\\C:\\a"},
                      PathCase{L"C:\\game\\mods", "/?\?/C:/a", L"/?\?/C:/a"},
                      PathCase{L"C:\\game\\mods", "\\?a\\b", L"C:\\?a\\b"},
                      PathCase{L"C:\\game\\mods", ".\\characters", L"C:\\game\\mods\\.\\characters"},
                      PathCase{L"C:\\game\\mods", "chars", L"C:\\game\\mods\\chars"},
                      PathCase{L"C:\\game\\mods", "..\\x", L"C:\\game\\mods\\..\\x"},
                      PathCase{L"C:\\game\\mods", "", L"C:\\game\\mods\\"},
                      PathCase{L"C:\\game\\mods\\", "x", L"C:\\game\\mods\\x"},
                      PathCase{L"C:\\game\\mods", "\\foo.dat", L"C:\\foo.dat"},
                      PathCase{L"C:\\game\\mods", "/foo", L"C:/foo"},
                      PathCase{L"C:\\game\\mods", "C:rel", L"C:\\game\\mods\\rel"},
                      PathCase{L"C:\\game\\mods", "c:rel", L"C:\\game\\mods\\rel"},
                      PathCase{L"C:\\game\\mods", "D:rel", L"D:rel"},
                      PathCase{L"C:\\game\\mods", "C:", L"C:\\game\\mods\\"},
                      PathCase{L"\\\\srv\\share\\mods", "\\x", L"\\\\srv\\x"},
                      PathCase{L"C:\\game\\mods", "caf\xe9", L"C:\\game\\mods\\caf\u00e9"}));

class PathFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        vesk2_test::reset_vesk2_globals();
        vesk2::mod_folder = dir.win();
    }
    vesk2_test::TempFolder dir;
};

TEST_F(PathFunctions, CharactersDirIsResolvedButNotTested) {
    // The folder does not exist, yet it is stored resolved; existence is never checked for this
    // setting.
    vesk2::set_characters_dir("missing");
    EXPECT_EQ(vesk2::characters_dir, dir.win() + L"\\missing");
    vesk2::set_characters_dir("E:\\chars");
    EXPECT_EQ(vesk2::characters_dir, L"E:\\chars");
}

TEST_F(PathFunctions, NextVeskPathFallsBackToTheModFolder) {
    dir.write("other/NV.dat", "x");
    // A found file is stored as the mod folder joined with the text as written.
    EXPECT_TRUE(vesk2::set_nextvesk_path("other\\NV.dat"));
    EXPECT_EQ(vesk2::nextvesk_path, dir.win() + L"\\other\\NV.dat");

    // A missing file answers false and leaves NextVesk.dat in the mod folder as the stored path.
    EXPECT_FALSE(vesk2::set_nextvesk_path("missing.dat"));
    EXPECT_EQ(vesk2::nextvesk_path, dir.win() + L"\\NextVesk.dat") << "the fallback stays";

    dir.write("NextVesk.dat", "x");
    // Once NextVesk.dat exists the same missing name answers true, because the fallback is now
    // found.
    EXPECT_TRUE(vesk2::set_nextvesk_path("missing.dat"));
    dir.mkdir("folder.dat");
    std::filesystem::remove(dir.host("NextVesk.dat"));
    // With the fallback removed again, a directory named like a dat file is refused.
    EXPECT_FALSE(vesk2::set_nextvesk_path("folder.dat")) << "a directory is not a file";
}

TEST_F(PathFunctions, AppendDatAddsExistingFilesOnlyAndKeepsDuplicates) {
    dir.write("a.dat", "x");
    dir.mkdir("d.dat");
    // Each found file is appended, the same one twice; a directory, a missing folder and a name
    // holding '|' answer false without throwing.
    EXPECT_TRUE(vesk2::append_dat("a.dat"));
    EXPECT_TRUE(vesk2::append_dat("a.dat"));
    EXPECT_FALSE(vesk2::append_dat("d.dat"));
    EXPECT_FALSE(vesk2::append_dat("missing\\b.dat"));
    EXPECT_FALSE(vesk2::append_dat("bad|name.dat"));
    std::string narrow = kr::platform::wide_to_ansi(dir.win() + L"\\a.dat");
    // Stored entries are ANSI text, so the expected value narrows the same resolved path.
    EXPECT_EQ(vesk2::extra_archives, (std::vector<std::string>{narrow, narrow}));
}

TEST_F(PathFunctions, AFileWithoutANarrowNameIsAnErrorAndNotStored) {
    // A file whose full path cannot be narrowed raises runtime_error rather than answering false,
    // and nothing is appended.
    std::string folder = "\xE3\x83\xA2\xE3\x83\x83\xE3\x83\x89";  // three characters no ANSI page has
    dir.write(folder + "/a.dat", "x");
    vesk2::mod_folder = dir.win(folder);
    EXPECT_THROW(vesk2::append_dat("a.dat"), std::runtime_error);
    EXPECT_TRUE(vesk2::extra_archives.empty());
}

TEST_F(PathFunctions, FileSystemErrorsOtherThanNotFoundAreRaised) {
    // A link that points to itself makes the lookup fail with an error other than not-found, which
    // is raised.
    std::filesystem::create_symlink("loop", dir.host("loop"));
    EXPECT_THROW(vesk2::append_dat("loop\\x.dat"), std::runtime_error);
    EXPECT_TRUE(vesk2::extra_archives.empty());
}

TEST_F(PathFunctions, ALinkIsNotARegularFile) {
    dir.write("real.dat", "x");
    // A link to an existing regular file is still refused: only the path itself is checked, not
    // what it points to.
    std::filesystem::create_symlink(dir.host("real.dat"), dir.host("link.dat"));
    EXPECT_FALSE(vesk2::append_dat("link.dat"));
}

TEST(SetLanguage, EnglishInAnyCaseIsEmptyAndOtherCodesAreKept) {
    // Only "en", in any letter case, is cleared to empty; "En " with its space and "eng" are kept
    // as given, and so is the empty code.
    for (const char* en : {"en", "EN", "eN"}) {
        vesk2::language = "x";
        vesk2::set_language(en);
        EXPECT_EQ(vesk2::language, "") << en;
    }
    for (const char* other : {"jp", "En ", "eng", ""}) {
        vesk2::set_language(other);
        EXPECT_EQ(vesk2::language, other);
    }
}

}  // namespace
