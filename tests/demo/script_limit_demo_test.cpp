// A mod's Lua script that never ends, wherever the demo runs it (a start-up script, a generator
// file, a pattern generator), is stopped by the demo's time limit and named by the line it was at,
// wherever the limit finds it; a script inside a call that never returns is named by the code
// address. A script that ends the process (os.exit) is a mod ending it (exit code 3), named with
// its line. The demo runs with a limit of 1 s (KR417_DEMO_TIME_LIMIT), several folders at once.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <regex>

#include "../nextvesk/pattern_file_builder.h"
#include "../support/temp_folder.h"
#include "demo_run.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStartUpHead = "demo: stopped during step 'load NextVesk.dat': NextVesk.dat's start-up did not end within 1 s; ";

// A mod folder of a test's own.
class ModFolder {
public:
    ModFolder& write(const std::string& relative, const std::string& text) {
        dir_.write("mods/" + relative, text);
        return *this;
    }
    fs::path path() const { return dir_.host("mods"); }
    // "<script>:<line>" as the demo names it ("Z:\tmp\kr417-game-...\config\init.lua:3", with the
    // author's path after the line): the ending of the last line, from the game folder's name on.
    std::string named_line(const std::string& script, int line) const {
        std::string windows = script;
        for (char& c : windows) c = c == '/' ? '\\' : c;
        const std::string number = ":" + std::to_string(line);
        return "\\" + windows + number + "   [in your folder: " + (path() / script).string() + number + "]";
    }

private:
    kr_test::TempFolder dir_;
};

// A pattern file of one subsequence, for a character whose generator runs when the host opens it.
std::string pattern_file() {
    pat_test::PatBuilder b;
    b.header(4, {"sprite.bmp"}).entry_count(1).subsequence(0, 5, 6, 0, {pat_test::sample_frame(1, 0, 1, false)}, 4);
    return std::string(b.bytes.begin(), b.bytes.end());
}

// The demo on every folder, a few at a time, each with a 1 s limit. A demo that hangs (a limit
// that never ends it) is killed after a minute with its session.
std::vector<demo_test::DemoRun> run_limited(const std::vector<const ModFolder*>& folders) {
    std::vector<demo_test::DemoRun> runs(folders.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i; (i = next++) < folders.size();)
            runs[i] = demo_test::run_process("KR417_DEMO_TIME_LIMIT=1 timeout -s KILL 60 " + std::string(KR_DEMO_COMMAND) + " " +
                                             demo_test::quoted(folders[i]->path().string()));
    };
    // Few enough at once that on two cores a demo still reaches its script well within the limit.
    std::vector<std::future<void>> workers;
    for (int w = 0; w < 4; ++w) workers.push_back(std::async(std::launch::async, worker));
    for (auto& w : workers) w.get();
    return runs;
}

// The loop on line 4, after a comment: the line the limit must name every time it finds the loop,
// in the interpreter, in a call or in the allocator.
TEST(ScriptLimit, AStartUpLoopIsNamedByItsLineWhereverTheLimitFindsIt) {
    const struct {
        const char* name;
        const char* loop;
    } loops[] = {
        {"calls", "local function f() end while true do f() f() f() f() f() f() f() f() end\n"},
        {"allocates", "local n = 0 while true do local t = {tostring(n), n} n = #t + n end\n"},
    };
    constexpr int kRepetitions = 20;
    std::vector<std::unique_ptr<ModFolder>> folders;
    std::vector<const ModFolder*> order;
    for (const auto& loop : loops)
        for (int i = 0; i < kRepetitions; ++i) {
            folders.push_back(std::make_unique<ModFolder>());
            folders.back()->write("modstack.txt", "NextVesk.dat\n").write("config/init.lua", std::string("set_config_option(\"vorna_fja_enabled\", true)\n\n-- never ends:\n") + loop.loop);
            order.push_back(folders.back().get());
        }
    const auto runs = run_limited(order);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(std::string(loops[i / kRepetitions].name) + ", run " + std::to_string(i % kRepetitions + 1));
        const demo_test::DemoRun& run = runs[i];
        EXPECT_EQ(run.exit_code, 4) << run.output;
        const std::string& last = run.last_line();
        EXPECT_EQ(last.rfind(std::string(kStartUpHead) + "it was running NextVesk.dat's script Z:\\", 0), 0u) << last;
        EXPECT_TRUE(last.ends_with(order[i]->named_line("config/init.lua", 4))) << last;
    }
}

// Every other place a mod runs Lua in the demo, each in a folder of its own.
TEST(ScriptLimit, EveryScriptAModRunsIsStoppedOrEndsTheProcessNamingItsLine) {
    const std::string generator = "return function(data)\n  local n = 0\n  while true do n = n + 1 end\nend\n";
    const std::string mirel = "add_character(22, \"Mirel\", 3, nil, \"gen.lua\", nil, nil)\n";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        int exit_code;
        std::string head;    // the last line's start
        std::string script;  // the script named at the end, and its line
        int line;
        std::string exit_step = {};  // the step named after the line when the script ended the process
    };
    const std::vector<Case> cases = {
        {"vesk2.lua's loop inside a function: the loop's line, not the call's",
         {{"modstack.txt", "NextVesk.dat\nvesk2.dll\n"},
          {"config/vesk2.lua", "local function wait_for_ever()\n  local n = 0\n  while true do\n    n = n + 1\n  end\nend\nwait_for_ever()\n"}},
         4, "demo: stopped during step 'load vesk2.dll': vesk2.dll's start-up did not end within 1 s; it was running vesk2.dll's script Z:\\",
         "config/vesk2.lua", 4},
        {"a generator registered by init.lua",
         {{"modstack.txt", "NextVesk.dat\n"},
          {"config/init.lua", "register_pattern_generator_with_id(\"Mirel\", 22, function(data)\n  while true do end\nend)\n"},
          {"characters/Mirel/Mirel.pat", pattern_file()}},
         4, "demo: stopped during step 'host opens Mirel's pattern file': host code did not end within 1 s; it was running NextVesk.dat's script Z:\\",
         "config/init.lua", 2},
        {"a generator file that add_character gives",
         {{"modstack.txt", "NextVesk.dat\nvesk2.dll\n"}, {"config/vesk2.lua", mirel},
          {"characters/Mirel/gen.lua", generator}, {"characters/Mirel/Mirel.pat", pattern_file()}},
         4, "demo: stopped during step 'host opens Mirel's pattern file': host code did not end within 1 s; it was running NextVesk.dat's script Z:\\",
         "characters/Mirel/gen.lua", 3},
        {"the generator file itself, when vesk2 registers it",
         {{"modstack.txt", "NextVesk.dat\nvesk2.dll\n"}, {"config/vesk2.lua", mirel},
          {"characters/Mirel/gen.lua", "-- loads for ever\nwhile true do end\n"}},
         4, "demo: stopped during step 'characters in the host': host code did not end within 1 s; it was running NextVesk.dat's script Z:\\",
         "characters/Mirel/gen.lua", 2},
        {"os.exit in init.lua",
         {{"modstack.txt", "NextVesk.dat\n"}, {"config/init.lua", "-- done\nos.exit(7)\n"}},
         3, "demo: NextVesk.dat ended the process with exit code 7 from its script Z:\\", "config/init.lua", 2, "load NextVesk.dat"},
        {"os.exit that closes the state first",
         {{"modstack.txt", "NextVesk.dat\n"}, {"config/init.lua", "-- done\nos.exit(-2, true)\n"}},
         3, "demo: NextVesk.dat ended the process with exit code -2 from its script Z:\\", "config/init.lua", 2, "load NextVesk.dat"},
        {"init.lua's loop inside a coroutine: the loop's line, not the resume's",
         {{"modstack.txt", "NextVesk.dat\n"},
          {"config/init.lua", "local spin = coroutine.wrap(function()\n  local n = 0\n  while true do n = n + 1 end\nend)\nspin()\n"}},
         4, std::string(kStartUpHead) + "it was running NextVesk.dat's script Z:\\", "config/init.lua", 3},
        {"a generator's loop inside a coroutine",
         {{"modstack.txt", "NextVesk.dat\n"},
          {"config/init.lua",
           "register_pattern_generator_with_id(\"Mirel\", 22, function(data)\n  coroutine.wrap(function()\n    while true do end\n  end)()\nend)\n"},
          {"characters/Mirel/Mirel.pat", pattern_file()}},
         4, "demo: stopped during step 'host opens Mirel's pattern file': host code did not end within 1 s; it was running NextVesk.dat's script Z:\\",
         "config/init.lua", 3},
        {"os.exit inside a coroutine",
         {{"modstack.txt", "NextVesk.dat\n"},
          {"config/init.lua", "local co = coroutine.create(function()\n  -- done\n  os.exit(9)\nend)\ncoroutine.resume(co)\n"}},
         3, "demo: NextVesk.dat ended the process with exit code 9 from its script Z:\\", "config/init.lua", 3, "load NextVesk.dat"},
        {"os.exit in a generator",
         {{"modstack.txt", "NextVesk.dat\n"},
          {"config/init.lua", "register_pattern_generator_with_id(\"Mirel\", 22, function(data)\n  os.exit(false)\nend)\n"},
          {"characters/Mirel/Mirel.pat", pattern_file()}},
         3, "demo: NextVesk.dat ended the process with exit code 1 from its script Z:\\", "config/init.lua", 2,
         "host opens Mirel's pattern file"},
    };
    // A search without end inside the string library: the script never reaches its next
    // instruction, so the limit's second timer names the code address: at start-up, and in a
    // generator the host runs (the run's second alarm, which must not ask the script again).
    const std::string search = "local s = string.rep(\"a\", 60)\nstring.find(s, string.rep(\"a-\", 30) .. \"b\")\n";
    ModFolder in_c;
    in_c.write("modstack.txt", "NextVesk.dat\n").write("config/init.lua", search);
    ModFolder generator_in_c;
    generator_in_c.write("modstack.txt", "NextVesk.dat\n")
        .write("config/init.lua", "register_pattern_generator_with_id(\"Mirel\", 22, function(data)\n" + search + "end)\n")
        .write("characters/Mirel/Mirel.pat", pattern_file());

    std::vector<std::unique_ptr<ModFolder>> folders;
    std::vector<const ModFolder*> order;
    for (const Case& c : cases) {
        folders.push_back(std::make_unique<ModFolder>());
        folders.back()->write("config/init.lua", "-- no option set\n");
        for (const auto& [file, text] : c.files) folders.back()->write(file, text);
        order.push_back(folders.back().get());
    }
    order.push_back(&in_c);
    order.push_back(&generator_in_c);
    const auto runs = run_limited(order);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const demo_test::DemoRun& run = runs[i];
        EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
        const std::string& last = run.last_line();
        EXPECT_EQ(last.rfind(c.head, 0), 0u) << last;
        std::string ending = order[i]->named_line(c.script, c.line);
        if (!c.exit_step.empty()) ending.insert(ending.find("   [in your folder"), " during step '" + c.exit_step + "'");
        EXPECT_TRUE(last.ends_with(ending)) << last;
        EXPECT_FALSE(std::filesystem::exists(run.game_folder())) << run.game_folder();
    }
    const demo_test::DemoRun& c_call = runs[cases.size()];
    EXPECT_EQ(c_call.exit_code, 4) << c_call.output;
    EXPECT_TRUE(std::regex_match(c_call.last_line(), std::regex(std::string(kStartUpHead) + "it was at 0x[0-9A-F]{8} in liblua5\\.2.*")))
        << c_call.last_line();
    const demo_test::DemoRun& generator_c_call = runs.back();
    EXPECT_EQ(generator_c_call.exit_code, 4) << generator_c_call.output;
    EXPECT_TRUE(std::regex_match(generator_c_call.last_line(),
                                 std::regex("demo: stopped during step 'host opens Mirel's pattern file': host code did not end "
                                            "within 1 s; it was at 0x[0-9A-F]{8} in liblua5\\.2.*")))
        << generator_c_call.last_line();
}

}  // namespace
