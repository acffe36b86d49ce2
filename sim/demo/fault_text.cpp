#include "sim/demo/fault_text.h"

#include <dlfcn.h>
#include <signal.h>

#include <cstdio>
#include <cstring>

#include "host/image.h"

namespace demo {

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
    char buf[96];
    std::snprintf(buf, sizeof buf, " at 0x%08X ", eip);
    std::string out = std::string(strsignal(signal)) + buf + where_is(eip);
    if (signal == SIGSEGV || signal == SIGBUS) {
        std::snprintf(buf, sizeof buf, ", touching 0x%08X", fault_address);
        out += buf;
    }
    return out;
}

}  // namespace demo
