// Mabrun's hook set: the table in the order it is written, then the body.
#include "nextvesk/balance/characters/mabrun_hooks.h"

#include "host/character_routines.h"
#include "host/characters/mabrun.h"
#include "host/object_fields.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/replayed_code.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace own = host::offsets::mabrun;
namespace site = host::sites::mabrun;

// Filled once by the step row from mabrun_b_series_drill_hit_count. The stubs read it by address
// on every run, so it has to keep that address and value for as long as the stubs are installed.
int32_t mabrun_drill_hits = 0;
// Set by the second step row through plus_two, so a setting of 3 leaves 5 here. The stub at
// 0x6D1F1F copies it the same way as the plain count.
int32_t mabrun_drill_hits_plus_two = 0;
// Holds the host address the continuation stub resumes at. mabrun_command_body sets it on every
// call, so it only reads as command_started right after a call that started a sequence.
ResumeCell mabrun_command_continuation = site::command_other;
// Read by the op row at 0x6C3CE1 through its address. That row shares the nonzero drill-count gate
// with the two drill stubs.
const float mabrun_fifth = 0.2f;

namespace {

// The addition is done in int32 and then cast, so a count of 4 gives 6.
uint32_t plus_two(const S& s) { return static_cast<uint32_t>(s.mabrun_b_series_drill_hit_count + 2); }

// The drill's hit count from a cell, through eax, which is given back: ecx and the flags stay the
// host's.
auto set_drill_hits(const int32_t& cell) {
    // The lambda captures the cell by reference, so the emitted mov takes the cell's address and
    // reads its current value at run time, not at emit time. eax is borrowed and given back around
    // the copy, and mov leaves the flags alone, which keeps the host's registers and flags intact.
    return [&cell](x86::Assembler& a) {
        replay::borrow(x86::eax)(a);
        // Only the low byte is copied. A cell holding 300 stores 44 into the field.
        a.mov(x86::al, x86::byte_ptr(address_of_object(&cell)));
        // Writes into the object held in esi at the drill_hits offset.
        a.mov(x86::byte_ptr(x86::esi, own::drill_hits), x86::al);
        replay::give_back(x86::eax)(a);
    };
}

// These are the host loads the stub replays before the body. They sign-extend the word at [eax]
// into eax and bx into edx, which is where mabrun_command_body reads the command and its value.
void load_command(x86::Assembler& a) {
    a.movsx(x86::eax, x86::word_ptr(x86::eax));
    a.movsx(x86::edx, x86::bx);
}

// The four delay_4 sites take the same option. The two step rows sit ahead of the jump_out rows
// that read their cells.
const Row kMabrunRows[] = {
    // site    kind            gate                                                     value or stub                                 continues at
    {0x6C34D8, Kind::u32,      on(&S::mabrun_b_series_disable_b_jb),                    constant(0x191)},
    {0x6C35E3, Kind::u32,      on(&S::mabrun_b_series_disable_b_jb),                    constant(0x195)},
    {0,        Kind::step,     nonzero(&S::mabrun_b_series_drill_hit_count),            store_into(mabrun_drill_hits, option(&S::mabrun_b_series_drill_hit_count))},
    {0,        Kind::step,     nonzero(&S::mabrun_b_series_drill_hit_count),            store_into(mabrun_drill_hits_plus_two, computed(plus_two))},
    {0x6D1F0F, Kind::jump_out, nonzero(&S::mabrun_b_series_drill_hit_count),            assembly(set_drill_hits(mabrun_drill_hits)),          at(0x6D1F15)},
    {0x6D1F1F, Kind::jump_out, nonzero(&S::mabrun_b_series_drill_hit_count),            assembly(set_drill_hits(mabrun_drill_hits_plus_two)), at(0x6D1F26)},
    {0x6C3CE1, Kind::op,       nonzero(&S::mabrun_b_series_drill_hit_count),            cell(mabrun_fifth)},
    {0x6B5C6C, Kind::nop,      on(&S::mabrun_sky_attack_enable_airdash),                through(0x6B5C72)},
    {0x6B5EC7, Kind::nop,      on(&S::mabrun_sky_attack_enable_airdash),                through(0x6B5ECD)},
    {0x6C5947, Kind::nop,      on(&S::mabrun_sword_of_fate_disable_catch_animation),    through(0x6C5950)},
    {0x6C5960, Kind::nop,      on(&S::mabrun_sword_of_fate_disable_catch_animation),    through(0x6C596A)},
    {0x6B2BED, Kind::u8,       nonzero(&S::mabrun_guardian_keystones_setup_sp_delay),   option(&S::mabrun_guardian_keystones_setup_sp_delay)},
    {0x6C67C8, Kind::u8,       on(&S::mabrun_guardian_keystones_infinite_graze_resistance), constant(0)},
    {0x6B372E, Kind::u8,       always,                                                  option(&S::mabrun_heaven_and_earth_press_b_min_delay)},
    {0x6B3AA3, Kind::u8,       always,                                                  option(&S::mabrun_heaven_and_earth_press_b_min_delay)},
    {0x6B38B8, Kind::u8,       always,                                                  option(&S::mabrun_heaven_and_earth_press_c_min_delay)},
    {0x6B3C99, Kind::u8,       always,                                                  option(&S::mabrun_heaven_and_earth_press_c_min_delay)},
    {0x6C2822, Kind::jump_out, always,                                                  continuation_stub(load_command, mabrun_command_body), via(&mabrun_command_continuation)},
    {0x6CB7EB, Kind::u8,       always,                                                  option(&S::mabrun_sword_of_worry_and_joy_delay_1)},
    {0x6CB803, Kind::u32,      always,                                                  option(&S::mabrun_sword_of_worry_and_joy_delay_2)},
    {0x6CB82C, Kind::u32,      always,                                                  option(&S::mabrun_sword_of_worry_and_joy_delay_3)},
    {0x6CBD00, Kind::u32,      always,                                                  option(&S::mabrun_sword_of_worry_and_joy_delay_4)},
    {0x6CBD10, Kind::u32,      always,                                                  option(&S::mabrun_sword_of_worry_and_joy_delay_4)},
};

}  // namespace

// Writes each row of kMabrunRows against balance_settings, under the "mabrun" label.
void install_mabrun_block_patches() { write_rows("mabrun", kMabrunRows, balance_settings); }

// eax holds the command the replayed load read, edx the value it goes with.
void mabrun_command_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    auto c = static_cast<int32_t>(f->eax);
    auto v = static_cast<int32_t>(f->edx);
    // The reset comes first, so any command that starts nothing resumes at command_other, even
    // after an earlier call that started a sequence.
    mabrun_command_continuation = site::command_other;
    // Traced: 207 gives 657, 209 gives 659, and any other command gives 0 and returns at once.
    int started = c == 207 ? 657 : c == 209 ? 659 : 0;
    if (started == 0) return;
    // The started sequence and the edx value are passed along. The continuation flips to
    // command_started only after this call returns.
    host::game_routine_487b60(p, started, v);
    mabrun_command_continuation = site::command_started;
}

}  // namespace nextvesk::balance
