/*
 * Produces the demo's text lines from runs of the simulated host: describe_characters loads the
 * name table once and, per id, runs the id-to-fighter routine. play_match runs the match set-up,
 * then both sides, and turns each side's total into a per-phase value.
 */
#include "sim/match_play.h"

#include "sim/host_match.h"
#include "sim/host_roster.h"

namespace sim {

namespace {

// The name as the host reads it back: each byte less one, up to the terminator.
std::string listed_name(const std::array<uint8_t, 16>& entry) {
    std::string name;
    for (uint8_t b : entry) {
        // Stops at a zero byte or at the unwritten-name marker; a full 16-byte entry with neither
        // gives all 16 characters.
        if (b == 0 || b == kUnwrittenName) break;
        name.push_back(static_cast<char>(b - 1));
    }
    return name;
}

std::string describe_side(int side, uint32_t id, uint32_t total) {
    // The total covers three phases: a total of 300 gives 100 per phase.
    uint32_t per_phase = total / 3;
    return "  side " + std::to_string(side) + " (character " + std::to_string(id) + "): character code gives " +
           std::to_string(per_phase) + (per_phase == kCharacterStepValue ? " (the host's own)" : " (patched)");
}

}  // namespace

std::vector<std::string> describe_characters(const std::vector<int32_t>& ids) {
    std::vector<std::string> lines;
    NameTableCopy names = run_load_names();
    for (int32_t id : ids) {
        std::string line = "  id " + std::to_string(id) + " -> fighter " + std::to_string(run_fighter_for_id(id));
        // The host's own characters keep the names the host wrote; only added ones are vesk2's.
        if (names.reached && id > static_cast<int32_t>(host::roster_sites::last_host_id) &&
            static_cast<uint32_t>(id) < host::roster_sites::name_table_entries) {
            std::string name = listed_name(names.entry(static_cast<uint32_t>(id)));
            line += name.empty() ? ", no name in the host's list" : ", listed as \"" + name + "\"";
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> play_match(uint32_t p1, uint32_t p2) {
    SiteResult setup = run_match_set_up(p1, p2);
    // No side runs when the set-up did not finish.
    if (!setup.reached) return {"  the match set-up did not finish: " + setup.describe()};
    SideTotals totals = run_both_sides();
    if (!totals.reached) return {"  a side's character code did not finish"};
    return {describe_side(1, p1, totals.side1), describe_side(2, p2, totals.side2)};
}

}  // namespace sim
