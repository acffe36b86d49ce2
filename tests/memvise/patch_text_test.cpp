// Digest, address-key and byte-value texts of "Memvise.ini".
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "memvise/patch_text.h"

namespace {

// Joins `times` copies of text; the byte-value table uses it for 511 and 512 byte values.
std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(PatchText, DigestIsExactly32HexDigits) {
    // parse_digest gives 16 bytes. The first digit pair becomes byte 0 and the last pair becomes
    // byte 15.
    auto upper = memvise::parse_digest("5AD2B7E1C04F3A9E8D61F0B2A7C3E94D");
    ASSERT_TRUE(upper);
    EXPECT_EQ((*upper)[0], 0x5A);
    EXPECT_EQ((*upper)[15], 0x4D);
    // Lower-case digits give the same bytes as upper-case.
    EXPECT_EQ(memvise::parse_digest("5ad2b7e1c04f3a9e8d61f0b2a7c3e94d"), upper);
    for (const char* bad : {"5AD2B7E1C04F3A9E8D61F0B2A7C3E94",     // 31 digits
                            "5AD2B7E1C04F3A9E8D61F0B2A7C3E94D0",   // 33 digits
                            "5AD2B7E1C04F3A9E 8D61F0B2A7C3E94D",   // inner space
                            "0x5AD2B7E1C04F3A9E8D61F0B2A7C3E94D",  // prefix
                            "5AD2B7E1C04F3A9E8D61F0B2A7C3E94G", ""})
        EXPECT_FALSE(memvise::parse_digest(bad)) << bad;
}

// A key and the address it should parse to; nullopt marks a rejected key.
struct KeyCase {
    const char* key;
    std::optional<uint32_t> address;
};

TEST(PatchText, AddressKeys) {
    // A key may have any number of leading zeros but at most eight significant hex digits. Longer
    // keys are rejected, not cut short.
    const KeyCase cases[] = {
        {"401000", 0x401000u},
        {"0x401000", std::nullopt},  // the x is no digit
        {"80000000", 0x80000000u},
        {"ffffffff", 0xFFFFFFFFu},
        {"800000000", std::nullopt},
        {"100401000", std::nullopt},  // would otherwise lose its leading 1 and name 0x401000
        {"0000000000401000", 0x401000u},
        {"Enabled", std::nullopt},
        {"40 1000", std::nullopt},
        {"", std::nullopt},
    };
    // Each failure message names the key that failed.
    for (const auto& c : cases) EXPECT_EQ(memvise::parse_address_key(c.key), c.address) << c.key;
}

// A value and the bytes it should give; an empty vector marks a value that is rejected.
struct BytesCase {
    std::string value;
    std::vector<uint8_t> bytes;
};

TEST(PatchText, ByteValues) {
    // Values are pairs of hex digits, with spaces only between pairs. A single odd group, a comma
    // or a tab rejects the whole value. 511 bytes are accepted and 512 rejected.
    const BytesCase cases[] = {
        {"90 90 E8 00 11 22 33", {0x90, 0x90, 0xE8, 0x00, 0x11, 0x22, 0x33}},
        {"9090e8", {0x90, 0x90, 0xE8}},
        {"  90   91  ", {0x90, 0x91}},
        {"90 9", {}},
        {"90,90", {}},
        {"9 0", {}},
        {"\t90", {}},  // spaces only
        {"", {}},
        {"   ", {}},
        {repeat("AB", 511), std::vector<uint8_t>(511, 0xAB)},
        {repeat("AB", 512), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(memvise::parse_patch_bytes(c.value), c.bytes) << c.value;
}

}  // namespace
