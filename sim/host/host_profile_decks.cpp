#include "sim/host/host_profile_decks.h"

#include <cstring>

#include "host/deck_sites.h"
#include "host/profile_deck_sites.h"
#include "host/routines.h"
#include "hook/code_writer.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_runner.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace sites = host::profile_deck_sites;

namespace {

constexpr uint32_t kHostDeckOrderCount = 20;
// The text reader: a routine that walks the text (its argument) and appends each byte.
constexpr uint32_t kTextReader = 0x40F5E0;
constexpr uint32_t kTextReaderFrame = 0x70;
constexpr uint8_t kMovEaxFs0[] = {0x64, 0xA1, 0x00, 0x00, 0x00, 0x00};
constexpr uint32_t kLongestList = 1000;

std::string& appended_text() {
    static std::string text;
    return text;
}

// What the reader hands the append besides the byte: a, b, c and the upper bits of d.
constexpr uint32_t kAppendA = 0x11, kAppendB = 0x22, kAppendC = 0x33;
constexpr uint8_t kAppendHigh = 0x5A;
// The reader's string object, which holds the frame's start: where the append's `this` points
// once the reader has pushed the append's four arguments.
constexpr uint32_t kStringInFrame = sites::text_append_this_offset - 4 * sizeof(uint32_t);

// The host's append of one character to the string object in ecx; the character is the low
// byte of the last argument. A call with another object or other arguments appends '!'.
HOST_ENTRY void HOST_THISCALL fake_append_char(void* self, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const uint32_t object = hook::address_of(self);
    const bool as_host = *host::at<const uint32_t>(object) == object - kStringInFrame && a == kAppendA &&
                         b == kAppendB && c == kAppendC && (d >> 8) == kAppendHigh;
    appended_text().push_back(as_host ? static_cast<char>(d & 0xFF) : '!');
}

}  // namespace

void place_profile_deck_sites() {
    // The deck-order list over the host's own table.
    for (uint32_t i = 0; i < kHostDeckOrderCount; ++i) place_u32(kHostDeckOrder + 4 * i, i);
    place_u32(sites::deck_order_begin, kHostDeckOrder);
    place_u32(sites::deck_order_end, kHostDeckOrder + 4 * kHostDeckOrderCount);
    place_string(kHostDeckFileName, kHostDeckFileText);

    // Deck screen: `mov eax, fs:[0]` at the start of its routine, `push offset deck file name`,
    // and the compare with the last id it lists.
    place_bytes(sites::deck_order_site, std::vector<uint8_t>(kMovEaxFs0, kMovEaxFs0 + sizeof kMovEaxFs0));
    place_code(sites::deck_file_operand - 1, [](x86::Assembler& a) { a.push(asmjit::imm(kHostDeckFileName)); });
    place_bytes(sites::deck_screen_last_id - 2, {0x83, 0xF8, 0x15});  // cmp eax, 21

    // Profile loop: mov edx, [ebx+4]; mov ebp, [edx+4].
    place_bytes(sites::profile_loop_site, {0x8B, 0x53, 0x04, 0x8B, 0x6A, 0x04});
    // The code the profile set-up NOPs out, and the 9 bytes it replaces by its own.
    for (uint32_t site : sites::profile_nop_sites)
        place_bytes(site, {0x8B, 0x44, 0x24, 0x24, 0x89, 0x44, 0x24, 0x28, 0x40});
    place_bytes(sites::entry_count_site, {0x8B, 0x4C, 0x24, 0x14, 0x89, 0x4B, 0x10, 0x90, 0x90});
    for (uint32_t site : sites::entry_nop_sites) place_bytes(site, {0xB8, 0x14, 0x00, 0x00, 0x00});
    // Profile copy: lea edi, [esi+0x198].
    place_bytes(sites::profile_copy_site, {0x8D, 0xBE, 0x98, 0x01, 0x00, 0x00});
    // Entry lookup: imul ecx, ecx, 12; add ecx, host entries.
    place_code(sites::entry_site, [](x86::Assembler& a) {
        a.imul(x86::ecx, x86::ecx, sites::profile_entry_size);
        a.add(x86::ecx, asmjit::imm(static_cast<int32_t>(sites::profile_entries)));
    });
    // Empty entry: lea ecx, [esp+0x6C]; push ecx.
    place_bytes(sites::empty_entry_site, {0x8D, 0x4C, 0x24, 0x6C, 0x51});

    // The text reader: for each byte of the text (ebp), push the four arguments of the append
    // (the byte last), `lea ecx, [esp+0x68]; call append`, next byte.
    place_code(kTextReader, [](x86::Assembler& a) {
        asmjit::Label next = a.newLabel(), done = a.newLabel();
        a.push(x86::ebp);
        a.push(x86::ebx);
        a.sub(x86::esp, kTextReaderFrame);
        a.mov(x86::ebp, x86::dword_ptr(x86::esp, kTextReaderFrame + 12));
        a.mov(x86::dword_ptr(x86::esp, kStringInFrame), x86::esp);
        a.bind(next);
        a.movzx(x86::eax, x86::byte_ptr(x86::ebp));
        a.test(x86::eax, x86::eax);
        a.short_().jz(done);
        a.mov(x86::ah, kAppendHigh);
        a.push(x86::eax);
        a.push(kAppendC);
        a.push(kAppendB);
        a.push(kAppendA);
        nop_until(a, kTextReader, sites::text_read_site);
        a.lea(x86::ecx, x86::ptr(x86::esp, sites::text_append_this_offset));
        a.call(asmjit::imm(sites::text_append_routine));
        a.inc(x86::ebp);
        a.jmp(next);
        a.bind(done);
        a.add(x86::esp, kTextReaderFrame);
        a.pop(x86::ebx);
        a.pop(x86::ebp);
        a.ret();
    });
    route_to_fake(sites::text_append_routine, reinterpret_cast<const void*>(&fake_append_char));
}

std::vector<uint32_t> host_deck_order() {
    uint32_t begin = *host::at<const uint32_t>(sites::deck_order_begin);
    uint32_t end = *host::at<const uint32_t>(sites::deck_order_end);
    std::vector<uint32_t> ids;
    for (uint32_t p = begin; p < end && ids.size() < kLongestList; p += 4)
        ids.push_back(*host::at<const uint32_t>(p));
    return ids;
}

std::string run_text_reader(const std::string& text) {
    static char buffer[4096];
    std::strncpy(buffer, text.c_str(), sizeof buffer - 1);
    appended_text().clear();
    if (!call_host(kTextReader, {hook::address_of(buffer)}).reached) return "<did not finish>";
    return appended_text();
}

}  // namespace sim
