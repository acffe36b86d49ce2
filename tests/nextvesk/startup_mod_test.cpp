// NextVesk started through the loader stand-in in the simulated host: its exports, the two host
// sites, the archive hook run from the host's start-up block, the title timer and the ways the
// process ends.
#include <dlfcn.h>
#include <limits.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/image.h"
#include "host/nextvesk_sites.h"
#include "sim/steps/demo_pattern_file.h"
#include "sim/programs/mod_loader.h"
#include "sim/steps/settings_summary.h"
#include "startup_test_support.h"

namespace {

using namespace nextvesk_test;

using CheckVersionFn = bool(__cdecl*)(const uint8_t*);
using InitializeFn = bool(__cdecl*)(HMODULE, HMODULE);

// The shared object a code address belongs to, as a real path.
std::string module_of(uint32_t address) {
    // dladdr answers 0 when the address lies in no loaded object. The empty result then fails any
    // comparison with a library path.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), &info) == 0 || info.dli_fname == nullptr)
        return "";
    char real[PATH_MAX];
    // The path is made real so it compares equal to fs::canonical of the library. If realpath
    // fails, the name dladdr gave is used instead.
    return ::realpath(info.dli_fname, real) ? real : info.dli_fname;
}

uint32_t read_u32(uint32_t address) {
    uint32_t v;
    // The four bytes are read through memcpy because a host address need not be aligned.
    std::memcpy(&v, host::at(address), 4);
    return v;
}

// Every case starts from the pristine simulated host. TearDown drops any VirtualProtect hook so
// that an injected failure cannot reach the next case.
class Startup : public ::testing::Test {
protected:
    void SetUp() override { reset_simulation(); }
    void TearDown() override { kr::winsim::set_virtual_protect_failure({}); }

    // Loads the folder's library as the mod loader does (CheckVersion, then Initialize).
    void start(const ModFolder& folder) {
        // A failed ASSERT returns from start only, not from the calling test. Its message is the
        // loader's last log line.
        ASSERT_TRUE(loader_.load(folder.library())) << loader_.log().back();
        ASSERT_TRUE(loader_.mods().back().initialized);
    }

    // gtest builds a new fixture for each case, so mods() holds only what this case loaded.
    sim::ModLoader loader_;
};

TEST_F(Startup, InitializeWritesBothSitesWithTheRangesWritableAndGivesTheProtectionsBack) {
    ModFolder folder("set_config_option('system_ui_window_title', 'x')\n");
    std::vector<std::pair<uint32_t, uint32_t>> made_writable;
    // The callback returns false for each call and the start still succeeds. Here it serves only
    // to record each range requested as PAGE_EXECUTE_READWRITE, with its start and size.
    kr::winsim::set_virtual_protect_failure([&](const void* address, SIZE_T size, DWORD protect) {
        if (protect == PAGE_EXECUTE_READWRITE)
            made_writable.emplace_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)), size);
        return false;
    });
    start(folder);
    kr::winsim::set_virtual_protect_failure({});

    // Code, data, read-only data, in that order, each whole.
    std::vector<std::pair<uint32_t, uint32_t>> ranges{{host::kCode.start, host::kCode.length},
                                                      {host::kData.start, host::kData.length},
                                                      {host::kReadOnlyData.start, host::kReadOnlyData.length}};
    // Only the first three requests are compared; any later requests are not checked here.
    ASSERT_GE(made_writable.size(), 3u);
    EXPECT_EQ(std::vector(made_writable.begin(), made_writable.begin() + 3), ranges);

    std::string library = fs::canonical(folder.root() / "NextVesk.dat").string();
    // Bytes 1 to 4 of the block must hold an address inside NextVesk.dat, and every byte from 7 up
    // to 32 must be 0x90.
    const uint8_t* block = host::at<uint8_t>(host::addr::startup_archive_block);
    EXPECT_EQ(block[0], 0xB8);
    EXPECT_EQ(module_of(read_u32(host::addr::startup_archive_block + 1)), library);
    EXPECT_EQ(block[5], 0xFF);
    EXPECT_EQ(block[6], 0xD0);
    for (uint32_t i = 7; i < 33; ++i) EXPECT_EQ(block[i], 0x90) << i;

    EXPECT_EQ(*host::at<uint8_t>(host::addr::pattern_open_call), 0xE8);  // not written
    // The operand is relative to the end of the call and wraps at 32 bits. For example, an end of
    // 0x1005 with operand 0x200 gives 0x1205, and with operand 0xFFFFFF00 gives 0xF05. The target
    // must lie in the library.
    uint32_t target = host::addr::pattern_open_call_end + read_u32(host::addr::pattern_open_call_operand);
    EXPECT_EQ(module_of(target), library);

    // Nothing else changed in the host.
    for (const auto& d : sim::host().diff()) {
        bool in_block = d.address >= host::addr::startup_archive_block &&
                        d.address + d.after.size() <= host::addr::startup_archive_block_end;
        bool in_call = d.address >= host::addr::pattern_open_call_operand &&
                       d.address + d.after.size() <= host::addr::pattern_open_call_end;
        EXPECT_TRUE(in_block || in_call) << std::hex << d.address;
    }
    // Each range must be back at its own original protection rather than left writable.
    EXPECT_EQ(kr::winsim::page_protection(host::at(host::kCode.start)), DWORD(PAGE_EXECUTE_READ));
    EXPECT_EQ(kr::winsim::page_protection(host::at(host::addr::startup_archive_block)), DWORD(PAGE_EXECUTE_READ));
    EXPECT_EQ(kr::winsim::page_protection(host::at(host::kReadOnlyData.start)), DWORD(PAGE_READONLY));
    EXPECT_EQ(kr::winsim::page_protection(host::at(host::kData.start)), DWORD(PAGE_READWRITE));
}

TEST_F(Startup, ARangeThatCannotBeMadeWritableIsReportedAndNothingIsWritten) {
    // range counts the VirtualProtect requests in the order Initialize makes them. Each pass makes
    // the first, second or third request fail.
    for (int range : {1, 2, 3}) {
        SCOPED_TRACE(range);
        ModFolder folder("write_int8(0x4BE000, 7)\n");
        // Each pass restarts the simulation, so one pass's writes cannot show up in the next.
        reset_simulation();
        kr::winsim::fail_nth_virtual_protect(range);  // code, data or read-only data stays as it is
        sim::ModLoader loader;
        ASSERT_TRUE(loader.load(folder.library())) << loader.log().back();
        // Initialize still reports success, and the failure is shown in a box instead.
        EXPECT_TRUE(loader.mods().back().initialized);
        auto boxes = kr::winsim::message_boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "The game's memory cannot be made writable: NextVesk changes nothing.");
        EXPECT_TRUE(sim::host().equals_pristine()) << "neither the script nor the two sites wrote";
        EXPECT_EQ(kr::winsim::page_protection(host::at(host::kCode.start)), DWORD(PAGE_EXECUTE_READ));
        EXPECT_EQ(kr::winsim::page_protection(host::at(host::kReadOnlyData.start)), DWORD(PAGE_READONLY));
        EXPECT_EQ(kr::winsim::page_protection(host::at(host::kData.start)), DWORD(PAGE_READWRITE));
    }
}

// Without NextVesk, the host's own block adds only its three base archives and leaves the stack
// pointer where it found it.
TEST_F(Startup, TheHostsOwnStartupBlockAddsTheBaseArchives) {
    auto r = sim::run_host_startup();
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(added_archives(), (std::vector<std::string>{"kr417a.dat", "kr417b.dat", "kr417c.dat"}));
    EXPECT_EQ(r.regs.esp, r.entry_esp);
}

TEST_F(Startup, StartupBlockAddsBaseAndExtraArchivesInOrderAndStartsTheTitleTimer) {
    ModFolder folder("");
    folder.write("extra/one.dat", "1");
    folder.write("two.dat", "2");
    std::string absolute = folder.windows_folder() + "\\two.dat";
    // The C++ text '\\\\' becomes '\\' in the Lua source, which Lua reads as one backslash. The
    // relative entry is resolved against the module folder. gone.dat is appended and then removed,
    // so it never reaches the host.
    folder.write("config/init.lua", "append_dat_file('extra\\\\one.dat')\n"
                                    "append_dat_file([[" + absolute + "]])\n"
                                    "append_dat_file('gone.dat')\n"
                                    "remove_dat_file('gone.dat')\n");
    start(folder);

    sim::Registers regs;
    // The callee-saved registers get marked values so the run can show that the hook's code leaves
    // them unchanged.
    regs.ebx = 0x1111;
    regs.esi = 0x2222;
    regs.edi = 0x3333;
    regs.ebp = 0x4444;
    // The run enters at the start of the rewritten block and stops when control reaches the
    // block's end, where the host's own code continues.
    sim::SiteRun run;
    run.entry = host::addr::startup_archive_block;
    run.resume = host::addr::startup_archive_block_end;
    run.regs = regs;
    auto r = sim::run_site(run);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(added_archives(), (std::vector<std::string>{"kr417a.dat", "kr417b.dat", "kr417c.dat",
                                                          folder.windows_folder() + "\\extra\\one.dat", absolute}));
    EXPECT_EQ(r.regs.esp, r.entry_esp);
    EXPECT_EQ(r.regs.ebx, 0x1111u);
    EXPECT_EQ(r.regs.esi, 0x2222u);
    EXPECT_EQ(r.regs.edi, 0x3333u);
    EXPECT_EQ(r.regs.ebp, 0x4444u);
    // The hook answers the timer's identifier.
    EXPECT_EQ(kr::winsim::active_timers(), 1);
    // eax holds the hook's return value, the timer identifier, and that timer's interval is 750
    // ms.
    EXPECT_EQ(kr::winsim::timer_interval(r.regs.eax), 750u);
}

// script is the init.lua text. before is the game window's title when the window appears. after is
// the title expected once the timer has fired.
struct TitleCase {
    std::string script;
    std::string before;
    std::string after;
};

class TitleTimer : public Startup, public ::testing::WithParamInterface<TitleCase> {};

// The timer first fires at 750 ms: 749 ms of messages give no tick, and one more millisecond gives
// it. With no window, a tick leaves the timer running and changes no text. The first tick after
// the window exists sets the title once and kills the timer, so 5000 more ms produce nothing.
TEST_P(TitleTimer, SetsTheTitleOnceTheWindowExists) {
    ModFolder folder(GetParam().script);
    start(folder);
    ASSERT_TRUE(sim::run_host_startup().reached);

    // No window yet: the timer stays and tries again.
    EXPECT_EQ(sim::pump_messages(749), 0);
    EXPECT_EQ(sim::pump_messages(1), 1);
    EXPECT_EQ(sim::pump_messages(2000), 1);
    EXPECT_EQ(kr::winsim::active_timers(), 1);
    EXPECT_EQ(kr::winsim::window_text_changes(), 0);

    sim::create_game_window(GetParam().before);
    EXPECT_EQ(sim::pump_messages(750), 1);
    EXPECT_EQ(sim::window_title(), GetParam().after);
    EXPECT_EQ(kr::winsim::active_timers(), 0);
    EXPECT_EQ(sim::pump_messages(5000), 0);
    EXPECT_EQ(kr::winsim::window_text_changes(), 1);
}

// A set title replaces the window's own, and the addition is then not used, as the first case
// shows. With neither key, the title is kept. A 700-character title reads back as 511 characters,
// and all 600 added characters follow, 1111 in all.
INSTANTIATE_TEST_SUITE_P(
    Cases, TitleTimer,
    ::testing::Values(
        TitleCase{"set_config_option('system_ui_window_title', 'New')\n"
                  "set_config_option('system_ui_window_title_append', ' [more]')\n",
                  "Game", "New"},
        TitleCase{"set_config_option('system_ui_window_title_append', ' [NV]')\n", "Game", "Game [NV]"},
        TitleCase{"", "Game", "Game"},
        // The current title is read up to 511 characters; the addition is never cut.
        TitleCase{"set_config_option('system_ui_window_title_append', string.rep('a', 600))\n", std::string(700, 't'),
                  std::string(511, 't') + std::string(600, 'a')},
        TitleCase{"", std::string(700, 't'), std::string(511, 't')}));

// The archives are added in list order. a.dat is added, then missing.dat ends the process with
// code 1 and an error box naming its full path. b.dat is never added, and the timer count at exit
// is 0.
TEST_F(Startup, AMissingExtraArchiveEndsTheProcessWithCodeOneAfterTheOnesBeforeIt) {
    ModFolder folder("append_dat_file('a.dat')\nappend_dat_file('missing.dat')\nappend_dat_file('b.dat')\n");
    folder.write("a.dat", "a");
    folder.write("b.dat", "b");
    start(folder);
    std::string dir = folder.windows_folder();
    // Only the end of the output is anchored, so the base archives listed before kr417c.dat may
    // come first. regex_escape makes the folder path's characters match literally.
    std::string expected = regex_escape("archive kr417c.dat\narchive " + dir + "\\a.dat\ntimers 0\n" +
                                        "box [Error] 0x10: Can't access file \"" + dir + "\\missing.dat\"\n") +
                           "$";
    EXPECT_EXIT(
        {
            print_message_boxes_at_exit([] {
                for (const auto& a : added_archives()) std::fprintf(stderr, "archive %s\n", a.c_str());
                std::fprintf(stderr, "timers %d\n", kr::winsim::active_timers());
            });
            sim::run_host_startup();
        },
        ::testing::ExitedWithCode(1), expected);
}

struct ScriptErrorCase {
    const char* script;  // nullptr: no init.lua at all
    const char* message;  // regular expression of the box text
};

class ScriptError : public Startup, public ::testing::WithParamInterface<ScriptErrorCase> {};

// The load is expected to end the process with exit code 255, which is -1 taken modulo 256.
TEST_P(ScriptError, ShowsTheErrorBoxAndEndsWithMinusOne) {
    ModFolder folder(GetParam().script ? GetParam().script : "");
    // For the no-script case, the init.lua the folder was given is deleted before loading.
    if (!GetParam().script) fs::remove(folder.root() / "config" / "init.lua");
    EXPECT_EXIT(
        {
            print_message_boxes_at_exit();
            loader_.load(folder.library());
        },
        ::testing::ExitedWithCode(255), std::string("box \\[Error\\] 0x10: ") + GetParam().message + "\n$");
}

// Each message is a regular expression matched after the box prefix. A table thrown as the error
// gives an empty text. Level 0 stops Lua adding a position, so 42 stands alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptError,
    ::testing::Values(ScriptErrorCase{"error('boom')", "[^\n]*init.lua:1: boom"},
                      ScriptErrorCase{"set_config_option('a', 1)\nerror({})", ""},
                      ScriptErrorCase{"error(42, 0)", "42"},
                      ScriptErrorCase{"set_config_option('key')",
                                      "[^\n]*init.lua:1: bad argument #2 to 'set_config_option' \\(value expected\\)"},
                      ScriptErrorCase{"x = = 1", "[^\n]*init.lua:1: unexpected symbol near '='"},
                      // A refused write names its line, as a refused read does.
                      ScriptErrorCase{"local x = 1\nwrite_int32(0x4D0DB3, 1)",
                                      "[^\n]*init.lua:2: address 0x4D0DB3 does not belong to a valid region"},
                      // A reader given memory it cannot read: the script's error, not an access fault.
                      ScriptErrorCase{"local x = 1\nread_int32(0)", "[^\n]*init.lua:2: cannot read 4 bytes at address 0x0"},
                      ScriptErrorCase{nullptr, "cannot open [^\n]*init.lua: No such file or directory"}));

// Flipping the low bit of one byte at a time checks that each of the 16 digest bytes is compared.
// Every rejection shows exactly one error box, captioned NextVesk.
TEST_F(Startup, CheckVersionAnswersOnlyTheSupportedDigest) {
    HMODULE module = LoadLibraryW((fs::path(KR_MODS_DIR) / "NextVesk.dat").wstring().c_str());
    ASSERT_NE(module, nullptr);
    auto check = reinterpret_cast<CheckVersionFn>(GetProcAddress(module, "CheckVersion"));
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check(host::kExpectedDigest.data()));
    EXPECT_TRUE(kr::winsim::message_boxes().empty());
    for (size_t i = 0; i < 16; ++i) {
        kr::winsim::clear_message_boxes();
        auto digest = host::kExpectedDigest;
        digest[i] ^= 0x01;
        EXPECT_FALSE(check(digest.data())) << i;
        auto boxes = kr::winsim::message_boxes();
        ASSERT_EQ(boxes.size(), 1u) << i;
        EXPECT_EQ(boxes[0].text, "Incorrect game version");
        EXPECT_EQ(boxes[0].caption, "NextVesk");
        EXPECT_EQ(boxes[0].type, UINT(MB_ICONERROR));
    }
    // No digest at all is not the supported one either.
    kr::winsim::clear_message_boxes();
    EXPECT_FALSE(check(nullptr));
    ASSERT_EQ(kr::winsim::message_boxes().size(), 1u);
    EXPECT_EQ(kr::winsim::message_boxes()[0].text, "Incorrect game version");
    FreeLibrary(module);
}

// The script appends a.dat and shows a box. After the second call there is still one box, no
// further host change, and a.dat is added only once, so the second call repeats none of the first
// call's work.
TEST_F(Startup, ASecondInitializeChangesNothingAndAnswersTrue) {
    ModFolder folder("append_dat_file('a.dat')\nshow_message_box('ran')\n");
    folder.write("a.dat", "a");
    HMODULE module = LoadLibraryW(folder.library().c_str());
    ASSERT_NE(module, nullptr);
    auto initialize = reinterpret_cast<InitializeFn>(GetProcAddress(module, "Initialize"));
    // The loader passes the handle; the second argument is never read.
    EXPECT_TRUE(initialize(module, reinterpret_cast<HMODULE>(0x1234)));
    auto after_first = sim::host().diff();
    EXPECT_TRUE(initialize(module, module));  // as vesk2 calls it again

    auto boxes = kr::winsim::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "ran");
    EXPECT_EQ(boxes[0].caption, "Lua Script");
    EXPECT_EQ(boxes[0].type, 0u);
    EXPECT_EQ(sim::host().diff().size(), after_first.size());
    ASSERT_TRUE(sim::run_host_startup().reached);
    EXPECT_EQ(added_archives(), (std::vector<std::string>{"kr417a.dat", "kr417b.dat", "kr417c.dat",
                                                          folder.windows_folder() + "\\a.dat"}));
    EXPECT_EQ(kr::winsim::active_timers(), 1);
}

// The script opens marker.txt by a relative path, so reading it shows that the working directory
// was the module folder while the script ran. Comparing the directory before and after shows it
// was set back.
TEST_F(Startup, TheScriptRunsInTheModuleFolderAndTheDirectoryComesBack) {
    ModFolder folder("local f = assert(io.open('marker.txt'))\nshow_message_box(f:read('*a'))\nf:close()\n");
    folder.write("marker.txt", "found beside the module");
    char before[1024];
    GetCurrentDirectoryA(sizeof before, before);
    start(folder);
    char after[1024];
    GetCurrentDirectoryA(sizeof after, after);
    EXPECT_STREQ(after, before);
    auto boxes = kr::winsim::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "found beside the module");
}

// The script's box must equal the byte as it was before start, while after start the same byte
// must be 0xB8.
TEST_F(Startup, TheScriptReadsTheHostBeforeTheSitesAreWritten) {
    std::string block = std::to_string(host::addr::startup_archive_block);
    ModFolder folder("show_message_box(tostring(read_int8(" + block + ")))\n");
    int8_t host_byte = *host::at<int8_t>(host::addr::startup_archive_block);
    start(folder);
    auto boxes = kr::winsim::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::to_string(host_byte));
    EXPECT_EQ(*host::at<uint8_t>(host::addr::startup_archive_block), 0xB8);
}

TEST_F(Startup, InitializeSeedsTheRandomGeneratorFromTheClock) {
    ModFolder folder("");
    std::srand(12345);  // a generator left as any earlier seed had it
    time_t before = std::time(nullptr);
    start(folder);
    int drawn = std::rand();
    time_t after = std::time(nullptr);
    bool seeded = false;
    // The clock may tick during start, so each second from before to after is tried as a seed. One
    // of them must reproduce the drawn value.
    for (time_t t = before; t <= after && !seeded; ++t) {
        std::srand(static_cast<unsigned>(t));
        seeded = std::rand() == drawn;
    }
    EXPECT_TRUE(seeded) << "the scripts' random numbers would repeat from run to run";
}

// After start, the pattern-open site still makes one game_open_file call per path, with the same
// path and the same object pointer, whether or not the file exists.
TEST_F(Startup, ThePatternOpenCallStillOpensEveryFileThroughTheHost) {
    ModFolder folder("");
    start(folder);
    sim::host_files()["data/character/vorna/vorna.pat"] = {1, 2, 3};
    sim::host_files()["data/stage/x.dat"] = {4};
    struct Case {
        const char* path;
        bool opened;
    } cases[] = {{"data/character/vorna/vorna.pat", true}, {"data/stage/x.dat", true}, {"data/none.pat", false}};
    for (const Case& c : cases) {
        // The fake host's call record is cleared so each case sees only its own call.
        sim::fake_host().reset();
        uint32_t slot = 0;
        auto r = sim::run_pattern_open(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&slot)), c.path);
        ASSERT_TRUE(r.reached) << r.describe();
        // Only the low byte of eax is the result: 1 for opened, 0 for not.
        EXPECT_EQ(r.regs.eax & 0xFF, c.opened ? 1u : 0u) << c.path;
        EXPECT_EQ(r.regs.esp, r.entry_esp) << "the argument is removed by the callee";
        auto calls = sim::fake_host().calls_to("game_open_file");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].text, c.path);
        EXPECT_EQ(calls[0].self, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&slot)));
        // The slot receives a reader only when the file opened.
        EXPECT_EQ(slot != 0, c.opened);
        if (slot) {
            auto* reader = reinterpret_cast<sim::FakeHostReader*>(static_cast<uintptr_t>(slot));
            // The reader's size is the file's byte count: 3 for the .pat entry and 1 for the stage
            // file.
            EXPECT_EQ(reader->size, sim::host_files()[c.path].size());
            using Destroy = void*(HOST_THISCALL*)(void*, uint32_t);
            // The reader is destroyed through its first table entry so it does not outlive the
            // case.
            reinterpret_cast<Destroy>(reader->vtable[0])(reader, 1);
        }
    }
}

}  // namespace

namespace {

using namespace nextvesk_test;

// The demo's script: it must start cleanly, put its vorna and character keys in effect (bounded,
// as absolute values, through an enumeration) and extend the title.
TEST(ExampleScript, StartsSetsItsKeysAndExtendsTheTitle) {
    reset_simulation();
    std::ifstream in(fs::path(KR_SOURCE_DIR) / "examples" / "config" / "init.lua");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty text means the example file was missing or empty, so the test stops rather than
    // start an empty script.
    ASSERT_FALSE(text.empty());
    ModFolder folder(text);
    sim::ModLoader loader;
    ASSERT_TRUE(loader.load(folder.library()));
    EXPECT_TRUE(kr::winsim::message_boxes().empty());
    std::string summary = sim::nextvesk_settings_summary(loader.mods().back().module);
    // Each entry is bounded by spaces so that a key and its value are matched whole; for example,
    // =12 cannot match =120.
    for (const char* shown : {" vorna_c_series_number_of_bullets=12 ", " vorna_c_series_sp_damage_1=23 ",
                              " vorna_c_series_bullet_pattern=fan ", " vorna_dash_speed_init=11.5 ",
                              " vorna_6a_series_blockstop=10 ", " nadro_velstra_amulet_b_distance=127 ",
                              " jorvi_ice_kick_manual_control_speed=6.5 ",
                              " wistel_sky_godess_summon_attack_cooldown_lv_0=400 "})
        EXPECT_NE(summary.find(shown), std::string::npos) << shown << " in " << summary;
    ASSERT_TRUE(sim::run_host_startup().reached);
    sim::create_game_window("kr417");
    // One 750 ms tick after the window exists sets the extended title.
    sim::pump_messages(750);
    EXPECT_EQ(sim::window_title(), "kr417 + NextVesk");

    // Its generator for the example character makes the first hit of its first move 20% harder.
    std::ifstream pat(fs::path(KR_SOURCE_DIR) / "examples" / "characters" / "Mirel" / "Mirel.pat", std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(pat)), std::istreambuf_iterator<char>());
    // The first frame deals 100 before the file is opened. Opened through the host, it deals 120,
    // which is 20 percent more, and the byte count is unchanged.
    ASSERT_EQ(sim::first_frame_damage(file), 100);
    auto opened = sim::host_open_pattern_file("data/character/Mirel/Mirel.pat", file);
    ASSERT_TRUE(opened.opened);
    EXPECT_TRUE(opened.proxy);
    EXPECT_EQ(sim::first_frame_damage(opened.bytes), 120);
    EXPECT_EQ(opened.bytes.size(), file.size());
}

// What the demo tells an author about the values NextVesk reads otherwise than init.lua gave them:
// every step of the reading that changed a value, and nothing for a value used as given.
TEST(OptionNotes, NameEachValueNextVeskReadsOtherwiseAndWhy) {
    // All cases go into one script, plus the misspelt key vorna_dash_sped, whose note is expected
    // too.
    reset_simulation();
    struct Case {
        const char* key;
        const char* value;  // as the script writes it
        const char* note;   // after "<key>: set to "; null: not listed
    } cases[] = {
        {"vorna_c_series_firing_interval", "'fast'", "\"fast\", NextVesk uses 0 (a text where a number is read reads as 0)"},
        {"global_max_health", "true", "true, NextVesk uses 1 (true reads as 1)"},
        {"system_proration_main_scale", "false", "false, NextVesk uses 0 (false reads as 0)"},
        {"vorna_c_series_bullet_colors", "'Random'",
         "\"Random\", NextVesk uses vesk_110 (not one of durn, qel, vesk_110, palette, random, so the default stays)"},
        {"vorna_c_series_bullet_sprite", "1", "1, NextVesk uses vesk_110 (not one of durn, qel, vesk_110, so the default stays)"},
        {"vorna_c_series_bullet_pattern", "'fan'", nullptr},
        {"system_counter_hit_framestop", "-2.9", "-2.9, NextVesk uses -2 (cut toward zero)"},
        {"global_crushed_orb_regen_lv_2", "7.0", nullptr},
        {"vorna_db_untech", "1e10",
         "10000000000, NextVesk uses 9999 (past the 32-bit range it reads as -2147483648, then bounded, made a size or "
         "set by a rule)"},
        {"system_airtech_global_untech_increment", "-3e9",
         "-3000000000, NextVesk uses -2147483648 (past the 32-bit range it reads as -2147483648)"},
        {"system_proration_increment", "-2147483648", nullptr},
        {"system_misc_alt_reigeki", "0.5", "0.5, NextVesk uses false (cut toward zero)"},
        {"system_movement_enable_airjump", "true", nullptr},
        {"system_misc_border_disable_counter", "0", nullptr},
        {"system_combo_limit_disable", "2.5", nullptr},
        {"system_movement_disable_up_flight", "'yes'", "\"yes\", NextVesk uses false (a text where a flag is read reads as false)"},
        {"system_ui_window_title_append", "'2024'", "2024, NextVesk uses \"\" (a number where a text is read gives an empty text)"},
        {"system_ui_window_title", "'kr417 \"x\"'", nullptr},
        {"vorna_c_series_initial_angle", "2.9", nullptr},
        {"system_proration_difference_scale", "0.25", nullptr},
    };
    std::string script;
    std::vector<std::string> expected = {"init.lua sets \"vorna_dash_sped\", which NextVesk does not read (a misspelt key?)"};
    // Whole and in-range values give no note, such as 7.0, or 2.5 for a flag. A value that is
    // changed is listed: -2.9 is cut toward zero to -2, and 0.5 for a flag is cut to 0 and so
    // reads as false.
    for (const Case& c : cases) {
        // Each case becomes one Lua line, with the key in double quotes and the value exactly as
        // written.
        script += std::string("set_config_option(\"") + c.key + "\", " + c.value + ")\n";
        if (c.note) expected.push_back(std::string(c.key) + ": set to " + c.note);
    }
    script += "set_config_option(\"vorna_dash_sped\", 3)\n";
    ModFolder folder(script);
    sim::ModLoader loader;
    ASSERT_TRUE(loader.load(folder.library()));
    ASSERT_TRUE(kr::winsim::message_boxes().empty());
    std::vector<std::string> notes = sim::nextvesk_option_notes(loader.mods().back().module);
    // Both lists are sorted, so only the set of notes matters, not their order.
    std::sort(notes.begin(), notes.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(notes, expected);
}

}  // namespace
