// Vorna's C doll: every doll body run from its site in the simulated host with the stack 4, 8 and
// 12 bytes off 16, and the bullet pattern and colour rules the fire body calls.
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

#include "balance_test_support.h"
#include "host/balance_sites.h"
#include "host/characters/vorna.h"
#include "nextvesk/balance/characters/vorna/c_series_doll_bodies.h"
#include "sim/host/host_balance.h"
#include "sim/host/host_character_routines.h"

namespace {

using namespace balance_test;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace vo = host::offsets::vorna;
namespace doll_fields = host::offsets::vorna::c_doll;

constexpr uint32_t kFire = 0x529423, kFired = 0x5295E7;
constexpr uint32_t kTurnA = 0x529436, kTurnedA = 0x52943C;
constexpr uint32_t kTurnB = 0x52929B, kTurnedB = 0x5292A1;
constexpr uint32_t kDelayTest = 0x529208, kDelayOver = 0x5287D5, kDelayRuns = 0x529215;
constexpr uint32_t kWall = 0x52907C, kWallDone = 0x529082;
constexpr uint32_t kRetain = 0x5297A1, kRetained = 0x5297C1;
constexpr uint32_t kExplode = 0x52901E, kSentAway = 0x52903D, kKept = 0x529043;

uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A doll with its owner and the owner's opponent, who is also the doll's target.
struct Scene {
    HostObject doll, owner, target;
    float doll_parameters[4] = {};
    Scene() {
        doll.set<uint32_t>(off::owner, owner.address());
        doll.set<uint32_t>(vo::attacks::target, target.address());
        doll.set<uint32_t>(vo::parameters, u32(doll_parameters));
        owner.set<uint32_t>(off::opponent, target.address());
        doll.set<int8_t>(off::direction, 1);
        owner.set<int16_t>(off::hp, 100);
        target.set<int16_t>(off::hp, 100);
    }
};

class VornaCDoll : public BalanceHookTest {
protected:
    static constexpr uint32_t kHostFlags = 0x0081;  // carry and sign
    void SetUp() override { install(true); }
    void install(bool early_turn, bool explode = true) {
        reset_balance_world();
        auto& s = balance_settings;
        s.global_crushed_orb_regen_lv_4 = 0;
        s.vorna_patch_level = "i";
        s.vorna_c_series_auto_turn = s.vorna_c_series_wall_bounce = true;
        s.vorna_c_series_explode_on_contact = explode;
        s.vorna_c_series_doll_hp_base = 700;
        s.vorna_c_series_early_turn = early_turn;
        s.vorna_c_series_retain_on_win = true;
        s.vorna_c_series_firing_delay = 50;
        nextvesk::install_balance_patches();
        ASSERT_TRUE(nb::install_faults().empty());
    }
    static sim::Registers regs(uint32_t esi) {
        return {.eax = 0xA0A0A0A0, .ecx = 0xC0C0C0C0, .edx = 0xD0D0D0D0, .ebx = 0xB0B0B0B0, .ebp = 0xBBBB0000, .esi = esi,
                .edi = 0xD1D1D1D1, .eflags = 0x202 | kHostFlags};
    }
    // Every register the stub does not name as it went in, the host's flags, and the stack as it was.
    static void expect_kept(const sim::SiteResult& r, bool eax = true, bool ecx = true, bool edx = true,
                            bool flags = true) {
        if (flags) {
            EXPECT_EQ(r.flags(), kHostFlags);
        }
        if (eax) {
            EXPECT_EQ(r.regs.eax, 0xA0A0A0A0u);
        }
        if (ecx) {
            EXPECT_EQ(r.regs.ecx, 0xC0C0C0C0u);
        }
        if (edx) {
            EXPECT_EQ(r.regs.edx, 0xD0D0D0D0u);
        }
        EXPECT_EQ(r.regs.ebx, 0xB0B0B0B0u);
        EXPECT_EQ(r.regs.ebp, 0xBBBB0000u);
        EXPECT_EQ(r.regs.edi, 0xD1D1D1D1u);
        EXPECT_EQ(r.regs.esp, r.entry_esp);
    }
};
BALANCE_MISALIGNED(VornaCDoll);

// The whole shot from the host's site: the owner's routine, the bounded aim, the pattern and colour
// functions, two bullets 806 through the doll's slot 17 that both carry the bullet index, and the
// count.
TEST_P(VornaCDoll, FireBodyRunsFromItsSiteAndCreatesItsBullets) {
    struct Case {
        const char* name;
        int32_t pattern, colours;
        uint16_t fired;
        int8_t d;
        double aim_answer;  // the host's aim, before it is negated
        std::vector<uint32_t> random;
        uint8_t palette;
        float doll_q;  // index 0 of the doll's own parameters (the durn colour)
        float angle, speed, colour, second;
        float aim;
    };
    const Case cases[] = {
        {"fixed, qel colours", 2, 1, 2, 1, -30.0, {}, 0, 0.0f, 40.0f, 12.5f, 3.0f, 10.0f, 30.0f},
        {"durn spread, durn colours, bounded above", 0, 0, 0, -1, -95.0, {7}, 0, 720.0f, 82.0f, 12.5f, 1.0f, 8.0f, 80.0f},
        {"qel spread, palette 2, bounded below", 1, 3, 5, 1, 100.0, {3}, 2, 0.0f, -87.0f, 12.5f, 6.0f, 13.0f, -80.0f},
        {"beam, host colours", 5, 2, 0, 1, -10.0, {}, 0, 0.0f, 28.0f, 12.5f, 0.0f, 7.0f, 10.0f},
        {"random colour, first bullet", 99, 4, 0, -1, -10.0, {2}, 0, 0.0f, 0.0f, 0.0f, 3.0f, 10.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::fake_host().reset();
        for (uint32_t v : c.random) sim::fake_host().random_values.push_back(v);
        sim::character_host_answers().routine_409760 = c.aim_answer;
        nb::vorna_c_pattern_function = nb::vorna_c_pattern_for(c.pattern);
        nb::vorna_c_colour_function = nb::vorna_c_colour_for(c.colours);
        Scene s;
        s.doll.set<uint16_t>(vo::bullets_fired, c.fired);
        s.doll.set<int8_t>(off::direction, c.d);
        s.doll.set<float>(off::position_x, 300.0f);
        s.doll.set<float>(off::position_y, 50.0f);
        s.owner.set<uint8_t>(doll_fields::palette, c.palette);
        s.doll_parameters[0] = c.doll_q;
        auto r = run(kFire, kFired, regs(s.doll.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        expect_kept(r);
        EXPECT_EQ(s.doll.get<float>(vo::last_aim_angle), c.aim);
        EXPECT_EQ(s.doll.get<uint16_t>(vo::bullets_fired), static_cast<uint16_t>(c.fired + 1));
        auto& calls = sim::fake_host().calls;
        auto aimed = sim::fake_host().calls_to("game_routine_464980");
        ASSERT_EQ(aimed.size(), 1u);
        EXPECT_EQ(aimed[0].self, s.owner.address());
        EXPECT_EQ(aimed[0].args, std::vector<uint32_t>{0});
        auto fired = sim::fake_host().calls_to("object_slot17");
        ASSERT_EQ(fired.size(), 2u);
        EXPECT_EQ(calls.back().routine, "object_slot17");
        const float x = 300.0f + 20.0f * c.d;
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(fired[i].self, s.doll.address());
            const std::vector<uint32_t> expected = {806,  bits(x), bits(55.0f), static_cast<uint32_t>(c.d), 1,
                                                    fired[i].args.at(5), 4, bits(c.angle), bits(c.speed),
                                                    bits(i == 0 ? c.colour : c.second), bits(static_cast<float>(c.fired))};
            EXPECT_EQ(fired[i].args, expected);
        }
    }
}

// Without an owner or a target the doll neither aims nor fires, and keeps its count.
TEST_P(VornaCDoll, FireBodyWithoutOwnerOrTargetDoesNothing) {
    for (uint32_t missing : {off::owner, vo::attacks::target}) {
        sim::fake_host().reset();
        Scene s;
        s.doll.set<uint32_t>(missing, 0);
        auto r = run(kFire, kFired, regs(s.doll.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_TRUE(sim::fake_host().calls.empty());
        EXPECT_EQ(s.doll.get<uint16_t>(vo::bullets_fired), 0u);
    }
}

// The pair's colour: 1..13 step up by 7, anything else becomes 7.
nb::VornaCFireRequest* seen_request = nullptr;
float first_colour = 0;
void test_colour(nb::VornaCFireRequest* r) noexcept {
    seen_request = r;
    r->parameters[2] = first_colour;
}

TEST_P(VornaCDoll, SecondBulletColourRule) {
    const std::pair<float, float> cases[] = {{6.0f, 13.0f}, {0.0f, 7.0f},  {13.5f, 7.0f}, {0.5f, 7.0f},
                                             {1.0f, 8.0f},  {13.0f, 20.0f}, {-2.0f, 7.0f}};
    nb::vorna_c_pattern_function = nullptr;
    nb::vorna_c_colour_function = test_colour;
    for (auto [first, second] : cases) {
        SCOPED_TRACE(first);
        sim::fake_host().reset();
        first_colour = first;
        Scene s;
        ASSERT_TRUE(run(kFire, kFired, regs(s.doll.address())).reached);
        auto fired = sim::fake_host().calls_to("object_slot17");
        ASSERT_EQ(fired.size(), 2u);
        EXPECT_EQ(fired[0].args.at(9), bits(first));
        EXPECT_EQ(fired[1].args.at(9), bits(second));
        ASSERT_NE(seen_request, nullptr);
        EXPECT_EQ(seen_request->doll, static_cast<void*>(s.doll.bytes));
        EXPECT_EQ(fired[0].args.at(5), u32(seen_request->parameters));
    }
}

// The functions the two options pick, and the values no function stands for.
TEST(VornaCDollFunctions, OptionsPickTheirFunctions) {
    using F = nb::VornaCFireFunction;
    const std::pair<int32_t, F> patterns[] = {{0, nb::vorna_c_pattern_durn_spread}, {1, nb::vorna_c_pattern_qel_spread},
                                              {2, nb::vorna_c_pattern_fixed},       {3, nb::vorna_c_pattern_fixed},
                                              {4, nb::vorna_c_pattern_fixed},       {5, nb::vorna_c_pattern_fixed},
                                              {6, nullptr},                         {-1, nullptr}};
    for (auto [value, f] : patterns) EXPECT_EQ(nb::vorna_c_pattern_for(value), f) << value;
    const std::pair<int32_t, F> colours[] = {{0, nb::vorna_c_colour_durn},    {1, nb::vorna_c_colour_qel},
                                             {2, nullptr},                    {3, nb::vorna_c_colour_palette},
                                             {4, nb::vorna_c_colour_random},  {5, nullptr}, {-1, nullptr}};
    for (auto [value, f] : colours) EXPECT_EQ(nb::vorna_c_colour_for(value), f) << value;
}

// Colour rules, called as the fire body calls them (the random draws go to the host's routine).
class VornaCDollColours : public ::testing::Test {
protected:
    void SetUp() override { reset_balance_world(); }
    void TearDown() override { reset_balance_world(); }
    float colour_of(nb::VornaCFireFunction f, Scene& s, uint16_t fired) {
        s.doll.set<uint16_t>(vo::bullets_fired, fired);
        float p[4] = {0.0f, 0.0f, -99.0f, 0.0f};
        nb::VornaCFireRequest request{s.doll.bytes, 0.0f, p};
        f(&request);
        return p[2];
    }
};

TEST_F(VornaCDollColours, PaletteByteChoosesTheColour) {
    const float by_byte[] = {4, 4, 6, 2, 1, 0, 5, 4, 0, 0, 0};  // byte 0 cycles: (3 + 1) mod 7
    for (uint8_t palette = 0; palette < std::size(by_byte); ++palette) {
        Scene s;
        s.owner.set<uint8_t>(doll_fields::palette, palette == 10 ? 255 : palette);
        EXPECT_EQ(colour_of(nb::vorna_c_colour_palette, s, 3), by_byte[palette]) << int(palette);
    }
    Scene orphan;
    orphan.doll.set<uint32_t>(off::owner, 0);
    EXPECT_EQ(colour_of(nb::vorna_c_colour_palette, orphan, 3), -99.0f);
}

// k = 10 - trunc(q / -36); the colour is k rem 6 + 1 with the remainder taking k's sign.
TEST_F(VornaCDollColours, DurnColourFollowsTheDollsAngle) {
    const std::pair<float, float> cases[] = {{720.0f, 1.0f}, {-720.0f, -3.0f}, {0.0f, 5.0f}, {35.0f, 5.0f},
                                             {-36.0f, 4.0f}, {-900.0f, -2.0f},
                                             // trunc saturates: k = 10 + 2^31 (rem 0) and 10 - (2^31 - 1) (rem -3)
                                             {INFINITY, 1.0f}, {1e11f, 1.0f}, {-1e11f, -2.0f}};
    for (auto [q, colour] : cases) {
        Scene s;
        s.doll_parameters[0] = q;
        EXPECT_EQ(colour_of(nb::vorna_c_colour_durn, s, 0), colour) << q;
    }
    Scene bare;
    bare.doll.set<uint32_t>(vo::parameters, 0);
    EXPECT_EQ(colour_of(nb::vorna_c_colour_durn, bare, 0), -99.0f);
}

TEST_F(VornaCDollColours, QelCyclesAndRandomKeepsItsFirstDraw) {
    Scene s;
    EXPECT_EQ(colour_of(nb::vorna_c_colour_qel, s, 6), 0.0f);
    EXPECT_EQ(colour_of(nb::vorna_c_colour_qel, s, 0), 1.0f);
    sim::fake_host().reset();
    sim::fake_host().random_values = {10, 0};
    EXPECT_EQ(colour_of(nb::vorna_c_colour_random, s, 0), 5.0f);  // 10 mod 6 + 1
    EXPECT_EQ(s.doll.get<uint32_t>(vo::owner_sequence_at_creation), 5u);
    EXPECT_EQ(colour_of(nb::vorna_c_colour_random, s, 1), 5.0f);  // no second draw
    auto draws = sim::fake_host().calls_to("game_random");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args, std::vector<uint32_t>{6});
}

// Entry 806 of the object table: the bullet's spirit damage by the parity of its index, on its
// first tick only.
TEST_P(VornaCDoll, BulletDamageByIndexFromTheDispatcher) {
    struct Case {
        const char* name;
        uint16_t sub, frame;
        uint32_t tick;
        float index;
        uint16_t damage;
    };
    const Case cases[] = {
        {"odd", 0, 0, 0, 3.0f, 41},        {"even", 0, 0, 0, 4.0f, 22},      {"truncated", 6, 0, 0, 3.9f, 41},
        {"negative odd", 0, 0, 0, -3.0f, 41}, {"subsequence 7", 7, 0, 0, 3.0f, 9}, {"frame 1", 0, 1, 0, 3.0f, 9},
        {"tick 1", 0, 0, 1, 3.0f, 9},
    };
    balance_settings.vorna_c_series_sp_damage_1 = 41;
    balance_settings.vorna_c_series_sp_damage_2 = 22;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostObject bullet;
        float parameters[4] = {0.0f, 0.0f, 0.0f, c.index};
        alignas(4) uint8_t record[0x40] = {};
        host::write_field<uint16_t>(record, vo::attacks::frame_spirit_damage, 9);
        bullet.sequence(806);
        bullet.set<uint16_t>(off::subsequence, c.sub);
        bullet.set<uint16_t>(off::frame_index, c.frame);
        bullet.set<uint32_t>(off::sequence_tick, c.tick);
        bullet.set<uint32_t>(vo::parameters, u32(parameters));
        bullet.set<uint32_t>(vo::attacks::frame_record, u32(record));
        auto r = run(host::dispatch_sites::object_a, 0x527298, regs(bullet.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(host::read_field<uint16_t>(record, vo::attacks::frame_spirit_damage), c.damage);
    }
    HostObject bare;  // no frame record and no parameters: nothing read
    bare.sequence(806);
    ASSERT_TRUE(run(host::dispatch_sites::object_a, 0x527298, regs(bare.address())).reached);
}

// Both turn sites: the doll faces its target (or, without the turn options, the owner of a 2C
// doll), then the host's load of the target into eax.
TEST_P(VornaCDoll, TurnFacesTheTargetFromBothSites) {
    struct Case {
        const char* name;
        bool options;
        uint32_t remembered;
        int8_t d;
        float x, other_x;
        int8_t faces;
    };
    const Case cases[] = {
        {"target behind", true, 0, 1, 500.0f, 300.0f, -1}, {"target ahead", true, 0, 1, 300.0f, 500.0f, 1},
        {"behind, facing left", true, 0, -1, 300.0f, 500.0f, 1}, {"ahead, facing left", true, 0, -1, 500.0f, 300.0f, -1},
        {"level", true, 0, 1, 300.0f, 300.0f, 1},          {"2C doll faces its owner", false, 421, 1, 500.0f, 300.0f, -1},
        {"other doll, no options", false, 412, 1, 500.0f, 300.0f, 1},
    };
    for (auto [site, resume] : {std::pair{kTurnA, kTurnedA}, std::pair{kTurnB, kTurnedB}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            balance_settings.vorna_c_series_auto_turn = balance_settings.vorna_c_series_early_turn = c.options;
            Scene s;
            s.doll.set<uint32_t>(vo::owner_sequence_at_creation, c.remembered);
            s.doll.set<int8_t>(off::direction, c.d);
            s.doll.set<float>(off::position_x, c.x);
            (c.options ? s.target : s.owner).set<float>(off::position_x, c.other_x);
            (c.options ? s.owner : s.target).set<float>(off::position_x, c.x);
            auto r = run(site, resume, regs(s.doll.address()));
            ASSERT_TRUE(r.reached) << r.describe();
            EXPECT_EQ(s.doll.get<int8_t>(off::direction), c.faces);
            EXPECT_EQ(r.regs.eax, s.target.address());
            expect_kept(r, false);
        }
        balance_settings.vorna_c_series_auto_turn = true;
        Scene untargeted;
        untargeted.doll.set<uint32_t>(vo::attacks::target, 0);
        untargeted.doll.set<float>(off::position_x, 900.0f);
        auto r = run(site, resume, regs(untargeted.doll.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(untargeted.doll.get<int8_t>(off::direction), 1);
        EXPECT_EQ(r.regs.eax, 0u);
    }
}

// The early turn stands on the host's firing-delay jump: at or past the delay the host's own
// branch, before it the turn on the first tick only; the flags of the host's compare survive.
TEST_P(VornaCDoll, EarlyTurnIsEnteredOnTheHostsFlags) {
    struct Case {
        uint32_t tick;
        uint32_t resume;
        int8_t faces;
    };
    const Case cases[] = {{50, kDelayOver, 1}, {70, kDelayOver, 1}, {0, kDelayRuns, -1}, {10, kDelayRuns, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        uint32_t host_flags = 0;
        for (bool early : {false, true}) {
            install(early);
            Scene s;
            s.doll.set<uint32_t>(off::sequence_tick, c.tick);
            s.doll.set<float>(off::position_x, 500.0f);
            s.target.set<float>(off::position_x, 300.0f);
            auto r = run(kDelayTest, c.resume, regs(s.doll.address()));
            ASSERT_TRUE(r.reached) << r.describe();
            expect_kept(r, true, true, true, false);  // the flags are the compare's, held below
            if (!early) {
                host_flags = r.flags();
                EXPECT_EQ(s.doll.get<int8_t>(off::direction), 1);
                continue;
            }
            EXPECT_EQ(r.flags(), host_flags);
            EXPECT_EQ(s.doll.get<int8_t>(off::direction), c.faces);
        }
    }
}

// Past either edge and still heading out, the doll and its bullets' direction turn back; then the
// host's load of the parameter pointer into ecx.
TEST_P(VornaCDoll, WallBounceTurnsBackOnlyHeadingOut) {
    struct Case {
        float x;
        int8_t d;
        float speed;
        bool bounces;
    };
    const Case cases[] = {
        {-1.0f, 1, -2.0f, true},   {-1.0f, -1, 2.0f, true},   {-1.0f, 1, 2.0f, false},  {0.0f, 1, -2.0f, false},
        {1281.0f, 1, 3.0f, true},  {1281.0f, -1, -3.0f, true}, {1280.0f, 1, 3.0f, false}, {1281.0f, -1, 3.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << int(c.d) << " " << c.speed);
        Scene s;
        s.doll_parameters[1] = 12.5f;
        s.doll.set<float>(off::position_x, c.x);
        s.doll.set<int8_t>(off::direction, c.d);
        s.doll.set<float>(off::speed_x, c.speed);
        auto r = run(kWall, kWallDone, regs(s.doll.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(s.doll.get<float>(off::speed_x), c.bounces ? -c.speed : c.speed);
        EXPECT_EQ(s.doll_parameters[1], c.bounces ? -12.5f : 12.5f);
        EXPECT_EQ(r.regs.ecx, u32(s.doll_parameters));
        expect_kept(r, true, false);
    }
    Scene bare;  // no parameter array: only the doll turns back
    bare.doll.set<uint32_t>(vo::parameters, 0);
    bare.doll.set<float>(off::position_x, -5.0f);
    bare.doll.set<float>(off::speed_x, -1.0f);
    ASSERT_TRUE(run(kWall, kWallDone, regs(bare.doll.address())).reached);
    EXPECT_EQ(bare.doll.get<float>(off::speed_x), 1.0f);
}

// When the round ends the doll goes through its owner's vtable entry 3 (6, or 5 when only its
// target is down and the owner's state is 2), freeing its slot first.
TEST_P(VornaCDoll, RetainSendsTheDollAwayWhenTheRoundEnds) {
    struct Case {
        const char* name;
        bool on_win, on_lose;
        int16_t owner_hp, target_hp;
        uint8_t state;
        int sent;  // 0: kept
    };
    const Case cases[] = {
        {"owner down", false, false, 0, 100, 0, 6},          {"target down", false, false, 100, 0, 0, 6},
        {"won, retained", true, false, 100, 0, 0, 0},        {"won, state 2", true, false, 100, 0, 2, 5},
        {"lost despite retain on win", true, false, -5, 100, 0, 6},
        {"lost, retain on lose", false, true, 0, 100, 2, 0}, {"both down, retain on lose", false, true, 0, 0, 2, 5},
        {"going on", false, false, 100, 100, 2, 0},
    };
    std::array<uint32_t, 18> doll_vtable{};  // the doll's own entry 3 must not be the one called
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::fake_host().reset();
        balance_settings.vorna_c_series_retain_on_win = c.on_win;
        balance_settings.vorna_c_series_retain_on_lose = c.on_lose;
        Scene s;
        s.doll.set<uint32_t>(0, u32(doll_vtable.data()));
        s.doll.set<int16_t>(doll_fields::slot, 2);
        s.owner.set<uint16_t>(vo::dolls_out, 3);
        for (int i = 0; i < 5; ++i) s.owner.set<uint8_t>(doll_fields::doll_slots + i, 1);
        s.owner.set<int16_t>(off::hp, c.owner_hp);
        s.target.set<int16_t>(off::hp, c.target_hp);
        s.owner.set<uint8_t>(doll_fields::round_state, c.state);
        auto r = run(kRetain, kRetained, regs(s.doll.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        expect_kept(r);
        auto sent = sim::fake_host().calls_to("game_object_base_slot3");
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        EXPECT_EQ(s.owner.get<uint16_t>(vo::dolls_out), c.sent ? 2u : 3u);
        EXPECT_EQ(s.owner.get<uint8_t>(doll_fields::doll_slots + 2), c.sent ? 0u : 1u);
        if (!c.sent) continue;
        EXPECT_EQ(sent[0].self, s.doll.address());
        EXPECT_EQ(sent[0].args, std::vector<uint32_t>{static_cast<uint32_t>(c.sent)});
    }
}

// A doll whose slot index lies outside the owner's four slots frees no byte, and a count of dolls
// out already at 0 stays there.
TEST_P(VornaCDoll, RetainFreesOnlyTheDollsOwnSlot) {
    balance_settings.vorna_c_series_retain_on_win = balance_settings.vorna_c_series_retain_on_lose = false;
    constexpr int kNone = 99;
    struct Case {
        int16_t slot;
        uint16_t out;
        uint16_t out_after;
        int freed;  // kNone: no byte
    };
    const Case cases[] = {{0, 1, 0, 0}, {3, 2, 1, 3}, {4, 2, 1, kNone}, {-1, 2, 1, kNone}, {1, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        sim::fake_host().reset();
        Scene s;
        s.doll.set<int16_t>(doll_fields::slot, c.slot);
        s.owner.set<uint16_t>(vo::dolls_out, c.out);
        s.target.set<int16_t>(off::hp, 0);
        for (uint32_t at = doll_fields::doll_slots - 2; at < doll_fields::doll_slots + 6; ++at) s.owner.set<uint8_t>(at, 1);
        ASSERT_TRUE(run(kRetain, kRetained, regs(s.doll.address())).reached);
        EXPECT_EQ(sim::fake_host().calls_to("game_object_base_slot3").size(), 1u);
        EXPECT_EQ(s.owner.get<uint16_t>(vo::dolls_out), c.out_after);
        for (int i = -2; i < 6; ++i)
            EXPECT_EQ(s.owner.get<uint8_t>(doll_fields::doll_slots + i), i == c.freed ? 0u : 1u) << i;
    }
}

TEST_P(VornaCDoll, RetainWithoutOwnerOrTargetKeepsTheDoll) {
    for (uint32_t missing : {off::owner, vo::attacks::target}) {
        sim::fake_host().reset();
        Scene s;
        s.doll.set<uint32_t>(missing, 0);
        s.owner.set<int16_t>(off::hp, 0);
        ASSERT_TRUE(run(kRetain, kRetained, regs(s.doll.address())).reached);
        EXPECT_TRUE(sim::fake_host().calls.empty());
    }
}

// Near the owner's opponent (160.0 counts as near) a broken doll explodes: the host's routine with
// 5.0, object 815 through its slot 17, the owner's routine with 6, and the tail sends it away
// through entry 3 of its vtable. Elsewhere a broken doll, or any doll of a beaten owner, is only
// sent away.
TEST_P(VornaCDoll, ExplosionNearTheOpponent) {
    struct Case {
        const char* name;
        float dy;  // with dx = 96: 128 puts the opponent exactly 160.0 away
        int16_t doll_hp, owner_hp;
        bool explodes, sent;
    };
    const Case cases[] = {
        {"160 away, broken", 128.0f, -301, 100, true, true}, {"160 away, whole", 128.0f, -300, 100, false, false},
        {"far, broken", 128.5f, -301, 100, false, true},     {"far, owner beaten", 128.5f, 0, 0, false, true},
        {"near, owner beaten", 0.0f, 0, 0, false, true},     {"far, whole", 128.5f, -300, 100, false, false},
    };
    balance_settings.vorna_c_series_exploding_doll_hp_base = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::fake_host().reset();
        Scene s;
        s.doll.set<int8_t>(off::direction, -1);
        s.doll.set<float>(off::position_x, 400.0f);
        s.doll.set<float>(off::position_y, 200.0f);
        s.target.set<float>(off::position_x, 496.0f);
        s.target.set<float>(off::position_y, 200.0f + c.dy);
        s.doll.set<int16_t>(off::hp, c.doll_hp);
        s.owner.set<int16_t>(off::hp, c.owner_hp);
        auto r = run(kExplode, c.sent ? kSentAway : kKept, regs(s.doll.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(nb::vorna_c_explode_flag, c.sent ? 1u : 0u);
        EXPECT_EQ(r.regs.esp, r.entry_esp);
        expect_kept(r, !c.sent, true, !c.sent, false);  // the tail tests the flag cell
        if (c.sent) {
            EXPECT_EQ(r.regs.edx, sim::kBaseObjectVtable);
            EXPECT_EQ(r.regs.eax, host::addr::game_object_base_slot3);
        }
        std::vector<std::pair<std::string, std::vector<uint32_t>>> expected;
        if (c.explodes)
            expected = {{"game_routine_439470", {bits(5.0f)}},
                        {"object_slot17", {815, bits(400.0f), bits(200.0f), 0xFFFFFFFFu, 1, 0, 3, 0, 0, bits(2.0f)}},
                        {"game_routine_464980", {6}}};
        auto made = calls();
        if (c.explodes && made.size() == 3) made[1].second.at(5) = 0;  // where the parameters live
        EXPECT_EQ(made, expected);
        if (c.explodes) {
            EXPECT_EQ(sim::fake_host().calls[0].self, s.doll.address());
            EXPECT_EQ(sim::fake_host().calls[1].self, s.doll.address());
            EXPECT_EQ(sim::fake_host().calls[2].self, s.owner.address());
        }
    }
    Scene alone;  // an owner without an opponent: nothing explodes, nothing is sent away
    alone.owner.set<uint32_t>(off::opponent, 0);
    alone.doll.set<int16_t>(off::hp, -1000);
    ASSERT_TRUE(run(kExplode, kKept, regs(alone.doll.address())).reached);
    EXPECT_EQ(nb::vorna_c_explode_flag, 0u);
}

// Without the explosion the host's own test decides, against the installed hit-point floor, and
// sends the doll away through the same loads the explosion tail makes.
TEST_P(VornaCDoll, WithoutExplosionTheHostsHitPointFloorDecides) {
    install(true, false);
    for (auto [hp, resume] : {std::pair<int16_t, uint32_t>{-701, kSentAway}, {-700, kKept}, {-650, kKept}}) {
        SCOPED_TRACE(hp);
        Scene s;
        s.doll.set<int16_t>(off::hp, hp);
        auto r = run(kExplode, resume, regs(s.doll.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        if (resume == kSentAway) {
            EXPECT_EQ(r.regs.eax, host::addr::game_object_base_slot3);
        }
    }
}

}  // namespace
