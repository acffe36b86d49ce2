// Files saved in an encoding the game reads otherwise: the demo shows the bytes as the game and the
// mods read them, says once what that changes, and prints no byte that acts on the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "example_folder.h"
#include "platform/linux/utf8_sequence.h"

namespace fs = std::filesystem;

namespace {

class DemoEncodings : public demo_test::ExampleFolder {
protected:
    std::string read(const std::string& relative) const {
        std::ifstream in(folder() / relative, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void append(const std::string& relative, const std::string& text) const { write(relative, read(relative) + text); }
};

// The text as a Windows editor saves it "Unicode": UTF-16 little-endian with its mark, CR LF.
std::string utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        if (c == '\n') out += std::string("\r\0", 2);
        out += c;
        out += '\0';
    }
    return out;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Every byte below 0x20 but a tab, DEL, the C1 controls (U+0080..U+009F in UTF-8), and any byte
// that is not UTF-8 (a raw 0x9B is a terminal's control sequence introducer).
void expect_no_control_bytes(const demo_test::DemoRun& run) {
    for (const std::string& line : run.lines) {
        for (size_t i = 0, n = 1; i < line.size(); i += n) {
            const auto c = static_cast<unsigned char>(line[i]);
            n = kr::winsim::utf8_sequence_length(line, i);
            const bool c1 = c == 0xC2 && n == 2 && static_cast<unsigned char>(line[i + 1]) <= 0x9F;
            if ((c < 0x20 && c != '\t') || c == 0x7F || c1 || n == 0) {
                ADD_FAILURE() << "control byte " << static_cast<int>(c) << " in: " << line;
                break;
            }
        }
    }
}

TEST_F(DemoEncodings, ANameTheScriptGivesInUtf8IsShownInVesk2sLinesAsTheGameReadsIt) {
    append("config/vesk2.lua", "add_character(31, \"Zo\xC3\xAB\", 4, nil, \"missing.lua\", \"missing.asm\")\n");
    auto run = this->run();
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::string game = "Zo\xC3\x83\xC2\xAB";  // the bytes C3 AB read in Windows-1252
    const std::string note = "  (config/vesk2.lua gives this name in UTF-8, \"Zo\xC3\xAB\"; the game reads names in "
                             "Windows-1252, as \"" + game + "\": save the file in Windows-1252, or write the name as "
                             "\"Zo\\xEB\")\n";
    // Said once, after the first line that names it; the characters step does not say it again.
    EXPECT_TRUE(run.has("[warning] lua path not found. Name: " + game + ", id: 31\n" + note +
                        "[warning] asm path not found. Name: " + game + ", id: 31\n"))
        << run.output;
    EXPECT_TRUE(run.has("  id 31 -> fighter 4, listed as \"" + game + "\"\n")) << run.output;
    EXPECT_EQ(count(run.output, note), 1u) << run.output;
    EXPECT_FALSE(run.has("Name: Zo\xC3\xAB,")) << run.output;
    // The script is UTF-8: its patch-file name is read as written.
    EXPECT_FALSE(run.has("is not saved in UTF-8")) << run.output;
}

TEST_F(DemoEncodings, AUtf16ModListIsNamedOnceAndItsBytesShownWithoutControlBytes) {
    write("modstack.txt", utf16le(read("modstack.txt")));
    auto run = this->run();
    // The loader reads the bytes as they stand: no line names a library it has.
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_EQ(count(run.output, "modstack.txt is UTF-16: save it as UTF-8 or Windows-1252"), 1u) << run.output;
    EXPECT_TRUE(run.has("  NextVesk is not loaded: no option was read\n")) << run.output;
    EXPECT_TRUE(run.has("[load \xC3\xBF\xC3\xBE#\\0 \\0T\\0h\\0e\\0 \\0m\\0o\\0d")) << run.output;
    EXPECT_TRUE(run.has("[load \\0N\\0e\\0x\\0t\\0V\\0e\\0s\\0k\\0.\\0d\\0a\\0t\\0\\r\\0]\n")) << run.output;
    // The verdict holds every name whole, not up to its first NUL.
    EXPECT_EQ(run.last_line().rfind("demo: not every listed mod started: \xC3\xBF\xC3\xBE#\\0 \\0T\\0h\\0e", 0), 0u)
        << run.last_line();
    // The loader's lines spell a name with the same bytes as the step and the verdict (the mark is
    // not U+FFFD there), and a name holding NULs names no file of the author's folder: no escape of
    // a NUL turns into a path there.
    EXPECT_TRUE(run.has("\nload .\\\xC3\xBF\xC3\xBE#\\0 \\0T\\0h\\0e")) << run.output;
    EXPECT_TRUE(run.has("looked for " + run.game_folder().string().replace(0, 5, "Z:\\tmp\\") +
                        "\\\xC3\xBF\xC3\xBE#\\0 \\0T\\0h\\0e"))
        << run.output;
    EXPECT_FALSE(run.has("\xEF\xBF\xBD")) << run.output;
    for (const std::string& line : run.lines)
        if (size_t at = line.find("[in your folder: "); at != std::string::npos)
            EXPECT_EQ(line.substr(at), "[in your folder: " + (folder() / "Quimbel.fragments").string() + ", which is not there]")
                << line;
    expect_no_control_bytes(run);
}

// A character's data archive is no text: the NULs of its small header words make no UTF-16.
TEST_F(DemoEncodings, AnArchiveIsNotCalledUtf16) {
    using namespace std::string_literals;
    write("characters/Mirel/Mirel.dat", "\x01\0\0\0\x0C\0\0\0\x03\0\0\0@\0\0\0\0\0\0\0archive"s);
    std::string script = read("config/vesk2.lua");
    const std::string call = "add_character(22, \"Mirel\", 3, nil,";
    ASSERT_NE(script.find(call), std::string::npos);
    write("config/vesk2.lua", script.replace(script.find(call), call.size(), "add_character(22, \"Mirel\", 3, \"Mirel.dat\","));
    auto run = this->run();
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(run.has("\\characters\\Mirel\\Mirel.dat   [in your folder: " + (folder() / "characters/Mirel/Mirel.dat").string() +
                        "]\n"))
        << run.output;
    EXPECT_FALSE(run.has("is UTF-16")) << run.output;
}

// The title is ANSI text, read in Windows-1252 as a name is: a text init.lua gives it in UTF-8
// is shown as the game shows it, with the name's note for what init.lua gave, once.
TEST_F(DemoEncodings, AWindowTitleIsShownAsTheGameShowsIt) {
    const std::string base = read("config/init.lua");
    const struct {
        const char* key;
        const char* text;
        const char* title;  // as the game shows it
        const char* note;   // empty: none
    } cases[] = {
        {"system_ui_window_title_append", " Zo\xC3\xAB", "kr417 [VESK2 v1.02a] Zo\xC3\x83\xC2\xAB",
         "  (config/init.lua gives the title's text in UTF-8, \" Zo\xC3\xAB\"; the game reads its title in Windows-1252, "
         "as \" Zo\xC3\x83\xC2\xAB\": save the file in Windows-1252, or write the text as \" Zo\\xEB\")\n"},
        {"system_ui_window_title", "Zo\xC3\xAB", "Zo\xC3\x83\xC2\xAB",
         "  (config/init.lua gives the title's text in UTF-8, \"Zo\xC3\xAB\"; the game reads its title in Windows-1252, "
         "as \"Zo\xC3\x83\xC2\xAB\": save the file in Windows-1252, or write the text as \"Zo\\xEB\")\n"},
        {"system_ui_window_title_append", " Zo\xEB", "kr417 [VESK2 v1.02a] Zo\xC3\xAB", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write("config/init.lua", base + "set_config_option(\"" + c.key + "\", \"" + c.text + "\")\n");
        auto run = this->run();
        ASSERT_EQ(run.exit_code, 0) << run.output;
        const std::string line = "  after 750 ms: 1 timer(s) fired, title: \"" + std::string(c.title) + "\"\n";
        EXPECT_TRUE(run.has(line + c.note + "[")) << run.output;
        EXPECT_EQ(count(run.output, "title's text in UTF-8"), *c.note ? 1u : 0u) << run.output;
    }
}

// The note for a name given in UTF-8 goes to a name that is UTF-8 through and through, and holds
// no control byte, in the name or in the escapes it suggests.
TEST_F(DemoEncodings, OnlyAUtf8NameGetsTheUtf8NoteAndItHoldsNoControlByte) {
    // The name mixing UTF-8 with other bytes comes first: the note, given once, is not its.
    append("config/vesk2.lua", "add_character(31, \"\xC3\xA9\x9B\x32\x4A\", 4, nil, \"missing.lua\")\n"
                               "add_character(32, \"Zo\xC3\xAB\x7F\", 4, nil, \"missing.lua\")\n");
    auto run = this->run();
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::string game = "Zo\xC3\x83\xC2\xAB\\x7F";
    EXPECT_TRUE(run.has("[warning] lua path not found. Name: \xC3\x83\xC2\xA9\xE2\x80\xBA" "2J, id: 31\n[warning]")) << run.output;
    EXPECT_TRUE(run.has("[warning] lua path not found. Name: " + game + ", id: 32\n  (config/vesk2.lua gives this name in "
                        "UTF-8, \"Zo\xC3\xAB\\x7F\"; the game reads names in Windows-1252, as \"" + game +
                        "\": save the file in Windows-1252, or write the name as \"Zo\\xEB\\x7F\")\n"))
        << run.output;
    EXPECT_EQ(count(run.output, "gives this name in UTF-8"), 1u) << run.output;
    expect_no_control_bytes(run);
}

TEST_F(DemoEncodings, AUtf16DeckFileIsNamedOnceAndVesk2ReadsItAsBefore) {
    write("characters/Mirel/decks.txt", utf16le(read("characters/Mirel/decks.txt")));
    auto run = this->run();
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(count(run.output, "  (characters/Mirel/decks.txt is UTF-16: save it as UTF-8 or Windows-1252)\n"), 1u)
        << run.output;
    // vesk2 still finds no card in it, as the game would, and says so line by line.
    EXPECT_GT(count(run.output, "is not a card id (0-65535) and is left out"), 4u) << run.output;
    EXPECT_TRUE(run.has("character 22 deck 0: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n")) << run.output;
    expect_no_control_bytes(run);
}

// A script saved in Windows-1252 gives a name as the game reads it, but a patch-file name with a
// letter beyond ASCII, which vesk2 reads as UTF-8, is then not found: the demo says why, once.
// Written as a Lua escape the name is found whatever the file's encoding.
TEST_F(DemoEncodings, AScriptInWindows1252SaysWhyANonAsciiPatchFileNameIsNotFound) {
    write("characters/Zo\xC3\xAB/zo\xC3\xAB.asm", read("characters/Mirel/mirel.asm"));
    const std::string hint = "  (config/vesk2.lua is not saved in UTF-8, and vesk2 reads patch-file and deck-file names as "
                             "UTF-8: one with a letter beyond ASCII is not found; write such a letter as a Lua escape, "
                             "\"\\u{EB}\" for \xC3\xAB)\n";
    const std::string base = read("config/vesk2.lua");
    write("config/vesk2.lua", base + "add_character(30, \"Zo\xEB\", 4, nil, nil, \"zo\xEB.asm\", \"zo\xEB.txt\")\n");
    auto run = this->run();
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(run.has("[warning] asm path not found. Name: Zo\xC3\xAB, id: 30\n" + hint +
                        "[warning] deck path not found. Name: Zo\xC3\xAB, id: 30\n"))
        << run.output;
    EXPECT_EQ(count(run.output, hint), 1u) << run.output;

    write("config/vesk2.lua", base + "add_character(30, \"Zo\xEB\", 4, nil, nil, \"zo\\u{EB}.asm\")\n");
    run = this->run();
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_FALSE(run.has("asm path not found")) << run.output;
    EXPECT_TRUE(run.has("\\characters\\Zo\xC3\xAB\\zo\xC3\xAB.asm   [in your folder: ")) << run.output;
    EXPECT_FALSE(run.has("is not saved in UTF-8")) << run.output;
}

}  // namespace
