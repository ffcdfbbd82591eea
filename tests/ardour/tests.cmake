# Corvane in Ardour 7, headless (tests/ardour/ardour_roundtrip.py), as VST 2.4
# and as LV2: a new session plays a MIDI file through the plug-in with
# parameters edited by the host, exports, saves and reloads; both exports must
# equal corvane-render's render. Not in the sanitizer builds: Ardour is not built with their runtime.
if(NOT WIN32 AND NOT CORVANE_SANITIZE)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_FOUND)
    add_test(NAME ardour_round_trip_vst
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/ardour/ardour_roundtrip.py
              --kind vst --plugin $<TARGET_FILE:Corvane> --tool $<TARGET_FILE:corvane-render>
              --midi ${PROJECT_SOURCE_DIR}/examples/brass_stabs.mid
              --work ${CMAKE_BINARY_DIR}/tests/ardour/vst)
    set_tests_properties(ardour_round_trip_vst PROPERTIES
      SKIP_RETURN_CODE 77 LABELS ardour TIMEOUT 900)
    add_test(NAME ardour_round_trip_lv2
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/ardour/ardour_roundtrip.py
              --kind lv2 --plugin ${CORVANE_LV2_BUNDLE} --tool $<TARGET_FILE:corvane-render>
              --midi ${PROJECT_SOURCE_DIR}/examples/brass_stabs.mid
              --work ${CMAKE_BINARY_DIR}/tests/ardour/lv2)
    set_tests_properties(ardour_round_trip_lv2 PROPERTIES
      SKIP_RETURN_CODE 77 LABELS ardour TIMEOUT 900)
  endif()
endif()
