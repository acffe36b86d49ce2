// Lumeri's hook set: its byte map gate by gate, and every stub, host jump and body run from its site.
#include "set_gates.h"
#include "host/characters/lumeri.h"
#include "nextvesk/balance/characters/lumeri_hooks.h"
#include "sim/host/host_content.h"


namespace {

using namespace balance_test;
using nextvesk::balance_settings;
namespace off = host::offsets;
namespace fl = hook::flags;

// Four groups of six sites. Group g starts at index 6*g, in the order the comment in lumeri_writes
// gives. The gate test also passes the whole array as the thrown-edge site list.
const uint32_t kEdgeSites[] = {0x5000A8, 0x5000AF, 0x5000FC, 0x500110, 0x50015D, 0x4F2AA5, 0x4FFF68, 0x4FFF6F,
                               0x4FFFBC, 0x4FFFD0, 0x50001D, 0x4F31EC, 0x500C6F, 0x500C76, 0x500CC3, 0x500CD7,
                               0x500D24, 0x4F3A02, 0x500B2B, 0x500B32, 0x500B7F, 0x500B93, 0x500BE0, 0x4F41F5};

std::vector<Expect> lumeri_writes(const Settings& s) {
    // The store stub at 0x4FDFB0 has no gate. The thrown-edge test runs it with its option both
    // off and on.
    std::vector<Expect> out = {jump(0x4FDFB0)};
    add_group(out, s.lumeri_dancing_star_sword_persist_on_cancel, {fixed(0x5061D9, {0xFE, 0x01}), fixed(0x5061E3, {0x01, 0x02})});
    add_group(out, s.lumeri_dancing_star_sword_persist_on_hit != 0, {jump(0x505E41)});
    add_group(out, s.lumeri_dancing_star_sword_setup_sp_delay != 0, {fixed(0x4EFD84, low8(s.lumeri_dancing_star_sword_setup_sp_delay))});
    // The thrown-edge groups: 0x6A6, A twice, B twice, the range stub.
    const uint32_t a[] = {0x21C, 0x21D, 0x21E, 0x21F}, b[] = {0x221, 0x222, 0x223, 0x224};
    // Group g writes 0x6A6, then a[g] twice, then b[g] twice, then the range stub. For g = 0 that
    // is 0x21C at 0x5000AF and 0x5000FC, 0x221 at 0x500110 and 0x50015D, and the jump at 0x4F2AA5.
    for (int g = 0; g < 4; ++g) {
        const uint32_t* site = kEdgeSites + 6 * g;
        add_group(out, s.lumeri_sense_of_thrown_edge_set_default,
                  {fixed(site[0], le32(0x6A6)), fixed(site[1], le32(a[g])), fixed(site[2], le32(a[g])), fixed(site[3], le32(b[g])),
                   fixed(site[4], le32(b[g])), jump(site[5])});
    }
    // The option is cast to one byte and written at all four sites even when it is false, which
    // writes 0.
    auto speedup = static_cast<uint8_t>(s.lumeri_sense_of_thrown_motion_cancel_speedup_levle);
    add_group(out, true, {fixed(0x4F2A0D, {speedup}), fixed(0x4F315A, {speedup}), fixed(0x4F3923, {speedup}), fixed(0x4F4109, {speedup})});
    add_group(out, s.lumeri_parallel_brain_remain_on_cancel, {nop_run(0x506C34, 44)});
    add_group(out, s.lumeri_fa_disable, {host_jump(0x50124D, 0x5012B7)});
    add_group(out, s.lumeri_6a_disable, {host_jump(0x501103, 0x501152)});
    add_group(out, s.lumeri_3a_disable, {host_jump(0x501074, 0x5010CC)});
    add_group(out, s.lumeri_j6a_disable, {host_jump(0x501413, 0x501462)});
    add_group(out, s.lumeri_j2a_disable, {host_jump(0x501398, 0x501413)});
    add_group(out, s.lumeri_killing_doll_hit_count != 0, {fixed(0x4F7DE1, low8(s.lumeri_killing_doll_hit_count))});
    add_group(out, s.lumeri_bind_2a != 0, {fixed(0x5010DF, le32(s.lumeri_bind_2a)), fixed(0x5010FA, le32(s.lumeri_bind_2a))});
    add_group(out, s.lumeri_bind_ja != 0, {fixed(0x501463, le32(s.lumeri_bind_ja)), fixed(0x5014AA, le32(s.lumeri_bind_ja))});
    // bind_b and bind_6b both blank the 13-byte run at 0x50158B. With both set, that row appears
    // twice, as the gate test expects.
    add_group(out, s.lumeri_bind_b != 0, {fixed(0x5015CB, le32(s.lumeri_bind_b)), fixed(0x501612, le32(s.lumeri_bind_b)),
                                          nop_run(0x5015BD, 13), nop_run(0x50158B, 13)});
    add_group(out, s.lumeri_bind_6b != 0, {nop_run(0x50158B, 13), fixed(0x501599, le32(s.lumeri_bind_6b)),
                                           fixed(0x5015B4, le32(s.lumeri_bind_6b))});
    add_group(out, s.lumeri_bind_2b != 0, {nop_run(0x501507, 9), fixed(0x501511, le32(s.lumeri_bind_2b)),
                                           fixed(0x50152C, le32(s.lumeri_bind_2b))});
    add_group(out, s.lumeri_bind_jb != 0, {nop_run(0x501666, 9), nop_run(0x5016D4, 9), fixed(0x501670, le32(s.lumeri_bind_jb)),
                                           fixed(0x50168B, le32(s.lumeri_bind_jb)), fixed(0x5016DE, le32(s.lumeri_bind_jb))});
    add_group(out, s.lumeri_bind_j2b != 0, {nop_run(0x5016A6, 9), fixed(0x5016B0, le32(s.lumeri_bind_j2b)),
                                            fixed(0x5016CB, le32(s.lumeri_bind_j2b))});
    return out;
}
const bool lumeri_registered = register_set_writes("lumeri", lumeri_writes);

// Returns a setter for one settings field, with the value captured in the lambda, so each gate
// case below takes one line.
template <class T>
std::function<void(Settings&)> set(T Settings::*member, T value) {
    return [member, value](Settings& s) { s.*member = value; };
}

// The baseline does nothing, because every gate here is already closed in default settings. The
// speedup case expects no site because its rows are always written.
TEST(LumeriByteMap, EachGateWritesOnlyItsRows) {
    std::vector<uint32_t> edge(std::begin(kEdgeSites), std::end(kEdgeSites));
    expect_each_gate_alone(
        lumeri_writes,
        {{"every gate off", nullptr, {}},
         {"speedup off writes 0 at its four sites", set(&Settings::lumeri_sense_of_thrown_motion_cancel_speedup_levle, false), {}},
         {"persist on cancel", set(&Settings::lumeri_dancing_star_sword_persist_on_cancel, true), {0x5061D9, 0x5061E3}},
         {"persist on hit, any non-zero value", set(&Settings::lumeri_dancing_star_sword_persist_on_hit, -7), {0x505E41}},
         {"setup delay", set(&Settings::lumeri_dancing_star_sword_setup_sp_delay, 0x133), {0x4EFD84}},
         {"thrown edge", set(&Settings::lumeri_sense_of_thrown_edge_set_default, true), edge},
         {"parallel brain", set(&Settings::lumeri_parallel_brain_remain_on_cancel, true), {0x506C34}},
         {"fa", set(&Settings::lumeri_fa_disable, true), {0x50124D}},
         {"6a", set(&Settings::lumeri_6a_disable, true), {0x501103}},
         {"3a", set(&Settings::lumeri_3a_disable, true), {0x501074}},
         {"j6a", set(&Settings::lumeri_j6a_disable, true), {0x501413}},
         {"j2a", set(&Settings::lumeri_j2a_disable, true), {0x501398}},
         {"killing doll", set(&Settings::lumeri_killing_doll_hit_count, 5), {0x4F7DE1}},
         {"bind 2a", set(&Settings::lumeri_bind_2a, 0x10203), {0x5010DF, 0x5010FA}},
         {"bind ja", set(&Settings::lumeri_bind_ja, -1), {0x501463, 0x5014AA}},
         {"bind b", set(&Settings::lumeri_bind_b, 40), {0x5015CB, 0x501612, 0x5015BD, 0x50158B}},
         {"bind 6b", set(&Settings::lumeri_bind_6b, 41), {0x50158B, 0x501599, 0x5015B4}},
         {"bind b and 6b empty the shared run twice",
          [](Settings& s) {
              s.lumeri_bind_b = 40;
              s.lumeri_bind_6b = 41;
          },
          {0x5015CB, 0x501612, 0x5015BD, 0x50158B, 0x50158B, 0x501599, 0x5015B4}},
         {"bind 2b", set(&Settings::lumeri_bind_2b, 42), {0x501507, 0x501511, 0x50152C}},
         {"bind jb", set(&Settings::lumeri_bind_jb, 43), {0x501666, 0x5016D4, 0x501670, 0x50168B, 0x5016DE}},
         {"bind j2b", set(&Settings::lumeri_bind_j2b, 44), {0x5016A6, 0x5016B0, 0x5016CB}}},
        [](Settings&) {});
}

class LumeriHooks : public BalanceHookTest {};
BALANCE_MISALIGNED(LumeriHooks);

// The stub always stores al, so 0x1234567E leaves 0x7E in the state byte. Only with the option on
// does it then write 0xFF to 0x6C6 and 0 to 0x6CA; with it off, 3 and 4 stay.
TEST_P(LumeriHooks, ThrownEdgeStoresAlThenSetsTheDefaultsOnlyUnderItsOption) {
    for (bool option : {false, true}) {
        reset_balance_world();
        balance_settings.lumeri_sense_of_thrown_edge_set_default = option;
        install();
        HostObject player;
        player.set<uint8_t>(off::lumeri::thrown_edge_6c6, 3);
        player.set<uint8_t>(off::lumeri::thrown_edge_6ca, 4);
        sim::Registers in = marked_registers(player.address());
        in.eax = 0x1234567E;
        auto r = run(0x4FDFB0, 0x4FDFB6, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(player.get<uint8_t>(off::lumeri::thrown_edge_state), 0x7E);
        EXPECT_EQ(player.get<uint8_t>(off::lumeri::thrown_edge_6c6), option ? 0xFF : 3);
        EXPECT_EQ(player.get<uint8_t>(off::lumeri::thrown_edge_6ca), option ? 0 : 4);
        EXPECT_EQ(r.flags() & kArithmetic, fl::carry | fl::sign);
        expect_registers_kept(r, in, {}, true);
    }
}

// With persist-on-hit set, the stub calls the host routine with the sword in ecx as `this` and the
// arguments 1, 5 and 10. All registers come back as they went in.
TEST_P(LumeriHooks, SwordPersistenceCallsTheHostRoutineOnEcx) {
    balance_settings.lumeri_dancing_star_sword_persist_on_hit = 99;
    install();
    HostObject sword;
    sim::Registers in = marked_registers(0x5E);
    in.ecx = sword.address();
    auto r = run(0x505E41, 0x505E4A, in);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(calls(), (std::vector<std::pair<std::string, std::vector<uint32_t>>>{{"game_routine_48ce90", {1, 5, 10}}}));
    EXPECT_EQ(sim::fake_host().calls[0].self, sword.address());
    expect_registers_kept(r, in, {}, true);
}

// eax up to 3 must reach the first continuation, and anything above must reach the second. The
// compare is unsigned and 32-bit: 0xFFFFFFFF goes to the second, and so does 0x103, whose al of 3
// would otherwise pass.
TEST_P(LumeriHooks, RangeChecksTakeEaxUpToThreeOn) {
    balance_settings.lumeri_sense_of_thrown_edge_set_default = true;
    install();
    const std::tuple<uint32_t, uint32_t, uint32_t> stubs[] = {
        {0x4F2AA5, 0x4F2AAE, 0x4F2AB5}, {0x4F31EC, 0x4F31F5, 0x4F31FC}, {0x4F3A02, 0x4F3A0B, 0x4F3A12}, {0x4F41F5, 0x4F41FE, 0x4F4205}};
    // The host code on either side reads the compare's flags (not above, above), whatever flags it
    // had before the site.
    for (auto [site, first, second] : stubs)
        for (uint32_t eax : {0u, 2u, 3u, 4u, 0x103u, 0xFFFFFFFFu}) {  // 0x103: al alone would pass
            for (uint32_t flags : kEntryFlagStates) {
                sim::Registers in = marked_registers(0x5E, flags);
                in.eax = eax;
                // The run stops after the flag reader placed at the continuation, so the flags
                // that reader sees are checked too.
                auto r = run(site, (eax <= 3 ? first : second) + sim::kFlagReaderSize, in);
                ASSERT_TRUE(r.reached) << std::hex << site << " " << eax << " " << flags << " " << r.describe();
                expect_registers_kept(r, in, {}, true);
            }
        }
}

TEST_P(LumeriHooks, DisabledMovesJumpOverTheirCode) {
    // All five moves are disabled at once, because the j2a jump ends on j6a's site and needs that
    // jump installed as well.
    for (bool Settings::*flag : {&Settings::lumeri_fa_disable, &Settings::lumeri_6a_disable, &Settings::lumeri_3a_disable,
                                 &Settings::lumeri_j6a_disable, &Settings::lumeri_j2a_disable})
        balance_settings.*flag = true;
    install();
    // j2a lands on j6a's jump, which goes on over j6a.
    for (auto [site, target] : {std::pair{0x50124Du, 0x5012B7u}, {0x501103u, 0x501152u}, {0x501074u, 0x5010CCu},
                                {0x501413u, 0x501462u}, {0x501398u, 0x501462u}}) {
        sim::Registers in = marked_registers(0x5E);
        auto r = run(site, target, in);
        ASSERT_TRUE(r.reached) << std::hex << site << " " << r.describe();
        expect_registers_kept(r, in, {}, true);
    }
}

}  // namespace
