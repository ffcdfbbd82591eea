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
