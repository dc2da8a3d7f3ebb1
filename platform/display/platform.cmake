# The SDL screen is a module of its own beside the platform library,
# loaded only when that screen is chosen: the platform library does not
# link SDL, so a program on the headless screen never maps it and the host
# libraries it brings (cairo comes with the window manager's fragment).
find_package(PkgConfig REQUIRED)
pkg_check_modules(VLM_DISPLAY_SDL2 REQUIRED IMPORTED_TARGET sdl2)
set(VLM_SDL_MODULE_FILE libvlmsdl.so)
add_library(vlmsdl MODULE ${CMAKE_CURRENT_LIST_DIR}/sdl/sdl.cpp ${CMAKE_CURRENT_LIST_DIR}/sdl/bell.cpp)
set_target_properties(vlmsdl PROPERTIES
  PREFIX "" SUFFIX "" OUTPUT_NAME ${VLM_SDL_MODULE_FILE}
  LIBRARY_OUTPUT_DIRECTORY ${VLM_PROGRAM_DIR}
  BUILD_RPATH "\$ORIGIN")
target_include_directories(vlmsdl PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vlmsdl PRIVATE vlmplatform PkgConfig::VLM_DISPLAY_SDL2)
target_compile_definitions(vlmplatform PRIVATE VLM_SDL_MODULE_FILE="${VLM_SDL_MODULE_FILE}")
# A beep is the X server's bell: the module never starts SDL's audio part.
find_package(X11)
if(X11_FOUND)
  target_link_libraries(vlmsdl PRIVATE X11::X11)
  target_compile_definitions(vlmsdl PRIVATE VLM_SDL_X11_BELL=1)
endif()
# Every program and test that may choose the SDL screen builds it
# (cmake/modules.cmake, cmake/velmora.cmake).

# The test of the SDL screen reads pixels from the X server and injects
# input through it; the test target exists only once this folder is done.
if(X11_FOUND AND X11_XTest_FOUND)
  cmake_language(DEFER CALL target_link_libraries platform_display_tests PRIVATE X11::X11 X11::Xtst)
  cmake_language(DEFER CALL target_compile_definitions platform_display_tests PRIVATE VLM_HAVE_XTEST=1)
  # It reads the shown cursor back from the server too.
  if(X11_Xfixes_FOUND)
    cmake_language(DEFER CALL target_link_libraries platform_display_tests PRIVATE X11::Xfixes)
    cmake_language(DEFER CALL target_compile_definitions platform_display_tests PRIVATE VLM_HAVE_XFIXES=1)
  endif()
endif()
