# The LV2 bundle: its description as the LV2 tools read it.
if(NOT WIN32)
  add_test(NAME lv2_bundle_is_valid
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/lv2/validate_bundle.sh ${CORVANE_LV2_BUNDLE})
  set_tests_properties(lv2_bundle_is_valid PROPERTIES SKIP_RETURN_CODE 77 LABELS lv2 TIMEOUT 120)
endif()
