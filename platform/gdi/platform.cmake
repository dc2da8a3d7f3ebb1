# GDI draws with cairo and realises fonts through fontconfig and FreeType.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VLM_GDI_HOST REQUIRED IMPORTED_TARGET cairo freetype2 fontconfig)
target_link_libraries(vlmplatform PUBLIC PkgConfig::VLM_GDI_HOST)
