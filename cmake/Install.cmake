# cmake --install: each plug-in where hosts on Linux look for its format, the
# command-line host among the programs. The prefix decides the rest
# (/usr/local by default, whose lib/lv2 and lib/vst hosts search; CLAP hosts
# search /usr/lib/clap and ~/.clap, and CLAP_PATH can add /usr/local/lib/clap).
install(TARGETS Corvane LIBRARY DESTINATION lib/vst)
install(TARGETS CorvaneClap LIBRARY DESTINATION lib/clap)
install(TARGETS corvane-render RUNTIME DESTINATION bin)
if(NOT WIN32)
  install(DIRECTORY ${CORVANE_LV2_BUNDLE}/ DESTINATION lib/lv2/Corvane.lv2)
endif()
