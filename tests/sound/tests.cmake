# The sound pinned: render digests of every source x program x layout.
set(sound_dir ${CMAKE_CURRENT_SOURCE_DIR}/sound)
add_library(corvane_digest_lib STATIC ${sound_dir}/render_digest.cpp)
target_include_directories(corvane_digest_lib PUBLIC ${PROJECT_SOURCE_DIR} ${sound_dir})
target_link_libraries(corvane_digest_lib PUBLIC corvane_shell corvane_render_lib corvane_options)
target_compile_definitions(corvane_digest_lib PRIVATE CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# Writes the digest file; never run by the tests (tools/update-render-digests.sh).
add_executable(corvane_render_digests ${sound_dir}/render_digests_tool.cpp)
target_link_libraries(corvane_render_digests PRIVATE corvane_digest_lib)

add_executable(corvane_sound_tests ${sound_dir}/render_digest_test.cpp)
target_link_libraries(corvane_sound_tests PRIVATE corvane_digest_lib GTest::gtest GTest::gtest_main)
target_compile_definitions(corvane_sound_tests PRIVATE CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
if(CORVANE_SANITIZE)
  # About eight times slower there: each layout renders an eighth of the programs.
  target_compile_definitions(corvane_sound_tests PRIVATE CORVANE_DIGEST_SUBSET=8)
endif()
if(WIN32)
  add_test(NAME corvane_sound_tests COMMAND corvane_sound_tests)
  set_tests_properties(corvane_sound_tests PROPERTIES TIMEOUT 900)
else()
  gtest_discover_tests(corvane_sound_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 LABELS digest)
endif()
