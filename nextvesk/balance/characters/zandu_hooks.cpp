// Zandu's hook set: the table in the order it is written, then the expiry routine.
#include "nextvesk/balance/characters/zandu_hooks.h"

#include "host/character_routines.h"
#include "host/characters/zandu.h"
#include "host/object_fields.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/patch_rows.h"

namespace nextvesk::balance {

namespace off = host::offsets;

SavedPointer zandu_saved_expiry_slot = 0;

namespace {

const Row kZanduRows[] = {
    // site                            kind        gate                                                 value
    {0x62F32C,          Kind::nop,  on(&S::zandu_grand_patriots_elixir_mutual_explosion), nops(9)},
    {0x62F33E,          Kind::nop,  on(&S::zandu_grand_patriots_elixir_mutual_explosion), nops(36)},
    {host::vtable_slots::zandu_object, Kind::slot, on(&S::zandu_quimbel_objects_expire_at_round_end),    slot_function(reinterpret_cast<const void*>(&zandu_expiry), &zandu_saved_expiry_slot)},
};

// The sequences and subsequences of the objects that end with the round.
bool expires_with_round(int16_t sequence, uint16_t subsequence) {
    switch (sequence) {
        case 801: return subsequence == 0 || subsequence == 7;
        case 810:
        case 811: return subsequence == 0;
        case 812: return subsequence == 1;
        case 855: return subsequence == 0 || subsequence == 1;
        default: return false;
    }
}

}  // namespace

void install_zandu_block_patches() { write_rows("zandu", kZanduRows, balance_settings); }

// The host's method runs first, as the host's own routine has it; the object is read after it,
// so a method that frees its object would leave this routine reading freed memory.
HOST_ENTRY void HOST_THISCALL zandu_expiry(void* object) noexcept {
    host::routine<host::SlotVoidFn>(zandu_saved_expiry_slot)(object);
    if (!balance_settings.zandu_quimbel_objects_expire_at_round_end) return;
    if (!expires_with_round(host::sequence_id(object), host::subsequence(object))) return;
    const void* owner = host::owner(object);
    if (!owner) return;
    const void* opponent = host::opponent(owner);
    if (!opponent) return;
    if (host::hp(owner) <= 0 || host::hp(opponent) <= 0) {
        host::set_object_state(object, 1);
        host::write_field<uint8_t>(object, off::zandu::object_mode, 0);
    }
}

}  // namespace nextvesk::balance
