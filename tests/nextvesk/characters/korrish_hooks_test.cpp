// Korrish's hook set: its byte map gate by gate, the operands it redirects and the homing compare
// run from its site.
#include "set_gates.h"
#include "host/characters/korrish.h"
#include "nextvesk/balance/characters/korrish_hooks.h"


namespace {

using namespace balance_test;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace fl = hook::flags;

// Korrish's rows for the options `s`, as the gates let them through.
std::vector<Expect> korrish_writes(const Settings& s) {
    // Pointer rows take addresses from the live settings, so their bytes do not depend on the
    // values in `s`.
    const Settings& live = balance_settings;
    // These rows have no gate. low8 keeps only the low byte, so a hit count of 0x105 writes 0x05.
    // The homing stub at 0x55E7DC is always installed.
    std::vector<Expect> out = {
        fixed(0x554EB5, low8(s.korrish_ja_hit_count)),
        pointer(0x549BF9, &live.korrish_summer_red_jb_angle), pointer(0x549F41, &live.korrish_summer_red_jc_angle),
        fixed(0x54CF1A, low8(s.korrish_static_green_inv_level)), jump(0x55E7DC),
        fixed(0x55B84E, low8(s.korrish_condensed_bubble_split_level)), fixed(0x54F07F, low8(s.korrish_emerald_city_inv_level)),
        pointer(0x5483F7, &live.korrish_bullet_speed_c), pointer(0x548B2A, &live.korrish_bullet_speed_c),
        pointer(0x548720, &live.korrish_bullet_speed_6c), pointer(0x5485B9, &live.korrish_bullet_speed_6c),
        pointer(0x548D2C, &live.korrish_bullet_speed_6c), pointer(0x548E8A, &live.korrish_bullet_speed_6c),
        pointer(0x5491EA, &live.korrish_bullet_speed_j2c),
    };
    // Zero leaves both rows out. Any other value writes its low byte: 0x1FE gives 0xFE, and -1
    // gives 0xFF.
    add_group(out, s.korrish_fall_slasher_stance_delay != 0,
              {fixed(0x54EA03, low8(s.korrish_fall_slasher_stance_delay)), fixed(0x54EC46, low8(s.korrish_fall_slasher_stance_delay))});
    add_group(out, s.korrish_phlogistic_pillar_haste_1, {fixed(0x551E95, {50}), fixed(0x552194, {50})});
    return out;
}
const bool korrish_registered = register_set_writes("korrish", korrish_writes);

// Baseline for the gate test: the two gated groups closed.
void korrish_off(Settings& s) {
    s.korrish_fall_slasher_stance_delay = 0;
    s.korrish_phlogistic_pillar_haste_1 = false;
}

// The last case changes only values of ungated rows, so it expects no new site.
TEST(KorrishByteMap, EachGateWritesOnlyItsRows) {
    expect_each_gate_alone(
        korrish_writes,
        {{"every gate off", nullptr, {}},
         {"stance delay 0x1FE, low byte", [](Settings& s) { s.korrish_fall_slasher_stance_delay = 0x1FE; }, {0x54EA03, 0x54EC46}},
         {"stance delay -1", [](Settings& s) { s.korrish_fall_slasher_stance_delay = -1; }, {0x54EA03, 0x54EC46}},
         {"pillar haste", [](Settings& s) { s.korrish_phlogistic_pillar_haste_1 = true; }, {0x551E95, 0x552194}},
         {"levels and counts from the options",
          [](Settings& s) {
              s.korrish_ja_hit_count = 0x105;
              s.korrish_static_green_inv_level = 0;
              s.korrish_condensed_bubble_split_level = 4;
              s.korrish_emerald_city_inv_level = 3;
          },
          {}}},
        korrish_off);
}

class KorrishHooks : public BalanceHookTest {};
BALANCE_MISALIGNED(KorrishHooks);

TEST_P(KorrishHooks, OperandsReadTheLiveSettings) {
    balance_settings.korrish_summer_red_jb_angle = 12.5f;
    balance_settings.korrish_summer_red_jc_angle = -30.0f;
    balance_settings.korrish_bullet_speed_c = 7.25f;
    balance_settings.korrish_bullet_speed_6c = 9.5f;
    balance_settings.korrish_bullet_speed_j2c = 11.0f;
    // The operands point at the fields themselves, so a value changed after install shows on the
    // next read with no reinstall.
    nextvesk::install_balance_patches();
    for (auto [operand, value] : {std::pair{0x549BF9u, 12.5f}, {0x549F41u, -30.0f}, {0x5483F7u, 7.25f}, {0x548B2Au, 7.25f},
                                  {0x548720u, 9.5f}, {0x5485B9u, 9.5f}, {0x548D2Cu, 9.5f}, {0x548E8Au, 9.5f},
                                  {0x5491EAu, 11.0f}})
        EXPECT_EQ(operand_reads(operand), value) << std::hex << operand;
    balance_settings.korrish_bullet_speed_6c = 1.5f;  // a redirect reads the field on every run
    EXPECT_EQ(operand_reads(0x548720), 1.5f);
}

// The flags are those of a byte compare of the owner's skill with the level's low byte. For
// example 0 - 1 borrows to 0xFF, giving carry and sign. 0x81 - 1 = 0x80 sets sign but not
// overflow, since -127 - 1 fits in a signed byte.
TEST_P(KorrishHooks, HomingComparesTheOwnersSkillByteWithTheLevelKeepingEveryOtherRegister) {
    struct Case {
        int32_t level;      // korrish_autumn_edge_homing_level
        uint8_t skill;      // the owner's byte +0x6A7
        uint32_t flags;     // of cmp skill, level
    };
    const Case cases[] = {
        {1, 1, fl::zero},
        {1, 0, fl::carry | fl::sign},
        {1, 2, 0},
        {0, 0, fl::zero},             // level 0: the owner's byte against 0
        {0x102, 2, fl::zero},         // the level's low byte
        {1, 0x81, fl::sign},          // a byte compare: 0x81 - 1 = 0x80
    };
    for (const Case& c : cases) {
        // The trace names the level and skill, so a failing row in the table can be found.
        SCOPED_TRACE(testing::Message() << c.level << " " << int(c.skill));
        reset_balance_world();
        balance_settings.korrish_autumn_edge_homing_level = c.level;
        nextvesk::install_balance_patches();
        HostObject object, owner;
        object.set<uint32_t>(off::owner, owner.address());
        owner.set<uint8_t>(off::korrish::autumn_edge_skill_level, c.skill);
        owner.set<uint8_t>(off::korrish::autumn_edge_skill_level + 1, 0xFF);  // one byte is compared
        // Every arithmetic flag goes in set. A flag that comes out clear shows the compare wrote
        // it.
        sim::Registers in{.eax = 0xA, .ecx = 0xC1C2C3C4, .edx = 0xD, .ebx = 0xB, .ebp = 0xE, .esi = object.address(),
                          .edi = 0xF, .eflags = 0x202 | fl::carry | fl::zero | fl::sign | fl::overflow};
        auto r = run(0x55E7DC, 0x55E7E8, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.flags() & kArithmetic, c.flags);
        // eax ends holding the owner pointer, loaded from the object in esi. All other general
        // registers must be unchanged.
        EXPECT_EQ(r.regs.eax, owner.address());
        EXPECT_EQ(r.regs.ecx, in.ecx);
        EXPECT_EQ(r.regs.edx, in.edx);
        EXPECT_EQ(r.regs.ebx, in.ebx);
        EXPECT_EQ(r.regs.ebp, in.ebp);
        EXPECT_EQ(r.regs.edi, in.edi);
        EXPECT_EQ(r.regs.esp, r.entry_esp);
    }
}

}  // namespace
