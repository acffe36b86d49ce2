/*
 * Gathers what the demo reports about pattern files and the generators NextVesk registered.
 * host_open_pattern_file puts a file among the host's files, runs the host's pattern-open code
 * with a slot for the reader, reads the file through that reader and destroys the reader. The
 * other functions call probes the loaded NextVesk exports for the simulator and parse their tab-
 * and newline-separated text. first_frame_damage reads one field straight from a pattern file's
 * bytes.
 */
#include "sim/steps/demo_pattern_file.h"

#include <sstream>

#include "hook/code_writer.h"
#include "sim/host/host_file_reading.h"
#include "sim/host/host_nextvesk.h"

namespace sim {

namespace {

// Reads n bytes at `at` as a little-endian value, from the highest byte down: bytes 0x34 0x12 with
// n 2 give 0x1234. Callers must check that at + n is within b.
uint32_t le(const std::vector<uint8_t>& b, size_t at, int n) {
    uint32_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = v << 8 | b[at + k];
    return v;
}

}  // namespace

PatternOpenReport host_open_pattern_file(const std::string& path, const std::vector<uint8_t>& file) {
    host_files()[path] = file;
    PatternOpenReport report;
    // Starts at 0 and its address goes to the host's open code, which stores the reader there; a
    // slot still 0 afterwards counts as not opened.
    uint32_t slot = 0;
    report.open = run_pattern_open(hook::address_of(&slot), path.c_str());
    const SiteResult& r = report.open;
    // Opened needs all three: the run came back, the low byte of eax is nonzero, and the slot was
    // filled.
    report.opened = r.reached && (r.regs.eax & 0xFF) != 0 && slot != 0;
    if (!report.opened) return report;
    report.proxy = !is_host_reader(slot);
    report.bytes = host_read_all(slot, 256);
    // Destroyed through the reader's own destroy call, after the bytes are copied out.
    host_reader_call(slot, host::file_reader::kDestroy, {host::file_reader::kFreeObject});
    return report;
}

std::vector<RegisteredGenerator> registered_generators(HMODULE nextvesk) {
    std::vector<RegisteredGenerator> out;
    using Probe = const char* (*)();
    // A null module, or one without the export, gives an empty list.
    auto probe = nextvesk ? reinterpret_cast<Probe>(GetProcAddress(nextvesk, "NextVeskGeneratorsForSimulator")) : nullptr;
    if (probe == nullptr) return out;
    std::istringstream list(probe());
    for (std::string line; std::getline(list, line);) {
        // "<name>\t<id>\t<reference>", split from the right: the name is the author's text.
        const size_t last = line.rfind('\t');
        // Splitting from the right keeps tabs inside the name: "a\tb\t3\t7" gives name "a\tb", id
        // 3, reference 7. A line with fewer than two tabs, or whose last tab is at position 0, is
        // skipped.
        const size_t tab = last == std::string::npos || last == 0 ? std::string::npos : line.rfind('\t', last - 1);
        if (tab != std::string::npos)
            out.push_back({line.substr(0, tab), std::stoi(line.substr(tab + 1, last - tab - 1)), std::stoi(line.substr(last + 1))});
    }
    return out;
}

std::vector<std::string> replaced_generators(const std::vector<RegisteredGenerator>& before,
                                             const std::vector<RegisteredGenerator>& after) {
    std::vector<std::string> replaced;
    // Every pair is compared, so a name is added once for each later entry of that name with a
    // different reference.
    for (const auto& earlier : before)
        for (const auto& now : after)
            if (now.name == earlier.name && now.reference != earlier.reference) replaced.push_back(earlier.name);
    return replaced;
}

std::vector<std::string> changes_not_kept_lines(HMODULE nextvesk, const std::string& name, const std::string& shown) {
    using Probe = const char* (*)(const char*);
    auto probe = nextvesk ? reinterpret_cast<Probe>(GetProcAddress(nextvesk, "NextVeskChangesNotKeptForSimulator")) : nullptr;
    if (probe == nullptr) return {};
    std::vector<std::string> changes;
    std::istringstream list(probe(name.c_str()));
    for (std::string line; std::getline(list, line);) changes.push_back(line);
    if (changes.empty()) return {};
    // At most five changes are listed: with eight, the header says 8 changes, five lines follow,
    // then "and 3 more".
    constexpr size_t kShown = 5;
    std::vector<std::string> lines{"  NextVesk did not keep " + std::to_string(changes.size()) + " change" +
                                   (changes.size() == 1 ? "" : "s") + " of " + shown +
                                   "'s generator: it edits a copy, and only what the merge takes comes back "
                                   "(docs/mod-authors.md, \"Pattern generators\"):"};
    for (size_t i = 0; i < changes.size() && i < kShown; ++i) lines.push_back("    " + changes[i]);
    if (changes.size() > kShown) lines.push_back("    and " + std::to_string(changes.size() - kShown) + " more");
    return lines;
}

int first_frame_damage(const std::vector<uint8_t>& bytes) {
    // version u8, image count u16, 128 bytes per image name, entry count u32; the entry: first
    // word, two priorities, looped, frame count; the frame: texture words (19 bytes) up to
    // data_format, the render block when it is 2, then damage.
    if (bytes.size() < 3) return -1;
    // Skips the 3-byte header, 128 bytes per image, the 4-byte entry count and the entry's 13
    // bytes: with 2 images, at = 3 + 256 + 4 + 13 = 276.
    size_t at = 3 + 128 * le(bytes, 1, 2) + 4 + 13;
    // data_format is the last of the 19 texture bytes, at offset 18.
    const size_t format_at = at + 18;
    if (bytes.size() <= format_at) return -1;
    // Continuing the example, format_at is 294 and damage starts at 295, or at 311 when the format
    // is 2.
    at = format_at + 1 + (bytes[format_at] == 2 ? 16 : 0);
    if (bytes.size() < at + 2) return -1;
    // Read as a signed 16-bit value.
    return static_cast<int16_t>(le(bytes, at, 2));
}

}  // namespace sim
