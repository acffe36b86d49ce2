// Writes the reference tables that the code already holds, so that the documents cannot drift from
// it: every NextVesk option key (docs/option-keys.md) and every Quimbel patch site
// (docs/quimbel-sites.md). `check` compares the files with what the code gives and names the first
// line that differs; `write` rewrites them.
// usage: doc_tables write|check <docs folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "nextvesk/options/option_keys.h"
#include "quimbel/patch_sites.h"

namespace fs = std::filesystem;
using nextvesk::Getter;
using nextvesk::OptionKey;

namespace {

// Formats a double with up to nine significant digits and no trailing zeros, so 0.5 gives "0.5"
// and 2 gives "2"; nine digits are enough to tell any two 32-bit floats apart.
std::string number(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// The type column, named after how the getter reads the value; each Or variant reads the same kind
// as its plain getter, so they share a line.
std::string type_of(const OptionKey& row) {
    switch (row.getter) {
    case Getter::Bool:
    case Getter::BoolOr: return "boolean";
    case Getter::Int:
    case Getter::IntOr: return "integer";
    case Getter::UintClamped:
    // These two get the unsigned note because bounds_of prints their bounds as uint32_t;
    // IntClamped stays a plain integer with signed bounds.
    case Getter::IntOrClamped: return "integer (bounds compared unsigned)";
    case Getter::IntClamped: return "integer";
    case Getter::Float:
    case Getter::FloatOr:
    case Getter::Double: return "number";
    case Getter::AbsFloat:
    case Getter::AbsFloatOr: return "number, used as its size (absolute value)";
    case Getter::String: return "text";
    case Getter::Enumeration: {
        std::string texts;
        // Joins the enumeration's texts with ", ", each in backticks: texts a and b give "`a`,
        // `b`"; with no texts the column ends in "one of " and nothing after it.
        for (const auto& t : row.texts) texts += (texts.empty() ? "" : ", ") + std::string("`") + t.text + "`";
        return "text, one of " + texts;
    }
    case Getter::RuleOnly: return "sets other options (see its rule)";
    }
    // Reached only for a getter value that no case names; the column is then empty.
    return "";
}

// The default column: booleans print true for any non-zero stored default, texts always print
// "empty" and rule-only keys "-", whatever default_value holds.
std::string default_of(const OptionKey& row) {
    switch (row.getter) {
    case Getter::Bool:
    case Getter::BoolOr: return row.default_value != 0.0 ? "true" : "false";
    case Getter::String: return "empty";
    case Getter::RuleOnly: return "-";
    case Getter::Enumeration:
        // An enumeration prints the text whose number equals the default cut to int32_t (a default
        // of 2.0 finds the entry numbered 2); when none matches, the raw number is printed.
        for (const auto& t : row.texts)
            if (t.number == static_cast<int32_t>(row.default_value)) return "`" + std::string(t.text) + "`";
        return number(row.default_value);
    default: return number(row.default_value);
    }
}

// The bounds column, filled only for the three clamped getters; every other getter prints "-".
std::string bounds_of(const OptionKey& row) {
    switch (row.getter) {
    case Getter::IntClamped: return std::to_string(row.min) + " .. " + std::to_string(row.max);
    // The uint32_t cast shows the bounds as they are compared: a min of -1 prints as 4294967295.
    case Getter::UintClamped: return std::to_string(static_cast<uint32_t>(row.min)) + " .. " + std::to_string(static_cast<uint32_t>(row.max));
    case Getter::IntOrClamped:
        return std::to_string(static_cast<uint32_t>(row.min)) + " .. " + std::to_string(static_cast<uint32_t>(row.max));
    default: return "-";
    }
}

// Two rows fill the same field when they name the same member of the same type.
bool same_field(const OptionKey& a, const OptionKey& b) {
    // Groups getters by which member of row.field they use (flag, f32, f64, text or integer);
    // RuleOnly gets 0, which no case below compares.
    auto kind = [](Getter g) {
        switch (g) {
        case Getter::Bool:
        case Getter::BoolOr: return 1;
        case Getter::Float:
        case Getter::FloatOr:
        case Getter::AbsFloat:
        case Getter::AbsFloatOr: return 2;
        case Getter::Double: return 3;
        case Getter::String: return 4;
        case Getter::RuleOnly: return 0;
        default: return 5;  // the integer getters and enumerations
        }
    };
    // Different kinds never share, and a row is never compared with itself, so walking a block
    // over every row reports only other keys.
    if (kind(a.getter) != kind(b.getter) || &a == &b) return false;
    switch (kind(a.getter)) {
    case 1: return a.field.flag == b.field.flag;
    case 2: return a.field.f32 == b.field.f32;
    case 3: return a.field.f64 == b.field.f64;
    case 4: return a.field.text == b.field.text;
    case 5: return a.field.integer == b.field.integer;
    default: return false;
    }
}

// The rule column: what the key's own rule does, and which key shares its field (the block's rows
// are read in table order, so the later one wins when both are set). Empty for a plain key.
std::string rule_of(const OptionKey& row, std::span<const OptionKey> block) {
    // Starts from the row's own rule text, or empty when rule_says is null.
    std::string says = row.rule_says ? row.rule_says : "";
    for (const OptionKey& other : block) {
        if (!same_field(row, other)) continue;
        // A block's rows sit in one span, so address order is table order: a larger address means
        // the other row is read after this one.
        const bool later = &other > &row;
        says += (says.empty() ? "" : "; ") + std::string("shares its field with `") + other.key + "`" +
                (later ? ", which is read later and wins when both are set" : "; read later, it wins when both are set");
    }
    return says;
}

// Builds the option-keys document: a fixed introduction, then one table per block whose heading
// carries the row count. Rows keep table order, and shared fields are looked for only within the
// row's own block.
std::string option_keys_table() {
    std::ostringstream out;
    out << "# NextVesk option keys\n\n"
        << "Produced from NextVesk's key tables by `doc_tables write docs` (a test fails when this file and the\n"
        << "code disagree). Each key is set in `config/init.lua` with `set_config_option(key, value)`; the keys\n"
        << "are case-sensitive. A key that is not set keeps its default; a key that no row names is ignored (the\n"
        << "demo lists such keys). NextVesk says nothing about any of this.\n\n"
        << "How a value is read:\n\n"
        << "- a text that Lua reads as a number (`\"12\"`, `\" 0x1F \"`, `\"1e1\"`, `\"2.5\"`: decimal, with an exponent,\n"
        << "  or hexadecimal after `0x`, blanks around it allowed) is taken as that number, whatever the key's\n"
        << "  type; any other text (`\"12abc\"`, `\"yes\"`) is a text.\n"
        << "- integer: the number cut toward zero (2.9 gives 2, -2.9 gives -2), through a 32-bit float, so a\n"
        << "  whole number above 16777216 may lose its last digits; a number outside the 32-bit range (1e10)\n"
        << "  becomes -2147483648, and the bounds then apply to that. `true` gives 1, `false` 0, a text 0.\n"
        << "- number: kept as a 32-bit float (about seven digits). `true` gives 1, `false` 0, a text 0.\n"
        << "- boolean: true when the number's integer part is not 0 (0.5 and `\"0.5\"` are false, `\"1\"` is true);\n"
        << "  `true`/`false` as they are; a text is false.\n"
        << "- text: a number or boolean gives an empty text, and so does a text that reads as a number\n"
        << "  (`\"123\"`). A key with a list of texts takes exactly one of them (case-sensitive); any other value\n"
        << "  (`\"12\"` too) leaves the default.\n"
        << "- bounds: a value the script gives outside them is moved to the nearer bound; a default is used as\n"
        << "  it stands. \"compared unsigned\" means a negative value counts as very large and ends at the upper\n"
        << "  bound (-1 gives the upper bound).\n"
        << "- rule: what happens after the key is read, given or not (it may use or set other keys' values).\n";
    // The three blocks in document order; each span is a block's rows as the key table holds them,
    // which rule_of relies on for its address comparison.
    const struct {
        const char* title;
        std::span<const OptionKey> rows;
    } blocks[] = {{"System and global keys", nextvesk::system_option_keys()},
                  {"Vorna keys", nextvesk::vorna_option_keys()},
                  {"Other characters' keys", nextvesk::character_option_keys()}};
    for (const auto& block : blocks) {
        out << "\n## " << block.title << " (" << block.rows.size() << ")\n\n"
            << "| key | type | default | bounds | rule |\n|---|---|---|---|---|\n";
        for (const OptionKey& row : block.rows)
            out << "| `" << row.key << "` | " << type_of(row) << " | " << default_of(row) << " | " << bounds_of(row) << " | "
                << rule_of(row, block.rows) << " |\n";
    }
    return out.str();
}

// Builds the site document grouped by patch list; within a list, sites run from the list's first
// index for its count, and each row shows the site's index into all_sites().
std::string quimbel_sites_table() {
    std::ostringstream out;
    out << "# Quimbel's patch sites\n\n"
        << "Produced from Quimbel's site table by `doc_tables write docs` (a test fails when this file and the\n"
        << "code disagree). `Quimbel.fragments` gives one site entry for each of these " << quimbel::kSiteCount
        << " sites (in any order):\n"
        << "its host address and replaced length must be exactly these. The site number is the site's place in\n"
        << "the table; the list is the override whose patched call applies it.\n\n"
        << "| site | list | host address | replaced length |\n|---|---|---|---|\n";
    const auto sites = quimbel::all_sites();
    // Walks list ids 0 .. kPatchListCount-1 by casting the counter to PatchListId, so the
    // enumeration's values are taken to be those consecutive numbers.
    for (size_t l = 0; l < quimbel::kPatchListCount; ++l) {
        auto list = static_cast<quimbel::PatchListId>(l);
        auto range = quimbel::list_sites(list);
        for (uint32_t i = range.first; i < range.first + range.count; ++i) {
            char address[16];
            // Uppercase hexadecimal padded to at least six digits: 0x4A2F0 prints as 0x04A2F0.
            std::snprintf(address, sizeof address, "0x%06X", sites[i].address);
            out << "| " << i << " | " << quimbel::list_name(list) << " | " << address << " | " << sites[i].length << " |\n";
        }
    }
    return out.str();
}

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first line where the two texts differ, both versions; empty when they agree.
std::string first_difference(const std::string& file_text, const std::string& code_text) {
    // Compares line by line with getline; a final newline makes no extra line, so texts that
    // differ only in whether the last line ends with "\n" count as equal.
    std::istringstream a(file_text), b(code_text);
    std::string la, lb;
    for (int line = 1;; ++line) {
        bool more_a = static_cast<bool>(std::getline(a, la)), more_b = static_cast<bool>(std::getline(b, lb));
        if (!more_a && !more_b) return {};
        // When one text runs out first, the other's line is reported against "(ends)".
        if (!more_a || !more_b || la != lb)
            return "line " + std::to_string(line) + ":\n  the file: " + (more_a ? la : "(ends)") + "\n  the code: " +
                   (more_b ? lb : "(ends)");
    }
}

}  // namespace

// Exit codes: 2 for bad arguments, 1 when check finds a file that differs, 0 when every file
// matches and after write.
int main(int argc, char** argv) {
    if (argc != 3 || (std::string(argv[1]) != "write" && std::string(argv[1]) != "check")) {
        std::fputs("usage: doc_tables write|check <docs folder>\n", stderr);
        return 2;
    }
    const bool write = std::string(argv[1]) == "write";
    const fs::path docs = argv[2];
    // Both texts are built before any file is touched, in either mode; each name is joined to the
    // docs folder given on the command line.
    const std::pair<const char*, std::string> files[] = {{"option-keys.md", option_keys_table()},
                                                         {"quimbel-sites.md", quimbel_sites_table()}};
    int status = 0;
    for (const auto& [name, text] : files) {
        if (write) {
            // Binary mode keeps the "\n" line ends exactly as produced, matching what read gives
            // back to check.
            std::ofstream(docs / name, std::ios::binary) << text;
            continue;
        }
        // Each file is compared on its own, so one run reports every file that differs, each at
        // its first differing line.
        std::string difference = first_difference(read(docs / name), text);
        if (difference.empty()) continue;
        std::fprintf(stderr, "docs/%s does not match the code at %s\n  (rewrite it with: doc_tables write docs)\n", name,
                     difference.c_str());
        // The loop keeps going after a mismatch; status only ever moves from 0 to 1.
        status = 1;
    }
    return status;
}
