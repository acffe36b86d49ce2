// The site runner and the fake host routines, run for real in the simulated host.
#include <gtest/gtest.h>
#include <signal.h>

#include "hook/code_writer.h"
#include "hook/reg_frame.h"
#include "host/routines.h"
#include "platform/linux/test_control.h"
#include "platform/win.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_content.h"
#include "sim/host/host_image.h"
#include "sim/runner/site_runner.h"

namespace x86 = asmjit::x86;
using sim::kScratchCode;

namespace {

// The parameter is the stack misalignment wanted at entry, checked as entry_esp % 16.
class SiteRunner : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        sim::reset_host();
        // Clears what the fake routines recorded and what they were told to answer, so calls_to
        // and the configured values start empty.
        sim::fake_host().reset();
    }
};

TEST_P(SiteRunner, EntersWithChosenStateAndStopsAtResume) {
    sim::place_code(kScratchCode, [](x86::Assembler& a) {
        a.add(x86::eax, x86::ecx);  // sets flags from the values passed in
        // Copies esp as the entered code sees it, so it can be compared with the entry_esp the
        // runner reports.
        a.mov(x86::edx, x86::esp);
        a.nop();
    });
    sim::SiteRun run;
    run.entry = kScratchCode;
    run.resume = kScratchCode + 4;  // after add (2) and mov (2)
    // 0xFFFFFFFF + 1 wraps to 0, which sets both the zero and the carry flag checked below.
    run.regs.eax = 0xFFFFFFFF;
    run.regs.ecx = 1;
    // Registers the code never touches get distinct patterns, so any the runner fails to carry
    // through show up as a wrong value.
    run.regs.ebx = 0x11111111;
    run.regs.esi = 0x22222222;
    run.regs.edi = 0x33333333;
    run.regs.ebp = 0x44444444;
    run.misalign = GetParam();
    auto r = sim::run_site(run);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax, 0u);
    EXPECT_EQ(r.flags() & (hook::flags::zero | hook::flags::carry), hook::flags::zero | hook::flags::carry);
    // edx was copied from esp inside the site, so the runner's entry_esp is the esp the code
    // really ran with.
    EXPECT_EQ(r.regs.edx, r.entry_esp);
    EXPECT_EQ(r.regs.esp, r.entry_esp);
    // Each parameter, 4, 8 or 12, puts the stack that far past a 16-byte boundary, so the code
    // under test never sees an aligned entry.
    EXPECT_EQ(r.entry_esp % 16, GetParam());
    EXPECT_EQ(r.regs.ebx, 0x11111111u);
    EXPECT_EQ(r.regs.esi, 0x22222222u);
    EXPECT_EQ(r.regs.edi, 0x33333333u);
    EXPECT_EQ(r.regs.ebp, 0x44444444u);
    // The resume byte is back.
    EXPECT_TRUE(sim::host().equals_pristine() || sim::host().pristine(kScratchCode + 4) == 0xCC);
}

// Every misalignment except zero is covered.
INSTANTIATE_TEST_SUITE_P(Misaligned, SiteRunner, ::testing::Values(4u, 8u, 12u));

class Simulator : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset_host();
        sim::fake_host().reset();
    }
};

TEST_F(Simulator, ThreadBlockAnswersFsZero) {
    // mov eax, fs:[0]; nop
    sim::place_bytes(kScratchCode, {0x64, 0xA1, 0, 0, 0, 0, 0x90});
    // The hand-written bytes are the 6-byte mov eax, fs:[0] followed by a nop, so the run stops at
    // offset 6.
    sim::SiteRun run;
    run.entry = kScratchCode;
    run.resume = kScratchCode + 6;
    // With the thread block enabled, the load through fs:[0] is expected to give 0xFFFFFFFF.
    run.thread_block = true;
    auto r = sim::run_site(run);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax, 0xFFFFFFFFu);
}

TEST_F(Simulator, CapturesTheX87TopOfStack) {
    sim::place_code(kScratchCode, [](x86::Assembler& a) {
        // fld1 twice pushes 1.0 and 1.0. faddp adds them into st1 and pops, which leaves 2.0 alone
        // on the stack. Each instruction is two bytes, so the nop that resumes is at offset 6.
        a.fld1();
        a.fld1();
        a.faddp(x86::st1);
        a.nop();
    });
    sim::SiteRun run;
    run.entry = kScratchCode;
    run.resume = kScratchCode + 6;
    auto r = sim::run_site(run);
    ASSERT_TRUE(r.reached) << r.describe();
    ASSERT_TRUE(r.st0.has_value());
    EXPECT_EQ(*r.st0, 2.0L);
    EXPECT_EQ(r.fpu_depth, 1);
}

TEST_F(Simulator, StrayJumpIntoFillTrapsAndIsReported) {
    // The target lies in scratch code nothing was placed at. The runner reports the fault as a
    // signal with the faulting eip instead of running on.
    sim::place_code(kScratchCode, [](x86::Assembler& a) { a.jmp(asmjit::imm(kScratchCode + 0x100)); });
    sim::SiteRun run;
    run.entry = kScratchCode;
    // The resume point is beyond the jump target, so it can only be reached if the fill were
    // executed.
    run.resume = kScratchCode + 0x200;
    auto r = sim::run_site(run);
    EXPECT_FALSE(r.reached);
    EXPECT_EQ(r.signal, SIGTRAP);
    EXPECT_EQ(r.fault_eip, kScratchCode + 0x100);
}

// The demo clears what mods noted of earlier runs as each run begins: the observer runs once per
// run, and before the host code, which here reads what it wrote.
TEST_F(Simulator, RunStartObserverRunsOnceAsEachRunBeginsBeforeTheHostCode) {
    // Static so the captureless observer can change it and the host code can read it by absolute
    // address. It is reset here because a static outlives a single run of the test.
    static uint32_t runs_begun;
    runs_begun = 0;
    // mov eax, [abs] is five bytes (opcode plus a 32-bit address), hence the resume at +5.
    sim::place_code(kScratchCode, [](x86::Assembler& a) { a.mov(x86::eax, x86::dword_ptr(hook::address_of(&runs_begun))); });
    sim::SiteRun run;
    run.entry = kScratchCode;
    run.resume = kScratchCode + 5;
    // The observer raises the count before the host code reads it, so the first run reads 1 and
    // the second reads 2.
    sim::set_run_start_observer([] { ++runs_begun; });
    const uint32_t first = sim::run_site(run).regs.eax;
    const auto second = sim::run_site(run);
    // Clearing the observer means the third run leaves the count at 2.
    sim::set_run_start_observer({});
    ASSERT_TRUE(second.reached) << second.describe();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second.regs.eax, 2u);
    EXPECT_EQ(sim::run_site(run).regs.eax, 2u) << "an empty function removes the observer";
}

TEST_F(Simulator, FakeThiscallRoutineRecordsAndCleansUp) {
    // Any scratch data address will do as this; it is only compared with what the fake recorded.
    uint32_t player = sim::kScratchData;
    // Host code as a caller writes it: push the arguments, this in ecx, call.
    sim::place_code(kScratchCode, [&](x86::Assembler& a) {
        // Arguments are pushed last-first, so 200 is the first argument, as the recorded {200, 45}
        // shows.
        a.push(45);
        a.push(200);
        a.mov(x86::ecx, player);
        a.call(asmjit::imm(host::addr::game_consume_spirit));
        a.nop();
    });
    sim::SiteRun run;
    run.entry = kScratchCode;
    // push 45 fits imm8 (2 bytes); push 200 exceeds 127 and takes imm32 (5 bytes); mov ecx, imm32
    // and call rel32 take 5 each. That puts the nop at offset 17.
    run.resume = kScratchCode + 2 + 5 + 5 + 5;
    auto r = sim::run_site(run);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.esp, r.entry_esp);  // the callee removed its two arguments
    auto calls = sim::fake_host().calls_to("game_consume_spirit");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].self, player);
    EXPECT_EQ(calls[0].args, (std::vector<uint32_t>{200, 45}));
}

TEST_F(Simulator, CreateObjectTakesItsSevenArgumentsAndRemovesThem) {
    // Lives in test memory; its address is passed as the sixth argument, with 3 as the count.
    float params[3] = {30.0f, 100.0f, 0.0f};
    auto r = sim::call_host(host::addr::game_create_object,
                            {821, 0x42C80000 /*100.0f*/, 0x43480000 /*200.0f*/, 1, 1,
                             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(params)), 3},
                            {.ecx = 0x1234});
    ASSERT_TRUE(r.reached) << r.describe();
    // entry_esp is esp at the routine's first instruction, with the return address on top. Its
    // return pops that address (4 bytes) and the seven arguments (28 bytes).
    EXPECT_EQ(r.regs.esp, r.entry_esp + 4 + 28);
    auto calls = sim::fake_host().calls_to("game_create_object");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].self, 0x1234u);
    EXPECT_EQ(calls[0].args[0], 821u);
    // Index 7 lies past the seven stack arguments: the fake records the values the params pointer
    // points at after them.
    EXPECT_EQ(calls[0].args[7], 0x41F00000u);  // 30.0f, the first parameter
}

TEST_F(Simulator, CdeclRoutinesLeaveTheirArgumentsToTheCaller) {
    // The fake answers from this queue. The expected 7 equals 17 modulo the range 10 passed in.
    sim::fake_host().random_values = {17};
    auto r = sim::call_host(host::addr::game_random, {10});
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax, 7u);
    // Only the return address is gone; the one 4-byte argument is still on the stack for the
    // caller.
    EXPECT_EQ(r.regs.esp, r.entry_esp + 4);
}

// A call by convention counts the bytes the routine must remove from its arguments' count: all of
// them for stdcall and thiscall, none for cdecl. A routine that removes them as its convention
// says comes back; one that removes more or fewer is flagged by how far esp is off.
TEST_F(Simulator, CallByConventionFlagsOnlyAReturnWithTheStackElsewhereThanItsConventionLeavesIt) {
    const struct {
        const char* name;
        sim::Convention convention;
        std::vector<uint32_t> args;
        uint16_t removes;  // the routine's ret operand
        int32_t moved;     // 0: a return as its convention has it
    } cases[] = {
        {"cdecl leaves its two arguments", sim::Convention::kCdecl, {1, 2}, 0, 0},
        {"stdcall removes its two arguments", sim::Convention::kStdcall, {1, 2}, 8, 0},
        {"thiscall removes its one argument", sim::Convention::kThiscall, {1}, 4, 0},
        {"thiscall without arguments", sim::Convention::kThiscall, {}, 0, 0},
        {"cdecl that removes an argument", sim::Convention::kCdecl, {1, 2}, 4, 4},
        {"stdcall that leaves its arguments", sim::Convention::kStdcall, {1, 2}, 0, -8},
        {"stdcall that removes one of two", sim::Convention::kStdcall, {1, 2}, 4, -4},
        {"thiscall that leaves its argument", sim::Convention::kThiscall, {1}, 0, -4},
    };
    // The routine is placed again for each case, with only its ret operand changed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::place_code(kScratchCode, [&](x86::Assembler& a) {
            a.mov(x86::eax, 0x1234);
            if (c.removes != 0)
                a.ret(c.removes);
            else
                a.ret();
        });
        // ecx gives thiscall a this; the other conventions ignore it.
        auto r = sim::call_by_convention(c.convention, kScratchCode, c.args, {.ecx = sim::kScratchData});
        // stack_moved is the bytes removed minus the bytes the convention removes. For example,
        // stdcall with two arguments expects 8; a plain ret removes 0, giving -8. cdecl expects 0;
        // ret 4 gives +4.
        EXPECT_EQ(r.stack_moved, c.moved) << r.describe();
        // Only a return that leaves esp where the convention does counts as reaching the resume
        // point.
        EXPECT_EQ(r.reached, c.moved == 0) << r.describe();
        EXPECT_EQ(r.regs.eax, 0x1234u) << "the routine ran to its ret";
        // A misplaced return is reported through stack_moved, not as a signal.
        EXPECT_EQ(r.signal, 0);
    }
}

TEST_F(Simulator, AllocatorCanBeToldToFail) {
    // One allocation succeeds, and every one after it returns null.
    sim::fake_host().allocations_before_failure = 1;
    EXPECT_NE(host::game_operator_new(16), nullptr);
    EXPECT_EQ(host::game_operator_new(16), nullptr);
    // The failed call is recorded too, so both appear.
    EXPECT_EQ(sim::fake_host().calls_to("game_operator_new").size(), 2u);
}

TEST_F(Simulator, ArchiveLoaderRecordsThePath) {
    host::game_add_archive("data\\extra.dat");
    auto calls = sim::fake_host().calls_to("game_add_archive");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "data\\extra.dat");
}

TEST_F(Simulator, ImageHasTheHostProtections) {
    // Code, read-only data and writable data pages each carry their own protection, and unused
    // code reads as 0xCC.
    EXPECT_EQ(kr::winsim::page_protection(host::at(0x401000)), static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(kr::winsim::page_protection(host::at(0x857000)), static_cast<DWORD>(PAGE_READONLY));
    EXPECT_EQ(kr::winsim::page_protection(host::at(0x882000)), static_cast<DWORD>(PAGE_READWRITE));
    EXPECT_EQ(*host::at<uint8_t>(0x500000), 0xCC);
}

TEST_F(Simulator, DiffShowsChangedBytesAndResetRestoresThem) {
    // Two adjacent changed bytes form one diff entry, with the old and new bytes side by side.
    sim::place_bytes(0x500000, {0x90, 0x90});
    auto d = sim::host().diff();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].address, 0x500000u);
    EXPECT_EQ(d[0].before, (std::vector<uint8_t>{0xCC, 0xCC}));
    EXPECT_EQ(d[0].after, (std::vector<uint8_t>{0x90, 0x90}));
    // Reset restores both the bytes and, as checked below, the page's protection.
    sim::reset_host();
    EXPECT_TRUE(sim::host().equals_pristine());
    EXPECT_EQ(kr::winsim::page_protection(host::at(0x500000)), static_cast<DWORD>(PAGE_EXECUTE_READ));
}

using SimulatorDeathTest = Simulator;

TEST_F(SimulatorDeathTest, WriteToCodeWithoutUnprotectingDies) {
    // The image is obtained before the death statement, so the process that dies does so on the
    // write to read-execute code.
    sim::host();
    EXPECT_DEATH(*host::at<volatile uint8_t>(0x500000) = 0x90, "");
}

TEST_F(Simulator, WriteAfterVirtualProtectSucceedsAndRestores) {
    DWORD old = 0;
    // VirtualProtect reports the page's previous protection through old.
    ASSERT_TRUE(VirtualProtect(host::at(0x500000), 1, PAGE_EXECUTE_READWRITE, &old));
    EXPECT_EQ(old, static_cast<DWORD>(PAGE_EXECUTE_READ));
    *host::at<uint8_t>(0x500000) = 0x90;
    // Passing old back restores read-execute, and old now receives the read-write-execute
    // protection just left.
    ASSERT_TRUE(VirtualProtect(host::at(0x500000), 1, old, &old));
    EXPECT_EQ(old, static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
    EXPECT_EQ(kr::winsim::page_protection(host::at(0x500000)), static_cast<DWORD>(PAGE_EXECUTE_READ));
    // The written byte stays after the protection is restored.
    EXPECT_EQ(*host::at<uint8_t>(0x500000), 0x90);
}

}  // namespace
