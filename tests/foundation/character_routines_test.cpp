// The fakes of the host routines and vtable slots the character sets reach, called the way host
// code calls them: a caller that pushes the arguments, sets ecx (and edx) and calls, run in the
// simulated host. A fake with the wrong stack cleanup leaves esp off; one that reads the wrong
// register or stack word records the wrong call; one that clobbers a register the host keeps
// across calls changes ebx, esi, edi or ebp.
#include <gtest/gtest.h>

#include "hook/code_writer.h"
#include "host/character_routines.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_balance.h"
#include "sim/host/host_character_routines.h"
#include "sim/host/host_content.h"
#include "sim/host/host_image.h"
#include "sim/runner/site_runner.h"

namespace x86 = asmjit::x86;
namespace addr = host::addr;
using sim::f32_bits;

namespace {

// Passed in ecx; thiscall and edx_thiscall fakes are expected to record it as self, cdecl fakes to
// record 0.
constexpr uint32_t kSelf = 0x8A1000;
// Passed in edx; only edx_thiscall fakes are expected to record it, every other fake records 0.
constexpr uint32_t kEdx = 0x5EED0EDC;
// Registers the host keeps across calls, each with a value the fakes cannot come up with by chance.
constexpr sim::Registers kKept{.ecx = kSelf, .edx = kEdx, .ebx = 0xB0B0B0B0, .ebp = 0xE0E0E0E0, .esi = 0x51515151,
                               .edi = 0xD1D1D1D1};

// How a case is called, as the expectations below read it: cdecl leaves the pushed words on the
// stack and takes no self, thiscall removes them and takes ecx, edx_thiscall also takes edx.
enum class Convention { thiscall, cdecl_, edx_thiscall };

// Host code at the scratch area: push the arguments right to left, call the target (a routine,
// or through a vtable slot), stop after the call.
sim::SiteResult call_as_host(const std::vector<uint32_t>& args, const std::function<void(x86::Assembler&)>& call) {
    // resume becomes the address just after the call, read from the assembler's offset once the
    // call is emitted; the trailing nop gives that address an instruction, and the run stops
    // there.
    uint32_t resume = 0;
    sim::place_code(sim::kScratchCode, [&](x86::Assembler& a) {
        // Iterating from the back pushes args[0] last, so it ends on top of the stack where the
        // callee reads its first argument.
        for (auto it = args.rbegin(); it != args.rend(); ++it) a.push(asmjit::imm(*it));
        call(a);
        resume = sim::kScratchCode + static_cast<uint32_t>(a.offset());
        a.nop();
    });
    sim::SiteRun run;
    run.entry = sim::kScratchCode;
    run.resume = resume;
    // The run starts from kKept, so ecx, edx and the four kept registers hold known values at the
    // call.
    run.regs = kKept;
    return sim::run_site(run);
}

// Only the four kept registers are compared; eax, ecx and edx may change across any call.
void expect_registers_kept(const sim::SiteResult& r) {
    EXPECT_EQ(r.regs.ebx, kKept.ebx);
    EXPECT_EQ(r.regs.ebp, kKept.ebp);
    EXPECT_EQ(r.regs.esi, kKept.esi);
    EXPECT_EQ(r.regs.edi, kKept.edi);
}

class CharacterRoutines : public ::testing::Test {
protected:
    // Host image, fake call log and balance answers are reset before each test.
    void SetUp() override {
        sim::reset_host();
        sim::fake_host().reset();
        sim::reset_balance_host();
    }
};

struct RoutineCase {
    const char* routine;
    uint32_t address;
    // Words in the order the routine reads them; call_as_host pushes them in reverse.
    std::vector<uint32_t> args;  // in the routine's order
    Convention convention = Convention::thiscall;
};

TEST_F(CharacterRoutines, EachRoutineTakesItsArgumentsAndRegistersAndRemovesWhatItShould) {
    const RoutineCase cases[] = {
        {"game_routine_464980", addr::game_routine_464980, {26}},
        {"game_routine_487ca0", addr::game_routine_487ca0, {}},
        {"game_routine_4397f0", addr::game_routine_4397f0, {}},
        {"game_routine_438c60", addr::game_routine_438c60, {}},
        {"game_routine_4636b0", addr::game_routine_4636b0, {}},
        {"game_routine_438ce0", addr::game_routine_438ce0, {62, f32_bits(340.5f), f32_bits(-120.25f), 0xFFFFFFFF, 1}},
        {"game_routine_409760", addr::game_routine_409760, {f32_bits(130.0f), f32_bits(-55.5f)}, Convention::cdecl_},
        {"game_routine_439490", addr::game_routine_439490, {28}},
        {"game_routine_439470", addr::game_routine_439470, {f32_bits(5.0f)}},
        {"game_routine_463530", addr::game_routine_463530, {}},
        {"game_routine_46cac0", addr::game_routine_46cac0, {}},
        {"game_routine_487b60", addr::game_routine_487b60, {612, 0xFFFFFFFD}},
        {"game_routine_46b370", addr::game_routine_46b370, {3, 2}, Convention::edx_thiscall},
        {"game_routine_469c70", addr::game_routine_469c70, {0, 60}, Convention::edx_thiscall},
        {"game_routine_483db0", addr::game_routine_483db0, {}},
        {"game_routine_4b0e40", addr::game_routine_4b0e40, {0xFFFFFFEC, 0xFFFFFF7E, 20, 4, 5, 6, 7}},
        {"game_routine_438c00", addr::game_routine_438c00, {f32_bits(1.5f), f32_bits(0.75f)}},
        {"game_routine_48cde0", addr::game_routine_48cde0, {9}},
        {"game_routine_48ce90", addr::game_routine_48ce90, {1, 5, 10}},
        {"game_routine_483ce0", addr::game_routine_483ce0, {}},
        {"game_routine_489660", addr::game_routine_489660, {}},
        {"game_routine_487ba0", addr::game_routine_487ba0, {543, 0xFFFFFFFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.routine);
        // Clearing the log for each case means calls_to sees only this case's call.
        sim::fake_host().reset();
        auto r = call_as_host(c.args, [&](x86::Assembler& a) { a.call(asmjit::imm(c.address)); });
        ASSERT_TRUE(r.reached) << r.describe();
        uint32_t pushed = 4 * static_cast<uint32_t>(c.args.size());
        // For game_routine_409760, cdecl with two words pushed, esp must end 8 bytes below
        // entry_esp; for game_routine_438ce0, thiscall with five, the fake must remove 20 bytes so
        // esp returns to entry_esp.
        EXPECT_EQ(r.regs.esp, r.entry_esp - (c.convention == Convention::cdecl_ ? pushed : 0));
        expect_registers_kept(r);
        auto calls = sim::fake_host().calls_to(c.routine);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].self, c.convention == Convention::cdecl_ ? 0u : kSelf);
        EXPECT_EQ(calls[0].edx, c.convention == Convention::edx_thiscall ? kEdx : 0u);
        // The recorded words must equal the case's in order, so a fake that reads the wrong stack
        // word records a different vector.
        EXPECT_EQ(calls[0].args, c.args);
    }
}

// Each answer set before a call must come back where the host reads a result: al, the whole of
// eax, or st0.
TEST_F(CharacterRoutines, TestsChooseTheAnswersInTheHostsResultRegisters) {
    auto call = [](uint32_t routine) {
        return call_as_host({}, [&](x86::Assembler& a) { a.call(asmjit::imm(routine)); });
    };
    for (bool answer : {true, false}) {
        sim::character_host_answers().routine_438c60 = answer;
        auto r = call(addr::game_routine_438c60);
        ASSERT_TRUE(r.reached) << r.describe();
        // Only al is compared, so the upper bytes of eax are left free.
        EXPECT_EQ(r.regs.eax & 0xFF, answer ? 1u : 0u);
    }

    sim::character_host_answers().routine_463530 = 0x80000001;
    auto r = call(addr::game_routine_463530);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax, 0x80000001u);

    sim::balance_host_answers().routine_4397f0 = 123.25f;
    r = call(addr::game_routine_4397f0);
    ASSERT_TRUE(r.reached) << r.describe();
    // fpu_depth 1 means the fake leaves exactly that one value on the FPU stack.
    EXPECT_EQ(r.st0, 123.25L);
    EXPECT_EQ(r.fpu_depth, 1);

    // An angle no f32 holds: the routine hands the full f64 back, alone on the FPU stack.
    const double angle = 33.123456789012345;
    sim::character_host_answers().routine_409760 = angle;
    r = call_as_host({f32_bits(1.0f), f32_bits(2.0f)}, [](x86::Assembler& a) { a.call(asmjit::imm(addr::game_routine_409760)); });
    ASSERT_TRUE(r.reached) << r.describe();
    ASSERT_TRUE(r.st0.has_value());
    // Widening the double to long double is exact, so equality shows the value never passed
    // through an f32.
    EXPECT_EQ(*r.st0, static_cast<long double>(angle));
    EXPECT_EQ(r.fpu_depth, 1);

    // Resetting the balance host is expected to clear the character answers too, back to false and
    // 0.0.
    sim::reset_balance_host();
    EXPECT_FALSE(sim::character_host_answers().routine_438c60);
    EXPECT_EQ(sim::character_host_answers().routine_409760, 0.0);
}

// The call goes through the object's own vtable: ecx points at object, eax loads its first word,
// and the call reads slot 17, at byte offset 68, from there.
TEST_F(CharacterRoutines, BaseSlot17TakesCreateObjectsArgumentsThroughTheObjectsVtable) {
    // Static storage gives both arrays fixed addresses the simulated host can read; parameters is
    // passed as the sixth pushed word, with its count 3 as the seventh.
    static float parameters[3] = {0.0f, 32.5f, 7.0f};
    static uint32_t object[2] = {sim::kBaseObjectVtable, 0};
    const std::vector<uint32_t> args{806,  f32_bits(420.0f), f32_bits(95.0f), 0xFFFFFFFF, 1,
                                     hook::address_of(parameters), 3};
    auto r = call_as_host(args, [](x86::Assembler& a) {
        a.mov(x86::ecx, hook::address_of(object));
        a.mov(x86::eax, x86::dword_ptr(x86::ecx));
        a.call(x86::dword_ptr(x86::eax, 4 * host::kCreateObjectSlot));
    });
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.esp, r.entry_esp);
    expect_registers_kept(r);
    auto calls = sim::fake_host().calls_to("object_slot17");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].self, hook::address_of(object));
    // The fake is expected to record the seven pushed words followed by the three floats it reads
    // from parameters, ten words in all.
    std::vector<uint32_t> words = args;
    for (float p : parameters) words.push_back(f32_bits(p));
    EXPECT_EQ(calls[0].args, words);
    // The slot must not hand the call on to game_create_object.
    EXPECT_TRUE(sim::fake_host().calls_to("game_create_object").empty());
}

TEST_F(CharacterRoutines, SwappedVtableSlotsHoldHostEntriesThatTakeOnlyThis) {
    namespace slots = host::vtable_slots;
    const std::pair<uint32_t, const char*> cases[] = {
        {slots::nadro_pass_through, "nadro_pass_through"}, {slots::nadro_frame_update, "nadro_frame_update"},
        {slots::wistel_pass_through, "wistel_pass_through"}, {slots::kembo_ground_melt, "kembo_ground_melt"},
        {slots::zandu_object, "zandu_object_slot"}};
    for (auto [slot, routine] : cases) {
        SCOPED_TRACE(routine);
        sim::fake_host().reset();
        // Each case calls through the vtable cell at slot's address with nothing pushed, so esp
        // must come back unchanged.
        auto r = call_as_host({}, [slot](x86::Assembler& a) { a.call(x86::dword_ptr(slot)); });
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.esp, r.entry_esp);
        expect_registers_kept(r);
        // The whole log is read rather than calls_to, so a second call to any fake also fails the
        // case.
        auto calls = sim::fake_host().calls;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].routine, routine);
        EXPECT_EQ(calls[0].self, kSelf);
    }
}

// The C++ callers the sets use agree with the fakes on the three unusual conventions.
TEST_F(CharacterRoutines, HostCallersPassEdxTheSubObjectAndTheF64Result) {
    static uint8_t object[16];
    // These call the C++ callers directly: the second argument of game_routine_469c70 and
    // game_routine_46b370 is expected in edx, the remaining ones on the stack.
    host::game_routine_469c70(object, 0x1234, 0, 60);
    host::game_routine_46b370(object, 0xABCD, 3, 2);
    host::game_routine_438c00(object, 1.5f, 0.75f);
    sim::character_host_answers().routine_409760 = -12.5;
    EXPECT_EQ(host::game_routine_409760(130.0f, -55.5f), -12.5);

    auto& calls = sim::fake_host().calls;
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].edx, 0x1234u);
    EXPECT_EQ(calls[0].args, (std::vector<uint32_t>{0, 60}));
    EXPECT_EQ(calls[1].edx, 0xABCDu);
    EXPECT_EQ(calls[1].self, hook::address_of(object));
    EXPECT_EQ(calls[1].args, (std::vector<uint32_t>{3, 2}));
    // game_routine_438c00 is expected to receive object plus routine_438c00_this_offset (4) as
    // self, not object itself.
    EXPECT_EQ(calls[2].self, hook::address_of(object) + host::routine_438c00_this_offset);
    // f32(1) reads the second stack word as a float, here 0.75.
    EXPECT_EQ(calls[2].f32(1), 0.75f);
    EXPECT_EQ(calls[3].args, (std::vector<uint32_t>{f32_bits(130.0f), f32_bits(-55.5f)}));
}

}  // namespace
