// The demo as a mod author runs it: a process on a mod folder of their own, judged by what it
// prints, its exit code and the scratch folder it leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "../support/temp_folder.h"
#include "demo_run.h"

namespace fs = std::filesystem;
using demo_test::run_demo;

namespace {

class DemoProcess : public ::testing::Test {
protected:
    // The example folder under a name with spaces, as an author's own folder might be.
    void SetUp() override {
        fs::copy(fs::path(KR_SOURCE_DIR) / "examples", folder(), fs::copy_options::recursive);
    }
    fs::path folder() const { return dir.host("my mods"); }
    void write(const std::string& relative, const std::string& text) const { dir.write("my mods/" + relative, text); }
    void append(const std::string& relative, const std::string& text) const {
        std::ofstream(folder() / relative, std::ios::app) << text;
    }
    static void expect_no_game_folder_left(const demo_test::DemoRun& run) {
        ASSERT_FALSE(run.game_folder().empty()) << run.output;
        EXPECT_FALSE(fs::exists(run.game_folder())) << run.game_folder();
    }
    kr_test::TempFolder dir;
};

TEST_F(DemoProcess, AByteOrderMarkedModStackInAFolderWithSpacesStartsEveryMod) {
    write("modstack.txt", "\xEF\xBB\xBFNextVesk.dat\r\n# a comment\r\nvesk2.dll\r\n  Memvise.dll  \r\n");
    auto run = run_demo({folder().string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(run.has("load .\\NextVesk.dat\n  CheckVersion -> true\n  Initialize -> true")) << run.output;
    EXPECT_EQ(run.last_line(), "demo: every listed mod loaded and started (NextVesk.dat, vesk2.dll, Memvise.dll)");
    expect_no_game_folder_left(run);
}

TEST_F(DemoProcess, AScriptSyntaxErrorShowsItsBoxAndEndsTheProcess) {
    write("config/init.lua", "set_config_option(\"system_ui_window_title\", \"x\")\nlocal x = = 3\n");
    auto run = run_demo({folder().string()});
    EXPECT_EQ(run.exit_code, 3) << run.output;
    // The box names the script and line, in the game folder and in the author's own folder.
    std::string box;
    for (const auto& line : run.lines)
        if (line.find("  message box [Error]") == 0) box = line;
    EXPECT_NE(box.find("init.lua:2:"), std::string::npos) << run.output;
    EXPECT_NE(box.find("[in your folder: " + (folder() / "config/init.lua").string() + ":2]"), std::string::npos) << box;
    EXPECT_NE(run.last_line().find("demo: NextVesk.dat ended the process with exit code -1 during step 'load NextVesk.dat'"),
              std::string::npos)
        << run.last_line();
    EXPECT_NE(run.last_line().find("init.lua:2:"), std::string::npos) << "the last line repeats the box";
    expect_no_game_folder_left(run);
}

struct CrashCase {
    const char* name;
    const char* file;   // appended to, or written when the modstack changes too
    const char* text;
    const char* modstack;  // null: unchanged
    const char* step;
    const char* where;
    const char* library = nullptr;  // a built library copied into the folder first
};

class DemoCrash : public DemoProcess, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(DemoCrash, NamesTheRunningStepAndWhereTheFaultWas) {
    const CrashCase& c = GetParam();
    if (c.library) fs::copy_file(c.library, folder() / fs::path(c.library).filename());
    if (c.modstack) {
        write("modstack.txt", c.modstack);
        write(c.file, c.text);
    } else {
        append(c.file, c.text);
    }
    auto run = run_demo({folder().string()});
    EXPECT_EQ(run.exit_code, 4) << run.output;
    EXPECT_EQ(run.last_line().rfind(std::string("demo: crashed during step '") + c.step + "': Segmentation fault", 0), 0u)
        << run.last_line();
    EXPECT_NE(run.last_line().find(c.where), std::string::npos) << run.last_line();
    EXPECT_NE(run.last_line().find("touching 0x00000010"), std::string::npos) << run.last_line();
    expect_no_game_folder_left(run);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DemoCrash,
    // NextVesk's script readers refuse unreadable memory, so the fault in a mod's own code comes
    // from a mod built to fault.
    ::testing::Values(CrashCase{"InAModsOwnCode", "config/init.lua", "", "Faulty.dll\n", "load Faulty.dll",
                                "in Faulty.dll", KR_FAULTY_MOD},
                      CrashCase{"InHostCodeAModWrote", "Memvise.ini",
                                "[General]\nHash = " KR417_HOST_DIGEST "\n[Load]\nEnabled = 1\n7FB846 = A1 10 00 00 00\n",
                                "Memvise.dll\n", "host start-up block", "at 0x007FB846 in host code"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DemoProcess, DiffPrintsEachChangedRangeOnceUnderTheStepThatChangedIt) {
    auto run = run_demo({"--diff", folder().string()});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    std::string step;
    std::map<std::string, std::string> step_of;  // address -> the first step that changed it
    std::map<uint32_t, std::string> now;         // address -> its byte after the last change printed
    size_t end_line = 0;
    for (size_t i = 0; i < run.lines.size() && end_line == 0; ++i) {
        const std::string& line = run.lines[i];
        if (line.rfind("host image at the end:", 0) == 0) end_line = i;
        // A step's own line is "[name]"; a mod's line may start with a bracket too ("[parse file] ...").
        if (line.size() > 2 && line[0] == '[' && line.back() == ']' && line.find('[', 1) == std::string::npos)
            step = line.substr(1, line.size() - 2);
        if (line.rfind("  host 0x", 0) != 0) continue;
        // "  host 0x00467A81: 5B 57 FA FF -> 4B EF BD F6  (load NextVesk.dat)"
        std::string address = line.substr(7, 10);
        size_t arrow = line.find(" -> "), tag = line.rfind("  (");
        ASSERT_TRUE(arrow != std::string::npos && tag != std::string::npos) << line;
        std::string before = line.substr(19, arrow - 19), after = line.substr(arrow + 4, tag - arrow - 4);
        EXPECT_EQ(line.substr(tag), "  (" + step + ")") << "tagged with its own step: " << line;
        EXPECT_NE(before, after) << line;
        // A byte shows up again only when a later step changed it again (a second match's patch,
        // a restore at shut-down), starting from what the earlier step left.
        uint32_t first = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
        for (size_t b = 0; b * 3 < before.size(); ++b) {
            auto known = now.find(first + b);
            if (known != now.end()) {
                EXPECT_EQ(before.substr(b * 3, 2), known->second) << "printed again unchanged under " << step;
            }
            now[first + b] = after.substr(b * 3, 2);
        }
        step_of.emplace(address, step);
    }
    // The open call's displacement: bytes that happen to equal the host's are not printed, so its
    // range starts at whichever of the four first differs (it follows where NextVesk was loaded).
    std::string displacement_step;
    for (const auto& [address, first_step] : step_of) {
        unsigned long at = std::stoul(address, nullptr, 16);
        if (at >= 0x467A81 && at < 0x467A85) displacement_step = first_step;
    }
    EXPECT_EQ(displacement_step, "load NextVesk.dat");
    EXPECT_EQ(step_of["0x007FB6D2"], "load vesk2.dll");
    EXPECT_EQ(step_of["0x00855000"], "load Memvise.dll");
    ASSERT_NE(end_line, 0u) << run.output;
    // What stays after shut-down, each range with the step that wrote it; Memvise's patch stays
    // for the life of the process.
    EXPECT_EQ(run.lines[end_line].rfind("host image at the end: not equal to the pristine image;", 0), 0u) << run.lines[end_line];
    EXPECT_TRUE(run.has("\n  host 0x00855000: CC CC CC CC CC CC -> B8 2A 00 00 00 C3  (written by load Memvise.dll)\n"))
        << run.output;
    // Quimbel takes back its site patches when it is released, and the counters the simulated host
    // methods keep inside the image are no host bytes: nothing of that step stays.
    EXPECT_FALSE(run.has("(written by character framework)")) << run.output;
}

TEST_F(DemoProcess, OnlyTheListedLibrariesAreInstalledAndWhatTheyMissIsSaid) {
    // Memvise alone, named in other letter cases, without NextVesk's script: nothing of NextVesk
    // or vesk2 is in the game folder to end the process or to bind.
    write("modstack.txt", "memvise.DLL\n");
    fs::remove(folder() / "config/init.lua");
    write("Memvise.ini", "[General]\nHash = 00112233445566778899aabbccddeeff\n[P]\nEnabled = 1\n855000 = C3\n");
    auto run = run_demo({"--diff", folder().string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(run.has("load .\\memvise.DLL\n  CheckVersion -> true\n  Initialize -> true\n  Memvise.ini's Hash "
                        "(00112233445566778899aabbccddeeff) differs from the host digest " KR417_HOST_DIGEST
                        ": Memvise writes no patch\n"))
        << run.output;
    EXPECT_FALSE(run.has("NextVesk.dat")) << run.output;
    EXPECT_FALSE(run.has("vesk2.dll")) << run.output;
    EXPECT_TRUE(run.has("  no added character: vesk2 is not loaded\n")) << run.output;
    EXPECT_FALSE(run.has("[match ")) << "no added character, no match" << run.output;
    EXPECT_FALSE(run.has("host 0x00855000")) << "nothing written" << run.output;
    EXPECT_EQ(run.last_line(), "demo: every listed mod loaded and started (memvise.DLL)");

    // vesk2 alone: no NextVesk to bind (and none to end the process over a missing init.lua), so
    // its start-up stops early and says so, and no character reaches the host.
    write("modstack.txt", "vesk2.dll\n");
    run = run_demo({folder().string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(run.has("[error] NextVesk is not found\n")) << run.output;
    EXPECT_TRUE(run.has("\n  no added character: vesk2 found no NextVesk, so its start-up stopped before it added its characters "
                        "to the host: added characters need NextVesk (list NextVesk.dat in modstack.txt); vesk2's own line "
                        "is under its load step\n"))
        << run.output;
    EXPECT_FALSE(run.has("ended the process")) << run.output;
}

TEST_F(DemoProcess, TheAuthorsOwnCharacterDrivesTheCharacterPatternDeckAndMatchSteps) {
    // Tovi (id 30, on fighter 5) replaces the example's character; her folder and files are named
    // in other letter cases than the script names them, as Windows finds them.
    std::string script;
    {
        std::ifstream in(folder() / "config/vesk2.lua");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("add_character(", 0) != 0 && line.rfind("set_changelog(", 0) != 0) script += line + "\n";
    }
    write("config/vesk2.lua", script + "add_character(30, \"Tovi\", 5, \"tovi.dat\", \"gen.lua\", nil, \"Decks.TXT\")\n");
    fs::create_directories(folder() / "characters/tovi");
    fs::copy_file(folder() / "characters/Mirel/Mirel.pat", folder() / "characters/tovi/TOVI.pat");
    fs::remove_all(folder() / "characters/Mirel");
    write("characters/tovi/tovi.dat", "x");
    write("characters/tovi/decks.txt", "1,2,3\n");
    write("characters/tovi/gen.lua",
          "return function(data)\n  local move = data:get_sequence(1, 0)\n  local frame = move:get_frame(0)\n"
          "  frame.damage = 77\n  move:set_frame(0, frame)\nend\n");
    append("config/init.lua", "set_config_option(\"vorna_dash_sped\", 3)\n");
    auto run = run_demo({folder().string()});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // The deck error, then where it comes from, in the game folder and in the author's folder.
    EXPECT_TRUE(run.has("[deck error] there must be 20 cards in the deck. char_id: 30 deck_id: 0\n  in ")) << run.output;
    EXPECT_TRUE(run.has("Decks.TXT line 1   [in your folder: " + (folder() / "characters/tovi/decks.txt").string() + "]\n"))
        << run.output;
    // The options an author should hear about.
    EXPECT_TRUE(run.has("  init.lua sets \"vorna_dash_sped\", which NextVesk does not read (a misspelt key?)\n")) << run.output;
    EXPECT_TRUE(run.has("  vorna_6a_series_blockstop: set to 15, NextVesk uses 10 ")) << run.output;
    // The character as the host sees it, its archive, then its own generator editing its file.
    EXPECT_TRUE(run.has("  archive added by vesk2: Z:\\")) << run.output;
    EXPECT_TRUE(run.has("tovi.dat   [in your folder: " + (folder() / "characters/tovi/tovi.dat").string() + "]\n")) << run.output;
    EXPECT_TRUE(run.has("  id 30 -> fighter 5, listed as \"Tovi\"\n")) << run.output;
    EXPECT_TRUE(run.has("[host opens Tovi's pattern file]\n  data/character/Tovi/Tovi.pat (characters/tovi/TOVI.pat): 485 "
                        "bytes, first hit's damage 100\n  the host read 485 bytes through NextVesk's file proxy, first "
                        "hit's damage 77\n"))
        << run.output;
    // Its decks and two matches use its id: against its base and against another host character.
    EXPECT_TRUE(run.has("[decks in the host]\n  character 30 deck 0: ")) << run.output;
    EXPECT_TRUE(run.has("[match 30 vs 5]\n")) << run.output;
    EXPECT_TRUE(run.has("[match 30 vs 0]\n")) << run.output;
    EXPECT_FALSE(run.has("[match 22 ")) << run.output;
    expect_no_game_folder_left(run);
}

TEST_F(DemoProcess, AModTheLoaderCannotFindIsNamedWithTheFileItLookedFor) {
    write("modstack.txt", "NextVesk.dll\n");
    auto run = run_demo({folder().string()});
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_EQ(run.last_line().rfind("demo: not every listed mod started: NextVesk.dll: cannot load: the specified module "
                                    "could not be found (126); looked for Z:\\tmp\\kr417-game-",
                                    0),
              0u)
        << run.last_line();
    EXPECT_NE(run.last_line().find("\\NextVesk.dll"), std::string::npos) << run.last_line();
    expect_no_game_folder_left(run);
}

// A session stuck in host code (a Memvise patch that jumps to itself) is stopped the way a user
// or a CI timeout stops it: a SIGTERM to the demo process alone.
TEST_F(DemoProcess, ATerminatedDemoEndsItsSessionRemovesTheGameFolderAndSaysSo) {
    append("Memvise.ini", "\n[Stuck]\nEnabled = 1\n7FB846 = EB FE\n");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t demo = ::fork();
    ASSERT_GE(demo, 0);
    if (demo == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl("/bin/sh", "sh", KR_DEMO_COMMAND, folder().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string output;
    char buf[4096];
    auto read_some = [&] {
        ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n > 0) output.append(buf, static_cast<size_t>(n));
        return n > 0;
    };
    while (output.find("[host start-up block]\n") == std::string::npos && read_some()) {
    }
    // The session is the demo's only child; it must not outlive the demo, spinning.
    pid_t session = 0;
    std::ifstream("/proc/" + std::to_string(demo) + "/task/" + std::to_string(demo) + "/children") >> session;
    ::kill(demo, SIGTERM);
    while (read_some()) {
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(demo, &status, 0);
    bool session_gone = session > 0 && ::kill(session, 0) != 0;
    if (!session_gone && session > 0) ::kill(session, SIGKILL);

    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 4) << output;
    EXPECT_TRUE(session_gone) << "session " << session;
    demo_test::DemoRun run;
    run.output = output;
    EXPECT_NE(output.find("\ndemo: interrupted (Terminated) during step 'host start-up block'\n"), std::string::npos)
        << output;
    expect_no_game_folder_left(run);
}

TEST(DemoArguments, AnythingOutsideTheUsageIsRefusedWithIt) {
    const std::vector<std::vector<std::string>> cases = {
        {"--dif"}, {"--diff", "-x"}, {KR_SOURCE_DIR "/examples", "extra"}, {"/no/such/folder"}, {""}};
    for (const auto& args : cases) {
        auto run = run_demo(args);
        std::string shown = args.front() + (args.size() > 1 ? " " + args[1] : "");
        EXPECT_EQ(run.exit_code, 2) << shown << "\n" << run.output;
        EXPECT_TRUE(run.has("usage: demo [--diff] [mod folder]")) << shown;
        EXPECT_FALSE(run.has("game folder:")) << shown << ": nothing runs";
    }
}

}  // namespace
