// The four dispatch sites and the object-wrapper slot, run from the host with table entries of
// the test's own.
#include "balance_test_support.h"
#include "hook/stub.h"
#include "host/player_fields.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "nextvesk/balance/override_objects.h"

namespace {

using namespace balance_test;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;

// What test_handler last saw and how often it ran; reset before each case.
struct HandlerSeen {
    uint32_t object = 0, argument = 0;
    int calls = 0;
};
HandlerSeen seen;
uint32_t store_resume = 0;           // what the handler leaves in its table's resume cell, 0 none
uint32_t store_extra_call = 0;       // what it leaves in the extra-call cell, 0 none
// Where test_handler stores store_resume and store_extra_call; a test points these at the table's
// own cells before it runs.
nb::ResumeCell* resume_cell_of_handler = nullptr;
uint32_t* extra_cell_of_handler = nullptr;
// When non-zero, the handler moves the object to this sequence, so tests can see that later steps
// read the sequence as the handler left it.
int16_t change_sequence_to = 0;

// Called by the dispatch stubs with the object and the entry's argument. The optional writes stand
// in for a handler that picks its own resume, asks for an extra call, or changes the sequence.
void HOST_CDECL test_handler(void* object, uint32_t argument) {
    seen.object = u32(object);
    seen.argument = argument;
    ++seen.calls;
    if (store_resume) *resume_cell_of_handler = store_resume;
    if (store_extra_call) *extra_cell_of_handler = store_extra_call;
    if (change_sequence_to) host::set_sequence_id(object, static_cast<uint16_t>(change_sequence_to));
}

class DispatchTables : public BalanceHookTest {
protected:
    void SetUp() override {
        BalanceHookTest::SetUp();
        // The tables and the handler's state are globals shared by every test, so they are cleared
        // before the install and again in TearDown.
        clear();
        balance_settings.vorna_patch_level = "i";
        nextvesk::install_balance_patches();
    }
    void TearDown() override {
        clear();
        BalanceHookTest::TearDown();
    }
    static void clear() {
        nb::player_handlers_a = {};
        nb::player_handlers_b = {};
        nb::object_handlers_a = {};
        nb::object_handlers_b = {};
        nb::object_wrappers = {};
        seen = {};
        store_resume = store_extra_call = 0;
        change_sequence_to = 0;
    }
};
BALANCE_MISALIGNED(DispatchTables);

// One dispatch case: the table and its site, whether entry 300 has a handler and a flag, what the
// handler stores, and where the run must come out.
struct Route {
    const char* what;
    nb::SequenceHandlerTable* table;
    uint32_t site;
    bool entry, flag;
    uint32_t stores;  // what the handler leaves in its table's resume cell, 0 nothing
    uint32_t resume;
};

TEST_P(DispatchTables, EachTableContinuesWhereItsRowsSay) {
    // A flagged row with a handler sends player a and object a to their flag addresses, over the
    // handler's choice. Without a flag, object a takes the handler's stored resume. An empty row,
    // or a flag without a handler, continues at site + 7. Player b's handler goes on at 0x52362E,
    // and object b always continues at site + 7.
    const Route routes[] = {
        {"player a, empty", &nb::player_handlers_a, 0x510582, false, false, 0, 0x510589},
        {"player a, flag without handler", &nb::player_handlers_a, 0x510582, false, true, 0, 0x510589},
        {"player a, handler", &nb::player_handlers_a, 0x510582, true, false, 0, 0x510589},
        {"player a, flag over the handler's choice", &nb::player_handlers_a, 0x510582, true, true, 0x510600, 0x51067D},
        {"player b, empty", &nb::player_handlers_b, 0x5235E4, false, false, 0, 0x5235EB},
        {"player b, handler", &nb::player_handlers_b, 0x5235E4, true, false, 0, 0x52362E},
        {"object a, empty", &nb::object_handlers_a, 0x527291, false, true, 0, 0x527298},
        {"object a, handler's choice", &nb::object_handlers_a, 0x527291, true, false, 0x527300, 0x527300},
        {"object a, flag over the handler's choice", &nb::object_handlers_a, 0x527291, true, true, 0x527300, 0x5274FB},
        {"object b, empty", &nb::object_handlers_b, 0x53CE8A, false, false, 0, 0x53CE91},
        {"object b, handler", &nb::object_handlers_b, 0x53CE8A, true, false, 0, 0x53CE91},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.what);
        seen = {};
        (*r.table)[300] = {r.entry ? &test_handler : nullptr, 0xA7, static_cast<uint8_t>(r.flag)};
        store_resume = r.stores;
        // Only the two "a" tables have resume cells. For the "b" tables the pointer is set, but
        // their routes store nothing.
        resume_cell_of_handler = r.table == &nb::player_handlers_a ? &nb::player_handlers_a_resume : &nb::object_handlers_a_resume;
        HostObject object;
        object.sequence(300);
        auto result = run(r.site, r.resume, {.eax = 0xEEEE, .ebx = 0xB, .esi = object.address(), .edi = 0xD1});
        ASSERT_TRUE(result.reached) << result.describe();
        EXPECT_EQ(result.regs.eax, 300u);  // the replayed sequence id load
        EXPECT_EQ(result.regs.ebx, 0xBu);
        EXPECT_EQ(result.regs.edi, 0xD1u);
        EXPECT_EQ(result.regs.esp, result.entry_esp);
        EXPECT_EQ(seen.calls, r.entry ? 1 : 0);
        if (r.entry) {
            EXPECT_EQ(seen.object, object.address());
            EXPECT_EQ(seen.argument, 0xA7u);
        }
        (*r.table)[300] = {};
    }
}

TEST_P(DispatchTables, SequenceIdsAreMaskedAfterSignExtension) {
    nb::player_handlers_b[300] = {&test_handler, 0, 0};
    nb::player_handlers_b[1023] = {&test_handler, 1, 0};
    HostObject object;
    // 1324 sign-extends and masks to 1324 & 1023 = 300, and -1 to 0xFFFFFFFF & 1023 = 1023; the
    // argument shows which row ran.
    for (auto [sequence, argument] : {std::pair<int16_t, uint32_t>{1024 + 300, 0}, {-1, 1}}) {
        seen = {};
        object.sequence(sequence);
        auto r = run(0x5235E4, 0x52362E, {.esi = object.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.argument, argument);
        // eax keeps the sign-extended sequence, not the masked index.
        EXPECT_EQ(r.regs.eax, static_cast<uint32_t>(static_cast<int32_t>(sequence)));
    }
}

TEST_P(DispatchTables, HandlersChooseTheResumeAndTheReplaySeesTheirSequence) {
    nb::player_handlers_a[311] = {&test_handler, 0, 0};
    resume_cell_of_handler = &nb::player_handlers_a_resume;
    // The handler both picks the resume and moves the object to 412, so the replayed load after it
    // yields 412.
    store_resume = 0x510600;
    change_sequence_to = 412;
    HostObject object;
    object.sequence(311);
    auto r = run(0x510582, 0x510600, {.esi = object.address()});
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax, 412u);
    // The next pass starts from the default again.
    seen = {};
    store_resume = 0;
    change_sequence_to = 0;
    object.sequence(311);
    // With nothing stored, the run must come out at the default again, so a stored resume does not
    // carry over to the next pass.
    auto again = run(0x510582, 0x510589, {.esi = object.address()});
    ASSERT_TRUE(again.reached) << again.describe();
}

// The extra call is entered like a stub, with the host registers after the replay; then the
// player dispatcher goes on at its flag address, the object dispatcher pushes edi first.
TEST_P(DispatchTables, AnExtraCallRunsWithTheHostRegistersThenGoesOnAtTheFlagAddress) {
    // The extra call copies eax into ebx and returns, so ebx shows what eax held when the call was
    // entered.
    auto extra = hook::assembly([](asmjit::x86::Assembler& a) {
        a.mov(asmjit::x86::ebx, asmjit::x86::eax);
        a.ret();
    });
    struct Case {
        nb::SequenceHandlerTable* table;
        uint32_t* cell;
        uint32_t site, flag_address, default_resume;
        bool pushes_edi;
    } cases[] = {
        {&nb::player_handlers_a, &nb::player_handlers_a_extra_call, 0x510582, 0x51067D, 0x510589, false},
        {&nb::object_handlers_a, &nb::object_handlers_a_extra_call, 0x527291, 0x5274FB, 0x527298, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.site);
        (*c.table)[832] = {&test_handler, 0, 0};
        extra_cell_of_handler = c.cell;
        store_extra_call = extra->entry();
        HostObject object;
        object.sequence(832);
        auto r = run(c.site, c.flag_address, {.ebx = 0xB, .esi = object.address(), .edi = 0xD1D1});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.ebx, 832u);  // the call saw the replayed sequence id load
        EXPECT_EQ(r.regs.eax, 832u);
        // The object dispatcher leaves edi pushed, so esp is 4 lower and the top stack word holds
        // 0xD1D1.
        EXPECT_EQ(r.regs.esp, r.entry_esp - (c.pushes_edi ? 4 : 0));
        if (c.pushes_edi) {
            EXPECT_EQ(r.stack_word(0), 0xD1D1u);
        }
        // The cell still holds the extra call after the pass; the next pass clears it before its
        // handler runs.
        EXPECT_EQ(*c.cell, extra->entry());
        // The next pass clears the cell before its handler runs.
        store_extra_call = 0;
        auto again = run(c.site, c.default_resume, {.esi = object.address()});
        ASSERT_TRUE(again.reached) << again.describe();
        EXPECT_EQ(*c.cell, 0u);
        (*c.table)[832] = {};
    }
}

struct WhiffCase {
    int16_t sequence;
    uint16_t subsequence, frame;
    bool cancelable;
};

TEST_P(DispatchTables, WhiffCancelAndInfiniteAirMotionsRunOnEveryPlayerPass) {
    // Each case gives a sequence, subsequence and frame, and whether whiff cancel allows it; for
    // example, 301 at subsequence 0 cancels from frame 10 but not at frame 9.
    const WhiffCase cases[] = {
        {301, 0, 10, true}, {301, 0, 9, false}, {302, 0, 5, true},  {302, 0, 4, false}, {302, 1, 3, true},
        {302, 1, 2, false}, {302, 2, 9, false}, {303, 0, 50, false}, {304, 0, 7, true}, {305, 3, 50, false},
        {307, 0, 11, true}, {307, 0, 10, false}, {308, 2, 0, true}, {308, 1, 50, false}, {309, 2, 3, true},
        {309, 2, 2, false}, {309, 3, 0, true},  {310, 3, 50, false},
    };
    // All four rule combinations run with empty tables, so the rules do not depend on a handler
    // being present.
    for (bool whiff : {false, true})
        for (bool air : {false, true}) {
            balance_settings.vorna_general_enable_whiff_cancel = whiff;
            balance_settings.vorna_general_infinite_air_motions = air;
            for (const WhiffCase& c : cases) {
                SCOPED_TRACE(testing::Message() << c.sequence << " " << c.subsequence << " " << c.frame << " rules "
                                                << whiff << air);
                HostObject player;
                player.sequence(c.sequence);
                player.set<uint16_t>(host::offsets::subsequence, c.subsequence);
                player.set<uint16_t>(host::offsets::frame_index, c.frame);
                // State 7 and two used air motions are markers. A cancel sets the state to 1, and
                // infinite air motions set the count to 0 in every case.
                player.set<uint32_t>(host::offsets::object_state, 7);
                player.set<uint8_t>(off::air_motions_used, 2);
                auto r = run(0x510582, 0x510589, {.esi = player.address()});
                ASSERT_TRUE(r.reached) << r.describe();
                EXPECT_EQ(player.get<uint32_t>(host::offsets::object_state), whiff && c.cancelable ? 1u : 7u);
                EXPECT_EQ(player.get<uint8_t>(off::air_motions_used), air ? 0 : 2);
            }
        }
}

// The rules look at the player as the handler left it.
TEST_P(DispatchTables, WhiffCancelRunsAfterTheHandler) {
    balance_settings.vorna_general_enable_whiff_cancel = true;
    nb::player_handlers_a[300] = {&test_handler, 0, 0};
    // The handler moves sequence 300 to 301 at frame 10, a cancelable case, so a state of 1 shows
    // that the rules read the sequence after the handler.
    change_sequence_to = 301;
    HostObject player;
    player.sequence(300);
    player.set<uint16_t>(host::offsets::frame_index, 10);
    auto r = run(0x510582, 0x510589, {.esi = player.address()});
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(player.get<uint32_t>(host::offsets::object_state), 1u);
}

TEST_P(DispatchTables, ObjectWrappersRunAroundTheHostMethod) {
    nb::object_wrappers[831] = &nb::sp_wrapper_6b;
    nb::object_wrappers[834] = &nb::sp_wrapper_csp;
    // The slot at 0x85C98C, which the install filled with the object-wrapper dispatcher.
    uint32_t slot = *host::at<uint32_t>(0x85C98C);
    struct Case {
        const char* what;
        int16_t object_sequence, owner_sequence;
        uint8_t level;
        uint32_t during_sequence, during_level;
        int16_t after_sequence;
        int16_t host_moves_object_to = 0;
        bool left_active = false;  // a wrapper's state left over from an earlier call
        int16_t host_moves_owner_to = 0;
    };
    // While the host method runs, the wrapper has changed the owner. 6B moves 451 to 565 and 455
    // to 567 with level 3, and CSP moves 565 to 566 and 567 to 569 keeping the level. Other
    // sequences, and objects without a wrapper, are left alone; afterwards the owner's sequence is
    // normally restored.
    const Case cases[] = {
        {"6B, 451", 831, 451, 2, 565, 3, 451},
        {"6B, 455", 831, 455, 1, 567, 3, 455},
        {"6B, other sequence", 831, 300, 2, 300, 2, 300},
        {"CSP, 565", 834, 565, 2, 566, 2, 565},
        {"CSP, 567", 834, 567, 2, 569, 2, 567},
        {"CSP, other sequence", 834, 568, 2, 568, 2, 568},
        {"no wrapper", 100, 451, 2, 451, 2, 451},
        {"the host method moves the object", 831, 451, 2, 565, 3, 451, 100},
        {"reset before every call", 834, 566, 2, 566, 2, 566, 0, true},
        // Neither 565 nor 567 afterwards: the sequence stays, the skill byte still comes back.
        {"6B, the host method moves the owner", 831, 451, 2, 565, 3, 600, 0, false, 600},
        {"6B, a negative level", 831, 455, 0xFE, 567, 3, 455},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::fake_host().reset();
        sim::balance_host_answers().vorna_object_slot4_moves_to = c.host_moves_object_to;
        sim::balance_host_answers().vorna_object_slot4_moves_owner_to = c.host_moves_owner_to;
        // A CSP wrapper left active from before must not affect this call, so 566 stays 566.
        nb::sp_wrapper_csp.active = c.left_active;
        // saved_level starts at -1 in each case, so the check below shows that the wrapper wrote
        // it.
        nb::sp_wrapper_6b.saved_level = -1;
        HostObject object, owner;
        object.sequence(c.object_sequence);
        object.set<uint32_t>(host::offsets::owner, owner.address());
        owner.sequence(c.owner_sequence);
        owner.set<uint8_t>(off::skill_level_6ab, c.level);
        auto r = call(slot, {}, {.ecx = object.address(), .esi = 0x5E});
        ASSERT_TRUE(r.reached) << r.describe();
        // A thiscall with no stack arguments pops only the return address.
        EXPECT_EQ(r.regs.esp, r.entry_esp + 4);
        auto during = sim::fake_host().calls_to("vorna_object_slot4");
        ASSERT_EQ(during.size(), 1u);
        EXPECT_EQ(during[0].self, object.address());
        EXPECT_EQ(during[0].args, (std::vector<uint32_t>{c.during_sequence, c.during_level}));
        // The restore happens only while the owner is at 565 or 567: if the host moves the owner
        // to 600, it stays at 600, though the level byte still comes back.
        EXPECT_EQ(owner.get<int16_t>(host::offsets::sequence_id), c.after_sequence);
        EXPECT_EQ(owner.get<uint8_t>(off::skill_level_6ab), c.level);
        // The 6B wrapper keeps the owner's level from every call, whatever its sequence.
        if (c.object_sequence == 831) {
            EXPECT_EQ(nb::sp_wrapper_6b.saved_level, static_cast<int8_t>(c.level)) << "sign-extended";
        }
    }
    // The host answers are global; clearing them means later tests see a host method that moves
    // nothing.
    sim::balance_host_answers().vorna_object_slot4_moves_to = 0;
    sim::balance_host_answers().vorna_object_slot4_moves_owner_to = 0;
}

}  // namespace
