# The Linux editor in a small X11 host (VST 2.4) and a small LV2 UI host on an
# Xvfb display each test starts itself, driven with XTest.
if(NOT WIN32)
  find_package(X11 REQUIRED COMPONENTS Xtst)
  find_package(PNG REQUIRED)
  corvane_test_suite(corvane_x11_tests x11 corvane_vst ${CMAKE_DL_LIBS} X11::X11 X11::Xtst
                     PNG::PNG)
  add_dependencies(corvane_x11_tests Corvane)
  # The CLAP editor, through the conformance suite's host.
  if(TARGET CorvaneClap)
    target_link_libraries(corvane_x11_tests PRIVATE corvane_clap_conformance)
    target_compile_definitions(corvane_x11_tests PRIVATE
      CORVANE_CLAP_PATH="${CMAKE_BINARY_DIR}/Corvane.clap")
    add_dependencies(corvane_x11_tests CorvaneClap)
  endif()
  if(TARGET corvane_lv2_ui)
    add_dependencies(corvane_x11_tests corvane_lv2_bundle)
  endif()
endif()
