// Profile decks and the deck order, run in the simulated host: the deck screen's list follows
// set_deck_order, the profile loop and entry lookups hand the host vesk2's entries (ids 20 and 21
// skipped), the host's own entries are copied without reading past its array, and the text
// reader drops the backslash of an escape.
#include <gtest/gtest.h>

#include <cstring>

#include "hook/code_writer.h"
#include "host/profile_deck_sites.h"
#include "sim/host/host_image.h"
#include "sim/host/host_profile_decks.h"
#include "sim/runner/site_runner.h"
#include "vesk2_test_support.h"

namespace sites = host::profile_deck_sites;
using vesk2::Character;

namespace {

uint32_t word_at(uint32_t address) { return *reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(address)); }
uint8_t byte_at(uint32_t address) { return *reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address)); }

class ProfileDecks : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset_host();
        vesk2_test::reset_vesk2_globals();
        // Base id 3 makes id 30 an added id that takes host entry 3's storage: the loop test
        // expects 503 in ebp for it, the second word of storage[3].
        vesk2::roster[30].base_id = 3;
        // Ids 0 to 30 count as characters, so the added ids past the host's twenty are 20 to 30.
        vesk2::character_count = vesk2::roster_count();  // 31
    }
    void TearDown() override {
        // Clears any failing VirtualProtect hook, and restores both groups after every test, so no
        // test's patches or failures carry into the next.
        kr::winsim::set_virtual_protect_failure({});
        vesk2::profile_deck_group_1.restore_all();
        vesk2::profile_deck_group_2.restore_all();
    }
    // thread_block is set because the hook replays a read of fs:[0], and that read needs a thread
    // block to land on.
    static sim::SiteResult run_deck_order_hook() {
        sim::SiteRun run;
        run.entry = sites::deck_order_site;
        run.resume = sites::deck_order_resume;
        run.thread_block = true;
        return sim::run_site(run);
    }
    // The host's entries 0 to 19, and marker bytes past them that nothing may read.
    static void fill_host_entries() {
        // Each entry is three words: its index, 0x1000 plus the index, and the index plus one.
        // Only the host's first 20 entries are filled; four more entries' worth stay 0xEE, so a
        // copy that reads past the host's array would show 0xEE words.
        std::vector<uint8_t> bytes(sites::profile_entry_size * 24, 0xEE);
        for (uint32_t i = 0; i < sites::host_profile_entries; ++i) {
            uint32_t entry[3] = {i, 0x1000 + i, i + 1};
            std::memcpy(bytes.data() + 12 * i, entry, 12);
        }
        hook::write_bytes(sites::profile_entries, bytes);
    }
};

TEST_F(ProfileDecks, SetDeckOrderKeepsFirstOccurrencesAndNeverOverrunsTheTable) {
    // Traces: {3,1,3,2} drops the second 3 and gives a count of 3; slots 3 and 4 keep the default
    // ids 3 and 4. An empty list leaves the default, which holds 0, 1, 2 with a count of 20. {0,8}
    // gives 0, 8, then the default 2.
    struct Case {
        std::vector<Character> ids;
        std::vector<uint32_t> head;  // the table's first entries afterwards
        uint32_t count;
    } cases[] = {
        {{3, 1, 3, 2}, {3, 1, 2, 3, 4}, 3},
        {{}, {0, 1, 2}, 20},
        {{0, 8}, {0, 8, 2}, 2},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh default table, so a case never sees the ids an earlier
        // case wrote.
        vesk2::deck_order = vesk2::DeckOrder{};
        vesk2::set_deck_order(c.ids);
        EXPECT_EQ(vesk2::deck_order.count, c.count);
        EXPECT_EQ(std::vector<uint32_t>(vesk2::deck_order.ids, vesk2::deck_order.ids + c.head.size()), c.head);
        EXPECT_EQ(vesk2::deck_order.ids[19], 19u) << "entries past the count keep their ids";
    }
    // 260 ids exceed the table's 250 slots: the first 250 are kept, 0 to 249, and the 10 left over
    // are reported.
    std::vector<Character> many;
    for (Character id = 0; id < 260; ++id) many.push_back(id);
    // The warning is checked with debug_mode on and stdout captured around the call.
    vesk2::debug_mode = true;
    testing::internal::CaptureStdout();
    vesk2::set_deck_order(many);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(vesk2::deck_order.count, 250u);
    EXPECT_EQ(vesk2::deck_order.ids[249], 249u);
    EXPECT_EQ(out, "[warning] deck order holds at most 250 ids; 10 left out\n");
}

TEST_F(ProfileDecks, TheDeckScreenListsTheOrderSetAtTheTimeItRuns) {
    std::vector<uint32_t> host_order = sim::host_deck_order();
    // The host's own order has 20 ids; it is compared again after restoring, to prove restoration.
    ASSERT_EQ(host_order.size(), 20u);
    vesk2::install_profile_deck_patches();
    // The order is set after installing. The screen must still show it, so the hook reads the
    // order when it runs.
    vesk2::set_deck_order({22, 3, 0});
    size_t records = 0;
    for (int i = 0; i < 3; ++i) {
        sim::SiteResult r = run_deck_order_hook();
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.eax, word_at(sim::thread_block_address())) << "the displaced read of fs:[0]";
        // The record count after the first run is the baseline. Later runs must not save the
        // host's words a second time, or restoring would write back patched words.
        if (i == 0) records = vesk2::profile_deck_group_2.patches().size();
        EXPECT_EQ(vesk2::profile_deck_group_2.patches().size(), records) << "the host's words are kept only once";
    }
    EXPECT_EQ(sim::host_deck_order(), (std::vector<uint32_t>{22, 3, 0}));
    // Changing the order between runs must reach the host on the next run, with no new install.
    vesk2::set_deck_order({5});
    ASSERT_TRUE(run_deck_order_hook().reached);
    EXPECT_EQ(sim::host_deck_order(), std::vector<uint32_t>{5});

    vesk2::profile_deck_group_1.restore_all();
    vesk2::profile_deck_group_2.restore_all();
    EXPECT_EQ(sim::host_deck_order(), host_order);
    EXPECT_TRUE(sim::host().equals_pristine());
}

TEST_F(ProfileDecks, TheScreenBytesFollowTheHighestRosterId) {
    struct Case {
        bool empty_roster;
        uint8_t high, low;
    } cases[] = {{false, 30, 29}, {true, 0xFF, 0xFE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.high);
        // Clearing the roster lasts for the rest of the loop, so the roster case has to run first.
        if (c.empty_roster) vesk2::roster.clear();
        vesk2::install_profile_deck_patches();
        // In both cases the count byte is one below the last-id byte in byte arithmetic: 30 and
        // 29, or 0xFF and 0xFE for an empty roster.
        EXPECT_EQ(byte_at(sites::deck_screen_last_id), c.high);
        EXPECT_EQ(byte_at(sites::profile_count_byte), c.low);
        EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<uintptr_t>(word_at(sites::deck_file_operand))),
                     "data/profile/deck1/deck.dat");
        // The entry's count word is set to 4 in place of the host's computation.
        EXPECT_EQ(hook::read_bytes(sites::entry_count_site, 9),
                  (std::vector<uint8_t>{0xC7, 0x43, 0x10, 0x04, 0x00, 0x00, 0x00, 0x90, 0x90}));
        // entry[4] is the count word. It starts as all ones so that the write of 4 shows, and the
        // run covers exactly the nine written bytes.
        static uint32_t entry[5];
        entry[4] = 0xFFFFFFFF;
        sim::SiteRun run;
        run.entry = sites::entry_count_site;
        run.resume = sites::entry_count_site + 9;
        run.regs.ebx = hook::address_of(entry);
        ASSERT_TRUE(sim::run_site(run).reached);
        EXPECT_EQ(entry[4], 4u);
        // Restoring inside the loop lets the second case install on a pristine image, and checks
        // that each round leaves nothing behind.
        vesk2::profile_deck_group_1.restore_all();
        vesk2::profile_deck_group_2.restore_all();
        EXPECT_TRUE(sim::host().equals_pristine());
    }
}

TEST_F(ProfileDecks, TheCopyHookTakesTheHostsOwnEntriesOnly) {
    fill_host_entries();
    vesk2::install_profile_deck_patches();
    // Id 25's entry is set before the copy. The copy must leave it alone, which it does for every
    // id above 21.
    vesk2::profile_decks[25] = {7, 8, 9};  // what the host put into an added id's entry stays
    sim::SiteRun run;
    run.entry = sites::profile_copy_site;
    run.resume = sites::profile_copy_resume;
    run.regs.esi = 0x5000;
    sim::SiteResult r = sim::run_site(run);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.edi, 0x5198u);

    // Ids 0 to 19 get the host's three words unchanged.
    for (Character id = 0; id < 20; ++id)
        EXPECT_EQ(vesk2::profile_decks[id],
                  (vesk2::ProfileDeckEntry{static_cast<uint32_t>(id), 0x1000u + static_cast<uint32_t>(id),
                                           static_cast<uint32_t>(id) + 1}));
    // Ids 20 and 21 get no entry at all.
    EXPECT_EQ(vesk2::profile_decks.count(20) + vesk2::profile_decks.count(21), 0u);
    // Ids 22 to 30 are created as zero entries, except 25, which keeps what it had; a 0xEE word
    // here would mean the copy read past the host's array.
    for (Character id = 22; id <= 30; ++id) {
        SCOPED_TRACE(id);
        ASSERT_EQ(vesk2::profile_decks.count(id), 1u);
        vesk2::ProfileDeckEntry want{};
        if (id == 25) want = {7, 8, 9};
        EXPECT_EQ(vesk2::profile_decks[id], want);
    }
    // 29 entries: the host's 20 plus the 9 ids 22 to 30.
    EXPECT_EQ(vesk2::profile_decks.size(), 29u);
}

TEST_F(ProfileDecks, TheProfileLoopVisitsTheIdsSkippingTwentyAndTwentyOne) {
    vesk2::install_profile_deck_patches();
    // Every entry with storage whose second word names its id.
    static uint32_t storage[31][2];
    for (Character id = 0; id <= 30; ++id) {
        storage[id][1] = 1000 + static_cast<uint32_t>(id);
        // Entry word 1 points at storage whose second word is 1000 plus the id, so ebp after the
        // host's read identifies the visited id.
        vesk2::profile_decks[id] = {0, hook::address_of(storage[id]), 1};
    }
    std::vector<Character> want;
    for (Character id = 0; id < 20; ++id) want.push_back(id);
    for (Character id = 22; id <= 30; ++id) want.push_back(id);
    want.push_back(0);  // a new pass starts when the host says 20 again

    std::vector<Character> seen;
    for (size_t step = 0; step < want.size(); ++step) {
        sim::SiteRun run;
        run.entry = sites::profile_loop_site;
        run.resume = sites::profile_loop_resume;
        // The restart index goes in on the first step and the last; every other step passes 0, as
        // the host does mid-pass.
        run.regs.eax = (step == 0 || step + 1 == want.size()) ? sites::profile_loop_restart_index : 0;
        run.regs.ecx = 0xC0;
        // Twelve zero words of stack make the bound slots read 0 unless the hook writes them.
        run.stack.assign(12, 0);
        sim::SiteResult r = sim::run_site(run);
        ASSERT_TRUE(r.reached) << r.describe();
        // The entry pointer handed out in ebx is also stored in the host's stack slot. edx must be
        // the storage address from entry word 1.
        EXPECT_EQ(r.stack_word(sites::profile_loop_entry_esp_offset / 4), r.regs.ebx);
        EXPECT_EQ(r.regs.edx, word_at(r.regs.ebx + 4));
        seen.push_back(static_cast<Character>(r.regs.ebp - 1000));
        EXPECT_EQ(r.regs.ecx, 0xC0u);
        if (step == 0) {
            // On a new pass both bounds get 29, the number of ids the pass visits (20 plus 22 to
            // 30).
            EXPECT_EQ(r.stack_word(sites::profile_loop_bound_esp_offsets[0] / 4), 29u);
            EXPECT_EQ(r.stack_word(sites::profile_loop_bound_esp_offsets[1] / 4), 29u);
        } else if (step + 1 < want.size()) {
            EXPECT_EQ(r.stack_word(sites::profile_loop_bound_esp_offsets[0] / 4), 0u) << "set only on a new pass";
        }
    }
    EXPECT_EQ(seen, want);
}

TEST_F(ProfileDecks, TheLoopGivesAnUnfilledAddedIdItsBasesEntryAndTurnsTwentyOneIntoTwentyThree) {
    // Host entries with real storage whose second word names the entry's index.
    static uint32_t storage[20][2];
    std::vector<uint8_t> bytes(sites::profile_entry_size * 20);
    for (uint32_t i = 0; i < 20; ++i) {
        storage[i][1] = 500 + i;
        uint32_t entry[3] = {i, hook::address_of(storage[i]), 1};
        std::memcpy(bytes.data() + 12 * i, entry, 12);
    }
    hook::write_bytes(sites::profile_entries, bytes);
    vesk2::install_profile_deck_patches();
    static uint32_t own[2] = {0, 777};
    vesk2::profile_decks[23] = {0, hook::address_of(own), 1};  // an entry the host filled stays

    struct Case {
        // Cursors 20 and 21 land two ids later, on 22 and 23. Any other cursor is visited as it
        // is. Afterwards the cursor always stands one past the visited id.
        Character cursor;  // as the entry hook left it
        Character visited;
        uint32_t ebp;      // the second storage word the host's displaced read found
    } cases[] = {
        {30, 30, 503},  // added on base 3, nothing filled
        {25, 25, 500},  // an id the roster does not hold: base 0
        {21, 23, 777},  // 21 has no entry: the next id
        {20, 22, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        vesk2::profile_deck_cursor = c.cursor;
        sim::SiteRun run;
        run.entry = sites::profile_loop_site;
        run.resume = sites::profile_loop_resume;
        run.stack.assign(12, 0);
        sim::SiteResult r = sim::run_site(run);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.ebx, vesk2::profile_deck_entry(c.visited));
        EXPECT_EQ(r.regs.ebp, c.ebp);
        EXPECT_EQ(vesk2::profile_deck_cursor, c.visited + 1);
    }
    // Visiting the unfilled id 30 wrote a copy of base 3's host entry into 30's slot.
    EXPECT_EQ(vesk2::profile_decks[30], (vesk2::ProfileDeckEntry{3, hook::address_of(storage[3]), 1}));
}

TEST_F(ProfileDecks, TheEntryHooksHandOutVeskEntriesAndSkipEmptyOnes) {
    vesk2::install_profile_deck_patches();
    sim::SiteRun run;
    run.entry = sites::entry_site;
    run.resume = sites::entry_resume;
    // ecx names id 30 on the way in and holds that id's entry address on the way out, which also
    // sets the cursor to 30. edx and the flags must come back as given.
    run.regs.ecx = 30;
    run.regs.edx = 0xD0;
    run.regs.eflags = 0x202 | 0x81;
    sim::SiteResult r = sim::run_site(run);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.ecx, vesk2::profile_deck_entry(30));
    EXPECT_EQ(vesk2::profile_deck_cursor, 30);
    EXPECT_EQ(r.regs.edx, 0xD0u);
    EXPECT_EQ(r.flags(), 0x81u);

    static uint32_t storage[2] = {0, 5};
    vesk2::ProfileDeckEntry empty{}, full{0, hook::address_of(storage), 1};
    struct Case {
        vesk2::ProfileDeckEntry* entry;
        uint32_t resume;
    } cases[] = {{&empty, sites::empty_entry_skip}, {&full, sites::empty_entry_resume}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resume);
        sim::SiteRun e;
        e.entry = sites::empty_entry_site;
        e.resume = c.resume;
        e.regs.esi = hook::address_of(c.entry->data());
        sim::SiteResult er = sim::run_site(e);
        ASSERT_TRUE(er.reached) << er.describe();
        EXPECT_EQ(er.regs.edx, (*c.entry)[1]);
        if (c.resume == sites::empty_entry_resume) {
            EXPECT_EQ(er.regs.esp, er.entry_esp - 4);
            EXPECT_EQ(er.regs.ecx, er.entry_esp + sites::empty_entry_ecx_esp_offset);
            EXPECT_EQ(er.stack_word(0), er.regs.ecx);
        } else {
            EXPECT_EQ(er.regs.esp, er.entry_esp);
        }
    }
}

TEST_F(ProfileDecks, TheTextReaderDropsTheBackslashOfAnEscape) {
    // Before the patches, the host's reader keeps every backslash.
    EXPECT_EQ(sim::run_text_reader("a\\,b"), "a\\,b") << "the host's own reader";
    vesk2::install_profile_deck_patches();
    EXPECT_EQ(kr::winsim::page_protection(host::at(sites::text_read_call)), static_cast<DWORD>(PAGE_EXECUTE_READ))
        << "the call is written through the code's protection, which is put back";
    struct Case {
        std::string text, read;
    } cases[] = {
        {"a\\,b", "a,b"},
        {"\\'\\\"\\\\x", "'\"\\x"},
        {"a\\xb\\", "a\\xb\\"},
        {"\x81\\,", "\x81\\,"},      // the backslash is the second byte of a two-byte character
        {"\xE5\\\\,", "\xE5\\,"},    // the first backslash is the second byte; the next one escapes
        {"\xA1\\\\,", "\xA1\\,"},    // 0xA1 starts no two-byte character
        {"\xA0\\,", "\xA0\\,"},      // the last lead byte of the lower range
        {"\xDF\\,", "\xDF,"},        // below the upper range: the backslash escapes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A lead byte seen at the end of one case must not change how the next case's first byte
        // is read.
        vesk2::escape_lead_byte_seen = false;
        EXPECT_EQ(sim::run_text_reader(c.text), c.read);
    }
}

TEST_F(ProfileDecks, AReaderCallThatCannotBeWrittenLeavesTheReaderAsItWas) {
    // Only the write of the call fails; taking the rest back works.
    bool failed = false;
    // The hook fails only the first request to make text_read_call writable. The latch lets the
    // later protection changes that take the group back succeed.
    kr::winsim::set_virtual_protect_failure([&failed](const void* address, SIZE_T, DWORD protection) {
        bool fail = !failed && address == reinterpret_cast<const void*>(static_cast<uintptr_t>(sites::text_read_call)) &&
                    protection == PAGE_EXECUTE_READWRITE;
        failed = failed || fail;
        return fail;
    });
    vesk2::install_profile_deck_patches();
    kr::winsim::set_virtual_protect_failure({});
    // One failed write leaves group 1 with no patches, and all nine bytes at the reader site match
    // the pristine image.
    EXPECT_TRUE(vesk2::profile_deck_group_1.empty());
    EXPECT_EQ(sim::run_text_reader("a\\,b"), "a\\,b");
    for (uint32_t a = sites::text_read_site; a < sites::text_read_site + 9; ++a)
        EXPECT_EQ(byte_at(a), sim::host().pristine(a)) << std::hex << a;
}

}  // namespace
