// The steps the demo plays, in the order the game goes through them. A new step is a function
// taking the session and one line in demo_steps().
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "host/digest.h"
#include "host/image.h"
#include "host/roster_sites.h"
#include "platform/file_access.h"
#include "platform/linux/console_control.h"
#include "platform/linux/test_control.h"
#include "platform/win.h"
#include "sim/programs/character_framework.h"
#include "sim/demo/session.h"
#include "sim/demo/shown_text.h"
#include "sim/demo/startup_limit.h"
#include "sim/steps/deck_play.h"
#include "sim/steps/demo_pattern_file.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_nextvesk.h"
#include "sim/host/host_vesk2.h"
#include "sim/host/host_window.h"
#include "sim/steps/match_play.h"
#include "sim/steps/settings_summary.h"
#include "sim/programs/windows_case.h"

namespace demo {

namespace {

constexpr const char* kHostTitle = "kr417";
constexpr uint32_t kFirstTimerTick = 750;  // ms: when NextVesk's title timer first fires
constexpr uint8_t kJump = 0xE9;

// A name or a title in the host's narrow text, which is in the ANSI code page, as the game shows it.
std::string as_the_game_shows(const std::string& ansi) { return kr::platform::wide_to_utf8(kr::platform::ansi_to_wide(ansi)); }

std::string file_name_of(const std::wstring& windows_path) {
    std::string path = kr::platform::wide_to_utf8(windows_path);
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string module_file_name(HMODULE module) {
    wchar_t path[1024] = {};
    DWORD length = GetModuleFileNameW(module, path, sizeof path / sizeof path[0]);
    return file_name_of(std::wstring(path, length < 1024 ? length : 0));
}

// The game's ini reader keeps a UTF-8 byte-order mark as part of line 1, so a section header on
// that line opens no section and its keys are read by nobody. Says so, with what the section
// costs; true when it cost [General] and with it the Hash, which then needs no line of its own.
bool memvise_mark_note(const char* ini) {
    const auto text = kr::platform::read_file(kr::platform::ansi_to_wide(ini));
    const std::string_view mark = "\xEF\xBB\xBF", blanks = " \t\r\n\v\f\x1a";
    if (!text || std::string_view(*text).substr(0, mark.size()) != mark) return false;
    std::string_view line = std::string_view(*text).substr(mark.size());
    line = line.substr(0, line.find('\n'));
    line.remove_prefix(std::min(line.size(), line.find_first_not_of(blanks)));
    const size_t close = line.rfind(']');
    if (line.empty() || line.front() != '[' || close == std::string_view::npos) return false;
    const std::string section(line.substr(1, close - 1));

    // A later section of the same name is the one the reader finds in its place.
    std::vector<char> names(1 << 16);
    const DWORD length = GetPrivateProfileStringA(nullptr, nullptr, "", names.data(), static_cast<DWORD>(names.size()), ini);
    bool read_later = false;
    for (size_t at = 0; at < length && names[at] != 0; at += std::strlen(names.data() + at) + 1)
        if (lstrcmpiA(names.data() + at, section.c_str()) == 0) read_later = true;
    const bool general = lstrcmpiA(section.c_str(), "General") == 0;
    const std::string shown = "[" + name_as_the_game_reads(section) + "]";
    say("  Memvise.ini starts with a UTF-8 byte-order mark, which the game's ini reader keeps as part of line 1: section " +
        shown + (read_later ? " on line 1 is not read, and the later " + shown + " is read in its place"
                 : general ? " is not read, so Memvise writes nothing"
                           : " is not read, so Memvise writes none of its patches") +
        ". Save it without the mark.");
    return general && !read_later;
}

// Memvise writes nothing, without a word, when the Memvise.ini beside it is missing or its Hash is
// not the host's digest; the demo says which, with both values when they differ.
void memvise_hash_note(HMODULE memvise) {
    char ini[1024] = {};
    DWORD length = GetModuleFileNameA(memvise, ini, sizeof ini);
    if (length == 0 || length >= sizeof ini || !PathRemoveFileSpecA(ini) || !PathAppendA(ini, "Memvise.ini")) return;
    const std::string digest = KR417_HOST_DIGEST;  // the build setting host::kExpectedDigest is made from
    if (!PathFileExistsA(ini)) {
        say("  Memvise.ini is missing (Memvise reads it beside Memvise.dll): Memvise writes no patch");
        return;
    }
    if (memvise_mark_note(ini)) return;
    char hash[64] = {};
    GetPrivateProfileStringA("General", "Hash", "", hash, sizeof hash, ini);
    std::string given = hash;
    while (!given.empty() && (given.back() == ' ' || given.back() == '\t')) given.pop_back();
    if (lstrcmpiA(given.c_str(), digest.c_str()) == 0) return;
    say("  Memvise.ini's Hash " + (given.empty() ? std::string("is missing") : "(" + given + ") differs from") +
        (given.empty() ? "; the host digest is " : " the host digest ") + digest + ": Memvise writes no patch");
}

// A library modstack.txt lists again is the module the loader already has: it gets it back and
// starts it once more, and shut-down ends it once per line too.
void note_listed_again(const Session& s, const std::string& name) {
    const auto& mods = s.loader.mods();
    for (size_t i = 0; i + 1 < mods.size(); ++i) {
        if (mods[i].module != mods.back().module) continue;
        const bool ends = GetProcAddress(mods.back().module, "AtExit") != nullptr;
        std::string earlier = kr::platform::wide_to_utf8(mods[i].path);
        if (earlier.rfind(".\\", 0) == 0) earlier.erase(0, 2);  // the loader's own prefix for a bare name
        say("  " + name + " is the library already loaded for the line \"" + earlier +
            "\": modstack.txt lists it again, so the loader started it once more" +
            (ends ? ", and shut-down calls its AtExit once per line" : ""));
        return;
    }
}

// The loader reads a name as UTF-8 and names it so in its lines, where bytes that are not UTF-8
// (a UTF-16 list's mark) come out as U+FFFD. The demo shows the name's own bytes in every line,
// as in the step's name and the verdict, so that one name reads one way.
std::string with_listed_bytes(std::string line, const std::string& read, const std::string& listed) {
    if (read == listed) return line;
    for (size_t at = line.find(read); at != std::string::npos; at = line.find(read, at + listed.size()))
        line.replace(at, read.size(), listed);
    return line;
}

// A line that goes on after the name with a '#' is a library of that whole name to the loader,
// which takes only a line starting with '#' for a comment.
bool holds_a_comment(const std::string& name) {
    const size_t hash = name.find('#');
    return hash != std::string::npos && hash > 0 && (name[hash - 1] == ' ' || name[hash - 1] == '\t');
}

// The mod loader loads one mod of modstack.txt from the game folder. A library that the mod
// loads itself while it starts (vesk2 binding NextVesk) is named with the mod that loaded it;
// the mod's own library, however modstack.txt spells its name, is not.
StepEnd load_mod(Session& s, const std::string& name) {
    size_t before = s.loader.log().size();
    std::vector<std::wstring> modules_before = kr::winsim::loaded_modules();
    // A bare name is looked for in the game folder, as the loader does.
    std::wstring path = kr::platform::utf8_to_wide(name);
    if (PathIsRelativeW(path.c_str())) path = L".\\" + path;
    const std::string read = kr::platform::wide_to_utf8(kr::platform::utf8_to_wide(name));
    const auto said = s.loader.on_log;
    s.loader.on_log = [&](const std::string& line) {
        if (said) said(with_listed_bytes(line, read, name));
    };
    bool loaded = false;
    {
        StartupLimit limit(name + "'s start-up");
        loaded = s.loader.load(path);
    }
    s.loader.on_log = said;
    // The verdict holds the names' bytes as they stand: the supervisor shows them, as every line,
    // once it named the files they are.
    if (!loaded) {
        // The loader's line says why: "load .\x: <reason>".
        const std::string why = s.loader.log().size() > before ? with_listed_bytes(s.loader.log().back(), read, name)
                                                               : std::string("cannot load");
        const std::string head = "load " + with_listed_bytes(kr::platform::wide_to_utf8(path), read, name) + ": ";
        s.problems.push_back(name + ": " + (why.rfind(head, 0) == 0 ? why.substr(head.size()) : why));
        if (holds_a_comment(name))
            say("  (the loader takes the whole line \"" + name +
                "\" of modstack.txt for the library's name: a comment takes a whole line, one that starts with #)");
    } else if (!s.loader.mods().back().accepted) {
        s.problems.push_back(name + ": refused this host build (CheckVersion answered false)");
    } else if (!s.loader.mods().back().initialized) {
        s.problems.push_back(name + ": did not start (Initialize answered false)");
    }
    HMODULE own = loaded ? s.loader.mods().back().module : nullptr;
    if (own && lstrcmpiA(module_file_name(own).c_str(), "Memvise.dll") == 0) memvise_hash_note(own);
    for (const std::wstring& module : kr::winsim::loaded_modules()) {
        if (std::find(modules_before.begin(), modules_before.end(), module) != modules_before.end()) continue;
        if (GetModuleHandleW(module.c_str()) == own) continue;
        say("  " + file_name_of(module) + " was loaded by " + name + " while it started (" + kr::platform::wide_to_utf8(module) + ")");
    }
    if (loaded) note_listed_again(s, name);
    return StepEnd::kGoOn;
}

// What chosen NextVesk options became once the script ran (bounded, made absolute, enumerated).
StepEnd nextvesk_settings(Session&) {
    HMODULE nextvesk = GetModuleHandleA("NextVesk.dat");
    if (nextvesk == nullptr) {
        say("  NextVesk is not loaded: no option was read");
        return StepEnd::kGoOn;
    }
    std::string summary = sim::nextvesk_settings_summary(nextvesk);
    if (!summary.empty()) say("  " + summary);
    for (const auto& note : sim::nextvesk_option_notes(nextvesk)) say("  " + note);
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

// A character whose pattern file the host opens: its name as the host holds it (ANSI) and as the
// game shows it, and the file in the mod folder.
struct PatternCharacter {
    std::string host_name;
    std::string shown;
    std::filesystem::path file;
    bool init_generator_replaced = false;  // add_character's script took the name from init.lua's
};

// Why a generator NextVesk was given for the character will not run, said before the host opens
// its pattern file (a name without an id ends the game there).
void generator_not_run_notes(const PatternCharacter& c) {
    if (c.init_generator_replaced)
        say("  NextVesk runs the generator of add_character's script for \"" + c.shown +
            "\", not the one config/init.lua registered under that name: vesk2 hands the script over when the host "
            "first loads the character, after init.lua ran, and a later registration for a name replaces the earlier "
            "(docs/mod-authors.md, \"Pattern generators\")");
    for (const auto& g : sim::registered_generators(GetModuleHandleA("NextVesk.dat")))
        if (g.name == c.host_name && g.id < 0)
            say("  NextVesk holds a generator for \"" + c.shown +
                "\" but no character id for the name, so it does not run it and ends the game: give the name an id "
                "(register_pattern_generator_with_id, or add_character's script; docs/mod-authors.md, \"Pattern "
                "generators\")");
}

// Why the host read a pattern file itself although NextVesk is loaded: the names that do have a
// generator, since a name registered otherwise than the host asks for it (another spelling, or an
// id that registers nothing) is the likely cause.
std::string no_generator_note(const std::string& shown) {
    std::string registered;
    for (const auto& g : sim::registered_generators(GetModuleHandleA("NextVesk.dat")))
        registered += (registered.empty() ? "" : ", ") + ("\"" + as_the_game_shows(g.name) + "\"") +
                      (g.id < 0 ? std::string(" (no id)") : " (id " + std::to_string(g.id) + ")");
    return "  (no generator is registered for \"" + shown + "\"; " +
           (registered.empty() ? std::string("NextVesk holds no generator") : "generators are registered for " + registered) +
           ". register_pattern_generator_with_id registers nothing when its id is below 22 or its name is a host "
           "character's)";
}

// A match loads a character: the host opens its pattern file (its archive holds it, here the
// file of the same name in the character's folder, found as Windows finds it), which NextVesk
// serves through the character's generator when one is registered for its name.
StepEnd open_pattern_file(const PatternCharacter& c) {
    std::ifstream in(c.file, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    say("  data/character/" + c.shown + "/" + c.shown + ".pat (" + c.file.generic_string() + "): " +
        std::to_string(file.size()) + " bytes, first hit's damage " + std::to_string(sim::first_frame_damage(file)));
    generator_not_run_notes(c);
    auto opened = sim::host_open_pattern_file("data/character/" + c.host_name + "/" + c.host_name + ".pat", file);
    if (!opened.open.reached) return host_code_stopped(opened.open.signal, opened.open.fault_eip, opened.open.fault_address);
    if (!opened.opened) {
        say("  the host could not open it");
        return StepEnd::kGoOn;
    }
    say(std::string("  the host read ") + std::to_string(opened.bytes.size()) + " bytes through " +
        (opened.proxy ? "NextVesk's file proxy" : "its own reader") + ", first hit's damage " +
        std::to_string(sim::first_frame_damage(opened.bytes)));
    for (const auto& line : sim::changes_not_kept_lines(GetModuleHandleA("NextVesk.dat"), c.host_name, c.shown)) say(line);
    if (!opened.proxy)
        say(GetModuleHandleA("NextVesk.dat") == nullptr ? "  (NextVesk is not loaded, so nothing stands between the host and the file)"
                                                        : no_generator_note(c.shown));
    return StepEnd::kGoOn;
}

// The pattern file of a character in the mod folder (characters/<name>/<name>.pat, any letter
// case); nothing when it has none.
std::optional<std::filesystem::path> pattern_file_of(const std::string& character) {
    std::filesystem::path file = sim::windows_case(std::filesystem::path("characters") / character / (character + ".pat"));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

// The characters of the mod folder that bring a pattern file, beyond those already named.
std::vector<PatternCharacter> other_characters_with_pattern_files(const std::vector<std::string>& named) {
    std::vector<PatternCharacter> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(sim::windows_case("characters"), ec)) {
        // A folder named in Windows-1252 is the character whose name reads so.
        const std::string name = kr::winsim::readable_text(entry.path().filename().string());
        bool known = false;
        for (const auto& n : named) known = known || lstrcmpiA(n.c_str(), name.c_str()) == 0;
        if (known) continue;
        if (auto file = pattern_file_of(name))
            found.push_back({kr::platform::wide_to_ansi(kr::platform::utf8_to_wide(name)), name, *file});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.shown < b.shown; });
    return found;
}

// The game window, titled by the host's title code (vesk2's title hook adds its suffix there).
StepEnd game_window(Session&) {
    std::string title = sim::run_title_site(kHostTitle);
    if (title.empty()) return host_code_stopped(0, 0, 0);
    sim::create_game_window(title);
    say("  title: \"" + as_the_game_shows(sim::window_title()) + "\"");
    return StepEnd::kGoOn;
}

// The message loop runs until NextVesk's title timer has had its first tick. The text init.lua
// gave the title (all of it, or what it added) is read as the game reads a name, so a text saved
// in UTF-8 gets the name's note.
StepEnd message_loop(Session&) {
    const std::string before = sim::window_title();
    int fired = sim::pump_messages(kFirstTimerTick);
    const std::string after = sim::window_title();
    say("  after " + std::to_string(kFirstTimerTick) + " ms: " + std::to_string(fired) + " timer(s) fired, title: \"" +
        as_the_game_shows(after) + "\"");
    if (after != before) {
        const std::string given = after.rfind(before, 0) == 0 ? after.substr(before.size()) : after;
        if (given_in_utf8(given)) say(utf8_title_note(given));
    }
    return StepEnd::kGoOn;
}

// A match set up in the host, then both sides' character code run: an added character's patch
// file goes in (on its own side only against its base character).
StepEnd match(sim::MatchSide side1, sim::MatchSide side2) {
    sim::MatchPlay play = sim::play_match(side1, side2);
    for (const auto& line : play.lines) say(line);
    if (!play.stopped.empty())
        return host_code_stopped(play.stopped_run, play.stopped);
    if (GetModuleHandleA("vesk2.dll") != nullptr &&
        (side1.id <= host::roster_sites::last_host_id || side2.id <= host::roster_sites::last_host_id))
        say("  (vesk2 looks for a patch file for each side: a host character has none, and for it vesk2 prints a "
            "\"[parse file]\" block with \"[error] path is empty\" above; nothing to mend)");
    return StepEnd::kGoOn;
}

// Why the host lists no added character. vesk2 prints why its start-up stopped only in debug
// mode, which is also when it opens its console.
std::string why_no_added_character() {
    if (GetModuleHandleA("vesk2.dll") == nullptr) return "vesk2 is not loaded";
    // vesk2's jump at the id-to-fighter site is there once it registered its roster.
    if (*host::at<const uint8_t>(host::roster_sites::base_id_site) == kJump)
        return "vesk2 added none (see add_character in config/vesk2.lua)";
    const bool printed = kr::winsim::console_state().attached;
    if (GetModuleHandleA("NextVesk.dat") == nullptr)
        return std::string("vesk2 found no NextVesk, so its start-up stopped before it added its characters to the host: "
                           "added characters need NextVesk (list NextVesk.dat in modstack.txt)") +
               (printed ? "; vesk2's own line is under its load step" : "");
    return std::string("vesk2 did not register its characters in the host (its start-up stopped early: ") +
           (printed ? "see its lines under its load step)" : "it says why only in debug mode, set_debug_mode(true))");
}

// The host lists its characters and turns the added ones into the fighters they play on (the
// first resolve hands an added character's generator script to NextVesk). The steps that use the
// author's characters follow: their pattern files, the first added character's decks, and two
// matches of it, against its base character and against another of the host's.
StepEnd characters_in_host(Session& s) {
    const auto generators_before = sim::registered_generators(GetModuleHandleA("NextVesk.dat"));
    sim::HostRoster roster = sim::read_host_roster();
    const auto replaced =
        sim::replaced_generators(generators_before, sim::registered_generators(GetModuleHandleA("NextVesk.dat")));
    if (!roster.names_reached) say("  the host's name routine did not finish");
    for (const auto& archive : roster.archives) say("  archive added by vesk2: " + archive);
    say("  the host's loops count " + std::to_string(roster.count) + " characters");
    if (roster.added.empty()) say("  no added character: " + why_no_added_character());
    std::vector<std::string> named;
    std::vector<PatternCharacter> with_files;
    for (const auto& c : roster.added) {
        // The host holds the name as vesk2 read it, in the ANSI code page.
        const std::string shown = as_the_game_shows(c.name);
        say("  id " + std::to_string(c.id) + " -> fighter " + std::to_string(c.fighter) +
            (c.name.empty() ? std::string(", no name in the host's list") : ", listed as \"" + shown + "\""));
        if (c.name.empty()) continue;
        if (given_in_utf8(c.name)) say(utf8_name_note(c.name));
        named.push_back(shown);
        if (auto file = pattern_file_of(shown))
            with_files.push_back({c.name, shown, *file, std::find(replaced.begin(), replaced.end(), c.name) != replaced.end()});
    }
    for (auto& other : other_characters_with_pattern_files(named)) with_files.push_back(std::move(other));
    for (const auto& c : with_files)
        s.next.push_back({"host opens " + c.shown + "'s pattern file", [c](Session&) { return open_pattern_file(c); }});
    if (roster.added.empty()) return StepEnd::kGoOn;

    const int32_t id = roster.added.front().id;
    const uint32_t base = roster.added.front().fighter;
    const uint32_t other = base == 0 ? 1 : 0;  // a host character that is not its base
    s.next.push_back({"decks in the host", [id](Session&) {
                          for (const auto& line : sim::play_deck_loading(id)) say(line);
                          return StepEnd::kGoOn;
                      }});
    const sim::MatchSide added{static_cast<uint32_t>(id), base};
    s.next.push_back({"match " + std::to_string(id) + " vs " + std::to_string(base),
                      [added, base](Session&) { return match(added, {base, base}); }});
    s.next.push_back({"match " + std::to_string(id) + " vs " + std::to_string(other),
                      [added, other](Session&) { return match(added, {other, other}); }});
    return StepEnd::kGoOn;
}

// The character framework loads Quimbel for a match: sizes, one character, two ticks, release.
StepEnd character_framework(Session&) {
    StepEnd end = StepEnd::kGoOn;
    sim::demo_character_framework(L".\\Quimbel.dll", say, [&](const std::string& call, const sim::SiteResult& run) {
        end = host_code_stopped(run, call);
    });
    return end;
}

StepEnd shut_down(Session& s) {
    s.loader.shut_down();
    return StepEnd::kGoOn;
}

// What the host's title code gives once the mods are shut down (vesk2 keeps its title hook).
StepEnd title_after_shut_down(Session&) {
    std::string title = sim::run_title_site(kHostTitle);
    if (title.empty()) return host_code_stopped(0, 0, 0);
    say("  title code gives: \"" + as_the_game_shows(title) + "\"");
    return StepEnd::kGoOn;
}

}  // namespace

std::vector<Step> demo_steps(const Session& session) {
    std::vector<Step> steps;
    if (session.mods)
        for (const std::string& mod : *session.mods)
            // A name holds what the loader read, a control byte or a NUL of a UTF-16 file included.
            steps.push_back({"load " + shown_bytes(mod), [mod](Session& s) { return load_mod(s, mod); }});
    steps.push_back({"NextVesk settings", nextvesk_settings});
    steps.push_back({"host start-up block", host_startup});
    steps.push_back({"game window", game_window});
    steps.push_back({"message loop", message_loop});
    steps.push_back({"characters in the host", characters_in_host});  // adds the steps of the author's characters
    steps.push_back({"character framework", character_framework});
    steps.push_back({"shut-down", shut_down});
    steps.push_back({"title code after shut-down", title_after_shut_down});
    return steps;
}

}  // namespace demo
