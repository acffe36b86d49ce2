#pragma once
// The mod loader stand-in: loads mods in order, calls CheckVersion with the host digest, then
// Initialize with the mod's own handle, and AtExit at shut-down where a mod exports it. It calls
// them as cdecl with the stack only 4-byte aligned, as code in the host process does.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/digest.h"
#include "platform/win.h"

namespace sim {

class ModLoader {
public:
    explicit ModLoader(std::array<uint8_t, 16> digest = host::kExpectedDigest) : digest_(digest) {}

    struct Mod {
        std::wstring path;
        HMODULE module = nullptr;
        bool accepted = false;     // CheckVersion's answer
        bool initialized = false;  // Initialize's answer
        bool cdecl_kept = true;    // no export it called took its argument off the loader's stack
    };

    // Loads one mod; false when the library cannot be loaded (its line gives the Windows error text,
    // the code and the file looked for) or lacks the two exports.
    // A mod whose CheckVersion answers false is not initialised.
    bool load(const std::wstring& windows_path);
    // Calls AtExit of every loaded mod that exports it, in load order.
    void shut_down();

    const std::vector<Mod>& mods() const { return mods_; }
    // One line per step: "load ...", "CheckVersion -> true", "Initialize -> true", "AtExit".
    const std::vector<std::string>& log() const { return log_; }

    // Called with each log line as it happens (the demo prints them in order with what the mods print).
    std::function<void(const std::string&)> on_log;

private:
    void note(std::string line);
    // The export's one-byte answer; a callee that removed its argument is noted.
    uint8_t call_export(Mod& mod, const void* function, uint32_t argument, const char* name);
    std::array<uint8_t, 16> digest_;
    std::vector<Mod> mods_;
    std::vector<std::string> log_;
};

}  // namespace sim
