# Options every Corvane target shares. The audio path is single-precision maths
# exactly as written, so no contraction into fused multiply-adds and no
# fast-math: the Linux and Windows builds must give the same samples.
include(${CMAKE_CURRENT_LIST_DIR}/PlatformSources.cmake)

set(CORVANE_SANITIZE "" CACHE STRING "Sanitizer build: address (ASan+UBSan), thread, or empty")

add_library(corvane_options INTERFACE)
target_compile_options(corvane_options INTERFACE
  -Wall -Wextra -Werror
  -ffp-contract=off -fno-fast-math -fno-finite-math-only)
target_compile_features(corvane_options INTERFACE cxx_std_20)

if(CORVANE_SANITIZE STREQUAL "address")
  target_compile_options(corvane_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(corvane_options INTERFACE -fsanitize=address,undefined)
elseif(CORVANE_SANITIZE STREQUAL "thread")
  target_compile_options(corvane_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(corvane_options INTERFACE -fsanitize=thread)
endif()

if(WIN32)
  # The DLL and the test programs must import only Windows system DLLs.
  target_link_options(corvane_options INTERFACE -static -static-libgcc -static-libstdc++)
endif()

# Warnings the product's own code takes (the tests, benchmarks and fuzz
# harnesses are not held to them): shadowed names, and conversions that may
# change a value or its sign.
set(CORVANE_STRICT_WARNINGS -Wshadow -Wconversion -Wsign-conversion)

# corvane_folder_library(NAME [LIBS...] [EXCLUDE FILES...]): one static
# library per source folder, from every .cpp in it but the excluded ones (a
# library of their own that NAME links), kept to this platform's files.
function(corvane_folder_library name)
  cmake_parse_arguments(arg "" "" "EXCLUDE" ${ARGN})
  set(ARGN ${arg_UNPARSED_ARGUMENTS})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded ${arg_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  corvane_platform_sources(sources)
  list(FILTER sources EXCLUDE REGEX "/entry\\.cpp$")
  corvane_kernel_flags(${sources})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_compile_options(${name} PRIVATE ${CORVANE_STRICT_WARNINGS})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC corvane_options ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE corvane_options ${ARGN})
  endif()
endfunction()

# corvane_plugin_module(NAME SOURCE FILE_NAME FOLDER LIBS...): a library a host
# loads, FILE_NAME (no lib prefix, the platform's suffix) in FOLDER, built
# from SOURCE and LIBS: only its entry points exported, every symbol resolved
# when it is linked (stripped on Windows, where the DLL must stand alone).
function(corvane_plugin_module name source file folder)
  add_library(${name} MODULE ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_compile_options(${name} PRIVATE ${CORVANE_STRICT_WARNINGS})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${file}
    LIBRARY_OUTPUT_DIRECTORY ${folder}
    RUNTIME_OUTPUT_DIRECTORY ${folder}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    target_link_options(${name} PRIVATE -s)
  else()
    target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
  endif()
endfunction()
