# The CLAP conformance suite: a library of checks a host would make (written
# against our own CLAP declarations), the clap_conformance program that runs
# them on a .clap file, a small CLAP instrument of the tests' own making in
# builds that each break one rule, and the suite's own tests, which show
# every check passing on the good build and each fault caught.
set(clap_test_dir ${CMAKE_CURRENT_SOURCE_DIR}/clap)
set(clap_probe_out ${CMAKE_BINARY_DIR}/tests/clap/probes)

find_package(Threads REQUIRED)
file(GLOB conformance_sources CONFIGURE_DEPENDS ${clap_test_dir}/conformance/*.cpp)
list(REMOVE_ITEM conformance_sources ${clap_test_dir}/conformance/main.cpp)
add_library(corvane_clap_conformance STATIC ${conformance_sources})
target_include_directories(corvane_clap_conformance PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(corvane_clap_conformance PUBLIC corvane_clap corvane_options
  Threads::Threads ${CMAKE_DL_LIBS})

add_executable(clap_conformance ${clap_test_dir}/conformance/main.cpp)
target_link_libraries(clap_conformance PRIVATE corvane_clap_conformance GTest::gtest)

set(clap_probe_faults 0 1 2 3 4 5 6 7 8 9 10)
set(clap_probe_targets "")
foreach(fault ${clap_probe_faults})
  add_library(clap_probe_${fault} MODULE ${clap_test_dir}/probe/probe_clap.cpp)
  target_include_directories(clap_probe_${fault} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(clap_probe_${fault} PRIVATE corvane_clap corvane_options)
  target_compile_definitions(clap_probe_${fault} PRIVATE PROBE_FAULT=${fault})
  set_target_properties(clap_probe_${fault} PROPERTIES
    PREFIX "" SUFFIX ".clap" OUTPUT_NAME probe_${fault}
    LIBRARY_OUTPUT_DIRECTORY ${clap_probe_out} RUNTIME_OUTPUT_DIRECTORY ${clap_probe_out}
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
  list(APPEND clap_probe_targets clap_probe_${fault})
endforeach()

corvane_test_suite(corvane_clap_tests clap corvane_clap_conformance)
target_compile_definitions(corvane_clap_tests PRIVATE CLAP_PROBE_DIR="${clap_probe_out}")
add_dependencies(corvane_clap_tests ${clap_probe_targets})

# The conformance suite on the built Corvane.clap: natively one ctest entry
# per check (so the sanitizer presets run each too), under Wine one for all.
if(TARGET CorvaneClap)
  add_dependencies(clap_conformance CorvaneClap)
  if(WIN32)
    add_test(NAME clap_conformance_corvane COMMAND clap_conformance $<TARGET_FILE:CorvaneClap>)
    set_tests_properties(clap_conformance_corvane PROPERTIES TIMEOUT 600)
  else()
    gtest_discover_tests(clap_conformance EXTRA_ARGS ${CMAKE_BINARY_DIR}/Corvane.clap
      TEST_PREFIX "CorvaneClap." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endif()
