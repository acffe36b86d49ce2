#pragma once
// The character framework stand-in: loads a character module, asks it for its sizes, builds a
// character for a match from a PlayerInitRecord in host memory, runs the host's per-tick method
// on it and releases it through its slot 0, each call made from host-style code (arguments on
// the stack, this in ecx, the stack only 4-byte aligned).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win.h"
#include "sim/runner/site_runner.h"

namespace sim {

struct PlayerInit {
    uint32_t character_id = 0;
    uint8_t player_index = 0;
    uint8_t byte5 = 0;
    uint8_t byte6 = 0;
    std::vector<uint16_t> cards;
    uint32_t dword28 = 0;
};

// The host's PlayerInitRecord for `init`, in host memory; its card deque starts three elements into
// its first block, so a copy must follow the deque's offset.
uint32_t make_player_init_record(const PlayerInit& init);
void free_player_init_record(uint32_t record);

class CharacterFramework {
public:
    ~CharacterFramework();

    // False (with `error`) when the library cannot be loaded or lacks an export.
    bool load(const std::wstring& windows_path);
    void unload();

    // `run`, when given, gets the call's run.
    int character_size(SiteResult* run = nullptr);
    int object_size(SiteResult* run = nullptr);
    // The character object, or 0 when the module built none; `run` gets the call's run.
    uint32_t build(const PlayerInit& init, SiteResult* run = nullptr);
    // Virtual slot `slot` of `object` with `args` pushed as the host pushes them.
    SiteResult call_slot(uint32_t object, uint32_t slot, const std::vector<uint32_t>& args = {});
    // The per-tick method (player slot 10).
    SiteResult tick(uint32_t character) { return call_slot(character, 10); }
    // Slot 0 with flag 1: destroy and free.
    SiteResult release(uint32_t character) { return call_slot(character, 0, {1}); }

    std::string error;
    HMODULE module() const { return module_; }

private:
    SiteResult call_export(uint32_t address, const std::vector<uint32_t>& args);
    HMODULE module_ = nullptr;
    uint32_t build_ = 0, character_size_ = 0, object_size_ = 0;
};

// The demo's step: load the module, size, build, run a few ticks, release, printing each step. A
// call that does not come back ends the step: `stopped` gets its name and run while the module is
// still loaded (its code can still be told apart), and the answer is false.
using CallStopped = std::function<void(const std::string& call, const SiteResult& run)>;
bool demo_character_framework(const std::wstring& windows_path, const std::function<void(const std::string&)>& print,
                              const CallStopped& stopped);

}  // namespace sim
