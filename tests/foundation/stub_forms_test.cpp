// Every stub form entered through the site runner with a misaligned stack.
#include <gtest/gtest.h>

#include "hook/code_writer.h"
#include "hook/framed_stub.h"
#include "platform/linux/test_control.h"
#include "hook/stub.h"
#include "sim/host/host_content.h"
#include "sim/host/host_image.h"
#include "sim/runner/site_runner.h"

namespace x86 = asmjit::x86;
using sim::kScratchCode;

namespace {

// What a body observed on entry. Each test clears it in SetUp before reading it.
struct BodySeen {
    bool called = false;
    bool aligned = false;
    bool direction_clear = false;
    hook::RegFrame frame{};
};
BodySeen seen;

// esp as a body found it on entry, noted by the probe the body is entered through. A call from a
// 16-byte aligned stack leaves it 4 below a boundary (the return address).
uint32_t body_entry_esp = 0;

// A call from a 16-byte aligned stack leaves esp at 16n - 4 after pushing the return address, so
// 12 modulo 16 means the stub aligned the stack. The direction flag is read live: site_run enters
// with it set, so a clear flag here means the stub cleared it.
void note(hook::RegFrame* f) {
    seen.called = true;
    seen.aligned = body_entry_esp % 16 == 12;
    seen.direction_clear = (__builtin_ia32_readeflags_u32() & hook::flags::direction) == 0;
    seen.frame = *f;
}

// Changing ebx and setting carry in the frame lets tests check that the stub carries frame changes
// back into the host's registers and flags.
void change_registers(hook::RegFrame* f) noexcept {
    note(f);
    f->ebx = 0xB0B0B0B0;
    f->eflags |= hook::flags::carry;
}

// Host site: mov eax, 1 (5 bytes) | add ecx, 2 (3 bytes) | resume
constexpr uint32_t kSite = kScratchCode;
// The 5-byte mov is exactly what copy_of(kSite, 5) displaces; the 3-byte add that follows is host
// code run after the stub resumes.
constexpr uint32_t kAfterMov = kSite + 5;
constexpr uint32_t kAfterAdd = kSite + 8;

void place_site() {
    sim::place_code(kSite, [](x86::Assembler& a) {
        // long_ keeps the 5-byte form, so the mov fills exactly the bytes the jump overwrites.
        a.long_().mov(x86::eax, 1);
        a.add(x86::ecx, 2);
        a.nop();
    });
}

// ecx 10 makes the add produce 12, which shows the host code after the site ran. eflags 0x202 is
// the reserved bit and IF, plus the direction flag the stubs must clear for the body and restore
// afterwards.
sim::SiteRun site_run(uint32_t misalign) {
    sim::SiteRun run;
    run.entry = kSite;
    run.resume = kAfterAdd;
    run.regs = {.eax = 0, .ecx = 10, .edx = 0xD, .ebx = 0xB, .esp = 0, .ebp = 0xBB, .esi = 0x5, .edi = 0xD1,
                .eflags = 0x202 | hook::flags::direction};
    run.misalign = misalign;
    return run;
}

class StubForms : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        sim::reset_host();
        seen = {};
        body_entry_esp = 0;
        place_site();
    }

    // The body entered through a probe that notes esp and jumps on to it: the alignment of a
    // local is something the compiler assumes, and folds, rather than measures.
    template <class Body>
    Body probed(Body body) {
        // The probe records esp as the body would see it on entry, then jumps to the body without
        // changing the stack. The body therefore returns straight to the stub.
        probes.push_back(hook::assembly([body](x86::Assembler& a) {
            a.mov(x86::dword_ptr(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&body_entry_esp))), x86::esp);
            a.jmp(asmjit::imm(reinterpret_cast<uintptr_t>(body)));
        }));
        // The probe's entry is handed back as the body's own type, so a stub calls it exactly as
        // it would the body.
        return reinterpret_cast<Body>(static_cast<uintptr_t>(probes.back()->entry()));
    }
    // Owns the probe code, so every probe a test made stays valid until the fixture is destroyed.
    std::vector<std::unique_ptr<hook::Stub>> probes;
};

TEST_P(StubForms, JumpOutRunsBodyThenDisplacedCodeAndCarriesChangesBack) {
    // The stub runs the body, then the displaced mov, then jumps to kAfterMov, where the host's
    // add continues.
    auto stub = hook::jump_out(probed(&change_registers), hook::copy_of(kSite, 5), kAfterMov);
    ASSERT_TRUE(stub);
    // Overwrites the first bytes of the site with a jump to the stub; the original mov survives
    // only in the stub's copy.
    ASSERT_TRUE(hook::write_jump(kSite, stub->entry()));
    auto r = sim::run_site(site_run(GetParam()));
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_TRUE(seen.called);
    EXPECT_TRUE(seen.aligned);
    EXPECT_TRUE(seen.direction_clear);
    EXPECT_EQ(seen.frame.ecx, 10u);
    // The frame's host_esp matches the esp the site was entered with, not the stub's own lower
    // stack.
    EXPECT_EQ(seen.frame.host_esp(), r.entry_esp);
    EXPECT_EQ(r.regs.eax, 1u);   // displaced mov ran
    // 10 + 2: the add after the resume point ran on the ecx the body saw.
    EXPECT_EQ(r.regs.ecx, 12u);  // host code after the site ran
    EXPECT_EQ(r.regs.ebx, 0xB0B0B0B0u);
    EXPECT_EQ(r.regs.edx, 0xDu);
    EXPECT_EQ(r.regs.ebp, 0xBBu);
    EXPECT_EQ(r.regs.esi, 0x5u);
    EXPECT_EQ(r.regs.edi, 0xD1u);
    EXPECT_EQ(r.regs.esp, r.entry_esp);
    // The host's direction flag survives the stub's cld; add cleared the carry the body set.
    EXPECT_NE(r.regs.eflags & hook::flags::direction, 0u);
}

TEST_P(StubForms, JumpOutKeepsFlagsTheBodySets) {
    // Resume right after the displaced mov, so no host instruction touches the flags.
    auto stub = hook::jump_out(&change_registers, hook::copy_of(kSite, 5), kAfterMov);
    ASSERT_TRUE(hook::write_jump(kSite, stub->entry()));
    auto run = site_run(GetParam());
    // Stopping before the add keeps it from overwriting the carry the body set.
    run.resume = kAfterMov;
    auto r = sim::run_site(run);
    ASSERT_TRUE(r.reached) << r.describe();
    // mov changes no flags, so what arrives is the body's carry plus the host's direction flag,
    // which the stub restored after its cld.
    EXPECT_EQ(r.flags(), static_cast<uint32_t>(hook::flags::carry | hook::flags::direction));
}

// stack(4) is the first argument above the return address. Zero makes the body set eax and return
// true, which leaves through the epilogue.
bool leave_when_zero(hook::RegFrame* f) noexcept {
    note(f);
    if (f->stack(4) != 0) return false;
    f->eax = 99;
    return true;
}

// Routine: mov eax, [esp+4] | add eax, [esp+8] | ret 8
constexpr uint32_t kRoutine = kScratchCode + 0x100;
// The mov and the add are 4 bytes each, so their 8 bytes are displaced whole. ret 8 removes the
// two arguments, as stdcall does.
void place_routine() {
    sim::place_code(kRoutine, [](x86::Assembler& a) {
        a.mov(x86::eax, x86::dword_ptr(x86::esp, 4));
        a.add(x86::eax, x86::dword_ptr(x86::esp, 8));
        a.ret(8);
    });
}

TEST_P(StubForms, EarlyReturnLeavesThroughEpilogueOrRunsOn) {
    place_routine();
    // The stub runs on into the displaced 8 bytes and kRoutine + 8 (the ret) when the body returns
    // false. When it returns true, it leaves through the ret 8 epilogue.
    auto stub = hook::early_return(probed(&leave_when_zero), hook::copy_of(kRoutine, 8), kRoutine + 8,
                                   [](x86::Assembler& a) { a.ret(8); });
    // The length 8 fills the bytes after the 5-byte jump with nops, as jump_bytes does in the
    // CodeWriter test below.
    ASSERT_TRUE(hook::write_jump(kRoutine, stub->entry(), 8));
    // First argument 0 makes the body leave early with eax 99.
    auto left = sim::call_host(kRoutine, {0, 5}, {.ebx = 0x77, .eflags = 0x202 | hook::flags::direction}, GetParam());
    ASSERT_TRUE(left.reached) << left.describe();
    EXPECT_EQ(left.entry_esp % 16, GetParam());
    EXPECT_EQ(left.regs.eax, 99u);
    EXPECT_EQ(left.regs.ebx, 0x77u);
    EXPECT_EQ(left.flags(), static_cast<uint32_t>(hook::flags::direction)) << "the epilogue leaves with the host's flags";
    // The epilogue's ret 8 removed the return address and both arguments.
    EXPECT_EQ(left.regs.esp, left.entry_esp + 4 + 8);
    EXPECT_TRUE(seen.aligned);
    seen = {};
    // Non-zero first argument: the displaced code runs, so eax is 3 + 4 = 7.
    auto ran = sim::call_host(kRoutine, {3, 4}, {}, GetParam());
    ASSERT_TRUE(ran.reached) << ran.describe();
    EXPECT_EQ(ran.regs.eax, 7u);
    EXPECT_EQ(ran.regs.esp, ran.entry_esp + 4 + 8);
    EXPECT_TRUE(seen.aligned);
}

TEST_P(StubForms, EarlyReturnReadsOnlyTheLowByteOfTheBodysBool) {
    place_routine();
    // A bool lives in al; the rest of eax is whatever the body left there.
    auto body = hook::assembly([](x86::Assembler& a) {
        a.mov(x86::eax, 0xFFFFFF00);
        a.ret();
    });
    auto stub = hook::early_return(reinterpret_cast<hook::EarlyReturnBody>(static_cast<uintptr_t>(body->entry())),
                                   hook::copy_of(kRoutine, 8), kRoutine + 8, [](x86::Assembler& a) { a.ret(8); });
    ASSERT_TRUE(hook::write_jump(kRoutine, stub->entry(), 8));
    auto ran = sim::call_host(kRoutine, {3, 4}, {}, GetParam());
    ASSERT_TRUE(ran.reached) << ran.describe();
    EXPECT_EQ(ran.regs.eax, 7u) << "false: the routine runs on";
}

constexpr uint32_t kElsewhere = kScratchCode + 0x200;
uint32_t choose(hook::RegFrame* f) noexcept {
    note(f);
    // A non-zero address is taken as the resume point. 0 falls back to the displaced mov and then
    // kAfterMov.
    return f->ecx == 10 ? kElsewhere : 0;
}

TEST_P(StubForms, DispatchResumesWhereTheBodyChooses) {
    // mov edx, imm32 is five bytes, so the nop at kElsewhere + 5 is the resume point.
    sim::place_code(kElsewhere, [](x86::Assembler& a) {
        a.mov(x86::edx, 0x77);
        a.nop();
    });
    auto stub = hook::dispatch(probed(&choose), hook::copy_of(kSite, 5), kAfterMov);
    ASSERT_TRUE(hook::write_jump(kSite, stub->entry()));

    auto run = site_run(GetParam());
    // Reaching kElsewhere + 5 proves the chosen address was jumped to.
    run.resume = kElsewhere + 5;
    auto chosen = sim::run_site(run);
    ASSERT_TRUE(chosen.reached) << chosen.describe();
    EXPECT_EQ(chosen.regs.edx, 0x77u);
    EXPECT_EQ(chosen.regs.eax, 0u);  // the displaced mov did not run
    EXPECT_EQ(chosen.regs.esp, chosen.entry_esp);
    EXPECT_EQ(chosen.regs.ebx, 0xBu);
    EXPECT_EQ(chosen.flags(), static_cast<uint32_t>(hook::flags::direction)) << "the chosen path too restores the flags";
    EXPECT_TRUE(seen.aligned);

    run = site_run(GetParam());
    // ecx 1 makes the body return 0. The displaced mov gives eax 1 and the host add gives 1 + 2 =
    // 3, with the resume back at kAfterAdd from the fresh run.
    run.regs.ecx = 1;
    auto fallback = sim::run_site(run);
    ASSERT_TRUE(fallback.reached) << fallback.describe();
    EXPECT_EQ(fallback.regs.eax, 1u);
    EXPECT_EQ(fallback.regs.ecx, 3u);
}

void add_arguments(hook::RegFrame* f) noexcept {
    note(f);
    // Worked example for the call below: 10 + 1 + 2 = 13.
    f->eax = f->ecx + f->stack(4) + f->stack(8);
}

TEST_P(StubForms, ReplacementRemovesItsArguments) {
    constexpr uint32_t kMethod = kScratchCode + 0x300;
    // The stub replaces the method outright and removes 8 bytes of arguments on return. No code is
    // displaced, and nothing is ever placed at kMethod.
    auto stub = hook::replacement(probed(&add_arguments), 8);
    ASSERT_TRUE(hook::write_jump(kMethod, stub->entry()));
    auto r = sim::call_host(kMethod, {1, 2}, {.ecx = 10, .esi = 0x5E, .eflags = 0x202 | hook::flags::direction | hook::flags::zero},
                            GetParam());
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.entry_esp % 16, GetParam());
    EXPECT_EQ(r.regs.eax, 13u);
    EXPECT_EQ(r.regs.esi, 0x5Eu);
    // The caller gets back its own direction and zero flags, not the state left by the body or the
    // stub.
    EXPECT_EQ(r.flags(), static_cast<uint32_t>(hook::flags::direction | hook::flags::zero));
    EXPECT_EQ(r.regs.esp, r.entry_esp + 4 + 8);
    EXPECT_TRUE(seen.aligned);
}

uint32_t top_seen = 0;
// No frame is passed here, so the checks note makes on a frame are repeated by hand. The return
// value becomes the new stack top: 0x1234 + 0x100 = 0x1334.
uint32_t next_value(uint32_t top) noexcept {
    top_seen = top;
    seen.called = true;
    seen.aligned = body_entry_esp % 16 == 12;
    seen.direction_clear = (__builtin_ia32_readeflags_u32() & hook::flags::direction) == 0;
    return top + 0x100;
}

TEST_P(StubForms, ReplaceStackTopSwapsTheHostsArgumentAndKeepsTheFlags) {
    // lea edx, [esp+8] is the displaced code. Its result shows the esp it ran with, and the run
    // resumes at kAfterAdd.
    auto stub = hook::replace_stack_top(probed(&next_value), [](x86::Assembler& a) { a.lea(x86::edx, x86::ptr(x86::esp, 8)); },
                                        kAfterAdd);
    ASSERT_TRUE(stub);
    ASSERT_TRUE(hook::write_jump(kSite, stub->entry()));
    auto run = site_run(GetParam());
    run.regs.eflags = 0x202 | hook::flags::direction | hook::flags::carry | hook::flags::zero;
    // Words from the entry esp upward: 0x1234 is the top handed to the body, and 0x5678 must stay
    // untouched.
    run.stack = {0x1234, 0x5678};
    auto r = sim::run_site(run);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(top_seen, 0x1234u);
    EXPECT_TRUE(seen.aligned);
    EXPECT_TRUE(seen.direction_clear);
    EXPECT_EQ(r.regs.esp, r.entry_esp);
    EXPECT_EQ(r.stack_word(0), 0x1334u);
    EXPECT_EQ(r.stack_word(1), 0x5678u);
    // The new top is also left in eax, as the expectation shows.
    EXPECT_EQ(r.regs.eax, 0x1334u);
    EXPECT_EQ(r.regs.edx, r.entry_esp + 8) << "the displaced code runs after the push";
    // All three host flags come back, though the stub ran the body with the direction flag
    // cleared.
    EXPECT_EQ(r.flags(), static_cast<uint32_t>(hook::flags::direction | hook::flags::carry | hook::flags::zero));
    EXPECT_EQ(r.regs.ebx, 0xBu);
    EXPECT_EQ(r.regs.ebp, 0xBBu);
    EXPECT_EQ(r.regs.esi, 0x5u);
    EXPECT_EQ(r.regs.edi, 0xD1u);
}

// The stub finishes the routine itself: the routine's own code never runs, the frame's registers
// and flags are what its caller sees.
TEST_P(StubForms, JumpOutAndReturnFinishesTheRoutineWithTheFramesRegisters) {
    place_routine();
    // No code is displaced. The body runs, then ret 8 returns to the caller, so the routine's own
    // add never runs.
    auto stub = hook::jump_out_and_return(probed(&change_registers), [](x86::Assembler& a) { a.ret(8); });
    ASSERT_TRUE(hook::write_jump(kRoutine, stub->entry(), 8));
    // eax stays 5: had the routine run, it would be 3 + 4 = 7.
    auto r = sim::call_host(kRoutine, {3, 4}, {.eax = 5, .ebx = 0x77, .eflags = 0x202 | hook::flags::direction}, GetParam());
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax, 5u);
    EXPECT_EQ(r.regs.ebx, 0xB0B0B0B0u);
    EXPECT_EQ(r.flags(), static_cast<uint32_t>(hook::flags::carry | hook::flags::direction));
    EXPECT_EQ(r.regs.esp, r.entry_esp + 4 + 8);
    EXPECT_TRUE(seen.aligned);
    EXPECT_TRUE(seen.direction_clear);
}

// With or without a body, the saved entry is reached with the caller's stack as it came and the
// registers and flags as the body left them.
TEST_P(StubForms, PassThroughRunsTheBodyThenJumpsThroughTheSavedEntry) {
    // Returns its one argument in eax and removes it with ret 4.
    constexpr uint32_t kSaved = kScratchCode + 0x400;
    sim::place_code(kSaved, [](x86::Assembler& a) {
        a.mov(x86::eax, x86::dword_ptr(x86::esp, 4));
        a.ret(4);
    });
    // The stub is given this cell's address and jumps through the value stored in it.
    uint32_t saved = kSaved;
    for (bool with_body : {true, false}) {
        SCOPED_TRACE(with_body);
        seen = {};
        // A null body gives a stub that only jumps through the cell.
        auto stub = hook::pass_through(with_body ? probed(&change_registers) : nullptr, &saved);
        ASSERT_TRUE(stub);
        // The stub is called directly, as the routine would be, with 0x44 as its single argument.
        auto r = sim::call_host(stub->entry(), {0x44}, {.ecx = 0xC, .ebx = 0x77, .eflags = 0x202 | hook::flags::direction},
                                GetParam());
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.eax, 0x44u);
        EXPECT_EQ(r.regs.ecx, 0xCu);
        // ret 4 in the saved routine removed the return address and the one argument, so the stub
        // left no words of its own behind.
        EXPECT_EQ(r.regs.esp, r.entry_esp + 4 + 4);
        EXPECT_EQ(r.regs.ebx, with_body ? 0xB0B0B0B0u : 0x77u);
        EXPECT_EQ(r.flags(), with_body ? static_cast<uint32_t>(hook::flags::carry | hook::flags::direction)
                                       : static_cast<uint32_t>(hook::flags::direction));
        EXPECT_EQ(seen.called, with_body);
        if (with_body) {
            EXPECT_TRUE(seen.aligned);
            // stack(4) in the body's frame is the caller's first argument, so the frame sees the
            // caller's stack as it came.
            EXPECT_EQ(seen.frame.stack(4), 0x44u);
        }
    }
}

// A branch continuation follows the decision cell, from a register-saving stub (decided before the
// registers come back, so the host's flags survive) and from pure assembly.
uint32_t decision = 0;
// Writes 1 for ecx 10 and 0 for any other value. The continuation reads the cell only after this
// returns.
void decide_on_ecx(hook::RegFrame* f) noexcept { decision = f->ecx == 10 ? 1 : 0; }

TEST_P(StubForms, BranchContinuationsFollowTheDecisionCell) {
    constexpr uint32_t kSet = kScratchCode + 0x500;
    constexpr uint32_t kClear = kScratchCode + 0x510;
    // A non-zero cell continues at kSet and zero at kClear, as the resume points chosen below
    // show.
    const hook::Next next = hook::branch_on(&decision, kSet, kClear);
    // nothing() adds no prologue. The body decides, the displaced mov runs, and then the
    // continuation reads the cell.
    auto framed = hook::framed(hook::nothing(), &decide_on_ecx, hook::copy_of(kSite, 5), next);
    ASSERT_TRUE(framed);
    auto plain = hook::assembly([&next](x86::Assembler& a) { hook::emit_continue(a, next); });
    for (bool from_body : {true, false}) {
        for (uint32_t ecx : {10u, 11u}) {
            SCOPED_TRACE(testing::Message() << from_body << " " << ecx);
            // With no body, the test writes the cell itself, so the plain stub follows the same
            // rule.
            if (!from_body) decision = ecx == 10 ? 1 : 0;
            // Re-pointing the site each pass switches between the two stubs on the same placed
            // host code.
            ASSERT_TRUE(hook::write_jump(kSite, (from_body ? framed : plain)->entry()));
            auto run = site_run(GetParam());
            run.regs.ecx = ecx;
            // Each resume point is reached only if the continuation took the matching branch.
            run.resume = ecx == 10 ? kSet : kClear;
            auto r = sim::run_site(run);
            ASSERT_TRUE(r.reached) << r.describe();
            EXPECT_EQ(r.regs.ecx, ecx);
            EXPECT_EQ(r.regs.esp, r.entry_esp);
            if (from_body) {
                EXPECT_EQ(r.regs.eax, 1u) << "the displaced mov ran after the body";
                // The branch was decided before the registers were restored, so only the host's
                // direction flag is present.
                EXPECT_EQ(r.flags(), static_cast<uint32_t>(hook::flags::direction));
            }
        }
    }
}

TEST_P(StubForms, PureAssemblyIsExactlyWhatItEmits) {
    // The stub skips both host instructions: the displaced mov never runs, eax is 42 and ecx stays
    // at 10, not 12.
    auto stub = hook::assembly([](x86::Assembler& a) {
        a.mov(x86::eax, 42);
        a.jmp(asmjit::imm(kAfterAdd));
    });
    ASSERT_TRUE(hook::write_jump(kSite, stub->entry()));
    auto r = sim::run_site(site_run(GetParam()));
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax, 42u);
    EXPECT_EQ(r.regs.ecx, 10u);
}

INSTANTIATE_TEST_SUITE_P(Misaligned, StubForms, ::testing::Values(4u, 8u, 12u));

TEST(CodeWriter, JumpAndCallBytesWithNopFill) {
    // Jump: rel32 = 0x401010 - (0x401000 + 5) = 0x0B, and the 7-byte request is padded with two
    // nops. Call: 0x401000 - (0x401010 + 5) = -0x15, which is 0xFFFFFFEB.
    EXPECT_EQ(hook::jump_bytes(0x401000, 0x401010, 7), (std::vector<uint8_t>{0xE9, 0x0B, 0, 0, 0, 0x90, 0x90}));
    EXPECT_EQ(hook::call_bytes(0x401010, 0x401000), (std::vector<uint8_t>{0xE8, 0xEB, 0xFF, 0xFF, 0xFF}));
}

TEST(CodeWriter, WriteRestoresEachPagesProtection) {
    sim::reset_host();
    // Last byte of code and first of read-only data.
    ASSERT_TRUE(hook::write_bytes(0x856FFF, std::vector<uint8_t>{0x90, 0x00}));
    EXPECT_EQ(kr::winsim::page_protection(reinterpret_cast<void*>(0x856FFF)), static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(kr::winsim::page_protection(reinterpret_cast<void*>(0x857000)), static_cast<DWORD>(PAGE_READONLY));
    // Leaves a pristine image for the tests that follow, since this plain TEST has no fixture to
    // reset it.
    sim::reset_host();
}

// A page that will not open: nothing is written, the answer says so, and the page opened before it
// gets its protection back.
TEST(CodeWriter, WriteThatCannotOpenEveryPageWritesNothing) {
    sim::reset_host();
    // Only opening the read-only page for writing fails. The code page before it opens normally.
    kr::winsim::set_virtual_protect_failure([](const void* address, SIZE_T, DWORD protect) {
        return reinterpret_cast<uintptr_t>(address) == 0x857000 && protect == PAGE_EXECUTE_READWRITE;
    });
    bool written = hook::write_bytes(0x856FFF, std::vector<uint8_t>{0x90, 0x00});
    // Cleared straight after the write, so no later protection change is made to fail.
    kr::winsim::set_virtual_protect_failure({});
    EXPECT_FALSE(written);
    // The open code page received no byte either: the write is all or nothing.
    EXPECT_TRUE(sim::host().equals_pristine());
    EXPECT_EQ(kr::winsim::page_protection(reinterpret_cast<void*>(0x856FFF)), static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(kr::winsim::page_protection(reinterpret_cast<void*>(0x857000)), static_cast<DWORD>(PAGE_READONLY));
}

}  // namespace
