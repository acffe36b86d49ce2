/*
 * Keeps a table of the executable segments of every library mapped in the process, so that a
 * signal handler can say where a code address lies without calling the dynamic loader.
 * refresh_code_regions walks the loaded objects into the spare one of two tables and then
 * publishes it. describe_code_address checks the host image's ranges first and only then the
 * published table.
 */
#include "sim/programs/code_regions.h"

#include <errno.h>
#include <link.h>

#include <atomic>
#include <cstring>

#include "host/image.h"

namespace sim {

namespace {

struct Region {
    uint32_t start = 0;
    uint32_t end = 0;
    char name[64] = {};
};

// Two tables: a refresh fills the one not in use and then switches, so a signal that interrupts it
// reads a whole table.
struct Table {
    Region regions[256];
    size_t count = 0;
};
Table tables[2];
std::atomic<int> in_use{0};

// Copies at most size-1 characters and always ends with a NUL; a size of 0 writes nothing.
void copy_text(char* out, size_t size, const char* text) {
    if (size == 0) return;
    size_t n = 0;
    for (; text[n] != 0 && n + 1 < size; ++n) out[n] = text[n];
    out[n] = 0;
}

// Appends after the current text; if no NUL is found within size, nothing is added.
void append_text(char* out, size_t size, const char* text) {
    size_t used = 0;
    while (used < size && out[used] != 0) ++used;
    if (used < size) copy_text(out + used, size - used, text);
}

int note_library(dl_phdr_info* info, size_t, void* data) {
    Table& t = *static_cast<Table*>(data);
    // The main program reports an empty name, so its invocation name is used in its place.
    const char* path = info->dlpi_name != nullptr && info->dlpi_name[0] != 0 ? info->dlpi_name : program_invocation_name;
    const char* slash = std::strrchr(path, '/');
    // Beyond 256 regions any further segments are dropped, so an address in them reads as outside
    // every library.
    for (int i = 0; i < info->dlpi_phnum && t.count < sizeof t.regions / sizeof t.regions[0]; ++i) {
        const auto& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
        Region& r = t.regions[t.count++];
        r.start = static_cast<uint32_t>(info->dlpi_addr + segment.p_vaddr);
        r.end = r.start + static_cast<uint32_t>(segment.p_memsz);
        copy_text(r.name, sizeof r.name, slash != nullptr ? slash + 1 : path);
    }
    return 0;
}

}  // namespace

void refresh_code_regions() {
    // Fills the table that readers are not using; the release store below switches to it only once
    // it is whole.
    const int next = 1 - in_use.load(std::memory_order_acquire);
    Table& t = tables[next];
    t.count = 0;
    ::dl_iterate_phdr(note_library, &t);
    in_use.store(next, std::memory_order_release);
}

void describe_code_address(uint32_t address, char* out, size_t size) {
    if (host::kCode.contains(address)) return copy_text(out, size, "in host code");
    if (host::kReadOnlyData.contains(address) || host::kData.contains(address)) return copy_text(out, size, "in host data");
    const Table& t = tables[in_use.load(std::memory_order_acquire)];
    for (size_t i = 0; i < t.count; ++i) {
        if (address < t.regions[i].start || address >= t.regions[i].end) continue;
        copy_text(out, size, "in ");
        return append_text(out, size, t.regions[i].name);
    }
    copy_text(out, size, "outside every library (stub or generated code)");
}

}  // namespace sim
