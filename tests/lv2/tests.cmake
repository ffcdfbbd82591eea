# The LV2 bundle: its description as the LV2 tools read it.
if(NOT WIN32)
  # A host built without the sanitizer cannot load a sanitizer-built plug-in
  # (its runtime must come first in the process), so those builds check the
  # description only; the adapter's own tests run that plug-in instrumented.
  if(CORVANE_SANITIZE)
    set(lv2_run_check describe-only)
  else()
    set(lv2_run_check run)
  endif()
  add_test(NAME lv2_bundle_is_valid
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/lv2/validate_bundle.sh ${CORVANE_LV2_BUNDLE}
            urn:corvane:instrument 20 ${lv2_run_check})
  set_tests_properties(lv2_bundle_is_valid PROPERTIES SKIP_RETURN_CODE 77 LABELS lv2 TIMEOUT 120)
endif()

# cmake --install puts every plug-in where its hosts look.
if(NOT WIN32)
  add_test(NAME install_puts_the_plugins_where_hosts_look
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/lv2/install_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(install_puts_the_plugins_where_hosts_look PROPERTIES
    LABELS lv2 TIMEOUT 120)
endif()

# A real-time host: jalv under a JACK server of its own, notes from
# jack_midiseq, the output recorded by jack_capture. Not in the sanitizer
# builds, whose libraries need their runtime in the host.
if(NOT WIN32 AND NOT CORVANE_SANITIZE)
  add_test(NAME lv2_plays_in_jalv_under_jack
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/lv2/jack_smoke.sh urn:corvane:instrument
            ${CORVANE_LV2_BUNDLE} $<TARGET_FILE:corvane-render> midi_in out_left out_right)
  set_tests_properties(lv2_plays_in_jalv_under_jack PROPERTIES
    SKIP_RETURN_CODE 77 LABELS lv2 TIMEOUT 120 RESOURCE_LOCK jack)
endif()

# The bundle's X11 UI in jalv.gtk3 on an Xvfb display of its own, under a JACK
# server of its own: the UI appears at the panel's size, a knob drag moves its
# port, the title click reloads debug.txt through jalv's worker, and the
# plug-in plays on. The VST 2.4 build reads the banks jalv saves. Not in the
# sanitizer builds, for the same reason as above.
if(NOT WIN32 AND NOT CORVANE_SANITIZE)
  add_test(NAME lv2_ui_works_in_jalv_gtk3
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/lv2/jalv_ui.sh urn:corvane:instrument
            "urn:corvane:instrument#ui" ${CORVANE_LV2_BUNDLE} $<TARGET_FILE:corvane-render>
            $<TARGET_FILE:Corvane>)
  set_tests_properties(lv2_ui_works_in_jalv_gtk3 PROPERTIES
    SKIP_RETURN_CODE 77 LABELS "lv2;x11" TIMEOUT 120 RESOURCE_LOCK jack)
endif()

# The plug-in in-process, through its descriptor.
if(NOT WIN32)
  corvane_test_suite(corvane_lv2_tests lv2 corvane_lv2)
  target_sources(corvane_lv2_tests PRIVATE ${PROJECT_SOURCE_DIR}/lv2/plugin_entry.cpp)
endif()
