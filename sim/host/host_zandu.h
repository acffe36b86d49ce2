#pragma once
// The host's Zandu character as the simulator has it: the bytes at every Quimbel patch site, the
// Zandu player and object-list vtables, the host methods behind the slots Quimbel overrides, the
// handle registry and the globals a player copies.
//
// Every site holds `add eax, 1` (05 01 00 00 00) padded with nops to its length, followed by `ret`
// where no other site follows at once. A host method runs its list's sites one after another
// (call each), stores how many site bodies ran in its counter cell, then reports the call to the
// probe, which records which sites were patched at that moment; the probe's answer is the
// method's result.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

void place_zandu_host();

enum class ZanduMethod : uint32_t {
    PlayerSlot10,
    PlayerSlot15,
    PlayerSlot17,
    PlayerSlot20,
    PlayerSlot22,
    PlayerSlot23,
    PlayerSlot24,  // one 32-bit value; result (value + 1) & 0xFF unless scripted
    ObjectListSlot1,  // nine 32-bit values, removes 36 bytes; result first + last unless scripted
    ObjectListSlot4,  // at host 0x633CE0
};
inline constexpr uint32_t kZanduMethodCount = 9;
const char* zandu_method_name(ZanduMethod method);
// Where each method stores how many site bodies it ran: the simulator's own bookkeeping inside the
// image, not bytes of the host.
inline constexpr uint32_t kZanduCounterCells = 0x89A000;
inline constexpr uint32_t kZanduCounterBytes = 4 * kZanduMethodCount;
// The host entry of each method (what the Zandu vtable cell holds, or 0x633CE0).
uint32_t zandu_method_entry(ZanduMethod method);

struct ZanduMethodCall {
    ZanduMethod method;
    uint32_t self = 0;
    std::vector<uint32_t> args;
    uint32_t sites_run = 0;                // site bodies the method ran (pristine bodies add 1 each)
    std::vector<uint32_t> patched_sites;   // sites whose first byte differed from the pristine image
    std::vector<uint32_t> unfilled_sites;  // patched sites whose bytes after the jump are not all 0x90
    bool code_writable = false;            // the code range's protection during the call allowed writes
};

struct ZanduHost {
    std::vector<ZanduMethodCall> calls;
    // Called inside each host method, after recording it (a test re-enters the character here).
    std::function<void(const ZanduMethodCall&)> on_call;
    // Replaces the default result of a method.
    std::function<uint32_t(const ZanduMethodCall&)> result;
    void reset() {
        calls.clear();
        on_call = nullptr;
        result = nullptr;
    }
};
ZanduHost& zandu_host();

// The ids in the host's id vector at 0x89AAC4 and the keys of its map at 0x89AAE8.
inline constexpr uint32_t kHostIds[] = {0x11, 0x22};
inline constexpr uint32_t kHostMapKeys[] = {1, 2, 3};

}  // namespace sim
