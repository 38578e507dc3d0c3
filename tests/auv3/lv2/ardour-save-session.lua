-- Run by ardour7-lua: a new session with Ondavel on a MIDI track, two of its parameters set,
-- a second of the transport rolling, then saved. SESSION_DIR names the session's folder.
local dir = os.getenv("SESSION_DIR")
AudioEngine:set_backend("JACK", "", "")
local s = create_session(dir, "ondavel", 48000)
assert(s, "no session")
local info = ARDOUR.LuaAPI.new_plugin_info("urn:tarnwick:ondavel", ARDOUR.PluginType.LV2)
assert(not info:isnil(), "Ardour does not know the plug-in")
local tracks = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
  ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, "Ondavel",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
assert(tracks:size() == 1, "no track")
local plugin = tracks:front():nth_plugin(0)
assert(not plugin:isnil(), "the track has no plug-in")
-- Volume and Detune, by their control ports' order.
assert(ARDOUR.LuaAPI.set_processor_param(plugin, 0, 42), "Volume not set")
assert(ARDOUR.LuaAPI.set_processor_param(plugin, 3, 77), "Detune not set")
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(1000000)
assert(s:transport_sample() > 0, "the transport did not roll")
s:save_state("", false, false, false, false, false)
close_session()
io.stderr:write("saved\n")
