# The SDL screen (cairo comes with the window manager's fragment).
find_package(PkgConfig REQUIRED)
pkg_check_modules(VLM_DISPLAY_SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(vlmplatform PRIVATE PkgConfig::VLM_DISPLAY_SDL2)
