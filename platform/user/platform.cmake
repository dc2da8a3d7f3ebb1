# The window manager draws into cairo image surfaces, which the platform's
# public headers hand out (retained images, surface DCs): users of the
# library see cairo too.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VLM_USER_CAIRO REQUIRED IMPORTED_TARGET cairo)
target_link_libraries(vlmplatform PUBLIC PkgConfig::VLM_USER_CAIRO)
