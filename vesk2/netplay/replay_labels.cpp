/*
 * Marks replays that involve added characters and labels them in the replay menu. At the stamping
 * site, stamp_body puts a version value in eax: either this installation's packed record or the
 * host's own version. At playback, playback_body lets both kinds pass. While the menu is listed,
 * replay_header_read keeps both character ids from each header, and label_body judges the stored
 * value and records it in replay_record. colour_body then uses that record and those ids to choose
 * a colour tag for the entry's line. install_replay_hooks writes all five patches as one group.
 */
#include "vesk2/netplay/replay_labels.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hook/code_writer.h"
#include "hook/stub.h"
#include "host/replay_sites.h"
#include "vesk2/patch/patch_groups.h"
#include "vesk2/patch/stub_jump.h"
#include "vesk2/roster/host_registration.h"
#include "vesk2/startup.h"

namespace vesk2 {

// Written on every header read, sign-extended from the header byte: a byte of 0xFF gives -1.
int32_t replay_p1_id = 0;
int32_t replay_p2_id = 0;
// Changed by label_body only for values it accepts; a rejected value leaves the previous entry's
// record here.
version_s replay_record{};
// One buffer for every label, so each new label overwrites the text any earlier label pointer
// shows.
char replay_label[kLabelBufferSize] = "replay";

namespace sites = host::replay_sites;

namespace {

// A side whose id is above this makes stamp_body store this installation's record instead of the
// host's version.
constexpr int32_t kLastUnstampedId = 19;
// colour_body appends either tag with the length of kNewerTag, so both tags must stay the same
// length.
const char kNewerTag[] = "<color ffffff>";
const char kOlderTag[] = "<color ff0066>";
const char kEndTag[] = "</color>";

// The record as the host stores it: a little-endian u32 whose first byte is the kind.
uint32_t record_bits(const version_s& record) {
    // Example: kind 0x01, major 2, minor 5, letter 'a' (0x61) gives 0x61050201; the letter goes
    // through uint8_t so a negative letter cannot spread its sign over the other bytes.
    return record.kind | static_cast<uint32_t>(record.major) << 8 | static_cast<uint32_t>(record.minor) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(record.letter)) << 24;
}

// The inverse of record_bits: one byte per field, with the top byte read back as a signed letter.
version_s record_of(uint32_t bits) {
    return version_s{static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
                     static_cast<int8_t>(bits >> 24)};
}

// The new text is already a std::string copy of the old label, so overwriting the buffer that the
// old label may point into loses nothing.
void set_label(const char** label, const std::string& text) {
    // A label longer than the buffer is cut, keeping the terminator.
    size_t n = text.size() < kLabelBufferSize - 1 ? text.size() : kLabelBufferSize - 1;
    // Example: 3000 characters of text copy 2023 bytes, with the terminator at index 2023.
    std::memcpy(replay_label, text.data(), n);
    replay_label[n] = '\0';
    *label = replay_label;
}

// A null label counts as empty, so the result is the prefix alone.
std::string current_label(const char* const* label) { return *label != nullptr ? *label : ""; }

}  // namespace

// A record newer than this version is never compatible, and a character without a changelog always
// is. Otherwise the changelog is walked from its end to the newest entry not above this version,
// and the record must not be older than that entry. Example: log 1.0, 1.2, 1.5 and own 1.3 pick
// 1.2, so 1.1 is false and 1.2 is true.
bool replay_compatible(Character id, const version_s& record) {
    if (version_greater(record, own_version)) return false;
    auto it = changelogs.find(id);
    if (it == changelogs.end() || it->second.empty()) return true;
    const std::vector<version_s>& log = it->second;
    for (auto entry = log.rbegin(); entry != log.rend(); ++entry)
        if (!version_greater(*entry, own_version)) return !version_greater(*entry, record);
    // Every entry is newer than this version.
    return true;
}

void label_host_replay(const char** label) { set_label(label, "[VESK] " + current_label(label)); }

void label_vesk_replay(const char** label, const version_s& record) {
    // Example: major 2, minor 5, letter 'a' gives "[VESK2 v2.5a] " before the old label; a letter
    // of 0 is left out.
    std::string prefix = "[VESK2 v" + std::to_string(record.major) + "." + std::to_string(record.minor);
    if (record.letter != 0) prefix.push_back(static_cast<char>(record.letter));
    set_label(label, prefix + "] " + current_label(label));
}

// Whatever `count` the caller passes, the full header is read into a local buffer, so the id bytes
// are seen even though the caller receives at most 4 bytes.
BOOL WINAPI __attribute__((force_align_arg_pointer))
replay_header_read(HANDLE file, LPVOID buffer, DWORD count, LPDWORD bytes_read, LPVOID overlapped) noexcept {
    using ReadFileFn = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPVOID);
    // Zeroed for every read, so a short header leaves no bytes of an earlier one behind.
    uint8_t header[sites::header_size] = {};
    DWORD read = 0;
    BOOL ok = FALSE;
    // With no ReadFile function nothing is read: the caller gets 0 bytes and FALSE, and both ids
    // become 0 from the zeroed header.
    auto read_file = reinterpret_cast<ReadFileFn>(read_file_function);
    if (read_file != nullptr) ok = read_file(file, header, sites::header_size, &read, overlapped);
    // Keeps the copy below inside the local buffer even if the reported count is larger.
    if (read > sites::header_size) read = sites::header_size;
    // The caller asked for `count` bytes: never more than that, nor more than the 4 it expects.
    DWORD copied = read < count ? read : count;
    if (copied > 4) copied = 4;
    if (buffer != nullptr) std::memcpy(buffer, header, copied);
    if (bytes_read != nullptr) *bytes_read = copied;
    // The ids are kept even after a failed or short read; bytes that were not read count as 0.
    replay_p1_id = static_cast<int8_t>(header[sites::header_p1_id]);
    replay_p2_id = static_cast<int8_t>(header[sites::header_p2_id]);
    return ok;
}

namespace {

// eax holds the version the stamping code continues with.
void stamp_body(hook::RegFrame* frame) noexcept {
    if (static_cast<int32_t>(get_p1_id()) > kLastUnstampedId || static_cast<int32_t>(get_p2_id()) > kLastUnstampedId)
        frame->eax = record_bits(own_version);
    else
        frame->eax = host::game_replay_version();
}

// Only the zero flag changes; every other flag keeps its value.
void set_zero_flag(hook::RegFrame* frame, bool set) {
    frame->eflags = set ? frame->eflags | hook::flags::zero : frame->eflags & ~hook::flags::zero;
}

void playback_body(hook::RegFrame* frame) noexcept {
    uint32_t own = host::game_replay_version();
    uint32_t stored = frame->stack(sites::playback_stored_esp_offset);
    frame->eax = own;
    // ZF is set for the host's own version and for any value whose low byte is kVersionKind, so a
    // vesk2 record is reported as matching too.
    set_zero_flag(frame, stored == own || (stored & 0xFF) == kVersionKind);
}

void label_body(hook::RegFrame* frame) noexcept {
    auto** label = host::at<const char*>(frame->host_esp() + sites::label_pointer_esp_offset);
    // With ZF set on entry, only the low 16 bits of edi are judged: 0x12340056 becomes 0x00000056.
    if (frame->eflags & hook::flags::zero) frame->edi &= 0xFFFF;
    const uint32_t value = frame->edi;
    try {
        if (value == host::game_replay_version()) {
            replay_record = record_of(value);
            label_host_replay(label);
            set_zero_flag(frame, true);
        } else if ((value & 0xFF) == kVersionKind) {
            replay_record = record_of(value);
            label_vesk_replay(label, replay_record);
            set_zero_flag(frame, true);
        } else {
            // A value that is neither kind goes to eax with ZF cleared, and no label is built for
            // it.
            frame->eax = value;
            set_zero_flag(frame, false);
        }
    } catch (...) {
        // A label that cannot be built leaves the host's; the entry stays listed as it was judged.
        set_zero_flag(frame, value == host::game_replay_version() || (value & 0xFF) == kVersionKind);
    }
}

void colour_body(hook::RegFrame* frame) noexcept {
    auto* entry = reinterpret_cast<void*>(static_cast<uintptr_t>(frame->esi));
    auto* label = host::at<host::HostString>(frame->host_esp() + sites::colour_label_string_esp_offset);
    auto* line = host::at<host::HostString>(frame->host_esp() + sites::colour_line_string_esp_offset);
    // The line is plain, with no tag, when the record's kind is the uncoloured one, equals this
    // version, or both sides' characters replay the same under it. Otherwise it gets the newer tag
    // or the older tag.
    const bool plain = replay_record.kind == sites::uncoloured_kind || version_equal(replay_record, own_version) ||
                       (replay_compatible(replay_p1_id, replay_record) && replay_compatible(replay_p2_id, replay_record));
    if (!plain) {
        const char* tag = version_greater(replay_record, own_version) ? kNewerTag : kOlderTag;
        host::game_string_append_chars(line, tag, sizeof kNewerTag - 1);
    }
    // The host writes the entry's label text into the label string, which is then appended after
    // any opening tag.
    host::game_replay_label_text(entry, label);
    host::game_string_append(line, label);
    if (!plain) host::game_string_append_chars(line, kEndTag, sizeof kEndTag - 1);
}

// Each stub is built on the first call to replay_stubs and lives for the whole process, because
// the jumps written into host code lead to it.
struct ReplayStubs {
    std::unique_ptr<hook::Stub> stamp = hook::jump_out(&stamp_body, hook::nothing(), sites::stamp_resume);
    std::unique_ptr<hook::Stub> playback = hook::jump_out(&playback_body, hook::nothing(), sites::playback_resume);
    std::unique_ptr<hook::Stub> label = hook::jump_out(&label_body, hook::nothing(), sites::label_resume);
    std::unique_ptr<hook::Stub> colour = hook::jump_out(&colour_body, hook::nothing(), sites::colour_resume);
};

ReplayStubs& replay_stubs() {
    static ReplayStubs stubs;
    return stubs;
}

}  // namespace

void install_replay_hooks() {
    ReplayStubs& stubs = replay_stubs();
    queue_jump(replay_group, sites::stamp_site, stubs.stamp, sites::stamp_site_length);
    queue_jump(replay_group, sites::playback_site, stubs.playback, sites::playback_site_length);
    queue_jump(replay_group, sites::label_site, stubs.label, sites::label_site_length);
    queue_jump(replay_group, sites::colour_site, stubs.colour, sites::colour_site_length);
    // The header-read call site is rewritten to call replay_header_read, with bytes built for that
    // site's length.
    std::vector<uint8_t> call =
        hook::call_bytes(sites::header_read_call, hook::address_of(&replay_header_read), sites::header_read_call_length);
    replay_group.add(sites::header_read_call, call.data(), sites::header_read_call_length);
    // Nothing is written to host code until every patch is queued; apply_all then writes them
    // together.
    replay_group.apply_all();
}

}  // namespace vesk2
