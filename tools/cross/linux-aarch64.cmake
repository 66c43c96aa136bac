# 64-bit ARM Linux, run under qemu-aarch64. Its long double is a 128-bit
# quadruple real: the mapping must not depend on it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triple aarch64-linux-gnu)
set(suffix "")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
