#include "vesk2/title_hook.h"

#include <memory>

#include "hook/code_writer.h"
#include "hook/stub.h"
#include "host/image.h"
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

uint32_t swap_title(uint32_t host_title) noexcept {
    return hook::address_of(build_title_text(host::at<const char>(host_title)));
}

// Entered by the jump at the title site, with the host's title pointer on top of the stack: the
// built title goes there instead, then the displaced `lea edx, [esp+0x280]` runs.
hook::Stub* title_stub() {
    static std::unique_ptr<hook::Stub> stub = hook::replace_stack_top(
        &swap_title, [](x86::Assembler& a) { a.lea(x86::edx, x86::ptr(x86::esp, sites::title_edx_offset)); },
        sites::title_resume);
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
