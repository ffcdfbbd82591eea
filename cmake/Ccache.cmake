# Every build compiles through ccache when it is installed, so a fresh build
# tree, a second preset or a rebuild after a branch switch takes the objects it
# has compiled before from the cache. A launcher the caller gives
# (-DCMAKE_CXX_COMPILER_LAUNCHER=..., or that variable in the environment at the
# first configuration) is kept; -DCORVANE_CCACHE=OFF compiles directly.
option(CORVANE_CCACHE "Compile through ccache when it is installed" ON)
if(CORVANE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(CORVANE_CCACHE_PROGRAM ccache)
  if(CORVANE_CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${CORVANE_CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CORVANE_CCACHE_PROGRAM})
  endif()
endif()
