/*
 * Builds the simulated Zandu host inside the image and records every call into it.
 * place_zandu_host writes the site bodies, one routine per method with a zero-terminated table of
 * the sites it calls, and the player, object-list and sprite vtables, filling slots nobody
 * overrides with small recorders. It also routes the two release routines to fakes and writes the
 * id vector and map. When the image runs, a method calls its sites, stores how many bodies ran in
 * its counter cell, then calls method_probe. method_probe snapshots which sites are patched and
 * how the code is protected, appends that to the shared zandu_host() and fake_host() logs, and
 * returns the method's result.
 */
#include "sim/host/host_zandu.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "hook/code_writer.h"
#include "host/quimbel_patch_sites.h"
#include "host/quimbel_sites.h"
#include "host/routines.h"
#include "platform/win.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_content.h"
#include "sim/host/host_image.h"

namespace sim {

namespace {

namespace x86 = asmjit::x86;
namespace Z = host::zandu;

// Where the simulator puts what the real host has elsewhere: the methods' code, recorders for
// the slots nobody overrides, the site chains, the counters and the host's globals' contents.
constexpr uint32_t kMethodCode = 0x641000;         // one method per 0x100
constexpr uint32_t kRecorderCode = 0x643000;       // one recorder per 0x10
constexpr uint32_t kChainTables = 0x87A000;        // read-only data
constexpr uint32_t kCounterCells = kZanduCounterCells;
constexpr uint32_t kGlobalsStorage = 0x89B000;     // vector storage and map nodes

// `arg_bytes` is both how many stack bytes the probe copies as arguments (4 per value) and what
// the method's `ret` pops; `sites` is the chain the method calls in order.
struct MethodShape {
    uint16_t arg_bytes;
    const Z::SiteRow* sites;
    uint32_t site_count;
};

// Indexed by the ZanduMethod value; a null site list leaves the chain table holding only its
// terminating 0, so that method runs no bodies and stores a count of 0.
const MethodShape kShapes[kZanduMethodCount] = {
    {0, Z::kPlayerSlot10Sites, std::size(Z::kPlayerSlot10Sites)},
    {0, Z::kPlayerSlot15Sites, std::size(Z::kPlayerSlot15Sites)},
    {0, nullptr, 0},
    {0, Z::kPlayerSlot20Sites, std::size(Z::kPlayerSlot20Sites)},
    {0, nullptr, 0},
    {0, nullptr, 0},
    {4, nullptr, 0},
    {Z::kObjectListSlot1ArgBytes, nullptr, 0},
    {0, Z::kObjectListSlot4Sites, std::size(Z::kObjectListSlot4Sites)},
};

// Player vtable slot of each method; only ids below ObjectListSlot1 are read, so the two trailing
// zeros are never used.
const uint32_t kPlayerSlotOf[kZanduMethodCount] = {10, 15, 17, 20, 22, 23, 24, 0, 0};

// `args` points at the method's first stack argument, because the method body has pushed ebx and
// esi above its return address before passing esp+12.
HOST_ENTRY uint32_t HOST_CDECL method_probe(uint32_t id, void* self, const uint32_t* args) {
    auto method = static_cast<ZanduMethod>(id);
    ZanduMethodCall call;
    call.method = method;
    call.self = hook::address_of(self);
    // PlayerSlot24 has 4 argument bytes, so one value is copied; methods with 0 argument bytes get
    // an empty list.
    call.args.assign(args, args + kShapes[id].arg_bytes / 4);
    // Reads back the eax total that the method body stored in its counter cell just before calling
    // here.
    call.sites_run = *host::at<uint32_t>(kCounterCells + 4 * id);
    for (const auto& s : Z::kAllSites) {
        // Only the first byte is compared with the pristine image, so a change further inside a
        // site does not count as patched.
        if (*host::at<uint8_t>(s.address) == host().pristine(s.address)) continue;
        call.patched_sites.push_back(s.address);
        // The bytes after a rel32 jump must all be nops; a site no longer than the jump has an
        // empty tail, which all_of accepts, so it is never listed as unfilled.
        const uint8_t* tail = host::at<uint8_t>(s.address + hook::kRel32Length);
        if (!std::all_of(tail, tail + (s.length - hook::kRel32Length), [](uint8_t b) { return b == hook::kNop; }))
            call.unfilled_sites.push_back(s.address);
    }
    // Only the protection of the first page of the code range is checked, as it stands during this
    // call.
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(host::at(host::kCode.start), &info, sizeof info);
    call.code_writable = info.Protect == PAGE_EXECUTE_READWRITE || info.Protect == PAGE_EXECUTE_WRITECOPY ||
                         info.Protect == PAGE_READWRITE;
    fake_host().calls.push_back({std::string("zandu_") + zandu_method_name(method), call.self, call.args, {}});
    ZanduHost& z = zandu_host();
    z.calls.push_back(call);
    // on_call runs after both logs are appended, so a callback that re-enters the character sees
    // this call already recorded; an installed `result` replaces both defaults.
    if (z.on_call) z.on_call(call);
    if (z.result) return z.result(call);
    // The default result wraps at 8 bits: an argument of 0xFF gives 0.
    if (method == ZanduMethod::PlayerSlot24) return (call.args[0] + 1) & 0xFF;
    // First plus ninth argument.
    if (method == ZanduMethod::ObjectListSlot1) return call.args[0] + call.args[8];
    return 0;
}

HOST_ENTRY void HOST_CDECL slot_recorder(uint32_t id, void* self) {
    record_host_call("zandu_host_slot", self, {id});
}

HOST_ENTRY void HOST_THISCALL release_handle(void* registry, uint32_t handle) {
    record_host_call("release_handle", registry, {handle});
}

HOST_ENTRY void HOST_THISCALL release_table_entry(void* table, uint32_t entry) {
    record_host_call("release_table_entry", table, {entry});
}

// `starts` tells whether another site begins exactly where this one ends.
void place_sites() {
    const auto& all = Z::kAllSites;
    std::set<uint32_t> starts;
    for (const auto& s : all) starts.insert(s.address);
    // Each body adds 1 to eax over its whole length without a single 0x90, so a patched site whose
    // tail was not filled shows: `add eax, 1` (5 bytes), its 6-byte form, or the 5-byte form and a
    // short jump over int3 bytes.
    for (const auto& s : all) {
        std::vector<uint8_t> body;
        if (s.length == 6) {
            body = {0x81, 0xC0, 0x01, 0x00, 0x00, 0x00};
        } else {
            body = {0x05, 0x01, 0x00, 0x00, 0x00};
            if (s.length > 5) {
                body.push_back(0xEB);
                // The jump skips the int3 padding to the site's end: a 9-byte site has a 5-byte
                // add, a 2-byte jump with displacement 2, then two 0xCC; a 7-byte site gets
                // displacement 0.
                body.push_back(static_cast<uint8_t>(s.length - 7));
                body.resize(s.length, 0xCC);
            }
        }
        // A site with another site directly behind it gets no ret and falls through into it, so
        // one call from the chain runs both bodies and eax counts each.
        if (!starts.count(s.address + s.length)) body.push_back(0xC3);
        place_bytes(s.address, body);
    }
}

void place_method(uint32_t id, uint32_t entry, uint32_t chain) {
    const MethodShape& shape = kShapes[id];
    std::vector<uint32_t> table;
    for (uint32_t i = 0; i < shape.site_count; ++i) table.push_back(shape.sites[i].address);
    table.push_back(0);
    // The table is written as raw 32-bit words, site addresses in list order followed by 0.
    place_bytes(chain, std::vector<uint8_t>(reinterpret_cast<uint8_t*>(table.data()),
                                            reinterpret_cast<uint8_t*>(table.data() + table.size())));
    place_code(entry, [&](x86::Assembler& a) {
        asmjit::Label next = a.newLabel(), done = a.newLabel();
        a.push(x86::ebx);
        a.push(x86::esi);
        // this is kept in esi because ecx is not preserved across the site calls and the probe
        // call.
        a.mov(x86::esi, x86::ecx);
        // eax starts at 0 so each pristine body adds exactly 1 to the count.
        a.xor_(x86::eax, x86::eax);
        a.mov(x86::ebx, chain);
        a.bind(next);
        a.mov(x86::edx, x86::dword_ptr(x86::ebx));
        a.test(x86::edx, x86::edx);
        a.jz(done);
        a.call(x86::edx);
        a.add(x86::ebx, 4);
        a.jmp(next);
        a.bind(done);
        // eax now holds the number of bodies that ran, e.g. 3 for a chain of three pristine sites.
        a.mov(x86::dword_ptr(kCounterCells + 4 * id), x86::eax);
        a.lea(x86::edx, x86::dword_ptr(x86::esp, 12));
        a.push(x86::edx);
        a.push(x86::esi);
        a.push(id);
        // method_probe is cdecl, so the 12 bytes of its three arguments are removed here; its eax
        // is left untouched as the method's result.
        a.call(asmjit::imm(hook::address_of(&method_probe)));
        a.add(x86::esp, 12);
        a.pop(x86::esi);
        a.pop(x86::ebx);
        // The method removes its own stack arguments, e.g. `ret 4` for PlayerSlot24.
        if (shape.arg_bytes)
            a.ret(shape.arg_bytes);
        else
            a.ret();
    });
}

// A host routine that records (id, this) and returns without touching the stack arguments.
uint32_t place_recorder(uint32_t address, uint32_t id) {
    // ecx (this) and the id go to slot_recorder as cdecl arguments; returning the address lets
    // callers write it straight into a vtable cell.
    place_code(address, [&](x86::Assembler& a) {
        a.push(x86::ecx);
        a.push(id);
        a.call(asmjit::imm(hook::address_of(&slot_recorder)));
        a.add(x86::esp, 8);
        a.ret();
    });
    return address;
}

// The host's id vector {lead, begin, end, capacity} and map {lead, head, size} with nodes
// {left, parent, right, key, value, colour, nil}: a black root with key 2 and red children 1 and
// 3, so that neither end of the tree is its root.
void place_globals() {
    uint32_t ids = kGlobalsStorage;
    for (uint32_t i = 0; i < std::size(kHostIds); ++i) place_u32(ids + 4 * i, kHostIds[i]);
    uint32_t ids_end = ids + 4 * std::size(kHostIds);
    // The vector is full: capacity equals end.
    place_u32(Z::kHostIdVector, 0);
    place_u32(Z::kHostIdVector + 4, ids);
    place_u32(Z::kHostIdVector + 8, ids_end);
    place_u32(Z::kHostIdVector + 12, ids_end);

    // Head and three nodes, 0x20 bytes apart.
    uint32_t head = kGlobalsStorage + 0x100, root = head + 0x20, right = head + 0x40, left = head + 0x60;
    auto node = [](uint32_t at, uint32_t left, uint32_t parent, uint32_t r, uint32_t key, uint8_t colour, uint8_t nil) {
        place_u32(at, left);
        place_u32(at + 4, parent);
        place_u32(at + 8, r);
        place_u32(at + 12, key);
        // Each node's value is its key times 100.
        place_u32(at + 16, key * 100);
        place_bytes(at + 20, {colour, nil, 0, 0});
    };
    // The head's left and right hold the leftmost and rightmost nodes and its parent holds the
    // root; the leaves' empty links point back at the head.
    node(head, left, root, right, 0, 1, 1);
    node(root, left, head, right, kHostMapKeys[1], 1, 0);
    node(left, head, root, head, kHostMapKeys[0], 0, 0);
    node(right, head, root, head, kHostMapKeys[2], 0, 0);
    place_u32(Z::kHostMap, 0);
    place_u32(Z::kHostMap + 4, head);
    place_u32(Z::kHostMap + 8, std::size(kHostMapKeys));
}

}  // namespace

const char* zandu_method_name(ZanduMethod method) {
    static const char* const names[kZanduMethodCount] = {
        "player_slot10", "player_slot15", "player_slot17", "player_slot20",   "player_slot22",
        "player_slot23", "player_slot24", "list_slot1",    "list_slot4"};
    return names[static_cast<uint32_t>(method)];
}

// ObjectListSlot4 runs at its fixed host address; the others are 0x100 apart, e.g. PlayerSlot20
// (id 3) at kMethodCode + 0x300.
uint32_t zandu_method_entry(ZanduMethod method) {
    if (method == ZanduMethod::ObjectListSlot4) return Z::kObjectListSlot4;
    return kMethodCode + 0x100 * static_cast<uint32_t>(method);
}

ZanduHost& zandu_host() {
    static ZanduHost z;
    return z;
}

// Each method's chain table sits 0x400 after the previous one.
void place_zandu_host() {
    place_sites();
    for (uint32_t id = 0; id < kZanduMethodCount; ++id)
        place_method(id, zandu_method_entry(static_cast<ZanduMethod>(id)), kChainTables + 0x400 * id);
    // Zandu's player vtable: the overridden slots' methods, recorders (ids 0..24) elsewhere.
    for (uint32_t k = 0; k < Z::kPlayerSlotCount; ++k)
        place_u32(Z::player_slot_cell(k), place_recorder(kRecorderCode + 0x10 * k, k));
    // Overwrites the recorder cells of the overridden player slots, e.g. id 3 goes to slot 20.
    for (uint32_t id = 0; id < static_cast<uint32_t>(ZanduMethod::ObjectListSlot1); ++id)
        place_u32(Z::player_slot_cell(kPlayerSlotOf[id]), zandu_method_entry(static_cast<ZanduMethod>(id)));
    // Zandu's object-list vtable (recorders 100..109) and the list slots' fixed host targets (102..109).
    for (uint32_t k = 0; k < Z::kObjectListSlotCount; ++k)
        place_u32(Z::object_list_slot_cell(k), place_recorder(kRecorderCode + 0x200 + 0x10 * k, 100 + k));
    place_u32(Z::object_list_slot_cell(1), zandu_method_entry(ZanduMethod::ObjectListSlot1));
    // The fixed host targets of list slots 2 onward get recorders at their own addresses, except
    // the one that is ObjectListSlot4's entry, which keeps the method written by place_method.
    for (uint32_t k = 2; k < Z::kObjectListSlotCount; ++k)
        if (Z::kObjectListHostSlots[k - 2] != Z::kObjectListSlot4) place_recorder(Z::kObjectListHostSlots[k - 2], 100 + k);
    // Sprite slots (recorders 201..207 and 301..303).
    for (uint32_t k = 1; k < 8; ++k)
        place_u32(Z::kSpriteSlotCells + 4 * (k - 1), place_recorder(kRecorderCode + 0x400 + 0x10 * k, 200 + k));
    for (uint32_t k = 1; k < 4; ++k)
        place_u32(Z::kSpriteExSlotCells + 4 * (k - 1), place_recorder(kRecorderCode + 0x500 + 0x10 * k, 300 + k));
    route_to_fake(Z::kReleaseHandle, reinterpret_cast<const void*>(&release_handle));
    route_to_fake(Z::kReleaseTableEntry, reinterpret_cast<const void*>(&release_table_entry));
    place_globals();
}

}  // namespace sim
