# Windows x86-64 with MinGW-w64's GCC (the posix-thread variant, which has
# std::thread and std::mutex), the programs run under Wine.
#
# ORVIK_CROSS_PREFIX, when set, names a prefix holding libraries built for
# this target (GoogleTest); the cross-windows presets point it at
# build/deps/x86_64-w64-mingw32.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Static: the runtime DLLs (libstdc++, libgcc, winpthread) are not on Wine's
# search path, and a program that misses one exits silently with status 53.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(ORVIK_CROSS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${ORVIK_CROSS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest (and test discovery) run the .exe files through Wine; the caller
# exports WINEPREFIX (a writable directory) and WINEDEBUG=-all.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
