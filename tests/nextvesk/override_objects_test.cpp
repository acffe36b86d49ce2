// Override thunks in the host's slot-10 entries, sequence_allowed with its register arguments, and
// the fire-support stub, each entered as the host enters it.
#include "balance_test_support.h"
#include "host/player_fields.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "nextvesk/balance/override_objects.h"

namespace {

using namespace balance_test;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;

// The fixture turns on patch level "i" and the dolls' fire support before each test. TearDown
// clears object_wrappers so that a wrapper table changed by one test does not reach the next.
class OverrideObjects : public BalanceHookTest {
protected:
    void SetUp() override {
        BalanceHookTest::SetUp();
        balance_settings.vorna_patch_level.assign(1, 'i');
        balance_settings.vorna_sp_dolls_c_fire_support = true;
    }
    void TearDown() override {
        nb::object_wrappers = {};
        BalanceHookTest::TearDown();
    }
    // Reads the 32-bit entry stored at a host slot address; after install this is the entry the
    // host calls.
    static uint32_t slot(uint32_t address) { return *host::at<uint32_t>(address); }
};
BALANCE_MISALIGNED(OverrideObjects);

// One case of the land rule. option and land_check set the setting and the answer of host routine
// 0x487EA0. ends says whether game_object_base_slot3 is called with 2.
struct LandCase {
    bool option, land_check;
    int16_t sequence;
    uint16_t subsequence, frame, tick;
    bool ends;
    bool asks_host;  // 0x487EA0 is called only once the sequence, the option and the subsequence hold
};

// From the table: sequences 414 to 417 with subsequence 0 ask the host, while 413, 418,
// subsequence 1 or the option off do not. An end also needs the frame position: 416 at frame 5,
// tick 1 ends, 414 there waits until frame 6, and 417 at frame 6, tick 0 does not end.
TEST_P(OverrideObjects, VornaThunkRunsTheLandRuleThenTheHostMethod) {
    const LandCase cases[] = {
        {true, true, 416, 0, 5, 1, true, true},    {true, true, 414, 0, 5, 1, false, true},
        {true, true, 414, 0, 6, 1, true, true},    {true, true, 417, 0, 6, 0, false, true},
        {true, true, 415, 1, 9, 3, false, false},  {true, false, 416, 0, 5, 1, false, true},
        {false, true, 416, 0, 5, 1, false, false}, {true, true, 418, 0, 9, 3, false, false},
        {true, true, 413, 0, 9, 3, false, false},
    };
    for (const LandCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sequence << " f" << c.frame << " t" << c.tick << " " << c.option << c.land_check);
        // The world is rebuilt and the patches reinstalled for each case, with the option and the
        // host answer set before install_balance_patches runs.
        reset_balance_world();
        balance_settings.vorna_patch_level = "i";
        balance_settings.vorna_c_series_land_cancel_delay = c.option;
        sim::balance_host_answers().routine_487ea0 = c.land_check;
        nextvesk::install_balance_patches();
        HostObject vorna;
        vorna.sequence(c.sequence);
        vorna.set<uint16_t>(host::offsets::subsequence, c.subsequence);
        vorna.set<uint16_t>(host::offsets::frame_index, c.frame);
        vorna.set<uint16_t>(host::offsets::frame_tick, c.tick);
        // The thunk is entered as the host enters it, with the object in ecx and no stack
        // arguments. esp rising by only the return address and ebx staying 0xB show it keeps the
        // slot's calling convention.
        auto r = call(slot(0x85CA1C), {}, {.ecx = vorna.address(), .ebx = 0xB});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.esp, r.entry_esp + 4);
        EXPECT_EQ(r.regs.ebx, 0xBu);
        EXPECT_EQ(sim::fake_host().calls_to("game_routine_487ea0").size(), c.asks_host ? 1u : 0u);
        auto ended = sim::fake_host().calls_to("game_object_base_slot3");
        ASSERT_EQ(ended.size(), c.ends ? 1u : 0u);
        if (c.ends) {
            EXPECT_EQ(ended[0].args, std::vector<uint32_t>{2});
        }
        auto host_method = sim::fake_host().calls_to("vorna_frame_update");
        // Whatever the land rule did, the host's own frame update runs once, on the same object.
        ASSERT_EQ(host_method.size(), 1u);
        EXPECT_EQ(host_method[0].self, vorna.address());
    }
}

// A pre hook that refuses skips the host method and the post hook.
struct PostSeen {
    int count = 0;
};
PostSeen post_seen;
bool HOST_THISCALL refuse(nb::QEL_Char_Override*, void*) { return false; }
bool HOST_THISCALL permit(nb::QEL_Char_Override*, void*) { return true; }
void HOST_THISCALL count_post(nb::QEL_Char_Override*, void*) { ++post_seen.count; }

// Each pass installs a copy of the real vtable with only the pre and post hooks swapped. The real
// table is put back before any assertion, because a failing ASSERT returns early and would leave
// pelvo_wrappers pointing at the local copy.
TEST_P(OverrideObjects, ARefusingPreHookSkipsTheHostMethodAndThePostHook) {
    nextvesk::install_balance_patches();
    const nb::QEL_Char_Override_Vtable* real = nb::pelvo_wrappers.vtable;
    for (bool allowed : {false, true}) {
        nb::QEL_Char_Override_Vtable table = *real;
        table.pre_update = allowed ? permit : refuse;
        table.post_update = count_post;
        nb::pelvo_wrappers.vtable = &table;
        post_seen = {};
        // Clears the host's call log so the count below belongs to this pass alone.
        sim::fake_host().reset();
        HostObject pelvo;
        auto r = call(slot(0x85C3A4), {}, {.ecx = pelvo.address()});
        nb::pelvo_wrappers.vtable = real;
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(sim::fake_host().calls_to("pelvo_frame_update").size(), allowed ? 1u : 0u);
        EXPECT_EQ(post_seen.count, allowed ? 1 : 0);
    }
}

// level goes in the player's cancel record, host_level is what host routine 0x489610 answers, and
// byte_802 is the player's field_802.
struct AllowedCase {
    int16_t level, host_level;
    int16_t sequence;
    uint8_t byte_802;
    bool allowed;
};

// From the cases: a level equal to the host's, or a negative one, allows, but level 3 over -4 does
// not. With level 4 over 3, sequences 550 and 599 pass, 499 and 600 fail, and 550 fails once
// field_802 is set.
TEST_P(OverrideObjects, SequenceAllowedTakesThePlayerInEcxAndTheSequenceInEdx) {
    const AllowedCase cases[] = {
        {3, 3, 100, 0, true},  {-5, -4, 100, 0, true}, {-5, 3, 100, 0, true}, {3, -4, 100, 0, false},
        {4, 3, 550, 0, true}, {4, 3, 600, 0, false},
        {4, 3, 550, 1, false}, {4, 3, 499, 0, false},  {4, 3, 599, 0, true},
    };
    for (const AllowedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.host_level << " " << c.sequence << " " << int(c.byte_802));
        sim::fake_host().reset();
        sim::balance_host_answers().routine_489610 = c.host_level;
        HostObject player, record;
        player.set<uint32_t>(off::cancel_record, record.address());
        record.set<int16_t>(off::cancel_level, c.level);
        player.sequence(c.sequence);
        player.set<uint8_t>(off::field_802, c.byte_802);
        // sequence_allowed is called at its own address with the player in ecx and 612 in edx. The
        // answer is read from al, and esi must come back unchanged.
        auto r = call(u32(reinterpret_cast<const void*>(&nb::sequence_allowed)), {},
                      {.ecx = player.address(), .edx = 612, .esi = 0x5E});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.eax & 0xFF, c.allowed ? 1u : 0u);
        EXPECT_EQ(r.regs.esp, r.entry_esp + 4);  // no stack arguments
        EXPECT_EQ(r.regs.esi, 0x5Eu);
        // The host is asked once per case, with the player as this and the 612 from edx as its one
        // argument.
        auto asked = sim::fake_host().calls_to("game_routine_489610");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].self, player.address());
        EXPECT_EQ(asked[0].args, std::vector<uint32_t>{612});
    }
}

// Both paths of the row, with the flags of the compare that decided, as after the host's own compare
// of cx and its jump (equal where it goes on, not equal where it is refused). The refused path runs
// on through the host code at 0x529117, which reads them as it does after the doll's sequence switch.
TEST_P(OverrideObjects, FireSupportGoesOnOnlyForTheDollSequences) {
    nextvesk::install_balance_patches();
    // 0x10235 goes on like 565, since only cx, its low 16 bits, is compared.
    for (uint32_t sequence : {565u, 566u, 567u, 569u, 568u, 564u, 0x10235u}) {
        bool on = sequence == 565 || sequence == 566 || sequence == 567 || sequence == 569 || sequence == 0x10235;
        // Entry flags are the opposite of the expected result. A sequence that goes on enters with
        // ZF clear, so ZF set afterwards shows that the stub's own compare produced it.
        const uint32_t flags = on ? 0x202 : 0x202 | hook::flags::zero;
        // The refused path resumes kFlagReaderSize bytes past 0x529117, after the host code there
        // has read the flags.
        const uint32_t resume = on ? 0x5298C1 : 0x529117 + sim::kFlagReaderSize;
        auto r = run(0x5298AF, resume, {.ecx = sequence, .esi = 0x5E, .eflags = flags});
        ASSERT_TRUE(r.reached) << sequence << " " << r.describe();
        EXPECT_EQ(r.regs.ecx, sequence);
        // Both paths leave the stack as they found it.
        EXPECT_EQ(r.regs.esp, r.entry_esp);
        if (on) {
            EXPECT_EQ(r.flags() & hook::flags::zero, hook::flags::zero) << sequence;
        }
    }
}

}  // namespace
