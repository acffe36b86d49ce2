#include "nextvesk/script/lua_memory_api.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "hook/code_writer.h"
#include "nextvesk/script/lua_arguments.h"
#include "platform/win.h"

namespace nextvesk {

namespace {

constexpr DWORD kReadableProtections = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                                       PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// Whether every byte from address on lies in committed memory that may be read.
bool readable(uintptr_t address, uint32_t width) {
    const uint64_t end = static_cast<uint64_t>(address) + width;
    if (end > 0x100000000ull) return false;
    uint64_t at = address;
    while (at < end) {
        MEMORY_BASIC_INFORMATION info;
        if (VirtualQuery(reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(at)), &info, sizeof info) == 0 ||
            info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0 ||
            (info.Protect & kReadableProtections) == 0 || info.RegionSize == 0)
            return false;
        at = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(info.BaseAddress)) + info.RegionSize;
    }
    return true;
}

// Every error of these functions names the script line that called them ("init.lua:12: ..."), so
// the author's box says where the faulty call is.
[[noreturn]] void raise_at_caller(lua_State* L, const char* text) {
    luaL_error(L, "%s", text);
    __builtin_unreachable();
}

// A reader given memory it cannot read raises a script error instead of ending the game with an
// access fault.
template <class T>
T read_at(lua_State* L, uintptr_t address) {
    if (!readable(address, sizeof(T))) {
        char text[96];
        std::snprintf(text, sizeof text, "cannot read %u %s at address 0x%X", static_cast<unsigned>(sizeof(T)),
                      sizeof(T) == 1 ? "byte" : "bytes", static_cast<uint32_t>(address));
        raise_at_caller(L, text);
    }
    T value;
    std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof value);
    return value;
}

// The region test covers every byte a write touches.
void check_region(lua_State* L, uintptr_t address, uint32_t width) {
    if (inside_write_region(static_cast<int32_t>(static_cast<uint32_t>(address)), width)) return;
    char text[96];
    std::snprintf(text, sizeof text, "address 0x%X does not belong to a valid region", static_cast<uint32_t>(address));
    raise_at_caller(L, text);
}

// The write lifts the protection of its own pages for its length, so a writer works the same
// during start-up and in a generator that runs after the host ranges were protected again.
template <class T>
void write_at(lua_State* L, uintptr_t address, T value) {
    check_region(L, address, sizeof(T));
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof value);
    if (!hook::write_bytes(static_cast<uint32_t>(address), bytes, sizeof bytes)) {
        char text[96];
        std::snprintf(text, sizeof text, "cannot write %u bytes at address 0x%X", static_cast<unsigned>(sizeof(T)),
                      static_cast<uint32_t>(address));
        raise_at_caller(L, text);
    }
}

// A heap cell that receives a value and is never freed: host code reads it through the pointer
// that the writer stores.
template <class T>
uintptr_t new_cell(lua_State* L, T value) {
    void* cell = std::malloc(sizeof(T));
    if (cell == nullptr) raise_at_caller(L, "not enough memory for a value cell");
    std::memcpy(cell, &value, sizeof value);
    return reinterpret_cast<uintptr_t>(cell);
}

void push_address(lua_State* L, uintptr_t address) {
    lua_pushinteger(L, static_cast<lua_Integer>(static_cast<int32_t>(static_cast<uint32_t>(address))));
}

int read_int8(lua_State* L) {
    lua_pushinteger(L, read_at<int8_t>(L, check_address(L, 1)));
    return 1;
}
int read_int16(lua_State* L) {
    lua_pushinteger(L, read_at<int16_t>(L, check_address(L, 1)));
    return 1;
}
int read_int32(lua_State* L) {
    lua_pushinteger(L, read_at<int32_t>(L, check_address(L, 1)));
    return 1;
}

int write_int8(lua_State* L) {
    uintptr_t address = check_address(L, 1);
    write_at<uint8_t>(L, address, static_cast<uint8_t>(static_cast<uint32_t>(check_i32(L, 2))));
    return 0;
}
int write_int16(lua_State* L) {
    uintptr_t address = check_address(L, 1);
    write_at<uint16_t>(L, address, static_cast<uint16_t>(static_cast<uint32_t>(check_i32(L, 2))));
    return 0;
}
int write_int32(lua_State* L) {
    uintptr_t address = check_address(L, 1);
    write_at<int32_t>(L, address, check_i32(L, 2));
    return 0;
}
int write_int64(lua_State* L) {
    uintptr_t address = check_address(L, 1);
    write_at<int64_t>(L, address, static_cast<int64_t>(check_i32(L, 2)));
    return 0;
}

int read_float(lua_State* L) {
    uintptr_t cell = read_at<uint32_t>(L, check_address(L, 1));
    lua_pushnumber(L, static_cast<lua_Number>(read_at<float>(L, cell)));
    return 1;
}
int read_double(lua_State* L) {
    uintptr_t cell = read_at<uint32_t>(L, check_address(L, 1));
    lua_pushnumber(L, static_cast<lua_Number>(read_at<double>(L, cell)));
    return 1;
}

int write_float(lua_State* L) {
    uintptr_t address = check_address(L, 1);
    float value = to_f32(luaL_checknumber(L, 2));
    // Test the region before the cell exists, so a refused write leaves nothing behind.
    check_region(L, address, 4);
    write_at<uint32_t>(L, address, static_cast<uint32_t>(new_cell(L, value)));
    return 0;
}
int write_double(lua_State* L) {
    uintptr_t address = check_address(L, 1);
    double value = luaL_checknumber(L, 2);
    check_region(L, address, 4);
    write_at<uint32_t>(L, address, static_cast<uint32_t>(new_cell(L, value)));
    return 0;
}

// The blocks allocate_memory handed out and release_memory has not freed yet.
std::set<uintptr_t>& live_blocks() {
    static std::set<uintptr_t> blocks;
    return blocks;
}

int allocate_memory(lua_State* L) {
    uint32_t size = static_cast<uint32_t>(check_i32(L, 1));
    void* block = std::malloc(size ? size : 1);
    if (block == nullptr) {
        char text[64];
        std::snprintf(text, sizeof text, "cannot allocate %u bytes", size);
        raise_at_caller(L, text);
    }
    try {
        live_blocks().insert(reinterpret_cast<uintptr_t>(block));
    } catch (...) {
        std::free(block);
        raise_at_caller(L, "not enough memory");
    }
    push_address(L, reinterpret_cast<uintptr_t>(block));
    return 1;
}

int release_memory(lua_State* L) {
    uintptr_t address = check_address(L, 1);
    auto it = live_blocks().find(address);
    if (it == live_blocks().end()) {
        char text[96];
        std::snprintf(text, sizeof text, "address 0x%X is not a block from allocate_memory", static_cast<uint32_t>(address));
        raise_at_caller(L, text);
    }
    live_blocks().erase(it);
    std::free(reinterpret_cast<void*>(address));
    return 0;
}

struct Function {
    const char* name;
    lua_CFunction function;
};

constexpr Function kMemoryFunctions[] = {
    {"read_int8", read_int8},
    {"read_int16", read_int16},
    {"read_int32", read_int32},
    // Scripts rely on this reading 32 bits: it is read_int32 under a second name.
    {"read_int64", read_int32},
    {"write_int8", write_int8},
    {"write_int16", write_int16},
    {"write_int32", write_int32},
    {"write_int64", write_int64},
    {"read_float", read_float},
    {"write_float", write_float},
    {"read_double", read_double},
    {"write_double", write_double},
    {"allocate_memory", allocate_memory},
    {"release_memory", release_memory},
};

}  // namespace

bool inside_write_region(int32_t address, uint32_t width) {
    int64_t first = address;
    int64_t end = first + static_cast<int64_t>(width);
    for (const WriteRegion& r : kWriteRegions)
        if (first >= r.start && end <= r.end) return true;
    return false;
}

void publish_memory_functions(lua_State* L) {
    for (const Function& f : kMemoryFunctions) {
        lua_pushcfunction(L, f.function);
        lua_setglobal(L, f.name);
    }
}

}  // namespace nextvesk
