#pragma once
// Sequence handler tables: at four host sites the object's sequence id selects an entry of a
// 1024-entry table whose handler runs before the host code continues, possibly elsewhere; a fifth
// table holds the sequence wrappers that run around one host method of vorna's objects.
#include <array>
#include <cstdint>

#include "hook/reg_frame.h"
#include "host/routines.h"
#include "nextvesk/balance/derived_cells.h"
#include "nextvesk/balance/patch_rows.h"

namespace nextvesk::balance {

struct ISeqWrapper;

// The caller removes both arguments; the result is ignored.
using SequenceHandlerFn = void(HOST_CDECL*)(void* object, uint32_t argument);

struct SequenceHandler {
    SequenceHandlerFn handler;  // null: no entry
    uint32_t argument;
    uint8_t flag;  // read only by the dispatchers of the two "a" tables
};

inline constexpr uint32_t kSequenceTableSize = 1024;
using SequenceHandlerTable = std::array<SequenceHandler, kSequenceTableSize>;

// The sequence id as the host compares it (signed 16 bits), masked to the table.
inline uint32_t sequence_index(int16_t sequence_id) {
    return static_cast<uint32_t>(static_cast<int32_t>(sequence_id)) & (kSequenceTableSize - 1);
}

extern SequenceHandlerTable player_handlers_a;
extern SequenceHandlerTable player_handlers_b;
extern SequenceHandlerTable object_handlers_a;
extern SequenceHandlerTable object_handlers_b;
extern std::array<ISeqWrapper*, kSequenceTableSize> object_wrappers;

// Per-pass cells. A handler of an "a" table may store a host address into its resume cell and a
// function into its extra-call cell; both hold for the current pass only. The extra call is
// entered with the host registers as the replay left them, like a stub.
extern ResumeCell player_handlers_a_resume;
extern uint32_t player_handlers_a_extra_call;
extern ResumeCell player_handlers_b_resume;
extern ResumeCell object_handlers_a_resume;
extern uint32_t object_handlers_a_extra_call;
extern ResumeCell object_handlers_b_resume;
extern SavedPointer object_wrappers_saved;

// Dispatcher bodies: called by their stubs between a full save and restore, object in esi.
void dispatch_player_handlers_a(hook::RegFrame* frame) noexcept;
void dispatch_player_handlers_b(hook::RegFrame* frame) noexcept;
void dispatch_object_handlers_a(hook::RegFrame* frame) noexcept;
void dispatch_object_handlers_b(hook::RegFrame* frame) noexcept;

// In host slot 0x85C98C (slot 4 of vorna's object vtable): runs the object's sequence wrapper
// around the host method it replaced.
void HOST_THISCALL dispatch_object_wrappers(void* object) noexcept;

// The four dispatch jump-outs, then the wrapper slot (vorna block, steps 1 and 2).
void install_dispatchers();

// A handler-table entry as a row, written in table order like any other row:
//   {0, Kind::entry, gate, entry(player_handlers_a, 330, vorna_alt_a_routine, flagged)}
// The argument is always 0. An index outside the table or a null handler makes the row faulty.
inline constexpr bool flagged = true;
Value entry(SequenceHandlerTable& table, uint32_t index, SequenceHandlerFn handler, bool flag = false);

// A handler that does nothing: an entry that only has to exist (object_handlers_b 870, 874, 876).
void HOST_CDECL noop_handler(void* object, uint32_t argument);

}  // namespace nextvesk::balance
