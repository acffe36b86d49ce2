/*
 * Turns patch-file text into patch records that are linked to named function blocks. The text is
 * first cut into records, one per line that is neither blank nor starts with ';', each keeping its
 * file line number. A small state machine then reads each record as a "func name" opener, a body
 * line, an "end", or a patch line of the form "address = name[:size]". After every record is read,
 * each patch this call added is bound to its function by name. Patches whose function is missing
 * are dropped, and unused functions draw a warning. parse_file wraps this with file checks,
 * console output and the source path.
 */
#include "vesk2/patch/patch_file_parser.h"

#include <cstdio>
#include <set>
#include <string_view>
#include <vector>

#include "host/image.h"
#include "platform/file_access.h"
#include "platform/utf8_mark.h"
#include "vesk2/patch/console_out.h"
#include "vesk2/patch/number_parsers.h"

namespace vesk2 {

namespace {

// Used when a patch line has no ":size" part; it matches the default in patch_s.
constexpr uint32_t kDefaultSpaceSize = 5;

// These are the same six characters std::isspace accepts in the C locale, with no dependence on
// the current locale.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

struct LineRecord {
    // The 1-based file line on which the record's text begins.
    uint64_t line;
    std::string_view text;  // from the first non-blank character through the line feed
};

// Leading blanks are skipped while line feeds are counted, so whole blank lines cost nothing. A
// ';' counts as a comment only where it is the first non-blank character. For example, "\n
// ;x\n401000=f" yields one record, {3, "401000=f"}. A '\r' before the line feed stays in the text.
std::vector<LineRecord> split_records(std::string_view text) {
    std::vector<LineRecord> records;
    uint64_t line = 1;
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && is_blank(text[pos])) {
            if (text[pos] == '\n') ++line;
            ++pos;
        }
        // Only blanks were left, so no empty trailing record is made.
        if (pos >= text.size()) break;
        size_t lf = text.find('\n', pos);
        size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        if (text[pos] != ';') records.push_back({line, text.substr(pos, end - pos)});
        // The last line may lack a line feed; the count only matters for later records.
        if (lf != std::string_view::npos) ++line;
        pos = end;
    }
    return records;
}

// Gives lowercase digits with no prefix. Sixteen bytes are ample for eight digits and the
// terminator.
std::string hex_address(uint32_t address) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", address);
    return buf;
}

std::string line_prefix(const char* kind, uint64_t line) {
    return std::string(kind) + " line " + std::to_string(line) + ": ";
}

void warn(uint64_t line, const std::string& text) { print_text(line_prefix("[warning]", line) + text + "\n"); }

// The address of a patch line: the hexadecimal digits it starts with (the first other character
// ends the number, so "401000h" and "401000 ; site" read 401000), inside the host's code; "0x..."
// reads as 0 and is refused there. The text runs up to the "=" less any blanks before it, so
// "4248d1=hook" and "4248d1 = hook" agree.
std::optional<uint32_t> parse_site_address(std::string_view text) {
    auto address = parse_u32(text, 16);
    if (!address || !host::kCode.contains(*address)) return std::nullopt;
    return address;
}

// functions maps names to blocks, and a later block of the same name replaces the earlier one.
// current is the block being filled while block_open is set. added holds only the keys this call
// inserted, so patches already in the map from earlier calls are not linked again.
struct ParseState {
    std::map<std::string, std::shared_ptr<func_s>> functions;
    std::shared_ptr<func_s> current;
    bool block_open = false;
    std::set<uint64_t> added;  // addresses of the patches this parse entered
};

void read_patch_line(const LineRecord& record, PatchMap& patches, ParseState& state) {
    std::string_view text = record.text;
    size_t eq = text.find('=');
    // A line without '=' is only warned about and skipped; it does not stop the parse.
    if (eq == std::string_view::npos) {
        warn(record.line, "parsing failed '" + std::string(text) + "'");
        return;
    }
    std::string_view address_text = text.substr(0, eq);
    while (!address_text.empty() && is_blank(address_text.back())) address_text.remove_suffix(1);
    // Leading blanks were already removed by split_records, so the text here is trimmed at both
    // ends.
    auto address = parse_site_address(address_text);
    if (!address) {
        warn(record.line, "address parsing failed '" + std::string(address_text) + "'");
        return;
    }

    // Every blank is removed, inside as well as around, and the trailing line feed goes too. So
    // "my func : 8" becomes "myfunc:8".
    std::string rest;
    for (char c : text.substr(eq + 1))
        if (!is_blank(c)) rest.push_back(c);
    std::string name = rest;
    uint32_t size = kDefaultSpaceSize;
    // Only the first colon splits the text. For example, "hook:12" gives name "hook" and size 12.
    // An unreadable size is warned about, but the patch is still added with size 5.
    if (size_t colon = rest.find(':'); colon != std::string::npos) {
        name = rest.substr(0, colon);
        std::string size_text = rest.substr(colon + 1);
        if (auto parsed = parse_u32(size_text, 10)) {
            size = *parsed;
        } else {
            warn(record.line, "space size parsing failed '" + size_text + "'");
        }
    }

    // The first definition of an address wins, including one left in the map by an earlier parse.
    if (patches.count(*address) != 0) {
        warn(record.line, "patch redefinition '" + hex_address(*address) + " = " + name + "'");
        return;
    }
    auto patch = std::make_shared<patch_s>();
    patch->address = *address;
    patch->space_size = size;
    patch->function_name = name;
    patch->line_number = record.line;
    patches.emplace(*address, patch);
    // Recording the key is what makes the link pass in parse_patch_text visit this patch.
    state.added.insert(*address);
}

// substr clamps its length, so text shorter than the prefix compares unequal.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Opens a function block; false (after the syntax error) when the line names no function.
bool open_function(const LineRecord& record, ParseState& state) {
    // The caller has already matched "func ", so those five characters are skipped.
    std::string_view text = record.text.substr(5);
    size_t start = 0;
    while (start < text.size() && is_blank(text[start])) ++start;
    // A bare "func \n" reaches this point, because its line feed is a blank.
    if (start == text.size()) {
        print_text(line_prefix("[syntax error]", record.line) + "expected function name\n");
        return false;
    }
    // The name is the first blank-delimited word; anything after it on the line is ignored.
    size_t end = start;
    while (end < text.size() && !is_blank(text[end])) ++end;
    std::string name(text.substr(start, end - start));
    // The newer block replaces the older one in the map, so patches link to the last block of that
    // name.
    if (state.functions.count(name) != 0) warn(record.line, "function redefinition '" + name + "'");
    auto function = std::make_shared<func_s>();
    function->line_number = record.line;
    function->name = name;
    state.functions[name] = function;
    state.current = function;
    state.block_open = true;
    return true;
}

}  // namespace

bool parse_patch_text(const char* text, size_t length, PatchMap& patches) {
    ParseState state;
    // The mark sits on line 1 and ends no line, so every line keeps its number.
    const std::string_view bytes = kr::platform::without_utf8_mark(std::string_view(text, length));
    for (const LineRecord& record : split_records(bytes)) {
        // Inside a block, a nested "func " ends the whole parse, and any line starting with "end"
        // closes the block.
        if (state.block_open) {
            if (starts_with(record.text, "func ")) {
                print_text(line_prefix("[syntax error]", record.line) + "expected 'end' for function '" +
                           state.current->name + "'\n");
                return false;
            }
            if (starts_with(record.text, "end")) {
                state.block_open = false;
            } else {
                // Body text keeps each line's own line feed. Blank lines and ';' lines never reach
                // here, so body_lines lists, in order, the file line of each appended body line.
                state.current->body.append(record.text);
                state.current->body_lines.push_back(record.line);
                ++state.current->body_line_count;
            }
        } else if (starts_with(record.text, "func ")) {
            if (!open_function(record, state)) return false;
        } else {
            read_patch_line(record, patches, state);
        }
    }
    // An unclosed block at the end of the file is fatal; this message carries no line number.
    if (state.block_open) {
        print_text("[syntax error] expected 'end' for function '" + state.current->name + "'\n");
        return false;
    }

    // Keys are visited in ascending address order. erase removes only the current element, so
    // lookups for the remaining keys still find their entries.
    for (uint64_t key : state.added) {
        auto it = patches.find(key);
        auto& patch = it->second;
        auto function = state.functions.find(patch->function_name);
        if (function == state.functions.end()) {
            warn(patch->line_number,
                 "function is not found '" + hex_address(patch->address) + " = " + patch->function_name + "'");
            patches.erase(it);
            continue;
        }
        // use_count counts the patches sharing this block. The shared pointer keeps the block
        // alive after state is destroyed.
        ++function->second->use_count;
        patch->function = function->second;
    }
    // Warnings come out in name order, because functions is a std::map.
    for (const auto& [name, function] : state.functions)
        if (function->use_count == 0) warn(function->line_number, "unused function is found '" + name + "'");
    // The result depends on the whole map, so patches from earlier calls also make this true.
    return !patches.empty();
}

namespace {

// The path as the console shows it: in double quotes, with "&" before any quote or "&" inside.
std::string quoted(const std::string& path) {
    // For example, the path a"b is shown as "a&"b".
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '&') out.push_back('&');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

}  // namespace

bool parse_file(PatchMap& patches, const std::wstring& path) {
    try {
        // The converted text is only printed; every file access uses the wide path.
        std::string shown = kr::platform::wide_to_ansi(path);
        print_text("=====================================\n[parse file] " + shown + "\n");
        if (path.empty()) {
            print_text("[error] path is empty\n");
            return false;
        }
        if (!kr::platform::is_regular_file(path)) {
            print_text("[error] file not found " + quoted(shown) + "\n");
            return false;
        }
        // The patch count is still printed when the file cannot be read.
        bool result = false;
        auto bytes = kr::platform::read_file(path);
        if (!bytes) {
            print_text("[error] cannot read file " + quoted(shown) + "\n");
        } else {
            result = parse_patch_text(bytes->data(), bytes->size(), patches);
            // Every entry in the map gets this path, including entries left by earlier calls.
            for (auto& [key, patch] : patches) patch->file = path;
        }
        print_text("Patch count: " + std::to_string(patches.size()) + "\n=====================================\n\n");
        return result;
    } catch (const std::exception& e) {
        // Nothing may escape into the host's code that called us.
        print_text(std::string("[error] reading the patch file failed: ") + e.what() + "\n");
        return false;
    }
}

}  // namespace vesk2
