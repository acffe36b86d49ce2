// NextVesk's start-up (state with the whole API, a script that sets every system and global key,
// the settings record, the two host sites) against a bare Lua state running an empty script.
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "nextvesk/extra_archives.h"
#include "nextvesk/script/pattern_lua.h"
#include "nextvesk/options/option_store.h"
#include "nextvesk/startup.h"
#include "platform/linux/test_control.h"
#include "sim/host_image.h"

namespace {

const char* kScript = R"(
for _, k in ipairs{'system_misc_alt_reigeki', 'system_movement_enable_airjump',
    'system_movement_disable_hard_landing', 'system_movement_enable_dash_cancel',
    'system_movement_disable_up_flight', 'system_proration_disable', 'system_combo_limit_disable',
    'system_combo_correction_disable', 'system_input_reader_enable_236_via_4136',
    'system_misc_force_max_skill_level', 'system_misc_conditional_framestop',
    'system_misc_conditional_attack_stun', 'system_misc_border_disable_counter', 'system_weather_disable',
    'system_weather_disable_timer_during_clear', 'system_weather_river_mist_qel_mode',
    'system_misc_enable_spirit_usage_handler', 'system_enable_universal_interceptor'} do
  set_config_option(k, true)
end
set_config_option('system_movement_air_motion_min_height', 90)
set_config_option('system_airtech_set_counter_hit_level', 'dust_storm')
set_config_option('system_counter_hit_framestop', 3)
set_config_option('system_airtech_global_untech_increment', 2)
set_config_option('system_proration_main_scale', 0.9)
set_config_option('system_proration_difference_scale', 0.1)
set_config_option('system_proration_increment', 5)
set_config_option('global_max_health', 12000)
set_config_option('system_ui_window_title', 'Bench')
set_config_option('system_ui_window_title_append', ' [bench]')
for i = 1, 5 do set_config_option('global_crushed_orb_regen_lv_' .. i, i) end
)";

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
    }
}

void BM_bare_lua_empty_script(benchmark::State& state) {
    for (auto _ : state) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        luaL_loadstring(L, "");
        lua_pcall(L, 0, 0, 0);
        lua_close(L);
    }
}

BENCHMARK(BM_bare_lua_empty_script);
BENCHMARK(BM_nextvesk_initialize);

}  // namespace

BENCHMARK_MAIN();
