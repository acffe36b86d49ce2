#pragma once
// FileProxy: a host file reader over bytes in memory, handed to the host in place of the reader
// its own file-open routine would give. Its method table is laid out by hand in the host's slot
// order with the host's convention (thiscall, callee removes the arguments), because the host
// calls it by slot and frees the object with its own allocator.
#include <cstddef>
#include <cstdint>

#include "host/file_reader.h"

namespace nextvesk {

struct FileProxy {
    const void* const* vtable;
    uint32_t size;
    uint32_t pos;
    uint32_t last_read;
    const uint8_t* data;
    bool owns_data;  // proxies of the pattern cache never own their bytes
};

// The host reads the object through these offsets only via the slots, but the layout is part of
// the interface the host allocator sizes.
static_assert(offsetof(FileProxy, vtable) == 0);
static_assert(offsetof(FileProxy, size) == 4 && offsetof(FileProxy, data) == 16 && offsetof(FileProxy, owns_data) == 20);

// The table every proxy points at, slot by slot.
extern const void* const kFileProxyVtable[host::file_reader::kSlotCount];

// A proxy over [data, data + size) that does not own the bytes, allocated with the host's
// allocator so that the host can free it. Null when the allocator fails.
FileProxy* new_file_proxy(const uint8_t* data, uint32_t size);

inline host::IFileReader* as_reader(FileProxy* proxy) { return reinterpret_cast<host::IFileReader*>(proxy); }

}  // namespace nextvesk
