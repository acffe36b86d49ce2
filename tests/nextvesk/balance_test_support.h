#pragma once
// Support for the balance hook tests: a clean host and settings for each test, host objects laid
// out as the host's, and runs of host code from a site with a misaligned stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "hook/reg_frame.h"
#include "host/object_fields.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/module_seams.h"
#include "nextvesk/options/balance_settings.h"
#include "nextvesk/options/settings_readers.h"
#include "platform/linux/test_control.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_balance.h"
#include "sim/host/host_content.h"
#include "sim/host/host_image.h"
#include "sim/runner/site_runner.h"

namespace balance_test {

// The flags an arithmetic result sets, which a hook must leave as the host's own code would.
inline constexpr uint32_t kArithmetic =
    hook::flags::carry | hook::flags::zero | hook::flags::sign | hook::flags::overflow;

// Host flags at a site: whatever a compare stub's path stands for (equal or not, less or greater,
// signed or unsigned), one of these says otherwise, so the host code that reads the flags after a
// stub that handed on these instead of its compare's stops.
inline constexpr uint32_t kEntryFlagStates[] = {0x202, 0x202 | hook::flags::zero | hook::flags::carry, 0x202 | hook::flags::sign};

inline uint32_t u32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
inline uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// A player or object of the host's base layout; its vtable is the host's base one.
struct HostObject {
    alignas(8) uint8_t bytes[0x900];
    HostObject() {
        std::memset(bytes, 0, sizeof bytes);
        set<uint32_t>(0, sim::kBaseObjectVtable);
    }
    uint32_t address() const { return u32(bytes); }
    template <class T>
    T get(uint32_t offset) const {
        return host::read_field<T>(bytes, offset);
    }
    template <class T>
    void set(uint32_t offset, T value) {
        host::write_field<T>(bytes, offset, value);
    }
    void sequence(int16_t id) { set<int16_t>(host::offsets::sequence_id, id); }
};

inline std::vector<std::pair<std::string, std::vector<uint32_t>>> calls() {
    std::vector<std::pair<std::string, std::vector<uint32_t>>> out;
    for (const auto& c : sim::fake_host().calls) out.emplace_back(c.routine, c.args);
    return out;
}

inline void reset_balance_world() {
    sim::reset_host();
    sim::fake_host().reset();
    sim::reset_balance_host();
    kr::winsim::clear_message_boxes();
    nextvesk::balance_settings = nextvesk::BalanceSettings{};
    nextvesk::set_default_settings(nextvesk::balance_settings);
    // The handler tables are the module's, filled by each installer run.
    for (auto* table : {&nextvesk::balance::player_handlers_a, &nextvesk::balance::player_handlers_b,
                        &nextvesk::balance::object_handlers_a, &nextvesk::balance::object_handlers_b})
        *table = {};
    nextvesk::balance::clear_install_faults();
}

// Runs host code from `entry` until `resume`, entering with esp off 16 by `misalign`.
inline sim::SiteResult run_from(uint32_t entry, uint32_t resume, sim::Registers regs, std::vector<uint32_t> stack = {},
                                uint32_t misalign = 4) {
    sim::SiteRun run;
    run.entry = entry;
    run.resume = resume;
    run.regs = regs;
    run.stack = std::move(stack);
    run.misalign = misalign;
    return sim::run_site(run);
}

// Each hook test runs with the stack 4, 8 and 12 bytes off 16.
class BalanceHookTest : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override { reset_balance_world(); }
    void TearDown() override { reset_balance_world(); }
    uint32_t misalign() const { return GetParam(); }
    // A set's fixture hides this when its install needs a step of its own first.
    void install() { nextvesk::install_balance_patches(); }
    sim::SiteResult run(uint32_t entry, uint32_t resume, sim::Registers regs, std::vector<uint32_t> stack = {}) {
        return run_from(entry, resume, regs, std::move(stack), misalign());
    }
    sim::SiteResult call(uint32_t routine, std::vector<uint32_t> args, sim::Registers regs) {
        sim::SiteRun r;
        r.entry = routine;
        r.resume = sim::kReturnTrap;
        r.regs = regs;
        r.stack.push_back(sim::kReturnTrap);
        r.stack.insert(r.stack.end(), args.begin(), args.end());
        r.misalign = misalign();
        return sim::run_site(r);
    }
};

#define BALANCE_MISALIGNED(Suite) INSTANTIATE_TEST_SUITE_P(Misaligned, Suite, ::testing::Values(4u, 8u, 12u))

}  // namespace balance_test
