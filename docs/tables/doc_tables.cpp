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

std::string number(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string type_of(const OptionKey& row) {
    switch (row.getter) {
    case Getter::Bool:
    case Getter::BoolOr: return "boolean";
    case Getter::Int:
    case Getter::IntOr: return "integer";
    case Getter::UintClamped:
    case Getter::IntOrClamped: return "integer (bounds compared unsigned)";
    case Getter::IntClamped: return "integer";
    case Getter::Float:
    case Getter::FloatOr: return "number";
    case Getter::AbsFloat:
    case Getter::AbsFloatOr: return "number, used as its size (absolute value)";
    case Getter::Double: return "number (double)";
    case Getter::String: return "text";
    case Getter::Enumeration: {
        std::string texts;
        for (const auto& t : row.texts) texts += (texts.empty() ? "" : ", ") + std::string("`") + t.text + "`";
        return "text, one of " + texts;
    }
    case Getter::RuleOnly: return "sets other options (see its rule)";
    }
    return "";
}

std::string default_of(const OptionKey& row) {
    switch (row.getter) {
    case Getter::Bool:
    case Getter::BoolOr: return row.default_value != 0.0 ? "true" : "false";
    case Getter::String: return "empty";
    case Getter::RuleOnly: return "-";
    case Getter::Enumeration:
        for (const auto& t : row.texts)
            if (t.number == static_cast<int32_t>(row.default_value)) return "`" + std::string(t.text) + "`";
        return number(row.default_value);
    default: return number(row.default_value);
    }
}

std::string bounds_of(const OptionKey& row) {
    switch (row.getter) {
    case Getter::IntClamped: return std::to_string(row.min) + " .. " + std::to_string(row.max);
    case Getter::UintClamped: return std::to_string(static_cast<uint32_t>(row.min)) + " .. " + std::to_string(static_cast<uint32_t>(row.max));
    case Getter::IntOrClamped:
        return std::to_string(static_cast<uint32_t>(row.min)) + " .. " + std::to_string(static_cast<uint32_t>(row.max)) +
               " (when given)";
    default: return "-";
    }
}

std::string option_keys_table() {
    std::ostringstream out;
    out << "# NextVesk option keys\n\n"
        << "Produced from NextVesk's key tables by `doc_tables write docs` (a test fails when this file and the\n"
        << "code disagree). Each key is set in `config/init.lua` with `set_config_option(key, value)`. A key\n"
        << "that is not set keeps its default; a value outside the bounds is moved to the nearer bound; a key\n"
        << "that no row names is ignored (the demo lists such keys). \"rule\" marks a key after whose reading a\n"
        << "rule of its own runs (it may set other fields or depend on other keys).\n";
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
                << (row.rule ? "rule" : "") << " |\n";
    }
    return out.str();
}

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
    for (size_t l = 0; l < quimbel::kPatchListCount; ++l) {
        auto list = static_cast<quimbel::PatchListId>(l);
        auto range = quimbel::list_sites(list);
        for (uint32_t i = range.first; i < range.first + range.count; ++i) {
            char address[16];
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
    std::istringstream a(file_text), b(code_text);
    std::string la, lb;
    for (int line = 1;; ++line) {
        bool more_a = static_cast<bool>(std::getline(a, la)), more_b = static_cast<bool>(std::getline(b, lb));
        if (!more_a && !more_b) return {};
        if (!more_a || !more_b || la != lb)
            return "line " + std::to_string(line) + ":\n  the file: " + (more_a ? la : "(ends)") + "\n  the code: " +
                   (more_b ? lb : "(ends)");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::string(argv[1]) != "write" && std::string(argv[1]) != "check")) {
        std::fputs("usage: doc_tables write|check <docs folder>\n", stderr);
        return 2;
    }
    const bool write = std::string(argv[1]) == "write";
    const fs::path docs = argv[2];
    const std::pair<const char*, std::string> files[] = {{"option-keys.md", option_keys_table()},
                                                         {"quimbel-sites.md", quimbel_sites_table()}};
    int status = 0;
    for (const auto& [name, text] : files) {
        if (write) {
            std::ofstream(docs / name, std::ios::binary) << text;
            continue;
        }
        std::string difference = first_difference(read(docs / name), text);
        if (difference.empty()) continue;
        std::fprintf(stderr, "docs/%s does not match the code at %s\n  (rewrite it with: doc_tables write docs)\n", name,
                     difference.c_str());
        status = 1;
    }
    return status;
}
