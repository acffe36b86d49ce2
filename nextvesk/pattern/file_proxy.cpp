#include "nextvesk/pattern/file_proxy.h"

#include <cstdlib>
#include <cstring>

namespace nextvesk {

namespace {

namespace fr = host::file_reader;

HOST_ENTRY FileProxy* HOST_THISCALL proxy_destroy(FileProxy* self, uint32_t flags) noexcept {
    if (self->owns_data) std::free(const_cast<uint8_t*>(self->data));
    self->data = nullptr;
    self->owns_data = false;
    if ((flags & fr::kFreeObject) && !(flags & fr::kKeepMemory)) host::game_operator_delete(self);
    return self;
}

// Always true, at the end of the data too: the host's own reader answers so and the host may
// rely on it; it learns how much came from last_read.
HOST_ENTRY bool HOST_THISCALL proxy_read(FileProxy* self, void* dst, uint32_t n) noexcept {
    if (self->pos >= self->size) {
        self->pos = self->size;
        self->last_read = 0;
        return true;
    }
    const uint32_t left = self->size - self->pos;
    const uint32_t k = n < left ? n : left;
    std::memcpy(dst, self->data + self->pos, k);
    self->pos += k;
    self->last_read = k;
    return true;
}

HOST_ENTRY uint32_t HOST_THISCALL proxy_last_read(FileProxy* self) noexcept { return self->last_read; }

// Unsigned 32-bit arithmetic; a position at or past the end lands on 0, so seek(0, end) answers
// 0 and rewinds: the host's own reader does so and the host reads files by that rule.
HOST_ENTRY uint32_t HOST_THISCALL proxy_seek(FileProxy* self, uint32_t offset, uint32_t origin) noexcept {
    uint32_t p = 0;
    switch (origin) {
    case fr::kFromStart: p = offset; break;
    case fr::kFromCurrent: p = self->pos + offset; break;
    case fr::kFromEnd: p = self->size - offset; break;
    default: p = 0; break;
    }
    self->pos = p < self->size ? p : 0;
    return self->pos;
}

HOST_ENTRY uint32_t HOST_THISCALL proxy_size(FileProxy* self) noexcept { return self->size; }

}  // namespace

const void* const kFileProxyVtable[fr::kSlotCount] = {
    reinterpret_cast<const void*>(&proxy_destroy),   reinterpret_cast<const void*>(&proxy_read),
    reinterpret_cast<const void*>(&proxy_last_read), reinterpret_cast<const void*>(&proxy_seek),
    reinterpret_cast<const void*>(&proxy_size),
};

FileProxy* new_file_proxy(const uint8_t* data, uint32_t size) {
    auto* proxy = static_cast<FileProxy*>(host::game_operator_new(sizeof(FileProxy)));
    if (proxy == nullptr) return nullptr;
    proxy->vtable = kFileProxyVtable;
    proxy->size = size;
    proxy->pos = 0;
    proxy->last_read = 0;
    proxy->data = data;
    proxy->owns_data = false;
    return proxy;
}

}  // namespace nextvesk
