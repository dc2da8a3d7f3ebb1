# The printer drivers write PDF through cairo and read outlines with
# FreeType; both come with GDI's host libraries (platform/gdi/platform.cmake).
