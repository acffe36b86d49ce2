// The helpers that place host instructions at operand and immediate sites, checked by running
// what they placed before and after the site's bytes are rewritten as an installer would.
#include <gtest/gtest.h>

#include <tuple>

#include "sim/host/host_content.h"
#include "sim/host/host_image.h"
#include "sim/runner/site_operands.h"

namespace x86 = asmjit::x86;

namespace {

// The checks below require the placed instruction to start before this address and end at or after
// kOperand + 4, so these four bytes are the instruction's absolute-address field and nothing else.
constexpr uint32_t kOperand = sim::kScratchCode + 0x103;  // deliberately not aligned
constexpr uint32_t kRedirected = sim::kScratchData + 0x40;

// Reads the four bytes at a simulated host address, with no alignment assumed, since kOperand is
// odd.
uint32_t read_u32(uint32_t address) { return *host::at<const uint32_t>(address); }

class SiteOperands : public ::testing::Test {
protected:
    // Each test starts from the pristine host image. The case loop below also resets before every
    // case.
    void SetUp() override { sim::reset_host(); }
};

TEST_F(SiteOperands, PlacedReaderReadsTheHostValueThenTheRedirectedOne) {
    using Result = const sim::SiteResult&;
    // A run that captured no x87 top reads as -1.0. No case expects -1.0, so a missing st0 fails
    // the comparison.
    auto st0 = [](Result r) { return r.st0.value_or(-1.0L); };
    auto eax = [](Result r) { return static_cast<long double>(r.regs.eax); };
    // Binds the read kind and yields a placer that takes the address the instruction is to read.
    auto reader = [](sim::OperandRead kind) {
        return [kind](uint32_t reads) { return sim::place_operand_read(kOperand, kind, reads); };
    };
    struct Case {
        const char* form;
        std::function<sim::PlacedInstruction(uint32_t reads)> place;
        std::function<uint32_t()> host_constant;  // places the host's value, gives its address
        std::function<void()> redirected;         // places the value the redirect points at
        // Picks from a run the value the instruction produced: st0, eax or the zero flag.
        std::function<long double(Result)> loaded;
        long double host_value, redirected_value;
    };
    // Each case is run twice against one placed instruction: once reading the host constant and
    // once after the operand is redirected.
    const Case cases[] = {
        {"fld dword", reader(sim::OperandRead::f32), [] { return sim::place_host_f32(50.0f); },
         [] { sim::place_f32(kRedirected, -7.5f); }, st0, 50.0L, -7.5L},
        // A value no f32 holds: the reader loads all 8 bytes.
        {"fld qword", reader(sim::OperandRead::f64), [] { return sim::place_host_f64(0.85); },
         [] { sim::place_f64(kRedirected, 1.0 / 3.0); }, st0, static_cast<long double>(0.85), static_cast<long double>(1.0 / 3.0)},
        // mov eax, [abs] has a 1-byte opcode, the others 2.
        {"mov eax", reader(sim::OperandRead::u32), [] { return sim::place_host_u32(600); },
         [] { sim::place_u32(kRedirected, 999); }, eax, 600, 999},
        // The address in the middle of the instruction, an immediate after it; ZF shows the value.
        {"cmp dword [abs], 5",
         [](uint32_t reads) {
             // The emitter receives the address it must use. The cmp's zero flag is bit 6 of
             // eflags. With the host value, 5 - 5 sets it, so the check reads 1. After the
             // redirect, 6 - 5 clears it, so the check reads 0.
             return sim::place_absolute_operand(kOperand, reads,
                                                [](x86::Assembler& a, uint32_t m) { a.cmp(x86::dword_ptr(m), 5); });
         },
         [] { return sim::place_host_u32(5); }, [] { sim::place_u32(kRedirected, 6); },
         [](Result r) { return static_cast<long double>((r.regs.eflags >> 6) & 1u); }, 1, 0},
    };
    // Every case places its own constant, redirected value and instruction, independent of the
    // cases before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        sim::reset_host();
        // The host constant's address is what the placed instruction reads first.
        uint32_t host_constant = c.host_constant();
        c.redirected();
        // The placer is given the constant's address, and that address must appear as the operand.
        sim::PlacedInstruction placed = c.place(host_constant);
        // The four bytes at kOperand hold the constant's address, so this is the exact field a
        // redirect would rewrite.
        EXPECT_EQ(read_u32(kOperand), host_constant);
        // Together with the next check, the instruction must enclose the whole four-byte field
        // rather than start on it or stop inside it.
        EXPECT_LT(placed.start, kOperand);
        EXPECT_GE(placed.end, kOperand + 4);

        // First run: the untouched instruction must load the host's own value.
        auto before = sim::run_placed(placed);
        ASSERT_TRUE(before.reached) << before.describe();
        EXPECT_EQ(c.loaded(before), c.host_value);
        // Only the four address bytes change; the instruction is not placed again. The second run
        // therefore proves the field really is its operand.
        sim::place_u32(kOperand, kRedirected);  // what an operand redirect writes
        auto after = sim::run_placed(placed);
        ASSERT_TRUE(after.reached) << after.describe();
        EXPECT_EQ(c.loaded(after), c.redirected_value);
    }
}

TEST_F(SiteOperands, PushedImmediateIsWhatTheImmediateSiteHolds) {
    // Both sites are one byte past a round offset. For push imm8 and push imm32 that is where the
    // immediate follows the one-byte opcode, and that is where the rewrites below land.
    constexpr uint32_t kImm8 = sim::kScratchCode + 0x201, kImm32 = sim::kScratchCode + 0x301;
    auto imm8 = sim::place_push_imm8(kImm8, -3);
    auto imm32 = sim::place_push_imm32(kImm32, 612);
    // Each tuple holds the placed push, its immediate's address, the word pushed before the
    // rewrite, the rewrite bytes and the word pushed after it. -3 sign-extends to 0xFFFFFFFD. The
    // imm32 rewrite 0x4C,0x02,0,0 is little-endian 0x24C, which is 588.
    for (auto [placed, immediate, host_word, rewrite, rewritten_word] :
         {std::tuple{imm8, kImm8, 0xFFFFFFFDu, std::vector<uint8_t>{28}, 28u},
          std::tuple{imm32, kImm32, 612u, std::vector<uint8_t>{0x4C, 0x02, 0, 0}, 588u}}) {
        auto r = sim::run_placed(placed);
        ASSERT_TRUE(r.reached) << r.describe();
        // A push lowers esp by exactly four from where the placed code was entered.
        EXPECT_EQ(r.regs.esp, r.entry_esp - 4);
        EXPECT_EQ(r.stack_word(0), host_word);
        // Rewrites only the immediate bytes, as an installer would, and leaves the opcode in
        // place.
        sim::place_bytes(immediate, rewrite);
        r = sim::run_placed(placed);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.stack_word(0), rewritten_word);
    }
}

TEST_F(SiteOperands, HostConstantsNeverShareAnAddress) {
    // Placing 2.0 twice must yield two distinct addresses; constants are not merged by value.
    uint32_t a = sim::place_host_f64(2.0), b = sim::place_host_f32(0.5f), c = sim::place_host_f64(2.0);
    // Each constant gets its full width before the next: 8 bytes for an f64 and 4 for an f32.
    EXPECT_GE(b, a + 8);
    EXPECT_GE(c, b + 4);
    // contains(c, 8) checks that all eight bytes of the last f64 fall inside read-only data, not
    // just its first byte.
    EXPECT_TRUE(host::kReadOnlyData.contains(a) && host::kReadOnlyData.contains(c, 8));
    EXPECT_EQ(*host::at<const double>(c), 2.0);
    EXPECT_EQ(*host::at<const float>(b), 0.5f);
}

using SiteOperandsDeathTest = SiteOperands;

TEST_F(SiteOperandsDeathTest, AnInstructionWithoutTheAddressIsRefused) {
    // The emitter writes a nop, so the emitted bytes never hold the address. Placement aborts with
    // the message shown instead of returning a site without an operand.
    EXPECT_DEATH(sim::place_absolute_operand(kOperand, 0x87F400, [](x86::Assembler& a, uint32_t) { a.nop(); }),
                 "does not hold 0x87F400 exactly once");
}

}  // namespace
