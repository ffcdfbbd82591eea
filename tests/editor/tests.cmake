# The editor's Windows tests load the built plug-in as a host does.
if(WIN32 AND TARGET corvane_editor_tests AND TARGET Corvane)
  add_dependencies(corvane_editor_tests Corvane)
endif()
