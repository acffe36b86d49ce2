// The simulator's view of the settings record, so that the demo can show what the options became.
// Only the Linux build, which runs in the simulator, has it; the game's library exports only what
// its loaders call.
#ifndef _WIN32
#include <cstdio>
#include <set>
#include <string>

#include "nextvesk/options/balance_settings.h"
#include "nextvesk/options/option_keys.h"
#include "nextvesk/options/option_store.h"

extern "C" __attribute__((visibility("default"))) const nextvesk::BalanceSettings* NextVeskSettingsForSimulator() {
    return &nextvesk::balance_settings;
}

namespace {

std::string number(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The value a row's field holds now, and what the script gave for it, as numbers; false for rows
// that hold no number (flags, texts, enumerations, keys that only set others).
bool given_and_used(const nextvesk::OptionKey& row, const nextvesk::OptionValue& given, double& set, double& used) {
    using nextvesk::Getter;
    const nextvesk::BalanceSettings& s = nextvesk::balance_settings;
    switch (row.getter) {
    case Getter::Int:
    case Getter::IntOr:
    case Getter::UintClamped:
    case Getter::IntClamped:
    case Getter::IntOrClamped:
        set = given.int_value;
        used = s.*row.field.integer;
        return true;
    case Getter::Float:
    case Getter::FloatOr:
    case Getter::AbsFloat:
    case Getter::AbsFloatOr:
        set = given.float_value;
        used = s.*row.field.f32;
        return true;
    case Getter::Double:
        set = given.float_value;
        used = s.*row.field.f64;
        return true;
    default:
        return false;
    }
}

}  // namespace

// For the demo, one line each: a key the script set that no reader reads ("unread <key>"), and a
// key whose value NextVesk uses differently from how the script gave it, bounded, made absolute or
// changed by a rule ("changed <key> <given> <used>"). The options themselves stay silent in the game.
extern "C" __attribute__((visibility("default"))) const char* NextVeskOptionReportForSimulator() {
    static std::string report;
    report.clear();
    std::set<std::string, std::less<>> known;
    for (auto table : {nextvesk::system_option_keys(), nextvesk::vorna_option_keys(), nextvesk::character_option_keys()})
        for (const nextvesk::OptionKey& row : table) {
            known.insert(row.key);
            const nextvesk::OptionValue* given = nextvesk::find_option(row.key);
            double set = 0, used = 0;
            if (given && given->text.empty() && given_and_used(row, *given, set, used) && set != used)
                report += std::string("changed ") + row.key + " " + number(set) + " " + number(used) + "\n";
        }
    for (const auto& [key, value] : nextvesk::option_store())
        if (known.count(key) == 0) report += "unread " + key + "\n";
    return report.c_str();
}
#endif
