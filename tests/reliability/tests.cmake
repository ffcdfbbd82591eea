# Reliability: host call orders and hostile values, the fuzz corpora replayed
# without libFuzzer, the multi-threaded stress (label `concurrency`, which the
# all-tests runner runs under ThreadSanitizer) and a short soak.
corvane_test_suite(corvane_reliability_tests reliability corvane_shell)
if(TARGET corvane_reliability_tests)
  # The fuzz targets' small host drives the plug-in here too.
  target_sources(corvane_reliability_tests PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/plugin_harness.cpp)
  target_include_directories(corvane_reliability_tests PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
endif()

if(NOT WIN32)
  # The threads test is its own program so that only it carries the label.
  file(GLOB concurrency_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/reliability/concurrency/*.cpp)
  add_executable(corvane_concurrency_tests ${concurrency_sources} ${PROJECT_SOURCE_DIR}/fuzz/plugin_harness.cpp)
  target_include_directories(corvane_concurrency_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/fuzz)
  target_link_libraries(corvane_concurrency_tests PRIVATE
    corvane_shell GTest::gtest GTest::gtest_main corvane_options)
  gtest_discover_tests(corvane_concurrency_tests DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600 LABELS concurrency)

  # Every seed and every input that once broke a fuzz target, replayed by the
  # gcc build (and so under the ASan+UBSan preset too).
  set(fuzz_dir ${PROJECT_SOURCE_DIR}/fuzz)
  # A target with no regression input yet has no regressions folder in a
  # clone (git keeps no empty folders): replay its seeds alone then.
  function(corvane_replay_test target)
    set(inputs ${fuzz_dir}/corpus/${target})
    if(EXISTS ${fuzz_dir}/regressions/${target})
      list(APPEND inputs ${fuzz_dir}/regressions/${target})
    endif()
    add_test(NAME fuzz_replay_${target} COMMAND corvane_fuzz_replay_${target} ${inputs})
  endfunction()
  foreach(target state midi sound_design host_calls threads)
    add_executable(corvane_fuzz_replay_${target} ${fuzz_dir}/fuzz_${target}.cpp
      ${fuzz_dir}/plugin_harness.cpp ${fuzz_dir}/host_operations.cpp ${fuzz_dir}/replay_main.cpp)
    target_include_directories(corvane_fuzz_replay_${target} PRIVATE ${PROJECT_SOURCE_DIR} ${fuzz_dir})
    target_link_libraries(corvane_fuzz_replay_${target} PRIVATE corvane_shell corvane_options)
    corvane_replay_test(${target})
  endforeach()
  if(TARGET corvane_lv2)
    add_executable(corvane_fuzz_replay_lv2 ${fuzz_dir}/fuzz_lv2.cpp ${fuzz_dir}/plugin_harness.cpp
      ${PROJECT_SOURCE_DIR}/lv2/plugin_entry.cpp ${fuzz_dir}/replay_main.cpp)
    target_include_directories(corvane_fuzz_replay_lv2 PRIVATE ${PROJECT_SOURCE_DIR} ${fuzz_dir})
    target_link_libraries(corvane_fuzz_replay_lv2 PRIVATE corvane_lv2 corvane_shell corvane_options)
    corvane_replay_test(lv2)
  endif()
  if(TARGET corvane_render_lib)
    foreach(target smf wav options preset)
      add_executable(corvane_fuzz_replay_${target} ${fuzz_dir}/fuzz_${target}.cpp ${fuzz_dir}/replay_main.cpp)
      target_include_directories(corvane_fuzz_replay_${target} PRIVATE ${PROJECT_SOURCE_DIR})
      target_link_libraries(corvane_fuzz_replay_${target} PRIVATE corvane_render_lib corvane_options)
      corvane_replay_test(${target})
    endforeach()
  endif()

  # The soak program; ctest runs a short version, `--minutes 10` the full one.
  file(GLOB soak_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/soak/*.cpp)
  if(soak_sources)
    add_executable(corvane_soak ${soak_sources} ${PROJECT_SOURCE_DIR}/fuzz/plugin_harness.cpp)
    target_include_directories(corvane_soak PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/fuzz)
    target_link_libraries(corvane_soak PRIVATE corvane_shell corvane_options)
    add_test(NAME soak_short COMMAND corvane_soak --seconds 30)
    set_tests_properties(soak_short PROPERTIES TIMEOUT 900)
  endif()

  # The real-time stress: parameter moves and program changes beside a paced
  # audio thread. ctest runs two 2-second phases (about 4 s) and requires that
  # no stretch is skipped; the times it prints are for reading, not judged.
  add_executable(corvane_stress ${PROJECT_SOURCE_DIR}/bench/stress/stress.cpp)
  target_include_directories(corvane_stress PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(corvane_stress PRIVATE corvane_shell corvane_options)
  add_test(NAME stress_short COMMAND corvane_stress --seconds 2 --require-no-skips)
  set_tests_properties(stress_short PROPERTIES TIMEOUT 120)

  # The real-time stress with the audio thread at SCHED_FIFO on one CPU beside
  # pollers, GUIs, automation, program, chunk and sound-design loads, then
  # unpinned beside a busy thread on every CPU (see its head): no block may run
  # past the deadline by the audio thread's own doing (a wait: a voluntary
  # context switch, or more processor time than the deadline) in two runs of a
  # scenario in a row (a lone page fault that sleeps is the kernel's). Three seconds a
  # scenario, about half a minute. Without the right to SCHED_FIFO it says why
  # and ctest counts it skipped. The normal-priority tests beside it on a loaded
  # machine cannot hold a real-time thread up; what can (interrupts, a
  # hypervisor's steal on a virtual machine) is counted apart, not judged. Not
  # in the sanitizer builds, whose runtimes slow a block past the deadline.
  add_executable(corvane_realtime_stress ${PROJECT_SOURCE_DIR}/bench/stress/realtime_stress.cpp)
  target_include_directories(corvane_realtime_stress PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(corvane_realtime_stress PRIVATE corvane_shell corvane_options)
  if(NOT CORVANE_SANITIZE)
    add_test(NAME realtime_stress COMMAND corvane_realtime_stress --seconds 3 --require-deadline)
    set_tests_properties(realtime_stress PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
                         LABELS realtime)
  endif()
endif()
