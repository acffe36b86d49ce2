/*
 * Builds the host's PlayerInitRecord in host-allocated memory and drives a character module
 * through CharacterFramework: load resolves three exports, the size and build exports are called
 * as cdecl, and the built object's virtual slots are called as thiscall with the object in ecx.
 * build makes the record, passes its address to the module and frees it right after the call
 * returns. The demo runs load, both sizes, build, two ticks and release in that order, and ends at
 * the first call that does not come back.
 */
#include "sim/programs/character_framework.h"

#include <cstring>

#include "hook/code_writer.h"
#include "host/image.h"
#include "host/object_fields.h"
#include "host/quimbel_sites.h"
#include "host/routines.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_zandu.h"

namespace sim {

namespace {

namespace rec = host::zandu::init_record;

// Elements per deque block; each block below is allocated as 2 * 8 = 16 bytes of u16 cards.
constexpr uint32_t kCardsPerBlock = 8;
// The card deque's words after its lead: map, map size, offset, size.
constexpr uint32_t kDequeMap = rec::card_deque + 4;
constexpr uint32_t kDequeMapSize = rec::card_deque + 8;

}  // namespace

// The record: {u32 id, u8 index, u8, u8, pad, deque of u16 {lead, map, map size, offset, size}, u32};
// its deque's blocks come from the host allocator too.
uint32_t make_player_init_record(const PlayerInit& init) {
    // Zeroing the whole record first leaves the deque's map word at 0 when there are no cards,
    // which is what free_player_init_record checks before freeing any block.
    auto* record = static_cast<uint8_t*>(host::game_operator_new(rec::size));
    std::memset(record, 0, rec::size);
    std::memcpy(record + rec::character_id, &init.character_id, 4);
    record[rec::player_index] = init.player_index;
    record[rec::byte5] = init.byte5;
    record[rec::byte6] = init.byte6;
    std::memcpy(record + rec::dword28, &init.dword28, 4);
    uint32_t n = static_cast<uint32_t>(init.cards.size());
    if (n) {
        uint32_t offset = 3;
        // Blocks needed for the offset plus n elements, rounded up: 3 cards give (3+3+7)/8 = 1
        // block, 6 cards give (3+6+7)/8 = 2.
        uint32_t blocks = (offset + n + kCardsPerBlock - 1) / kCardsPerBlock;
        // The map has at least 8 slots and doubles until it covers every block: 9 blocks give 16
        // slots.
        uint32_t map_size = 8;
        while (map_size < blocks) map_size *= 2;
        auto** map = static_cast<uint16_t**>(host::game_operator_new(4 * map_size));
        // Zeroed so that map slots past the last block read as null, which the free loop skips.
        std::memset(map, 0, 4 * map_size);
        for (uint32_t b = 0; b < blocks; ++b) map[b] = static_cast<uint16_t*>(host::game_operator_new(2 * kCardsPerBlock));
        // Element i sits at position offset+i across the blocks: with offset 3, card 5 lands in
        // map[1][0].
        for (uint32_t i = 0; i < n; ++i) map[(offset + i) / kCardsPerBlock][(offset + i) % kCardsPerBlock] = init.cards[i];
        // Stored after the deque's lead word in the order map, map size, offset, size.
        uint32_t fields[4] = {hook::address_of(map), map_size, offset, n};
        std::memcpy(record + kDequeMap, fields, sizeof fields);
    }
    return hook::address_of(record);
}

void free_player_init_record(uint32_t address) {
    auto* record = host::at<uint8_t>(address);
    uint32_t map, map_size;
    std::memcpy(&map, record + kDequeMap, 4);
    std::memcpy(&map_size, record + kDequeMapSize, 4);
    if (map) {
        for (uint32_t b = 0; b < map_size; ++b)
            if (host::at<uint32_t>(map)[b]) host::game_operator_delete(host::at(host::at<uint32_t>(map)[b]));
        host::game_operator_delete(host::at(map));
    }
    host::game_operator_delete(record);
}

CharacterFramework::~CharacterFramework() { unload(); }

bool CharacterFramework::load(const std::wstring& windows_path) {
    // Any module already held is released first, so a second load replaces it.
    unload();
    module_ = LoadLibraryW(windows_path.c_str());
    if (module_ == nullptr) {
        error = "cannot load the character module (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    build_ = hook::address_of(reinterpret_cast<const void*>(GetProcAddress(module_, "buildCharacter")));
    character_size_ = hook::address_of(reinterpret_cast<const void*>(GetProcAddress(module_, "getCharacterSize")));
    object_size_ = hook::address_of(reinterpret_cast<const void*>(GetProcAddress(module_, "getObjectSize")));
    // A missing export ends the load with nothing held, so no address is left to call through.
    if (!build_ || !character_size_ || !object_size_) {
        error = "the character module lacks buildCharacter, getCharacterSize or getObjectSize";
        unload();
        return false;
    }
    return true;
}

void CharacterFramework::unload() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
    build_ = character_size_ = object_size_ = 0;
}

// The module's exports are cdecl; its object's slots are thiscall, removing their arguments.
SiteResult CharacterFramework::call_export(uint32_t address, const std::vector<uint32_t>& args) {
    return call_by_convention(Convention::kCdecl, address, args);
}

int CharacterFramework::character_size(SiteResult* run) {
    SiteResult r = call_export(character_size_, {});
    // The answer is eax whether or not the call came back; a caller that needs to know checks
    // run->reached.
    if (run) *run = r;
    return static_cast<int>(r.regs.eax);
}

int CharacterFramework::object_size(SiteResult* run) {
    SiteResult r = call_export(object_size_, {});
    if (run) *run = r;
    return static_cast<int>(r.regs.eax);
}

uint32_t CharacterFramework::build(const PlayerInit& init, SiteResult* run) {
    uint32_t record = make_player_init_record(init);
    SiteResult r = call_export(build_, {record});
    // The record is freed as soon as the export returns, so the built character must not keep
    // pointers into it.
    free_player_init_record(record);
    if (run) *run = r;
    // A call that did not come back yields 0, the same as a module that built nothing; only `run`
    // tells the two apart.
    return r.reached ? r.regs.eax : 0;
}

SiteResult CharacterFramework::call_slot(uint32_t object, uint32_t slot, const std::vector<uint32_t>& args) {
    Registers regs;
    regs.ecx = object;
    // The object's first word is its virtual table's address, and entry `slot` of that table is
    // the code called, with the object in ecx as thiscall expects.
    return call_by_convention(Convention::kThiscall, host::at<uint32_t>(*host::at<uint32_t>(object))[slot], args, regs);
}

bool demo_character_framework(const std::wstring& windows_path, const std::function<void(const std::string&)>& print,
                              const CallStopped& stopped) {
    CharacterFramework framework;
    if (!framework.load(windows_path)) {
        print("  " + framework.error);
        // A module that will not load is reported and the step still answers true: only a call
        // that does not come back answers false.
        return true;
    }
    SiteResult sized;
    int character_size = framework.character_size(&sized);
    if (!sized.reached) {
        stopped("getCharacterSize", sized);
        return false;
    }
    int object_size = framework.object_size(&sized);
    if (!sized.reached) {
        stopped("getObjectSize", sized);
        return false;
    }
    print("  sizes: character " + std::to_string(character_size) + ", object " + std::to_string(object_size));
    PlayerInit init;
    init.character_id = 22;
    init.cards = {100, 101, 102};
    SiteResult built;
    uint32_t character = framework.build(init, &built);
    if (!built.reached) {
        stopped("buildCharacter", built);
        return false;
    }
    if (character == 0) {
        print("  no character was built");
        return true;
    }
    char line[128];
    std::snprintf(line, sizeof line, "  character built at 0x%08X", character);
    print(line);
    for (int tick = 1; tick <= 2; ++tick) {
        // Cleared before each tick so that the last recorded call belongs to this tick alone.
        zandu_host().calls.clear();
        SiteResult r = framework.tick(character);
        if (!r.reached) {
            stopped("tick " + std::to_string(tick) + " (player slot 10)", r);
            return false;
        }
        const ZanduMethodCall* call = zandu_host().calls.empty() ? nullptr : &zandu_host().calls.back();
        // How many of Quimbel's sites the host's Zandu code met patched tells whether fragments
        // were in: without them every site keeps the host's own code and the character plays as Zandu.
        unsigned patched = call ? static_cast<unsigned>(call->patched_sites.size()) : 0;
        std::snprintf(line, sizeof line, "  tick %d: returned; character id %u; ", tick,
                      *host::at<uint8_t>(character + host::offsets::character_id));
        print(line + (patched == 0 ? std::string("no site patched (no fragments loaded: it plays as Zandu)")
                                   : std::to_string(patched) + " sites ran Quimbel's fragments"));
    }
    SiteResult r = framework.release(character);
    if (!r.reached) {
        stopped("the release through slot 0", r);
        return false;
    }
    print("  released through slot 0: done");
    return true;
}

}  // namespace sim
