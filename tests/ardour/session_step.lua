-- One step of the Ardour round trip, run by ardour7-lua on the Dummy backend
-- (see ardour_roundtrip.py):
--   session_step.lua create FOLDER NAME KIND PLUGIN PRESET
--       a new session with one MIDI track playing the instrument, the
--       program chosen by its preset, saved
--   session_step.lua edit FOLDER NAME SETTINGS EXPORT_FOLDER EXPORT_NAME FRAMES FORMAT
--       the session loaded, parameters set through the host (SETTINGS is
--       "index=value,..." in the plug-in's own units), exported, saved
--   session_step.lua export FOLDER NAME EXPORT_FOLDER EXPORT_NAME FRAMES FORMAT
--       the session loaded and exported as it was saved
-- Each step prints "step done" last; anything else is a failure or a crash.

local step = arg[1]

local function start_engine()
  local backend = AudioEngine:set_backend("None (Dummy)", "", "")
  assert(backend, "no Dummy backend")
  backend:set_device_name("Silence")
  assert(AudioEngine:start(false) == 0, "the engine did not start")
end

local function instrument(session)
  local route = session:route_by_name("Corvane")
  assert(not route:isnil(), "no Corvane track")
  local insert = route:the_instrument()
  assert(not insert:isnil(), "the track has no instrument")
  return insert
end

local function export(session, folder, name, frames, format)
  local e = session:simple_export()
  e:set_name(name)
  e:set_folder(folder)
  e:set_range(0, tonumber(frames))
  assert(e:set_preset(format), "no export preset " .. format)
  assert(e:check_outputs(), "nothing to export")
  assert(e:run_export(), "the export failed")
end

start_engine()

if step == "create" then
  local folder, name, kind, plugin, preset = arg[2], arg[3], arg[4], arg[5], arg[6]
  local session = create_session(folder, name, 44100)
  assert(session, "no session")
  local type = kind == "lv2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.LXVST
  local info = ARDOUR.LuaAPI.new_plugin_info(plugin, type)
  assert(not info:isnil(), "Ardour does not know the plug-in " .. plugin)
  local tracks = session:new_midi_track(
    ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
    true, info, nil, nil, 1, "Corvane", ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, true, false)
  assert(tracks:size() == 1, "no track")
  -- Ardour connects a new track to the master bus from a thread of its own:
  -- a save before that keeps a track nobody hears. Wait for it, and connect
  -- what it has not.
  ARDOUR.LuaAPI.wait_for_process_callback(16, 2000000)
  local outputs = tracks:front():output()
  for i = 0, outputs:n_ports():n_audio() - 1 do
    local port = outputs:audio(i)
    if not port:connected() then outputs:connect(port, "Master/audio_in " .. (i + 1), nil) end
    assert(port:connected(), port:name() .. " is not connected")
  end
  local p = instrument(session):to_insert():plugin(0)
  local record = p:preset_by_uri(preset)
  assert(record, "no preset " .. preset)
  assert(p:load_preset(record), "the preset did not load")
  session:save_state("", false, false, false, false, false)
  close_session()
elseif step == "edit" or step == "export" then
  local folder, name = arg[2], arg[3]
  local session = load_session(folder, name)
  assert(session, "the session did not load")
  local rest = step == "edit" and 5 or 4
  if step == "edit" then
    local insert = instrument(session)
    for index, value in arg[4]:gmatch("(%d+)=([^,]+)") do
      assert(ARDOUR.LuaAPI.set_processor_param(insert, tonumber(index), tonumber(value)),
             "parameter " .. index .. " was not set")
    end
  end
  export(session, arg[rest], arg[rest + 1], arg[rest + 2], arg[rest + 3])
  if step == "edit" then session:save_state("", false, false, false, false, false) end
  close_session()
else
  error("unknown step " .. tostring(step))
end
print("step done")
