/*
 * Lays out the host's replay code in the simulated image and runs it. place_replay_sites routes
 * the host's version, label-text and string-append routines to the fakes here, then assembles the
 * stamp routine, the playback check, the header read and the menu-entry routine. The run_
 * functions call those routines through call_host and read back the data cells or registers they
 * leave. Host strings are HostString objects whose text pointer the fakes fill on first use.
 * fake_read_file serves the files that open_replay_file registers, and each handle keeps its own
 * read position.
 */
#include "sim/host/host_replay.h"

#include <cstring>
#include <map>
#include <memory>

#include "hook/code_writer.h"
#include "host/replay_sites.h"
#include "host/vesk2_sites.h"
#include "sim/host/host_content.h"

namespace host {
// The simulated host's string object: one pointer to its text.
struct HostString {
    // Null until a fake string routine first writes to it; the menu routine zeroes it so each run
    // starts from an empty string.
    std::string* text;
};
}  // namespace host

namespace sim {

namespace {

namespace x86 = asmjit::x86;
namespace sites = host::replay_sites;

// The stamp routine starts 8 bytes before its site, and nop_until fills the gap so the version
// call sits exactly at stamp_site.
constexpr uint32_t kStampRoutine = sites::stamp_site - 8;
// The header routine starts 19 bytes before the read call, which leaves room for its five argument
// pushes before nop_until pads up to the call.
constexpr uint32_t kHeaderRoutine = sites::header_read_call - 19;
constexpr uint32_t kMenuRoutine = 0x42C800;
constexpr uint32_t kMenuFrame = 0x24;
// Data cells of the replay code.
constexpr uint32_t kStampCell = 0x8A2E60;
constexpr uint32_t kListedCell = 0x8A2E64;
constexpr uint32_t kLineCell = 0x8A2E68;
// The four cells lie 4 bytes apart from kStampCell, so the 16 zero bytes place_replay_sites writes
// there clear all of them.
constexpr uint32_t kLabelEaxCell = 0x8A2E6C;

// The strings the host's string routines made, owned here for the process.
std::string* new_text() {
    // Each string has its own heap allocation held by this static vector, so a pointer handed to
    // host code stays valid when the vector grows; none is freed.
    static std::vector<std::unique_ptr<std::string>> texts;
    texts.push_back(std::make_unique<std::string>());
    return texts.back().get();
}
std::string& text_of(host::HostString* s) {
    // Allocates the text on first use, so a string whose pointer the host zeroed reads as empty.
    if (s->text == nullptr) s->text = new_text();
    return *s->text;
}

struct MenuEntryObject {
    const char* label;  // the label pointer the host keeps for the entry
};

HOST_ENTRY uint32_t HOST_CDECL fake_replay_version() { return host_replay_version(); }

HOST_ENTRY host::HostString* HOST_THISCALL fake_label_text(void* entry, host::HostString* out) {
    const char* label = static_cast<MenuEntryObject*>(entry)->label;
    // A null label gives empty text; returning out lets the host find the string in eax.
    text_of(out) = label ? label : "";
    return out;
}

HOST_ENTRY host::HostString* HOST_THISCALL fake_append(host::HostString* self, const host::HostString* source,
                                                       uint32_t offset, uint32_t count) {
    const std::string from = source->text ? *source->text : std::string();
    // An offset at or past the end appends nothing. A count of 0xFFFFFFFF, as the menu routine
    // passes, takes the rest: source "Replay" with offset 2 appends "play".
    if (offset < from.size()) text_of(self) += from.substr(offset, count);
    return self;
}

HOST_ENTRY host::HostString* HOST_THISCALL fake_append_chars(host::HostString* self, const char* text, uint32_t count) {
    text_of(self).append(text, count);
    return self;
}

struct ReplayFile {
    std::vector<uint8_t> bytes;
    size_t position = 0;
};
std::map<HANDLE, ReplayFile>& replay_files() {
    static std::map<HANDLE, ReplayFile> files;
    return files;
}

}  // namespace

uint32_t& host_replay_version() {
    static uint32_t value = kDefaultHostReplayVersion;
    return value;
}

HANDLE open_replay_file(const std::vector<uint8_t>& bytes) {
    static uintptr_t next = 0x5000;
    // Each call gets the next handle, 0x5004, 0x5008 and so on, and its bytes are stored with
    // position 0.
    HANDLE h = reinterpret_cast<HANDLE>(next += 4);
    replay_files()[h] = {bytes, 0};
    return h;
}

BOOL WINAPI fake_read_file(HANDLE file, LPVOID buffer, DWORD count, LPDWORD bytes_read, LPVOID) {
    auto it = replay_files().find(file);
    // Cleared before the handle check, so an unknown handle reports FALSE with zero bytes read.
    if (bytes_read) *bytes_read = 0;
    if (it == replay_files().end()) return FALSE;
    ReplayFile& f = it->second;
    // Reads at most what remains: with 10 bytes at position 8, a count of 4 reads 2. At the end it
    // reads 0 and still answers TRUE.
    size_t n = std::min<size_t>(count, f.bytes.size() - f.position);
    std::memcpy(buffer, f.bytes.data() + f.position, n);
    f.position += n;
    if (bytes_read) *bytes_read = static_cast<DWORD>(n);
    return TRUE;
}

void place_replay_sites() {
    using namespace host::addr;
    route_to_fake(game_replay_version, reinterpret_cast<const void*>(&fake_replay_version));
    route_to_fake(game_replay_label_text, reinterpret_cast<const void*>(&fake_label_text));
    route_to_fake(game_string_append, reinterpret_cast<const void*>(&fake_append));
    route_to_fake(game_string_append_chars, reinterpret_cast<const void*>(&fake_append_chars));
    // Clears the stamp, listed, line and label-eax cells together.
    place_bytes(kStampCell, std::vector<uint8_t>(16, 0));

    place_code(kStampRoutine, [](x86::Assembler& a) {
        // Pads from the routine start so the call lands on stamp_site; the version it answers goes
        // to kStampCell for run_replay_stamp.
        nop_until(a, kStampRoutine, sites::stamp_site);
        a.call(asmjit::imm(game_replay_version));  // the site
        a.mov(x86::dword_ptr(kStampCell), x86::eax);
        a.ret();
    });

    // Playback check: call game_replay_version; cmp [esp+0x20], eax; the host branches on ZF.
    place_code(sites::playback_site, [](x86::Assembler& a) {
        a.call(asmjit::imm(game_replay_version));
        a.cmp(x86::dword_ptr(x86::esp, sites::playback_stored_esp_offset), x86::eax);
        a.ret();
    });

    // Header read (cdecl: file, buffer, count, bytes read): ReadFile's five arguments pushed,
    // then the host's call through its import slot, whose 6 bytes vesk2 replaces.
    place_u32(host::vesk2_sites::read_file_import_slot, hook::address_of(&fake_read_file));
    place_code(kHeaderRoutine, [](x86::Assembler& a) {
        a.push(0);
        // Each push moves esp by 4, so [esp+0x14] walks down the caller's arguments: bytes read,
        // count, buffer, then file, after the overlapped 0. ReadFile pops its five arguments, and
        // eax keeps its BOOL for run_header_read.
        for (int i = 0; i < 4; ++i) a.push(x86::dword_ptr(x86::esp, 0x14));
        nop_until(a, kHeaderRoutine, sites::header_read_call);
        a.call(x86::dword_ptr(host::vesk2_sites::read_file_import_slot));  // the site
        a.ret();
    });

    // One menu entry (cdecl: entry object, stored value, mask flag). Frame: the line string at
    // esp + 0x14, the label string at esp + 0x1C, the label pointer at esp + 0x20.
    place_code(kMenuRoutine, [](x86::Assembler& a) {
        // Offset of the first argument past the frame, three saved registers and the return
        // address: 0x24 + 12 + 4 = 0x34.
        constexpr uint32_t args = kMenuFrame + 12 + 4;
        a.push(x86::ebx);
        a.push(x86::esi);
        a.push(x86::edi);
        a.sub(x86::esp, kMenuFrame);
        a.mov(x86::esi, x86::dword_ptr(x86::esp, args));
        a.mov(x86::edi, x86::dword_ptr(x86::esp, args + 4));
        a.mov(x86::eax, x86::dword_ptr(x86::esi));
        a.mov(x86::dword_ptr(x86::esp, sites::label_pointer_esp_offset), x86::eax);
        // Zeroing both HostString pointers makes text_of start each string afresh.
        a.mov(x86::dword_ptr(x86::esp, sites::colour_line_string_esp_offset), 0);
        a.mov(x86::dword_ptr(x86::esp, sites::colour_label_string_esp_offset), 0);
        // The third argument is the mask flag. With 0, test sets ZF and jne falls through to the
        // mask, so a stored 0xABCD10D2 becomes 0x10D2.
        a.mov(x86::ecx, x86::dword_ptr(x86::esp, args + 8));
        a.xor_(x86::eax, x86::eax);
        a.test(x86::ecx, x86::ecx);  // ZF set: mask the value
        nop_until(a, kMenuRoutine, sites::label_site);
        asmjit::Label compare = a.newLabel();
        a.short_().jne(compare);  // the site: 15 bytes
        a.and_(x86::edi, 0xFFFF);
        a.bind(compare);
        a.call(asmjit::imm(game_replay_version));
        a.cmp(x86::edi, x86::eax);
        // The resume address: keep ZF, give the entry the label pointer as the label site left it.
        a.setz(x86::byte_ptr(kListedCell));
        a.mov(x86::dword_ptr(kLabelEaxCell), x86::eax);
        a.mov(x86::eax, x86::dword_ptr(x86::esp, sites::label_pointer_esp_offset));
        a.mov(x86::dword_ptr(x86::esi), x86::eax);
        nop_until(a, kMenuRoutine, sites::colour_site);
        a.lea(x86::eax, x86::ptr(x86::esp, sites::colour_label_string_esp_offset));  // the site: 30 bytes
        a.push(x86::eax);
        a.mov(x86::ecx, x86::esi);
        // Thiscall with the entry in ecx; fake_label_text fills the label string and answers it in
        // eax, which becomes the append's source.
        a.call(asmjit::imm(game_replay_label_text));
        // Count -1 and offset 0 append the whole label text to the line.
        a.push(-1);
        a.push(0);
        a.push(x86::eax);
        // The +12 makes up for the three pushes that moved esp since the frame offsets were taken.
        a.lea(x86::ecx, x86::ptr(x86::esp, sites::colour_line_string_esp_offset + 12));
        a.call(asmjit::imm(game_string_append));
        nop_until(a, kMenuRoutine, sites::colour_resume);
        a.mov(x86::eax, x86::dword_ptr(x86::esp, sites::colour_line_string_esp_offset));
        // Keeps the line string's text pointer so run_menu_entry can read the text after the frame
        // is gone.
        a.mov(x86::dword_ptr(kLineCell), x86::eax);
        a.add(x86::esp, kMenuFrame);
        a.pop(x86::edi);
        a.pop(x86::esi);
        a.pop(x86::ebx);
        a.ret();
    });
}

uint32_t run_replay_stamp() {
    SiteResult r = call_host(kStampRoutine, {});
    // 0xFFFFFFFF marks a run that never reached the routine's end.
    return r.reached ? *host::at<uint32_t>(kStampCell) : 0xFFFFFFFF;
}

HeaderRead run_header_read(HANDLE file, uint8_t* buffer, DWORD count) {
    // Static so the host can be handed its address. Preset to 0xEEEEEEEE so that a count the read
    // never wrote stands out.
    static DWORD read;
    read = 0xEEEEEEEE;
    SiteResult r = call_host(kHeaderRoutine, {hook::address_of(file), hook::address_of(buffer), count, hook::address_of(&read)});
    HeaderRead out;
    out.reached = r.reached;
    // The routine returns right after the call, so eax is ReadFile's answer.
    out.result = static_cast<BOOL>(r.regs.eax);
    out.bytes_read = read;
    return out;
}

MenuEntry run_menu_entry(const std::string& label, uint32_t stored_value, bool masked) {
    // Static so the entry and its label pointer stay valid while host code reads them.
    static std::string text;
    static MenuEntryObject entry;
    text = label;
    entry.label = text.c_str();
    *host::at<uint32_t>(kLineCell) = 0;
    // A flag of 0 sets ZF in the routine, which masks the stored value to 16 bits.
    SiteResult r = call_host(kMenuRoutine, {hook::address_of(&entry), stored_value, masked ? 0u : 1u});
    MenuEntry out;
    out.reached = r.reached;
    out.listed = *host::at<uint8_t>(kListedCell) != 0;
    out.eax = *host::at<uint32_t>(kLabelEaxCell);
    // kLineCell holds the std::string pointer that the fake string routines made for the line.
    auto* line = host::at<std::string>(*host::at<uint32_t>(kLineCell));
    if (line) out.line = *line;
    return out;
}

}  // namespace sim
