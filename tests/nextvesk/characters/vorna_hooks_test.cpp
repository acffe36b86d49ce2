// Vorna's shared pieces and movement group: the block's steps in their order, the movement
// redirects (written only with a patch level), the once and install-time cells, the aim-angle
// rule and the handler that remembers an owner's sequence, each run in the simulated host.
//
// The backdash cells are made once per process by whichever test first runs the vorna block, so
// every test of this program leaves vorna_backdash_init_vel_x at its default; the one that sets it
// runs in a process of its own.
#include <cmath>
#include <cstdio>
#include <string>

#include "balance_byte_map.h"
#include "balance_test_support.h"
#include "host/balance_sites.h"
#include "host/characters/vorna.h"
#include "host/writable_ranges.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/characters/vorna/movement_hooks.h"
#include "nextvesk/balance/characters/vorna/vorna_shared.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "nextvesk/balance/override_objects.h"
#include "nextvesk/balance/system_hooks.h"
#include "sim/host/host_character_routines.h"
#include "sim/runner/site_operands.h"

namespace {

using namespace balance_test;
using nextvesk::BalanceSettings;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
using S = BalanceSettings;

// The movement group's rows for `s`: every vorna block run writes them.
std::vector<Expect> vorna_movement_writes(const BalanceSettings& s) {
    if (s.vorna_patch_level.empty()) return {};
    return {
        pointer(0x510F0A, &balance_settings.vorna_dash_speed_init),
        pointer(0x510D64, &balance_settings.vorna_dash_speed_hold),
        pointer(0x511158, &nb::vorna_backdash_neg_x_1),
        pointer(0x511169, &balance_settings.vorna_backdash_init_vel_y),
        pointer(0x511782, &balance_settings.vorna_highjump_speed_y),
        pointer(0x511891, &balance_settings.vorna_highjump_angled_speed_x),
        pointer(0x5118A2, &balance_settings.vorna_highjump_angled_speed_y),
        pointer(0x51196C, &nb::vorna_highjump_neg_cell),
        pointer(0x5126E0, &balance_settings.vorna_border_escape_up_speed_y),
        pointer(0x51283B, &balance_settings.vorna_border_escape_forwards_speed_x),
        pointer(0x512A4D, &nb::vorna_backdash_neg_x_2),
        pointer(0x512A5E, &balance_settings.vorna_backdash_init_vel_y),
    };
}
const bool vorna_movement_registered = register_set_writes("vorna movement", vorna_movement_writes);

// The rows the vorna block's shared steps write with a patch level and nothing else set.
std::vector<Expect> vorna_shared_steps() {
    return {
        jump(0x510582), jump(0x5235E4), jump(0x527291), jump(0x53CE8A),
        pointer(0x85C98C, reinterpret_cast<const void*>(&nb::dispatch_object_wrappers)),
        pointer(0x85CA1C, reinterpret_cast<const void*>(&nb::vorna_override_thunk)),
    };
}

void with_patch_level(const char* level) {
    reset_balance_world();
    balance_settings.global_crushed_orb_regen_lv_4 = 0;  // its default would add the orb jump
    balance_settings.vorna_patch_level = level;
}

TEST(VornaBlock, RunsTheSharedStepsAndTheFourGroupSeamsInTheirOrder) {
    const nb::VornaStep expected[] = {
        nb::install_dispatchers,              nb::install_vorna_override,         nb::install_vorna_movement_patches,
        nb::install_vorna_c_series_patches,   nb::install_sequence_wrappers,      nb::install_spirit_usage_handler,
        nb::install_vorna_doll_skill_patches, nb::install_vorna_attack_patches,   nb::install_vorna_b_series_group_patches,
        nb::install_vorna_special_move_patches,
    };
    auto steps = nb::vorna_block_steps();
    ASSERT_EQ(steps.size(), std::size(expected));
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i], expected[i]) << "step " << i;
}

// Only a non-empty patch level writes the movement redirects; with one, the byte map holds them
// beside the shared steps and every other set's rows.
TEST(VornaMovement, RedirectsAreWrittenOnlyWithAPatchLevel) {
    for (const char* level : {"", "i"}) {
        SCOPED_TRACE(testing::Message() << "patch level '" << level << "'");
        with_patch_level(level);
        nextvesk::install_balance_patches();
        std::vector<Expect> expected = always_written();
        if (*level) {
            auto shared = vorna_shared_steps();
            expected.insert(expected.end(), shared.begin(), shared.end());
        }
        expect_byte_map(expected);  // with no patch level, a movement byte written would show here
    }
    reset_balance_world();
}

// The host instruction at each site reads what its row says: live fields, the backdash cells
// (made once: a later value of the option does not reach them) and the fixed high-jump cell.
TEST(VornaMovement, TheHostInstructionsReadTheFieldsAndCells) {
    with_patch_level("i");
    const float backdash = balance_settings.vorna_backdash_init_vel_x;  // its default, see the file comment
    balance_settings.vorna_highjump_fixed_speed_x = 9.0f;
    nextvesk::install_balance_patches();
    balance_settings.vorna_backdash_init_vel_x = backdash + 2.5f;  // too late for the once cells
    balance_settings.vorna_dash_speed_init = 11.5f;                // a live field: read as it is now
    balance_settings.vorna_border_escape_up_speed_y = 19.25f;
    balance_settings.vorna_backdash_init_vel_y = 4.75f;
    {
        // A second install (the once cells are not made again; the high-jump cell is).
        balance_settings.vorna_highjump_fixed_speed_x = 3.0f;
        nextvesk::install_balance_patches();
    }
    const std::pair<uint32_t, float> reads[] = {
        {0x510F0A, 11.5f}, {0x511158, -backdash}, {0x511169, 4.75f}, {0x51196C, -3.0f},
        {0x5126E0, 19.25f}, {0x512A4D, -backdash}, {0x512A5E, 4.75f},
    };
    for (auto [operand, value] : reads) {
        auto r = sim::run_placed({operand - 2, operand + 4});
        ASSERT_TRUE(r.reached) << r.describe();
        ASSERT_TRUE(r.st0.has_value());
        EXPECT_EQ(static_cast<float>(*r.st0), value) << std::hex << operand;
    }
    EXPECT_NE(&nb::vorna_backdash_neg_x_1, &nb::vorna_backdash_neg_x_2);
    reset_balance_world();
}

// The cells take the option as the first install finds it, not its default: the twin below runs
// alone in a process of its own, where no install has made them yet.
TEST(VornaMovement, BackdashCellsTakeTheOptionOfTheFirstInstall) {
    // Unsharded: the one test runs whatever shard this process is.
    const std::string command = "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX " + std::string(KR_NEXTVESK_TESTS_COMMAND) +
                                " --gtest_also_run_disabled_tests"
                                " --gtest_filter=VornaMovement.DISABLED_BackdashCellsInAProcessOfTheirOwn 2>&1";
    std::FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, child)) > 0;) output.append(buf, n);
    EXPECT_EQ(::pclose(child), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

TEST(VornaMovement, DISABLED_BackdashCellsInAProcessOfTheirOwn) {
    if (nb::vorna_backdash_neg_x_1 != 0 || nb::vorna_backdash_neg_x_2 != 0)
        GTEST_SKIP() << "the cells are already made in this process";
    with_patch_level("i");
    balance_settings.vorna_backdash_init_vel_x = 7.5f;
    nextvesk::install_balance_patches();
    for (uint32_t operand : {0x511158u, 0x512A4Du}) {
        auto r = sim::run_placed({operand - 2, operand + 4});
        ASSERT_TRUE(r.reached) << r.describe();
        ASSERT_TRUE(r.st0.has_value());
        EXPECT_EQ(static_cast<float>(*r.st0), -7.5f) << std::hex << operand;
    }
    EXPECT_EQ(nb::vorna_backdash_neg_x_1, -7.5f);
    EXPECT_EQ(nb::vorna_backdash_neg_x_2, -7.5f);
    reset_balance_world();
}

TEST(VornaMovement, TheHighJumpCellHoldsMinusNineWhateverTheOptionsSay) {
    with_patch_level("i");
    balance_settings.vorna_highjump_speed_y = 30.0f;
    balance_settings.vorna_highjump_angled_speed_x = 12.0f;
    nextvesk::install_balance_patches();
    auto r = sim::run_placed({0x51196C - 2, 0x51196C + 4});
    ASSERT_TRUE(r.st0.has_value());
    EXPECT_EQ(static_cast<float>(*r.st0), -9.0f);
    reset_balance_world();
}

uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// a = target y - own y + 100, b = (target x - own x) * d; the routine's f64 negated, then f32.
TEST(VornaAimAngle, CallsTheHostRoutineAndNegatesItsAnswer) {
    struct Case {
        int8_t d;
        float own_x, own_y, target_x, target_y;
        double answer;
        float a, b, angle;
    };
    const Case cases[] = {
        {1, 100.0f, 50.0f, 400.0f, 80.0f, 30.25, 130.0f, 300.0f, -30.25f},
        {-1, 100.0f, 50.0f, 400.0f, 20.0f, -12.5, 70.0f, -300.0f, 12.5f},
        {-1, 500.0f, 0.0f, 200.0f, 0.0f, 0.1, 100.0f, 300.0f, -0.1f},  // rounded to f32 once
    };
    for (const Case& c : cases) {
        reset_balance_world();
        HostObject self, target;
        self.set<int8_t>(off::direction, c.d);
        self.set<float>(off::position_x, c.own_x);
        self.set<float>(off::position_y, c.own_y);
        target.set<float>(off::position_x, c.target_x);
        target.set<float>(off::position_y, c.target_y);
        sim::character_host_answers().routine_409760 = c.answer;
        float angle = nb::vorna_aim_angle(self.bytes, target.bytes);
        EXPECT_EQ(angle, c.angle);
        auto seen = sim::fake_host().calls_to("game_routine_409760");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].args, (std::vector<uint32_t>{bits(c.a), bits(c.b)}));
    }
    reset_balance_world();
}

// From object dispatch site b: the entry copies the owner's sequence id, sign-extended, into the
// object's +0x390; an object without an owner keeps its own; the host goes on at its default
// address.
TEST(VornaShared, RememberOwnerSequenceRunsFromTheObjectDispatcher) {
    with_patch_level("i");
    static const nb::Row rows[] = {
        {0, nb::Kind::entry, nb::always, nb::entry(nb::object_handlers_b, 803, nb::vorna_remember_owner_sequence)},
    };
    nextvesk::install_balance_patches();
    {
        host::WritableRanges writable;
        nb::write_rows("test", rows, balance_settings);
    }
    struct Case {
        bool owned;
        int16_t owner_sequence;
        uint32_t remembered;
    };
    for (Case c : {Case{true, 404, 404}, Case{true, -2, 0xFFFFFFFE}, Case{false, 0, 0x5A5A5A5A}}) {
        HostObject object, owner;
        object.sequence(803);
        object.set<uint32_t>(host::offsets::vorna::owner_sequence_at_creation, 0x5A5A5A5A);
        if (c.owned) object.set<uint32_t>(off::owner, owner.address());
        owner.sequence(c.owner_sequence);
        auto r = run_from(host::dispatch_sites::object_b, host::dispatch_sites::object_b + host::dispatch_sites::displaced_length,
                          {.esi = object.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(object.get<uint32_t>(host::offsets::vorna::owner_sequence_at_creation), c.remembered);
    }
    reset_balance_world();
}

}  // namespace
