// Nillo's hook set: the table in the order it is written, then the bodies.
#include "nextvesk/balance/characters/nillo_hooks.h"

#include "host/balance_routines.h"
#include "host/characters/nillo.h"
#include "host/object_fields.h"
#include "host/player_fields.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/replayed_code.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace off = host::offsets;
namespace site = host::sites::nillo;
namespace nillo = host::offsets::nillo;
using host::read_field;
using host::write_field;

// Set by make_flight_cells to minus the copied nillo_flight_speed_x. For example, 4.0 leaves -4.0.
// The fld in the steering stub reads it by address.
float nillo_negated_flight_speed_x = 0;
// An 8-byte double, read through its address by the op row at 0x7695FE.
alignas(8) const double nillo_flight_constant = 18.0;
// Set by nillo_dash_attack_body on each run. The branch_on rows resume at their second address
// when it is 1 and at their third when it is 0.
DecisionCell nillo_dash_attack_permitted = 0;
// The address the frog god stub resumes at. nillo_frog_god_body rewrites it on every run.
ResumeCell nillo_frog_god_continuation = site::frog_god_continue;

namespace {

// make_flight_cells calls the three flight accessors from the step row at the head of the table,
// ahead of the op rows that take them through cell(). scourge_growth is only taken through cell()
// at 0x78D5F0.
constexpr auto flight_gain = &once_copied<&S::nillo_flight_speed_y_gain>;
constexpr auto flight_gravity = &once_copied<&S::nillo_flight_gravity>;
constexpr auto flight_speed_x = &once_copied<&S::nillo_flight_speed_x>;
constexpr auto scourge_growth = &once_widened<&S::nillo_native_scourge_growth_rate>;

void make_flight_cells() {
    flight_gain();
    flight_gravity();
    // Only flight_speed_x's result is kept. It is negated into the cell the steering stub loads.
    nillo_negated_flight_speed_x = -flight_speed_x();
}

// Integer division truncates toward zero, so 7 gives 3 and -7 gives -3. The sp regen delay is
// halved at 0x7694BB and 0x769659, while 0x7694CD and 0x769671 take the full value.
int32_t halved(int32_t v) { return v / 2; }

// --- the host instructions the stubs replay, beyond the shared ones ------------------------------
void tick_compare_and_negated_speed(x86::Assembler& a) {
    // The compare leaves tick against edi in the flags, and the fld leaves the negated speed on
    // the x87 stack, for the code at 0x769414.
    a.cmp(x86::dword_ptr(x86::esi, off::sequence_tick), x86::edi);
    a.fld(x86::dword_ptr(address_of_object(&nillo_negated_flight_speed_x)));
}
// Replayed ahead of nillo_jade_cost_body at 0x772FE2 and 0x773387. It sign-extends the skill byte
// into edi.
void load_skill_6aa(x86::Assembler& a) { a.movsx(x86::edi, x86::byte_ptr(x86::esi, nillo::skill_level_6aa)); }
void store_zero_float(x86::Assembler& a) {
    // Pushes 0.0 and stores it as a float into the stack slot at esp+0x18.
    a.fldz();
    a.fstp(x86::dword_ptr(x86::esp, 0x18));
}
// Sets the flags from field_194 against 0. guard_stub pairs this with CondCode::kZero and
// compare_36c.
void test_longlimbs_active(x86::Assembler& a) { a.cmp(x86::byte_ptr(x86::esi, nillo::field_194), 0); }
void compare_36c(x86::Assembler& a) { a.cmp(x86::word_ptr(x86::esi, nillo::field_36c), 0); }

// Each emitter is built once and shared by every row that names it.
const hook::Emitter load_subsequence = replay::load_subsequence();
const hook::Emitter call_487ca0 = replay::call_host(host::addr::game_routine_487ca0);
const hook::Emitter call_464980 = replay::call_host(host::addr::game_routine_464980);
const hook::Emitter compare_state_5 = replay::compare_object_state(5);

// The step row runs first, so the flight cells exist before the op rows that use them. Every row
// whose gate is nillo_ancient_jade_active_on_creation is written or skipped together: the cost
// stubs and the nop ranges that follow them.
const Row kNilloRows[] = {
    // site    kind            gate                                                 value or stub                                                   continues at
    {0,        Kind::step,     on(&S::nillo_flight_alt_method),                     run(make_flight_cells)},
    {0x769448, Kind::op,       on(&S::nillo_flight_alt_method),                     cell(flight_gain)},
    {0x7695E0, Kind::op,       on(&S::nillo_flight_alt_method),                     cell(flight_gain)},
    {0x769454, Kind::op,       on(&S::nillo_flight_alt_method),                     cell(flight_gravity)},
    {0x7695EC, Kind::op,       on(&S::nillo_flight_alt_method),                     cell(flight_gravity)},
    {0x769480, Kind::op,       on(&S::nillo_flight_alt_method),                     cell(flight_speed_x)},
    {0x769618, Kind::op,       on(&S::nillo_flight_alt_method),                     cell(flight_speed_x)},
    {0x769408, Kind::jump_out, on(&S::nillo_flight_alt_method),                     body_stub(nillo_flight_steering_body, tick_compare_and_negated_speed), at(0x769414)},
    {0x7694BB, Kind::u8,       on(&S::nillo_flight_alt_method),                     option(&S::nillo_flight_sp_regen_delay, halved)},
    {0x769659, Kind::u8,       on(&S::nillo_flight_alt_method),                     option(&S::nillo_flight_sp_regen_delay, halved)},
    {0x7694BD, Kind::u8,       on(&S::nillo_flight_alt_method),                     option(&S::nillo_flight_sp_cost)},
    {0x7694CF, Kind::u8,       on(&S::nillo_flight_alt_method),                     option(&S::nillo_flight_sp_cost)},
    {0x76965B, Kind::u8,       on(&S::nillo_flight_alt_method),                     option(&S::nillo_flight_sp_cost)},
    {0x769673, Kind::u8,       on(&S::nillo_flight_alt_method),                     option(&S::nillo_flight_sp_cost)},
    {0x7694CD, Kind::u8,       on(&S::nillo_flight_alt_method),                     option(&S::nillo_flight_sp_regen_delay)},
    {0x769671, Kind::u8,       on(&S::nillo_flight_alt_method),                     option(&S::nillo_flight_sp_regen_delay)},
    {0x7695FE, Kind::op,       on(&S::nillo_flight_alt_method),                     cell(nillo_flight_constant)},
    {0x78480F, Kind::u8,       on(&S::nillo_flight_disable_underground_dive),       option(&S::nillo_flight_sp_cost)},
    {0x784870, Kind::jump_out, on(&S::nillo_flight_disable_underground_dive),       skip(),                                                          at(0x7848C5)},
    {0x7869A8, Kind::jump_out, on(&S::nillo_backdash_enable_dash_attacks),          branch_stub(nillo_dash_attack_body),                             branch_on(&nillo_dash_attack_permitted, 0x7869B1, 0x786A19)},
    {0x786FB5, Kind::jump_out, on(&S::nillo_backdash_enable_dash_attacks),          branch_stub(nillo_dash_attack_body),                             branch_on(&nillo_dash_attack_permitted, 0x786FBA, 0x787022)},
    {0x7872C6, Kind::jump_out, on(&S::nillo_backdash_enable_dash_attacks),          branch_stub(nillo_dash_attack_body),                             branch_on(&nillo_dash_attack_permitted, 0x7872CB, 0x787333)},
    {0x788DF2, Kind::u8,       on(&S::nillo_c_series_j6c_high_priority),            constant(1)},
    {0x78A119, Kind::u8,       always,                                              option(&S::nillo_frog_god_movement_delay)},
    {0x789F9D, Kind::jump_out, any_of(on(&S::nillo_frog_god_instant_ground_trigger), on(&S::nillo_frog_god_instant_air_trigger)),
                                                                                    continuation_stub(load_subsequence, nillo_frog_god_body),       via(&nillo_frog_god_continuation)},
    {0x770B2C, Kind::jump_out, on(&S::nillo_toad_god_inv_enable),                   body_stub(nillo_toad_god_body, call_487ca0),                     at(0x770B31)},
    {0x770DFC, Kind::jump_out, on(&S::nillo_toad_god_inv_enable),                   body_stub(nillo_toad_god_body, call_487ca0),                     at(0x770E01)},
    {0x79A44B, Kind::u8,       on(&S::nillo_ms_longlimbs_active_on_creation),       constant(1)},
    {0x78B33F, Kind::jump_out, on(&S::nillo_ms_longlimbs_active_on_creation),       guard_stub(test_longlimbs_active, x86::CondCode::kZero, compare_36c), one_of(0x78B347, 0x78B784)},
    {0x78BCCC, Kind::jump_out, on(&S::nillo_ancient_jade_active_on_creation),       body_stub(nillo_jade_activation_body, compare_state_5),          at(0x78BCD3)},
    {0x772FE2, Kind::jump_out, on(&S::nillo_ancient_jade_active_on_creation),       body_stub(nillo_jade_cost_body, load_skill_6aa),                 at(0x772FE9)},
    {0x77323B, Kind::nop,      on(&S::nillo_ancient_jade_active_on_creation),       through(0x773251)},
    {0x773387, Kind::jump_out, on(&S::nillo_ancient_jade_active_on_creation),       body_stub(nillo_jade_cost_body, load_skill_6aa),                 at(0x77338E)},
    {0x7735EA, Kind::nop,      on(&S::nillo_ancient_jade_active_on_creation),       through(0x773600)},
    {0x7738A1, Kind::jump_out, on(&S::nillo_ancient_jade_active_on_creation),       body_stub(nillo_jade_cost_body, store_zero_float),               at(0x7738A7)},
    {0x7739C0, Kind::nop,      on(&S::nillo_ancient_jade_active_on_creation),       through(0x7739D6)},
    {0x773B62, Kind::jump_out, on(&S::nillo_ancient_jade_active_on_creation),       replay_first(call_464980, nillo_jade_cost_body),                 at(0x773B67)},
    {0x773D70, Kind::nop,      on(&S::nillo_ancient_jade_active_on_creation),       through(0x773D86)},
    {0x78D622, Kind::nop,      always,                                              through(0x78D628)},
    {0x78D554, Kind::jump_out, always,                                              body_stub(nillo_native_scourge_body, compare_state_5),           at(0x78D55B)},
    {0x78D5F0, Kind::op,       always,                                              cell(scourge_growth)},
    {0x77A145, Kind::jump_out, on(&S::nillo_snake_hears_and_eats_frog_reduce_recovery_on_hit), replay_first(call_487ca0, nillo_snake_recovery_body), at(0x77A14A)},
    {0x77A2B3, Kind::jump_out, on(&S::nillo_snake_hears_and_eats_frog_reduce_recovery_on_hit), replay_first(call_487ca0, nillo_snake_recovery_body), at(0x77A2B8)},
    {0x797BC7, Kind::u16,      on(&S::nillo_simulator_mode),                        constant(0x135)},
    {0x76BEE0, Kind::jump_out, on(&S::nillo_simulator_mode),                        replacement_stub(nillo_simulator_body),                          at(0x76BF60)},
};

}  // namespace

// Writes each row of kNilloRows against balance_settings, under the "nillo" label.
void install_nillo_patches() { write_rows("nillo", kNilloRows, balance_settings); }

void nillo_flight_steering_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    // Steering acts only in subsequence 1.
    if (host::subsequence(p) != 1) return;
    int32_t a = read_field<int32_t>(p, off::field_758);
    int32_t b = read_field<int32_t>(p, nillo::field_778);
    float step = balance_settings.nillo_flight_speed_y;
    // A positive value in either field wins. For example, field_758 = 1 and field_778 = -1 lowers
    // speed_y by the step. When both fields are 0, speed_y is left as it is.
    if (a > 0 || b > 0)
        host::set_speed_y(p, host::speed_y(p) - step);
    else if (a < 0 || b < 0)
        host::set_speed_y(p, host::speed_y(p) + step);
}

void nillo_dash_attack_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    // The reset comes first, so any sequence other than the two below sends the stub to the third
    // address.
    nillo_dash_attack_permitted = 0;
    int s = host::sequence_id(p);
    // Sequence 200 always qualifies. Sequence 201 qualifies from tick 29 on, because the tick is
    // compared as a signed value greater than 28.
    if (s == 200 || (s == 201 && static_cast<int32_t>(host::sequence_tick(p)) > 28)) nillo_dash_attack_permitted = 1;
}

void nillo_frog_god_body(hook::RegFrame* f) noexcept {
    void* frog = object_in(f);
    // The reset comes first, so each early return resumes at frog_god_continue.
    nillo_frog_god_continuation = site::frog_god_continue;
    const void* target = host::opponent(frog);
    int t = host::sequence_id(target);
    // Opponents whose sequence falls in 95..99 or 198..199, as in() tests them, never trigger the
    // frog.
    if (in(t, 95, 99) || in(t, 198, 199)) return;
    uint8_t level = read_field<uint8_t>(host::owner(frog), nillo::skill_level_6a8);
    // Owner skill levels 0 and 1 give 100, levels 2 and 3 give 125, and 4 and up give 150.
    float radius = level >= 4 ? 150.0f : level >= 2 ? 125.0f : 100.0f;
    // Written as the trigger condition, so a distance that is not a number never triggers.
    if (!(radius >= distance(frog, target))) return;
    uint16_t sub = host::subsequence(frog);
    // Subsequence 0 can only pick the ground trigger and subsequence 1 only the air trigger, so at
    // most one of the two settings applies per run.
    if (balance_settings.nillo_frog_god_instant_ground_trigger && sub == 0)
        nillo_frog_god_continuation = site::frog_god_ground_trigger;
    if (balance_settings.nillo_frog_god_instant_air_trigger && sub == 1)
        nillo_frog_god_continuation = site::frog_god_air_trigger;
}

void nillo_toad_god_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    const BalanceSettings& s = balance_settings;
    // The skill byte is read signed, widened, and then compared unsigned with
    // nillo_toad_god_inv_level.
    auto level = static_cast<uint32_t>(static_cast<int32_t>(read_field<int8_t>(p, nillo::skill_level_6a5)));
    if (level < static_cast<uint32_t>(s.nillo_toad_god_inv_level)) return;
    uint16_t sub = host::subsequence(p);
    // Subsequences 0, 1 and 6 get invulnerability 2 whenever the level check passes.
    if (sub < 2 || sub == 6) write_field<uint16_t>(p, nillo::invulnerability, 2);
    // Subsequence 3 gets it only while the tick is below nillo_toad_god_inv_active_duration, and
    // only if nillo_toad_god_inv_active is on.
    if (s.nillo_toad_god_inv_active && sub == 3 &&
        host::sequence_tick(p) < static_cast<uint32_t>(s.nillo_toad_god_inv_active_duration))
        write_field<uint16_t>(p, nillo::invulnerability, 2);
}

void nillo_jade_activation_body(hook::RegFrame* f) noexcept {
    void* jade = object_in(f);
    // Only subsequence 4 acts, only while field_194 is still 0, and only from the activation delay
    // tick on. Once field_194 is set, every later call returns here.
    if (host::subsequence(jade) != 4 || read_field<uint8_t>(jade, nillo::field_194) != 0 ||
        host::sequence_tick(jade) < static_cast<uint32_t>(balance_settings.nillo_ancient_jade_activation_delay))
        return;
    // Sets field_194 to 1 only within 150 units of the owner.
    if (distance(jade, host::owner(jade)) <= 150.0f) write_field<uint8_t>(jade, nillo::field_194, 1);
}

void nillo_jade_cost_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    // Used at four sites, each paired with a nop range in the same gated group.
    host::game_routine_487870(p, 50);
    host::game_consume_spirit(p, 200, 120);
}

void nillo_native_scourge_body(hook::RegFrame* f) noexcept {
    void* scourge = object_in(f);
    // An exact tick match, so field_194 is set to 4 only on the single tick equal to
    // nillo_native_scourge_activation_delay.
    if (host::sequence_tick(scourge) == static_cast<uint32_t>(balance_settings.nillo_native_scourge_activation_delay))
        write_field<uint8_t>(scourge, nillo::field_194, 4);
}

void nillo_snake_recovery_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    // Acts only on subsequence 2, frame 0, from tick 5 on.
    if (host::subsequence(p) != 2 || host::frame_index(p) != 0 || static_cast<int32_t>(host::sequence_tick(p)) < 5) return;
    // The opponent's sequence must lie in 50..94, as in() tests it, before own slot 8 is called.
    if (!in(host::sequence_id(host::opponent(p)), 50, 94)) return;
    host::call_own_slot(p, 8);
}

void nillo_simulator_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    // The replacement stub resumes at 0x76BF60 once this body returns.
    host::set_gravity(p, 0.75f);
    host::set_speed_x(p, 2.0f);
    host::set_speed_y(p, 8.5f);
    host::game_routine_464980(p, 11);
    float y = host::game_routine_4397f0(p);
    int d = host::direction(p);
    float parameters[4] = {75.0f, 0.0f, 8.0f, 1.0f};
    float x = host::position_x(p);
    // Creates five objects of type 989 at offsets direction times 930, 630, 330, 0 and -330. With
    // direction 1 and x = 100, they land at 1030, 730, 430, 100 and -230, all at the y from
    // game_routine_4397f0.
    for (float offset : {static_cast<float>(d * 930), static_cast<float>(d * 630), static_cast<float>(d * 330), 0.0f,
                         -static_cast<float>(d * 330)})
        host::game_create_object(p, 989, x + offset, y, d, -2, parameters, 4);
}

}  // namespace nextvesk::balance
