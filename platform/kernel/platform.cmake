# The kernel's test libraries and programs, built into the program directory.
include(${CMAKE_CURRENT_LIST_DIR}/tests/fixtures/fixtures.cmake)
