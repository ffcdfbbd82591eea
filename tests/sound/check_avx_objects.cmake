# cmake -DOBJECTS="a.o;b.o" -DNM=... -DOBJDUMP=... -P check_avx_objects.cmake
cmake_minimum_required(VERSION 3.25)
# The objects built with -mavx2 or -mavx512* run only where the dispatcher has
# checked the processor, so they must not define any symbol the linker could
# merge with a baseline copy (inline functions, templates: weak or COMDAT
# symbols): an older processor would then run their code through it. They hold
# no fused multiply-add. And on Windows, where GCC cannot align the stack for
# 256- and 512-bit spills, no aligned move of those may touch the stack.
set(checked 0)
foreach(object ${OBJECTS})
  if(NOT object MATCHES "_avx(2|512)\\.cpp\\.(o|obj)$")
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
    # DW.ref.__gxx_personality_v0 is the unwinder's data, no code; __odr_asan.*
    # are AddressSanitizer's one-byte markers beside each global, no code either.
    # Entry points are functions or constant tables of them (strong
    # definitions, which no linker merges), named after their instruction set.
    if(NOT line MATCHES " T corvane::[A-Za-z0-9]+Avx(2|512)\\(" AND NOT line MATCHES " [DR] corvane::k[A-Za-z0-9]+Avx(2|512)$"
       AND NOT line MATCHES " V DW\\.ref\\." AND NOT line MATCHES " B __odr_asan\\.")
      message(FATAL_ERROR "${object} defines ${line}: only the kernels' entry points may be global")
    endif()
  endforeach()
  execute_process(COMMAND ${OBJDUMP} -d ${object} OUTPUT_VARIABLE code RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${object}")
  endif()
  string(REGEX MATCHALL "vmova(ps|pd|dqa|dqa32|dqa64)[^\n]*[yz]mm[^\n]*\\(%r[sb]p\\)[^\n]*|vmova(ps|pd|dqa|dqa32|dqa64)[^\n]*\\(%r[sb]p\\)[^\n]*[yz]mm[^\n]*"
         aligned "${code}")
  # No fused multiply-add: the scalar code rounds every multiply and add.
  string(REGEX MATCH "vfn?m(add|sub)[0-9a-z]*[^\n]*" fused "${code}")
  if(fused)
    message(FATAL_ERROR "${object}: a fused multiply-add: ${fused}")
  endif()
  if(aligned AND CHECK_STACK_ALIGNMENT)
    list(GET aligned 0 first)
    message(FATAL_ERROR "${object}: an aligned 256- or 512-bit stack access: ${first}")
  endif()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no AVX2 or AVX-512 object among ${OBJECTS}")
endif()
message(STATUS "${checked} AVX2 and AVX-512 objects checked")
