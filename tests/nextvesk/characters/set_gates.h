#pragma once
// The byte-map checks every character set shares: with the set's gates closed only the rows every
// run writes are there; each gate alone adds exactly its own rows; every gate open adds them all.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../balance_byte_map.h"

namespace balance_test {

inline std::vector<uint8_t> le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}
inline std::vector<uint8_t> le16(uint32_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
inline Expect nop_run(uint32_t site, size_t length) { return fixed(site, std::vector<uint8_t>(length, 0x90)); }

// Registers a stub must hand back as it found them, each with a value of its own; esi holds the
// object the stub works on.
inline sim::Registers marked_registers(uint32_t esi, uint32_t eflags = 0x202 | hook::flags::carry | hook::flags::sign) {
    return {.eax = 0xA1A1, .ecx = 0xC1C1, .edx = 0xD1D1, .ebx = 0xB1B1, .ebp = 0xE1E1, .esi = esi, .edi = 0xF1F1,
            .eflags = eflags};
}

using RegisterField = uint32_t sim::Registers::*;

// Every general register but those named, the stack pointer and (unless `flags_changed`) the
// arithmetic flags are as the run entered with them.
inline void expect_registers_kept(const sim::SiteResult& r, const sim::Registers& in,
                                  std::initializer_list<RegisterField> changed = {}, bool flags_changed = false) {
    const std::pair<const char*, RegisterField> all[] = {
        {"eax", &sim::Registers::eax}, {"ecx", &sim::Registers::ecx}, {"edx", &sim::Registers::edx},
        {"ebx", &sim::Registers::ebx}, {"ebp", &sim::Registers::ebp}, {"esi", &sim::Registers::esi},
        {"edi", &sim::Registers::edi}};
    for (auto [name, field] : all) {
        if (std::find(changed.begin(), changed.end(), field) == changed.end()) {
            EXPECT_EQ(r.regs.*field, in.*field) << name;
        }
    }
    EXPECT_EQ(r.regs.esp, r.entry_esp);
    if (!flags_changed) {
        EXPECT_EQ(r.flags() & kArithmetic, in.eflags & kArithmetic);
    }
}

struct GateGroup {
    std::string name;
    std::function<void(nextvesk::BalanceSettings&)> open;  // from the closed state, opens this gate only
    std::vector<uint32_t> sites;                           // the rows it writes
    std::vector<uint32_t> drops = {};                      // default rows it leaves out
};

struct SetGates {
    // Every gate of the set closed (or open), with the option values the rows below take.
    std::function<void(nextvesk::BalanceSettings&, bool open)> options;
    // Every gated row as it stands with every gate open, in table order.
    std::function<std::vector<Expect>()> gated_rows;
    std::vector<GateGroup> groups;
    std::vector<uint32_t> drops_when_open = {};  // default rows every gate open leaves out
};

// The rows every run writes, but for those at `drops`.
inline std::vector<Expect> always_written_but(const std::vector<uint32_t>& drops) {
    std::vector<Expect> out;
    for (const Expect& x : always_written())
        if (std::find(drops.begin(), drops.end(), x.site) == drops.end()) out.push_back(x);
    return out;
}

inline void prepare_set(const SetGates& set, bool open) {
    reset_balance_world();
    set.options(nextvesk::balance_settings, open);
    nextvesk::balance_settings.global_crushed_orb_regen_lv_4 = 0;  // its default would add the orb jump
}

inline void expect_gates_write_their_rows(const SetGates& set) {
    {
        SCOPED_TRACE("every gate closed");
        prepare_set(set, false);
        nextvesk::install_balance_patches();
        expect_byte_map(always_written());
    }
    {
        SCOPED_TRACE("every gate open");
        prepare_set(set, true);
        std::vector<Expect> expected = always_written_but(set.drops_when_open);
        std::vector<Expect> gated = set.gated_rows();
        expected.insert(expected.end(), gated.begin(), gated.end());
        nextvesk::install_balance_patches();
        expect_byte_map(expected);
    }
    for (const GateGroup& g : set.groups) {
        SCOPED_TRACE(g.name);
        prepare_set(set, false);
        g.open(nextvesk::balance_settings);
        std::vector<Expect> expected = always_written_but(g.drops);
        size_t own = 0;
        for (const Expect& x : set.gated_rows())
            if (std::find(g.sites.begin(), g.sites.end(), x.site) != g.sites.end()) {
                expected.push_back(x);
                ++own;
            }
        ASSERT_EQ(own, g.sites.size()) << "a site of the group has no gated row";
        nextvesk::install_balance_patches();
        expect_byte_map(expected);
    }
    reset_balance_world();
}

}  // namespace balance_test
