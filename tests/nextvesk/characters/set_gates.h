#pragma once
// The byte-map checks every character set shares. A set registers what it writes for given options
// (register_set_writes), so every byte map expects its rows; these checks then hold that with the
// set's gates closed only its ungated rows are there, that each gate alone adds exactly its own rows,
// and that the installer writes what the set says for every one of those settings. Also the row
// builders and register checks the sets' tests share.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "balance_byte_map.h"

namespace balance_test {

using Settings = nextvesk::BalanceSettings;

inline std::vector<uint8_t> le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}
inline std::vector<uint8_t> le16(uint32_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
inline std::vector<uint8_t> low8(int32_t v) { return {static_cast<uint8_t>(v)}; }
inline Expect nop_run(uint32_t site, size_t length) { return fixed(site, std::vector<uint8_t>(length, 0x90)); }

inline Expect host_jump(uint32_t site, uint32_t target) {
    std::vector<uint8_t> b = {0xE9};
    for (uint8_t x : le32(target - (site + 5))) b.push_back(x);
    return fixed(site, b);
}

// The value an f32 operand at `operand` reads: runs the host's fld in front of it.
inline long double operand_reads(uint32_t operand) {
    auto r = run_from(operand - 2, operand + 4, {});
    EXPECT_TRUE(r.reached) << r.describe();
    return r.st0.value_or(-12345.0L);
}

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

// Every general register but those named and (unless `flags_changed`) the arithmetic flags are as
// the run entered with them, and the stack pointer is, less the `pushed` bytes the run leaves.
inline void expect_registers_kept(const sim::SiteResult& r, const sim::Registers& in,
                                  std::initializer_list<RegisterField> changed = {}, bool flags_changed = false,
                                  uint32_t pushed = 0) {
    const std::pair<const char*, RegisterField> all[] = {
        {"eax", &sim::Registers::eax}, {"ecx", &sim::Registers::ecx}, {"edx", &sim::Registers::edx},
        {"ebx", &sim::Registers::ebx}, {"ebp", &sim::Registers::ebp}, {"esi", &sim::Registers::esi},
        {"edi", &sim::Registers::edi}};
    for (auto [name, field] : all) {
        if (std::find(changed.begin(), changed.end(), field) == changed.end()) {
            EXPECT_EQ(r.regs.*field, in.*field) << name;
        }
    }
    EXPECT_EQ(r.regs.esp, r.entry_esp - pushed);
    if (!flags_changed) {
        EXPECT_EQ(r.flags() & kArithmetic, in.eflags & kArithmetic);
    }
}

struct GateGroup {
    std::string name;
    std::function<void(Settings&)> open;  // from the closed state, opens this gate only (none: stays closed)
    std::vector<uint32_t> sites;          // the rows it adds
    std::vector<uint32_t> drops = {};     // closed-state rows it leaves out
};

struct SetGates {
    // Every gate of the set closed (or open), with the option values the rows take.
    std::function<void(Settings&, bool open)> options;
    SetWrites writes;
    std::vector<uint32_t> ungated;  // the rows written with every gate closed
    std::vector<GateGroup> groups;
};

// The world reset, then the options as `close` leaves them.
inline Settings& closed_world(const std::function<void(Settings&)>& close) {
    reset_balance_world();
    Settings& s = nextvesk::balance_settings;
    close(s);
    s.global_crushed_orb_regen_lv_4 = 0;  // its default would add the orb jump
    return s;
}

inline void prepare_set(const SetGates& set, bool open) {
    closed_world([&](Settings& s) { set.options(s, open); });
}

inline std::vector<uint32_t> sorted_sites(const std::vector<Expect>& rows) {
    std::vector<uint32_t> sites;
    for (const Expect& x : rows) sites.push_back(x.site);
    std::sort(sites.begin(), sites.end());
    return sites;
}

// With the set's options as `close` and then the group's `open` leave them, the set's rows are
// `closed` less the group's drops plus its own sites, and the installer writes what they say.
inline void expect_group_writes_its_rows(const SetWrites& writes, const GateGroup& g, const std::vector<uint32_t>& closed,
                                         const std::function<void(Settings&)>& close) {
    SCOPED_TRACE(g.name);
    Settings& s = closed_world(close);
    if (g.open) g.open(s);
    std::vector<uint32_t> want;
    for (uint32_t site : closed)
        if (std::find(g.drops.begin(), g.drops.end(), site) == g.drops.end()) want.push_back(site);
    want.insert(want.end(), g.sites.begin(), g.sites.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sorted_sites(writes(s)), want);
    nextvesk::install_balance_patches();
    expect_byte_map(always_written());
}

// A set that lists its ungated rows: those alone with every gate closed, every gate open, and each
// gate alone.
inline void expect_gates_write_their_rows(const SetGates& set) {
    const auto close = [&set](Settings& s) { set.options(s, false); };
    expect_group_writes_its_rows(set.writes, {"every gate closed", nullptr, {}}, set.ungated, close);
    {
        SCOPED_TRACE("every gate open");
        prepare_set(set, true);
        nextvesk::install_balance_patches();
        expect_byte_map(always_written());
    }
    for (const GateGroup& g : set.groups) expect_group_writes_its_rows(set.writes, g, set.ungated, close);
    reset_balance_world();
}

// A set whose closed state is `all_off`: each gate alone adds its own rows to what the set writes
// with every gate closed.
inline void expect_each_gate_alone(const SetWrites& writes, const std::vector<GateGroup>& groups,
                                   const std::function<void(Settings&)>& all_off) {
    for (const GateGroup& g : groups) expect_group_writes_its_rows(writes, g, sorted_sites(writes(closed_world(all_off))), all_off);
    reset_balance_world();
}

}  // namespace balance_test
