// The spirit-usage handler: the whole of the host's spirit consumption, with per-character rules
// for vorna and korrish.
#include <algorithm>

#include "host/character_ids.h"
#include "host/object_fields.h"
#include "host/player_fields.h"
#include "nextvesk/balance/system_hooks.h"

namespace nextvesk::balance {

const std::array<std::array<int32_t, 4>, 3> assist_recovery_divisors{{
    {45, 20, 20, 15},  // delay <= 48
    {20, 15, 15, 12},  // 48 < delay <= 60
    {15, 10, 8, 6},    // delay > 60
}};

namespace {

using host::read_field;
using host::write_field;
namespace off = host::offsets;

bool in(int v, int low, int high) { return v >= low && v <= high; }

struct SpiritUse {
    int32_t amount;
    int32_t delay;
};

void vorna_rules(const void* p, SpiritUse& u) {
    const BalanceSettings& s = balance_settings;
    int seq = host::sequence_id(p);
    if (u.delay == 60 && s.vorna_simulator_mode) u.amount = 0;
    if (in(u.delay, 90, 120))
        u.delay = s.vorna_returning_doll_specific_sp_delay && in(seq, 505, 508) ? s.vorna_returning_doll_sp_delay
                                                                               : s.vorna_spirit_sp_delay_skills;
    int level = read_field<int8_t>(p, off::skill_level_6ab);
    if (s.vorna_sp_dolls_assist_recovery && level > 0) {
        int m = std::clamp<int>(read_field<int16_t>(p, off::assist_count), 0, 3);
        int row = u.delay <= 48 ? 0 : u.delay <= 60 ? 1 : 2;
        // The table stops at level 4; higher levels recover as level 4 does.
        int32_t q = assist_recovery_divisors[row][std::min(level, 4) - 1];
        u.delay -= (u.delay / q) * m;
    }
    if (u.amount == 10)
        u.amount = s.vorna_spirit_flight_cost;
    else if (u.amount == 5)
        u.amount = static_cast<int32_t>(static_cast<uint32_t>(s.vorna_spirit_flight_cost) >> 1);
}

void korrish_rules(SpiritUse& u) {
    const BalanceSettings& s = balance_settings;
    if (u.delay < 48)
        u.delay = s.korrish_spirit_sp_delay_b;
    else if (u.delay < 60)
        u.delay = s.korrish_spirit_sp_delay_c;
    else if (u.delay <= 120)
        u.delay = s.korrish_spirit_sp_delay_skills;
}

SpiritUse spirit_use(const void* p, int32_t amount, int32_t delay) {
    SpiritUse u{amount, delay};
    int32_t n = read_field<int32_t>(p, off::spirit_cost_shift);
    // A shift by 32 or more is undefined on the host CPU's instruction; 31 keeps only the sign.
    if (in(host::sequence_id(p), 500, 599) && n > 0) u.amount >>= std::min(n - 1, 31);
    uint8_t character = host::character_id(p);
    if (character == host::character_ids::vorna)
        vorna_rules(p, u);
    else if (character == host::character_ids::korrish)
        korrish_rules(u);
    return u;
}

}  // namespace

// Entered at 0x47A9E2 with the caller's return address on top and (amount, delay) above it; the
// stub returns to the caller removing both. Every register is left as the caller had it.
void spirit_usage_body(hook::RegFrame* f) noexcept {
    void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(f->ecx));
    SpiritUse u = spirit_use(p, f->stack<int32_t>(4), f->stack<int32_t>(8));
    int16_t spirit = static_cast<int16_t>(read_field<int16_t>(p, off::spirit) - u.amount);
    write_field<int16_t>(p, off::spirit, spirit < 0 ? int16_t{0} : spirit);
    if (read_field<int16_t>(p, off::spirit_delay) < u.delay)
        write_field<int16_t>(p, off::spirit_delay, static_cast<int16_t>(u.delay));
}

}  // namespace nextvesk::balance
