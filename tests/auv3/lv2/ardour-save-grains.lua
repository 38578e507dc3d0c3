-- Run by ardour7-lua: a new session with Ondavel on a MIDI track, set from its preset "Grains"
-- (a state that names a sample, with the granular voice raised), and a range marker over its
-- first two seconds, saved. SESSION_DIR names the session's folder, SCRIPTS_DIR the folder of
-- these scripts.
local s, insert = dofile(os.getenv("SCRIPTS_DIR") .. "/ardour-ondavel-session.lua")
local plugin = insert:to_insert():plugin(0)
local preset = plugin:preset_by_label("Grains")
assert(preset, "Ardour does not list the preset")
assert(plugin:load_preset(preset), "the preset does not load")
s:locations():add_range(Temporal.timepos_t(0), Temporal.timepos_t(2 * 48000))
s:save_state("", false, false, false, false, false)
close_session()
io.stderr:write("saved\n")
