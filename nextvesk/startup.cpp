#include "nextvesk/startup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

#include "hook/code_writer.h"
#include "host/nextvesk_sites.h"
#include "host/writable_ranges.h"
#include "nextvesk/extra_archives.h"
#include "nextvesk/module_paths.h"
#include "nextvesk/open_file_hook.h"
#include "nextvesk/options/balance_settings.h"
#include "nextvesk/script/lua_environment.h"

namespace nextvesk {

namespace {

bool initialized = false;

constexpr DWORD kModuleNameLength = 1024;

uint32_t address_of(const void* function) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(function)); }

std::string module_folder(HMODULE module) {
    std::string name(kModuleNameLength + 1, '\0');
    GetModuleFileNameA(module, name.data(), kModuleNameLength);
    PathRemoveFileSpecA(name.data());
    name.resize(std::strlen(name.c_str()));
    return name;
}

// Sized to the directory, however long it is, so that it always comes back whole.
std::string current_directory() {
    DWORD needed = GetCurrentDirectoryA(0, nullptr);
    std::string directory(needed + 1, '\0');
    DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(directory.size()), directory.data());
    directory.resize(length < directory.size() ? length : 0);
    return directory;
}

// Each write lifts the protection of its own bytes as well, so a range that could not be made
// writable above does not turn start-up into a crash; a write that cannot be made leaves its site
// as the host has it, and each site works alone.
void write_host_sites() {
    hook::write_bytes(host::addr::startup_archive_block, startup_block_bytes());
    uint32_t displacement = open_file_call_displacement();
    hook::write_bytes(host::addr::pattern_open_call_operand, reinterpret_cast<const uint8_t*>(&displacement),
                      sizeof displacement);
}

}  // namespace

std::vector<uint8_t> startup_block_bytes() {
    uint32_t hook = address_of(reinterpret_cast<const void*>(&load_archives_hook));
    const uint8_t call[] = {0xB8, static_cast<uint8_t>(hook), static_cast<uint8_t>(hook >> 8),
                            static_cast<uint8_t>(hook >> 16), static_cast<uint8_t>(hook >> 24), 0xFF, 0xD0};
    std::vector<uint8_t> bytes(host::addr::startup_archive_block_length, 0x90);
    std::copy(std::begin(call), std::end(call), bytes.begin());
    return bytes;
}

uint32_t open_file_call_displacement() {
    return address_of(reinterpret_cast<const void*>(&open_file_hook)) - host::addr::pattern_open_call_end;
}

bool module_initialized() { return initialized; }

void initialize_module(HMODULE module) {
    if (initialized) return;
    initialized = true;
    run_startup(module);
}

void run_startup(HMODULE module) {
    // The scripts' math.random draws from the runtime's generator.
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    // Writable while the script runs (its memory writers rely on it) and while the two sites are
    // written; each range gets its own protection back at the end, in this order. Without it the
    // script's writes and the sites would each fault or half-land: nothing is written at all.
    host::WritableRanges writable({host::kCode, host::kData, host::kReadOnlyData});
    if (!writable.ok()) {
        MessageBoxA(nullptr, "The game's memory cannot be made writable: NextVesk changes nothing.", "NextVesk",
                    MB_ICONERROR);
        return;
    }

    nextvesk_folder = module_folder(module);
    std::string script = nextvesk_folder + "\\config" + "\\init.lua";

    std::string saved_directory = current_directory();
    SetCurrentDirectoryA(nextvesk_folder.c_str());
    run_init_script(script, balance_settings);
    SetCurrentDirectoryA(saved_directory.c_str());

    write_host_sites();
}

}  // namespace nextvesk
