// The proration wrapper: around the host's hit routine the combo's proration (and, when combo
// limits are off, its counter) read what the options make of them; afterwards they are put back.
#include <cmath>

#include "host/balance_routines.h"
#include "host/character_ids.h"
#include "host/object_fields.h"
#include "host/player_fields.h"
#include "nextvesk/balance/system_hooks.h"

namespace nextvesk::balance {

namespace {

using host::read_field;
using host::write_field;
namespace off = host::offsets;

constexpr int16_t kScytheSequence = 856;

// Clamped while still a float: truncating first and reading 16 bits would turn 32768 and more
// into 0 or a negative proration.
int16_t prorated(int16_t p) {
    const BalanceSettings& s = balance_settings;
    float r = static_cast<float>(p) * s.system_proration_main_scale +
              static_cast<float>(1000 - p) * s.system_proration_difference_scale +
              static_cast<float>(s.system_proration_increment);
    if (!(r > 0.0f)) return 0;
    if (r >= 1000.0f) return 1000;
    return static_cast<int16_t>(r);
}

// Dervil's scythe spends the owner's proration charges into its multiplier; these stay.
void scythe_proration_magic(void* object) {
    if (!balance_settings.dervil_scythe_of_final_judgement_proration_magic) return;
    if (host::sequence_id(object) != kScytheSequence) return;
    void* owner = host::owner(object);
    if (host::character_id(owner) != host::character_ids::dervil || read_field<int16_t>(owner, off::proration_stacks) <= 1)
        return;
    float m = read_field<float>(owner, off::proration_multiplier);
    uint8_t flags = read_field<uint8_t>(owner, off::proration_flags);
    int k = 0;
    if (flags & 0x01) {
        m *= 0.8f;
        k = 1;
        flags &= ~0x01;
    }
    if (flags & 0x02) {
        m = m * (1.0f + 0.1f * static_cast<float>(k)) * 0.925f;
        flags &= ~0x02;
        ++k;
    }
    if (flags & 0x08) {
        m = m * (1.0f + 0.1f * static_cast<float>(k)) * 1.025f;
        flags &= ~0x08;
    }
    write_field(owner, off::proration_multiplier, m);
    write_field(owner, off::proration_flags, flags);
}

}  // namespace

HOST_ENTRY void HOST_THISCALL proration_wrapper(void* self, void* object, uint32_t value) noexcept {
    const BalanceSettings& s = balance_settings;
    void* combo = read_field<void*>(object, off::combo_record);
    bool counter_saved = s.system_combo_limit_disable;
    uint16_t counter = 0;
    if (counter_saved) {
        counter = read_field<uint16_t>(combo, off::combo_counter);
        write_field<uint16_t>(combo, off::combo_counter, 0);
    }
    int16_t p = read_field<int16_t>(combo, off::combo_proration);
    write_field<int16_t>(combo, off::combo_proration, s.system_proration_disable ? int16_t{1000} : prorated(p));
    scythe_proration_magic(object);
    host::game_routine_47aa50(self, object, value);
    write_field<int16_t>(combo, off::combo_proration, p);
    if (counter_saved) write_field<uint16_t>(combo, off::combo_counter, counter);
}

}  // namespace nextvesk::balance
