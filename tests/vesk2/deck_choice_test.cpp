// Per-character decks, run in the simulated host: the host's deck-loading loop reads a deck file
// for host and added characters and every record gets its decks (empty ones from defaults), the
// host's lookups and its fixed-array walk read those records, and the containers the host is
// handed stay where they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "hook/code_writer.h"
#include "host/deck_sites.h"
#include "host/vesk2_sites.h"
#include "sim/host/host_decks.h"
#include "sim/host/host_image.h"
#include "sim/runner/site_runner.h"
#include "vesk2_test_support.h"

namespace sites = host::deck_sites;
using vesk2::Character;

namespace {

// Every character and deck gets 20 distinct cards, id*100 + deck*20 + i + 1; id 5, deck 2 gives
// 541 to 560, so any deck read back shows exactly which record it came from.
std::vector<uint16_t> deck_of(Character id, int deck) {
    std::vector<uint16_t> cards;
    for (uint16_t i = 0; i < 20; ++i) cards.push_back(static_cast<uint16_t>(id * 100 + deck * 20 + i + 1));
    return cards;
}

// Four copies each of five cards, already in order: run_of(500) is 500 four times, then 501 four
// times, and so on up to 504.
std::vector<uint16_t> run_of(uint16_t first) {
    std::vector<uint16_t> cards;
    for (uint16_t i = 0; i < 20; ++i) cards.push_back(static_cast<uint16_t>(first + i / 4));
    return cards;
}

class DeckChoice : public ::testing::Test {
protected:
    // The deck file and the simulated deck object are emptied, and characters 22 and 30 are added
    // before the count is taken; the count is then written as the byte the host's loading loop
    // runs to, and only after that are the hooks installed.
    void SetUp() override {
        sim::reset_host();
        vesk2_test::reset_vesk2_globals();
        sim::host_deck_file().clear();
        sim::reset_deck_object();
        add(22, 3);
        add(30, 5);
        vesk2::character_count = vesk2::roster_count();  // 31
        vesk2::deck_choice_group.write_value(host::vesk2_sites::deck_loop_count,
                                             static_cast<uint8_t>(vesk2::character_count));
        vesk2::install_deck_choice_hooks();
    }
    // Undoing every write of the group returns the host to its pristine image for the next test.
    void TearDown() override { vesk2::deck_choice_group.restore_all(); }

    // A roster entry gets a base id and the name "c" followed by the id.
    void add(Character id, int32_t base) {
        vesk2::roster[id].base_id = base;
        vesk2::roster[id].name = "c" + std::to_string(id);
    }
    // The deck file: every id of the roster's range, four decks each, `empty` ones without cards.
    void write_deck_file(const std::vector<std::pair<Character, int>>& empty, uint16_t shift = 0) {
        // Records go in id order and then deck order, so deck d of character c is record c*4 + d;
        // shift is added to every card so that a second load can be told apart from the first.
        auto& file = sim::host_deck_file();
        file.clear();
        for (Character id = 0; id < static_cast<Character>(vesk2::character_count); ++id)
            for (int deck = 0; deck < 4; ++deck) {
                bool is_empty = std::find(empty.begin(), empty.end(), std::make_pair(id, deck)) != empty.end();
                std::vector<uint16_t> cards = deck_of(id, deck);
                for (auto& c : cards) c = static_cast<uint16_t>(c + shift);
                file.push_back(is_empty ? std::vector<uint16_t>{} : cards);
            }
    }
    // The host's own container for a character and deck lies in the fixed array inside the deck
    // object: one row per character and one container per deck, for example (18, 3) at
    // fixed_array_offset + 18 rows + 3 containers.
    static uint32_t fixed_container(Character id, int deck) {
        return sim::deck_object() + sites::fixed_array_offset + sites::fixed_array_row * static_cast<uint32_t>(id) +
               sites::container_size * static_cast<uint32_t>(deck);
    }
};

TEST_F(DeckChoice, TheLoopGivesEveryRosterIdItsDecksAndFillsEmptyOnesFromDefaults) {
    // The install step created records for every id between the two added characters, 23 to 29.
    for (Character gap = 23; gap < 30; ++gap) EXPECT_EQ(vesk2::roster.count(gap), 1u) << "created at install: " << gap;
    ASSERT_TRUE(vesk2::set_default_deck(22, 1, run_of(500)));
    ASSERT_TRUE(vesk2::set_default_deck(5, 2, run_of(600)));
    // 25 has no default: its empty deck stays empty. 30's default is for deck 3, not deck 0.
    ASSERT_TRUE(vesk2::set_default_deck(30, 3, run_of(700)));
    // These four decks are written with no cards, so only the defaults set above can fill them.
    write_deck_file({{22, 1}, {5, 2}, {25, 0}, {30, 0}});
    // Four copies of card 0 make a deck, not an empty one: only five zeros at the start are empty.
    ASSERT_TRUE(vesk2::set_default_deck(5, 3, run_of(800)));
    // Zeroing the first four cards of record 5*4 + 3 leaves a deck that is not empty, so the
    // default set for it must not replace it.
    std::vector<uint16_t> four_zeros = deck_of(5, 3);
    std::fill(four_zeros.begin(), four_zeros.begin() + 4, 0);
    sim::host_deck_file()[5 * 4 + 3] = four_zeros;
    ASSERT_TRUE(sim::run_deck_loading(sim::deck_object()));

    for (Character id = 0; id < 31; ++id)
        for (int deck = 0; deck < 4; ++deck) {
            SCOPED_TRACE(testing::Message() << "id " << id << " deck " << deck);
            std::vector<uint16_t> want = deck_of(id, deck);
            // The expected decks are the file's, except the three empty decks that have a default,
            // and the two empty decks without a matching default, which read back as 20 zeros.
            if (id == 22 && deck == 1) want = run_of(500);
            if (id == 5 && deck == 2) want = run_of(600);
            if ((id == 25 || id == 30) && deck == 0) want.assign(20, 0);
            if (id == 5 && deck == 3) want = four_zeros;
            EXPECT_EQ(sim::container_cards(vesk2::deck_container_address(sim::deck_object(), id, deck)), want);
        }
    // The host's array keeps its own decks up to id 19; its last container was handed on and is
    // left holding no storage.
    EXPECT_EQ(sim::container_cards(fixed_container(18, 3)), deck_of(18, 3));
    // The last container of the host's array, (19, 3), was handed on, so its blocks word and its
    // count word are both 0.
    const auto* last = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(fixed_container(19, 3)));
    EXPECT_EQ(last[sites::container_blocks_word], 0u);
    EXPECT_EQ(last[sites::container_count_word], 0u);
}

TEST_F(DeckChoice, ASecondLoadRebuildsTheDecksInTheContainersTheHostAlreadyHolds) {
    // The address is taken before any load; after two loads with different contents it must be the
    // same container, now holding the second load's cards.
    uint32_t held = vesk2::deck_container_address(sim::deck_object(), 30, 2);
    write_deck_file({});
    ASSERT_TRUE(sim::run_deck_loading(sim::deck_object()));
    write_deck_file({}, 1000);
    ASSERT_TRUE(sim::run_deck_loading(sim::deck_object()));
    EXPECT_EQ(vesk2::deck_container_address(sim::deck_object(), 30, 2), held);
    std::vector<uint16_t> want = deck_of(30, 2);
    for (auto& c : want) c = static_cast<uint16_t>(c + 1000);
    EXPECT_EQ(sim::container_cards(held), want);
}

TEST_F(DeckChoice, ContainersStayPutAndAreKeptPerWholeOwner) {
    uint32_t held = vesk2::deck_container_address(sim::deck_object(), 22, 3);
    // Owners that share their low 8 address bits still have decks of their own.
    uint32_t other = vesk2::deck_container_address(sim::deck_object() + 0x100, 22, 3);
    EXPECT_NE(other, held);
    // Asking for the decks of 63 more owners must leave the first owner's container where it was.
    for (uint32_t owner = 1; owner < 64; ++owner) vesk2::deck_container_address(owner * 0x1000, 22, 0);
    EXPECT_EQ(vesk2::deck_container_address(sim::deck_object(), 22, 3), held);
    // The four decks of a character sit next to each other, one container size apart.
    EXPECT_EQ(vesk2::deck_container_address(sim::deck_object(), 22, 2) + sites::container_size, held);

    // Outside the roster or beyond deck 3: one spare container, nobody's, and no new record.
    uint32_t spare = vesk2::deck_container_address(sim::deck_object(), 40, 0);
    EXPECT_EQ(vesk2::deck_container_address(sim::deck_object(), 22, 4), spare);
    EXPECT_EQ(vesk2::deck_container_address(sim::deck_object(), 22, -1), spare);
    EXPECT_EQ(vesk2::roster.count(40), 0u);
}

TEST_F(DeckChoice, TheHostsLookupsReadTheRecords) {
    write_deck_file({});
    ASSERT_TRUE(sim::run_deck_loading(sim::deck_object()));
    struct Case {
        uint32_t site, resume, character_offset, deck_offset;
    } cases[] = {{sites::lookup_site, sites::lookup_resume, sites::lookup_character_esp_offset, sites::lookup_deck_esp_offset},
                 {sites::second_lookup_site, sites::second_lookup_resume, sites::second_lookup_character_esp_offset,
                  sites::second_lookup_deck_esp_offset}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        sim::SiteRun run;
        run.entry = c.site;
        run.resume = c.resume;
        run.regs.esi = sim::deck_object();
        // Distinct values in the other registers, and carry and zero (0x41) set in eflags, let the
        // checks below show the hook gives them all back unchanged.
        run.regs.ebx = 0xB0, run.regs.ecx = 0xC0, run.regs.edx = 0xD0, run.regs.edi = 0xD1, run.regs.ebp = 0xBB;
        run.regs.eflags = 0x202 | 0x41;
        // The stack offsets are in bytes and the stack is held in dwords, hence the division by 4;
        // character 30 and deck 2 are the arguments the lookup reads.
        run.stack.assign(8, 0);
        run.stack[c.character_offset / 4] = 30;
        run.stack[c.deck_offset / 4] = 2;
        // deck_owner is cleared so that finding deck_object() in it afterwards shows this lookup
        // recorded esi as the owner.
        vesk2::deck_owner = 0;
        sim::SiteResult r = sim::run_site(run);
        ASSERT_TRUE(r.reached) << r.describe();
        // eax must come back pointing at the record's container for deck 2 of character 30, with
        // esp where it was on entry.
        EXPECT_EQ(sim::container_cards(r.regs.eax), deck_of(30, 2));
        EXPECT_EQ(vesk2::deck_owner, sim::deck_object());
        EXPECT_EQ(r.regs.esp, r.entry_esp);
        EXPECT_EQ((std::vector<uint32_t>{r.regs.ebx, r.regs.ecx, r.regs.edx, r.regs.esi, r.regs.edi, r.regs.ebp}),
                  (std::vector<uint32_t>{0xB0, 0xC0, 0xD0, sim::deck_object(), 0xD1, 0xBB}));
        EXPECT_EQ(r.flags(), 0x41u);
    }
}

TEST_F(DeckChoice, TheLoadStepClearsEbxAsTheInstructionsItReplacedDid) {
    // One step for deck 1 of character 5: the next container is the host's next one.
    uint32_t container = fixed_container(5, 1);
    sim::SiteRun run;
    run.entry = sites::load_step_site;
    run.resume = sites::load_step_resume;
    run.regs.esi = container;
    run.regs.ebx = 0x77;
    run.stack.assign(sites::load_deck_counter_esp_offset / 4 + 1, 0);
    // With 31 characters, a countdown of 31 - 5 = 26 is what tells the hook it is on character 5.
    run.stack[sites::load_countdown_esp_offset / 4] = vesk2::character_count - 5;
    run.stack[sites::load_deck_counter_esp_offset / 4] = 3;
    sim::SiteResult r = sim::run_site(run);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.ebx, 0u);
    // esi moves on by one container, to the host's next one, and ebx ends up 0.
    EXPECT_EQ(r.regs.esi, container + sites::container_size);
    EXPECT_EQ(vesk2::deck_loop_character, 5);
}

TEST_F(DeckChoice, TheFixedArrayWalkFollowsTheRecordsUnlessTheHostAsksForItsOwnRows) {
    // The flag in the last stack dword picks the mode: 1 starts esi in the host's own fixed array,
    // 0 starts it at character 0's deck 0 container plus container_address_offset.
    auto start = [](uint32_t flag) {
        sim::SiteRun run;
        run.entry = sites::array_start_site;
        run.resume = sites::array_start_resume;
        run.regs.esi = sim::deck_object();
        run.stack.assign(sites::fixed_flag_esp_offset / 4 + 1, 0);
        run.stack.back() = flag;
        return sim::run_site(run);
    };
    sim::SiteResult own = start(1);
    ASSERT_TRUE(own.reached) << own.describe();
    EXPECT_EQ(own.regs.esi, sim::deck_object() + sites::fixed_array_offset);
    sim::SiteResult records = start(0);
    ASSERT_TRUE(records.reached) << records.describe();
    EXPECT_EQ(records.regs.esi, vesk2::deck_container_address(sim::deck_object(), 0, 0) + sites::container_address_offset);

    // An index past the roster gets the row given last (30's here).
    uint32_t row_30 = vesk2::deck_container_address(sim::deck_object(), 30, 0) + sites::container_address_offset;
    struct Case {
        uint32_t index;
        uint32_t esi;  // 0: the record's container of the index
        bool below;    // carry after the compare
    } cases[] = {{5, 0, true}, {30, 0, true}, {31, row_30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        sim::SiteRun run;
        run.entry = sites::array_step_site;
        run.resume = sites::array_step_resume;
        run.regs.eax = c.index;
        run.regs.esi = 0x1234;
        sim::SiteResult r = sim::run_site(run);
        ASSERT_TRUE(r.reached) << r.describe();
        uint32_t want = c.esi ? c.esi
                              : vesk2::deck_container_address(sim::deck_object(), static_cast<Character>(c.index), 0) +
                                    sites::container_address_offset;
        EXPECT_EQ(r.regs.esi, want);
        EXPECT_EQ((r.regs.eflags & 1) != 0, c.below);
    }
    // With the host's own rows the walk steps by a row and stops at its 20 fighters.
    start(1);
    sim::SiteRun run;
    run.entry = sites::array_step_site;
    run.resume = sites::array_step_resume;
    run.regs.eax = 19;
    run.regs.esi = 0x1000;
    sim::SiteResult r = sim::run_site(run);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.esi, 0x1000u + sites::fixed_array_row);
    EXPECT_TRUE(r.regs.eflags & 1) << "19 < 20";
}

TEST_F(DeckChoice, TheOwnerHookKeepsTheObjectAndRunsTheDisplacedRead) {
    sim::SiteRun run;
    run.entry = sites::owner_site;
    run.resume = sites::owner_resume;
    run.regs.ecx = 0x89E123;
    // The displaced instruction reads the thread block, so the run needs one, and eax must come
    // back holding its first dword.
    run.thread_block = true;
    sim::SiteResult r = sim::run_site(run);
    ASSERT_TRUE(r.reached) << r.describe();
    // The object in ecx is kept as the deck owner and ecx itself is left unchanged.
    EXPECT_EQ(vesk2::deck_owner, 0x89E123u);
    EXPECT_EQ(r.regs.eax, *reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(sim::thread_block_address())));
    EXPECT_EQ(r.regs.ecx, 0x89E123u);
}

TEST_F(DeckChoice, ADefaultIsCopiedOnlyIntoContainersWhoseWordsDescribeStorage) {
    ASSERT_TRUE(vesk2::set_default_deck(22, 0, run_of(40)));
    // Three blocks of 8 cards, with their addresses in the first three of 8 map slots and the rest
    // 0; each refused case changes one word of the usable container.
    uint16_t blocks[3][8] = {};
    uint32_t map[8] = {hook::address_of(&blocks[0][0]), hook::address_of(&blocks[1][0]), hook::address_of(&blocks[2][0])};
    struct Case {
        const char* what;
        uint32_t words[5];
        bool copied;
    } cases[] = {
        {"usable", {0, hook::address_of(map), 8, 0, 20}, true},
        {"no block array", {0, 0, 8, 0, 20}, false},
        {"block array too short", {0, hook::address_of(map), 2, 0, 20}, false},
        {"first card not at the start", {0, hook::address_of(map), 8, 3, 20}, false},
        {"a missing block", {0, hook::address_of(map + 1), 8, 0, 20}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(blocks, 0, sizeof blocks);
        uint32_t words[5];
        std::memcpy(words, c.words, sizeof words);
        EXPECT_EQ(vesk2::copy_default_deck(22, 0, hook::address_of(words)), c.copied);
        // Card 0 of run_of(40) is 40, and blocks[2][3] holds card 2*8 + 3 = 19, which is 40 + 19/4
        // = 44; in refused cases both stay 0, while the count word reads 20 either way.
        EXPECT_EQ(blocks[0][0], c.copied ? 40 : 0);
        EXPECT_EQ(blocks[2][3], c.copied ? 44 : 0);
        EXPECT_EQ(words[sites::container_count_word], 20u);
    }
    uint32_t usable[5] = {0, hook::address_of(map), 8, 0, 0};
    // Character 22 has a default only for deck 0, and character 23 has none, so neither call
    // copies anything.
    EXPECT_FALSE(vesk2::copy_default_deck(22, 1, hook::address_of(usable))) << "no such default deck";
    EXPECT_FALSE(vesk2::copy_default_deck(23, 0, hook::address_of(usable))) << "no defaults at all";
}

TEST_F(DeckChoice, ADefaultDeckIsKeptSortedAndALaterOneForTheSameDeckReplacesIt) {
    std::vector<uint16_t> unsorted = run_of(40);
    std::reverse(unsorted.begin(), unsorted.end());
    // The reversed deck is stored in order, which is run_of(40) again; a second set for the same
    // deck replaces the first.
    ASSERT_TRUE(vesk2::set_default_deck(22, 2, unsorted));
    EXPECT_EQ(vesk2::default_decks[22][2], run_of(40));
    ASSERT_TRUE(vesk2::set_default_deck(22, 2, run_of(90)));
    EXPECT_EQ(vesk2::default_decks[22][2], run_of(90));
}

TEST_F(DeckChoice, RestoringTheGroupLeavesTheHostAsItWas) {
    write_deck_file({});
    // A deck load runs first, so the restore must also undo whatever the hooks left behind during
    // it.
    ASSERT_TRUE(sim::run_deck_loading(sim::deck_object()));
    vesk2::deck_choice_group.restore_all();
    EXPECT_TRUE(sim::host().equals_pristine());
}

}  // namespace
