# The shell's own units: the launcher, paths and streams are built into
# vlmengine beside the message-box wrappers, and tested on their own.
target_sources(vlmengine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/launcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/streams.cpp)
vlm_tests(shell_tests ${CMAKE_CURRENT_LIST_DIR}/tests vlmengine)
if(TARGET shell_tests AND TARGET vlmhook)
  add_dependencies(shell_tests vlmhook)
endif()
