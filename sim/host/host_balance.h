#pragma once
// The host code at the balance installer's sites (dispatch sites, override slots, system hooks):
// the instructions the jumps displace, the host routines the hook bodies call, recording every
// call, and the vtables the hooks read.
#include <cstdint>

namespace sim {

// Called from build_host_content.
void place_balance_sites();

// Answers of the host routines the balance bodies ask; reset by reset_balance_host, which also
// resets character_host_answers (sim/host_character_routines.h).
struct BalanceHostAnswers {
    int16_t routine_489610 = 0;  // the level game_routine_489610 gives for any sequence
    bool routine_487ea0 = false;
    float routine_4397f0 = 0;    // nillo's simulator asks it for a height
    uint32_t vtable_after_46d950 = 0;  // non-zero: game_routine_46d950 gives its player this vtable
    int16_t vorna_object_slot4_moves_to = 0;  // non-zero: slot 4 of vorna's objects moves its object to this sequence
    int16_t vorna_object_slot4_moves_owner_to = 0;  // non-zero: and its owner to this sequence
};
BalanceHostAnswers& balance_host_answers();
// Gives the shared answers and every set's own answers their defaults again.
void reset_balance_host();

// Answers only one character set's tests script live in that set's own struct (declared in its
// sim/characters file), reached through host_answers<T>(), so sets never share a struct to add
// fields to. The first use registers the struct with reset_balance_host.
void on_balance_host_reset(void (*reset)());
template <class Answers>
Answers& host_answers() {
    static Answers answers{};
    static const bool registered = (on_balance_host_reset([] { answers = Answers{}; }), true);
    (void)registered;
    return answers;
}

// A vtable of the base object layout in the host's read-only data: slot 2, 3 and 5 are the
// host's base methods, slots 4, 8 and 17 record "object_slot4", "object_slot8" and "object_slot17";
// test objects point their first field here.
inline constexpr uint32_t kBaseObjectVtable = 0x87F100;
inline constexpr uint32_t kObjectVtableSlots = 24;
// The same vtable but for slots 2, 3 and 5, which are an object's own methods (they record as
// "own_slot2", "own_slot3" and "own_slot5"): a test object that points here tells a call through
// its vtable from a call of the host's base method.
inline constexpr uint32_t kOwnSlotsObjectVtable = kBaseObjectVtable + 4 * kObjectVtableSlots;
// The host's f64 constants the redirected operands read before the patches.
inline constexpr uint32_t kAirMotionHeightConstant = 0x87F200;  // 50.0
inline constexpr uint32_t kComboCorrectionConstant = 0x87F208;  // 0.85
inline constexpr double kAirMotionHeightHost = 50.0;
inline constexpr double kComboCorrectionHost = 0.85;
// The instruction in front of each redirected operand (fld qword [abs], 2 bytes before it).
inline constexpr uint32_t kOperandInstructionLength = 6;

}  // namespace sim
