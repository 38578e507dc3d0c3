-- Run by ardour7-lua: a new session with Ondavel on a MIDI track, set from its preset "Grains"
-- (a state that names a sample, with the granular voice raised), and a range marker over its
-- first two seconds, saved. SESSION_DIR names the session's folder.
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
local plugin = insert:to_insert():plugin(0)
local preset = plugin:preset_by_label("Grains")
assert(preset, "Ardour does not list the preset")
assert(plugin:load_preset(preset), "the preset does not load")
s:locations():add_range(Temporal.timepos_t(0), Temporal.timepos_t(2 * 48000))
s:save_state("", false, false, false, false, false)
close_session()
io.stderr:write("saved\n")
