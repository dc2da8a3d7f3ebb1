# The SDL screen (cairo comes with the window manager's fragment).
find_package(PkgConfig REQUIRED)
pkg_check_modules(VLM_DISPLAY_SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(vlmplatform PRIVATE PkgConfig::VLM_DISPLAY_SDL2)

# The test of the SDL screen reads pixels from the X server and injects
# input through it; the test target exists only once this folder is done.
find_package(X11)
if(X11_FOUND AND X11_XTest_FOUND)
  cmake_language(DEFER CALL target_link_libraries platform_display_tests PRIVATE X11::X11 X11::Xtst)
  cmake_language(DEFER CALL target_compile_definitions platform_display_tests PRIVATE VLM_HAVE_XTEST=1)
endif()
