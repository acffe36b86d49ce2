// The simulator's view of the options, so that the demo can show what they became. Only the Linux
// build, which runs in the simulator, has it; the game's library exports only what its loaders
// call, and NextVesk itself says nothing about any option.
#ifndef _WIN32
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "nextvesk/options/balance_settings.h"
#include "nextvesk/options/option_keys.h"
#include "nextvesk/options/option_store.h"

namespace {

using nextvesk::Getter;
using nextvesk::GivenAs;
using nextvesk::OptionKey;
using nextvesk::OptionValue;

std::string number(double value) {
    char text[48];
    // A whole number as the author would write it, even past the 32-bit range.
    if (std::nearbyint(value) == value && std::fabs(value) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\" + std::to_string(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string truth(bool value) { return value ? "true" : "false"; }

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

std::string choice_text(const OptionKey& row, int32_t value) {
    for (const nextvesk::EnumText& t : row.texts)
        if (t.number == value) return t.text;
    return std::to_string(value);
}

std::string choices(const OptionKey& row) {
    std::string out;
    for (const nextvesk::EnumText& t : row.texts) out += (out.empty() ? "" : ", ") + std::string(t.text);
    return out;
}

bool integer_getter(Getter g) {
    return g == Getter::Int || g == Getter::IntOr || g == Getter::UintClamped || g == Getter::IntClamped ||
           g == Getter::IntOrClamped;
}
bool float_getter(Getter g) {
    return g == Getter::Float || g == Getter::FloatOr || g == Getter::AbsFloat || g == Getter::AbsFloatOr ||
           g == Getter::Double;
}

// The value a row's field holds now, in the key's own terms: a number, true or false, a choice's
// text, a quoted text. Empty for keys that only set other fields.
std::string field_text(const OptionKey& row) {
    const nextvesk::BalanceSettings& s = nextvesk::balance_settings;
    const OptionKey::Field& f = row.field;
    switch (row.getter) {
        case Getter::Bool:
        case Getter::BoolOr: return truth(s.*f.flag);
        case Getter::Enumeration: return choice_text(row, s.*f.integer);
        case Getter::String: return quoted(s.*f.text);
        case Getter::RuleOnly: return {};
        case Getter::Float:
        case Getter::FloatOr:
        case Getter::AbsFloat:
        case Getter::AbsFloatOr: return number(s.*f.f32);
        case Getter::Double: return number(s.*f.f64);
        default: return std::to_string(s.*f.integer);
    }
}

std::string given_text(const OptionValue& given) {
    switch (given.given_as) {
        case GivenAs::boolean: return truth(given.int_value != 0);
        case GivenAs::text: return quoted(given.text);
        default: return number(given.float_value);
    }
}

// Why the key's field differs from what the script gave, each step of the reading that changed
// it; empty when NextVesk uses the value as it was given.
std::vector<std::string> reading_steps(const OptionKey& row, const OptionValue& given) {
    const nextvesk::BalanceSettings& s = nextvesk::balance_settings;
    const OptionKey::Field& f = row.field;
    const char* const kOtherwise = "bounded, made a size or set by a rule";
    std::vector<std::string> why;
    const bool text = given.given_as == GivenAs::text, flag = given.given_as == GivenAs::boolean;
    if (integer_getter(row.getter) || float_getter(row.getter)) {
        if (text) why.push_back("a text where a number is read reads as 0");
        if (flag) why.push_back(truth(given.int_value != 0) + " reads as " + std::to_string(given.int_value));
    }
    if (integer_getter(row.getter)) {
        const float v = given.float_value;
        if (!text && !flag) {
            if (std::isnan(v) || (given.int_value == INT32_MIN && v != -2147483648.0f))
                why.push_back("past the 32-bit range it reads as -2147483648");
            else if (v != static_cast<float>(given.int_value))
                why.push_back("cut toward zero");
        }
        if (s.*f.integer != given.int_value) why.push_back(kOtherwise);
    } else if (float_getter(row.getter)) {
        const double used = row.getter == Getter::Double ? s.*f.f64 : s.*f.f32;
        if (!same(used, given.float_value)) why.push_back(kOtherwise);
    } else if (row.getter == Getter::Bool || row.getter == Getter::BoolOr) {
        if (text) why.push_back("a text where a flag is read reads as false");
        else if (!flag && given.int_value == 0 && given.float_value != 0.0f) why.push_back("cut toward zero");
        if (s.*f.flag != (given.int_value != 0)) why.push_back(kOtherwise);
    } else if (row.getter == Getter::Enumeration) {
        const nextvesk::EnumText* chosen = nullptr;
        for (const nextvesk::EnumText& t : row.texts)
            if (text && given.text == t.text) chosen = &t;
        if (chosen == nullptr) why.push_back("not one of " + choices(row) + ", so the default stays");
        else if (s.*f.integer != chosen->number) why.push_back(kOtherwise);
    } else if (row.getter == Getter::String) {
        if (!text) why.push_back(std::string(flag ? "a flag" : "a number") + " where a text is read gives an empty text");
        else if (s.*f.text != given.text) why.push_back(kOtherwise);
    }
    for (size_t i = 1; i < why.size(); ++i) why[i] = "then " + why[i];
    return why;
}

const OptionKey* find_row(const char* key) {
    for (auto table : {nextvesk::system_option_keys(), nextvesk::vorna_option_keys(), nextvesk::character_option_keys()})
        for (const OptionKey& row : table)
            if (std::string_view(row.key) == key) return &row;
    return nullptr;
}

}  // namespace

// The value a key's field holds, in the key's terms ("fan" for a choice, true, 11.5, a quoted
// text); null for a key no reader knows or one that only sets other fields.
extern "C" __attribute__((visibility("default"))) const char* NextVeskOptionForSimulator(const char* key) {
    static std::string value;
    const OptionKey* row = key ? find_row(key) : nullptr;
    if (row == nullptr || row->getter == Getter::RuleOnly) return nullptr;
    value = field_text(*row);
    return value.c_str();
}

// For the demo, one line each, fields separated by tabs: a key the script set that no reader reads
// ("unread <key>"), and a key whose value NextVesk uses otherwise than the script gave it
// ("otherwise <key> <given> <used> <why>"). Texts are quoted, so no field holds a tab.
extern "C" __attribute__((visibility("default"))) const char* NextVeskOptionReportForSimulator() {
    static std::string report;
    report.clear();
    std::set<std::string, std::less<>> known;
    for (auto table : {nextvesk::system_option_keys(), nextvesk::vorna_option_keys(), nextvesk::character_option_keys()})
        for (const OptionKey& row : table) {
            known.insert(row.key);
            const OptionValue* given = nextvesk::find_option(row.key);
            if (given == nullptr || row.getter == Getter::RuleOnly) continue;
            std::string why;
            for (const auto& step : reading_steps(row, *given)) why += (why.empty() ? "" : ", ") + step;
            if (!why.empty())
                report += "otherwise\t" + std::string(row.key) + "\t" + given_text(*given) + "\t" + field_text(row) + "\t" +
                          why + "\n";
        }
    for (const auto& [key, value] : nextvesk::option_store())
        if (known.count(key) == 0) report += "unread\t" + quoted(key) + "\n";
    return report.c_str();
}
#endif
