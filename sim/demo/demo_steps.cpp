// The steps the demo plays, in the order the game goes through them. A new step is a function
// taking the session and one line in demo_steps().
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/file_access.h"
#include "platform/win.h"
#include "sim/character_framework.h"
#include "sim/demo/session.h"
#include "sim/deck_play.h"
#include "sim/demo_pattern_file.h"
#include "sim/fake_host.h"
#include "sim/host_nextvesk.h"
#include "sim/host_vesk2.h"
#include "sim/host_window.h"
#include "sim/match_play.h"
#include "sim/settings_summary.h"

namespace demo {

namespace {

constexpr const char* kHostTitle = "kr417";
constexpr uint32_t kFirstTimerTick = 750;  // ms: when NextVesk's title timer first fires

// The mod loader loads one mod of modstack.txt from the game folder.
StepEnd load_mod(Session& s, const std::string& name) {
    size_t before = s.loader.log().size();
    // A bare name is looked for in the game folder, as the loader does.
    std::wstring path = kr::platform::utf8_to_wide(name);
    if (PathIsRelativeW(path.c_str())) path = L".\\" + path;
    bool loaded = s.loader.load(path);
    if (!loaded) {
        // The loader's line says why: "load .\x: <reason>".
        const std::string& why = s.loader.log().size() > before ? s.loader.log().back() : std::string("cannot load");
        size_t colon = why.find(": ");
        s.problems.push_back(name + ": " + (colon == std::string::npos ? why : why.substr(colon + 2)));
    } else if (!s.loader.mods().back().accepted) {
        s.problems.push_back(name + ": refused this host build (CheckVersion answered false)");
    } else if (!s.loader.mods().back().initialized) {
        s.problems.push_back(name + ": did not start (Initialize answered false)");
    }
    return StepEnd::kGoOn;
}

// What chosen NextVesk options became once the script ran (bounded, made absolute, enumerated);
// nothing when no NextVesk is loaded.
StepEnd nextvesk_settings(Session&) {
    std::string summary = sim::nextvesk_settings_summary(GetModuleHandleA("NextVesk.dat"));
    if (!summary.empty()) say("  " + summary);
    return StepEnd::kGoOn;
}

// The game's own start-up block, where it adds its archives (NextVesk's archive hook once
// NextVesk is in, which also installs the balance patches and starts the title timer).
StepEnd host_startup(Session&) {
    size_t calls_before = sim::fake_host().calls.size();
    auto run = sim::run_host_startup();
    const auto& calls = sim::fake_host().calls;
    for (size_t i = calls_before; i < calls.size(); ++i)
        if (calls[i].routine == "game_add_archive") say("  archive added: " + calls[i].text);
    if (!run.reached) return host_code_stopped(run.signal, run.fault_eip, run.fault_address);
    return StepEnd::kGoOn;
}

// A match loads a character: the host opens its pattern file (its archive holds it, here the
// file of the same name in the character's folder), which NextVesk serves through the
// character's generator when it has one.
StepEnd open_pattern_file(const std::string& character) {
    const std::string source = "characters/" + character + "/" + character + ".pat";
    std::ifstream in(source, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string path = "data/character/" + character + "/" + character + ".pat";
    say("  " + path + ": " + std::to_string(file.size()) + " bytes, first hit's damage " +
        std::to_string(sim::first_frame_damage(file)));
    auto opened = sim::host_open_pattern_file(path, file);
    if (!opened.open.reached) return host_code_stopped(opened.open.signal, opened.open.fault_eip, opened.open.fault_address);
    if (!opened.opened) {
        say("  the host could not open it");
        return StepEnd::kGoOn;
    }
    say(std::string("  the host read ") + std::to_string(opened.bytes.size()) + " bytes through " +
        (opened.proxy ? "NextVesk's file proxy" : "its own reader") + ", first hit's damage " +
        std::to_string(sim::first_frame_damage(opened.bytes)));
    return StepEnd::kGoOn;
}

// The characters of the mod folder that bring a pattern file (characters/<name>/<name>.pat).
std::vector<std::string> characters_with_pattern_files() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("characters", ec)) {
        const std::string name = entry.path().filename().string();
        if (std::filesystem::is_regular_file(entry.path() / (name + ".pat"), ec)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The game window, titled by the host's title code (vesk2's title hook adds its suffix there).
StepEnd game_window(Session&) {
    std::string title = sim::run_title_site(kHostTitle);
    if (title.empty()) return host_code_stopped(0, 0, 0);
    sim::create_game_window(title);
    say("  title: \"" + sim::window_title() + "\"");
    return StepEnd::kGoOn;
}

// The message loop runs until NextVesk's title timer has had its first tick.
StepEnd message_loop(Session&) {
    int fired = sim::pump_messages(kFirstTimerTick);
    say("  after " + std::to_string(kFirstTimerTick) + " ms: " + std::to_string(fired) + " timer(s) fired, title: \"" +
        sim::window_title() + "\"");
    return StepEnd::kGoOn;
}

// The example's added character (id 22, on fighter 3, with a patch file) as the host sees it.
StepEnd characters_in_host(Session&) {
    for (const auto& line : sim::describe_characters({22, 3})) say(line);
    return StepEnd::kGoOn;
}

// The host reads its deck file, where the added character's decks are empty, and looks them up:
// they come from the character's default decks.
StepEnd decks_in_host(Session&) {
    for (const auto& line : sim::play_deck_loading(22)) say(line);
    return StepEnd::kGoOn;
}

// A match set up in the host, then both sides' character code run: the added character's patch
// goes in for its pair (on its own side only against its base character) and out for the next.
StepEnd match(uint32_t p1, uint32_t p2) {
    for (const auto& line : sim::play_match(p1, p2)) say(line);
    return StepEnd::kGoOn;
}

// The character framework loads Quimbel for a match: sizes, one character, two ticks, release.
StepEnd character_framework(Session&) {
    sim::demo_character_framework(L".\\Quimbel.dll", say);
    return StepEnd::kGoOn;
}

StepEnd shut_down(Session& s) {
    s.loader.shut_down();
    return StepEnd::kGoOn;
}

// What the host's title code gives once the mods are shut down (vesk2 keeps its title hook).
StepEnd title_after_shut_down(Session&) {
    std::string title = sim::run_title_site(kHostTitle);
    if (title.empty()) return host_code_stopped(0, 0, 0);
    say("  title code gives: \"" + title + "\"");
    return StepEnd::kGoOn;
}

}  // namespace

std::vector<Step> demo_steps(const Session& session) {
    std::vector<Step> steps;
    if (session.mods)
        for (const std::string& mod : *session.mods)
            steps.push_back({"load " + mod, [mod](Session& s) { return load_mod(s, mod); }});
    steps.push_back({"NextVesk settings", nextvesk_settings});
    steps.push_back({"host start-up block", host_startup});
    for (const std::string& character : characters_with_pattern_files())
        steps.push_back({"host opens " + character + "'s pattern file", [character](Session&) { return open_pattern_file(character); }});
    steps.push_back({"game window", game_window});
    steps.push_back({"message loop", message_loop});
    steps.push_back({"characters in the host", characters_in_host});
    steps.push_back({"decks in the host", decks_in_host});
    steps.push_back({"match 22 vs 3", [](Session&) { return match(22, 3); }});
    steps.push_back({"match 8 vs 5", [](Session&) { return match(8, 5); }});
    steps.push_back({"character framework", character_framework});
    steps.push_back({"shut-down", shut_down});
    steps.push_back({"title code after shut-down", title_after_shut_down});
    return steps;
}

}  // namespace demo
