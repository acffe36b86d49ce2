#include "sim/steps/match_play.h"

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
        if (b == 0 || b == kUnwrittenName) break;
        name.push_back(static_cast<char>(b - 1));
    }
    return name;
}

std::string describe_side(int side, uint32_t id, uint32_t total) {
    uint32_t per_phase = total / 3;
    return "  side " + std::to_string(side) + " (character " + std::to_string(id) + "): character code gives " +
           std::to_string(per_phase) + (per_phase == kCharacterStepValue ? " (the host's own)" : " (patched)");
}

}  // namespace

HostRoster read_host_roster() {
    namespace sites = host::roster_sites;
    HostRoster roster;
    size_t calls_before = fake_host().calls.size();
    NameTableCopy names = run_load_names();
    roster.names_reached = names.reached;
    const auto& calls = fake_host().calls;
    for (size_t i = calls_before; i < calls.size(); ++i)
        if (calls[i].routine == "game_add_archive") roster.archives.push_back(calls[i].text);
    // The first count byte is also the profile-deck code's entry count; the second is the roster's alone.
    roster.count = *host::at<const uint8_t>(sites::count_bytes[1]);
    for (uint32_t id = sites::last_host_id + 1; id < roster.count && id < sites::name_table_entries; ++id) {
        AddedCharacter c;
        c.id = static_cast<int32_t>(id);
        if (names.reached) c.name = listed_name(names.entry(id));
        c.fighter = run_fighter_for_id(c.id);
        if (!c.name.empty() || c.fighter != 0) roster.added.push_back(c);
    }
    return roster;
}

std::vector<std::string> play_match(uint32_t p1, uint32_t p2) {
    SiteResult setup = run_match_set_up(p1, p2);
    if (!setup.reached) return {"  the match set-up did not finish: " + setup.describe()};
    SideTotals totals = run_both_sides();
    if (!totals.reached) return {"  a side's character code did not finish"};
    return {describe_side(1, p1, totals.side1), describe_side(2, p2, totals.side2)};
}

}  // namespace sim
