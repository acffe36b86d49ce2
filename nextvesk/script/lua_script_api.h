#pragma once
// The configuration functions of the script: options, extra archives, a message box.
struct lua_State;

namespace nextvesk {

// Publishes set_config_option, append_dat_file, remove_dat_file, register_pattern_generator,
// register_pattern_generator_with_id and show_message_box, in that order.
void publish_script_functions(lua_State* L);

}  // namespace nextvesk
