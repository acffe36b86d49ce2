// Opik's hook set: every row is written whatever the options; the diagonal start runs from its site.
#include "set_gates.h"
#include "nextvesk/balance/characters/opik_hooks.h"


namespace {

using namespace balance_test;
using nextvesk::balance_settings;
namespace off = host::offsets;
namespace nb = nextvesk::balance;

// Opik's rows: every one always written.
std::vector<Expect> opik_writes(const Settings& s) {
    // `live` is the global settings object, so each pointer row names the address of a live field,
    // while the fixed rows take their bytes from the options `s` passed in. The negated diagonal
    // row points at a cell in the balance namespace, not at a settings field.
    const Settings& live = balance_settings;
    return {
        fixed(0x66C3A9, le32(s.opik_maple_fan_b_distance)), fixed(0x66C5D0, le32(s.opik_maple_fan_c_distance)),
        pointer(0x66EDFE, &nb::opik_negated_diagonal_x), pointer(0x66EE0C, &live.opik_wind_standing_diag_speed_y),
        pointer(0x66EE20, &live.opik_wind_standing_gravity), pointer(0x66EF73, &live.opik_wind_standing_gravity),
        pointer(0x66EC9C, &live.opik_wind_standing_gravity), pointer(0x66EF5F, &live.opik_wind_standing_vert_speed_y),
        jump(0x66EC7F),
    };
}
// Registering at static initialisation puts Opik's rows into what every byte map expects. The bool
// exists only so the call runs.
const bool opik_registered = register_set_writes("opik", opik_writes);

TEST(OpikByteMap, DistancesTakeTheWholeOption) {
    // Each fan distance is written as a whole 32-bit little-endian value. 0x12345 needs three
    // bytes and -2 becomes FE FF FF FF, so a write cut to fewer bytes would show. No sites are
    // added because every Opik row is ungated.
    expect_each_gate_alone(opik_writes,
                           {{"distances", [](Settings& s) {
                                 s.opik_maple_fan_b_distance = 0x12345;
                                 s.opik_maple_fan_c_distance = -2;
                             }, {}}},
                           [](Settings&) {});
}

class OpikHooks : public BalanceHookTest {};
BALANCE_MISALIGNED(OpikHooks);

// The stub at the jump site writes both diagonal speeds over the object's starting 9.0. It leaves
// one dword, holding 3, pushed.
TEST_P(OpikHooks, DiagonalStartSetsBothSpeedsAndPushesThree) {
    balance_settings.opik_wind_standing_diag_speed_x = 3.0f;
    balance_settings.opik_wind_standing_diag_speed_y = -4.5f;
    balance_settings.opik_wind_standing_gravity = 0.375f;
    balance_settings.opik_wind_standing_vert_speed_y = 6.0f;
    // Install runs after the options are set because the negated diagonal is computed from speed_x
    // at install time. Here 3.0 becomes -3.0.
    nextvesk::install_balance_patches();
    HostObject object;
    object.set<float>(off::speed_x, 9.0f);
    sim::Registers in{.eax = 0xA, .ecx = 0xC, .edx = 0xD, .ebx = 0xB, .ebp = 0xE, .esi = object.address(), .edi = 0xF,
                      .eflags = 0x202 | hook::flags::carry};
    auto r = run(0x66EC7F, 0x66EC93, in);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(object.get<float>(off::speed_x), 3.0f);
    EXPECT_EQ(object.get<float>(off::speed_y), -4.5f);
    EXPECT_EQ(r.regs.esp, r.entry_esp - 4);
    EXPECT_EQ(r.stack_word(0), 3u);
    // A depth of zero means the stub leaves no x87 values on the FPU stack.
    EXPECT_EQ(r.fpu_depth, 0);
    EXPECT_EQ(r.flags() & kArithmetic, hook::flags::carry);
    EXPECT_EQ(r.regs.eax, in.eax);
    EXPECT_EQ(r.regs.ecx, in.ecx);
    EXPECT_EQ(r.regs.edx, in.edx);
    EXPECT_EQ(r.regs.ebx, in.ebx);
    EXPECT_EQ(r.regs.ebp, in.ebp);
    EXPECT_EQ(r.regs.edi, in.edi);
    // The redirects: the negated diagonal is made at install time, the others read live fields.
    EXPECT_EQ(operand_reads(0x66EDFE), -3.0f);
    EXPECT_EQ(operand_reads(0x66EE0C), -4.5f);
    // All three gravity operands read the same live field.
    for (uint32_t operand : {0x66EE20u, 0x66EF73u, 0x66EC9Cu}) EXPECT_EQ(operand_reads(operand), 0.375f);
    EXPECT_EQ(operand_reads(0x66EF5F), 6.0f);
}

}  // namespace
