#include "sim/host/host_decks.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "hook/code_writer.h"
#include "host/deck_sites.h"
#include "host/vesk2_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_runner.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace sites = host::deck_sites;

namespace {

// The routine that holds the owner site, the loop bound and the load step.
constexpr uint32_t kDeckLoading = 0x435300;
constexpr uint32_t kDeckLoadingFrame = 0x30;
constexpr uint32_t kMapSize = 8;
constexpr uint32_t kBlocks = 3;

// Host storage of one deck: the block-pointer array and three blocks of 8 cards.
struct DeckStorage {
    std::array<uint32_t, kMapSize> map{};
    std::array<std::array<uint16_t, sites::cards_per_block>, kBlocks> blocks{};
};

std::vector<std::unique_ptr<DeckStorage>>& storages() {
    static std::vector<std::unique_ptr<DeckStorage>> s;
    return s;
}


// The host's reader of one deck: the next deck of the file into the container, which gets
// storage of its own when it has none.
HOST_ENTRY void __attribute__((cdecl)) fake_read_deck(uint32_t container) {
    std::vector<uint16_t> cards;
    auto& file = host_deck_file();
    if (!file.empty()) {
        cards = std::move(file.front());
        file.pop_front();
    }
    uint32_t* w = host::at<uint32_t>(container);
    if (w[sites::container_blocks_word] == 0) {
        auto storage = std::make_unique<DeckStorage>();
        for (uint32_t b = 0; b < kBlocks; ++b) storage->map[b] = hook::address_of(storage->blocks[b].data());
        w[sites::container_blocks_word] = hook::address_of(storage->map.data());
        w[sites::container_map_size_word] = kMapSize;
        storages().push_back(std::move(storage));
    }
    w[sites::container_first_word] = 0;
    w[sites::container_count_word] = 20;
    auto* map = host::at<uint16_t* const>(w[sites::container_blocks_word]);
    for (uint32_t i = 0; i < 20; ++i)
        map[i / sites::cards_per_block][i % sites::cards_per_block] = i < cards.size() ? cards[i] : 0;
}

constexpr uint8_t kMovEaxFs0[] = {0x64, 0xA1, 0x00, 0x00, 0x00, 0x00};

constexpr uint32_t kDeckObjectSize = sites::fixed_array_offset + sites::fixed_array_row * sites::host_deck_characters;
alignas(16) uint8_t deck_object_bytes[kDeckObjectSize];

}  // namespace

uint32_t deck_object() { return hook::address_of(deck_object_bytes); }

void reset_deck_object() { std::memset(deck_object_bytes, 0, sizeof deck_object_bytes); }

std::deque<std::vector<uint16_t>>& host_deck_file() {
    static std::deque<std::vector<uint16_t>> file;
    return file;
}

void place_deck_sites() {
    // The deck-loading routine (thiscall, ecx the object): the owner site, then the loop over the
    // host's 20 characters (countdown at esp + 0x24), four decks each (counter at esp + 0x28),
    // reading each deck into the next container of the fixed array.
    place_code(kDeckLoading, [](x86::Assembler& a) {
        asmjit::Label characters = a.newLabel(), decks = a.newLabel();
        a.push(x86::ebx);
        a.push(x86::esi);
        a.push(x86::edi);
        a.push(x86::ebp);
        a.sub(x86::esp, kDeckLoadingFrame);
        nop_until(a, kDeckLoading, sites::owner_site);
        a.embed(kMovEaxFs0, sizeof kMovEaxFs0);
        a.lea(x86::esi, x86::ptr(x86::ecx, sites::fixed_array_offset));
        nop_until(a, kDeckLoading, host::vesk2_sites::deck_loop_count_instruction);
        a.mov(x86::dword_ptr(x86::esp, sites::load_countdown_esp_offset), sites::host_deck_characters);
        a.bind(characters);
        a.mov(x86::dword_ptr(x86::esp, sites::load_deck_counter_esp_offset), sites::decks_per_character);
        a.bind(decks);
        a.push(x86::esi);
        a.call(asmjit::imm(hook::address_of(&fake_read_deck)));
        a.add(x86::esp, 4);
        nop_until(a, kDeckLoading, sites::load_step_site);
        a.xor_(x86::ebx, x86::ebx);
        a.add(x86::esi, sites::container_size);
        a.dec(x86::dword_ptr(x86::esp, sites::load_deck_counter_esp_offset));
        a.jnz(decks);
        a.dec(x86::dword_ptr(x86::esp, sites::load_countdown_esp_offset));
        a.jnz(characters);
        a.add(x86::esp, kDeckLoadingFrame);
        a.pop(x86::ebp);
        a.pop(x86::edi);
        a.pop(x86::esi);
        a.pop(x86::ebx);
        a.ret();
    });

    // The fixed-array walk: `lea esi, [esi+0x1BC]` at its start, `add esi, 0x50; cmp eax, 0x14` at
    // each step, with the jump after it.
    place_bytes(sites::array_start_site, {0x8D, 0xB6, 0xBC, 0x01, 0x00, 0x00});
    place_bytes(sites::array_step_site, {0x83, 0xC6, 0x50, 0x83, 0xF8, 0x14, 0x72, 0x00});

    // The lookups: the host's own row of the character in the fixed array.
    place_code(sites::lookup_site, [](x86::Assembler& a) {
        a.imul(x86::eax, x86::dword_ptr(x86::esp, sites::lookup_character_esp_offset), sites::fixed_array_row);
        a.add(x86::eax, x86::esi);
    });
    place_code(sites::second_lookup_site, [](x86::Assembler& a) {
        a.imul(x86::eax, x86::dword_ptr(x86::esp, sites::second_lookup_character_esp_offset), sites::fixed_array_row);
        a.add(x86::eax, x86::esi);
    });
}

bool run_deck_loading(uint32_t object) {
    SiteRun run;
    run.entry = kDeckLoading;
    run.resume = kReturnTrap;
    run.regs.ecx = object;
    run.stack = {kReturnTrap};
    run.thread_block = true;
    SiteResult r = run_site(run);
    if (!r.reached) std::fprintf(stderr, "sim: the deck-loading routine did not come back: %s\n", r.describe().c_str());
    return r.reached;
}

std::vector<uint16_t> container_cards(uint32_t container) {
    const uint32_t* w = host::at<uint32_t>(container);
    if (w[sites::container_blocks_word] == 0) return {};
    auto* map = host::at<const uint16_t* const>(w[sites::container_blocks_word]);
    std::vector<uint16_t> cards;
    for (uint32_t i = 0; i < 20; ++i) cards.push_back(map[i / sites::cards_per_block][i % sites::cards_per_block]);
    return cards;
}

}  // namespace sim
