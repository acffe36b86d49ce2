// Ostrel's hook set: the soft-landing gate and the stigmatizer's operands.
#include "set_gates.h"


namespace {

using namespace balance_test;
using nextvesk::balance_settings;

// The stigmatizer operands are always redirected to live fields. The two soft-landing sites are
// written only when that option is on, each with the 32-bit value 10.
std::vector<Expect> ostrel_writes(const Settings& s) {
    const Settings& live = balance_settings;
    std::vector<Expect> out = {pointer(0x59380B, &live.ostrel_stigmatizer_b_jump_speed_y),
                               pointer(0x593A28, &live.ostrel_stigmatizer_c_jump_speed_y)};
    add_group(out, s.ostrel_flight_force_soft_landing, {fixed(0x589082, le32(10)), fixed(0x58A043, le32(10))});
    return out;
}
const bool ostrel_registered = register_set_writes("ostrel", ostrel_writes);

TEST(OstrelByteMap, SoftLandingWritesTenAtBothSites) {
    // The base closer turns soft landing off, so "every gate off" adds no rows. Turning it on adds
    // exactly the two sites.
    expect_each_gate_alone(
        ostrel_writes,
        {{"every gate off", nullptr, {}},
         {"soft landing", [](Settings& s) { s.ostrel_flight_force_soft_landing = true; }, {0x589082, 0x58A043}}},
        [](Settings& s) { s.ostrel_flight_force_soft_landing = false; });
}

TEST(OstrelHooks, StigmatizerOperandsReadTheFields) {
    // Resetting before and after keeps settings and patches from other tests out of this one and
    // out of the next.
    reset_balance_world();
    balance_settings.ostrel_stigmatizer_b_jump_speed_y = 8.5f;
    balance_settings.ostrel_stigmatizer_c_jump_speed_y = 10.25f;
    nextvesk::install_balance_patches();
    EXPECT_EQ(operand_reads(0x59380B), 8.5f);
    EXPECT_EQ(operand_reads(0x593A28), 10.25f);
    reset_balance_world();
}

}  // namespace
