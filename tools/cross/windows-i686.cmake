# 32-bit Windows with MinGW-w64: built and linked, not run here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(triple i686-w64-mingw32)
set(suffix -posix)
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
