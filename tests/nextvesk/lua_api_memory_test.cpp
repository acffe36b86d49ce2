// The memory functions of the script API, run against the simulated host.
#include <cstring>

#include "host/image.h"
#include "lua_api_test_support.h"
#include "nextvesk/script/lua_memory_api.h"
#include "nextvesk/options/option_numbers.h"
#include "sim/host/host_content.h"

namespace {

using nextvesk_test::ScriptState;

using LuaMemory = ScriptState;

template <class T>
T host_value(uint32_t address) {
    T v;
    std::memcpy(&v, host::at(address), sizeof v);
    return v;
}

TEST_F(LuaMemory, WritersStoreTheLowBitsAndReadersSignExtend) {
    ASSERT_EQ(run("write_int8(0x4BE000, 0x1FF)"), std::nullopt);
    EXPECT_EQ(host_value<uint8_t>(0x4BE000), 0xFF);
    EXPECT_EQ(number("read_int8(0x4BE000)"), -1);
    ASSERT_EQ(run("write_int16(0x4BE010, 0x1FFFF)"), std::nullopt);
    EXPECT_EQ(host_value<uint16_t>(0x4BE010), 0xFFFF);
    EXPECT_EQ(number("read_int16(0x4BE010)"), -1);
    ASSERT_EQ(run("write_int32(0x588971, -5)"), std::nullopt);
    EXPECT_EQ(host_value<int32_t>(0x588971), -5);
    EXPECT_EQ(number("read_int32(0x588971)"), -5);
    // 64 bits: the 32-bit integer sign-extended.
    ASSERT_EQ(run("write_int64(0x61E056, -2)"), std::nullopt);
    EXPECT_EQ(host_value<uint64_t>(0x61E056), 0xFFFFFFFFFFFFFFFEull);
    ASSERT_EQ(run("write_int64(0x61E060, 0x7FFFFFFF)"), std::nullopt);
    EXPECT_EQ(host_value<uint64_t>(0x61E060), 0x7FFFFFFFull);
    // read_int64 reads 32 bits, as scripts expect.
    std::memcpy(host::at(sim::kScratchData), "\x01\x00\x00\x80\x05\x00\x00\x00", 8);
    EXPECT_EQ(number("read_int64(" + std::to_string(sim::kScratchData) + ")"), number("read_int32(" + std::to_string(sim::kScratchData) + ")"));
    EXPECT_EQ(number("read_int64(" + std::to_string(sim::kScratchData) + ")"), static_cast<double>(INT32_MIN + 1));
    // The host's code pages are protected again after each write.
    EXPECT_EQ(kr::winsim::page_protection(host::at(0x4BE000)), DWORD(PAGE_EXECUTE_READ));
}

// A refused write names the script line that asked for it, as every other error of these
// functions does.
TEST_F(LuaMemory, EveryByteOfAWriteMustLieInsideOneRegion) {
    struct Case {
        const char* call;
        const char* error;  // nullptr: the write passes
    } cases[] = {
        {"write_int8(0x4D0DB2, 1)", nullptr},
        {"write_int16(0x4D0DB1, 1)", nullptr},
        {"write_int32(0x4D0DAF, 1)", nullptr},
        {"write_int32(0x4D0DB3, 1)", "snippet:1: address 0x4D0DB3 does not belong to a valid region"},
        // The last three bytes would lie beyond the region.
        {"write_int32(0x4D0DB2, 1)", "snippet:1: address 0x4D0DB2 does not belong to a valid region"},
        {"write_int16(0x4D0DB2, 1)", "snippet:1: address 0x4D0DB2 does not belong to a valid region"},
        {"write_int64(0x4D0DAC, 1)", "snippet:1: address 0x4D0DAC does not belong to a valid region"},
        {"write_int64(0x4D0DAB, 1)", nullptr},
        {"write_int8(0x4BDFFF, 1)", "snippet:1: address 0x4BDFFF does not belong to a valid region"},
        {"write_int8(0x588970, 1)", "snippet:1: address 0x588970 does not belong to a valid region"},
        {"write_int8(0x588971, 1)", nullptr},
        {"write_int8(0x59480C, 1)", nullptr},
        {"write_int8(0x61E055, 1)", "snippet:1: address 0x61E055 does not belong to a valid region"},
        {"write_int8(0x61E056, 1)", nullptr},
        {"write_int8(0x59480D, 1)", "snippet:1: address 0x59480D does not belong to a valid region"},
        {"write_int8(0x63B314, 1)", nullptr},
        {"write_int32(0x63B312, 1)", "snippet:1: address 0x63B312 does not belong to a valid region"},
        {"write_float(0x63B312, 1)", "snippet:1: address 0x63B312 does not belong to a valid region"},
        {"write_double(0x4D0DB0, 1)", "snippet:1: address 0x4D0DB0 does not belong to a valid region"},
        // Addresses are 32-bit: -1 is 0xFFFFFFFF, far from every region.
        {"write_int8(-1, 1)", "snippet:1: address 0xFFFFFFFF does not belong to a valid region"},
        {"write_int8(0x401000, 1)", "snippet:1: address 0x401000 does not belong to a valid region"},
    };
    for (const Case& c : cases) {
        sim::reset_host();
        auto error = run(c.call);
        if (c.error == nullptr) {
            EXPECT_EQ(error, std::nullopt) << c.call;
        } else {
            EXPECT_EQ(error, std::optional<std::string>(c.error)) << c.call;
            EXPECT_TRUE(sim::host().equals_pristine()) << c.call << ": nothing is written";
        }
    }
}

// The writer lifts the page protection itself; when that is refused the script hears of it, at
// its own line, and the host keeps its bytes.
TEST_F(LuaMemory, AWriteWhoseProtectionCannotBeLiftedFailsAndWritesNothing) {
    for (const char* call : {"write_int32(0x4BE000, 1)", "write_float(0x4BE000, 1)"}) {
        sim::reset_host();
        kr::winsim::fail_nth_virtual_protect(1);
        EXPECT_EQ(run(call), std::optional<std::string>("snippet:1: cannot write 4 bytes at address 0x4BE000")) << call;
        EXPECT_TRUE(sim::host().equals_pristine()) << call;
        EXPECT_EQ(kr::winsim::page_protection(host::at(0x4BE000)), DWORD(PAGE_EXECUTE_READ)) << call;
    }
}

// Every byte a reader takes, and for the float readers the cell the pointer names, must be
// readable; otherwise the reader raises a script error at the caller's line.
TEST_F(LuaMemory, ReadersRefuseMemoryTheyCannotRead) {
    const uint32_t last = host::kData.end() - 1;  // the host image's last byte; nothing is mapped after it
    const uint32_t pointers = sim::kScratchData;
    std::memcpy(host::at(pointers), "\0\0\0\0", 4);  // names address 0
    const uint32_t near_end = last - 3;
    std::memcpy(host::at(pointers + 4), &near_end, 4);  // a float fits there, a double does not
    const uint32_t locked = sim::kScratchData + 0x1000;
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(host::at(locked), 1, PAGE_NOACCESS, &old));
    // A guard page is committed and carries a readable kind, but touching it raises an exception.
    const uint32_t guarded = sim::kScratchData - 0x1000;
    DWORD guarded_old = 0;
    ASSERT_TRUE(VirtualProtect(host::at(guarded), 1, PAGE_READWRITE | PAGE_GUARD, &guarded_old));
    struct Case {
        std::string call;
        const char* error;  // nullptr: the read passes
    } cases[] = {
        {"read_int32(0)", "snippet:1: cannot read 4 bytes at address 0x0"},
        {"read_int8(" + std::to_string(last) + ")", nullptr},
        {"read_int16(" + std::to_string(last) + ")", "snippet:1: cannot read 2 bytes at address 0x8A2FFF"},
        {"read_int32(" + std::to_string(last - 3) + ")", nullptr},
        {"read_int32(" + std::to_string(last - 2) + ")", "snippet:1: cannot read 4 bytes at address 0x8A2FFD"},
        {"read_int64(" + std::to_string(last - 2) + ")", "snippet:1: cannot read 4 bytes at address 0x8A2FFD"},
        {"read_int8(" + std::to_string(locked) + ")", "snippet:1: cannot read 1 byte at address 0x8A1000"},
        {"read_int8(" + std::to_string(guarded) + ")", "snippet:1: cannot read 1 byte at address 0x89F000"},
        {"read_int32(" + std::to_string(guarded - 2) + ")", "snippet:1: cannot read 4 bytes at address 0x89EFFE"},
        {"read_int8(-1)", "snippet:1: cannot read 1 byte at address 0xFFFFFFFF"},
        {"read_float(0)", "snippet:1: cannot read 4 bytes at address 0x0"},
        {"read_float(" + std::to_string(pointers) + ")", "snippet:1: cannot read 4 bytes at address 0x0"},
        {"read_double(" + std::to_string(pointers) + ")", "snippet:1: cannot read 8 bytes at address 0x0"},
        {"read_float(" + std::to_string(pointers + 4) + ")", nullptr},
        {"read_double(" + std::to_string(pointers + 4) + ")", "snippet:1: cannot read 8 bytes at address 0x8A2FFC"},
    };
    for (const Case& c : cases) {
        if (c.error == nullptr)
            EXPECT_EQ(run(c.call), std::nullopt) << c.call;
        else
            EXPECT_EQ(run(c.call), std::optional<std::string>(c.error)) << c.call;
    }
    ASSERT_TRUE(VirtualProtect(host::at(locked), 1, old, &old));
    ASSERT_TRUE(VirtualProtect(host::at(guarded), 1, guarded_old, &guarded_old));
}

TEST_F(LuaMemory, FloatAndDoubleWritersLeaveTheAddressOfANewCell) {
    ASSERT_EQ(run("write_float(0x4BE100, 2.5)"), std::nullopt);
    uint32_t cell = host_value<uint32_t>(0x4BE100);
    float f;
    std::memcpy(&f, reinterpret_cast<void*>(static_cast<uintptr_t>(cell)), 4);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(number("read_float(0x4BE100)"), 2.5);
    // The value is stored as a 32-bit float.
    ASSERT_EQ(run("write_float(0x4BE104, 0.1)"), std::nullopt);
    EXPECT_EQ(number("read_float(0x4BE104)"), static_cast<double>(0.1f));

    ASSERT_EQ(run("write_double(0x4BE108, 0.1)"), std::nullopt);
    EXPECT_EQ(number("read_double(0x4BE108)"), 0.1);
    EXPECT_NE(host_value<uint32_t>(0x4BE108), cell);
}

TEST_F(LuaMemory, ReleaseFreesOnlyBlocksFromAllocate) {
    ASSERT_EQ(run("block = allocate_memory(16)\n"
                  "release_memory(block)"),
              std::nullopt);
    // A second release of the same block, and addresses that never came from allocate_memory.
    auto twice = run("release_memory(block)");
    ASSERT_TRUE(twice.has_value());
    EXPECT_NE(twice->find("is not a block from allocate_memory"), std::string::npos) << *twice;
    EXPECT_EQ(run("release_memory(0x4BE000)"),
              std::optional<std::string>("snippet:1: address 0x4BE000 is not a block from allocate_memory"));
    auto inside = run("local b = allocate_memory(8)\nrelease_memory(b + 4)");
    ASSERT_TRUE(inside.has_value());
    EXPECT_NE(inside->find("is not a block from allocate_memory"), std::string::npos) << *inside;
    // A block is usable memory: fill it through its address.
    ASSERT_EQ(run("b = allocate_memory(4)"), std::nullopt);
    lua_getglobal(L, "b");
    auto* p = reinterpret_cast<int32_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(lua_tointeger(L, -1))));
    lua_pop(L, 1);
    *p = 1234;
    EXPECT_EQ(number("read_int32(b)"), 1234);
    EXPECT_EQ(run("release_memory(b)"), std::nullopt);
}

TEST_F(LuaMemory, ArgumentsMustBeNumbers) {
    struct Case {
        const char* call;
        const char* error;
    } cases[] = {
        {"read_int8()", "snippet:1: bad argument #1 to 'read_int8' (number expected, got no value)"},
        {"write_int32(0x4BE000)", "snippet:1: bad argument #2 to 'write_int32' (number expected, got no value)"},
        {"write_int32(0x4BE000, {})", "snippet:1: bad argument #2 to 'write_int32' (number expected, got table)"},
        {"release_memory('x')", "snippet:1: bad argument #1 to 'release_memory' (number expected, got string)"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.call), std::optional<std::string>(c.error)) << c.call;
}

// The integer conversion of script numbers is ours: rounded to nearest, halves to even, 32 bits.
TEST(LuaNumberConversion, RoundsHalvesToEvenAndKeepsThirtyTwoBits) {
    struct Case {
        double in;
        int32_t out;
    } cases[] = {{2.5, 2},         {3.5, 4},          {-2.5, -2},      {-3.5, -4},         {2.4999, 2},
                 {-0.4, 0},        {0x7FFFFFFF, INT32_MAX}, {4294967295.0, -1}, {4294967296.0, 0},
                 {-2147483648.0, INT32_MIN}, {2147483648.0, INT32_MIN}, {1e300, 0}, {0.0 / 0.0, 0},
                 {1.0 / 0.0, 0}, {1e10, 1410065408}, {-2.7, -3}};
    for (const Case& c : cases) EXPECT_EQ(nextvesk::lua_number_to_i32(c.in), c.out) << c.in;
}

// The library's own conversion is not relied on; this shows whether this build's agrees with
// ours for the finite values scripts pass.
TEST(LuaNumberConversion, AgreesWithThisBuildsLuaToInteger) {
    lua_State* L = luaL_newstate();
    for (double v : {2.5, 3.5, -2.5, 2.7, -2.7, -0.5, 4294967295.0, 2147483648.0, 1e10, 0x4BE000 + 0.5}) {
        lua_pushnumber(L, v);
        EXPECT_EQ(nextvesk::lua_number_to_i32(v), static_cast<int32_t>(lua_tointeger(L, -1))) << v;
        lua_pop(L, 1);
    }
    lua_close(L);
}

TEST_F(LuaMemory, ScriptIntegersUseTheSameConversion) {
    // Addresses written as fractions round like every other integer argument.
    ASSERT_EQ(run("write_int8(0x4BE000 + 0.5, 7)"), std::nullopt);  // halves to even: 0x4BE000
    EXPECT_EQ(host_value<uint8_t>(0x4BE000), 7);
    ASSERT_EQ(run("write_int8(0x4BE001 + 0.5, 9)"), std::nullopt);  // 0x4BE002
    EXPECT_EQ(host_value<uint8_t>(0x4BE002), 9);
    ASSERT_EQ(run("write_int32(0x4BE010, 0xFFFFFFFF)"), std::nullopt);
    EXPECT_EQ(host_value<int32_t>(0x4BE010), -1);
}

}  // namespace
