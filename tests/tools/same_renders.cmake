# cmake -DEMULATOR=a|b -DTOOL=... -DVST=... -DCLAP=... -DMIDI=... -DPROGRAM=N -DOUT=PREFIX
#       -P same_renders.cmake
# Renders MIDI with program N through the VST 2.4 library and through the
# CLAP plug-in, and fails unless the two WAV files hold the same bytes.
string(REPLACE "|" ";" emulator "${EMULATOR}")
foreach(kind VST CLAP)
  execute_process(COMMAND ${emulator} ${TOOL} --quiet --plugin ${${kind}} --program ${PROGRAM}
                          ${MIDI} ${OUT}_${kind}.wav
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the ${kind} render failed (${result}): ${out}${err}")
  endif()
endforeach()
file(SHA256 ${OUT}_VST.wav vst)
file(SHA256 ${OUT}_CLAP.wav clap)
file(SIZE ${OUT}_VST.wav size)
file(REMOVE ${OUT}_VST.wav ${OUT}_CLAP.wav)
if(NOT vst STREQUAL clap)
  message(FATAL_ERROR "program ${PROGRAM}: the CLAP render differs from the DLL's")
endif()
message(STATUS "program ${PROGRAM}: the same ${size} bytes")
