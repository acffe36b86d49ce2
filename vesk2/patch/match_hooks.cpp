#include "vesk2/patch/match_hooks.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "hook/code_writer.h"
#include "hook/stub.h"
#include "host/match_sites.h"
#include "vesk2/netplay/rollback_mod.h"
#include "vesk2/patch/current_side.h"
#include "vesk2/patch/match_patches.h"
#include "vesk2/patch/patch_groups.h"
#include "vesk2/patch/stub_jump.h"
#include "vesk2/roster/host_registration.h"

namespace vesk2 {

namespace sites = host::match_sites;
namespace x86 = asmjit::x86;

namespace {

void match_start_body(hook::RegFrame*) noexcept {
    try {
        detect_rollback_mod();
        on_match_start(static_cast<Character>(get_p1_id()), static_cast<Character>(get_p2_id()));
    } catch (const std::exception& e) {
        std::printf("[error] match set-up: %s\n", e.what());
    } catch (...) {
        std::printf("[error] match set-up\n");
    }
}

// The side being processed goes to current_side; the host goes on after the covered bytes,
// with every register and flag as it was.
std::unique_ptr<hook::Stub> side_stub(uint32_t site) {
    return hook::assembly([site](x86::Assembler& a) {
        a.mov(x86::dword_ptr(hook::address_of(&current_side)), x86::edi);
        a.jmp(asmjit::imm(site + sites::side_site_length));
    });
}

struct MatchStubs {
    // The host routine's own epilogue is finished here: the code from the site on never runs.
    std::unique_ptr<hook::Stub> match_start = hook::jump_out_and_return(&match_start_body, [](x86::Assembler& a) {
        a.add(x86::esp, sites::match_start_frame);
        a.ret(sites::match_start_argument_bytes);
    });
    std::unique_ptr<hook::Stub> sides[3] = {side_stub(sites::side_sites[0]), side_stub(sites::side_sites[1]),
                                           side_stub(sites::side_sites[2])};
};

MatchStubs& match_stubs() {
    static MatchStubs stubs;
    return stubs;
}

}  // namespace

void install_match_start_hooks() {
    MatchStubs& stubs = match_stubs();
    queue_jump(match_start_group, sites::match_start_site, stubs.match_start, sites::match_start_site_length);
    for (size_t i = 0; i < 3; ++i)
        queue_jump(match_start_group, sites::side_sites[i], stubs.sides[i], sites::side_site_length);
    match_start_group.apply_all();
}

}  // namespace vesk2
