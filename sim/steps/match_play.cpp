/*
 * Reads the host's roster and plays a match, both through host code. read_host_roster runs the
 * host's name routine and collects the archives added by calls the fake host logged during that
 * run. It then walks the ids past the host's own up to the roster count, keeping those with a name
 * or a fighter. play_match runs the match set-up, then both sides' character code, and turns each
 * side's values into one line that says whether they are the host's own or patched.
 */
#include "sim/steps/match_play.h"

#include <algorithm>

#include "host/image.h"
#include "host/roster_sites.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_match.h"
#include "sim/host/host_roster.h"

namespace sim {

namespace {

// The name as the host reads it back: each byte less one, up to the terminator.
std::string listed_name(const std::array<uint8_t, 16>& entry) {
    std::string name;
    for (uint8_t b : entry) {
        // kUnwrittenName also ends the name, so an entry never written gives an empty one; byte
        // 0x42 reads as 'A'.
        if (b == 0 || b == kUnwrittenName) break;
        name.push_back(static_cast<char>(b - 1));
    }
    return name;
}

std::string values_text(const std::array<int32_t, kSidePhases>& values) {
    // One number when every call gave the same value; otherwise all of them, so 100, 80, 80 print
    // as "100, 80, 80 at its N calls".
    bool same = std::all_of(values.begin(), values.end(), [&](int32_t v) { return v == values[0]; });
    if (same) return std::to_string(values[0]);
    std::string out;
    for (int32_t v : values) out += (out.empty() ? "" : ", ") + std::to_string(v);
    return out + " at its " + std::to_string(kSidePhases) + " calls";
}

std::string describe_side(int side, const MatchSide& own, const MatchSide& other, const std::array<int32_t, kSidePhases>& values) {
    // Host's own only when every call gave kCharacterStepValue; any other value makes the side
    // patched.
    const bool host_own = std::all_of(values.begin(), values.end(), [](int32_t v) { return v == int32_t{kCharacterStepValue}; });
    std::string mark = " (patched)";
    if (host_own) {
        mark = " (the host's own)";
    } else if (own.id <= host::roster_sites::last_host_id && own.fighter != other.fighter) {
        // A host character's side changed by the other side's file: vesk2 guards a file by side
        // only when both sides play one fighter, and here every fighter shares the character code.
        mark = " (patched: the sides play different fighters (" + std::to_string(other.fighter) + " and " +
               std::to_string(own.fighter) +
               "), so vesk2 puts the patch files in without a side guard, and in this simulated host every fighter "
               "runs this same character code)";
    }
    return "  side " + std::to_string(side) + " (character " + std::to_string(own.id) + "): character code gives " +
           values_text(values) + mark;
}

}  // namespace

HostRoster read_host_roster() {
    namespace sites = host::roster_sites;
    HostRoster roster;
    // The log's length before the name routine runs, so only archives added by this run are
    // collected.
    size_t calls_before = fake_host().calls.size();
    NameTableCopy names = run_load_names();
    roster.names_reached = names.reached;
    const auto& calls = fake_host().calls;
    for (size_t i = calls_before; i < calls.size(); ++i)
        if (calls[i].routine == "game_add_archive") roster.archives.push_back(calls[i].text);
    // The first count byte is also the profile-deck code's entry count; the second is the roster's alone.
    roster.count = *host::at<const uint8_t>(sites::count_bytes[1]);
    // Ids start past the host's own and stop at the smaller of the count and the table size, so
    // names.entry stays inside the table.
    for (uint32_t id = sites::last_host_id + 1; id < roster.count && id < sites::name_table_entries; ++id) {
        AddedCharacter c;
        c.id = static_cast<int32_t>(id);
        // Without a name table the name stays empty and only the fighter decides whether the id is
        // kept.
        if (names.reached) c.name = listed_name(names.entry(id));
        c.fighter = run_fighter_for_id(c.id);
        if (!c.name.empty() || c.fighter != 0) roster.added.push_back(c);
    }
    return roster;
}

MatchPlay play_match(MatchSide side1, MatchSide side2) {
    MatchPlay play;
    SiteResult setup = run_match_set_up(side1.id, side2.id);
    if (!setup.reached) {
        play.stopped = "the match set-up";
        play.stopped_run = setup;
        return play;
    }
    SideTotals totals = run_both_sides();
    // When side 2 stopped, side 1 had finished, so its line is kept before returning.
    if (totals.stopped_side == 2) play.lines.push_back(describe_side(1, side1, side2, totals.values[0]));
    if (!totals.reached) {
        play.stopped = "side " + std::to_string(totals.stopped_side) + "'s character code";
        play.stopped_run = totals.stopped;
        return play;
    }
    // values[0] is side 1 and values[1] side 2; each side is described against the other for the
    // fighter check.
    play.lines = {describe_side(1, side1, side2, totals.values[0]), describe_side(2, side2, side1, totals.values[1])};
    return play;
}

}  // namespace sim
