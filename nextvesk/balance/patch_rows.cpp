/*
 * Implements the row tables every hook set is written from: the value builders, the check of each
 * row, stub assembly and the stores into host memory. A Row pairs a host site, a Kind and a Gate
 * with a Value, whose closures or cells hold what that kind writes and, for a stub, which
 * continuations it can take. write_rows first checks every row, then assembles the stubs the
 * enabled rows need, and only if both succeed writes the enabled rows in table order. Faults
 * gather in one process-wide list read through install_faults and emptied by clear_install_faults.
 */
#include "nextvesk/balance/patch_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "hook/code_writer.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;

// Truncates to 32 bits, the width of the host's addresses.
uint32_t address_of_object(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// A Condition tests one settings member by the kind its test names; the member pointers it uses
// are chosen by test.
bool Condition::holds(const S& s) const {
    switch (test) {
        case Test::none:
            return true;
        case Test::set:
            return s.*flag;
        case Test::unset:
            return !(s.*flag);
        case Test::nonzero:
            return s.*number != 0;
        case Test::equals:
            return s.*number == constant;
        case Test::differs:
            return s.*number != constant;
        case Test::beyond:
            // beyond is strict and measured from centre, outside is inclusive and measured from
            // zero: with bound 2, a value of 2 is outside, but 2 with centre 0 is not beyond.
            return std::fabs(s.*real - centre) > bound;
        case Test::outside:
            return std::fabs(s.*real) >= bound;
        case Test::predicate:
            return predicate(s);
    }
    // Reached only with a test outside the enumerators; such a condition never holds.
    return false;
}

bool Gate::holds(const S& s) const {
    switch (join) {
        case Join::single:
            return first.holds(s);
        case Join::any:
            return first.holds(s) || second.holds(s);
        case Join::all:
            return first.holds(s) && second.holds(s);
    }
    return false;
}

// The closure reads balance_settings when the row is written, not when the Value is built; a
// negative result wraps, so -1 becomes 0xFFFFFFFF, which a u8 row truncates to 0xFF.
Value option(int32_t S::*member, int32_t (*rule)(int32_t)) {
    Value v;
    v.number = [member, rule] {
        int32_t n = balance_settings.*member;
        return static_cast<uint32_t>(rule ? rule(n) : n);
    };
    return v;
}

// A set flag gives 1, an unset one 0.
Value option(bool S::*flag) {
    Value v;
    v.number = [flag] { return balance_settings.*flag ? 1u : 0u; };
    return v;
}

Value computed(uint32_t (*rule)(const S&)) {
    Value v;
    v.number = [rule] { return rule(balance_settings); };
    return v;
}

Value constant(uint32_t value) {
    Value v;
    v.number = [value] { return value; };
    return v;
}

// The address is taken now; the closure only returns it.
Value function(const void* entry) {
    Value v;
    v.address = [e = address_of_object(entry)] { return e; };
    return v;
}

Value host_target(uint32_t address) {
    Value v;
    v.address = [address] { return address; };
    return v;
}

// A NOP run's length travels as the value's number.
Value nops(uint32_t length) { return constant(length); }

// last is the final byte to overwrite, inclusive: nop_length gives last - site + 1.
Value through(uint32_t last) {
    Value v;
    v.through = last;
    return v;
}

Value bytes(std::vector<uint8_t> fixed) {
    Value v;
    v.fixed = std::move(fixed);
    return v;
}

// The slot row saves the slot's previous pointer into saved before storing the function.
Value slot_function(const void* entry, SavedPointer* saved) {
    Value v = function(entry);
    v.saved = saved;
    return v;
}

// The step runs when the row is written, for step and entry kinds.
Value run(std::function<void()> step) {
    Value v;
    v.step = std::move(step);
    return v;
}

namespace {

// The cell is captured by reference and must outlive the row; the number is produced and narrowed
// when the step runs, e.g. 300 into a uint8_t cell becomes 44.
template <class T>
Value store_number(T& cell, Value number) {
    return run([&cell, n = std::move(number.number)] { cell = static_cast<T>(n()); });
}

}  // namespace

Value store_into(uint8_t& cell, Value number) { return store_number(cell, std::move(number)); }
Value store_into(uint16_t& cell, Value number) { return store_number(cell, std::move(number)); }
Value store_into(uint32_t& cell, Value number) { return store_number(cell, std::move(number)); }
Value store_into(int32_t& cell, Value number) { return store_number(cell, std::move(number)); }
// The float option is copied as it is, read at write time like the others.
Value store_into(float& cell, float S::*real) {
    return run([&cell, real] { cell = balance_settings.*real; });
}

// continues lists the continuations the stub can take; row_faults checks the row's next against
// it.
Value stub(StubMaker maker, Continues continues) {
    Value v;
    v.stub = std::move(maker);
    v.continues = continues;
    return v;
}

// Clamps to the range low to 127; e.g. 200 becomes 127, and with low -128 the value -300 becomes
// -128, returned as its 32-bit two's complement.
uint32_t sign_extended_imm8(int64_t value, int64_t low) { return static_cast<uint32_t>(std::clamp<int64_t>(value, low, 127)); }

// Can continue at a fixed address or through a resume cell, whichever the row's next names.
Value body_stub(hook::FrameBody body, hook::Emitter after) {
    return stub([body, after](const Row& row) { return hook::framed({}, body, after, row.next); },
                Continues::fixed | Continues::cell);
}

Value replay_first(hook::Emitter displaced, hook::FrameBody body) {
    return stub([body, displaced](const Row& row) { return hook::framed(displaced, body, {}, row.next); },
                Continues::fixed | Continues::cell);
}

// emit_continue appends the row's continuation after the caller's code, so fixed, cell and branch
// continuations are all accepted.
Value assembly(std::function<void(x86::Assembler&)> code) {
    return stub(
        [code](const Row& row) {
            return hook::assembly([&](x86::Assembler& a) {
                code(a);
                hook::emit_continue(a, row.next);
            });
        },
        Continues::fixed | Continues::cell | Continues::branch);
}

// Only a fixed continuation: the stub is nothing but a jump onward.
Value skip() {
    return stub([](const Row& row) { return hook::assembly([&](x86::Assembler& a) { hook::emit_continue(a, row.next); }); },
                Continues::fixed);
}

Value branch_stub(hook::FrameBody body, hook::Emitter if_set, hook::Emitter if_clear) {
    return stub([body, if_set, if_clear](const Row& row) { return hook::branched(body, if_set, if_clear, row.next); },
                Continues::branch);
}

Value continuation_stub(hook::Emitter displaced, hook::FrameBody body) {
    return stub([body, displaced](const Row& row) { return hook::framed(displaced, body, {}, row.next); },
                Continues::cell);
}

Value replacement_stub(hook::FrameBody body, hook::Emitter after) {
    return stub([body, after](const Row& row) { return hook::framed({}, body, after, row.next); }, Continues::fixed);
}

namespace {

// decide and the number of path emitters stay in the Value so row_faults can compare them with the
// row's one_of.
Value choice_of(hook::Decider decide, std::vector<hook::Emitter> path_code, hook::HostFlags flags) {
    Value v = stub([decide, path_code, flags](const Row& row) { return hook::choice(decide, path_code, row.next, flags); },
                   Continues::choice);
    v.decide = std::move(decide);
    v.path_code = path_code.size();
    return v;
}

}  // namespace

Value choice_keeping_flags(hook::Decider decide, std::vector<hook::Emitter> path_code) {
    return choice_of(std::move(decide), std::move(path_code), hook::HostFlags::kept);
}
Value choice_with_compare_flags(hook::Decider decide, std::vector<hook::Emitter> path_code) {
    return choice_of(std::move(decide), std::move(path_code), hook::HostFlags::from_compare);
}

// The test sets the flags and the stub jumps to path 1 when condition holds; the displaced
// instructions are given as path 0's code.
Value guard_stub(hook::Emitter test, x86::CondCode condition, hook::Emitter displaced) {
    return choice_with_compare_flags(
        [test, condition](x86::Assembler& a, const hook::Paths& paths) {
            test(a);
            a.emit(x86::Inst::jccFromCond(condition), paths.checked(1));
        },
        {displaced});
}

// Continues::returns: the stub is called rather than jumped to and returns, removing pop_bytes of
// arguments.
Value called_body(hook::FrameBody body, uint16_t pop_bytes) {
    return stub([body, pop_bytes](const Row&) { return hook::replacement(body, pop_bytes); }, Continues::returns);
}

Value pass_through(SavedPointer* saved, hook::FrameBody body) {
    // The stub is given the cell's address, so it uses whatever the slot row has saved there by
    // the time it runs.
    Value v = stub([saved, body](const Row&) { return hook::pass_through(body, &saved->value); }, Continues::returns);
    v.saved = saved;
    return v;
}

// The stub's entry is stored into entry_cell when the row is written.
Value routine_into(uint32_t& entry_cell, hook::FrameBody body) {
    Value v = called_body(body);
    v.into = &entry_cell;
    return v;
}

namespace {

std::vector<std::string>& faults() {
    // Function-local static, so faults from every table gather in one list for the process.
    static std::vector<std::string> list;
    return list;
}

// e.g. site 0x62F32C gives "0x62F32C"; 16 characters hold any 32-bit value with its prefix.
std::string site_text(const Row& row) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(row.site));
    return text;
}

Continues continuation_of(const hook::Next& next) {
    switch (next.how) {
        case hook::Next::How::fixed:
            return Continues::fixed;
        case hook::Next::How::cell:
            return Continues::cell;
        case hook::Next::How::branch:
            return Continues::branch;
        case hook::Next::How::choice:
            return Continues::choice;
        case hook::Next::How::none:
            break;
    }
    // How::none, and any value outside the switch, counts as returns.
    return Continues::returns;
}

// Plain stores: the installer's frame has made the ranges writable.
void store(uint32_t address, const void* data, size_t length) {
    std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), data, length);
}

template <class T>
void store_value(uint32_t address, T value) {
    store(address, &value, sizeof value);
}

// Writes the opcode byte, then the 32-bit displacement from hook::rel32 right after it.
void store_branch(uint8_t opcode, uint32_t site, uint32_t target) {
    store_value<uint8_t>(site, opcode);
    store_value<int32_t>(site + 1, hook::rel32(site, target));
}

#ifdef KR_TEST_SEAMS
std::function<bool(const Row&)>& stub_failure() {
    static std::function<bool(const Row&)> rule;
    return rule;
}
#endif

// Stubs live for the process: a row's stub is assembled the first time its table is written and
// reused if the installer ever reaches the row again. 0 when it cannot be made.
uint32_t stub_entry(const Row& row) {
#ifdef KR_TEST_SEAMS
    if (stub_failure() && stub_failure()(row)) return 0;
#endif
    // Keyed by the row's address, so a Row reached again reuses its stub; a failed build is not
    // cached and is tried again next time.
    static std::map<const Row*, std::unique_ptr<hook::Stub>> stubs;
    auto it = stubs.find(&row);
    if (it == stubs.end()) {
        std::unique_ptr<hook::Stub> made = row.value.stub(row);
        if (!made) return 0;
        it = stubs.emplace(&row, std::move(made)).first;
    }
    return it->second->entry();
}

std::string stub_fault(const Row& row) { return "the stub of the row at " + site_text(row) + " could not be assembled"; }

// The call, slot or routine target: a stub of the row when it has one, else a function.
uint32_t target_of(const Row& row) { return row.value.stub ? stub_entry(row) : row.value.address(); }

// e.g. site 0x100 through 0x104 gives 5 bytes; without through, the number closure gives the
// length.
uint32_t nop_length(const Row& row) { return row.value.through ? row.value.through - row.site + 1 : row.value.number(); }

// False when the row's stub cannot be made; nothing is stored then, since a jump to nowhere would
// crash.
bool write_row(const Row& row) {
    // Kinds without a stub store unconditionally and always report success.
    const Value& v = row.value;
    switch (row.kind) {
        case Kind::jump_out: {
            uint32_t entry = stub_entry(row);
            if (!entry) return false;
            store_branch(hook::kJmpRel32, row.site, entry);
            break;
        }
        case Kind::call: {
            uint32_t target = target_of(row);
            if (!target) return false;
            store_branch(hook::kCallRel32, row.site, target);
            break;
        }
        case Kind::host_jump:
            store_branch(hook::kJmpRel32, row.site, v.address());
            break;
        case Kind::nop: {
            std::vector<uint8_t> run(nop_length(row), hook::kNop);
            store(row.site, run.data(), run.size());
            break;
        }
        case Kind::slot: {
            uint32_t target = target_of(row);
            if (!target) return false;
            uint32_t previous;
            // Read before the overwrite so the saved cell holds the host's previous pointer, not
            // the new target.
            std::memcpy(&previous, reinterpret_cast<const void*>(static_cast<uintptr_t>(row.site)), 4);
            *v.saved = previous;
            store_value<uint32_t>(row.site, target);
            break;
        }
        case Kind::op:
            store_value<uint32_t>(row.site, v.address());
            break;
        case Kind::u8:
            store_value<uint8_t>(row.site, static_cast<uint8_t>(v.number()));
            break;
        case Kind::u16:
            store_value<uint16_t>(row.site, static_cast<uint16_t>(v.number()));
            break;
        case Kind::u32:
            store_value<uint32_t>(row.site, v.number());
            break;
        case Kind::bytes:
            store(row.site, v.fixed.data(), v.fixed.size());
            break;
        case Kind::routine: {
            uint32_t entry = stub_entry(row);
            if (!entry) return false;
            *v.into = entry;
            break;
        }
        // entry rows carry a step built by entry(), so both kinds just run it.
        case Kind::entry:
        case Kind::step:
            v.step();
            break;
    }
    return true;
}

}  // namespace

std::vector<std::string> row_faults(const Row& row) {
    std::vector<std::string> out;
    const Value& v = row.value;
    auto fault = [&](const char* what) { out.push_back("the row at " + site_text(row) + " " + what); };
    // The three kinds whose target may be a stub that is called and returns.
    bool takes_stub = row.kind == Kind::call || row.kind == Kind::slot || row.kind == Kind::routine;
    if (v.problem) fault(v.problem);
    switch (row.kind) {
        case Kind::jump_out: {
            if (!v.stub) {
                fault("jumps out to no stub");
                break;
            }
            // next is what the row's continue column asks for; it must be a continuation the
            // stub's shape lists in continues.
            Continues next = continuation_of(row.next);
            if (v.continues == Continues::returns) {
                if (next != Continues::returns) fault("gives a continue address its stub never takes");
            } else if (next == Continues::returns) {
                fault("has no continue address");
            } else if (!allows(v.continues, next)) {
                fault("continues in a way its stub's shape cannot (a branch needs branch_on, a continuation via a "
                      "resume cell, a choice one_of)");
            } else if (next == Continues::choice && v.decide) {
                // Only a choice with a decider is checked path by path: a jump to an unlisted
                // path, or more path code than listed paths, is a fault.
                if (hook::takes_unlisted_path(v.decide, row.next)) fault("takes a path its one_of does not list");
                if (v.path_code > hook::path_count(row.next)) fault("has code for a path its one_of does not list");
            }
            break;
        }
        case Kind::call:
        case Kind::slot:
        case Kind::routine:
            if (!v.stub && !v.address) fault("has no target");
            if (v.stub && v.continues != Continues::returns) fault("has a stub that continues in the host instead of returning");
            if (row.kind == Kind::slot && !v.saved) fault("has no cell for the slot's previous entry");
            if (row.kind == Kind::routine && (!v.into || !v.stub)) fault("has no stub or no cell for its entry");
            break;
        case Kind::host_jump:
        case Kind::op:
            if (!v.address) fault("has no target address");
            break;
        case Kind::nop:
            // A through end before the site, or a missing or zero length, is an empty run.
            if (v.through ? v.through < row.site : (!v.number || v.number() == 0)) fault("has an empty NOP run");
            break;
        case Kind::u8:
        case Kind::u16:
        case Kind::u32:
            if (!v.number) fault("has no value");
            break;
        case Kind::bytes:
            if (v.fixed.empty()) fault("has no bytes");
            break;
        case Kind::entry:
        case Kind::step:
            if (!v.step) fault("has nothing to do");
            break;
    }
    // Other kinds never use a stub, so one there is reported rather than ignored.
    if (!takes_stub && row.kind != Kind::jump_out && v.stub) fault("has a stub its kind never writes");
    return out;
}

const std::vector<std::string>& install_faults() { return faults(); }

void clear_install_faults() { faults().clear(); }

#ifdef KR_TEST_SEAMS
void set_stub_failure(std::function<bool(const Row&)> fails) { stub_failure() = std::move(fails); }
#endif

void write_rows(const char* set, const Row* rows, size_t count, const S& settings) {
    auto report = [set](const std::string& fault) { faults().push_back(std::string(set) + ": " + fault); };
    // Every row is checked, gate or not, so a fault shows with any options; then every stub the
    // written rows need is made. Either kind of failure leaves the whole table unwritten.
    std::vector<std::string> found;
    // All rows are checked regardless of their gates, so a faulty table is caught with any
    // options.
    for (size_t i = 0; i < count; ++i)
        for (std::string& f : row_faults(rows[i])) found.push_back(std::move(f));
    // Stubs are made only when no row is faulty, and only for rows whose gate holds now.
    if (found.empty())
        for (size_t i = 0; i < count; ++i)
            if (rows[i].value.stub && rows[i].gate.holds(settings) && !stub_entry(rows[i])) found.push_back(stub_fault(rows[i]));
    if (!found.empty()) {
        for (const std::string& f : found) report(f);
        report("none of its rows was written");
        return;
    }
    // Stubs made in the pass above come from the cache here; a failure is reported but rows
    // already written stay written.
    for (size_t i = 0; i < count; ++i)
        if (rows[i].gate.holds(settings) && !write_row(rows[i])) report(stub_fault(rows[i]));
}

}  // namespace nextvesk::balance
