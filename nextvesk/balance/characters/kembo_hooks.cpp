// Kembo's hook set: the table in the order it is written, then the bodies.
#include "nextvesk/balance/characters/kembo_hooks.h"

#include "host/balance_routines.h"
#include "host/character_routines.h"
#include "host/characters/kembo.h"
#include "host/object_fields.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/replayed_code.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace off = host::offsets;
namespace site = host::sites::kembo;

// The op rows write the addresses of these constants into host instructions, so the constants must
// stay at fixed addresses for as long as the patched code runs. The alignment matches the width of
// each load.
alignas(4) const float kembo_minus_fifty = -50.0f;
alignas(4) const float kembo_fifty = 50.0f;
alignas(8) const double kembo_zero = 0.0;
// The continuation stub resumes at the address held here. kembo_spirits_body resets it to
// spirits_wait on each call and switches it to spirits_release only when a release condition
// holds.
ResumeCell kembo_spirits_continuation = site::spirits_wait;
// Holds the host's original vtable slot for pass_through. It is 0 until the slot row is installed.
SavedPointer kembo_saved_ground_melt_slot = 0;

namespace {

// ecx := ecx's opponent; eax := that opponent's direction.
void aim_at_opponent(x86::Assembler& a) {
    // The first load replaces ecx with the opponent pointer. The direction byte is then read from
    // the opponent, not from the original object.
    a.mov(x86::ecx, x86::dword_ptr(x86::ecx, off::opponent));
    a.movsx(x86::eax, x86::byte_ptr(x86::ecx, off::direction));
}
// edx := the skill byte, a level 1 counting as 2. jecxz tests edx - 1 without touching the host's
// flags; ecx is borrowed for it and comes back.
void upgraded_bullet_level(x86::Assembler& a) {
    asmjit::Label one = a.newLabel(), done = a.newLabel();
    // The skill level is read before ecx is borrowed, because ecx still points at the object at
    // that point.
    a.movsx(x86::edx, x86::byte_ptr(x86::ecx, off::kembo::spirits_skill_level));
    replay::borrow(x86::ecx)(a);
    // lea computes edx - 1 without touching the flags, and jecxz jumps when that result is 0. So a
    // level of 1 becomes 2, while 0 stays 0 and 3 stays 3.
    a.lea(x86::ecx, x86::ptr(x86::edx, -1));
    a.jecxz(x86::ecx, one);
    a.jmp(done);
    a.bind(one);
    a.mov(x86::edx, 2);
    a.bind(done);
    replay::give_back(x86::ecx)(a);
}
const hook::Emitter load_sequence_of_eax = replay::load_sequence_id_zero_extended(x86::ecx, x86::eax);
void store_speed_x(x86::Assembler& a) { a.fstp(x86::dword_ptr(x86::esi, off::speed_x)); }

// Table order is the install order. The slot row uses a vtable slot rather than a code address,
// and it saves the host's pointer in kembo_saved_ground_melt_slot.
const Row kKemboRows[] = {
    // site          kind            gate                                                       value or stub                                                   continues at
    {0x7ABD69,       Kind::op,       on(&S::kembo_shooting_star_modify_angle),                  cell(kembo_minus_fifty)},
    {0x7AC152,       Kind::op,       on(&S::kembo_shooting_star_modify_angle),                  cell(kembo_fifty)},
    {0x7A0A13,       Kind::op,       always,                                                    field(&S::kembo_j66_speed_init)},
    {0x7A0C73,       Kind::op,       always,                                                    field(&S::kembo_j44_speed_init)},
    {0x7A0501,       Kind::u16,      always,                                                    option(&S::kembo_dash_commitment_frames)},
    {0x7A0559,       Kind::op,       always,                                                    field(&S::kembo_dash_speed_init)},
    {0x7AFAA7,       Kind::u8,       on(&S::kembo_nuclear_blaze_geyser_early_motion),           constant(0x10)},
    {0x7C26C1,       Kind::op,       on(&S::kembo_vengeful_nuclear_spirits_aim_at_enemy),       cell(kembo_zero)},
    {0x7C2658,       Kind::jump_out, on(&S::kembo_vengeful_nuclear_spirits_aim_at_enemy),       assembly(aim_at_opponent),                                      at(0x7C265F)},
    {0x7C263B,       Kind::jump_out, on(&S::kembo_vengeful_nuclear_spirits_lv1_bullet_count_upgrade), assembly(upgraded_bullet_level),                          at(0x7C2642)},
    {0x7C27C2,       Kind::u32,      nonzero(&S::kembo_vengeful_nuclear_spirits_lifetime),      option(&S::kembo_vengeful_nuclear_spirits_lifetime)},
    {0x7C2797,       Kind::jump_out, always,                                                    continuation_stub(load_sequence_of_eax, kembo_spirits_body),    via(&kembo_spirits_continuation)},
    {0x7A796D,       Kind::jump_out, always,                                                    replay_first(store_speed_x, kembo_spirit_cost_body),           at(0x7A797C)},
    {host::vtable_slots::kembo_ground_melt, Kind::slot, on(&S::kembo_ground_melt_disable_multiple_instances), pass_through(&kembo_saved_ground_melt_slot, kembo_ground_melt_body)},
};

}  // namespace

void install_kembo_block_patches() { write_rows("kembo", kKemboRows, balance_settings); }

// The release test runs fresh on each call, so an earlier release never carries over. In delay
// mode, tick 76 or later releases. Otherwise the spirit releases only while its owner is in
// sequence 571 or 573 at subsequence 1, and having no owner means waiting.
void kembo_spirits_body(hook::RegFrame* f) noexcept {
    void* spirit = object_in(f);
    kembo_spirits_continuation = site::spirits_wait;
    if (balance_settings.kembo_vengeful_nuclear_spirits_delay_based_activation) {
        if (static_cast<int32_t>(host::sequence_tick(spirit)) >= 76) kembo_spirits_continuation = site::spirits_release;
        return;
    }
    const void* owner = host::owner(spirit);
    if (!owner) return;
    int s = host::sequence_id(owner);
    if (s == 571 || s == 573)
        kembo_spirits_continuation = host::subsequence(owner) == 1 ? site::spirits_release : site::spirits_wait;
}

// Runs after the host's fstp to speed_x is replayed. It then calls three host routines with fixed
// arguments (30; 200 and 120; 50) on the object.
void kembo_spirit_cost_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    host::game_routine_464980(p, 30);
    host::game_consume_spirit(p, 200, 120);
    host::game_routine_487870(p, 50);
}

void kembo_ground_melt_body(hook::RegFrame* f) noexcept {
    // Returns at once when the option is off, leaving the host's method to run as usual.
    if (!balance_settings.kembo_ground_melt_disable_multiple_instances) return;
    void* melt = reinterpret_cast<void*>(static_cast<uintptr_t>(f->ecx));
    uint16_t sub = host::subsequence(melt);
    // Only a melt in sequence 815 at subsequence 7 or 9 qualifies.
    if (host::sequence_id(melt) != 815 || (sub != 7 && sub != 9)) return;
    const void* owner = host::owner(melt);
    if (!owner || !in(host::sequence_id(owner), 520, 523)) return;
    // The counter is zeroed only while the owner, in sequence 520 to 523, is at subsequence 0,
    // frame 0, in ticks 0 to 2.
    if (host::subsequence(owner) == 0 && host::frame_index(owner) == 0 && host::frame_tick(owner) < 3)
        host::write_field<uint32_t>(melt, off::kembo::ground_melt_counter, 0);
}

}  // namespace nextvesk::balance
