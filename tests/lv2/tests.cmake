# The LV2 bundle: its description as the LV2 tools read it.
if(NOT WIN32)
  add_test(NAME lv2_bundle_is_valid
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/lv2/validate_bundle.sh ${CORVANE_LV2_BUNDLE})
  set_tests_properties(lv2_bundle_is_valid PROPERTIES SKIP_RETURN_CODE 77 LABELS lv2 TIMEOUT 120)
endif()

# cmake --install puts every plug-in where its hosts look.
if(NOT WIN32)
  add_test(NAME install_puts_the_plugins_where_hosts_look
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/lv2/install_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(install_puts_the_plugins_where_hosts_look PROPERTIES
    LABELS lv2 TIMEOUT 120)
endif()
