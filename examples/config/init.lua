-- NextVesk's configuration: balance options, extra archives, the window title.
-- Every option is set by its key; keys no reader knows are ignored, absent keys keep their defaults.

-- System rules for every character.
set_config_option("system_movement_enable_airjump", true)
set_config_option("system_airtech_set_counter_hit_level", "dust_storm")
set_config_option("system_proration_main_scale", 0.9)
set_config_option("global_crushed_orb_regen_lv_1", 4)

-- Vorna: twelve C-series bullets in a fan (each then deals at least 280/12 spirit damage), and a
-- dash whose speed counts by its size only. Out-of-range values are bounded: the 6A blockstop to 10.
set_config_option("vorna_c_series_number_of_bullets", 12)
set_config_option("vorna_c_series_sp_damage_1", 10)
set_config_option("vorna_c_series_bullet_pattern", "fan")
set_config_option("vorna_dash_speed_init", -11.5)
set_config_option("vorna_6a_series_blockstop", 15)

-- Other characters. The amulet distance is bounded to 127, the ice kick speed kept as a size; the
-- wistel key is spelt "godess", as stored scripts have it.
set_config_option("nadro_velstra_amulet_b_distance", 200)
set_config_option("jorvi_ice_kick_manual_control_speed", -6.5)
set_config_option("wistel_sky_godess_summon_attack_cooldown_lv_0", 400)

-- The game window keeps its own title and gets this after it.
set_config_option("system_ui_window_title_append", " + NextVesk")
-- A whole title of its own would replace it:
-- set_config_option("system_ui_window_title", "kr417 balanced")

-- Extra data archives, relative to this module's folder, added after the game's own three.
-- append_dat_file("config\\data\\extra.dat")

-- A pattern generator for the added character Mirel (id 22, added by vesk2): it runs once, when
-- the game first opens data/character/Mirel/Mirel.pat, and what it leaves is what the game reads.
-- Here every hit of Mirel's first move does a fifth more damage.
register_pattern_generator_with_id("Mirel", 22, function(data)
  local move = data:get_sequence(1, 0)
  for i = 0, move:get_frame_count() - 1 do
    local frame = move:get_frame(i)
    frame.damage = math.floor(frame.damage * 6 / 5)
    move:set_frame(i, frame)
  end
end)
