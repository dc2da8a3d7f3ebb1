# GDI draws with cairo, realises fonts through fontconfig and FreeType, and
# decodes the JPEG and PNG images of DIBs through libjpeg and libpng.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VLM_GDI_HOST REQUIRED IMPORTED_TARGET cairo freetype2 fontconfig libjpeg libpng)
target_link_libraries(vlmplatform PUBLIC PkgConfig::VLM_GDI_HOST)
# The fuzzing targets of the readers of pictures and fonts, built by ./do fuzz.
if(VLM_FUZZ)
  foreach(target metafile dib font)
    add_executable(${target}_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/${target}_fuzz.cpp)
    target_link_libraries(${target}_fuzz PRIVATE vlmplatform)
    target_include_directories(${target}_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_options(${target}_fuzz PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()
