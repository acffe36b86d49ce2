// Hobra's hook set: the table in the order it is written, then the bodies.
#include "nextvesk/balance/characters/hobra_hooks.h"

#include "host/character_routines.h"
#include "host/characters/hobra.h"
#include "host/object_fields.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/derived_cells.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/replayed_code.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace off = host::offsets;
namespace own = host::offsets::hobra;
namespace site = host::sites::hobra;

// The step rows fill these charge delays from settings, and the charge_compare stubs read them
// through their addresses when they run. They are 16-bit to match the word compare.
uint16_t hobra_b_charge_delay = 0;
uint16_t hobra_c_charge_delay = 0;
// load_bounce_constant loads this value at 0x60C84A, in the stub with hobra_bounce_body.
const float hobra_bounce_constant = 2.5f;

namespace {

// The row at 0x5FF928 uses this cell, which is derived from the purple-power jump speed setting.
constexpr auto purple_jump_speed = &once_widened<&S::hobra_missing_purple_power_jump_speed_x>;

// This is the code placed at 0x5F2214. The host code after 0x5F221B reads the flags of this byte
// compare of frame_index with 1.
void frame_is_1(x86::Assembler& a) { a.cmp(x86::byte_ptr(x86::esi, off::frame_index), 1); }

// ecx := the player for the host's call either way; already in 303 the chain goes on (first path),
// else it starts 303 (second path, which pushes it).
void chain_choice(x86::Assembler& a, const hook::Paths& paths) {
    // ecx is loaded before the compare, and mov leaves flags alone, so both paths see the player
    // in ecx along with the cmp's flags. Only the second path runs push_303.
    a.mov(x86::ecx, x86::esi);
    a.cmp(x86::word_ptr(x86::esi, off::sequence_id), 303);
    a.jne(paths.checked(1));
}
// This is the extra code for the second chain path only, listed as the second entry in
// choice_keeping_flags.
void push_303(x86::Assembler& a) { a.push(303); }

// Another frame than 3 (first path), not ready (second), or the charge released (third). It stands
// for the host's compare of the frame with 3 and its jump: the host code at the first address goes
// on with flags that say not equal, at the second with flags that say equal (those of the ready
// byte's compare with 0 read the same).
void charge_choice(x86::Assembler& a, const hook::Paths& paths) {
    // Trace: frame 2 takes the first path; frame 3 with charge_ready 0 takes the second; frame 3
    // with charge_ready nonzero takes the third, where hook::call_body runs hobra_charge_body
    // before resuming.
    a.cmp(x86::word_ptr(x86::esi, off::frame_index), 3);
    a.jne(paths.checked(0));
    a.cmp(x86::byte_ptr(x86::esi, own::charge_ready), 0);
    a.je(paths.checked(1));
    a.jmp(paths.checked(2));
}

// This is emitted with hobra_bounce_body's stub at 0x60C84A.
void load_bounce_constant(x86::Assembler& a) { a.fld(x86::dword_ptr(address_of_object(&hobra_bounce_constant))); }

// The host's 16-bit register equal to a charge-delay cell takes the first path; the host code goes
// on with the flags of that compare.
hook::Decider charge_compare(x86::Gp reg, const uint16_t& cell) {
    // The lambda keeps a reference to the cell and embeds the cell's address, so the cell must
    // outlive the stub, and values stored into it later take effect. For example, ax = 30 with the
    // cell at 30 falls to the first path, and any other value jumps to the second.
    return [reg, &cell](x86::Assembler& a, const hook::Paths& paths) {
        a.cmp(reg, x86::word_ptr(address_of_object(&cell)));
        a.jne(paths.checked(1));
    };
}

// The table is written in order by write_hobra's install call. Each spectre_dense delay is paired
// with a compare stub that reads the step-filled cell. The nonzero gates write the explosion delay
// and purple-power duration only when their settings are nonzero, and leave the host's values
// otherwise. The charge row resumes at one of three addresses, and only its third path calls a
// body.
const Row kHobraRows[] = {
    // site    kind            gate                                              value or stub                                            continues at
    {0x5F2214, Kind::jump_out, on(&S::hobra_dial_a_aaa_drop_fix),                assembly(frame_is_1),                                    at(0x5F221B)},
    {0x60B7CC, Kind::jump_out, on(&S::hobra_2a_enable_chain),                    choice_keeping_flags(chain_choice, {{}, push_303}),                    one_of(site::chain_in_303, site::chain_start_303)},
    {0x5F1537, Kind::jump_out, on(&S::hobra_2a_enable_charge),                   choice_with_compare_flags(charge_choice, {{}, {}, hook::call_body(hobra_charge_body)}),
                                                                                                                                          one_of(site::charge_other_frame, site::charge_not_ready, site::charge_released)},
    {0x5F1951, Kind::jump_out, on(&S::hobra_da_split_second_hit),                replacement_stub(hobra_dash_attack_body),                at(0x5F19F5)},
    {0x5F1C7F, Kind::jump_out, always,                                           replacement_stub(hobra_j6a_recoil_body),                 at(0x606122)},
    {0x5F1AC7, Kind::jump_out, on(&S::hobra_j6a_disable_recoil),                 skip(),                                                  at(0x5F1B06)},
    {0x60C84A, Kind::jump_out, on(&S::hobra_c_series_enable_bounce),             body_stub(hobra_bounce_body, load_bounce_constant),      at(0x60C850)},
    {0x60C901, Kind::u8,       nonzero(&S::hobra_c_series_explosion_delay),      option(&S::hobra_c_series_explosion_delay)},
    {0,        Kind::step,     always,                                           store_into(hobra_b_charge_delay, option(&S::hobra_spectre_dense_b_charge_delay))},
    {0,        Kind::step,     always,                                           store_into(hobra_c_charge_delay, option(&S::hobra_spectre_dense_c_charge_delay))},
    {0x5F4F5F, Kind::u16,      always,                                           option(&S::hobra_spectre_dense_c_delay)},
    {0x5F4F72, Kind::u16,      always,                                           option(&S::hobra_spectre_dense_b_charge_suspend)},
    {0x5F4F7A, Kind::jump_out, always,                                           choice_with_compare_flags(charge_compare(x86::ax, hobra_c_charge_delay)),  one_of(0x5F4F7F, 0x5F4FDA)},
    {0x5F4BF4, Kind::u8,       always,                                           option(&S::hobra_spectre_dense_b_delay)},
    {0x5F4C03, Kind::u8,       always,                                           option(&S::hobra_spectre_dense_c_charge_suspend)},
    {0x5F4C2C, Kind::jump_out, always,                                           choice_with_compare_flags(charge_compare(x86::cx, hobra_b_charge_delay)),  one_of(0x5F4C31, 0x5F4C8C)},
    {0x5EE748, Kind::nop,      on(&S::hobra_spectre_dense_c_disable_armor),      through(0x5EE771)},
    {0x60F5C5, Kind::jump_out, on(&S::hobra_gnome_thin_cancelable_if_wisp_hits), body_stub(hobra_wisp_body, replay::compare_object_state(5)),             at(0x60F5CC)},
    {0x5FFB9C, Kind::u16,      nonzero(&S::hobra_missing_purple_power_duration), option(&S::hobra_missing_purple_power_duration)},
    {0x5FF282, Kind::op,       always,                                           field(&S::hobra_missing_purple_power_walking_speed)},
    {0x5FF90A, Kind::op,       always,                                           field(&S::hobra_missing_purple_power_jump_speed_y)},
    {0x5FF916, Kind::op,       always,                                           field(&S::hobra_missing_purple_power_jump_gravity)},
    {0x5FF928, Kind::op,       always,                                           cell(purple_jump_speed)},
};

// speed_x slows by 0.6 a tick and stops at 0.
void slow_down(void* p) {
    // Any speed that would drop below 0 becomes 0. For example, 2.0 becomes 1.4, 0.5 becomes 0,
    // and a negative speed of -1 also becomes 0 in one tick.
    float v = host::speed_x(p) - 0.6f;
    host::set_speed_x(p, v < 0 ? 0.0f : v);
}

}  // namespace

// Gates and values are taken from balance_settings at the time of this call.
void install_hobra_block_patches() { write_rows("hobra", kHobraRows, balance_settings); }

// This runs only on the charge-released path. It calls slot 5, then places site::charge_effect 34
// units along the facing direction and 40 along y. For example, direction -1 puts it at x - 34.
void hobra_charge_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    host::call_own_slot(p, 5);
    int d = host::direction(p);
    host::game_routine_438ce0(p, site::charge_effect, host::position_x(p) + static_cast<float>(34 * d),
                              host::position_y(p) + 40.0f, d, 1);
}

// This replaces the host code from 0x5F1951 to 0x5F19F5 and handles both hits of the dash attack
// by subsequence. Subsequences other than 0 and 1 do nothing.
void hobra_dash_attack_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    uint16_t frame = host::frame_index(p);
    bool first_tick = host::frame_tick(p) == 0;
    switch (host::subsequence(p)) {
        case 0: {
            // The host routine may move the attack on to its second hit.
            if (host::game_routine_438c60(p) || host::subsequence(p) == 1) {
                host::game_object_base_slot2(p, 0);
                return;
            }
            if (frame == 5 && first_tick) host::game_routine_439490(p, site::dash_first_hit_effect);
            // With the state set, a follow-up byte of 0 returns before slow_down, so speed is not
            // reduced that tick. Input in the facing direction on either input field starts the
            // second hit through slot 3.
            if (host::object_state(p) != 0) {
                if (host::read_field<uint8_t>(p, own::dash_follow_up) == 0) return;
                int d = host::direction(p);
                if (host::read_field<int8_t>(p, own::input_x) * d > 0 || host::read_field<int8_t>(p, own::input_x_alt) * d > 0) {
                    host::set_object_state(p, 0);
                    host::game_object_base_slot3(p, 1);
                    return;
                }
            }
            if (frame >= 5) slow_down(p);
            break;
        }
        case 1:
            if (host::game_routine_438c60(p)) {
                host::game_object_base_slot2(p, 0);
                return;
            }
            // Speed is set to 8 on every tick of frame 0 and slowed from frame 7 onward.
            if (frame == 0) host::set_speed_x(p, 8.0f);
            if (frame >= 7) slow_down(p);
            if (frame == 6 && first_tick) host::game_routine_439490(p, site::dash_second_hit_effect);
            break;
        default:
            break;
    }
}

// Gravity is always written, while the recoil speeds are written only when recoil is not disabled.
// The separate skip row at 0x5F1AC7 also depends on that flag.
void hobra_j6a_recoil_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    const BalanceSettings& s = balance_settings;
    if (!s.hobra_j6a_disable_recoil) {
        host::set_speed_x(p, s.hobra_j6a_recoil_x);
        host::set_speed_y(p, s.hobra_j6a_recoil_y);
    }
    host::set_gravity(p, s.hobra_j6a_recoil_gravity);
}

void hobra_bounce_body(hook::RegFrame* f) noexcept {
    void* bullet = object_in(f);
    // On the first tick, the bullet records its owner's sequence and clears bounced. With no
    // owner, both are left as they were.
    if (host::frame_index(bullet) == 0 && host::sequence_tick(bullet) == 0) {
        const void* owner = host::owner(bullet);
        if (owner == nullptr) return;
        host::write_field<int32_t>(bullet, own::owner_sequence, host::sequence_id(owner));
        host::write_field<uint32_t>(bullet, own::bounced, 0);
    }
    int32_t from = host::read_field<int32_t>(bullet, own::owner_sequence);
    // Only bullets from sequences 411 or 415 bounce, and only once, because bounced stays 1 until
    // the next first tick resets it.
    if ((from != 411 && from != 415) || host::read_field<uint32_t>(bullet, own::bounced) != 0) return;
    float x = host::position_x(bullet);
    // Touching or passing x = 0 or x = 1280 flips the direction.
    if (x <= 0.0f || x >= 1280.0f) {
        host::set_direction(bullet, static_cast<int8_t>(-host::direction(bullet)));
        host::write_field<uint32_t>(bullet, own::bounced, 1);
    }
}

// The wisp copies only state 1 or 2 to its owner and leaves the owner untouched for any other
// state. The stub replays the compare of the object state with 5 alongside this body.
void hobra_wisp_body(hook::RegFrame* f) noexcept {
    void* wisp = object_in(f);
    void* owner = host::owner(wisp);
    uint32_t state = host::object_state(wisp);
    if (owner != nullptr && (state == 1 || state == 2)) host::set_object_state(owner, state);
}

}  // namespace nextvesk::balance
