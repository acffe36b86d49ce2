// NextVesk's start-up (state with the whole API, a script that sets every option key, the settings
// record, the two host sites, the host ranges unprotected and protected again) against a bare Lua
// state running the same script. Target: at most three times the reference.
#include <lua.hpp>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_ratio.h"
#include "nextvesk/extra_archives.h"
#include "nextvesk/script/pattern_lua.h"
#include "nextvesk/options/option_keys.h"
#include "nextvesk/options/option_store.h"
#include "nextvesk/startup.h"
#include "platform/linux/test_control.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_image.h"

namespace {

// One set_config_option line per key that a reader knows, about six hundred, each with a value of
// its getter's kind.
std::string every_key_script() {
    std::string script;
    for (auto table : {nextvesk::system_option_keys(), nextvesk::vorna_option_keys(), nextvesk::character_option_keys()}) {
        for (const nextvesk::OptionKey& row : table) {
            std::string value;
            switch (row.getter) {
                case nextvesk::Getter::Bool:
                case nextvesk::Getter::BoolOr:
                case nextvesk::Getter::RuleOnly: value = "true"; break;
                case nextvesk::Getter::String: value = "'i1'"; break;
                case nextvesk::Getter::Enumeration: value = "'fan'"; break;
                default: value = "3.5"; break;
            }
            script += "set_config_option('" + std::string(row.key) + "', " + value + ")\n";
        }
    }
    return script;
}

const std::string kScript = every_key_script();

// A module folder with the script, and an in-process module whose file lies in it.
struct ModuleFolder {
    std::filesystem::path root;
    HMODULE module = nullptr;
    ModuleFolder() {
        char name[] = "/tmp/nextvesk-bench-XXXXXX";
        root = ::mkdtemp(name);
        std::filesystem::create_directories(root / "config");
        std::ofstream(root / "config" / "init.lua") << kScript;
        module = kr::winsim::register_module({kr::winsim::windows_path((root / "NextVesk.dat").string()), {}, nullptr});
    }
    ~ModuleFolder() {
        kr::winsim::unregister_module(module);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

void BM_nextvesk_initialize(benchmark::State& state) {
    sim::reset_host();
    ModuleFolder folder;
    for (auto _ : state) {
        nextvesk::option_store().clear();
        nextvesk::dat_file_list.clear();
        nextvesk::run_startup(folder.module);
        // The module keeps its state for the process; the benchmark makes one per round.
        lua_close(nextvesk::script_state);
        // The simulated host notes every call of its routines: dropped each round, not grown.
        sim::fake_host().calls.clear();
    }
}

// The reference: the same script in a state with the standard libraries, whose set_config_option
// does nothing.
void BM_bare_lua_same_script(benchmark::State& state) {
    for (auto _ : state) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        lua_register(L, "set_config_option", [](lua_State*) { return 0; });
        if (luaL_loadstring(L, kScript.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) state.SkipWithError("script failed");
        lua_close(L);
    }
}

BENCHMARK(BM_bare_lua_same_script);
BENCHMARK(BM_nextvesk_initialize);

}  // namespace

BENCHMARK_RATIO_MAIN({"nextvesk_startup", "BM_nextvesk_initialize", "BM_bare_lua_same_script", 3.0})
