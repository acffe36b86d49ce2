/*
 * Holds the four sequence handler tables, the wrapper table and their per-pass cells, and installs
 * the jump-outs and the slot that read them. At each dispatch site a stub replays the displaced
 * sequence id load, saves the registers and calls a dispatcher body with the object in esi. The
 * body looks up the entry by the masked sequence id, runs its handler, and leaves in the row's
 * resume cell the host address the stub jumps to next. The wrapper slot instead runs the wrapper's
 * reset and before methods, the saved host method, then after.
 */
#include "nextvesk/balance/dispatch_tables.h"

#include "hook/framed_stub.h"
#include "host/balance_sites.h"
#include "host/object_fields.h"
#include "host/player_fields.h"
#include "nextvesk/balance/override_objects.h"
#include "nextvesk/balance/replayed_code.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
using namespace host::dispatch_sites;

// Zero-initialised, so every entry starts with a null handler; until an entry() row fills it,
// run_entry reports nothing run and the host code goes on as before.
SequenceHandlerTable player_handlers_a{};
SequenceHandlerTable player_handlers_b{};
SequenceHandlerTable object_handlers_a{};
SequenceHandlerTable object_handlers_b{};
// Indexed by the same masked sequence id; a null pointer means the host method runs with no
// wrapper around it.
std::array<ISeqWrapper*, kSequenceTableSize> object_wrappers{};

// Resume cells are rewritten by their dispatcher on every pass, so a host address stored during
// one pass never steers a later one.
ResumeCell player_handlers_a_resume = 0;
uint32_t player_handlers_a_extra_call = 0;
ResumeCell player_handlers_b_resume = 0;
ResumeCell object_handlers_a_resume = 0;
uint32_t object_handlers_a_extra_call = 0;
ResumeCell object_handlers_b_resume = 0;
// Filled by the slot row with the pointer the host slot held before; dispatch_object_wrappers
// calls through it.
SavedPointer object_wrappers_saved = 0;

namespace {

// The stubs call their bodies with the object in esi, so it is taken from the saved register,
// truncated to the 32-bit host address.
void* object_in(const hook::RegFrame* frame) { return reinterpret_cast<void*>(static_cast<uintptr_t>(frame->esi)); }

// Runs the object's entry; the entry when it had a handler, else null.
const SequenceHandler* run_entry(const SequenceHandlerTable& table, void* object) {
    // The mask keeps any id inside the table: id -1 gives entry 1023 and id 1025 gives entry 1.
    const SequenceHandler& e = table[sequence_index(host::sequence_id(object))];
    if (e.handler == nullptr) return nullptr;
    // The handler receives the entry's stored argument, which entry() always sets to 0.
    e.handler(object, e.argument);
    return &e;
}

// Whiff cancel: from these frames of vorna's ground normals the move counts as cancelable.
bool whiff_cancelable(int16_t s, int16_t u, int16_t f) {
    // s is the sequence, u the subsequence, f the frame index; e.g. sequence 302 subsequence 1
    // qualifies from frame 3, subsequence 0 only from frame 5.
    switch (s) {
        case 301: return f >= 10;
        case 302: return (u == 0 && f >= 5) || (u == 1 && f >= 3);
        case 304: return f >= 7;
        case 307: return f >= 11;
        case 308: return u == 2 || u == 3;
        case 309: return (u == 2 && f >= 3) || u == 3;
        default: return false;  // 303, 305, 306 and every other sequence
    }
}

// Applied to every player passing the first player site, whether or not its sequence has an entry.
void player_a_rules(void* player) {
    const BalanceSettings& s = balance_settings;
    if (s.vorna_general_enable_whiff_cancel &&
        whiff_cancelable(host::sequence_id(player), static_cast<int16_t>(host::subsequence(player)),
                         static_cast<int16_t>(host::frame_index(player))))
        host::set_object_state(player, 1);
    if (s.vorna_general_infinite_air_motions) host::write_field<uint8_t>(player, host::offsets::air_motions_used, 0);
}

}  // namespace

void dispatch_player_handlers_a(hook::RegFrame* frame) noexcept {
    void* player = object_in(frame);
    // Both cells are reset before the handler runs, so a handler may set them during run_entry and
    // nothing from an earlier pass survives.
    player_handlers_a_extra_call = 0;
    // Default: continue just past the instructions the stub displaced and replayed.
    player_handlers_a_resume = player_a + displaced_length;
    // The flag counts only for an entry with a handler.
    const SequenceHandler* ran = run_entry(player_handlers_a, player);
    // A flagged entry replaces whatever resume address its handler stored with the flag target.
    if (ran && ran->flag) player_handlers_a_resume = player_a_flag;
    // Runs after the handler, so these two rules have the last word on the fields they write.
    player_a_rules(player);
}

void dispatch_player_handlers_b(hook::RegFrame* frame) noexcept {
    // Any entry with a handler sends the host to the handled address, otherwise past the displaced
    // code; this assignment comes after the handler, so a handler's own store here is overwritten.
    player_handlers_b_resume = run_entry(player_handlers_b, object_in(frame)) ? player_b_handled : player_b + displaced_length;
}

void dispatch_object_handlers_a(hook::RegFrame* frame) noexcept {
    // Same order as the first player dispatcher: reset both cells, then let the handler and the
    // flag change them.
    object_handlers_a_extra_call = 0;
    object_handlers_a_resume = object_a + displaced_length;
    const SequenceHandler* ran = run_entry(object_handlers_a, object_in(frame));
    if (ran && ran->flag) object_handlers_a_resume = object_a_flag;
}

void dispatch_object_handlers_b(hook::RegFrame* frame) noexcept {
    // Whether a handler ran changes nothing: the host always resumes after the displaced code.
    run_entry(object_handlers_b, object_in(frame));
    object_handlers_b_resume = object_b + displaced_length;
}

HOST_ENTRY void HOST_THISCALL dispatch_object_wrappers(void* object) noexcept {
    // Looked up once, so before and after act on the same wrapper even if the host method changes
    // sequence ids meanwhile.
    ISeqWrapper* w = object_wrappers[sequence_index(host::sequence_id(object))];
    if (w) {
        // reset clears the wrapper's state on every call, so after only undoes what before did in
        // this same call.
        w->vtable->reset(w);
        w->vtable->before(w, object);
    }
    // The host method the slot held before, saved when the slot row was written.
    host::routine<host::SlotVoidFn>(object_wrappers_saved)(object);
    if (w) w->vtable->after(w, object);
}

namespace {

// A dispatcher: its body, the sequence id load it displaced, and the row's resume cell; the extra
// call, where the dispatcher has one, goes on at its own host address.
Value dispatcher(hook::FrameBody body, hook::CellDispatch extra = {}) {
    // The stub is built per row, so the resume cell comes from the row's via() rather than being
    // fixed in the body.
    return stub(
        [body, extra](const Row& row) {
            hook::CellDispatch cells = extra;
            // The row's via() cell replaces whatever resume cell extra carried.
            cells.resume_cell = row.next.cell;
            return hook::cell_dispatch(body, replay::load_sequence_id(), cells);
        },
        Continues::cell);
}

void push_edi(x86::Assembler& a) { a.push(x86::edi); }

// All rows are ungated; each jump-out continues through the resume cell its body fills.
const Row kDispatchRows[] = {
    // site                kind            gate    value or stub                                                                   continues at
    {player_a,             Kind::jump_out, always, dispatcher(&dispatch_player_handlers_a, {nullptr, &player_handlers_a_extra_call, {}, player_a_flag}),
                                                                                                                                   via(&player_handlers_a_resume)},
    {player_b,             Kind::jump_out, always, dispatcher(&dispatch_player_handlers_b),                                        via(&player_handlers_b_resume)},
    {object_a,             Kind::jump_out, always, dispatcher(&dispatch_object_handlers_a, {nullptr, &object_handlers_a_extra_call, push_edi, object_a_flag}),
                                                                                                                                   via(&object_handlers_a_resume)},
    {object_b,             Kind::jump_out, always, dispatcher(&dispatch_object_handlers_b),                                        via(&object_handlers_b_resume)},
    {object_wrapper_slot,  Kind::slot,     always, slot_function(reinterpret_cast<const void*>(&dispatch_object_wrappers), &object_wrappers_saved)},
};

}  // namespace

// write_rows checks every row first and writes none of them if any is faulty.
void install_dispatchers() { write_rows("dispatchers", kDispatchRows, balance_settings); }

// The step stores the entry only when the row is written; the problems set below make write_rows
// reject the whole table before any step runs. The flag is stored as 0 or 1.
Value entry(SequenceHandlerTable& table, uint32_t index, SequenceHandlerFn handler, bool flag) {
    Value v = run([&table, index, handler, flag] { table[index] = {handler, 0, static_cast<uint8_t>(flag ? 1 : 0)}; });
    if (index >= kSequenceTableSize) v.problem = "writes an entry outside its table";
    if (handler == nullptr) v.problem = "writes an entry without a handler";
    return v;
}

// Non-null, so run_entry still counts the entry as run.
void HOST_CDECL noop_handler(void*, uint32_t) {}

}  // namespace nextvesk::balance
