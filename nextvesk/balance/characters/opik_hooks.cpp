// Opik's hook set: the table in the order it is written (every row always).
#include "nextvesk/balance/characters/opik_hooks.h"

#include "host/object_fields.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/patch_rows.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace off = host::offsets;

float opik_diagonal_x = 0;
float opik_negated_diagonal_x = 0;
float opik_diagonal_y = 0;

namespace {

void make_diagonal_cells() {
    opik_diagonal_x = balance_settings.opik_wind_standing_diag_speed_x;
    opik_negated_diagonal_x = -opik_diagonal_x;
    opik_diagonal_y = balance_settings.opik_wind_standing_diag_speed_y;
}

// The diagonal start of the wind standing, then the push the displaced code made.
void diagonal_start(x86::Assembler& a) {
    a.fld(x86::dword_ptr(address_of_object(&opik_diagonal_x)));
    a.fstp(x86::dword_ptr(x86::esi, off::speed_x));
    a.fld(x86::dword_ptr(address_of_object(&opik_diagonal_y)));
    a.fstp(x86::dword_ptr(x86::esi, off::speed_y));
    a.push(3);
}

const Row kOpikRows[] = {
    // site    kind            gate    value or stub                                   continues at
    {0x66C3A9, Kind::u32,      always, option(&S::opik_maple_fan_b_distance)},
    {0x66C5D0, Kind::u32,      always, option(&S::opik_maple_fan_c_distance)},
    {0,        Kind::step,     always, run(make_diagonal_cells)},
    {0x66EDFE, Kind::op,       always, cell(opik_negated_diagonal_x)},
    {0x66EE0C, Kind::op,       always, field(&S::opik_wind_standing_diag_speed_y)},
    {0x66EE20, Kind::op,       always, field(&S::opik_wind_standing_gravity)},
    {0x66EF73, Kind::op,       always, field(&S::opik_wind_standing_gravity)},
    {0x66EC9C, Kind::op,       always, field(&S::opik_wind_standing_gravity)},
    {0x66EF5F, Kind::op,       always, field(&S::opik_wind_standing_vert_speed_y)},
    {0x66EC7F, Kind::jump_out, always, assembly(diagonal_start),                       at(0x66EC93)},
};

}  // namespace

void install_opik_block_patches() { write_rows("opik", kOpikRows, balance_settings); }

}  // namespace nextvesk::balance
