// A register-saving stub with an empty body against a direct call of the same body.
#include "bench/bench_ratio.h"
#include "hook/stub.h"

namespace {

void empty_body(hook::RegFrame* frame) noexcept { benchmark::DoNotOptimize(frame); }

using Entry = void (*)();

// The stub is entered by a call from C++ and "resumes" into a ret, so it runs end to end.
struct StubUnderTest {
    std::unique_ptr<hook::Stub> ret_site = hook::assembly([](asmjit::x86::Assembler& a) { a.ret(); });
    std::unique_ptr<hook::Stub> stub = hook::jump_out(&empty_body, hook::nothing(), ret_site->entry());
};

void BM_direct_call(benchmark::State& state) {
    hook::RegFrame frame{};
    auto* volatile body = &empty_body;
    for (auto _ : state) body(&frame);
}

void BM_register_saving_stub(benchmark::State& state) {
    StubUnderTest t;
    auto entry = reinterpret_cast<Entry>(static_cast<uintptr_t>(t.stub->entry()));
    for (auto _ : state) entry();
}

BENCHMARK(BM_direct_call);
BENCHMARK(BM_register_saving_stub);

}  // namespace

BENCHMARK_RATIO_MAIN({"register_saving_stub", "BM_register_saving_stub", "BM_direct_call", 4.0})
