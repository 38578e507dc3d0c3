-- Run by ardour7-lua: a new session with Ondavel on a MIDI track, two of its parameters set,
-- a second of the transport rolling, then saved. SESSION_DIR names the session's folder,
-- SCRIPTS_DIR the folder of these scripts.
local s, plugin = dofile(os.getenv("SCRIPTS_DIR") .. "/ardour-ondavel-session.lua")
-- Volume and Detune, by their control ports' order.
assert(ARDOUR.LuaAPI.set_processor_param(plugin, 0, 42), "Volume not set")
assert(ARDOUR.LuaAPI.set_processor_param(plugin, 3, 77), "Detune not set")
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(1000000)
assert(s:transport_sample() > 0, "the transport did not roll")
s:save_state("", false, false, false, false, false)
close_session()
io.stderr:write("saved\n")
