/*
 * Calls two probes the loaded NextVesk exports for the simulator and turns their answers into
 * text. The summary asks one probe about each key of a fixed sample and keeps only the keys it
 * answered. The notes split another probe's report into lines and tab-separated fields and turn
 * two kinds of line into advice. A null module or a missing export gives an empty result.
 */
#include "sim/steps/settings_summary.h"

#include <sstream>

namespace sim {

namespace {

// A sample of the example script's keys: vorna's, other characters' and a global one.
constexpr const char* kShownKeys[] = {
    "vorna_c_series_number_of_bullets",   "vorna_c_series_sp_damage_1",
    "vorna_c_series_bullet_pattern",      "vorna_dash_speed_init",
    "vorna_6a_series_blockstop",          "nadro_velstra_amulet_b_distance",
    "jorvi_ice_kick_manual_control_speed", "wistel_sky_godess_summon_attack_cooldown_lv_0",
    "global_crushed_orb_regen_lv_1",
};

}  // namespace

std::string nextvesk_settings_summary(HMODULE nextvesk) {
    if (nextvesk == nullptr) return std::string();
    using ValueProbe = const char* (*)(const char*);
    auto probe = reinterpret_cast<ValueProbe>(GetProcAddress(nextvesk, "NextVeskOptionForSimulator"));
    if (probe == nullptr) return std::string();
    std::string out = "NextVesk settings:";
    for (const char* key : kShownKeys)
        if (const char* value = probe(key)) out += std::string(" ") + key + "=" + value;
    return out;
}

std::vector<std::string> nextvesk_option_notes(HMODULE nextvesk) {
    std::vector<std::string> notes;
    if (nextvesk == nullptr) return notes;
    using ReportProbe = const char* (*)();
    auto probe = reinterpret_cast<ReportProbe>(GetProcAddress(nextvesk, "NextVeskOptionReportForSimulator"));
    if (probe == nullptr) return notes;
    std::istringstream report(probe());
    for (std::string line; std::getline(report, line);) {
        std::vector<std::string> field;
        // The split keeps empty fields and always yields at least one: "a\t\tb" gives "a", "",
        // "b", and an empty line gives one empty field, so field[0] always exists.
        for (size_t at = 0, tab; at <= line.size(); at = tab + 1) {
            tab = line.find('\t', at);
            if (tab == std::string::npos) tab = line.size();
            field.push_back(line.substr(at, tab - at));
        }
        // Any other kind of line, or one with another field count, is ignored: "unread" carries
        // the key, "otherwise" carries the key, the given value, the value used and the
        // explanation.
        if (field[0] == "unread" && field.size() == 2)
            notes.push_back("init.lua sets " + field[1] + ", which NextVesk does not read (a misspelt key?)");
        else if (field[0] == "otherwise" && field.size() == 5)
            notes.push_back(field[1] + ": set to " + field[2] + ", NextVesk uses " + field[3] + " (" + field[4] + ")");
    }
    return notes;
}

}  // namespace sim
