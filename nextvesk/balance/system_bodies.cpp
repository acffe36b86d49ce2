// Bodies of the system-wide hooks: ordinary functions that their stubs call between a save and a
// restore of every host register; they read and change the host registers through the frame.
#include "host/balance_routines.h"
#include "host/balance_sites.h"
#include "host/object_fields.h"
#include "host/player_fields.h"
#include "nextvesk/balance/system_hooks.h"

namespace nextvesk::balance {

namespace {

using host::read_field;
using host::write_field;
namespace off = host::offsets;
namespace site = host::system_sites;

void* object(uint32_t reg) { return reinterpret_cast<void*>(static_cast<uintptr_t>(reg)); }
uint32_t u32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

constexpr uint32_t kReigekiInput = 0x10000000;
constexpr int kReigekiSequence = 695;
constexpr int kAirJumpSequence = 158;
constexpr int kAirJumpFallbackSequence = 208;

}  // namespace

// The reigeki input forces sequence 695 when the host allows it; the stub replays its compare and
// continues at the address left here.
void alt_reigeki_body(hook::RegFrame* f) noexcept {
    void* p = object(f->esi);
    alt_reigeki_resume = site::alt_reigeki_resume;
    if (read_field<uint32_t>(p, off::input_state) != kReigekiInput) return;
    const void* record = read_field<const void*>(p, off::cancel_record);
    if (read_field<int16_t>(record, off::cancel_level) > host::game_routine_489610(p, kReigekiSequence)) return;
    uint32_t state = host::object_state(p);
    if (!(host::sequence_id(p) < 300 || (state != 0 && state != 3))) return;
    // The slot is read before the host calls, which may change the player.
    auto slot2 = host::routine<host::SlotIntFn>(host::virtual_slot(p, 2));
    write_field<uint32_t>(p, off::forced_sequence_state, 0);
    host::game_routine_46d950(p);
    host::game_routine_483d60(p);
    slot2(p, kReigekiSequence);
    alt_reigeki_resume = site::alt_reigeki_forced;
}

// True leaves the host routine with eax as its result; false goes on at the air-jump code.
bool airjump_body(hook::RegFrame* f) noexcept {
    void* p = object(f->esi);
    uint8_t input = read_field<uint8_t>(p, off::input_flags);
    if ((input & 0x20) && read_field<int8_t>(p, off::border_countdown) == 0 &&
        host::sequence_id(p) == kAirJumpSequence && read_field<int16_t>(p, off::field_4a0) >= 200)
        return false;
    f->eax = 0;
    if (input & 0x04) {
        write_field<uint32_t>(p, off::forced_sequence_state, 0);
        host::game_routine_46d950(p);
        host::call_own_slot(p, 2, kAirJumpFallbackSequence);
        f->eax = 1;
    }
    return true;
}

// The attacker (edi) takes the record's stop; the defender (esi) keeps the larger one. dx and ax
// get the frame's two stop values as the replaced host code left them.
void conditional_framestop_body(hook::RegFrame* f) noexcept {
    const void* frame = object(f->ebp);
    uint16_t dx = read_field<uint16_t>(frame, off::framestop_attacker);
    uint16_t ax = read_field<uint16_t>(frame, off::framestop_defender);
    f->edx = (f->edx & 0xFFFF0000u) | dx;
    f->eax = (f->eax & 0xFFFF0000u) | ax;
    void* a = object(f->edi);
    void* b = object(f->esi);
    const void* r = read_field<const void*>(a, off::framestop_record);
    write_field<uint16_t>(a, off::stop_counter, read_field<uint16_t>(r, off::framestop_attacker));
    uint16_t defender = read_field<uint16_t>(r, off::framestop_defender);
    if (read_field<int16_t>(b, off::stop_counter) < defender) write_field<uint16_t>(b, off::stop_counter, defender);
}

// The border escape countdown: fixed by the move's tick in 159..166, counting down otherwise, and
// held at 1 while the opponent is in a spell card. The host code after the replaced 40 bytes reads
// the opponent in eax and its sequence id, sign-extended, in ecx; every other register is kept.
void border_body(hook::RegFrame* f) noexcept {
    void* p = object(f->esi);
    void* opponent = host::opponent(p);
    int16_t opponent_sequence = host::sequence_id(opponent);
    int c = read_field<int8_t>(p, off::border_countdown);
    int s = host::sequence_id(p);
    if (s >= 159 && s <= 166) {
        static constexpr int kLock[] = {11, 19, 27, 31};
        c = kLock[(s - 159) % 4] - static_cast<int>(host::sequence_tick(p));
    } else if (c > 0) {
        --c;
    }
    if (opponent_sequence >= 600 && opponent_sequence <= 689) c = 1;
    write_field<uint8_t>(p, off::border_countdown, static_cast<uint8_t>(c));
    f->eax = u32(opponent);
    f->ecx = static_cast<uint32_t>(static_cast<int32_t>(opponent_sequence));
}

void weather_body(hook::RegFrame*) noexcept {
    constexpr uint32_t kClearWeather = 21;
    ++*weather_counter;
    if (*weather_state == kClearWeather)
        write_field<uint16_t>(weather_state, site::weather_timer - site::weather_id, 0);
}

}  // namespace nextvesk::balance
