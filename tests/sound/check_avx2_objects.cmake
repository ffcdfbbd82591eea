# cmake -DOBJECTS="a.o;b.o" -DNM=... -DOBJDUMP=... -P check_avx2_objects.cmake
cmake_minimum_required(VERSION 3.25)
# The objects built with -mavx2 run only where the dispatcher has checked the
# processor, so they must not define any symbol the linker could merge with a
# baseline copy (inline functions, templates: weak or COMDAT symbols): an older
# processor would then run AVX2 code through it. And on Windows, where GCC
# cannot align the stack for 256-bit spills, no aligned 256-bit move may touch
# the stack.
set(checked 0)
foreach(object ${OBJECTS})
  if(NOT object MATCHES "_avx2\\.cpp\\.(o|obj)$")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  execute_process(COMMAND ${NM} -C --defined-only ${object} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  string(REGEX MATCHALL "\n[0-9a-f]+ [TWVuiRDB] [^\n]+" globals "\n${symbols}")
  foreach(line ${globals})
    string(STRIP "${line}" line)
    # DW.ref.__gxx_personality_v0 is the unwinder's data, no code.
    if(NOT line MATCHES " T corvane::[A-Za-z0-9]+Avx2\\(" AND NOT line MATCHES " V DW\\.ref\\.")
      message(FATAL_ERROR "${object} defines ${line}: only the AVX2 entry points may be global")
    endif()
  endforeach()
  execute_process(COMMAND ${OBJDUMP} -d ${object} OUTPUT_VARIABLE code RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${object}")
  endif()
  string(REGEX MATCHALL "vmova(ps|pd|dqa)[^\n]*ymm[^\n]*\\(%r[sb]p\\)[^\n]*|vmova(ps|pd|dqa)[^\n]*\\(%r[sb]p\\)[^\n]*ymm[^\n]*"
         aligned "${code}")
  if(aligned AND CHECK_STACK_ALIGNMENT)
    list(GET aligned 0 first)
    message(FATAL_ERROR "${object}: an aligned 256-bit stack access: ${first}")
  endif()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no AVX2 object among ${OBJECTS}")
endif()
message(STATUS "${checked} AVX2 objects checked")
