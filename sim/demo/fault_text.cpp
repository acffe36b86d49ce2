#include "sim/demo/fault_text.h"

#include <dlfcn.h>
#include <signal.h>

#include <cstdio>
#include <cstring>

#include "host/image.h"
#include "platform/linux/test_control.h"
#include "platform/win.h"

namespace demo {

namespace {

// The export of a mod's Linux build that tells whether an address lies in patch code it built.
using PatchCodeProbe = const char* (*)(uint32_t address);

// "in vesk2's patch code of function f (file:line, entered at host 0x...)", or "" when no
// loaded mod built code there.
std::string in_mod_patch_code(uint32_t address) {
    for (const std::wstring& path : kr::winsim::loaded_modules()) {
        HMODULE module = GetModuleHandleW(path.c_str());
        auto probe = module ? reinterpret_cast<PatchCodeProbe>(GetProcAddress(module, "PatchCodeAtForSimulator")) : nullptr;
        if (const char* block = probe ? probe(address) : nullptr) return std::string("in ") + block;
    }
    return {};
}

std::string fault_text(int signal, uint32_t eip, uint32_t fault_address, const std::string& where) {
    char buf[96];
    std::snprintf(buf, sizeof buf, " at 0x%08X ", eip);
    std::string out = std::string(strsignal(signal)) + buf + where;
    if (signal == SIGSEGV || signal == SIGBUS) {
        std::snprintf(buf, sizeof buf, ", touching 0x%08X", fault_address);
        out += buf;
    }
    return out;
}

}  // namespace

std::string where_is(uint32_t address) {
    if (host::kCode.contains(address)) return "in host code";
    if (host::kReadOnlyData.contains(address) || host::kData.contains(address)) return "in host data";
    Dl_info info{};
    if (::dladdr(host::at(address), &info) == 0 || info.dli_fname == nullptr)
        return "outside every library (stub or generated code)";
    const char* file = std::strrchr(info.dli_fname, '/');
    std::string out = std::string("in ") + (file ? file + 1 : info.dli_fname);
    if (info.dli_sname != nullptr) {
        char offset[24];
        std::snprintf(offset, sizeof offset, "+0x%X", address - static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.dli_saddr)));
        out += std::string(" (") + info.dli_sname + offset + ")";
    }
    return out;
}

std::string describe_fault(int signal, uint32_t eip, uint32_t fault_address) {
    return fault_text(signal, eip, fault_address, where_is(eip));
}

std::string describe_stopped_run(const std::string& what, int signal, uint32_t eip, uint32_t fault_address,
                                 unsigned timeout_seconds) {
    std::string where = in_mod_patch_code(eip);
    if (where.empty()) where = where_is(eip);
    if (signal == SIGALRM) {
        char at[32];
        std::snprintf(at, sizeof at, "; it was at 0x%08X ", eip);
        return (what.empty() ? std::string("host code") : what) + " did not end within " + std::to_string(timeout_seconds) +
               " s" + at + where;
    }
    return (what.empty() ? std::string() : what + ": ") + fault_text(signal, eip, fault_address, where);
}

}  // namespace demo
