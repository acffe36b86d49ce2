#pragma once
// The byte map of an installer run: every host byte that differs from the pristine image lies in
// an expected site, and every expected site holds what its row says.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "balance_test_support.h"
#include "hook/code_writer.h"
#include "host/image.h"
#include "nextvesk/balance/derived_cells.h"
#include "nextvesk/balance/characters/nillo_hooks.h"
#include "nextvesk/balance/override_objects.h"
#include "nextvesk/balance/system_hooks.h"

namespace balance_test {

// What a site must hold after the installer, written out from the hook tables' rules.
struct Expect {
    enum What { jump_to_module, call_to, pointer_to, bytes_are } what;
    uint32_t site;
    std::vector<uint8_t> bytes;  // bytes_are
    uint32_t target = 0;         // call_to, pointer_to
    uint32_t length() const { return what == jump_to_module || what == call_to ? 5 : what == pointer_to ? 4 : bytes.size(); }
};

inline Expect jump(uint32_t site) { return {Expect::jump_to_module, site, {}}; }
inline Expect pointer(uint32_t site, const void* target) { return {Expect::pointer_to, site, {}, u32(target)}; }
inline Expect fixed(uint32_t site, std::vector<uint8_t> bytes) { return {Expect::bytes_are, site, std::move(bytes)}; }

inline uint32_t read32(uint32_t address) {
    uint32_t v;
    std::memcpy(&v, host::at<void>(address), 4);
    return v;
}

inline bool outside_host_image(uint32_t address) { return address < host::kImageBase || address >= host::kData.end(); }

// Every changed byte lies in an expected site, and every expected site holds what it should.
inline void expect_byte_map(const std::vector<Expect>& expected) {
    std::set<uint32_t> allowed;
    for (const Expect& x : expected)
        for (uint32_t i = 0; i < x.length(); ++i) allowed.insert(x.site + i);
    for (const sim::ByteDiff& d : sim::host().diff()) {
        for (uint32_t i = 0; i < d.before.size(); ++i) {
            if (d.before[i] != d.after[i]) {
                EXPECT_TRUE(allowed.count(d.address + i)) << std::hex << "unexpected write at 0x" << d.address + i;
            }
        }
    }
    for (const Expect& x : expected) {
        SCOPED_TRACE(testing::Message() << std::hex << "site 0x" << x.site);
        auto now = hook::read_bytes(x.site, x.length());
        switch (x.what) {
            case Expect::jump_to_module: {
                ASSERT_EQ(now[0], 0xE9);
                uint32_t target = x.site + 5 + read32(x.site + 1);
                EXPECT_TRUE(outside_host_image(target)) << std::hex << target;
                break;
            }
            case Expect::call_to:
                ASSERT_EQ(now[0], 0xE8);
                EXPECT_EQ(x.site + 5 + read32(x.site + 1), x.target);
                break;
            case Expect::pointer_to:
                EXPECT_EQ(read32(x.site), x.target);
                break;
            case Expect::bytes_are:
                EXPECT_EQ(now, x.bytes);
                break;
        }
    }
}

inline std::map<uint32_t, DWORD> protections() {
    std::map<uint32_t, DWORD> out;
    for (const host::ImageRange& r : host::kRanges)
        for (uint32_t page = r.start; page < r.end(); page += 0x1000)
            out[page] = kr::winsim::page_protection(host::at<void>(page));
    return out;
}

// The rows each character set writes whatever its options, as the current settings make them;
// defined with the set's tests.
std::vector<Expect> ostrel_default_writes();
std::vector<Expect> opik_default_writes();
std::vector<Expect> korrish_default_writes();
std::vector<Expect> pelvo_default_writes();
std::vector<Expect> kembo_default_writes();
std::vector<Expect> lumeri_default_writes();
std::vector<Expect> wistel_default_writes();
std::vector<Expect> nadro_default_writes();

inline std::vector<Expect> character_default_writes() {
    std::vector<Expect> out;
    for (auto set : {ostrel_default_writes, opik_default_writes, korrish_default_writes, pelvo_default_writes, kembo_default_writes,
                     lumeri_default_writes, wistel_default_writes, nadro_default_writes})
        for (Expect& x : set()) out.push_back(std::move(x));
    return out;
}

// What every run writes whatever the options: pelvo's override, the proration call, the air
// motion height, the air-tech stubs, nillo's always-written group (frog-god delay at its default)
// and the other sets' default writes.
inline std::vector<Expect> always_written() {
    using nextvesk::BalanceSettings;
    namespace nb = nextvesk::balance;
    const double& height = nb::once_widened<&BalanceSettings::system_movement_air_motion_min_height>();
    std::vector<Expect> out = {
        pointer(0x85C3A4, reinterpret_cast<const void*>(&nb::pelvo_override_thunk)),
        {Expect::call_to, 0x47C84D, {}, u32(reinterpret_cast<const void*>(&nb::proration_wrapper))},
        pointer(0x48A40B, &height), pointer(0x48A4FB, &height), pointer(0x48A5AE, &height),
        jump(0x47AE8B), jump(0x47AEA7), jump(0x47AF34),
        // nillo's always-written group
        fixed(0x78A119, {45}), fixed(0x78D622, std::vector<uint8_t>(7, 0x90)), jump(0x78D554),
        pointer(0x78D5F0, &nb::once_widened<&BalanceSettings::nillo_native_scourge_growth_rate>()),
    };
    for (Expect& x : character_default_writes()) out.push_back(std::move(x));
    return out;
}

}  // namespace balance_test
