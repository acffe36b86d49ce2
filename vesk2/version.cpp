/*
 * Parses and formats "major.minor[letter]" version records and orders them. It sets vesk2's own
 * version, installing or removing the title hook as it does, and keeps each character's changelog
 * sorted oldest first.
 */
#include "vesk2/version.h"

#include <algorithm>
#include <optional>

#include "vesk2/patch/number_parsers.h"
#include "vesk2/title_hook.h"

namespace vesk2 {

version_s own_version{kVersionKind, 0, 0, 0};
std::map<Character, std::vector<version_s>> changelogs;

namespace {

// A part that parse_u8 rejects counts as 0.
uint8_t leading_number(std::string_view part) { return parse_u8(part).value_or(0); }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

void parse_version(std::string_view text, version_s& record) {
    size_t dot = text.find('.');
    std::string_view first = dot == std::string_view::npos ? text : text.substr(0, dot);
    // With no dot, both parts read the whole text: "7" gives major 7 and minor 7, formatted as
    // "7.07".
    std::string_view second = dot == std::string_view::npos ? text : text.substr(dot + 1);
    record.major = leading_number(first);
    record.minor = leading_number(second);
    if (!text.empty() && is_ascii_letter(text.back())) {
        char c = text.back();
        // An uppercase final letter is stored as lowercase; without a final letter, the record's
        // letter is left as it was.
        record.letter = static_cast<int8_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
}

std::string format_version(const version_s& record) {
    std::string out = std::to_string(record.major) + ".";
    // The minor is padded to two digits: major 1, minor 5 gives "1.05".
    if (record.minor < 10) out += "0";
    out += std::to_string(record.minor);
    if (record.letter != 0) out += static_cast<char>(record.letter);
    return out;
}

bool version_equal(const version_s& a, const version_s& b) {
    return a.major == b.major && a.minor == b.minor && a.letter == b.letter;
}

bool version_greater(const version_s& a, const version_s& b) {
    if (a.major != b.major) return a.major > b.major;
    if (a.minor != b.minor) return a.minor > b.minor;
    // A letter of 0 means none, so it sorts below any letter: 1.05a is greater than 1.05.
    return a.letter > b.letter;
}

void set_version(std::string_view text, TitleSuffix suffix) {
    // A text without a letter keeps the letter already set: peers of other builds compare the
    // record byte for byte, so it must come out as theirs does.
    parse_version(text, own_version);
    if (suffix == TitleSuffix::keep)
        install_title_hook();
    else
        remove_title_hook();
}

void set_changelog(Character id, const std::vector<std::string>& texts) {
    // The list starts with a zero record. The sort keeps it ahead of any parsed records that also
    // compare equal to 0.00.
    std::vector<version_s> list{version_s{kVersionKind, 0, 0, 0}};
    for (const std::string& text : texts) {
        version_s record{kVersionKind, 0, 0, 0};
        parse_version(text, record);
        list.push_back(record);
    }
    // comp(a, b) is b > a, so the order is ascending (oldest first); stable_sort keeps equal
    // versions in their given order.
    std::stable_sort(list.begin(), list.end(), [](const version_s& a, const version_s& b) { return version_greater(b, a); });
    changelogs[id] = std::move(list);
}

}  // namespace vesk2
