# What the built library shows a host and a loader: exactly the two entry
# points, and (Windows) no imports beyond the system's own DLLs.
if(WIN32)
  add_test(NAME corvane_dll_imports_and_exports
    COMMAND ${CMAKE_COMMAND} -DKIND=pe -DTOOL=x86_64-w64-mingw32-objdump
            -DLIBRARY=$<TARGET_FILE:Corvane>
            -P ${CMAKE_CURRENT_LIST_DIR}/check_library.cmake)
else()
  add_test(NAME corvane_so_exports
    COMMAND ${CMAKE_COMMAND} -DKIND=elf -DTOOL=nm -DDUMP=objdump -DLIBRARY=$<TARGET_FILE:Corvane>
            -DSANITIZE=${CORVANE_SANITIZE}
            -P ${CMAKE_CURRENT_LIST_DIR}/check_library.cmake)
endif()

# The CLAP plug-in likewise: its one export is the clap_entry record.
if(TARGET CorvaneClap)
  if(WIN32)
    add_test(NAME corvane_clap_imports_and_exports
      COMMAND ${CMAKE_COMMAND} -DKIND=pe -DTOOL=x86_64-w64-mingw32-objdump
              -DLIBRARY=$<TARGET_FILE:CorvaneClap> -DEXPORTS=clap_entry
              -P ${CMAKE_CURRENT_LIST_DIR}/check_library.cmake)
  else()
    add_test(NAME corvane_clap_exports
      COMMAND ${CMAKE_COMMAND} -DKIND=elf -DTOOL=nm -DDUMP=objdump
              -DLIBRARY=$<TARGET_FILE:CorvaneClap> -DEXPORTS=clap_entry
              -DSANITIZE=${CORVANE_SANITIZE} -P ${CMAKE_CURRENT_LIST_DIR}/check_library.cmake)
  endif()
endif()
