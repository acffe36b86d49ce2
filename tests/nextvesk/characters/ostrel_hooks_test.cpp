// Ostrel's hook set: the soft-landing gate and the stigmatizer's operands.
#include "gate_map.h"

namespace balance_test {

std::vector<Expect> ostrel_default_writes() {
    const Settings& s = nextvesk::balance_settings;
    return {pointer(0x59380B, &s.ostrel_stigmatizer_b_jump_speed_y), pointer(0x593A28, &s.ostrel_stigmatizer_c_jump_speed_y)};
}

}  // namespace balance_test

namespace {

using namespace balance_test;
using nextvesk::balance_settings;

TEST(OstrelByteMap, SoftLandingWritesTenAtBothSites) {
    expect_each_gate_alone(
        {{"every gate off", nullptr, {}},
         {"soft landing", [](Settings& s) { s.ostrel_flight_force_soft_landing = true; }, {0x589082, 0x58A043}}},
        [](Settings& s) { s.ostrel_flight_force_soft_landing = false; },
        [] { return std::vector<Expect>{fixed(0x589082, {10, 0, 0, 0}), fixed(0x58A043, {10, 0, 0, 0})}; });
}

TEST(OstrelHooks, StigmatizerOperandsReadTheFields) {
    reset_balance_world();
    balance_settings.ostrel_stigmatizer_b_jump_speed_y = 8.5f;
    balance_settings.ostrel_stigmatizer_c_jump_speed_y = 10.25f;
    nextvesk::install_balance_patches();
    EXPECT_EQ(operand_reads(0x59380B), 8.5f);
    EXPECT_EQ(operand_reads(0x593A28), 10.25f);
    reset_balance_world();
}

}  // namespace
