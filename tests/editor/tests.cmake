# The editor's Windows tests load the built plug-in as a host does.
if(WIN32 AND TARGET corvane_editor_tests AND TARGET Corvane)
  add_dependencies(corvane_editor_tests Corvane)
  # The same editor on a display of 192 dots per inch: a prefix of its own,
  # since the setting is the prefix's, and only the tests that expect it.
  add_test(NAME corvane_editor_tests_dpi192
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix-dpi192
                   $<TARGET_FILE:corvane_editor_tests> --gtest_filter=*AtDpi192*)
  set_tests_properties(corvane_editor_tests_dpi192 PROPERTIES
    ENVIRONMENT "CORVANE_WINE_DPI=192;CORVANE_EXPECT_DPI=192")
endif()

# The software painter's pictures are compared with committed PNG files.
if(NOT WIN32 AND TARGET corvane_editor_tests)
  find_package(PNG REQUIRED)
  target_link_libraries(corvane_editor_tests PRIVATE PNG::PNG)
endif()
