// The stub forms of the balance hooks against a minimal hand-written register-saving stub of the
// same effect (pushfd; pushad; call; popad; popfd; displaced instruction; continue), and a
// dispatcher pass over an empty entry against the plain register-saving form.
#include "bench/bench_ratio.h"
#include "hook/code_writer.h"
#include "hook/framed_stub.h"
#include "hook/stub.h"
#include "host/balance_sites.h"
#include "host/object_fields.h"
#include "host/player_fields.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "sim/host/host_content.h"
#include "sim/host/host_image.h"

namespace {

namespace x86 = asmjit::x86;

void empty_body(hook::RegFrame* frame) noexcept { benchmark::DoNotOptimize(frame); }
bool stay(hook::RegFrame* frame) noexcept {
    benchmark::DoNotOptimize(frame);
    return false;
}

uint32_t decision = 1;
uint32_t resume_cell = 0;

void displaced(x86::Assembler& a) { a.cmp(x86::dword_ptr(x86::esi, host::offsets::field_758), 0); }

using Entry = void (*)();
Entry entry_of(const hook::Stub& s) { return reinterpret_cast<Entry>(static_cast<uintptr_t>(s.entry())); }

// Stubs are entered by a call from C++ and "continue" into a ret, so each runs end to end; esi
// points at a readable object for the replayed compare.
struct Harness {
    std::unique_ptr<hook::Stub> ret = hook::assembly([](x86::Assembler& a) { a.ret(); });
    alignas(16) uint8_t object[0x800] = {};
    std::unique_ptr<hook::Stub> caller;  // loads esi, calls the stub under test, restores esi

    void call_through(const hook::Stub& stub) {
        caller = hook::assembly([&](x86::Assembler& a) {
            a.push(x86::esi);
            a.mov(x86::esi, hook::address_of(object));
            a.call(asmjit::imm(stub.entry()));
            a.pop(x86::esi);
            a.ret();
        });
    }
};

// The reference: no alignment, no cld, the frame pointer pushed as the argument.
std::unique_ptr<hook::Stub> hand_written(uint32_t resume) {
    return hook::assembly([resume](x86::Assembler& a) {
        a.pushfd();
        a.pushad();
        a.push(x86::esp);
        a.call(asmjit::imm(hook::address_of(&empty_body)));
        a.add(x86::esp, 4);
        a.popad();
        a.popfd();
        displaced(a);
        a.jmp(asmjit::imm(resume));
    });
}

void run_stub(benchmark::State& state, const std::function<std::unique_ptr<hook::Stub>(uint32_t resume)>& make) {
    Harness h;
    resume_cell = h.ret->entry();
    auto stub = make(h.ret->entry());
    h.call_through(*stub);
    Entry e = entry_of(*h.caller);
    for (auto _ : state) e();
}

void BM_hand_written_reference(benchmark::State& state) { run_stub(state, hand_written); }
void BM_body_stub(benchmark::State& state) {
    run_stub(state, [](uint32_t r) { return hook::framed({}, &empty_body, displaced, hook::at(r)); });
}
void BM_replay_first_stub(benchmark::State& state) {
    run_stub(state, [](uint32_t r) { return hook::framed(displaced, &empty_body, {}, hook::at(r)); });
}
void BM_continuation_stub(benchmark::State& state) {
    run_stub(state, [](uint32_t) { return hook::framed({}, &empty_body, displaced, hook::via(&resume_cell)); });
}
void BM_branch_stub(benchmark::State& state) {
    run_stub(state, [](uint32_t r) { return hook::framed({}, &empty_body, displaced, hook::branch_on(&decision, r, r)); });
}
void BM_early_return_stub(benchmark::State& state) {
    run_stub(state, [](uint32_t r) { return hook::early_return(&stay, displaced, r, [](x86::Assembler& a) { a.ret(); }); });
}
void BM_cell_dispatch_stub(benchmark::State& state) {
    run_stub(state, [](uint32_t) { return hook::cell_dispatch(&empty_body, displaced, {&resume_cell}); });
}

// A pass of the player_handlers_b dispatcher over an empty entry, continuing into a ret placed at
// the host's default resume address, against the plain register-saving form.
void BM_dispatcher_empty_entry(benchmark::State& state) {
    sim::host();
    sim::place_code(host::dispatch_sites::player_b + host::dispatch_sites::displaced_length,
                    [](x86::Assembler& a) { a.ret(); });
    Harness h;
    auto stub = hook::cell_dispatch(&nextvesk::balance::dispatch_player_handlers_b,
                                    [](x86::Assembler& a) { a.movsx(x86::eax, x86::word_ptr(x86::esi, host::offsets::sequence_id)); },
                                    {&nextvesk::balance::player_handlers_b_resume.value});
    h.call_through(*stub);
    Entry e = entry_of(*h.caller);
    for (auto _ : state) e();
    sim::reset_host();
}

BENCHMARK(BM_hand_written_reference);
BENCHMARK(BM_body_stub);
BENCHMARK(BM_replay_first_stub);
BENCHMARK(BM_continuation_stub);
BENCHMARK(BM_branch_stub);
BENCHMARK(BM_early_return_stub);
BENCHMARK(BM_cell_dispatch_stub);
BENCHMARK(BM_dispatcher_empty_entry);

}  // namespace

BENCHMARK_RATIO_MAIN({"body_stub", "BM_body_stub", "BM_hand_written_reference", 1.25},
                     {"replay_first_stub", "BM_replay_first_stub", "BM_hand_written_reference", 1.25},
                     {"continuation_stub", "BM_continuation_stub", "BM_hand_written_reference", 1.25},
                     {"branch_stub", "BM_branch_stub", "BM_hand_written_reference", 1.25},
                     {"early_return_stub", "BM_early_return_stub", "BM_hand_written_reference", 1.25},
                     {"cell_dispatch_stub", "BM_cell_dispatch_stub", "BM_hand_written_reference", 1.25},
                     {"dispatcher_empty_entry", "BM_dispatcher_empty_entry", "BM_cell_dispatch_stub", 2.0})
