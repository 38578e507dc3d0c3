-- Loaded by the session scripts: a new session at SESSION_DIR with Ondavel on a MIDI track,
-- on the JACK backend. Returns the session and the track's plug-in insert.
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
local insert = tracks:front():nth_plugin(0)
assert(not insert:isnil(), "the track has no plug-in")
return s, insert
