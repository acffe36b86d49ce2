#pragma once
// The configuration functions of the script: options, extra archives, a message box.
struct lua_State;

namespace nextvesk {

// Publishes set_config_option, append_dat_file, remove_dat_file and show_message_box (the
// pattern generators' two registration functions join between the archive functions and the
// message box when generators land).
void publish_script_functions(lua_State* L);

}  // namespace nextvesk
