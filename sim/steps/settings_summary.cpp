#include "sim/steps/settings_summary.h"

#include <cstdio>
#include <sstream>

#include "nextvesk/options/balance_settings.h"

namespace sim {

namespace {

using Settings = nextvesk::BalanceSettings;
using SettingsProbe = const Settings* (*)();

void add(std::string& out, const char* name, double value) {
    char text[96];
    std::snprintf(text, sizeof text, " %s=%g", name, value);
    out += text;
}

}  // namespace

std::string nextvesk_settings_summary(HMODULE nextvesk) {
    if (nextvesk == nullptr) return std::string();
    auto probe = reinterpret_cast<SettingsProbe>(GetProcAddress(nextvesk, "NextVeskSettingsForSimulator"));
    if (probe == nullptr) return std::string();
    const Settings& s = *probe();
    std::string out = "NextVesk settings:";
    add(out, "vorna_c_series_number_of_bullets", s.vorna_c_series_number_of_bullets);
    add(out, "vorna_c_series_sp_damage_1", s.vorna_c_series_sp_damage_1);
    add(out, "vorna_c_series_bullet_pattern", s.vorna_c_series_bullet_pattern);
    add(out, "vorna_dash_speed_init", s.vorna_dash_speed_init);
    add(out, "vorna_6a_series_blockstop", s.vorna_6a_series_blockstop);
    add(out, "nadro_velstra_amulet_b_distance", s.nadro_velstra_amulet_b_distance);
    add(out, "jorvi_ice_kick_manual_control_speed", s.jorvi_ice_kick_manual_control_speed);
    add(out, "wistel_sky_godess_summon_attack_cooldown_lv_0", s.wistel_sky_godess_summon_attack_cooldown_lv_0);
    add(out, "global_crushed_orb_regen_lv_1", s.global_crushed_orb_regen_lv_1);
    return out;
}

std::vector<std::string> nextvesk_option_notes(HMODULE nextvesk) {
    std::vector<std::string> notes;
    if (nextvesk == nullptr) return notes;
    using ReportProbe = const char* (*)();
    auto probe = reinterpret_cast<ReportProbe>(GetProcAddress(nextvesk, "NextVeskOptionReportForSimulator"));
    if (probe == nullptr) return notes;
    std::istringstream report(probe());
    for (std::string kind, key; report >> kind >> key;) {
        if (kind == "unread") {
            notes.push_back("init.lua sets \"" + key + "\", which NextVesk does not read (a misspelt key?)");
        } else {
            std::string given, used;
            report >> given >> used;
            notes.push_back(key + ": set to " + given + ", NextVesk uses " + used + " (bounded, made a size or set by a rule)");
        }
    }
    return notes;
}

}  // namespace sim
