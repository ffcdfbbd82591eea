# Which sources a platform builds, and the flags of the SIMD kernels among
# them: shared by the main build and the fuzz project.

# corvane_platform_sources(VAR): keeps in the list VAR only the files this
# platform builds. A file ending in _win32.cpp builds only for Windows, one
# ending in _posix.cpp only elsewhere; every other file everywhere.
function(corvane_platform_sources var)
  set(files ${${var}})
  if(WIN32)
    list(FILTER files EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER files EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# Files ending in _avx2.cpp and _avx512.cpp hold the AVX2 and AVX-512
# kernels: only they are built with -mavx2 or -mavx512* (the dispatcher calls
# them where the processor allows), never with FMA, which would fuse the
# multiplies and adds the scalar code rounds one by one. MinGW's GCC may spill
# vector registers to stack slots it cannot align on Windows; the assembler
# then turns aligned moves into unaligned ones. The SIMD kernels (_sse2.cpp
# too) are optimised even in the Debug builds of the sanitizers: unoptimised,
# their one-instruction wrappers make them slower than the scalar code they
# stand in for.
function(corvane_kernel_flags)
  set(kernels ${ARGN})
  list(FILTER kernels INCLUDE REGEX "_(sse2|avx2|avx512)\\.cpp$")
  foreach(source ${kernels})
    set(flags $<$<CONFIG:Debug>:-O2>)
    # AVX-512 includes fused multiply-adds of its own (clang would take
    # -mno-fma as "no AVX-512"): with contraction off none is ever formed, and
    # the object check finds none.
    if(source MATCHES "_avx512\\.cpp$")
      list(APPEND flags -mavx2 -mavx512f -mavx512vl -mavx512dq -mavx512bw)
    elseif(source MATCHES "_avx2\\.cpp$")
      list(APPEND flags -mavx2 -mno-fma)
    endif()
    if(source MATCHES "_avx(2|512)\\.cpp$")
      list(APPEND flags -ffp-contract=off)
      if(WIN32)
        list(APPEND flags -Wa,-muse-unaligned-vector-move)
      endif()
    endif()
    set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "${flags}")
  endforeach()
endfunction()
