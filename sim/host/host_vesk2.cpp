#include "sim/host/host_vesk2.h"

#include <cstring>

#include "host/vesk2_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_runner.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace sites = host::vesk2_sites;

void place_vesk2_sites() {
    // Window title: push eax (the title text) | lea edx, [esp+0x280] | push edx, then the call
    // that sets the title.
    place_code(sites::title_push, [](x86::Assembler& a) {
        a.push(x86::eax);
        a.lea(x86::edx, x86::ptr(x86::esp, sites::title_edx_offset));
        a.push(x86::edx);
    });
    // Deck choice: jne rel32 over the host's own deck choice (to 0x42FE7F).
    place_bytes(sites::deck_choice_jump, {0x0F, 0x85, 0x36, 0x04, 0x00, 0x00});
    // Deck-loading loop bound: mov dword [esp+0x24], 20.
    place_bytes(sites::deck_loop_count_instruction, {0xC7, 0x44, 0x24, 0x24, 0x14, 0x00, 0x00, 0x00});
    // Select order: mov dword [esp+0x1C], offset host select order.
    place_code(sites::select_order_instruction, [](x86::Assembler& a) {
        a.mov(x86::dword_ptr(x86::esp, 0x1C), sites::host_select_order);
    });
    // Replay header read: call dword [ReadFile import slot].
    place_code(sites::replay_read_call, [](x86::Assembler& a) {
        a.call(x86::dword_ptr(sites::read_file_import_slot));
    });
}

std::string run_title_site(const std::string& title) {
    static char text[512];
    std::strncpy(text, title.c_str(), sizeof text - 1);
    SiteRun run;
    run.entry = sites::title_push;
    run.resume = sites::title_resume;
    run.regs.eax = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text));
    SiteResult r = run_site(run);
    if (!r.reached) return {};
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(r.stack_word(0)));
}

}  // namespace sim
