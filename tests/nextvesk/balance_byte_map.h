#pragma once
// The byte map of an installer run: every host byte that differs from the pristine image lies in
// an expected site, and every expected site holds what its row says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <map>
#include <set>
#include <vector>

#include "balance_test_support.h"
#include "hook/code_writer.h"
#include "host/image.h"
#include "nextvesk/balance/derived_cells.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "nextvesk/balance/override_objects.h"
#include "nextvesk/balance/system_hooks.h"

namespace balance_test {

// What a site must hold after the installer, written out from the hook tables' rules.
struct Expect {
    enum What { jump_to_module, call_to, pointer_to, bytes_are, pointer_to_module, call_to_module } what;
    uint32_t site;
    std::vector<uint8_t> bytes;  // bytes_are
    uint32_t target = 0;         // call_to, pointer_to
    uint32_t length() const {
        return what == jump_to_module || what == call_to || what == call_to_module ? 5
               : what == pointer_to || what == pointer_to_module                   ? 4
                                                                                   : bytes.size();
    }
};

inline Expect jump(uint32_t site) { return {Expect::jump_to_module, site, {}}; }
// E8 to a stub of the module (a call row whose target is made at install time).
inline Expect call_out(uint32_t site) { return {Expect::call_to_module, site, {}}; }
inline Expect pointer(uint32_t site, const void* target) { return {Expect::pointer_to, site, {}, u32(target)}; }
inline Expect fixed(uint32_t site, std::vector<uint8_t> bytes) { return {Expect::bytes_are, site, std::move(bytes)}; }
// A slot or cell that holds a routine of this module (a stub the writer made for the row).
inline Expect module_pointer(uint32_t site) { return {Expect::pointer_to_module, site, {}}; }

// The low n bytes of v as the host stores them (an immediate, or an address inside fixed bytes).
inline std::vector<uint8_t> le(uint32_t v, size_t n) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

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
            case Expect::call_to_module:
                ASSERT_EQ(now[0], 0xE8);
                EXPECT_TRUE(outside_host_image(x.site + 5 + read32(x.site + 1)));
                break;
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
            case Expect::pointer_to_module:
                EXPECT_TRUE(read32(x.site) != 0 && outside_host_image(read32(x.site))) << std::hex << read32(x.site);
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

// What the shared steps write whatever the options: pelvo's override, the proration call, the
// air motion height and the air-tech stubs.
inline std::vector<Expect> shared_writes() {
    using nextvesk::BalanceSettings;
    namespace nb = nextvesk::balance;
    const double& height = nb::once_widened<&BalanceSettings::system_movement_air_motion_min_height>();
    return {
        pointer(0x85C3A4, reinterpret_cast<const void*>(&nb::pelvo_override_thunk)),
        {Expect::call_to, 0x47C84D, {}, u32(reinterpret_cast<const void*>(&nb::proration_wrapper))},
        pointer(0x48A40B, &height), pointer(0x48A4FB, &height), pointer(0x48A5AE, &height),
        jump(0x47AE8B), jump(0x47AEA7), jump(0x47AF34),
    };
}

// What each character set writes for given options, registered by the set's own test file, so
// every byte map (the installer's, another set's, the start-up test's) expects a set's rows
// without naming them:
//   const bool registered = balance_test::register_set_writes("nillo", nillo_writes);
// A set's function gives exactly the rows its gates let through for `s`, vorna's sets nothing
// when vorna_patch_level is empty.
using SetWrites = std::vector<Expect> (*)(const nextvesk::BalanceSettings& s);

inline std::vector<std::pair<std::string, SetWrites>>& registered_sets() {
    static std::vector<std::pair<std::string, SetWrites>> sets;
    return sets;
}
inline bool register_set_writes(const char* set, SetWrites writes) {
    registered_sets().emplace_back(set, writes);
    return true;
}
// Every registered set's writes for `s`, except those of `except` (a set testing its own rows).
inline std::vector<Expect> writes_of_sets(const nextvesk::BalanceSettings& s, const char* except = "") {
    std::vector<Expect> out;
    for (const auto& [name, writes] : registered_sets())
        if (name != except)
            for (Expect& x : writes(s)) out.push_back(std::move(x));
    return out;
}

// What an installer run with the current settings writes beside the system block and the vorna
// block's shared steps: the shared rows and every set's rows.
inline std::vector<Expect> always_written() {
    std::vector<Expect> out = shared_writes();
    for (Expect& x : writes_of_sets(nextvesk::balance_settings)) out.push_back(std::move(x));
    return out;
}

// The sequence handler tables after an installer run, checked like the byte map: every entry
// that is not empty is expected, and every expected entry holds its handler and flag.
struct ExpectEntry {
    const nextvesk::balance::SequenceHandlerTable* table;
    uint32_t index;
    nextvesk::balance::SequenceHandlerFn handler;
    uint8_t flag = 0;
};

inline void expect_tables(const std::vector<ExpectEntry>& expected) {
    namespace nb = nextvesk::balance;
    const std::pair<const nb::SequenceHandlerTable*, const char*> tables[] = {
        {&nb::player_handlers_a, "player_handlers_a"}, {&nb::player_handlers_b, "player_handlers_b"},
        {&nb::object_handlers_a, "object_handlers_a"}, {&nb::object_handlers_b, "object_handlers_b"}};
    for (auto [table, name] : tables) {
        for (uint32_t i = 0; i < nb::kSequenceTableSize; ++i) {
            const nb::SequenceHandler& e = (*table)[i];
            auto want = std::find_if(expected.begin(), expected.end(),
                                     [&](const ExpectEntry& x) { return x.table == table && x.index == i; });
            if (want == expected.end()) {
                EXPECT_TRUE(e.handler == nullptr && e.argument == 0 && e.flag == 0) << "unexpected entry " << name << " " << i;
                continue;
            }
            EXPECT_EQ(reinterpret_cast<const void*>(e.handler), reinterpret_cast<const void*>(want->handler))
                << name << " " << i;
            EXPECT_EQ(e.argument, 0u) << name << " " << i;
            EXPECT_EQ(e.flag, want->flag) << name << " " << i;
        }
    }
}

}  // namespace balance_test
