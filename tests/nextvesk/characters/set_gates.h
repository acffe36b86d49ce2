#pragma once
// The byte-map checks every character set shares. A set registers what it writes for given options
// (register_set_writes), so every byte map expects its rows; these checks then hold that with the
// set's gates closed only its ungated rows are there, that each gate alone adds exactly its own rows,
// and that the installer writes what the set says for every one of those settings.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "balance_byte_map.h"

namespace balance_test {

inline std::vector<uint8_t> le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}
inline std::vector<uint8_t> le16(uint32_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
inline std::vector<uint8_t> low8(int32_t v) { return {static_cast<uint8_t>(v)}; }
inline Expect nop_run(uint32_t site, size_t length) { return fixed(site, std::vector<uint8_t>(length, 0x90)); }

// Rows a writes function adds when their gate holds.
inline void add_group(std::vector<Expect>& out, bool gate, std::vector<Expect> rows) {
    if (gate) out.insert(out.end(), rows.begin(), rows.end());
}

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
    std::vector<uint32_t> sites;                           // the rows it adds
    std::vector<uint32_t> drops = {};                      // ungated rows it leaves out
};

struct SetGates {
    // Every gate of the set closed (or open), with the option values the rows take.
    std::function<void(nextvesk::BalanceSettings&, bool open)> options;
    SetWrites writes;
    std::vector<uint32_t> ungated;  // the rows written with every gate closed
    std::vector<GateGroup> groups;
};

inline void prepare_set(const SetGates& set, bool open) {
    reset_balance_world();
    set.options(nextvesk::balance_settings, open);
    nextvesk::balance_settings.global_crushed_orb_regen_lv_4 = 0;  // its default would add the orb jump
}

inline std::vector<uint32_t> sorted_sites(const std::vector<Expect>& rows) {
    std::vector<uint32_t> sites;
    for (const Expect& x : rows) sites.push_back(x.site);
    std::sort(sites.begin(), sites.end());
    return sites;
}

inline void expect_gates_write_their_rows(const SetGates& set) {
    auto check = [&](std::vector<uint32_t> want) {
        std::sort(want.begin(), want.end());
        EXPECT_EQ(sorted_sites(set.writes(nextvesk::balance_settings)), want);
        nextvesk::install_balance_patches();
        expect_byte_map(always_written());
    };
    {
        SCOPED_TRACE("every gate closed");
        prepare_set(set, false);
        check(set.ungated);
    }
    {
        SCOPED_TRACE("every gate open");
        prepare_set(set, true);
        nextvesk::install_balance_patches();
        expect_byte_map(always_written());
    }
    for (const GateGroup& g : set.groups) {
        SCOPED_TRACE(g.name);
        prepare_set(set, false);
        g.open(nextvesk::balance_settings);
        std::vector<uint32_t> want;
        for (uint32_t site : set.ungated)
            if (std::find(g.drops.begin(), g.drops.end(), site) == g.drops.end()) want.push_back(site);
        want.insert(want.end(), g.sites.begin(), g.sites.end());
        check(want);
    }
    reset_balance_world();
}

}  // namespace balance_test
