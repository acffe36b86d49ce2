// The demo's own lines about an author's folder, each checked against what the mods and the host
// really did with it: the libraries a mod loaded, Memvise's ini, the names the host gets, the
// generators NextVesk holds and the values it reads otherwise than given.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../support/temp_folder.h"
#include "demo_run.h"

namespace fs = std::filesystem;
using demo_test::run_demo;

namespace {

// The example folder as an author's own copy.
class DemoLines : public ::testing::Test {
protected:
    void SetUp() override { fs::copy(fs::path(KR_SOURCE_DIR) / "examples", folder(), fs::copy_options::recursive); }
    fs::path folder() const { return dir.host("mods"); }
    void write(const std::string& relative, const std::string& text) const { dir.write("mods/" + relative, text); }
    void append(const std::string& relative, const std::string& text) const {
        std::ofstream(folder() / relative, std::ios::app) << text;
    }
    kr_test::TempFolder dir;
};

TEST_F(DemoLines, AModListedInAnotherLetterCaseOrWithoutItsExtensionIsNotNamedAsLoadedByItself) {
    // vesk2 first, so that it loads NextVesk itself: that one is named, the listed libraries are not.
    write("modstack.txt", "VESK2\nmemvise\nNextVesk.dat\n");
    fs::remove(folder() / "Memvise.ini");
    auto run = run_demo({folder().string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(run.has("  NextVesk.dat was loaded by VESK2 while it started (")) << run.output;
    EXPECT_FALSE(run.has("vesk2.dll was loaded by")) << run.output;
    EXPECT_FALSE(run.has("Memvise.dll was loaded by")) << run.output;
    // The ini Memvise reads is not there at all: that is what the line says.
    EXPECT_TRUE(run.has("load .\\memvise\n  CheckVersion -> true\n  Initialize -> true\n  Memvise.ini is missing (Memvise "
                        "reads it beside Memvise.dll): Memvise writes no patch\n"))
        << run.output;

    // An ini without Hash is another matter.
    write("Memvise.ini", "[General]\n[Answer]\nEnabled = 1\n855000 = C3\n");
    run = run_demo({folder().string()});
    EXPECT_TRUE(run.has("  Memvise.ini's Hash is missing; the host digest is " KR417_HOST_DIGEST ": Memvise writes no patch\n"))
        << run.output;
    EXPECT_FALSE(run.has("Memvise.ini is missing")) << run.output;
}

// Memvise.ini read as the game's ini reader reads it: a UTF-8 byte-order mark stays part of line 1,
// so a section header there opens nothing, which the demo says once; UTF-16 LE with its mark is
// read. Each file writes the Answer patch at 855000 or not, and the Other one at 855010 when it has one.
TEST_F(DemoLines, MemviseIniIsReadAsTheGameReadsItsEncodingAndAMarkThatCostsASectionIsSaid) {
    const std::string mark = "\xEF\xBB\xBF", hash = "Hash = " KR417_HOST_DIGEST "\r\n";
    const std::string answer = "[Answer]\r\nEnabled = 1\r\n855000 = B8 2A 00 00 00 C3\r\n";
    const std::string other = "[Other]\r\nEnabled = 1\r\n855010 = 90 90\r\n";
    auto utf16le = [](const std::string& ascii) {
        std::string out = "\xFF\xFE";
        for (char c : ascii) out += std::string{c, '\0'};
        return out;
    };
    const std::string lead =
        "  Memvise.ini starts with a UTF-8 byte-order mark, which the game's ini reader keeps as part of line 1: ";
    struct Case {
        const char* name;
        std::string ini;
        std::string note;  // the line after Initialize's, empty for none about the mark
        bool answer_written;
        bool other_written;
    };
    const Case cases[] = {
        {"general_on_line_1_lost", mark + "[General]\r\n" + hash + answer,
         lead + "section [General] is not read, so Memvise writes nothing. Save it without the mark.", false, false},
        {"other_on_line_1_lost", mark + answer + "[General]\r\n" + hash + other,
         lead + "section [Answer] is not read, so Memvise writes none of its patches. Save it without the mark.", false,
         true},
        {"general_read_later_in_its_place", mark + "[General]\r\nHash = 0\r\n" + answer + "[general]\r\n" + hash,
         lead + "section [General] on line 1 is not read, and the later [General] is read in its place. Save it "
                "without the mark.",
         true, false},
        {"comment_on_line_1_harmless", mark + "; patches\r\n[General]\r\n" + hash + answer, "", true, false},
        {"blank_line_1_harmless", mark + "\r\n[General]\r\n" + hash + answer, "", true, false},
        {"utf16le_with_mark_read", utf16le("[General]\r\n" + hash + answer), "", true, false},
    };
    write("modstack.txt", "Memvise.dll\n");
    fs::remove(folder() / "config/init.lua");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("Memvise.ini", c.ini);
        auto run = run_demo({"--diff", folder().string()});
        ASSERT_EQ(run.exit_code, 0) << run.output;
        if (c.note.empty()) {
            EXPECT_FALSE(run.has("byte-order mark")) << run.output;
        } else {
            EXPECT_TRUE(run.has("  Initialize -> true\n" + c.note + "\n")) << run.output;
            EXPECT_EQ(run.output.find("byte-order mark"), run.output.rfind("byte-order mark")) << "said once" << run.output;
        }
        EXPECT_FALSE(run.has("Hash is missing")) << "the mark's line says it all" << run.output;
        EXPECT_EQ(run.has("  host 0x00855000: CC CC CC CC CC CC -> B8 2A 00 00 00 C3  (load Memvise.dll)\n"), c.answer_written)
            << run.output;
        EXPECT_EQ(run.has("  host 0x00855010: CC CC -> 90 90  (load Memvise.dll)\n"), c.other_written) << run.output;
    }
}

// The loader takes a comment only from a line that starts with '#': the rest of a line is the
// library's name, which the lines show whole, never as the library the demo supplies.
TEST_F(DemoLines, ACommentAfterALibrarysNameIsPartOfTheNameTheLoaderLooksFor) {
    write("modstack.txt", "NextVesk.dat\nvesk2.dll\nMemvise.dll  # byte patches\n");
    auto run = run_demo({folder().string()});
    EXPECT_EQ(run.exit_code, 1) << run.output;
    const std::string whole = "Memvise.dll  # byte patches";
    const std::string in_folder = "   [in your folder: \"" + (folder() / whole).string() + "\", which is not there]";
    EXPECT_TRUE(run.has("[load " + whole + "]\nload .\\" + whole + ": cannot load: ")) << run.output;
    EXPECT_TRUE(run.has(whole + in_folder + "\n  (the loader takes the whole line \"" + whole +
                        "\" of modstack.txt for the library's name: a comment takes a whole line, one that starts with #)\n"))
        << run.output;
    EXPECT_TRUE(run.last_line().ends_with("looked for " + run.game_folder().string().replace(0, 5, "Z:\\tmp\\") + "\\" +
                                          whole + in_folder))
        << run.last_line();
    EXPECT_FALSE(run.has("Memvise.dll, which is not there")) << run.output;
}

TEST_F(DemoLines, ACharacterNameAndItsGeneratorAreShownAsTheHostAndNextVeskHaveThem) {
    // Zoé's name is saved in UTF-8, which the game reads in Windows-1252; Nogen has a pattern file
    // and a generator that init.lua registers with a host character's id, which registers nothing.
    append("config/vesk2.lua", "add_character(30, \"Nogen\", 5)\nadd_character(31, \"Zo\xC3\xA9\", 4)\n");
    append("config/init.lua", "register_pattern_generator_with_id(\"Nogen\", 5, function(data) end)\n");
    fs::create_directories(folder() / "characters/Nogen");
    fs::copy_file(folder() / "characters/Mirel/Mirel.pat", folder() / "characters/Nogen/Nogen.pat");
    auto run = run_demo({folder().string()});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(run.has("  id 31 -> fighter 4, listed as \"Zo\xC3\x83\xC2\xA9\"\n  (config/vesk2.lua gives this name in UTF-8, "
                        "\"Zo\xC3\xA9\"; the game reads names in Windows-1252, as \"Zo\xC3\x83\xC2\xA9\": save the file "
                        "in Windows-1252, or write the name as \"Zo\\xE9\")\n"))
        << run.output;
    EXPECT_TRUE(run.has("[host opens Nogen's pattern file]\n")) << run.output;
    EXPECT_TRUE(run.has("  the host read 485 bytes through its own reader, first hit's damage 100\n  (no generator is "
                        "registered for \"Nogen\"; generators are registered for \"Mirel\" (id 22). "
                        "register_pattern_generator_with_id registers nothing when its id is below 22 or its name is a "
                        "host character's)\n"))
        << run.output;
}

// The example's character renamed Zoë, its scripts saved in Windows-1252 as the game reads them,
// and its folder named on disk either in Windows-1252 (as a Windows program writes it) or in
// UTF-8. The host's paths reach the author's files, which the lines name in the author's folder,
// and every name reaches the terminal as letters in UTF-8, never as a stray byte.
TEST_F(DemoLines, ACharacterFolderNamedInWindows1252IsFoundAndItsNameShownAsLetters) {
    const std::string ansi = "Zo\xEB", utf8 = "Zo\xC3\xAB";
    for (const std::string& on_disk : {ansi, utf8}) {
        SCOPED_TRACE(on_disk == ansi ? "folder named in Windows-1252" : "folder named in UTF-8");
        fs::remove_all(folder());
        fs::copy(fs::path(KR_SOURCE_DIR) / "examples", folder(), fs::copy_options::recursive);
        for (const char* script : {"config/vesk2.lua", "config/init.lua"}) {
            std::string text;
            std::getline(std::ifstream(folder() / script), text, '\0');
            for (size_t at; (at = text.find("\"Mirel\"")) != std::string::npos;) text.replace(at + 1, 5, ansi);
            write(script, text);
        }
        fs::rename(folder() / "characters/Mirel/Mirel.pat", folder() / "characters/Mirel" / (on_disk + ".pat"));
        fs::rename(folder() / "characters/Mirel", folder() / "characters" / on_disk);
        auto run = run_demo({folder().string()});
        ASSERT_EQ(run.exit_code, 0) << run.output;
        EXPECT_EQ(run.output.find(ansi), std::string::npos) << "a raw Windows-1252 byte on the terminal\n" << run.output;
        EXPECT_FALSE(run.has("path not found")) << run.output;
        EXPECT_FALSE(run.has("mirel.asm, which is not there")) << run.output;
        EXPECT_TRUE(run.has("\\characters\\" + utf8 + "\\mirel.asm   [in your folder: " + folder().string() + "/characters/" +
                            utf8 + "/mirel.asm]\n"))
            << run.output;
        EXPECT_TRUE(run.has("  id 22 -> fighter 3, listed as \"" + utf8 + "\"\n")) << run.output;
        EXPECT_TRUE(run.has("  side 1 (character 22): character code gives 150 (patched)\n")) << run.output;
        // One pattern-file step, the file served by the generator init.lua registers for the name.
        const std::string step = "[host opens " + utf8 + "'s pattern file]\n";
        EXPECT_EQ(run.output.find(step, run.output.find(step) + 1), std::string::npos) << run.output;
        EXPECT_TRUE(run.has(step + "  data/character/" + utf8 + "/" + utf8 + ".pat (characters/" + utf8 + "/" + utf8 +
                            ".pat): 485 bytes, first hit's damage 100\n  the host read 485 bytes through NextVesk's file "
                            "proxy, first hit's damage 120\n"))
            << run.output;
    }
}

TEST_F(DemoLines, ValuesNextVeskReadsOtherwiseAreListedWithWhy) {
    append("config/init.lua",
           "set_config_option(\"vorna_c_series_firing_interval\", \"fast\")\n"
           "set_config_option(\"global_max_health\", true)\n"
           "set_config_option(\"vorna_c_series_bullet_colors\", \"Random\")\n"
           "set_config_option(\"system_counter_hit_framestop\", 2.9)\n"
           "set_config_option(\"vorna_db_untech\", 1e10)\n");
    auto run = run_demo({folder().string()});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // A choice by its text.
    EXPECT_TRUE(run.has(" vorna_c_series_bullet_pattern=fan ")) << run.output;
    for (const char* line : {
             "  vorna_c_series_firing_interval: set to \"fast\", NextVesk uses 0 (a text where a number is read reads as 0)\n",
             "  global_max_health: set to true, NextVesk uses 1 (true reads as 1)\n",
             "  vorna_c_series_bullet_colors: set to \"Random\", NextVesk uses vesk_110 (not one of durn, qel, vesk_110, "
             "palette, random, so the default stays)\n",
             "  system_counter_hit_framestop: set to 2.9, NextVesk uses 2 (cut toward zero)\n",
             "  vorna_db_untech: set to 10000000000, NextVesk uses 9999 (past the 32-bit range it reads as -2147483648, "
             "then bounded, made a size or set by a rule)\n",
             "  vorna_6a_series_blockstop: set to 15, NextVesk uses 10 (bounded, made a size or set by a rule)\n"})
        EXPECT_TRUE(run.has(line)) << line << run.output;
    // The example's choice and flag are used as given.
    EXPECT_FALSE(run.has("  vorna_c_series_bullet_pattern: ")) << run.output;
    EXPECT_FALSE(run.has("  system_movement_enable_airjump: ")) << run.output;
}

// Without a mod to load, the lines say so instead of naming a mod that did not start, a settings
// step without NextVesk says why it shows nothing, and an image that no step touched is not said to
// have been restored by shut-down.
TEST_F(DemoLines, AFolderWithoutModsSaysNoModWasLoadedAndThatNoByteChanged) {
    const struct {
        const char* modstack;  // null: no modstack.txt
        const char* last;
    } cases[] = {
        {nullptr, "demo: no mod was loaded: the mod folder has no modstack.txt"},
        {"# nothing yet\n", "demo: no mod was loaded: modstack.txt lists no mod"},
    };
    for (const auto& c : cases) {
        if (c.modstack) write("modstack.txt", c.modstack);
        else fs::remove(folder() / "modstack.txt");
        auto run = run_demo({"--diff", folder().string()});
        EXPECT_EQ(run.exit_code, 1) << run.output;
        EXPECT_EQ(run.last_line(), c.last) << run.output;
        EXPECT_TRUE(run.has("[NextVesk settings]\n  NextVesk is not loaded: no option was read\n")) << run.output;
        EXPECT_TRUE(run.has("\nhost image at the end: equal to the pristine image (no step changed a host byte)\n"))
            << run.output;
    }
}

TEST(DemoFolderArgument, ARelativeFolderThatIsNotThereIsRefusedWithThePathItWasTakenAs) {
    auto run = run_demo({"no such mods"});
    EXPECT_EQ(run.exit_code, 2) << run.output;
    EXPECT_TRUE(run.has("demo: 'no such mods' (taken as " + (fs::current_path() / "no such mods").string() +
                        ") is not a folder\nusage: demo "))
        << run.output;
}

}  // namespace
