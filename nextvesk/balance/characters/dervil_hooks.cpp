// Dervil's hook set: the table in the order it is written, then the bodies.
#include "nextvesk/balance/characters/dervil_hooks.h"

#include <algorithm>
#include <cmath>

#include "host/balance_routines.h"
#include "host/characters/dervil.h"
#include "host/object_fields.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/replayed_code.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace off = host::offsets;
namespace own = host::offsets::dervil;

const float dervil_three = 3.0f;

namespace {

const hook::Emitter compare_75c = replay::compare_field(own::field_75c, 0);

// The C bullet reads its owner and the owner's sequence as the host's own path past the
// single-instance check leaves them.
const hook::Emitter owner_and_its_sequence =
    replay::then(replay::load_owner(x86::eax), replay::load_sequence_id_zero_extended(x86::ecx, x86::eax));

void activate_spirit(x86::Assembler& a) {
    a.mov(x86::byte_ptr(x86::esi, own::spirit_active), 1);
    a.mov(x86::byte_ptr(x86::esi, own::spirit_state), 1);
}

// subsequence < 2 and frame_index >= 6 (both unsigned) take the first path, else the second. It
// stands for the host's compare of the frame index and its jump when below, and the host code at
// each address goes on with the flags that compare left there: not below at the first, below at
// the second. So the subsequence is compared the other way round, 1 with it, which reads below once
// it is past 1 (edx is borrowed for that and given back), and the frame index's compare comes last.
void land_cancel_window(x86::Assembler& a, const hook::Paths& paths) {
    replay::borrow(x86::edx)(a);
    a.mov(x86::dx, 1);
    a.cmp(x86::dx, x86::word_ptr(x86::esi, off::subsequence));
    replay::give_back(x86::edx)(a);
    a.jb(paths.checked(1));
    a.cmp(x86::word_ptr(x86::esi, off::frame_index), 6);
    a.jb(paths.checked(1));
}

// The FPU top goes to the scratch cell; the opponent's position_x is pushed through eax, which is
// given back.
void push_opponent_x(x86::Assembler& a) {
    replay::pop_fpu_to_scratch()(a);
    replay::borrow(x86::eax)(a);
    a.mov(x86::eax, x86::dword_ptr(x86::esi, off::opponent));
    a.push(x86::dword_ptr(x86::eax, off::position_x));
    replay::give_back(x86::eax)(a);
}

const Row kDervilRows[] = {
    // site    kind            gate                                                    value or stub                                continues at
    {0x64780F, Kind::jump_out, on(&S::dervil_6a_pull_in_on_block),                     body_stub(dervil_pull_in_body, compare_75c), at(0x647816)},
    {0x65A68D, Kind::nop,      on(&S::dervil_c_series_c_graze_resistance),             nops(2)},
    {0x65A69D, Kind::nop,      on(&S::dervil_c_series_c_graze_resistance),             through(0x65A6A1)},
    {0x65A8FC, Kind::u8,       always,                                                 option(&S::dervil_c_series_6c_bullet_hp)},
    {0x65A6AB, Kind::jump_out, on(&S::dervil_c_series_c_multiple_instances),           assembly(owner_and_its_sequence),            at(0x65E383)},
    {0x64C8A4, Kind::op,       on(&S::dervil_bound_spirits_active_on_creation),        cell(dervil_three)},
    {0x64C9A4, Kind::op,       on(&S::dervil_bound_spirits_active_on_creation),        cell(dervil_three)},
    {0x6632DA, Kind::jump_out, on(&S::dervil_bound_spirits_active_on_creation),        assembly(activate_spirit),                   at(0x6632E1)},
    {0x647F19, Kind::nop,      on(&S::dervil_j6a_instant_land_cancel),                 through(0x647F1F)},
    {0x647F24, Kind::nop,      on(&S::dervil_j6a_instant_land_cancel),                 through(0x647F30)},
    {0x64A92F, Kind::jump_out, on(&S::dervil_c_series_jc_land_cancel_delay),           choice_with_compare_flags(land_cancel_window),             one_of(0x64A93B, 0x64A954)},
    {0x65E7F0, Kind::u8,       always,                                                 option(&S::dervil_scythe_of_exorcism_heal_amount)},
    {0x65E7F7, Kind::u8,       always,                                                 option(&S::dervil_scythe_of_exorcism_heal_amount)},
    {0x64FF0A, Kind::jump_out, always,                                                 assembly(push_opponent_x),                   at(0x64FF10)},
    {0x64FF64, Kind::jump_out, always,                                                 assembly(push_opponent_x),                   at(0x64FF6A)},
    {0x6539DD, Kind::jump_out, on(&S::dervil_flow_of_the_river_remove_landing_recovery), body_stub(dervil_landing_body),            at(0x6539E6)},
};

}  // namespace

void install_dervil_block_patches() { write_rows("dervil", kDervilRows, balance_settings); }

void dervil_pull_in_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    uint16_t sub = host::subsequence(p), frame = host::frame_index(p);
    if (!((sub == 0 && frame == 5) || (sub == 1 && frame == 2))) return;
    void* o = host::opponent(p);
    const void* hit = host::read_field<const void*>(p, own::hit_record);
    if (o == nullptr || hit == nullptr) return;
    int s = host::sequence_id(o);
    if (s < 150 || s > 167) return;
    float h = host::read_field<float>(hit, own::hit_pull);
    const BalanceSettings& opt = balance_settings;
    if (std::fabs(host::position_x(p) - host::position_x(o)) > opt.dervil_6a_pull_in_min_distance) {
        host::set_speed_x(o, 0.0f);
        // Ticks left in the frame, never fewer than none: a frame held past its third tick must not
        // push the opponent away.
        int ticks_left = std::max(0, 3 - static_cast<int>(host::frame_tick(p)));
        float step = static_cast<float>(host::direction(o)) * h * opt.dervil_6a_pull_in_multiplier *
                     static_cast<float>(ticks_left);
        host::set_position_x(o, host::position_x(o) - step);
    } else {
        host::set_speed_x(o, h * 0.25f);
    }
}

void dervil_landing_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    host::call_own_slot(p, 2, 10);
}

}  // namespace nextvesk::balance
