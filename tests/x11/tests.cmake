# The Linux editor in a small X11 host on an Xvfb display each test starts
# itself, driven with XTest.
if(NOT WIN32)
  find_package(X11 REQUIRED COMPONENTS Xtst)
  find_package(PNG REQUIRED)
  corvane_test_suite(corvane_x11_tests x11 corvane_vst ${CMAKE_DL_LIBS} X11::X11 X11::Xtst
                     PNG::PNG)
  add_dependencies(corvane_x11_tests Corvane)
endif()
