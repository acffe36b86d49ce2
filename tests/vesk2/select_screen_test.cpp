// The select screen's and the profile deck list's hooks, each run in the simulated host: what
// they hand back in registers, on the x87 stack and in the host's frame and objects.
#include <gtest/gtest.h>

#include <cstring>

#include "host/select_screen_sites.h"
#include "sim/host/host_image.h"
#include "sim/host/host_select_screen.h"
#include "sim/runner/site_runner.h"
#include "vesk2/roster/select_screen.h"
#include "vesk2_test_support.h"

namespace sites = host::select_screen_sites;

namespace {

// Copies the float's bit pattern into a word with memcpy, so a value the hook left as raw bits in
// a register or frame word can be compared exactly.
uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
// What the host's sprite vtable holds in slot 5.
uint32_t sprite_setup() { return *host::at<uint32_t>(host::sprite_setup_slot); }
// Cuts a pointer to the 32-bit width of the simulated host's registers, so addresses of test
// objects can be compared with register and stack words.
uint32_t address(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Each test starts from a reset host, reset vesk2 globals and empty item and sprite maps, then
// installs both hook groups onto that fresh image; TearDown takes both groups back out.
class SelectScreen : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset_host();
        vesk2_test::reset_vesk2_globals();
        // The maps are keyed by id and outlive a test, so an entry left by an earlier test would
        // otherwise answer a lookup the hook should make itself.
        for (auto* m : {&vesk2::name_items, &vesk2::list_items}) m->clear();
        for (auto* m : {&vesk2::name_sprites, &vesk2::slot_sprites, &vesk2::list_sprites}) m->clear();
        vesk2::install_select_screen_hooks();
        vesk2::install_deck_list_hooks();
    }
    void TearDown() override {
        vesk2::select_screen_group.restore_all();
        vesk2::deck_list_group.restore_all();
    }
    // Runs one hook site with the given registers and a frame of 0x40 bytes of stack words.
    sim::SiteResult run(const sites::HookSite& s, sim::Registers regs, std::vector<uint32_t> stack = {}) {
        // Pads the frame to sixteen words, so every offset the tests seed or read, up to 0x3C,
        // lies inside it; words the caller gave keep their places.
        stack.resize(0x40 / 4, 0);
        sim::SiteRun r;
        r.entry = s.site;
        r.resume = s.resume;
        r.regs = regs;
        r.stack = stack;
        sim::SiteResult result = sim::run_site(r);
        // EXPECT rather than ASSERT, so the result still reaches the caller, with describe()
        // printed if the resume point was not reached.
        EXPECT_TRUE(result.reached) << result.describe();
        return result;
    }
};

// For counts up to 21 the host's own spacing of 32.0 seeded in the frame is kept; above that it is
// 640 divided by the count minus one, e.g. 26 ids give 640 / 25 = 25.6 and 41 ids give 640 / 40 =
// 16.
TEST_F(SelectScreen, OrderLengthAndIconSpacingFollowTheOrder) {
    struct Case {
        size_t count;
        float spacing;
    } cases[] = {{1, 32.0f}, {21, 32.0f}, {22, 640.0f / 21.0f}, {26, 25.6f}, {41, 16.0f}, {60, 640.0f / 59.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        vesk2::select_order = std::vector<vesk2::Character>(c.count, 3);
        sim::SiteResult r = run(sites::order_length, {.ecx = 0x77});
        EXPECT_EQ(r.regs.eax, c.count);
        EXPECT_EQ(r.stack_word(0x20 / 4), c.count);
        // The frame word at 0x38 gets 21 whatever the count, and ecx comes back as it was given.
        EXPECT_EQ(r.stack_word(0x38 / 4), 21u);
        EXPECT_EQ(r.regs.ecx, 0x77u);

        std::vector<uint32_t> frame(0x40 / 4, 0);
        frame[0x30 / 4] = bits(32.0f);
        r = run(sites::spacing, {}, frame);
        ASSERT_TRUE(r.st0.has_value());
        EXPECT_EQ(static_cast<float>(*r.st0), c.spacing);
        // The hook leaves exactly one value on the x87 stack, and the same spacing also lands as
        // raw bits in eax and in the frame word it was read from.
        EXPECT_EQ(r.fpu_depth, 1);
        EXPECT_EQ(r.regs.eax, bits(c.spacing));
        EXPECT_EQ(r.stack_word(0x30 / 4), bits(c.spacing));
    }
}

// ZF is eflags bit 6 and CF bit 0: 1 - 0 gives 1 with neither set, 1 - 1 gives zero, and 1 - 2 or
// 1 - 0xFF borrow and set CF; the 0x1200 above BL must not change this, the frame word at 0x38
// must arrive in edx and esp must end where it started.
TEST_F(SelectScreen, CompareHookSetsTheFlagsOfOneMinusBl) {
    struct Case {
        uint32_t bl;
        bool zero, carry;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {0xFF, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bl);
        std::vector<uint32_t> frame(0x40 / 4, 0);
        frame[0x38 / 4] = 0xD00D;
        sim::SiteResult r = run(sites::compare, {.ebx = 0x1200 | c.bl}, frame);
        EXPECT_EQ(r.regs.edx, 0xD00Du);
        EXPECT_EQ((r.regs.eflags >> 6) & 1, c.zero ? 1u : 0u);
        EXPECT_EQ(r.regs.eflags & 1, c.carry ? 1u : 0u);
        EXPECT_EQ(r.regs.esp, r.entry_esp);
    }
}

TEST_F(SelectScreen, NameItemKeepsTheItemAndPushesTheHostsTwoWordsForAFreshSprite) {
    std::vector<uint32_t> frame(0x40 / 4, 0);
    frame[0x30 / 4] = 0xAAAA;
    frame[0x34 / 4] = 0xBBBB;
    // Marks the old sprite so the check of state[5] below shows it was replaced by a freshly built
    // one.
    vesk2::name_sprites[30].state[5] = 9;  // an earlier sprite is replaced by a fresh one
    sim::SiteResult r = run(sites::name_item, {.eax = 30, .ecx = 0x1234, .ebx = 0x55}, frame);
    const host::HostSprite& sprite = vesk2::name_sprites.at(30);
    EXPECT_EQ(vesk2::name_items.at(30), 0x1234u);
    EXPECT_EQ(r.regs.eax, 0x1234u);
    EXPECT_EQ(r.regs.ecx, address(&sprite));
    EXPECT_EQ(r.regs.edx, sprite_setup());
    EXPECT_EQ(sprite.vtable, host::sprite_vtable);
    EXPECT_EQ(sprite.state[5], 0);
    // The two pushed words are the frame words from 0x30 and 0x34, now at the top of the stack in
    // that order, for the setup routine in edx.
    EXPECT_EQ(r.regs.esp, r.entry_esp - 8);
    EXPECT_EQ(r.stack_word(0), 0xAAAAu) << "the word at the old esp + 0x30 is the first argument";
    EXPECT_EQ(r.stack_word(1), 0xBBBBu);
    EXPECT_EQ(r.regs.ebx, 0x55u);

    r = run(sites::name_sprite, {.edx = 30});
    EXPECT_EQ(r.regs.ecx, address(&sprite));
    // name_sprite looks up by edx; an id with no entry yet, here 45, gets one created in the map.
    r = run(sites::name_sprite, {.edx = 45});
    EXPECT_EQ(r.regs.ecx, address(&vesk2::name_sprites.at(45))) << "an id not seen yet gets a default sprite";
}

TEST_F(SelectScreen, SlotSpritesAndTheSlotCountForTheRoster) {
    std::vector<uint32_t> frame(0x40 / 4, 0);
    // slot_sprite reads its id from the frame word at 0x20, hands it back in edx and stores the
    // sprite's address both in ecx and in the frame word at 0x3C.
    frame[0x20 / 4] = 45;
    sim::SiteResult r = run(sites::slot_sprite, {}, frame);
    EXPECT_EQ(r.regs.edx, 45u);
    EXPECT_EQ(r.regs.ecx, address(&vesk2::slot_sprites.at(45)));
    EXPECT_EQ(r.stack_word(0x3C / 4), r.regs.ecx);

    vesk2::roster[30].base_id = 3;
    // Static, so it starts zeroed and keeps one address; slot_select writes the slot count into it
    // at offset 0x94, which the test expects to be 29 with roster entry 30 set.
    static uint8_t screen[0x100];
    r = run(sites::slot_select, {.ebx = address(screen), .edi = 45});
    uint32_t count;
    std::memcpy(&count, screen + 0x94, 4);
    EXPECT_EQ(count, 29u);
    EXPECT_EQ(r.regs.esi, address(&vesk2::slot_sprites.at(45)));
    EXPECT_EQ(r.regs.edx, host::sprite_vtable);
    EXPECT_EQ(r.regs.esp, r.entry_esp - 8);
}

// Stands for one host list entry of 0x24 bytes, with the x and y floats at offsets 0x0C and 0x10
// where list_place writes them.
struct ListEntry {
    uint8_t head[0x0C];
    float x, y;
    uint8_t tail[0x10];
};

// Position is the id below 20 and the id minus one above it; x = 61 + 200 * (position mod 3) and y
// = 145 + 25 * (position / 3), so id 21 is position 20, row 6 column 2, giving 461 and 295. Id 20
// is recorded in list_items but gets no coordinates.
TEST_F(SelectScreen, ListEntriesAreLaidOutInThreeColumnsWithoutACellForId20) {
    struct Case {
        int32_t id;
        float x, y;
        uint32_t counter_step;
    } cases[] = {{0, 61, 145, 4},  {2, 461, 145, 4}, {3, 61, 170, 4},  {19, 261, 295, 4},
                 {21, 461, 295, 0}, {22, 61, 320, 0}, {20, -1, -1, 4}};
    static ListEntry entries[7];
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.id);
        // -1 shows whether the hook wrote coordinates at all; id 20's case expects them untouched.
        entries[i].x = entries[i].y = -1;
        std::vector<uint32_t> frame(0x40 / 4, 0);
        frame[0x14 / 4] = 100;
        sim::SiteResult r = run(sites::list_place, {.ecx = address(&entries[i]), .ebp = static_cast<uint32_t>(c.id)}, frame);
        EXPECT_EQ(entries[i].x, c.x);
        EXPECT_EQ(entries[i].y, c.y);
        EXPECT_EQ(vesk2::list_items.at(c.id), address(&entries[i]));
        // The frame counter at 0x14, seeded with 100, is expected to rise by 4 for ids up to 20
        // and stay as it was for 21 and 22.
        EXPECT_EQ(r.stack_word(0x14 / 4), 100 + c.counter_step);
    }

    // Row 6 at column 2 is position 20, the entry of id 21.
    static uint8_t list_screen[0xE50];
    uint32_t column = 2;
    // cursor_item takes the row from eax and the column from the list screen's word at 0xE48, so 3
    // * 6 + 2 = 20.
    std::memcpy(list_screen + 0xE48, &column, 4);
    sim::SiteResult r = run(sites::cursor_item, {.eax = 6, .esi = address(list_screen)});
    EXPECT_EQ(r.regs.eax, address(&entries[4]));

    // list_entry takes a position in ebp: position 20 gives the sprite keyed 20, the entry placed
    // for id 21 in eax and that entry's y of 295 on the x87 stack.
    r = run(sites::list_entry, {.ebp = 20});
    EXPECT_EQ(r.regs.edi, address(&vesk2::list_sprites.at(20)));
    EXPECT_EQ(r.regs.eax, address(&entries[4]));
    ASSERT_TRUE(r.st0.has_value());
    EXPECT_EQ(static_cast<float>(*r.st0), 295.0f);
}

TEST_F(SelectScreen, AnIdTheListHasNotPlacedReadsAZeroedEntryAndAddsNothing) {
    // Position 40 stands for id 41, which was never placed, so the hook reads a zeroed entry: a
    // nonzero address and a y of 0.
    sim::SiteResult r = run(sites::list_entry, {.ebp = 40});
    EXPECT_NE(r.regs.eax, 0u);
    ASSERT_TRUE(r.st0.has_value());
    EXPECT_EQ(*r.st0, 0.0L);
    static uint8_t list_screen[0xE50] = {};
    // Column 0 and row 9 give position 27, also never placed.
    r = run(sites::cursor_item, {.eax = 9, .esi = address(list_screen)});
    EXPECT_NE(r.regs.eax, 0u);
    // The largest positions a host register can give step past 20 without overflowing.
    r = run(sites::list_entry, {.ebp = 0x7FFFFFFF});
    EXPECT_NE(r.regs.eax, 0u);
    uint32_t column = 1;
    std::memcpy(list_screen + 0xE48, &column, 4);
    r = run(sites::cursor_item, {.eax = 0x2AAAAAAA, .esi = address(list_screen)});  // 3 * eax + 1 = 0x7FFFFFFF
    EXPECT_NE(r.regs.eax, 0u);
    // Position 0x7FFFFFFF steps past 20 to the id one higher, which the test expects as INT32_MIN.
    EXPECT_EQ(vesk2::list_position_id(0x7FFFFFFF), INT32_MIN);
    // None of these lookups of unplaced ids adds an entry to list_items.
    EXPECT_TRUE(vesk2::list_items.empty());
}

TEST_F(SelectScreen, ListSpritesAreMadeFreshPerKey) {
    // The key comes in ebx; the sprite's address goes back in ebp and the slot-5 setup routine in
    // edx.
    sim::SiteResult r = run(sites::list_sprite, {.ebx = 7});
    EXPECT_EQ(r.regs.ebp, address(&vesk2::list_sprites.at(7)));
    EXPECT_EQ(r.regs.edx, sprite_setup());
    EXPECT_EQ(vesk2::list_sprites.at(7).vtable, host::sprite_vtable);
}

TEST_F(SelectScreen, ShutDownPutsEverySiteBack) {
    // Restores both groups here; TearDown then calls restore_all again on the already restored
    // groups.
    vesk2::select_screen_group.restore_all();
    vesk2::deck_list_group.restore_all();
    EXPECT_TRUE(sim::host().equals_pristine());
}

// Not a fixture test, so it resets the globals itself before and after.
TEST(SelectOrderStorage, AnOrderLongerThanTheStorageIsCutAndEndsIn20) {
    vesk2_test::reset_vesk2_globals();
    vesk2::debug_mode = true;
    // Taken before the call so the test can show the buffer is reused, since the host keeps its
    // address.
    const vesk2::Character* storage = vesk2::select_order.data();
    testing::internal::CaptureStdout();
    // 300 ids plus the appended 20 make 301, more than the 256 the storage holds, so debug mode
    // prints the warning and the order is cut with 20 kept last.
    vesk2::set_select_order(std::vector<vesk2::Character>(300, 5));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[warning] select order of 301 ids is cut to 256\n");
    EXPECT_EQ(vesk2::select_order.size(), 256u);
    EXPECT_EQ(vesk2::select_order.back(), 20);
    EXPECT_EQ(vesk2::select_order.data(), storage) << "the host's address stays valid";
    vesk2::set_select_order({3, 1, 2});
    // A short order gets 20 appended at its end.
    EXPECT_EQ(vesk2::select_order, (std::vector<vesk2::Character>{3, 1, 2, 20}));
    EXPECT_EQ(vesk2::select_order.data(), storage);
    vesk2_test::reset_vesk2_globals();
}

}  // namespace
