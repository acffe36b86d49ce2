#include "nextvesk/balance/patch_rows.h"

#include <cmath>
#include <cstring>
#include <map>

#include "hook/code_writer.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;

uint32_t address_of_object(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

bool Gate::holds(const S& s) const {
    switch (test) {
        case Test::always:
            return true;
        case Test::flag:
            return s.*flag;
        case Test::either:
            return s.*flag || s.*other_flag;
        case Test::nonzero:
            return s.*number != 0;
        case Test::abs_above:
            return std::fabs(s.*real) > bound;
        case Test::both_outside:
            return std::fabs(s.*real) >= bound && std::fabs(s.*other_real) >= bound;
        case Test::predicate:
            return predicate(s);
    }
    return false;
}

Value option(int32_t S::*member, int32_t (*rule)(int32_t)) {
    Value v;
    v.number = [member, rule] {
        int32_t n = balance_settings.*member;
        return static_cast<uint32_t>(rule ? rule(n) : n);
    };
    return v;
}

Value constant(uint32_t value) {
    Value v;
    v.number = [value] { return value; };
    return v;
}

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

Value nops(uint32_t length) { return constant(length); }

Value bytes(std::vector<uint8_t> fixed) {
    Value v;
    v.fixed = std::move(fixed);
    return v;
}

Value slot_function(const void* entry, uint32_t* saved) {
    Value v = function(entry);
    v.saved = saved;
    return v;
}

Value run(std::function<void()> step) {
    Value v;
    v.step = std::move(step);
    return v;
}

Value stub(StubMaker maker) {
    Value v;
    v.stub = std::move(maker);
    return v;
}

Value body_stub(hook::FrameBody body, hook::Emitter displaced) {
    return stub([body, displaced](const Row& row) { return hook::framed({}, body, displaced, row.next); });
}

Value replay_first(hook::Emitter displaced, hook::FrameBody body) {
    return stub([body, displaced](const Row& row) { return hook::framed(displaced, body, {}, row.next); });
}

Value assembly(std::function<void(x86::Assembler&)> code) {
    return stub([code](const Row& row) {
        return hook::assembly([&](x86::Assembler& a) {
            code(a);
            hook::emit_continue(a, row.next);
        });
    });
}

Value skip() {
    return stub([](const Row& row) { return hook::assembly([&](x86::Assembler& a) { hook::emit_continue(a, row.next); }); });
}

Value branch_stub(hook::FrameBody body) { return body_stub(body); }

Value continuation_stub(hook::Emitter displaced, hook::FrameBody body) { return replay_first(std::move(displaced), body); }

Value replacement_stub(hook::FrameBody body) { return body_stub(body); }

Value guard_stub(hook::Emitter test, x86::CondCode condition, uint32_t far, hook::Emitter displaced) {
    return assembly([test, condition, far, displaced](x86::Assembler& a) {
        asmjit::Label near = a.newLabel();
        test(a);
        a.emit(x86::Inst::jccFromCond(x86::negateCond(condition)), near);
        a.jmp(asmjit::imm(far));
        a.bind(near);
        displaced(a);
    });
}

namespace {

// Plain stores: the installer's frame has made the ranges writable.
void store(uint32_t address, const void* data, size_t length) {
    std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), data, length);
}

template <class T>
void store_value(uint32_t address, T value) {
    store(address, &value, sizeof value);
}

void store_branch(uint8_t opcode, uint32_t site, uint32_t target) {
    store_value<uint8_t>(site, opcode);
    store_value<int32_t>(site + 1, hook::rel32(site, target));
}

// Stubs live for the process: a row's stub is assembled the first time the row is written and
// reused if the installer ever reaches the row again.
uint32_t stub_entry(const Row& row) {
    static std::map<const Row*, std::unique_ptr<hook::Stub>> stubs;
    auto it = stubs.find(&row);
    if (it == stubs.end()) {
        std::unique_ptr<hook::Stub> made = row.value.stub ? row.value.stub(row) : nullptr;
        if (!made) return 0;
        it = stubs.emplace(&row, std::move(made)).first;
    }
    return it->second->entry();
}

void write_row(const Row& row) {
    const Value& v = row.value;
    switch (row.kind) {
        case Kind::jump_out: {
            // A stub that cannot be assembled leaves the host's bytes: a jump to nowhere would crash.
            uint32_t entry = stub_entry(row);
            if (entry) store_branch(hook::kJmpRel32, row.site, entry);
            break;
        }
        case Kind::call:
            store_branch(hook::kCallRel32, row.site, v.address());
            break;
        case Kind::host_jump:
            store_branch(hook::kJmpRel32, row.site, v.address());
            break;
        case Kind::nop: {
            std::vector<uint8_t> run(v.number(), hook::kNop);
            store(row.site, run.data(), run.size());
            break;
        }
        case Kind::slot: {
            uint32_t previous;
            std::memcpy(&previous, reinterpret_cast<const void*>(static_cast<uintptr_t>(row.site)), 4);
            *v.saved = previous;
            store_value<uint32_t>(row.site, v.address());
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
        case Kind::step:
            v.step();
            break;
    }
}

}  // namespace

void write_rows(const Row* rows, size_t count, const S& settings) {
    for (size_t i = 0; i < count; ++i)
        if (rows[i].gate.holds(settings)) write_row(rows[i]);
}

}  // namespace nextvesk::balance
