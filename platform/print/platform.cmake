# The PDF driver deflates its streams with zlib.
find_package(ZLIB REQUIRED)
target_link_libraries(vlmplatform PRIVATE ZLIB::ZLIB)
