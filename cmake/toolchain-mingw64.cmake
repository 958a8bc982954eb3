# SPDX-License-Identifier: MIT
# Cross-compiles Voltrace for 64-bit Windows with Debian's mingw-w64 (posix threads, so
# std::thread and std::mutex work), linked fully static: voltrace.exe and the test
# programs need no libgcc, libstdc++ or libwinpthread DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VOLTRACE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VOLTRACE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VOLTRACE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VOLTRACE_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VOLTRACE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run through Wine; `wine` (not wine64) picks the right loader itself.
find_program(VOLTRACE_WINE wine)
if(VOLTRACE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VOLTRACE_WINE})
endif()
