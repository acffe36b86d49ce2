/*
 * Hooks the host's deck code so that deck containers come from roster records, keyed by character,
 * owner object and deck index. Each of six stubs runs a body on the saved registers and then jumps
 * back into the host. The owner and lookup hooks set deck_owner, the array hooks replace the
 * host's walk over its fixed array, and the load hook copies each loaded deck into the roster. The
 * hooks share state through the globals below. install_deck_choice_hooks creates the roster
 * records the hooks later look up and writes the jumps.
 */
#include "vesk2/roster/deck_choice.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

#include "hook/code_writer.h"
#include "hook/stub.h"
#include "host/deck_sites.h"
#include "vesk2/patch/patch_groups.h"
#include "vesk2/patch/stub_jump.h"
#include "vesk2/roster/default_decks.h"
#include "vesk2/roster/host_registration.h"
#include "vesk2/roster/roster.h"

namespace vesk2 {

// The owner object last seen by owner_body or lookup_body; record_loaded_deck files decks under
// it.
uint32_t deck_owner = 0;
uint32_t deck_array_object = 0;
uint32_t deck_fixed_flag = 0;
Character deck_loop_character = 0;
// The container the load loop is on, and its character, both set by load_step_body for
// record_loaded_deck.
uint32_t deck_loop_container = 0;
// The last fixed character's last-deck container and its first five words. They are saved during
// loading and written back when the last character's last deck is reached.
uint32_t deck_saved_container = 0;
std::array<uint32_t, 5> deck_saved_words{};

namespace sites = host::deck_sites;
namespace x86 = asmjit::x86;

namespace {

// What the host may write into when it asks for a deck nobody has.
HostDeckRecord spare_container{};
// The value the fixed-array walk compares its index with, chosen by its hook.
uint32_t array_step_bound = sites::host_character_bound;
// The row the walk was last given: an index past the roster gets it again.
uint32_t array_step_row = 0;

// Containers are 32-bit host addresses; 0 gives a null pointer.
uint32_t* words_of(uint32_t container) { return reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(container)); }

// The first `count` card slots of a container whose first card starts block 0, or nothing when
// its words do not describe storage for them (no block array, too few blocks, a missing block).
std::optional<std::array<uint16_t*, kDeckSize>> card_slots(uint32_t container, uint32_t count) {
    if (container == 0) return std::nullopt;
    const uint32_t* words = words_of(container);
    // This rounds up. For example, if a block held 4 cards, 5 slots would need 2 blocks.
    uint32_t blocks_needed = (count + sites::cards_per_block - 1) / sites::cards_per_block;
    // A nonzero first-card word means the cards do not start at the beginning of block 0, and slot
    // positions could not be worked out.
    if (words[sites::container_blocks_word] == 0 || words[sites::container_map_size_word] < blocks_needed ||
        words[sites::container_first_word] != 0)
        return std::nullopt;
    auto* blocks = reinterpret_cast<uint16_t* const*>(static_cast<uintptr_t>(words[sites::container_blocks_word]));
    std::array<uint16_t*, kDeckSize> slots{};
    for (uint32_t i = 0; i < count; ++i) {
        // Slot i is card i % cards_per_block of block i / cards_per_block.
        uint16_t* block = blocks[i / sites::cards_per_block];
        if (block == nullptr) return std::nullopt;
        slots[i] = block + i % sites::cards_per_block;
    }
    return slots;
}

constexpr uint32_t kEmptyCheckSlots = 5;

// Only the first five slots are checked. A container whose storage cannot be described counts as
// not empty, so no default deck is copied into it.
bool looks_empty(uint32_t container) {
    auto slots = card_slots(container, kEmptyCheckSlots);
    if (!slots) return false;
    for (uint32_t i = 0; i < kEmptyCheckSlots; ++i)
        if (*(*slots)[i] != 0) return false;
    return true;
}

uint32_t address_of(const HostDeckRecord& record) { return hook::address_of(record.data()); }

// --- hook bodies -------------------------------------------------------------------------

void owner_body(hook::RegFrame* f) noexcept { deck_owner = f->ecx; }

// In the fixed case esi points to the host's fixed array. Otherwise esi gets the roster container
// for character 0, deck 0 (plus the host's offset), which is also remembered as the current row.
void array_start_body(hook::RegFrame* f) noexcept {
    deck_array_object = f->esi;
    deck_fixed_flag = f->stack(sites::fixed_flag_esp_offset);
    if (deck_fixed_flag != 0)
        f->esi = deck_array_object + sites::fixed_array_offset;
    else
        f->esi = array_step_row = deck_container_address(deck_array_object, 0, 0) + sites::container_address_offset;
}

// In the fixed case esi moves by one host row and the host's own bound applies. Otherwise eax is
// the character index: an index below character_count gets its deck 0 container, any other index
// gets the previous row again, and the bound the stub's compare reads becomes character_count.
void array_step_body(hook::RegFrame* f) noexcept {
    if (deck_fixed_flag != 0) {
        f->esi += sites::fixed_array_row;
        array_step_bound = sites::host_character_bound;
        return;
    }
    if (f->eax < character_count)
        array_step_row = deck_container_address(deck_array_object, static_cast<Character>(f->eax), 0) +
                         sites::container_address_offset;
    f->esi = array_step_row;
    array_step_bound = character_count;
}

// The template arguments are the stack offsets of the character and deck arguments at each of the
// two host lookup sites. The container address is returned to the host in eax.
template <uint32_t kCharacterOffset, uint32_t kDeckOffset>
void lookup_body(hook::RegFrame* f) noexcept {
    deck_owner = f->esi;
    f->eax = deck_container_address(f->esi, f->stack<Character>(kCharacterOffset), f->stack<int32_t>(kDeckOffset));
}

void load_step_body(hook::RegFrame* f) noexcept {
    // The body is noexcept, so an exception leaving it would call std::terminate. Errors are
    // printed instead, and the load loop goes on.
    try {
        f->ebx = 0;
        deck_loop_container = f->esi;
        uint32_t countdown = f->stack(sites::load_countdown_esp_offset);
        uint32_t counter = f->stack(sites::load_deck_counter_esp_offset);
        // countdown runs down from character_count, so a countdown of 24 with 24 characters gives
        // id 0. counter counts the decks left, so the deck index is decks_per_character minus
        // counter.
        Character id = static_cast<Character>(character_count - countdown);
        deck_loop_character = id;
        record_loaded_deck(static_cast<int32_t>(sites::decks_per_character - counter));

        uint32_t* words = words_of(deck_loop_container);
        // Before the last fixed character's last deck, esi steps to the next container of the
        // host's array. From then on the same container is reused, after its storage words are
        // cleared.
        if (id < sites::last_fixed_character || (id == sites::last_fixed_character && counter > 1)) {
            f->esi += sites::container_size;
        } else if (words != nullptr) {
            // The storage now belongs to the record's copy only; the next deck is read into this
            // same container with storage of its own.
            for (uint32_t w : {0u, sites::container_blocks_word, sites::container_map_size_word, sites::container_count_word})
                words[w] = 0;
        }
        if (words == nullptr) return;
        if (id == sites::last_fixed_character && counter == 1) {
            deck_saved_container = deck_loop_container;
            std::memcpy(deck_saved_words.data(), words, sizeof deck_saved_words);
        }
        if (id == static_cast<Character>(character_count) - 1 && counter == 1 && deck_saved_container != 0)
            std::memcpy(words_of(deck_saved_container), deck_saved_words.data(), sizeof deck_saved_words);
    } catch (const std::exception& e) {
        std::printf("[error] deck loading: %s\n", e.what());
    } catch (...) {
        std::printf("[error] deck loading\n");
    }
}

// Members are built in declaration order. Only the owner stub replays the host bytes it overwrote;
// the others replay nothing.
struct DeckChoiceStubs {
    std::unique_ptr<hook::Stub> owner =
        hook::jump_out(&owner_body, hook::copy_of(sites::owner_site, sites::owner_site_length), sites::owner_resume);
    std::unique_ptr<hook::Stub> load_step = hook::jump_out(&load_step_body, hook::nothing(), sites::load_step_resume);
    std::unique_ptr<hook::Stub> second_lookup =
        hook::jump_out(&lookup_body<sites::second_lookup_character_esp_offset, sites::second_lookup_deck_esp_offset>,
                       hook::nothing(), sites::second_lookup_resume);
    std::unique_ptr<hook::Stub> lookup =
        hook::jump_out(&lookup_body<sites::lookup_character_esp_offset, sites::lookup_deck_esp_offset>,
                       hook::nothing(), sites::lookup_resume);
    std::unique_ptr<hook::Stub> array_start =
        hook::jump_out(&array_start_body, hook::nothing(), sites::array_start_resume);
    // The host's next jump reads the flags of this compare.
    std::unique_ptr<hook::Stub> array_step = hook::jump_out(
        &array_step_body,
        [](x86::Assembler& a) { a.cmp(x86::eax, x86::dword_ptr(hook::address_of(&array_step_bound))); },
        sites::array_step_resume);
};

// The six stubs are built once, on the first call, under C++'s thread-safe initialisation of
// function-local statics.
DeckChoiceStubs& stubs() {
    static DeckChoiceStubs s;
    return s;
}

}  // namespace

// Returns false when the character or deck has no default, the default is empty, or the container
// cannot hold kDeckSize cards. Only min(kDeckSize, default length) slots are written; the rest
// keep their values.
bool copy_default_deck(Character id, int32_t deck_id, uint32_t container) {
    auto character = default_decks.find(id);
    if (character == default_decks.end()) return false;
    auto deck = character->second.find(deck_id);
    if (deck == character->second.end() || deck->second.empty()) return false;
    auto slots = card_slots(container, kDeckSize);
    if (!slots) return false;
    for (size_t i = 0; i < kDeckSize && i < deck->second.size(); ++i) *(*slots)[i] = deck->second[i];
    return true;
}

void record_loaded_deck(int32_t deck_index) {
    // An empty-looking container is filled from the defaults before its words are copied into the
    // roster.
    if (looks_empty(deck_loop_container)) copy_default_deck(deck_loop_character, deck_index, deck_loop_container);
    auto record = roster.find(deck_loop_character);
    // The unsigned cast also rejects negative indexes: -1 becomes 0xFFFFFFFF.
    if (record == roster.end() || deck_loop_container == 0 ||
        static_cast<uint32_t>(deck_index) >= sites::decks_per_character)
        return;
    // operator[] creates the deck set the first time an owner is seen.
    HostDeckSet& set = record->second.decks[deck_owner];
    std::memcpy(set[static_cast<size_t>(deck_index)].data(), words_of(deck_loop_container), sites::container_size);
}

uint32_t deck_container_address(uint32_t owner, Character id, int32_t deck_index) noexcept {
    auto record = roster.find(id);
    // Unknown characters and out-of-range indexes, negative ones included, get the spare
    // container, so the host always receives a writable address.
    if (record == roster.end() || static_cast<uint32_t>(deck_index) >= sites::decks_per_character)
        return address_of(spare_container);
    try {
        // decks[owner] may allocate a new set, which is why this sits inside the try.
        return address_of(record->second.decks[owner][static_cast<size_t>(deck_index)]);
    } catch (...) {
        return address_of(spare_container);  // out of memory for a new deck set
    }
}

void install_deck_choice_hooks() {
    // The hooks only look records up: every id the loop visits gets its record here, once.
    for (uint32_t id = 0; id < character_count; ++id) roster[static_cast<Character>(id)];
    // The first call here builds the stubs. A stub that failed to build is null, and hook_stub
    // then leaves its site unchanged.
    DeckChoiceStubs& s = stubs();
    hook_stub(deck_choice_group, sites::owner_site, s.owner, sites::owner_site_length);
    hook_stub(deck_choice_group, sites::load_step_site, s.load_step, sites::load_step_site_length);
    hook_stub(deck_choice_group, sites::second_lookup_site, s.second_lookup, sites::second_lookup_site_length);
    hook_stub(deck_choice_group, sites::lookup_site, s.lookup, sites::lookup_site_length);
    hook_stub(deck_choice_group, sites::array_start_site, s.array_start, sites::array_start_site_length);
    hook_stub(deck_choice_group, sites::array_step_site, s.array_step, sites::array_step_site_length);
}

}  // namespace vesk2
