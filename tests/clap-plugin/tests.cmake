# The CLAP adapter in-process: notes, parameters and state as a host meets
# them. (The built Corvane.clap meets the conformance suite in clap/.)
corvane_test_suite(corvane_clap_plugin_tests clap-plugin corvane_clap_plugin)

# The CLAP fuzz target's seeds and kept findings, replayed without libFuzzer
# by the gcc build (and so under the ASan+UBSan preset too).
if(NOT WIN32)
  set(clap_fuzz_dir ${PROJECT_SOURCE_DIR}/fuzz)
  add_executable(corvane_fuzz_replay_clap ${clap_fuzz_dir}/fuzz_clap.cpp
    ${clap_fuzz_dir}/replay_main.cpp ${PROJECT_SOURCE_DIR}/clap-plugin/entry.cpp)
  target_include_directories(corvane_fuzz_replay_clap PRIVATE ${PROJECT_SOURCE_DIR} ${clap_fuzz_dir})
  target_link_libraries(corvane_fuzz_replay_clap PRIVATE corvane_clap_plugin corvane_options)
  target_compile_definitions(corvane_fuzz_replay_clap PRIVATE CORVANE_VERSION_TEXT="test")
  set(clap_replay_inputs ${clap_fuzz_dir}/corpus/clap)
  if(EXISTS ${clap_fuzz_dir}/regressions/clap)
    list(APPEND clap_replay_inputs ${clap_fuzz_dir}/regressions/clap)
  endif()
  add_test(NAME fuzz_replay_clap COMMAND corvane_fuzz_replay_clap ${clap_replay_inputs})
endif()
