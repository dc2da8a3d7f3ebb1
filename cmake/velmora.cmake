# Shared build helpers.

# vlm_tests(<name> <dir> <libraries...>)
# Every *.cpp in <dir> becomes one GoogleTest binary <name>, registered with
# CTest case by case. Tests run headless with a private Velmora root and
# a runtime directory of their own (tests/support/private_runtime.cpp).
function(vlm_tests name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  # Each test process in a runtime directory of its own.
  add_executable(${name} ${sources} ${CMAKE_SOURCE_DIR}/tests/support/private_runtime.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} vlmtestsupport GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # A test may choose the SDL screen, a module loaded when it is chosen.
  add_dependencies(${name} vlmsdl)
  target_compile_definitions(${name} PRIVATE
    VLM_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VLM_PROGRAM_DIR="${VLM_PROGRAM_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VELMORA_DISPLAY=headless;ASAN_OPTIONS=detect_leaks=1"
               TIMEOUT 300)
endfunction()
