/*
 * Provides a fixture and helpers that attach a Quimbel module against the simulated host, build
 * characters from player init records, and call their virtual slots as the host does. Host objects
 * are 32-bit addresses, and field and set_field copy bytes through them with memcpy. SetUp resets
 * each simulated host and failure hook, then notes how many host blocks are live. TearDown
 * releases every character still tracked through slot 0 and expects the live block count to be
 * back at that baseline.
 */
#pragma once
// A Quimbel attached inside the test program (its own copy of the module's code) against the
// simulated host, with a fragment file from a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../support/temp_folder.h"
#include "fragment_file_builder.h"
#include "host/player_layout.h"
#include "host/quimbel_sites.h"
#include "platform/linux/test_control.h"
#include "quimbel/arena.h"
#include "quimbel/character.h"
#include "quimbel/patch_engine.h"
#include "sim/programs/character_framework.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_image.h"
#include "sim/host/host_zandu.h"
#include "sim/runner/site_runner.h"

namespace quimbel_test {

// Reads a T from host address object + offset. The sum is taken in uint32_t, so it wraps at 2^32
// before it is widened to a pointer.
template <class T>
T field(uint32_t object, uint32_t offset) {
    T v;
    std::memcpy(&v, reinterpret_cast<const void*>(static_cast<uintptr_t>(object + offset)), sizeof v);
    return v;
}
// Writes v's bytes at the same address that field reads.
template <class T>
void set_field(uint32_t object, uint32_t offset, T v) {
    std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(object + offset)), &v, sizeof v);
}

// Gives the address of each row of a fixed SiteRow array, with N deduced from the array reference.
// The result is sorted ascending so it can be compared with sorted() regardless of table order.
template <size_t N>
std::vector<uint32_t> addresses(const host::zandu::SiteRow (&rows)[N]) {
    std::vector<uint32_t> out;
    for (const auto& r : rows) out.push_back(r.address);
    std::sort(out.begin(), out.end());
    return out;
}

// Takes the vector by value, so the caller's copy keeps its order.
inline std::vector<uint32_t> sorted(std::vector<uint32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Host code that differs from the pristine image (the host's data changes as its methods run).
inline std::vector<sim::ByteDiff> code_diff() {
    // Keeps only the differences whose address lies in host::kCode.
    std::vector<sim::ByteDiff> out;
    for (auto& d : sim::host().diff())
        if (host::kCode.contains(d.address)) out.push_back(d);
    return out;
}
// True when no byte of host code differs from the pristine image.
inline bool code_is_pristine() { return code_diff().empty(); }

class QuimbelHost : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset_host();
        sim::fake_host().reset();
        sim::zandu_host().reset();
        // Clears any VirtualProtect failure hook a previous test injected.
        kr::winsim::set_virtual_protect_failure(nullptr);
        quimbel::forget_reported_failures();
        // Taken after all resets, so TearDown compares against the freshly reset host.
        baseline_blocks_ = sim::fake_host().live_blocks.size();
    }
    void TearDown() override {
        kr::winsim::set_virtual_protect_failure(nullptr);
        sim::zandu_host().reset();
        for (uint32_t c : characters_) release(c);
        EXPECT_EQ(sim::fake_host().live_blocks.size(), baseline_blocks_) << "host blocks left behind";
    }

    // Attaches with the file the builder gives (none: a path where no file is).
    void attach(const FragmentFileBuilder* file) {
        // With null, nothing is written, and the path names no file unless an earlier attach in
        // this test wrote one.
        if (file) folder_.write("Quimbel.fragments", file->bytes());
        // Drops the tables of any earlier attach before attaching again.
        quimbel::release_patch_tables();
        quimbel::attach_module(folder_.win("Quimbel.fragments"));
    }

    uint32_t build(const sim::PlayerInit& init = {}) {
        uint32_t record = sim::make_player_init_record(init);
        void* c = quimbel::build_character(reinterpret_cast<const void*>(static_cast<uintptr_t>(record)));
        // The init record is freed as soon as build_character returns.
        sim::free_player_init_record(record);
        uint32_t character = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(c));
        // A null result is returned as 0 and not tracked, so TearDown releases only characters
        // that were built.
        if (character) characters_.push_back(character);
        return character;
    }

    // Slot `slot` of `object` called as the host calls it.
    static sim::SiteResult call_slot(uint32_t object, uint32_t slot, const std::vector<uint32_t>& args = {}) {
        // The object goes in ecx. The vtable pointer sits at offset 0 and each slot is 4 bytes, so
        // slot 3 is read at vtable + 12.
        sim::Registers regs;
        regs.ecx = object;
        uint32_t vtable = field<uint32_t>(object, 0);
        return sim::call_host(field<uint32_t>(vtable, 4 * slot), args, regs);
    }

    void release(uint32_t character) {
        // Untracked first, so TearDown does not release the same character twice.
        characters_.erase(std::remove(characters_.begin(), characters_.end(), character), characters_.end());
        // Slot 0 is called with the single argument 1.
        sim::SiteResult r = call_slot(character, 0, {1});
        EXPECT_TRUE(r.reached) << r.describe();
    }

    static uint32_t object_list(uint32_t character) { return field<uint32_t>(character, host::layout::object_list); }

    kr_test::TempFolder folder_;
    // Characters built by build and not yet released.
    std::vector<uint32_t> characters_;
    size_t baseline_blocks_ = 0;
};

}  // namespace quimbel_test
