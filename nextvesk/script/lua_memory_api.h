#pragma once
// The script's view of host memory: readers of any address, writers confined to three regions of
// host code, heap blocks.
#include <cstdint>

struct lua_State;

namespace nextvesk {

struct WriteRegion {
    int32_t start;
    int32_t end;  // excluded
};

// Compared as signed 32-bit numbers, in this order.
inline constexpr WriteRegion kWriteRegions[] = {
    {0x4BE000, 0x4D0DB3},
    {0x588971, 0x59480D},
    {0x61E056, 0x63B315},
};

// True when all `width` bytes from address lie inside one region.
bool inside_write_region(int32_t address, uint32_t width);

// read_int8 ... release_memory as globals, in the order of the API.
void publish_memory_functions(lua_State* L);

}  // namespace nextvesk
