#pragma once
// The host's file-reader interface: an object whose first word points at a table of five
// thiscall methods. The host calls them by slot; each removes its own stack arguments.
#include <cstdint>

#include "host/routines.h"

namespace host {

struct IFileReader {
    const void* const* vtable;
};

namespace file_reader {

enum Slot : uint32_t {
    kDestroy = 0,   // (u32 flags) -> the object; deleting destructor
    kRead = 1,      // (void* dst, u32 n) -> bool
    kLastRead = 2,  // () -> u32, bytes the last read delivered
    kSeek = 3,      // (u32 offset, u32 origin) -> u32 position
    kSize = 4,      // () -> u32
    kSlotCount = 5,
};

// Deleting-destructor flags: bit 0 frees the object, bit 2 keeps its memory whatever bit 0 says.
inline constexpr uint32_t kFreeObject = 0x1;
inline constexpr uint32_t kKeepMemory = 0x4;

// Seek origins; any other value seeks to 0.
inline constexpr uint32_t kFromStart = 0;
inline constexpr uint32_t kFromCurrent = 1;
inline constexpr uint32_t kFromEnd = 2;  // the offset counts back from the end

using DestroyFn = IFileReader*(HOST_THISCALL*)(IFileReader* self, uint32_t flags);
using ReadFn = bool(HOST_THISCALL*)(IFileReader* self, void* dst, uint32_t n);
using LastReadFn = uint32_t(HOST_THISCALL*)(IFileReader* self);
using SeekFn = uint32_t(HOST_THISCALL*)(IFileReader* self, uint32_t offset, uint32_t origin);
using SizeFn = uint32_t(HOST_THISCALL*)(IFileReader* self);

template <class Fn>
inline Fn slot(IFileReader* reader, Slot s) {
    return reinterpret_cast<Fn>(const_cast<void*>(reader->vtable[s]));
}

inline IFileReader* destroy(IFileReader* r, uint32_t flags) { return slot<DestroyFn>(r, kDestroy)(r, flags); }
inline bool read(IFileReader* r, void* dst, uint32_t n) { return slot<ReadFn>(r, kRead)(r, dst, n); }
inline uint32_t last_read(IFileReader* r) { return slot<LastReadFn>(r, kLastRead)(r); }
inline uint32_t seek(IFileReader* r, uint32_t offset, uint32_t origin) { return slot<SeekFn>(r, kSeek)(r, offset, origin); }
inline uint32_t size(IFileReader* r) { return slot<SizeFn>(r, kSize)(r); }

}  // namespace file_reader

// Where the host keeps a character's pattern file; the substitution serves only this form.
inline constexpr const char* kCharacterFolder = "data/character/";
inline constexpr const char* kPatternExtension = ".pat";

}  // namespace host
