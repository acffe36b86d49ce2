// The system block: the system_ and global_ options' patches, in the order they are written.
#include "nextvesk/balance/system_hooks.h"

#include "hook/framed_stub.h"
#include "host/balance_routines.h"
#include "host/balance_sites.h"
#include "host/object_fields.h"
#include "host/player_fields.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/replayed_code.h"
#include "platform/win.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace site = host::system_sites;
namespace off = host::offsets;

// The step rows of kSystemRows fill the first four cells from balance_settings. The defaults here
// stand until those steps run.
int32_t untech_increment = 0;
// The default of 3 matches the multiplier make_counter_hit_multiplier picks for any level other
// than kDustStorm.
int32_t counter_hit_multiplier = 3;
int16_t framestop_amount = 0;
int16_t orb_amount = 0;
// alignas(8) puts the double on an 8-byte boundary. The three combo_correction operand rows point
// host operands at this constant 1.0.
alignas(8) const double combo_correction = 1.0;
// Starts at the ordinary resume address. alt_reigeki_body resets it on every pass, and the row's
// via() continues wherever it then points.
ResumeCell alt_reigeki_resume = site::alt_reigeki_resume;
uint32_t hard_landing_sequence = 0;
// Pointers into the host's globals, formed during static initialization. weather_body dereferences
// them.
uint32_t* weather_state = host::at<uint32_t>(site::weather_id);
uint32_t* weather_counter = host::at<uint32_t>(site::weather_counter);

namespace {

// The system_airtech_set_counter_hit_level value that selects a multiplier of 4.
constexpr int kDustStorm = 1;
// hard_landing turns sequence 215 into 10, and any other id passes through unchanged.
constexpr int kHardLanding = 215;
constexpr int kSoftLanding = 10;

// Absolute 32- and 16-bit memory operands of a module object, for stubs that read or write cells
// directly.
x86::Mem cell32(const void* p) { return x86::dword_ptr(address_of_object(p)); }
x86::Mem cell16(const void* p) { return x86::word_ptr(address_of_object(p)); }

// A register the pure-assembly stubs borrow is kept here, never on the host's stack.
uint32_t borrowed_register = 0;

// u, the untech value, is the i16 at ebp+0x24 of the host frame.
x86::Mem untech_value() { return x86::word_ptr(x86::ebp, site::airtech_untech_frame_offset); }

// eax := u + untech_increment, so u=5 with an increment of 2 gives 7. ecx then gets field_16c
// through edi.
void airtech_untech(x86::Assembler& a) {
    a.movsx(x86::eax, untech_value());
    a.add(x86::eax, cell32(&untech_increment));
    a.mov(x86::ecx, x86::dword_ptr(x86::edi, off::field_16c));
}

// Computes (u + increment) × multiplier. With u=5 and an increment of 0 this gives 20 under dust
// storm and 15 otherwise.
void airtech_counter_hit(x86::Assembler& a) {
    a.movsx(x86::eax, untech_value());
    a.add(x86::eax, cell32(&untech_increment));
    a.imul(x86::eax, cell32(&counter_hit_multiplier));
}

// The same sum as airtech_untech with the registers swapped: the sum goes in ecx and field_16c in
// eax.
void airtech_untech_b(x86::Assembler& a) {
    a.movsx(x86::ecx, untech_value());
    a.add(x86::ecx, cell32(&untech_increment));
    a.mov(x86::eax, x86::dword_ptr(x86::edi, off::field_16c));
}

// The stop is added first so that the replayed `or` leaves the flags the host's own code left.
void counter_hit_framestop(x86::Assembler& a) {
    // ecx is saved to a module cell rather than pushed, so esp stays as the host left it.
    a.mov(cell32(&borrowed_register), x86::ecx);
    a.mov(x86::cx, cell16(&framestop_amount));
    // Adds the 16-bit framestop_amount to the hit stop, e.g. 4 onto a stop of 10 gives 14.
    a.add(x86::word_ptr(x86::edi, off::hit_stop), x86::cx);
    a.mov(x86::ecx, cell32(&borrowed_register));
    a.or_(x86::byte_ptr(x86::eax, off::proration_flags), 0x20);
}

void hard_landing(x86::Assembler& a) {
    asmjit::Label keep = a.newLabel();
    // Reads the stack dword at esp+4. 215 becomes 10, while 200 stays 200.
    a.mov(x86::eax, x86::dword_ptr(x86::esp, 4));
    a.cmp(x86::eax, kHardLanding);
    a.jne(keep);
    a.mov(x86::eax, kSoftLanding);
    a.bind(keep);
    // The chosen id passes through hard_landing_sequence and back into eax, and esi is pushed
    // before the stub continues at hard_landing_resume.
    a.mov(cell32(&hard_landing_sequence), x86::eax);
    a.mov(x86::eax, cell32(&hard_landing_sequence));
    a.push(x86::esi);
}

// Taken (first path) when the stack dword at esp+0x10 is 0 and edi > sign-extended ax; eax holds
// the sign-extended ax on both paths, as after the host's own compare. The code at each address
// reads the flags the host's own compare of edi and its `jg` left there: greater where the cancel
// is taken, not greater where it is refused. A refusal by the stack value alone, with edi ahead,
// hands on the flags of a tie (edi as ax), the nearest result on which the host's jump fell through.
void dash_cancel(x86::Assembler& a, const hook::Paths& paths) {
    // With edi=5, ax=3 and [esp+0x10]=0, neither jump is taken and the stub goes to path 0 with
    // "greater" flags. With [esp+0x10]=1 it goes to refused_ahead and reaches path 1 with equal
    // flags.
    asmjit::Label refused_ahead = a.newLabel();
    a.movsx(x86::eax, x86::ax);
    a.cmp(x86::edi, x86::eax);
    // When edi is not greater, this compare's flags already say "not greater", so path 1 gets them
    // unchanged.
    a.jle(paths.checked(1));
    a.cmp(x86::dword_ptr(x86::esp, 0x10), 0);
    a.jne(refused_ahead);
    // The stack compare overwrote the flags, so edi and eax are compared again to give path 0
    // "greater".
    a.cmp(x86::edi, x86::eax);
    a.jmp(paths.checked(0));
    a.bind(refused_ahead);
    // Comparing a register with itself always sets equal flags.
    a.cmp(x86::eax, x86::eax);
    a.jmp(paths.checked(1));
}

// The same borrow pattern as counter_hit_framestop, with eax: orb_progress grows by orb_amount,
// then eax gets its old value back.
void orb_regen_lv_4(x86::Assembler& a) {
    a.mov(cell32(&borrowed_register), x86::eax);
    a.mov(x86::ax, cell16(&orb_amount));
    a.add(x86::word_ptr(x86::esi, off::orb_progress), x86::ax);
    a.mov(x86::eax, cell32(&borrowed_register));
}

// early_return receives the body, no replayed code, the row's next address and an epilogue that
// pops esi and returns. By airjump_body's contract, true leaves through that epilogue and false
// continues at the next address.
Value airjump_stub() {
    return stub(
        [](const Row& row) {
            return hook::early_return(&airjump_body, hook::nothing(), row.next.address, [](x86::Assembler& a) {
                a.pop(x86::esi);
                a.ret();
            });
        },
        Continues::fixed);
}

// Install-time cells.
void make_untech_increment() { untech_increment = balance_settings.system_airtech_global_untech_increment; }
// kDustStorm selects 4, and any other level selects 3.
void make_counter_hit_multiplier() {
    counter_hit_multiplier = balance_settings.system_airtech_set_counter_hit_level == kDustStorm ? 4 : 3;
}
// Keeps the low 16 bits, so 70000 becomes 4464.
void make_framestop_amount() { framestop_amount = static_cast<int16_t>(balance_settings.system_counter_hit_framestop); }
void make_orb_amount() { orb_amount = static_cast<int16_t>(balance_settings.global_crushed_orb_regen_lv_4); }

// once_widened is instantiated for the minimum-height setting. All three air-motion operand rows
// point at this same cell.
constexpr auto air_motion_height = &once_widened<&S::system_movement_air_motion_min_height>;

// MessageBoxA blocks the installing thread until the box is dismissed.
void show_interceptor_notice() { MessageBoxA(nullptr, "Universal interceptor enabled", "Debug", MB_OK); }

// Rows are written in order, so each step that fills a cell comes before the jump_out row whose
// stub reads it. The framestop step and the counter_hit row share the nonzero gate, so
// framestop_amount is set whenever that stub is installed. Rows at site 0 are steps that only run
// code.
const Row kSystemRows[] = {
    // site                             kind            gate                                            value or stub                                   continues at
    {site::alt_reigeki,                 Kind::jump_out, on(&S::system_misc_alt_reigeki),                body_stub(&alt_reigeki_body, replay::compare_field(off::field_758, 0)), via(&alt_reigeki_resume)},
    {site::hard_landing,                Kind::jump_out, on(&S::system_movement_disable_hard_landing),   assembly(hard_landing),                         at(site::hard_landing_resume)},
    {site::proration_call,              Kind::call,     always,                                         function(&proration_wrapper)},
    {site::air_motion_height_operands[0], Kind::op,     always,                                         cell(air_motion_height)},
    {site::air_motion_height_operands[1], Kind::op,     always,                                         cell(air_motion_height)},
    {site::air_motion_height_operands[2], Kind::op,     always,                                         cell(air_motion_height)},
    {site::airtech_untech,              Kind::jump_out, always,                                         assembly(airtech_untech),                       at(site::airtech_untech_resume)},
    {site::airtech_counter_hit,         Kind::jump_out, always,                                         assembly(airtech_counter_hit),                  at(site::airtech_counter_hit_resume)},
    {site::airtech_untech_b,            Kind::jump_out, always,                                         assembly(airtech_untech_b),                     at(site::airtech_untech_b_resume)},
    {0,                                 Kind::step,     always,                                         run(make_untech_increment)},
    {0,                                 Kind::step,     always,                                         run(make_counter_hit_multiplier)},
    {0,                                 Kind::step,     nonzero(&S::system_counter_hit_framestop),      run(make_framestop_amount)},
    {site::counter_hit,                 Kind::jump_out, nonzero(&S::system_counter_hit_framestop),      assembly(counter_hit_framestop),                at(site::counter_hit_resume)},
    {site::combo_correction_operands[0], Kind::op,      on(&S::system_combo_correction_disable),        cell(combo_correction)},
    {site::combo_correction_operands[1], Kind::op,      on(&S::system_combo_correction_disable),        cell(combo_correction)},
    {site::combo_correction_operands[2], Kind::op,      on(&S::system_combo_correction_disable),        cell(combo_correction)},
    {site::dash_cancel,                 Kind::jump_out, on(&S::system_movement_enable_dash_cancel),     choice_with_compare_flags(dash_cancel),         one_of(site::dash_cancel_taken, site::dash_cancel_refused)},
    {site::airjump,                     Kind::jump_out, on(&S::system_movement_enable_airjump),         airjump_stub(),                                 at(site::airjump_taken)},
    {site::input_236_via_4136,          Kind::u32,      on(&S::system_input_reader_enable_236_via_4136), constant(1)},
    {site::force_max_skill_level,       Kind::u8,       on(&S::system_misc_force_max_skill_level),      constant(1)},
    {site::framestop_a,                 Kind::jump_out, on(&S::system_misc_conditional_framestop),      body_stub(&conditional_framestop_body),         at(site::framestop_a_resume)},
    {site::framestop_b,                 Kind::jump_out, on(&S::system_misc_conditional_framestop),      body_stub(&conditional_framestop_body),         at(site::framestop_b_resume)},
    {site::border,                      Kind::jump_out, on(&S::system_misc_border_disable_counter),     body_stub(&border_body),                        at(site::border_resume)},
    {site::weather_countdown,           Kind::nop,      on(&S::system_weather_disable),                 nops(site::weather_countdown_length)},
    {site::weather,                     Kind::jump_out, on(&S::system_weather_disable),                 called_body(&weather_body)},
    {site::up_flight,                   Kind::jump_out, on(&S::system_movement_disable_up_flight),      skip(),                                         at(site::up_flight_skip)},
    {site::max_health,                  Kind::u32,      nonzero(&S::global_max_health),                 option(&S::global_max_health)},
    {0,                                 Kind::step,     always,                                         run(make_orb_amount)},
    {site::orb_regen_lv_1,              Kind::u8,       nonzero(&S::global_crushed_orb_regen_lv_1),     option(&S::global_crushed_orb_regen_lv_1)},
    {site::orb_regen_lv_2,              Kind::u8,       nonzero(&S::global_crushed_orb_regen_lv_2),     option(&S::global_crushed_orb_regen_lv_2)},
    {site::orb_regen_lv_3,              Kind::u8,       nonzero(&S::global_crushed_orb_regen_lv_3),     option(&S::global_crushed_orb_regen_lv_3)},
    {site::orb_regen_lv_4,              Kind::jump_out, nonzero(&S::global_crushed_orb_regen_lv_4),     assembly(orb_regen_lv_4),                       at(site::orb_regen_lv_4_resume)},
    {site::orb_regen_lv_5,              Kind::u8,       nonzero(&S::global_crushed_orb_regen_lv_5),     option(&S::global_crushed_orb_regen_lv_5)},
    {0,                                 Kind::step,     on(&S::system_enable_universal_interceptor),    run(show_interceptor_notice)},
};

// A separate one-row table lets the vorna block install the handler on its own.
// spirit_handler_arguments goes to called_body together with the body.
const Row kSpiritHandlerRows[] = {
    {site::spirit_handler, Kind::jump_out, on(&S::system_misc_enable_spirit_usage_handler),
     called_body(&spirit_usage_body, site::spirit_handler_arguments)},
};

}  // namespace

// Each installer passes balance_settings, whose gates decide row by row what gets written. The
// first argument names the block.
void install_system_patches() { write_rows("system", kSystemRows, balance_settings); }
void install_spirit_usage_handler() { write_rows("spirit-usage handler", kSpiritHandlerRows, balance_settings); }

}  // namespace nextvesk::balance
