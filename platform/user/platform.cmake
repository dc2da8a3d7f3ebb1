# The window manager draws into cairo image surfaces.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VLM_USER_CAIRO REQUIRED IMPORTED_TARGET cairo)
target_link_libraries(vlmplatform PRIVATE PkgConfig::VLM_USER_CAIRO)
