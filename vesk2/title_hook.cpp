#include "vesk2/title_hook.h"

#include <memory>

#include "hook/stub.h"
#include "host/vesk2_sites.h"
#include "vesk2/patch/patch_groups.h"
#include "vesk2/version.h"

namespace vesk2 {

std::string title_text;

namespace x86 = asmjit::x86;
namespace sites = host::vesk2_sites;

const char* build_title_text(const char* host_title) noexcept {
    try {
        std::string built = host_title ? host_title : "";
        built += " [VESK2 v" + format_version(own_version) + "]";
        title_text = std::move(built);
        return title_text.c_str();
    } catch (...) {
        return host_title;
    }
}

namespace {

// Entered by the jump at the title site, with the host's title pointer on top of the stack:
// take it off, build the new title, push that instead and run the displaced
// `lea edx, [esp+0x280]`. Flags come back as they were; EAX and ECX do not.
std::unique_ptr<hook::Stub> make_title_stub() {
    return hook::Stub::assemble([](x86::Assembler& a, uint32_t* cells) {
        auto cell = [&](int i) { return x86::dword_ptr(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&cells[i]))); };
        a.pop(cell(0));  // the host's title pointer
        a.pushfd();
        a.pop(cell(2));
        a.mov(cell(1), x86::esp);
        a.and_(x86::esp, -16);
        a.sub(x86::esp, 12);
        a.push(cell(0));
        a.cld();
        a.call(asmjit::imm(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&build_title_text))));
        a.mov(x86::esp, cell(1));
        a.push(cell(2));
        a.popfd();
        a.push(x86::eax);
        a.lea(x86::edx, x86::ptr(x86::esp, sites::title_edx_offset));
        a.jmp(asmjit::imm(sites::title_resume));
    });
}

hook::Stub* title_stub() {
    static std::unique_ptr<hook::Stub> stub = make_title_stub();
    return stub.get();
}

}  // namespace

void install_title_hook() {
    if (!title_group.empty()) return;
    hook::Stub* stub = title_stub();
    if (stub == nullptr) return;
    title_group.hook(sites::title_site, stub->entry(), sites::title_site_length);
}

void remove_title_hook() { title_group.restore_all(); }

}  // namespace vesk2
