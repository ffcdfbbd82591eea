# cmake -DCOMMAND=a|b|c -DEXPECT_EXIT=N [-DEXPECT_MATCH=regex] [-DNONSILENT=file.wav]
#       -P expect_run.cmake
# Runs COMMAND ('|'-separated, the emulator first when cross-compiling), fails
# unless it exits with EXPECT_EXIT and its output matches EXPECT_MATCH; with
# NONSILENT, also asks the same tool for the file's --stats and fails when the
# file is silent or holds a non-finite sample.
string(REPLACE "|" ";" command "${COMMAND}")
execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT "${result}" STREQUAL "${EXPECT_EXIT}")
  message(FATAL_ERROR "exit code ${result}, expected ${EXPECT_EXIT}")
endif()
if(EXPECT_MATCH AND NOT "${out}${err}" MATCHES "${EXPECT_MATCH}")
  message(FATAL_ERROR "output does not match \"${EXPECT_MATCH}\"")
endif()
if(NONSILENT)
  # The tool is the element before the first option in the command.
  list(FIND command "--quiet" tool_end)
  if(tool_end LESS 1)
    message(FATAL_ERROR "NONSILENT needs --quiet right after the tool in ARGS")
  endif()
  list(SUBLIST command 0 ${tool_end} tool)
  execute_process(COMMAND ${tool} --stats ${NONSILENT} RESULT_VARIABLE result OUTPUT_VARIABLE stats)
  message("${stats}")
  if(NOT result EQUAL 0 OR NOT stats MATCHES "silent: no" OR NOT stats MATCHES "all finite: yes")
    message(FATAL_ERROR "${NONSILENT} is silent, unreadable or not finite")
  endif()
endif()
