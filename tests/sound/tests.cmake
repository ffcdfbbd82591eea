# The sound pinned: render digests of every source x program x layout, and
# every fast kernel in lockstep with the scalar path.
set(sound_dir ${CMAKE_CURRENT_SOURCE_DIR}/sound)
add_library(corvane_digest_lib STATIC ${sound_dir}/render_digest.cpp ${sound_dir}/lockstep.cpp)
target_include_directories(corvane_digest_lib PUBLIC ${PROJECT_SOURCE_DIR} ${sound_dir} ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(corvane_digest_lib PUBLIC corvane_shell corvane_render_lib corvane_options)
target_compile_definitions(corvane_digest_lib PRIVATE CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# Writes the digest file; never run by the tests (tools/update-render-digests.sh).
add_executable(corvane_render_digests ${sound_dir}/render_digests_tool.cpp)
target_link_libraries(corvane_render_digests PRIVATE corvane_digest_lib)

# The long lockstep run of the fuzzing stage.
add_executable(corvane_lockstep ${sound_dir}/lockstep_tool.cpp)
target_link_libraries(corvane_lockstep PRIVATE corvane_digest_lib)

add_executable(corvane_sound_tests ${sound_dir}/render_digest_test.cpp ${sound_dir}/lockstep_test.cpp)
target_link_libraries(corvane_sound_tests PRIVATE corvane_digest_lib GTest::gtest GTest::gtest_main)
target_compile_definitions(corvane_sound_tests PRIVATE CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The sanitizer builds run many times slower: there each layout renders an
# eighth of the programs (ASan), or one layout renders one program per source
# (TSan, whose concern is only the instances on parallel threads), and the
# lockstep runs fewer steps.
if(CORVANE_SANITIZE STREQUAL "thread")
  target_compile_definitions(corvane_sound_tests PRIVATE CORVANE_DIGEST_SUBSET=20
                             CORVANE_DIGEST_ONE_LAYOUT=2 CORVANE_LOCKSTEP_STEPS=500)
elseif(CORVANE_SANITIZE)
  target_compile_definitions(corvane_sound_tests PRIVATE CORVANE_DIGEST_SUBSET=8
                             CORVANE_LOCKSTEP_STEPS=1500)
endif()
if(WIN32)
  # One Wine process per shard of the cases (five: the cases come in fours),
  # side by side under ctest; the
  # lockstep shorter than natively (the digests render every case there too).
  target_compile_definitions(corvane_sound_tests PRIVATE CORVANE_LOCKSTEP_STEPS=4000)
  foreach(shard RANGE 4)
    add_test(NAME corvane_sound_tests_${shard} COMMAND corvane_sound_tests)
    set_tests_properties(corvane_sound_tests_${shard} PROPERTIES TIMEOUT 900
      ENVIRONMENT "GTEST_TOTAL_SHARDS=5;GTEST_SHARD_INDEX=${shard};CORVANE_TEST_THREADS=2")
  endforeach()
else()
  # ctest runs these cases side by side already: one thread each, so that
  # they do not crowd out the timing-sensitive tests running beside them.
  gtest_discover_tests(corvane_sound_tests DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 600 LABELS digest ENVIRONMENT CORVANE_TEST_THREADS=1)
endif()

# The AVX2 and AVX-512 objects export only their entry points and, on Windows,
# never spill to the stack with aligned vector moves.
if(WIN32)
  set(object_tools -DNM=${CMAKE_NM} -DOBJDUMP=${CMAKE_OBJDUMP} -DCHECK_STACK_ALIGNMENT=ON)
else()
  set(object_tools -DNM=nm -DOBJDUMP=objdump -DCHECK_STACK_ALIGNMENT=OFF)
endif()
add_test(NAME avx_objects_are_self_contained
  COMMAND ${CMAKE_COMMAND}
          "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:corvane_engine>;$<TARGET_OBJECTS:corvane_dsp>,;>"
          ${object_tools} -P ${sound_dir}/check_avx_objects.cmake)
