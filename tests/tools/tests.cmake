# corvane-render's tests: unit tests of its pieces; end-to-end runs of the
# built tool against a probe plug-in, Corvane and third-party plug-ins; the
# Windows build under Wine; the Linux/Windows cross-check; Ardour's scanner.
set(tools_test_dir ${CMAKE_CURRENT_SOURCE_DIR}/tools)
set(probe_dir ${tools_test_dir}/probe)
set(probe_out ${CMAKE_BINARY_DIR}/tests/tools/probes)

# The probe plug-in in builds that differ only in what they export, and one
# that keeps its state as parameter values instead of chunks.
set(probe_variants entry main_only null_entry no_entry values)
set(probe_entry_values 4)
set(probe_entry_entry 1)
set(probe_entry_main_only 2)
set(probe_entry_null_entry 3)
set(probe_entry_no_entry 0)
foreach(variant ${probe_variants})
  add_library(probe_${variant} MODULE ${probe_dir}/probe_module.cpp ${probe_dir}/probe_effect.cpp)
  target_include_directories(probe_${variant} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(probe_${variant} PRIVATE corvane_options)
  target_compile_definitions(probe_${variant} PRIVATE PROBE_ENTRY=${probe_entry_${variant}})
  set_target_properties(probe_${variant} PROPERTIES
    PREFIX "" OUTPUT_NAME probe_${variant}
    LIBRARY_OUTPUT_DIRECTORY ${probe_out} RUNTIME_OUTPUT_DIRECTORY ${probe_out}
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
endforeach()

corvane_test_suite(corvane_tools_tests tools corvane_render_lib)
target_sources(corvane_tools_tests PRIVATE ${probe_dir}/probe_effect.cpp)
target_compile_definitions(corvane_tools_tests PRIVATE
  CORVANE_RENDER_TOOL="$<TARGET_FILE:corvane-render>"
  PROBE_DIR="${probe_out}"
  PROBE_SUFFIX="${CMAKE_SHARED_MODULE_SUFFIX}"
  CLAP_PROBE_DIR="${clap_probe_out}"
  CORVANE_CLAP_PATH="${CMAKE_BINARY_DIR}/Corvane.clap")
add_dependencies(corvane_tools_tests corvane-render Corvane CorvaneClap
  probe_entry probe_main_only probe_null_entry probe_no_entry probe_values clap_probe_0)
if(NOT WIN32)
  # Corvane's LV2 bundle, beside the VST 2.4 library it must sound like.
  target_compile_definitions(corvane_tools_tests PRIVATE
    CORVANE_LV2_BUNDLE="${CORVANE_LV2_BUNDLE}")
  add_dependencies(corvane_tools_tests corvane_lv2_bundle)
endif()

# Runs a command and checks its exit code and output (see expect_run.cmake).
function(corvane_tool_test name)
  cmake_parse_arguments(T "" "EXIT;MATCH;NONSILENT" "ARGS" ${ARGN})
  if(NOT DEFINED T_EXIT)
    set(T_EXIT 0)
  endif()
  set(command ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:corvane-render> ${T_ARGS})
  list(JOIN command "|" joined)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND}
    "-DCOMMAND=${joined}" "-DEXPECT_EXIT=${T_EXIT}" "-DEXPECT_MATCH=${T_MATCH}"
    "-DNONSILENT=${T_NONSILENT}"
    -P ${tools_test_dir}/expect_run.cmake)
  set_tests_properties(${name} PROPERTIES LABELS render TIMEOUT 300)
endfunction()

set(examples_out ${CMAKE_BINARY_DIR}/tests/tools/examples-out)
file(MAKE_DIRECTORY ${examples_out})

if(WIN32)
  # The Windows tool under Wine: it loads Corvane.dll and renders every example
  # (the names and programs come from examples/renders.list, as in the scripts).
  file(STRINGS ${PROJECT_SOURCE_DIR}/examples/renders.list render_lines REGEX "^[^#]")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/examples/renders.list)
  foreach(entry ${render_lines})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 midi)
    list(GET fields 1 program)
    list(GET fields 2 out)
    corvane_tool_test(wine_render_${out} NONSILENT ${examples_out}/${out}.wav
      ARGS --quiet --plugin $<TARGET_FILE:Corvane> --program "${program}"
           ${PROJECT_SOURCE_DIR}/examples/${midi} ${examples_out}/${out}.wav)
  endforeach()
  # The Windows tool hosting a Windows .clap (the tests' own CLAP instrument).
  corvane_tool_test(wine_clap_probe NONSILENT ${examples_out}/clap_probe.wav
    ARGS --quiet --plugin ${clap_probe_out}/probe_0.clap
         ${PROJECT_SOURCE_DIR}/examples/brass_stabs.mid ${examples_out}/clap_probe.wav)
  # Corvane.clap under Wine against Corvane.dll: the same samples (an example
  # with each of the programs the native tests try every example with).
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "|" emulator)
  foreach(pair "sax_phrase.mid|0" "brass_stabs.mid|3" "eight_voices.mid|12" "sax_phrase.mid|18")
    string(REPLACE "|" ";" fields "${pair}")
    list(GET fields 0 midi)
    list(GET fields 1 program)
    add_test(NAME wine_clap_sounds_as_dll_${program}
      COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${emulator}"
              -DTOOL=$<TARGET_FILE:corvane-render> -DVST=$<TARGET_FILE:Corvane>
              -DCLAP=$<TARGET_FILE:CorvaneClap> -DMIDI=${PROJECT_SOURCE_DIR}/examples/${midi}
              -DPROGRAM=${program} -DOUT=${examples_out}/clap_vs_dll_${program}
              -P ${tools_test_dir}/same_renders.cmake)
    set_tests_properties(wine_clap_sounds_as_dll_${program} PROPERTIES LABELS render TIMEOUT 300)
  endforeach()
  corvane_tool_test(wine_probe_main_only NONSILENT ${examples_out}/probe.wav
    ARGS --quiet --plugin ${probe_out}/probe_main_only.dll
         ${PROJECT_SOURCE_DIR}/examples/brass_stabs.mid ${examples_out}/probe.wav)
  # Preset files are big-endian on every platform: the factory bank loads, and
  # a file for another plug-in is refused by its unique ID.
  corvane_tool_test(wine_factory_preset NONSILENT ${examples_out}/factory_preset.wav
    ARGS --quiet --plugin $<TARGET_FILE:Corvane>
         --load-preset ${PROJECT_SOURCE_DIR}/examples/factory.fxb --program Horn
         ${PROJECT_SOURCE_DIR}/examples/eight_voices.mid ${examples_out}/factory_preset.wav)
  corvane_tool_test(wine_preset_of_another_plugin EXIT 5 MATCH "is for the plug-in 'Prb1'"
    ARGS --plugin $<TARGET_FILE:Corvane>
         --load-preset ${PROJECT_SOURCE_DIR}/fuzz/corpus/preset/values.fxp --info)
  corvane_tool_test(wine_no_entry_point EXIT 4 MATCH "exports neither VSTPluginMain nor main"
    ARGS --plugin ${probe_out}/probe_no_entry.dll --info)
  corvane_tool_test(wine_not_a_midi_file EXIT 3 MATCH "not a MIDI file"
    ARGS --plugin ${probe_out}/probe_entry.dll ${PROJECT_SOURCE_DIR}/examples/debug.txt
         ${examples_out}/never.wav)
else()
  # Corvane.so rendered natively must match the Wine renders of Corvane.dll.
  # The script skips (77) when the Windows build is not there yet; the CI
  # runner calls it again after building both.
  set(CORVANE_WIN64_BUILD_DIR ${PROJECT_SOURCE_DIR}/build/win64 CACHE PATH
      "Windows build tree the cross-check compares against")
  add_test(NAME render_cross_check_linux_windows
    COMMAND ${PROJECT_SOURCE_DIR}/tools/cross-check.sh --no-build
            --native ${CMAKE_BINARY_DIR} --win64 ${CORVANE_WIN64_BUILD_DIR}
            --out ${CMAKE_BINARY_DIR}/tests/tools/cross-check)
  set_tests_properties(render_cross_check_linux_windows PROPERTIES
    SKIP_RETURN_CODE 77 LABELS "render;cross-check" TIMEOUT 900)

  # The test command's own installer, against stand-ins for apt-get and sudo.
  add_test(NAME ensure_packages_installs_what_is_missing
    COMMAND bash ${tools_test_dir}/ensure_packages_test.sh
            ${PROJECT_SOURCE_DIR}/tools/ensure-packages.sh)

  # The quick tier's style check of a change, in a repository of its own.
  add_test(NAME check_style_reports_the_changed_lines
    COMMAND bash ${tools_test_dir}/check_style_test.sh ${PROJECT_SOURCE_DIR})

  # Ardour's plug-in scanner accepts Corvane.so as an instrument. Not in the
  # sanitizer builds: a host that is not itself instrumented cannot load a
  # plug-in built with a sanitizer runtime (the plain build's run checks it).
  if(NOT CORVANE_SANITIZE)
    add_test(NAME ardour_scanner_accepts_corvane
      COMMAND ${tools_test_dir}/ardour_scan.sh $<TARGET_FILE:Corvane>
              ${CMAKE_BINARY_DIR}/tests/tools/ardour-cache)
    set_tests_properties(ardour_scanner_accepts_corvane PROPERTIES
      SKIP_RETURN_CODE 77 LABELS render TIMEOUT 120)
  endif()
endif()
