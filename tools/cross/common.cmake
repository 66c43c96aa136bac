# What every cross toolchain here shares; each sets CMAKE_SYSTEM_NAME,
# CMAKE_SYSTEM_PROCESSOR, `triple` (the compilers' prefix), `suffix` (of their
# names) and the emulator that runs its programs, then includes this.
set(CMAKE_C_COMPILER ${triple}-gcc${suffix})
set(CMAKE_CXX_COMPILER ${triple}-g++${suffix})
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# One program file each, with no libraries to find at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86|i.86)$")
    # Doubles in SSE2 registers, as MSVC computes them for 32-bit x86, so that
    # every result is the same as on 64-bit targets.
    set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
    set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
endif()
