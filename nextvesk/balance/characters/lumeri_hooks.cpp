// Lumeri's hook set: the table in the order it is written, then the bodies.
#include "nextvesk/balance/characters/lumeri_hooks.h"

#include "host/characters/lumeri.h"
#include "host/character_routines.h"
#include "host/object_fields.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/patch_rows.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace off = host::offsets;

namespace {

// The host's store of al, replayed in the stub before lumeri_thrown_edge_body runs, so the body's
// writes come after it.
void store_thrown_edge_state(x86::Assembler& a) { a.mov(x86::byte_ptr(x86::esi, off::lumeri::thrown_edge_state), x86::al); }

// The thrown edge's range check, standing for the host's own compare and branch, whose flags it
// leaves: eax up to 3 (unsigned) goes on at the row's first address, above 3 at its second.
void eax_at_most_3(x86::Assembler& a, const hook::Paths& paths) {
    // The jump is unsigned. For example, eax 2 falls through to the first address, while eax 4 or
    // 0xFFFFFFFF takes the second. The flags of the cmp stay set for the code at either address.
    a.cmp(x86::eax, 3);
    a.ja(paths.checked(1));
}

// One gate shared by all four thrown-edge groups. It leaves out the thrown-edge body's own row,
// which is gated always.
constexpr Gate kEdge = on(&S::lumeri_sense_of_thrown_edge_set_default);

// Two rows name the same site, 0x50158B, with the same nop range. Either lumeri_bind_b or
// lumeri_bind_6b being nonzero blanks it, and setting both writes it twice.
const Row kLumeriRows[] = {
    // site    kind             gate                                                value or stub                                                     continues at
    {0x4FDFB0, Kind::jump_out,  always,                                             replay_first(store_thrown_edge_state, lumeri_thrown_edge_body),  at(0x4FDFB6)},
    {0x5061D9, Kind::u16,       on(&S::lumeri_dancing_star_sword_persist_on_cancel), constant(0x1FE)},
    {0x5061E3, Kind::u16,       on(&S::lumeri_dancing_star_sword_persist_on_cancel), constant(0x201)},
    {0x505E41, Kind::jump_out,  nonzero(&S::lumeri_dancing_star_sword_persist_on_hit), body_stub(lumeri_sword_persist_body),                            at(0x505E4A)},
    {0x4EFD84, Kind::u8,        nonzero(&S::lumeri_dancing_star_sword_setup_sp_delay), option(&S::lumeri_dancing_star_sword_setup_sp_delay)},
    // thrown-edge group 1
    {0x5000A8, Kind::u32,       kEdge,                                              constant(0x6A6)},
    {0x5000AF, Kind::u32,       kEdge,                                              constant(0x21C)},
    {0x5000FC, Kind::u32,       kEdge,                                              constant(0x21C)},
    {0x500110, Kind::u32,       kEdge,                                              constant(0x221)},
    {0x50015D, Kind::u32,       kEdge,                                              constant(0x221)},
    {0x4F2AA5, Kind::jump_out,  kEdge,                                              choice_with_compare_flags(eax_at_most_3),                         one_of(0x4F2AAE, 0x4F2AB5)},
    // thrown-edge group 2
    {0x4FFF68, Kind::u32,       kEdge,                                              constant(0x6A6)},
    {0x4FFF6F, Kind::u32,       kEdge,                                              constant(0x21D)},
    {0x4FFFBC, Kind::u32,       kEdge,                                              constant(0x21D)},
    {0x4FFFD0, Kind::u32,       kEdge,                                              constant(0x222)},
    {0x50001D, Kind::u32,       kEdge,                                              constant(0x222)},
    {0x4F31EC, Kind::jump_out,  kEdge,                                              choice_with_compare_flags(eax_at_most_3),                         one_of(0x4F31F5, 0x4F31FC)},
    // thrown-edge group 3
    {0x500C6F, Kind::u32,       kEdge,                                              constant(0x6A6)},
    {0x500C76, Kind::u32,       kEdge,                                              constant(0x21E)},
    {0x500CC3, Kind::u32,       kEdge,                                              constant(0x21E)},
    {0x500CD7, Kind::u32,       kEdge,                                              constant(0x223)},
    {0x500D24, Kind::u32,       kEdge,                                              constant(0x223)},
    {0x4F3A02, Kind::jump_out,  kEdge,                                              choice_with_compare_flags(eax_at_most_3),                         one_of(0x4F3A0B, 0x4F3A12)},
    // thrown-edge group 4
    {0x500B2B, Kind::u32,       kEdge,                                              constant(0x6A6)},
    {0x500B32, Kind::u32,       kEdge,                                              constant(0x21F)},
    {0x500B7F, Kind::u32,       kEdge,                                              constant(0x21F)},
    {0x500B93, Kind::u32,       kEdge,                                              constant(0x224)},
    {0x500BE0, Kind::u32,       kEdge,                                              constant(0x224)},
    {0x4F41F5, Kind::jump_out,  kEdge,                                              choice_with_compare_flags(eax_at_most_3),                         one_of(0x4F41FE, 0x4F4205)},
    // "always, unless the value is 2": a flag is 0 or 1, so the four sites are always written.
    {0x4F2A0D, Kind::u8,        always,                                             option(&S::lumeri_sense_of_thrown_motion_cancel_speedup_levle)},
    {0x4F315A, Kind::u8,        always,                                             option(&S::lumeri_sense_of_thrown_motion_cancel_speedup_levle)},
    {0x4F3923, Kind::u8,        always,                                             option(&S::lumeri_sense_of_thrown_motion_cancel_speedup_levle)},
    {0x4F4109, Kind::u8,        always,                                             option(&S::lumeri_sense_of_thrown_motion_cancel_speedup_levle)},
    {0x506C34, Kind::nop,       on(&S::lumeri_parallel_brain_remain_on_cancel),     through(0x506C5F)},
    {0x50124D, Kind::host_jump, on(&S::lumeri_fa_disable),                          host_target(0x5012B7)},
    {0x501103, Kind::host_jump, on(&S::lumeri_6a_disable),                          host_target(0x501152)},
    {0x501074, Kind::host_jump, on(&S::lumeri_3a_disable),                          host_target(0x5010CC)},
    {0x501413, Kind::host_jump, on(&S::lumeri_j6a_disable),                         host_target(0x501462)},
    {0x501398, Kind::host_jump, on(&S::lumeri_j2a_disable),                         host_target(0x501413)},
    {0x4F7DE1, Kind::u8,        nonzero(&S::lumeri_killing_doll_hit_count),         option(&S::lumeri_killing_doll_hit_count)},
    {0x5010DF, Kind::u32,       nonzero(&S::lumeri_bind_2a),                        option(&S::lumeri_bind_2a)},
    {0x5010FA, Kind::u32,       nonzero(&S::lumeri_bind_2a),                        option(&S::lumeri_bind_2a)},
    {0x501463, Kind::u32,       nonzero(&S::lumeri_bind_ja),                        option(&S::lumeri_bind_ja)},
    {0x5014AA, Kind::u32,       nonzero(&S::lumeri_bind_ja),                        option(&S::lumeri_bind_ja)},
    {0x5015CB, Kind::u32,       nonzero(&S::lumeri_bind_b),                         option(&S::lumeri_bind_b)},
    {0x501612, Kind::u32,       nonzero(&S::lumeri_bind_b),                         option(&S::lumeri_bind_b)},
    {0x5015BD, Kind::nop,       nonzero(&S::lumeri_bind_b),                         through(0x5015C9)},
    {0x50158B, Kind::nop,       nonzero(&S::lumeri_bind_b),                         through(0x501597)},
    {0x50158B, Kind::nop,       nonzero(&S::lumeri_bind_6b),                        through(0x501597)},
    {0x501599, Kind::u32,       nonzero(&S::lumeri_bind_6b),                        option(&S::lumeri_bind_6b)},
    {0x5015B4, Kind::u32,       nonzero(&S::lumeri_bind_6b),                        option(&S::lumeri_bind_6b)},
    {0x501507, Kind::nop,       nonzero(&S::lumeri_bind_2b),                        through(0x50150F)},
    {0x501511, Kind::u32,       nonzero(&S::lumeri_bind_2b),                        option(&S::lumeri_bind_2b)},
    {0x50152C, Kind::u32,       nonzero(&S::lumeri_bind_2b),                        option(&S::lumeri_bind_2b)},
    {0x501666, Kind::nop,       nonzero(&S::lumeri_bind_jb),                        through(0x50166E)},
    {0x5016D4, Kind::nop,       nonzero(&S::lumeri_bind_jb),                        through(0x5016DC)},
    {0x501670, Kind::u32,       nonzero(&S::lumeri_bind_jb),                        option(&S::lumeri_bind_jb)},
    {0x50168B, Kind::u32,       nonzero(&S::lumeri_bind_jb),                        option(&S::lumeri_bind_jb)},
    {0x5016DE, Kind::u32,       nonzero(&S::lumeri_bind_jb),                        option(&S::lumeri_bind_jb)},
    {0x5016A6, Kind::nop,       nonzero(&S::lumeri_bind_j2b),                       through(0x5016AE)},
    {0x5016B0, Kind::u32,       nonzero(&S::lumeri_bind_j2b),                       option(&S::lumeri_bind_j2b)},
    {0x5016CB, Kind::u32,       nonzero(&S::lumeri_bind_j2b),                       option(&S::lumeri_bind_j2b)},
};

}  // namespace

// Hands the table to write_rows under the name "lumeri", with the current balance settings.
void install_lumeri_patches() { write_rows("lumeri", kLumeriRows, balance_settings); }

void lumeri_thrown_edge_body(hook::RegFrame* f) noexcept {
    // Its row is gated always, so this setting test is what keeps the two fields untouched when
    // the option is off.
    if (!balance_settings.lumeri_sense_of_thrown_edge_set_default) return;
    void* p = object_in(f);
    // 0xFF goes to one byte and 0 to the other, after the replayed store of thrown_edge_state.
    host::write_field<uint8_t>(p, off::lumeri::thrown_edge_6c6, 0xFF);
    host::write_field<uint8_t>(p, off::lumeri::thrown_edge_6ca, 0);
}

void lumeri_sword_persist_body(hook::RegFrame* f) noexcept {
    // The object comes from the saved ecx, not from object_in. It is passed to the host routine
    // with the fixed arguments 1, 5 and 10.
    void* self = reinterpret_cast<void*>(static_cast<uintptr_t>(f->ecx));
    host::game_routine_48ce90(self, 1, 5, 10);
}

}  // namespace nextvesk::balance
