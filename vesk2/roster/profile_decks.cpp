/*
 * Gives added characters profile-deck entries by keeping them in profile_decks, a map keyed by
 * character id, and points the host's deck screen at deck_order. Installation rewrites a
 * text-reading call so read_text_char_escaped handles backslash escapes before the host's append
 * routine; a second patch group hooks the deck-order setup, the profile loop, the copy of the
 * host's entries, the entry lookup and the empty-entry test. The copy hook fills the map from the
 * host's array, the loop hook walks it with profile_deck_cursor past ids 20 and 21, and the lookup
 * hook turns an id into its entry's address.
 */
#include "vesk2/roster/profile_decks.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "hook/code_writer.h"
#include "hook/stub.h"
#include "host/image.h"
#include "host/profile_deck_sites.h"
#include "host/routines.h"
#include "platform/win.h"
#include "vesk2/patch/patch_groups.h"
#include "vesk2/patch/stub_jump.h"
#include "vesk2/roster/deck_order.h"
#include "vesk2/roster/host_registration.h"
#include "vesk2/roster/roster.h"

namespace vesk2 {

// std::map nodes do not move when others are inserted, which lets profile_deck_entry hand the host
// the address of an entry's data.
std::map<Character, ProfileDeckEntry> profile_decks;
// The next id the loop hook hands out; entry_body also sets it to the id the host looks up.
Character profile_deck_cursor = 0;
// Carries across calls: true while the previous byte opened a two-byte character, so the byte
// after it is appended as it is, even a backslash.
bool escape_lead_byte_seen = false;

namespace sites = host::profile_deck_sites;
namespace x86 = asmjit::x86;

namespace {

constexpr char kProfileDeckFile[] = "data/profile/deck1/deck.dat";
// The first host index past 19 stands for id 22: ids 20 and 21 have no profile deck.
constexpr Character kSkippedIds = 2;
constexpr Character kFirstSkippedId = 20;

// Returned when creating a map entry throws, so the host still gets a writable entry; every such
// id shares it.
ProfileDeckEntry spare_entry{};

uint32_t* host_word(uint32_t address) { return reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(address)); }

// Host index to character id: 19 stays 19, 20 becomes 22, 25 becomes 27.
Character id_for_index(Character index) { return index < kFirstSkippedId ? index : index + kSkippedIds; }

// While this is false, redirect_deck_order writes through the group; afterwards it writes the
// bytes directly, so repeated redirects add no further group patches.
bool deck_order_words_kept() {
    for (const auto& patch : profile_deck_group_2.patches())
        if (patch->address == sites::deck_order_begin) return true;
    return false;
}

// A byte in 0x80-0xA0 or from 0xE0 up opens a two-byte character.
bool is_lead_byte(uint8_t byte) { return (byte >= 0x80 && byte <= 0xA0) || byte >= 0xE0; }
// The characters a backslash may escape: quote, double quote, backslash and comma.
bool is_escapable(uint8_t byte) { return byte == '\'' || byte == '"' || byte == '\\' || byte == ','; }

using AppendCharFn = void(HOST_THISCALL*)(uint32_t self, uint32_t a, uint32_t b, uint32_t c, uint32_t d);

const ProfileDeckEntry& host_entry(uint32_t index) {
    return *host::at<const ProfileDeckEntry>(sites::profile_entries + sites::profile_entry_size * index);
}

// The host's loop reads through an entry's storage word. An added id whose entry the host never
// filled has none, so it starts from a copy of its base character's own entry (an id the roster
// does not hold, from base 0).
void give_storage_from_base(Character id, ProfileDeckEntry& entry) {
    if (id < kHostCharacterCount || entry[sites::profile_entry_storage_word] != 0) return;
    auto record = roster.find(id);
    int32_t base = record == roster.end() ? 0 : record->second.base_id;
    // A base outside the host's array also falls back to entry 0, so the copy never reads past the
    // array.
    if (base < 0 || static_cast<uint32_t>(base) >= sites::host_profile_entries) base = 0;
    entry = host_entry(static_cast<uint32_t>(base));
}

// --- hook bodies -------------------------------------------------------------------------

void deck_order_body(hook::RegFrame*) noexcept { redirect_deck_order(); }

void profile_loop_body(hook::RegFrame* f) noexcept {
    // The host restarting its loop resets the cursor and rewrites the loop bounds on the stack to
    // the number of ids that have profile decks, for example 28 when there are 30 characters.
    if (f->eax == sites::profile_loop_restart_index) {
        profile_deck_cursor = 0;
        for (uint32_t offset : sites::profile_loop_bound_esp_offsets)
            *host_word(f->host_esp() + offset) = character_count - kSkippedIds;
    }
    // Ids 20 and 21 have no profile deck: reaching 20 jumps to 22.
    if (profile_deck_cursor == kFirstSkippedId || profile_deck_cursor == kFirstSkippedId + 1)
        profile_deck_cursor += kSkippedIds;
    uint32_t entry = profile_deck_entry(profile_deck_cursor);
    // The map entry is created if missing and given storage before the host reads it.
    give_storage_from_base(profile_deck_cursor, *host::at<ProfileDeckEntry>(entry));
    ++profile_deck_cursor;
    // The host continues with the entry both in ebx and in its stack slot.
    f->ebx = entry;
    *host_word(f->host_esp() + sites::profile_loop_entry_esp_offset) = entry;
}

// Errors are printed rather than thrown, since the body runs from host code and is noexcept.
void profile_copy_body(hook::RegFrame*) noexcept {
    try {
        collect_profile_deck_entries();
    } catch (const std::exception& e) {
        std::printf("[error] profile decks: %s\n", e.what());
    } catch (...) {
        std::printf("[error] profile decks\n");
    }
}

void entry_body(hook::RegFrame* f) noexcept {
    // The looked-up id becomes the cursor, and ecx is turned from an id into the address of that
    // id's map entry.
    profile_deck_cursor = static_cast<Character>(f->ecx);
    f->ecx = profile_deck_entry(static_cast<Character>(f->ecx));
}

struct ProfileDeckStubs {
    std::unique_ptr<hook::Stub> deck_order = hook::jump_out(
        &deck_order_body, hook::copy_of(sites::deck_order_site, sites::deck_order_site_length), sites::deck_order_resume);
    std::unique_ptr<hook::Stub> profile_loop =
        hook::jump_out(&profile_loop_body, hook::copy_of(sites::profile_loop_site, sites::profile_loop_site_length),
                       sites::profile_loop_resume);
    std::unique_ptr<hook::Stub> profile_copy =
        hook::jump_out(&profile_copy_body, hook::copy_of(sites::profile_copy_site, sites::profile_copy_site_length),
                       sites::profile_copy_resume);
    // Nothing of the site is copied into this stub: the body alone stands in for the replaced
    // instructions.
    std::unique_ptr<hook::Stub> entry = hook::jump_out(&entry_body, hook::nothing(), sites::entry_resume);
    // An entry without card storage takes the host's own path for an empty entry.
    std::unique_ptr<hook::Stub> empty_entry = hook::assembly([](x86::Assembler& a) {
        asmjit::Label empty = a.newLabel();
        // Reads the entry's storage word through esi; zero takes the host's skip path, otherwise
        // the displaced lea and push are redone before resuming.
        a.mov(x86::edx, x86::dword_ptr(x86::esi, 4 * sites::profile_entry_storage_word));
        a.test(x86::edx, x86::edx);
        a.jz(empty);
        a.lea(x86::ecx, x86::ptr(x86::esp, sites::empty_entry_ecx_esp_offset));
        a.push(x86::ecx);
        a.jmp(asmjit::imm(sites::empty_entry_resume));
        a.bind(empty);
        a.jmp(asmjit::imm(sites::empty_entry_skip));
    });
};

ProfileDeckStubs& stubs() {
    // Built on the first call, from install_profile_deck_patches, and kept for the life of the
    // library, since the host jumps into these stubs.
    static ProfileDeckStubs s;
    return s;
}

// PUSH ESP; PUSH EBP; CALL read_text_char_escaped; MOV EBP, EAX over the host's
// `lea ecx, [esp+0x68]; call append`. False when any of it could not be written.
bool install_text_reader_call() {
    KRMemPatcher& group = profile_deck_group_1;
    size_t before = group.patches().size();
    // Pushed last, ebp becomes the text argument and esp the host_esp argument; the four arguments
    // the host already pushed follow as a to d.
    group.write_value(sites::text_read_site, sites::push_esp);
    group.write_value(sites::text_read_site + 1, sites::push_ebp);
    // save keeps the original call bytes so restore_all can put them back; the call itself is
    // written directly under VirtualProtect.
    group.save(sites::text_read_call, hook::kRel32Length);
    bool call_written = false;
    DWORD old = 0;
    if (VirtualProtect(reinterpret_cast<void*>(static_cast<uintptr_t>(sites::text_read_call)), hook::kRel32Length,
                       PAGE_EXECUTE_READWRITE, &old)) {
        std::vector<uint8_t> call = hook::call_bytes(sites::text_read_call, hook::address_of(&read_text_char_escaped));
        std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(sites::text_read_call)), call.data(), call.size());
        VirtualProtect(reinterpret_cast<void*>(static_cast<uintptr_t>(sites::text_read_call)), hook::kRel32Length, old,
                       &old);
        call_written = true;
    }
    // mov ebp, eax keeps the returned text pointer, which is one byte further on after an escape.
    group.write_value(sites::text_read_after_call, sites::mov_ebp_eax[0]);
    group.write_value(sites::text_read_after_call + 1, sites::mov_ebp_eax[1]);
    // Four write_value patches and the saved range make five; any fewer means part of the rewrite
    // was not made.
    return call_written && group.patches().size() == before + 5;
}

}  // namespace

void redirect_deck_order() {
    uint32_t begin = hook::address_of(&deck_order.ids[0]);
    // One past the last kept id, so the host reads exactly count ids from deck_order.
    uint32_t end = hook::address_of(&deck_order.ids[0] + deck_order.count);
    if (!deck_order_words_kept()) {
        profile_deck_group_2.write_value(sites::deck_order_begin, begin);
        profile_deck_group_2.write_value(sites::deck_order_end, end);
        return;
    }
    hook::write_bytes(sites::deck_order_begin, reinterpret_cast<const uint8_t*>(&begin), 4);
    hook::write_bytes(sites::deck_order_end, reinterpret_cast<const uint8_t*>(&end), 4);
}

void collect_profile_deck_entries() {
    // With 30 characters, indexes 0-27 give ids 0-19 and 22-29; indexes inside the host's array
    // copy its entry, later ones get an empty entry.
    Character n = static_cast<Character>(character_count) - kSkippedIds;
    for (Character index = 0; index < n; ++index) {
        Character id = id_for_index(index);
        if (static_cast<uint32_t>(index) < sites::host_profile_entries) {
            profile_decks[id] = host_entry(static_cast<uint32_t>(index));
        } else {
            profile_decks[id];  // past the host's array: nothing to copy
        }
    }
}

uint32_t profile_deck_entry(Character id) noexcept {
    try {
        // operator[] creates the entry on first request; an allocation failure falls back to the
        // shared spare entry.
        return hook::address_of(profile_decks[id].data());
    } catch (...) {
        return hook::address_of(spare_entry.data());
    }
}

// stdcall pops all six arguments on return, the two pushed by the rewrite and the host's four;
// force_align_arg_pointer realigns the stack on entry from host code.
uint32_t __attribute__((stdcall, force_align_arg_pointer))
read_text_char_escaped(uint32_t text, uint32_t host_esp, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Only d's low byte is the character; its other bytes pass through unchanged.
    auto byte = static_cast<uint8_t>(d & 0xFF);
    if (is_lead_byte(byte)) {
        escape_lead_byte_seen = true;
    } else if (escape_lead_byte_seen) {
        escape_lead_byte_seen = false;
    } else if (byte == '\\') {
        auto next = *reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(text + 1));
        if (is_escapable(next)) {
            ++text;
            d = (d & ~0xFFu) | next;
        }
    }
    // The append routine is called as the host called it, with its object at host_esp plus the
    // offset.
    host::routine<AppendCharFn>(sites::text_append_routine)(host_esp + sites::text_append_this_offset, a, b, c, d);
    return text;
}

void install_profile_deck_patches() {
    // A reader half rewritten would call the host's routine with the wrong stack: all or nothing.
    if (!install_text_reader_call()) profile_deck_group_1.restore_all();

    // high is the largest roster id (0xFF for an empty roster) and becomes the deck screen's last
    // id; low, one less, goes into the profile count byte.
    uint8_t high = 0xFF;
    if (!roster.empty()) high = static_cast<uint8_t>(roster.rbegin()->first);
    auto low = static_cast<uint8_t>(high - 1);

    ProfileDeckStubs& s = stubs();
    KRMemPatcher& group = profile_deck_group_2;
    hook_stub(group, sites::deck_order_site, s.deck_order, sites::deck_order_site_length);
    group.write_value(sites::deck_file_operand, hook::address_of(kProfileDeckFile));
    group.write_value(sites::deck_screen_last_id, high);
    hook_stub(group, sites::profile_loop_site, s.profile_loop, sites::profile_loop_site_length);
    for (uint32_t site : sites::profile_nop_sites) nop_fill(group, site, sites::profile_nop_length);
    group.write(sites::entry_count_site, sites::entry_count_bytes, sizeof sites::entry_count_bytes);
    for (uint32_t site : sites::entry_nop_sites) nop_fill(group, site, sites::entry_nop_length);
    group.write_value(sites::profile_count_byte, low);
    hook_stub(group, sites::profile_copy_site, s.profile_copy, sites::profile_copy_site_length);
    hook_stub(group, sites::entry_site, s.entry, sites::entry_site_length);
    hook_stub(group, sites::empty_entry_site, s.empty_entry, sites::empty_entry_site_length);
}

}  // namespace vesk2
